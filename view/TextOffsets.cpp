/*
 * Converts between bytes of a line, UTF-16 units and offsets into the whole text. The free
 * functions walk one line's characters in the active code page; TTextOffsets adds up the line
 * lengths, plus one unit for each break, in starts_, filled from the top only as far as a call
 * needs. valid_ marks the last right entry, so LinesChangedFrom() must hear of an edit before the
 * next query.
 */
#include "view/TextOffsets.h"

#include <algorithm>
#include <cstring>

#include "text/CodePage.h"
#include "text/VelEditTextBuffer.h"

namespace vel {

namespace {

// Units of the character of `length` bytes at text[i]: a valid four-byte UTF-8 character is
// beyond the Basic Multilingual Plane, a surrogate pair; every other character is one unit.
int UnitsOfCharacter(const TCodePage& codePage, int length) {
  return length == 4 && codePage.GetKind() == TCodePage::Kind::Utf8 ? 2 : 1;
}

}  // namespace

std::int64_t Utf16Length(std::string_view text) {
  const TCodePage& codePage = ActiveCodePage();
  if (!codePage.IsMultiByte()) return std::int64_t(text.size());
  std::int64_t units = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    // Scripts are mostly ASCII: eight such bytes at a time.
    while (text.size() - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      // A set top bit marks a byte outside ASCII; such a word is left to the single-character step
      // below, after which this loop is tried again.
      if (word & 0x8080808080808080u) break;
      units += 8;
      i += 8;
    }
    if (i == text.size()) break;
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++units;
      ++i;
      continue;
    }
    const int length = codePage.CharLength(text, i);
    units += UnitsOfCharacter(codePage, length);
    i += std::size_t(length);
  }
  return units;
}

std::int64_t UnitsOfBytes(std::string_view text, std::size_t bytes) {
  return Utf16Length(text.substr(0, std::min(bytes, text.size())));
}

std::size_t BytesOfUnits(std::string_view text, std::int64_t units) {
  const TCodePage& codePage = ActiveCodePage();
  if (units <= 0) return 0;
  if (!codePage.IsMultiByte()) return std::min(std::size_t(units), text.size());
  std::size_t i = 0;
  std::int64_t at = 0;
  while (i < text.size()) {
    const int length =
        static_cast<unsigned char>(text[i]) < 0x80 ? 1 : codePage.CharLength(text, i);
    const int charUnits = UnitsOfCharacter(codePage, length);
    // A character that does not fit whole is left out: with "a" and then a four-byte UTF-8
    // character, 2 units give byte 1.
    if (at + charUnits > units) break;
    at += charUnits;
    i += std::size_t(length);
  }
  return i;
}

// The start of `index` itself stays right, since it depends only on the lines before it.
void TTextOffsets::LinesChangedFrom(int index) { valid_ = std::max(0, std::min(valid_, index)); }

void TTextOffsets::ComputeThrough(int index) {
  const int count = lines_.Count();
  index = std::clamp(index, 0, count);
  if (starts_.size() != std::size_t(count) + 1) {
    starts_.resize(std::size_t(count) + 1);
    valid_ = std::min(valid_, count);
  }
  // Lines "ab" and "c" give the starts 0, 3 and 5; Length() takes off the break counted after the
  // last line and returns 4.
  for (int i = valid_; i < index; ++i)
    starts_[std::size_t(i) + 1] = starts_[std::size_t(i)] + Utf16Length(lines_.Get(i)) + 1;
  valid_ = std::max(valid_, index);
}

std::int64_t TTextOffsets::LineStart(int index) {
  index = std::clamp(index, 0, lines_.Count());
  ComputeThrough(index);
  return starts_[std::size_t(index)];
}

std::int64_t TTextOffsets::Length() {
  const int count = lines_.Count();
  return count == 0 ? 0 : LineStart(count) - 1;
}

int TTextOffsets::LineOfOffset(std::int64_t offset) {
  const int count = lines_.Count();
  if (count == 0 || offset <= 0) return 0;
  // Known starts first; then onwards, a line at a time, until the offset is passed.
  ComputeThrough(valid_);
  if (starts_[std::size_t(valid_)] <= offset) {
    while (valid_ < count && starts_[std::size_t(valid_)] <= offset) ComputeThrough(valid_ + 1);
    if (starts_[std::size_t(valid_)] <= offset) return count - 1;
  }
  const auto begin = starts_.begin();
  const auto found = std::upper_bound(begin, begin + valid_ + 1, offset);
  return std::min(int(found - begin) - 1, count - 1);
}

}  // namespace vel
