// Cut, copy and paste through the system clipboard, the clipboard messages and edit actions,
// and the primary selection.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Stream.h"
#include "text/VelEditMiscProcs.h"
#include "view/VelEdit.h"

namespace vel {

const TClipboardFormat BlockClipboardFormat =
    RegisterClipboardFormat("Velmora Control Block Type");

std::string ClipboardBlock(TVelSelectionMode mode, std::string_view text) {
  std::string block;
  block.reserve(text.size() + 2);
  block += char(mode);
  block += text;
  block += '\0';
  return block;
}

bool ReadClipboardBlock(std::string_view block, int& mode, std::string_view& text) {
  if (block.empty()) return false;
  mode = static_cast<unsigned char>(block.front());
  text = block.substr(1);
  if (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  return true;
}

void TCustomVelEdit::ExecuteClipboardCommand(TVelEditorCommand command) {
  switch (command) {
    case ecCopy: ClipboardCopy(); break;
    case ecCut: ClipboardCut(); break;
    case ecPaste: ClipboardPaste(); break;
    default: break;
  }
}

void TCustomVelEdit::PutTextOnClipboard(std::string_view text) {
  if (text.empty()) return;
  IClipboard& clipboard = Clipboard();
  bool failed = true;
  {
    const TClipboardOpen open(clipboard);
    clipboard.Clear();
    failed = !clipboard.SetData(CF_TEXT, text);
    if (!failed)
      failed = !clipboard.SetData(BlockClipboardFormat, ClipboardBlock(selectionMode_, text));
  }
  if (failed) throw EVelEditError("Clipboard copy operation failed");
}

void TCustomVelEdit::ClipboardCopy() {
  if (HasSelection()) PutTextOnClipboard(SelectedText());
}

void TCustomVelEdit::ClipboardCut() {
  if (GetReadOnly()) return;
  // The record must say where the bytes really were.
  ClampSelectionToText();
  if (!HasSelection()) return;
  const std::string text = SelectedText();
  PutTextOnClipboard(text);  // a failure leaves the text as it was
  DeleteSelectionKeepingEnd();  // one record
}

void TCustomVelEdit::DeleteSelectionKeepingEnd() {
  RecordSelected(*undoList_, urDeleteKeepEnd, selectionBegin_, selectionEnd_, selectionMode_);
  ReplaceSelectionPrimitive(selectionMode_, {}, false);
}

bool TCustomVelEdit::PasteAvailable() const {
  if (GetReadOnly()) return false;
  const IClipboard& clipboard = Clipboard();
  return clipboard.HasFormat(CF_TEXT) || clipboard.HasFormat(BlockClipboardFormat);
}

void TCustomVelEdit::ClipboardPaste() {
  if (GetReadOnly()) return;
  DoOnPaintTransient(ttBeforeChange);
  IClipboard& clipboard = Clipboard();
  // The data are fetched before anything changes: a failure leaves the text alone.
  int pasteMode = int(selectionMode_);
  std::optional<std::string> data;
  std::string_view text;
  const bool fromBlock = clipboard.HasFormat(BlockClipboardFormat);
  if (fromBlock) {
    {
      const TClipboardOpen open(clipboard);
      data = clipboard.GetData(BlockClipboardFormat);
    }
    if (!data || !ReadClipboardBlock(*data, pasteMode, text))
      throw EVelEditError("Clipboard paste operation failed.");
  } else if (clipboard.HasFormat(CF_TEXT)) {
    {
      const TClipboardOpen open(clipboard);
      data = clipboard.GetData(CF_TEXT);
    }
    if (data) text = *data;
  } else {
    return;
  }
  const TUndoBlock block(*undoList_);
  PasteRecorded(pasteMode, text, fromBlock);
}

void TCustomVelEdit::PasteRecorded(int pasteMode, std::string_view text, bool fromBlock,
                                   TUndoReason reason, std::string_view breaks) {
  LockUpdates();
  try {
    ClampSelectionToText();
    if (HasSelection()) {
      DeleteSelectionKeepingEnd();
      // Whole lines went: what replaces them starts at the front of the line that moved up.
      if (selectionMode_ == smLine) SetCaretColumn(1);
    }
    const bool known = pasteMode >= int(smNormal) && pasteMode <= int(smColumn);
    if (known && !text.empty()) {
      const auto mode = TVelSelectionMode(pasteMode);
      // Where the text goes in: never inside a character; whole lines from the first column.
      TextPoint start = caretPos_;
      if (start.Line >= 1 && start.Line <= LineCount())
        start.Char = ColumnOnCharacter(lines_->Get(start.Line - 1), start.Char);
      if (mode == smLine) start.Char = 1;
      PlaceCaretAndSelection(start, start, start);
      // Undone last: everything after it stands on this line.
      AddFirstLine(true);
      RecordPaddingBefore(start, mode);
      // Column rows record themselves as the insertion makes them. The text is the
      // clipboard's, never a view of a line.
      ReplaceSelectionWith(mode, text, true, breaks);
      const TextPoint end = caretPos_;
      switch (mode) {
        case smNormal:
          undoList_->RecordChange(reason, start, end, {}, smNormal);
          break;
        case smLine:
          if (end.Char == 1) {
            // Exactly the lines put in above the caret line. The column only has to differ
            // from 1, so that the range is a selection even in a narrow window.
            undoList_->RecordChange(reason, {1, start.Line},
                                    {std::max(VisibleColumnCount(), 2), end.Line - 1}, {},
                                    smLine);
          } else {
            undoList_->RecordChange(reason, {1, start.Line}, end, {}, smNormal);
          }
          break;
        case smColumn:
          // A block goes below the pasted rows, at their left column.
          if (fromBlock)
            SetCaretPos({std::min(start.Char, end.Char), std::max(start.Line, end.Line) + 1});
          break;
      }
    }
  } catch (...) {
    UnlockUpdates();
    throw;
  }
  UnlockUpdates();
}

void TCustomVelEdit::ReplaceAllText(std::string_view bytes, TextPoint caret) {
  if (GetReadOnly()) return;
  TVelEditStringList parsed;
  TViewStream in(bytes);
  parsed.LoadFromStream(in);
  std::string text, breaks;
  for (int i = 0; i < parsed.Count(); ++i) {
    text += parsed.Get(i);
    if (i + 1 < parsed.Count()) {
      text += '\n';
      breaks += BreakLetter(parsed.LineBreak(i));
    }
  }
  const TextPoint before = caretPos_;
  const TVelSelectionMode mode = selectionMode_;
  LockUpdates();
  try {
    const TUndoBlock block(*undoList_);
    // Undone last: the caret goes back where it was, and the whole text is not left selected.
    undoList_->RecordChange(urCaret, before, before, {}, smNormal);
    selectionMode_ = smNormal;
    SelectAll();
    PasteRecorded(int(smNormal), text, false, urPasteInsert, breaks);
    // The last line keeps the break it has in the file, which a save writes; the undo gives
    // back the one it had.
    if (parsed.Count() > 0 && LineCount() == parsed.Count()) {
      const TVelLineBreakStyle lineBreak = parsed.LineBreak(parsed.Count() - 1);
      const TextPoint last{1, LineCount()};
      if (lines_->LineBreak(last.Line - 1) != lineBreak) {
        const std::string had(1, BreakLetterOf(last.Line));
        undoList_->RecordChange(urBreakStyle, last, last, had, smNormal);
        lines_->SetLineBreak(last.Line - 1, lineBreak);
      }
    }
    selectionMode_ = mode;
    caret.Line = std::clamp(caret.Line, 1, std::max(LineCount(), 1));
    if (caret.Line <= LineCount()) {
      const std::string_view line = lines_->Get(caret.Line - 1);
      caret.Char = ColumnOnCharacter(line, std::clamp(caret.Char, 1, int(line.size()) + 1));
    } else {
      caret.Char = 1;
    }
    PlaceCaretAndSelection(caret, caret, caret);
    // Redone last: the caret goes where the replacement left it.
    undoList_->RecordChange(urCaret, caret, caret, {}, smNormal);
  } catch (...) {
    selectionMode_ = mode;
    UnlockUpdates();
    throw;
  }
  UnlockUpdates();
}

int TCustomVelEdit::WMCopy() {
  ClipboardCopy();
  return 1;
}

int TCustomVelEdit::WMCut() {
  if (!GetReadOnly()) ClipboardCut();
  return 1;
}

int TCustomVelEdit::WMPaste() {
  if (!GetReadOnly()) ClipboardPaste();
  return 1;
}

bool TCustomVelEdit::ExecuteAction(TBasicAction& action) {
  if (!dynamic_cast<TEditAction*>(&action)) return false;
  if (dynamic_cast<TEditCut*>(&action)) {
    ClipboardCut();
  } else if (dynamic_cast<TEditCopy*>(&action)) {
    ClipboardCopy();
  } else if (dynamic_cast<TEditPaste*>(&action)) {
    ClipboardPaste();
  } else if (dynamic_cast<TEditDelete*>(&action)) {
    if (HasSelection()) ReplaceSelection({});
  } else if (dynamic_cast<TEditUndo*>(&action)) {
    PerformUndo();
  } else if (dynamic_cast<TEditSelectAll*>(&action)) {
    SelectAll();
  }
  return true;
}

bool TCustomVelEdit::UpdateAction(TBasicAction& action) {
  if (!dynamic_cast<TEditAction*>(&action)) return false;
  if (!host_ || !host_->Focused()) return false;
  if (dynamic_cast<TEditCut*>(&action) || dynamic_cast<TEditCopy*>(&action))
    action.SetEnabled(HasSelection());
  else if (dynamic_cast<TEditPaste*>(&action))
    action.SetEnabled(PasteAvailable());
  else if (dynamic_cast<TEditDelete*>(&action) || dynamic_cast<TEditSelectAll*>(&action))
    action.SetEnabled(true);
  else if (dynamic_cast<TEditUndo*>(&action))
    action.SetEnabled(UndoAvailable());
  return true;
}

void TCustomVelEdit::PastePrimarySelection(int x, int y) {
  if (GetReadOnly()) return;
  // Read first: the editor's own selection may be what is offered.
  const std::optional<std::string> text = Clipboard().SelectionText();
  if (!text) return;
  const TextPoint at = PixelToTextPoint(x, y);
  LockUpdates();
  try {
    DoOnPaintTransient(ttBeforeChange);
    PlaceCaretAndSelection(at, at, at);
    const TUndoBlock block(*undoList_);
    PasteRecorded(int(selectionMode_), *text, false);
  } catch (...) {
    UnlockUpdates();
    throw;
  }
  UnlockUpdates();
}

void TCustomVelEdit::OfferPrimarySelection() {
  primarySelectionStale_ = false;
  IClipboard& clipboard = Clipboard();
  if (!clipboard.SupportsSelection()) return;
  if (HasSelection())
    clipboard.OfferSelection(this, [this] { return SelectedText(); });
  else
    clipboard.WithdrawSelection(this);
}

}  // namespace vel
