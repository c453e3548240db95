/*
 * Connects the editor to a Qt scroll area in both directions. Qt's wheel, resize, paint and scroll
 * bar events are passed on as editor calls, and the editor's requests to its host become
 * operations on the viewport, the scroll bars or the application's shared hint label. The editor
 * owns the scroll position: a bar action is only a request, and the bar follows what the editor
 * reports through SetScrollInfo. Client coordinates are those of the viewport, without frame and
 * bars.
 */
#include "platform/qt/VelEditWidget.h"

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>

#include "platform/qt/QtPlatform.h"
#include "view/VelEdit.h"

namespace vel {

TVelEditWidget::TVelEditWidget(TCustomVelEdit& editor, QWidget* parent)
    : QAbstractScrollArea(parent), editor_(editor) {
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  // Qt will not clear the background before painting, which avoids flicker but means the editor
  // must fill every pixel it is asked to paint.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  for (TScrollBarKind kind : {sbHorizontal, sbVertical}) {
    QScrollBar* bar = Bar(kind);
    connect(bar, &QScrollBar::actionTriggered, this,
            [this, kind](int action) { ScrollAction(kind, action); });
    // The end of a thumb drag is not among the slider actions, so it is passed on separately as
    // SB_ENDSCROLL.
    connect(bar, &QScrollBar::sliderReleased, this, [this, kind] {
      if (kind == sbVertical)
        editor_.WMVScroll(SB_ENDSCROLL, 0);
      else
        editor_.WMHScroll(SB_ENDSCROLL, 0);
    });
  }
  // The frame and bar policies are set before the editor learns of its host, so the host is
  // configured by the time the editor can call it.
  RecreateWindow();
  editor_.SetHost(this);
}

TVelEditWidget::~TVelEditWidget() { editor_.SetHost(nullptr); }

int TVelEditWidget::ClientWidth() const { return viewport()->width(); }
int TVelEditWidget::ClientHeight() const { return viewport()->height(); }
void TVelEditWidget::Invalidate() { viewport()->update(); }
void TVelEditWidget::InvalidateRect(const TRect& rect) { viewport()->update(ToQRect(rect)); }
// Qt shifts the existing pixels and schedules painting for the uncovered strip only.
void TVelEditWidget::ScrollWindow(int dx, int dy) { viewport()->scroll(dx, dy); }
// repaint() paints before returning, whereas the update() calls above only queue an area for the
// event loop to paint later.
void TVelEditWidget::Update() { viewport()->repaint(); }

// Reapplies the editor's border and scroll bar settings to the existing widget; no new native
// window is made.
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
  // Kept whole because Qt's bar cannot give back Page or Max as the editor stated them;
  // GetScrollInfo returns this copy.
  info_[int(kind)] = info;
  QScrollBar* bar = Bar(kind);
  const int page = std::max(info.Page, 1);
  // Min 1, Max 100 and Page 20 give a top of 81, where the last page is just in view. A page
  // longer than the range gives top = Min, so nothing can scroll.
  const int top = std::max(info.Min, info.Max - page + 1);
  // Silences the bar while it copies the editor's position, so the change is not announced as if
  // the user had made it.
  const QSignalBlocker block(bar);
  bar->setRange(info.Min, top);
  bar->setPageStep(page);
  bar->setSingleStep(1);
  // Set after the range, because Qt clamps a value to the range in force.
  bar->setValue(info.Pos);
  if (info.DisableNoScroll) bar->setEnabled(top > info.Min);
}

TScrollInfo TVelEditWidget::GetScrollInfo(TScrollBarKind kind) const {
  TScrollInfo info = info_[int(kind)];
  // During a drag this is where the thumb is now, which may differ from the Pos last set by the
  // editor.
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
  // The text must be set before measuring, since sizeHint() depends on it. The label is shared, so
  // this replaces any hint still showing.
  hint.setText(QString::fromStdString(text));
  hint.setMaximumWidth(maxWidth);
  QSize size = hint.sizeHint().boundedTo(QSize(maxWidth, 1000));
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
  // Paints the hint at once, so it keeps up with a thumb drag instead of waiting for the event
  // loop.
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
  // Qt has already moved the slider position for this action but not yet the value. If the value
  // is 10 and a page step proposes 30, position is 30; should the editor not move, the last line
  // returns the slider to 10. A thumb drag is left alone so the thumb stays under the mouse.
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
  // A purely horizontal wheel movement has no vertical delta; ignoring it lets Qt offer the event
  // to the parent.
  if (delta == 0) {
    event->ignore();
    return;
  }
  editor_.WMMouseWheel(delta, event->modifiers() & Qt::ControlModifier,
                       QApplication::wheelScrollLines());
  event->accept();
}

void TVelEditWidget::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  editor_.Resized();
}

void TVelEditWidget::paintEvent(QPaintEvent* event) {
  // The scroll area receives its viewport's paint events here, so the painter must open on the
  // viewport, not on this widget. The canvas uses the painter and, being declared later, is
  // destroyed first.
  QPainter painter(viewport());
  TQtCanvas canvas(painter, App().Fonts());
  editor_.Paint(canvas, ToTRect(event->rect()));
}

}  // namespace vel
