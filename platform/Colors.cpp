/*
 * Keeps the system palette in a table that can change at run time; system colours are looked up at
 * each call, so later calls see a new palette.
 */
#include "platform/Colors.h"

#include <array>

namespace vel {
namespace {

std::array<TColorRef, COLOR_COUNT> g_sysColors = {
    RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128),
    RGB(212, 208, 200), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(255, 255, 255), RGB(212, 208, 200), RGB(212, 208, 200),
    RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255), RGB(212, 208, 200),
    RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),
    RGB(255, 255, 225)};

}  // namespace

TColorRef GetSysColor(int index) {
  if (index < 0 || index >= COLOR_COUNT) return 0;
  return g_sysColors[index];
}

void SetSysColor(int index, TColorRef value) {
  // The mask keeps entries in 0x00BBGGRR form, with an empty top byte.
  if (index >= 0 && index < COLOR_COUNT) g_sysColors[index] = value & 0xFFFFFF;
}

TColorRef ColorToRGB(TColor color) {
  // The low byte is the index: 0xFF000005 reads entry 5, while an index past the table gives 0.
  if (IsSystemColor(color)) return GetSysColor(int(std::uint32_t(color) & 0xFF));
  return TColorRef(color);
}

}  // namespace vel
