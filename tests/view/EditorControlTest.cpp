#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "platform/headless/HeadlessFontEngine.h"
#include "view/VelTextDrawer.h"

namespace vel::test {
namespace {

TEST(EditorControlDefaults, NewEditorHasThePublishedDefaults) {
  // No host is attached here, so what the getters return comes from construction alone.
  TVelEdit editor;
  EXPECT_EQ(editor.Options().Value(), 0x03360092u);
  EXPECT_FALSE(editor.Options().Contains(eoDropFiles));
  EXPECT_EQ(editor.MaxLeftChar(), 1024);
  EXPECT_EQ(editor.TabWidth(), 8);
  EXPECT_EQ(editor.Lines().StoreTabWidth(), 8);
  EXPECT_EQ(editor.RightEdge(), 80);
  EXPECT_EQ(editor.RightEdgeColor(), clSilver);
  EXPECT_TRUE(editor.InsertMode());
  EXPECT_EQ(editor.InsertCaret(), ctVerticalLine);
  EXPECT_EQ(editor.OverwriteCaret(), ctBlock);
  EXPECT_EQ(editor.ScrollBars(), ssBoth);
  EXPECT_EQ(editor.BorderStyle(), bsSingle);
  EXPECT_EQ(editor.SelectionMode(), smNormal);
  EXPECT_EQ(editor.ScrollHintColor(), clInfoBk);
  EXPECT_EQ(editor.ScrollHintFormat(), shfTopLineOnly);
  EXPECT_FALSE(editor.WantTabs());
  EXPECT_FALSE(editor.HideSelection());
  EXPECT_FALSE(editor.GetReadOnly());
  EXPECT_EQ(editor.ExtraLineSpacing(), 0);
  EXPECT_EQ(editor.Color(), clWindow);
  EXPECT_EQ(editor.Cursor(), crIBeam);
  EXPECT_EQ(editor.Font().Name(), "Courier New");
  EXPECT_EQ(editor.Font().Size(), 10);
  EXPECT_EQ(editor.SelectedColor().Background(), clHighlight);
  EXPECT_EQ(editor.SelectedColor().Foreground(), clHighlightText);
  EXPECT_EQ(editor.Keystrokes().Count(), 82);
  EXPECT_EQ(editor.GutterWidth(), 30);
  // The 30 pixels of the gutter plus a margin of 2: column 1 starts at this x while the text is
  // not scrolled sideways.
  EXPECT_EQ(editor.TextOffset(), 32);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{1, 1}));
  EXPECT_EQ(editor.TopLine(), 1);
  EXPECT_EQ(editor.FirstVisibleColumn(), 1);
  EXPECT_FALSE(editor.ScrollTimer().Enabled());
  EXPECT_EQ(editor.ScrollTimer().Interval(), 100);
  // No window yet: nothing fits.
  EXPECT_EQ(editor.VisibleLineCount(), 0);
  EXPECT_EQ(editor.VisibleColumnCount(), 0);
  // The cell size comes from the font, not from a window, so it is already positive here. Tests
  // below divide by it.
  EXPECT_GT(editor.CharWidth(), 0);
  EXPECT_GT(editor.LineHeight(), 0);
}

// One setter call and the value its getter must return afterwards. The member pointers belong to
// TCustomVelEdit and are applied to a TVelEdit through inheritance.
struct ClampCase {
  const char* name;
  void (TCustomVelEdit::*set)(int);
  int (TCustomVelEdit::*get)() const;
  int value, expected;
};

class ClampTest : public ::testing::TestWithParam<ClampCase> {};

// Each case gets a new editor, so a clamped value cannot leak into the next one. Out-of-range
// input is moved to the nearest bound rather than rejected.
TEST_P(ClampTest, SetterClamps) {
  TVelEdit editor;
  const ClampCase& c = GetParam();
  (editor.*c.set)(c.value);
  EXPECT_EQ((editor.*c.get)(), c.expected);
}

// The bounds are 1 to 32767 for MaxLeftChar and 1 to 256 for TabWidth. The in-range rows prove
// that a legal value passes unchanged. The last argument names the cases; gtest needs these names
// to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClampTest,
    ::testing::Values(
        ClampCase{"MaxLeftCharLow", &TCustomVelEdit::SetMaxLeftChar, &TCustomVelEdit::MaxLeftChar, 0, 1},
        ClampCase{"MaxLeftCharHigh", &TCustomVelEdit::SetMaxLeftChar, &TCustomVelEdit::MaxLeftChar, 40000, 32767},
        ClampCase{"MaxLeftCharInRange", &TCustomVelEdit::SetMaxLeftChar, &TCustomVelEdit::MaxLeftChar, 200, 200},
        ClampCase{"TabWidthLow", &TCustomVelEdit::SetTabWidth, &TCustomVelEdit::TabWidth, 0, 1},
        ClampCase{"TabWidthHigh", &TCustomVelEdit::SetTabWidth, &TCustomVelEdit::TabWidth, 300, 256},
        ClampCase{"TabWidthInRange", &TCustomVelEdit::SetTabWidth, &TCustomVelEdit::TabWidth, 4, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditorControl, TabWidthReachesTheLineStore) {
  TVelEdit editor;
  editor.Lines().Add("\tx");
  // The line was added while the width was still 8, so its expansion must follow the new width:
  // the tab fills columns 1 to 4 and the x makes 5 characters.
  editor.SetTabWidth(4);
  EXPECT_EQ(editor.Lines().StoreTabWidth(), 4);
  EXPECT_EQ(editor.Lines().ExpandedLine(0).size(), 5u);
}

TEST(EditorControl, MaxUndoSetsBothHistoriesAndIgnoresNegatives) {
  TVelEdit editor;
  EXPECT_EQ(editor.MaxUndo(), 1024);
  // A negative limit is dropped and leaves 1024 in place, unlike the clamped setters above. Zero,
  // set below, is a legal limit and is stored as such.
  editor.SetMaxUndo(-5);
  EXPECT_EQ(editor.UndoList().MaxRecords(), 1024);
  EXPECT_EQ(editor.RedoList().MaxRecords(), 1024);
  editor.SetMaxUndo(0);
  EXPECT_EQ(editor.UndoList().MaxRecords(), 0);
  EXPECT_EQ(editor.RedoList().MaxRecords(), 0);
}

TEST(EditorControl, EveryHistoryRecordRaisesOnChange) {
  TVelEdit editor;
  // Added before the handlers are attached, so that this insertion is not counted.
  editor.Lines().Add("abc");
  int changes = 0;
  std::vector<TVelStatusChanges> reports;
  editor.OnChange = [&](TCustomVelEdit&) { ++changes; };
  editor.OnStatusChange = [&](TCustomVelEdit&, TVelStatusChanges c) { reports.push_back(c); };
  // A record on the redo history raises OnChange but leaves Modified false. The next one, on the
  // undo history, raises both and drops the redo record made here.
  editor.RedoList().RecordChange(urInsert, {1, 1}, {2, 1}, "", smNormal);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(editor.Modified());  // only the undo history decides
  editor.UndoList().RecordChange(urInsert, {1, 1}, {2, 1}, "", smNormal);
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(editor.Modified());
  ASSERT_FALSE(reports.empty());
  EXPECT_TRUE(reports.back().Contains(scModified));
  EXPECT_FALSE(editor.RedoList().HasRecords());  // a new edit ends every chance to redo

  // Clearing the text empties both histories without a change event.
  editor.RedoList().RecordChange(urInsert, {1, 1}, {2, 1}, "", smNormal);
  // The record made just above raised the event as well, so the counter restarts here and measures
  // Clear alone.
  changes = 0;
  editor.Lines().Clear();
  EXPECT_FALSE(editor.UndoList().HasRecords());
  EXPECT_FALSE(editor.RedoList().HasRecords());
  EXPECT_EQ(changes, 0);
}

TEST(EditorControl, NoKeystrokesEmptiesTheBindings) {
  TVelEdit editor;
  // A null pointer means no bindings at all, not a return to the defaults. To get those back, a
  // loaded set has to be passed, as done below.
  editor.SetKeystrokes(nullptr);
  EXPECT_EQ(editor.Keystrokes().Count(), 0);
  TVelEditKeyStrokes defaults;
  defaults.LoadDefaultBindings();
  editor.SetKeystrokes(&defaults);
  EXPECT_EQ(editor.Keystrokes().Count(), 82);
}

// The cell grid needs characters of one width, so SetFont swaps the face of a proportional font
// but keeps the size, style and colour that were asked for.
TEST(EditorControl, ProportionalFontIsReplacedByCourierNew) {
  TVelEdit editor;
  TFont font;
  font.SetName("Arial");
  font.SetSize(14);
  font.SetStyle(fsBold | fsItalic);
  font.SetColor(clRed);
  editor.SetFont(font);
  EXPECT_EQ(editor.Font().Name(), "Courier New");
  EXPECT_EQ(editor.Font().Size(), 14);
  EXPECT_EQ(editor.Font().Style(), fsBold | fsItalic);
  EXPECT_EQ(editor.Font().Color(), clRed);
  EXPECT_EQ(editor.Font().Pitch(), TFontPitch::fpFixed);

  // A fixed-width face is taken as it is, together with its height. A negative height follows the
  // Windows convention of giving the character height without internal leading.
  TFont mono;
  mono.SetName("Liberation Mono");
  mono.SetHeight(-20);
  editor.SetFont(mono);
  EXPECT_EQ(editor.Font().Name(), "Liberation Mono");
  EXPECT_EQ(editor.Font().Height(), -20);
}

TEST(EditorControl, CellTakesHeightFromItalicAndWidthFromBold) {
  HeadlessFontEngine& engine = DefaultHeadlessFontEngine();
  TVelEdit editor;
  TLogFont plain = editor.Font().LogFont();
  const int plainWidth = engine.MetricsFor(plain).tmAveCharWidth;
  const int plainHeight = engine.MetricsFor(plain).tmHeight;
  EXPECT_EQ(editor.CharWidth(), plainWidth);
  EXPECT_EQ(editor.LineHeight(), plainHeight);

  // The style is changed on the editor's own font object, not through SetFont, and the editor must
  // still measure its cell again.
  editor.Font().SetStyle(fsBold | fsItalic);
  // The two styles are measured one at a time: the expected width comes from bold without italic,
  // the expected height from italic without bold.
  TLogFont bold = plain;
  bold.lfWeight = FW_BOLD;
  TLogFont italic = plain;
  italic.lfItalic = 1;
  EXPECT_EQ(editor.CharWidth(), engine.MetricsFor(bold).tmAveCharWidth);
  EXPECT_EQ(editor.LineHeight(), engine.MetricsFor(italic).tmHeight);
  // Guards the test itself: if the styles had the same metrics as the plain font, the two checks
  // above would prove nothing.
  EXPECT_NE(editor.CharWidth(), plainWidth);
  EXPECT_NE(editor.LineHeight(), plainHeight);

  editor.SetExtraLineSpacing(3);
  EXPECT_EQ(editor.LineHeight(), engine.MetricsFor(italic).tmHeight + 3);
}

class EditorControlTest : public EditorFixture {};

TEST_F(EditorControlTest, VisibleAreaFollowsTheWindow) {
  // The gutter and the margin of 2 come off the width, and integer division drops a partly visible
  // cell. With cells of 8 x 16 this gives 608 / 8 = 76 columns and 30 lines.
  EXPECT_EQ(editor.VisibleColumnCount(), (640 - 30 - 2) / editor.CharWidth());
  EXPECT_EQ(editor.VisibleLineCount(), 480 / editor.LineHeight());
  host.SetClientSize(300, 100);
  editor.Resized();
  EXPECT_EQ(editor.VisibleColumnCount(), (300 - 32) / editor.CharWidth());
  EXPECT_EQ(editor.VisibleLineCount(), 100 / editor.LineHeight());
}

TEST_F(EditorControlTest, SameOptionsDoNothingAndSpecialCharsRepaintAtOnce) {
  host.ClearRecords();
  editor.SetOptions(editor.Options());
  EXPECT_TRUE(host.Invalidated.empty());
  // The set is the one already in force, so SetOptions must neither invalidate nor update.
  // UpdateCount counts the immediate repaints, which a visible option such as eoShowSpecialChars
  // does cause.
  EXPECT_EQ(host.UpdateCount, 0);
  TVelEditorOptions options = editor.Options();
  options.Include(eoShowSpecialChars);
  editor.SetOptions(options);
  EXPECT_EQ(host.UpdateCount, 1);
  options.Include(eoHalfPageScroll);  // no visible change: no repaint
  editor.SetOptions(options);
  EXPECT_EQ(host.UpdateCount, 1);
}

TEST_F(EditorControlTest, DropFilesOptionRegistersTheWindow) {
  EXPECT_FALSE(host.AcceptsFiles);  // not in the default options
  TVelEditorOptions options = editor.Options();
  options.Include(eoDropFiles);
  editor.SetOptions(options);
  EXPECT_TRUE(host.AcceptsFiles);
  options.Exclude(eoDropFiles);
  editor.SetOptions(options);
  EXPECT_FALSE(host.AcceptsFiles);

  // A window made later registers itself.
  TVelEdit other;
  options.Include(eoDropFiles);
  other.SetOptions(options);
  HeadlessWindowHost later(200, 100);
  other.SetHost(&later);
  EXPECT_TRUE(later.AcceptsFiles);
  // The host was declared after the editor and is destroyed first, so it is detached here before
  // the editor could be left with a dangling pointer.
  other.SetHost(nullptr);
}

TEST_F(EditorControlTest, BorderAndScrollBarStylesRecreateTheWindow) {
  // Both calls pass the values already set, so the window is kept. The two real changes below
  // recreate it once each.
  editor.SetBorderStyle(bsSingle);
  editor.SetScrollBars(ssBoth);
  EXPECT_EQ(host.RecreateCount, 0);
  editor.SetBorderStyle(bsNone);
  editor.SetScrollBars(ssVertical);
  EXPECT_EQ(host.RecreateCount, 2);
}

TEST_F(EditorControlTest, ScrollBarAndCaretUpdatesWaitForTheLock) {
  editor.LockUpdates();
  // While updates are locked the request is only noted as a flag. The unlock carries it out and
  // clears the flag.
  editor.UpdateScrollBars();
  EXPECT_TRUE(editor.StateFlags() & sfScrollbarChanged);
  editor.UnlockUpdates();
  EXPECT_FALSE(editor.StateFlags() & sfScrollbarChanged);
}

TEST_F(EditorControlTest, InvalidationsAreCollectedWhileLinesChange) {
  SetLines({"a", "b", "c", "d"});
  host.ClearRecords();
  editor.Lines().BeginUpdate();
  editor.InvalidateLine(2);
  editor.InvalidateTextLines(3, 4);
  EXPECT_TRUE(host.Invalidated.empty());
  const int lh = editor.LineHeight();
  EXPECT_EQ(editor.PendingInvalidRect(), (TRect{0, lh, 640, 4 * lh}));
  editor.Lines().EndUpdate();
  ASSERT_FALSE(host.Invalidated.empty());
  EXPECT_EQ(host.Invalidated.front(), (TRect{0, lh, 640, 4 * lh}));
  EXPECT_TRUE(editor.PendingInvalidRect().IsEmpty());
}

TEST_F(EditorControlTest, InvalidatedLinesAreClippedToTheView) {
  SetLines({"a", "b"});
  host.ClearRecords();
  const int lh = editor.LineHeight();
  editor.InvalidateGutterLines(2, 1);  // ends swapped
  editor.InvalidateTextLines(-1, -1);
  editor.InvalidateLine(5);  // beyond the text: nothing
  ASSERT_EQ(host.Invalidated.size(), 2u);
  EXPECT_EQ(host.Invalidated[0], (TRect{0, 0, 30, 2 * lh}));
  EXPECT_EQ(host.Invalidated[1], (TRect{30, 0, 640, 480}));
}

TEST_F(EditorControlTest, TopLineIsClampedAndScrollsByPixels) {
  std::vector<const char*> many(100, "x");
  editor.Lines().BeginUpdate();
  for (const char* line : many) editor.Lines().Add(line);
  editor.Lines().EndUpdate();
  host.ClearRecords();
  editor.SetTopLine(3);
  EXPECT_EQ(editor.TopLine(), 3);
  ASSERT_EQ(host.Scrolled.size(), 1u);
  EXPECT_EQ(host.Scrolled[0], (TPoint{0, -2 * editor.LineHeight()}));
  editor.SetTopLine(1000);  // one page before the end without eoScrollPastEof
  EXPECT_EQ(editor.TopLine(), 100 - editor.VisibleLineCount() + 1);
  editor.SetTopLine(-5);
  EXPECT_EQ(editor.TopLine(), 1);
}

TEST_F(EditorControlTest, CaretIsScrolledIntoView) {
  std::vector<std::string> lines(200, "line");
  editor.Lines().BeginUpdate();
  for (const auto& line : lines) editor.Lines().Add(line);
  editor.Lines().EndUpdate();
  editor.SetCaretPos({1, 150});
  // A caret below the view ends up on the last full row: with 30 visible lines the top becomes
  // 121. Columns work the same way below.
  EXPECT_EQ(editor.TopLine(), 150 - editor.VisibleLineCount() + 1);
  // Column 300 lies far beyond the four characters of the line, and the caret still goes there.
  editor.SetCaretPos({300, 150});
  EXPECT_EQ(editor.FirstVisibleColumn(), 300 - editor.VisibleColumnCount() + 1);
  // A caret above the view becomes the top line itself, and column 1 scrolls the text fully back
  // to the left.
  editor.SetCaretPos({1, 10});
  EXPECT_EQ(editor.TopLine(), 10);
  EXPECT_EQ(editor.FirstVisibleColumn(), 1);
}

TEST_F(EditorControlTest, SelectionModeChangeRepaintsOnlyASelection) {
  SetLines({"abc"});
  host.ClearRecords();
  editor.SetSelectionMode(smColumn);
  EXPECT_TRUE(host.Invalidated.empty());
  editor.SetSelectionBegin({1, 1});
  editor.SetSelectionEnd({3, 1});
  // Setting the selection can invalidate lines too, so the records are emptied again before the
  // mode change under test.
  host.ClearRecords();
  editor.SetSelectionMode(smNormal);
  EXPECT_FALSE(host.Invalidated.empty());
}

}  // namespace
}  // namespace vel::test
