// Line comments on and off: "-- " at the common indent of the lines, or taken away again.
#include <algorithm>
#include <climits>
#include <string>
#include <string_view>

#include "editor/LineReplacement.h"
#include "view/VelEdit.h"

namespace vel {

namespace {

constexpr std::string_view kComment = "--";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::size_t IndentBytes(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return i;
}

// Cells of the blanks text[0..bytes), tabs to their next stop.
int IndentCells(std::string_view text, std::size_t bytes, int tabWidth) {
  int cells = 0;
  for (std::size_t i = 0; i < bytes; ++i)
    cells = text[i] == '\t' ? (cells / tabWidth + 1) * tabWidth : cells + 1;
  return cells;
}

// Where "-- " goes in a line: after as many of its blanks as fit in `cells`.
std::size_t InsertionPoint(std::string_view text, int cells, int tabWidth) {
  std::size_t i = 0;
  int at = 0;
  while (i < text.size() && IsBlank(text[i])) {
    const int next = text[i] == '\t' ? (at / tabWidth + 1) * tabWidth : at + 1;
    if (next > cells) break;
    at = next;
    ++i;
  }
  return i;
}

// A point's column after `removed` bytes at `at` gave way to `inserted` ones. A point right
// at `at` moves with the text after it when `follow`, else stays before what went in.
TextPoint Shifted(TextPoint p, int line, std::size_t at, std::size_t removed,
                  std::size_t inserted, bool follow) {
  if (p.Line != line || p.Char - 1 < int(at) || (p.Char - 1 == int(at) && !follow)) return p;
  const int offset = p.Char - 1 - int(at);
  p.Char = int(at) + 1 + (offset < int(removed) ? 0 : offset - int(removed)) + int(inserted);
  return p;
}

}  // namespace

void TCustomVelEdit::ToggleComment() {
  if (GetReadOnly() || LineCount() == 0) return;
  int first = caretPos_.Line;
  int last = caretPos_.Line;
  if (HasSelection() || (selectionMode_ == smColumn && selectionBegin_ != selectionEnd_)) {
    first = SelectionFirst().Line;
    last = SelectionLast().Line;
    // A selection that ends at the start of a line does not take that line.
    if (selectionMode_ == smNormal && last > first && SelectionLast().Char <= 1) --last;
  }
  first = std::clamp(first, 1, LineCount());
  last = std::clamp(last, first, LineCount());

  bool allCommented = true;
  int indent = INT_MAX;
  for (int line = first; line <= last; ++line) {
    const std::string_view text = lines_->Get(line - 1);
    const std::size_t blanks = IndentBytes(text);
    if (blanks == text.size()) continue;
    if (text.substr(blanks, kComment.size()) != kComment) allCommented = false;
    indent = std::min(indent, IndentCells(text, blanks, tabWidth_));
  }
  if (indent == INT_MAX) return;  // blank lines only

  // A selection from a line's start keeps the comment it gets; a lone caret goes after it.
  const bool follow = !HasSelection();
  TextPoint caret = caretPos_;
  TextPoint begin = selectionBegin_;
  TextPoint end = selectionEnd_;
  std::string out;
  LockUpdates();
  try {
    TLineReplacement replacement(*lines_, *undoList_);
    for (int line = first; line <= last; ++line) {
      const std::string_view text = lines_->Get(line - 1);
      const std::size_t blanks = IndentBytes(text);
      if (blanks == text.size()) continue;
      std::size_t at, removed = 0, inserted = 0;
      if (allCommented) {
        at = blanks;
        removed = kComment.size();
        if (at + removed < text.size() && text[at + removed] == ' ') ++removed;
        out.assign(text.substr(0, at)).append(text.substr(at + removed));
      } else {
        at = InsertionPoint(text, indent, tabWidth_);
        inserted = kComment.size() + 1;
        out.assign(text.substr(0, at)).append(kComment).append(" ").append(text.substr(at));
      }
      caret = Shifted(caret, line, at, removed, inserted, follow);
      begin = Shifted(begin, line, at, removed, inserted, follow);
      end = Shifted(end, line, at, removed, inserted, follow);
      replacement.Put(line, out);
    }
    replacement.Finish();
    // The selection still covers the same lines, its ends moved with their text.
    PlaceCaretAndSelection(caret, begin, end);
  } catch (...) {
    UnlockUpdates();
    throw;
  }
  UnlockUpdates();
}

}  // namespace vel
