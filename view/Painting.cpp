// Painting of the text area.
#include "view/VelEdit.h"

namespace vel {

void TCustomVelEdit::Paint(ICanvas&, const TRect&) {}

void TCustomVelEdit::PaintTextLines(ICanvas&, TRect, int, int, int, int) {}

void TCustomVelEdit::DoOnPaint(ICanvas& canvas) {
  if (OnPaint) OnPaint(*this, canvas);
}

void TCustomVelEdit::DoOnSpecialLineColors(int line, bool& special, TColor& fg, TColor& bg) {
  if (OnSpecialLineColors) OnSpecialLineColors(*this, line, special, fg, bg);
}

}  // namespace vel
