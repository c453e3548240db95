// Lines replaced in place as one undo step (Replace All, the comment toggle): each line's old
// text goes to the record as its new one goes in, and whatever went in is recorded, also when
// something fails on the way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/VelEditTextBuffer.h"
#include "text/VelEditUndo.h"

namespace vel {

class TLineReplacement {
 public:
  // `reserve`: the bytes the old texts may take, so a large record grows without copies.
  TLineReplacement(TVelEditStringList& lines, TVelEditUndoList& undo, std::size_t reserve = 0)
      : lines_(lines), undo_(undo) {
    before_.reserve(reserve);
    lines_.BeginUpdate();
  }
  ~TLineReplacement() {
    try {
      Finish();
    } catch (...) {
      // Already on the way out of a failure: the first exception is the one that tells.
    }
  }
  TLineReplacement(const TLineReplacement&) = delete;
  TLineReplacement& operator=(const TLineReplacement&) = delete;

  // Line `line` (1-based) gets `text`.
  void Put(int line, std::string_view text) {
    if (!changed_.empty()) before_ += "\r\n";
    before_ += lines_.Get(line - 1);
    changed_.push_back(line);
    lines_.Put(line - 1, text);
  }

  // Ends the update and records the replaced lines as one step.
  void Finish() {
    if (finished_) return;
    finished_ = true;
    lines_.EndUpdate();
    if (changed_.empty()) return;
    undo_.MarkGroupBoundary();
    undo_.RecordReplacedLines(std::move(before_), std::move(changed_));
    undo_.MarkGroupBoundary();
  }

 private:
  TVelEditStringList& lines_;
  TVelEditUndoList& undo_;
  std::string before_;
  std::vector<int> changed_;
  bool finished_ = false;
};

}  // namespace vel
