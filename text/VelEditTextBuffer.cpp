#include "text/VelEditTextBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <thread>

#include "platform/Stream.h"
#include "text/CodePage.h"
#include "text/LineBreaks.h"
#include "text/VelEditFiler.h"
#include "text/VelEditMiscProcs.h"

namespace vel {

namespace {

// The Capacity rule of the string-list interface: by 16 while small, then by a quarter.
int GrownCapacity(int capacity) {
  return capacity <= 64 ? capacity + 16 : int(std::min<long long>(INT_MAX, capacity + capacity / 4LL));
}

std::uint32_t gLengthAsideFrom = TVelEditStringRec::kLengthAside;

// Offsets into the load block must leave the tag bit free; lines further out are copied.
constexpr std::size_t kMaxBlockOffset = TVelEditStringRec::kOwnedTag;

void* Allocate(void* old, std::size_t bytes) {
  void* p = std::realloc(old, bytes);
  if (!p) throw std::bad_alloc();
  return p;
}

// Large blocks (the load block, the record array of a large text) ask for huge pages where
// the kernel offers them: a page fault per 2 MB instead of one per 4 KB is most of the cost
// of reading a large file.
void AdviseHugePages(void* p, std::size_t size) {
  if (size < (std::size_t(8) << 20)) return;
  static const std::uintptr_t pageSize = std::uintptr_t(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(p) & ~(pageSize - 1);
  ::madvise(reinterpret_cast<void*>(start), reinterpret_cast<std::uintptr_t>(p) + size - start,
            MADV_HUGEPAGE);
}

char* AllocateBlock(std::size_t size) {
  void* p = std::malloc(size);
  if (!p) throw std::bad_alloc();
  AdviseHugePages(p, size);
  return static_cast<char*>(p);
}

// The display length of an expanded line: bytes, except in UTF-8 where it is cells.
int DisplayCells(std::string_view expanded) {
  const TCodePage& cp = ActiveCodePage();
  if (cp.GetKind() == TCodePage::Kind::Utf8) return cp.TextCells(expanded);
  return expanded.size() > std::size_t(INT_MAX) ? INT_MAX : int(expanded.size());
}

}  // namespace

void TVelEditStringList::FreeDeleter::operator()(void* p) const noexcept { std::free(p); }

void TVelEditStringList::SetLengthAsideFrom(std::uint32_t bytes) {
  gLengthAsideFrom = std::clamp<std::uint32_t>(bytes, 1, TVelEditStringRec::kLengthAside);
}

void TVelEditStringList::SetLength(TVelEditStringRec& rec, std::size_t length) {
  const bool wasAside = rec.StoredLength() == TVelEditStringRec::kLengthAside;
  rec.bits &= ~TVelEditStringRec::kLengthAside;
  if (length >= gLengthAsideFrom) {
    lengthsAside_[rec.ref] = length;
    rec.bits |= TVelEditStringRec::kLengthAside;
  } else {
    if (wasAside) lengthsAside_.erase(rec.ref);
    rec.bits |= std::uint32_t(length);
  }
}

TVelEditStringList::TVelEditStringList() : tabExpander_(ChooseTabExpander(storeTabWidth_)) {}

TVelEditStringList::~TVelEditStringList() = default;

void TVelEditStringList::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit)
    throw EVelEditStringList(FormatMessage("Invalid stringlist index %d", index));
}

void TVelEditStringList::SetUpdateState(bool updating) {
  if (updating) {
    if (OnUpdateBegin) OnUpdateBegin(*this);
  } else {
    if (observer_ && held_ == 0) observer_->ChangesEnded();
    if (OnUpdateEnd) OnUpdateEnd(*this);
  }
}

// --- the record array ---

void TVelEditStringList::MoveGap(int index) {
  const int gap = Gap();
  if (gap > 0 && index != gapStart_) {
    TVelEditStringRec* recs = recs_.get();
    void** objects = objects_.get();
    if (index < gapStart_) {
      std::size_t n = std::size_t(gapStart_ - index);
      std::memmove(recs + index + gap, recs + index, n * sizeof *recs);
      if (objects) std::memmove(objects + index + gap, objects + index, n * sizeof *objects);
    } else {
      std::size_t n = std::size_t(index - gapStart_);
      std::memmove(recs + gapStart_, recs + gapStart_ + gap, n * sizeof *recs);
      if (objects)
        std::memmove(objects + gapStart_, objects + gapStart_ + gap, n * sizeof *objects);
    }
  }
  gapStart_ = index;
}

// Sets the physical size; the gap ends up at the end of the lines.
void TVelEditStringList::Reallocate(int physical) {
  MoveGap(count_);
  if (physical == 0) {
    recs_.reset();
    objects_.reset();
  } else {
    const std::size_t bytes = std::size_t(physical) * sizeof(TVelEditStringRec);
    recs_.reset(static_cast<TVelEditStringRec*>(Allocate(recs_.release(), bytes)));
    if (physical > physCapacity_) AdviseHugePages(recs_.get(), bytes);
    if (objects_) {
      objects_.reset(
          static_cast<void**>(Allocate(objects_.release(), std::size_t(physical) * sizeof(void*))));
      if (physical > physCapacity_)
        std::memset(objects_.get() + physCapacity_, 0,
                    std::size_t(physical - physCapacity_) * sizeof(void*));
    }
  }
  physCapacity_ = physical;
}

// Room for `needed` records, growing geometrically so that edits stay amortised O(1).
void TVelEditStringList::Reserve(int needed) {
  if (needed <= physCapacity_) return;
  long long grown = physCapacity_ + physCapacity_ / 2 + 16;
  Reallocate(int(std::min<long long>(INT_MAX, std::max<long long>(grown, needed))));
}

std::uint32_t TVelEditStringList::OwnText(std::string_view text, std::size_t room) {
  if (text.empty() && room == 0) return 0;
  room = std::max(room, text.size());
  if (room > UINT32_MAX) throw std::bad_alloc();
  auto bytes = std::make_unique_for_overwrite<char[]>(room);
  if (!text.empty()) std::memcpy(bytes.get(), text.data(), text.size());
  std::uint32_t slot;
  if (!freeTexts_.empty()) {
    slot = freeTexts_.back();
    freeTexts_.pop_back();
    texts_[slot] = std::move(bytes);
    textRoom_[slot] = std::uint32_t(room);
  } else {
    if (texts_.size() >= TVelEditStringRec::kOwnedTag) throw std::bad_alloc();
    if (texts_.size() == texts_.capacity()) {
      // Releasing must not allocate: the free list always has room for every slot.
      texts_.reserve(texts_.size() + texts_.size() / 2 + 16);
      textRoom_.reserve(texts_.capacity());
      freeTexts_.reserve(texts_.capacity());
    }
    slot = std::uint32_t(texts_.size());
    textRoom_.push_back(std::uint32_t(room));
    texts_.push_back(std::move(bytes));
  }
  return slot | TVelEditStringRec::kOwnedTag;
}

void TVelEditStringList::ReleaseText(const TVelEditStringRec& rec) noexcept {
  if (rec.StoredLength() == TVelEditStringRec::kLengthAside) lengthsAside_.erase(rec.ref);
  if (rec.StoredLength() == 0 || !(rec.ref & TVelEditStringRec::kOwnedTag)) return;
  std::uint32_t slot = rec.ref & ~TVelEditStringRec::kOwnedTag;
  texts_[slot].reset();
  freeTexts_.push_back(slot);
}

void TVelEditStringList::ReleaseAll() noexcept {
  recs_.reset();
  objects_.reset();
  physCapacity_ = gapStart_ = count_ = 0;
  breakCounts_ = {};
  block_.reset();
  std::vector<std::unique_ptr<char[]>>().swap(texts_);
  std::vector<std::uint32_t>().swap(textRoom_);
  std::vector<std::uint32_t>().swap(freeTexts_);
  lengthsAside_.clear();
  pendingLine_ = -1;
}

TVelLineBreakStyle TVelEditStringList::NeighbourBreak(int index) const {
  if (index > 0 && index <= count_) return Rec(index - 1).Break();
  if (count_ > 0) return Rec(0).Break();
  return lineBreakStyle_;
}

void TVelEditStringList::SetLineBreak(int index, TVelLineBreakStyle style) {
  CheckIndex(index, count_);
  TVelEditStringRec& rec = Rec(index);
  --breakCounts_[std::size_t(rec.Break())];
  ++breakCounts_[std::size_t(style)];
  const bool changed = rec.Break() != style;
  rec.SetBreak(style);
  if (index == 0) lineBreakStyle_ = style;
  if (changed && observer_) {
    observer_->BreaksChanged(index, 1);
    ChangeOutsideUpdate();
  }
}

void TVelEditStringList::SetLineBreakStyle(TVelLineBreakStyle style) {
  lineBreakStyle_ = style;
  for (int i = 0; i < count_; ++i) Rec(i).SetBreak(style);
  breakCounts_ = {};
  breakCounts_[std::size_t(style)] = count_;
  if (observer_ && count_ > 0) {
    observer_->BreaksChanged(0, count_);
    ChangeOutsideUpdate();
  }
}

void TVelEditStringList::InsertRecord(int index, std::string_view text) {
  const TVelLineBreakStyle lineBreak = NeighbourBreak(index);
  ResolvePendingLine();
  // Allocate first, so that running out of memory leaves the store as it was.
  int capacity = count_ == capacity_ ? GrownCapacity(capacity_) : capacity_;
  if (count_ == INT_MAX) throw std::bad_alloc();
  Reserve(count_ + 1);
  std::uint32_t ref = OwnText(text);
  MoveGap(index);
  TVelEditStringRec& rec = recs_.get()[index];
  rec.ref = ref;
  rec.bits = 0;
  rec.SetBreak(lineBreak);
  SetLength(rec, text.size());
  ++breakCounts_[std::size_t(lineBreak)];
  if (objects_) objects_.get()[index] = nullptr;
  ++gapStart_;
  ++count_;
  capacity_ = capacity;
  if (longestLineIndex_ >= index) ++longestLineIndex_;
  LineCellsUnknown(index);
}

// --- the string-list interface ---

void TVelEditStringList::Put(int index, std::string_view text) {
  if (index == count_) {
    Add(text);
    return;
  }
  CheckIndex(index, count_);
  TUpdateGuard guard(*this);
  if (OnLinesChanging) OnLinesChanging(index, 1, false);
  if (observer_) observer_->LineReplacing(index);
  if (pendingLine_ != index) ResolvePendingLine();
  std::uint32_t ref = OwnText(text);  // before releasing: `text` may be this very line
  TVelEditStringRec& rec = Rec(index);
  ReleaseText(rec);
  rec.bits &= ~TVelEditStringRec::kLengthAside;  // its entry aside went with the old text
  rec.ref = ref;
  rec.SetNoTabs(false);
  SetLength(rec, text.size());
  LineCellsUnknown(index);
  if (observer_) observer_->LineReplaced(index);
  if (OnLineReplaced) OnLineReplaced(index, Get(index));
}

void TVelEditStringList::EditLine(int index, std::size_t offset, std::size_t removed,
                                  std::string_view text) {
  CheckIndex(index, count_);
  TVelEditStringRec& rec = Rec(index);
  const std::size_t length = LengthOf(rec);
  offset = std::min(offset, length);
  removed = std::min(removed, length - offset);
  const std::size_t newLength = length - removed + text.size();
  if (newLength > UINT32_MAX) throw std::bad_alloc();
  if (newLength >= gLengthAsideFrom) lengthsAside_.reserve(lengthsAside_.size() + 1);
  TUpdateGuard guard(*this);
  if (OnLinesChanging) OnLinesChanging(index, 1, false);
  if (pendingLine_ != index) ResolvePendingLine();
  // The longest line follows the change at once when neither the line nor the change holds a
  // tab: the longest by the cells the change made or took, another line when it has no more
  // bytes than the longest has cells (a line's cells never outnumber its bytes). Otherwise
  // the line's cells are counted when next asked for.
  const std::string_view old = TextOf(rec);
  const bool noTabs = rec.NoTabs() && text.find('\t') == std::string_view::npos;
  int cells = -1;
  bool shorter = false;
  bool unknown = false;
  if (longestLineIndex_ >= 0 && pendingLine_ != index) {
    if (noTabs && index == longestLineIndex_) {
      const int goneCells = DisplayCells(old.substr(offset, removed));
      const int newCells = DisplayCells(text);
      cells = longestLength_ - goneCells + newCells;
      shorter = goneCells > newCells;
    } else if (!noTabs || newLength > std::size_t(longestLength_)) {
      unknown = true;
    }
  }
  const bool owned = length > 0 && (rec.ref & TVelEditStringRec::kOwnedTag);
  const std::uint32_t slot = rec.ref & ~TVelEditStringRec::kOwnedTag;
  if (owned && newLength > 0 && newLength <= textRoom_[slot]) {
    char* bytes = texts_[slot].get();
    std::memmove(bytes + offset + text.size(), bytes + offset + removed,
                 length - offset - removed);
    if (!text.empty()) std::memcpy(bytes + offset, text.data(), text.size());
  } else if (newLength > 0) {
    // A line edited in place gets room to grow, so the next keystroke copies nothing.
    const std::size_t room = std::min<std::size_t>(UINT32_MAX, newLength + newLength / 8 + 16);
    std::string_view head = old.substr(0, offset);
    std::string_view tail = old.substr(offset + removed);
    const std::uint32_t ref = OwnText(head, room);
    char* bytes = texts_[ref & ~TVelEditStringRec::kOwnedTag].get();
    if (!text.empty()) std::memcpy(bytes + offset, text.data(), text.size());
    if (!tail.empty()) std::memcpy(bytes + offset + text.size(), tail.data(), tail.size());
    ReleaseText(rec);
    rec.bits &= ~TVelEditStringRec::kLengthAside;
    rec.ref = ref;
  } else {
    ReleaseText(rec);
    rec.bits &= ~TVelEditStringRec::kLengthAside;
    rec.ref = 0;
  }
  SetLength(rec, newLength);
  rec.SetNoTabs(noTabs);
  if (cells >= 0)
    LineLengthChanged(index, cells, shorter);
  else if (unknown)
    LineCellsUnknown(index);
  if (observer_) observer_->LineEdited(index, offset, removed, text.size());
  if (OnLineEdited) OnLineEdited(index, offset, removed, text.size());
  if (OnLineReplaced) OnLineReplaced(index, Get(index));
}

void* TVelEditStringList::GetObject(int index) const {
  if (index < 0 || index >= count_ || !objects_) return nullptr;
  return objects_.get()[Slot(index)];
}

void TVelEditStringList::PutObject(int index, void* object) {
  CheckIndex(index, count_);
  TUpdateGuard guard(*this);
  if (!objects_) {
    if (!object) return;
    objects_.reset(static_cast<void**>(std::calloc(std::size_t(physCapacity_), sizeof(void*))));
    if (!objects_) throw std::bad_alloc();
  }
  objects_.get()[Slot(index)] = object;
}

void TVelEditStringList::SetCapacity(int value) {
  // Never below Count: records beyond the capacity are not lines, so lines cannot go there.
  value = std::max(value, count_);
  if (value == capacity_) return;
  Reallocate(value);
  capacity_ = value;
}

int TVelEditStringList::Add(std::string_view text) {
  TUpdateGuard guard(*this);
  int index = count_;
  InsertRecord(index, text);
  if (observer_) observer_->LinesInserted(index, 1);
  if (OnLineAdded) OnLineAdded(index, Get(index));
  return index;
}

void TVelEditStringList::Insert(int index, std::string_view text) {
  CheckIndex(index, count_ + 1);
  TUpdateGuard guard(*this);
  InsertRecord(index, text);
  if (observer_) observer_->LinesInserted(index, 1);
  if (OnLineInserted) OnLineInserted(index, Get(index));
}

void TVelEditStringList::Delete(int index) {
  CheckIndex(index, count_);
  RemoveLines(index, 1);
}

void TVelEditStringList::Exchange(int index1, int index2) {
  CheckIndex(index1, count_);
  CheckIndex(index2, count_);
  TUpdateGuard guard(*this);
  ResolvePendingLine();
  if (observer_ && index1 != index2)
    observer_->BreaksChanged(std::min(index1, index2), std::abs(index1 - index2) + 1);
  std::swap(Rec(index1), Rec(index2));
  if (objects_) std::swap(objects_.get()[Slot(index1)], objects_.get()[Slot(index2)]);
  if (longestLineIndex_ == index1)
    longestLineIndex_ = index2;
  else if (longestLineIndex_ == index2)
    longestLineIndex_ = index1;
}

void TVelEditStringList::Clear() {
  if (count_ > 0) {
    TUpdateGuard guard(*this);
    if (OnLinesChanging) OnLinesChanging(0, count_, true);
    if (observer_) observer_->LinesRemoving(0, count_);
    ReleaseAll();
    capacity_ = 0;
    longestLineIndex_ = -1;
    if (OnListCleared) OnListCleared(*this);
  }
  longestLineIndex_ = -1;
}

// --- blocks of lines ---

void TVelEditStringList::RemoveLines(int index, int numLines) {
  if (numLines <= 0) return;
  CheckIndex(index, count_);
  TUpdateGuard guard(*this);
  numLines = std::min(numLines, count_ - index);
  ResolvePendingLine();
  if (OnLinesChanging) OnLinesChanging(index, numLines, true);
  if (observer_) observer_->LinesRemoving(index, numLines);
  // With the gap at `index`, the lines to remove follow it; they simply join it.
  MoveGap(index);
  const TVelEditStringRec* first = recs_.get() + index + Gap();
  for (int i = 0; i < numLines; ++i) {
    ReleaseText(first[i]);
    --breakCounts_[std::size_t(first[i].Break())];
  }
  count_ -= numLines;
  if (count_ == 0) {
    // No line refers to the loaded bytes or the owned texts any more.
    block_.reset();
    texts_.clear();
    textRoom_.clear();
    freeTexts_.clear();
    lengthsAside_.clear();
  }
  if (longestLineIndex_ >= index + numLines)
    longestLineIndex_ -= numLines;
  else if (longestLineIndex_ >= index)
    longestLineIndex_ = -1;
  if (OnLineDeleted) OnLineDeleted(index);
}

void TVelEditStringList::InsertEmptyLines(int index, int numLines) {
  if (numLines <= 0) return;
  CheckIndex(index, count_ + 1);
  if (numLines > INT_MAX - count_) throw std::bad_alloc();
  TUpdateGuard guard(*this);
  const TVelLineBreakStyle lineBreak = NeighbourBreak(index);
  ResolvePendingLine();
  Reserve(count_ + numLines);
  MoveGap(index);
  std::memset(recs_.get() + index, 0, std::size_t(numLines) * sizeof(TVelEditStringRec));
  for (int i = 0; i < numLines; ++i) {
    recs_.get()[index + i].SetBreak(lineBreak);
    recs_.get()[index + i].SetNoTabs(true);
  }
  breakCounts_[std::size_t(lineBreak)] += numLines;
  if (objects_) std::memset(objects_.get() + index, 0, std::size_t(numLines) * sizeof(void*));
  gapStart_ += numLines;
  count_ += numLines;
  capacity_ = count_;
  if (longestLineIndex_ >= index) longestLineIndex_ += numLines;
  if (observer_) observer_->LinesInserted(index, numLines);
  if (OnLineAdded) OnLineAdded(index, {});
}

// --- tabs and the longest line ---

int TVelEditStringList::CellsOf(TVelEditStringRec& rec) {
  const std::string_view text = TextOf(rec);
  if (rec.NoTabs() || text.find('\t') == std::string_view::npos) {
    rec.SetNoTabs(true);
    return DisplayCells(text);
  }
  bool tabsFound = false;
  return DisplayCells(tabExpander_(text, storeTabWidth_, tabsFound));
}

void TVelEditStringList::LineLengthChanged(int index, int cells, bool shorter) {
  if (longestLineIndex_ < 0) return;
  if (index == longestLineIndex_) {
    if (shorter || cells < longestLength_)
      longestLineIndex_ = -1;
    else
      longestLength_ = cells;
  } else if (cells > longestLength_) {
    longestLineIndex_ = index;
    longestLength_ = cells;
  }
}

std::string TVelEditStringList::ExpandedLine(int index) {
  if (index < 0 || index >= count_) return {};
  TVelEditStringRec& rec = Rec(index);
  const std::string_view text = TextOf(rec);
  if (rec.NoTabs()) return std::string(text);
  if (text.find('\t') == std::string_view::npos) {
    rec.SetNoTabs(true);
    return std::string(text);
  }
  bool tabsFound = false;
  return tabExpander_(text, storeTabWidth_, tabsFound);
}

int TVelEditStringList::LongestLineLength() {
  ResolvePendingLine();
  if (longestLineIndex_ < 0) {
    pendingLine_ = -1;
    int longest = -1, longestLength = 0;
    for (int i = 0; i < count_; ++i) {
      const int cells = CellsOf(Rec(i));
      if (cells > longestLength || longest < 0) {
        longestLength = cells;
        longest = i;
      }
    }
    longestLength_ = longestLength;
    longestLineIndex_ = longest;
  }
  return longestLineIndex_ >= 0 ? longestLength_ : 0;
}

void TVelEditStringList::ResolvePendingLine() noexcept {
  if (pendingLine_ < 0) return;
  const int line = pendingLine_;
  pendingLine_ = -1;
  if (longestLineIndex_ < 0) return;
  try {
    LineLengthChanged(line, CellsOf(Rec(line)), false);
  } catch (...) {
    longestLineIndex_ = -1;  // out of memory expanding its tabs: worked out again later
  }
}

void TVelEditStringList::SetStoreTabWidth(int width) {
  if (width == storeTabWidth_) return;
  storeTabWidth_ = width;
  tabExpander_ = ChooseTabExpander(width);
  longestLineIndex_ = -1;
  pendingLine_ = -1;
}

// --- files ---

void TVelEditStringList::LoadFromFile(const std::string& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

// Appends a line that refers into the load block; the store is inside the load's update.
inline void TVelEditStringList::AppendLoaded(std::size_t offset, std::size_t length,
                                             TVelLineBreakStyle lineBreak) {
  if (count_ == physCapacity_) {
    if (count_ == INT_MAX) throw std::bad_alloc();
    // Doubling: realloc of a large block remaps pages instead of copying them.
    Reallocate(int(std::min<long long>(INT_MAX, std::max<long long>(1024, 2LL * physCapacity_))));
  }
  if (length > UINT32_MAX) throw std::bad_alloc();
  std::uint32_t ref =
      offset < kMaxBlockOffset ? std::uint32_t(offset) : OwnText({block_.get() + offset, length});
  TVelEditStringRec& rec = recs_.get()[count_];
  rec.ref = length == 0 ? 0 : ref;
  rec.bits = 0;
  rec.SetBreak(lineBreak);
  SetLength(rec, length);
  ++breakCounts_[std::size_t(lineBreak)];
  if (objects_) objects_.get()[count_] = nullptr;
  if (count_ == capacity_) capacity_ = GrownCapacity(capacity_);
  ++count_;
  gapStart_ = count_;
}

// Appends the lines of load block bytes [from, to), where `to` follows a break or is the
// block's end, until `limit` lines are stored. Returns where it stopped.
std::size_t TVelEditStringList::AppendLines(std::size_t from, std::size_t to, int limit) {
  if (from >= to) return from;
  MoveGap(count_);
  const char* b = block_.get();
  const bool perLine = OnLineAdded && !OnLinesLoaded;
  TLineBreaks breaks(b, from, to);
  std::size_t p = from;
  while (p < to && count_ < limit) {
    const TLineBreaks::TLine line = breaks.LineFrom(p);
    TVelLineBreakStyle lineBreak;
    if (line.next == line.end) {
      // The last line ends without a break: it takes the one before it.
      lineBreak = count_ > 0 ? Rec(count_ - 1).Break() : lbsLf;
    } else {
      lineBreak = line.next - line.end == 2 ? lbsCrLf : b[line.end] == '\n' ? lbsLf : lbsCr;
      if (count_ == 0) lineBreakStyle_ = lineBreak;  // the first line's break
    }
    const int index = count_;
    AppendLoaded(p, line.end - p, lineBreak);
    if (perLine) OnLineAdded(index, TextOf(recs_.get()[index]));
    p = line.next;
  }
  return p;
}

namespace {

// The lines in bytes [from, to) of `b`, counted in full when they are few, else estimated
// from samples spread over them.
std::size_t EstimatedLines(const char* b, std::size_t from, std::size_t to) {
  constexpr std::size_t kSamples = 64;
  constexpr std::size_t kWindow = std::size_t(16) << 10;
  auto count = [b](std::size_t start, std::size_t end) {
    std::size_t lines = 0;
    TLineBreaks breaks(b, start, end);
    for (std::size_t p = start; p < end; p = breaks.LineFrom(p).next) ++lines;
    return lines;
  };
  const std::size_t span = to - from;
  if (span <= kSamples * kWindow) return count(from, to);
  std::size_t lines = 0;
  for (std::size_t i = 0; i < kSamples; ++i) {
    const std::size_t start = from + span / kSamples * i;
    lines += count(start, start + kWindow);
  }
  return std::size_t(double(lines) * double(span) / double(kSamples * kWindow)) + 1;
}

}  // namespace

// The lines of the second half of a large load block, split on a thread of their own into
// room of the store's records. Only lines a record holds alone are taken (near enough to the
// block's start, a length below the limit); the store goes on from `stop` itself.
struct TVelEditStringList::TSplitPart {
  TVelEditStringRec* recs = nullptr;
  std::size_t room = 0;
  std::size_t count = 0;
  std::array<int, 3> breakCounts{};
  std::size_t stop = 0;

  // Splits bytes [from, to) of `b`, whose last line break before `from` is `before`.
  void Split(const char* b, std::size_t from, std::size_t to, TVelLineBreakStyle before) noexcept {
    stop = from;
    TVelLineBreakStyle previous = before;
    TLineBreaks breaks(b, from, to);
    for (std::size_t p = from; p < to && count < room;) {
      const TLineBreaks::TLine line = breaks.LineFrom(p);
      const std::size_t length = line.end - p;
      if (p >= kMaxBlockOffset || length >= gLengthAsideFrom) return;
      if (line.next != line.end)
        previous = line.next - line.end == 2 ? lbsCrLf : b[line.end] == '\n' ? lbsLf : lbsCr;
      TVelEditStringRec& rec = recs[count++];
      rec.ref = length == 0 ? 0 : std::uint32_t(p);
      rec.bits = std::uint32_t(length);
      rec.SetBreak(previous);
      ++breakCounts[std::size_t(previous)];
      p = stop = line.next;
    }
  }
};

// Two threads split a large block, a half each, unless each line must be announced as it
// comes. The records are allocated once for both, the second half's after room for the
// first's, and the room between them left as the records' gap: no record is copied. A half
// that runs out of room is finished by this thread (the first copies the second's records
// aside to go on over their room).
void TVelEditStringList::SplitLoadBlock() {
  const char* b = block_.get();
  const std::size_t size = blockSize_;
  std::size_t middle = size;
  if (size >= parallelSplitFrom && !(OnLineAdded && !OnLinesLoaded)) {
    TLineBreaks breaks(b, size / 2, size);
    middle = breaks.LineFrom(size / 2).next;  // the second half starts after a break
  }
  auto room = [](std::size_t lines) {
    const long long extra =
        static_cast<long long>(lines) * std::clamp(splitRoomPercent, -100, 100) / 100;
    return std::size_t(std::max(1LL, static_cast<long long>(lines) + extra + 1));
  };
  const std::size_t firstRoom = middle < size ? room(EstimatedLines(b, 0, middle)) : 0;
  const std::size_t secondRoom = middle < size ? room(EstimatedLines(b, middle, size)) : 0;
  std::thread second;
  if (middle < size && firstRoom + secondRoom <= std::size_t(INT_MAX)) {
    Reallocate(int(firstRoom + secondRoom));
  } else {
    middle = size;
  }
  TSplitPart part;
  if (middle < size) {
    part.recs = recs_.get() + firstRoom;
    part.room = secondRoom;
    // The break that ends the first half: a second half without any takes it.
    const TVelLineBreakStyle before =
        b[middle - 1] == '\r' ? lbsCr : middle >= 2 && b[middle - 2] == '\r' ? lbsCrLf : lbsLf;
    try {
      second = std::thread([&part, b, middle, size, before] { part.Split(b, middle, size, before); });
    } catch (const std::exception&) {
      middle = size;  // no thread: this one splits it all
    }
  }
  struct TJoin {
    std::thread& thread;
    ~TJoin() {
      if (thread.joinable()) thread.join();
    }
  } join{second};
  std::size_t stop = AppendLines(0, middle, second.joinable() ? int(firstRoom) : INT_MAX);
  auto countPart = [this, &part](std::size_t lines) {
    for (std::size_t i = 0; i < breakCounts_.size(); ++i) breakCounts_[i] += part.breakCounts[i];
    count_ += int(lines);
    while (capacity_ < count_) capacity_ = GrownCapacity(capacity_);
  };
  if (second.joinable()) {
    second.join();
    if (stop < middle) {
      // The first half ran out of room: the second half's records wait aside while it goes on
      // over their room, then follow it. Without memory for that they are split again.
      std::unique_ptr<TVelEditStringRec, FreeDeleter> aside(
          static_cast<TVelEditStringRec*>(std::malloc(part.count * sizeof(TVelEditStringRec))));
      const std::size_t kept = aside ? part.count : 0;
      if (kept > 0) std::memcpy(aside.get(), part.recs, kept * sizeof(TVelEditStringRec));
      if (AppendLines(stop, middle, INT_MAX) < middle ||
          kept > std::size_t(INT_MAX - count_))
        throw std::bad_alloc();
      stop = middle;
      if (kept > 0) {
        Reserve(count_ + int(kept));
        std::memcpy(recs_.get() + count_, aside.get(), kept * sizeof(TVelEditStringRec));
        countPart(kept);
        gapStart_ = count_;
        stop = part.stop;
      }
    } else {
      // The second half's records follow the gap up to the records' end.
      const std::size_t end = firstRoom + part.count;
      if (void* fitted = std::realloc(recs_.get(), end * sizeof(TVelEditStringRec))) {
        recs_.release();
        recs_.reset(static_cast<TVelEditStringRec*>(fitted));
        physCapacity_ = int(end);
      } else {
        std::memmove(recs_.get() + physCapacity_ - part.count, recs_.get() + firstRoom,
                     part.count * sizeof(TVelEditStringRec));
      }
      gapStart_ = count_;
      countPart(part.count);
      stop = part.stop;
    }
  }
  // More lines than records can count: the load is refused, never cut short.
  if (AppendLines(stop, size, INT_MAX) < size) throw std::bad_alloc();
  // Give back what the doubling left over, and a gap far larger than an estimate's error.
  if (Gap() > count_ / 8 + 4096) MoveGap(count_);
  if (gapStart_ == count_ && physCapacity_ > count_) Reallocate(count_);
}

void TVelEditStringList::LoadFromStream(TStream& stream) {
  {
    TUpdateGuard guard(*this);
    std::int64_t size64 = stream.Size();
    if (size64 < 0 || std::uint64_t(size64) >= SIZE_MAX) throw std::bad_alloc();
    const std::size_t size = std::size_t(size64);
    stream.SetPosition(0);
    std::unique_ptr<char, FreeDeleter> block;
    if (size > 0) {
      block.reset(AllocateBlock(size));
      stream.ReadBuffer(block.get(), size);
    }

    Clear();
    ReleaseAll();  // also when the store had no lines: the old block goes
    block_ = std::move(block);
    blockSize_ = size;
    longestLineIndex_ = -1;
    lineBreakStyle_ = lbsLf;  // a text without a break takes Linux's
    // Each line arrives as an Add would bring it: inside an update of its own within the load's.
    TUpdateGuard perLine(*this);
    SplitLoadBlock();
    if (OnLinesLoaded && count_ > 0) OnLinesLoaded(0, count_);
    if (observer_ && count_ > 0) observer_->LinesInserted(0, count_);
  }
}

void TVelEditStringList::AdoptLoad(TVelEditStringList& loaded) {
  if (&loaded == this) return;
  TUpdateGuard guard(*this);
  const bool oneByOne = OnLineAdded && !OnLinesLoaded;
  if (oneByOne) loaded.MoveGap(loaded.count_);
  Clear();
  ReleaseAll();
  recs_ = std::move(loaded.recs_);
  physCapacity_ = loaded.physCapacity_;
  block_ = std::move(loaded.block_);
  blockSize_ = loaded.blockSize_;
  texts_ = std::move(loaded.texts_);
  textRoom_ = std::move(loaded.textRoom_);
  lengthsAside_ = std::move(loaded.lengthsAside_);
  freeTexts_ = std::move(loaded.freeTexts_);
  lineBreakStyle_ = loaded.lineBreakStyle_;
  longestLineIndex_ = -1;
  const int lines = loaded.count_;
  const int gapStart = loaded.gapStart_;
  const std::array<int, 3> breakCounts = loaded.breakCounts_;
  loaded.ReleaseAll();
  loaded.capacity_ = 0;
  loaded.longestLineIndex_ = -1;
  // Listeners see what LoadFromStream shows them: the lines inside an update of their own
  // within the load's, at once or (OnLineAdded alone) one at a time.
  TUpdateGuard perLine(*this);
  if (oneByOne) {
    for (int index = 0; index < lines; ++index) {
      const TVelEditStringRec& rec = recs_.get()[index];
      ++breakCounts_[std::size_t(rec.Break())];
      if (count_ == capacity_) capacity_ = GrownCapacity(capacity_);
      count_ = gapStart_ = index + 1;
      OnLineAdded(index, TextOf(rec));
    }
  } else {
    breakCounts_ = breakCounts;
    while (capacity_ < lines) capacity_ = GrownCapacity(capacity_);
    count_ = lines;
    gapStart_ = gapStart;
    if (OnLinesLoaded && count_ > 0) OnLinesLoaded(0, count_);
  }
  if (observer_ && count_ > 0) observer_->LinesInserted(0, count_);
}

void TVelEditStringList::SaveToFile(const std::string& fileName) {
  TVelEditFileWriter writer(fileName);
  for (int i = 0; i < count_; ++i) writer.PutLine(Get(i), Rec(i).Break());
  writer.Finish();
}

std::string TVelEditStringList::SavedText() const {
  std::size_t total = 0;
  for (int i = 0; i < count_; ++i) {
    const TVelEditStringRec& rec = Rec(i);
    total += LengthOf(rec) + (rec.Break() == lbsCrLf ? 2 : 1);
  }
  std::string text;
  text.reserve(total);
  for (int i = 0; i < count_; ++i) {
    text.append(Get(i));
    const TVelLineBreakStyle lineBreak = Rec(i).Break();
    if (lineBreak != lbsLf) text += '\r';
    if (lineBreak != lbsCr) text += '\n';
  }
  return text;
}

void TVelEditStringList::SaveToStream(TStream& stream) {
  const std::string text = SavedText();
  if (!text.empty()) stream.WriteBuffer(text.data(), text.size());
}

}  // namespace vel
