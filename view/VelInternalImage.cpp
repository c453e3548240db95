/*
 * Builds the strip of ten digit buttons pixel by pixel and keeps loaded bitmaps in a
 * reference-counted cache. A TVelInternalImage takes a share in its constructor, holds a plain
 * pointer while it lives and gives the share back in its destructor. The usage count in the cache
 * entry decides how long a bitmap exists, so each acquire must be matched by one release. Names
 * are put in upper case before lookup, which makes the public functions that take a name
 * indifferent to case, except for LoadBitmapResource, which expects upper case already.
 */
#include "view/VelInternalImage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Graphics.h"

namespace vel {
namespace {

constexpr TColorRef kSilver = RGB(192, 192, 192);
constexpr TColorRef kWhite = RGB(255, 255, 255);
constexpr TColorRef kDarkGrey = RGB(128, 128, 128);
constexpr TColorRef kBlack = RGB(0, 0, 0);

// Size of one button cell including its silver frame; ten of them make a strip 110 pixels wide and
// 14 high.
constexpr int kGlyphWidth = 11;
constexpr int kGlyphHeight = 14;

// The digits 0..9, five columns by eight rows each.
constexpr std::array<std::array<const char*, 8>, 10> kDigitFont = {{
    {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},
    {"..#..", ".##..", "#.#..", "..#..", "..#..", "..#..", "..#..", "#####"},
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#....", "#####"},
    {".###.", "#...#", "....#", "..##.", "....#", "....#", "#...#", ".###."},
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#.", "...#."},
    {"#####", "#....", "#....", "####.", "....#", "....#", "#...#", ".###."},
    {"..##.", ".#...", "#....", "####.", "#...#", "#...#", "#...#", ".###."},
    {"#####", "....#", "...#.", "...#.", "..#..", "..#..", ".#...", ".#..."},
    {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", "#...#", ".###."},
    {".###.", "#...#", "#...#", "#...#", ".####", "....#", "...#.", ".##.."},
}};

// Ten raised buttons in a row, each in a silver frame with its digit on the face.
std::unique_ptr<TBitmap> BuildBookmarkGlyphs() {
  // Starting from an all-silver bitmap leaves column 0, column 10, row 0 and row 13 of each cell
  // as the frame, since nothing below paints them.
  auto bitmap = std::make_unique<TBitmap>(kGlyphWidth * 10, kGlyphHeight, kSilver);
  for (int digit = 0; digit < 10; ++digit) {
    int left = digit * kGlyphWidth;
    // Takes coordinates relative to the current cell: for digit 3, left is 33, so x = 1 lands in
    // bitmap column 34.
    auto put = [&](int x, int y, TColorRef c) { bitmap->SetPixel(left + x, y, c); };
    // The button spans (1, 1)..(9, 12); light from the top left, so the shadow sides win
    // the two corners where they meet the light ones.
    for (int x = 1; x <= 9; ++x) put(x, 1, kWhite);
    for (int y = 1; y <= 12; ++y) put(1, y, kWhite);
    for (int y = 1; y <= 12; ++y) put(9, y, kDarkGrey);
    for (int x = 1; x <= 9; ++x) put(x, 12, kDarkGrey);
    // The 5 by 8 pattern is offset by 3 both ways, covering columns 3..7 and rows 3..10, inside
    // the button's edges.
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 5; ++col)
        if (kDigitFont[digit][row][col] == '#') put(3 + col, 3 + row, kBlack);
  }
  return bitmap;
}

// One cached bitmap with its share count. The bitmap sits behind a unique_ptr, so its address
// stays the same when the vector grows or moves entries, and pointers held by strips remain valid.
struct TInternalResource {
  int UsageCount = 0;
  std::string Name;  // upper case
  std::unique_ptr<TBitmap> Bitmap;
};

// Created on first use and freed when its last entry goes.
std::unique_ptr<std::vector<TInternalResource>>& InternalResources() {
  static std::unique_ptr<std::vector<TInternalResource>> resources;
  return resources;
}

std::string UpperCase(std::string_view s) {
  std::string result(s);
  // toupper is undefined for negative values other than EOF, so a char is first made unsigned.
  for (char& c : result) c = char(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

}  // namespace

std::unique_ptr<TBitmap> LoadBitmapResource(std::string_view upperName) {
  if (upperName == "VELEDITINTERNALIMAGES") return BuildBookmarkGlyphs();
  return nullptr;
}

// Returns the cached bitmap with one more share, or loads it and enters it with a count of 1. The
// caller gets a borrowed pointer and must hand it to ReleaseInternalBitmap once.
const TBitmap* AcquireInternalBitmap(std::string_view resourceName) {
  std::string name = UpperCase(resourceName);
  auto& resources = InternalResources();
  if (resources) {
    for (TInternalResource& entry : *resources) {
      if (entry.Name == name) {
        ++entry.UsageCount;
        return entry.Bitmap.get();
      }
    }
  }
  std::unique_ptr<TBitmap> bitmap = LoadBitmapResource(name);
  // Thrown before the cache is created or changed, so an unknown name leaves no entry behind.
  if (!bitmap) throw Exception(FormatMessage("Resource %s not found", name));
  if (!resources) resources = std::make_unique<std::vector<TInternalResource>>();
  resources->push_back({1, name, std::move(bitmap)});
  return resources->back().Bitmap.get();
}

// Finds the entry by bitmap address, not by name. A null pointer or one that is not in the cache
// is ignored.
void ReleaseInternalBitmap(const TBitmap* bitmap) {
  auto& resources = InternalResources();
  if (!resources || !bitmap) return;
  auto it = std::find_if(resources->begin(), resources->end(),
                         [&](const TInternalResource& e) { return e.Bitmap.get() == bitmap; });
  if (it == resources->end()) return;
  if (--it->UsageCount > 0) return;
  resources->erase(it);
  // Drops the vector itself as well; the next acquire creates it again.
  if (resources->empty()) resources.reset();
}

int InternalBitmapShares(std::string_view resourceName) {
  const auto& resources = InternalResources();
  if (!resources) return 0;
  std::string name = UpperCase(resourceName);
  for (const TInternalResource& entry : *resources)
    if (entry.Name == name) return entry.UsageCount;
  return 0;
}

TVelInternalImage::TVelInternalImage(std::string_view resourceName, int count)
    : bitmap_(nullptr), glyphWidth_(0), glyphHeight_(0), glyphCount_(count) {
  // Checked before the share is taken and before count is used as a divisor.
  VEL_ASSERT(count > 0, "An image strip needs at least one glyph.");
  bitmap_ = AcquireInternalBitmap(resourceName);
  // Division rounded to the nearest pixel: 110 pixels for 10 glyphs gives (110 + 5) / 10 = 11.
  glyphWidth_ = (bitmap_->Width + count / 2) / count;
  glyphHeight_ = bitmap_->Height;
}

TVelInternalImage::~TVelInternalImage() { ReleaseInternalBitmap(bitmap_); }

void TVelInternalImage::Draw(ICanvas& canvas, int number, int x, int y, int lineHeight) const {
  if (number < 0 || number >= glyphCount_) return;
  int w = glyphWidth_;
  int gh = glyphHeight_;
  TRect source{number * w, 0, (number + 1) * w, gh};
  if (lineHeight >= gh) {
    // With a 14-pixel glyph and a 20-pixel line, the glyph starts 3 pixels below y.
    int top = y + (lineHeight - gh) / 2;
    canvas.DrawBitmap(*bitmap_, source, {x, top, x + w, top + gh});
  } else {
    // Cuts rows evenly from top and bottom: a 14-pixel glyph in an 8-pixel line shows source rows
    // 3 up to but not including 11.
    source.Top = (gh - lineHeight) / 2;
    source.Bottom = source.Top + lineHeight;
    canvas.DrawBitmap(*bitmap_, source, {x, y, x + w, y + lineHeight});
  }
}

}  // namespace vel
