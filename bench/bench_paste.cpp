// A paste of 100,000 lines (about 5 MB) from the clipboard into the middle of a line, from the
// command to the collapsed caret, against the floor of putting the same text into a line
// store directly: split at the line breaks, the lines inserted at once and each one stored.
// The aim is within twice the floor. The paste is measured in a plain editor and, for
// information, with the Oracle highlighter attached (which colours every new line).
//
// Every timed paste is followed, outside the timing, by its undo, so each one starts from the
// same text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "BenchScript.h"
#include "MedianReporter.h"
#include "highlight/VelHighlighterSQL.h"
#include "platform/headless/HeadlessClipboard.h"
#include "platform/headless/HeadlessWindowHost.h"
#include "view/VelEdit.h"

namespace {

using vel::bench::Clock;
using vel::bench::Seconds;

constexpr int kPastedLines = 100000;
constexpr int kTextLines = 2000;

// The pasted text: SQL lines of about 50 bytes, CR LF between them, as the editor copies.
const std::string& PastedText() {
  static const std::string text = [] {
    static const char* const kLines[] = {
        "SELECT o.order_id, o.customer_id, SUM(i.amount)",
        "  FROM orders o JOIN order_items i USING (order_id)",
        " WHERE o.status = 'NEW' AND o.region = 'EMEA'  -- open",
        "   /* only orders of this year, grouped per customer */",
        " GROUP BY o.order_id, o.customer_id HAVING COUNT(*) > 2;",
    };
    std::string out;
    for (int i = 0; i < kPastedLines; ++i) {
      if (i > 0) out += "\r\n";
      out += kLines[i % 5];
    }
    return out;
  }();
  return text;
}

std::vector<std::string> TextLines() {
  std::vector<std::string> lines;
  for (int i = 0; i < kTextLines; ++i)
    lines.push_back("UPDATE emp SET sal = sal * 1.1 WHERE deptno = " + std::to_string(i) + ";");
  return lines;
}

constexpr vel::TextPoint kCaret{20, kTextLines / 2};

void BM_Paste(benchmark::State& state, bool highlighted) {
  vel::THeadlessClipboard clipboard;
  vel::SetClipboard(&clipboard);
  std::string block(1, '\0');
  block += PastedText();
  block += '\0';
  clipboard.Put(vel::BlockClipboardFormat, block);

  vel::HeadlessWindowHost host(1000, 700);
  vel::TVelEdit editor;
  vel::TSQLHighlighter highlighter;
  highlighter.SetSQLDialect(vel::sqlOracle);
  editor.SetHost(&host);
  if (highlighted) editor.SetHighlighter(&highlighter);
  editor.Lines().BeginUpdate();
  for (const std::string& line : TextLines()) editor.Lines().Add(line);
  editor.Lines().EndUpdate();
  editor.EnsureRangesThrough(editor.Lines().Count() - 1);

  for (auto _ : state) {
    editor.SetCaretPos(kCaret);
    const Clock::time_point start = Clock::now();
    editor.ProcessCommand(vel::ecPaste, '\0', nullptr);
    state.SetIterationTime(Seconds(start, Clock::now()));
    if (editor.Lines().Count() != kTextLines + kPastedLines - 1) state.SkipWithError("no paste");
    editor.PerformUndo();
  }
  editor.SetHighlighter(nullptr);
  editor.SetHost(nullptr);
  vel::SetClipboard(nullptr);
}

// The same bytes into a line store of the same lines: what any paste has to do at least.
void BM_Floor(benchmark::State& state) {
  vel::TVelEditStringList lines;
  for (const std::string& line : TextLines()) lines.Add(line);
  const std::string& text = PastedText();
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    std::vector<std::string_view> pieces;
    for (std::size_t from = 0;;) {
      const std::size_t end = text.find('\r', from);
      pieces.push_back(std::string_view(text).substr(from, end - from));
      if (end == std::string::npos) break;
      from = end + 2;
    }
    lines.BeginUpdate();
    const int at = kCaret.Line - 1;
    const std::string caretLine(lines.Get(at));
    const std::size_t split = std::size_t(kCaret.Char - 1);
    lines.InsertEmptyLines(at + 1, int(pieces.size()) - 1);
    std::string first = caretLine.substr(0, split);
    first += pieces.front();
    lines.Put(at, first);
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) lines.Put(at + int(i), pieces[i]);
    std::string last(pieces.back());
    last += std::string_view(caretLine).substr(split);
    lines.Put(at + int(pieces.size()) - 1, last);
    lines.EndUpdate();
    state.SetIterationTime(Seconds(start, Clock::now()));
    lines.RemoveLines(at + 1, int(pieces.size()) - 1);
    lines.Put(at, caretLine);
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (auto [name, highlighted] : {std::pair{"paste", false}, std::pair{"paste_coloured", true}})
    benchmark::RegisterBenchmark(name, BM_Paste, highlighted)
        ->Iterations(5)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("floor", BM_Floor)
      ->Iterations(5)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);

  benchmark::Initialize(&argc, argv);
  vel::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const double floor = reporter.medians["floor"];
  if (floor <= 0) return 0;
  std::printf("paste of %d lines (%.1f MB), median (aim: within 2x the floor):\n", kPastedLines,
              double(PastedText().size()) / (1 << 20));
  std::printf("  floor                 %8.2f ms\n", floor);
  for (const char* name : {"paste", "paste_coloured"})
    if (reporter.medians.count(name))
      std::printf("  %-20s  %8.2f ms  ratio %.2f\n", name, reporter.medians[name],
                  reporter.medians[name] / floor);
  return 0;
}
