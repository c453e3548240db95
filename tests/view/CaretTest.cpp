// The caret's shapes and placement, show and hide, focus changes, the mouse cursor and
// composed input, seen through the headless window host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorFixture.h"
#include "platform/headless/RecordingCanvas.h"
#include "editor/VelEditKeyCmds.h"

namespace vel::test {
namespace {

// Opens the caret's show and hide to the tests.
class CaretEdit : public TVelEdit {
 public:
  using TCustomVelEdit::HideCaretIfShown;
  using TCustomVelEdit::ShowCaretIfAllowed;
};

// Host and editor are built here directly, because the editor has to be a CaretEdit with show and
// hide opened. Tests change the editor and then compare what the host was told with what the
// editor's state flags say.
class CaretTest : public ::testing::Test {
 protected:
  // 640 x 480 with cells of 8 x 16 pixels; the text starts at x = 32 (30-pixel gutter + 2).
  CaretTest() : host(640, 480) { editor.SetHost(&host); }
  // The editor is detached while both objects are still whole; after this body the members go in
  // reverse order, the editor before the host.
  ~CaretTest() override { editor.SetHost(nullptr); }

  void SetLineCount(int n) {
    editor.Lines().BeginUpdate();
    editor.Lines().Clear();
    for (int i = 0; i < n; ++i) editor.Lines().Add("line " + std::to_string(i + 1));
    editor.Lines().EndUpdate();
  }
  // The host's focus state is set before the handler runs, since the handler may ask for it.
  // Unfocus keeps the same order.
  void Focus() {
    host.SetFocused(true);
    editor.WMSetFocus();
  }
  // The qualified name is needed: inside the class, plain SetOption would find this member and not
  // the helper of the namespace.
  void SetOption(TVelEditorOption option, bool on) { test::SetOption(editor, option, on); }
  void Unfocus() {
    host.SetFocused(false);
    editor.WMKillFocus();
  }
  // This is the editor's own record of the caret. Host.CaretVisible is what really happened, and
  // the two are compared, above all when host calls fail.
  bool CaretFlag() const { return (editor.StateFlags() & sfCaretVisible) != 0; }
  // Commands the owner saw, as "before:number" and "after:number".
  void RecordCommands() {
    editor.OnProcessCommand = [this](TCustomVelEdit&, TVelEditorCommand& c, char& ch, void* d) {
      // The suffixes appear when a command brings a character or data, so a bare "before:700" also
      // proves that it brought neither.
      Commands.push_back("before:" + std::to_string(c) + (ch ? "+ch" : "") + (d ? "+data" : ""));
    };
    editor.OnCommandProcessed = [this](TCustomVelEdit&, TVelEditorCommand& c, char&, void*) {
      Commands.push_back("after:" + std::to_string(c));
    };
  }
  // Counts just rectangles equal to the whole client area; repaints of single lines do not show
  // here.
  int FullInvalidations() const {
    int n = 0;
    for (const TRect& r : host.Invalidated) n += r == TRect{0, 0, 640, 480};
    return n;
  }

  HeadlessWindowHost host;
  CaretEdit editor;
  std::vector<std::string> Commands;
};

// ---- Shapes ----

struct ShapeCase {
  // Offset is measured from the top left corner of the caret's cell.
  const char* Name;
  TVelEditCaretType Type;
  TSize Size;
  TPoint Offset;
};

class CaretShapeTest : public CaretTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(CaretShapeTest, SizeAndPlaceInBothModes) {
  const ShapeCase& c = GetParam();
  ASSERT_EQ(editor.CharWidth(), 8);
  ASSERT_EQ(editor.LineHeight(), 16);
  SetLineCount(3);
  editor.SetCaretPos({3, 2});  // cell at (48, 16)
  for (bool insert : {true, false}) {
    SCOPED_TRACE(insert ? "insert mode" : "overwrite mode");
    // The other mode's shape is a different one, so a wrong pick shows.
    editor.SetInsertCaret(insert ? c.Type : ctBlock);
    editor.SetOverwriteCaret(insert ? ctBlock : c.Type);
    // When the block itself is under test, the other mode needs a different shape, so both
    // settings are made again with the horizontal line as the contrast.
    if (c.Type == ctBlock) {
      editor.SetInsertCaret(insert ? ctBlock : ctHorizontalLine);
      editor.SetOverwriteCaret(insert ? ctHorizontalLine : ctBlock);
    }
    editor.SetInsertMode(insert);
    // Dropping and regaining focus destroys the caret and creates it anew, so the size read below
    // comes from a creation in the mode just set.
    host.SetFocused(false);
    editor.WMKillFocus();
    Focus();
    EXPECT_EQ(host.CaretSize, c.Size);
    EXPECT_EQ(editor.CaretOffset(), c.Offset);
    // The caret sits one pixel below its offset in the row. For the vertical line that gives 48 -
    // 1 = 47 and 16 + 0 + 1 = 17, for the half block 48 and 16 + 7 + 1 = 24.
    EXPECT_EQ(host.CaretPos, (TPoint{48 + c.Offset.X, 16 + c.Offset.Y + 1}));
    EXPECT_EQ(host.CompositionPos, host.CaretPos);
    EXPECT_TRUE(host.CaretVisible);
    EXPECT_TRUE(CaretFlag());
  }
}

// The half block is half of the 14-pixel height and starts 7 pixels down. A value outside the
// enumeration must fall back to the vertical line's size and offset.
INSTANTIATE_TEST_SUITE_P(
    Shapes, CaretShapeTest,
    ::testing::Values(ShapeCase{"vertical_line", ctVerticalLine, {2, 14}, {-1, 0}},
                      ShapeCase{"horizontal_line", ctHorizontalLine, {8, 2}, {0, 14}},
                      ShapeCase{"half_block", ctHalfBlock, {8, 7}, {0, 7}},
                      ShapeCase{"block", ctBlock, {8, 14}, {0, 0}},
                      ShapeCase{"outside_the_enumeration", TVelEditCaretType(9), {2, 14}, {-1, 0}}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.Name); });

TEST_F(CaretTest, ToggledModeSwitchesShapeAtOnceAndReportsIt) {
  std::vector<TVelStatusChanges> reports;
  editor.OnStatusChange = [&](TCustomVelEdit&, TVelStatusChanges changes) {
    reports.push_back(changes);
  };
  Focus();
  // Gaining focus may report changes and does create a caret; both records are emptied so that the
  // switch alone is seen.
  reports.clear();
  host.CaretCalls.clear();
  editor.SetInsertMode(false);
  // The order counts: a new caret is created, placed and then shown, so it does not appear at an
  // old position. The block stands at the cell's left edge, x = 32, while the vertical line
  // further down stands at 31.
  EXPECT_EQ(host.CaretCalls,
            (std::vector<std::string>{"create 8x14", "pos 32,1", "show"}));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].Contains(scInsertMode));
  host.CaretCalls.clear();
  editor.SetInsertMode(false);  // no change, no new caret
  EXPECT_TRUE(host.CaretCalls.empty());
  editor.SetInsertMode(true);
  EXPECT_EQ(host.CaretCalls,
            (std::vector<std::string>{"create 2x14", "pos 31,1", "show"}));
}

TEST_F(CaretTest, ShapeChangesWhileUnfocusedMakeNoPlatformCaret) {
  // The editor has not been focused yet, and a caret may exist just while it has the focus.
  editor.SetInsertMode(false);
  editor.SetOverwriteCaret(ctHalfBlock);
  EXPECT_TRUE(host.CaretCalls.empty());
  EXPECT_EQ(editor.CaretOffset(), (TPoint{0, 7}));  // still worked out for the next focus
}

// ---- Show and hide ----

TEST_F(CaretTest, ShowAndHideDoNotNest) {
  Focus();
  ASSERT_TRUE(CaretFlag());
  host.CaretCalls.clear();
  // The flag already says shown, so neither call may reach the host. On Windows hides are counted,
  // and a repeated one would need as many shows to undo it.
  editor.ShowCaretIfAllowed();
  editor.ShowCaretIfAllowed();
  EXPECT_TRUE(host.CaretCalls.empty());  // already shown
  editor.HideCaretIfShown();
  EXPECT_FALSE(host.CaretVisible);
  EXPECT_FALSE(CaretFlag());
  editor.HideCaretIfShown();
  EXPECT_EQ(host.CaretCalls, (std::vector<std::string>{"hide"}));
  editor.ShowCaretIfAllowed();
  EXPECT_TRUE(host.CaretVisible);
  EXPECT_TRUE(CaretFlag());
}

TEST_F(CaretTest, FailedShowOrHideKeepsTheFlagSoTheNextCallRetries) {
  Focus();
  // A failed call must leave the flag as it was. Were it cleared here, the next hide would think
  // its work done and the caret would stay on screen; the failed show below is the same case the
  // other way round.
  host.CaretCallsFail = true;
  editor.HideCaretIfShown();
  EXPECT_TRUE(CaretFlag());
  host.CaretCallsFail = false;
  editor.HideCaretIfShown();
  EXPECT_FALSE(CaretFlag());
  host.CaretCallsFail = true;
  editor.ShowCaretIfAllowed();
  EXPECT_FALSE(CaretFlag());
  host.CaretCallsFail = false;
  editor.ShowCaretIfAllowed();
  EXPECT_TRUE(CaretFlag());
  EXPECT_TRUE(host.CaretVisible);
}

TEST_F(CaretTest, NoCaretOptionKeepsItHiddenButTheCompositionWindowFollows) {
  SetLineCount(5);
  SetOption(eoNoCaret, true);
  Focus();
  editor.SetCaretPos({4, 3});
  editor.ShowCaretIfAllowed();
  EXPECT_FALSE(host.CaretVisible);
  EXPECT_FALSE(CaretFlag());
  // Looking through every call is stricter than the final state, since a caret shown briefly and
  // hidden again would also fail.
  for (const std::string& call : host.CaretCalls) EXPECT_NE(call, "show");
  EXPECT_EQ(host.CompositionPos, (TPoint{31 + 3 * 8, 2 * 16 + 1}));
  EXPECT_EQ(host.CaretPos, host.CompositionPos);
}

TEST_F(CaretTest, CaretOutsideTheTextAreaIsHiddenButStillMoved) {
  SetLineCount(100);
  Focus();
  struct Case {
    const char* Name;
    int TopLine, FirstColumn;
    TPoint Pos;
    bool Visible;
  };
  SetOption(eoScrollPastEol, true);
  const Case cases[] = {
      {"line scrolled up out of view", 5, 1, {31, -4 * 16 + 1}, false},
      {"scrolled back", 1, 1, {31, 1}, true},
      {"column scrolled left into the gutter", 1, 3, {31 - 16, 1}, false},
      {"scrolled back right", 1, 1, {31, 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    editor.SetTopLine(c.TopLine);
    editor.SetFirstVisibleColumn(c.FirstColumn);
    editor.UpdateCaret();  // painting ends with this
    // The position is passed on even while the caret is hidden, because the composition window
    // follows it.
    EXPECT_EQ(host.CaretPos, c.Pos);
    EXPECT_EQ(host.CompositionPos, c.Pos);
    EXPECT_EQ(host.CaretVisible, c.Visible);
    EXPECT_EQ(CaretFlag(), c.Visible);
  }
  // Past the bottom of the client area.
  editor.SetCaretPos({1, 31});
  editor.SetTopLine(1);
  editor.UpdateCaret();
  EXPECT_EQ(host.CaretPos, (TPoint{31, 30 * 16 + 1}));
  EXPECT_FALSE(host.CaretVisible);
}

TEST_F(CaretTest, UpdateWhileLockedOrUnfocusedOnlyMarksItPending) {
  editor.UpdateCaret();
  // The request is kept as a flag and the host hears nothing, so its composition position is still
  // the initial {-1, -1}.
  EXPECT_NE(editor.StateFlags() & sfCaretChanged, 0);
  EXPECT_TRUE(host.CaretCalls.empty());
  EXPECT_EQ(host.CompositionPos, (TPoint{-1, -1}));

  Focus();
  editor.LockUpdates();
  host.CaretCalls.clear();
  editor.UpdateCaret();
  EXPECT_TRUE(host.CaretCalls.empty());
  EXPECT_NE(editor.StateFlags() & sfCaretChanged, 0);
  editor.UnlockUpdates();  // the pending update runs now
  EXPECT_EQ(editor.StateFlags() & sfCaretChanged, 0);
  // The delayed update just moves the caret: it exists and is shown already, so neither "create"
  // nor "show" may appear.
  EXPECT_EQ(host.CaretCalls, (std::vector<std::string>{"pos 31,1"}));
}

// ---- Focus ----

TEST_F(CaretTest, FocusGainAndLossRunTheirCommandsAndOwnTheCaret) {
  RecordCommands();
  Focus();
  // Gaining focus runs command 700 and losing it runs 701, both through the ordinary command path,
  // so the owner sees them before and after.
  EXPECT_EQ(Commands, (std::vector<std::string>{"before:700", "after:700"}));
  EXPECT_TRUE(host.CaretExists);
  EXPECT_TRUE(host.CaretVisible);
  Commands.clear();
  Unfocus();
  EXPECT_EQ(Commands, (std::vector<std::string>{"before:701", "after:701"}));
  EXPECT_FALSE(host.CaretExists);
  EXPECT_FALSE(CaretFlag());
  // The caret is hidden first and destroyed last. The flag has to be cleared as well, or the next
  // gain of focus would take the new caret for a shown one.
  EXPECT_EQ(host.CaretCalls.back(), "destroy");
  EXPECT_EQ(host.CaretCalls[host.CaretCalls.size() - 2], "hide");
}

TEST_F(CaretTest, FocusTakenBackDuringTheLossKeepsTheCaret) {
  Focus();
  editor.OnCommandProcessed = [this](TCustomVelEdit&, TVelEditorCommand& c, char&, void*) {
    // The handler runs inside WMKillFocus, after command 701. The loss must therefore be judged by
    // the host's focus after the command, or the editor would hold the focus without a caret.
    if (c == 701) host.SetFocused(true);
  };
  host.CaretCalls.clear();
  Unfocus();
  EXPECT_TRUE(host.CaretCalls.empty());
  EXPECT_TRUE(host.CaretExists);
  EXPECT_TRUE(CaretFlag());
}

TEST_F(CaretTest, HideSelectionRepaintsOnFocusChangesOnlyWithASelection) {
  SetLineCount(3);
  struct Case {
    const char* Name;
    bool HideSelection, Selected;
    int Repaints;
  };
  const Case cases[] = {{"hidden selection", true, true, 1},
                        {"no selection", true, false, 0},
                        {"selection always shown", false, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    editor.SetHideSelection(c.HideSelection);
    // An unselected case puts both ends of the selection on {1, 1}, which is an empty one.
    editor.PlaceCaretAndSelection({1, 1}, {1, 1}, c.Selected ? TextPoint{4, 2} : TextPoint{1, 1});
    // Setting the option and the selection can invalidate too; those records are dropped so that
    // just the focus change is counted.
    host.ClearRecords();
    Focus();
    EXPECT_EQ(FullInvalidations(), c.Repaints) << "focus gained";
    host.ClearRecords();
    Unfocus();
    EXPECT_EQ(FullInvalidations(), c.Repaints) << "focus lost";
  }
}

// ---- Mouse cursor ----

TEST_F(CaretTest, CursorOverGutterSelectionAndText) {
  SetLineCount(3);  // "line 1" ...
  // A number unlike the other cursors in the table, so a hit on the gutter cannot be mistaken for
  // anything else.
  editor.Gutter().SetCursor(-21);
  editor.PlaceCaretAndSelection({1, 2}, {2, 2}, {5, 2});  // "ine" of line 2 selected
  struct Case {
    const char* Name;
    bool DragDrop;
    int X, Y;
    int Cursor;
  };
  // Column c of a line starts at x = 32 + (c - 1) * 8; line 2 covers y 16..31.
  const Case cases[] = {
      {"gutter", true, 29, 20, -21},
      {"gutter without drag and drop", false, 0, 0, -21},
      {"selected text", true, 32 + 8 + 1, 20, crDefault},
      {"last selected character", true, 32 + 3 * 8 + 7, 31, crDefault},
      {"just after the selection", true, 32 + 4 * 8, 20, crIBeam},
      {"same column on another line", true, 32 + 8 + 1, 36, crIBeam},
      {"selected text without drag and drop", false, 32 + 8 + 1, 20, crIBeam},
      {"margin left of the text", true, 30, 20, crIBeam},
  };
  // Columns 2 to 4 are selected and the end column 5 is not part of it, so the selected cells
  // cover x 40 to 63: 63 still gives the default cursor and 64 the I-beam. The gutter ends at x =
  // 29, and its cursor does not depend on drag and drop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetOption(eoDragDropEditing, c.DragDrop);
    host.Cursors.clear();
    editor.WMSetCursor(c.X, c.Y);
    // Comparing the whole list also proves that the cursor is set exactly once per message.
    EXPECT_EQ(host.Cursors, std::vector<int>{c.Cursor});
  }
}

TEST_F(CaretTest, CursorFollowsScrollingAndTheControlsCursor) {
  SetLineCount(100);
  SetOption(eoDragDropEditing, true);
  SetOption(eoScrollPastEol, true);
  editor.PlaceCaretAndSelection({3, 12}, {3, 12}, {5, 12});
  editor.SetTopLine(11);
  editor.SetFirstVisibleColumn(3);
  ASSERT_EQ(editor.TopLine(), 11);
  ASSERT_EQ(editor.FirstVisibleColumn(), 3);
  host.Cursors.clear();
  editor.WMSetCursor(32 + 1, 16 + 1);  // first visible cell of the second visible line
  editor.SetCursor(-3);
  // With column 3 leftmost, x = 48 is column 5, the selection's open end. The control's own
  // cursor, -3, takes the I-beam's place there.
  editor.WMSetCursor(32 + 2 * 8, 16 + 1);  // just past the selection
  EXPECT_EQ(host.Cursors, (std::vector<int>{crDefault, -3}));
}

// ---- Composed input ----

TEST_F(CaretTest, ComposedStringGoesInOnceAndItsCharacterMessagesAreDropped) {
  SetLineCount(1);
  std::vector<std::string> seen;
  // Commands are written down as number, data and character. Setting the command to ecNone stops
  // it, so the text stays as it was.
  editor.OnProcessCommand = [&](TCustomVelEdit&, TVelEditorCommand& c, char& ch, void* data) {
    std::string entry = std::to_string(c);
    if (data) entry += ":" + std::string(static_cast<const char*>(data));
    if (ch) entry += "+" + std::string(1, ch);
    seen.push_back(entry);
    c = ecNone;  // only the commands are looked at here
  };
  // The four bytes are é in two, t, and a lead byte without its second half. The pending count is
  // in bytes, and the incomplete character must be passed on unchanged.
  editor.WMImeComposition("\xC3\xA9t\xC3");
  EXPECT_EQ(editor.PendingCompositionChars(), 4);
  // The platform sends the composed text a second time as character messages. Each one uses up one
  // of the four pending bytes, so none becomes a command and the x that follows is typed normally.
  for (char ch : std::string("\xC3\xA9t\xC3")) {
    char key = ch;
    editor.KeyPress(key);
  }
  char next = 'x';
  editor.KeyPress(next);
  EXPECT_EQ(seen, (std::vector<std::string>{std::to_string(ecImeStr) + ":\xC3\xA9t\xC3",
                                            std::to_string(ecChar) + "+x"}));
  EXPECT_EQ(editor.PendingCompositionChars(), 0);
}

TEST_F(CaretTest, ComposedStringIsZeroTerminatedAtItsLength) {
  std::string received;
  editor.OnProcessCommand = [&](TCustomVelEdit&, TVelEditorCommand& c, char&, void* data) {
    // The data is read as a zero-terminated string and copied at once, while the handler is still
    // running.
    if (c == ecImeStr) received = static_cast<const char*>(data);
    c = ecNone;
  };
  const std::string source = "abcdef";
  // The view covers three of the six characters and is followed by "d", not by a zero, so handing
  // its pointer on as it is would give "abcdef".
  editor.WMImeComposition(std::string_view(source).substr(0, 3));
  EXPECT_EQ(received, "abc");
}

TEST_F(CaretTest, OpenedInputMethodGetsTheEditorsFont) {
  TFont font;
  font.SetName("Courier New");
  font.SetSize(14);
  editor.SetFont(font);
  editor.WMImeNotifyOpenStatus();
  ASSERT_EQ(host.CompositionFontSets, 1);
  // The expected height is taken from the font the editor holds, so the test does not depend on
  // how a size in points turns into pixels.
  const TLogFont expected = editor.Font().LogFont();
  EXPECT_EQ(host.CompositionFont.lfHeight, expected.lfHeight);
  EXPECT_STREQ(host.CompositionFont.lfFaceName, "Courier New");
}

}  // namespace
}  // namespace vel::test

namespace vel::test {
namespace {

// The owner's transient marks are drawn with the caret out of the way, on the paint's canvas.
class TransientPaintTest : public EditorFixture {};

TEST_F(TransientPaintTest, AfterAPaintTheHandlerGetsTheCanvasWithoutTheCaret) {
  SetLines({"select 1"});
  // Focus makes the caret visible beforehand; without it "caret hidden" would hold anyway and
  // prove nothing.
  host.SetFocused(true);
  editor.WMSetFocus();
  RecordingCanvas canvas;
  std::vector<std::string> seen;
  editor.OnPaint = [&](TCustomVelEdit&, ICanvas& c) {
    seen.push_back(&c == &canvas ? "paint on the canvas" : "paint elsewhere");
  };
  // The canvas comes as a pointer because it may be null, as it is for a caret move, so handlers
  // have to check it before drawing.
  editor.OnPaintTransient = [&](TCustomVelEdit&, ICanvas* c, TTransientType type) {
    seen.push_back(std::string(type == ttAfterPaint ? "after" : "before") +
                   (c == &canvas ? " on the canvas" : c ? " elsewhere" : " without a canvas") +
                   (host.CaretVisible ? ", caret shown" : ", caret hidden"));
  };
  editor.Paint(canvas, {0, 0, 640, 480});
  // The owner's OnPaint comes first and the transient marks last, so they lie on top of
  // everything. A paint makes no "before" call.
  EXPECT_EQ(seen, (std::vector<std::string>{"paint on the canvas",
                                            "after on the canvas, caret hidden"}));
  EXPECT_EQ(canvas.State().BrushColor, ColorToRGB(editor.Color()));
  seen.clear();
  editor.SetCaretPos({3, 1});  // a caret move reports before and after, with no canvas
  EXPECT_EQ(seen, (std::vector<std::string>{"before without a canvas, caret hidden",
                                            "after without a canvas, caret hidden"}));
}

}  // namespace
}  // namespace vel::test
