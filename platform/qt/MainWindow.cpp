#include "platform/qt/MainWindow.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "app/Main.h"
#include "platform/Dialogs.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/VelEditWidget.h"

namespace vel {

TMainWindow::TMainWindow(QWidget* parent)
    : QWidget(parent), form_(std::make_unique<TFrmMain>()) {
  setWindowTitle(QString::fromStdString(form_->Caption()));
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, ToQColor(form_->Color()));
  setPalette(palette);
  auto* layout = new QVBoxLayout(this);  // owned by this widget
  layout->setContentsMargins(0, 0, 0, 0);
  editorWidget_ = new TVelEditWidget(form_->txtEditor(), this);  // owned by this widget
  layout->addWidget(editorWidget_);
  // The stored size is the outer size; the frame is the window manager's, so the client
  // area takes the designed size less a typical frame.
  resize(form_->Width() - 8, form_->Height() - 27);
  move(form_->Left(), form_->Top());
  editorWidget_->setFocus();
}

TMainWindow::~TMainWindow() = default;

void TMainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // A file that cannot be opened is reported; the window still opens, empty.
  RunShowingExceptions([this] { form_->FormShow(); });
}

void TMainWindow::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  bool ok = RunShowingExceptions([&] { form_->FormCloseQuery(canClose); });
  if (ok && canClose)
    event->accept();
  else
    event->ignore();  // a failed save keeps the window, its text and the modified flag
}

}  // namespace vel
