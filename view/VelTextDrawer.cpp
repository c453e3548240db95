/*
 * Supplies fonts, metrics and fixed-cell text output to the editor's painting. The font manager
 * keeps one record per distinct base font, a TFontStock holds one such record and creates style
 * handles in it on demand, and a TTextDrawer turns the stock's metrics into a cell size and draws
 * on an attached canvas. Two counts guard a record: RefCount keeps it in the list, and ActiveCount
 * keeps its handles alive. A stock must therefore deactivate before it releases, and text may be
 * drawn only between AttachDC and DetachDC.
 */
#include "view/VelTextDrawer.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/Colors.h"
#include "text/CodePage.h"

namespace vel {
namespace {

// The owner of the single manager; constant-initialised, so it is destroyed after every
// dynamically initialised object, and the instance pointer is what the manager clears.
std::unique_ptr<TFontsInfoManager> g_managerOwner;
// Tells whether a shared manager exists; the manager's destructor resets it.
TFontsInfoManager* g_manager = nullptr;

const char kSetBaseFontMessage[] = "SetBaseFont: 'Value' must be specified.";

// Compares raw bytes, including those after the end of the face name, so both keys must come from
// MakeFontKey, which zeroes that tail.
bool SameKey(const TLogFont& a, const TLogFont& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool HasHighByte(const char* text, int length) {
  for (int i = 0; i < length; ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) return true;
  return false;
}

}  // namespace

// ---- TFontsInfoManager ----

TFontsInfoManager& SharedFontsInfoManager() {
  // Creates the manager on the first call, and again if g_manager has been cleared since.
  if (!g_manager) {
    g_managerOwner = std::make_unique<TFontsInfoManager>();
    g_manager = g_managerOwner.get();
  }
  return *g_manager;
}

TFontsInfoManager::~TFontsInfoManager() {
  // Only the shared manager clears the pointer; destroying a separately created one leaves it
  // alone.
  if (g_manager == this) g_manager = nullptr;
  // Records still held at program end belong to objects that outlive the manager; free them
  // from the end of the list without touching the font engine, which may be gone already.
  while (!fontsInfos_.empty()) fontsInfos_.pop_back();
}

TLogFont TFontsInfoManager::MakeFontKey(const TFont& font) {
  TLogFont key = font.LogFont();
  key.lfItalic = 0;
  key.lfUnderline = 0;
  key.lfStrikeOut = 0;
  // The length is bounded because a face name may fill the whole array without a terminator.
  std::size_t n = strnlen(key.lfFaceName, sizeof key.lfFaceName);
  std::memset(key.lfFaceName + n, 0, sizeof key.lfFaceName - n);
  return key;
}

TFontsInfo* TFontsInfoManager::FindFontsInfo(const TLogFont& key) const {
  for (const auto& info : fontsInfos_)
    if (SameKey(info->BaseLogFont, key)) return info.get();
  return nullptr;
}

// Builds a record with no holders yet. BaseFont is a full copy of the font that first brought this
// key, while BaseLogFont is the normalised form used for lookup.
std::unique_ptr<TFontsInfo> TFontsInfoManager::CreateFontsInfo(const TFont& font,
                                                               const TLogFont& key) {
  auto info = std::make_unique<TFontsInfo>();
  info->BaseFont = std::make_unique<TFont>();
  info->BaseFont->Assign(font);
  info->BaseLogFont = key;
  IFontEngine& engine = FontEngine();
  // A temporary handle, made only to ask whether the font is double-byte; it is not kept among the
  // style entries.
  HFONT handle = engine.CreateFontIndirect(font.LogFont());
  info->IsDBCSFont = (engine.GetFontLanguageInfo(handle) & GCP_DBCS) != 0;
  if (handle) engine.DeleteObject(handle);
  return info;
}

// Returns the record for the font's key with RefCount raised by one, creating it if needed.
// Records sit behind unique_ptr, so the pointer stays valid while the list grows, until the last
// holder releases it.
TFontsInfo* TFontsInfoManager::AcquireFontsInfo(const TFont* font) {
  VEL_ASSERT(font != nullptr, "AcquireFontsInfo needs a font.");
  TLogFont key = MakeFontKey(*font);
  TFontsInfo* info = FindFontsInfo(key);
  if (!info) {
    std::unique_ptr<TFontsInfo> created = CreateFontsInfo(*font, key);
    info = created.get();
    fontsInfos_.push_back(std::move(created));
  }
  ++info->RefCount;
  return info;
}

void TFontsInfoManager::ReleaseFontsInfo(TFontsInfo* info) {
  VEL_ASSERT(info != nullptr, "ReleaseFontsInfo needs a record.");
  // A holder that uses the handles must deactivate first. For the last holder RefCount is 1, so
  // ActiveCount must be 0, which means the handles were already deleted and the record can be
  // erased without touching the font engine.
  VEL_ASSERT(info->ActiveCount < info->RefCount, "Call DeactivateFontsInfo before calling this.");
  if (info->RefCount < 2) {
    auto it = std::find_if(fontsInfos_.begin(), fontsInfos_.end(),
                           [info](const auto& p) { return p.get() == info; });
    VEL_ASSERT(it != fontsInfos_.end(), "ReleaseFontsInfo of an unknown record.");
    fontsInfos_.erase(it);
  } else {
    --info->RefCount;
  }
}

void TFontsInfoManager::ActivateFontsInfo(TFontsInfo* info) {
  VEL_ASSERT(info != nullptr, "ActivateFontsInfo needs a record.");
  ++info->ActiveCount;
}

void TFontsInfoManager::DeactivateFontsInfo(TFontsInfo* info) {
  VEL_ASSERT(info != nullptr, "DeactivateFontsInfo needs a record.");
  VEL_ASSERT(info->ActiveCount > 0, "DeactivateFontsInfo without ActivateFontsInfo.");
  // The last active holder deletes the handles of all styles, but the record stays for the stocks
  // that still refer to it.
  if (--info->ActiveCount == 0) DestroyFontHandles(info);
}

void TFontsInfoManager::DestroyFontHandles(TFontsInfo* info) {
  IFontEngine& engine = FontEngine();
  for (StyleFontEntry& entry : info->StyleEntries) {
    if (entry.Handle) {
      engine.DeleteObject(entry.Handle);
      // Zero marks the slot as empty, so SelectStyle creates the font again; the measured widths
      // and heights stay in the entry.
      entry.Handle = 0;
    }
  }
}

// ---- TFontStock ----

TFontStock::TFontStock(const TFont* baseFont) { SetBaseFont(baseFont); }

TFontStock::~TFontStock() {
  // Gives up the handles and the share of the record, in that order.
  DropFontsInfo();
  VEL_ASSERT(screenDCCount_ == 0, "The screen DC is still acquired.");
}

// Only counts; each call needs a matching ReleaseScreenDC, which the destructor checks.
void TFontStock::AcquireScreenDC() { ++screenDCCount_; }

void TFontStock::ReleaseScreenDC() {
  VEL_ASSERT(screenDCCount_ > 0, "ReleaseScreenDC without AcquireScreenDC.");
  --screenDCCount_;
}

// The metrics belong to the style selected last and are 0 while none is selected, such as after
// FreeFontHandles.
int TFontStock::CharAdvance() const { return currentEntry_ ? currentEntry_->CharAdvance : 0; }
int TFontStock::CharHeight() const { return currentEntry_ ? currentEntry_->CharHeight : 0; }
int TFontStock::WideCharAdvance() const {
  return currentEntry_ ? currentEntry_->WideCharAdvance : 0;
}

StyleFontEntry* TFontStock::StyleEntry(int index) const {
  VEL_ASSERT(index >= 0 && index < StyleSlotCount, "Style index out of range.");
  return info_ ? &info_->StyleEntries[index] : nullptr;
}

void TFontStock::SetBaseFont(const TFont* value) {
  if (!value) throw EFontStockException(kSetBaseFontMessage);
  TFontsInfoManager& manager = SharedFontsInfoManager();
  // The new record is acquired before the old one is dropped. If both fonts share a key, RefCount
  // goes from 1 to 2 and back to 1, and the record keeps its handles; dropping first would destroy
  // and rebuild it.
  TFontsInfo* info = manager.AcquireFontsInfo(value);
  if (info == info_) {
    // Same record: gives back the extra share and leaves the selected style as it was, so a caller
    // who wants the font's own style must select it.
    manager.ReleaseFontsInfo(info);
    return;
  }
  DropFontsInfo();
  info_ = info;
  baseLogFont_ = info->BaseLogFont;
  // The style set serves directly as a slot index from 0 to 15.
  SelectStyle(value->Style());
}

void TFontStock::DropFontsInfo() {
  if (!info_) return;
  TFontsInfoManager& manager = SharedFontsInfoManager();
  // Must come before ReleaseFontsInfo, which asserts that ActiveCount is below RefCount.
  if (usingHandles_) manager.DeactivateFontsInfo(info_);
  usingHandles_ = false;
  // The current entry pointed into this record; a record made later may reuse its memory.
  currentEntry_ = nullptr;
  currentFont_ = 0;
  TFontsInfo* info = info_;
  info_ = nullptr;
  manager.ReleaseFontsInfo(info);
}

void TFontStock::UseFontHandles() {
  // The flag makes a stock count at most once in ActiveCount, however many styles it selects.
  if (usingHandles_) return;
  SharedFontsInfoManager().ActivateFontsInfo(info_);
  usingHandles_ = true;
}

// Makes a style current, reusing the handle if this or another stock on the same record has
// already created it. Otherwise the font is created and measured now.
void TFontStock::SelectStyle(int index) {
  VEL_ASSERT(index >= 0 && index < StyleSlotCount, "Style index out of range.");
  VEL_ASSERT(info_ != nullptr, "SelectStyle before SetBaseFont.");
  // Registers the use before a handle is read or created, so another stock's deactivation cannot
  // delete the handles while this one holds them.
  UseFontHandles();
  StyleFontEntry* entry = &info_->StyleEntries[index];
  if (entry == currentEntry_) return;
  currentEntry_ = entry;
  if (entry->Handle) {
    currentFont_ = entry->Handle;
    return;
  }
  currentFont_ = CreateStyleFont(index);
}

// Creates and measures the font for one slot. The weight comes from the index alone: a bold base
// font still gives FW_NORMAL in a slot without fsBold, although its weight keeps its record apart
// from the regular one.
HFONT TFontStock::CreateStyleFont(int index) {
  TLogFont logFont = baseLogFont_;
  logFont.lfWeight = (index & fsBold) ? FW_BOLD : FW_NORMAL;
  logFont.lfItalic = (index & fsItalic) ? 1 : 0;
  logFont.lfUnderline = (index & fsUnderline) ? 1 : 0;
  logFont.lfStrikeOut = (index & fsStrikeOut) ? 1 : 0;
  HFONT font = FontEngine().CreateFontIndirect(logFont);
  StyleFontEntry& entry = info_->StyleEntries[index];
  // Stored before measuring, so if measuring throws, the record still owns the handle and
  // DestroyFontHandles can delete it.
  entry.Handle = font;

  AcquireScreenDC();
  try {
    entry.CharAdvance =
        MeasureFont(font, &entry.CharHeight, info_->IsDBCSFont ? &entry.WideCharAdvance : nullptr);
  } catch (...) {
    // Keeps the acquisition count balanced when measuring throws, since the destructor expects 0.
    ReleaseScreenDC();
    throw;
  }
  ReleaseScreenDC();
  return font;
}

// Takes the advance of 'M' as the cell width: its A, B and C widths plus the overhang. With A = 1,
// B = 6, C = 1 and no overhang the result is 8.
int TFontStock::MeasureFont(HFONT font, int* height, int* wideAdvance) {
  IFontEngine& engine = FontEngine();
  TTextMetric tm;
  engine.GetTextMetrics(font, tm);
  TABC abc;
  bool measured = engine.GetCharABCWidths(font, 'M', abc);
  int overhang = tm.tmOverhang;
  if (!measured) {
    // Without ABC widths the average character width stands alone as the advance, with no overhang
    // added.
    abc = TABC{0, static_cast<unsigned>(tm.tmAveCharWidth), 0};
    overhang = 0;
  }
  int advance = abc.abcA + static_cast<int>(abc.abcB) + abc.abcC + overhang;
  if (height) *height = tm.tmHeight < 0 ? -tm.tmHeight : tm.tmHeight;
  if (wideAdvance) {
    *wideAdvance = NoUniformWideAdvance;
    TABC w1, w2;
    // A uniform wide advance is reported only for a double-byte font in the Shift-JIS charset
    // whose two sample characters can be measured; otherwise the result stays
    // NoUniformWideAdvance.
    if (info_ && info_->IsDBCSFont && tm.tmCharSet == SHIFTJIS_CHARSET && measured &&
        engine.GetCharABCWidths(font, 0x8201, w1) && engine.GetCharABCWidths(font, 0x82A0, w2)) {
      int width1 = w1.abcA + static_cast<int>(w1.abcB) + w1.abcC;
      int width2 = w2.abcA + static_cast<int>(w2.abcB) + w2.abcC;
      // width1 > advance * 1.5, in integers.
      if (2LL * width1 > 3LL * advance && width1 == width2) *wideAdvance = width1;
    }
  }
  return advance;
}

// Ends this stock's use of the handles but keeps its share of the record. A second call does
// nothing more, because usingHandles_ is already false.
void TFontStock::FreeFontHandles() {
  if (info_ && usingHandles_) SharedFontsInfoManager().DeactivateFontsInfo(info_);
  usingHandles_ = false;
  // The handles may be gone now; the next SelectStyle makes (or finds) them again.
  currentEntry_ = nullptr;
  currentFont_ = 0;
}

// ---- TTextDrawer ----

TTextDrawer::TTextDrawer(TFontStyles measureStyle, const TFont* baseFont)
    : fontStock_(std::make_unique<TFontStock>(baseFont)), measureStyle_(measureStyle) {
  // The stock already holds this font's record, so the call mainly selects the measuring style,
  // reads the cell metrics and then returns to the font's own style.
  SetBaseFont(baseFont);
  foreground_ = clWindowText;
  background_ = clWindow;
}

TTextDrawer::~TTextDrawer() {
  fontStock_.reset();
  FreeAdvanceArray();
}

// The base advance comes from the measuring style, not the drawing style, so cells keep their
// width when bold or italic is selected. An advance of 8 with extra spacing 2 gives 10.
int TTextDrawer::CellWidth() const { return baseAdvance_ + extraSpacing_; }

int TTextDrawer::CellHeight() const { return baseHeight_; }

void TTextDrawer::FreeAdvanceArray() {
  advanceArray_.clear();
  advanceArray_.shrink_to_fit();
}

void TTextDrawer::ReselectFont() {
  // With no canvas attached there is nothing to update; AttachDC applies the current font later.
  if (dc_) dc_->SelectFont(currentFont_);
}

void TTextDrawer::ApplyExtraSpacing(int value) {
  if (dc_) dc_->SetTextCharacterExtra(value);
}

void TTextDrawer::SetBaseFont(const TFont* value) {
  if (!value) throw ETextDrawerException(kSetBaseFontMessage);
  FreeAdvanceArray();
  fontStock_->SetBaseFont(value);
  // The measuring style must be selected before the metrics are read, because the stock reports
  // those of its current style. The font's own style is selected afterwards for drawing.
  fontStock_->SelectStyle(measureStyle_);
  baseAdvance_ = fontStock_->CharAdvance();
  baseHeight_ = fontStock_->CharHeight();
  SelectStyle(value->Style());
}

// Remeasures the cell in the new style. The drawer's currentFont_ and the canvas font are left as
// they are, so text keeps its drawing style until the next SelectStyle.
void TTextDrawer::SetMeasureStyle(TFontStyles value) {
  if (value == measureStyle_) return;
  measureStyle_ = value;
  FreeAdvanceArray();
  fontStock_->SelectStyle(value);
  baseAdvance_ = fontStock_->CharAdvance();
  baseHeight_ = fontStock_->CharHeight();
}

void TTextDrawer::SelectStyle(TFontStyles style) {
  fontStock_->SelectStyle(style);
  currentFont_ = fontStock_->CurrentFont();
  ReselectFont();
}

void TTextDrawer::SelectForeground(TColor color) {
  // Skipping an equal colour works because AttachDC sets both stored colours on the canvas, so the
  // two already agree.
  if (color == foreground_) return;
  foreground_ = color;
  if (dc_) dc_->SetTextColor(ColorToRGB(color));
}

void TTextDrawer::SelectBackground(TColor color) {
  if (color == background_) return;
  background_ = color;
  if (dc_) dc_->SetBkColor(ColorToRGB(color));
}

void TTextDrawer::SetExtraSpacing(int value) {
  if (value == extraSpacing_) return;
  extraSpacing_ = value;
  // The cell width changed: advances filled with the old width must not be reused.
  FreeAdvanceArray();
  ApplyExtraSpacing(value);
}

void TTextDrawer::FreeFontHandles() { fontStock_->FreeFontHandles(); }

// Attaching the same canvas again only raises the count; the state is saved once, by the outermost
// call. Switching to another canvas requires full detachment first.
void TTextDrawer::AttachDC(ICanvas* dc) {
  if (dc && dc == dc_) {
    ++attachCount_;
    return;
  }
  VEL_ASSERT(dc_ == nullptr, "AttachDC while another DC is attached.");
  VEL_ASSERT(dc != nullptr, "AttachDC needs a DC.");
  VEL_ASSERT(attachCount_ == 0, "AttachDC with a nonzero attach count.");
  dc_ = dc;
  savedDCState_ = dc->SaveDC();
  // Brings the canvas up to date with the font, colours and spacing chosen while nothing was
  // attached.
  dc->SelectFont(currentFont_);
  dc->SetTextColor(ColorToRGB(foreground_));
  dc->SetBkColor(ColorToRGB(background_));
  dc->SetTextCharacterExtra(extraSpacing_);
  attachCount_ = 1;
}

void TTextDrawer::DetachDC() {
  VEL_ASSERT(attachCount_ > 0, "DetachDC without AttachDC.");
  // Inner detaches only lower the count; the last one restores the canvas state saved by the first
  // AttachDC.
  if (--attachCount_ > 0) return;
  if (dc_) dc_->RestoreDC(savedDCState_);
  savedDCState_ = 0;
  dc_ = nullptr;
  attachCount_ = 0;
}

// Passes no advances, so character positions follow the canvas's own font and spacing, not the
// cell grid.
void TTextDrawer::DrawTextPlain(int x, int y, const char* text, int length) {
  VEL_ASSERT(dc_ != nullptr, "DrawTextPlain without an attached DC.");
  dc_->TextOut(x, y, text, length);
}

// Draws text on the cell grid by passing an advance for each byte. A negative length counts as 0,
// and the output call is still made with the caller's options and rectangle.
void TTextDrawer::DrawTextCells(int x, int y, unsigned options, const TRect* rect, const char* text,
                                int length) {
  VEL_ASSERT(dc_ != nullptr, "DrawTextCells without an attached DC.");
  if (length < 0) length = 0;
  if (static_cast<int>(advanceArray_.size()) < length) {
    // Rounds up to a multiple of 64 above the length, so slightly longer runs need no new
    // allocation: 63 gives 64, 64 gives 128.
    int capacity = length / 64 * 64 + 64;
    // resize fills only the added elements, so the ones already there must hold the current cell
    // width. That is why changes of font, measuring style or spacing empty the array first.
    advanceArray_.resize(static_cast<std::size_t>(capacity), CellWidth());
  }
  const int* dx = advanceArray_.data();

  // In UTF-8 a character's first byte carries the whole advance of its one or two cells and
  // its continuation bytes none, so the glyph lands in the cells the caret counts.
  const TCodePage& codePage = ActiveCodePage();
  // Text without high bytes has one byte per character, so the uniform array already fits and the
  // scan below is skipped.
  if (codePage.GetKind() == TCodePage::Kind::Utf8 && HasHighByte(text, length)) {
    std::string_view view(text, static_cast<std::size_t>(length));
    charAdvances_.assign(static_cast<std::size_t>(length), 0);
    int cellWidth = CellWidth();
    for (std::size_t i = 0; i < view.size();) {
      // With 8-pixel cells, a one-byte character in one cell followed by a three-byte character in
      // two cells gives the advances 8, 16, 0, 0.
      charAdvances_[i] = codePage.CharCells(view, i) * cellWidth;
      // Moving on by at least one byte guarantees that the loop ends, even if the reported length
      // is 0.
      i += static_cast<std::size_t>(std::max(1, codePage.CharLength(view, i)));
    }
    dx = charAdvances_.data();
  }
  dc_->ExtTextOut(x, y, options, rect, text, length, dx);
}

}  // namespace vel
