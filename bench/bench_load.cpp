// Loading a large SQL script, measured against the floor of reading it and finding its line
// ends; the memory a loaded script takes; and typing Enter in the middle of a long text.
//
// The script is generated into a temporary file: VELMORA_BENCH_MB sets its size (default 100).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "BenchScript.h"
#include "highlight/VelHighlighterSQL.h"
#include "text/VelEditTextBuffer.h"
#include "view/VelEdit.h"

namespace {

using vel::bench::Clock;
using vel::bench::Median;
using vel::bench::Seconds;

std::string g_path;
std::size_t g_fileSize = 0;
std::vector<double> g_floorSeconds, g_loadSeconds;  // one entry per iteration
std::map<int, double> g_enterNanoseconds;           // store size -> ns per Enter

// --- the benchmarks ---

// The floor: one read, and memchr for the line ends into (offset, length) pairs.
void BM_FloorReadAndSplit(benchmark::State& state) {
  std::size_t lines = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    lines = vel::bench::ReadAndSplitFloor(g_path);
    benchmark::DoNotOptimize(lines);
    g_floorSeconds.push_back(Seconds(t0, Clock::now()));
  }
  state.counters["lines"] = double(lines);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(g_fileSize));
}

void BM_LoadFromFile(benchmark::State& state) {
  int lines = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    {
      vel::TVelEditStringList list;
      list.LoadFromFile(g_path);
      lines = list.Count();
      benchmark::DoNotOptimize(lines);
    }
    g_loadSeconds.push_back(Seconds(t0, Clock::now()));
  }
  state.counters["lines"] = double(lines);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(g_fileSize));
}

// Typing Enter again and again at one place in the middle of the text. Every round of
// kEnters insertions is taken out again untimed, so both stores keep their size and the
// figure is the steady cost of one insertion, not the growth of the record array.
constexpr int kEnters = 1000;
constexpr int kEnterRounds = 2000;

void BM_EnterInTheMiddle(benchmark::State& state) {
  const int lines = int(state.range(0));
  vel::TVelEditStringList list;
  for (int i = 0; i < lines; ++i) list.Add("    v_count := v_count + 1;  -- count rows");
  const int middle = lines / 2;
  // One untimed round brings the free space of the record array to the middle.
  for (int k = 0; k < kEnters; ++k) list.Insert(middle, "    v_total := v_total + r.amount;");
  list.RemoveLines(middle, kEnters);
  double seconds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int k = 0; k < kEnters; ++k) list.Insert(middle, "    v_total := v_total + r.amount;");
    seconds += Seconds(t0, Clock::now());
    state.PauseTiming();
    list.RemoveLines(middle, kEnters);
    state.ResumeTiming();
  }
  const double enters = double(state.iterations()) * kEnters;
  state.SetItemsProcessed(std::int64_t(enters));
  g_enterNanoseconds[lines] = seconds * 1e9 / enters;
}

BENCHMARK(BM_FloorReadAndSplit)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LoadFromFile)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_EnterInTheMiddle)
    ->Arg(1000)
    ->Arg(1000000)
    ->Iterations(kEnterRounds)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

std::size_t HeapInUse() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// The heap a loaded script takes: the line store alone, and an editor with the SQL
// highlighter once every range state is worked out (as the idle scan leaves it).
void ReportMemory() {
  const double fileMb = double(g_fileSize) / (1 << 20);
  {
    const std::size_t before = HeapInUse();
    auto list = std::make_unique<vel::TVelEditStringList>();
    list->LoadFromFile(g_path);
    const double usedMb = double(HeapInUse() - before) / (1 << 20);
    std::printf("file: %.1f MB, %d lines\n", fileMb, list->Count());
    std::printf("memory per MB of file, line store: %.3f MB (aim <= 1.25)\n", usedMb / fileMb);
  }
  const std::size_t before = HeapInUse();
  auto highlighter = std::make_unique<vel::TSQLHighlighter>();
  highlighter->SetSQLDialect(vel::sqlOracle);
  auto editor = std::make_unique<vel::TVelEdit>();
  editor->SetHighlighter(highlighter.get());
  editor->Lines().LoadFromFile(g_path);
  editor->EnsureRangesThrough(editor->Lines().Count() - 1);
  const double usedMb = double(HeapInUse() - before) / (1 << 20);
  std::printf("memory per MB of file, editor with every range state: %.3f MB (aim <= 1.25)\n",
              usedMb / fileMb);
  editor.reset();
}

}  // namespace

int main(int argc, char** argv) {
  g_path = vel::bench::TempScriptPath();
  g_fileSize = vel::bench::GenerateScript(g_path, vel::bench::ScriptBytes(100));

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  if (!g_floorSeconds.empty() && !g_loadSeconds.empty()) {
    const double floor = Median(g_floorSeconds), load = Median(g_loadSeconds);
    std::printf("floor median: %.1f ms, load median: %.1f ms\n", floor * 1e3, load * 1e3);
    std::printf("load/floor ratio: %.2f (aim <= 1.5)\n", load / floor);
  }
  ReportMemory();
  if (g_enterNanoseconds.count(1000) && g_enterNanoseconds.count(1000000)) {
    const double small = g_enterNanoseconds[1000], large = g_enterNanoseconds[1000000];
    std::printf("Enter in the middle: %.1f ns (1,000 lines), %.1f ns (1,000,000 lines)\n", small,
                large);
    std::printf("Enter large/small ratio: %.2f (aim about 1)\n", large / small);
  }
  std::remove(g_path.c_str());
  return 0;
}
