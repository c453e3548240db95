/*
 * Tab expansion chooses among three routines by width; the two that keep tab bytes share one walk
 * over the text and differ only in the formula for the next stop. The line scans take 1-based
 * columns, work on 0-based byte indexes and ask the active code page where characters begin.
 * Backward scans depend most on its kind: UTF-8 can be read from the end, while double-byte text
 * is walked from the start of the line. Small helpers for rounding, line ends, trimming and
 * filling complete the set.
 */
#include "text/VelEditMiscProcs.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/Graphics.h"
#include "text/CodePage.h"

namespace vel {
namespace {

using Kind = TCodePage::Kind;

// Where char is signed, bytes from 0x80 up would be negative; as unsigned char they can index the
// 256 entries of a TCharSet.
unsigned char At(std::string_view text, std::size_t index) {
  return static_cast<unsigned char>(text[index]);
}

bool IsTrail(const TCodePage& cp, std::string_view line, std::size_t index) {
  return cp.ByteType(line, index) == TMbcsByteType::mbTrailByte;
}

// Walks the text from its first tab, counting display cells, and reports each tab with the
// number of tab bytes it expands to. `nextStop(k)` is the first tab stop after k cells.
template <class NextStop, class OnTab>
void WalkTabs(std::string_view text, std::size_t firstTab, NextStop nextStop, OnTab onTab) {
  const TCodePage& cp = ActiveCodePage();
  const bool cellsAreBytes = cp.GetKind() != Kind::Utf8;
  // The part before the first tab is measured in one go: its byte count serves as its cell count
  // except in UTF-8.
  std::size_t cells =
      cellsAreBytes ? firstTab : std::size_t(cp.TextCells(text.substr(0, firstTab)));
  std::size_t i = firstTab;
  while (i < text.size()) {
    const unsigned char byte = At(text, i);
    if (byte == '\t') {
      const std::size_t stop = nextStop(cells);
      // The stop lies beyond `cells`, so a tab always expands to at least one byte.
      onTab(i, stop - cells);
      cells = stop;
      ++i;
    } else if (cellsAreBytes || byte < 0x80) {
      ++cells;
      ++i;
    } else {
      cells += std::size_t(cp.CharCells(text, i));
      i += std::size_t(cp.CharLength(text, i));
    }
  }
}

// One pass to measure, one allocation, one pass to copy; the text between tabs is copied in
// whole pieces.
template <class NextStop>
std::string ExpandFrom(std::string_view text, std::size_t firstTab, NextStop nextStop) {
  std::size_t length = text.size();
  // text.size() already counts the tab's own byte, so only run - 1 is added. As run is at least 1,
  // this cannot wrap below zero.
  WalkTabs(text, firstTab, nextStop, [&](std::size_t, std::size_t run) { length += run - 1; });
  std::string result;
  result.reserve(length);
  std::size_t copied = 0;
  // The same walk with the same stops gives the same runs, so the result fills exactly the
  // reserved length.
  WalkTabs(text, firstTab, nextStop, [&](std::size_t tab, std::size_t run) {
    result.append(text, copied, tab - copied);
    result.append(run, '\t');
    copied = tab + 1;
  });
  result.append(text, copied, std::string_view::npos);
  return result;
}

}  // namespace

int RoundHalfAway(double x) {
  // NaN would fail both range tests below and reach the conversion to int, which is undefined for
  // it.
  if (std::isnan(x)) return 0;
  // Moving half a unit away from zero before cutting the fraction turns 2.5 into 3 and -2.5 into
  // -3.
  const double rounded = std::trunc(x >= 0 ? x + 0.5 : x - 0.5);
  // The limits are tested while the value is still a double, because converting one outside the
  // int range is undefined.
  if (rounded >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (rounded <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return int(rounded);
}

bool FindFirstTab(std::string_view text, int& n) {
  const std::size_t tab = text.find('\t');
  n = int(tab == std::string_view::npos ? text.size() : tab);
  return tab != std::string_view::npos;
}

std::string ExpandTabsSingle(std::string_view text, int /*width*/, bool& tabsFound) {
  int firstTab = 0;
  tabsFound = FindFirstTab(text, firstTab);
  std::string result(text);
  if (!tabsFound) return result;
  // One byte replaces one byte, so the length stays the same and the scan can start at the first
  // tab.
  for (std::size_t i = std::size_t(firstTab); i < result.size(); ++i)
    if (result[i] == '\t') result[i] = ' ';
  return result;
}

std::string ExpandTabsPowerOfTwo(std::string_view text, int width, bool& tabsFound) {
  if (width <= 1) return ExpandTabsSingle(text, width, tabsFound);
  int firstTab = 0;
  tabsFound = FindFirstTab(text, firstTab);
  if (!tabsFound) return std::string(text);
  const std::size_t w = std::size_t(width);
  // Clearing the low bits rounds down to a multiple of the width. With width 4, 5 cells give (5 +
  // 4) & ~3 = 8, and 4 cells also give 8, so a tab on a stop advances a full width.
  const std::size_t mask = ~(w - 1);
  return ExpandFrom(text, std::size_t(firstTab),
                    [w, mask](std::size_t k) { return (k + w) & mask; });
}

std::string ExpandTabsAnyWidth(std::string_view text, int width, bool& tabsFound) {
  // This also keeps a width of zero away from the remainder below.
  if (width <= 1) return ExpandTabsSingle(text, width, tabsFound);
  int firstTab = 0;
  tabsFound = FindFirstTab(text, firstTab);
  if (!tabsFound) return std::string(text);
  const std::size_t w = std::size_t(width);
  // With width 3, 4 cells give 4 + 3 - 1 = 6, and 6 cells give 9.
  return ExpandFrom(text, std::size_t(firstTab), [w](std::size_t k) { return k + w - k % w; });
}

TExpandTabsProc ChooseTabExpander(int width) {
  if (width <= 1) return &ExpandTabsSingle;
  if (IsPowerOfTwo(width)) return &ExpandTabsPowerOfTwo;
  return &ExpandTabsAnyWidth;
}

std::string ExpandTabs(std::string_view text, int width, bool& tabsFound) {
  return ChooseTabExpander(width)(text, width, tabsFound);
}

bool IsPowerOfTwo(int n) {
  // Doubles from 2 until it reaches or passes n: for 6 it stops at 8, which differs, so the answer
  // is false. Values below 2 skip the loop and fail the comparison.
  int c = 2;
  while (c < n) {
    c *= 2;
    // Leaves at 65536, long before doubling could overflow an int.
    if (c > 65534) break;
  }
  return n == c;
}

const char* FindLineEnd(const char* p) {
  if (p == nullptr) return nullptr;
  while (*p != '\0' && *p != '\n' && *p != '\r') ++p;
  return p;
}

std::size_t FindLineEnd(std::string_view text, std::size_t from) {
  // A `from` past the end skips the loop and gives text.size().
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0' || c == '\n' || c == '\r') return i;
  }
  return text.size();
}

std::string StripTrailingBlanks(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

int ColumnOnCharacter(std::string_view line, int column) {
  const TCodePage& cp = ActiveCodePage();
  if (!cp.IsMultiByte()) return column;
  // With a three-byte character in columns 1 to 3, column 2 moves to 4. If the line ends there,
  // the result is one past its last byte; columns already outside the line are returned unchanged.
  while (column >= 1 && column <= int(line.size()) &&
         cp.ByteType(line, std::size_t(column - 1)) == TMbcsByteType::mbTrailByte)
    ++column;
  return column;
}

TCharSet CharSetOf(std::string_view chars) {
  TCharSet set;
  for (char c : chars) set.set(static_cast<unsigned char>(c));
  return set;
}

int ScanForwardForCharInSet(std::string_view line, int start, const TCharSet& set) {
  const int length = int(line.size());
  if (start < 1 || start > length) return 0;
  const TCodePage& cp = ActiveCodePage();
  std::size_t i = std::size_t(start - 1);
  if (!cp.IsMultiByte()) {
    for (; i < line.size(); ++i)
      if (set[At(line, i)]) return int(i) + 1;
    return 0;
  }
  // A start inside a character moves on to the next one (in UTF-8 past every trail byte).
  while (i < line.size() && IsTrail(cp, line, i)) ++i;
  // From here `i` is on a character's first byte, so adding CharLength keeps it on character
  // starts.
  while (i < line.size()) {
    const int charLength = cp.CharLength(line, i);
    if (charLength == 1 && set[At(line, i)]) return int(i) + 1;
    i += std::size_t(charLength);
  }
  return 0;
}

int ScanBackwardForCharInSet(std::string_view line, int start, const TCharSet& set) {
  const int length = int(line.size());
  if (start < 1 || start > length) return 0;
  const TCodePage& cp = ActiveCodePage();
  switch (cp.GetKind()) {
    case Kind::SingleByte:
      for (int i = start; i >= 1; --i)
        if (set[At(line, std::size_t(i - 1))]) return i;
      return 0;
    case Kind::Utf8:
      // The byte type is local in UTF-8, so the scan can go backward directly: a byte is a
      // single-byte character exactly when it is neither a lead nor a trail byte.
      for (int i = start; i >= 1; --i) {
        const std::size_t index = std::size_t(i - 1);
        if (set[At(line, index)] && cp.ByteType(line, index) == TMbcsByteType::mbSingleByte)
          return i;
      }
      return 0;
    case Kind::DoubleByte:
      break;
  }
  // Double-byte: only a walk from the start tells lead from trail bytes.
  int found = 0;
  // Each later match overwrites `found`, so the one nearest to `start` remains. A trail byte whose
  // value is in the set is stepped over with its character and never tested.
  std::size_t i = 0;
  while (i < std::size_t(start)) {
    const int charLength = cp.CharLength(line, i);
    if (charLength == 1 && set[At(line, i)]) found = int(i) + 1;
    i += std::size_t(charLength);
  }
  return found;
}

int FindLeadByteForward(std::string_view line, int start) {
  const TCodePage& cp = ActiveCodePage();
  if (!cp.IsMultiByte() || start < 1 || start > int(line.size())) return 0;
  std::size_t i = std::size_t(start - 1);
  while (i < line.size() && IsTrail(cp, line, i)) ++i;
  // Single-byte characters are passed one by one until a longer one begins.
  while (i < line.size()) {
    const int charLength = cp.CharLength(line, i);
    if (charLength > 1) return int(i) + 1;
    i += std::size_t(charLength);
  }
  return 0;
}

int FindLeadByteBackward(std::string_view line, int start) {
  const TCodePage& cp = ActiveCodePage();
  if (!cp.IsMultiByte() || start < 1 || start > int(line.size())) return 0;
  if (cp.GetKind() == Kind::Utf8) {
    // Back from start: a trail byte belongs to a lead at most 3 bytes before it.
    for (std::size_t i = std::size_t(start); i-- > 0;) {
      const TMbcsByteType type = cp.ByteType(line, i);
      if (type == TMbcsByteType::mbLeadByte) return int(i) + 1;
      // From inside a character, go down to its lead byte. In a line of one ASCII letter and a
      // three-byte character, start 4 is index 3; the walk ends at index 1 and returns 2. It
      // relies on ByteType reporting a trail byte only after a lead.
      if (type == TMbcsByteType::mbTrailByte) {
        while (cp.ByteType(line, i) != TMbcsByteType::mbLeadByte) --i;
        return int(i) + 1;
      }
    }
    return 0;
  }
  // Double-byte text is walked from the line's start, keeping the last multi-byte character that
  // begins at or before `start`.
  int found = 0;
  std::size_t i = 0;
  while (i < std::size_t(start)) {
    const int charLength = cp.CharLength(line, i);
    if (charLength > 1) found = int(i) + 1;
    i += std::size_t(charLength);
  }
  return found;
}

void FillRectOpaque(ICanvas& canvas, const TRect& rect) {
  canvas.ExtTextOut(0, 0, ETO_OPAQUE, &rect, "", 0, nullptr);
}

}  // namespace vel
