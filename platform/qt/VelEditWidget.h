// The editor control's window: a scroll area whose viewport the editor draws into.
#pragma once

#include <QAbstractScrollArea>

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

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TCustomVelEdit& editor_;  // owned by the form
};

}  // namespace vel
