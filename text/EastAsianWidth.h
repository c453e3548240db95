// Display width of Unicode characters in a fixed-pitch grid.
#pragma once

namespace vel {

// True for characters drawn two cells wide (East Asian Wide and Fullwidth, wide emoji).
bool IsEastAsianWide(char32_t ch);

}  // namespace vel
