/*
 * Runs caret and selection commands through ProcessCommand and compares the text, caret and
 * selection that result. Most single-step cases are tables of pictures: a caret picture is loaded,
 * one command runs, and the outcome is compared as a picture again, where | is the caret, [ and ]
 * enclose the selection and ~ is a column of virtual space past the line end. Sequences of
 * commands, remembered columns, undo groups and multi-byte text have tests of their own, which
 * look at the editor directly. Columns in a TextPoint count bytes from 1, so the multi-byte tests
 * depend on the code page in force.
 */
#include <gtest/gtest.h>

#include "CommandCases.h"
#include "editor/VelEditKeyCmds.h"

namespace vel::test {
namespace {

// Without eoScrollPastEol the caret cannot pass the line end, so Left and Right wrap between
// lines. With it, Right goes on into virtual space and Left stops at column 1.
const TVelEditorOptions kNoPastEol = Options({}, {eoScrollPastEol});
const TVelEditorOptions kEnhancedHome = Options({eoEnhanceHomeKey});

class HorizontalMoveTest : public CommandTableTest {};
TEST_P(HorizontalMoveTest, Moves) { RunCase(); }

// A plain move over a selection starts from the caret, not from the selection's edge: in
// "[abc]|def" the caret is at column 4 and Right takes it to 5. Selecting into virtual space moves
// the caret but selects nothing, as the selection ends at the line's text.
INSTANTIATE_TEST_SUITE_P(
    Commands, HorizontalMoveTest,
    ::testing::ValuesIn(std::vector<CommandCase>{
        {"left moves one column", "ab|c", ecLeft, "a|bc"},
        {"left stops at column 1", "x\n|abc", ecLeft, "x\n|abc"},
        {"right enters virtual space", "abc|", ecRight, "abc~|"},
        {"left from virtual space", "abc~~|", ecLeft, "abc~|"},
        {"sel right anchors at the old caret", "|abcdef", ecSelRight, "[a]|bcdef"},
        {"sel left", "ab|cd", ecSelLeft, "a[|b]cd"},
        {"sel right extends a selection", "[ab]|cdef", ecSelRight, "[abc]|def"},
        {"sel left shrinks a selection to nothing", "[a]|bc", ecSelLeft, "|abc"},
        {"sel right in virtual space selects nothing", "ab|", ecSelRight, "ab~|"},
        {"right collapses the selection at the target", "[abc]|def", ecRight, "abcd|ef"},
        {"left collapses the selection at the target", "ab[cd]|ef", ecLeft, "abc|def"},
        {"left at line start wraps to the previous line end", "ab\n|cd", ecLeft, "ab|\ncd",
         kNoPastEol},
        {"left at text start stays", "|ab", ecLeft, "|ab", kNoPastEol},
        {"right at line end wraps to the next line", "ab|\ncd", ecRight, "ab\n|cd", kNoPastEol},
        {"right at text end stays", "ab\ncd|", ecRight, "ab\ncd|", kNoPastEol},
        {"sel right across a line end", "ab|\ncd", ecSelRight, "ab[\n]|cd", kNoPastEol},
        {"page right stops at the line end", "|abc", ecPageRight, "abc|", kNoPastEol},
        {"page left goes to column 1", "abc|", ecPageLeft, "|abc"},
        {"sel page left", "ab|c", ecSelPageLeft, "[|ab]c"},
    }),
    CaseName);

class VerticalMoveTest : public CommandTableTest {};
TEST_P(VerticalMoveTest, Moves) { RunCase(); }

// Vertical moves aim at a display column. With tabs of 8, the caret in "abcdefghi|j" is at display
// column 10, and on "\tx" the x fills column 9, so Down lands after it. Display column 4 falls
// within the tab's cells 1 to 8, and the caret goes before the tab.
INSTANTIATE_TEST_SUITE_P(
    Commands, VerticalMoveTest,
    ::testing::ValuesIn(std::vector<CommandCase>{
        {"down keeps the display column in virtual space", "abcdef|\nab", ecDown,
         "abcdef\nab~~~~|"},
        {"down clamps to a short line without virtual space", "abcdef|\nab", ecDown,
         "abcdef\nab|", kNoPastEol},
        {"up on the first line stays", "ab|c\nx", ecUp, "ab|c\nx"},
        {"down on the last line stays", "x\nab|c", ecDown, "x\nab|c"},
        {"down lands after a tab by display column", "abcdefghi|j\n\tx", ecDown,
         "abcdefghij\n\tx|"},
        {"down into the cells of a tab lands before it", "abc|\n\tx", ecDown, "abc\n|\tx"},
        {"up from after a tab keeps the display column", "abcdefghij\n\t|x", ecUp,
         "abcdefgh|ij\n\tx"},
        {"sel down from no selection", "a|bc\nxyz", ecSelDown, "a[bc\nx]|yz"},
        {"sel up keeps the anchor", "ab\ncd\n[ef]|", ecSelUp, "ab\ncd[|\n]ef"},
        {"down collapses the selection", "[ab]|c\nxyz", ecDown, "abc\nxy|z"},
    }),
    CaseName);

class LineEndsMoveTest : public CommandTableTest {};
TEST_P(LineEndsMoveTest, Moves) { RunCase(); }

// Enhanced Home goes to the first nonblank from column 1 or from anywhere behind that nonblank;
// from the nonblank itself or from within the indent it goes to column 1. On a line of blanks
// only, the last blank is the target: three blanks give column 3.
INSTANTIATE_TEST_SUITE_P(
    Commands, LineEndsMoveTest,
    ::testing::ValuesIn(std::vector<CommandCase>{
        {"home goes to column 1", "  x|", ecLineStart, "|  x"},
        {"home from indent", "  |x", ecLineStart, "|  x"},
        {"enhanced home from after the text", "  x|", ecLineStart, "  |x", kEnhancedHome},
        {"enhanced home from the first nonblank", "  |x", ecLineStart, "|  x", kEnhancedHome},
        {"enhanced home from column 1", "|  x", ecLineStart, "  |x", kEnhancedHome},
        {"enhanced home from inside the indent", " | x", ecLineStart, "|  x", kEnhancedHome},
        {"enhanced home on a blank line", "   |", ecLineStart, "  | ", kEnhancedHome},
        {"enhanced home on an empty line", "x\n|", ecLineStart, "x\n|", kEnhancedHome},
        {"enhanced home over tabs", "\t\tx|", ecLineStart, "\t\t|x", kEnhancedHome},
        {"enhanced home from virtual space", "  x~~|", ecLineStart, "  |x", kEnhancedHome},
        {"end goes after the last byte", "a|bc", ecLineEnd, "abc|"},
        {"end from virtual space comes back", "abc~~|", ecLineEnd, "abc|"},
        {"sel home", "ab|c", ecSelLineStart, "[|ab]c"},
        {"sel end", "a|bc", ecSelLineEnd, "a[bc]|"},
        {"editor top", "ab\nc|d", ecEditorTop, "|ab\ncd"},
        {"editor bottom", "|ab\ncd", ecEditorBottom, "ab\ncd|"},
        {"sel editor bottom", "|ab\ncd", ecSelEditorBottom, "[ab\ncd]|"},
        {"sel editor top", "ab\nc|d", ecSelEditorTop, "[|ab\nc]d"},
        {"page top keeps the column", "ab\nc|d", ecPageTop, "a|b\ncd"},
        {"page bottom clamps to the last line", "a|b\ncd", ecPageBottom, "ab\nc|d"},
    }),
    CaseName);

// Each test starts in a single-byte code page, where any column is a valid caret position; the
// multi-byte tests open a scope of their own inside it.
class MovementTest : public EditorFixture {
 protected:
  TCodePageScope codePage{TCodePage::SingleByte()};
};

TEST_F(MovementTest, ShiftRightThriceThenRightCollapsesAfterTheSelection) {
  SetCaretPicture(editor, "|abcdef");
  for (int i = 0; i < 3; ++i) editor.ProcessCommand(ecSelRight, '\0', nullptr);
  EXPECT_EQ(editor.SelectionBegin(), (TextPoint{1, 1}));
  EXPECT_EQ(editor.SelectionEnd(), (TextPoint{4, 1}));
  editor.ProcessCommand(ecRight, '\0', nullptr);
  EXPECT_EQ(CaretPictureOf(editor), "abcd|ef");
}

TEST_F(MovementTest, SelUpMovesOnlyTheMovingEnd) {
  SetCaretPicture(editor, "abc\nabc\na[bc\nab]|c");
  const TextPoint anchor = editor.SelectionBegin();
  editor.ProcessCommand(ecSelUp, '\0', nullptr);
  EXPECT_EQ(editor.SelectionBegin(), anchor);
  EXPECT_EQ(editor.SelectionEnd(), (TextPoint{3, 3}));
  editor.ProcessCommand(ecSelUp, '\0', nullptr);
  editor.ProcessCommand(ecSelUp, '\0', nullptr);  // past the anchor
  EXPECT_EQ(editor.SelectionBegin(), anchor);
  EXPECT_EQ(CaretPictureOf(editor), "ab[|c\nabc\na]bc\nabc");
}

// The case's options and the picture expected after two Downs from column 7.
struct KeepXCase {
  const char* name;
  TVelEditorOptions options;
  const char* afterTwoDowns;
};

// Down onto a short line and on to a long one: only eoKeepCaretX brings back the column.
TEST_F(MovementTest, VerticalMovesReturnToTheRememberedColumnOnlyWithKeepCaretX) {
  const KeepXCase cases[] = {
      {"clamped, no keep", kNoPastEol, "abcdefgh\nab\nab|cdefgh"},
      {"clamped, keep", Options({eoKeepCaretX}, {eoScrollPastEol}), "abcdefgh\nab\nabcdef|gh"},
      {"virtual space", DefaultOptions, "abcdefgh\nab\nabcdef|gh"},
  };
  for (const KeepXCase& c : cases) {
    SCOPED_TRACE(c.name);
    editor.SetOptions(c.options);
    SetCaretPicture(editor, "abcdef|gh\nab\nabcdefgh");
    editor.ProcessCommand(ecDown, '\0', nullptr);
    // Holds in all three cases, also without eoKeepCaretX: the column is still stored after the
    // first move, and the option decides whether the second one returns to it. In virtual space
    // the caret itself never left column 7.
    EXPECT_EQ(editor.RememberedColumn(), 7);  // vertical moves keep it
    editor.ProcessCommand(ecDown, '\0', nullptr);
    EXPECT_EQ(CaretPictureOf(editor), c.afterTwoDowns);
  }
}

// The target comes through the data pointer, and a null pointer leaves the caret where it is. The
// selecting form anchors at the old caret {2, 2}. In {50, 9} only the line is cut, to 2, since
// virtual space allows column 50.
TEST_F(MovementTest, GotoXYMovesOnlyWithData) {
  SetCaretPicture(editor, "|ab\ncd");
  editor.ProcessCommand(ecGotoXY, '\0', nullptr);
  EXPECT_EQ(CaretPictureOf(editor), "|ab\ncd");
  TextPoint target{2, 2};
  editor.ProcessCommand(ecGotoXY, '\0', &target);
  EXPECT_EQ(CaretPictureOf(editor), "ab\nc|d");
  target = {1, 1};
  editor.ProcessCommand(ecSelGotoXY, '\0', &target);
  EXPECT_EQ(CaretPictureOf(editor), "[|ab\nc]d");
  target = {50, 9};  // clamped like any caret position
  editor.ProcessCommand(ecGotoXY, '\0', &target);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{50, 2}));
}

TEST_F(MovementTest, MovesInAnEmptyTextStayAtTheOrigin) {
  editor.Lines().Clear();
  for (TVelEditorCommand c : {ecDown, ecUp, ecEditorBottom, ecSelEditorBottom, ecPageDown,
                              ecWordRight, ecWordLeft, ecLineEnd, ecLineStart, ecSelectAll}) {
    editor.ProcessCommand(c, '\0', nullptr);
    EXPECT_EQ(editor.CaretPos(), (TextPoint{1, 1})) << EditorCommandToIdent(c);
    EXPECT_FALSE(editor.HasSelection()) << EditorCommandToIdent(c);
  }
}

// The insert is recorded by hand after DiscardAll, so LastReason shows what the caret move itself
// added: a group break on top with eoGroupUndo, nothing without it.
TEST_F(MovementTest, CaretMoveEndsTheUndoGroupOnlyWithGroupUndo) {
  const struct {
    TVelEditorOptions options;
    TUndoReason lastReason;
  } cases[] = {{DefaultOptions, TUndoReason::urGroupBreak},
               {Options({}, {eoGroupUndo}), TUndoReason::urInsert}};
  for (const auto& c : cases) {
    editor.SetOptions(c.options);
    SetCaretPicture(editor, "ab|c");
    editor.UndoList().DiscardAll();
    editor.UndoList().RecordChange(TUndoReason::urInsert, {1, 1}, {2, 1}, "", smNormal);
    editor.ProcessCommand(ecLeft, '\0', nullptr);
    EXPECT_EQ(editor.UndoList().LastReason(), c.lastReason);
    EXPECT_EQ(CaretPictureOf(editor), "a|bc");
  }
}

// ---- Multi-byte characters ----

TCodePage TestDoubleByte() {
  // Lead bytes run from 0x81 to 0xFE; any other byte starts a character of its own.
  bool lead[256] = {};
  for (int b = 0x81; b <= 0xFE; ++b) lead[b] = true;
  return TCodePage::DoubleByte("GBK", "GBK", lead);
}

// Both columns count bytes from 1, so a step over a three-byte character adds 3.
struct ByteCase {
  const char* name;
  const char* line;
  int column;
  TVelEditorCommand command;
  int expected;
};

// In "a\x81\x40z" the character takes columns 2 and 3 and z is at 4, so a step right from 2 must
// reach 4. The trail byte 0x40 is also a plain ASCII character, so only the lead byte before it
// shows that column 3 is inside a character.
TEST_F(MovementTest, HorizontalStepsNeverStopInsideACharacter) {
  const ByteCase doubleByte[] = {
      {"right over a double-byte character", "a\x81\x40z", 2, ecRight, 4},
      {"left over a double-byte character", "a\x81\x40z", 4, ecLeft, 2},
      {"sel right over a double-byte character", "a\x81\x40z", 2, ecSelRight, 4},
      {"right onto a lead byte", "a\x81\x40z", 1, ecRight, 2},
  };
  const ByteCase utf8[] = {
      {"right over a two-byte character", "a\xC3\xA9z", 2, ecRight, 4},
      {"right over a three-byte character", "a\xE6\x97\xA5z", 2, ecRight, 5},
      {"left over a three-byte character", "a\xE6\x97\xA5z", 5, ecLeft, 2},
  };
  // Depends on the caller's code page scope, so each table runs inside its own block.
  auto run = [&](const ByteCase& c) {
    SCOPED_TRACE(c.name);
    SetLines({c.line});
    editor.SetCaretPos({c.column, 1});
    editor.ProcessCommand(c.command, '\0', nullptr);
    EXPECT_EQ(editor.CaretPos(), (TextPoint{c.expected, 1}));
  };
  {
    TCodePageScope scope(TestDoubleByte());
    for (const ByteCase& c : doubleByte) run(c);
  }
  {
    TCodePageScope scope(TCodePage::Utf8());
    for (const ByteCase& c : utf8) run(c);
  }
}

// Column 3 of the second line is the trail byte, so the caret steps back to 2 and CaretNudged is
// set. The next Down starts from the wanted column 3, not from 2, and clears the flag.
TEST_F(MovementTest, DownOntoATrailByteNudgesLeftAndTheNextMoveMakesUpForIt) {
  TCodePageScope scope(TestDoubleByte());
  SetLines({"abc", "a\x81\x40", "abcd"});
  editor.SetCaretPos({3, 1});
  editor.ProcessCommand(ecDown, '\0', nullptr);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{2, 2}));
  EXPECT_TRUE(editor.CaretNudged());
  editor.ProcessCommand(ecDown, '\0', nullptr);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{3, 3}));
  EXPECT_FALSE(editor.CaretNudged());
}

// Display column 2 comes right after the first letter, which takes bytes 1 and 2, so the byte
// column is 3. That is a character boundary, hence no nudge.
TEST_F(MovementTest, DownCountsAUtf8CharacterByItsCells) {
  TCodePageScope scope(TCodePage::Utf8());
  SetLines({"abcd", "\xC3\xA9xyz"});
  editor.SetCaretPos({2, 1});
  editor.ProcessCommand(ecSelDown, '\0', nullptr);
  EXPECT_EQ(editor.SelectionEnd(), (TextPoint{3, 2}));  // after the one-cell, two-byte letter
  EXPECT_EQ(editor.CaretPos(), (TextPoint{3, 2}));
  EXPECT_FALSE(editor.CaretNudged());
}

// In column mode the block starts at the caret whatever the first move, also a move that
// keeps the column and so makes a block of no width; a second move keeps that anchor.
TEST_F(MovementTest, ColumnModeFirstMoveAnchorsTheBlockAtTheCaret) {
  struct FirstMove {
    TVelEditorCommand First;
    TVelEditorCommand Second;
    TextPoint End;  // the moving end after both
  };
  // Every case starts at {3, 3} on lines of nine characters, so a line end is column 10.
  // ecSelEditorBottom reaches {10, 8} and ecSelUp then {10, 7}; ecSelWordRight reaches column 6,
  // the start of "efgh", and ecSelDown then {6, 4}. After ecSelDown alone the block has no width
  // and counts as no selection, so a second move that anchored anew whenever nothing is selected
  // would lose {3, 3}.
  const FirstMove moves[] = {
      {ecSelDown, ecSelDown, {3, 5}},        {ecSelUp, ecSelUp, {3, 1}},
      {ecSelRight, ecSelDown, {4, 4}},       {ecSelLeft, ecSelUp, {2, 2}},
      {ecSelLineStart, ecSelDown, {1, 4}},   {ecSelLineEnd, ecSelDown, {10, 4}},
      {ecSelPageDown, ecSelLeft, {2, 8}},    {ecSelPageUp, ecSelRight, {4, 1}},
      {ecSelEditorBottom, ecSelUp, {10, 7}},  {ecSelEditorTop, ecSelDown, {1, 2}},
      {ecSelPageBottom, ecSelUp, {3, 7}},    {ecSelPageTop, ecSelDown, {3, 2}},
      {ecSelWordRight, ecSelDown, {6, 4}},
  };
  host.SetClientSize(640, 16 * 4);  // four lines a page
  for (const FirstMove& m : moves) {
    SetLines({"abcd efgh", "abcd efgh", "abcd efgh", "abcd efgh", "abcd efgh", "abcd efgh",
              "abcd efgh", "abcd efgh"});
    editor.SetCaretPos({3, 3});
    editor.ProcessCommand(ecColumnSelect, '\0', nullptr);
    editor.ProcessCommand(m.First, '\0', nullptr);
    editor.ProcessCommand(m.Second, '\0', nullptr);
    const std::string name = EditorCommandToIdent(m.First) + ", " + EditorCommandToIdent(m.Second);
    EXPECT_EQ(editor.SelectionBegin(), (TextPoint{3, 3})) << name;
    EXPECT_EQ(editor.SelectionEnd(), m.End) << name;
    EXPECT_EQ(editor.CaretPos(), m.End) << name;
  }
}

}  // namespace
}  // namespace vel::test
