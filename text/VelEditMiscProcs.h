// Small stateless helpers shared by the line store and the editor: integer and position
// ordering, tab expansion, scans over a line that respect multi-byte characters, trimming.
#pragma once

#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>

#include "text/VelEditTypes.h"

namespace vel {

class ICanvas;
struct TRect;

// Numbers and positions. The tie-breaks are relied upon: ClampValue tests the lower bound
// first, so a clamp to 1 .. 0 gives 0.
constexpr int MaxOf(int a, int b) { return b < a ? a : b; }
constexpr int MinOf(int a, int b) { return a < b ? a : b; }
constexpr int ClampValue(int value, int low, int high) {
  if (value < low) return low;
  if (high < value) return high;
  return value;
}
constexpr void SwapValues(int& a, int& b) {
  const int t = a;
  a = b;
  b = t;
}
// q when q lies after p, otherwise p (equal points give p).
constexpr TextPoint LaterPoint(TextPoint p, TextPoint q) {
  return q.Line > p.Line || (q.Line == p.Line && q.Char > p.Char) ? q : p;
}
// q when q lies before p, otherwise p.
constexpr TextPoint EarlierPoint(TextPoint p, TextPoint q) {
  return q.Line < p.Line || (q.Line == p.Line && q.Char < p.Char) ? q : p;
}
// Halves round away from zero; saturates at the int range, NaN gives 0.
int RoundHalfAway(double x);

// n := bytes before the first tab (or the whole length); true when there is a tab.
bool FindFirstTab(std::string_view text, int& n);

// Tab expansion. Each tab becomes tab bytes (byte 9, not spaces) up to the next multiple of
// `width` cells, so tab cells stay recognisable; with width <= 1 each tab becomes one space.
// Tab stops are counted in display cells of the active code page: in single- and double-byte
// code pages one byte is one cell, so the result has the line's display length in bytes; in
// UTF-8 its display length is ActiveCodePage().TextCells(result).
using TExpandTabsProc = std::string (*)(std::string_view text, int width, bool& tabsFound);
std::string ExpandTabsSingle(std::string_view text, int width, bool& tabsFound);
std::string ExpandTabsPowerOfTwo(std::string_view text, int width, bool& tabsFound);
std::string ExpandTabsAnyWidth(std::string_view text, int width, bool& tabsFound);
TExpandTabsProc ChooseTabExpander(int width);
std::string ExpandTabs(std::string_view text, int width, bool& tabsFound);
// True exactly for 2, 4, 8, ..., 65536.
bool IsPowerOfTwo(int n);

// The first position at or after p holding NUL, LF or CR in a zero-terminated block;
// nullptr for nullptr.
const char* FindLineEnd(const char* p);
inline char* FindLineEnd(char* p) {
  return const_cast<char*>(FindLineEnd(static_cast<const char*>(p)));
}
// The same on a bounded text: index of the first NUL, LF or CR at or after `from`, or
// text.size() when there is none.
std::size_t FindLineEnd(std::string_view text, std::size_t from);

// The text without its trailing space bytes (byte 32 only).
std::string StripTrailingBlanks(std::string_view text);

// A 1-based column on the continuation bytes of a character of the active code page moves on
// to the next character, so that no edit point splits one; other columns stay.
int ColumnOnCharacter(std::string_view line, int column);

// Scans over a line. Positions are 1-based; 0 means none. When the active code page is
// multi-byte, a multi-byte character is stepped over whole and never matches, and a start
// inside one moves to the next character.
using TCharSet = std::bitset<256>;
TCharSet CharSetOf(std::string_view chars);
int ScanForwardForCharInSet(std::string_view line, int start, const TCharSet& set);
int ScanBackwardForCharInSet(std::string_view line, int start, const TCharSet& set);
// Start of the first multi-byte character at or after `start`.
int FindLeadByteForward(std::string_view line, int start);
// Start of the last multi-byte character that begins at or before `start` (the one holding
// `start` when it lies inside one).
int FindLeadByteBackward(std::string_view line, int start);

// Fills the rectangle with the canvas's background colour (opaque text output, no text).
void FillRectOpaque(ICanvas& canvas, const TRect& rect);

}  // namespace vel
