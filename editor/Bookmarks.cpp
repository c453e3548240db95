// The ten bookmarks: setting, toggling, clearing and jumping, and the commands that do it.
#include <algorithm>
#include <memory>

#include "editor/VelEditMarks.h"
#include "view/VelEdit.h"

namespace vel {
namespace {

bool IsBookmarkNumber(int number) {
  return number >= 0 && number < TCustomVelEdit::kBookmarkCount;
}

}  // namespace

TVelEditMark* TCustomVelEdit::Bookmark(int number) const {
  if (!IsBookmarkNumber(number)) return nullptr;
  TVelEditMark* mark = bookmarks_[std::size_t(number)];
  if (!mark) return nullptr;
  // A mark someone else took out of the list and destroyed is no bookmark any more.
  if (marks_->Contains(mark)) return mark;
  for (const auto& detached : detachedMarks_)
    if (detached.get() == mark) return mark;
  return nullptr;
}

void TCustomVelEdit::SetBookmark(int number, int column, int line) {
  if (!IsBookmarkNumber(number) || line < 1 || line > std::max(1, LineCount())) return;
  auto mark = std::make_unique<TVelEditMark>(this);
  mark->SetLine(line);
  mark->SetColumn(column);
  mark->SetImageIndex(number);
  mark->SetBookmarkIndex(number);
  mark->SetVisible(true);
  mark->SetUseInternalImage(bookMarkOptions_->BookmarkImages() == nullptr);
  if (OnPlaceBookmark) OnPlaceBookmark(*this, mark);
  if (!mark) return;
  ClearBookmark(number);
  bookmarks_[std::size_t(number)] = marks_->Add(std::move(mark));
}

void TCustomVelEdit::ClearBookmark(int number) {
  if (!Bookmark(number)) {
    if (IsBookmarkNumber(number)) bookmarks_[std::size_t(number)] = nullptr;
    return;
  }
  TVelEditMark*& slot = bookmarks_[std::size_t(number)];
  if (OnClearBookmark) OnClearBookmark(*this, slot);
  TVelEditMark* const mark = slot;
  slot = nullptr;
  if (!mark) return;
  std::unique_ptr<TVelEditMark> removed = marks_->Remove(mark);
  if (!removed) {
    auto it = std::find_if(detachedMarks_.begin(), detachedMarks_.end(),
                           [mark](const auto& detached) { return detached.get() == mark; });
    if (it != detachedMarks_.end()) {
      removed = std::move(*it);
      detachedMarks_.erase(it);
    }
  }
  // A handler may have pointed this slot at another bookmark's mark, which goes now.
  if (removed)
    for (TVelEditMark*& other : bookmarks_)
      if (other == mark) other = nullptr;
}

void TCustomVelEdit::GoToBookmark(int number) {
  const TVelEditMark* mark = Bookmark(number);
  if (!mark || mark->Line() > LineCount()) return;
  LockUpdates();
  try {
    PlaceCaret({mark->Column(), mark->Line()}, false);
    if (HasSelection()) {
      // Collapsed at the caret without a selection change being reported; the old
      // selection's lines are drawn again, and the primary selection is withdrawn.
      const int first = std::min(selectionBegin_.Line, selectionEnd_.Line);
      const int last = std::max(selectionBegin_.Line, selectionEnd_.Line);
      selectionBegin_ = selectionEnd_ = caretPos_;
      InvalidateTextLines(first, last);
      primarySelectionStale_ = true;
    }
    EnsureCaretVisible(true);
  } catch (...) {
    UnlockUpdates();
    throw;
  }
  UnlockUpdates();
}

void TCustomVelEdit::ExecuteBookmarkCommand(TVelEditorCommand command, void* data) {
  if (command >= ecGotoMarker0 && command <= ecGotoMarker9) {
    GoToBookmark(command - ecGotoMarker0);
    return;
  }
  const int number = command - ecSetMarker0;
  // The caret where the key was pressed, when the key lookup captured it.
  const TextPoint at = data ? *static_cast<const TextPoint*>(data) : caretPos_;
  if (const TVelEditMark* mark = Bookmark(number)) {
    const int line = mark->Line();
    ClearBookmark(number);
    if (line == at.Line) return;  // toggled off
  }
  SetBookmark(number, at.Char, at.Line);
}

}  // namespace vel
