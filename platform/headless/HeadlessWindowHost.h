// A window host in memory: a settable client size and focus, and a record of what the
// control asked to invalidate, scroll and repaint.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/WindowHost.h"

namespace vel {

// Stands in for a real window by answering queries from plain fields and writing each request into
// public records. Tests set the inputs, such as the size, focus, cursor position and modifier
// keys, let the control run, then read the records. Nothing is painted and no event is sent back,
// so after changing an input the test must notify the control itself. Scroll data is kept per bar,
// indexed by the bar kind's integer value, which must be 0 or 1.
class HeadlessWindowHost final : public IWindowHost {
 public:
  HeadlessWindowHost(int clientWidth, int clientHeight)
      : width_(clientWidth), height_(clientHeight) {}

  bool HandleAllocated() const override { return exists_; }
  int ClientWidth() const override { return width_; }
  int ClientHeight() const override { return height_; }
  bool Focused() const override { return focused_; }
  // Recorded as the full client rectangle at its current size; a later SetClientSize does not
  // change entries already made.
  void Invalidate() override { Invalidated.push_back({0, 0, width_, height_}); }
  void InvalidateRect(const TRect& rect) override { Invalidated.push_back(rect); }
  void ScrollWindow(int dx, int dy) override { Scrolled.push_back({dx, dy}); }
  void Update() override { ++UpdateCount; }
  void DragAcceptFiles(bool accept) override { AcceptsFiles = accept; }
  // Only counted: the caret, scroll and focus state survive, unlike what a real window's
  // recreation may do.
  void RecreateWindow() override { ++RecreateCount; }

  // The track position belongs to the user's drag; setting a range leaves it.
  void SetScrollInfo(TScrollBarKind bar, const TScrollInfo& info) override {
    // The whole struct is overwritten, so the track position is saved first and put back: with
    // TrackPos at 40, an info carrying 0 still leaves 40.
    const int track = ScrollInfo[int(bar)].TrackPos;
    ScrollInfo[int(bar)] = info;
    ScrollInfo[int(bar)].TrackPos = track;
    ++ScrollInfoSets[int(bar)];
  }
  TScrollInfo GetScrollInfo(TScrollBarKind bar) const override { return ScrollInfo[int(bar)]; }
  void EnableScrollBar(TScrollBarKind bar, unsigned arrows) override { Arrows[int(bar)] = arrows; }
  int ScrollArrowHeight() const override { return 17; }
  // A hint's text is 7 pixels a character and 16 high, plus a 4-pixel border.
  TRect ScrollHintRect(const std::string& text, int maxWidth) override {
    // Ten characters with a maxWidth of 200 give 10 * 7 + 4 = 74 by 20. The origin is (0, 0), so
    // placing the hint is up to the caller.
    return {0, 0, std::min(int(text.size()) * 7, maxWidth) + 4, 20};
  }
  void ShowScrollHint(const std::string& text, const TRect& screenRect, TColor color) override {
    HintText = text;
    HintRect = screenRect;
    HintColor = color;
    HintVisible = true;
  }
  // The text, rectangle and color stay, so a test can still check the last hint after it is
  // hidden.
  void HideScrollHint() override { HintVisible = false; }
  // The client area's origin stands at (1000, 500) on the screen.
  TPoint ClientToScreen(TPoint point) const override { return {point.X + 1000, point.Y + 500}; }

  // The caret: its state, and every request in CaretCalls ("create 2x14", "pos 31,1", "show",
  // "hide", "destroy"). CaretCallsFail makes show and hide fail as a platform's may.
  void CreateCaret(int width, int height) override {
    CaretExists = true;
    // A new caret starts hidden, even if the previous one was visible, until ShowCaret succeeds.
    // CaretPos is left as it was.
    CaretVisible = false;
    CaretSize = {width, height};
    CaretCalls.push_back("create " + std::to_string(width) + "x" + std::to_string(height));
  }
  void DestroyCaret() override {
    CaretExists = false;
    CaretVisible = false;
    CaretCalls.push_back("destroy");
  }
  void SetCaretPos(int x, int y) override {
    CaretPos = {x, y};
    CaretCalls.push_back("pos " + std::to_string(x) + "," + std::to_string(y));
  }
  bool ShowCaret() override {
    // Logged before the failure check, so a refused attempt also appears in CaretCalls while
    // CaretVisible keeps its value.
    CaretCalls.push_back("show");
    if (CaretCallsFail) return false;
    CaretVisible = true;
    return true;
  }
  bool HideCaret() override {
    CaretCalls.push_back("hide");
    if (CaretCallsFail) return false;
    CaretVisible = false;
    return true;
  }
  void SetCursor(int cursor) override { Cursors.push_back(cursor); }
  void SetCompositionWindow(int x, int y) override { CompositionPos = {x, y}; }
  void SetCompositionFont(const TLogFont& font) override {
    CompositionFont = font;
    ++CompositionFontSets;
  }

  void SetCapture() override { Captured = true; }
  void ReleaseCapture() override { Captured = false; }
  bool HasCapture() const override { return Captured; }
  TPoint CursorPos() const override { return Cursor; }
  unsigned ModifierKeys() const override { return Modifiers; }
  TSize DragDistance() const override { return {4, 4}; }
  void BeginDrag() override { ++DragsBegun; }
  void SetFocus() override { focused_ = true; }

  void SetClientSize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  void SetFocused(bool value) { focused_ = value; }
  // Changes only what HandleAllocated() reports; the other methods go on answering and recording.
  void SetExists(bool value) { exists_ = value; }
  // Starts a fresh check of painting requests. The caret log, cursors, scroll settings and
  // remaining counters are kept.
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
  TScrollInfo ScrollInfo[2];
  int ScrollInfoSets[2] = {0, 0};
  unsigned Arrows[2] = {ESB_ENABLE_BOTH, ESB_ENABLE_BOTH};
  std::string HintText;
  TRect HintRect;
  TColor HintColor = 0;
  bool HintVisible = false;
  bool CaretExists = false;
  bool CaretVisible = false;
  bool CaretCallsFail = false;
  TSize CaretSize;
  TPoint CaretPos;
  std::vector<std::string> CaretCalls;
  std::vector<int> Cursors;
  // Holds (-1, -1) until the first SetCompositionWindow, which tells "never set" from a position
  // at the origin.
  TPoint CompositionPos{-1, -1};
  TLogFont CompositionFont{};
  int CompositionFontSets = 0;
  bool Captured = false;
  TPoint Cursor;
  unsigned Modifiers = 0;
  int DragsBegun = 0;

 private:
  int width_;
  int height_;
  bool focused_ = false;
  bool exists_ = true;
};

}  // namespace vel
