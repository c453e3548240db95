// Painting a full screen through the recording canvas, against the floor of handing the same
// bytes to the canvas one call per line; and scrolling by one line in a short and in a
// million-line text (the cost must not depend on the length).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

#include "MedianReporter.h"
#include "PaintScene.h"
#include "platform/headless/RecordingCanvas.h"
#include "view/VelTextDrawer.h"

namespace {

using vel::bench::kScreenColumns;
using vel::bench::kScreenLines;
using vel::bench::PaintScene;

// Each line goes out as one opaque, clipped call with no painting logic around it, so the time is
// what the canvas itself costs for these bytes.
void BM_FloorOneCallPerLine(benchmark::State& state) {
  PaintScene scene(kScreenLines);
  vel::RecordingCanvas canvas;
  // One equal advance per column, built outside the timing and shared by every line; it covers
  // lines of up to kScreenColumns bytes.
  std::vector<int> dx(kScreenColumns, scene.Editor().CharWidth());
  const int lh = scene.Editor().LineHeight();
  for (auto _ : state) {
    canvas.Clear();
    for (int line = 0; line < kScreenLines; ++line) {
      std::string_view text = scene.Editor().Lines().Get(line);
      vel::TRect rect{32, line * lh, scene.Width(), (line + 1) * lh};
      canvas.ExtTextOut(32, line * lh, vel::ETO_OPAQUE | vel::ETO_CLIPPED, &rect, text.data(),
                        int(text.size()), dx.data());
    }
    benchmark::DoNotOptimize(canvas.Calls().size());
  }
}

// Paints the same scene as the floor, but through the editor's own Paint, so the ratio of the two
// is the cost of the editor's work.
void BM_PaintFullScreen(benchmark::State& state) {
  PaintScene scene(kScreenLines);
  vel::RecordingCanvas canvas;
  for (auto _ : state) {
    canvas.Clear();
    scene.Editor().Paint(canvas, scene.Screen());
    benchmark::DoNotOptimize(canvas.Calls().size());
  }
  // Clear starts every round, so this is the number of calls in the last paint alone, not a sum
  // over the iterations.
  state.counters["calls"] = double(canvas.Calls().size());
}

// One line up or down, then the uncovered band is painted, as the window scroll asks.
void BM_ScrollOneLine(benchmark::State& state) {
  PaintScene scene(int(state.range(0)));
  vel::TVelEdit& editor = scene.Editor();
  vel::RecordingCanvas canvas;
  // Starting in the middle leaves room to move both ways: with 1000 lines the top line alternates
  // between 500 and 501.
  const int middle = int(state.range(0)) / 2;
  editor.SetTopLine(middle);
  int direction = 1;
  for (auto _ : state) {
    editor.SetTopLine(editor.TopLine() + direction);
    direction = -direction;
    canvas.Clear();
    const int lh = editor.LineHeight();
    // direction is already flipped here, so a negative value means the text has just moved on by
    // one line (500 to 501) and the bottom band is uncovered; otherwise it is the top one.
    const vel::TRect band = direction < 0 ? vel::TRect{0, scene.Height() - lh, scene.Width(),
                                                       scene.Height()}
                                          : vel::TRect{0, 0, scene.Width(), lh};
    editor.Paint(canvas, band);
    benchmark::DoNotOptimize(canvas.Calls().size());
  }
}

BENCHMARK(BM_FloorOneCallPerLine)->Unit(benchmark::kMicrosecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PaintFullScreen)->Unit(benchmark::kMicrosecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);
// Each Arg becomes part of the reported name, as in BM_ScrollOneLine/1000, which main uses as its
// key.
BENCHMARK(BM_ScrollOneLine)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  vel::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto& m = reporter.medians;
  // A row left out by a filter reads as 0 here, and the checks below then skip its summary.
  const double floor = m["BM_FloorOneCallPerLine"], paint = m["BM_PaintFullScreen"];
  if (floor > 0 && paint > 0) {
    // The medians are in microseconds, the unit set at registration, so 1e3 turns them into
    // milliseconds.
    std::printf("full-screen paint: %.3f ms (aim < 2 ms), %.1f times the floor of %.3f ms\n",
                paint / 1e3, paint / floor, floor / 1e3);
  }
  const double small = m["BM_ScrollOneLine/1000"], large = m["BM_ScrollOneLine/1000000"];
  if (small > 0 && large > 0) {
    std::printf("scroll by one line: %.1f us (1,000 lines), %.1f us (1,000,000 lines), ratio %.2f "
                "(aim about 1)\n",
                small, large, large / small);
  }
  return 0;
}
