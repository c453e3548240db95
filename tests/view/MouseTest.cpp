// Mouse gestures as data: presses, moves and releases at text cells, with the caret and the
// selection they leave drawn in the text; word selection; drag scrolling; drops of text.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "editor/CaretPicture.h"
#include "highlight/VelHighlighterSQL.h"
#include "text/CodePage.h"

namespace vel::test {
namespace {

// Run turns each value into calls on the editor. DoubleClick is a whole gesture that ends with the
// button up, while TripleClick leaves the third press open, so the steps after it have to bring
// the Release.
enum class Act { Press, Move, Release, DoubleClick, TripleClick, RightPress, RightRelease };

// One step of a gesture at a text position (column, line); the pixel is the cell's left edge.
struct Step {
  Act act;
  TextPoint at;
  // Holds modifier keys only: Run adds ssLeft or ssRight to presses and moves itself, and passes
  // this value alone on a release, when the button is no longer down. DoubleClick and TripleClick
  // ignore it.
  TShiftState shift = 0;
};

// Column first, then line, both counted from 1: Press(2, 2) on "abcd\nef" aims between e and f.
Step Press(int c, int l, TShiftState s = 0) { return {Act::Press, {c, l}, s}; }
Step Move(int c, int l, TShiftState s = 0) { return {Act::Move, {c, l}, s}; }
Step Release(int c, int l, TShiftState s = 0) { return {Act::Release, {c, l}, s}; }
Step DoubleClick(int c, int l) { return {Act::DoubleClick, {c, l}, 0}; }
// A double click and a third press, held.
Step TripleClick(int c, int l) { return {Act::TripleClick, {c, l}, 0}; }

// A step names a text position, and PixelOf and Run make the mouse events for it. The pixel is
// worked out when the step runs, so it takes in any scrolling done by the steps before.
class MouseFixture : public EditorFixture {
 protected:
  // One pixel right of the cell's left edge and half a line down: the point lies inside the cell,
  // so rounding to the nearer border or row cannot shift it to a neighbour.
  TPoint PixelOf(TextPoint p) const {
    const TPoint at = editor.TextPointToPixel(p);
    return {at.X + 1, at.Y + editor.LineHeight() / 2};
  }
  void Run(const Step& step) {
    const TPoint at = PixelOf(step.at);
    // The host's idea of the cursor is kept equal to the event's point, so code that asks the host
    // gets the same position as code that reads the event.
    host.Cursor = at;
    switch (step.act) {
      case Act::Press: editor.MouseDown(mbLeft, step.shift | ssLeft, at.X, at.Y); break;
      case Act::Move: editor.MouseMove(step.shift | ssLeft, at.X, at.Y); break;
      case Act::Release: editor.MouseUp(mbLeft, step.shift, at.X, at.Y); break;
      case Act::DoubleClick:
        // A double click is played in full: press, release, a second press flagged ssDouble, the
        // DblClick call, and the last release. Leaving out the first release would make the second
        // press arrive with the button already down.
        editor.MouseDown(mbLeft, ssLeft, at.X, at.Y);
        editor.MouseUp(mbLeft, 0, at.X, at.Y);
        editor.MouseDown(mbLeft, ssLeft | ssDouble, at.X, at.Y);
        editor.DblClick();
        editor.MouseUp(mbLeft, 0, at.X, at.Y);
        break;
      case Act::TripleClick:
        // The first two clicks are played complete with their releases, and the third press is the
        // TripleClick call alone. No MouseUp follows here, which lets a row go on to drag by whole
        // lines.
        Run(DoubleClick(step.at.Char, step.at.Line));
        editor.TripleClick(at.X, at.Y);
        break;
      case Act::RightPress: editor.MouseDown(mbRight, step.shift | ssRight, at.X, at.Y); break;
      case Act::RightRelease: editor.MouseUp(mbRight, step.shift, at.X, at.Y); break;
    }
  }
  // In a single-byte code page one byte is one column, so the columns in the steps can be counted
  // off the pictures. A test for another code page opens its own scope inside this one.
  TCodePageScope codePage{TCodePage::SingleByte()};
};

// In the pictures | is the caret, brackets hold the selection and \n parts the lines. A ~ is a
// column past the line's end: "ab~~|" is the caret in column 5 of a two-character line. The caret
// stands at the end where the selection was left, so "[|" marks one made backwards.
struct GestureCase {
  const char* name;
  const char* before;
  std::vector<Step> steps;
  const char* after;
};

class GestureTest : public MouseFixture, public ::testing::WithParamInterface<GestureCase> {};

TEST_P(GestureTest, LeavesCaretAndSelection) {
  const GestureCase& c = GetParam();
  SetCaretPicture(editor, c.before);
  for (const Step& step : c.steps) Run(step);
  EXPECT_EQ(CaretPictureOf(editor), c.after);
  // A finished gesture must have given up the mouse capture, so the steps of a row have to end
  // with the button up.
  EXPECT_FALSE(host.Captured);
}

const GestureCase kGestures[] = {
    {"ClickPlacesTheCaret", "ab|cd\nef", {Press(2, 2), Release(2, 2)}, "abcd\ne|f"},
    {"ClickCollapsesASelection", "[ab]|cd", {Press(4, 1), Release(4, 1)}, "abc|d"},
    {"ShiftClickExtendsFromTheAnchor", "ab|cd\nef", {Press(2, 2, ssShift), Release(2, 2)},
     "ab[cd\ne]|f"},
    {"ShiftClickKeepsTheOldAnchor", "a[bc]|d\nef", {Press(1, 2, ssShift), Release(1, 2)},
     "a[bcd\n]|ef"},
    {"DragSelects", "abcd\nef", {Press(2, 1), Move(3, 1), Move(2, 2), Release(2, 2)},
     "a[bcd\ne]|f"},
    {"DragBackwards", "abcd\nef", {Press(2, 2), Move(2, 1), Release(2, 1)}, "a[|bcd\ne]f"},
    {"PressInSelectionThenReleaseIsAClick", "a[bcd]|e", {Press(3, 1), Release(3, 1)}, "ab|cde"},
    {"PressInSelectionAndSmallMoveStaysAClick", "a[bcd]|e",
     {Press(3, 1), Move(3, 1), Release(4, 1)}, "abc|de"},
    {"ClickPastTheLineEndOnlyMovesTheCaret", "ab|", {Press(5, 1), Release(5, 1)}, "ab~~|"},
    {"DoubleClickSelectsTheWord", "select ename from emp", {DoubleClick(9, 1)},
     "select [ename]| from emp"},
    {"DoubleClickOnTheBlankAfterAWord", "ab cd", {DoubleClick(3, 1)}, "[ab]| cd"},
    {"DoubleClickPastTheEndMovesTheCaretToIt", "ab", {DoubleClick(6, 1)}, "ab|"},
    {"DoubleClickOnASymbolSelectsNothing", "a := b", {DoubleClick(3, 1)}, "a |:= b"},
    {"TripleClickSelectsTheLineAndItsBreak", "ab\ncd|e\nf", {TripleClick(2, 2), Release(2, 2)},
     "ab\n[cde\n]|f"},
    {"TripleClickOnTheLastLineSelectsToItsEnd", "ab\nc|d", {TripleClick(1, 2), Release(1, 2)},
     "ab\n[cd]|"},
    {"DragAfterATripleClickExtendsByLines", "a\nbb\nc\nd",
     {TripleClick(2, 2), Move(1, 3), Move(1, 4), Move(1, 3), Release(1, 3)}, "a\n[bb\nc\n]|d"},
    {"DragUpAfterATripleClickKeepsTheClickedLine", "a\nb\nc\nd",
     {TripleClick(1, 3), Move(1, 1), Release(1, 1)}, "[|a\nb\nc\n]d"},
    {"DragAfterTheTripleClickIsOverIsByCharacters", "ab\nb",
     {TripleClick(1, 1), Release(1, 1), Press(1, 2), Move(2, 1), Release(2, 1)}, "a[|b\n]b"},
};

// The row's name becomes part of the test's name, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, GestureTest, ::testing::ValuesIn(kGestures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MouseFixture, AltClickSwitchesToColumnModeWhenAsked) {
  SetCaretPicture(editor, "abc\ndef");
  SetOption(eoAltSetsColumnMode, true);
  Run(Press(2, 1, ssAlt));
  Run(Move(3, 2, ssAlt));
  Run(Release(3, 2));
  EXPECT_EQ(editor.SelectionMode(), smColumn);
  EXPECT_EQ(editor.SelectedText(), "b\r\ne");
  // A press without Alt takes the mode from smColumn back to smNormal. This has to come before the
  // line mode check, which starts from a mode set by hand.
  Run(Press(1, 1));
  Run(Release(1, 1));
  EXPECT_EQ(editor.SelectionMode(), smNormal);
  // Line mode stays what it is.
  editor.SetSelectionMode(smLine);
  Run(Press(1, 1, ssAlt));
  EXPECT_EQ(editor.SelectionMode(), smLine);
  // Without the option Alt changes nothing.
  SetOption(eoAltSetsColumnMode, false);
  editor.SetSelectionMode(smNormal);
  Run(Press(1, 1, ssAlt));
  EXPECT_EQ(editor.SelectionMode(), smNormal);
}

TEST_F(MouseFixture, RightButtonMovesTheCaretOnlyWhenAsked) {
  SetCaretPicture(editor, "a[bc]|de");
  // Column 5 lies outside the selected columns 2 and 3, and still nothing moves, because the
  // option is off.
  Run({Act::RightPress, {5, 1}});
  Run({Act::RightRelease, {5, 1}});
  EXPECT_EQ(CaretPictureOf(editor), "a[bc]|de");
  SetOption(eoRightMouseMovesCursor, true);
  Run({Act::RightPress, {3, 1}});  // inside the selection: it stays
  EXPECT_EQ(CaretPictureOf(editor), "a[bc]|de");
  Run({Act::RightRelease, {3, 1}});
  Run({Act::RightPress, {5, 1}});  // outside: it goes, and the caret follows the click
  Run({Act::RightRelease, {5, 1}});
  EXPECT_EQ(CaretPictureOf(editor), "abcd|e");
}

TEST_F(MouseFixture, RightReleaseWithAPopupMenuShowsIt) {
  struct Menu : TPopupMenu {
    void Popup(int, int) override { ++shown; }
    int shown = 0;
  } menu;
  // The menu is a local while the editor belongs to the fixture, so the pointer has to be taken
  // back before the test ends, or the editor would keep the address of a dead object.
  editor.SetPopupMenu(&menu);
  SetCaretPicture(editor, "a[bc]|de");
  Run({Act::RightPress, {5, 1}});
  Run({Act::RightRelease, {5, 1}});
  EXPECT_EQ(menu.shown, 1);
  EXPECT_EQ(CaretPictureOf(editor), "a[bc]|de");
  // Sent without a new press: the modifier on the release is enough to keep the menu away, so the
  // count stays at 1.
  Run({Act::RightRelease, {5, 1}, ssShift});  // a modifier: no menu
  EXPECT_EQ(menu.shown, 1);
  editor.SetPopupMenu(nullptr);
}

TEST_F(MouseFixture, DragInsideTheSelectionStartsAPlatformDrag) {
  SetCaretPicture(editor, "a[bcdefg]|h");
  Run(Press(3, 1));
  EXPECT_EQ(host.DragsBegun, 0);
  // The same pixel that the press used, so the moves below are measured exactly from it: 3 pixels
  // do not begin a drag, 4 do.
  const TPoint at = PixelOf({3, 1});
  editor.MouseMove(ssLeft, at.X + 3, at.Y);  // less than the drag distance
  EXPECT_EQ(host.DragsBegun, 0);
  editor.MouseMove(ssLeft, at.X + 4, at.Y);
  EXPECT_EQ(host.DragsBegun, 1);
  EXPECT_EQ(CaretPictureOf(editor), "a[b|cdefg]h");  // the selection stays for the drop
  // Without eoDragDropEditing the press starts a new selection instead.
  SetOption(eoDragDropEditing, false);
  SetCaretPicture(editor, "a[bcdefg]|h");
  // The same press inside the selection now sets a new anchor at column 3. The move to column 5
  // selects columns 3 and 4, and the count of drags stays at 1 from the first half.
  Run(Press(3, 1));
  Run(Move(5, 1));
  EXPECT_EQ(host.DragsBegun, 1);
  EXPECT_EQ(CaretPictureOf(editor), "ab[cd]|efgh");
}

TEST_F(MouseFixture, HoldingTheButtonOutsideScrollsEveryTick) {
  std::vector<std::string> lines;
  SetCaretPicture(editor, "|");
  for (int i = 0; i < 100; ++i) editor.Lines().Add("line " + std::to_string(i));
  // The distances below are chosen for this height: 10 pixels past the last whole row is less than
  // one line.
  ASSERT_EQ(editor.LineHeight(), 16);
  Run(Press(1, 1));
  const int below = editor.VisibleLineCount() * editor.LineHeight() + 10;
  // A timer tick carries neither a position nor modifier keys, so the test puts both on the host:
  // the cursor here and Shift further down.
  host.Cursor = {40, below};
  editor.MouseMove(ssLeft, 40, below);
  EXPECT_EQ(editor.DragScrollDeltaY(), 1);
  EXPECT_EQ(editor.DragScrollDeltaX(), 0);
  EXPECT_TRUE(editor.ScrollTimer().Enabled());
  editor.ScrollTimer().Tick();
  EXPECT_EQ(editor.TopLine(), 2);
  EXPECT_EQ(editor.SelectionEnd().Line, 1 + editor.VisibleLineCount());
  host.Modifiers = ssShift;  // a page at a time
  editor.ScrollTimer().Tick();
  EXPECT_EQ(editor.TopLine(), 2 + editor.VisibleLineCount());
  host.Modifiers = 0;
  // Left of the gutter edge, and right of the last whole column.
  editor.MouseMove(ssLeft, editor.GutterWidth() - 1, 100);
  EXPECT_EQ(editor.DragScrollDeltaX(), -1);
  // One pixel past the last whole column gives a step of 1, and one more character width gives 2:
  // the step grows with the distance from the edge.
  const int right = editor.GutterWidth() + editor.VisibleColumnCount() * editor.CharWidth() + 1;
  editor.MouseMove(ssLeft, right, 100);
  EXPECT_EQ(editor.DragScrollDeltaX(), 1);
  editor.MouseMove(ssLeft, right + editor.CharWidth(), 100);
  EXPECT_EQ(editor.DragScrollDeltaX(), 2);
  editor.MouseMove(ssLeft, 100, 100);  // back inside: the timer stops
  EXPECT_FALSE(editor.ScrollTimer().Enabled());
  // Starts the timer again by leaving the text, so that the release has something to stop.
  editor.MouseMove(ssLeft, 100, below);
  editor.MouseUp(mbLeft, 0, 100, below);
  EXPECT_FALSE(editor.ScrollTimer().Enabled());
  // All the scrolling moved only the far end of the selection; the anchor is still where the press
  // was.
  EXPECT_EQ(editor.SelectionBegin(), (TextPoint{1, 1}));
}

TEST_F(MouseFixture, AClickOnTheGutterIsReportedOnRelease) {
  SetCaretPicture(editor, "a\nb\nc");
  int clicked = 0;
  editor.OnGutterClick = [&](TCustomVelEdit&, int, int, int line, TVelEditMark*) {
    clicked = line;
  };
  const int y = editor.LineHeight() * 2 + 3;
  editor.MouseDown(mbLeft, ssLeft, 5, y);
  EXPECT_EQ(clicked, 0);
  editor.MouseUp(mbLeft, 0, 5, y);
  EXPECT_EQ(clicked, 3);
  // Released over the text, it is no gutter click.
  clicked = 0;
  // The press is in the gutter but the release at x 100 is over the text, so both ends have to be
  // in the gutter for a report.
  editor.MouseDown(mbLeft, ssLeft, 5, 3);
  editor.MouseUp(mbLeft, 0, 100, 3);
  EXPECT_EQ(clicked, 0);
}

TEST_F(MouseFixture, NoLinesGiveNothingToSelect) {
  // Without any line there is no valid place for an anchor. A Shift press and a drag must still
  // leave no selection, and typing afterwards must create the first line.
  editor.Lines().Clear();
  Run(Press(3, 2, ssShift));
  Run(Move(1, 1));
  Run(Release(1, 1));
  EXPECT_FALSE(editor.HasSelection());
  editor.ProcessCommand(ecChar, 'a', nullptr);
  EXPECT_EQ(TextOf(editor), "a");
}

// ---- Words in every code page ----

TEST_F(MouseFixture, WordsOutsideAsciiArePickedWhole) {
  const char* const saved = std::setlocale(LC_CTYPE, nullptr);
  // The pointer from setlocale refers to storage that the next call may overwrite, so the name is
  // copied before the locale is changed.
  const std::string previous = saved ? saved : "C";
  // Outside ASCII the locale decides what is a letter; under the plain C locale the words below
  // would not be recognised. The test stops here if the system has no C.UTF-8.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  TCodePageScope utf8{TCodePage::Utf8()};
  struct Row {
    const char* line;
    // Counted in bytes: in the second row the blank ends in column 3, the first letter takes 4 and
    // 5, and column 6 is the start of the second letter.
    int column;  // a byte column inside the word
    const char* word;
  } rows[] = {
      {"x := café;", 8, "café"},
      {"-- сумма итого", 6, "сумма"},
      {"'売上' total", 5, "売上"},
      {"a_b1 + 2", 2, "a_b1"},
  };
  for (const Row& r : rows) {
    SetCaretPicture(editor, r.line);
    editor.SelectWordAt({r.column, 1});
    EXPECT_EQ(editor.SelectedText(), r.word) << r.line;
  }
  {
    // A double-byte code page: the pair is one character, decoded for the locale.
    const TCodePageScope gbk{TCodePage::ForCharset("GBK")};
    SetCaretPicture(editor, "x \xd6\xd0\xce\xc4+1");
    editor.SelectWordAt({6, 1});  // the trail byte of the second character
    EXPECT_EQ(editor.SelectedText(), "\xd6\xd0\xce\xc4");
  }
  // With the highlighter its identifier characters decide ASCII, the locale the rest.
  TSQLHighlighter sql;
  // The highlighter is a local, so it is taken off again below before it goes out of scope. Column
  // 10 is the first byte of ü: SELECT and a blank take 7 columns, g and r the next two.
  editor.SetHighlighter(&sql);
  SetCaretPicture(editor, "SELECT grüße_x FROM t");
  editor.SelectWordAt({10, 1});
  EXPECT_EQ(editor.SelectedText(), "grüße_x");
  editor.SetHighlighter(nullptr);
  // The locale belongs to the whole process, so later tests would run under the changed one if it
  // were not put back.
  std::setlocale(LC_CTYPE, previous.c_str());
}

// ---- Dropping text ----

class DropTest : public MouseFixture {
 protected:
  // With self set the editor drops its own selection, so the tests then pass an empty text. The
  // result is the effect that the editor reports back for the drop.
  TDropEffect Drop(bool self, const std::string& text, TextPoint at, TShiftState shift = 0) {
    const TPoint p = PixelOf(at);
    return editor.DragDrop(self, text, shift, p.X, p.Y);
  }
  // Undo gives the picture before (a move brings the selection back; after a copy only the
  // text is compared), redo the text after.
  void ExpectOneStep(const std::string& before, const std::string& after) {
    editor.PerformUndo();
    // A bracket in the picture is what marks a move; pictures without one are compared as text,
    // since the caret and the selection are then not expected back.
    if (before.find('[') != std::string::npos)
      EXPECT_EQ(CaretPictureOf(editor), before);
    else
      EXPECT_EQ(TextOf(editor), TextOf(ParseCaretPicture(before).lines));
    // One undo must have emptied the history. This catches a drop recorded as a separate deletion
    // and insertion.
    EXPECT_FALSE(editor.UndoAvailable());
    editor.PerformRedo();
    EXPECT_EQ(TextOf(editor), after);
  }
};

TEST_F(DropTest, MovesWithinTheLineCorrectingTheDropColumn) {
  SetCaretPicture(editor, "a[bc]|def");
  // The drop point is column 6, before f. Taking out the two characters bc, which stand before it,
  // moves that point to column 4, so the text lands after "ade". The moved text is selected with
  // the caret at its start.
  EXPECT_EQ(Drop(true, "", {6, 1}), deMove);
  EXPECT_EQ(CaretPictureOf(editor), "ade[|bc]f");
  ExpectOneStep("a[bc]|def", "adebcf");
}

TEST_F(DropTest, MovesAManyLineSelectionToItsLastLine) {
  SetCaretPicture(editor, "x[ab\ncd]|efg\nh");
  EXPECT_EQ(Drop(true, "", {5, 2}), deMove);
  EXPECT_EQ(TextOf(editor), "xefab\ncdg\nh");
  ExpectOneStep("x[ab\ncd]|efg\nh", "xefab\ncdg\nh");
}

TEST_F(DropTest, MovesToALaterLine) {
  SetCaretPicture(editor, "[ab\nc]|d\nxyz");
  EXPECT_EQ(Drop(true, "", {2, 3}), deMove);
  EXPECT_EQ(TextOf(editor), "d\nxab\ncyz");
}

TEST_F(DropTest, MovesToAnEarlierPlace) {
  SetCaretPicture(editor, "abc\nd[ef]|g");
  // The drop point lies before the selection, so removing the selection does not shift it.
  EXPECT_EQ(Drop(true, "", {2, 1}), deMove);
  EXPECT_EQ(CaretPictureOf(editor), "a[|ef]bc\ndg");
  ExpectOneStep("abc\nd[ef]|g", "aefbc\ndg");
}

TEST_F(DropTest, CtrlCopiesAndADropInsideChangesNothing) {
  SetCaretPicture(editor, "a[bc]|def");
  EXPECT_EQ(Drop(true, "", {3, 1}), deNone);
  EXPECT_EQ(CaretPictureOf(editor), "a[b|c]def");  // only the caret showed the drop point
  EXPECT_FALSE(editor.UndoAvailable());
  // A copy removes nothing, so column 6 is used as it is and the text goes in after "abcde". The
  // selection is still the one from the start, since the refused drop left it alone.
  EXPECT_EQ(Drop(true, "", {6, 1}, ssCtrl), deCopy);
  EXPECT_EQ(TextOf(editor), "abcdebcf");
  ExpectOneStep("abcdef", "abcdebcf");
}

TEST_F(DropTest, PastTheLineEndTheGapIsPartOfTheStep) {
  SetCaretPicture(editor, "[ab]|\ncd");
  EXPECT_EQ(Drop(true, "", {5, 2}, ssCtrl), deCopy);
  EXPECT_EQ(TextOf(editor), "ab\ncd  ab");
  ExpectOneStep("ab\ncd", "ab\ncd  ab");
}

TEST_F(DropTest, TextFromElsewhereIsCopiedUnlessShiftMovesIt) {
  SetCaretPicture(editor, "ab|cd");
  // The length is given because the text holds a zero byte, which would end it otherwise. The zero
  // and the \xff must arrive unchanged, while CR LF becomes a line break.
  const std::string text("x\0\xff\r\ny", 6);
  EXPECT_EQ(Drop(false, text, {2, 1}), deCopy);
  EXPECT_EQ(editor.Lines().Get(0), std::string("ax\0\xff", 4));
  EXPECT_EQ(editor.Lines().Get(1), "ybcd");
  ExpectOneStep("abcd", std::string("ax\0\xff\nybcd", 9));
  EXPECT_EQ(Drop(false, "Z", {1, 1}, ssShift), deMove);
  // When read-only, the editor refuses at both stages: the drop does nothing and DragOver no
  // longer accepts.
  editor.SetReadOnly(true);
  EXPECT_EQ(Drop(false, "Q", {1, 1}), deNone);
  EXPECT_FALSE(editor.DragOver(dsDragEnter, 10, 10));
}

TEST_F(DropTest, AMoveToAnotherEditorLeavesHereAsOneStep) {
  SetCaretPicture(editor, "a[bc]|d");
  // EndDrag is the source's side of a drag. Its flag tells whether the drop was in this same
  // editor; the selection is deleted only for a move that went elsewhere.
  editor.EndDrag(deCopy, false);
  EXPECT_EQ(CaretPictureOf(editor), "a[bc]|d");
  editor.EndDrag(deMove, true);  // moved within: already done by the drop
  EXPECT_EQ(CaretPictureOf(editor), "a[bc]|d");
  editor.EndDrag(deMove, false);
  EXPECT_EQ(CaretPictureOf(editor), "a|d");
  editor.PerformUndo();
  EXPECT_EQ(CaretPictureOf(editor), "a[bc]|d");
}

TEST_F(DropTest, TheCaretShowsTheDropPointAndComesBack) {
  SetCaretPicture(editor, "ab|cd\nef");
  const TPoint p = PixelOf({2, 2});
  EXPECT_TRUE(editor.DragOver(dsDragEnter, p.X, p.Y));
  EXPECT_EQ(editor.CaretPos(), (TextPoint{2, 2}));
  // Leaving puts the caret back where it was before the drag, whatever the coordinates; hence the
  // zeros.
  editor.DragOver(dsDragLeave, 0, 0);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{3, 1}));
}

TEST_F(DropTest, FilesAreReportedOnlyWithTheOption) {
  std::vector<std::string> seen;
  editor.OnDropFiles = [&](TCustomVelEdit&, int, int, const std::vector<std::string>& files) {
    seen = files;
  };
  // Without the option the handler is not called even though it is set.
  editor.DropFiles(10, 10, {"/tmp/a.sql", "/tmp/b.sql"});
  EXPECT_TRUE(seen.empty());
  SetOption(eoDropFiles, true);
  editor.DropFiles(10, 10, {"/tmp/a.sql", "/tmp/b.sql"});
  EXPECT_EQ(seen, (std::vector<std::string>{"/tmp/a.sql", "/tmp/b.sql"}));
}

}  // namespace
}  // namespace vel::test
