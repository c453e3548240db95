// The recovery journal's start on a large script (VELMORA_BENCH_MB, default 100): the first
// keystroke after opening starts the journal and has the loaded text copied beside it by a
// thread of its own, so it must cost about what every later keystroke costs. Each round opens
// the script afresh, times the first character typed, then the next twenty; the floor is the
// median of those later ones, measured in the same round.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchScript.h"
#include "editor/VelEditKeyCmds.h"
#include "platform/StateFolder.h"
#include "recovery/RecoveryJournal.h"
#include "view/VelEdit.h"

namespace {

std::string g_script;
std::string g_folder;
std::vector<double> g_first;
std::vector<double> g_later;

double TimedKey(vel::TVelEdit& editor, char c) {
  const auto t0 = vel::bench::Clock::now();
  editor.ProcessCommand(vel::ecChar, c, nullptr);
  return vel::bench::Seconds(t0, vel::bench::Clock::now());
}

void BM_FirstEditStartsTheJournal(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    vel::TVelEdit editor;
    editor.Lines().LoadFromFile(g_script);
    editor.SetCaretPos({3, editor.Lines().Count() / 2});
    auto journal = std::make_unique<vel::TRecoveryJournal>(editor.Lines(), g_folder, g_script,
                                                           vel::TFileIdentity{}, 0);
    state.ResumeTiming();
    const double first = TimedKey(editor, 'a');
    state.PauseTiming();
    std::vector<double> later;
    for (int i = 0; i < 20; ++i) later.push_back(TimedKey(editor, char('b' + i % 20)));
    journal->WaitForBase();
    journal->Remove();
    journal.reset();
    state.ResumeTiming();
    state.SetIterationTime(first);
    g_first.push_back(first);
    g_later.push_back(vel::bench::Median(later));
  }
}

}  // namespace

int main(int argc, char** argv) {
  g_script = vel::bench::TempScriptPath();
  vel::bench::GenerateScript(g_script, vel::bench::ScriptBytes(100));
  g_folder = g_script + ".journals";
  vel::MakeFolders(g_folder);
  benchmark::RegisterBenchmark("BM_FirstEditStartsTheJournal", BM_FirstEditStartsTheJournal)
      ->Iterations(8)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double first = vel::bench::Median(g_first), later = vel::bench::Median(g_later);
  std::printf("first keystroke of %.0f MB, which starts the journal: %.3f ms; later ones %.3f "
              "ms; above them %.3f ms (aim: <= 50 ms)\n",
              double(std::filesystem::file_size(g_script)) / (1 << 20), first * 1e3, later * 1e3,
              (first - later) * 1e3);
  std::error_code error;
  std::filesystem::remove_all(g_folder, error);
  std::remove(g_script.c_str());
  return 0;
}
