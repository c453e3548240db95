#include "platform/qt/VelEditWidget.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <string>

#include "platform/qt/QtPlatform.h"
#include "view/VelEdit.h"
#include "view/VelTextDrawer.h"

namespace vel {

TVelEditWidget::TVelEditWidget(TCustomVelEdit& editor, QWidget* parent)
    : QAbstractScrollArea(parent), editor_(editor) {
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  RecreateWindow();
  editor_.SetHost(this);
}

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
  horizontalScrollBar()->setEnabled(false);
  verticalScrollBar()->setEnabled(false);
}

TVelEditWidget::~TVelEditWidget() { editor_.SetHost(nullptr); }

int TVelEditWidget::ClientWidth() const { return viewport()->width(); }
int TVelEditWidget::ClientHeight() const { return viewport()->height(); }
void TVelEditWidget::Invalidate() { viewport()->update(); }
void TVelEditWidget::InvalidateRect(const TRect& rect) { viewport()->update(ToQRect(rect)); }
void TVelEditWidget::ScrollWindow(int dx, int dy) { viewport()->scroll(dx, dy); }
void TVelEditWidget::Update() { viewport()->repaint(); }

void TVelEditWidget::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  editor_.Resized();
}

// Shows the lines through the text drawer in the editor's cells, with line numbers in the
// gutter; selection, colouring and the gutter's own font come with the full painter.
void TVelEditWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  auto& app = static_cast<TVelApplication&>(*QApplication::instance());
  TQtCanvas canvas(painter, app.Fonts());
  TTextDrawer& drawer = editor_.TextDrawer();
  const int width = ClientWidth();
  const int lineHeight = std::max(1, editor_.LineHeight());
  const int gutter = editor_.GutterWidth();
  const QRect dirty = event->rect();

  drawer.SelectStyle(editor_.Font().Style());
  drawer.AttachDC(&canvas);
  const int firstRow = dirty.top() / lineHeight;
  const int lastRow = dirty.bottom() / lineHeight;
  for (int row = firstRow; row <= lastRow; ++row) {
    const int line = editor_.TopLine() + row;
    const int y = row * lineHeight;
    TRect gutterRect{0, y, gutter, y + lineHeight};
    TRect textRect{gutter, y, width, y + lineHeight};
    drawer.SelectBackground(editor_.Gutter().Color());
    drawer.SelectForeground(clWindowText);
    std::string number;
    if (line <= editor_.Lines().Count() && editor_.Gutter().ShowLineNumbers())
      number = std::to_string(line);
    int numberX = gutter - editor_.Gutter().RightOffset() - 2 - int(number.size()) * editor_.CharWidth();
    drawer.DrawTextCells(0, y, ETO_OPAQUE, &gutterRect, nullptr, 0);
    if (!number.empty())
      drawer.DrawTextCells(numberX, y, ETO_CLIPPED, &gutterRect, number.data(), int(number.size()));
    drawer.SelectBackground(editor_.Color());
    drawer.SelectForeground(editor_.Font().Color());
    std::string text;
    if (line <= editor_.Lines().Count()) {
      text = editor_.Lines().ExpandedLine(line - 1);
      std::replace(text.begin(), text.end(), '\t', ' ');
    }
    drawer.DrawTextCells(editor_.TextOffset(), y, ETO_OPAQUE | ETO_CLIPPED, &textRect,
                         text.data(), int(text.size()));
  }
  drawer.DetachDC();
}

}  // namespace vel
