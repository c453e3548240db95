// The highlighter's state at the start of some lines (checkpoints), a few dozen lines apart:
// the state of any other line is worked out from the checkpoint before it. Keeping one state
// in kSpacing lines instead of one per line is most of what a large script costs beside its
// bytes.
//
// The checkpoints follow their lines as lines come and go. They form a gap buffer: those
// before the gap hold their line, those after it their distance from the end of the text, so
// lines inserted or removed at the gap move no checkpoint. Edits and scans move the gap along
// as they go.
#pragma once

#include <cstdint>
#include <vector>

namespace vel {

class TRangeStates {
 public:
  static constexpr int kSpacing = 64;

  struct TCheckpoint {
    int line = -1;  // -1: none
    std::int32_t state = 0;
  };

  // Forgets every checkpoint; the text has `lineCount` lines.
  void Reset(int lineCount);
  // Lines [index, index + added) appeared, or `removed` lines at index went (with their
  // checkpoints).
  void LinesMoved(int index, int added, int removed);

  // The last checkpoint at or before `line`, without moving the gap.
  TCheckpoint AtOrBefore(int line) const;

  // Moves the gap before `line`: Before() is then the last checkpoint above it, After() the
  // first at or below it.
  void Seek(int line);
  TCheckpoint Before() const;
  TCheckpoint After() const;
  // Stores `state` for `line`; the gap ends up after it (at once when it stood before it).
  void Put(int line, std::int32_t state);
  // Moves After() before the gap unchanged.
  void Pass();

  // Room for the checkpoints of the whole text at once: a scan through a large script leaves
  // no trail of smaller arrays behind in the heap.
  void ReserveForLines();

  int Count() const { return int(before_.size() + after_.size()); }
  int LineCount() const { return lineCount_; }

 private:
  struct TEntry {
    std::int32_t key;  // before the gap the line; after it lineCount_ - line
    std::int32_t state;
  };

  std::vector<TEntry> before_;  // ascending lines
  std::vector<TEntry> after_;   // the nearest to the gap last
  int lineCount_ = 0;
};

}  // namespace vel
