// The document: an ordered list of byte lines, announcing every change through events.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Strings.h"
#include "text/LineStoreObserver.h"

namespace vel {

class EVelEditStringList : public Exception {
  using Exception::Exception;
};

enum class TVelLineBreakStyle : std::uint8_t { lbsCrLf = 0, lbsLf = 1, lbsCr = 2 };
using enum TVelLineBreakStyle;

// A break as one letter, for the history: n for LF, c for CR LF, r for CR.
constexpr char BreakLetter(TVelLineBreakStyle style) {
  return style == lbsLf ? 'n' : style == lbsCr ? 'r' : 'c';
}
constexpr TVelLineBreakStyle BreakOfLetter(char letter) {
  return letter == 'n' ? lbsLf : letter == 'r' ? lbsCr : lbsCrLf;
}

class TVelEditStringList;
using TVelStringListNotify = std::function<void(TVelEditStringList& sender)>;
using TVelStringListLineEvent = std::function<void(int index, std::string_view text)>;
using TVelStringListIndexEvent = std::function<void(int index)>;
// Lines index..index+count-1 are about to be replaced (removing false) or removed.
using TVelStringListRangeEvent = std::function<void(int index, int count, bool removing)>;
// Lines index..index+count-1 were added.
using TVelStringListLinesEvent = std::function<void(int index, int count)>;

// One line: 8 bytes, so that a 100 MB script costs little more than its bytes.
struct TVelEditStringRec {
  // A line that was loaded and never changed points into the load block (an offset); a line
  // that owns its bytes has kOwnedTag set and indexes the table of owned texts. An empty line
  // refers to nothing.
  static constexpr std::uint32_t kOwnedTag = 0x80000000u;
  static constexpr unsigned kBreakShift = 30;
  // Set once the line is known to hold no tab: it is painted as it is, without expanding.
  static constexpr std::uint32_t kNoTabs = 1u << 29;
  // Lengths from this value on are kept aside (a line of half a gigabyte and more).
  static constexpr std::uint32_t kLengthAside = kNoTabs - 1;

  std::uint32_t ref;
  // the line's break (TVelLineBreakStyle) << 30 | kNoTabs | the length, or kLengthAside
  std::uint32_t bits;

  std::uint32_t StoredLength() const { return bits & kLengthAside; }
  bool NoTabs() const { return (bits & kNoTabs) != 0; }
  void SetNoTabs(bool known) { bits = known ? bits | kNoTabs : bits & ~kNoTabs; }
  TVelLineBreakStyle Break() const { return TVelLineBreakStyle(bits >> kBreakShift); }
  void SetBreak(TVelLineBreakStyle style) {
    bits = (bits & ~(3u << kBreakShift)) | std::uint32_t(style) << kBreakShift;
  }
};
static_assert(sizeof(TVelEditStringRec) == 8);

class TVelEditStringList : public TStrings {
 public:
  // Tab expansion: the expanded text, and whether a tab was found.
  using TExpander = std::string (*)(std::string_view text, int width, bool& tabsFound);

  TVelEditStringList();
  ~TVelEditStringList() override;

  // TStrings (0-based indexes).
  int Count() const override { return count_; }
  std::string_view Get(int index) const override {
    if (index < 0 || index >= count_) return {};
    return TextOf(Rec(index));
  }
  void Put(int index, std::string_view text) override;
  void* GetObject(int index) const override;
  void PutObject(int index, void* object) override;
  int Capacity() const override { return capacity_; }
  void SetCapacity(int value) override;
  int Add(std::string_view text) override;
  void Insert(int index, std::string_view text) override;
  void Delete(int index) override;
  void Exchange(int index1, int index2) override;
  void Clear() override;
  void LoadFromFile(const std::string& fileName) override;
  void LoadFromStream(TStream& stream) override;
  // Takes over the lines another store was just loaded with, as if this store had loaded
  // them (the same events, line by line), without reading or copying: a file read on another
  // thread is handed over this way. `loaded` is left empty.
  void AdoptLoad(TVelEditStringList& loaded);
  void SaveToFile(const std::string& fileName) override;
  void SaveToStream(TStream& stream) override;
  // The bytes a save writes: every line with its break.
  std::string SavedText() const;

  // Replaces `removed` bytes at `offset` of line `index` with `text`, in place: on a line that
  // was edited before, a keystroke at its end moves no other byte. `text` must not point into
  // the line. Announced as a replacement of the line, after OnLineEdited.
  void EditLine(int index, std::size_t offset, std::size_t removed, std::string_view text);

  // Blocks of lines.
  void RemoveLines(int index, int numLines);
  void InsertEmptyLines(int index, int numLines);

  // Tabs expanded; the longest line in cells (with tabs expanded), kept as lines change (a
  // changed line's cells are counted when the longest is next asked for) and worked out from
  // every line again only when the longest one got shorter or went.
  std::string ExpandedLine(int index);
  // Whether the line is known to hold no tab (found by ExpandedLine, kept by edits without
  // one): then it shows as it is stored.
  bool KnownWithoutTabs(int index) const {
    return index >= 0 && index < count_ && Rec(index).NoTabs();
  }
  int LongestLineLength();
  int StoreTabWidth() const { return storeTabWidth_; }
  void SetStoreTabWidth(int width);

  // Each line keeps the break that ended it in the file (a last line without one takes the
  // break of the line before it, and a text without any break LF), and is saved with it.
  // A new line takes the break of the line before it, or of the line after it at the top.
  TVelLineBreakStyle LineBreak(int index) const {
    return index < 0 || index >= count_ ? lineBreakStyle_ : Rec(index).Break();
  }
  void SetLineBreak(int index, TVelLineBreakStyle style);
  // The break of a text's first line, which a text of no lines gives its first.
  TVelLineBreakStyle LineBreakStyle() const { return lineBreakStyle_; }
  // Gives every line, and a first line to come, this break.
  void SetLineBreakStyle(TVelLineBreakStyle style);
  // How many lines end with `style`: kept as lines come and go, so that the mix of breaks is
  // known without a pass over the lines.
  int LineBreakCount(TVelLineBreakStyle style) const { return breakCounts_[std::size_t(style)]; }

  // The line LongestLineLength found, -1 while to be worked out (tests).
  int LongestLineIndex() const { return longestLineIndex_; }
  // Lengths from this many bytes on are kept beside the records; tests lower it.
  static void SetLengthAsideFrom(std::uint32_t bytes);
  // Loads from this size on are split into lines by two threads, a half each; tests lower it.
  static inline std::size_t parallelSplitFrom = std::size_t(64) << 20;
  // The room each half gets beyond its estimated lines, in percent; tests make it negative so
  // that a half runs out.
  static inline int splitRoomPercent = 8;

  TVelStringListNotify OnUpdateBegin;
  TVelStringListNotify OnUpdateEnd;
  TVelStringListLineEvent OnLineAdded;
  // A load's lines at once, after the last of them and still inside the load's update. When
  // set, a load calls it instead of OnLineAdded for each line: a large script's millions of
  // lines cost a listener one call.
  TVelStringListLinesEvent OnLinesLoaded;
  TVelStringListNotify OnListCleared;
  TVelStringListIndexEvent OnLineDeleted;
  TVelStringListLineEvent OnLineInserted;
  TVelStringListLineEvent OnLineReplaced;
  // Bytes [offset, offset + removed) of a line became `inserted` new ones; OnLineReplaced
  // follows.
  std::function<void(int index, std::size_t offset, std::size_t removed, std::size_t inserted)>
      OnLineEdited;
  // Before a change, while the lines still hold their old text.
  TVelStringListRangeEvent OnLinesChanging;

  // One watcher of the text beside the events (the recovery journal); nullptr for none.
  void SetObserver(TLineStoreObserver* observer) { observer_ = observer; }
  TLineStoreObserver* Observer() const { return observer_; }
  // While held, the observer hears of no end of changes: an owner's command (several updates)
  // reaches it as one.
  void HoldChanges() { ++held_; }
  void ReleaseChanges() {
    if (held_ > 0 && --held_ == 0 && observer_ && UpdateCount() == 0) observer_->ChangesEnded();
  }
  // The bytes of the last load, shared so that they can be copied aside while lines are
  // edited; lines that were never changed still show them. Null after a load of nothing.
  const std::shared_ptr<const char>& LoadBlock() const { return block_; }
  std::size_t LoadBlockSize() const { return block_ ? blockSize_ : 0; }

 protected:
  void SetUpdateState(bool updating) override;

 private:
  struct FreeDeleter {
    void operator()(void* p) const noexcept;
  };

  // The records form a gap buffer: physical slots [gapStart_, gapStart_ + gap) are unused,
  // so that repeated edits at one place move no other record.
  int Gap() const { return physCapacity_ - count_; }
  std::size_t Slot(int index) const {
    return std::size_t(index < gapStart_ ? index : index + Gap());
  }
  const TVelEditStringRec& Rec(int index) const { return recs_.get()[Slot(index)]; }
  TVelEditStringRec& Rec(int index) { return recs_.get()[Slot(index)]; }
  std::size_t LengthOf(const TVelEditStringRec& rec) const {
    const std::uint32_t stored = rec.StoredLength();
    return stored == TVelEditStringRec::kLengthAside ? lengthsAside_.at(rec.ref) : stored;
  }
  // Give the record its ref first: a length kept aside is filed under it.
  void SetLength(TVelEditStringRec& rec, std::size_t length);
  std::string_view TextOf(const TVelEditStringRec& rec) const {
    const std::size_t length = LengthOf(rec);
    if (length == 0) return {};
    if (rec.ref & TVelEditStringRec::kOwnedTag)
      return {texts_[rec.ref & ~TVelEditStringRec::kOwnedTag].get(), length};
    return {block_.get() + rec.ref, length};
  }

  void CheckIndex(int index, int limit) const;
  void MoveGap(int index);
  void Reserve(int needed);
  void Reallocate(int physical);
  void InsertRecord(int index, std::string_view text);
  std::uint32_t OwnText(std::string_view text, std::size_t room = 0);
  void ReleaseText(const TVelEditStringRec& rec) noexcept;
  void ReleaseAll() noexcept;
  void AppendLoaded(std::size_t offset, std::size_t length, TVelLineBreakStyle lineBreak);
  std::size_t AppendLines(std::size_t from, std::size_t to, int limit);
  struct TSplitPart;
  void SplitLoadBlock();
  // The break a line inserted at `index` takes.
  TVelLineBreakStyle NeighbourBreak(int index) const;
  // The cells of a line, with its tabs expanded; notes on the record when it holds none.
  int CellsOf(TVelEditStringRec& rec);
  // Forgets the longest line unless `index`, now `cells` long, is or beats it.
  void LineLengthChanged(int index, int cells, bool shorter);
  // Compares the pending line with the longest (before lines move, or when asked).
  void ResolvePendingLine() noexcept;
  // After a change to line `index` whose cells are not known.
  void LineCellsUnknown(int index) {
    if (longestLineIndex_ >= 0) pendingLine_ = index;
  }
  // Tells the observer that a change came outside any update.
  void ChangeOutsideUpdate() {
    if (observer_ && UpdateCount() == 0 && held_ == 0) observer_->ChangesEnded();
  }

  std::unique_ptr<TVelEditStringRec, FreeDeleter> recs_;
  std::unique_ptr<void*, FreeDeleter> objects_;  // allocated only once an object is stored
  int physCapacity_ = 0;
  int gapStart_ = 0;
  int count_ = 0;
  int capacity_ = 0;  // the Capacity the string-list interface shows

  std::shared_ptr<const char> block_;  // the bytes of the last load
  std::size_t blockSize_ = 0;
  TLineStoreObserver* observer_ = nullptr;
  int held_ = 0;
  std::vector<std::unique_ptr<char[]>> texts_;  // owned line texts
  std::vector<std::uint32_t> textRoom_;         // the bytes allocated for each of texts_
  std::vector<std::uint32_t> freeTexts_;        // reusable slots of texts_
  std::unordered_map<std::uint32_t, std::size_t> lengthsAside_;  // by ref

  int storeTabWidth_ = 8;
  TExpander tabExpander_;
  int longestLineIndex_ = -1;
  int longestLength_ = 0;  // the cells of longestLineIndex_ while it is known
  // A changed line whose cells are compared with the longest line's when next asked for, so
  // that a keystroke counts no cells of a long line; -1 for none.
  int pendingLine_ = -1;
  TVelLineBreakStyle lineBreakStyle_ = lbsLf;
  std::array<int, 3> breakCounts_{};
};

}  // namespace vel
