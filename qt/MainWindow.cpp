#include "qt/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QScrollBar>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <QVBoxLayout>

#include "app/Main.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "qt/ContextMenu.h"
#include "qt/DiskChangeBar.h"
#include "qt/NoticeBar.h"
#include "qt/FindBar.h"
#include "qt/OutlinePopup.h"
#include "qt/QtPlatform.h"
#include "qt/StatusBar.h"
#include "qt/VelEditWidget.h"

namespace vel {

namespace {
// What a window manager's frame typically adds to the client area.
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 27;
}  // namespace

QRect FitIntoArea(const QRect& window, const QRect& area) {
  if (area.isEmpty()) return window;
  QRect r(window.topLeft(), window.size().boundedTo(area.size()));
  r.moveLeft(std::clamp(r.left(), area.left(), area.right() + 1 - r.width()));
  r.moveTop(std::clamp(r.top(), area.top(), area.bottom() + 1 - r.height()));
  return r;
}

TMainWindow::TMainWindow(QWidget* parent)
    : QWidget(parent), form_(std::make_unique<TFrmMain>()) {
  // The platform colours as the desktop has them now, also when they changed since start.
  LoadSystemColors();
  setWindowTitle(QString::fromStdString(form_->Caption()));
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, ToQColor(form_->Color()));
  setPalette(palette);
  layout_ = new QVBoxLayout(this);  // owned by this widget
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  form_->Defer = [this](std::function<void()> action) {
    QTimer::singleShot(0, this, [action] { RunShowingExceptions(action); });
  };
  noticeBar_ = new TNoticeBar(this);  // owned by this widget
  layout_->addWidget(noticeBar_);
  form_->OnNotice = [this](const std::string& text) {
    noticeBar_->Show(QString::fromLocal8Bit(text));
  };
  diskChangeBar_ = new TDiskChangeBar(*form_, this);  // owned by this widget
  layout_->addWidget(diskChangeBar_);
  form_->OnDiskChangeBar = [this](const std::string& text) {
    diskChangeBar_->Show(QString::fromLocal8Bit(text));
    if (text.empty()) editorWidget_->setFocus();
  };
  editorWidget_ = new TVelEditWidget(form_->txtEditor(), this);  // owned by this widget
  layout_->addWidget(editorWidget_);
  statusBar_ = new TStatusBar(*form_, this);  // owned by this widget
  layout_->addWidget(statusBar_);
  form_->OnShowFindBar = [this](TVelEditorCommand command) { FindBar().Open(command); };
  form_->OnShowOutline = [this] { Outline().Open(); };
  contextMenu_ = std::make_unique<TQtContextMenu>(form_->txtEditor(), this);
  form_->txtEditor().SetPopupMenu(contextMenu_.get());
  // From the keyboard the menu opens below the caret.
  form_->OnContextMenu = [this] {
    const TCustomVelEdit& editor = form_->txtEditor();
    const QPoint at = editorWidget_->viewport()->mapToGlobal(
        QPoint(editor.CaretPixelX(), editor.CaretPixelY() + editor.LineHeight()));
    contextMenu_->Popup(at.x(), at.y());
  };
  // Each file opens in a Velmora of its own: the window a caller (SQL*Plus) waits for stays
  // as it is, and closing one window ends only its process.
  form_->OnOpenFiles = [](const std::vector<std::string>& files) {
    for (const std::string& file : files) {
      const QStringList arguments{QStringLiteral("--"), QString::fromLocal8Bit(file)};
      if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments))
        throw EFOpenError(FormatMessage("Cannot open file %s", file) +
                          "\nA new Velmora could not be started.");
    }
  };
  editorWidget_->setAccessibleName(QStringLiteral("Script"));
  form_->OnTitleChange = [this] {
    setWindowTitle(QString::fromStdString(form_->Title(QDir::homePath().toStdString())));
    // A screen reader names the text by its file.
    editorWidget_->setAccessibleName(
        QFileInfo(QString::fromStdString(form_->FileName())).fileName());
  };
  contextMenu_->Scheme = [this] { return form_->Scheme(); };
  form_->OnSchemeChange = [this] { KeepSettings({.Scheme = form_->Scheme()}); };
  form_->OnIndentChange = [this] {
    KeepSettings({.Indent = form_->txtEditor().IndentWidth()});
  };
  // What the user set in earlier runs: SQL*Plus starts a new window for every EDIT.
  std::vector<std::string> warnings;
  settings_ = LoadSettings(SettingsPath(), &warnings);
  for (const std::string& warning : warnings) std::fprintf(stderr, "velmora: %s\n", warning.c_str());
  TVelEdit& editor = form_->txtEditor();
  if (settings_.Scheme) form_->SetScheme(*settings_.Scheme);
  if (settings_.Zoom) editor.Zoom(*settings_.Zoom - editor.FontPixels());
  if (settings_.Indent) editor.SetIndentWidth(*settings_.Indent);
  startPixels_ = editor.FontPixels();
  // The last size and place, or about 100 columns by 40 lines of the text at the designed
  // place. A size is the client area's, a place the frame's; a small or scaled screen keeps
  // the whole window, its close button included, in view.
  const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  QRect client;
  if (settings_.Geometry) {
    const TWindowGeometry& g = *settings_.Geometry;
    client = QRect(g.Left, g.Top, g.Width, g.Height);
  } else {
    const int width = editor.GutterWidth() + 100 * std::max(editor.CharWidth(), 1) +
                      editorWidget_->verticalScrollBar()->sizeHint().width();
    const int height = 40 * std::max(editor.LineHeight(), 1) +
                       editorWidget_->horizontalScrollBar()->sizeHint().height() +
                       statusBar_->sizeHint().height();
    client = QRect(form_->Left(), form_->Top(), width, height);
  }
  QRect outer(client.topLeft(), client.size() + QSize(kFrameWidth, kFrameHeight));
  if (screen) outer = FitIntoArea(outer, screen->availableGeometry());
  resize(std::max(outer.width() - kFrameWidth, 1), std::max(outer.height() - kFrameHeight, 1));
  move(outer.topLeft());
  if (settings_.Geometry && settings_.Geometry->Maximized) setWindowState(Qt::WindowMaximized);
  editorWidget_->setFocus();
}

void TMainWindow::KeepSettings(const TEditorSettings& changed) {
  std::string error;
  const std::string path = SettingsPath();
  if (!path.empty() && !SaveSettings(path, changed, &error))
    std::fprintf(stderr, "velmora: %s\n", error.c_str());
}

// The find bar is made when first asked for: a window that is only read never pays for it.
TOutlinePopup& TMainWindow::Outline() {
  if (!outline_) outline_ = new TOutlinePopup(form_->txtEditor(), editorWidget_);  // a child
  return *outline_;
}

TFindBar& TMainWindow::FindBar() {
  if (!findBar_) {
    findBar_ = new TFindBar(form_->txtEditor(), editorWidget_, this);  // owned by this widget
    layout_->insertWidget(layout_->indexOf(editorWidget_) + 1, findBar_);
  }
  return *findBar_;
}

TMainWindow::~TMainWindow() {
  form_->txtEditor().SetPopupMenu(nullptr);
  // The bars and the editor's widget refer to the form: they go before it does.
  delete findBar_;
  delete statusBar_;
  delete diskChangeBar_;
  delete noticeBar_;
  delete editorWidget_;
}

void TMainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // A file that cannot be opened is reported; the window still opens, empty.
  RunShowingExceptions([this] { form_->FormShow(); });
}

void TMainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && shown_)
    RunShowingExceptions([this] { form_->CheckDisk(); });
}

bool TMainWindow::event(QEvent* event) {
  // The desktop's colours changed (a dark theme switched on): the platform colours the text
  // is drawn in follow. The window's own colour is set, not inherited: it is set again.
  if (event->type() == QEvent::ApplicationPaletteChange && !followingPalette_) {
    followingPalette_ = true;
    LoadSystemColors();
    QPalette own = QApplication::palette(this);
    own.setColor(QPalette::Window, ToQColor(form_->Color()));
    setPalette(own);
    RunShowingExceptions([this] {
      form_->DesktopColoursChanged();
      form_->txtEditor().Invalidate();
    });
    editorWidget_->viewport()->update();
    followingPalette_ = false;
  }
  return QWidget::event(event);
}

void TMainWindow::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  bool ok = RunShowingExceptions([&] { form_->FormCloseQuery(canClose); });
  if (ok && canClose) {
    event->accept();
    // The size, place and zoom it ends with are the next window's.
    const bool maximized = isMaximized();
    const QRect normal = maximized ? normalGeometry() : QRect(pos(), size());
    TEditorSettings kept{.Geometry = TWindowGeometry{normal.x(), normal.y(), normal.width(),
                                                     normal.height(), maximized}};
    const int pixels = form_->txtEditor().FontPixels();
    if (settings_.Zoom || pixels != startPixels_) kept.Zoom = pixels;
    KeepSettings(kept);
  } else {
    event->ignore();  // a failed save keeps the window, its text and the modified flag
  }
}

}  // namespace vel
