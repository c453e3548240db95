// Change records and the bounded stack that keeps them: the editor's undo and redo histories.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/VelEditTypes.h"

namespace vel {

// The kind of change a record describes. The values are fixed; those not listed are unused.
enum class TUndoReason : std::uint8_t {
  urInsert = 0,
  urPasteInsert = 1,
  urDragInsert = 2,
  urDeleteKeepStart = 3,
  urDeleteKeepEnd = 4,
  urLineBreak = 5,
  urIndent = 6,
  urUnindent = 7,
  urDeleteBeforeCaret = 8,
  urDeleteAfterCaret = 9,
  urNone = 16,  // never stored: the last reason of an empty list
  urGroupBreak = 17,
  urPadding = 21,
  // A text of no lines got its first, empty line from the edit recorded after it.
  urFirstLine = 22,
  // Lines replaced in place (Replace All): Text holds the lines as they were, joined with
  // CR LF, and ReplacedLines their numbers; their breaks are untouched.
  urReplaceLines = 23,
  // No change: where a step puts the caret, nothing selected (StartPos). Undone last, the
  // first of a step gives back the caret the step found; redone last, its last the one it left.
  urCaret = 24,
  // The break of line StartPos.Line alone changed (a whole text replaced gives its last line
  // the file's): Text is the letter of the break it had.
  urBreakStyle = 25,
};
using enum TUndoReason;

// One change: what happened, under which selection mode, where, and the bytes it kept.
// Records with equal step numbers are undone and redone together.
struct TVelEditUndoItem {
  TUndoReason Reason = urInsert;
  TVelSelectionMode SelectionMode = smNormal;
  TextPoint StartPos;
  TextPoint EndPos;
  std::string Text;
  std::int32_t StepNumber = 0;
  // Redo of typing over text: where the bytes the typing replaced end once they are back
  // ((0, 0) when nothing was replaced), so the redo replaces them again instead of inserting.
  TextPoint OverwrittenEnd{0, 0};
  // A line break that left the caret where it was (an inserted line): redone the same way.
  bool CaretStays = false;
  // The breaks that end the lines of Text (which joins them with CR LF), one letter each:
  // n for LF, c for CR LF, r for CR. Text put back by an undo or redo ends its lines with
  // them; without them its lines take the break of the line they go into.
  std::string Breaks = {};
  // A deleted column block: the byte column each row's bytes began at. Its undo puts them
  // back exactly there, even where the bytes either side have since become one character.
  std::vector<int> RowColumns = {};
  // urReplaceLines: the lines (from 1, ascending) whose texts Text holds.
  std::vector<int> ReplacedLines = {};

  void Assign(const TVelEditUndoItem& source) { *this = source; }

  friend bool operator==(const TVelEditUndoItem&, const TVelEditUndoItem&) = default;
};

class TVelEditUndoList;
using TVelUndoListNotify = std::function<void(TVelEditUndoList& sender)>;

// A bounded stack of change records, oldest first. Nothing here raises an error of its own:
// unbalanced CloseBlock/Resume calls are ignored and reads of an empty list return none.
class TVelEditUndoList {
 public:
  static constexpr std::int32_t kDefaultMaxRecords = 1024;

  TVelEditUndoList() = default;
  TVelEditUndoList(const TVelEditUndoList&) = delete;
  TVelEditUndoList& operator=(const TVelEditUndoList&) = delete;

  // Copies the records and every counter and limit of `source`, but not its event.
  void Assign(const TVelEditUndoList& source);

  // Appends a record unless suspended; drops the oldest records beyond MaxRecords.
  void RecordChange(TUndoReason reason, TextPoint start, TextPoint end, std::string_view text,
                    TVelSelectionMode mode, TextPoint overwrittenEnd = {0, 0},
                    bool caretStays = false, std::string_view breaks = {},
                    std::vector<int> rowColumns = {});

  // A urReplaceLines record: `texts` (the lines' old texts joined with CR LF) and `lines` are
  // taken over, not copied: a Replace All of a large text holds megabytes.
  void RecordReplacedLines(std::string&& texts, std::vector<int>&& lines);

  void OpenBlock();
  void CloseBlock();
  void Suspend();
  void Resume();
  void DiscardAll();
  void MarkGroupBoundary();

  bool HasRecords() const { return !records_.empty(); }
  int RecordCount() const { return int(records_.size()); }
  // Oldest is 0, newest is RecordCount() - 1.
  const TVelEditUndoItem& Record(int index) const;
  const TVelEditUndoItem* LastRecord() const;
  // Removes the newest record and hands it over; null on an empty list.
  std::unique_ptr<TVelEditUndoItem> TakeLastRecord();
  TUndoReason LastReason() const;

  std::int32_t MaxRecords() const { return maxRecords_; }
  void SetMaxRecords(std::int32_t n);

  // The editor sets this while undoing or redoing, so every counterpart record shares a step.
  std::int32_t OpenBlockStep() const { return openBlockStep_; }
  void SetOpenBlockStep(std::int32_t step) { openBlockStep_ = step; }

  std::int32_t BlockDepth() const { return blockDepth_; }
  std::int32_t LockDepth() const { return lockDepth_; }
  std::int32_t NextStepNumber() const { return nextStepNumber_; }
  // True once the limit removed records: the history no longer reaches the unchanged text.
  bool RecordsDropped() const { return recordsDropped_; }

  // Told after each record other than a group break, also when the limit freed it at once.
  TVelUndoListNotify OnRecordAdded;

 private:
  void Append(TVelEditUndoItem item);
  void Stamp(TVelEditUndoItem& item);
  void Trim();
  void AdvanceStepNumber();

  std::deque<TVelEditUndoItem> records_;
  std::int32_t openBlockStep_ = 0;
  std::int32_t blockDepth_ = 0;
  bool recordsDropped_ = false;
  std::int32_t lockDepth_ = 0;
  std::int32_t maxRecords_ = kDefaultMaxRecords;
  std::int32_t nextStepNumber_ = 1;
};

// OpenBlock .. CloseBlock, closed also when the change throws.
class TUndoBlock {
 public:
  explicit TUndoBlock(TVelEditUndoList& list) : list_(list) { list_.OpenBlock(); }
  ~TUndoBlock() { list_.CloseBlock(); }
  TUndoBlock(const TUndoBlock&) = delete;
  TUndoBlock& operator=(const TUndoBlock&) = delete;

 private:
  TVelEditUndoList& list_;
};

}  // namespace vel
