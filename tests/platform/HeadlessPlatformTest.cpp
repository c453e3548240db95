#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/headless/HeadlessFontEngine.h"
#include "platform/headless/RecordingCanvas.h"

namespace vel {
namespace {

using ::testing::ElementsAre;

TLogFont MakeLogFont(const char* face, int height, int weight = FW_NORMAL, bool italic = false,
                     std::uint8_t pitch = DEFAULT_PITCH, std::uint8_t charset = DEFAULT_CHARSET) {
  TLogFont lf;
  // Clears the whole structure first; strncpy below copies at most size - 1 bytes, so the last
  // byte stays zero and ends the name.
  std::memset(&lf, 0, sizeof lf);
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = italic ? 1 : 0;
  lf.lfPitchAndFamily = pitch;
  lf.lfCharSet = charset;
  std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
  return lf;
}

// The full advance of a character. abcA can be negative, as for italics, so abcB is cast to keep
// the sum signed: with abcA = -1 and an advance of 8, the other two must add up to 9.
int AbcSum(const TABC& abc) { return abc.abcA + static_cast<int>(abc.abcB) + abc.abcC; }

// ---- the font engine ----

struct MetricCase {
  const char* name;
  TLogFont logFont;
  int height, ascent, advance, maxWidth;
};

class HeadlessMetricsTest : public ::testing::TestWithParam<MetricCase> {};

// The advance is checked twice, as the average width and as the sum of the widths of 'M', so the
// two queries have to agree.
TEST_P(HeadlessMetricsTest, MetricsFollowFromTheLogicalFont) {
  const MetricCase& c = GetParam();
  HeadlessFontEngine engine;
  HFONT font = engine.CreateFontIndirect(c.logFont);
  TTextMetric tm;
  ASSERT_TRUE(engine.GetTextMetrics(font, tm));
  EXPECT_EQ(tm.tmHeight, c.height);
  EXPECT_EQ(tm.tmAscent, c.ascent);
  EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
  EXPECT_EQ(tm.tmAveCharWidth, c.advance);
  EXPECT_EQ(tm.tmMaxCharWidth, c.maxWidth);
  EXPECT_EQ(tm.tmCharSet, c.logFont.lfCharSet);
  TABC abc;
  ASSERT_TRUE(engine.GetCharABCWidths(font, 'M', abc));
  EXPECT_EQ(AbcSum(abc), c.advance);
  EXPECT_EQ(abc.abcA, c.logFont.lfItalic ? -1 : 0);
}

// Rows differ from the first by one trait where possible. Bold widens the advance from 8 to 9,
// italic adds 1 to height and ascent, and height 0 acts like -13. Arial has a maximum width of 15,
// which FIXED_PITCH brings down to 8.
const MetricCase kMetricCases[] = {
    {"CourierNew13", MakeLogFont("Courier New", -13), 16, 12, 8, 8},
    {"CourierNew13Bold", MakeLogFont("Courier New", -13, FW_BOLD), 16, 12, 9, 9},
    {"CourierNew13Italic", MakeLogFont("Courier New", -13, FW_NORMAL, true), 17, 13, 8, 8},
    {"PositiveHeight", MakeLogFont("Liberation Mono", 16), 19, 14, 10, 10},
    {"ZeroHeightIs13", MakeLogFont("courier", 0), 16, 12, 8, 8},
    {"ProportionalFace", MakeLogFont("Arial", -13), 16, 12, 8, 15},
    {"FixedPitchFlag", MakeLogFont("Arial", -13, FW_NORMAL, false, FIXED_PITCH), 16, 12, 8, 8},
    {"Charset", MakeLogFont("Courier New", -20, FW_NORMAL, false, DEFAULT_PITCH, SHIFTJIS_CHARSET),
     23, 17, 12, 12},
};

INSTANTIATE_TEST_SUITE_P(Fonts, HeadlessMetricsTest, ::testing::ValuesIn(kMetricCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HeadlessFontEngineTest, ProportionalFacesHaveNarrowLetters) {
  HeadlessFontEngine engine;
  HFONT arial = engine.CreateFontIndirect(MakeLogFont("Arial", -13));
  HFONT courier = engine.CreateFontIndirect(MakeLogFont("Courier New", -13));
  TABC m, i;
  ASSERT_TRUE(engine.GetCharABCWidths(arial, 'M', m));
  ASSERT_TRUE(engine.GetCharABCWidths(arial, 'i', i));
  EXPECT_LT(AbcSum(i), AbcSum(m));
  ASSERT_TRUE(engine.GetCharABCWidths(courier, 'i', i));
  // In a fixed-pitch face even 'i' takes the full advance.
  EXPECT_EQ(AbcSum(i), 8);
}

TEST(HeadlessFontEngineTest, CountsHandlesAndRejectsDeadOnes) {
  HeadlessFontEngine engine;
  HFONT a = engine.CreateFontIndirect(MakeLogFont("Courier New", -13));
  HFONT b = engine.CreateFontIndirect(MakeLogFont("Courier New", -13));
  EXPECT_NE(a, 0u);
  // Equal logical fonts still get separate handles, so each creation needs its own delete.
  EXPECT_NE(a, b);
  EXPECT_EQ(engine.CreatedCount(), 2);
  EXPECT_EQ(engine.LiveCount(), 2);
  ASSERT_NE(engine.LogFontOf(a), nullptr);
  EXPECT_STREQ(engine.LogFontOf(a)->lfFaceName, "Courier New");

  engine.DeleteObject(a);
  EXPECT_EQ(engine.DeletedCount(), 1);
  EXPECT_EQ(engine.LiveCount(), 1);
  EXPECT_FALSE(engine.IsLive(a));
  EXPECT_TRUE(engine.IsLive(b));
  EXPECT_EQ(engine.LogFontOf(a), nullptr);

  // A second delete and a delete of 0 both count as bad and leave DeletedCount alone.
  engine.DeleteObject(a);
  engine.DeleteObject(0);
  EXPECT_EQ(engine.BadDeleteCount(), 2);
  EXPECT_EQ(engine.DeletedCount(), 1);

  TTextMetric tm;
  TABC abc;
  EXPECT_FALSE(engine.GetTextMetrics(a, tm));
  EXPECT_FALSE(engine.GetCharABCWidths(a, 'M', abc));
  // Only the two metric queries count as bad uses; IsLive and LogFontOf were also given the dead
  // handle above and do not add to it.
  EXPECT_EQ(engine.BadHandleUseCount(), 2);
  // A new handle never takes a deleted one's value.
  EXPECT_NE(engine.CreateFontIndirect(MakeLogFont("Courier New", -13)), a);
}

// Traits belong to a face name, matched without regard to case, and are set on the engine rather
// than on a font handle.
TEST(HeadlessFontEngineTest, FaceTraitsConfigureFailuresAndDoubleByteFonts) {
  HeadlessFontEngine engine;
  engine.SetFace("Broken", {.abcFails = true, .aveCharWidth = 5});
  engine.SetFace("MS Gothic", {.dbcs = true, .wide8201 = 16, .wide82A0 = 15});
  HFONT broken = engine.CreateFontIndirect(MakeLogFont("broken", -13));  // any case
  HFONT gothic = engine.CreateFontIndirect(MakeLogFont("MS Gothic", -13));
  HFONT plain = engine.CreateFontIndirect(MakeLogFont("Courier New", -13));
  TABC abc;
  TTextMetric tm;

  EXPECT_FALSE(engine.GetCharABCWidths(broken, 'M', abc));
  // abcFails affects only the character widths; the text metrics still work and report the
  // configured average of 5.
  ASSERT_TRUE(engine.GetTextMetrics(broken, tm));
  EXPECT_EQ(tm.tmAveCharWidth, 5);

  EXPECT_EQ(engine.GetFontLanguageInfo(gothic), GCP_DBCS);
  EXPECT_EQ(engine.GetFontLanguageInfo(plain), 0u);
  ASSERT_TRUE(engine.GetCharABCWidths(gothic, 0x8201, abc));
  EXPECT_EQ(AbcSum(abc), 16);
  ASSERT_TRUE(engine.GetCharABCWidths(gothic, 0x82A0, abc));
  EXPECT_EQ(AbcSum(abc), 15);
  // This code has no width of its own in the traits and gets 16, while 0x82A0 was set to 15 so
  // that the override can be told apart.
  ASSERT_TRUE(engine.GetCharABCWidths(gothic, 0x8940, abc));
  EXPECT_EQ(AbcSum(abc), 16);
  // A face without the dbcs trait refuses a two-byte code.
  EXPECT_FALSE(engine.GetCharABCWidths(plain, 0x8201, abc));

  // The existing handles change behaviour at once, so traits are looked up at each query and not
  // fixed when the font is created.
  engine.ClearFaces();
  EXPECT_TRUE(engine.GetCharABCWidths(broken, 'M', abc));
  EXPECT_EQ(engine.GetFontLanguageInfo(gothic), 0u);
}

TEST(HeadlessFontEngineTest, ScopeInstallsAnEngineAndRestoresThePreviousOne) {
  // Whatever engine is installed at the start must be back at the end, so the test does not assume
  // the default one.
  IFontEngine* before = &FontEngine();
  HeadlessFontEngine outer, inner;
  {
    FontEngineScope a(outer);
    EXPECT_EQ(&FontEngine(), &outer);
    {
      FontEngineScope b(inner);
      EXPECT_EQ(&FontEngine(), &inner);
    }
    EXPECT_EQ(&FontEngine(), &outer);
    // Null selects the default engine. The outer scope still restores the engine it found on
    // entry, even though the current one was changed behind its back.
    SetFontEngine(nullptr);
    EXPECT_EQ(&FontEngine(), &DefaultHeadlessFontEngine());
  }
  EXPECT_EQ(&FontEngine(), before);
}

// ---- the recording canvas ----

TEST(RecordingCanvasTest, EveryCallKeepsTheStateInForceAfterIt) {
  RecordingCanvas canvas;
  canvas.SetTextColor(RGB(1, 2, 3));
  // SelectFont returns the font selected before, 0 at first and 0x42 on the next call;
  // SetTextCharacterExtra likewise returns the old spacing.
  EXPECT_EQ(canvas.SelectFont(0x42), 0u);
  EXPECT_EQ(canvas.SelectFont(0x43), 0x42u);
  EXPECT_EQ(canvas.SetTextCharacterExtra(2), 0);
  canvas.SetBkColor(RGB(9, 9, 9));
  const TRect rect{1, 2, 30, 18};
  int dx[] = {7, 8, 9};
  canvas.ExtTextOut(1, 2, ETO_OPAQUE | ETO_CLIPPED, &rect, "abc", 3, dx);
  dx[0] = 100;  // the call keeps its own copy
  canvas.TextOut(5, 6, "zz", 2);

  using K = CanvasCallKind;
  EXPECT_THAT(canvas.Kinds(),
              ElementsAre(K::SetTextColor, K::SelectFont, K::SelectFont, K::SetTextCharacterExtra,
                          K::SetBkColor, K::ExtTextOut, K::TextOut));
  // Call 1 is the first SelectFont. Its snapshot already holds the new font but still the white
  // background, since SetBkColor comes later.
  EXPECT_EQ(canvas.Calls()[1].State.Font, 0x42u);
  EXPECT_EQ(canvas.Calls()[1].State.BkColor, RGB(255, 255, 255));

  const CanvasCall& text = *canvas.CallsOf(K::ExtTextOut).front();
  EXPECT_EQ(text.Text, "abc");
  EXPECT_TRUE(text.HasDx);
  EXPECT_THAT(text.Dx, ElementsAre(7, 8, 9));
  EXPECT_TRUE(text.HasRect);
  EXPECT_EQ(text.Rect, rect);
  EXPECT_EQ(text.Options, unsigned(ETO_OPAQUE | ETO_CLIPPED));
  EXPECT_EQ(text.State.Font, HFONT(0x43));
  EXPECT_EQ(text.State.TextColor, RGB(1, 2, 3));
  EXPECT_EQ(text.State.BkColor, RGB(9, 9, 9));
  EXPECT_EQ(text.State.CharacterExtra, 2);
  // One position per byte plus the end: 1, 1 + 7 = 8, 8 + 8 = 16, 16 + 9 = 25. The character extra
  // of 2 is not added when advances are given.
  EXPECT_THAT(text.BytePositions(), ElementsAre(1, 8, 16, 25));

  EXPECT_EQ(canvas.TextCalls().size(), 2u);
  EXPECT_EQ(canvas.Count(K::SelectFont), 2);
  canvas.Clear();
  EXPECT_TRUE(canvas.Calls().empty());
  EXPECT_EQ(canvas.State().Font, 0x43u);  // clearing the record keeps the state
}

TEST(RecordingCanvasTest, PositionsWithoutAdvancesUseTheSelectedFontAndTheExtra) {
  HeadlessFontEngine engine;
  // The font handle belongs to this engine, so it has to be the installed one while positions are
  // worked out.
  FontEngineScope scope(engine);
  HFONT font = engine.CreateFontIndirect(MakeLogFont("Courier New", -13));
  RecordingCanvas canvas;
  canvas.SelectFont(font);
  canvas.SetTextCharacterExtra(1);
  canvas.ExtTextOut(10, 0, 0, nullptr, "ab", 2, nullptr);
  const CanvasCall& call = canvas.Calls().back();
  EXPECT_FALSE(call.HasDx);
  EXPECT_FALSE(call.HasRect);
  // Each byte moves by the font's advance of 8 plus the extra of 1: 10, 19, 28.
  EXPECT_THAT(call.BytePositions(), ElementsAre(10, 19, 28));
}

struct RestoreCase {
  const char* name;
  int saves;      // SaveDC calls, each after changing the text colour to the level number
  // Positive values name a level directly; negative ones count back from the latest, -1 being the
  // latest itself.
  int restoreTo;  // RestoreDC argument
  bool succeeds;
  int levelAfter;
  TColorRef colorAfter;
};

class RestoreDCTest : public ::testing::TestWithParam<RestoreCase> {};

// Each saved colour equals its level number, so the colour after the restore tells which level was
// used; 99 is never saved and remains when the restore fails.
TEST_P(RestoreDCTest, RestoresTheSavedStateAndDropsLaterLevels) {
  const RestoreCase& c = GetParam();
  RecordingCanvas canvas;
  for (int level = 1; level <= c.saves; ++level) {
    canvas.SetTextColor(TColorRef(level));
    EXPECT_EQ(canvas.SaveDC(), level);
  }
  canvas.SetTextColor(TColorRef(99));
  canvas.RestoreDC(c.restoreTo);
  // A failed restore is recorded too, and Value keeps the argument as passed, not the level it
  // resolved to.
  EXPECT_EQ(canvas.Calls().back().Succeeded, c.succeeds);
  EXPECT_EQ(canvas.Calls().back().Value, c.restoreTo);
  EXPECT_EQ(canvas.SaveLevel(), c.levelAfter);
  EXPECT_EQ(canvas.State().TextColor, c.colorAfter);
}

// A successful restore removes the target level as well. With 3 saves, -2 resolves to level 3 - 2
// + 1 = 2, giving colour 2 and leaving level 1. With 2 saves, -3 resolves to 0, which is no level,
// so nothing changes.
const RestoreCase kRestoreCases[] = {
    {"Latest", 3, 3, true, 2, 3},
    {"First", 3, 1, true, 0, 1},
    {"RelativeLatest", 3, -1, true, 2, 3},
    {"RelativeSecond", 3, -2, true, 1, 2},
    {"Zero", 2, 0, false, 2, 99},
    {"AboveLevel", 2, 3, false, 2, 99},
    {"RelativeTooFar", 2, -3, false, 2, 99},
    {"NothingSaved", 0, 1, false, 0, 99},
};

INSTANTIATE_TEST_SUITE_P(Levels, RestoreDCTest, ::testing::ValuesIn(kRestoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vel
