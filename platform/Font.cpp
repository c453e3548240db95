/*
 * Holds a font description and reports edits through OnChange. A setter returns early when the
 * value is unchanged; otherwise it stores the value first and then calls Changed, so a handler
 * already reads the new state. The point size is not stored but worked out from the height and
 * pixelsPerInch_. LogFont packs the description into the platform's record, leaving out the
 * colour.
 */
#include "platform/Font.h"

#include <cstring>

#include "platform/MulDiv.h"

namespace vel {

TFont::TFont() = default;

void TFont::SetName(const std::string& value) {
  if (value == name_) return;
  name_ = value;
  Changed();
}

void TFont::SetHeight(int value) {
  if (value == height_) return;
  height_ = value;
  Changed();
}

int TFont::Size() const { return -MulDiv(height_, 72, pixelsPerInch_); }

// At 96 pixels per inch, 8 points give 768 / 72 = 10.67, stored as height -11; Size turns that
// back into 792 / 96 = 8.25, so 8.
void TFont::SetSize(int points) { SetHeight(-MulDiv(points, pixelsPerInch_, 72)); }

void TFont::SetCharset(std::uint8_t value) {
  if (value == charset_) return;
  charset_ = value;
  Changed();
}

void TFont::SetPitch(TFontPitch value) {
  if (value == pitch_) return;
  pitch_ = value;
  Changed();
}

void TFont::SetStyle(TFontStyles value) {
  // Masked before the comparison, so that stray high bits neither notify nor push the style index
  // past 15.
  value &= 0x0F;
  if (value == style_) return;
  style_ = value;
  Changed();
}

void TFont::SetColor(TColor value) {
  if (value == color_) return;
  color_ = value;
  Changed();
}

void TFont::Assign(const TFont& source) {
  if (&source == this) return;
  name_ = source.name_;
  height_ = source.height_;
  charset_ = source.charset_;
  pitch_ = source.pitch_;
  style_ = source.style_;
  color_ = source.color_;
  pixelsPerInch_ = source.pixelsPerInch_;
  // Notifies even when both fonts were already equal.
  Changed();
}

TLogFont TFont::LogFont() const {
  TLogFont lf;
  // Fonts are compared by these bytes, so the fields not set below must be zero.
  std::memset(&lf, 0, sizeof lf);
  lf.lfHeight = height_;
  lf.lfWeight = (style_ & fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (style_ & fsItalic) ? 1 : 0;
  lf.lfUnderline = (style_ & fsUnderline) ? 1 : 0;
  lf.lfStrikeOut = (style_ & fsStrikeOut) ? 1 : 0;
  lf.lfCharSet = charset_;
  lf.lfQuality = 0;
  switch (pitch_) {
    case TFontPitch::fpDefault: lf.lfPitchAndFamily = DEFAULT_PITCH; break;
    case TFontPitch::fpVariable: lf.lfPitchAndFamily = VARIABLE_PITCH; break;
    case TFontPitch::fpFixed: lf.lfPitchAndFamily = FIXED_PITCH; break;
  }
  // A name longer than 31 bytes is cut; the last byte stays zero from the memset and ends the
  // string.
  std::strncpy(lf.lfFaceName, name_.c_str(), sizeof lf.lfFaceName - 1);
  return lf;
}

void TFont::Changed() {
  if (OnChange) OnChange();
}

}  // namespace vel
