// Zoom: the text's font size in pixel steps, the gutter's in proportion.
#include <algorithm>
#include <cstdlib>

#include "editor/VelEditKeyCmds.h"
#include "view/VelEdit.h"

namespace vel {

namespace {

// Height < 0 is the character height in pixels, > 0 the cell's; the size is its magnitude,
// and a zoomed height keeps the sign.
int WithSignOf(int height, int pixels) { return height > 0 ? pixels : -pixels; }

}  // namespace

int TCustomVelEdit::FontPixels() const { return std::abs(font_->Height()); }

void TCustomVelEdit::Zoom(int steps) {
  if (unzoomedHeight_ == 0) {
    if (steps == 0 || font_->Height() == 0) return;
    unzoomedHeight_ = font_->Height();
    unzoomedGutterHeight_ = gutter_->Font().Height();
  }
  const int base = std::abs(unzoomedHeight_);
  const int pixels =
      steps == 0 ? base : std::clamp(FontPixels() + steps, kMinZoom, std::max(kMaxZoom, base));
  if (pixels == FontPixels()) return;
  // The caret's line keeps its place on the screen, as near as the new line height allows.
  const int row = caretPos_.Line - topLine_;
  const bool caretShown = row >= 0 && row < std::max(visibleLineCount_, 1);
  const int caretY = row * lineHeight_;
  LockUpdates();
  try {
    TFont font;
    font.Assign(*font_);
    font.SetHeight(WithSignOf(unzoomedHeight_, pixels));
    SetFont(font);
    const int gutterPixels =
        std::max(1, (std::abs(unzoomedGutterHeight_) * pixels + base / 2) / base);
    if (unzoomedGutterHeight_ != 0)
      gutter_->Font().SetHeight(WithSignOf(unzoomedGutterHeight_, gutterPixels));
    if (caretShown) {
      const int newRow = (caretY + lineHeight_ / 2) / lineHeight_;
      SetTopLine(caretPos_.Line - std::min(newRow, std::max(visibleLineCount_ - 1, 0)));
      EnsureCaretVisible();
    }
  } catch (...) {
    UnlockUpdates();
    throw;
  }
  UnlockUpdates();
}

void TCustomVelEdit::ZoomByWheel(int delta) {
  // A change of direction starts afresh, so a step never waits on what went the other way.
  if ((delta > 0) != (zoomWheel_ > 0)) zoomWheel_ = 0;
  zoomWheel_ += delta;
  for (; zoomWheel_ >= 120; zoomWheel_ -= 120) ProcessCommand(ecZoomIn, '\0', nullptr);
  for (; zoomWheel_ <= -120; zoomWheel_ += 120) ProcessCommand(ecZoomOut, '\0', nullptr);
}

}  // namespace vel
