// The undo list: step numbering, blocks, suspension and the record limit.
#include "text/VelEditUndo.h"

#include <climits>
#include <utility>

#include "platform/Exceptions.h"

namespace vel {

// Takes over the counters together with the records, so a copy of a list with an open block or a
// suspension has that block open or is itself suspended until its own calls balance. No event is
// raised.
void TVelEditUndoList::Assign(const TVelEditUndoList& source) {
  // Emptying first would lose the records when a list is assigned to itself.
  if (&source == this) return;
  // The copies are built aside, so a failed allocation leaves this list's records in place.
  std::deque<TVelEditUndoItem> copies;
  for (const TVelEditUndoItem& item : source.records_) {
    copies.emplace_back().Assign(item);
  }
  records_ = std::move(copies);
  openBlockStep_ = source.openBlockStep_;
  blockDepth_ = source.blockDepth_;
  recordsDropped_ = source.recordsDropped_;
  lockDepth_ = source.lockDepth_;
  maxRecords_ = source.maxRecords_;
  nextStepNumber_ = source.nextStepNumber_;
}

void TVelEditUndoList::RecordChange(TUndoReason reason, TextPoint start, TextPoint end,
                                    std::string_view text, TVelSelectionMode mode,
                                    TextPoint overwrittenEnd, bool caretStays,
                                    std::string_view breaks, std::vector<int> rowColumns) {
  if (lockDepth_ > 0) return;
  // Built before any counter changes, so a failed allocation leaves the list as it was.
  TVelEditUndoItem item{reason,         mode,       start, end, std::string(text), 0,
                        overwrittenEnd, caretStays, std::string(breaks), std::move(rowColumns)};
  Stamp(item);
  Append(std::move(item));
}

void TVelEditUndoList::RecordReplacedLines(std::string&& texts, std::vector<int>&& lines) {
  // The empty test also guards the front and back reads below, which need at least one line.
  if (lockDepth_ > 0 || lines.empty()) return;
  TVelEditUndoItem item;
  item.Reason = urReplaceLines;
  item.StartPos = {1, lines.front()};
  item.EndPos = {1, lines.back()};
  item.Text = std::move(texts);
  item.ReplacedLines = std::move(lines);
  Stamp(item);
  Append(std::move(item));
}

// Outside a block each record takes its own number: with the counter at 5 it gets 5 and the
// counter moves to 6. Inside a block records share openBlockStep_, and the counter waits for the
// outermost CloseBlock.
void TVelEditUndoList::Stamp(TVelEditUndoItem& item) {
  if (openBlockStep_ != 0) {
    item.StepNumber = openBlockStep_;
  } else {
    item.StepNumber = nextStepNumber_;
    if (blockDepth_ == 0) AdvanceStepNumber();
  }
}

void TVelEditUndoList::Append(TVelEditUndoItem item) {
  // Read before the move below, after which the item's contents can no longer be relied on.
  const bool notify = item.Reason != urGroupBreak;
  records_.push_back(std::move(item));
  Trim();
  // The owner learns of the change even when the limit has just freed the record again.
  if (notify && OnRecordAdded) OnRecordAdded(*this);
}

void TVelEditUndoList::Trim() {
  if (RecordCount() <= maxRecords_) return;
  recordsDropped_ = true;
  while (RecordCount() > maxRecords_) records_.pop_front();
}

// Step 0 means "no block", so the counter never reaches it, even after wrapping.
void TVelEditUndoList::AdvanceStepNumber() {
  nextStepNumber_ = nextStepNumber_ == INT32_MAX ? 1 : nextStepNumber_ + 1;
}

// The counter stands still while a block is open, so a nested block picks up the same number as
// the outer one.
void TVelEditUndoList::OpenBlock() {
  ++blockDepth_;
  openBlockStep_ = nextStepNumber_;
}

// Only the outermost close ends the step; it uses up the number even when the block recorded
// nothing.
void TVelEditUndoList::CloseBlock() {
  if (blockDepth_ <= 0) return;
  if (--blockDepth_ == 0) {
    openBlockStep_ = 0;
    AdvanceStepNumber();
  }
}

void TVelEditUndoList::Suspend() { ++lockDepth_; }

void TVelEditUndoList::Resume() {
  if (lockDepth_ >= 1) --lockDepth_;
}

// Step numbers, open blocks and suspensions carry on unchanged; only the records and the dropped
// mark are reset.
void TVelEditUndoList::DiscardAll() {
  records_.clear();
  recordsDropped_ = false;
}

void TVelEditUndoList::MarkGroupBoundary() {
  // A boundary at the start, or right after another, would separate nothing.
  if (records_.empty() || records_.back().Reason == urGroupBreak) return;
  RecordChange(urGroupBreak, TextPoint{0, 0}, TextPoint{0, 0}, {}, smNormal);
}

const TVelEditUndoItem& TVelEditUndoList::Record(int index) const {
  VEL_ASSERT(index >= 0 && index < RecordCount(), "undo record index out of range");
  return records_[std::size_t(index)];
}

const TVelEditUndoItem* TVelEditUndoList::LastRecord() const {
  return records_.empty() ? nullptr : &records_.back();
}

std::unique_ptr<TVelEditUndoItem> TVelEditUndoList::TakeLastRecord() {
  if (records_.empty()) return nullptr;
  // Moved out before the pop, which destroys the stored record.
  auto taken = std::make_unique<TVelEditUndoItem>(std::move(records_.back()));
  records_.pop_back();
  return taken;
}

TUndoReason TVelEditUndoList::LastReason() const {
  return records_.empty() ? urNone : records_.back().Reason;
}

void TVelEditUndoList::SetMaxRecords(std::int32_t n) {
  // A negative limit counts as 0, which keeps no records.
  if (n < 0) n = 0;
  if (n == maxRecords_) return;
  maxRecords_ = n;
  Trim();
}

}  // namespace vel
