/*
 * Copies added images into bitmaps of the list's own size, so drawing uses one source size for
 * every index.
 */
#include "platform/Bitmap.h"

#include <algorithm>

#include "platform/Graphics.h"

namespace vel {

int TImageList::Add(const TBitmap& image) {
  TBitmap fitted(width_, height_);
  // Only the overlap is copied: a 20x10 image in a 16x16 list loses 4 columns and keeps 6 rows of
  // colour 0.
  for (int y = 0; y < std::min(height_, image.Height); ++y)
    for (int x = 0; x < std::min(width_, image.Width); ++x) fitted.SetPixel(x, y, image.Pixel(x, y));
  images_.push_back(std::move(fitted));
  return Count() - 1;
}

void TImageList::Draw(ICanvas& canvas, int index, int x, int y) const {
  if (index < 0 || index >= Count()) return;
  canvas.DrawBitmap(images_[index], {0, 0, width_, height_}, {x, y, x + width_, y + height_});
}

}  // namespace vel
