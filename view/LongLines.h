// Marks along very long lines: the display cells before a byte, and the scanner's state at a
// token boundary, every few kilobytes. With them the caret's column, the painting of the visible
// cells and the state after the line cost about as much on a 10 MB line as on a short one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "highlight/VelEditHighlighter.h"

namespace vel {

class TCodePage;

// Walks whole characters from byte `i` of `s` until byte `stop` (or the end) is reached,
// adding their display cells (tabs to the next stop of `tabWidth`); returns the byte reached.
int WalkCells(const TCodePage& cp, std::string_view s, int i, int stop, int tabWidth, int& cells);

class TLongLines {
 public:
  // Shorter lines are walked whole; longer ones get marks this far apart. Tests make both
  // small, so that short texts take the way of long lines.
  static inline int minLength = 16 * 1024;
  static inline int step = 4 * 1024;

  static bool IsLong(std::string_view text) { return text.size() >= std::size_t(minLength); }

  struct TCellMark {
    int byte = 0;   // the first byte of a character
    int cells = 0;  // the cells before it
  };
  struct TScanMark {
    int byte = 0;  // a token's first byte
    TRangeState state = 0;  // the scanner's state before that token
  };

  // The last mark at or before `byte` of line `line` (0-based), which holds `text`.
  TCellMark CellMarkAtByte(int line, std::string_view text, int byte, int tabWidth);
  // The last mark with fewer cells than `cells` before it (the line's start at least).
  TCellMark CellMarkBeforeCells(int line, std::string_view text, int cells, int tabWidth);

  // The last token boundary at or before `byte` whose state is known, for a line that starts in
  // `startState`; `highlighter` is used to scan as far as needed.
  TScanMark ScanMarkAt(int line, std::string_view text, int byte, TRangeState startState,
                       TVelCustomHighlighter& highlighter);
  // The state after the line: from the last known mark on, until the scan agrees with the marks
  // of before an edit.
  TRangeState EndState(int line, std::string_view text, TRangeState startState,
                       TVelCustomHighlighter& highlighter);

  // Bytes [offset, offset + removed) of the line became `inserted` bytes.
  void LineEdited(int line, std::size_t offset, std::size_t removed, std::size_t inserted);
  // The line got another text, or the lines from `line` on moved: their marks go.
  void LineReplaced(int line);
  void LinesMoved(int line, int added, int removed);
  // Tab width, code page or highlighter changed.
  void Clear() { entries_.clear(); }

 private:
  // How far before a changed byte a scan mark may have looked ahead: marks this close to an
  // edit are checked again.
  static constexpr int kLookahead = 16;
  static constexpr std::size_t kMaxEntries = 4;

  struct TEntry {
    int line = -1;
    unsigned used = 0;
    int tabWidth = 0;
    std::vector<TCellMark> cells;  // cells[0] is the line's start
    bool cellsComplete = false;    // the last cell mark is within kStep of the end
    TRangeState startState = 0;
    std::vector<TScanMark> scans;  // scans[0] is the line's start
    std::size_t verified = 0;      // scans[0, verified) hold; the rest are from before an edit
    bool endKnown = false;  // endState is the state after the line of the marks' old scan
    bool complete = false;  // every mark holds, and endState is the line's
    TRangeState endState = 0;
  };

  TEntry& EntryOf(int line);
  // The line's entry with its cell marks for `tabWidth` (made afresh for another width).
  TEntry& CellEntryOf(int line, int tabWidth);
  void ExtendCells(TEntry& entry, std::string_view text, int byte, int cells);
  // Scans from the last verified mark until `byte` is covered (or to the end).
  void Verify(TEntry& entry, std::string_view text, int byte, TVelCustomHighlighter& highlighter);

  std::vector<TEntry> entries_;
  unsigned clock_ = 0;
};

}  // namespace vel
