// Marks: positions in the text that the gutter shows as glyphs, and the editor's list of them.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace vel {

class TCustomVelEdit;
class TVelEditMarkList;

class TVelEditMark {
 public:
  // `owner` is the editor whose marks list will hold the mark (may be none).
  explicit TVelEditMark(TCustomVelEdit* owner);
  virtual ~TVelEditMark() = default;
  TVelEditMark(const TVelEditMark&) = delete;
  TVelEditMark& operator=(const TVelEditMark&) = delete;

  // The owner, while the mark is in the owner's marks list; otherwise the reference is
  // dropped for good and none is returned.
  virtual TCustomVelEdit* OwnerEditor();

  int Line() const { return line_; }
  virtual void SetLine(int value);
  int Column() const { return column_; }
  virtual void SetColumn(int value);
  int ImageIndex() const { return imageIndex_; }
  virtual void SetImageIndex(int value);
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  bool UseInternalImage() const { return useInternalImage_; }
  void SetUseInternalImage(bool value);
  int BookmarkIndex() const { return bookmarkIndex_; }
  void SetBookmarkIndex(int value) { bookmarkIndex_ = value; }
  bool HoldsBookmark() const { return bookmarkIndex_ >= 0; }

 private:
  // The owner while it exists, without the list check (a mark is set up before it is added).
  TCustomVelEdit* LiveOwner() const;
  void InvalidateLine(int line) const;

  TCustomVelEdit* owner_;
  std::weak_ptr<const TVelEditMarkList*> ownerList_;  // expires with the owner's marks list
  int line_ = 0;
  int column_ = 0;
  int imageIndex_ = 0;
  bool visible_ = false;
  bool useInternalImage_ = false;
  int bookmarkIndex_ = -1;
};

constexpr int MaxMarksOnLine = 16;
using TVelEditMarks = std::array<TVelEditMark*, MaxMarksOnLine>;

// The editor's marks in order of addition; the list owns them.
class TVelEditMarkList {
 public:
  explicit TVelEditMarkList(TCustomVelEdit* owner);
  ~TVelEditMarkList();
  TVelEditMarkList(const TVelEditMarkList&) = delete;
  TVelEditMarkList& operator=(const TVelEditMarkList&) = delete;

  TCustomVelEdit* Owner() const { return owner_; }
  // Appends the mark and takes it over; returns it.
  TVelEditMark* Add(std::unique_ptr<TVelEditMark> mark);
  // Takes the mark out of the list and hands it back (none if it was not there).
  std::unique_ptr<TVelEditMark> Remove(TVelEditMark* mark);
  // Takes every mark out, handing them back in list order.
  std::vector<std::unique_ptr<TVelEditMark>> RemoveAll();
  int Count() const { return int(marks_.size()); }
  TVelEditMark* Items(int index) const { return marks_.at(std::size_t(index)).get(); }
  TVelEditMark* operator[](int index) const { return Items(index); }
  int IndexOf(const TVelEditMark* mark) const;
  bool Contains(const TVelEditMark* mark) const { return IndexOf(mark) >= 0; }
  // The first 16 marks on `line` in list order; the remaining places are none.
  TVelEditMarks MarksOnLine(int line) const;

  // Marks hold this to learn that the list (and with it the editor) is gone.
  std::weak_ptr<const TVelEditMarkList*> LifeToken() const { return self_; }

  std::function<void()> OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange();
  }

  TCustomVelEdit* owner_;
  std::shared_ptr<const TVelEditMarkList*> self_;
  std::vector<std::unique_ptr<TVelEditMark>> marks_;
};

}  // namespace vel
