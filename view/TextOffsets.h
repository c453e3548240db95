// Offsets into the text as other programs count it (assistive technology through the
// toolkit): UTF-16 units of the text as the code page shows it, every line break one unit.
// The offset of each line's start is worked out when first asked for and kept, and an edit
// makes only the lines after the first one it changed stale, so a call walks at most one
// line once the starts are known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vel {

class TVelEditStringList;

// UTF-16 units of a line's bytes as the active code page shows them.
std::int64_t Utf16Length(std::string_view text);
// The units of text[0..bytes), and the byte where `units` units end (never inside a
// character: a unit inside one gives the character's start).
std::int64_t UnitsOfBytes(std::string_view text, std::size_t bytes);
std::size_t BytesOfUnits(std::string_view text, std::int64_t units);

class TTextOffsets {
 public:
  explicit TTextOffsets(const TVelEditStringList& lines) : lines_(lines) {}

  // Line index (0-based) `index` changed, or lines were inserted or removed there: the
  // starts of the lines after it are stale.
  void LinesChangedFrom(int index);
  // Every start is stale (the code page changed).
  void Reset() { valid_ = 0; }

  // The offset of line `index`'s start; for index == line count, just past the text's end
  // as if a break followed it.
  std::int64_t LineStart(int index);
  // All units of the text, breaks between lines included.
  std::int64_t Length();
  // The line an offset falls on (its break counts to it); the last line past the end.
  int LineOfOffset(std::int64_t offset);

 private:
  // Brings starts_ up to `index` (at most the line count) up to date.
  void ComputeThrough(int index);

  const TVelEditStringList& lines_;
  std::vector<std::int64_t> starts_{0};  // starts_[i]: offset of line i; starts_[0] is 0
  int valid_ = 0;                        // starts_[0..valid_] are right
};

}  // namespace vel
