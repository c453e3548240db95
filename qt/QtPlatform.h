// The Qt implementations of the platform services: fonts, canvas, dialogs, timers, colours.
#pragma once

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QRawFont>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QVector>
#include <map>
#include <memory>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Graphics.h"
#include "platform/Timer.h"
#include "qt/QtClipboard.h"

class QTimer;
class QLabel;

namespace vel {

inline QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
inline TRect ToTRect(const QRect& r) { return {r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }
inline QColor ToQColor(TColorRef c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline QColor ToQColor(TColor c) { return ToQColor(ColorToRGB(c)); }

class TQtFontEngine final : public IFontEngine {
 public:
  HFONT CreateFontIndirect(const TLogFont& logFont) override;
  void DeleteObject(HFONT font) override;
  bool GetTextMetrics(HFONT font, TTextMetric& metric) override;
  bool GetCharABCWidths(HFONT font, unsigned code, TABC& abc) override;
  unsigned GetFontLanguageInfo(HFONT font) override;

  // The Qt font of a handle; the application font for an unknown one.
  const QFont& Font(HFONT font) const;
  // What drawing needs of a font, measured once per handle: the glyph outlines for exact
  // positions, the ascent and the advance of one cell.
  struct DrawingFont {
    QRawFont raw;
    int ascent = 0;
    int advance = 0;
  };
  const DrawingFont& ForDrawing(HFONT font);

 private:
  struct Entry {
    QFont font;
    DrawingFont drawing;
    bool drawingLoaded = false;
  };
  std::map<HFONT, Entry> fonts_;
  HFONT next_ = 1;
};

// A device context over a QPainter. Each character is drawn at its own cell position.
class TQtCanvas final : public ICanvas {
 public:
  TQtCanvas(QPainter& painter, TQtFontEngine& fonts);

  int SaveDC() override;
  void RestoreDC(int savedState) override;
  HFONT SelectFont(HFONT font) override;
  void SetTextColor(TColorRef color) override { state_.text = color; }
  void SetBkColor(TColorRef color) override { state_.background = color; }
  int SetTextCharacterExtra(int extra) override;
  void ExtTextOut(int x, int y, unsigned options, const TRect* rect, const char* text,
                  int length, const int* dx) override;
  void TextOut(int x, int y, const char* text, int length) override;
  TSize GetTextExtent(const char* text, int length) override;
  void SetBrushColor(TColorRef color) override { state_.brush = color; }
  void SetPen(TColorRef color, int width) override {
    state_.pen = color;
    state_.penWidth = width;
  }
  void MoveTo(int x, int y) override { state_.position = QPoint(x, y); }
  void LineTo(int x, int y) override;
  void DrawBitmap(const TBitmap& bitmap, const TRect& source, const TRect& dest) override;

 private:
  struct State {
    HFONT font = 0;
    TColorRef text = 0;
    TColorRef background = 0xFFFFFF;
    int extra = 0;
    TColorRef brush = 0xFFFFFF;
    TColorRef pen = 0;
    int penWidth = 1;
    QPoint position;
  };
  QPainter& painter_;
  TQtFontEngine& fonts_;
  State state_;
  std::vector<State> saved_;
  // Reused by every text output of this canvas.
  QVector<quint32> glyphs_;
  QVector<QPointF> positions_;
  std::vector<std::pair<int, char32_t>> fallback_;
};

class TQtDialogs final : public IDialogs {
 public:
  TModalResult MessageBox(const std::string& text, const std::string& caption,
                          TMsgDlgButtons buttons) override;
  void ShowException(const std::string& message) override;
  std::string SaveFileName(const std::string& caption, const std::string& folder) override;
  std::vector<std::string> OpenFileNames(const std::string& caption,
                                         const std::string& folder) override;
};

class TQtTimerService final : public ITimerService {
 public:
  TQtTimerService();
  ~TQtTimerService() override;
  void Start(TTimer& timer, int intervalMs) override;
  void Stop(TTimer& timer) override;

 private:
  std::map<TTimer*, std::unique_ptr<QTimer>> timers_;
};

// The application object: exceptions that escape an event handler are shown in an error
// box and the program goes on.
class TVelApplication final : public QApplication {
 public:
  TVelApplication(int& argc, char** argv);
  ~TVelApplication() override;
  bool notify(QObject* receiver, QEvent* event) override;

  TQtFontEngine& Fonts() { return fonts_; }
  // Gives the windows the program's icon, once. Decoding its images takes milliseconds, so
  // the first window asks for it after its first paint: the text shows first.
  void SetWindowIcons();
  // The one scroll hint window of the program, created on first use.
  QLabel& ScrollHint();

 private:
  std::unique_ptr<QLabel> scrollHint_;
  bool iconsSet_ = false;
  TQtFontEngine fonts_;
  TQtDialogs dialogs_;
  TQtTimerService timers_;
  TQtClipboard clipboard_;
};

// The application object as the backend knows it.
TVelApplication& App();

// Takes the system colours from the application palette.
void LoadSystemColors();

}  // namespace vel
