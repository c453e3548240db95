/*
 * Holds the display settings of an editor: selection colours, the line-number gutter and bookmark
 * options. Changes to them are reported through Changed or OnChange so that an owner can react. In
 * the gutter, digitCount_ is the configured minimum while currentDigitCount_ is the working value,
 * which AutoSizeDigitCount updates from the line count and which both FormatLineNumber and
 * RealGutterWidth read.
 */
#include "view/VelEditMiscClasses.h"

#include <algorithm>

namespace vel {

void TVelSelectedColor::SetBackground(TColor value) {
  if (value == background_) return;
  background_ = value;
  Changed();
}

void TVelSelectedColor::SetForeground(TColor value) {
  if (value == foreground_) return;
  foreground_ = value;
  Changed();
}

void TVelSelectedColor::Assign(const TVelSelectedColor& source) {
  background_ = source.background_;
  foreground_ = source.foreground_;
  Changed();
}

TVelGutter::TVelGutter() : font_(std::make_unique<TFont>()) {
  font_->SetName("Terminal");
  font_->SetSize(8);
  font_->SetStyle(0);
  // Hooked up last, so the defaults set above raise no notification. The lambda keeps a raw this,
  // so the gutter must stay at the same address while the font can fire.
  font_->OnChange = [this] { Changed(); };
}

void TVelGutter::SetColor(TColor value) { SetField(color_, value); }
void TVelGutter::SetWidth(int value) { SetField(width_, std::max(value, 0)); }
void TVelGutter::SetShowLineNumbers(bool value) { SetField(showLineNumbers_, value); }
void TVelGutter::SetLeadingZeros(bool value) { SetField(leadingZeros_, value); }
void TVelGutter::SetZeroStart(bool value) { SetField(zeroStart_, value); }
void TVelGutter::SetLeftOffset(int value) { SetField(leftOffset_, std::max(value, 0)); }
void TVelGutter::SetRightOffset(int value) { SetField(rightOffset_, std::max(value, 0)); }
void TVelGutter::SetVisible(bool value) { SetField(visible_, value); }
void TVelGutter::SetUseFontStyle(bool value) { SetField(useFontStyle_, value); }
void TVelGutter::SetAutoSize(bool value) { SetField(autoSize_, value); }

void TVelGutter::SetDigitCount(int value) {
  // Out-of-range requests are pulled into 2 to 12 before the comparison, so asking for 20 when 12
  // is set changes nothing.
  value = std::clamp(value, 2, 12);
  if (value == digitCount_) return;
  digitCount_ = value;
  currentDigitCount_ = value;
  Changed();
}

void TVelGutter::Assign(const TVelGutter& source) {
  if (&source == this) return;
  font_->Assign(*source.font_);
  color_ = source.color_;
  width_ = source.width_;
  showLineNumbers_ = source.showLineNumbers_;
  digitCount_ = source.digitCount_;
  currentDigitCount_ = source.currentDigitCount_;
  leadingZeros_ = source.leadingZeros_;
  zeroStart_ = source.zeroStart_;
  leftOffset_ = source.leftOffset_;
  rightOffset_ = source.rightOffset_;
  visible_ = source.visible_;
  useFontStyle_ = source.useFontStyle_;
  autoSize_ = source.autoSize_;
  Changed();
}

void TVelGutter::AutoSizeDigitCount(int lineCount) {
  if (visible_ && showLineNumbers_) {
    // With zero start the highest number shown is one less than the line count: 1000 lines end at
    // 999, needing 3 digits instead of 4.
    int value = zeroStart_ ? lineCount - 1 : lineCount;
    int digits = 1;
    for (int v = value; v >= 10; v /= 10) ++digits;
    // DigitCount is the least; a number never loses digits to it, with or without AutoSize.
    int count = std::max(digits, digitCount_);
    if (count != currentDigitCount_) {
      currentDigitCount_ = count;
      Changed();
    }
  } else {
    // Drops any earlier growth without notifying.
    currentDigitCount_ = digitCount_;
  }
}

std::string TVelGutter::FormatLineNumber(int line) const {
  if (zeroStart_) --line;
  std::string digits = std::to_string(line);
  std::size_t width = std::size_t(currentDigitCount_);
  if (digits.size() >= width) return digits;
  return std::string(width - digits.size(), leadingZeros_ ? '0' : ' ') + digits;
}

int TVelGutter::RealGutterWidth(int charWidth) const {
  if (!visible_) return 0;
  if (!showLineNumbers_) return width_;
  return leftOffset_ + rightOffset_ + currentDigitCount_ * charWidth + 2;
}

void TVelBookMarkOpt::Assign(const TVelBookMarkOpt& source) {
  bookmarkImages_ = source.bookmarkImages_;
  drawBookmarksFirst_ = source.drawBookmarksFirst_;
  enableKeys_ = source.enableKeys_;
  glyphsVisible_ = source.glyphsVisible_;
  leftMargin_ = source.leftMargin_;
  xoffset_ = source.xoffset_;
  // Notifies once, after all fields are copied, even if none differed.
  if (OnChange) OnChange();
}

}  // namespace vel
