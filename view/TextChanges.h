// What assistive technology is told when the text changes: each change of an update at its
// offset, with the text it took away and the text it put in; an update of many changes (a
// large paste, Replace All, a load) as one change over the span they cover.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

class TCustomVelEdit;

struct TTextChange {
  std::int64_t Position = 0;  // in the offsets of TTextOffsets, before the change
  std::string Removed;        // UTF-8; empty for a merged change, which gives its size only
  std::int64_t RemovedUnits = 0;
  std::string Inserted;  // UTF-8
  friend bool operator==(const TTextChange&, const TTextChange&) = default;
};

class TTextChangeTracker {
 public:
  explicit TTextChangeTracker(TCustomVelEdit& editor) : editor_(editor) {}

  // The line store's events, passed on by the editor.
  void LinesChanging(int index, int count, bool removing);
  void LineReplaced(int index);
  void LinesInserted(int index, int count);
  // The changes of the update that ended, in order; each position counts in the text as
  // the changes before it left it.
  std::vector<TTextChange> Take();

  // More changes or lines touched than this in one update, or more text, are told as one.
  static constexpr std::size_t kMaxChanges = 8;
  static constexpr std::size_t kMaxBytes = 64 << 10;

 private:
  void Record(TTextChange change, std::int64_t insertedUnits, int lines);
  // The units of `count` lines at `index` of `total` with the breaks they take or bring.
  std::int64_t SpanUnits(int index, int count, int total);
  // These lines will be told as part of one change: their texts are not needed.
  bool Merging(int count) const {
    return !TellSeparately() || std::size_t(count) + lines_ > kMaxChanges;
  }
  bool TellSeparately() const {
    return changes_.size() <= kMaxChanges && lines_ <= kMaxChanges && bytes_ <= kMaxBytes;
  }

  TCustomVelEdit& editor_;
  std::vector<TTextChange> changes_;
  std::size_t bytes_ = 0;
  std::size_t lines_ = 0;
  std::string replacedOld_;  // a line's text before it is replaced
  // The span all changes of the update cover: it starts at mergedStart_, took
  // mergedRemoved_ units of the old text and holds mergedInserted_ units of the new.
  std::int64_t mergedStart_ = 0, mergedRemoved_ = 0, mergedInserted_ = 0;
};

}  // namespace vel
