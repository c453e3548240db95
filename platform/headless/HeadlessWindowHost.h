// A window host in memory: a settable client size and focus, and a record of what the
// control asked to invalidate, scroll and repaint.
#pragma once

#include <vector>

#include "platform/WindowHost.h"

namespace vel {

class HeadlessWindowHost final : public IWindowHost {
 public:
  HeadlessWindowHost(int clientWidth, int clientHeight)
      : width_(clientWidth), height_(clientHeight) {}

  bool HandleAllocated() const override { return exists_; }
  int ClientWidth() const override { return width_; }
  int ClientHeight() const override { return height_; }
  bool Focused() const override { return focused_; }
  void Invalidate() override { Invalidated.push_back({0, 0, width_, height_}); }
  void InvalidateRect(const TRect& rect) override { Invalidated.push_back(rect); }
  void ScrollWindow(int dx, int dy) override { Scrolled.push_back({dx, dy}); }
  void Update() override { ++UpdateCount; }
  void DragAcceptFiles(bool accept) override { AcceptsFiles = accept; }
  void RecreateWindow() override { ++RecreateCount; }

  void SetClientSize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  void SetFocused(bool value) { focused_ = value; }
  void SetExists(bool value) { exists_ = value; }
  void ClearRecords() {
    Invalidated.clear();
    Scrolled.clear();
    UpdateCount = 0;
  }

  std::vector<TRect> Invalidated;
  std::vector<TPoint> Scrolled;
  int UpdateCount = 0;
  bool AcceptsFiles = false;
  int RecreateCount = 0;

 private:
  int width_;
  int height_;
  bool focused_ = false;
  bool exists_ = true;
};

}  // namespace vel
