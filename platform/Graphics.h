// What the view needs of the platform's fonts and drawing: font handles with metrics, and a
// device context (canvas) that draws bytes at per-byte advances.
#pragma once

#include <cstdint>

#include "platform/Colors.h"
#include "platform/Font.h"

namespace vel {

struct TBitmap;

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

struct TPoint {
  int X = 0, Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  int cx = 0, cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

using HFONT = std::uintptr_t;  // 0 means no font

struct TTextMetric {
  int tmHeight = 0;
  int tmAscent = 0;
  int tmDescent = 0;
  int tmAveCharWidth = 0;
  int tmMaxCharWidth = 0;
  int tmOverhang = 0;
  std::uint8_t tmCharSet = 0;
  std::uint8_t tmPitchAndFamily = 0;
};

struct TABC {
  int abcA = 0;
  unsigned abcB = 0;
  int abcC = 0;
};

constexpr unsigned GCP_DBCS = 1;
constexpr unsigned ETO_OPAQUE = 2;
constexpr unsigned ETO_CLIPPED = 4;

// Font creation and measurement. One engine serves the process.
class IFontEngine {
 public:
  virtual ~IFontEngine() = default;
  virtual HFONT CreateFontIndirect(const TLogFont& logFont) = 0;
  virtual void DeleteObject(HFONT font) = 0;
  virtual bool GetTextMetrics(HFONT font, TTextMetric& metric) = 0;
  // Advance parts of one character code (a single byte, or a double-byte code as $8201).
  virtual bool GetCharABCWidths(HFONT font, unsigned code, TABC& abc) = 0;
  virtual unsigned GetFontLanguageInfo(HFONT font) = 0;
};

// A device context: the target of one paint. Results of drawing calls are not reported.
class ICanvas {
 public:
  virtual ~ICanvas() = default;
  virtual int SaveDC() = 0;
  virtual void RestoreDC(int savedState) = 0;
  virtual HFONT SelectFont(HFONT font) = 0;  // returns the previously selected font
  virtual void SetTextColor(TColorRef color) = 0;
  virtual void SetBkColor(TColorRef color) = 0;
  virtual int SetTextCharacterExtra(int extra) = 0;  // returns the previous spacing
  // Draws `length` bytes of `text` (in the active code page) starting at (x, y); byte i moves
  // the pen by dx[i] (no dx: the font's own advances). ETO_OPAQUE fills `rect` with the
  // background colour first, ETO_CLIPPED clips the text to `rect`.
  virtual void ExtTextOut(int x, int y, unsigned options, const TRect* rect, const char* text,
                          int length, const int* dx) = 0;
  virtual void TextOut(int x, int y, const char* text, int length) = 0;
  // Width and height of a text in the selected font (font advances, no per-byte advances).
  virtual TSize GetTextExtent(const char* text, int length) = 0;

  // Shapes: the brush fills, the pen draws lines from the current position to a point,
  // that point itself excluded.
  virtual void SetBrushColor(TColorRef color) = 0;
  virtual void SetPen(TColorRef color, int width) = 0;
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;
  // Copies the `source` part of a bitmap opaquely onto `dest` (same size).
  virtual void DrawBitmap(const TBitmap& bitmap, const TRect& source, const TRect& dest) = 0;
};

}  // namespace vel

namespace vel {

// The process's font engine; the headless one (deterministic metrics) until a backend sets its own.
IFontEngine& FontEngine();
void SetFontEngine(IFontEngine* engine);  // nullptr restores the headless engine

}  // namespace vel
