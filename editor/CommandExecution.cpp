// The command processor: every editor command passes through ProcessCommand, and the
// movement, selection, scrolling and mode commands are executed here.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "text/CodePage.h"
#include "view/VelEdit.h"

namespace vel {
namespace {

// This range and the ones below are inclusive and lean on the numeric order of the command
// constants, so a constant added or moved inside a range changes which branch of RunCommand takes
// it.
bool IsSelectingMovement(TVelEditorCommand command) {
  return command >= ecSelLeft && command <= ecSelGotoXY;
}

bool IsMovement(TVelEditorCommand command) { return command >= ecLeft && command <= ecGotoXY; }

// Commands carried out by the typing and indentation code.
bool IsTextEditCommand(TVelEditorCommand command) {
  // RunCommand sends whatever matches here to ExecuteEditCommand and drops it while the editor is
  // read-only, so a new command that changes text belongs in this test or needs its own read-only
  // check.
  return (command >= ecDeleteLastChar && command <= ecInsertLine) || command == ecChar ||
         command == ecImeStr || (command >= ecUpperCase && command <= ecTitleCase) ||
         (command >= ecBlockIndent && command <= ecShiftTab);
}

// The column is 1-based and ByteType takes a 0-based index, hence the minus one. A column outside
// the text gives false, which is what ends the callers' loops just past the last byte.
bool IsTrailByte(std::string_view s, int column) {
  return column >= 1 && column <= int(s.size()) &&
         ActiveCodePage().ByteType(s, std::size_t(column - 1)) == TMbcsByteType::mbTrailByte;
}

// Adds without wrapping around: an overflow saturates.
int SaturatedAdd(int a, int b) {
  // The sum is formed in 64 bits, where two ints cannot overflow, and then clamped: the largest
  // int plus 1 stays the largest int instead of turning negative.
  std::int64_t sum = std::int64_t(a) + b;
  return int(std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(),
                                      std::numeric_limits<int>::max()));
}

}  // namespace

// ---- The processor ----

void TCustomVelEdit::ProcessCommand(TVelEditorCommand command, char ch, void* data) {
  // Copies, because the handler called next receives them by reference and may replace the command
  // or the character. The dispatch below and the closing notification then use the replaced
  // values.
  TVelEditorCommand cmd = command;
  char c = ch;
  NotifyProcessCommand(cmd, c, data);
  // Numbers from ecUserFirst up that match none of the later branches run nothing here and reach
  // just the two notifications. RunCommand has to stay behind the ecNone test, so a handler can
  // cancel a built-in command by setting ecNone.
  if (cmd != ecNone && cmd < ecUserFirst)
    RunCommand(cmd, c, data);
  else if (cmd >= ecShowFind && cmd <= ecGotoLine)
    RunSearchCommand(cmd, data);
  else if (cmd >= ecZoomIn && cmd <= ecZoomReset)
    Zoom(cmd == ecZoomReset ? 0 : cmd == ecZoomIn ? 1 : -1);
  else if (cmd == ecToggleComment)
    ToggleComment();
  else if (cmd >= ecUpperKeywords && cmd <= ecLowerIdentifiers)
    ChangeWordCase(cmd == ecUpperKeywords    ? TWordCase::wcUpperKeywords
                   : cmd == ecLowerKeywords ? TWordCase::wcLowerKeywords
                                            : TWordCase::wcLowerIdentifiers);
  // An exception from the command skips this call; a command that did nothing, for instance
  // because the text is read-only, is still reported.
  NotifyCommandProcessed(cmd, c, data);
}

void TCustomVelEdit::NotifyProcessCommand(TVelEditorCommand& command, char& ch, void* data) {
  // The number as it arrives picks the handler. If that handler moves the command across
  // ecUserFirst, the other handler is not asked as well.
  if (command < ecUserFirst) {
    if (OnProcessCommand) OnProcessCommand(*this, command, ch, data);
  } else if (OnProcessUserCommand) {
    OnProcessUserCommand(*this, command, ch, data);
  }
}

void TCustomVelEdit::NotifyCommandProcessed(TVelEditorCommand command, char ch, void* data) {
  // The handler gets references, but what it changes is not used.
  if (OnCommandProcessed) OnCommandProcessed(*this, command, ch, data);
}

void TCustomVelEdit::RunCommand(TVelEditorCommand command, char ch, void* data) {
  // One lock around the whole command: caret, scroll bars and status go out once, at the end.
  LockUpdates();
  try {
    if (IsMovement(command)) {
      RunMovementCommand(command, false, data);
    } else if (IsSelectingMovement(command)) {
      // Subtracting ecSelection turns a selecting command into its plain movement, so both can
      // share one switch. This holds as long as the two ranges list their commands in the same
      // order, ecSelection apart.
      RunMovementCommand(TVelEditorCommand(command - ecSelection), true, data);
    } else if (IsTextEditCommand(command)) {
      if (!GetReadOnly()) ExecuteEditCommand(command, ch, data);
    } else if (command >= ecGotoMarker0 && command <= ecGotoMarker9) {
      if (bookMarkOptions_->EnableKeys()) ExecuteBookmarkCommand(command, data);
    } else if (command >= ecSetMarker0 && command <= ecSetMarker9) {
      if (bookMarkOptions_->EnableKeys()) ExecuteBookmarkCommand(command, data);
    } else {
      switch (command) {
        case ecSelectAll: SelectAll(); break;
        case ecCopy: ExecuteClipboardCommand(command); break;  // allowed while read-only
        case ecCut:
          // ClipboardCut tests both conditions again, since it can also be reached from WMCut and
          // ExecuteAction.
          if (!GetReadOnly() && HasSelection()) ExecuteClipboardCommand(command);
          break;
        case ecPaste:
          if (!GetReadOnly()) ExecuteClipboardCommand(command);
          break;
        case ecUndo:
        case ecRedo:
          if (!GetReadOnly()) ExecuteUndoCommand(command);
          break;
        case ecScrollUp:
        case ecScrollDown:
        case ecScrollLeft:
        case ecScrollRight: ScrollCommand(command); break;
        case ecInsertMode: SetInsertMode(true); break;
        case ecOverwriteMode: SetInsertMode(false); break;
        case ecToggleMode: SetInsertMode(!InsertMode()); break;
        case ecNormalSelect: SetSelectionMode(smNormal); break;
        case ecColumnSelect: SetSelectionMode(smColumn); break;
        case ecLineSelect: SetSelectionMode(smLine); break;
        case ecMatchBracket: GoToMatchingBracket(); break;
        case ecContextHelp:
          if (OnContextHelp) OnContextHelp(*this, WordAtCaret());
          break;
        default: break;  // ecNone, ecString, ecAutoCompletion and unnamed numbers
      }
    }
  } catch (...) {
    // The lock has to be given back on this path too, or the editor would stay locked after a
    // failed command.
    UnlockUpdates();
    throw;
  }
  UnlockUpdates();
}

void TCustomVelEdit::RunMovementCommand(TVelEditorCommand command, bool select, void* data) {
  // Taken before anything moves, as it serves as the old caret position, which can become the
  // selection's anchor.
  const TextPoint caret = caretPos_;
  switch (command) {
    case ecLeft: StepCaretColumns(-1, select); break;
    case ecRight: StepCaretColumns(1, select); break;
    case ecUp:
      StepCaretLines(-1, select);
      RepaintNow();
      break;
    case ecDown:
      StepCaretLines(1, select);
      RepaintNow();
      break;
    case ecWordLeft: MoveCaretWithSelection(caret, PreviousWordStart(), select); break;
    case ecWordRight: MoveCaretWithSelection(caret, NextWordStart(), select); break;
    case ecLineStart: MoveCaretWithSelection(caret, {HomeColumn(), caret.Line}, select); break;
    case ecLineEnd:
      MoveCaretWithSelection(caret, {int(CaretLineText().size()) + 1, caret.Line}, select);
      break;
    case ecPageUp:
    case ecPageDown: {
      // With 40 visible lines, half-page scrolling gives 20 and scrolling by one less then gives
      // 19; page up negates that to -19. The view and the caret are moved by the same n, which
      // keeps the caret at about the same height in the window.
      int n = visibleLineCount_;
      if (options_.Contains(eoHalfPageScroll)) n /= 2;
      if (options_.Contains(eoScrollByOneLess)) --n;
      if (command == ecPageUp) n = -n;
      SetTopLine(topLine_ + n);
      StepCaretLines(n, select);
      RepaintNow();
      break;
    }
    case ecPageLeft: StepCaretColumns(-visibleColumnCount_, select); break;
    case ecPageRight: StepCaretColumns(visibleColumnCount_, select); break;
    case ecPageTop:
      MoveCaretWithSelection(caret, {caret.Char, topLine_}, select);
      RepaintNow();
      break;
    case ecPageBottom:
      MoveCaretWithSelection(caret, {caret.Char, topLine_ + visibleLineCount_ - 1}, select);
      RepaintNow();
      break;
    case ecEditorTop:
      MoveCaretWithSelection(caret, {1, 1}, select);
      RepaintNow();
      break;
    case ecEditorBottom: {
      // An empty text ends at (1, 1); line 0 would leave the selection ends on different lines.
      TextPoint target{1, 1};
      if (LineCount() > 0)
        target = {int(lines_->Get(LineCount() - 1).size()) + 1, LineCount()};
      MoveCaretWithSelection(caret, target, select);
      RepaintNow();
      break;
    }
    case ecGotoXY:
      // The target is passed as a pointer to a TextPoint; without one the command leaves the caret
      // and selection alone.
      if (data) {
        MoveCaretWithSelection(caret, *static_cast<const TextPoint*>(data), select);
        RepaintNow();
      }
      break;
    default: break;
  }
}

// With eoEnhanceHomeKey, Home alternates between the first non-blank column and column 1.
int TCustomVelEdit::HomeColumn() const {
  if (!options_.Contains(eoEnhanceHomeKey)) return 1;
  const std::string s = CaretLineText();
  // For four spaces followed by text, f ends at 5: Home goes from column 9 to 5, from 5 to 1, and
  // from 1 back to 5. From column 3, inside the indent, it goes to 1.
  int f = 1;
  while (f < int(s.size()) && (s[f - 1] == ' ' || s[f - 1] == '\t')) ++f;
  const int c = caretPos_.Char;
  return (c == 1 || c > f) ? f : 1;
}

void TCustomVelEdit::ScrollCommand(TVelEditorCommand command) {
  // Sideways scrolling leaves the caret where it is, even if that puts it outside the window.
  if (command == ecScrollLeft || command == ecScrollRight) {
    SetFirstVisibleColumn(firstVisibleColumn_ + (command == ecScrollLeft ? -1 : 1));
    RepaintNow();
    return;
  }
  const int line = caretPos_.Line;
  if (line < topLine_ || line >= topLine_ + visibleLineCount_) {
    EnsureCaretVisible();  // an off-screen caret is only brought into view
    return;
  }
  if (command == ecScrollUp) {
    SetTopLine(topLine_ - 1);
    const int lastVisible = topLine_ + visibleLineCount_ - 1;
    if (line > lastVisible) StepCaretLines(lastVisible - line, false);
  } else {
    SetTopLine(topLine_ + 1);
    if (topLine_ > line) StepCaretLines(topLine_ - line, false);
  }
  EnsureCaretVisible();
  RepaintNow();
}

void TCustomVelEdit::RepaintNow() {
  // HandleAllocated is tested first, so a repaint request without a window does nothing.
  if (HandleAllocated()) host_->Update();
}

// ---- Movement primitives ----

void TCustomVelEdit::MoveCaretWithSelection(TextPoint from, TextPoint to, bool select) {
  // A caret move ends the current undo group, so the next edit starts a new one.
  if (options_.Contains(eoGroupUndo)) undoList_->MarkGroupBoundary();
  LockUpdates();
  try {
    if (select) {
      // The old caret becomes the anchor, unless a column block of no width already has one.
      const bool emptyBlock = selectionMode_ == smColumn && selectionEnd_ == from &&
                              selectionBegin_ != selectionEnd_;
      if (!HasSelection() && !emptyBlock) SetSelectionBegin(from);
      SetSelectionEnd(to);
    } else {
      SetSelectionBegin(to);
    }
    SetCaretPos(to);
  } catch (...) {
    UnlockUpdates();
    throw;
  }
  UnlockUpdates();
}

void TCustomVelEdit::StepCaretColumns(int count, bool select) {
  const TextPoint from = caretPos_;
  const std::string s = CaretLineText();
  const int n = int(s.size());
  const bool wrap = !options_.Contains(eoScrollPastEol);
  TextPoint target;
  if (wrap && count == -1 && from.Char == 1 && from.Line > 1) {
    target = {int(lines_->Get(from.Line - 2).size()) + 1, from.Line - 1};
  } else if (wrap && count == 1 && from.Char > n && from.Line < LineCount()) {
    target = {1, from.Line + 1};
  } else {
    int column = std::max(1, SaturatedAdd(from.Char, count));
    // Column n + 1, just after the last byte, is the furthest right a caret may go here; with
    // eoScrollPastEol there is no such limit.
    if (wrap && count > 0) column = std::min(column, n + 1);
    // Never stop between the bytes of one character: go on in the direction of the move.
    if (column > 1 && column <= n) {
      // With a two-byte character in columns 3 and 4, a step right from 3 reaches 4 and goes on to
      // 5, while a step left from 5 reaches 4 and goes on to 3.
      if (count < 0) {
        while (column > 1 && IsTrailByte(s, column)) --column;
      } else if (count > 0) {
        while (column <= n && IsTrailByte(s, column)) ++column;
      }
    }
    target = {column, from.Line};
  }
  MoveCaretWithSelection(from, target, select);
}

void TCustomVelEdit::StepCaretLines(int count, bool select) {
  // The step is made in display coordinates and converted back, so the caret keeps its place on
  // screen rather than its byte offset when the lines differ in content.
  const DisplayPoint d = TextToDisplay(caretPos_);
  DisplayPoint t = d;
  // Added in 64 bits, so that a huge count cannot wrap around before the limits below are applied.
  std::int64_t line = std::int64_t(d.Row) + count;
  if (count >= 0) {
    if (line > LineCount()) line = LineCount();
  }
  if (line < 1) line = 1;  // also moving down in a text without lines
  t.Row = int(line);
  const bool lineChanges = t.Row != d.Row;
  const bool keepX = options_.Contains(eoKeepCaretX);
  // With eoKeepCaretX the column comes from rememberedColumn_, so passing through a short line
  // does not lose the original column. When the row is unchanged, as at the first line, the column
  // is left alone.
  if (lineChanges && keepX) t.Column = rememberedColumn_;

  const TextPoint from = DisplayToText(d);
  TextPoint to = DisplayToText(t);
  bool nudged = caretNudged_;
  if (lineChanges) {
    // If the last vertical move pulled the caret from column 4 back to 3, this starts again from
    // 4. With eoKeepCaretX the target was built from the remembered column, so there is nothing to
    // add back.
    if (caretNudged_ && !keepX) ++to.Char;
    nudged = false;
    if (to.Line >= 1 && to.Line <= LineCount()) {
      const std::string_view s = lines_->Get(to.Line - 1);
      // Left of the character rather than inside it; remembered so the next move undoes it.
      while (to.Char > 1 && IsTrailByte(s, to.Char)) {
        --to.Char;
        nudged = true;
      }
    }
  }
  const int remembered = rememberedColumn_;  // vertical moves keep the remembered column
  MoveCaretWithSelection(from, to, select);
  // Both fields are written after the move, so whatever the move does to them does not count.
  // Setting them earlier could lose the nudge and the column that the next vertical step relies
  // on.
  caretNudged_ = nudged;
  rememberedColumn_ = remembered;
}

// ---- Brackets ----

TextPoint TCustomVelEdit::MatchingBracketOfCaret() { return MatchingBracketAt(caretPos_); }

}  // namespace vel
