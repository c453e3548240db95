// Tab and Shift+Tab at the caret, and the indentation of whole blocks of lines.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "editor/EditScopes.h"
#include "view/VelEdit.h"

namespace vel {
namespace {

constexpr std::string_view kLineBreak = "\r\n";

bool IsBlankByte(char c) { return c == ' ' || c == '\t'; }

// The indentation a block unindent takes from the front of a line: one tab, or up to a tab
// width of spaces and a tab right after them.
int UnindentCount(std::string_view s, int tabWidth) {
  if (!s.empty() && s[0] == '\t') return 1;
  int k = 0;
  while (k < tabWidth && k < int(s.size()) && s[std::size_t(k)] == ' ') ++k;
  if (k < tabWidth && k < int(s.size()) && s[std::size_t(k)] == '\t') ++k;
  return k;
}

}  // namespace

std::string TCustomVelEdit::BlockIndentUnit() const {
  if (IndentsByWidth()) return std::string(std::size_t(indentWidth_), ' ');
  return options_.Contains(eoTabsToSpaces) ? std::string(std::size_t(tabWidth_), ' ') : "\t";
}

int TCustomVelEdit::SmartTabCells(int caretCells) const {
  const int line = caretPos_.Line;
  if (line < 2 || line > LineCount()) return 0;
  for (int l = line - 1; l >= 1; --l) {
    const std::string_view s = lines_->Get(l - 1);
    if (s.empty()) continue;
    const int r = DisplayToText({caretCells, l}).Char;
    if (int(s.size()) < r) continue;
    // The rest of the word under the caret's column, then the blanks after it.
    std::size_t i = std::size_t(r - 1);
    while (i < s.size() && !IsBlankByte(s[i])) ++i;
    while (i < s.size() && IsBlankByte(s[i])) ++i;
    return TextToDisplay({int(i) + 1, l}).Column - caretCells;
  }
  return 0;
}

std::string TCustomVelEdit::TabBlanks() const {
  const int caretCells = TextToDisplay(caretPos_).Column;
  // Cells up to where the next word of the nearest long enough line above starts.
  int cells = options_.Contains(eoSmartTabs) ? SmartTabCells(caretCells) : 0;
  if (IndentsByWidth()) {
    // Blanks to the next stop of the indent width, counted in cells as the text shows them.
    if (cells <= 0) cells = indentWidth_ - (caretCells - 1) % indentWidth_;
    return std::string(std::size_t(cells), ' ');
  }
  if (options_.Contains(eoTabsToSpaces)) {
    if (cells <= 0) cells = tabWidth_ - (caretPos_.Char - 1) % tabWidth_;
    return std::string(std::size_t(cells), ' ');
  }
  if (cells <= 0) return "\t";
  // Tabs as far as they go without passing the reference, then spaces.
  std::string blanks;
  const int toTabStop = tabWidth_ - (caretCells - 1) % tabWidth_;
  if (cells >= toTabStop) {
    blanks += '\t';
    cells -= toTabStop;
    while (cells >= tabWidth_) {
      blanks += '\t';
      cells -= tabWidth_;
    }
  }
  blanks.append(std::size_t(cells), ' ');
  return blanks;
}

void TCustomVelEdit::InsertTab() {
  const bool wholeLines = SelectionIsWholeLines();
  if (options_.Contains(eoTabIndent) && (SelectionSpansLines() || wholeLines)) {
    BlockIndent();
    return;
  }
  TextPoint start;
  TextPoint end;
  std::string blanks;
  {
    TUndoBlock block(*undoList_);
    ClampSelectionToText();
    if (HasSelection()) {
      RecordSelected(*undoList_, urDeleteKeepEnd, selectionBegin_, selectionEnd_, selectionMode_);
      ReplaceSelectionRaw({});
    }
    // An empty column block may still have ends on two lines; in normal mode they would
    // select the text between them.
    selectionBegin_ = selectionEnd_ = caretPos_;
    // The amount follows where the blanks go, after any selection has gone.
    start = caretPos_;
    blanks = TabBlanks();
    end = {start.Char + int(blanks.size()), start.Line};
    // Blanks go in at the caret whatever the selection mode: a line or a column insertion
    // would put them elsewhere.
    TSelectionModeScope normal(selectionMode_);
    AddFirstLine(true);
    RecordPaddingBefore(start, smNormal);
    ReplaceSelectionRaw(blanks);
    // Blanks that trimming took at the line's end still count: the undo puts them back first.
    undoList_->RecordChange(urInsert, start, end, {}, smNormal);
  }
  TScrollPastEolScope pastEol(options_);
  SetCaretPos(end);
  EnsureCaretVisible();
}

void TCustomVelEdit::RemoveTab() {
  if (options_.Contains(eoTabIndent) && (SelectionSpansLines() || SelectionIsWholeLines())) {
    BlockUnindent();
    return;
  }
  if (LineCount() == 0) return;
  const int line = caretPos_.Line;
  const int c = caretPos_.Char;
  int i = c;
  if (options_.Contains(eoSmartTabs) && i != 1 && line >= 2 && line <= LineCount()) {
    // Back to where the word before the caret's column starts in the nearest line above
    // that reaches it.
    for (int l = line - 1; l >= 1; --l) {
      const std::string_view s = lines_->Get(l - 1);
      if (int(s.size()) < i - 1) continue;
      while (i > 1 && s[std::size_t(i - 2)] == ' ') --i;
      while (i > 1 && s[std::size_t(i - 2)] != ' ') --i;
      break;
    }
  }
  const std::string_view text = lines_->Get(line - 1);
  const auto spaceOrBeyond = [&text](int column) {
    return column > int(text.size()) || text[std::size_t(column - 1)] == ' ';
  };
  if (i == c) {
    const int step = IndentWidth();
    const int previousStop = ((c - 2) / step) * step + 1;
    while (i > previousStop && spaceOrBeyond(i - 1)) --i;
  }
  // Only blanks before the caret go: a word in the line above never takes this line's text.
  int lowest = c;
  while (lowest > i && (lowest - 1 > int(text.size()) || IsBlankByte(text[std::size_t(lowest - 2)])))
    --lowest;
  i = lowest;
  if (i == c) return;
  const TextPoint from{i, line};
  // Columns past the line's end hold nothing: there the caret only moves.
  const TextPoint to{std::min(c, int(text.size()) + 1), line};
  if (from.Char < to.Char) {
    TSelectionModeScope normal(selectionMode_);
    SetSelectionBegin(from);
    SetSelectionEnd(to);
    RecordSelected(*undoList_, urDeleteKeepStart, from, to, smNormal);
    ReplaceSelectionRaw({});
  }
  PlaceCaretAndSelection(from, from, from);
}

void TCustomVelEdit::BlockIndent() {
  if (!HasSelection()) return;
  const TextPoint f = SelectionFirst();
  const TextPoint l = SelectionLast();
  // A selection ending at the front of a line leaves that line alone.
  const int last = l.Char == 1 ? l.Line - 1 : l.Line;
  const std::string unit = BlockIndentUnit();
  const int n = int(unit.size());
  // Points move with their text, but one at a line's start stays there: a selection from the
  // start of a line then takes the new indentation in, and a copy carries it.
  const auto shifted = [&](TextPoint p) {
    return p.Char == 1 || p.Line < f.Line || p.Line > last ? p : TextPoint{p.Char + n, p.Line};
  };
  std::string text;
  text.reserve(std::size_t(std::max(last - f.Line + 1, 0)) * (unit.size() + kLineBreak.size()));
  for (int line = f.Line; line <= last; ++line) {
    if (line > f.Line) text += kLineBreak;
    text += unit;
  }
  const TextPoint begin = shifted(f);
  const TextPoint end = shifted(l);
  // The anchor stays the anchor: Shift with the arrows goes on from the same end.
  const TextPoint caret = shifted(caretPos_);
  const TextPoint anchor = shifted(selectionBegin_);
  const TextPoint moving = shifted(selectionEnd_);
  {
    TSelectionModeScope mode(selectionMode_, selectionMode_);  // the column insertion changes it
    TUndoBlock block(*undoList_);
    undoList_->RecordChange(urIndent, f, l, {}, smColumn);
    InsertColumnBlock({1, f.Line}, {1, f.Line}, text, true);
    undoList_->RecordChange(urIndent, begin, end, {}, smColumn);
  }
  PlaceCaretAndSelection(caret, anchor, moving);
}

void TCustomVelEdit::BlockUnindent() {
  if (!HasSelection()) return;
  const TextPoint f = SelectionFirst();
  const TextPoint l = SelectionLast();
  const int last = std::min(l.Char == 1 ? l.Line - 1 : l.Line, LineCount());
  const int caretLine = caretPos_.Line;
  int c = caretPos_.Char;
  std::vector<int> counts;
  std::string removed;
  bool any = false;
  for (int line = f.Line; line <= last; ++line) {
    const std::string_view s = lines_->Get(line - 1);
    const int k = UnindentCount(s, IndentWidth());
    counts.push_back(k);
    if (line > f.Line) removed += kLineBreak;
    removed += s.substr(0, std::size_t(k));
    any = any || k > 0;
    if (line == caretLine && c != 1) c -= k;
  }
  if (any) {
    for (int line = f.Line; line <= last; ++line) {
      const int k = counts[std::size_t(line - f.Line)];
      if (k > 0) lines_->Put(line - 1, std::string(lines_->Get(line - 1).substr(std::size_t(k))));
    }
    undoList_->RecordChange(urUnindent, f, l, removed, smColumn);
  }
  const auto countOn = [&](int line) {
    return line >= f.Line && line <= last ? counts[std::size_t(line - f.Line)] : 0;
  };
  PlaceCaretAndSelection({c, caretLine}, {f.Char - countOn(f.Line), f.Line},
                         {l.Char - countOn(l.Line), l.Line});
}

}  // namespace vel
