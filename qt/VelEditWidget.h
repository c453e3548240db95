// The editor control's window: a scroll area whose viewport the editor draws into.
#pragma once

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QElapsedTimer>
#include <QPoint>
#include <cstdint>
#include <memory>
#include <utility>

class QKeyEvent;
class QScrollBar;
class QDropEvent;
class QMimeData;

#include "platform/WindowHost.h"

namespace vel {

// The digit ('0'..'9') a key of the main block's top row stands for in key bindings, from its
// X key code; 0 for any other key.
std::uint16_t DigitKeyOfKeycode(std::uint32_t keycode);
// The virtual-key code of a key event.
std::uint16_t VirtualKeyOf(const QKeyEvent& event);

class TCustomVelEdit;

class TVelEditWidget final : public QAbstractScrollArea,
                             public IWindowHost,
                             public QAccessible::ActivationObserver {
  Q_OBJECT

 public:
  TVelEditWidget(TCustomVelEdit& editor, QWidget* parent = nullptr);
  ~TVelEditWidget() override;

  TCustomVelEdit& Editor() { return editor_; }
  // From now on the caret, the selection and every text change are told to assistive
  // technology (once something asked for the widget's accessible object), while it listens:
  // without it, a large load is not converted for nobody.
  void TellAssistiveTechnology();
  void accessibilityActiveChanged(bool active) override;
  // The selection last told to assistive technology.
  std::pair<int, int> ReportedSelection() const { return reportedSelection_; }
  void SetReportedSelection(std::pair<int, int> selection) { reportedSelection_ = selection; }

  // IWindowHost
  bool HandleAllocated() const override { return true; }
  int ClientWidth() const override;
  int ClientHeight() const override;
  bool Focused() const override { return hasFocus(); }
  void Invalidate() override;
  void InvalidateRect(const TRect& rect) override;
  void ScrollWindow(int dx, int dy) override;
  void Update() override;
  void DragAcceptFiles(bool accept) override { acceptsFiles_ = accept; }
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
  // Tab and Shift+Tab move the focus unless the editor wants tabs or the window has no other
  // control to take it (then they reach the editor); every other key goes on to keyPressEvent.
  bool event(QEvent* event) override;
  bool HasOtherTabStop() const;
  // A key down as a virtual-key code with modifiers, then its text as character messages.
  void keyPressEvent(QKeyEvent* event) override;
  // -- caret: focus, caret and input method handlers --
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  // Mouse moves over the viewport choose its cursor.
  bool viewportEvent(QEvent* event) override;
  // -- mouse: button and drag-and-drop handlers --
  // Left and right buttons go to the editor; the middle button pastes the primary selection
  // where it was pressed. Qt's implicit grab is the capture.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  // Draws the caret over what the editor painted.
  void PaintCaret(QPainter& painter, const QRect& clip);

 public:
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void CreateCaret(int width, int height) override;
  void DestroyCaret() override;
  void SetCaretPos(int x, int y) override;
  bool ShowCaret() override;
  bool HideCaret() override;
  void SetCursor(int cursor) override;
  void SetCompositionWindow(int x, int y) override;
  void SetCompositionFont(const TLogFont& font) override;
  // What a drag of the selection carries: plain text and the block with every byte.
  std::unique_ptr<QMimeData> SelectionMimeData() const;
  void SetCapture() override { captured_ = true; }
  void ReleaseCapture() override;
  bool HasCapture() const override { return captured_; }
  TPoint CursorPos() const override;
  unsigned ModifierKeys() const override;
  TSize DragDistance() const override;
  void BeginDrag() override;
  void SetFocus() override;
  // The caret's rectangle in viewport coordinates, and whether it is on screen now (made,
  // shown, and in the visible half of its blink).
  QRect CaretRect() const { return caretRect_; }
  bool CaretDrawn() const { return caretExists_ && caretShown_ && caretBlinkOn_; }

 protected:

 private:
  QScrollBar* Bar(TScrollBarKind bar) const;
  void ScrollAction(TScrollBarKind bar, int action);

  TCustomVelEdit& editor_;  // owned by the form
  TScrollInfo info_[2];     // what the editor last asked each bar to show
  unsigned arrows_[2] = {ESB_ENABLE_BOTH, ESB_ENABLE_BOTH};
  // When and where the last double click was: a press soon after it is a triple click.
  QElapsedTimer doubleClickTime_;
  std::pair<int, int> reportedSelection_{0, 0};
  bool telling_ = false;  // TellAssistiveTechnology was called
  QPoint doubleClickAt_;
  // -- keyboard: private members --
  // The characters of a key's text, each as the bytes the code page stores it with.
  void TypeText(const QString& text);
  // -- caret: private members --
  bool CaretVisible() const { return caretExists_ && caretShown_; }
  // A change of the caret's visibility repaints its rectangle; while painting, the paint
  // itself draws the new state, so only the state before it is remembered.
  void CaretVisibilityChanging();
  void RestartCaretBlink();
  QRect caretRect_;
  bool caretExists_ = false;
  bool caretShown_ = false;
  bool caretBlinkOn_ = true;
  int caretTimer_ = 0;
  int scanTimer_ = 0;  // works out colouring states between events
  bool painted_ = false;
  bool caretChangedWhilePainting_ = false;
  bool caretVisibleBeforePaint_ = false;
  QPoint compositionPos_;
  QFont compositionFont_;
  bool hasCompositionFont_ = false;
  // -- mouse: private members --
  bool IsOwnDrag(const QDropEvent* event) const;
  Qt::DropAction ProposedAction(const QDropEvent* event) const;
  bool CarriesFiles(const QMimeData& data) const;
  bool captured_ = false;
  bool acceptsFiles_ = false;
  bool droppedHere_ = false;  // this editor's own drag ended on itself
};

}  // namespace vel
