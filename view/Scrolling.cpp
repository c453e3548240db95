// Scroll bars, scroll messages, the mouse wheel and the scroll hint.
#include <algorithm>
#include <cstdio>
#include <cstdint>

#include "platform/MulDiv.h"
#include "view/VelEdit.h"

namespace vel {
namespace {

// The vertical bar holds at most this many positions; longer texts are scaled into it.
constexpr int kScrollLimit = 32767;

// Arrow states: which ends of a bar can still move.
unsigned ArrowState(bool canScroll, bool atStart, bool atEnd) {
  if (!canScroll) return ESB_DISABLE_BOTH;
  if (atStart) return ESB_DISABLE_LTUP;
  if (atEnd) return ESB_DISABLE_RTDN;
  return ESB_ENABLE_BOTH;
}

}  // namespace

void TCustomVelEdit::UpdateScrollBars() {
  // Without a window or under an update lock the bars are only marked stale; a later call has to
  // bring them up to date.
  if (!HandleAllocated() || updateLockCount_ > 0) {
    SetState(sfScrollbarChanged, true);
    return;
  }
  SetState(sfScrollbarChanged, false);
  if (scrollBars_ == ssNone) return;
  const bool hideShow = options_.Contains(eoHideShowScrollbars);
  const bool disableArrows = options_.Contains(eoDisableScrollArrows);

  if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) {
    TScrollInfo info;
    info.Min = 1;
    info.Max = std::max(HorizontalScrollLimit(), 1);
    // Scrolled out along a long line, the view stays where it is when the caret leaves it.
    if (options_.Contains(eoScrollPastEol))
      info.Max = std::max(info.Max, firstVisibleColumn_ + visibleColumnCount_ - 1);
    // A bar can stand no further than Max - Page + 1: with column 100 first and 50 visible, the
    // Max of 149 set for eoScrollPastEol still allows position 100.
    info.Page = visibleColumnCount_;
    info.Pos = firstVisibleColumn_;
    info.DisableNoScroll = !hideShow;
    if (hideShow && info.Max == info.Min) {
      info.Max = 2;
      info.Pos = 1;
    }
    host_->SetScrollInfo(sbHorizontal, info);

    // Zero unless arrows are to be disabled one by one, so otherwise only the visible width is
    // compared with Max. With the option on, column 121 first, 80 visible and Max 200, 201 > 200
    // marks the right end.
    const int a = disableArrows ? firstVisibleColumn_ : 0;
    unsigned arrows;
    if (!disableArrows && visibleColumnCount_ < info.Max)
      arrows = ESB_ENABLE_BOTH;
    else if (firstVisibleColumn_ <= 1 && a + visibleColumnCount_ >= info.Max)
      arrows = ESB_DISABLE_BOTH;
    else
      arrows = ArrowState(true, firstVisibleColumn_ <= 1, a + visibleColumnCount_ > info.Max);
    host_->EnableScrollBar(sbHorizontal, arrows);
  }

  if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) {
    const int lines = LineCount();
    int n = lines;
    // Lets the last line become the top one: 100 lines with 40 visible give 139, and 139 - 40 + 1
    // is 100.
    if (options_.Contains(eoScrollPastEof)) n += visibleLineCount_ - 1;
    TScrollInfo info;
    info.DisableNoScroll = !hideShow;
    if (n <= kScrollLimit) {
      info.Min = 1;
      info.Max = std::max(n, 1);
      info.Page = visibleLineCount_;
      info.Pos = topLine_;
    } else {
      info.Min = 0;
      info.Max = kScrollLimit;
      // Page and position shrink by the same factor: at n = 100000, 50 visible lines become a page
      // of 16, and one bar position stands for about three lines.
      info.Page = MulDiv(visibleLineCount_, kScrollLimit, n);
      info.Pos = MulDiv(topLine_, kScrollLimit, n);
    }
    if (hideShow && info.Max == info.Min) {
      info.Max += 1;
      info.Pos = info.Min;
    }
    host_->SetScrollInfo(sbVertical, info);

    unsigned arrows;
    if (!disableArrows && lines > visibleLineCount_)
      arrows = ESB_ENABLE_BOTH;
    else if (topLine_ <= 1 && lines <= visibleLineCount_)
      arrows = ESB_DISABLE_BOTH;
    else
      arrows = ArrowState(true, topLine_ <= 1, lines - topLine_ - visibleLineCount_ + 1 == 0);
    host_->EnableScrollBar(sbVertical, arrows);
  }
}

void TCustomVelEdit::WMHScroll(int code, int position) {
  // One column less keeps the edge column of the old page in view: with 80 visible, a page moves
  // by 79.
  const int page = options_.Contains(eoScrollByOneLess) ? visibleColumnCount_ - 1
                                                        : visibleColumnCount_;
  switch (code) {
    case SB_LINELEFT: SetFirstVisibleColumn(firstVisibleColumn_ - 1); break;
    case SB_LINERIGHT: SetFirstVisibleColumn(firstVisibleColumn_ + 1); break;
    case SB_PAGELEFT: SetFirstVisibleColumn(firstVisibleColumn_ - page); break;
    case SB_PAGERIGHT: SetFirstVisibleColumn(firstVisibleColumn_ + page); break;
    case SB_THUMBPOSITION:
    // The horizontal bar is never scaled, so its position is already a column.
    case SB_THUMBTRACK: SetFirstVisibleColumn(position); break;
    case SB_LEFT: SetFirstVisibleColumn(1); break;
    case SB_RIGHT: SetFirstVisibleColumn(HorizontalScrollLimit()); break;
    default: break;
  }
}

void TCustomVelEdit::WMVScroll(int code, int position) {
  const int page = options_.Contains(eoScrollByOneLess) ? visibleLineCount_ - 1
                                                        : visibleLineCount_;
  switch (code) {
    case SB_LINEUP: SetTopLine(topLine_ - 1); break;
    case SB_LINEDOWN: SetTopLine(topLine_ + 1); break;
    case SB_PAGEUP: SetTopLine(topLine_ - page); break;
    case SB_PAGEDOWN: SetTopLine(topLine_ + page); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      // Bar positions end at 32767, the largest value this cast keeps. In a text of 100000 lines
      // with 50 visible, that position maps back to 100049.
      const int p = static_cast<std::int16_t>(position);  // the message carries 16 bits
      if (LineCount() <= kScrollLimit)
        SetTopLine(p);
      else
        SetTopLine(MulDiv(LineCount() + visibleLineCount_ - 1, p, kScrollLimit));
      // Comes after SetTopLine because the hint's text is built from topLine_.
      if (options_.Contains(eoShowScrollHint)) ShowScrollHint();
      break;
    }
    case SB_TOP: SetTopLine(1); break;
    case SB_BOTTOM: SetTopLine(LineCount()); break;
    case SB_ENDSCROLL:
      if (options_.Contains(eoShowScrollHint) && HandleAllocated()) host_->HideScrollHint();
      break;
    default: break;
  }
  if (HandleAllocated()) host_->Update();
}

void TCustomVelEdit::ShowScrollHint() {
  if (!HandleAllocated()) return;
  char text[256];
  if (scrollHintFormat_ == shfTopLineOnly)
    std::snprintf(text, sizeof text, "Top Line: %d", topLine_);
  else
    std::snprintf(text, sizeof text, "%d - %d", topLine_,
                  topLine_ + std::min(visibleLineCount_, LineCount() - topLine_));
  TRect rect = host_->ScrollHintRect(text, 200);
  TPoint at;
  at.X = ClientWidth() - rect.Right - 4;
  if (options_.Contains(eoScrollHintFollows)) {
    TScrollInfo bar = host_->GetScrollInfo(sbVertical);
    const int arrow = host_->ScrollArrowHeight();
    // The thumb's live position is mapped onto the track between the two arrows: height 434 and
    // arrows of 17 leave 400, so position 50 of 100 gives 200. An empty bar would divide by zero,
    // hence the test.
    const int track = bar.Max > 0 ? MulDiv(ClientHeight() - 2 * arrow, bar.TrackPos, bar.Max) : 0;
    at.Y = arrow + track + rect.Height() / 2;
  } else {
    at.Y = 10;
  }
  TPoint screen = host_->ClientToScreen(at);
  TRect placed{screen.X, screen.Y, screen.X + rect.Width(), screen.Y + rect.Height()};
  host_->ShowScrollHint(text, placed, scrollHintColor_);
}

void TCustomVelEdit::WMMouseWheel(int delta, bool ctrl, int linesPerNotch) {
  int lines = linesPerNotch;
  if (ctrl) {
    lines = visibleLineCount_;
    if (options_.Contains(eoHalfPageScroll)) lines >>= 1;
  }
  // Fine-grained wheels send parts of a notch (120), so the rest is carried over: 50 then 80 gives
  // no step, then one step with 10 left. Division truncates toward zero, so turning the other way
  // works alike.
  wheelRemainder_ += static_cast<std::int16_t>(delta);
  const int steps = wheelRemainder_ / 120;
  wheelRemainder_ %= 120;
  // The system setting of -1 means a page per notch; larger counts are also held to one page, so a
  // single notch skips no lines.
  if (lines == -1 || lines > visibleLineCount_) lines = visibleLineCount_;
  SetTopLine(topLine_ - steps * lines);
  if (HandleAllocated()) host_->Update();
}

}  // namespace vel
