// Bitmaps held in memory as resolved colours, and image lists of equally sized bitmaps.
#pragma once

#include <vector>

#include "platform/Colors.h"

namespace vel {

class ICanvas;

struct TBitmap {
  TBitmap() = default;
  TBitmap(int width, int height, TColorRef fill = 0)
      : Width(width), Height(height), Pixels(std::size_t(width) * std::size_t(height), fill) {}

  TColorRef Pixel(int x, int y) const { return Pixels[std::size_t(y) * Width + x]; }
  void SetPixel(int x, int y, TColorRef color) { Pixels[std::size_t(y) * Width + x] = color; }

  int Width = 0;
  int Height = 0;
  std::vector<TColorRef> Pixels;  // rows from the top, 0x00BBGGRR
};

// A list of images of one size, drawn at their natural size.
class TImageList {
 public:
  TImageList(int width, int height) : width_(width), height_(height) {}
  TImageList(const TImageList&) = delete;
  TImageList& operator=(const TImageList&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const { return int(images_.size()); }
  // Adds an image (cut or padded to the list's size); returns its index.
  int Add(const TBitmap& image);
  const TBitmap& Image(int index) const { return images_.at(index); }
  void Draw(ICanvas& canvas, int index, int x, int y) const;

 private:
  int width_;
  int height_;
  std::vector<TBitmap> images_;
};

}  // namespace vel
