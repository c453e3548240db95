// Painting a full screen through the Qt canvas into an image (the raster format of a
// window's backing store), against the floor of QPainter drawing the same lines as whole
// strings.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdio>
#include <map>

#include "MedianReporter.h"
#include "PaintScene.h"
#include "qt/QtPlatform.h"

namespace {

using vel::bench::kScreenLines;
using vel::bench::PaintScene;

// Scene and image are built once outside the timed loop, so only the drawing is measured. Lines
// come from the same scene that the full paint uses, which keeps the two times comparable.
void BM_QtFloorDrawTextPerLine(benchmark::State& state) {
  PaintScene scene(kScreenLines);
  QImage image(scene.Width(), scene.Height(), QImage::Format_ARGB32_Premultiplied);
  QFont font("Courier New");
  font.setPixelSize(13);
  const int lh = scene.Editor().LineHeight();
  for (auto _ : state) {
    // The painter ends with each iteration; an image takes only one active painter at a time.
    QPainter painter(&image);
    painter.setFont(font);
    for (int line = 0; line < kScreenLines; ++line) {
      std::string_view text = scene.Editor().Lines().Get(line);
      painter.fillRect(QRect(32, line * lh, scene.Width() - 32, lh), Qt::white);
      painter.drawText(32, line * lh + 12, QString::fromLatin1(text.data(), int(text.size())));
    }
  }
}

void BM_QtPaintFullScreen(benchmark::State& state) {
  PaintScene scene(kScreenLines);
  QImage image(scene.Width(), scene.Height(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&image);
    // Declared after the painter it draws through, so it is destroyed first.
    vel::TQtCanvas canvas(painter, vel::App().Fonts());
    scene.Editor().Paint(canvas, scene.Screen());
  }
}

BENCHMARK(BM_QtFloorDrawTextPerLine)->Unit(benchmark::kMicrosecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_QtPaintFullScreen)->Unit(benchmark::kMicrosecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin when the application object is constructed, so this must come
  // before it. An unset or empty variable becomes offscreen, which needs no display; any other
  // value is kept.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                   : qgetenv("QT_QPA_PLATFORM"));
  vel::TVelApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  vel::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double floor = reporter.medians["BM_QtFloorDrawTextPerLine"];
  const double paint = reporter.medians["BM_QtPaintFullScreen"];
  // A benchmark filtered out on the command line leaves its median at 0, which skips the summary
  // and the division by zero. Medians are in microseconds: 1500 prints as 1.500 ms.
  if (floor > 0 && paint > 0)
    std::printf("Qt full-screen paint: %.3f ms (aim < 2 ms), %.1f times the floor of %.3f ms\n",
                paint / 1e3, paint / floor, floor / 1e3);
  return 0;
}
