// The gutter: its width, its painting (line numbers, separator, mark glyphs) and clicks in it.
#include <algorithm>
#include <string>
#include <vector>

#include "editor/VelEditMarks.h"
#include "platform/Bitmap.h"
#include "view/VelEdit.h"
#include "view/VelInternalImage.h"
#include "view/VelTextDrawer.h"

namespace vel {
namespace {

constexpr const char* kBookmarkGlyphResource = "VelEditInternalImages";
constexpr int kBookmarkGlyphCount = 10;
constexpr int kBookmarkGlyphWidth = 11;  // the strip is 110 pixels wide
// Between a line's first glyph and its number, as much as the default left offset leaves.
constexpr int kGlyphToNumberGap = 3;

// Detaches the drawer and gives it back the editor font however painting ends.
class GutterFontScope {
 public:
  GutterFontScope(TTextDrawer& drawer, const TFont& editorFont, bool restoreFont)
      : drawer_(drawer), editorFont_(editorFont), restoreFont_(restoreFont) {}
  ~GutterFontScope() {
    drawer_.DetachDC();
    if (restoreFont_) drawer_.SetBaseFont(&editorFont_);
  }
  GutterFontScope(const GutterFontScope&) = delete;
  GutterFontScope& operator=(const GutterFontScope&) = delete;

 private:
  TTextDrawer& drawer_;
  const TFont& editorFont_;
  bool restoreFont_;
};

}  // namespace

void TCustomVelEdit::GutterChanged() {
  if (gutter_->ShowLineNumbers()) gutter_->AutoSizeDigitCount(LineCount());
  // Number cells are as wide as the text's cells, whatever font the numbers use.
  int width = gutter_->RealGutterWidth(charWidth_);
  // The widest number starts at the left offset. Where a line's first glyph would come closer
  // than the gap, the gutter widens: bookmark 1 beside line 100 must not read "1100".
  const TVelBookMarkOpt& glyphs = *bookMarkOptions_;
  if (width > 0 && gutter_->ShowLineNumbers() && glyphs.GlyphsVisible()) {
    int glyphWidth = kBookmarkGlyphWidth;
    if (const TImageList* images = glyphs.BookmarkImages())
      glyphWidth = std::max(glyphWidth, images->Width());
    const int numbersFrom = glyphs.LeftMargin() + glyphWidth + kGlyphToNumberGap;
    width += std::max(0, numbersFrom - gutter_->LeftOffset());
  }
  if (width == gutterWidth_)
    InvalidateGutter();
  else
    ApplyGutterWidth(width);
}

void TCustomVelEdit::ApplyGutterWidth(int width) {
  width = std::max(width, 0);
  if (width == gutterWidth_) return;
  gutterWidth_ = width;
  textOffset_ = gutterWidth_ + 2 - (firstVisibleColumn_ - 1) * charWidth_;
  if (!HandleAllocated()) return;
  if (charWidth_ > 0) visibleColumnCount_ = (ClientWidth() - gutterWidth_ - 2) / charWidth_;
  UpdateScrollBars();
  Invalidate();
}

void TCustomVelEdit::PaintGutter(ICanvas& canvas, const TRect& r, int firstLine, int lastLine) {
  // Without a gutter the two pixels left of the text belong to the text area.
  if (gutterWidth_ <= 0) return;
  if (firstLine == 1 && lastLine == 0) lastLine = 1;  // an empty text still shows line 1

  const TColor gutterColor = gutter_->Color();
  canvas.SetBrushColor(ColorToRGB(gutterColor));

  if (gutter_->ShowLineNumbers()) {
    TTextDrawer& drawer = *textDrawer_;
    const bool ownFont = gutter_->UseFontStyle();
    drawer.AttachDC(&canvas);
    GutterFontScope scope(drawer, *font_, ownFont);
    if (ownFont) {
      drawer.SetBaseFont(&gutter_->Font());
      drawer.SelectForeground(gutter_->Font().Color());
    } else {
      drawer.SelectForeground(font_->Color());
      drawer.SelectStyle(0);
    }
    drawer.SelectBackground(gutterColor);

    int y = (firstLine - topLine_) * lineHeight_;
    const int right = gutterWidth_ - gutter_->RightOffset() - 2;
    for (int line = firstLine; line <= lastLine; ++line) {
      TRect cell{r.Left, y, std::max(r.Right, gutterWidth_ - 2), y + lineHeight_};
      std::string text = gutter_->FormatLineNumber(line);
      int length = int(text.size());
      // Measured and drawn with the font's own advances, so the right edge is exact.
      TSize extent = canvas.GetTextExtent(text.data(), length);
      canvas.ExtTextOut(right - extent.cx, y + (lineHeight_ - extent.cy) / 2, ETO_OPAQUE, &cell,
                        text.data(), length, nullptr);
      y += lineHeight_;
    }
    if (y < r.Bottom) {
      TRect rest{r.Left, y, r.Right, r.Bottom};
      drawer.DrawTextCells(r.Left, y, ETO_OPAQUE, &rest, nullptr, 0);
    }
  } else {
    int saved = canvas.SaveDC();
    canvas.SetBkColor(ColorToRGB(gutterColor));
    canvas.ExtTextOut(r.Left, r.Top, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    canvas.RestoreDC(saved);
  }

  if (r.Right >= gutterWidth_ - 2) {
    canvas.SetPen(ColorToRGB(color_), 1);
    canvas.MoveTo(gutterWidth_ - 2, r.Top);
    canvas.LineTo(gutterWidth_ - 2, r.Bottom);
    canvas.SetPen(ColorToRGB(gutterColor), 1);
    canvas.MoveTo(gutterWidth_ - 1, r.Top);
    canvas.LineTo(gutterWidth_ - 1, r.Bottom);
  }

  if (!bookMarkOptions_->GlyphsVisible() || marks_->Count() == 0 || lastLine < firstLine) return;

  const TVelBookMarkOpt& options = *bookMarkOptions_;
  const bool bookmarksFirst = options.DrawBookmarksFirst();
  // The next free glyph slot of each line, as an offset from the left margin.
  const int baseLine = std::min(topLine_, firstLine);
  std::vector<int> offsets(std::size_t(lastLine - baseLine + 1), 0);

  auto paintMark = [&](const TVelEditMark& mark) {
    int& offset = offsets[std::size_t(mark.Line() - baseLine)];
    int y = (mark.Line() - topLine_) * lineHeight_;
    int index = mark.ImageIndex();
    TImageList* images = options.BookmarkImages();
    if (images && !mark.UseInternalImage()) {
      if (index < 0 || index >= images->Count()) return;
      if (mark.HoldsBookmark() == bookmarksFirst)
        offset = 0;
      else if (offset == 0)
        offset = options.Xoffset();
      images->Draw(canvas, index, options.LeftMargin() + offset, y);
      offset += options.Xoffset();
    } else {
      if (index < 0 || index >= kBookmarkGlyphCount) return;
      if (!internalImage_)
        internalImage_ =
            std::make_unique<TVelInternalImage>(kBookmarkGlyphResource, kBookmarkGlyphCount);
      // Built-in glyphs do not share a line: only the line's first mark gets one.
      if (offset == 0) internalImage_->Draw(canvas, index, options.LeftMargin(), y, lineHeight_);
      offset += options.Xoffset();
    }
  };

  auto shown = [&](const TVelEditMark& mark) {
    return mark.Visible() && mark.Line() >= firstLine && mark.Line() <= lastLine;
  };
  bool otherKindShown = false;
  for (int i = 0; i < marks_->Count(); ++i) {
    const TVelEditMark& mark = *marks_->Items(i);
    if (!shown(mark)) continue;
    if (mark.HoldsBookmark() == bookmarksFirst)
      paintMark(mark);
    else
      otherKindShown = true;
  }
  if (!otherKindShown) return;
  for (int i = 0; i < marks_->Count(); ++i) {
    const TVelEditMark& mark = *marks_->Items(i);
    if (shown(mark) && mark.HoldsBookmark() != bookmarksFirst) paintMark(mark);
  }
}

void TCustomVelEdit::GutterClicked(int x, int y) {
  if (!OnGutterClick) return;
  int line = PixelToTextPoint(x, y).Line;
  if (line > LineCount()) return;
  // Slots are counted from the gutter's left edge, not from the glyphs' margin.
  TVelEditMark* clicked = nullptr;
  int offset = 0;
  for (TVelEditMark* mark : marks_->MarksOnLine(line)) {
    if (!mark) break;
    offset += bookMarkOptions_->Xoffset();
    if (offset > x) {
      clicked = mark;
      break;
    }
  }
  DoOnGutterClick(x, y, line, clicked);
}

void TCustomVelEdit::DoOnGutterClick(int x, int y, int line, TVelEditMark* mark) {
  if (OnGutterClick) OnGutterClick(*this, x, y, line, mark);
}

}  // namespace vel
