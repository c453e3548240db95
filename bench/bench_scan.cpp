// Colouring speed: a full rescan of a large script against the floor of one pass over its
// bytes through a 256-entry classification table; loading with the highlighter attached
// against a plain load; the rescan after a one-character edit in a short and a
// million-line text (it must not depend on the length); and Ctrl+End in a script just opened,
// with and without the states worked out ahead in slices between events, against Ctrl+End in
// a 1 MB script.
//
// The script is generated into a temporary file: VELMORA_BENCH_MB sets its size (default 100).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BenchScript.h"
#include "MedianReporter.h"
#include "editor/VelEditKeyCmds.h"
#include "highlight/VelHighlighterSQL.h"
#include "platform/headless/HeadlessWindowHost.h"
#include "platform/headless/RecordingCanvas.h"
#include "view/VelEdit.h"

namespace {

std::string g_path;
std::size_t g_bytes = 0;
std::string g_smallPath;  // a 1 MB script

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_FloorClassifyBytes(benchmark::State& state) {
  const std::string text = ReadAll(g_path);
  std::array<std::uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c)
    classes[c] = std::uint8_t((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? 1
                              : c >= '0' && c <= '9'                           ? 2
                              : c <= ' '                                        ? 3
                                                                                : 4);
  for (auto _ : state) {
    std::size_t counts[5] = {};
    for (unsigned char c : text) ++counts[classes[c]];
    benchmark::DoNotOptimize(counts);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

void BM_FullRescan(benchmark::State& state) {
  vel::TSQLHighlighter highlighter;
  highlighter.SetSQLDialect(vel::sqlOracle);
  vel::TVelEdit editor;
  editor.Lines().LoadFromFile(g_path);
  editor.SetHighlighter(&highlighter);
  for (auto _ : state) editor.RescanAll();
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(g_bytes));
}

void BM_LoadPlain(benchmark::State& state) {
  vel::TVelEdit editor;
  for (auto _ : state) editor.Lines().LoadFromFile(g_path);
}

void BM_LoadHighlighted(benchmark::State& state) {
  vel::TSQLHighlighter highlighter;
  highlighter.SetSQLDialect(vel::sqlOracle);
  vel::TVelEdit editor;
  editor.SetHighlighter(&highlighter);
  for (auto _ : state) editor.Lines().LoadFromFile(g_path);
}

// Typing one character inside a line in the middle of the text.
void BM_EditInTheMiddle(benchmark::State& state) {
  vel::TSQLHighlighter highlighter;
  highlighter.SetSQLDialect(vel::sqlOracle);
  vel::TVelEdit editor;
  const int lines = int(state.range(0));
  editor.Lines().BeginUpdate();
  for (int i = 0; i < lines; ++i)
    editor.Lines().Add(i % 7 == 0 ? "/* note */ SELECT col_a, 'x' FROM t WHERE id = :id;"
                                  : "   v_total := v_total + NVL(r.amount, 0); -- sum");
  editor.Lines().EndUpdate();
  editor.SetHighlighter(&highlighter);
  const int middle = lines / 2;
  std::string a(editor.Lines().Get(middle)), b = a;
  b[5] = 'q';
  bool flip = false;
  for (auto _ : state) {
    editor.Lines().Put(middle, flip ? a : b);
    flip = !flip;
  }
}

// A script just opened in a window and painted at its top; Ctrl+End, then the paint at the end.
class OpenedScript {
 public:
  explicit OpenedScript(const std::string& path) : host_(1000, 700) {
    highlighter_.SetSQLDialect(vel::sqlOracle);
    editor_.SetHost(&host_);
    editor_.SetHighlighter(&highlighter_);
    editor_.Lines().LoadFromFile(path);
    Paint();
  }
  ~OpenedScript() { editor_.SetHost(nullptr); }
  void Paint() {
    canvas_.Clear();
    editor_.Paint(canvas_, {0, 0, 1000, 700});
  }
  void CtrlEnd() {
    editor_.ProcessCommand(vel::ecEditorBottom, '\0', nullptr);
    Paint();
  }
  vel::TVelEdit& Editor() { return editor_; }

 private:
  vel::HeadlessWindowHost host_;
  vel::TSQLHighlighter highlighter_;
  vel::TVelEdit editor_;
  vel::RecordingCanvas canvas_;
};

void TimeCtrlEnd(benchmark::State& state, const std::string& path, bool scanAhead) {
  std::vector<double> slices;
  for (auto _ : state) {
    state.PauseTiming();
    OpenedScript script(path);
    if (scanAhead) {
      // As the window does between events: slices of 5 ms until every state is known.
      for (bool done = false; !done;) {
        const auto t0 = vel::bench::Clock::now();
        done = script.Editor().ScanAhead(std::chrono::milliseconds(5));
        slices.push_back(vel::bench::Seconds(t0, vel::bench::Clock::now()));
      }
    }
    state.ResumeTiming();
    script.CtrlEnd();
    state.PauseTiming();
    script.Editor().SetHost(nullptr);
    state.ResumeTiming();
  }
  if (scanAhead && !slices.empty()) {
    // A slice is 5 ms of work; a busy machine may stretch one that is descheduled.
    state.counters["median_slice_ms"] = vel::bench::Median(slices) * 1e3;
    state.counters["longest_slice_ms"] = *std::max_element(slices.begin(), slices.end()) * 1e3;
    state.counters["slices"] = double(slices.size()) / double(state.iterations());
  }
}

void BM_CtrlEndJustOpened(benchmark::State& state) { TimeCtrlEnd(state, g_path, false); }
void BM_CtrlEndAfterScanAhead(benchmark::State& state) { TimeCtrlEnd(state, g_path, true); }
void BM_FloorCtrlEnd1MB(benchmark::State& state) { TimeCtrlEnd(state, g_smallPath, false); }

BENCHMARK(BM_FloorClassifyBytes)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FullRescan)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LoadPlain)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LoadHighlighted)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_EditInTheMiddle)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CtrlEndJustOpened)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CtrlEndAfterScanAhead)->Unit(benchmark::kMillisecond)->Iterations(1)
    ->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_FloorCtrlEnd1MB)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  g_path = vel::bench::TempScriptPath();
  g_bytes = vel::bench::GenerateScript(g_path, vel::bench::ScriptBytes(100));
  g_smallPath = vel::bench::TempScriptPath();
  vel::bench::GenerateScript(g_smallPath, std::size_t(1) << 20);
  benchmark::Initialize(&argc, argv);
  vel::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto& m = reporter.medians;
  if (m["BM_FloorClassifyBytes"] > 0 && m["BM_FullRescan"] > 0)
    std::printf("full rescan: %.1f ms, %.2f times the floor of %.1f ms (aim <= 3)\n",
                m["BM_FullRescan"], m["BM_FullRescan"] / m["BM_FloorClassifyBytes"],
                m["BM_FloorClassifyBytes"]);
  if (m["BM_LoadPlain"] > 0 && m["BM_LoadHighlighted"] > 0)
    std::printf("load with the highlighter: %.1f ms, %.2f times the plain load of %.1f ms "
                "(aim <= 2)\n",
                m["BM_LoadHighlighted"], m["BM_LoadHighlighted"] / m["BM_LoadPlain"],
                m["BM_LoadPlain"]);
  const double small = m["BM_EditInTheMiddle/1000"], large = m["BM_EditInTheMiddle/1000000"];
  if (small > 0 && large > 0)
    std::printf("edit in the middle: %.2f us (1,000 lines), %.2f us (1,000,000 lines), ratio "
                "%.2f (aim about 1)\n",
                small, large, large / small);
  const double opened = m["BM_CtrlEndJustOpened"], ahead = m["BM_CtrlEndAfterScanAhead"],
               floor = m["BM_FloorCtrlEnd1MB"];
  if (opened > 0 && ahead > 0 && floor > 0)
    std::printf("Ctrl+End in a script just opened: %.1f ms; after the states were worked out "
                "ahead: %.2f ms (aim <= 50), %.2f times Ctrl+End in 1 MB (%.2f ms)\n",
                opened, ahead, ahead / floor, floor);
  std::remove(g_path.c_str());
  std::remove(g_smallPath.c_str());
  return 0;
}
