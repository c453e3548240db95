// Searching a large SQL script, each row beside a floor measured in the same run: a word that
// is not there, with and without case, against memmem on every line; a regular expression
// against pcre2_jit_match with the same compiled pattern on every line; counting every match
// of a common word against the same floors counting. grep on the same file is printed for
// reference.
//
// Replace All of a common token (about three quarters of a million matches in 100 MB) and its
// undo, in an editor without a highlighter, against the floor of putting the new texts of
// exactly the changed lines into the editor's own line store, so the same line events run.
//
// The script is generated into a temporary file: VELMORA_BENCH_MB sets its size (default 100).
#include <benchmark/benchmark.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BenchScript.h"
#include "MedianReporter.h"
#include "editor/VelEditKeyCmds.h"
#include "platform/headless/HeadlessWindowHost.h"
#include "search/SearchPattern.h"
#include "search/TextSearch.h"
#include "text/CodePage.h"
#include "text/VelEditTextBuffer.h"
#include "view/VelEdit.h"

namespace {

using vel::bench::Clock;
using vel::bench::Seconds;

constexpr char kAbsentWord[] = "v_missing_total";
constexpr char kRegex[] = "\\bstage_\\d+_tmp\\b";  // stage_<n> is there, never with _tmp
constexpr char kCommonWord[] = "FROM";
constexpr char kCommonRegex[] = "\\bfrom\\b";

std::string g_path;
std::size_t g_fileSize = 0;
std::unique_ptr<vel::TVelEditStringList> g_lines;

// The regular expression as the editor compiles it in UTF-8, ignoring case.
constexpr std::uint32_t kPcreFlags =
    PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_NEVER_BACKSLASH_C | PCRE2_CASELESS;

struct TFloorRegex {
  explicit TFloorRegex(const char* pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, kPcreFlags,
                         &error, &offset, nullptr);
    if (!code || pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0) {
      std::fprintf(stderr, "cannot compile %s with JIT\n", pattern);
      std::exit(1);
    }
    data = pcre2_match_data_create_from_pattern(code, nullptr);
  }
  ~TFloorRegex() {
    pcre2_match_data_free(data);
    pcre2_code_free(code);
  }
  TFloorRegex(const TFloorRegex&) = delete;
  TFloorRegex& operator=(const TFloorRegex&) = delete;

  int Match(std::string_view line, std::size_t from) const {
    return pcre2_jit_match(code, reinterpret_cast<PCRE2_SPTR>(line.data() ? line.data() : ""),
                           line.size(), from, 0, data, nullptr);
  }

  pcre2_code* code = nullptr;
  pcre2_match_data* data = nullptr;
};

std::size_t MemmemCount(std::string_view line, std::string_view word) {
  std::size_t count = 0;
  const char* p = line.data();
  std::size_t left = line.size();
  while (left >= word.size()) {
    const void* hit = ::memmem(p, left, word.data(), word.size());
    if (!hit) break;
    ++count;
    const std::size_t advance = std::size_t(static_cast<const char*>(hit) - p) + word.size();
    p += advance;
    left -= advance;
  }
  return count;
}

std::size_t RegexCount(const TFloorRegex& regex, std::string_view line) {
  std::size_t count = 0;
  for (std::size_t from = 0; from <= line.size() && regex.Match(line, from) > 0; ++count) {
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(regex.data);
    from = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
  }
  return count;
}

void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(g_fileSize));
}

// --- (a), (b): a word that is not there ---

void BM_FloorMemmemAbsent(benchmark::State& state) {
  const std::size_t n = std::strlen(kAbsentWord);
  for (auto _ : state) {
    std::size_t hits = 0;
    for (int i = 0; i < g_lines->Count(); ++i) {
      const std::string_view line = g_lines->Get(i);
      hits += line.size() >= n && ::memmem(line.data(), line.size(), kAbsentWord, n);
    }
    benchmark::DoNotOptimize(hits);
  }
  SetBytes(state);
}

void FindAbsent(benchmark::State& state, bool matchCase) {
  vel::TSearchPattern pattern;
  pattern.Compile(kAbsentWord, {.MatchCase = matchCase}, vel::TCodePage::Utf8());
  for (auto _ : state) {
    auto found = vel::FindInText(pattern, *g_lines, 0, 0, true, false);
    benchmark::DoNotOptimize(found);
  }
  SetBytes(state);
}

void BM_FindAbsentMatchCase(benchmark::State& state) { FindAbsent(state, true); }
void BM_FindAbsentIgnoreCase(benchmark::State& state) { FindAbsent(state, false); }

// --- (c): a regular expression ---

void BM_FloorPcre2JitRegex(benchmark::State& state) {
  const TFloorRegex regex(kRegex);
  for (auto _ : state) {
    std::size_t hits = 0;
    for (int i = 0; i < g_lines->Count(); ++i) hits += regex.Match(g_lines->Get(i), 0) > 0;
    benchmark::DoNotOptimize(hits);
  }
  SetBytes(state);
}

void BM_FindRegex(benchmark::State& state) {
  vel::TSearchPattern pattern;
  pattern.Compile(kRegex, {.RegularExpression = true}, vel::TCodePage::Utf8());
  for (auto _ : state) {
    auto found = vel::FindInText(pattern, *g_lines, 0, 0, true, false);
    benchmark::DoNotOptimize(found);
  }
  SetBytes(state);
}

// --- (d): counting every match of a common word ---

std::size_t g_floorCount = 0, g_countMatchCase = 0, g_countIgnoreCase = 0;
std::size_t g_floorRegexCount = 0, g_countRegex = 0;

void BM_FloorMemmemCount(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t count = 0;
    for (int i = 0; i < g_lines->Count(); ++i) count += MemmemCount(g_lines->Get(i), kCommonWord);
    g_floorCount = count;
  }
  SetBytes(state);
}

std::size_t CountAll(const vel::TSearchPattern& pattern) {
  vel::TMatchCounter counter;
  counter.Start(pattern, *g_lines);
  counter.Run(std::chrono::hours(1));
  return counter.Count();
}

void BM_CountMatchCase(benchmark::State& state) {
  vel::TSearchPattern pattern;
  pattern.Compile(kCommonWord, {.MatchCase = true}, vel::TCodePage::Utf8());
  for (auto _ : state) g_countMatchCase = CountAll(pattern);
  SetBytes(state);
}

void BM_CountIgnoreCase(benchmark::State& state) {
  vel::TSearchPattern pattern;
  pattern.Compile(kCommonWord, {}, vel::TCodePage::Utf8());
  for (auto _ : state) g_countIgnoreCase = CountAll(pattern);
  SetBytes(state);
}

void BM_FloorPcre2JitCount(benchmark::State& state) {
  const TFloorRegex regex(kCommonRegex);
  for (auto _ : state) {
    std::size_t count = 0;
    for (int i = 0; i < g_lines->Count(); ++i) count += RegexCount(regex, g_lines->Get(i));
    g_floorRegexCount = count;
  }
  SetBytes(state);
}

void BM_CountRegex(benchmark::State& state) {
  vel::TSearchPattern pattern;
  pattern.Compile(kCommonRegex, {.RegularExpression = true}, vel::TCodePage::Utf8());
  for (auto _ : state) g_countRegex = CountAll(pattern);
  SetBytes(state);
}

// --- (e): Replace All of a common token, and its undo ---

// The alias of every query's main table, renamed: a longer replacement, so every changed line
// grows.
constexpr char kReplacedToken[] = "e.";
constexpr char kReplacement[] = "emp.";

// The editor the Replace All rows share, with the script loaded and no highlighter, and the
// lines a Replace All changes: their indexes with the old and the new texts.
struct TReplaceScene {
  TReplaceScene() = default;
  ~TReplaceScene() { editor.SetHost(nullptr); }
  TReplaceScene(const TReplaceScene&) = delete;
  TReplaceScene& operator=(const TReplaceScene&) = delete;

  vel::HeadlessWindowHost host{1000, 700};
  vel::TVelEdit editor;
  std::vector<int> changed;
  std::vector<std::string> before;
  std::vector<std::string> after;
  std::size_t matches = 0;
};

std::unique_ptr<TReplaceScene> g_replace;

void PutChangedLines(TReplaceScene& scene, const std::vector<std::string>& texts) {
  vel::TVelEditStringList& lines = scene.editor.Lines();
  lines.BeginUpdate();
  for (std::size_t i = 0; i < scene.changed.size(); ++i) lines.Put(scene.changed[i], texts[i]);
  lines.EndUpdate();
}

bool ChangedLinesAre(const TReplaceScene& scene, const std::vector<std::string>& texts) {
  for (std::size_t i = 0; i < scene.changed.size(); ++i)
    if (scene.editor.Lines().Get(scene.changed[i]) != texts[i]) return false;
  return true;
}

// Built on first use, so the other rows run without a second copy of the script.
TReplaceScene& ReplaceScene() {
  if (g_replace) return *g_replace;
  g_replace = std::make_unique<TReplaceScene>();
  TReplaceScene& scene = *g_replace;
  scene.editor.SetHost(&scene.host);
  scene.editor.Lines().LoadFromFile(g_path);
  scene.editor.Search().SetText(kReplacedToken, {.MatchCase = true});
  scene.editor.Search().SetReplacement(kReplacement);
  const std::string_view token = kReplacedToken;
  const vel::TVelEditStringList& lines = scene.editor.Lines();
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string_view text = lines.Get(i);
    std::size_t at = text.find(token);
    if (at == std::string_view::npos) continue;
    std::string out;
    std::size_t copied = 0;
    for (; at != std::string_view::npos; at = text.find(token, copied), ++scene.matches) {
      out.append(text.substr(copied, at - copied));
      out += kReplacement;
      copied = at + token.size();
    }
    out.append(text.substr(copied));
    scene.changed.push_back(i);
    scene.before.emplace_back(text);
    scene.after.push_back(std::move(out));
  }
  // Replaced lines own their texts from then on: one round makes every row and iteration,
  // the first too, start from the same line store.
  PutChangedLines(scene, scene.after);
  PutChangedLines(scene, scene.before);
  scene.host.ClearRecords();
  return scene;
}

void BM_FloorPutChangedLines(benchmark::State& state) {
  TReplaceScene& scene = ReplaceScene();
  vel::TVelEditStringList& lines = scene.editor.Lines();
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    lines.BeginUpdate();
    for (std::size_t i = 0; i < scene.changed.size(); ++i)
      lines.Put(scene.changed[i], scene.after[i]);
    lines.EndUpdate();
    state.SetIterationTime(Seconds(start, Clock::now()));
    if (!ChangedLinesAre(scene, scene.after)) {
      state.SkipWithError("lines not put");
      break;
    }
    PutChangedLines(scene, scene.before);
    scene.host.ClearRecords();
  }
  state.counters["lines"] = double(scene.changed.size());
}

void BM_ReplaceAll(benchmark::State& state) {
  TReplaceScene& scene = ReplaceScene();
  vel::TVelEdit& editor = scene.editor;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const std::size_t count = editor.ReplaceAll();
    state.SetIterationTime(Seconds(start, Clock::now()));
    if (count != scene.matches || !ChangedLinesAre(scene, scene.after)) {
      state.SkipWithError("wrong replacement");
      break;
    }
    editor.ProcessCommand(vel::ecUndo, '\0', nullptr);
    // A Replace All usually follows an edit, with nothing to redo that it would free.
    editor.RedoList().DiscardAll();
    scene.host.ClearRecords();
  }
  state.counters["matches"] = double(scene.matches);
}

void BM_UndoReplaceAll(benchmark::State& state) {
  TReplaceScene& scene = ReplaceScene();
  vel::TVelEdit& editor = scene.editor;
  for (auto _ : state) {
    if (editor.ReplaceAll() != scene.matches) {
      state.SkipWithError("wrong replacement");
      break;
    }
    scene.host.ClearRecords();
    const Clock::time_point start = Clock::now();
    editor.ProcessCommand(vel::ecUndo, '\0', nullptr);
    state.SetIterationTime(Seconds(start, Clock::now()));
    if (!ChangedLinesAre(scene, scene.before)) {
      state.SkipWithError("undo left other text");
      break;
    }
    editor.RedoList().DiscardAll();
    scene.host.ClearRecords();
  }
  state.counters["matches"] = double(scene.matches);
}

#define VEL_SEARCH_BENCHMARK(fn)      \
  BENCHMARK(fn)                       \
      ->Iterations(3)                 \
      ->Repetitions(5)                \
      ->ReportAggregatesOnly(true)    \
      ->Unit(benchmark::kMillisecond) \
      ->UseRealTime()

// Each floor runs just before the rows measured against it.
VEL_SEARCH_BENCHMARK(BM_FloorMemmemAbsent);
VEL_SEARCH_BENCHMARK(BM_FindAbsentMatchCase);
VEL_SEARCH_BENCHMARK(BM_FindAbsentIgnoreCase);
VEL_SEARCH_BENCHMARK(BM_FloorPcre2JitRegex);
VEL_SEARCH_BENCHMARK(BM_FindRegex);
VEL_SEARCH_BENCHMARK(BM_FloorMemmemCount);
VEL_SEARCH_BENCHMARK(BM_CountMatchCase);
VEL_SEARCH_BENCHMARK(BM_CountIgnoreCase);
VEL_SEARCH_BENCHMARK(BM_FloorPcre2JitCount);
VEL_SEARCH_BENCHMARK(BM_CountRegex);

// Seconds each at 100 MB: one iteration a repetition, its inverse outside the timing.
#define VEL_REPLACE_BENCHMARK(fn)     \
  BENCHMARK(fn)                       \
      ->Iterations(1)                 \
      ->Repetitions(5)                \
      ->ReportAggregatesOnly(true)    \
      ->Unit(benchmark::kMillisecond) \
      ->UseManualTime()

VEL_REPLACE_BENCHMARK(BM_FloorPutChangedLines);
VEL_REPLACE_BENCHMARK(BM_ReplaceAll);
VEL_REPLACE_BENCHMARK(BM_UndoReplaceAll);

// grep's count of matching lines and its time on the same file, when grep is there.
void PrintGrep(const char* options, const char* pattern) {
  const std::string command =
      std::string("LC_ALL=C grep ") + options + " -c -- '" + pattern + "' '" + g_path + "'";
  const auto t0 = Clock::now();
  std::FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return;
  char out[64] = {};
  const bool read = std::fgets(out, sizeof out, pipe) != nullptr;
  const int status = ::pclose(pipe);
  const double ms = Seconds(t0, Clock::now()) * 1e3;
  if (!read || (status != 0 && status != 256)) return;  // 1: no line matched
  out[std::strcspn(out, "\n")] = 0;
  std::printf("  grep %s -c '%s': %s lines, %.1f ms\n", options, pattern, out, ms);
}

void PrintRatio(const vel::bench::MedianReporter& reporter, const char* row, const char* floor,
                double goal) {
  const auto r = reporter.medians.find(row), f = reporter.medians.find(floor);
  if (r == reporter.medians.end() || f == reporter.medians.end()) return;
  const double ratio = r->second / f->second;
  std::printf("%-26s %8.1f ms  %-24s %8.1f ms  ratio %.2f (aim <= %.1f)%s\n", row, r->second, floor,
              f->second, ratio, goal, ratio <= goal ? "" : "  MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  g_path = vel::bench::TempScriptPath();
  g_fileSize = vel::bench::GenerateScript(g_path, vel::bench::ScriptBytes(100));
  g_lines = std::make_unique<vel::TVelEditStringList>();
  g_lines->LoadFromFile(g_path);
  std::printf("file: %.1f MB, %d lines\n", double(g_fileSize) / (1 << 20), g_lines->Count());

  benchmark::Initialize(&argc, argv);
  vel::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nmedians of the same run:\n");
  PrintRatio(reporter, "BM_FindAbsentMatchCase", "BM_FloorMemmemAbsent", 1.3);
  PrintRatio(reporter, "BM_FindAbsentIgnoreCase", "BM_FloorMemmemAbsent", 3.0);
  PrintRatio(reporter, "BM_FindRegex", "BM_FloorPcre2JitRegex", 1.3);
  PrintRatio(reporter, "BM_CountMatchCase", "BM_FloorMemmemCount", 1.3);
  PrintRatio(reporter, "BM_CountIgnoreCase", "BM_FloorMemmemCount", 3.0);
  PrintRatio(reporter, "BM_CountRegex", "BM_FloorPcre2JitCount", 1.3);
  PrintRatio(reporter, "BM_ReplaceAll", "BM_FloorPutChangedLines", 3.0);
  PrintRatio(reporter, "BM_UndoReplaceAll", "BM_FloorPutChangedLines", 3.0);
  std::printf("counts: '%s' %zu (floor %zu), ignoring case %zu; /%s/i %zu (floor %zu)\n",
              kCommonWord, g_countMatchCase, g_floorCount, g_countIgnoreCase, kCommonRegex,
              g_countRegex, g_floorRegexCount);
  std::printf("for reference:\n");
  PrintGrep("-F", kAbsentWord);
  PrintGrep("-F -i", kAbsentWord);
  PrintGrep("-P -i", kRegex);
  PrintGrep("-F", kCommonWord);
  PrintGrep("-F -i", kCommonWord);
  PrintGrep("-P -i", kCommonRegex);
  if (g_replace)
    std::printf("Replace All '%s' by '%s': %zu matches on %zu lines\n", kReplacedToken,
                kReplacement, g_replace->matches, g_replace->changed.size());
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident memory: %.0f MB\n", double(usage.ru_maxrss) / 1024);
  g_replace.reset();
  g_lines.reset();
  std::remove(g_path.c_str());
  return 0;
}
