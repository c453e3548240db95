// The main window as a Qt top-level widget around the form's logic.
#pragma once

#include <QRect>
#include <QWidget>
#include <memory>

#include "app/Settings.h"

class QVBoxLayout;

namespace vel {

// A window's outer rectangle as it is where it fits the screen's free area; otherwise shrunk
// to the area's size and moved into it.
QRect FitIntoArea(const QRect& window, const QRect& area);

class TFrmMain;
class TDiskChangeBar;
class TNoticeBar;
class TFindBar;
class TOutlinePopup;
class TQtContextMenu;
class TStatusBar;
class TVelEditWidget;

class TMainWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit TMainWindow(QWidget* parent = nullptr);
  ~TMainWindow() override;

  TFrmMain& Form() { return *form_; }
  TVelEditWidget& EditorWidget() { return *editorWidget_; }
  TFindBar& FindBar();
  TOutlinePopup& Outline();
  TStatusBar& StatusBar() { return *statusBar_; }
  TQtContextMenu& ContextMenu() { return *contextMenu_; }
  TDiskChangeBar& DiskChangeBar() { return *diskChangeBar_; }
  TNoticeBar& NoticeBar() { return *noticeBar_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Coming back to the window checks whether another program changed the file.
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  std::unique_ptr<TFrmMain> form_;
  std::unique_ptr<TQtContextMenu> contextMenu_;
  QVBoxLayout* layout_;           // owned by this widget
  TVelEditWidget* editorWidget_;  // a child widget, owned by Qt's parent chain
  TFindBar* findBar_ = nullptr;   // likewise, once asked for
  TOutlinePopup* outline_ = nullptr;  // likewise
  TStatusBar* statusBar_;         // likewise
  TDiskChangeBar* diskChangeBar_;  // likewise
  TNoticeBar* noticeBar_;          // likewise
  bool shown_ = false;
  bool followingPalette_ = false;
  TEditorSettings settings_;  // as read at start
  int startPixels_ = 0;       // the text's size then
  // Writes the settings given (the others stay as the file has them); a failure is told on
  // standard error, never to the user's work.
  void KeepSettings(const TEditorSettings& changed);
};

}  // namespace vel
