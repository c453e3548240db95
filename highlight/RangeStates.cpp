/*
 * Keeps sparse checkpoints in two stacks that meet at a gap, so an edit near the gap costs only
 * the checkpoints it crosses. Seek, Put and Pass carry entries between before_ and after_,
 * converting each key between a line number and a distance from the end. Both lookups and moves
 * read the distances against lineCount_, so LinesMoved must report each change in the line count.
 */
#include "highlight/RangeStates.h"

#include <algorithm>

namespace vel {

void TRangeStates::Reset(int lineCount) {
  before_.clear();
  after_.clear();
  lineCount_ = lineCount;
}

void TRangeStates::LinesMoved(int index, int added, int removed) {
  Seek(index);
  while (removed > 0 && !after_.empty() && lineCount_ - after_.back().key < index + removed)
    after_.pop_back();
  lineCount_ += added - removed;
}

void TRangeStates::ReserveForLines() {
  const std::size_t needed = std::size_t(lineCount_ / kSpacing) + 1;
  if (before_.capacity() < needed) before_.reserve(needed);
}

TRangeStates::TCheckpoint TRangeStates::AtOrBefore(int line) const {
  if (!after_.empty() && lineCount_ - after_.back().key <= line) {
    // after_ runs from the last line (front) to the first (back): the first entry from the
    // front at or above `line`.
    const auto it = std::lower_bound(
        after_.begin(), after_.end(), line,
        [this](const TEntry& e, int l) { return lineCount_ - e.key > l; });
    return {lineCount_ - it->key, it->state};
  }
  const auto it = std::upper_bound(before_.begin(), before_.end(), line,
                                   [](int l, const TEntry& e) { return l < e.key; });
  if (it == before_.begin()) return {};
  return {std::prev(it)->key, std::prev(it)->state};
}

void TRangeStates::Seek(int line) {
  while (!before_.empty() && before_.back().key >= line) {
    after_.push_back({lineCount_ - before_.back().key, before_.back().state});
    before_.pop_back();
  }
  while (!after_.empty() && lineCount_ - after_.back().key < line) Pass();
}

TRangeStates::TCheckpoint TRangeStates::Before() const {
  if (before_.empty()) return {};
  return {before_.back().key, before_.back().state};
}

TRangeStates::TCheckpoint TRangeStates::After() const {
  if (after_.empty()) return {};
  return {lineCount_ - after_.back().key, after_.back().state};
}

void TRangeStates::Put(int line, std::int32_t state) {
  Seek(line);
  if (!after_.empty() && lineCount_ - after_.back().key == line) after_.pop_back();
  before_.push_back({line, state});
}

// Needs a non-empty after_, as Seek's loop ensures.
void TRangeStates::Pass() {
  before_.push_back({lineCount_ - after_.back().key, after_.back().state});
  after_.pop_back();
}

}  // namespace vel
