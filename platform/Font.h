// Font descriptions (TFont) and the logical-font record that identifies a font to the platform.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Colors.h"

namespace vel {

// Font styles as a 4-bit set; read as a number it is the text drawer's style index (0..15).
using TFontStyles = std::uint8_t;
constexpr TFontStyles fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;

enum class TFontPitch : std::uint8_t { fpDefault, fpVariable, fpFixed };

constexpr std::uint8_t ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2,
                       SHIFTJIS_CHARSET = 128, HANGEUL_CHARSET = 129, GB2312_CHARSET = 134,
                       CHINESEBIG5_CHARSET = 136, OEM_CHARSET = 255;

constexpr std::uint8_t DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2;
constexpr std::int32_t FW_NORMAL = 400, FW_BOLD = 700;

// The 60-byte logical font description; two fonts are the same base font when these bytes are.
struct TLogFont {
  std::int32_t lfHeight;
  std::int32_t lfWidth;
  std::int32_t lfEscapement;
  std::int32_t lfOrientation;
  std::int32_t lfWeight;
  std::uint8_t lfItalic;
  std::uint8_t lfUnderline;
  std::uint8_t lfStrikeOut;
  std::uint8_t lfCharSet;
  std::uint8_t lfOutPrecision;
  std::uint8_t lfClipPrecision;
  std::uint8_t lfQuality;
  std::uint8_t lfPitchAndFamily;
  char lfFaceName[32];
};
static_assert(sizeof(TLogFont) == 60);

// A font description with change notification. Height < 0 is the character height in
// pixels; Size is in points at PixelsPerInch.
class TFont {
 public:
  TFont();
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(const std::string& value);
  int Height() const { return height_; }
  void SetHeight(int value);
  int Size() const;
  void SetSize(int points);
  std::uint8_t Charset() const { return charset_; }
  void SetCharset(std::uint8_t value);
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch value);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles value);
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  int PixelsPerInch() const { return pixelsPerInch_; }

  // Copies every attribute and notifies once.
  void Assign(const TFont& source);

  // The logical font this description asks the platform for.
  TLogFont LogFont() const;

  std::function<void()> OnChange;

 private:
  void Changed();

  std::string name_ = "MS Sans Serif";
  int height_ = -11;
  std::uint8_t charset_ = DEFAULT_CHARSET;
  TFontPitch pitch_ = TFontPitch::fpDefault;
  TFontStyles style_ = 0;
  TColor color_ = clWindowText;
  int pixelsPerInch_ = 96;
};

}  // namespace vel
