// The editor control's window: a scroll area whose viewport the editor draws into.
#pragma once

#include <QAbstractScrollArea>

class QScrollBar;

#include "platform/WindowHost.h"

namespace vel {

class TCustomVelEdit;

class TVelEditWidget final : public QAbstractScrollArea, public IWindowHost {
  Q_OBJECT

 public:
  TVelEditWidget(TCustomVelEdit& editor, QWidget* parent = nullptr);
  ~TVelEditWidget() override;

  TCustomVelEdit& Editor() { return editor_; }

  // IWindowHost
  bool HandleAllocated() const override { return true; }
  int ClientWidth() const override;
  int ClientHeight() const override;
  bool Focused() const override { return hasFocus(); }
  void Invalidate() override;
  void InvalidateRect(const TRect& rect) override;
  void ScrollWindow(int dx, int dy) override;
  void Update() override;
  void DragAcceptFiles(bool accept) override { setAcceptDrops(accept); }
  void RecreateWindow() override;
  void SetScrollInfo(TScrollBarKind bar, const TScrollInfo& info) override;
  TScrollInfo GetScrollInfo(TScrollBarKind bar) const override;
  void EnableScrollBar(TScrollBarKind bar, unsigned arrows) override;
  int ScrollArrowHeight() const override;
  TRect ScrollHintRect(const std::string& text, int maxWidth) override;
  void ShowScrollHint(const std::string& text, const TRect& screenRect, TColor color) override;
  void HideScrollHint() override;
  TPoint ClientToScreen(TPoint point) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  // -- keyboard: key event handlers --
  // -- caret: focus, caret and input method handlers --

 private:
  QScrollBar* Bar(TScrollBarKind bar) const;
  void ScrollAction(TScrollBarKind bar, int action);

  TCustomVelEdit& editor_;  // owned by the form
  TScrollInfo info_[2];     // what the editor last asked each bar to show
  unsigned arrows_[2] = {ESB_ENABLE_BOTH, ESB_ENABLE_BOTH};
  // -- keyboard: private members --
  // -- caret: private members --
};

}  // namespace vel
