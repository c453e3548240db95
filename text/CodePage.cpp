#include "text/CodePage.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <iterator>
#include <utility>

#include "text/EastAsianWidth.h"

namespace vel {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 glyphs of 0x80-0x9F; the five unassigned bytes stand for themselves.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t Cp1252Glyph(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kCp1252High[byte - 0x80];
  return byte;
}

unsigned char At(std::string_view text, std::size_t index) {
  return static_cast<unsigned char>(text[index]);
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence at text[index] (1 for ASCII), 0 when the bytes
// there do not form one: overlong forms, surrogates, values above U+10FFFF, stray or missing
// continuation bytes.
int Utf8SequenceLength(std::string_view text, std::size_t index) {
  const unsigned char lead = At(text, index);
  if (lead < 0x80) return 1;
  const std::size_t left = text.size() - index;
  auto cont = [&](std::size_t k, unsigned char low = 0x80, unsigned char high = 0xBF) {
    if (k >= left) return false;
    const unsigned char b = At(text, index + k);
    return b >= low && b <= high;
  };
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return cont(1) ? 2 : 0;
  if (lead < 0xF0) {
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlongs
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    return cont(1, low, high) && cont(2) ? 3 : 0;
  }
  if (lead < 0xF5) {
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;   // no overlongs
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    return cont(1, low, high) && cont(2) && cont(3) ? 4 : 0;
  }
  return 0;
}

char32_t Utf8Value(std::string_view text, std::size_t index, int length) {
  const unsigned char lead = At(text, index);
  static constexpr unsigned char kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t value = lead & kLeadMask[length];
  for (int k = 1; k < length; ++k) value = (value << 6) | (At(text, index + k) & 0x3F);
  return value;
}

// An iconv descriptor between UTF-32LE and one double-byte set, reopened when another set is
// asked for; 0 when the set cannot be converted.
class TIconvHandle {
 public:
  explicit TIconvHandle(bool toUnicode) : toUnicode_(toUnicode) {}
  ~TIconvHandle() { Close(); }
  TIconvHandle(const TIconvHandle&) = delete;
  TIconvHandle& operator=(const TIconvHandle&) = delete;

  iconv_t For(const std::string& charset) {
    if (charset != charset_) {
      Close();
      charset_ = charset;
      handle_ = toUnicode_ ? iconv_open("UTF-32LE", charset.c_str())
                           : iconv_open(charset.c_str(), "UTF-32LE");
    }
    if (handle_ == Invalid()) return nullptr;
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
    return handle_;
  }

 private:
  static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }
  void Close() {
    if (handle_ != Invalid()) iconv_close(handle_);
    handle_ = Invalid();
  }

  bool toUnicode_;
  std::string charset_;
  iconv_t handle_ = Invalid();
};

// One descriptor per thread and direction.
char32_t IconvDecode(const std::string& charset, const char* bytes, std::size_t length) {
  thread_local TIconvHandle decoder(true);
  iconv_t handle = decoder.For(charset);
  if (!handle) return kReplacement;
  char input[2] = {};
  std::memcpy(input, bytes, length);
  char* in = input;
  std::size_t inLeft = length;
  unsigned char output[8] = {};
  char* out = reinterpret_cast<char*>(output);
  std::size_t outLeft = sizeof output;
  const std::size_t result = iconv(handle, &in, &inLeft, &out, &outLeft);
  if (result == static_cast<std::size_t>(-1) || inLeft != 0 || sizeof output - outLeft < 4)
    return kReplacement;
  const char32_t value = char32_t(output[0]) | char32_t(output[1]) << 8 |
                         char32_t(output[2]) << 16 | char32_t(output[3]) << 24;
  return value <= 0x10FFFF ? value : kReplacement;
}

// Appends one character in a double-byte set; false when the set has no such character.
bool IconvEncode(const std::string& charset, char32_t value, std::string& out) {
  thread_local TIconvHandle encoder(false);
  iconv_t handle = encoder.For(charset);
  if (!handle) return false;
  unsigned char input[4] = {static_cast<unsigned char>(value),
                            static_cast<unsigned char>(value >> 8),
                            static_cast<unsigned char>(value >> 16),
                            static_cast<unsigned char>(value >> 24)};
  char* in = reinterpret_cast<char*>(input);
  std::size_t inLeft = sizeof input;
  char output[8];
  char* o = output;
  std::size_t outLeft = sizeof output;
  if (iconv(handle, &in, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
    return false;
  // A stateful set may need its shift sequence back to the initial state.
  iconv(handle, nullptr, nullptr, &o, &outLeft);
  out.append(output, sizeof output - outLeft);
  return true;
}

// The byte whose Windows-1252 glyph is `value`, or -1: the inverse of Cp1252Glyph.
int Cp1252Byte(char32_t value) {
  if (value < 0x80 || (value >= 0xA0 && value <= 0xFF)) return int(value);
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == value) return 0x80 + i;
  return -1;
}

// Upper case without '-' and '_', so "utf8", "UTF-8" and "Shift_JIS" compare simply.
std::string NormalizedCharset(std::string_view codeset) {
  std::string result;
  for (char c : codeset) {
    if (c == '-' || c == '_') continue;
    result += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  }
  return result;
}

struct TDoubleByteCharset {
  const char* Normalized;
  const char* IconvName;
  // Lead byte ranges, inclusive; a second pair of 0, 0 means none.
  unsigned char First1, Last1, First2, Last2;
};

constexpr TDoubleByteCharset kDoubleByteCharsets[] = {
    {"GBK", "GBK", 0x81, 0xFE, 0, 0},
    {"CP936", "GBK", 0x81, 0xFE, 0, 0},
    {"GB2312", "EUC-CN", 0x81, 0xFE, 0, 0},
    {"EUCCN", "EUC-CN", 0x81, 0xFE, 0, 0},
    {"GB18030", "GB18030", 0x81, 0xFE, 0, 0},
    {"BIG5", "BIG5", 0x81, 0xFE, 0, 0},
    {"CP950", "BIG5", 0x81, 0xFE, 0, 0},
    {"BIG5HKSCS", "BIG5-HKSCS", 0x81, 0xFE, 0, 0},
    {"SHIFTJIS", "SHIFT_JIS", 0x81, 0x9F, 0xE0, 0xFC},
    {"SJIS", "SHIFT_JIS", 0x81, 0x9F, 0xE0, 0xFC},
    {"CP932", "CP932", 0x81, 0x9F, 0xE0, 0xFC},
    {"WINDOWS31J", "CP932", 0x81, 0x9F, 0xE0, 0xFC},
    {"EUCKR", "EUC-KR", 0xA1, 0xFE, 0, 0},
    {"CP949", "CP949", 0x81, 0xFE, 0, 0},
    {"UHC", "CP949", 0x81, 0xFE, 0, 0},
    {"EUCJP", "EUC-JP", 0x8E, 0x8E, 0xA1, 0xFE},
};

TCodePage& ActiveSlot() {
  static TCodePage active = TCodePage::SingleByte();
  return active;
}

}  // namespace

const TCodePage& TCodePage::SingleByte() {
  static const TCodePage page = [] {
    TCodePage p;
    p.kind_ = Kind::SingleByte;
    p.name_ = "CP1252";
    return p;
  }();
  return page;
}

const TCodePage& TCodePage::Utf8() {
  static const TCodePage page = [] {
    TCodePage p;
    p.kind_ = Kind::Utf8;
    p.name_ = "UTF-8";
    return p;
  }();
  return page;
}

TCodePage TCodePage::DoubleByte(std::string name, std::string iconvName,
                                const bool (&leadBytes)[256]) {
  TCodePage p;
  p.kind_ = Kind::DoubleByte;
  p.name_ = std::move(name);
  p.iconvName_ = std::move(iconvName);
  std::copy(std::begin(leadBytes), std::end(leadBytes), std::begin(p.lead_));
  return p;
}

TCodePage TCodePage::ForCharset(std::string_view codeset) {
  const std::string normalized = NormalizedCharset(codeset);
  if (normalized == "UTF8") return Utf8();
  for (const TDoubleByteCharset& cs : kDoubleByteCharsets) {
    if (normalized != cs.Normalized) continue;
    bool lead[256] = {};
    for (int b = cs.First1; b <= cs.Last1; ++b) lead[b] = true;
    if (cs.First2 != 0)
      for (int b = cs.First2; b <= cs.Last2; ++b) lead[b] = true;
    return DoubleByte(std::string(codeset), cs.IconvName, lead);
  }
  TCodePage p = SingleByte();
  if (!codeset.empty()) p.name_ = std::string(codeset);
  return p;
}

bool TCodePage::IsLeadByte(unsigned char byte) const {
  switch (kind_) {
    case Kind::SingleByte:
      return false;
    case Kind::DoubleByte:
      return lead_[byte];
    case Kind::Utf8:
      return byte >= 0xC2 && byte <= 0xF4;
  }
  return false;
}

TMbcsByteType TCodePage::ByteType(std::string_view text, std::size_t index) const {
  if (index >= text.size()) return TMbcsByteType::mbSingleByte;
  const unsigned char byte = At(text, index);
  switch (kind_) {
    case Kind::SingleByte:
      return TMbcsByteType::mbSingleByte;
    case Kind::DoubleByte: {
      // The byte after a non-lead byte always starts a character, so only the run of lead
      // bytes just before index matters: the walk from the start pairs them up, and an odd
      // run leaves index as the second byte of a pair. Same answer as walking from the start.
      std::size_t runStart = index;
      while (runStart > 0 && lead_[At(text, runStart - 1)]) --runStart;
      if ((index - runStart) % 2 == 1) return TMbcsByteType::mbTrailByte;
      return lead_[byte] && index + 1 < text.size() ? TMbcsByteType::mbLeadByte
                                                    : TMbcsByteType::mbSingleByte;
    }
    case Kind::Utf8: {
      if (byte < 0x80) return TMbcsByteType::mbSingleByte;
      if (!IsContinuation(byte))
        return Utf8SequenceLength(text, index) >= 2 ? TMbcsByteType::mbLeadByte
                                                    : TMbcsByteType::mbSingleByte;
      // Well-formed sequences never overlap, so a continuation byte is a trail byte exactly
      // when the nearest non-continuation byte before it (at most 3 back) starts a
      // well-formed sequence that reaches it.
      for (std::size_t back = 1; back <= 3 && back <= index; ++back) {
        if (IsContinuation(At(text, index - back))) continue;
        return std::size_t(Utf8SequenceLength(text, index - back)) > back
                   ? TMbcsByteType::mbTrailByte
                   : TMbcsByteType::mbSingleByte;
      }
      return TMbcsByteType::mbSingleByte;
    }
  }
  return TMbcsByteType::mbSingleByte;
}

int TCodePage::CharLength(std::string_view text, std::size_t index) const {
  if (index >= text.size()) return 1;
  switch (kind_) {
    case Kind::SingleByte:
      return 1;
    case Kind::DoubleByte:
      return lead_[At(text, index)] && index + 1 < text.size() ? 2 : 1;
    case Kind::Utf8: {
      const int length = Utf8SequenceLength(text, index);
      return length == 0 ? 1 : length;
    }
  }
  return 1;
}

int TCodePage::CharCells(std::string_view text, std::size_t index) const {
  if (index >= text.size()) return 1;
  switch (kind_) {
    case Kind::SingleByte:
      return 1;
    case Kind::DoubleByte:
      return CharLength(text, index);
    case Kind::Utf8: {
      const int length = Utf8SequenceLength(text, index);
      if (length < 2) return 1;
      return IsEastAsianWide(Utf8Value(text, index, length)) ? 2 : 1;
    }
  }
  return 1;
}

int TCodePage::TextCells(std::string_view text) const {
  // In single- and double-byte code pages every byte is one cell.
  if (kind_ != Kind::Utf8) return int(text.size());
  int cells = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (At(text, i) < 0x80) {
      ++cells;
      ++i;
      continue;
    }
    const int length = Utf8SequenceLength(text, i);
    if (length < 2) {
      ++cells;
      ++i;
      continue;
    }
    cells += IsEastAsianWide(Utf8Value(text, i, length)) ? 2 : 1;
    i += std::size_t(length);
  }
  return cells;
}

char32_t TCodePage::Decode(std::string_view text, std::size_t index) const {
  if (index >= text.size()) return kReplacement;
  const unsigned char byte = At(text, index);
  switch (kind_) {
    case Kind::SingleByte:
      return Cp1252Glyph(byte);
    case Kind::DoubleByte: {
      if (byte < 0x80 && !lead_[byte]) return byte;
      if (lead_[byte] && index + 1 >= text.size()) return kReplacement;  // a cut-off pair
      return IconvDecode(iconvName_, text.data() + index, std::size_t(CharLength(text, index)));
    }
    case Kind::Utf8: {
      const int length = Utf8SequenceLength(text, index);
      if (length == 0) return Cp1252Glyph(byte);
      return Utf8Value(text, index, length);
    }
  }
  return kReplacement;
}

void AppendUtf8(char32_t value, std::string& out) {
  if (value < 0x80) {
    out += char(value);
  } else if (value < 0x800) {
    out += char(0xC0 | (value >> 6));
    out += char(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    out += char(0xE0 | (value >> 12));
    out += char(0x80 | ((value >> 6) & 0x3F));
    out += char(0x80 | (value & 0x3F));
  } else {
    out += char(0xF0 | (value >> 18));
    out += char(0x80 | ((value >> 12) & 0x3F));
    out += char(0x80 | ((value >> 6) & 0x3F));
    out += char(0x80 | (value & 0x3F));
  }
}

std::string TCodePage::ToUtf8(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char byte = At(text, i);
    if (byte < 0x80 && !(kind_ == Kind::DoubleByte && lead_[byte])) {
      out += char(byte);
      ++i;
      continue;
    }
    const int length = CharLength(text, i);
    // Valid UTF-8 is already what other programs read.
    if (kind_ == Kind::Utf8 && length > 1)
      out.append(text.substr(i, std::size_t(length)));
    else
      AppendUtf8(Decode(text, i), out);
    i += std::size_t(length);
  }
  return out;
}

bool TCodePage::Encode(char32_t value, std::string& out) const {
  if (value < 0x80) {
    out += char(value);
    return true;
  }
  switch (kind_) {
    case Kind::Utf8:
      AppendUtf8(value, out);
      return true;
    case Kind::SingleByte: {
      const int b = Cp1252Byte(value);
      if (b < 0) return false;
      out += char(b);
      return true;
    }
    case Kind::DoubleByte:
      return IconvEncode(iconvName_, value, out);
  }
  return false;
}

std::string TCodePage::FromUtf8(std::string_view utf8) const {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    // A byte that is not UTF-8 after all has nothing to map it to.
    const int length = Utf8SequenceLength(utf8, i);
    if (length == 0 || !Encode(Utf8Value(utf8, i, length), out)) out += '?';
    i += std::size_t(std::max(length, 1));
  }
  return out;
}

const TCodePage& ActiveCodePage() { return ActiveSlot(); }

void SetActiveCodePage(const TCodePage& codePage) {
  TCodePage& slot = ActiveSlot();
  if (&slot != &codePage) slot = codePage;
}

TCodePage CodePageFromLocale() {
  const char* name = std::setlocale(LC_CTYPE, "");
  const std::string locale = name != nullptr ? name : "C";
  // Without a locale (C or POSIX, common under ssh, cron and containers, or one the system
  // does not have) scripts are read as UTF-8, as Qt reads file names and text. Bytes that are
  // no UTF-8 still show as their single-byte glyphs.
  if (locale == "C" || locale == "POSIX") {
    std::setlocale(LC_CTYPE, "C.UTF-8");  // case mapping beyond ASCII, where it exists
    return TCodePage::Utf8();
  }
  const char* codeset = nl_langinfo(CODESET);
  return TCodePage::ForCharset(codeset != nullptr ? codeset : "");
}

TCodePageScope::TCodePageScope(const TCodePage& codePage) : previous_(ActiveCodePage()) {
  SetActiveCodePage(codePage);
}

TCodePageScope::~TCodePageScope() { SetActiveCodePage(previous_); }

std::string PlainTextForOtherPrograms(std::string_view bytes) {
  // Lines hold no CR or LF of their own, so every CR LF, CR and LF is a line break the text
  // joined in; other programs get LF.
  std::string lf;
  lf.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      lf += '\n';
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      lf += bytes[i];
    }
  }
  return ActiveCodePage().ToUtf8(lf);
}

std::string PlainTextFromOtherPrograms(std::string_view utf8) {
  return ActiveCodePage().FromUtf8(utf8);
}

}  // namespace vel
