// Scans a text with the block scanner and renders what it reports, compactly:
//   "unit 0:0(2:0)-9:0..6" a pair: kind, open line:column, (body), close line:start..end
//   "loop 3:2-?"           a block never closed
//   "end 7:0..3"           an END with nothing to close
// sorted by the first word's position and joined by "; ".
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "highlight/VelHighlighterSQL.h"
#include "structure/BlockScanner.h"

namespace vel::test {

inline std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0;;) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) return lines;
    at = end + 1;
  }
}

inline const char* BlockKindName(TBlockKind kind) {
  static const char* const kNames[] = {"begin", "declare", "unit", "if", "loop", "case", "casex"};
  return kNames[int(kind)];
}

// Everything a scan reports, in the order reported, with the line being scanned.
class TRecordingSink : public TBlockSink {
 public:
  struct TEvent {
    int ScanLine;
    std::string Text;
    int Line, Column;  // of the first word, for sorting
    bool operator==(const TEvent&) const = default;
  };

  void Pair(const TBlockPair& pair) override { Add(Render(pair), pair.Open); }
  void Unclosed(const TBlockPair& pair) override { Add(Render(pair), pair.Open); }
  void UnmatchedEnd(const TBlockWord& word) override { Add("end " + Span(word), word); }
  void Header(const TOutlineEntry& entry) override {
    headers.push_back(entry);
    headerLines.push_back(scanLine);
  }

  static std::string At(const TBlockWord& word) {
    return std::to_string(word.Line) + ":" + std::to_string(word.Start);
  }
  static std::string Span(const TBlockWord& word) {
    return At(word) + ".." + std::to_string(word.End);
  }
  static std::string Render(const TBlockPair& pair) {
    std::string out = BlockKindName(pair.Kind);
    out += " " + At(pair.Open);
    if (pair.Body.Line >= 0) out += "(" + At(pair.Body) + ")";
    out += "-" + (pair.Close.Line >= 0 ? Span(pair.Close) : std::string("?"));
    return out;
  }

  // The blocks sorted by their first word.
  std::string Blocks() const {
    std::vector<TEvent> sorted = events;
    std::stable_sort(sorted.begin(), sorted.end(), [](const TEvent& a, const TEvent& b) {
      return std::tie(a.Line, a.Column) < std::tie(b.Line, b.Column);
    });
    std::string out;
    for (const TEvent& event : sorted) out += (out.empty() ? "" : "; ") + event.Text;
    return out;
  }

  int scanLine = 0;
  std::vector<TEvent> events;
  std::vector<TOutlineEntry> headers;
  std::vector<int> headerLines;  // the line scanned when each header came

 private:
  void Add(std::string text, const TBlockWord& first) {
    events.push_back({scanLine, std::move(text), first.Line, first.Start});
  }
};

// Scans `lines` from the first, or from `from` with `state` and `range` its start state.
inline void ScanLines(const std::vector<std::string_view>& lines, TRecordingSink& sink,
                      std::vector<TBlockState>* states = nullptr,
                      std::vector<TRangeState>* ranges = nullptr, int from = 0,
                      const TBlockState* state = nullptr, TRangeState range = 0,
                      bool finish = true) {
  TSQLHighlighter highlighter;
  highlighter.SetSQLDialect(sqlOracle);
  TBlockScanner scanner;
  if (state) scanner.Restore(*state);
  for (int i = from; i < int(lines.size()); ++i) {
    if (states) states->push_back(scanner.State());
    if (ranges) ranges->push_back(range);
    sink.scanLine = i;
    highlighter.RestoreRange(range);
    scanner.ScanLine(highlighter, lines[std::size_t(i)], i, sink);
    range = highlighter.CurrentRange();
  }
  sink.scanLine = int(lines.size());
  if (finish) scanner.Finish(sink);
}

inline std::string BlocksOf(std::string_view text) {
  TRecordingSink sink;
  ScanLines(SplitLines(text), sink);
  return sink.Blocks();
}

}  // namespace vel::test
