// Tab and Shift+Tab at the caret, smart tabs, and block indentation: each row runs one
// command, then checks that one undo gives back the bytes and one redo the result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandCases.h"

namespace vel::test {
namespace {

std::vector<std::string> LinesOf(const TCustomVelEdit& editor) {
  std::vector<std::string> lines;
  for (int i = 0; i < editor.Lines().Count(); ++i) lines.emplace_back(editor.Lines().Get(i));
  return lines;
}

class TabsTest : public CommandTableTest {
 protected:
  void RunWithHistory() {
    RunCase();
    const CommandCase& c = GetParam();
    const std::vector<std::string> before = ParseCaretPicture(c.before).lines;
    const std::vector<std::string> after = ParseCaretPicture(c.after).lines;
    if (before == after) {
      // Tab's blanks at a line's end are trimmed away, but the caret moved: that is a step.
      if (c.command != ecTab) {
        EXPECT_FALSE(editor.UndoAvailable()) << "a command that changed nothing left a record";
      }
      return;
    }
    editor.ProcessCommand(ecUndo, '\0', nullptr);
    EXPECT_EQ(LinesOf(editor), before) << "after one undo";
    EXPECT_FALSE(editor.UndoAvailable()) << "the command took more than one undo step";
    ExpectSelection(c.before, "after one undo");
    editor.ProcessCommand(ecRedo, '\0', nullptr);
    EXPECT_EQ(LinesOf(editor), after) << "after one redo";
    ExpectSelection(c.after, "after one redo");
  }

  // The history gives a selection over lines back as the picture has it, either way round.
  void ExpectSelection(const char* picture, const char* when) {
    const CaretPicture p = ParseCaretPicture(picture);
    if (p.first.Line == p.last.Line) return;
    EXPECT_EQ(editor.SelectionFirst(), p.first) << when;
    EXPECT_EQ(editor.SelectionLast(), p.last) << when;
  }
};

TEST_P(TabsTest, ChangesTextCaretAndSelection) { RunWithHistory(); }

const TVelEditorOptions kIndent = Options({eoTabIndent});
const TVelEditorOptions kNoSmart = Options({}, {eoSmartTabs});
const TVelEditorOptions kRealTabs = Options({}, {eoTabsToSpaces, eoSmartTabs});
const TVelEditorOptions kSmartRealTabs = Options({}, {eoTabsToSpaces});
const TVelEditorOptions kIndentRealTabs = Options({eoTabIndent}, {eoTabsToSpaces});

const CommandCase kTabCases[] = {
    // Without a reference: spaces to the next tab stop.
    {"LineStartTakesEightSpaces", "|select", ecTab, "        |select"},
    {"ColumnThreeTakesSix", "se|lect", ecTab, "se      |lect"},
    {"NoSmartTabsIgnoresTheLineAbove", "select name\n|x", ecTab, "select name\n        |x",
     kNoSmart},
    // Smart: under the next word of the nearest line above that reaches the caret.
    {"SmartUnderTheNextWord", "select name\n|x", ecTab, "select name\n       |x"},
    {"SmartSkipsShortLines", "select  name\nx\n\nselec|t", ecTab,
     "select  name\nx\n\nselec   |t"},
    {"SmartReferenceWithATab", "\tname\nab|c", ecTab, "\tname\nab      |c"},
    {"SmartPastTheLastWordUsesTheTabStop", "ab\nxyz|", ecTab, "ab\nxyz~~~~~|"},
    // Real tabs: one tab, or tabs and spaces up to the reference.
    {"OneTab", "|x", ecTab, "\t|x", kRealTabs},
    {"SmartTabsThenSpaces", "select          name\n|x", ecTab,
     "select          name\n\t\t|x", kSmartRealTabs},
    {"SmartSpacesShortOfATabStop", "select name\n|x", ecTab, "select name\n       |x",
     kSmartRealTabs},
    {"SmartWithoutAReferenceTakesATab", "|x", ecTab, "\t|x", kSmartRealTabs},
    // A selection: replaced by the blanks, or its lines indented with eoTabIndent.
    {"SelectionReplacedByBlanks", "ab[cd\nef]|gh", ecTab, "ab      |gh"},
    // A selection from a line's start keeps the new indentation: a copy takes it along.
    {"TabIndentShiftsTheLines", "x\n[abc\ndef\nghi\n]|jkl", ecTab,
     "x\n[        abc\n        def\n        ghi\n]|jkl", kIndent},
    {"TabIndentSelectedUpwards", "[|abc\ndef]\nghi", ecTab, "[|\tabc\n\tdef]\nghi",
     kIndentRealTabs},
    {"TabIndentFromLineStartToMidLine", "x\n[abc\nde]|f", ecTab, "x\n[\tabc\n\tde]|f",
     kIndentRealTabs},
    {"TabIndentWholeLineKeepsColumnOne", "[abc]|", ecTab, "[        abc]|", kIndent},
    {"TabIndentWithinALineStillTypesBlanks", "ab[cd]|gh", ecTab, "ab      |gh", kIndent},
    {"TabIndentPartialLines", "a[bc\nde]|f", ecTab, "\ta[bc\n\tde]|f", kIndentRealTabs},
    // Shift+Tab: back over spaces to the previous tab stop, or under the word above.
    {"ShiftTabRemovesAFullStop", "        |x", ecShiftTab, "|x"},
    {"ShiftTabBackToTheTabStop", "      |  x", ecShiftTab, "|  x"},
    {"ShiftTabStopsAtAWord", "ab    |x", ecShiftTab, "ab|x"},
    {"ShiftTabPastTheEndOnlyMoves", "ab~~~~|", ecShiftTab, "ab|"},
    {"ShiftTabAtColumnOneDoesNothing", "|  x", ecShiftTab, "|  x"},
    {"ShiftTabUnderTheWordAbove", "    select name\n            |foo", ecShiftTab,
     "    select name\n           |foo"},
    {"ShiftTabUnderTheWordBefore", "    select name\n           |foo", ecShiftTab,
     "    select name\n    |foo"},
    // A word above never takes this line's text: only blanks go.
    {"ShiftTabKeepsText", "xxxxxxxx yyy\nabc def|", ecShiftTab, "xxxxxxxx yyy\nabc def|"},
    {"ShiftTabIndentUnindents", "[   a\n          b\n\tc]|", ecShiftTab, "[a\n  b\nc]|", kIndent},
    // Block indentation.
    {"BlockIndentWithoutSelection", "a|b", ecBlockIndent, "a|b"},
    {"BlockIndentLeavesTheLineAfter", "[ab\n]|cd", ecBlockIndent, "[        ab\n]|cd"},
    {"BlockIndentUpwardsFromLineStart", "[|ab\ncd\n]ef", ecBlockIndent,
     "[|        ab\n        cd\n]ef"},
    {"BlockIndentWithTabs", "a[b\nc]|d", ecBlockIndent, "\ta[b\n\tc]|d", kRealTabs},
    {"BlockUnindentCounts", "[   a\n          b\n\tc]|", ecBlockUnindent, "[a\n  b\nc]|"},
    {"BlockUnindentSpacesThenTab", "[  \tx\n]|y", ecBlockUnindent, "[x\n]|y"},
    {"BlockUnindentNothingToTake", "[ab\ncd]|", ecBlockUnindent, "[ab\ncd]|"},
    {"BlockUnindentCaretAtTheStart", "[|    ab\n    cd]", ecBlockUnindent, "[|ab\ncd]"},
    {"BlockUnindentFromInsideTheIndentation", "  [  ab\n  cd]|", ecBlockUnindent,
     "[ab\ncd]|"},
    {"BlockUnindentShorterFirstLine", "  [ab\n        cd]|", ecBlockUnindent,
     "[ab\ncd]|"},
    {"BlockUnindentFromInsideTheText", "  x[ab\n  cd]|", ecBlockUnindent, "x[ab\ncd]|"},
};

INSTANTIATE_TEST_SUITE_P(Tabs, TabsTest, ::testing::ValuesIn(kTabCases), CaseName);

// An indent width of 2 (PL/SQL's usual): Tab, Shift+Tab and block indentation step by two
// blanks, also where the options would use tabs; tabs in the text still take 8 cells.
class IndentWidthTest : public TabsTest {
 protected:
  void SetUp() override { editor.SetIndentWidth(2); }
};

TEST_P(IndentWidthTest, StepsByTheIndentWidth) { RunWithHistory(); }

const CommandCase kIndentTwoCases[] = {
    {"LineStartTakesTwo", "|begin", ecTab, "  |begin", kNoSmart},
    {"OddColumnToTheNextStop", "a|b", ecTab, "a |b", kNoSmart},
    {"BlanksEvenWhereTabsWouldGo", "|x", ecTab, "  |x", kRealTabs},
    {"AfterATabCountedInCells", "\t|x", ecTab, "\t  |x", kNoSmart},
    {"SmartStillFollowsTheLineAbove", "select name\n|x", ecTab, "select name\n       |x"},
    {"ShiftTabBackOneStop", "    |x", ecShiftTab, "  |x", kNoSmart},
    {"ShiftTabToTheStopBefore", "   |x", ecShiftTab, "  |x", kNoSmart},
    {"BlockIndentByTwo", "[ab\ncd]|", ecBlockIndent, "[  ab\n  cd]|"},
    {"TabIndentByTwo", "x\n[abc\ndef\n]|g", ecTab, "x\n[  abc\n  def\n]|g", kIndent},
    {"BlockUnindentByTwo", "[    a\n b\n\tc]|", ecBlockUnindent, "[  a\nb\nc]|"},
};

INSTANTIATE_TEST_SUITE_P(IndentTwo, IndentWidthTest, ::testing::ValuesIn(kIndentTwoCases),
                         CaseName);

class TabModesTest : public EditorFixture {
 protected:
  TCodePageScope codePage{TCodePage::SingleByte()};
};

// In line and column mode the blanks still go in at the caret; Shift+Tab never takes the line.
TEST_F(TabModesTest, TabAndShiftTabActAtTheCaretInEveryMode) {
  for (TVelSelectionMode mode : {smNormal, smLine, smColumn}) {
    SCOPED_TRACE(int(mode));
    SetCaretPicture(editor, "ab\n    |cd\nef");
    editor.SetSelectionMode(mode);
    editor.ProcessCommand(ecShiftTab, '\0', nullptr);
    EXPECT_EQ(CaretPictureOf(editor), "ab\n|cd\nef");
    editor.ProcessCommand(ecTab, '\0', nullptr);
    EXPECT_EQ(CaretPictureOf(editor), "ab\n  |cd\nef");
    editor.ProcessCommand(ecUndo, '\0', nullptr);
    editor.ProcessCommand(ecUndo, '\0', nullptr);
    EXPECT_EQ(LinesOf(editor), (std::vector<std::string>{"ab", "    cd", "ef"}));
    EXPECT_EQ(editor.SelectionMode(), mode);
  }
}

TEST_F(TabModesTest, NothingChangesWhileReadOnly) {
  SetCaretPicture(editor, "[ab\n  cd]|");
  editor.SetReadOnly(true);
  for (TVelEditorCommand command : {ecTab, ecShiftTab, ecBlockIndent, ecBlockUnindent})
    editor.ProcessCommand(command, '\0', nullptr);
  EXPECT_EQ(CaretPictureOf(editor), "[ab\n  cd]|");
  EXPECT_FALSE(editor.UndoAvailable());
}

// The selection's anchor stays where it was: Shift+Down after Tab on lines selected upwards
// gives up the top line, as it would have before.
TEST_F(TabModesTest, IndentKeepsTheAnchor) {
  SetOption(eoTabIndent, true);
  SetCaretPicture(editor, "x\n[|abc\ndef\n]ghi");
  editor.ProcessCommand(ecTab, '\0', nullptr);
  editor.ProcessCommand(ecSelDown, '\0', nullptr);
  EXPECT_EQ(CaretPictureOf(editor), "x\n        abc\n[|        def\n]ghi");
}

// Indenting and unindenting many lines and undoing it all gives back every byte, tabs and
// whitespace-only lines included.
TEST_F(TabModesTest, IndentAndUnindentUndoToTheSameBytes) {
  const std::vector<std::string> original = {"\tbegin", "   ", "        x := 1;", "\t  end;",
                                             ""};
  editor.Lines().BeginUpdate();
  for (const std::string& line : original) editor.Lines().Add(line);
  editor.Lines().EndUpdate();
  editor.PlaceCaretAndSelection({1, 5}, {1, 1}, {1, 5});
  const TVelEditorCommand steps[] = {ecBlockUnindent, ecBlockUnindent, ecBlockIndent,
                                     ecBlockUnindent, ecBlockUnindent, ecBlockUnindent};
  for (TVelEditorCommand command : steps) editor.ProcessCommand(command, '\0', nullptr);
  const std::vector<std::string> done = LinesOf(editor);
  EXPECT_EQ(done, (std::vector<std::string>{"begin", "", "x := 1;", "end;", ""}));
  for (int i = 0; i < 6; ++i) editor.ProcessCommand(ecUndo, '\0', nullptr);
  EXPECT_EQ(LinesOf(editor), original);
  for (int i = 0; i < 6; ++i) editor.ProcessCommand(ecRedo, '\0', nullptr);
  EXPECT_EQ(LinesOf(editor), done);
}

}  // namespace
}  // namespace vel::test
