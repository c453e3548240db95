// Settings objects of the editor control: selection colours, gutter and bookmark options.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Colors.h"
#include "platform/Font.h"

namespace vel {

class TImageList;

using TNotifyCallback = std::function<void()>;

// Holds a background and a foreground colour, starting from the system highlight pair, with one
// OnChange slot for a single listener.
class TVelSelectedColor {
 public:
  TColor Background() const { return background_; }
  void SetBackground(TColor value);
  TColor Foreground() const { return foreground_; }
  void SetForeground(TColor value);
  void Assign(const TVelSelectedColor& source);

  TNotifyCallback OnChange;

 private:
  void Changed() {
    // Calling an empty std::function throws std::bad_function_call, so this test lets the object
    // work with no listener attached.
    if (OnChange) OnChange();
  }
  TColor background_ = clHighlight;
  TColor foreground_ = clHighlightText;
};

// Gutter settings with one OnChange slot. The font is a separate owned object, while the other
// settings are plain values with defaults given below.
class TVelGutter {
 public:
  TVelGutter();
  // font_ has exactly one owner, so copying is ruled out; settings pass from one gutter to another
  // through Assign.
  TVelGutter(const TVelGutter&) = delete;
  TVelGutter& operator=(const TVelGutter&) = delete;

  // Gives direct access to the owned font. This accessor does not call Changed itself, and the
  // reference is valid only as long as the gutter.
  TFont& Font() { return *font_; }
  const TFont& Font() const { return *font_; }
  // Assigns into the existing TFont instead of replacing it, so references handed out by Font()
  // stay valid.
  void SetFont(const TFont& value) { font_->Assign(value); }

  TColor Color() const { return color_; }
  void SetColor(TColor value);
  int Width() const { return width_; }
  void SetWidth(int value);
  bool ShowLineNumbers() const { return showLineNumbers_; }
  void SetShowLineNumbers(bool value);
  int DigitCount() const { return digitCount_; }
  void SetDigitCount(int value);
  int CurrentDigitCount() const { return currentDigitCount_; }
  bool LeadingZeros() const { return leadingZeros_; }
  void SetLeadingZeros(bool value);
  bool ZeroStart() const { return zeroStart_; }
  void SetZeroStart(bool value);
  int LeftOffset() const { return leftOffset_; }
  void SetLeftOffset(int value);
  int RightOffset() const { return rightOffset_; }
  void SetRightOffset(int value);
  int Cursor() const { return cursor_; }
  // Stores the value without calling Changed, so a listener is not told about a new cursor.
  void SetCursor(int value) { cursor_ = value; }
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  bool UseFontStyle() const { return useFontStyle_; }
  void SetUseFontStyle(bool value);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);

  void Assign(const TVelGutter& source);
  // The digit cells needed for `lineCount` lines under AutoSize.
  void AutoSizeDigitCount(int lineCount);
  // The text shown for line `line`, as wide as the current digit count (never cut).
  std::string FormatLineNumber(int line) const;
  // The gutter's width in pixels for number cells `charWidth` pixels wide.
  int RealGutterWidth(int charWidth) const;

  TNotifyCallback OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange();
  }
  template <class T>
  void SetField(T& field, T value) {
    // Setting a value that is already there stays silent, which spares the listener needless work.
    if (field == value) return;
    // The field is stored before the callback runs, so a listener that reads the gutter sees the
    // new value.
    field = value;
    Changed();
  }

  std::unique_ptr<TFont> font_;
  TColor color_ = clBtnFace;
  int width_ = 30;
  bool showLineNumbers_ = false;
  int digitCount_ = 4;
  // Starts equal to digitCount_; it has a getter but no setter of its own.
  int currentDigitCount_ = 4;
  bool leadingZeros_ = false;
  bool zeroStart_ = false;
  int leftOffset_ = 16;
  int rightOffset_ = 2;
  int cursor_ = 0;
  bool visible_ = true;
  bool useFontStyle_ = true;
  bool autoSize_ = false;
};

// Bookmark options. The setters that go through SetField notify OnChange on a real change;
// EnableKeys is stored silently.
class TVelBookMarkOpt {
 public:
  // Glyphs for marks; none means the built-in ones. Not owned: whoever destroys the list
  // sets this back to none first.
  TImageList* BookmarkImages() const { return bookmarkImages_; }
  // Compares pointers, not contents: passing the same list again notifies nobody, even if its
  // images have changed.
  void SetBookmarkImages(TImageList* value) { SetField(bookmarkImages_, value); }
  bool DrawBookmarksFirst() const { return drawBookmarksFirst_; }
  void SetDrawBookmarksFirst(bool value) { SetField(drawBookmarksFirst_, value); }
  bool EnableKeys() const { return enableKeys_; }
  void SetEnableKeys(bool value) { enableKeys_ = value; }  // read when a key arrives
  bool GlyphsVisible() const { return glyphsVisible_; }
  void SetGlyphsVisible(bool value) { SetField(glyphsVisible_, value); }
  int LeftMargin() const { return leftMargin_; }
  void SetLeftMargin(int value) { SetField(leftMargin_, value); }
  int Xoffset() const { return xoffset_; }
  void SetXoffset(int value) { SetField(xoffset_, value); }
  void Assign(const TVelBookMarkOpt& source);

  TNotifyCallback OnChange;

 private:
  template <class T>
  void SetField(T& field, T value) {
    if (field == value) return;
    field = value;
    // Runs after the store, so the listener already reads the new option.
    if (OnChange) OnChange();
  }
  TImageList* bookmarkImages_ = nullptr;
  bool drawBookmarksFirst_ = true;
  bool enableKeys_ = true;
  bool glyphsVisible_ = true;
  int leftMargin_ = 2;
  int xoffset_ = 12;
};

}  // namespace vel
