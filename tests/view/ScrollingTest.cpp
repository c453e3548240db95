/*
 * Exercises how the editor turns scroll messages, wheel turns, caret moves and edits into a top
 * line and a first visible column, and what it then asks of its host window. A test fills the
 * editor with numbered lines, sends an input, then reads the position from the editor and the
 * effects (pixel scrolls, invalidated rectangles, scroll bar data, hint) from the fixture's host.
 * The host accumulates its records, so tests that count them reset them after the setup. Many
 * expected numbers follow from a page of 30 lines: the last top line is the line count minus 30
 * plus 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorFixture.h"
#include "editor/VelEditKeyCmds.h"

namespace vel::test {
namespace {

// 640 x 480 with 16-pixel lines: 30 visible lines.
class ScrollingTest : public EditorFixture {
 protected:
  // Clearing and adding inside one update bracket reaches the editor as a single change. Numbering
  // starts at 1, so a line's text names its 1-based position.
  void FillLines(int count) {
    editor.Lines().BeginUpdate();
    editor.Lines().Clear();
    for (int i = 1; i <= count; ++i) editor.Lines().Add("line " + std::to_string(i));
    editor.Lines().EndUpdate();
  }
  const TScrollInfo& Vertical() const { return host.ScrollInfo[int(sbVertical)]; }
  const TScrollInfo& Horizontal() const { return host.ScrollInfo[int(sbHorizontal)]; }
};

TEST_F(ScrollingTest, TopLineStopsOnePageBeforeTheEndUnlessPastEof) {
  FillLines(100);
  ASSERT_EQ(editor.VisibleLineCount(), 30);
  editor.SetTopLine(90);
  EXPECT_EQ(editor.TopLine(), 71);
  editor.SetTopLine(0);
  EXPECT_EQ(editor.TopLine(), 1);
  SetOption(eoScrollPastEof, true);
  editor.SetTopLine(90);
  EXPECT_EQ(editor.TopLine(), 90);
}

// For 10 lines the last page would start at 10 - 30 + 1 = -19, so the lower limit of 1 has to win
// over the upper one.
TEST_F(ScrollingTest, ShortTextNeverScrolls) {
  FillLines(10);
  editor.SetTopLine(5);
  EXPECT_EQ(editor.TopLine(), 1);
}

TEST_F(ScrollingTest, ShortScrollsMovePixelsLongOnesRepaint) {
  FillLines(100);
  host.ClearRecords();
  editor.WMVScroll(SB_LINEDOWN, 0);
  editor.WMVScroll(SB_LINEDOWN, 0);
  editor.WMVScroll(SB_LINEDOWN, 0);
  ASSERT_EQ(host.Scrolled.size(), 3u);
  EXPECT_EQ(host.Scrolled[0], (TPoint{0, -16}));
  EXPECT_EQ(editor.TopLine(), 4);
  EXPECT_EQ(host.UpdateCount, 3);  // vertical scroll messages repaint at once
  host.ClearRecords();
  editor.WMVScroll(SB_PAGEDOWN, 0);
  EXPECT_EQ(editor.TopLine(), 34);
  EXPECT_TRUE(host.Scrolled.empty());
  ASSERT_FALSE(host.Invalidated.empty());
  EXPECT_EQ(host.Invalidated.back(), (TRect{0, 0, 640, 480}));
}

struct ScrollCase {
  const char* name;
  int code;
  int position;
  bool byOneLess;
  int expectedTop;
};

class VerticalScrollCodeTest : public ScrollingTest,
                               public ::testing::WithParamInterface<ScrollCase> {};

// With a 30-line page, 50 becomes 20 or 80; eoScrollByOneLess cuts the step to 29, so one line of
// the old page stays in view at 79. A text this short needs no scaling, so a thumb position is the
// line itself: 120 gives 120, while 190 is clamped to 200 - 30 + 1 = 171.
TEST_P(VerticalScrollCodeTest, MovesTopLine) {
  const ScrollCase& c = GetParam();
  FillLines(200);
  SetOption(eoScrollByOneLess, c.byOneLess);
  editor.SetTopLine(50);
  editor.WMVScroll(c.code, c.position);
  EXPECT_EQ(editor.TopLine(), c.expectedTop);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, VerticalScrollCodeTest,
    ::testing::Values(ScrollCase{"LineUp", SB_LINEUP, 0, false, 49},
                      ScrollCase{"LineDown", SB_LINEDOWN, 0, false, 51},
                      ScrollCase{"PageUp", SB_PAGEUP, 0, false, 20},
                      ScrollCase{"PageDown", SB_PAGEDOWN, 0, false, 80},
                      ScrollCase{"PageDownByOneLess", SB_PAGEDOWN, 0, true, 79},
                      ScrollCase{"Thumb", SB_THUMBTRACK, 120, false, 120},
                      ScrollCase{"ThumbClamped", SB_THUMBPOSITION, 190, false, 171},
                      ScrollCase{"Top", SB_TOP, 0, false, 1},
                      ScrollCase{"Bottom", SB_BOTTOM, 0, false, 171},
                      ScrollCase{"EndScroll", SB_ENDSCROLL, 0, false, 50}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScrollingTest, HorizontalScrollCodes) {
  FillLines(5);
  const int page = editor.VisibleColumnCount();
  editor.WMHScroll(SB_PAGERIGHT, 0);
  EXPECT_EQ(editor.FirstVisibleColumn(), 1 + page);
  editor.WMHScroll(SB_LINELEFT, 0);
  EXPECT_EQ(editor.FirstVisibleColumn(), page);
  editor.WMHScroll(SB_THUMBTRACK, 300);
  EXPECT_EQ(editor.FirstVisibleColumn(), 300);
  editor.WMHScroll(SB_RIGHT, 0);  // MaxLeftChar, clamped to the last page
  EXPECT_EQ(editor.FirstVisibleColumn(), 1024 - page + 1);
  editor.WMHScroll(SB_LEFT, 0);
  EXPECT_EQ(editor.FirstVisibleColumn(), 1);
  SetOption(eoScrollPastEol, false);  // now only as far as the longest line
  editor.WMHScroll(SB_RIGHT, 0);
  EXPECT_EQ(editor.FirstVisibleColumn(), 1);
}

TEST_F(ScrollingTest, LongTextIsScaledIntoTheBar) {
  FillLines(40000);
  editor.SetTopLine(20000);
  editor.UpdateScrollBars();
  EXPECT_EQ(Vertical().Min, 0);
  EXPECT_EQ(Vertical().Max, 32767);
  EXPECT_EQ(Vertical().Page, 25);  // 30 * 32767 / 40000, rounded
  EXPECT_EQ(Vertical().Pos, 16384);
  editor.WMVScroll(SB_THUMBTRACK, 16384);
  EXPECT_EQ(editor.TopLine(), 20015);  // (40000 + 30 - 1) * 16384 / 32767, rounded
}

// A page of 30 over a maximum of 10 leaves nothing to scroll. DisableNoScroll has such a bar
// greyed but kept; eoHideShowScrollbars clears the flag, so the bar disappears instead.
TEST_F(ScrollingTest, ShortBarsAreDisabledOrHidden) {
  FillLines(10);
  editor.UpdateScrollBars();
  EXPECT_TRUE(Vertical().DisableNoScroll);
  EXPECT_EQ(Vertical().Max, 10);
  EXPECT_EQ(Vertical().Page, 30);
  SetOption(eoHideShowScrollbars, true);
  editor.UpdateScrollBars();
  EXPECT_FALSE(Vertical().DisableNoScroll);
  SetOption(eoScrollPastEol, false);
  editor.UpdateScrollBars();
  // A bar whose maximum equals its minimum still gets a range to hide itself by.
  EXPECT_EQ(Horizontal().Min, 1);
  EXPECT_EQ(Horizontal().Max, 7);  // "line 10"
}

TEST_F(ScrollingTest, DisabledArrowsFollowThePosition) {
  FillLines(100);
  SetOption(eoDisableScrollArrows, true);
  editor.UpdateScrollBars();
  EXPECT_EQ(host.Arrows[int(sbVertical)], ESB_DISABLE_LTUP);
  editor.SetTopLine(40);
  editor.UpdateScrollBars();
  EXPECT_EQ(host.Arrows[int(sbVertical)], ESB_ENABLE_BOTH);
  editor.SetTopLine(100);
  editor.UpdateScrollBars();
  EXPECT_EQ(editor.TopLine(), 71);
  EXPECT_EQ(host.Arrows[int(sbVertical)], ESB_DISABLE_RTDN);
  SetOption(eoDisableScrollArrows, false);
  editor.UpdateScrollBars();
  EXPECT_EQ(host.Arrows[int(sbVertical)], ESB_ENABLE_BOTH);
}

TEST_F(ScrollingTest, UpdatesInsideALockHappenOnceAtTheEnd) {
  FillLines(100);
  // Filling the text may have set the bar already, so the count starts again here.
  host.ScrollInfoSets[int(sbVertical)] = 0;
  // Under the lock both moves and the explicit UpdateScrollBars are held back. The unlock sends
  // one update with the final position 9; the intermediate 5 is not sent.
  editor.LockUpdates();
  editor.SetTopLine(5);
  editor.SetTopLine(9);
  editor.UpdateScrollBars();
  EXPECT_EQ(host.ScrollInfoSets[int(sbVertical)], 0);
  editor.UnlockUpdates();
  EXPECT_EQ(host.ScrollInfoSets[int(sbVertical)], 1);
  EXPECT_EQ(Vertical().Pos, 9);
}

// A notch is 120 units, and a negative delta scrolls down. Two turns of -40 make -80 and move
// nothing; the third completes the notch and moves 3 lines, from 50 to 53. Dropping or rounding a
// partial turn would lose that step.
TEST_F(ScrollingTest, WheelKeepsTheRemainder) {
  FillLines(200);
  editor.SetTopLine(50);
  editor.WMMouseWheel(-40, false, 3);
  editor.WMMouseWheel(-40, false, 3);
  EXPECT_EQ(editor.TopLine(), 50);
  editor.WMMouseWheel(-40, false, 3);
  EXPECT_EQ(editor.TopLine(), 53);
  editor.WMMouseWheel(240, false, 3);  // two notches towards the top
  EXPECT_EQ(editor.TopLine(), 47);
  // A line count of -1 asks for a page, so 47 + 30 = 77. Ctrl moves a page although the count is
  // 3, and eoHalfPageScroll cuts that page to 15 lines, from 47 to 32.
  editor.WMMouseWheel(-120, false, -1);  // a page a notch
  EXPECT_EQ(editor.TopLine(), 77);
  editor.WMMouseWheel(120, true, 3);  // Ctrl: a page
  EXPECT_EQ(editor.TopLine(), 47);
  SetOption(eoHalfPageScroll, true);
  editor.WMMouseWheel(120, true, 3);
  EXPECT_EQ(editor.TopLine(), 32);
}

TEST_F(ScrollingTest, ScrollHintShowsTheTopLineWhileDragging) {
  FillLines(100);
  editor.WMVScroll(SB_THUMBTRACK, 12);
  EXPECT_TRUE(host.HintVisible);
  EXPECT_EQ(host.HintText, "Top Line: 12");
  EXPECT_EQ(host.HintColor, clInfoBk);
  // "Top Line: 12" has 12 characters of 7 pixels, plus 4, so the hint is 88 wide. It ends 4 pixels
  // short of the client area's right edge, which is at 1000 + 640 on the screen.
  const int width = 12 * 7 + 4;
  EXPECT_EQ(host.HintRect, (TRect{1000 + 640 - width - 4, 510, 1000 + 640 - 4, 530}));
  // The new format shows with the next thumb message. Its second number is the top line plus the
  // 30 visible lines, so 12 gives 42.
  editor.SetScrollHintFormat(shfTopToBottom);
  editor.WMVScroll(SB_THUMBTRACK, 12);
  EXPECT_EQ(host.HintText, "12 - 42");
  editor.WMVScroll(SB_ENDSCROLL, 0);
  EXPECT_FALSE(host.HintVisible);
}

TEST_F(ScrollingTest, FollowingHintTracksTheThumb) {
  FillLines(100);
  SetOption(eoScrollHintFollows, true);
  host.ScrollInfo[int(sbVertical)].TrackPos = 50;  // the user drags the thumb
  editor.WMVScroll(SB_THUMBTRACK, 50);
  // 17 + (480 - 34) * 50 / 100 + 20 / 2
  EXPECT_EQ(host.HintRect.Top, 500 + 17 + 223 + 10);
}

TEST_F(ScrollingTest, NoHintWithoutTheOption) {
  FillLines(100);
  SetOption(eoShowScrollHint, false);
  editor.WMVScroll(SB_THUMBTRACK, 12);
  EXPECT_FALSE(host.HintVisible);
}

TEST_F(ScrollingTest, JumpingToACaretWithAndWithoutForceToMiddle) {
  FillLines(1000);
  editor.PlaceCaret({1, 500}, false);
  editor.EnsureCaretVisible(true);
  EXPECT_EQ(editor.TopLine(), 486);
  editor.SetTopLine(1);
  editor.EnsureCaretVisible(false);
  EXPECT_EQ(editor.TopLine(), 471);
}

// The caret may stand in the partly visible cell after the last whole column, but where the
// whole cells reach the window's edge there is no such cell, and moving there scrolls.
TEST_F(ScrollingTest, CaretPastTheLastWholeColumnScrollsUnlessAPartCellShowsIt) {
  // Gutter and margin take 32 pixels. A width of 640 leaves 608, exactly 76 cells, so column 77
  // has no cell and the view moves to column 2. With 644 there are 4 pixels over, half a cell for
  // column 77, and the view stays. With 648 exactly 77 cells fit, so column 78 scrolls again.
  const struct {
    int ClientWidth;  // 30-pixel gutter, 2-pixel margin, 8-pixel cells
    int VisibleColumnCount;
    int FirstVisibleColumn;
  } cases[] = {{640, 76, 2}, {644, 76, 1}, {648, 77, 2}};
  for (const auto& c : cases) {
    host.SetClientSize(c.ClientWidth, 480);
    editor.Resized();
    SetLines({std::string(200, 'x').c_str()});
    editor.SetCaretPos({70, 1});
    editor.SetFirstVisibleColumn(1);
    ASSERT_EQ(editor.VisibleColumnCount(), c.VisibleColumnCount);
    const int target = 1 + editor.VisibleColumnCount();
    while (editor.CaretPos().Char < target) editor.ProcessCommand(ecRight, '\0', nullptr);
    EXPECT_EQ(editor.FirstVisibleColumn(), c.FirstVisibleColumn) << c.ClientWidth;
    // However it gets there: an undo that puts the caret back in that column too.
    editor.ProcessCommand(ecChar, 'a', nullptr);
    // Typing moved the caret on and may have scrolled, so the view is put back to column 1. A
    // scroll found afterwards then comes from the undo.
    editor.SetFirstVisibleColumn(1);
    editor.ProcessCommand(ecUndo, '\0', nullptr);
    EXPECT_EQ(editor.CaretPos().Char, target);
    EXPECT_EQ(editor.FirstVisibleColumn(), c.FirstVisibleColumn) << c.ClientWidth;
  }
}

// A change of the line store collects what it invalidates and sends it at its end. A scroll
// in between (a paste at the bottom brings its end into view) moves those lines' pixels, and
// the collected rectangle moves with them.
TEST_F(ScrollingTest, LinesInvalidatedBeforeAScrollArePaintedWhereTheyNowAre) {
  FillLines(30);
  editor.ProcessCommand(ecSelDown, '\0', nullptr);
  editor.ProcessCommand(ecCopy, '\0', nullptr);
  editor.ProcessCommand(ecEditorBottom, '\0', nullptr);
  editor.ProcessCommand(ecLineBreak, '\0', nullptr);
  ASSERT_EQ(editor.TopLine(), 2);
  host.ClearRecords();
  editor.ProcessCommand(ecPaste, '\0', nullptr);
  ASSERT_EQ(editor.Lines()[30], "line 1");
  ASSERT_EQ(editor.TopLine(), 3);
  ASSERT_EQ(host.Scrolled, (std::vector<TPoint>{{0, -16}}));
  const int top = (31 - editor.TopLine()) * 16;  // the pasted line's row now
  bool painted = false;
  for (const TRect& r : host.Invalidated) painted |= r.Top <= top && r.Bottom >= top + 16;
  EXPECT_TRUE(painted);
}

}  // namespace
}  // namespace vel::test
