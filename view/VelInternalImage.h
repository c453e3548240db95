// The strip of built-in bookmark glyphs, drawn from a bitmap compiled into the program and
// shared by every strip that uses it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/Bitmap.h"

namespace vel {

class ICanvas;

// A row of equally wide glyphs cut from one bitmap resource.
class TVelInternalImage {
 public:
  // Takes a share of the bitmap `resourceName`; `count` glyphs fill its width.
  TVelInternalImage(std::string_view resourceName, int count);
  ~TVelInternalImage();
  TVelInternalImage(const TVelInternalImage&) = delete;
  TVelInternalImage& operator=(const TVelInternalImage&) = delete;

  // Glyph `number` at (x, y) in a line `lineHeight` pixels high: centred vertically when the
  // line is taller than the glyph, its middle band when shorter. Other numbers draw nothing.
  void Draw(ICanvas& canvas, int number, int x, int y, int lineHeight) const;

  const TBitmap& Bitmap() const { return *bitmap_; }
  int GlyphWidth() const { return glyphWidth_; }
  int GlyphHeight() const { return glyphHeight_; }
  int GlyphCount() const { return glyphCount_; }

 private:
  const TBitmap* bitmap_;  // shared through the cache, not owned
  int glyphWidth_;
  int glyphHeight_;
  int glyphCount_;
};

// The process-wide cache of resource bitmaps, keyed by upper-case name. Getting a bitmap
// takes a share (loading it on first use); releasing the last share frees it. An unknown
// resource name raises Exception.
const TBitmap* AcquireInternalBitmap(std::string_view resourceName);
void ReleaseInternalBitmap(const TBitmap* bitmap);
// Shares held of a resource (any case), 0 when it is not loaded.
int InternalBitmapShares(std::string_view resourceName);

// A bitmap resource compiled into the program, by upper-case name; none for other names.
std::unique_ptr<TBitmap> LoadBitmapResource(std::string_view upperName);

}  // namespace vel
