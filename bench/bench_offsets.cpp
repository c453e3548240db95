// Offsets as assistive technology counts them (UTF-16 units, one per line break) on a large
// script in the UTF-8 code page: the first question, which works out every line's start,
// against the floor of one pass over the lines counting their characters; and a question
// after it (an offset to a point, a line read, a point back to an offset), which must not
// walk the text again.
//
// The script is generated into a temporary file: VELMORA_BENCH_MB sets its size (default 100).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "BenchScript.h"
#include "MedianReporter.h"
#include "text/CodePage.h"
#include "text/VelEditTextBuffer.h"
#include "view/AccessibleText.h"
#include "view/TextOffsets.h"
#include "view/VelEdit.h"

namespace {

std::unique_ptr<vel::TVelEdit> g_editor;

// One pass over the lines: the characters of each, as a lead byte starts each one.
void BM_FloorCharacterPass(benchmark::State& state) {
  const vel::TVelEditStringList& lines = g_editor->Lines();
  for (auto _ : state) {
    std::int64_t characters = 0;
    for (int i = 0; i < lines.Count(); ++i) {
      for (const char c : lines.Get(i))
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      ++characters;  // the break
    }
    benchmark::DoNotOptimize(characters);
  }
}
BENCHMARK(BM_FloorCharacterPass)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The first question: the whole text's length, every line's start worked out.
void BM_FirstQuestion(benchmark::State& state) {
  for (auto _ : state) {
    vel::TTextOffsets offsets(g_editor->Lines());
    benchmark::DoNotOptimize(offsets.Length());
  }
}
BENCHMARK(BM_FirstQuestion)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Questions after the first, anywhere in the text: an offset to its point, the line there as a
// screen reader reads it, and the caret's offset.
void BM_QuestionAfterTheFirst(benchmark::State& state) {
  vel::TAccessibleText text(*g_editor);
  const std::int64_t length = text.Length();
  std::mt19937_64 random(3);
  for (auto _ : state) {
    const std::int64_t offset = std::int64_t(random() % std::uint64_t(length));
    std::int64_t start = 0, end = 0;
    text.SegmentAt(offset, vel::TTextBoundary::Line, start, end);
    benchmark::DoNotOptimize(text.Text(start, std::min(end, start + 200)));
    benchmark::DoNotOptimize(text.OffsetOf(text.PointOf(offset)));
  }
}
BENCHMARK(BM_QuestionAfterTheFirst)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  vel::SetActiveCodePage(vel::TCodePage::Utf8());
  const std::string path = vel::bench::TempScriptPath();
  const std::size_t size = vel::bench::GenerateScript(path, vel::bench::ScriptBytes(100));
  g_editor = std::make_unique<vel::TVelEdit>();
  g_editor->Lines().LoadFromFile(path);
  std::printf("file: %.1f MB, %d lines\n", double(size) / (1 << 20), g_editor->Lines().Count());

  benchmark::Initialize(&argc, argv);
  vel::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto first = reporter.medians.find("BM_FirstQuestion");
  const auto floor = reporter.medians.find("BM_FloorCharacterPass");
  const auto after = reporter.medians.find("BM_QuestionAfterTheFirst");
  if (first != reporter.medians.end() && floor != reporter.medians.end()) {
    const double ratio = first->second / floor->second;
    std::printf("\nfirst question %.1f ms, one pass over the lines %.1f ms: ratio %.2f "
                "(aim <= 1.5)%s\n",
                first->second, floor->second, ratio, ratio <= 1.5 ? "" : "  MISSED");
  }
  if (after != reporter.medians.end())
    std::printf("a question after the first: %.1f us (aim: microseconds)\n", after->second);
  g_editor.reset();
  std::remove(path.c_str());
  return 0;
}
