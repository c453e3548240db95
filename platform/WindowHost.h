// The window an editor control lives in, as the control sees it.
#pragma once

#include <string>

#include "platform/Graphics.h"

namespace vel {

enum class TScrollBarKind : int { sbHorizontal, sbVertical };
using enum TScrollBarKind;

// A scroll bar's range as the control describes it: positions Min..Max of which Page are
// visible; the thumb runs from Min to Max - Page + 1.
struct TScrollInfo {
  int Min = 0;
  int Max = 0;
  int Page = 0;
  int Pos = 0;
  int TrackPos = 0;               // where the thumb is while it is dragged
  bool DisableNoScroll = false;   // disable the bar when it cannot scroll, instead of hiding it
  friend bool operator==(const TScrollInfo&, const TScrollInfo&) = default;
};

// Arrow states of a scroll bar.
constexpr unsigned ESB_ENABLE_BOTH = 0, ESB_DISABLE_LTUP = 1, ESB_DISABLE_RTDN = 2,
                   ESB_DISABLE_BOTH = 3;

class IWindowHost {
 public:
  virtual ~IWindowHost() = default;
  virtual bool HandleAllocated() const = 0;  // the platform window exists
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;
  virtual bool Focused() const = 0;
  // Invalidation never erases: the control paints every pixel it is asked for.
  virtual void Invalidate() = 0;
  virtual void InvalidateRect(const TRect& rect) = 0;
  // Moves the client area's contents; the uncovered band is invalidated.
  virtual void ScrollWindow(int dx, int dy) = 0;
  // Paints the invalid parts now instead of at the next paint message.
  virtual void Update() = 0;
  // The window takes, or stops taking, files dropped from the desktop.
  virtual void DragAcceptFiles(bool accept) = 0;
  // The border or scroll bar style changed: the window is made anew with the control's style.
  virtual void RecreateWindow() = 0;

  // Scroll bars.
  virtual void SetScrollInfo(TScrollBarKind bar, const TScrollInfo& info) = 0;
  virtual TScrollInfo GetScrollInfo(TScrollBarKind bar) const = 0;
  virtual void EnableScrollBar(TScrollBarKind bar, unsigned arrows) = 0;
  virtual int ScrollArrowHeight() const = 0;  // height of a vertical bar's arrow button

  // The scroll hint: one small window for the whole program.
  // The rectangle (from 0, 0) the hint needs for a text at most maxWidth wide.
  virtual TRect ScrollHintRect(const std::string& text, int maxWidth) = 0;
  virtual void ShowScrollHint(const std::string& text, const TRect& screenRect, TColor color) = 0;
  virtual void HideScrollHint() = 0;
  virtual TPoint ClientToScreen(TPoint point) const = 0;
  // -- caret: the platform caret and cursor --
  // The window's one caret: a solid rectangle of the given size, hidden when made. Showing
  // and hiding do not nest and report whether they succeeded.
  virtual void CreateCaret(int width, int height) = 0;
  virtual void DestroyCaret() = 0;
  virtual void SetCaretPos(int x, int y) = 0;
  virtual bool ShowCaret() = 0;
  virtual bool HideCaret() = 0;
  // The mouse cursor over the client area, by platform cursor id (crDefault, crIBeam, ...).
  virtual void SetCursor(int cursor) = 0;
  // The input method: its composition window starts at client point (x, y) and uses the font.
  virtual void SetCompositionWindow(int x, int y) = 0;
  virtual void SetCompositionFont(const TLogFont& font) = 0;
  // -- mouse: capture, pointer, drag and focus --
  // While captured, the control gets the mouse's moves also outside its window.
  virtual void SetCapture() = 0;
  virtual void ReleaseCapture() = 0;
  virtual bool HasCapture() const = 0;
  // The mouse pointer in client coordinates, and the modifier keys held now (the shift-state
  // bits: 1 Shift, 2 Alt, 4 Ctrl).
  virtual TPoint CursorPos() const = 0;
  virtual unsigned ModifierKeys() const = 0;
  // How far the mouse must move with the button held before a drag starts.
  virtual TSize DragDistance() const = 0;
  // Starts the platform's drag of the control's selection; the backend tells the control
  // how it ended (EndDrag).
  virtual void BeginDrag() = 0;
  virtual void SetFocus() = 0;
};

}  // namespace vel
