// Painting of the control: the clip rectangle becomes lines and display columns, the gutter and
// the text area are painted, and the caret is hidden meanwhile.
#include <algorithm>

#include "view/TextAreaPainter.h"
#include "view/VelEdit.h"
#include "view/VelTextDrawer.h"

namespace vel {

// Turns the clip's pixels into first and last lines and columns, then sends the parts left and
// right of the gutter's edge to PaintGutter and PaintTextLines. The event hooks run after both.
// UpdateCaret is called on the failing path too, because the caret was hidden at the start.
void TCustomVelEdit::Paint(ICanvas& canvas, const TRect& clip) {
  try {
    HideCaretIfShown();
    if (!clip.IsEmpty() && charWidth_ > 0 && lineHeight_ > 0) {
      const int textLeft = gutterWidth_ + 2;
      int firstColumn = firstVisibleColumn_;
      if (textLeft < clip.Left) firstColumn += (clip.Left - textLeft) / charWidth_;
      // The width counts from the text's left edge and is rounded up, so the range may overshoot
      // the clip: with gutter 30, 8-pixel cells, column 1 first and a clip from 50 to 100, it is
      // columns 3 to 12.
      const int lastColumn = firstColumn + (clip.Right - textLeft + charWidth_ - 1) / charWidth_;
      const int firstLine = std::max(clip.Top / lineHeight_ + topLine_, topLine_);
      const int lastLine =
          std::min((clip.Bottom + lineHeight_ - 1) / lineHeight_ + topLine_, LineCount());

      if (clip.Left < gutterWidth_) {
        TRect gutter = clip;
        gutter.Right = gutterWidth_;
        PaintGutter(canvas, gutter, firstLine, lastLine);
      }
      if (gutterWidth_ < clip.Right) {
        TRect text = clip;
        text.Left = std::max(text.Left, gutterWidth_);
        PaintTextLines(canvas, text, firstLine, lastLine, firstColumn, lastColumn);
      }
    }
    // Runs even for an empty clip or a zero cell size, when nothing was painted above.
    DoOnPaint(canvas);
    DoOnPaintTransient(ttAfterPaint, &canvas);
  } catch (...) {
    UpdateCaret();
    throw;
  }
  UpdateCaret();
}

void TCustomVelEdit::PaintTextLines(ICanvas& canvas, TRect r, int firstLine, int lastLine,
                                    int firstColumn, int lastColumn) {
  TTextAreaPainter painter(*this, canvas, [this](int line, bool& special, TColor& fg, TColor& bg) {
    DoOnSpecialLineColors(line, special, fg, bg);
  });
  painter.Paint(r, firstLine, lastLine, firstColumn, lastColumn);
}

void TCustomVelEdit::DoOnPaint(ICanvas& canvas) {
  if (!OnPaint) return;
  // Selected afresh, so that a handler does not depend on what the painting before it left in the
  // canvas.
  canvas.SelectFont(TextDrawer().CurrentFont());
  canvas.SetBrushColor(ColorToRGB(Color()));
  OnPaint(*this, canvas);
}

void TCustomVelEdit::DoOnSpecialLineColors(int line, bool& special, TColor& fg, TColor& bg) {
  if (OnSpecialLineColors) OnSpecialLineColors(*this, line, special, fg, bg);
}

}  // namespace vel
