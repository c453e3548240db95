/*
 * Answers font queries by arithmetic on the logical font and counts how handles are used. A global
 * pointer picks the current engine; while it is null, FontEngine() falls back to one shared
 * default instance. CreateFontIndirect stores a copy of the logical font under a new handle, and
 * each query by handle goes through Lookup, which counts handles that are not live, before
 * computing from that copy. Face traits are looked up by name at query time, so SetFace also
 * affects fonts created earlier.
 */
#include "platform/headless/HeadlessFontEngine.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace vel {
namespace {

IFontEngine* g_engine = nullptr;  // not owned; nullptr: the headless default

std::string Lower(std::string result) {
  // The inner cast is needed because tolower is undefined for negative char values other than EOF.
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

std::string FaceName(const TLogFont& logFont) {
  // The face field need not be terminated; never read past it.
  std::size_t n = strnlen(logFont.lfFaceName, sizeof logFont.lfFaceName);
  return Lower(std::string(logFont.lfFaceName, n));
}

int PixelHeight(const TLogFont& logFont) {
  int h = std::abs(logFont.lfHeight);
  return h == 0 ? 13 : h;
}

bool IsBold(const TLogFont& logFont) { return logFont.lfWeight > 550; }

int MAdvance(const TLogFont& logFont) {
  int h = PixelHeight(logFont);
  // Adding 9 before the division rounds up in integers: h = 13 gives 87 / 10 = 8, and bold makes
  // it 9.
  return (h * 6 + 9) / 10 + (IsBold(logFont) ? 1 : 0);
}

}  // namespace

IFontEngine& FontEngine() { return g_engine ? *g_engine : DefaultHeadlessFontEngine(); }

void SetFontEngine(IFontEngine* engine) { g_engine = engine; }

HeadlessFontEngine& DefaultHeadlessFontEngine() {
  static HeadlessFontEngine engine;
  return engine;
}

// previous_ is read before the body replaces the engine. It may be nullptr, which brings the
// default back, and nested scopes must end in reverse order.
FontEngineScope::FontEngineScope(IFontEngine& engine) : previous_(g_engine) {
  SetFontEngine(&engine);
}

FontEngineScope::~FontEngineScope() { SetFontEngine(previous_); }

HFONT HeadlessFontEngine::CreateFontIndirect(const TLogFont& logFont) {
  // Equal logical fonts still get separate handles, so sharing has to happen in the caller and
  // shows up in the counts.
  HFONT handle = next_++;
  live_.emplace(handle, logFont);
  ++created_;
  return handle;
}

void HeadlessFontEngine::DeleteObject(HFONT font) {
  if (live_.erase(font) == 0) {
    ++badDeletes_;
    return;
  }
  ++deleted_;
}

const TLogFont* HeadlessFontEngine::LogFontOf(HFONT font) const {
  // Map nodes do not move, so the pointer stays valid until this handle is deleted, even while
  // other fonts are created.
  auto it = live_.find(font);
  return it == live_.end() ? nullptr : &it->second;
}

const TLogFont* HeadlessFontEngine::Lookup(HFONT font) {
  const TLogFont* logFont = LogFontOf(font);
  if (!logFont) ++badUses_;
  return logFont;
}

void HeadlessFontEngine::SetFace(const std::string& faceName, const HeadlessFaceTraits& traits) {
  faces_[Lower(faceName)] = traits;
}

void HeadlessFontEngine::ClearFaces() { faces_.clear(); }

const HeadlessFaceTraits* HeadlessFontEngine::TraitsOf(const TLogFont& logFont) const {
  auto it = faces_.find(FaceName(logFont));
  return it == faces_.end() ? nullptr : &it->second;
}

bool HeadlessFontEngine::IsFixedPitch(const TLogFont& logFont) const {
  if ((logFont.lfPitchAndFamily & 3) == FIXED_PITCH) return true;
  const HeadlessFaceTraits* traits = TraitsOf(logFont);
  if (traits && traits->fixedPitch) return true;
  std::string face = FaceName(logFont);
  return face == "courier new" || face == "liberation mono" || face == "courier";
}

TTextMetric HeadlessFontEngine::MetricsFor(const TLogFont& logFont) const {
  const HeadlessFaceTraits* traits = TraitsOf(logFont);
  int h = PixelHeight(logFont);
  int advance = MAdvance(logFont);
  TTextMetric tm;
  tm.tmHeight = h + 3 + (logFont.lfItalic ? 1 : 0);
  tm.tmDescent = h / 4 + 1;
  // Taking the ascent as the remainder keeps ascent + descent == height, italic included: h = 13
  // upright gives 16 = 12 + 4.
  tm.tmAscent = tm.tmHeight - tm.tmDescent;
  tm.tmAveCharWidth = traits && traits->aveCharWidth > 0 ? traits->aveCharWidth : advance;
  bool fixed = IsFixedPitch(logFont);
  tm.tmMaxCharWidth = fixed ? advance : advance + (h + 1) / 2;
  tm.tmOverhang = traits ? traits->overhang : 0;
  tm.tmCharSet = logFont.lfCharSet;
  tm.tmPitchAndFamily = fixed ? FIXED_PITCH : VARIABLE_PITCH;
  return tm;
}

int HeadlessFontEngine::CharWidthFor(const TLogFont& logFont, unsigned code) const {
  int advance = MAdvance(logFont);
  // Double-byte codes are settled before the pitch test, so they take two cells in a fixed-pitch
  // face too, unless a trait gives a width.
  if (code > 0xFF) {
    const HeadlessFaceTraits* traits = TraitsOf(logFont);
    if (code == 0x8201 && traits && traits->wide8201 > 0) return traits->wide8201;
    if (code == 0x82A0 && traits && traits->wide82A0 > 0) return traits->wide82A0;
    return 2 * advance;
  }
  if (IsFixedPitch(logFont)) return advance;
  // A proportional face: a few width classes are enough to tell it from a fixed one.
  if (code != 0 && std::strchr("iljI.,;:'!|", static_cast<int>(code)))
    return advance / 3 > 0 ? advance / 3 : 1;
  // Code 0 is excluded because strchr would match the string's terminator. With an advance of 8,
  // 'i' gets 2, 'M' gets 8 and 'a' gets (24 + 4) / 5 = 5.
  if (code != 0 && std::strchr("MWmw@", static_cast<int>(code))) return advance;
  return (advance * 3 + 4) / 5;
}

bool HeadlessFontEngine::GetTextMetrics(HFONT font, TTextMetric& metric) {
  const TLogFont* logFont = Lookup(font);
  if (!logFont) return false;
  metric = MetricsFor(*logFont);
  return true;
}

bool HeadlessFontEngine::GetCharABCWidths(HFONT font, unsigned code, TABC& abc) {
  const TLogFont* logFont = Lookup(font);
  if (!logFont) return false;
  const HeadlessFaceTraits* traits = TraitsOf(*logFont);
  if (traits && traits->abcFails) return false;
  if (code > 0xFF && !(traits && traits->dbcs)) return false;
  int width = CharWidthFor(*logFont, code);
  if (logFont->lfItalic) {
    // The two extra pixels in B cancel A and C: a width of 8 becomes -1 + 10 - 1 = 8.
    abc = TABC{-1, static_cast<unsigned>(width + 2), -1};
  } else {
    abc = TABC{0, static_cast<unsigned>(width), 0};
  }
  return true;
}

unsigned HeadlessFontEngine::GetFontLanguageInfo(HFONT font) {
  const TLogFont* logFont = Lookup(font);
  if (!logFont) return 0;
  const HeadlessFaceTraits* traits = TraitsOf(*logFont);
  return traits && traits->dbcs ? GCP_DBCS : 0;
}

}  // namespace vel
