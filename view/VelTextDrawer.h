// Text in fixed cells: a process-wide stock of font handles shared per base font, and the drawer
// the editor paints through, which forces every character into a cell of CellWidth pixels.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Font.h"
#include "platform/Graphics.h"

namespace vel {

class EFontStockException : public Exception {
  using Exception::Exception;
};
class ETextDrawerException : public Exception {
  using Exception::Exception;
};

// Style slots 0..15 are the style sets read as numbers; slot 16 is accepted but never produced.
constexpr int StyleSlotCount = 17;
constexpr int NoUniformWideAdvance = 2147483647;

struct StyleFontEntry {
  HFONT Handle = 0;
  int CharAdvance = 0;
  int WideCharAdvance = 0;  // measured only for double-byte fonts
  int CharHeight = 0;
};

// One shared record per distinct base font (FontKey).
struct TFontsInfo {
  int RefCount = 0;     // holders (font stocks)
  int ActiveCount = 0;  // holders currently using the handles
  std::unique_ptr<TFont> BaseFont;
  TLogFont BaseLogFont{};  // the normalised key
  bool IsDBCSFont = false;
  std::array<StyleFontEntry, StyleSlotCount> StyleEntries{};
};
using FontsInfo = TFontsInfo;

class TFontsInfoManager {
 public:
  TFontsInfoManager() = default;
  virtual ~TFontsInfoManager();
  TFontsInfoManager(const TFontsInfoManager&) = delete;
  TFontsInfoManager& operator=(const TFontsInfoManager&) = delete;

  TFontsInfo* AcquireFontsInfo(const TFont* font);
  void ReleaseFontsInfo(TFontsInfo* info);
  void ActivateFontsInfo(TFontsInfo* info);
  void DeactivateFontsInfo(TFontsInfo* info);

  TFontsInfo* FindFontsInfo(const TLogFont& key) const;
  int RecordCount() const { return static_cast<int>(fontsInfos_.size()); }

  // The logical font with italic, underline and strike-out cleared and the face name's tail
  // zeroed, so fonts differing only in those share a record; the weight stays part of it.
  static TLogFont MakeFontKey(const TFont& font);

 protected:
  virtual std::unique_ptr<TFontsInfo> CreateFontsInfo(const TFont& font, const TLogFont& key);
  virtual void DestroyFontHandles(TFontsInfo* info);

 private:
  std::vector<std::unique_ptr<TFontsInfo>> fontsInfos_;
};

// The single manager, created on first use and destroyed at program end.
TFontsInfoManager& SharedFontsInfoManager();

// The font handles and metrics of one base font's style combinations, for one drawer.
class TFontStock {
 public:
  explicit TFontStock(const TFont* baseFont);
  virtual ~TFontStock();
  TFontStock(const TFontStock&) = delete;
  TFontStock& operator=(const TFontStock&) = delete;

  virtual int CharAdvance() const;
  virtual int CharHeight() const;
  virtual int WideCharAdvance() const;
  // The slot of the current record (nullptr before a base font is set).
  virtual StyleFontEntry* StyleEntry(int index) const;
  virtual void SetBaseFont(const TFont* value);
  virtual void SelectStyle(int index);
  // Gives up this stock's use of the handles; the next SelectStyle takes them up again.
  virtual void FreeFontHandles();

  HFONT CurrentFont() const { return currentFont_; }
  TFontsInfo* CurrentInfo() const { return info_; }
  const TLogFont& BaseLogFont() const { return baseLogFont_; }
  bool UsingHandles() const { return usingHandles_; }
  int ScreenDCCount() const { return screenDCCount_; }

 protected:
  // There is no screen device context; measuring goes through the font engine, and the count
  // keeps acquisitions balanced.
  virtual void AcquireScreenDC();
  virtual void ReleaseScreenDC();
  virtual HFONT CreateStyleFont(int index);
  // Measures `font`; returns the advance, sets the height and, when asked, the wide advance.
  virtual int MeasureFont(HFONT font, int* height, int* wideAdvance);

 private:
  void UseFontHandles();
  void DropFontsInfo();

  int screenDCCount_ = 0;
  TFontsInfo* info_ = nullptr;
  bool usingHandles_ = false;
  HFONT currentFont_ = 0;
  StyleFontEntry* currentEntry_ = nullptr;
  TLogFont baseLogFont_{};
};

// Draws through an attached device context, every byte in a cell of CellWidth pixels.
class TTextDrawer {
 public:
  TTextDrawer(TFontStyles measureStyle, const TFont* baseFont);
  virtual ~TTextDrawer();
  TTextDrawer(const TTextDrawer&) = delete;
  TTextDrawer& operator=(const TTextDrawer&) = delete;

  virtual int CellWidth() const;
  virtual int CellHeight() const;
  virtual void AttachDC(ICanvas* dc);
  virtual void DetachDC();
  virtual void DrawTextPlain(int x, int y, const char* text, int length);
  virtual void DrawTextCells(int x, int y, unsigned options, const TRect* rect, const char* text,
                             int length);
  virtual void SetBaseFont(const TFont* value);
  virtual void SetMeasureStyle(TFontStyles value);
  virtual void SelectStyle(TFontStyles style);
  virtual void SelectForeground(TColor color);
  virtual void SelectBackground(TColor color);
  virtual void SetExtraSpacing(int value);
  virtual void FreeFontHandles();

  TFontStyles MeasureStyle() const { return measureStyle_; }
  TColor Foreground() const { return foreground_; }
  TColor Background() const { return background_; }
  int ExtraSpacing() const { return extraSpacing_; }
  int AttachCount() const { return attachCount_; }
  ICanvas* AttachedDC() const { return dc_; }
  HFONT CurrentFont() const { return currentFont_; }
  const std::vector<int>& AdvanceArray() const { return advanceArray_; }
  const TFontStock& FontStock() const { return *fontStock_; }

 protected:
  virtual void FreeAdvanceArray();
  virtual void ReselectFont();
  virtual void ApplyExtraSpacing(int value);

 private:
  ICanvas* dc_ = nullptr;
  int savedDCState_ = 0;
  std::unique_ptr<TFontStock> fontStock_;
  TFontStyles measureStyle_;
  int baseAdvance_ = 0;
  int baseHeight_ = 0;
  HFONT currentFont_ = 0;
  std::vector<int> advanceArray_;  // its size is the capacity
  std::vector<int> charAdvances_;  // per-call advances of multi-byte UTF-8 text
  TColor foreground_ = clWindowText;
  TColor background_ = clWindow;
  int extraSpacing_ = 0;
  int attachCount_ = 0;
};

}  // namespace vel
