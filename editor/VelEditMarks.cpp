/*
 * Keeps gutter marks and their editor in step: changing the line, image or visibility of a shown
 * mark repaints the gutter lines concerned, and the list owns its marks and reports additions and
 * removals through OnChange. A mark holds a plain pointer to its editor and a weak token from that
 * editor's list, so the token must be tested before the pointer is used. The setters test only the
 * token, while OwnerEditor also requires the mark to be in the list.
 */
#include "editor/VelEditMarks.h"

#include <algorithm>

#include "view/VelEdit.h"

namespace vel {

TVelEditMark::TVelEditMark(TCustomVelEdit* owner) : owner_(owner) {
  if (owner_) ownerList_ = owner_->Marks().LifeToken();
}

TCustomVelEdit* TVelEditMark::LiveOwner() const {
  return owner_ && !ownerList_.expired() ? owner_ : nullptr;
}

TCustomVelEdit* TVelEditMark::OwnerEditor() {
  // The expired test comes first because the pointer may dangle once the list is gone. A mark
  // asked before it is added fails the membership test and loses its owner for good, so its
  // setters stop repainting.
  if (owner_ && (ownerList_.expired() || !owner_->Marks().Contains(this))) {
    owner_ = nullptr;
    ownerList_.reset();
  }
  return owner_;
}

void TVelEditMark::InvalidateLine(int line) const {
  if (TCustomVelEdit* owner = LiveOwner()) owner->InvalidateGutterLines(line, line);
}

void TVelEditMark::SetColumn(int value) { column_ = value; }

void TVelEditMark::SetImageIndex(int value) {
  imageIndex_ = value;
  if (visible_) InvalidateLine(line_);
}

void TVelEditMark::SetLine(int value) {
  if (visible_ && LiveOwner()) {
    if (line_ > 0) InvalidateLine(line_);
    line_ = value;
    InvalidateLine(line_);
  } else {
    line_ = value;
  }
}

void TVelEditMark::SetUseInternalImage(bool value) {
  useInternalImage_ = value;
  if (visible_) InvalidateLine(line_);
}

void TVelEditMark::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  // Runs after hiding as well as showing, so that the old glyph is erased.
  InvalidateLine(line_);
}

TVelEditMarkList::TVelEditMarkList(TCustomVelEdit* owner)
    : owner_(owner), self_(std::make_shared<const TVelEditMarkList*>(this)) {}

TVelEditMarkList::~TVelEditMarkList() {
  // The marks must not reach back into an editor that is being torn down.
  self_.reset();
  marks_.clear();
}

TVelEditMark* TVelEditMarkList::Add(std::unique_ptr<TVelEditMark> mark) {
  TVelEditMark* added = mark.get();
  if (added) marks_.push_back(std::move(mark));
  Changed();
  return added;
}

std::unique_ptr<TVelEditMark> TVelEditMarkList::Remove(TVelEditMark* mark) {
  std::unique_ptr<TVelEditMark> removed;
  auto it = std::find_if(marks_.begin(), marks_.end(),
                         [&](const std::unique_ptr<TVelEditMark>& m) { return m.get() == mark; });
  if (it != marks_.end()) {
    removed = std::move(*it);
    marks_.erase(it);
  }
  Changed();
  return removed;
}

std::vector<std::unique_ptr<TVelEditMark>> TVelEditMarkList::RemoveAll() {
  std::vector<std::unique_ptr<TVelEditMark>> removed = std::move(marks_);
  marks_.clear();
  Changed();
  return removed;
}

int TVelEditMarkList::IndexOf(const TVelEditMark* mark) const {
  for (std::size_t i = 0; i < marks_.size(); ++i)
    if (marks_[i].get() == mark) return int(i);
  return -1;
}

TVelEditMarks TVelEditMarkList::MarksOnLine(int line) const {
  TVelEditMarks result{};
  int found = 0;
  for (const auto& mark : marks_) {
    // Keeps the index inside the array: a 17th mark on the line is left out.
    if (found == MaxMarksOnLine) break;
    if (mark->Line() == line) result[std::size_t(found++)] = mark.get();
  }
  return result;
}

}  // namespace vel
