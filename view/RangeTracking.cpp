// The range states the highlighter needs to start on any line, kept up to date as lines
// change: a state is stored at a checkpoint every few dozen lines, and a rescan stops at the
// first checkpoint whose state agrees again.
//
// Lines appended inside a caller's update (loading a file) are not scanned at once: the
// states of lines from rangesValid_ on are worked out when something needs them (painting),
// so a large script loads as fast with the highlighter as without it.
#include <algorithm>
#include <limits>

#include "highlight/VelEditHighlighter.h"
#include "structure/BlockTracker.h"
#include "view/TextChanges.h"
#include "view/TextOffsets.h"
#include "view/VelEdit.h"

namespace vel {

void TCustomVelEdit::ScanLine(int index) {
  const std::string_view text = lines_->Get(index);
  if (TLongLines::IsLong(text)) {
    const TRangeState end =
        longLines_.EndState(index, text, highlighter_->CurrentRange(), *highlighter_);
    highlighter_->RestoreRange(end);
    return;
  }
  highlighter_->StartLine(text, index);
  highlighter_->ScanToLineEnd();
}

TRangeState TCustomVelEdit::StateAt(int line) {
  const TRangeStates::TCheckpoint checkpoint = rangeStates_.AtOrBefore(line);
  int from = std::max(checkpoint.line, 0);
  const TStateCache* kept = nullptr;
  for (const TStateCache& c : stateCaches_) {
    if (c.line >= from && c.line <= line) {
      from = c.line;
      kept = &c;
    }
  }
  if (kept)
    highlighter_->RestoreRange(kept->state);
  else if (checkpoint.line >= 0)
    highlighter_->RestoreRange(checkpoint.state);
  else
    highlighter_->ClearRange();
  for (int i = from; i < line; ++i) ScanLine(i);
  const TRangeState state = highlighter_->CurrentRange();
  RememberState(line, state);
  return state;
}

void TCustomVelEdit::RememberState(int line, TRangeState state) {
  TStateCache* slot = &stateCaches_[0];
  for (TStateCache& c : stateCaches_) {
    if (c.line == line) {
      slot = &c;
      break;
    }
    if (c.used < slot->used) slot = &c;
  }
  *slot = {line, state, ++stateUses_};
}

const TCustomVelEdit::TStateCache* TCustomVelEdit::KeptState(int line) const {
  for (const TStateCache& c : stateCaches_)
    if (c.line == line && line >= 0) return &c;
  return nullptr;
}

void TCustomVelEdit::ForgetStatesAfter(int line) {
  for (TStateCache& c : stateCaches_)
    if (c.line > line) c.line = -1;
}

// Before a line's text is replaced: the state after its old text.
void TCustomVelEdit::ListLineChanging(int index) {
  replacedLine_ = -1;
  if (!highlighter_ || index >= rangesValid_ || index >= LineCount() - 1) return;
  StateAt(index);
  if (const TStateCache* next = KeptState(index + 1)) {
    replacedLineEnd_ = next->state;
  } else {
    ScanLine(index);
    replacedLineEnd_ = highlighter_->CurrentRange();
  }
  replacedLine_ = index;
}

// The state after the line is the next line's start state, which the tracking keeps (an edit
// of the line has just worked it out); only the last line, on which no state depends, is
// scanned, from its own start state.
bool TCustomVelEdit::LineEndsInLiteral(int index) {
  if (!highlighter_ || index < 0 || index >= LineCount()) return false;
  if (index + 1 < LineCount()) return highlighter_->IsLiteralRange(LineStartState(index + 1));
  LineStartState(index);
  ScanLine(index);
  return highlighter_->IsLiteralRange(highlighter_->CurrentRange());
}

TRangeState TCustomVelEdit::LineStartState(int index) {
  if (!highlighter_ || index < 0 || index >= LineCount()) return 0;
  EnsureRangesThrough(index);
  return StateAt(index);
}

int TCustomVelEdit::RescanFrom(int index) {
  const int count = LineCount();
  if (index >= count - 1) return index;  // no stored state depends on the last line
  ForgetStatesAfter(index);
  ScanLine(index);
  RememberState(index + 1, highlighter_->CurrentRange());
  // A replaced line that ends as it did changes no state after it.
  const bool endsAsBefore =
      index == replacedLine_ && highlighter_->CurrentRange() == replacedLineEnd_;
  replacedLine_ = -1;
  if (endsAsBefore) return index;
  rangeStates_.Seek(index + 1);
  int lastCheckpoint = std::max(rangeStates_.Before().line, 0);
  int j = index + 1;
  // Lines past the valid prefix have no state to agree with: they are worked out later.
  while (j < rangesValid_) {
    const std::int32_t state = std::int32_t(highlighter_->CurrentRange());
    const TRangeStates::TCheckpoint next = rangeStates_.After();
    if (next.line == j) {
      if (next.state == state) break;
      rangeStates_.Put(j, state);
      lastCheckpoint = j;
    } else if (j - lastCheckpoint >= TRangeStates::kSpacing &&
               (next.line < 0 || next.line - lastCheckpoint > 2 * TRangeStates::kSpacing)) {
      // Lines came in between: they get checkpoints of their own, unless the checkpoint
      // below is near enough.
      rangeStates_.Put(j, state);
      lastCheckpoint = j;
    }
    ScanLine(j);
    if (++j == count) break;
  }
  return j - 1;
}

void TCustomVelEdit::RescanAll() {
  blocks_->Clear();
  rangesValid_ = 0;
  ForgetStatesAfter(-1);
  rangeStates_.Reset(LineCount());
  longLines_.Clear();
  if (!highlighter_ || LineCount() == 0) return;
  EnsureRangesThrough(LineCount() - 1);
}

void TCustomVelEdit::EnsureRangesThrough(int index) {
  if (!highlighter_) return;
  index = std::min(index, LineCount() - 1);
  if (index < rangesValid_) return;
  StateAt(rangesValid_);
  rangeStates_.ReserveForLines();
  rangeStates_.Seek(rangesValid_);
  int lastCheckpoint = std::max(rangeStates_.Before().line, 0);
  for (int i = rangesValid_; i <= index; ++i) {
    if (i - lastCheckpoint >= TRangeStates::kSpacing) {
      rangeStates_.Put(i, std::int32_t(highlighter_->CurrentRange()));
      lastCheckpoint = i;
    }
    if (i < index) ScanLine(i);
  }
  RememberState(index, highlighter_->CurrentRange());
  rangesValid_ = index + 1;
}

bool TCustomVelEdit::RangesPending() const {
  return highlighter_ && rangesValid_ < LineCount();
}

bool TCustomVelEdit::ScanAhead(std::chrono::microseconds budget) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  // The clock is read after each piece of about this many bytes; no piece starts that would
  // end past the budget as the one before took.
  constexpr std::size_t kPieceBytes = 16 * 1024;
  Clock::time_point pieceStart = start;
  while (RangesPending()) {
    int last = rangesValid_;
    std::size_t bytes = 0;
    for (; last < LineCount() - 1 && bytes < kPieceBytes; ++last)
      bytes += lines_->Get(last).size() + 1;
    EnsureRangesThrough(last);
    const Clock::time_point now = Clock::now();
    if (now - start + (now - pieceStart) >= budget) break;
    pieceStart = now;
  }
  return !RangesPending();
}

// Lines [index, index + added) appeared, or `removed` lines at index went; the valid prefix
// follows the lines it covers.
void TCustomVelEdit::ShiftValidRanges(int index, int added, int removed) {
  rangeStates_.LinesMoved(index, added, removed);
  ForgetStatesAfter(-1);
  replacedLine_ = -1;
  if (index >= rangesValid_) return;
  if (added > 0) rangesValid_ += added;
  if (removed > 0) rangesValid_ = index + std::max(0, rangesValid_ - index - removed);
}

void TCustomVelEdit::RescanAfterLineChange(int index) {
  if (!highlighter_ || LineCount() == 0 || index > rangesValid_) return;
  if (index <= 0) {
    highlighter_->ClearRange();
    // The first line starts afresh, also where a checkpoint moved up to it.
    if (rangeStates_.AtOrBefore(0).line == 0)
      rangeStates_.Put(0, std::int32_t(highlighter_->CurrentRange()));
    rangesValid_ = std::max(rangesValid_, 1);
    if (LineCount() > 1) RescanFrom(0);
  } else {
    StateAt(index - 1);
    RescanFrom(index - 1);
  }
}

void TCustomVelEdit::GrowMaxLeftCharFor(std::string_view text) {
  if (options_.Contains(eoAutoSizeMaxLeftChar) && maxLeftChar_ < int(text.size()) + 1)
    SetMaxLeftChar(int(text.size()) + 1);
}

void TCustomVelEdit::ListLineAdded(int index, std::string_view text) {
  if (textOffsets_) textOffsets_->LinesChangedFrom(index);
  blocks_->LinesChangedFrom(index);
  const int added = LineCount() - trackedLineCount_;
  longLines_.LinesMoved(index, added, 0);
  if (changeTracker_) changeTracker_->LinesInserted(index, added);
  trackedLineCount_ = LineCount();
  // Appended inside a caller's update (a load): worked out when needed.
  const bool bulkAppend = lines_->UpdateCount() > 1 && index + added == LineCount() &&
                          index >= rangesValid_;
  ShiftValidRanges(index, added, 0);
  if (!bulkAppend) {
    if (index == rangesValid_ && highlighter_) rangesValid_ += added;  // extends the prefix
    RescanAfterLineChange(index);
  }
  InvalidateTextLines(index + 1, std::numeric_limits<int>::max());
  InvalidateGutterLines(index + 1, std::numeric_limits<int>::max());
  GrowMaxLeftCharFor(text);
}

// A load's lines at once: what ListLineAdded does for each of them, in one step.
void TCustomVelEdit::ListLinesLoaded(int index, int count) {
  if (textOffsets_) textOffsets_->LinesChangedFrom(index);
  blocks_->LinesChangedFrom(index);
  if (changeTracker_) changeTracker_->LinesInserted(index, count);
  trackedLineCount_ = LineCount();
  longLines_.LinesMoved(index, count, 0);
  const bool bulkAppend = lines_->UpdateCount() > 1 && index + count == LineCount() &&
                          index >= rangesValid_;
  ShiftValidRanges(index, count, 0);
  if (!bulkAppend) {
    if (index == rangesValid_ && highlighter_) rangesValid_ += count;
    RescanAfterLineChange(index);
  }
  InvalidateTextLines(index + 1, std::numeric_limits<int>::max());
  InvalidateGutterLines(index + 1, std::numeric_limits<int>::max());
  if (options_.Contains(eoAutoSizeMaxLeftChar)) {
    int longest = 0;
    for (int i = index; i < index + count; ++i)
      longest = std::max(longest, int(lines_->Get(i).size()));
    if (maxLeftChar_ < longest + 1) SetMaxLeftChar(longest + 1);
  }
}

void TCustomVelEdit::ListLineDeleted(int index) {
  if (textOffsets_) textOffsets_->LinesChangedFrom(index);
  blocks_->LinesChangedFrom(index);
  const int removed = trackedLineCount_ - LineCount();
  trackedLineCount_ = LineCount();
  longLines_.LinesMoved(index, 0, removed);
  ShiftValidRanges(index, 0, removed);
  RescanAfterLineChange(index);
  InvalidateTextLines(index + 1, std::numeric_limits<int>::max());
  InvalidateGutterLines(index + 1, std::numeric_limits<int>::max());
}

void TCustomVelEdit::ListLineInserted(int index, std::string_view text) {
  if (textOffsets_) textOffsets_->LinesChangedFrom(index);
  blocks_->LinesChangedFrom(index);
  if (changeTracker_) changeTracker_->LinesInserted(index, 1);
  trackedLineCount_ = LineCount();
  longLines_.LinesMoved(index, 1, 0);
  ShiftValidRanges(index, 1, 0);
  RescanAfterLineChange(index);
  InvalidateTextLines(index + 1, topLine_ + visibleLineCount_);
  InvalidateGutterLines(index + 1, topLine_ + visibleLineCount_);
  GrowMaxLeftCharFor(text);
}

void TCustomVelEdit::ListLineReplaced(int index, std::string_view text) {
  if (textOffsets_) textOffsets_->LinesChangedFrom(index);
  blocks_->LinesChangedFrom(index);
  // An in-place edit moved the line's marks already.
  if (index != lineEditedInPlace_) longLines_.LineReplaced(index);
  lineEditedInPlace_ = -1;
  if (changeTracker_) changeTracker_->LineReplaced(index);
  ForgetStatesAfter(index);
  int last = index + 1;
  // No state depends on the last line.
  if (highlighter_ && index < rangesValid_ && index < LineCount() - 1) {
    StateAt(index);
    last = RescanFrom(index) + 1;
  }
  InvalidateTextLines(index + 1, last);
  if (options_.Contains(eoAutoSizeMaxLeftChar) && int(text.size()) + 1 >= maxLeftChar_)
    SetMaxLeftChar(int(text.size()) + 2);
}

void TCustomVelEdit::SetHighlighter(TVelCustomHighlighter* value) {
  if (value == highlighter_) return;
  const TVelNotifyMethod handler = TVelNotifyMethod::Of<&TCustomVelEdit::HighlighterChanged>(this);
  if (highlighter_) {
    highlighter_->UnhookChange(handler);
    highlighter_->RemoveFreeNotification(this);
  }
  if (value) {
    value->HookChange(handler);
    value->AddFreeNotification(this, [this] { HighlighterDestroyed(); });
  }
  highlighter_ = value;
  if (destroying_) return;
  MeasureCharacterCell();
  lines_->BeginUpdate();
  try {
    RescanAll();
  } catch (...) {
    lines_->EndUpdate();
    throw;
  }
  lines_->EndUpdate();
  RecalcVisibleArea(true);
}

// Attributes, Enabled or the word lists changed: the cell and the colours may differ.
void TCustomVelEdit::HighlighterChanged(void*) {
  blocks_->Clear();
  longLines_.Clear();
  ForgetStatesAfter(-1);
  MeasureCharacterCell();
  RecalcVisibleArea(true);
  Invalidate();
}

// The highlighter is going away: forget it without a rescan; the states stay.
void TCustomVelEdit::HighlighterDestroyed() {
  highlighter_ = nullptr;
  longLines_.Clear();
  if (destroying_) return;
  MeasureCharacterCell();
  RecalcVisibleArea(true);
  Invalidate();
}

}  // namespace vel
