// The caret's shape and placement, focus changes, the mouse cursor and composed input.
#include <string>

#include "editor/VelEditKeyCmds.h"
#include "view/VelEdit.h"

namespace vel {

namespace {

// Commands without a name that tell the owner about focus changes.
constexpr TVelEditorCommand FocusGainedCommand = 700;
constexpr TVelEditorCommand FocusLostCommand = 701;

struct TCaretShape {
  int Width, Height;
  TPoint Offset;  // from the top-left corner of the caret's cell
};

// Every shape leaves the line's top pixel row free (the caller adds one to y); an unknown type
// draws the vertical line.
TCaretShape CaretShapeFor(TVelEditCaretType type, int charWidth, int lineHeight) {
  const int h = lineHeight - 2;
  switch (type) {
    case ctHorizontalLine: return {charWidth, 2, {0, h}};
    case ctHalfBlock: return {charWidth, h / 2, {0, h / 2}};
    case ctBlock: return {charWidth, h, {0, 0}};
    case ctVerticalLine:
    default: return {2, h, {-1, 0}};
  }
}

}  // namespace

void TCustomVelEdit::RecreateCaret() {
  const TCaretShape shape =
      CaretShapeFor(insertMode_ ? insertCaret_ : overwriteCaret_, charWidth_, lineHeight_);
  caretOffset_ = shape.Offset;
  // A new platform caret starts hidden.
  SetState(sfCaretVisible, false);
  if (host_ && host_->Focused()) {
    host_->CreateCaret(shape.Width, shape.Height);
    UpdateCaret();
  }
}

void TCustomVelEdit::UpdateCaret() {
  if (updateLockCount_ > 0 || !host_ || !host_->Focused()) {
    SetState(sfCaretChanged, true);
    return;
  }
  SetState(sfCaretChanged, false);
  const int x = CaretPixelX() + caretOffset_.X;
  const int y = CaretPixelY() + caretOffset_.Y + 1;
  if (gutterWidth_ <= x && x < ClientWidth() && 0 <= y && y < ClientHeight()) {
    host_->SetCaretPos(x, y);
    ShowCaretIfAllowed();
  } else {
    // Still moved, so the composition window keeps following the caret.
    HideCaretIfShown();
    host_->SetCaretPos(x, y);
  }
  host_->SetCompositionWindow(x, y);
}

// Show and hide do not nest: the flag records the platform caret's state, and a failed call
// leaves it unchanged so the next call tries again.
void TCustomVelEdit::ShowCaretIfAllowed() {
  if (!host_ || options_.Contains(eoNoCaret) || HasState(sfCaretVisible)) return;
  if (host_->ShowCaret()) SetState(sfCaretVisible, true);
}

void TCustomVelEdit::HideCaretIfShown() {
  if (!host_ || !HasState(sfCaretVisible)) return;
  if (host_->HideCaret()) SetState(sfCaretVisible, false);
}

void TCustomVelEdit::WMSetFocus() {
  ProcessCommand(FocusGainedCommand, '\0', nullptr);
  RecreateCaret();
  if (hideSelection_ && HasSelection()) Invalidate();
}

void TCustomVelEdit::WMKillFocus() {
  ProcessCommand(FocusLostCommand, '\0', nullptr);
  // The owner's handler may have taken the focus back.
  if (host_ && host_->Focused()) return;
  HideCaretIfShown();
  if (host_) host_->DestroyCaret();
  if (hideSelection_ && HasSelection()) Invalidate();
}

void TCustomVelEdit::WMSetCursor(int x, int y) {
  if (!host_) return;
  if (x < gutterWidth_) {
    host_->SetCursor(gutter_->Cursor());
    return;
  }
  if (options_.Contains(eoDragDropEditing) && charWidth_ > 0 && lineHeight_ > 0) {
    const int column = (x + firstVisibleColumn_ * charWidth_ - gutterWidth_ - 2) / charWidth_;
    const int line = y / lineHeight_ + topLine_;
    // The arrow says the selected text can be dragged.
    if (IsInSelection(DisplayToText({column, line}))) {
      host_->SetCursor(crDefault);
      return;
    }
  }
  host_->SetCursor(cursor_);
}

void TCustomVelEdit::WMImeComposition(std::string_view result) {
  // The platform also delivers the result as character messages; the keyboard input drops
  // that many, since the whole string goes in here as one command.
  SetPendingCompositionChars(int(result.size()));
  std::string buffer(result);  // zero-terminated for the command's data
  ProcessCommand(ecImeStr, '\0', buffer.data());
}

void TCustomVelEdit::WMImeNotifyOpenStatus() {
  if (host_) host_->SetCompositionFont(font_->LogFont());
}

}  // namespace vel
