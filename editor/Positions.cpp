// Caret and selection positions, their clamping, and conversions between text columns,
// display cells and client pixels.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "text/CodePage.h"
#include "text/VelEditMiscProcs.h"
#include "view/VelEdit.h"

namespace vel {
namespace {

// Converts between 1-based byte columns, display cells and client pixels, and keeps the caret and
// selection within limits built on those columns. Pixels become a display cell, then a byte column
// through DisplayToText, and TextToDisplay leads the other way; both walk a line from its start
// or, in a long line, from a stored mark. Caret moves are clamped in PlaceCaret, which then
// refreshes the remembered display column. The selection is two unordered ends: setting the begin
// collapses both, so the end has to be set after it.
int NextTabStop(int cells, int tabWidth) { return cells + tabWidth - cells % tabWidth; }

// In UTF-8 one character may take several bytes but only one or two cells; in the
// single-byte and double-byte code pages every byte is one cell.
bool MultiByteCells(const TCodePage& cp, unsigned char byte) {
  return byte >= 0x80 && cp.GetKind() == TCodePage::Kind::Utf8;
}

// Steps over the character at byte i of s, adding its cells; returns the next byte index.
int StepCharacter(const TCodePage& cp, std::string_view s, int i, int tabWidth, int& cells) {
  unsigned char b = s[i];
  if (b == '\t') {
    cells = NextTabStop(cells, tabWidth);
    return i + 1;
  }
  if (MultiByteCells(cp, b)) {
    cells += cp.CharCells(s, i);
    return i + cp.CharLength(s, i);
  }
  ++cells;
  return i + 1;
}

}  // namespace

// Counts the cells of the bytes before the point. With tabs of 8 in "\tab", column 3 has a tab and
// one letter before it: 8 + 1 cells, so display column 10. A point outside the text's lines comes
// back unchanged.
DisplayPoint TCustomVelEdit::TextToDisplay(TextPoint point) const {
  if (point.Line - 1 >= LineCount() || point.Line < 1) return {point.Char, point.Line};
  std::string_view s = lines_->Get(point.Line - 1);
  const TCodePage& cp = ActiveCodePage();
  const int end = point.Char - 1;  // bytes before the point
  int cells = 0;
  int i = 0;
  // A very long line is walked from its nearest mark.
  if (TLongLines::IsLong(s) && end > TLongLines::step) {
    // The byte asked for is capped at the line's length because the point may lie in virtual
    // space; the columns beyond are added after the walk.
    const TLongLines::TCellMark mark =
        longLines_.CellMarkAtByte(point.Line - 1, s, std::min(end, int(s.size())), tabWidth_);
    i = mark.byte;
    cells = mark.cells;
  }
  i = WalkCells(cp, s, i, end, tabWidth_, cells);
  if (i < end) cells += end - i;  // virtual space: one cell per column
  return {cells + 1, point.Line};
}

// Finds the character that covers the given cell, not the nearest boundary. With tabs of 8 in
// "\tab", cells 1 to 8 all give column 1 and cell 9 gives column 2. A display column below 1 gives
// column 0, so callers must check before indexing.
TextPoint TCustomVelEdit::DisplayToText(DisplayPoint point) const {
  if (point.Row - 1 >= LineCount() || point.Row < 1) return {point.Column, point.Row};
  std::string_view s = lines_->Get(point.Row - 1);
  const TCodePage& cp = ActiveCodePage();
  int cells = 0;
  int i = 0;       // bytes consumed
  int column = 0;  // column of the last character consumed
  if (TLongLines::IsLong(s) && point.Column > TLongLines::step) {
    // The mark has to lie before the wanted cell: the loop below must take at least one step, or
    // the column would stay 0.
    const TLongLines::TCellMark mark =
        longLines_.CellMarkBeforeCells(point.Row - 1, s, point.Column, tabWidth_);
    i = mark.byte;
    cells = mark.cells;
  }
  while (cells < point.Column) {
    if (i >= int(s.size())) {
      // For "ab" and cell 5 the walk stops at 2 bytes and 2 cells, giving 2 + (5 - 2) = column 5.
      column = i + (point.Column - cells);  // past the end each cell is one column
      break;
    }
    column = i + 1;
    i = StepCharacter(cp, s, i, tabWidth_, cells);
  }
  return {column, point.Row};
}

TextPoint TCustomVelEdit::PixelToTextPoint(int x, int y) const {
  // Without font metrics the divisions below would be by zero.
  if (charWidth_ <= 0 || lineHeight_ <= 0) return {1, topLine_};
  // Kept as a fraction so the half of the cell that was hit is still known after rounding. With
  // cells of 8 pixels, a gutter of 30 and first column 1, x = 43 gives 19 / 8 = 2.375, so column
  // 2; x = 47 gives 2.875, so column 3.
  double f = double(x + firstVisibleColumn_ * charWidth_ - gutterWidth_ - 2) / charWidth_;
  int bottom = visibleLineCount_ * lineHeight_;
  // A point below the counted lines is taken as on the last of them, so the result does not run on
  // below the view.
  if (y >= bottom) y = std::max(bottom - 1, 0);
  int displayColumn = RoundHalfAway(f);
  int line = y / lineHeight_ + topLine_;
  TextPoint p = DisplayToText({displayColumn, line});
  if (line >= 1 && line <= LineCount()) {
    std::string_view s = lines_->Get(line - 1);
    const TCodePage& cp = ActiveCodePage();
    // A fraction of one half or more was rounded up, so the pointer is left of the chosen
    // boundary. For a two-cell character on cells 2 and 3, both 2.6 and 3.3 round to 3: the first
    // belongs to its start, the second to its end.
    bool towardStart = f - std::floor(f) >= 0.5;
    if (p.Char >= 1 && p.Char <= int(s.size()) &&
        cp.ByteType(s, p.Char - 1) == TMbcsByteType::mbTrailByte) {
      // Between the bytes of one character: take its nearer side.
      if (towardStart) {
        while (p.Char > 1 && cp.ByteType(s, p.Char - 1) == TMbcsByteType::mbTrailByte) --p.Char;
      } else {
        while (p.Char <= int(s.size()) &&
               cp.ByteType(s, p.Char - 1) == TMbcsByteType::mbTrailByte)
          ++p.Char;
      }
    } else if (p.Char >= 1 && p.Char <= int(s.size()) &&
               MultiByteCells(cp, static_cast<unsigned char>(s[p.Char - 1])) &&
               TextToDisplay(p).Column < displayColumn) {
      // Inside the second cell of a wide character: the same rule as between its bytes.
      if (!towardStart) p.Char += cp.CharLength(s, p.Char - 1);
    }
  }
  return p;
}

TPoint TCustomVelEdit::TextPointToPixel(TextPoint point) const {
  return {(TextToDisplay(point).Column - 1) * charWidth_ + textOffset_,
          (point.Line - topLine_) * lineHeight_};
}

int TCustomVelEdit::CaretPixelX() const { return TextPointToPixel(caretPos_).X; }

// Column 1 stands in for the caret's own, since the height depends on the line alone and the caret
// line need not be walked for it.
int TCustomVelEdit::CaretPixelY() const { return TextPointToPixel({1, caretPos_.Line}).Y; }

void TCustomVelEdit::PlaceCaretAtPixel(int x, int y) { SetCaretPos(PixelToTextPoint(x, y)); }

// ---- Caret ----

void TCustomVelEdit::RefreshRememberedColumn() {
  caretNudged_ = false;
  rememberedColumn_ = TextToDisplay(caretPos_).Column;
}

void TCustomVelEdit::PlaceCaret(TextPoint value, bool scrollIntoView) {
  DoOnPaintTransient(ttBeforeChange);
  int line = value.Line;
  if (line > LineCount()) line = LineCount();
  if (line < 1) line = 1;
  int maxColumn = LineCount() == 0 ? 1 : int(lines_->Get(line - 1).size()) + 1;
  // Takes the line's length, hence the 1 taken off again. Without this option the caret stops
  // right after the last byte: column 6 in a line of 5.
  if (options_.Contains(eoScrollPastEol)) maxColumn = LastColumnPast(maxColumn - 1);
  int column = std::max(std::min(value.Char, maxColumn), 1);

  if (column == caretPos_.Char && line == caretPos_.Line) {
    RefreshRememberedColumn();
  } else {
    LockUpdates();
    try {
      if (column != caretPos_.Char) {
        caretPos_.Char = column;
        pendingStatusChanges_ |= TVelStatusChanges{scCaretColumn};
      }
      if (line != caretPos_.Line) {
        caretPos_.Line = line;
        pendingStatusChanges_ |= TVelStatusChanges{scCaretLine};
      }
      // Has to follow both assignments, as it measures the caret position just stored.
      RefreshRememberedColumn();
      if (scrollIntoView) EnsureCaretVisible(false);
      SetState(sfCaretChanged, true);
      SetState(sfScrollbarChanged, true);
    } catch (...) {
      UnlockUpdates();
      throw;
    }
    UnlockUpdates();
  }
  DoOnPaintTransient(ttAfterPaint);
}

std::string TCustomVelEdit::CaretLineText() const {
  if (caretPos_.Line < 1 || caretPos_.Line > LineCount()) return {};
  return std::string(lines_->Get(caretPos_.Line - 1));
}

void TCustomVelEdit::SetCaretLineText(std::string_view text) {
  if (caretPos_.Line >= 1 && caretPos_.Line <= std::max(1, LineCount()))
    lines_->Put(caretPos_.Line - 1, text);
}

// ---- Selection ----

TextPoint TCustomVelEdit::SelectionFirst() const {
  const TextPoint& b = selectionBegin_;
  const TextPoint& e = selectionEnd_;
  if (e.Line < b.Line || (e.Line == b.Line && e.Char < b.Char)) return e;
  return b;
}

TextPoint TCustomVelEdit::SelectionLast() const {
  const TextPoint& b = selectionBegin_;
  const TextPoint& e = selectionEnd_;
  if (e.Line < b.Line || (e.Line == b.Line && e.Char < b.Char)) return b;
  return e;
}

bool TCustomVelEdit::HasSelection() const {
  // A text of no lines has nothing to select, whatever the ends say.
  if (LineCount() == 0) return false;
  // A column block whose ends share a column has no width and counts as no selection, however many
  // lines lie between them.
  return selectionBegin_.Char != selectionEnd_.Char ||
         (selectionBegin_.Line != selectionEnd_.Line && selectionMode_ != smColumn);
}

bool TCustomVelEdit::SelectionSpansLines() const {
  return selectionBegin_.Line != selectionEnd_.Line && selectionMode_ != smColumn;
}

bool TCustomVelEdit::SelectionIsWholeLines() const {
  return SelectionFirst().Char <= 1 &&
         int(CaretLineText().size()) < SelectionLast().Char && HasSelection();
}

bool TCustomVelEdit::IsInSelection(TextPoint p) const {
  TextPoint f = SelectionFirst();
  TextPoint s = SelectionLast();
  // Equal ends hold nothing, in line mode too, where the column is otherwise ignored.
  if (p.Line < f.Line || p.Line > s.Line || f == s) return false;
  switch (selectionMode_) {
    case smLine:
      return true;
    case smColumn: {
      int a = std::min(f.Char, s.Char);
      int b = std::max(f.Char, s.Char);
      // The right edge is exclusive, as is the last point in normal mode: a block from column 3 to
      // 5 holds columns 3 and 4.
      return a < b && a <= p.Char && p.Char < b;
    }
    case smNormal:
      break;
  }
  return (p.Line > f.Line || p.Char >= f.Char) && (p.Line < s.Line || p.Char < s.Char);
}

namespace {

// Clamps a selection end as both setters do. With no lines the line becomes 0.
TextPoint ClampSelectionPoint(TextPoint p, const TCustomVelEdit& editor, TVelSelectionMode mode,
                              const TVelEditStringList& lines) {
  p.Line = ClampValue(p.Line, 1, lines.Count());
  const bool onLine = p.Line >= 1 && p.Line <= lines.Count();
  const int length = onLine ? int(lines.Get(p.Line - 1).size()) : 0;
  p.Char = ClampValue(p.Char, 1, editor.LastColumnPast(length));
  // A normal selection runs over bytes and ends at most one column past them; the other modes may
  // keep a column in the virtual space right of a short line.
  if (mode == smNormal) p.Char = onLine ? std::min(p.Char, length + 1) : 1;
  return p;
}

}  // namespace

void TCustomVelEdit::SetSelectionBegin(TextPoint value) {
  TextPoint p = ClampSelectionPoint(value, *this, selectionMode_, *lines_);
  bool counted;
  if (HasSelection()) {
    // The range joins the old selection with the new point and must be worked out before the ends
    // are overwritten, or the old highlight would not be repainted.
    int first = std::min({p.Line, selectionBegin_.Line, selectionEnd_.Line});
    int last = std::max({p.Line, selectionBegin_.Line, selectionEnd_.Line});
    selectionBegin_ = selectionEnd_ = p;
    InvalidateTextLines(first, last);
    counted = true;
  } else {
    // Both ends are compared because a column block without width reaches this branch with its
    // ends on different lines.
    counted = !(p == selectionBegin_) || !(p == selectionEnd_);
    selectionBegin_ = selectionEnd_ = p;
  }
  if (counted) StatusChanged({scSelection});
}

void TCustomVelEdit::SetSelectionEnd(TextPoint value) {
  if (options_.Contains(eoNoSelection)) return;
  TextPoint p = ClampSelectionPoint(value, *this, selectionMode_, *lines_);
  if (p == selectionEnd_) return;
  // The history's replays select exactly the bytes they recorded.
  if (!exactColumns_ && p.Line >= 1 && p.Line <= LineCount()) {
    std::string_view s = lines_->Get(p.Line - 1);
    if (p.Char >= 1 && p.Char <= int(s.size()) &&
        ActiveCodePage().ByteType(s, p.Char - 1) == TMbcsByteType::mbTrailByte) {
      // Never between the bytes of one character.
      while (p.Char > 1 &&
             ActiveCodePage().ByteType(s, p.Char - 1) == TMbcsByteType::mbTrailByte)
        --p.Char;
    }
  }
  // Asked again because stepping back to the start of a character may land on the end already
  // stored.
  if (p == selectionEnd_) return;
  if (selectionMode_ != smColumn || p.Char == selectionEnd_.Char) {
    int oldLine = selectionEnd_.Line;
    selectionEnd_ = p;
    // With the column unchanged, only the lines between the old and new end can look different,
    // and a block without width has nothing to redraw.
    if (selectionMode_ != smColumn || selectionBegin_.Char != p.Char)
      InvalidateTextLines(oldLine, p.Line);
  } else {
    // A new column changes the width of every row in the block, so the begin line joins the range
    // as well.
    int first = std::min({selectionEnd_.Line, p.Line, selectionBegin_.Line});
    int last = std::max({selectionEnd_.Line, p.Line, selectionBegin_.Line});
    InvalidateTextLines(first, last);
    selectionEnd_ = p;
  }
  StatusChanged({scSelection});
}

void TCustomVelEdit::PlaceCaretAndSelection(TextPoint caret, TextPoint selBegin,
                                            TextPoint selEnd) {
  LockUpdates();
  try {
    SetCaretPos(caret);
    // Must come before the end is set, since it collapses the selection onto its own point.
    SetSelectionBegin(selBegin);
    SetSelectionEnd(selEnd);
  } catch (...) {
    UnlockUpdates();
    throw;
  }
  UnlockUpdates();
}

void TCustomVelEdit::SelectAll() {
  TextPoint end{1, 1};
  // One past the last byte, so that the final character is included; a text of no lines keeps {1,
  // 1}.
  if (LineCount() > 0) end = {int(lines_->Get(LineCount() - 1).size()) + 1, LineCount()};
  PlaceCaretAndSelection(end, {1, 1}, end);
  StatusChanged({scSelection});
}

}  // namespace vel
