#include "qt/VelEditWidget.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "qt/AccessibleEditor.h"
#include "qt/QtPlatform.h"
#include "view/VelEdit.h"

namespace vel {

TVelEditWidget::TVelEditWidget(TCustomVelEdit& editor, QWidget* parent)
    : QAbstractScrollArea(parent), editor_(editor) {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(AccessibleEditorFactory);
    return true;
  }();
  (void)factoryInstalled;
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  for (TScrollBarKind kind : {sbHorizontal, sbVertical}) {
    QScrollBar* bar = Bar(kind);
    connect(bar, &QScrollBar::actionTriggered, this,
            [this, kind](int action) { ScrollAction(kind, action); });
    connect(bar, &QScrollBar::sliderReleased, this, [this, kind] {
      if (kind == sbVertical)
        editor_.WMVScroll(SB_ENDSCROLL, 0);
      else
        editor_.WMHScroll(SB_ENDSCROLL, 0);
    });
  }
  RecreateWindow();
  // Text may always be dropped; files only when the editor asks for them.
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  editor_.SetHost(this);
}

TVelEditWidget::~TVelEditWidget() {
  if (telling_) QAccessible::removeActivationObserver(this);
  editor_.OnStatusReport = nullptr;
  editor_.OnTextChanges = nullptr;
  editor_.TrackTextChanges(false);
  editor_.SetHost(nullptr);
}

void TVelEditWidget::TellAssistiveTechnology() {
  if (!telling_) {
    telling_ = true;
    QAccessible::installActivationObserver(this);
  }
  editor_.TrackTextChanges(QAccessible::isActive());
  editor_.OnTextChanges = [this](const std::vector<TTextChange>& changes) {
    ReportTextChanges(*this, changes);
  };
  editor_.OnStatusReport = [this](TVelStatusChanges changes) {
    // Nobody listens: the caret's offset (a walk of its line) is not worked out.
    if (!QAccessible::isActive()) return;
    const bool everything = changes.Contains(scEverything);
    ReportCaretAndSelection(*this,
                            everything || changes.Contains(scCaretColumn) ||
                                changes.Contains(scCaretLine),
                            everything || changes.Contains(scSelection));
  };
}

void TVelEditWidget::accessibilityActiveChanged(bool active) {
  editor_.TrackTextChanges(active);
}

int TVelEditWidget::ClientWidth() const { return viewport()->width(); }
int TVelEditWidget::ClientHeight() const { return viewport()->height(); }
void TVelEditWidget::Invalidate() { viewport()->update(); }
void TVelEditWidget::InvalidateRect(const TRect& rect) { viewport()->update(ToQRect(rect)); }
// The caret's pixels move with the text; both places are painted again, so the caret shows
// only where it belongs, as a system caret hides itself around a window scroll.
void TVelEditWidget::ScrollWindow(int dx, int dy) {
  viewport()->scroll(dx, dy);
  if (caretRect_.isEmpty()) return;
  viewport()->update(caretRect_.translated(dx, dy));
  viewport()->update(caretRect_);
}
void TVelEditWidget::Update() { viewport()->repaint(); }

void TVelEditWidget::RecreateWindow() {
  setFrameShape(editor_.BorderStyle() == bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
  const TScrollStyle bars = editor_.ScrollBars();
  // Without eoHideShowScrollbars a bar that cannot scroll is shown disabled.
  const Qt::ScrollBarPolicy shown = editor_.Options().Contains(eoHideShowScrollbars)
                                        ? Qt::ScrollBarAsNeeded
                                        : Qt::ScrollBarAlwaysOn;
  setHorizontalScrollBarPolicy(bars == ssHorizontal || bars == ssBoth ? shown
                                                                      : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(bars == ssVertical || bars == ssBoth ? shown
                                                                  : Qt::ScrollBarAlwaysOff);
}

QScrollBar* TVelEditWidget::Bar(TScrollBarKind bar) const {
  return bar == sbVertical ? verticalScrollBar() : horizontalScrollBar();
}

// The editor's range Min..Max with Page visible becomes Qt's thumb range Min..Max - Page + 1.
void TVelEditWidget::SetScrollInfo(TScrollBarKind kind, const TScrollInfo& info) {
  info_[int(kind)] = info;
  QScrollBar* bar = Bar(kind);
  const int page = std::max(info.Page, 1);
  const int top = std::max(info.Min, info.Max - page + 1);
  const QSignalBlocker block(bar);
  bar->setRange(info.Min, top);
  bar->setPageStep(page);
  bar->setSingleStep(1);
  bar->setValue(info.Pos);
  if (info.DisableNoScroll) bar->setEnabled(top > info.Min);
}

TScrollInfo TVelEditWidget::GetScrollInfo(TScrollBarKind kind) const {
  TScrollInfo info = info_[int(kind)];
  info.TrackPos = Bar(kind)->sliderPosition();
  return info;
}

// Qt's scroll bars have no arrows of their own to disable; the state is kept for the record.
void TVelEditWidget::EnableScrollBar(TScrollBarKind bar, unsigned arrows) {
  arrows_[int(bar)] = arrows;
}

int TVelEditWidget::ScrollArrowHeight() const {
  return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

TRect TVelEditWidget::ScrollHintRect(const std::string& text, int maxWidth) {
  QLabel& hint = App().ScrollHint();
  hint.setText(QString::fromStdString(text));
  // One line, as wide as it needs: a hint broken over two lines hides its number.
  const QSize size = hint.sizeHint();
  hint.setMaximumWidth(std::max(maxWidth, size.width()));
  return {0, 0, size.width(), size.height()};
}

void TVelEditWidget::ShowScrollHint(const std::string& text, const TRect& screenRect,
                                    TColor color) {
  QLabel& hint = App().ScrollHint();
  hint.setText(QString::fromStdString(text));
  QPalette palette = hint.palette();
  palette.setColor(QPalette::Window, ToQColor(color));
  palette.setColor(QPalette::WindowText, ToQColor(clInfoText));
  hint.setPalette(palette);
  hint.setAutoFillBackground(true);
  hint.setGeometry(ToQRect(screenRect));
  hint.show();
  hint.repaint();
}

void TVelEditWidget::HideScrollHint() { App().ScrollHint().hide(); }

TPoint TVelEditWidget::ClientToScreen(TPoint point) const {
  QPoint global = viewport()->mapToGlobal(QPoint(point.X, point.Y));
  return {global.x(), global.y()};
}

void TVelEditWidget::ScrollAction(TScrollBarKind kind, int action) {
  QScrollBar* bar = Bar(kind);
  int code = -1;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    default: return;
  }
  const int position = bar->sliderPosition();
  if (kind == sbVertical)
    editor_.WMVScroll(code, position);
  else
    editor_.WMHScroll(code, position);
  // Qt moves the bar itself after this signal; make it move to where the editor scrolled.
  if (code != SB_THUMBTRACK) bar->setSliderPosition(bar->value());
}

void TVelEditWidget::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta == 0) {
    event->ignore();
    return;
  }
  // Ctrl with the wheel zooms, as in every desktop editor.
  if ((event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) ==
      Qt::ControlModifier)
    editor_.ZoomByWheel(delta);
  else
    editor_.WMMouseWheel(delta, event->modifiers() & Qt::ControlModifier,
                         QApplication::wheelScrollLines());
  event->accept();
}

void TVelEditWidget::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  editor_.Resized();
}

void TVelEditWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  TQtCanvas canvas(painter, App().Fonts());
  editor_.Paint(canvas, ToTRect(event->rect()));
  PaintCaret(painter, event->rect());
  // For the start-up benchmark: with VELMORA_EXIT_AFTER_FIRST_PAINT set, the first paint
  // prints the monotonic clock ("first paint <ns>") and ends the process at once.
  static const bool exitAfterFirstPaint =
      qEnvironmentVariableIsSet("VELMORA_EXIT_AFTER_FIRST_PAINT");
  if (exitAfterFirstPaint) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("first paint %lld\n",
                static_cast<long long>(std::chrono::nanoseconds(now).count()));
    std::fflush(stdout);
    std::_Exit(0);
  }
  // The colouring states below the screen are worked out between events from now on, so that
  // the end of a large script is ready before it is asked for.
  if (!scanTimer_ && editor_.RangesPending()) scanTimer_ = startTimer(0);
  if (!painted_) {
    painted_ = true;
    QTimer::singleShot(0, &App(), [] { App().SetWindowIcons(); });
  }
}

}  // namespace vel

// ---- The caret, focus, mouse cursor and input method ----

#include <QInputMethodEvent>

#include "text/CodePage.h"

namespace vel {

namespace {

// Text from the input method in the bytes the editor's code page uses ('?' where it has none).
std::string ToCodePageBytes(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return ActiveCodePage().FromUtf8(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

// Qt marks a widget while it handles its paint event.
bool Painting(const QWidget* widget) { return widget->testAttribute(Qt::WA_WState_InPaintEvent); }

// Platform cursor ids (crDefault = 0, crNone = -1, ... crSizeAll = -22) as Qt shapes.
Qt::CursorShape ToQtCursor(int cursor) {
  static constexpr Qt::CursorShape shapes[] = {
      Qt::ArrowCursor,        Qt::BlankCursor,      Qt::ArrowCursor,     Qt::CrossCursor,
      Qt::IBeamCursor,        Qt::SizeAllCursor,    Qt::SizeBDiagCursor, Qt::SizeVerCursor,
      Qt::SizeFDiagCursor,    Qt::SizeHorCursor,    Qt::UpArrowCursor,   Qt::WaitCursor,
      Qt::DragCopyCursor,     Qt::ForbiddenCursor,  Qt::SplitHCursor,    Qt::SplitVCursor,
      Qt::DragMoveCursor,     Qt::WaitCursor,       Qt::ForbiddenCursor, Qt::BusyCursor,
      Qt::WhatsThisCursor,    Qt::PointingHandCursor, Qt::SizeAllCursor};
  const int index = -cursor;
  return index >= 0 && index < int(std::size(shapes)) ? shapes[index] : Qt::ArrowCursor;
}

}  // namespace

void TVelEditWidget::focusInEvent(QFocusEvent*) {
  // The editor does all a focus gain needs; Qt's own handling would only repaint everything.
  setAttribute(Qt::WA_InputMethodEnabled);
  editor_.WMSetFocus();
  // Qt has no message for the input method opening: it attaches to the focused widget.
  editor_.WMImeNotifyOpenStatus();
}

void TVelEditWidget::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  editor_.WMKillFocus();
}

void TVelEditWidget::inputMethodEvent(QInputMethodEvent* event) {
  event->accept();
  if (event->commitString().isEmpty()) return;
  editor_.WMImeComposition(ToCodePageBytes(event->commitString()));
  // Qt does not repeat the committed text as key presses: nothing is left to drop.
  editor_.SetPendingCompositionChars(0);
}

QVariant TVelEditWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImCursorRectangle: {
      const int height = caretRect_.height() > 0 ? caretRect_.height() : editor_.LineHeight();
      return QRect(viewport()->mapTo(this, compositionPos_), QSize(1, std::max(height, 1)));
    }
    case Qt::ImFont:
      if (hasCompositionFont_) return compositionFont_;
      break;
    default: break;
  }
  return QAbstractScrollArea::inputMethodQuery(query);
}

bool TVelEditWidget::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Enter) {
    // Moves without a button pressed are needed to choose the cursor.
    viewport()->setMouseTracking(true);
    editor_.WMSetCursor(static_cast<QEnterEvent*>(event)->position().toPoint().x(),
                        static_cast<QEnterEvent*>(event)->position().toPoint().y());
  } else if (event->type() == QEvent::MouseMove) {
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    editor_.WMSetCursor(at.x(), at.y());
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void TVelEditWidget::SetCursor(int cursor) {
  const Qt::CursorShape shape = ToQtCursor(cursor);
  if (viewport()->cursor().shape() != shape) viewport()->setCursor(shape);
}

void TVelEditWidget::SetCompositionWindow(int x, int y) {
  const QPoint at(x, y);
  if (at == compositionPos_) return;
  compositionPos_ = at;
  if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

void TVelEditWidget::SetCompositionFont(const TLogFont& font) {
  TQtFontEngine& fonts = App().Fonts();
  const HFONT handle = fonts.CreateFontIndirect(font);
  compositionFont_ = fonts.Font(handle);
  if (handle) fonts.DeleteObject(handle);
  hasCompositionFont_ = true;
  if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImFont);
}

void TVelEditWidget::CaretVisibilityChanging() {
  if (Painting(viewport())) {
    if (!caretChangedWhilePainting_) {
      caretChangedWhilePainting_ = true;
      caretVisibleBeforePaint_ = CaretVisible();
    }
  } else if (!caretRect_.isEmpty()) {
    viewport()->update(caretRect_);
  }
}

void TVelEditWidget::RestartCaretBlink() {
  caretBlinkOn_ = true;
  if (caretTimer_) killTimer(caretTimer_);
  caretTimer_ = 0;
  // A flash time of zero or less means a caret that does not blink.
  const int flash = QApplication::cursorFlashTime();
  if (caretExists_ && flash > 0) caretTimer_ = startTimer(flash / 2);
}

void TVelEditWidget::CreateCaret(int width, int height) {
  // Like the system caret: a new one replaces the old and starts hidden.
  CaretVisibilityChanging();
  caretExists_ = true;
  caretShown_ = false;
  caretRect_.setSize(QSize(std::max(width, 0), std::max(height, 0)));
  RestartCaretBlink();
}

void TVelEditWidget::DestroyCaret() {
  if (!caretExists_) return;
  CaretVisibilityChanging();
  caretExists_ = false;
  caretShown_ = false;
  if (caretTimer_) killTimer(caretTimer_);
  caretTimer_ = 0;
}

void TVelEditWidget::SetCaretPos(int x, int y) {
  if (caretRect_.topLeft() == QPoint(x, y)) return;
  // The old place may hold caret pixels (also ones moved there by a window scroll).
  if (!caretRect_.isEmpty()) viewport()->update(caretRect_);
  caretRect_.moveTo(x, y);
  if (caretExists_) {
    RestartCaretBlink();
    if (caretShown_ && !caretRect_.isEmpty()) viewport()->update(caretRect_);
  }
}

bool TVelEditWidget::ShowCaret() {
  if (!caretExists_) return false;
  if (caretShown_) return true;
  // Painting hides and shows the caret around every paint, the blink's own too: only a
  // show outside painting starts a new blink phase.
  const bool painting = Painting(viewport());
  CaretVisibilityChanging();
  caretShown_ = true;
  if (!painting) RestartCaretBlink();
  return true;
}

bool TVelEditWidget::HideCaret() {
  if (!caretExists_) return false;
  if (!caretShown_) return true;
  CaretVisibilityChanging();
  caretShown_ = false;
  return true;
}

void TVelEditWidget::timerEvent(QTimerEvent* event) {
  if (event->timerId() == scanTimer_ && scanTimer_ != 0) {
    // A slice short enough that a key pressed meanwhile waits no longer than a frame.
    if (editor_.ScanAhead(std::chrono::milliseconds(5))) {
      killTimer(scanTimer_);
      scanTimer_ = 0;
    }
    return;
  }
  if (event->timerId() != caretTimer_ || caretTimer_ == 0) {
    QAbstractScrollArea::timerEvent(event);
    return;
  }
  caretBlinkOn_ = !caretBlinkOn_;
  if (CaretVisible() && !caretRect_.isEmpty()) viewport()->update(caretRect_);
}

void TVelEditWidget::PaintCaret(QPainter& painter, const QRect& clip) {
  if (CaretDrawn() && caretRect_.intersects(clip)) {
    // Inverts what lies under it, so a block caret keeps its character readable.
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(caretRect_, Qt::white);
    painter.restore();
  }
  // A caret hidden or shown while painting outside this paint's area needs its own paint.
  if (caretChangedWhilePainting_) {
    caretChangedWhilePainting_ = false;
    if (caretVisibleBeforePaint_ != CaretVisible() && !clip.contains(caretRect_))
      viewport()->update(caretRect_);
  }
}

}  // namespace vel

// ---- Keys and typed characters ----

#include <QKeyEvent>
#include <cstdint>

namespace vel {

namespace {

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers) {
  TShiftState shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= ssShift;
  if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
  if (modifiers & Qt::AltModifier) shift |= ssAlt;
  return shift;
}

// The virtual-key code of a Qt key; punctuation takes the code of its key on a US keyboard,
// also when Qt reports the shifted symbol. 0 for a key without a code.
std::uint16_t VirtualKeyOf(int key, bool keypad) {
  if (key >= Qt::Key_0 && key <= Qt::Key_9)
    return std::uint16_t(keypad ? 96 + (key - Qt::Key_0) : key);
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return std::uint16_t(key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return std::uint16_t(112 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Clear: return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Print: return 44;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Help: return 47;
    case Qt::Key_Meta:
    case Qt::Key_Super_L: return 91;
    case Qt::Key_Super_R: return 92;
    case Qt::Key_Menu: return 93;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    case Qt::Key_Asterisk: return keypad ? 106 : 56;
    case Qt::Key_Plus: return keypad ? 107 : 187;
    case Qt::Key_Comma: return keypad ? 108 : 188;
    case Qt::Key_Minus: return keypad ? 109 : 189;
    case Qt::Key_Period: return keypad ? 110 : 190;
    case Qt::Key_Slash: return keypad ? 111 : 191;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 186;
    case Qt::Key_Equal: return 187;
    case Qt::Key_Less: return 188;
    case Qt::Key_Underscore: return 189;
    case Qt::Key_Greater: return 190;
    case Qt::Key_Question: return 191;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 192;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 219;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 220;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 222;
    default: return 0;
  }
}

// The digit key under a symbol that a US keyboard types with Shift, for events that do not say
// which key was pressed; 0 for any other key.
std::uint16_t UsDigitOfShiftedSymbol(int key) {
  switch (key) {
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    default: return 0;
  }
}

// The code of a symbol on a key of its own (not on the digit row), as other layouts place it.
// German keyboards have '#' where US ones have '\\' and French ones ':' with '/' on one key:
// both take the code of '/', so Ctrl+# and Ctrl+: comment lines as users know from other
// editors. French keyboards have ')' beside '=' where US ones have '-': Ctrl+) zooms out, since
// Ctrl+minus is the 6 key there and goes to bookmark 6. The other symbols US keyboards type
// on the digit row are no digits elsewhere: Ctrl+! on a French keyboard goes to no bookmark.
std::uint16_t VirtualKeyOfOwnKey(int key, bool shifted) {
  switch (key) {
    case Qt::Key_NumberSign: return 191;
    case Qt::Key_Colon: return shifted ? 186 : 191;
    case Qt::Key_ParenRight: return 189;
    default: return UsDigitOfShiftedSymbol(key) ? 0 : VirtualKeyOf(key, false);
  }
}

}  // namespace

// The ten digit keys of the main block are X key codes 10 to 19 (evdev's codes plus 8, as the
// xcb and Wayland platforms report them), whatever the layout prints on them.
std::uint16_t DigitKeyOfKeycode(std::uint32_t keycode) {
  if (keycode >= 10 && keycode <= 18) return std::uint16_t('1' + (keycode - 10));
  if (keycode == 19) return '0';
  return 0;
}

std::uint16_t VirtualKeyOf(const QKeyEvent& event) {
  const bool keypad = event.modifiers() & Qt::KeypadModifier;
  // Bindings with digits follow the key, as virtual-key codes do: Ctrl+Shift+2 is bookmark 2
  // on a German keyboard too, where that key gives '"'. Letters follow the layout.
  if (keypad) return VirtualKeyOf(event.key(), true);
  const std::uint32_t keycode = event.nativeScanCode();
  if (const std::uint16_t digit = DigitKeyOfKeycode(keycode)) return digit;
  if (keycode != 0) return VirtualKeyOfOwnKey(event.key(), event.modifiers() & Qt::ShiftModifier);
  // A synthetic event: read as a US keyboard would type it.
  if (const std::uint16_t digit = UsDigitOfShiftedSymbol(event.key())) return digit;
  return VirtualKeyOf(event.key(), false);
}

bool TVelEditWidget::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int key = keyEvent->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
      const TShiftState shift = ShiftStateOf(keyEvent->modifiers());
      // A window with the editor alone has nowhere to move the focus: an editor's Tab keys
      // then indent, rather than doing nothing.
      if (editor_.TabMovesFocus(shift) && HasOtherTabStop()) {
        focusNextPrevChild(key == Qt::Key_Tab && !(shift & ssShift));
        event->accept();
        return true;
      }
      keyPressEvent(keyEvent);
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

bool TVelEditWidget::HasOtherTabStop() const {
  const QWidget* top = window();
  for (const QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
    if (w->window() == top && w->isEnabled() && w->isVisibleTo(top) &&
        (w->focusPolicy() & Qt::TabFocus) && !isAncestorOf(w))
      return true;
  }
  return false;
}

// Every key-down reaches the editor, bound or not, so that the two-key sequence memory and the
// dropping of a consumed key's character stay right. Its text then follows as character
// messages, as a key's characters follow its key-down.
void TVelEditWidget::keyPressEvent(QKeyEvent* event) {
  event->accept();
  const TShiftState shift = ShiftStateOf(event->modifiers());
  std::uint16_t key = VirtualKeyOf(*event);
  const std::uint16_t pressed = key;
  editor_.KeyDown(key, shift);
  // Alt (without the Ctrl of AltGr) makes system characters, which never type: Alt+Backspace
  // produces nothing. Del produces no character either.
  if ((shift & ssAlt) && !(shift & ssCtrl)) return;
  if (pressed == 46) return;
  QString text = event->text();
  // Ctrl (without the Alt of AltGr) makes control characters only: Ctrl+minus or Ctrl+period
  // never put their character into the text.
  if ((shift & ssCtrl) && !(shift & ssAlt))
    text.removeIf([](QChar c) { return c.unicode() >= 32 && c.unicode() != 127; });
  TypeText(text);
}

void TVelEditWidget::TypeText(const QString& text) {
  // A character the code page cannot hold does not type.
  std::string bytes;
  for (char32_t ch : text.toUcs4()) {
    bytes.clear();
    if (ActiveCodePage().Encode(ch, bytes)) editor_.KeyPressString(bytes);
  }
}

}  // namespace vel

// ---- Mouse and drag-and-drop ----

#include <QCursor>
#include <QDrag>
#include <QMimeData>
#include <QUrl>

#include "platform/Clipboard.h"
#include "qt/QtClipboard.h"

namespace vel {

namespace {

TShiftState MouseShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState shift = ShiftStateOf(modifiers);
  if (buttons & Qt::LeftButton) shift |= ssLeft;
  if (buttons & Qt::RightButton) shift |= ssRight;
  if (buttons & Qt::MiddleButton) shift |= ssMiddle;
  return shift;
}

QString BlockMimeType() { return QString::fromStdString(ClipboardFormatMimeType(BlockClipboardFormat)); }

}  // namespace

void TVelEditWidget::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // A press soon after a double click, near it, is the third of a triple click.
  if (event->button() == Qt::LeftButton && doubleClickTime_.isValid() &&
      doubleClickTime_.elapsed() < QApplication::doubleClickInterval() &&
      (at - doubleClickAt_).manhattanLength() <= QApplication::startDragDistance()) {
    doubleClickTime_.invalidate();
    editor_.TripleClick(at.x(), at.y());
    event->accept();
    return;
  }
  if (event->button() == Qt::MiddleButton) {
    editor_.PastePrimarySelection(at.x(), at.y());
  } else if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
    const TMouseButton button = event->button() == Qt::LeftButton ? mbLeft : mbRight;
    editor_.MouseDown(button, MouseShiftState(event->modifiers(), event->buttons()), at.x(),
                      at.y());
  }
  event->accept();
}

void TVelEditWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  editor_.MouseMove(MouseShiftState(event->modifiers(), event->buttons()), at.x(), at.y());
  event->accept();
}

void TVelEditWidget::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
    const TMouseButton button = event->button() == Qt::LeftButton ? mbLeft : mbRight;
    editor_.MouseUp(button, MouseShiftState(event->modifiers(), event->buttons()), at.x(),
                    at.y());
  }
  event->accept();
}

// The second press of a double click: a press the editor lets pass, then the double click.
void TVelEditWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    mousePressEvent(event);
    return;
  }
  const QPoint at = event->position().toPoint();
  editor_.MouseDown(mbLeft, MouseShiftState(event->modifiers(), event->buttons()) | ssDouble,
                    at.x(), at.y());
  editor_.DblClick();
  doubleClickTime_.start();
  doubleClickAt_ = at;
  event->accept();
}

void TVelEditWidget::ReleaseCapture() {
  if (!captured_) return;
  captured_ = false;
  editor_.WMCaptureChanged();
}

TPoint TVelEditWidget::CursorPos() const {
  const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
  return {at.x(), at.y()};
}

unsigned TVelEditWidget::ModifierKeys() const {
  return ShiftStateOf(QGuiApplication::queryKeyboardModifiers());
}

TSize TVelEditWidget::DragDistance() const {
  const int distance = QApplication::startDragDistance();
  return {distance, distance};
}

void TVelEditWidget::SetFocus() { setFocus(Qt::MouseFocusReason); }

// The selection leaves as the clipboard carries it: plain text for every program and the
// block with every byte for another editor. A move to another editor deletes it here.
std::unique_ptr<QMimeData> TVelEditWidget::SelectionMimeData() const {
  const std::string text = editor_.SelectedText();
  if (text.empty()) return nullptr;
  auto data = std::make_unique<QMimeData>();
  data->setText(ToQText(text));
  const std::string block = ClipboardBlock(editor_.SelectionMode(), text);
  data->setData(BlockMimeType(), QByteArray(block.data(), qsizetype(block.size())));
  return data;
}

void TVelEditWidget::BeginDrag() {
  std::unique_ptr<QMimeData> data = SelectionMimeData();
  if (!data) return;
  // Owned by the viewport, and deleted by Qt once the target has all the data: another
  // program asks for it after exec has returned, so the drag must outlive this call.
  auto* drag = new QDrag(viewport());
  drag->setMimeData(data.release());  // the drag owns it
  droppedHere_ = false;
  const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  // The release went to the drag: the press's gesture ends here.
  captured_ = false;
  editor_.EndDrag(action == Qt::MoveAction ? deMove : action == Qt::CopyAction ? deCopy : deNone,
                  droppedHere_);
}

bool TVelEditWidget::IsOwnDrag(const QDropEvent* event) const {
  return event->source() == viewport() || event->source() == this;
}

// What a drop does by default: within the editor a move (Ctrl copies), from elsewhere a copy
// (Shift moves).
Qt::DropAction TVelEditWidget::ProposedAction(const QDropEvent* event) const {
  const Qt::KeyboardModifiers keys = event->modifiers();
  if (IsOwnDrag(event)) return keys & Qt::ControlModifier ? Qt::CopyAction : Qt::MoveAction;
  return keys & Qt::ShiftModifier && event->mimeData()->hasFormat(BlockMimeType())
             ? Qt::MoveAction
             : Qt::CopyAction;
}

bool TVelEditWidget::CarriesFiles(const QMimeData& data) const {
  return data.hasUrls() && !data.hasFormat(BlockMimeType());
}

void TVelEditWidget::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData& data = *event->mimeData();
  if (CarriesFiles(data)) {
    if (acceptsFiles_) event->acceptProposedAction();
    return;
  }
  if (!data.hasText() && !data.hasFormat(BlockMimeType())) return;
  const QPoint at = event->position().toPoint();
  if (!editor_.DragOver(dsDragEnter, at.x(), at.y())) return;
  event->setDropAction(ProposedAction(event));
  event->accept();
}

void TVelEditWidget::dragMoveEvent(QDragMoveEvent* event) {
  const QMimeData& data = *event->mimeData();
  if (CarriesFiles(data)) {
    if (acceptsFiles_) event->acceptProposedAction();
    return;
  }
  const QPoint at = event->position().toPoint();
  if (!editor_.DragOver(dsDragMove, at.x(), at.y())) {
    event->ignore();
    return;
  }
  event->setDropAction(ProposedAction(event));
  event->accept();
}

void TVelEditWidget::dragLeaveEvent(QDragLeaveEvent* event) {
  editor_.DragOver(dsDragLeave, 0, 0);
  event->accept();
}

void TVelEditWidget::dropEvent(QDropEvent* event) {
  const QMimeData& data = *event->mimeData();
  const QPoint at = event->position().toPoint();
  if (CarriesFiles(data)) {
    if (!acceptsFiles_) return;
    std::vector<std::string> files;
    for (const QUrl& url : data.urls()) {
      const QByteArray name = (url.isLocalFile() ? url.toLocalFile() : url.toString()).toUtf8();
      files.emplace_back(name.constData(), std::size_t(name.size()));
    }
    editor_.DropFiles(at.x(), at.y(), files);
    event->acceptProposedAction();
    return;
  }
  // The block keeps every byte; plain text comes in through the code page.
  std::string text;
  int mode = -1;
  if (data.hasFormat(BlockMimeType())) {
    const QByteArray block = data.data(BlockMimeType());
    std::string_view blockText;
    if (!ReadClipboardBlock(std::string_view(block.constData(), std::size_t(block.size())), mode,
                            blockText))
      return;
    text = blockText;
  } else {
    text = FromQText(data.text());
  }
  const bool own = IsOwnDrag(event);
  TShiftState shift = ShiftStateOf(event->modifiers());
  // From elsewhere only a block from another editor may be moved.
  if (!own && !data.hasFormat(BlockMimeType())) shift &= TShiftState(~ssShift);
  const TDropEffect effect = editor_.DragDrop(own, text, shift, at.x(), at.y(), mode);
  if (effect == deNone) {
    event->ignore();
    return;
  }
  if (own) droppedHere_ = true;
  event->setDropAction(effect == deMove ? Qt::MoveAction : Qt::CopyAction);
  event->accept();
  setFocus(Qt::MouseFocusReason);
}

}  // namespace vel
