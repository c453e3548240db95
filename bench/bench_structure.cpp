// The outline of a large PL/SQL-heavy script (the block scanner over every token) against the
// floor of one pass over the same tokens with the highlighter alone, from the same range
// states; and the outline built in slices of 5 ms, as a window builds it between events.
//
// The script is generated into a temporary file: VELMORA_BENCH_MB sets its size (default 100).
// Package bodies with nested blocks make up about half of it, the generated statements of the
// other benchmarks the rest.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchScript.h"
#include "MedianReporter.h"
#include "highlight/VelHighlighterSQL.h"
#include "structure/Outline.h"
#include "text/VelEditTextBuffer.h"

namespace {

std::string g_path;
std::size_t g_bytes = 0;

// A package body of a few procedures and functions with IF, LOOP, CASE and nested blocks.
void PackageBody(vel::bench::ScriptWriter& w, int n) {
  w.Line("CREATE OR REPLACE EDITIONABLE PACKAGE BODY hr.pkg_%d AS", n);
  w.Line("  CURSOR c_rows(p_id NUMBER) IS SELECT id, name FROM stage WHERE id = p_id;");
  w.Line("  TYPE t_ids IS TABLE OF NUMBER INDEX BY PLS_INTEGER;");
  for (int p = w.Pick(4) + 2; p > 0; --p) {
    w.Line("  PROCEDURE proc_%d(p_id IN NUMBER, p_name IN VARCHAR2 DEFAULT 'x') IS", p);
    w.Line("    v_total NUMBER := 0;");
    w.Line("  BEGIN");
    w.Line("    FOR r IN c_rows(p_id) LOOP");
    w.Line("      IF r.name IS NULL THEN");
    w.Line("        v_total := v_total + CASE WHEN r.id > %d THEN 1 ELSE 0 END;", w.Pick(1000));
    w.Line("      ELSIF r.name LIKE 'A%%' THEN");
    w.Line("        UPDATE emp SET sal = sal * 1.1 WHERE id = r.id;  -- raise");
    w.Line("      ELSE");
    w.Line("        BEGIN");
    w.Line("          INSERT INTO log_t VALUES (r.id, 'it''s /* not */ a comment');");
    w.Line("        EXCEPTION WHEN DUP_VAL_ON_INDEX THEN NULL;");
    w.Line("        END;");
    w.Line("      END IF;");
    w.Line("    END LOOP;");
    w.Line("    WHILE v_total > 0 LOOP v_total := v_total - 1; END LOOP;");
    w.Line("  END proc_%d;", p);
  }
  w.Line("  FUNCTION total(p_id NUMBER) RETURN NUMBER DETERMINISTIC IS");
  w.Line("  BEGIN");
  w.Line("    CASE p_id WHEN 0 THEN RETURN 0; ELSE RETURN p_id * 2; END CASE;");
  w.Line("  END total;");
  w.Line("END pkg_%d;", n);
  w.Line("/");
}

std::size_t GeneratePlsqlScript(const std::string& path, std::size_t targetBytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::perror(path.c_str());
    std::exit(1);
  }
  vel::bench::ScriptWriter writer(4711);
  std::size_t written = 0;
  for (int n = 0; written < targetBytes; ++n) {
    if (writer.Pick(2) == 0)
      PackageBody(writer, n);
    else
      for (int i = 0; i < 4; ++i) writer.Statement();
    if (writer.Text().size() >= (1u << 20) || written + writer.Text().size() >= targetBytes) {
      std::fwrite(writer.Text().data(), 1, writer.Text().size(), file);
      written += writer.Text().size();
      writer.Text().clear();
    }
  }
  std::fclose(file);
  return written;
}

vel::TVelEditStringList& Lines() {
  static vel::TVelEditStringList lines;
  if (lines.Count() == 0) lines.LoadFromFile(g_path);
  return lines;
}

// Every token read as the block scanner reads them: kind, start and length, through the
// highlighter's interface. The compiler is kept from seeing which highlighter it is, as it
// cannot in the scanner or the editor: otherwise it calls the small accessors directly and
// inlines them, a floor no user of the interface has.
void BM_FloorTokens(benchmark::State& state) {
  const vel::TVelEditStringList& lines = Lines();
  vel::TSQLHighlighter sql;
  sql.SetSQLDialect(vel::sqlOracle);
  vel::TVelCustomHighlighter* through = &sql;
  benchmark::DoNotOptimize(through);
  vel::TVelCustomHighlighter& highlighter = *through;
  for (auto _ : state) {
    std::size_t sum = 0;
    vel::TRangeState range = 0;
    for (int i = 0, n = lines.Count(); i < n; ++i) {
      highlighter.RestoreRange(range);
      for (highlighter.StartLine(lines.Get(i), i); !highlighter.AtLineEnd();
           highlighter.NextToken())
        sum += std::size_t(highlighter.TokenKind()) + std::size_t(highlighter.TokenStart()) +
               highlighter.TokenText().size();
      range = highlighter.CurrentRange();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(g_bytes));
}

void BM_BuildOutline(benchmark::State& state) {
  const vel::TVelEditStringList& lines = Lines();
  std::size_t entries = 0;
  for (auto _ : state) entries = vel::BuildOutline(lines).size();
  state.counters["entries"] = double(entries);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(g_bytes));
}

// As the window does between events: slices of 5 ms until the outline is done.
void BM_OutlineInSlices(benchmark::State& state) {
  const vel::TVelEditStringList& lines = Lines();
  std::vector<double> slices;
  for (auto _ : state) {
    vel::TOutlineBuilder builder(lines);
    for (bool done = false; !done;) {
      const auto t0 = vel::bench::Clock::now();
      done = builder.StepUntil(t0 + std::chrono::milliseconds(5));
      slices.push_back(vel::bench::Seconds(t0, vel::bench::Clock::now()));
    }
  }
  if (!slices.empty()) {
    // A busy machine may stretch a slice that is descheduled.
    state.counters["median_slice_ms"] = vel::bench::Median(slices) * 1e3;
    state.counters["longest_slice_ms"] = *std::max_element(slices.begin(), slices.end()) * 1e3;
    state.counters["slices"] = double(slices.size()) / double(state.iterations());
  }
}

BENCHMARK(BM_FloorTokens)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_BuildOutline)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_OutlineInSlices)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  g_path = vel::bench::TempScriptPath();
  g_bytes = GeneratePlsqlScript(g_path, vel::bench::ScriptBytes(100));
  benchmark::Initialize(&argc, argv);
  vel::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto& m = reporter.medians;
  if (m["BM_FloorTokens"] > 0 && m["BM_BuildOutline"] > 0)
    std::printf("outline of %.0f MB: %.1f ms, %.2f times the floor of %.1f ms (aim <= 1.5)\n",
                double(g_bytes) / (1 << 20), m["BM_BuildOutline"],
                m["BM_BuildOutline"] / m["BM_FloorTokens"], m["BM_FloorTokens"]);
  std::remove(g_path.c_str());
  return 0;
}
