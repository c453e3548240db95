// What a character is: the code page decides how bytes form characters and how many display
// cells each takes. Text is stored as bytes and never converted; only drawing decodes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

enum class TMbcsByteType : std::uint8_t { mbSingleByte, mbLeadByte, mbTrailByte };

class TCodePage {
 public:
  enum class Kind : std::uint8_t { SingleByte, DoubleByte, Utf8 };

  // Every byte a character of one cell; bytes 128-255 drawn with their Windows-1252 glyphs.
  static const TCodePage& SingleByte();
  // A character is a lead byte and its continuation bytes, one or two cells wide; a byte that
  // does not form valid UTF-8 is a one-byte, one-cell character.
  static const TCodePage& Utf8();
  // A double-byte code page: a lead byte (from `leadBytes`) and the byte after it form one
  // character of two columns and two cells. `iconvName` decodes it for drawing.
  static TCodePage DoubleByte(std::string name, std::string iconvName,
                              const bool (&leadBytes)[256]);
  // The code page of a locale's character set name (nl_langinfo(CODESET)): UTF-8, the
  // double-byte sets (GBK, GB2312, GB18030, BIG5, BIG5-HKSCS, SHIFT_JIS, EUC-KR, CP949, ...),
  // anything else single-byte.
  static TCodePage ForCharset(std::string_view codeset);

  Kind GetKind() const { return kind_; }
  const std::string& Name() const { return name_; }
  // The far-east flag: a character may take more than one byte.
  bool IsMultiByte() const { return kind_ != Kind::SingleByte; }
  // The byte can start a multi-byte character.
  bool IsLeadByte(unsigned char byte) const;

  // Byte type of text[index] (0-based): single byte, lead byte or trail byte (in UTF-8, every
  // continuation byte of a valid character is a trail byte).
  TMbcsByteType ByteType(std::string_view text, std::size_t index) const;
  // Bytes of the character that starts at text[index]; 1 for a single byte, an invalid
  // sequence or a lead byte at the end of the text.
  int CharLength(std::string_view text, std::size_t index) const;
  // Display cells of the character that starts at text[index]: 1, or 2 for a double-byte
  // character and for an East Asian wide character in UTF-8.
  int CharCells(std::string_view text, std::size_t index) const;
  // Display cells of the whole text (tabs count as one cell here).
  int TextCells(std::string_view text) const;
  // The Unicode scalar value of the character at text[index], for drawing.
  char32_t Decode(std::string_view text, std::size_t index) const;

  // Text for other programs: the bytes as UTF-8, each character as the editor shows it.
  std::string ToUtf8(std::string_view text) const;
  // Text from other programs: UTF-8 in this code page; what it cannot hold becomes '?'.
  std::string FromUtf8(std::string_view utf8) const;
  // Appends one character in this code page's bytes (bytes 128-255 of a single-byte page by
  // their Windows-1252 glyphs); false when the code page cannot hold it.
  bool Encode(char32_t value, std::string& out) const;

 private:
  TCodePage() = default;

  Kind kind_ = Kind::SingleByte;
  std::string name_;
  std::string iconvName_;
  bool lead_[256] = {};
};

// Appends a Unicode scalar value as UTF-8.
void AppendUtf8(char32_t value, std::string& out);

// The code page in force; chosen once at start-up from the locale (LC_CTYPE).
const TCodePage& ActiveCodePage();
void SetActiveCodePage(const TCodePage& codePage);
// setlocale(LC_CTYPE, "") and the code page of its character set.
TCodePage CodePageFromLocale();

// Plain text for other programs: UTF-8 from the code page, LF line breaks.
std::string PlainTextForOtherPrograms(std::string_view bytes);
// Plain text from other programs: UTF-8 into the code page; line breaks stay as they came.
std::string PlainTextFromOtherPrograms(std::string_view utf8);

// Sets a code page for a scope and restores the previous one (tests).
class TCodePageScope {
 public:
  explicit TCodePageScope(const TCodePage& codePage);
  ~TCodePageScope();
  TCodePageScope(const TCodePageScope&) = delete;
  TCodePageScope& operator=(const TCodePageScope&) = delete;

 private:
  TCodePage previous_;
};

}  // namespace vel
