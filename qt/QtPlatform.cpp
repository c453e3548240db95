/*
 * Implements the platform services on Qt: a table of font handles, a device context over QPainter,
 * modal dialogs, timers, and the application object that owns and registers them all. Drawing
 * keeps its own state (colours, font, pen, position) and applies it to the painter for each call,
 * looking up fonts by handle in the shared font engine. The application's constructor registers
 * the services before it loads the colours, and its destructor withdraws them before they are
 * destroyed. Exceptions from event handlers and timer ticks are caught and shown instead of
 * passing through Qt's event loop.
 */
#include "qt/QtPlatform.h"

#include <QFileDialog>
#include <QFontInfo>
#include <QIcon>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QPen>
#include <QFontMetrics>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QPalette>
#include <QTimer>
#include <cstdlib>

#include "platform/Bitmap.h"
#include "text/CodePage.h"

namespace vel {

// ---- Fonts ----

HFONT TQtFontEngine::CreateFontIndirect(const TLogFont& lf) {
  QFont font(QString::fromLatin1(lf.lfFaceName));
  // The sign of the height makes no difference here: -16 and 16 both give 16 pixels, and 0 gives
  // 13.
  int pixels = std::abs(lf.lfHeight);
  font.setPixelSize(pixels > 0 ? pixels : 13);
  font.setWeight(lf.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
  font.setItalic(lf.lfItalic != 0);
  font.setUnderline(lf.lfUnderline != 0);
  font.setStrikeOut(lf.lfStrikeOut != 0);
  // Kerning would make a letter's advance depend on its neighbour, which a grid of cells can't
  // follow.
  font.setKerning(false);
  // The low two bits hold the pitch; the bits above them are ignored.
  if ((lf.lfPitchAndFamily & 3) == FIXED_PITCH) {
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter);
  }
  // Handles count up from 1 and are not reused after DeleteObject, so 0, the font of a new canvas
  // state, finds no entry and gets the fallback.
  HFONT handle = next_++;
  fonts_.emplace(handle, Entry{font, DrawingFont(), false});
  return handle;
}

void TQtFontEngine::DeleteObject(HFONT font) { fonts_.erase(font); }

const QFont& TQtFontEngine::Font(HFONT font) const {
  auto it = fonts_.find(font);
  if (it != fonts_.end()) return it->second.font;
  static const QFont fallback;
  return fallback;
}

// Fills the entry on first use and returns a reference into the map, which stays good until
// DeleteObject erases that handle; adding other fonts doesn't move it. An unknown handle gives an
// invalid raw font with zero ascent and advance, so ExtTextOut sends its characters to the
// fallback list.
const TQtFontEngine::DrawingFont& TQtFontEngine::ForDrawing(HFONT font) {
  auto it = fonts_.find(font);
  if (it == fonts_.end()) {
    static const DrawingFont none;
    return none;
  }
  Entry& entry = it->second;
  if (!entry.drawingLoaded) {
    QFontMetrics fm(entry.font);
    entry.drawing.raw = QRawFont::fromFont(entry.font);
    entry.drawing.ascent = fm.ascent();
    entry.drawing.advance = fm.horizontalAdvance(QLatin1Char('M'));
    entry.drawingLoaded = true;
  }
  return entry.drawing;
}

bool TQtFontEngine::GetTextMetrics(HFONT handle, TTextMetric& metric) {
  auto it = fonts_.find(handle);
  if (it == fonts_.end()) return false;
  QFontMetrics fm(it->second.font);
  metric.tmHeight = fm.height();
  metric.tmAscent = fm.ascent();
  metric.tmDescent = fm.descent();
  if (QFontInfo(it->second.font).fixedPitch()) {
    // One advance for every glyph: the grid the editor draws in.
    metric.tmAveCharWidth = metric.tmMaxCharWidth = fm.horizontalAdvance(QLatin1Char('M'));
  } else {
    metric.tmAveCharWidth = fm.averageCharWidth();
    // Kept above the average, so that equal widths mean a fixed pitch and nothing else: an average
    // of 7 with a maximum of 7 is reported as 7 and 8.
    metric.tmMaxCharWidth = std::max(fm.maxWidth(), metric.tmAveCharWidth + 1);
  }
  metric.tmOverhang = 0;
  metric.tmCharSet = 0;
  return true;
}

bool TQtFontEngine::GetCharABCWidths(HFONT handle, unsigned code, TABC& abc) {
  auto it = fonts_.find(handle);
  if (it == fonts_.end() || code > 0xFF) return false;
  QFontMetrics fm(it->second.font);
  // The whole advance goes into the B part with no side bearings, so A + B + C is still the
  // distance to the next character.
  abc.abcA = 0;
  abc.abcB = unsigned(std::max(0, fm.horizontalAdvance(QChar(char16_t(code)))));
  abc.abcC = 0;
  return true;
}

unsigned TQtFontEngine::GetFontLanguageInfo(HFONT) { return 0; }

// ---- Canvas ----

TQtCanvas::TQtCanvas(QPainter& painter, TQtFontEngine& fonts) : painter_(painter), fonts_(fonts) {}

int TQtCanvas::SaveDC() {
  // Only this canvas's own state is saved, not the painter's. The number returned is the new
  // depth, counted from 1, and is what RestoreDC takes.
  saved_.push_back(state_);
  return int(saved_.size());
}

void TQtCanvas::RestoreDC(int savedState) {
  // Numbers outside the saved range, -1 among them, do nothing.
  if (savedState < 1 || savedState > int(saved_.size())) return;
  state_ = saved_[savedState - 1];
  // Drops the restored level and those saved after it: with three saved, RestoreDC(2) brings back
  // the second and leaves one.
  saved_.resize(savedState - 1);
}

HFONT TQtCanvas::SelectFont(HFONT font) {
  HFONT previous = state_.font;
  state_.font = font;
  return previous;
}

int TQtCanvas::SetTextCharacterExtra(int extra) {
  int previous = state_.extra;
  state_.extra = extra;
  return previous;
}

// Glyphs go to their exact cell positions in one glyph run; a character the font has no glyph
// for is drawn on its own, so that Qt's font fallback finds it a face.
void TQtCanvas::ExtTextOut(int x, int y, unsigned options, const TRect* rect, const char* text,
                           int length, const int* dx) {
  // The background is filled before the check for empty text, so a call with no characters can be
  // used just to clear a rectangle.
  if ((options & ETO_OPAQUE) && rect) painter_.fillRect(ToQRect(*rect), ToQColor(state_.background));
  if (length <= 0 || !text) return;
  const QFont& font = fonts_.Font(state_.font);
  const TQtFontEngine::DrawingFont& drawing = fonts_.ForDrawing(state_.font);
  const QRawFont& raw = drawing.raw;
  // Callers give the top of the line, while Qt places glyphs by their baseline.
  const int baseline = y + drawing.ascent;
  const int naturalAdvance = drawing.advance;
  std::string_view bytes(text, std::size_t(length));
  const TCodePage& cp = ActiveCodePage();

  glyphs_.clear();
  positions_.clear();
  fallback_.clear();
  int pen = x;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // At least one byte is taken each time, so the loop ends whatever the code page answers.
    const int n = std::max(1, cp.CharLength(bytes, i));
    char32_t ch = cp.Decode(bytes, i);
    // Control bytes (a NUL among them) are shown as their control pictures, so that no
    // byte of the file is invisible.
    if (ch < 32 && ch != '\t')
      ch = 0x2400 + ch;
    else if (ch == 0x7F)
      ch = 0x2421;
    // Spaces, tabs and the codes 0x80 to 0x9F draw nothing, but the pen still moves past them
    // below. Control bytes have been mapped by now: a NUL is 0x2400 and a line feed 0x240A, so
    // they pass.
    if (ch > 32 && !(ch >= 0x80 && ch < 0xA0)) {
      quint32 glyph = 0;
      // One QChar holds a single UTF-16 unit, so characters above 0xFFFF go to the fallback list
      // without a lookup. Glyph 0 means the font lacks the character.
      if (ch <= 0xFFFF && raw.isValid()) {
        const QChar qc{char16_t(ch)};
        int count = 1;
        raw.glyphIndexesForChars(&qc, 1, &glyph, &count);
      }
      if (glyph != 0) {
        glyphs_.push_back(glyph);
        positions_.push_back(QPointF(pen, baseline));
      } else {
        fallback_.push_back({pen, ch});
      }
    }
    // dx has an entry for each byte, not each character, so a two-byte character with entries 8
    // and 8 moves the pen 16, plus the extra spacing twice. The second condition keeps a character
    // cut off at the end of the text from reading past dx.
    for (int k = 0; k < n && i + std::size_t(k) < bytes.size(); ++k)
      pen += (dx ? dx[i + std::size_t(k)] : naturalAdvance) + state_.extra;
    i += std::size_t(n);
  }

  // The clip, pen and font set below last for this call only; restore() undoes them.
  painter_.save();
  // Intersecting keeps a clip that is already set on the painter, such as the region being
  // repainted.
  if ((options & ETO_CLIPPED) && rect) painter_.setClipRect(ToQRect(*rect), Qt::IntersectClip);
  painter_.setPen(ToQColor(state_.text));
  if (!glyphs_.isEmpty()) {
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs_);
    run.setPositions(positions_);
    // A raw font carries no underline or strikeout, so the run takes them from the QFont.
    run.setUnderline(font.underline());
    run.setStrikeOut(font.strikeOut());
    painter_.drawGlyphRun(QPointF(0, 0), run);
  }
  if (!fallback_.empty()) {
    painter_.setFont(font);
    for (const auto& [at, ch] : fallback_) {
      // Built from UCS-4, so a character above 0xFFFF becomes a proper surrogate pair.
      const char32_t one[1] = {ch};
      painter_.drawText(QPointF(at, baseline), QString::fromUcs4(one, 1));
    }
  }
  painter_.restore();
}

void TQtCanvas::TextOut(int x, int y, const char* text, int length) {
  // With no options and no rectangle the background stays untouched, and without dx each byte
  // advances by the font's own cell width.
  ExtTextOut(x, y, 0, nullptr, text, length, nullptr);
}

TSize TQtCanvas::GetTextExtent(const char* text, int length) {
  QFontMetrics fm(fonts_.Font(state_.font));
  QString s = QString::fromLocal8Bit(text, length);
  return {fm.horizontalAdvance(s), fm.height()};
}

void TQtCanvas::LineTo(int x, int y) {
  const QPoint to(x, y);
  const QPoint from = state_.position;
  // Set before the early return and to the full end point, so that the next LineTo starts at the
  // pixel this one leaves out and joined lines have no gap.
  state_.position = to;
  if (from == to) return;
  // The end point is not drawn: stop one pixel short along the line's main direction.
  QPoint last = to;
  // From (0,0) to (10,4) the line stops at (9,4); from (5,5) up to (5,0) it stops at (5,1). An
  // exact diagonal counts as horizontal.
  if (std::abs(to.x() - from.x()) >= std::abs(to.y() - from.y()))
    last.rx() += to.x() > from.x() ? -1 : 1;
  else
    last.ry() += to.y() > from.y() ? -1 : 1;
  painter_.save();
  // Qt takes a width of 0 as a hairline that ignores scaling, so the width is at least 1.
  painter_.setPen(QPen(ToQColor(state_.pen), std::max(1, state_.penWidth)));
  painter_.drawLine(from, last);
  painter_.restore();
}

void TQtCanvas::DrawBitmap(const TBitmap& bitmap, const TRect& source, const TRect& dest) {
  // The pixels are copied one at a time, because a TColorRef is taken apart and repacked in Qt's
  // order. The whole bitmap is converted on each call, even when source is a small part of it. A
  // dest of another size than source scales the picture.
  QImage image(bitmap.Width, bitmap.Height, QImage::Format_RGB32);
  for (int y = 0; y < bitmap.Height; ++y)
    for (int x = 0; x < bitmap.Width; ++x) {
      TColorRef c = bitmap.Pixel(x, y);
      image.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
    }
  painter_.drawImage(ToQRect(dest), image, ToQRect(source));
}

// ---- Dialogs ----

namespace {

// A question that only its buttons answer. Qt's box takes Esc and the window's close button
// for No, and No to the save question throws the user's changes away.
class TQuestionBox final : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::Cancel)) {
      // Accepted, so the key goes no further, and the base class, which would close the box,
      // doesn't see it.
      event->accept();
      return;
    }
    QMessageBox::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    // No button has been clicked until the user answers, so a close request before that is
    // refused, and one after it goes through.
    if (!clickedButton()) {
      event->ignore();
      return;
    }
    QMessageBox::closeEvent(event);
  }
  // Closing by way of reject() would also end the box without an answer.
  void reject() override {}
};

// A message box is as narrow as its text; a window manager then cuts its title
// ("Inform…mora"). Its layout gets a strut as wide as the title as the title bar shows it,
// with the application's name after it, plus room for the frame's buttons.
void MakeRoomForTitle(QMessageBox& box) {
  // Relies on Qt laying out its message box in a grid; with any other layout the box just keeps
  // its own width.
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  QString shown = box.windowTitle();
  const QString app = QGuiApplication::applicationDisplayName();
  if (!app.isEmpty() && !shown.contains(app)) shown += QStringLiteral(" \u2014 ") + app;
  QFont font = box.font();
  font.setBold(true);
  // Measured in bold, with a quarter added: a title 200 pixels wide gives 250 + 96 = 346.
  const int width = QFontMetrics(font).horizontalAdvance(shown) * 5 / 4 + 4 * 24;
  // The spacer has no height and spans all columns of a new last row, so it widens the box without
  // moving its contents. The layout owns it from here.
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

TModalResult TQtDialogs::MessageBox(const std::string& text, const std::string& caption,
                                    TMsgDlgButtons buttons) {
  // Two button sets have boxes of their own; any other value gets the plain box with OK at the
  // end.
  if (buttons == mbYesNoCancel) {
    // Esc and the window's close button are Cancel: the window stays as it was.
    QMessageBox box(QMessageBox::NoIcon, QString::fromLocal8Bit(caption),
                    QString::fromLocal8Bit(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    MakeRoomForTitle(box);
    switch (box.exec()) {
      case QMessageBox::Yes: return mrYes;
      case QMessageBox::No: return mrNo;
      default: return mrCancel;
    }
  }
  if (buttons == mbYesNo) {
    TQuestionBox box(QMessageBox::NoIcon, QString::fromLocal8Bit(caption),
                     QString::fromLocal8Bit(text), QMessageBox::Yes | QMessageBox::No,
                     QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Yes);
    MakeRoomForTitle(box);
    switch (box.exec()) {
      case QMessageBox::Yes: return mrYes;
      case QMessageBox::No: return mrNo;
      default: return mrCancel;  // no answer was given
    }
  }
  QMessageBox box(QMessageBox::NoIcon, QString::fromLocal8Bit(caption),
                  QString::fromLocal8Bit(text), QMessageBox::Ok, QApplication::activeWindow());
  MakeRoomForTitle(box);
  return box.exec() == QMessageBox::Ok ? mrOk : mrCancel;
}

void TQtDialogs::ShowException(const std::string& message) {
  QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(),
                  QString::fromLocal8Bit(message), QMessageBox::Ok, QApplication::activeWindow());
  MakeRoomForTitle(box);
  box.exec();
}

namespace {

const QString kScriptFilter = QStringLiteral("SQL scripts (*.sql *.buf);;All files (*)");

}  // namespace

std::string TQtDialogs::SaveFileName(const std::string& caption, const std::string& folder) {
  // The dialog asks before it lets a file be replaced.
  const QString name = QFileDialog::getSaveFileName(
      QApplication::activeWindow(), QString::fromLocal8Bit(caption),
      QString::fromLocal8Bit(folder), kScriptFilter);
  // A cancelled dialog gives an empty string, which the caller must take as no choice.
  return name.toLocal8Bit().toStdString();
}

std::vector<std::string> TQtDialogs::OpenFileNames(const std::string& caption,
                                                   const std::string& folder) {
  const QStringList names = QFileDialog::getOpenFileNames(
      QApplication::activeWindow(), QString::fromLocal8Bit(caption),
      QString::fromLocal8Bit(folder), kScriptFilter);
  // Stays empty when the user cancels.
  std::vector<std::string> files;
  for (const QString& name : names) files.push_back(name.toLocal8Bit().toStdString());
  return files;
}

// ---- Timers ----

TQtTimerService::TQtTimerService() = default;
TQtTimerService::~TQtTimerService() = default;

void TQtTimerService::Start(TTimer& timer, int intervalMs) {
  // One QTimer for each TTimer, found by its address. Starting a running timer again keeps its
  // QTimer and begins a new wait with the new interval.
  auto& slot = timers_[&timer];
  if (!slot) {
    slot = std::make_unique<QTimer>();
    // The timer is captured by reference, so its owner must call Stop before destroying it, or a
    // later timeout would use a dead object.
    QObject::connect(slot.get(), &QTimer::timeout, [&timer] {
      RunShowingExceptions([&timer] { timer.Tick(); });
    });
  }
  slot->start(intervalMs);
}

// Erasing the entry destroys the QTimer, so no more ticks come; stopping a timer that was never
// started does nothing.
void TQtTimerService::Stop(TTimer& timer) { timers_.erase(&timer); }

// ---- Application ----

namespace {

// The name of the desktop entry, the icon and the AppStream metainfo.
constexpr char kApplicationId[] = "org.velmora.Velmora";

}  // namespace

// QApplication keeps the reference to argc, so argc and argv must outlive this object.
TVelApplication::TVelApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName("velmora");
  setApplicationDisplayName("Velmora");
  setApplicationVersion(VELMORA_VERSION);
  // Desktops match the windows to the installed desktop entry, and its icon, by this name.
  setDesktopFileName(kApplicationId);
  // The services are members registered by address, so they are valid only while this object
  // lives; the destructor takes them back.
  SetFontEngine(&fonts_);
  SetDialogs(&dialogs_);
  SetTimerService(&timers_);
  SetClipboard(&clipboard_);
  LoadSystemColors();
}

void TVelApplication::SetWindowIcons() {
  if (iconsSet_) return;
  iconsSet_ = true;
  QIcon icon;
  // One image for each size lets Qt pick the nearest instead of scaling a single one.
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
    icon.addFile(QString(":/icons/%1-%2.png").arg(kApplicationId).arg(size));
  setWindowIcon(icon);
}

// The cast is unchecked: call this only while a TVelApplication exists.
TVelApplication& App() { return static_cast<TVelApplication&>(*QCoreApplication::instance()); }

QLabel& TVelApplication::ScrollHint() {
  if (!scrollHint_) {
    // Without a parent no other widget deletes it, so the application holds it in a unique_ptr.
    scrollHint_ = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    scrollHint_->setMargin(2);
    scrollHint_->setFrameShape(QFrame::Box);
    scrollHint_->setWordWrap(false);  // "Top Line: N" stays on one line, however long N
  }
  return *scrollHint_;
}

TVelApplication::~TVelApplication() {
  // A widget must not outlive QApplication, and this one goes while the services are still
  // registered.
  scrollHint_.reset();
  // Withdrawn before the members are destroyed, so that nothing can reach a dead service through
  // the registered pointers.
  SetClipboard(nullptr);
  SetTimerService(nullptr);
  SetDialogs(nullptr);
  SetFontEngine(nullptr);
}

bool TVelApplication::notify(QObject* receiver, QEvent* event) {
  // Stays false when the handler throws, so Qt sees the event as not handled.
  bool handled = false;
  RunShowingExceptions([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

// Copies the palette's colours as they are at the call; a later change of palette shows only after
// another call. Alpha is dropped, and the grey text comes from the palette's disabled group.
void LoadSystemColors() {
  QPalette p = QApplication::palette();
  auto set = [](int index, const QColor& c) { SetSysColor(index, RGB(c.red(), c.green(), c.blue())); };
  set(COLOR_WINDOW, p.color(QPalette::Base));
  set(COLOR_WINDOWTEXT, p.color(QPalette::Text));
  set(COLOR_HIGHLIGHT, p.color(QPalette::Highlight));
  set(COLOR_HIGHLIGHTTEXT, p.color(QPalette::HighlightedText));
  set(COLOR_BTNFACE, p.color(QPalette::Button));
  set(COLOR_BTNTEXT, p.color(QPalette::ButtonText));
  set(COLOR_BTNSHADOW, p.color(QPalette::Dark));
  set(COLOR_BTNHIGHLIGHT, p.color(QPalette::Light));
  set(COLOR_GRAYTEXT, p.color(QPalette::Disabled, QPalette::Text));
  set(COLOR_INFOBK, p.color(QPalette::ToolTipBase));
  set(COLOR_INFOTEXT, p.color(QPalette::ToolTipText));
}

}  // namespace vel
