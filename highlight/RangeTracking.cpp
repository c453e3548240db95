// The per-line range states the highlighter needs to start on any line, kept up to date as
// lines change: a rescan stops at the first line whose stored start state agrees again.
//
// Lines appended inside a caller's update (loading a file) are not scanned at once: the
// states of lines from rangesValid_ on are worked out when something needs them (painting),
// so a large script loads as fast with the highlighter as without it.
#include <algorithm>
#include <limits>

#include "highlight/VelEditHighlighter.h"
#include "view/TextChanges.h"
#include "view/TextOffsets.h"
#include "view/VelEdit.h"

namespace vel {

int TCustomVelEdit::RescanFrom(int index) {
  const int count = LineCount();
  if (index >= count - 1) return index;  // no stored state depends on the last line
  highlighter_->StartLine(lines_->Get(index), index);
  highlighter_->ScanToLineEnd();
  int j = index + 1;
  // Lines past the valid prefix have no state to agree with: they are worked out later.
  while (j < rangesValid_ && highlighter_->CurrentRange() != lines_->GetLineRange(j)) {
    lines_->SetLineRange(j, std::int32_t(highlighter_->CurrentRange()));
    highlighter_->StartLine(lines_->Get(j), j);
    highlighter_->ScanToLineEnd();
    if (++j == count) break;
  }
  return j - 1;
}

void TCustomVelEdit::RescanAll() {
  rangesValid_ = 0;
  if (!highlighter_ || LineCount() == 0) return;
  highlighter_->ClearRange();
  for (int i = 0; i < LineCount(); ++i) {
    lines_->SetLineRange(i, std::int32_t(highlighter_->CurrentRange()));
    highlighter_->StartLine(lines_->Get(i), i);
    highlighter_->ScanToLineEnd();
  }
  rangesValid_ = LineCount();
}

void TCustomVelEdit::EnsureRangesThrough(int index) {
  if (!highlighter_) return;
  index = std::min(index, LineCount() - 1);
  if (index < rangesValid_) return;
  int i = rangesValid_;
  if (i == 0) {
    highlighter_->ClearRange();
  } else {
    highlighter_->RestoreRange(lines_->GetLineRange(i - 1));
    highlighter_->StartLine(lines_->Get(i - 1), i - 1);
    highlighter_->ScanToLineEnd();
  }
  for (; i <= index; ++i) {
    lines_->StoreLineRange(i, std::int32_t(highlighter_->CurrentRange()));
    if (i < index) {
      highlighter_->StartLine(lines_->Get(i), i);
      highlighter_->ScanToLineEnd();
    }
  }
  rangesValid_ = index + 1;
}

// Lines [index, index + added) appeared, or `removed` lines at index went; the valid prefix
// follows the lines it covers.
void TCustomVelEdit::ShiftValidRanges(int index, int added, int removed) {
  if (index >= rangesValid_) return;
  if (added > 0) rangesValid_ += added;
  if (removed > 0) rangesValid_ = index + std::max(0, rangesValid_ - index - removed);
}

void TCustomVelEdit::RescanAfterLineChange(int index) {
  if (!highlighter_ || LineCount() == 0 || index > rangesValid_) return;
  if (index <= 0) {
    highlighter_->ClearRange();
    lines_->SetLineRange(0, std::int32_t(highlighter_->CurrentRange()));
    rangesValid_ = std::max(rangesValid_, 1);
    if (LineCount() > 1) RescanFrom(0);
  } else {
    highlighter_->RestoreRange(lines_->GetLineRange(index - 1));
    RescanFrom(index - 1);
  }
}

void TCustomVelEdit::GrowMaxLeftCharFor(std::string_view text) {
  if (options_.Contains(eoAutoSizeMaxLeftChar) && maxLeftChar_ < int(text.size()) + 1)
    SetMaxLeftChar(int(text.size()) + 1);
}

void TCustomVelEdit::ListLineAdded(int index, std::string_view text) {
  if (textOffsets_) textOffsets_->LinesChangedFrom(index);
  const int added = LineCount() - trackedLineCount_;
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
  if (changeTracker_) changeTracker_->LinesInserted(index, count);
  trackedLineCount_ = LineCount();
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
  const int removed = trackedLineCount_ - LineCount();
  trackedLineCount_ = LineCount();
  ShiftValidRanges(index, 0, removed);
  RescanAfterLineChange(index);
  InvalidateTextLines(index + 1, std::numeric_limits<int>::max());
  InvalidateGutterLines(index + 1, std::numeric_limits<int>::max());
}

void TCustomVelEdit::ListLineInserted(int index, std::string_view text) {
  if (textOffsets_) textOffsets_->LinesChangedFrom(index);
  if (changeTracker_) changeTracker_->LinesInserted(index, 1);
  trackedLineCount_ = LineCount();
  ShiftValidRanges(index, 1, 0);
  RescanAfterLineChange(index);
  InvalidateTextLines(index + 1, topLine_ + visibleLineCount_);
  InvalidateGutterLines(index + 1, topLine_ + visibleLineCount_);
  GrowMaxLeftCharFor(text);
}

void TCustomVelEdit::ListLineReplaced(int index, std::string_view text) {
  if (textOffsets_) textOffsets_->LinesChangedFrom(index);
  if (changeTracker_) changeTracker_->LineReplaced(index);
  int last = index + 1;
  if (highlighter_ && index < rangesValid_) {
    highlighter_->RestoreRange(lines_->GetLineRange(index));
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
  MeasureCharacterCell();
  RecalcVisibleArea(true);
  Invalidate();
}

// The highlighter is going away: forget it without a rescan; the states stay.
void TCustomVelEdit::HighlighterDestroyed() {
  highlighter_ = nullptr;
  if (destroying_) return;
  MeasureCharacterCell();
  RecalcVisibleArea(true);
  Invalidate();
}

}  // namespace vel
