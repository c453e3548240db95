// Bracket matching: a search from an opening bracket on line 1 without a partner walks a whole
// generated script (VELMORA_BENCH_MB, default 100) against the floor of a full rescan of the
// same script, both with the Oracle highlighter (aim: at most 1.5 times); and a search across
// one line full of brackets at three lengths, which must grow linearly with the line.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "BenchScript.h"
#include "MedianReporter.h"
#include "highlight/VelHighlighterSQL.h"
#include "view/VelEdit.h"

namespace {

std::string g_path;
std::size_t g_bytes = 0;

// An editor with the Oracle highlighter attached for its whole life.
struct ColouredEditor {
  ColouredEditor() {
    highlighter.SetSQLDialect(vel::sqlOracle);
    editor.SetHighlighter(&highlighter);
  }
  ~ColouredEditor() { editor.SetHighlighter(nullptr); }
  vel::TSQLHighlighter highlighter;
  vel::TVelEdit editor;
};

// The script with an unmatched "(" on a line of its own in front.
void LoadWithOpenBracket(vel::TVelEdit& editor) {
  editor.Lines().LoadFromFile(g_path);
  editor.Lines().Insert(0, "(");
}

void BM_FullRescan(benchmark::State& state) {
  ColouredEditor scene;
  vel::TVelEdit& editor = scene.editor;
  LoadWithOpenBracket(editor);
  for (auto _ : state) editor.RescanAll();
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(g_bytes));
}

// The whole walk: the partner is never found, so every line is looked at.
void BM_SearchWholeScript(benchmark::State& state) {
  ColouredEditor scene;
  vel::TVelEdit& editor = scene.editor;
  LoadWithOpenBracket(editor);
  for (auto _ : state) {
    const vel::TextPoint p = editor.MatchingBracketAt({1, 1});
    if (p.Line != 0) state.SkipWithError("a partner where there is none");
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(g_bytes));
}

// Right after loading no line has its colouring state yet: the first search works them out
// as it walks, against the floor of working them out for the whole script.
void BM_FirstAfterLoad(benchmark::State& state, bool search) {
  ColouredEditor scene;
  vel::TVelEdit& editor = scene.editor;
  for (auto _ : state) {
    LoadWithOpenBracket(editor);
    const vel::bench::Clock::time_point start = vel::bench::Clock::now();
    if (search)
      benchmark::DoNotOptimize(editor.MatchingBracketAt({1, 1}));
    else
      editor.EnsureRangesThrough(editor.Lines().Count() - 1);
    state.SetIterationTime(vel::bench::Seconds(start, vel::bench::Clock::now()));
  }
}

// One line of nested brackets, "((( ... )))" of `bytes` bytes, searched from its first byte.
void BM_SearchOneLine(benchmark::State& state) {
  const std::size_t bytes = std::size_t(state.range(0));
  ColouredEditor scene;
  vel::TVelEdit& editor = scene.editor;
  std::string line(bytes / 2, '(');
  line.append(bytes / 2, ')');
  editor.Lines().Add(line);
  for (auto _ : state) {
    const vel::TextPoint p = editor.MatchingBracketAt({1, 1});
    if (p.Char != int(line.size())) state.SkipWithError("wrong partner");
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}

}  // namespace

BENCHMARK(BM_FullRescan)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_SearchWholeScript)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK_CAPTURE(BM_FirstAfterLoad, states, false)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstAfterLoad, search, true)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchOneLine)
    ->Arg(1 << 18)
    ->Arg(1 << 19)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

int main(int argc, char** argv) {
  g_path = vel::bench::TempScriptPath();
  g_bytes = vel::bench::GenerateScript(g_path, vel::bench::ScriptBytes(100));
  benchmark::Initialize(&argc, argv);
  vel::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto& m = reporter.medians;
  if (m["BM_FullRescan"] > 0 && m["BM_SearchWholeScript"] > 0)
    std::printf("search through the whole script: %.1f ms, %.2f times a full rescan of %.1f ms "
                "(aim <= 1.5)\n",
                m["BM_SearchWholeScript"], m["BM_SearchWholeScript"] / m["BM_FullRescan"],
                m["BM_FullRescan"]);
  const double states = m["BM_FirstAfterLoad/states"];
  const double first = m["BM_FirstAfterLoad/search"];
  if (states > 0 && first > 0)
    std::printf("first search after loading: %.1f ms, %.2f times working out every line's state "
                "(%.1f ms; aim <= 1.5)\n",
                first, first / states, states);
  const double quarter = m["BM_SearchOneLine/262144"], whole = m["BM_SearchOneLine/1048576"];
  if (quarter > 0 && whole > 0)
    std::printf("one line of brackets: %.2f ms (256 KB), %.2f ms (1 MB), ratio %.2f (linear: 4, "
                "quadratic: 16)\n",
                quarter, whole, whole / quarter);
  std::remove(g_path.c_str());
  return 0;
}
