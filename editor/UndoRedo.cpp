// Undo and redo: steps of change records taken back from one history and replayed from the
// other, with the caret and selection put where the change left them.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/LineBreaks.h"
#include "text/VelEditMiscProcs.h"
#include "view/VelEdit.h"

namespace vel {
namespace {

bool IsInsertion(TUndoReason reason) {
  return reason == urInsert || reason == urPasteInsert || reason == urDragInsert;
}

bool IsDeletion(TUndoReason reason) {
  return reason == urDeleteKeepStart || reason == urDeleteKeepEnd ||
         reason == urDeleteBeforeCaret || reason == urDeleteAfterCaret;
}

// Group breaks belong between steps, so they follow a step from one history to the other.
void MoveGroupBreaks(TVelEditUndoList& from, TVelEditUndoList& to) {
  while (from.LastReason() == urGroupBreak) {
    from.TakeLastRecord();
    to.MarkGroupBoundary();
  }
}

// Whether `next` belongs to the step that began with a record of `step` and `lastReason`.
// Indentation, replaced lines and a whole text replaced never merge: each is a whole block.
bool ContinuesStep(const TVelEditUndoItem* next, std::int32_t step, TUndoReason lastReason,
                   bool groupUndo) {
  // A group break ends the step, whatever number the history it sits in gave it.
  if (!next || next->Reason == urGroupBreak) return false;
  // The first line of an empty text was made for the change above it and goes with it.
  if (next->StepNumber == step || next->Reason == urFirstLine) return true;
  return groupUndo && lastReason != urIndent && lastReason != urUnindent &&
         lastReason != urReplaceLines && lastReason != urCaret && next->Reason == lastReason;
}

// Whether the history holds a change: group breaks alone give nothing to undo or redo.
bool HoldsChange(const TVelEditUndoList& list) {
  for (int i = list.RecordCount() - 1; i >= 0; --i)
    if (list.Record(i).Reason != urGroupBreak) return true;
  return false;
}

// Where `text` ends when inserted as a stream at `start`.
TextPoint EndOfInsertion(TextPoint start, std::string_view text) {
  const std::vector<std::string_view> segments = SplitAtBreaks(text);
  if (segments.size() == 1) return {start.Char + int(text.size()), start.Line};
  return {int(segments.back().size()) + 1, start.Line + int(segments.size()) - 1};
}

}  // namespace

void TCustomVelEdit::ExecuteUndoCommand(TVelEditorCommand command) {
  if (command == ecUndo)
    PerformUndo();
  else if (command == ecRedo)
    PerformRedo();
}

bool TCustomVelEdit::UndoAvailable() const { return !GetReadOnly() && HoldsChange(*undoList_); }

bool TCustomVelEdit::RedoAvailable() const { return !GetReadOnly() && HoldsChange(*redoList_); }

void TCustomVelEdit::SuspendUndo() {
  undoList_->Suspend();
  redoList_->Suspend();
}

void TCustomVelEdit::ResumeUndo() {
  undoList_->Resume();
  redoList_->Resume();
}

void TCustomVelEdit::ClearUndoHistories() {
  undoList_->DiscardAll();
  redoList_->DiscardAll();
}

void TCustomVelEdit::PerformUndo() {
  if (!GetReadOnly()) PerformStep(*undoList_, *redoList_, &TCustomVelEdit::UndoOneRecord);
}

void TCustomVelEdit::PerformRedo() {
  if (!GetReadOnly()) PerformStep(*redoList_, *undoList_, &TCustomVelEdit::RedoOneRecord);
}

// Takes back one step of `from`, recording its counterpart in `to`.
void TCustomVelEdit::PerformStep(TVelEditUndoList& from, TVelEditUndoList& to,
                                 void (TCustomVelEdit::*oneRecord)()) {
  MoveGroupBreaks(from, to);
  const TUndoReason lastReason = from.LastReason();
  const TVelEditUndoItem* first = from.LastRecord();
  if (!first) return;
  std::int32_t step = first->StepNumber;
  // Every counterpart record of this step shares its number, so one step replays it whole.
  const std::int32_t savedStep = to.OpenBlockStep();
  to.SetOpenBlockStep(step);
  try {
    for (;;) {
      (this->*oneRecord)();
      const TVelEditUndoItem* next = from.LastRecord();
      if (!ContinuesStep(next, step, lastReason, options_.Contains(eoGroupUndo))) break;
      // A run joined by its reason brings its whole block along, never half of it.
      step = next->StepNumber;
    }
    MoveGroupBreaks(from, to);
  } catch (...) {
    to.SetOpenBlockStep(savedStep);
    throw;
  }
  to.SetOpenBlockStep(savedStep);
  // The step ends here in the other history too, so undoing and redoing step for step
  // always come back to the same text: a run merged by its reason stops at this break.
  to.MarkGroupBoundary();
}

void TCustomVelEdit::UndoOneRecord() {
  const std::unique_ptr<TVelEditUndoItem> rec = undoList_->TakeLastRecord();
  if (!rec) return;
  const TVelSelectionMode savedMode = selectionMode_;
  const bool hadPastEol = options_.Contains(eoScrollPastEol);
  const bool hadTrim = options_.Contains(eoTrimTrailingSpaces);
  SetSelectionMode(rec->SelectionMode);
  LockUpdates();
  // Restored text may put the caret beyond a line's end; the setter would pull it back.
  options_.Include(eoScrollPastEol);
  // An undo gives back the bytes as they were, blanks at line ends included.
  options_.Exclude(eoTrimTrailingSpaces);
  // Bytes that later edits joined into other characters are still taken back one by one.
  exactColumns_ = true;
  auto finish = [&] {
    exactColumns_ = false;
    SetSelectionMode(savedMode);
    if (!hadPastEol) options_.Exclude(eoScrollPastEol);
    if (hadTrim) options_.Include(eoTrimTrailingSpaces);
    UnlockUpdates();
  };
  try {
    const TUndoReason reason = rec->Reason;
    const TextPoint s = rec->StartPos;
    const TextPoint e = rec->EndPos;
    const TVelSelectionMode m = rec->SelectionMode;
    if (reason == urReplaceLines) {
      SwapReplacedLines(*rec, *redoList_);
    } else if (IsInsertion(reason) || reason == urPadding) {
      // Blanks the text pushed to a line's end were trimmed after it went in; they come
      // back before the text is taken out, or its undo would join what they kept apart.
      if (m == smNormal && s.Line >= 1 && s.Line <= LineCount() &&
          int(lines_->Get(s.Line - 1).size()) < s.Char - 1) {
        std::string line(lines_->Get(s.Line - 1));
        line.resize(std::size_t(s.Char - 1), ' ');
        lines_->Put(s.Line - 1, line);
      }
      PlaceCaretAndSelection(s, s, e);
      // Bytes typed over come back here; the redo has to know how far they reach.
      const TextPoint overwrittenEnd =
          IsInsertion(reason) && m == smNormal && !rec->Text.empty()
              ? EndOfInsertion(s, rec->Text)
              : TextPoint{0, 0};
      RecordSelected(*redoList_, reason, s, e, m, overwrittenEnd);
      ReplaceSelectionPrimitive(m, rec->Text, false, rec->Breaks);
      SetCaretPos(s);
    } else if (IsDeletion(reason)) {
      const TextPoint p = m == smColumn ? TextPoint{std::min(s.Char, e.Char),
                                                    std::min(s.Line, e.Line)}
                                        : EarlierPoint(s, e);
      const bool caretAtStart = reason == urDeleteKeepStart || reason == urDeleteAfterCaret;
      // A deletion that took the last lines away needs a line to put them back on.
      if (caretAtStart && LineCount() < p.Line) {
        SetCaretPos({1, LineCount()});
        lines_->Add({});
      }
      PlaceCaretAndSelection(p, p, p);
      if (m == smColumn && !rec->RowColumns.empty())
        PutBackRows(p.Line, rec->Text, rec->RowColumns);
      else
        ReplaceSelectionPrimitive(m, rec->Text, false, rec->Breaks);
      const TextPoint q = caretAtStart ? s : e;
      if (reason == urDeleteBeforeCaret || reason == urDeleteAfterCaret)
        SetCaretPos(q);
      else
        PlaceCaretAndSelection(q, s, e);
      redoList_->RecordChange(reason, s, e, {}, m);
      EnsureCaretVisible();
    } else if (reason == urLineBreak) {
      SetCaretPos(s);
      redoList_->RecordChange(urLineBreak, s, e, {}, m, {0, 0}, rec->CaretStays);
      if (caretPos_.Line >= 1) {
        std::string head = CaretLineText();
        const std::size_t width = std::size_t(std::max(caretPos_.Char - 1, 0));
        // A break inside a line left exactly the bytes before the caret, less the blanks
        // trimmed from their end; a break after the end moved nothing and pads nothing.
        if (head.size() < width && !rec->Text.empty()) head.append(width - head.size(), ' ');
        if (e.Line < LineCount()) lines_->Delete(e.Line);
        SetCaretPos(s);
        SetLineTrimmed(caretPos_.Line - 1, head + rec->Text);
        NotifyLinesDeleted(caretPos_.Line, 1);
      }
    } else if (reason == urIndent) {
      redoList_->RecordChange(urIndent, s, e, rec->Text, m);
      PlaceCaretAndSelection(e, s, e);
    } else if (reason == urUnindent) {
      redoList_->RecordChange(urUnindent, s, e, rec->Text, m);
      InsertColumnBlock({1, s.Line}, {1, e.Line}, rec->Text, false);
      PlaceCaretAndSelection(s, s, e);
    } else if (reason == urFirstLine) {
      redoList_->RecordChange(urFirstLine, s, e, {}, m);
      // The text had no lines: it must save as no bytes again.
      if (LineCount() == 1 && lines_->Get(0).empty()) lines_->Delete(0);
      PlaceCaretAndSelection({1, 1}, {1, 1}, {1, 1});
    } else if (reason == urCaret) {
      redoList_->RecordChange(urCaret, s, s, {}, m);
      PlaceCaretAndSelection(s, s, s);
    } else if (reason == urBreakStyle) {
      SwapBreakStyle(*rec, *redoList_);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TCustomVelEdit::SwapBreakStyle(const TVelEditUndoItem& record, TVelEditUndoList& to) {
  const int line = record.StartPos.Line;
  if (line < 1 || line > LineCount() || record.Text.empty()) return;
  to.RecordChange(urBreakStyle, record.StartPos, record.StartPos,
                  std::string(1, BreakLetterOf(line)), smNormal);
  lines_->SetLineBreak(line - 1, BreakOfLetter(record.Text[0]));
}

void TCustomVelEdit::PutBackRows(int firstLine, std::string_view rows,
                                 const std::vector<int>& columns) {
  const std::vector<std::string_view> segments = SplitAtBreaks(rows);
  lines_->BeginUpdate();
  try {
    for (std::size_t i = 0; i < segments.size() && i < columns.size(); ++i) {
      const int line = firstLine + int(i);
      if (segments[i].empty() || line < 1 || line > LineCount()) continue;
      std::string text(lines_->Get(line - 1));
      const std::size_t at = std::size_t(std::max(columns[i], 1) - 1);
      // Blanks trimmed from before the block come back with it.
      if (text.size() < at) text.resize(at, ' ');
      text.insert(at, segments[i]);
      lines_->Put(line - 1, text);
    }
  } catch (...) {
    lines_->EndUpdate();
    throw;
  }
  lines_->EndUpdate();
}

void TCustomVelEdit::RedoOneRecord() {
  const std::unique_ptr<TVelEditUndoItem> rec = redoList_->TakeLastRecord();
  if (!rec) return;
  const TVelSelectionMode savedMode = selectionMode_;
  const bool hadPastEol = options_.Contains(eoScrollPastEol);
  SetSelectionMode(rec->SelectionMode);
  LockUpdates();
  options_.Include(eoScrollPastEol);
  // Records written now belong to the replayed step: they must not end the chance to redo.
  redoInProgress_ = true;
  // A replay finds the text as its edit did; column blocks take whole characters row by row,
  // as their edit did.
  exactColumns_ = rec->SelectionMode != smColumn;
  auto finish = [&] {
    redoInProgress_ = false;
    exactColumns_ = false;
    SetSelectionMode(savedMode);
    if (!hadPastEol) options_.Exclude(eoScrollPastEol);
    UnlockUpdates();
  };
  try {
    const TUndoReason reason = rec->Reason;
    const TextPoint s = rec->StartPos;
    const TextPoint e = rec->EndPos;
    const TVelSelectionMode m = rec->SelectionMode;
    if (reason == urReplaceLines) {
      SwapReplacedLines(*rec, *undoList_);
    } else if (IsInsertion(reason)) {
      // Typing over text replaces the bytes its undo put back, in one store of the line as
      // the typing did, so trimming sees the same line before and after.
      const TextPoint over = rec->OverwrittenEnd;
      std::string overwritten;
      if (over.Line > 0 && over.Line == s.Line && s.Line <= LineCount()) {
        std::string line(lines_->Get(s.Line - 1));
        const std::size_t from = std::min(line.size(), std::size_t(s.Char - 1));
        const std::size_t to = std::min(line.size(), std::size_t(over.Char - 1));
        overwritten = line.substr(from, to - from);
        line.resize(std::max(line.size(), std::size_t(s.Char - 1)), ' ');
        const std::string_view view(line);
        StoreEditedLine(s.Line - 1, view.substr(0, std::size_t(s.Char - 1)), rec->Text,
                        view.substr(std::size_t(s.Char - 1) + (to - from)), false);
      } else {
        PlaceCaretAndSelection(s, s, s);
        ReplaceSelectionPrimitive(m, rec->Text, false, rec->Breaks);
      }
      SetCaretPos(e);
      undoList_->RecordChange(reason, s, e, overwritten, m);
      if (reason == urDragInsert) PlaceCaretAndSelection(s, s, e);
    } else if (IsDeletion(reason)) {
      PlaceCaretAndSelection(s, s, e);
      RecordSelected(*undoList_, reason, s, e, m);
      ReplaceSelectionPrimitive(m, rec->Text, false, rec->Breaks);
      SetCaretPos(s);
    } else if (reason == urLineBreak) {
      PlaceCaretAndSelection(s, s, s);
      ProcessCommand(rec->CaretStays ? ecInsertLine : ecLineBreak, '\r', nullptr);
    } else if (reason == urIndent) {
      undoList_->RecordChange(urIndent, s, e, rec->Text, m);
      PlaceCaretAndSelection(e, s, e);
    } else if (reason == urUnindent) {
      undoList_->RecordChange(urUnindent, s, e, rec->Text, smColumn);
      const std::vector<std::string_view> segments = SplitAtBreaks(rec->Text);
      int line = s.Line;
      SetCaretLine(line);
      for (std::size_t i = 0; i < segments.size(); ++i) {
        if (!segments[i].empty() && line <= LineCount()) {
          const std::string_view text = lines_->Get(line - 1);
          const std::size_t n = std::min(segments[i].size(), text.size());
          lines_->Put(line - 1, std::string(text.substr(n)));
        }
        if (i + 1 < segments.size()) SetCaretLine(++line);
      }
      // Columns left of the line start would be no place for the caret.
      const TextPoint caret{std::max(s.Char - int(segments.front().size()), 1), s.Line};
      const TextPoint end{std::max(e.Char - int(segments.back().size()), 1), e.Line};
      PlaceCaretAndSelection(caret, caret, end);
    } else if (reason == urPadding) {
      undoList_->RecordChange(urPadding, s, e, {}, m);
      PlaceCaretAndSelection(e, e, e);
      ReplaceSelectionPrimitive(m, rec->Text, false);
      SetCaretPos(s);
    } else if (reason == urFirstLine) {
      undoList_->RecordChange(urFirstLine, s, e, {}, m);
      if (LineCount() == 0) lines_->Add({});
    } else if (reason == urCaret) {
      undoList_->RecordChange(urCaret, s, s, {}, m);
      PlaceCaretAndSelection(s, s, s);
    } else if (reason == urBreakStyle) {
      SwapBreakStyle(*rec, *undoList_);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace vel
