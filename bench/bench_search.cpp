// Searching a large SQL script, each row beside a floor measured in the same run: a word that
// is not there, with and without case, against memmem on every line; a regular expression
// against pcre2_jit_match with the same compiled pattern on every line; counting every match
// of a common word against the same floors counting. grep on the same file is printed for
// reference.
//
// The script is generated into a temporary file: VELMORA_BENCH_MB sets its size (default 100).
#include <benchmark/benchmark.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "BenchScript.h"
#include "MedianReporter.h"
#include "search/SearchPattern.h"
#include "search/TextSearch.h"
#include "text/CodePage.h"
#include "text/VelEditTextBuffer.h"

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
  g_lines.reset();
  std::remove(g_path.c_str());
  return 0;
}
