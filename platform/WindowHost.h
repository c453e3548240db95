// The window an editor control lives in, as the control sees it.
#pragma once

#include "platform/Graphics.h"

namespace vel {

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
};

}  // namespace vel
