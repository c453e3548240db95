// The mouse: clicks place the caret, drags select and scroll, a double click selects a word,
// and selected text is dragged and dropped within the editor or between editors.
#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <string_view>

#include "highlight/VelEditHighlighter.h"
#include "text/CodePage.h"
#include "text/VelEditMiscProcs.h"
#include "view/VelEdit.h"

namespace vel {
namespace {

// How many cells (columns or lines) the mouse is beyond the area of `visible` cells of
// `cell` pixels starting at 0: positive after it, negative before it, 0 inside.
int ScrollDelta(int offset, int visible, int cell) {
  if (cell <= 0) return 0;
  int over = offset - visible * cell;
  if (over > 0) over += cell;
  const int after = std::max(over / cell, 0);
  if (after != 0) return after;
  if (offset < 0) offset -= cell;
  return std::min(offset / cell, 0);
}

bool Before(TextPoint a, TextPoint b) {
  return a.Line < b.Line || (a.Line == b.Line && a.Char < b.Char);
}

}  // namespace

void TCustomVelEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (HasSelection() && button == mbRight && options_.Contains(eoRightMouseMovesCursor) &&
      !IsInSelection(PixelToTextPoint(x, y))) {
    SetSelectionEnd(selectionBegin_);
    InvalidateTextLines(-1, -1);
  }
  const TextPoint oldAnchor = selectionBegin_;
  if (button != mbLeft && HasSelection()) return;
  bool mayDrag = false;
  if (button == mbLeft) {
    if (shift & ssDouble) return;  // the double click handles the second press
    if (HasSelection()) {
      mayDrag = true;
      mouseDown_ = {x, y};
    }
  }
  if (OnMouseDown) OnMouseDown(*this, button, shift, x, y);
  if (button == mbLeft || (button == mbRight && options_.Contains(eoRightMouseMovesCursor)))
    PlaceCaretAtPixel(x, y);
  bool dragging = false;
  if (button == mbLeft) {
    if (host_) host_->SetCapture();
    SetState(sfWaitForDragging, false);
    if (mayDrag && options_.Contains(eoDragDropEditing) && x >= gutterWidth_ + 2 &&
        selectionMode_ == smNormal && IsInSelection(caretPos_)) {
      SetState(sfWaitForDragging, true);
      dragging = true;
    } else {
      TextPoint at = caretPos_;
      ProcessCommand(ecGotoXY, '\0', &at);
    }
  }
  if (!dragging && !HasState(sfDblClicked)) {
    if (shift & ssShift) {
      SetSelectionBegin(oldAnchor);
      SetSelectionEnd(caretPos_);
    } else {
      SetSelectionBegin(caretPos_);
      if (options_.Contains(eoAltSetsColumnMode) && selectionMode_ != smLine)
        SetSelectionMode((shift & ssAlt) ? smColumn : smNormal);
    }
  }
  if (x < gutterWidth_) SetState(sfGutterClicked, true);
  if (host_) host_->SetFocus();
}

void TCustomVelEdit::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(*this, shift, x, y);
  const bool captured = host_ && host_->HasCapture();
  if (captured && HasState(sfWaitForDragging)) {
    const TSize distance = host_->DragDistance();
    if (std::abs(mouseDown_.X - x) >= distance.cx || std::abs(mouseDown_.Y - y) >= distance.cy) {
      SetState(sfWaitForDragging, false);
      host_->BeginDrag();
    }
    return;
  }
  if (!(shift & ssLeft) || !captured) return;
  TextPoint t = PixelToTextPoint(x, y);
  if (x < gutterWidth_ || x >= ClientWidth()) t.Char = caretPos_.Char;
  if (y < 0 || y >= ClientHeight()) t.Line = caretPos_.Line;
  LockUpdates();
  try {
    if (lineDragAnchor_ > 0) {
      SelectLinesTo(t.Line);
    } else {
      PlaceCaret(t, true);
      SetSelectionEnd(caretPos_);
    }
  } catch (...) {
    UnlockUpdates();
    throw;
  }
  UnlockUpdates();
  scrollDeltaX_ = ScrollDelta(x - gutterWidth_, visibleColumnCount_, charWidth_);
  scrollDeltaY_ = ScrollDelta(y, visibleLineCount_, lineHeight_);
  scrollTimer_->SetEnabled(scrollDeltaX_ != 0 || scrollDeltaY_ != 0);
}

void TCustomVelEdit::DragScrollStep() {
  if (!host_) return;
  const TPoint mouse = host_->CursorPos();
  const TextPoint t = PixelToTextPoint(mouse.X, mouse.Y);
  LockUpdates();
  try {
    if (scrollDeltaX_ != 0) {
      SetFirstVisibleColumn(firstVisibleColumn_ + scrollDeltaX_);
      int c = firstVisibleColumn_;
      if (scrollDeltaX_ > 0) c += visibleColumnCount_;
      if (lineDragAnchor_ == 0) {
        PlaceCaret({c, t.Line}, true);
        SetSelectionEnd(caretPos_);
      }
    }
    if (scrollDeltaY_ != 0) {
      const bool page = host_->ModifierKeys() & ssShift;
      SetTopLine(topLine_ + scrollDeltaY_ * (page ? visibleLineCount_ : 1));
      int l = topLine_;
      if (scrollDeltaY_ > 0) l += visibleLineCount_ - 1;
      if (lineDragAnchor_ > 0) {
        SelectLinesTo(l);
      } else {
        PlaceCaret({t.Char, l}, true);
        SetSelectionEnd(caretPos_);
      }
    }
  } catch (...) {
    UnlockUpdates();
    throw;
  }
  UnlockUpdates();
}

void TCustomVelEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) lineDragAnchor_ = 0;
  if (OnMouseUp) OnMouseUp(*this, button, shift, x, y);
  scrollTimer_->SetEnabled(false);
  constexpr TShiftState kOthers = ssShift | ssAlt | ssCtrl | ssLeft | ssMiddle;
  if (button == mbRight && !(shift & kOthers) && popupMenu_) {
    const TPoint at = host_ ? host_->ClientToScreen({x, y}) : TPoint{x, y};
    popupMenu_->Popup(at.X, at.Y);
    return;
  }
  if (host_) host_->ReleaseCapture();
  if (HasState(sfGutterClicked) && x < gutterWidth_) {
    GutterClicked(x, y);
  } else if (HasState(sfWaitForDragging) && !HasState(sfDblClicked)) {
    // The press inside the selection did not become a drag: it is a click after all.
    LockUpdates();
    try {
      PlaceCaretAtPixel(x, y);
      SetSelectionBegin(caretPos_);
      SetSelectionEnd(caretPos_);
    } catch (...) {
      UnlockUpdates();
      throw;
    }
    UnlockUpdates();
    SetState(sfWaitForDragging, false);
  }
  SetState(sfDblClicked, false);
  SetState(sfGutterClicked, false);
}

void TCustomVelEdit::WMCaptureChanged() {
  scrollTimer_->SetEnabled(false);
  lineDragAnchor_ = 0;
}

void TCustomVelEdit::TripleClick(int x, int y) {
  if (LineCount() == 0 || options_.Contains(eoNoSelection) || x < gutterWidth_ + 2) return;
  SetState(sfDblClicked, false);
  SetState(sfWaitForDragging, false);
  lineDragAnchor_ = std::clamp(PixelToTextPoint(x, y).Line, 1, LineCount());
  LockUpdates();
  try {
    SelectLinesTo(lineDragAnchor_);
  } catch (...) {
    UnlockUpdates();
    throw;
  }
  UnlockUpdates();
  if (host_) host_->SetCapture();
}

void TCustomVelEdit::SelectLinesTo(int line) {
  line = std::clamp(line, 1, LineCount());
  // The start of a line, or past the last one the end of the text.
  auto lineStart = [this](int l) {
    return l <= LineCount() ? TextPoint{1, l}
                            : TextPoint{int(lines_->Get(LineCount() - 1).size()) + 1, LineCount()};
  };
  const int anchor = lineDragAnchor_;
  const TextPoint begin = line >= anchor ? TextPoint{1, anchor} : lineStart(anchor + 1);
  const TextPoint end = line >= anchor ? lineStart(line + 1) : TextPoint{1, line};
  PlaceCaretAndSelection(end, begin, end);
  EnsureCaretVisible();
}

void TCustomVelEdit::DblClick() {
  const TPoint p = host_ ? host_->CursorPos() : TPoint{};
  if (p.X < gutterWidth_ + 2) {
    if (OnDblClick) OnDblClick(*this);
    return;
  }
  if (!options_.Contains(eoNoSelection)) SelectWordAt(caretPos_);
  if (OnDblClick) OnDblClick(*this);
  SetState(sfDblClicked, true);
  if (host_) host_->ReleaseCapture();
}

void TCustomVelEdit::SelectWordAt(TextPoint p) {
  if (LineCount() == 0) return;
  p.Line = ClampValue(p.Line, 1, LineCount());
  const std::string_view s = lines_->Get(p.Line - 1);
  const int n = int(s.size());
  p.Char = ClampValue(p.Char, 1, LastColumnPast(n));
  if (p.Char > n) {
    PlaceCaret({n + 1, p.Line}, true);
    return;
  }
  const TCodePage& cp = ActiveCodePage();
  const TCharSet identifiers = highlighter_ ? highlighter_->IdentifierChars() : TCharSet();
  // A character is part of a word when the highlighter says so, or, outside ASCII in a
  // multi-byte code page (and without a highlighter), when the locale calls it a letter or digit.
  auto isWord = [&](std::size_t i) {
    const auto byte = static_cast<unsigned char>(s[i]);
    const bool wide = cp.IsMultiByte() && (byte >= 0x80 || cp.CharLength(s, i) > 1);
    if (!wide) {
      if (highlighter_) return identifiers.test(byte);
      return std::iswalnum(wint_t(cp.Decode(s, i))) != 0 || byte == '_';
    }
    return std::iswalnum(wint_t(cp.Decode(s, i))) != 0;
  };
  // The character the column falls in, and the words' ends around it, on character bounds.
  std::size_t at = std::size_t(ColumnOnCharacter(s, p.Char) - 1);
  if (at > 0 && at < s.size() && cp.ByteType(s, at) == TMbcsByteType::mbTrailByte) --at;
  std::size_t end = at;
  while (end < s.size() && isWord(end)) end += std::size_t(cp.CharLength(s, end));
  std::size_t start = at;
  while (start > 0) {
    std::size_t previous = start - 1;
    while (previous > 0 && cp.ByteType(s, previous) == TMbcsByteType::mbTrailByte) --previous;
    if (!isWord(previous)) break;
    start = previous;
  }
  const int line = p.Line;
  PlaceCaretAndSelection({int(end) + 1, line}, {int(start) + 1, line}, {int(end) + 1, line});
  InvalidateLine(line);
  StatusChanged({scSelection});
}

bool TCustomVelEdit::DragOver(TDragState state, int x, int y) {
  if (GetReadOnly()) return false;
  if (state == dsDragEnter) caretBeforeDrag_ = caretPos_;
  if (state == dsDragLeave)
    SetCaretPos(caretBeforeDrag_);  // back to where it was before the drag came by
  else
    PlaceCaretAtPixel(x, y);  // the caret shows where the text would go
  return true;
}

TDropEffect TCustomVelEdit::DragDrop(bool fromSelf, std::string_view text, TShiftState shift,
                                     int x, int y, int textMode) {
  if (GetReadOnly()) return deNone;
  if (fromSelf) {
    ClampSelectionToText();
    if (!HasSelection()) return deNone;
  }
  TDropEffect effect = deNone;
  const TVelEditorOptions savedOptions = options_;
  LockUpdates();
  try {
    PlaceCaretAtPixel(x, y);
    TextPoint d = caretPos_;
    bool move = (shift & ssShift) != 0;
    bool proceed = true;
    const TextPoint b = SelectionFirst();
    const TextPoint e = SelectionLast();
    bool after = false;
    if (fromSelf) {
      move = !(shift & ssCtrl);
      after = Before(e, d);
      proceed = after || Before(d, b);  // a drop inside the selection does nothing
    }
    if (proceed) {
      const std::string t = fromSelf ? SelectedText() : std::string(text);
      const TUndoBlock block(*undoList_);
      if (fromSelf && move) {
        DeleteSelectionKeepingEnd();
        // The drop point moves with the text after the removed selection: what followed its
        // end now follows its start.
        if (after && d.Line == e.Line) d.Char = b.Char + (d.Char - e.Char);
        if (after) d.Line -= e.Line - b.Line;
      }
      // The drop point may lie beyond the end of its line.
      options_.Include(eoScrollPastEol);
      PlaceCaret(d, true);
      SetSelectionBegin(d);
      const int mode = fromSelf || textMode < 0 ? int(selectionMode_) : textMode;
      PasteRecorded(mode, t, false, fromSelf ? urDragInsert : urInsert);
      options_ = savedOptions;
      // The dropped text ends up selected, the caret at its start.
      ProcessCommand(ecSelGotoXY, '\0', &d);
      effect = move ? deMove : deCopy;
    }
  } catch (...) {
    options_ = savedOptions;
    UnlockUpdates();
    throw;
  }
  UnlockUpdates();
  return effect;
}

void TCustomVelEdit::EndDrag(TDropEffect effect, bool droppedHere) {
  if (effect == deMove && !droppedHere) DeleteSelectionRecorded();
}

void TCustomVelEdit::DropFiles(int x, int y, const std::vector<std::string>& files) {
  if (options_.Contains(eoDropFiles) && OnDropFiles) OnDropFiles(*this, x, y, files);
}

}  // namespace vel
