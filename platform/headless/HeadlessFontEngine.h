// A deterministic font engine for tests and for running without a display: metrics follow from
// the logical font alone, and every handle is counted so tests can check sharing and deletion.
#pragma once

#include <map>
#include <string>

#include "platform/Graphics.h"

namespace vel {

// Per-face behaviour a test can ask for (faces are matched by name, ignoring case).
struct HeadlessFaceTraits {
  bool abcFails = false;    // GetCharABCWidths fails for every code
  bool dbcs = false;        // GetFontLanguageInfo reports GCP_DBCS; double-byte codes measure
  int wide8201 = 0;         // A+B+C of $8201 in a dbcs face; 0: twice the 'M' advance
  int wide82A0 = 0;         // A+B+C of $82A0 in a dbcs face; 0: twice the 'M' advance
  int overhang = 0;         // tmOverhang
  int aveCharWidth = 0;     // tmAveCharWidth; 0: the 'M' advance
  bool fixedPitch = false;  // treat as fixed pitch whatever its name
};

// Metrics for a pixel height h = |lfHeight| (0 means 13):
//   tmHeight = h + 3 (+1 italic), tmDescent = h / 4 + 1, tmAscent = the rest;
//   'M' advance = ceil(h * 0.6) (+1 bold, lfWeight > 550); tmAveCharWidth = that advance;
//   tmMaxCharWidth = the advance for fixed-pitch faces ("Courier New", "Liberation Mono",
//   "Courier", FIXED_PITCH), advance + (h + 1) / 2 for proportional ones.
// Fixed-pitch faces give every single-byte code the 'M' advance; proportional faces give
// narrow letters less. Italic glyphs report A = -1, C = -1 (the sum is unchanged).
class HeadlessFontEngine : public IFontEngine {
 public:
  HeadlessFontEngine() = default;
  HeadlessFontEngine(const HeadlessFontEngine&) = delete;
  HeadlessFontEngine& operator=(const HeadlessFontEngine&) = delete;

  HFONT CreateFontIndirect(const TLogFont& logFont) override;
  void DeleteObject(HFONT font) override;
  bool GetTextMetrics(HFONT font, TTextMetric& metric) override;
  bool GetCharABCWidths(HFONT font, unsigned code, TABC& abc) override;
  unsigned GetFontLanguageInfo(HFONT font) override;

  void SetFace(const std::string& faceName, const HeadlessFaceTraits& traits);
  void ClearFaces();

  // Handle bookkeeping. Handles are never reused, so a deleted one stays recognisable.
  int CreatedCount() const { return created_; }
  int DeletedCount() const { return deleted_; }
  int LiveCount() const { return static_cast<int>(live_.size()); }
  bool IsLive(HFONT font) const { return live_.count(font) != 0; }
  // Deletions of 0, unknown or already deleted handles.
  int BadDeleteCount() const { return badDeletes_; }
  // Queries made with a handle that is not live.
  int BadHandleUseCount() const { return badUses_; }
  // The logical font a live handle was created from, or nullptr.
  const TLogFont* LogFontOf(HFONT font) const;

  // The metrics a logical font gets (without creating a handle).
  TTextMetric MetricsFor(const TLogFont& logFont) const;
  int CharWidthFor(const TLogFont& logFont, unsigned code) const;

 private:
  const HeadlessFaceTraits* TraitsOf(const TLogFont& logFont) const;
  bool IsFixedPitch(const TLogFont& logFont) const;
  const TLogFont* Lookup(HFONT font);

  std::map<HFONT, TLogFont> live_;
  std::map<std::string, HeadlessFaceTraits> faces_;  // key: lower-case face name
  HFONT next_ = 0x1000;
  int created_ = 0;
  int deleted_ = 0;
  int badDeletes_ = 0;
  int badUses_ = 0;
};

// The engine FontEngine() returns while no other engine is set.
HeadlessFontEngine& DefaultHeadlessFontEngine();

// Installs an engine for a scope and puts the previous one back.
class FontEngineScope {
 public:
  explicit FontEngineScope(IFontEngine& engine);
  ~FontEngineScope();
  FontEngineScope(const FontEngineScope&) = delete;
  FontEngineScope& operator=(const FontEngineScope&) = delete;

 private:
  IFontEngine* previous_;
};

}  // namespace vel
