/*
 * Checks how the editor turns requested positions into valid ones and converts between its three
 * kinds of coordinates: text points, whose columns count bytes, display points, whose columns
 * count cells, and pixels. The setters for the caret and the selection ends clamp what they are
 * given, by rules that depend on the options, the selection mode and the line's length. Other
 * tests follow the status changes that such calls raise, which are kept pending while no handler
 * is assigned or updates are locked. The last tests repeat the checks with multi-byte characters,
 * where bytes and cells differ.
 */
#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "text/CodePage.h"

namespace vel::test {
namespace {

class PositionsTest : public EditorFixture {};

// A caret may stand just after the last byte, so "abc" allows column 4 and "defgh" column 6. Lines
// are clamped with or without the option, and values below 1 become 1.
TEST_F(PositionsTest, CaretColumnIsClampedToLineUnlessScrollPastEol) {
  SetLines({"abc", "defgh"});
  editor.SetCaretPos({500, 1});
  EXPECT_EQ(editor.CaretPos(), (TextPoint{500, 1}));  // eoScrollPastEol is a default option

  TVelEditorOptions options = editor.Options();
  options.Exclude(eoScrollPastEol);
  editor.SetOptions(options);  // re-applies the caret column
  EXPECT_EQ(editor.CaretPos(), (TextPoint{4, 1}));
  editor.SetCaretPos({99, 9});
  EXPECT_EQ(editor.CaretPos(), (TextPoint{6, 2}));
  editor.SetCaretPos({-3, -3});
  EXPECT_EQ(editor.CaretPos(), (TextPoint{1, 1}));
}

TEST_F(PositionsTest, CaretInEmptyStoreStaysAtOrigin) {
  TVelEditorOptions options = editor.Options();
  options.Exclude(eoScrollPastEol);
  editor.SetOptions(options);
  editor.SetCaretPos({7, 5});
  EXPECT_EQ(editor.CaretPos(), (TextPoint{1, 1}));
}

// Column 2 of "\tx" is behind a tab of 8 cells, so the remembered display column is 9. The line
// was 1 already, so only the column is flagged.
TEST_F(PositionsTest, CaretMoveRemembersDisplayColumnAndReportsOnce) {
  SetLines({"\tx", "abc"});
  int reports = 0;
  TVelStatusChanges seen;
  editor.OnStatusChange = [&](TCustomVelEdit&, TVelStatusChanges c) {
    ++reports;
    seen = c;
  };
  editor.SetCaretPos({2, 1});
  EXPECT_EQ(editor.RememberedColumn(), 9);
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(seen.Contains(scCaretColumn));
  EXPECT_FALSE(seen.Contains(scCaretLine));
  editor.SetCaretPos({2, 1});  // unchanged: no report
  EXPECT_EQ(reports, 1);
}

struct DisplayCase {
  const char* name;
  const char* line;
  int tabWidth;
  int column;   // text column
  int display;  // its display column
};

class TextToDisplayTest : public EditorFixture,
                          public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(TextToDisplayTest, Converts) {
  const DisplayCase& c = GetParam();
  SetLines({c.line});
  editor.SetTabWidth(c.tabWidth);
  EXPECT_EQ(editor.TextToDisplay({c.column, 1}).Column, c.display);
}

// A tab runs to the next multiple of the tab width. In "ab\tc" with width 4 it fills cells 3 and
// 4, so c is at 5. After eight characters a tab of width 8 starts right at a stop and takes all
// its 8 cells, which gives 17. Columns past the end add one cell each: "\t" ends at 9, and column
// 4 is two further, at 11.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextToDisplayTest,
    ::testing::Values(DisplayCase{"start", "abc", 8, 1, 1}, DisplayCase{"plain", "abc", 8, 3, 3},
                      DisplayCase{"after tab", "\tx", 8, 2, 9},
                      DisplayCase{"after tab and char", "\tx", 8, 3, 10},
                      DisplayCase{"tab after text", "ab\tc", 4, 4, 5},
                      DisplayCase{"two tabs", "\t\t", 3, 3, 7},
                      DisplayCase{"virtual space", "ab", 8, 6, 6},
                      DisplayCase{"tab then virtual", "\t", 8, 4, 11},
                      DisplayCase{"long run then tab", "0123456789abcdef\tx", 8, 19, 26},
                      DisplayCase{"tab at an eighth byte", "01234567\t", 8, 10, 17},
                      DisplayCase{"inside a long run", "0123456789abcdefghij", 8, 13, 13}),
    [](const auto& info) {
      std::string n = info.param.name;
      // GoogleTest allows only letters, digits and underscores in these names, so the blanks have
      // to go.
      for (char& ch : n) if (ch == ' ') ch = '_';
      return n;
    });

// Each of the tab's eight cells belongs to the byte column of the tab itself, so going to text and
// back to display does not always return the same column.
TEST_F(PositionsTest, DisplayColumnInsideTabMapsToColumnBeforeIt) {
  SetLines({"\tabc"});
  for (int d = 1; d <= 8; ++d) EXPECT_EQ(editor.DisplayToText({d, 1}).Char, 1) << d;
  EXPECT_EQ(editor.DisplayToText({9, 1}).Char, 2);
  EXPECT_EQ(editor.DisplayToText({12, 1}).Char, 5);  // just after the line
  EXPECT_EQ(editor.DisplayToText({14, 1}).Char, 7);  // virtual space
}

TEST_F(PositionsTest, MissingLinesConvertUnchanged) {
  SetLines({"a"});
  EXPECT_EQ(editor.TextToDisplay({5, 3}), (DisplayPoint{5, 3}));
  EXPECT_EQ(editor.DisplayToText({5, 3}), (TextPoint{5, 3}));
}

// A click goes to the nearer edge of a character. The two offsets lie on either side of the middle
// for odd widths too: with 7 pixels, 7 / 2 - 1 = 2 stays at column 3 and (7 + 1) / 2 = 4 goes on
// to column 4.
TEST_F(PositionsTest, PixelsRoundToNearestColumnBoundary) {
  SetLines({"abcdef", "ghijkl"});
  const int cw = editor.CharWidth();
  const int lh = editor.LineHeight();
  ASSERT_GT(cw, 0);
  const int x3 = editor.TextOffset() + 2 * cw;  // left edge of column 3
  EXPECT_EQ(editor.PixelToTextPoint(x3 + cw / 2 - 1, 0), (TextPoint{3, 1}));
  EXPECT_EQ(editor.PixelToTextPoint(x3 + (cw + 1) / 2, lh + 1), (TextPoint{4, 2}));
  EXPECT_EQ(editor.TextPointToPixel({3, 2}), (TPoint{x3, lh}));
  // Below the visible lines, y is held to the last visible row.
  EXPECT_EQ(editor.PixelToTextPoint(x3, 100000).Line, editor.VisibleLineCount());
}

// Begin is where the selection was anchored and may lie behind End; First and Last give the two in
// text order.
TEST_F(PositionsTest, SelectionEndsInTextOrder) {
  SetLines({"one", "two", "three"});
  editor.SetSelectionBegin({3, 2});
  editor.SetSelectionEnd({2, 1});
  EXPECT_EQ(editor.SelectionFirst(), (TextPoint{2, 1}));
  EXPECT_EQ(editor.SelectionLast(), (TextPoint{3, 2}));
  EXPECT_TRUE(editor.HasSelection());
  EXPECT_TRUE(editor.SelectionSpansLines());
}

// A block from column 3 to column 3 holds no characters however many lines it covers, so it does
// not count as spanning lines either. Two columns on a single line are a selection.
TEST_F(PositionsTest, ZeroWidthColumnSelectionIsEmpty) {
  SetLines({"aaaaaa", "bbbbbb", "cccccc", "dddddd", "eeeeee", "ffffff", "gggggg"});
  editor.SetSelectionMode(smColumn);
  editor.SetSelectionBegin({3, 2});
  editor.SetSelectionEnd({3, 7});
  EXPECT_FALSE(editor.HasSelection());
  EXPECT_FALSE(editor.SelectionSpansLines());
  editor.SetSelectionBegin({3, 2});
  editor.SetSelectionEnd({5, 2});
  EXPECT_TRUE(editor.HasSelection());
}

// begin and end are given to the setters as they stand, so a case may put them in reverse order.
struct InSelectionCase {
  const char* name;
  TVelSelectionMode mode;
  TextPoint begin, end, probe;
  bool inside;
};

class IsInSelectionTest : public EditorFixture,
                          public ::testing::WithParamInterface<InSelectionCase> {};

TEST_P(IsInSelectionTest, Decides) {
  const InSelectionCase& c = GetParam();
  SetLines({"0123456789", "0123456789", "0123456789", "0123456789"});
  // The mode comes first because SetSelectionBegin clamps by it. Begin comes before End because it
  // moves the end along with it.
  editor.SetSelectionMode(c.mode);
  editor.SetSelectionBegin(c.begin);
  editor.SetSelectionEnd(c.end);
  EXPECT_EQ(editor.IsInSelection(c.probe), c.inside);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsInSelectionTest,
    ::testing::Values(
        InSelectionCase{"normal_first", smNormal, {3, 1}, {5, 2}, {3, 1}, true},
        InSelectionCase{"normal_last", smNormal, {3, 1}, {5, 2}, {5, 2}, false},
        InSelectionCase{"normal_before_first", smNormal, {3, 1}, {5, 2}, {2, 1}, false},
        InSelectionCase{"normal_middle_line_start", smNormal, {3, 1}, {5, 3}, {1, 2}, true},
        InSelectionCase{"normal_reversed", smNormal, {5, 2}, {3, 1}, {4, 2}, true},
        InSelectionCase{"normal_empty", smNormal, {3, 1}, {3, 1}, {3, 1}, false},
        InSelectionCase{"line_any_column", smLine, {3, 1}, {5, 2}, {9, 2}, true},
        InSelectionCase{"line_below", smLine, {3, 1}, {5, 2}, {1, 3}, false},
        InSelectionCase{"column_inside", smColumn, {6, 1}, {3, 3}, {4, 2}, true},
        InSelectionCase{"column_right_edge", smColumn, {6, 1}, {3, 3}, {6, 2}, false},
        InSelectionCase{"column_zero_width", smColumn, {3, 1}, {3, 3}, {3, 2}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The line is clamped to the text in both modes; what differs is the column, which column mode
// lets run past the line's end up to MaxLeftChar.
TEST_F(PositionsTest, SelectionBeginClampsByMode) {
  SetLines({"abc", "de"});
  editor.SetSelectionBegin({9, 2});
  EXPECT_EQ(editor.SelectionBegin(), (TextPoint{3, 2}));  // normal: the line end
  editor.SetSelectionMode(smColumn);
  editor.SetSelectionBegin({9, 7});
  EXPECT_EQ(editor.SelectionBegin(), (TextPoint{9, 2}));  // column: virtual space allowed
  editor.SetSelectionBegin({5000, 1});
  EXPECT_EQ(editor.SelectionBegin().Char, editor.MaxLeftChar());
}

// Long runs of one-cell bytes around characters of several bytes and cells.
TEST_F(PositionsTest, TextToDisplayCountsCellsOfUtf8AfterLongRuns) {
  const TCodePageScope utf8{TCodePage::Utf8()};
  // The two-byte letter is at bytes 11 and 12, the wide character at 21 to 23 and z at 24. The
  // literal is split because a hex escape takes every hex digit that follows, and the a of
  // "abcdefgh" is one.
  SetLines({"0123456789\xC3\xA9" "abcdefgh" "\xE6\x97\xA5" "z"});
  EXPECT_EQ(editor.TextToDisplay({11, 1}).Column, 11);  // before the two-byte letter
  EXPECT_EQ(editor.TextToDisplay({13, 1}).Column, 12);  // after it: one cell
  EXPECT_EQ(editor.TextToDisplay({21, 1}).Column, 20);  // before the wide character
  EXPECT_EQ(editor.TextToDisplay({24, 1}).Column, 22);  // after it: two cells
  EXPECT_EQ(editor.TextToDisplay({25, 1}).Column, 23);
  EXPECT_EQ(editor.TextToDisplay({27, 1}).Column, 25);  // and virtual space
}

// MaxLeftChar bounds the space past a line's end, never the line's own bytes.
TEST_F(PositionsTest, ALongLineStaysInReachBeyondMaxLeftChar) {
  const std::string longLine(2000, 'a');
  editor.Lines().Add(longLine);
  editor.Lines().Add("short");
  editor.ProcessCommand(ecLineEnd, '\0', nullptr);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{2001, 1}));
  // The caret is scrolled into view there.
  EXPECT_GT(editor.FirstVisibleColumn() + editor.VisibleColumnCount(), 2001);
  // Typed in order, a blank that trimming takes from the line's end included.
  SetOption(eoTrimTrailingSpaces, true);
  // The blank is at the line's end when typed, so trimming may drop it from the stored line;
  // typing y must still put it back in its place. The line is then 2003 bytes long.
  for (const char c : {'x', ' ', 'y'}) editor.ProcessCommand(ecChar, c, nullptr);
  EXPECT_EQ(editor.Lines().Get(0), longLine + "x y");
  editor.SetCaretPos({5000, 2});
  EXPECT_EQ(editor.CaretPos(), (TextPoint{editor.MaxLeftChar(), 2}));

  editor.SetSelectionMode(smColumn);
  editor.SetSelectionBegin({5000, 1});
  // On a line this long the limit is its own length plus kRoomPastLongLine, while the short line
  // above was held to MaxLeftChar.
  EXPECT_EQ(editor.SelectionBegin(), (TextPoint{2003 + TCustomVelEdit::kRoomPastLongLine, 1}));
  editor.SetSelectionMode(smNormal);
  editor.SetSelectionBegin({1, 1});
  editor.SetSelectionEnd({1500, 1});
  // The end column is not included, so columns 1 to 1500 give 1499 characters.
  EXPECT_EQ(editor.SelectedText(), std::string(1499, 'a'));
}

// SetSelectionBegin still works and takes the end along to {2, 1}; SetSelectionEnd then changes
// nothing, so the selection stays empty.
TEST_F(PositionsTest, NoSelectionOptionStopsOnlyTheMovingEnd) {
  SetLines({"abcdef"});
  TVelEditorOptions options = editor.Options();
  options.Include(eoNoSelection);
  editor.SetOptions(options);
  editor.SetSelectionBegin({2, 1});
  EXPECT_EQ(editor.SelectionBegin(), (TextPoint{2, 1}));
  editor.SetSelectionEnd({5, 1});
  EXPECT_EQ(editor.SelectionEnd(), (TextPoint{2, 1}));
  EXPECT_FALSE(editor.HasSelection());
}

// The last line has nine characters, so the end and the caret are at column 10, just after them.
TEST_F(PositionsTest, SelectAllCoversTheText) {
  SetLines({"first", "last line"});
  editor.SelectAll();
  EXPECT_EQ(editor.SelectionBegin(), (TextPoint{1, 1}));
  EXPECT_EQ(editor.SelectionEnd(), (TextPoint{10, 2}));
  EXPECT_EQ(editor.CaretPos(), (TextPoint{10, 2}));
}

// Assigning the handler reports nothing by itself. The next change delivers everything gathered
// until then in one call, and the pending set is empty afterwards.
TEST_F(PositionsTest, StatusChangesAccumulateUntilAHandlerIsAssigned) {
  SetLines({"abc", "def"});
  editor.SetCaretPos({2, 2});
  editor.SetSelectionBegin({1, 1});
  editor.SetSelectionEnd({3, 1});
  TVelStatusChanges reported;
  int reports = 0;
  editor.OnStatusChange = [&](TCustomVelEdit&, TVelStatusChanges c) {
    reported = c;
    ++reports;
  };
  editor.SetInsertMode(false);
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(reported.Contains(scCaretColumn));
  EXPECT_TRUE(reported.Contains(scCaretLine));
  EXPECT_TRUE(reported.Contains(scSelection));
  EXPECT_TRUE(reported.Contains(scInsertMode));
  EXPECT_TRUE(editor.PendingStatusChanges().Empty());
}

// UnlockUpdates sends the changes of all three calls as one set. The comparison is exact, so a
// flag too many would fail it as well.
TEST_F(PositionsTest, ChangesInsideALockAreReportedOnceAtTheEnd) {
  SetLines({"abc", "def"});
  std::vector<TVelStatusChanges> reports;
  editor.OnStatusChange = [&](TCustomVelEdit&, TVelStatusChanges c) { reports.push_back(c); };
  editor.LockUpdates();
  editor.SetCaretPos({3, 2});
  editor.SetReadOnly(true);
  editor.SetSelectionMode(smLine);
  EXPECT_TRUE(reports.empty());
  editor.UnlockUpdates();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], (TVelStatusChanges{scCaretColumn, scCaretLine, scReadOnly, scSelection}));
}

// Writing to the caret line adds a line only when the store is empty; the second write replaces
// the first.
TEST_F(PositionsTest, CaretLineTextWritesOnlyExistingLinesOrTheFirst) {
  editor.SetCaretLineText("new");  // an empty store gets its first line
  ASSERT_EQ(editor.Lines().Count(), 1);
  EXPECT_EQ(editor.CaretLineText(), "new");
  editor.SetCaretLineText("changed");
  EXPECT_EQ(editor.Lines()[0], "changed");
  EXPECT_EQ(editor.Lines().Count(), 1);
}

TEST_F(PositionsTest, ClearingTheStoreResetsCaretSelectionAndView) {
  SetLines({"a", "b", "c"});
  editor.SetCaretPos({2, 3});
  editor.SetSelectionBegin({1, 2});
  editor.SetSelectionEnd({2, 3});
  editor.Lines().Clear();
  EXPECT_EQ(editor.CaretPos(), (TextPoint{1, 1}));
  // The selection collapses onto the caret, clamped to the lines there are: none.
  EXPECT_EQ(editor.SelectionBegin(), (TextPoint{1, 0}));
  EXPECT_EQ(editor.SelectionEnd(), (TextPoint{1, 0}));
  EXPECT_FALSE(editor.HasSelection());
  EXPECT_EQ(editor.TopLine(), 1);
  EXPECT_TRUE(editor.PendingStatusChanges().Contains(scEverything));
}

// Multi-byte characters: the caret and selection never land between their bytes.
class MultiBytePositionsTest : public EditorFixture {};

// In the first line the letters start at bytes 1, 3 and 4 and at cells 1, 2 and 3. In the second
// the wide characters start at bytes 1 and 4 and at cells 1 and 3, with x at byte 7 and cell 5.
TEST_F(MultiBytePositionsTest, Utf8CharactersTakeTheirCells) {
  TCodePageScope scope(TCodePage::Utf8());
  SetLines({"\xC3\xA9t\xC3\xA9", "\xE4\xB8\xAD\xE6\x96\x87x"});  // "été", "中文x"
  EXPECT_EQ(editor.TextToDisplay({3, 1}).Column, 2);  // after é (2 bytes, 1 cell)
  EXPECT_EQ(editor.TextToDisplay({6, 1}).Column, 4);
  EXPECT_EQ(editor.TextToDisplay({4, 2}).Column, 3);  // after 中 (3 bytes, 2 cells)
  EXPECT_EQ(editor.TextToDisplay({7, 2}).Column, 5);
  EXPECT_EQ(editor.DisplayToText({2, 1}).Char, 3);
  EXPECT_EQ(editor.DisplayToText({3, 2}).Char, 4);
}

// The character fills bytes 2 to 4, so both 3 and 4 go back to 2. The selection then leaves the
// whole character out instead of cutting it.
TEST_F(MultiBytePositionsTest, SelectionEndStepsBackToCharacterStart) {
  TCodePageScope scope(TCodePage::Utf8());
  SetLines({"a\xE4\xB8\xAD" "b"});
  editor.SetSelectionBegin({1, 1});
  editor.SetSelectionEnd({4, 1});  // the last byte of 中
  EXPECT_EQ(editor.SelectionEnd(), (TextPoint{2, 1}));
  editor.SetSelectionEnd({3, 1});
  EXPECT_EQ(editor.SelectionEnd(), (TextPoint{2, 1}));
}

// The nearer side is judged by the middle of the whole character, one cell width in. Rounding to
// single cells would turn cw - 1 into cell 2, which lies inside the glyph.
TEST_F(MultiBytePositionsTest, ClickOnAWideCharacterTakesItsNearerSide) {
  TCodePageScope scope(TCodePage::Utf8());
  SetLines({"\xE4\xB8\xAD" "b"});  // 中 in cells 1-2
  const int cw = editor.CharWidth();
  const int x0 = editor.TextOffset();
  EXPECT_EQ(editor.PixelToTextPoint(x0 + cw / 2 - 1, 0).Char, 1);
  EXPECT_EQ(editor.PixelToTextPoint(x0 + cw - 1, 0).Char, 1);      // left half of the glyph
  EXPECT_EQ(editor.PixelToTextPoint(x0 + cw + 1, 0).Char, 4);      // right half
  EXPECT_EQ(editor.PixelToTextPoint(x0 + 2 * cw - 1, 0).Char, 4);
}

// The character takes bytes 2 and 3. Its trail byte 0xA1 lies in the lead range as well, so the
// byte alone cannot tell whether column 3 starts a character; the bytes before it decide. Here
// each byte takes one cell, so z is at column 4 both in the text and on display.
TEST_F(MultiBytePositionsTest, DoubleByteCharacterTakesTwoCellsAndIsNeverSplit) {
  bool lead[256] = {};
  for (int b = 0x81; b <= 0xFE; ++b) lead[b] = true;
  TCodePageScope scope(TCodePage::DoubleByte("test-dbcs", "GBK", lead));
  SetLines({"a\xB0\xA1z"});
  EXPECT_EQ(editor.TextToDisplay({4, 1}).Column, 4);
  const int cw = editor.CharWidth();
  const int x2 = editor.TextOffset() + cw;  // the character's first cell
  EXPECT_EQ(editor.PixelToTextPoint(x2 + cw - 1, 0).Char, 2);  // left half: before it
  EXPECT_EQ(editor.PixelToTextPoint(x2 + cw + 1, 0).Char, 4);  // right half: after it
  editor.SetSelectionBegin({1, 1});
  editor.SetSelectionEnd({3, 1});
  EXPECT_EQ(editor.SelectionEnd(), (TextPoint{2, 1}));
}

}  // namespace
}  // namespace vel::test
