/*
 * Checks text drawing in fixed cells: how font records are shared and counted, how cells are
 * measured, and which calls reach the canvas. A drawer takes its fonts from a record held by a
 * shared manager, so drawers with equal font keys use the same handles. A headless font engine
 * supplies known widths and counts created and deleted handles, while a recording canvas keeps the
 * calls with the state they were made in. The measure style sets the cell size and the drawing
 * style the selected font, independently of each other. Text is drawn between an attach and its
 * matching detach.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/HeadlessFontEngine.h"
#include "platform/headless/RecordingCanvas.h"
#include "text/CodePage.h"
#include "view/VelTextDrawer.h"

namespace vel {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Courier New at -13 px measures 8 px ('M'), 9 px bold, 16 px high (17 italic) in the headless
// engine.
constexpr int kPlain = 8, kBold = 9, kHeight = 16, kItalicHeight = 17;

// The manager outlives a single test, so record counts are compared with the number found at the
// start and not with zero. TearDown expects that number again, which makes a leaked reference fail
// the test that caused it.
class TextDrawerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font_.SetName("Courier New");
    font_.SetHeight(-13);
    records_ = SharedFontsInfoManager().RecordCount();
  }
  void TearDown() override {
    // Every test gives back what it took from the shared manager.
    EXPECT_EQ(SharedFontsInfoManager().RecordCount(), records_);
    EXPECT_EQ(engine_.BadDeleteCount(), 0);
  }

  // By default the cells are measured in bold, 9 pixels wide, while the drawer draws in the font's
  // own plain style, 8 pixels wide. A test can thus see which of the two widths was used. A null
  // font stands for font_.
  std::unique_ptr<TTextDrawer> MakeDrawer(TFontStyles measure = fsBold,
                                          const TFont* font = nullptr) {
    return std::make_unique<TTextDrawer>(measure, font ? font : &font_);
  }

  // The engine is declared before the scope that refers to it, so it is destroyed after that scope
  // has ended.
  HeadlessFontEngine engine_;
  FontEngineScope scope_{engine_};
  TFont font_;
  int records_ = 0;
};

// ---- shared records ----

TEST_F(TextDrawerTest, DrawersWithTheSameFontShareOneRecordAndItsHandles) {
  auto first = MakeDrawer();
  TFont same;
  same.Assign(font_);
  same.SetColor(clRed);  // the colour is no part of the logical font
  auto second = MakeDrawer(fsBold, &same);

  TFontsInfo* info = first->FontStock().CurrentInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(second->FontStock().CurrentInfo(), info);
  EXPECT_EQ(SharedFontsInfoManager().RecordCount(), records_ + 1);
  // RefCount counts the drawers that hold the record, ActiveCount those that currently need its
  // font handles.
  EXPECT_EQ(info->RefCount, 2);
  EXPECT_EQ(info->ActiveCount, 2);
  EXPECT_EQ(first->CurrentFont(), second->CurrentFont());
  int live = engine_.LiveCount();

  // With one active holder left, the handles must survive: the live count is unchanged and the
  // second drawer's font can still be selected.
  first.reset();
  EXPECT_EQ(info->RefCount, 1);
  EXPECT_EQ(info->ActiveCount, 1);
  EXPECT_EQ(engine_.LiveCount(), live);
  EXPECT_TRUE(engine_.IsLive(second->CurrentFont()));

  RecordingCanvas canvas;
  second->AttachDC(&canvas);
  second->SelectStyle(fsBold);
  second->DrawTextCells(0, 0, ETO_OPAQUE, nullptr, "x", 1);
  second->DetachDC();
  // The canvas kept the font of each selection, so this also catches a deleted handle that was
  // selected for a moment and then replaced.
  for (const CanvasCall* call : canvas.CallsOf(CanvasCallKind::SelectFont))
    EXPECT_TRUE(engine_.IsLive(call->State.Font));

  // The last holder takes the record and its handles along, and what the engine created equals
  // what it deleted.
  second.reset();
  EXPECT_EQ(SharedFontsInfoManager().RecordCount(), records_);
  EXPECT_EQ(engine_.LiveCount(), 0);
  EXPECT_EQ(engine_.DeletedCount(), engine_.CreatedCount());
}

// An equal font must not pass through a release and a new acquire. As the sole holder, the drawer
// would drop the record on release and get new handles, which the creation count would show.
TEST_F(TextDrawerTest, SetBaseFontWithTheCurrentFontChangesNothing) {
  auto drawer = MakeDrawer();
  TFontsInfo* info = drawer->FontStock().CurrentInfo();
  HFONT current = drawer->CurrentFont();
  int created = engine_.CreatedCount();

  TFont copy;
  copy.Assign(font_);
  drawer->SetBaseFont(&copy);
  drawer->SetBaseFont(&font_);

  EXPECT_EQ(drawer->FontStock().CurrentInfo(), info);
  EXPECT_EQ(info->RefCount, 1);
  EXPECT_EQ(info->ActiveCount, 1);
  EXPECT_EQ(drawer->CurrentFont(), current);
  EXPECT_EQ(engine_.CreatedCount(), created);
  EXPECT_EQ(engine_.DeletedCount(), created - engine_.LiveCount());
}

// One change to a copy of the base font, and whether the changed font still finds the same record.
struct KeyCase {
  const char* name;
  void (*change)(TFont&);
  bool shared;
};

class FontKeyTest : public TextDrawerTest, public ::testing::WithParamInterface<KeyCase> {};

// Italic, underline, strike-out and colour are outside the key, so such fonts share the record and
// differ in the style slot used. Bold, height, name, charset and pitch are part of the key and
// give a second record.
TEST_P(FontKeyTest, SecondFontSharesTheRecordOnlyWhenTheKeyIsEqual) {
  auto first = MakeDrawer();
  TFont other;
  other.Assign(font_);
  GetParam().change(other);
  auto second = MakeDrawer(fsBold, &other);

  bool shared = first->FontStock().CurrentInfo() == second->FontStock().CurrentInfo();
  EXPECT_EQ(shared, GetParam().shared);
  EXPECT_EQ(SharedFontsInfoManager().RecordCount(), records_ + (GetParam().shared ? 1 : 2));
  // Whatever the record, the drawer draws with the font's own style.
  const TLogFont* drawn = engine_.LogFontOf(second->CurrentFont());
  // Sharing must not lose the style: the second drawer's font is compared with its own logical
  // font, not with the one that created the record.
  ASSERT_NE(drawn, nullptr);
  TLogFont wanted = other.LogFont();
  EXPECT_EQ(drawn->lfWeight, wanted.lfWeight);
  EXPECT_EQ(drawn->lfItalic, wanted.lfItalic);
  EXPECT_EQ(drawn->lfUnderline, wanted.lfUnderline);
  EXPECT_EQ(drawn->lfStrikeOut, wanted.lfStrikeOut);
}

const KeyCase kKeyCases[] = {
    {"Bold", [](TFont& f) { f.SetStyle(fsBold); }, false},
    {"Italic", [](TFont& f) { f.SetStyle(fsItalic); }, true},
    {"Underline", [](TFont& f) { f.SetStyle(fsUnderline); }, true},
    {"StrikeOut", [](TFont& f) { f.SetStyle(fsStrikeOut); }, true},
    {"ItalicUnderlineStrikeOut", [](TFont& f) { f.SetStyle(fsItalic | fsUnderline | fsStrikeOut); },
     true},
    {"Height", [](TFont& f) { f.SetHeight(-16); }, false},
    {"Name", [](TFont& f) { f.SetName("Liberation Mono"); }, false},
    {"Charset", [](TFont& f) { f.SetCharset(ANSI_CHARSET); }, false},
    {"Pitch", [](TFont& f) { f.SetPitch(TFontPitch::fpFixed); }, false},
    {"Color", [](TFont& f) { f.SetColor(clBlue); }, true},
};

INSTANTIATE_TEST_SUITE_P(Keys, FontKeyTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys are compared here byte by byte over the whole structure, so leftovers after the name would
// make equal fonts look different. The loop starts at index 11, the terminator of "Courier New",
// and runs to the end of the array.
TEST_F(TextDrawerTest, KeyIgnoresBytesAfterTheFaceNameTerminator) {
  TLogFont key = TFontsInfoManager::MakeFontKey(font_);
  EXPECT_STREQ(key.lfFaceName, "Courier New");
  for (std::size_t i = std::strlen("Courier New"); i < sizeof key.lfFaceName; ++i)
    EXPECT_EQ(key.lfFaceName[i], 0) << i;
  TFont italic;
  italic.Assign(font_);
  italic.SetStyle(fsItalic | fsUnderline | fsStrikeOut);
  TLogFont italicKey = TFontsInfoManager::MakeFontKey(italic);
  EXPECT_EQ(std::memcmp(&key, &italicKey, sizeof key), 0);
}

// ---- style slots and measuring ----

TEST_F(TextDrawerTest, StyleFontsAreCreatedOnDemandWithTheirWeightAndFlags) {
  // Style 0 is measured and drawn from the start, so its font exists before the count is taken.
  // The loop over 1 to 15 then creates exactly one font for each other combination of the four
  // style bits.
  auto drawer = MakeDrawer(0);
  int created = engine_.CreatedCount();
  for (int style = 1; style < 16; ++style) {
    drawer->SelectStyle(static_cast<TFontStyles>(style));
    const TLogFont* lf = engine_.LogFontOf(drawer->CurrentFont());
    ASSERT_NE(lf, nullptr) << style;
    // The slot index is itself the style mask, so each expected attribute can be read from its
    // bits. Style 5, for example, is checked bit by bit like the others, and the width depends on
    // bold alone and the height on italic alone.
    EXPECT_EQ(lf->lfWeight, (style & fsBold) ? 700 : 400) << style;
    EXPECT_EQ(lf->lfItalic, (style & fsItalic) ? 1 : 0) << style;
    EXPECT_EQ(lf->lfUnderline, (style & fsUnderline) ? 1 : 0) << style;
    EXPECT_EQ(lf->lfStrikeOut, (style & fsStrikeOut) ? 1 : 0) << style;
    EXPECT_STREQ(lf->lfFaceName, "Courier New");
    const StyleFontEntry* entry = drawer->FontStock().StyleEntry(style);
    EXPECT_EQ(entry->CharAdvance, (style & fsBold) ? kBold : kPlain) << style;
    EXPECT_EQ(entry->CharHeight, (style & fsItalic) ? kItalicHeight : kHeight) << style;
    // The face is a single-byte font, so no double-byte advance is measured and the field stays 0.
    EXPECT_EQ(entry->WideCharAdvance, 0) << style;
  }
  EXPECT_EQ(engine_.CreatedCount(), created + 15);

  // Selecting again reuses the handles.
  drawer->SelectStyle(fsItalic);
  drawer->SelectStyle(fsItalic);
  drawer->SelectStyle(0);
  EXPECT_EQ(engine_.CreatedCount(), created + 15);
  // Measuring needs a screen DC for a short time; a count of 0 shows that it was given back.
  EXPECT_EQ(drawer->FontStock().ScreenDCCount(), 0);
}

// The four style bits reach 15, but the bound is 16 inclusive. Index 16 has none of those bits
// set, so its font is of normal weight; 17 fails in SelectStyle and in StyleEntry alike.
TEST_F(TextDrawerTest, StyleIndexSixteenIsAcceptedSeventeenIsAnAssertion) {
  auto drawer = MakeDrawer(0);
  drawer->SelectStyle(16);
  const TLogFont* lf = engine_.LogFontOf(drawer->CurrentFont());
  ASSERT_NE(lf, nullptr);
  EXPECT_EQ(lf->lfWeight, 400);
  EXPECT_THROW(drawer->SelectStyle(17), EAssertionFailed);
  EXPECT_THROW(drawer->FontStock().StyleEntry(17), EAssertionFailed);
}

// A change of the measure style alters the cell size but must leave the drawing font alone. Extra
// spacing widens the cell, 8 + 3 = 11, and does not affect its height.
TEST_F(TextDrawerTest, CellMetricsComeFromTheMeasureStyle) {
  auto drawer = MakeDrawer(fsBold);
  EXPECT_EQ(drawer->CellWidth(), kBold);
  EXPECT_EQ(drawer->CellHeight(), kHeight);
  HFONT drawing = drawer->CurrentFont();  // the font's own (plain) style

  drawer->SetMeasureStyle(fsItalic);
  EXPECT_EQ(drawer->CellWidth(), kPlain);  // italic A and C count: -1 + 10 - 1
  EXPECT_EQ(drawer->CellHeight(), kItalicHeight);
  EXPECT_EQ(drawer->CurrentFont(), drawing);

  drawer->SetExtraSpacing(3);
  EXPECT_EQ(drawer->CellWidth(), kPlain + 3);
  EXPECT_EQ(drawer->CellHeight(), kItalicHeight);
}

// The traits of a made-up face and the cell width they lead to. Unset traits keep their defaults,
// under which 'M' is 8 pixels wide.
struct MeasureCase {
  const char* name;
  HeadlessFaceTraits traits;
  int cellWidth;
};

class MeasureTest : public TextDrawerTest, public ::testing::WithParamInterface<MeasureCase> {};

// The face is registered before the drawer exists, so its first measurement already sees these
// traits. An overhang is added to the measured 'M', 8 + 2 = 10. The average width counts when the
// ABC widths fail, and then the overhang is left out: 6 stays 6.
TEST_P(MeasureTest, CellWidthOfTheMeasureFont) {
  font_.SetName("Test Face");
  font_.SetPitch(TFontPitch::fpFixed);
  engine_.SetFace("Test Face", GetParam().traits);
  auto drawer = MakeDrawer(0);
  EXPECT_EQ(drawer->CellWidth(), GetParam().cellWidth);
  EXPECT_EQ(drawer->CellHeight(), kHeight);
}

const MeasureCase kMeasureCases[] = {
    {"MWidth", {}, 8},
    {"OverhangAdds", {.overhang = 2}, 10},
    {"AverageIgnoredWhenMMeasures", {.aveCharWidth = 5}, 8},
    {"AverageWidthFallback", {.abcFails = true, .aveCharWidth = 5}, 5},
    {"FallbackIgnoresOverhang", {.abcFails = true, .overhang = 2, .aveCharWidth = 6}, 6},
};

INSTANTIATE_TEST_SUITE_P(Faces, MeasureTest, ::testing::ValuesIn(kMeasureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two double-byte sample widths, with the font properties that decide whether they can serve as
// one common advance.
struct WideCase {
  const char* name;
  bool dbcs;
  bool abcFails;
  std::uint8_t charset;
  int wide8201, wide82A0;
  int expected;
};

class WideAdvanceTest : public TextDrawerTest, public ::testing::WithParamInterface<WideCase> {};

// There are three outcomes. A single-byte font gives 0. A double-byte font gives its wide advance
// if the charset is Shift-JIS, 'M' could be measured, both samples agree and they exceed one and a
// half times 'M'. Failing one of these gives NoUniformWideAdvance: with an 'M' of 8 the limit is
// 12, so 13 passes and 12 does not, nor do 16 and 15 together.
TEST_P(WideAdvanceTest, WideAdvanceOfDoubleByteFonts) {
  const WideCase& c = GetParam();
  font_.SetName("MS Gothic");
  font_.SetPitch(TFontPitch::fpFixed);
  font_.SetCharset(c.charset);
  engine_.SetFace(
      "MS Gothic",
      {.abcFails = c.abcFails, .dbcs = c.dbcs, .wide8201 = c.wide8201, .wide82A0 = c.wide82A0});
  auto drawer = MakeDrawer(0);
  EXPECT_EQ(drawer->FontStock().CurrentInfo()->IsDBCSFont, c.dbcs);
  EXPECT_EQ(drawer->FontStock().WideCharAdvance(), c.expected);
}

// The 'M' advance is 8, so a wide advance must exceed 12.
const WideCase kWideCases[] = {
    {"Uniform", true, false, SHIFTJIS_CHARSET, 16, 16, 16},
    {"JustAboveOneAndAHalf", true, false, SHIFTJIS_CHARSET, 13, 13, 13},
    {"OneAndAHalfIsNotWide", true, false, SHIFTJIS_CHARSET, 12, 12, NoUniformWideAdvance},
    {"Unequal", true, false, SHIFTJIS_CHARSET, 16, 15, NoUniformWideAdvance},
    {"OtherCharset", true, false, GB2312_CHARSET, 16, 16, NoUniformWideAdvance},
    {"MNotMeasured", true, true, SHIFTJIS_CHARSET, 16, 16, NoUniformWideAdvance},
    {"SingleByteFont", false, false, SHIFTJIS_CHARSET, 16, 16, 0},
};

INSTANTIATE_TEST_SUITE_P(Fonts, WideAdvanceTest, ::testing::ValuesIn(kWideCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- handle lifetime ----

TEST_F(TextDrawerTest, HandlesAreDeletedWhenTheLastActiveHolderLetsGo) {
  auto first = MakeDrawer();
  auto second = MakeDrawer();
  TFontsInfo* info = first->FontStock().CurrentInfo();
  int live = engine_.LiveCount();
  ASSERT_GT(live, 0);

  first->FreeFontHandles();
  EXPECT_EQ(info->ActiveCount, 1);
  EXPECT_EQ(engine_.LiveCount(), live);

  second->FreeFontHandles();
  EXPECT_EQ(info->ActiveCount, 0);
  EXPECT_EQ(engine_.LiveCount(), 0);
  EXPECT_EQ(info->RefCount, 2);
  // The slots are zeroed along with the deletion, so a later selection finds them empty and
  // creates a font instead of using a dead handle.
  for (const StyleFontEntry& entry : info->StyleEntries) EXPECT_EQ(entry.Handle, 0u);
  EXPECT_EQ(info->StyleEntries[fsBold].CharAdvance, kBold);  // metrics stay
  EXPECT_EQ(first->CellWidth(), kBold);

  // Drawing again makes the current style's handle anew.
  first->SelectStyle(0);
  // Selecting a style makes this drawer active again. The other one has not drawn since, so the
  // active count is 1 and not 2.
  EXPECT_TRUE(engine_.IsLive(first->CurrentFont()));
  EXPECT_EQ(info->ActiveCount, 1);
}

// The drawer is the sole holder, so switching fonts removes the old record as it adds the new one,
// and the total stays one above the start.
TEST_F(TextDrawerTest, ChangingTheBaseFontDropsTheOldRecordAndItsHandles) {
  auto drawer = MakeDrawer();
  TFont other;
  other.SetName("Liberation Mono");
  other.SetHeight(-16);
  TFontsInfo* old = drawer->FontStock().CurrentInfo();
  HFONT oldFont = drawer->CurrentFont();

  drawer->SetBaseFont(&other);
  EXPECT_NE(drawer->FontStock().CurrentInfo(), old);
  EXPECT_EQ(SharedFontsInfoManager().RecordCount(), records_ + 1);
  EXPECT_FALSE(engine_.IsLive(oldFont));
  // The plain advance is 16 * 0.6 = 9.6, rounded up to 10, and bold adds 1.
  EXPECT_EQ(drawer->CellWidth(), 11);  // ceil(16 * 0.6) + 1 bold
  EXPECT_EQ(drawer->CellHeight(), 19);

  // And back: a record made afresh, with its own new handles.
  drawer->SetBaseFont(&font_);
  EXPECT_EQ(drawer->CellWidth(), kBold);
  EXPECT_EQ(SharedFontsInfoManager().RecordCount(), records_ + 1);
  EXPECT_TRUE(engine_.IsLive(drawer->CurrentFont()));
  EXPECT_EQ(engine_.LiveCount(), 2);  // plain for drawing, bold for measuring
}

// ---- errors ----

TEST_F(TextDrawerTest, SetBaseFontWithoutAFontRaisesAndKeepsTheFont) {
  // A null font is refused before the current record is given up, so after the exception the
  // drawer still has its record and cell width.
  auto drawer = MakeDrawer();
  TFontsInfo* info = drawer->FontStock().CurrentInfo();
  try {
    drawer->SetBaseFont(nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const ETextDrawerException& e) {
    EXPECT_EQ(e.Message(), "SetBaseFont: 'Value' must be specified.");
  }
  EXPECT_EQ(drawer->FontStock().CurrentInfo(), info);
  EXPECT_EQ(drawer->CellWidth(), kBold);

  // Constructing a stock without a font raises the stock's own exception type, though with the
  // same message.
  try {
    TFontStock stock(nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const EFontStockException& e) {
    EXPECT_EQ(e.Message(), "SetBaseFont: 'Value' must be specified.");
  }
}

// Releasing must leave at least as many references as active holders. Here both counts are 1, so
// the release is refused and RefCount stays 1; after deactivation the same call succeeds.
TEST_F(TextDrawerTest, ReleasingAnActiveRecordIsAnAssertion) {
  TFontsInfoManager& manager = SharedFontsInfoManager();
  TFontsInfo* info = manager.AcquireFontsInfo(&font_);
  manager.ActivateFontsInfo(info);
  try {
    manager.ReleaseFontsInfo(info);
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_THAT(e.Message(), HasSubstr("Call DeactivateFontsInfo before calling this."));
  }
  EXPECT_EQ(info->RefCount, 1);
  manager.DeactivateFontsInfo(info);
  manager.ReleaseFontsInfo(info);
  // The last release removed the record, so it is looked up by key and the old pointer is not used
  // again.
  EXPECT_EQ(manager.FindFontsInfo(TFontsInfoManager::MakeFontKey(font_)), nullptr);

  EXPECT_THROW(manager.AcquireFontsInfo(nullptr), EAssertionFailed);
  EXPECT_THROW(manager.ReleaseFontsInfo(nullptr), EAssertionFailed);
}

// With two references and one active holder, one reference can go, as the other may belong to the
// active one. That leaves both counts at 1, so a deactivation has to come before the last release.
TEST_F(TextDrawerTest, ReleasingIsAllowedWhileAnotherHolderIsActive) {
  TFontsInfoManager& manager = SharedFontsInfoManager();
  TFontsInfo* info = manager.AcquireFontsInfo(&font_);
  EXPECT_EQ(manager.AcquireFontsInfo(&font_), info);
  manager.ActivateFontsInfo(info);
  manager.ReleaseFontsInfo(info);  // ActiveCount 1 < RefCount 2
  EXPECT_EQ(info->RefCount, 1);
  manager.DeactivateFontsInfo(info);
  manager.ReleaseFontsInfo(info);
}

// A stock that leaves the screen DC acquired, to check the destruction assertion.
class LeakyStock : public TFontStock {
 public:
  using TFontStock::TFontStock;
  // Makes the acquire call reachable from a test and leaves out the matching release on purpose.
  void Leak() { AcquireScreenDC(); }
};

// The assertion fails inside a destructor, where it ends the process and cannot be caught as an
// exception. The block therefore runs in a child process, and its closing brace destroys the
// stock.
TEST_F(TextDrawerTest, DestroyingAStockWithTheScreenDCAcquiredIsAnAssertion) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        LeakyStock stock(&font_);
        stock.Leak();
      },
      "screen DC");
}

// ---- attaching and colours ----

class AttachedDrawerTest : public TextDrawerTest {
 protected:
  // The base runs first because it sets up the font and takes the record count. TearDown goes the
  // other way: the drawer must release its record before the base compares that count.
  void SetUp() override {
    TextDrawerTest::SetUp();
    drawer_ = MakeDrawer();
  }
  void TearDown() override {
    drawer_.reset();
    TextDrawerTest::TearDown();
  }
  std::unique_ptr<TTextDrawer> drawer_;
  RecordingCanvas canvas_;
};

// Colours selected before an attach are stored and cause no canvas call. Attaching saves the DC
// before it changes anything, then applies font, colours and spacing; detaching restores to the
// level that SaveDC returned, so the caller's state comes back whole.
TEST_F(AttachedDrawerTest, AttachAppliesTheDrawingStateAndDetachRestoresIt) {
  // An unusual value shows that the system colour is looked up and not assumed. It is shared
  // state, so the test sets it back at its end.
  SetSysColor(COLOR_WINDOWTEXT, RGB(1, 2, 3));
  drawer_->SelectForeground(clWindowText);  // unchanged: stored already
  drawer_->SelectBackground(clYellow);
  EXPECT_TRUE(canvas_.Calls().empty());

  drawer_->AttachDC(&canvas_);
  using K = CanvasCallKind;
  EXPECT_THAT(canvas_.Kinds(), ElementsAre(K::SaveDC, K::SelectFont, K::SetTextColor, K::SetBkColor,
                                           K::SetTextCharacterExtra));
  const CanvasState& state = canvas_.State();
  EXPECT_EQ(state.Font, drawer_->CurrentFont());
  EXPECT_EQ(state.TextColor, RGB(1, 2, 3));
  EXPECT_EQ(state.BkColor, ColorToRGB(clYellow));
  EXPECT_EQ(state.CharacterExtra, 0);

  drawer_->DetachDC();
  EXPECT_EQ(canvas_.Calls().back().Kind, K::RestoreDC);
  EXPECT_EQ(canvas_.Calls().back().Value, canvas_.Calls().front().Value);
  EXPECT_TRUE(canvas_.Calls().back().Succeeded);
  EXPECT_EQ(canvas_.State(), CanvasState{});
  EXPECT_EQ(drawer_->AttachedDC(), nullptr);
  SetSysColor(COLOR_WINDOWTEXT, RGB(0, 0, 0));
}

// Attaches of the same canvas are counted. One save at the first and one restore at the last keep
// the state in place for the outer user after the inner detach.
TEST_F(AttachedDrawerTest, NestedAttachOfTheSameDCRestoresOnceAtTheLastDetach) {
  drawer_->AttachDC(&canvas_);
  drawer_->AttachDC(&canvas_);
  EXPECT_EQ(drawer_->AttachCount(), 2);
  drawer_->DetachDC();
  EXPECT_EQ(canvas_.Count(CanvasCallKind::RestoreDC), 0);
  EXPECT_EQ(drawer_->AttachedDC(), &canvas_);
  drawer_->DetachDC();
  EXPECT_EQ(canvas_.Count(CanvasCallKind::SaveDC), 1);
  EXPECT_EQ(canvas_.Count(CanvasCallKind::RestoreDC), 1);
  EXPECT_EQ(canvas_.SaveLevel(), 0);
  EXPECT_EQ(drawer_->AttachCount(), 0);
}

// Drawing or detaching without a DC, a null DC and a second, different DC are refused. The refused
// canvas receives no calls, and the failed attaches leave the count at 1: one detach succeeds and
// the next one fails.
TEST_F(AttachedDrawerTest, AttachMisuseIsAnAssertion) {
  EXPECT_THROW(drawer_->DetachDC(), EAssertionFailed);
  EXPECT_THROW(drawer_->AttachDC(nullptr), EAssertionFailed);
  EXPECT_THROW(drawer_->DrawTextCells(0, 0, 0, nullptr, "a", 1), EAssertionFailed);
  drawer_->AttachDC(&canvas_);
  RecordingCanvas other;
  EXPECT_THROW(drawer_->AttachDC(&other), EAssertionFailed);
  EXPECT_THROW(drawer_->AttachDC(nullptr), EAssertionFailed);
  EXPECT_TRUE(other.Calls().empty());
  drawer_->DetachDC();
  EXPECT_THROW(drawer_->DetachDC(), EAssertionFailed);
}

TEST_F(AttachedDrawerTest, ChangesWhileAttachedAreAppliedAtOnceAndOnlyWhenTheyDiffer) {
  drawer_->AttachDC(&canvas_);
  // Drops the calls made by the attach, so the list below holds those of the changes alone.
  canvas_.Clear();
  drawer_->SelectForeground(clHighlightText);
  drawer_->SelectForeground(clHighlightText);
  drawer_->SelectBackground(clHighlight);
  drawer_->SelectBackground(clHighlight);
  drawer_->SetExtraSpacing(2);
  drawer_->SetExtraSpacing(2);
  drawer_->SelectStyle(fsItalic);

  using K = CanvasCallKind;
  // Seven selections give four calls, because repeating a colour or a spacing that is already set
  // sends nothing.
  ASSERT_THAT(canvas_.Kinds(),
              ElementsAre(K::SetTextColor, K::SetBkColor, K::SetTextCharacterExtra, K::SelectFont));
  const CanvasState& state = canvas_.State();
  EXPECT_EQ(state.TextColor, GetSysColor(COLOR_HIGHLIGHTTEXT));
  EXPECT_EQ(state.BkColor, GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(state.CharacterExtra, 2);
  EXPECT_EQ(state.Font, drawer_->CurrentFont());
  EXPECT_EQ(engine_.LogFontOf(state.Font)->lfItalic, 1);

  // Changing the measure style leaves the drawing font alone.
  drawer_->SetMeasureStyle(0);
  EXPECT_EQ(canvas_.Count(K::SelectFont), 1);
  drawer_->DetachDC();
}

// ---- drawing in cells ----

TEST_F(AttachedDrawerTest, AdvanceArrayGrowsInStepsOf64AndNeverShrinks) {
  struct Step {
    int length;
    int capacity;
  };
  const std::vector<std::vector<Step>> runs = {
      {{63, 64}},
      {{64, 128}},
      {{130, 192}},
      {{1, 64}, {64, 64}, {65, 128}, {10, 128}, {128, 128}, {129, 192}},
      {{130, 192}, {3, 192}, {0, 192}},
  };
  const std::string text(200, 'x');
  drawer_->AttachDC(&canvas_);
  for (const auto& run : runs) {
    // Setting the same style would keep the array, so the style is changed and changed back to
    // start the run without one.
    drawer_->SetMeasureStyle(0);  // a change: the array is discarded
    drawer_->SetMeasureStyle(fsBold);
    ASSERT_TRUE(drawer_->AdvanceArray().empty());
    for (const Step& step : run) {
      canvas_.Clear();
      drawer_->DrawTextCells(5, 7, ETO_OPAQUE | ETO_CLIPPED, nullptr, text.data(), step.length);
      EXPECT_EQ(static_cast<int>(drawer_->AdvanceArray().size()), step.capacity) << step.length;
      ASSERT_EQ(canvas_.Count(CanvasCallKind::ExtTextOut), 1);
      const CanvasCall& call = canvas_.Calls().front();
      EXPECT_EQ(call.Text, text.substr(0, step.length));
      // The canvas gets one advance per byte of the text, not the spare entries of the array.
      EXPECT_EQ(call.Dx, std::vector<int>(step.length, kBold));
    }
  }
  drawer_->DetachDC();
}

TEST_F(AttachedDrawerTest, MeasureStyleChangeDiscardsTheAdvancesAndTheSameStyleKeepsThem) {
  drawer_->AttachDC(&canvas_);
  drawer_->DrawTextCells(0, 0, 0, nullptr, "abc", 3);
  // Keeping the address as well as the size shows that the same array is reused and not rebuilt
  // with equal contents.
  const int* before = drawer_->AdvanceArray().data();
  drawer_->SetMeasureStyle(fsBold);
  EXPECT_EQ(drawer_->AdvanceArray().data(), before);
  EXPECT_EQ(drawer_->AdvanceArray().size(), 64u);

  drawer_->SetMeasureStyle(0);
  EXPECT_TRUE(drawer_->AdvanceArray().empty());
  canvas_.Clear();
  drawer_->DrawTextCells(0, 0, 0, nullptr, "abcd", 4);
  EXPECT_THAT(canvas_.Calls().front().Dx, ElementsAre(kPlain, kPlain, kPlain, kPlain));
  EXPECT_THAT(drawer_->AdvanceArray(), ::testing::Each(kPlain));

  // A new spacing changes the cell width, so the advances follow it too.
  drawer_->SetExtraSpacing(1);
  canvas_.Clear();
  // Two characters fit into the 64 entries already there, so without discarding them on the
  // spacing change the old width of 8 would be passed on instead of 9.
  drawer_->DrawTextCells(0, 0, 0, nullptr, "ab", 2);
  EXPECT_THAT(canvas_.Calls().front().Dx, ElementsAre(kPlain + 1, kPlain + 1));
  drawer_->DetachDC();
}

// An empty text still has to reach the canvas, because ETO_OPAQUE fills the rectangle with the
// background colour even when there is nothing to draw. No advances are needed, so no array is
// created.
TEST_F(AttachedDrawerTest, EmptyOpaqueCallFillsTheRectangleWithTheBackground) {
  drawer_->SelectBackground(clInfoBk);
  drawer_->AttachDC(&canvas_);
  canvas_.Clear();
  const TRect rect{10, 20, 110, 36};
  drawer_->DrawTextCells(10, 20, ETO_OPAQUE, &rect, "", 0);
  ASSERT_EQ(canvas_.Calls().size(), 1u);
  const CanvasCall& call = canvas_.Calls().front();
  EXPECT_EQ(call.Kind, CanvasCallKind::ExtTextOut);
  EXPECT_EQ(call.Options, ETO_OPAQUE);
  EXPECT_TRUE(call.HasRect);
  EXPECT_EQ(call.Rect, rect);
  EXPECT_TRUE(call.Text.empty());
  EXPECT_EQ(call.State.BkColor, GetSysColor(COLOR_INFOBK));
  EXPECT_TRUE(drawer_->AdvanceArray().empty());
  drawer_->DetachDC();
}

// The cell is 9 wide from the bold measure style, but plain drawing passes no advances, so the
// characters stand 8 apart: at 3, 11 and 19.
TEST_F(AttachedDrawerTest, DrawTextPlainUsesTheFontsOwnAdvances) {
  drawer_->AttachDC(&canvas_);
  drawer_->DrawTextPlain(3, 4, "Mi", 2);
  const CanvasCall& call = canvas_.Calls().back();
  EXPECT_EQ(call.Kind, CanvasCallKind::TextOut);
  EXPECT_EQ(call.Text, "Mi");
  EXPECT_EQ(call.X, 3);
  EXPECT_EQ(call.Y, 4);
  EXPECT_THAT(call.BytePositions(), ElementsAre(3, 3 + kPlain, 3 + 2 * kPlain));
  drawer_->DetachDC();
}

// Marks 0x81 to 0xFE as first bytes of a two-byte character. The constant result lets the call
// initialise a static variable.
bool GbkLeads(bool (&lead)[256]) {
  for (int b = 0; b < 256; ++b) lead[b] = b >= 0x81 && b <= 0xFE;
  return true;
}

// The table is static, so it stays valid after the function returns, and initialising the second
// static fills it once, on the first call.
TCodePage GbkCodePage() {
  static bool lead[256];
  static bool filled = GbkLeads(lead);
  (void)filled;
  return TCodePage::DoubleByte("GBK", "GBK", lead);
}

// A text in one of three encodings, with the number of cells by which each of its bytes advances.
struct CellCase {
  const char* name;
  int codePage;  // 0 single-byte, 1 UTF-8, 2 GBK
  std::string text;
  std::vector<int> cells;  // cells each byte advances by
};

class DrawCellsTest : public AttachedDrawerTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(DrawCellsTest, EveryCharacterLandsInItsCells) {
  const CellCase& c = GetParam();
  // The scope takes effect before the drawing, which splits the bytes into characters by the
  // current code page.
  TCodePageScope scope(c.codePage == 0   ? TCodePage::SingleByte()
                       : c.codePage == 1 ? TCodePage::Utf8()
                                         : GbkCodePage());
  drawer_->AttachDC(&canvas_);
  canvas_.Clear();
  drawer_->DrawTextCells(0, 0, ETO_CLIPPED, nullptr, c.text.data(),
                         static_cast<int>(c.text.size()));
  const CanvasCall& call = canvas_.Calls().front();
  std::vector<int> expected;
  // A wide UTF-8 character followed by "b" has the cells 2, 0, 0, 1 and so the advances 18, 0, 0,
  // 9: the first byte carries the whole width and the rest add nothing.
  for (int cells : c.cells) expected.push_back(cells * kBold);
  EXPECT_THAT(call.Dx, ElementsAreArray(expected));
  EXPECT_EQ(call.Text, c.text);
  // The per-call advances never leak into the shared array.
  EXPECT_THAT(drawer_->AdvanceArray(), ::testing::Each(kBold));
  // The shared array is created here as well, with 9 in each entry, so a later plain text does not
  // inherit the zeros and double widths of this call.
  EXPECT_EQ(drawer_->AdvanceArray().size(), 64u);
  drawer_->DetachDC();
}

// Invalid or cut-off UTF-8 takes one cell per byte, so no byte disappears from the line. In GBK a
// two-byte character spans two cells, one for each byte. Some literals are split before "b"
// because that letter is a hexadecimal digit and would be read as part of the escape.
const CellCase kCellCases[] = {
    {"AsciiUtf8", 1, "ab", {1, 1}},
    {"AccentUtf8", 1, "a\xC3\xA9z", {1, 1, 0, 1}},
    {"WideUtf8",
     1,
     "\xE4\xB8\xAD"
     "b",
     {2, 0, 0, 1}},
    {"MixedUtf8",
     1,
     "a\xC3\xA9\xE4\xB8\xAD"
     "b",
     {1, 1, 0, 2, 0, 0, 1}},
    {"CyrillicUtf8", 1, "\xD0\x96\xD0\xB0", {1, 0, 1, 0}},
    {"InvalidByteUtf8", 1, "\xE9x", {1, 1}},
    {"TruncatedUtf8", 1, "a\xE4\xB8", {1, 1, 1}},
    {"Latin1SingleByte", 0, "a\xE9\xE4\xB8", {1, 1, 1, 1}},
    {"DoubleByteGbk",
     2,
     "a\xD6\xD0"
     "b",
     {1, 1, 1, 1}},
};

INSTANTIATE_TEST_SUITE_P(CodePages, DrawCellsTest, ::testing::ValuesIn(kCellCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vel
