/*
 * Builds a strip with a wrapping, selectable label and a close button, hidden until Show gets a
 * text. One call sets the label, the accessible description and the visibility together, so an
 * empty text both clears and hides the bar.
 */
#include "qt/NoticeBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace vel {

TNoticeBar::TNoticeBar(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::ToolTipBase);
  setFocusPolicy(Qt::NoFocus);
  setAccessibleName(QStringLiteral("Notice"));
  auto* layout = new QHBoxLayout(this);  // owned by this widget
  layout->setContentsMargins(8, 4, 8, 4);
  label_ = new QLabel(this);
  label_->setForegroundRole(QPalette::ToolTipText);
  label_->setWordWrap(true);
  label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label_->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(label_, 1);
  close_ = new QToolButton(this);
  close_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  close_->setAutoRaise(true);
  close_->setFocusPolicy(Qt::NoFocus);
  close_->setToolTip(QStringLiteral("Close"));
  close_->setAccessibleName(QStringLiteral("Close the notice"));
  layout->addWidget(close_);
  connect(close_, &QToolButton::clicked, this, [this] { Show({}); });
  hide();
}

void TNoticeBar::Show(const QString& text) {
  label_->setText(text);
  setAccessibleDescription(text);
  setVisible(!text.isEmpty());
}

// Hidden means no notice. Since isVisible also depends on the parents, a text set before the
// window is shown reads as empty until then.
QString TNoticeBar::Text() const { return isVisible() ? label_->text() : QString(); }

}  // namespace vel
