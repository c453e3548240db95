/*
 * Builds a strip that starts hidden, shows itself only while it has a message, and passes its two
 * buttons on to the form, which must outlive it.
 */
#include "qt/DiskChangeBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/Main.h"
#include "platform/Dialogs.h"

namespace vel {

TDiskChangeBar::TDiskChangeBar(TFrmMain& form, QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::ToolTipBase);
  setAccessibleName(QStringLiteral("File changed on disk"));
  auto* layout = new QHBoxLayout(this);  // owned by this widget
  layout->setContentsMargins(8, 4, 8, 4);
  label_ = new QLabel(this);
  label_->setForegroundRole(QPalette::ToolTipText);
  layout->addWidget(label_, 1);
  reload_ = new QPushButton(tr("&Reload"), this);
  keep_ = new QPushButton(tr("&Keep mine"), this);
  layout->addWidget(reload_);
  layout->addWidget(keep_);
  // Exceptions must not travel through Qt's event loop, so one thrown by the reload is shown to
  // the user here.
  connect(reload_, &QPushButton::clicked, this,
          [&form] { RunShowingExceptions([&form] { form.ReloadFromDisk(); }); });
  connect(keep_, &QPushButton::clicked, this, [&form] { form.KeepMine(); });
  hide();
}

void TDiskChangeBar::Show(const QString& text) {
  label_->setText(text);
  setVisible(!text.isEmpty());
}

// A widget counts as visible only when its parents are too, so this is empty until the window
// itself is shown.
QString TDiskChangeBar::Text() const { return isVisible() ? label_->text() : QString(); }

}  // namespace vel
