// The find bar's commands on the editor: finding selects, replacing edits in undoable steps,
// going to a line places the caret by the columns a user sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CaretPicture.h"
#include "EditorFixture.h"
#include "editor/VelEditKeyCmds.h"
#include "text/CodePage.h"

namespace vel::test {
namespace {

class SearchCommandsTest : public EditorFixture {
 protected:
  // A failed ASSERT_TRUE here ends only this helper, not the test that called it. Tests that
  // expect a pattern to be refused call SetText themselves.
  void Look(const char* text, TSearchOptions options = {}) {
    ASSERT_TRUE(editor.Search().SetText(text, options));
  }
  // The data pointer is how ecGotoLine gets its DisplayPoint; the other commands run here pass
  // none.
  void Run(TVelEditorCommand command, void* data = nullptr) {
    editor.ProcessCommand(command, '\0', data);
  }
  // Joins the lines with '\n' between them and none after the last, so expected texts hold plain
  // '\n' whatever line break the editor itself would write.
  std::string Text() {
    std::string text;
    for (int i = 0; i < editor.Lines().Count(); ++i) {
      if (i > 0) text += '\n';
      text += editor.Lines()[i];
    }
    return text;
  }
  // As a member it is built after the EditorFixture part and destroyed before it, so the code page
  // holds for the whole test body.
  TCodePageScope codePage{TCodePage::SingleByte()};
};

// The before and after pictures mark the caret with | and the selection with [ ], so one string
// states text, caret and selection together.
struct FindCase {
  const char* name;
  const char* before;
  const char* pattern;
  TSearchOptions options;
  TVelEditorCommand command;
  const char* after;
  TSearchOutcome outcome;
};

class FindTest : public SearchCommandsTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindTest, SelectsTheMatch) {
  const FindCase& c = GetParam();
  SetCaretPicture(editor, c.before);
  Look(c.pattern, c.options);
  Run(c.command);
  EXPECT_EQ(CaretPictureOf(editor), c.after);
  EXPECT_EQ(editor.Search().Outcome, c.outcome);
}

// These are filled by position: match case, whole words, regular expression. Reordering the fields
// of TSearchOptions would still compile but make the cases test the wrong option.
constexpr TSearchOptions kCase{true, false, false};
constexpr TSearchOptions kWords{false, true, false};
constexpr TSearchOptions kRegex{false, false, true};

// Find Next goes on from the selection's end and Find Previous from its start, so the match
// already selected is not found again. soWrapped tells a match reached by passing an end of the
// text from one reached directly.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindTest,
    ::testing::Values(
        FindCase{"FromTheCaret", "select |x from t\nfrom", "FROM", {}, ecFindNext,
                 "select x [from]| t\nfrom", soFound},
        FindCase{"AfterTheSelection", "select x [from]| t\nfrom", "from", {}, ecFindNext,
                 "select x from t\n[from]|", soFound},
        FindCase{"WrapsToTheTop", "from x\nselect [from]|", "from", {}, ecFindNext,
                 "[from]| x\nselect from", soWrapped},
        FindCase{"PreviousFromTheSelectionStart", "from x\nselect [from]|", "from", {},
                 ecFindPrevious, "[from]| x\nselect from", soFound},
        FindCase{"PreviousWrapsToTheBottom", "[from]| x\nselect from", "from", {},
                 ecFindPrevious, "from x\nselect [from]|", soWrapped},
        FindCase{"MatchCase", "|From from", "from", kCase, ecFindNext, "From [from]|", soFound},
        FindCase{"WholeWords", "|fromage from", "from", kWords, ecFindNext,
                 "fromage [from]|", soFound},
        FindCase{"RegularExpression", "|a1 b22", "b\\d+", kRegex, ecFindNext, "a1 [b22]|",
                 soFound},
        FindCase{"NotFoundKeepsCaretAndSelection", "se[le]|ct", "zzz", {}, ecFindNext,
                 "se[le]|ct", soNotFound},
        FindCase{"InsideStringsAndComments", "|x := 'it' -- it", "it", {}, ecFindNext,
                 "x := '[it]|' -- it", soFound}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchCommandsTest, AMatchIsANormalSelectionInEveryMode) {
  for (TVelSelectionMode mode : {smNormal, smLine, smColumn}) {
    SetCaretPicture(editor, "|abc\nxabcx");
    editor.SetSelectionMode(mode);
    Look("abc");
    Run(ecFindNext);
    Run(ecFindNext);
    EXPECT_EQ(editor.SelectionMode(), smNormal);
    EXPECT_EQ(CaretPictureOf(editor), "abc\nx[abc]|x");
  }
}

// An empty match where the caret stands is where it already is: the next one is found.
TEST_F(SearchCommandsTest, AnEmptyMatchAtTheCaretIsSteppedOver) {
  SetCaretPicture(editor, "|ab\ncd");
  Look("^", kRegex);
  Run(ecFindNext);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{1, 2}));
  EXPECT_EQ(editor.Search().Outcome, soFound);
  Run(ecFindNext);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{1, 1}));
  EXPECT_EQ(editor.Search().Outcome, soWrapped);
}

TEST_F(SearchCommandsTest, BadPatternChangesNothing) {
  SetCaretPicture(editor, "a|bc");
  TSearchOptions regex;
  regex.RegularExpression = true;
  EXPECT_FALSE(editor.Search().SetText("a(b", regex));
  EXPECT_FALSE(editor.Search().Pattern().Error().empty());
  // The refused pattern is still the current one: the command reports soBadPattern instead of
  // searching for something set earlier.
  Run(ecFindNext);
  EXPECT_EQ(editor.Search().Outcome, soBadPattern);
  EXPECT_EQ(CaretPictureOf(editor), "a|bc");
}

TEST_F(SearchCommandsTest, ReplaceNextReplacesTheSelectedMatchAndSelectsTheNext) {
  SetCaretPicture(editor, "|a.b a.b\na.b");
  Look("a.b");
  editor.Search().SetReplacement("x");
  Run(ecReplaceNext);  // the selection is no match yet: it is only found
  EXPECT_EQ(CaretPictureOf(editor), "[a.b]| a.b\na.b");
  Run(ecReplaceNext);
  EXPECT_EQ(CaretPictureOf(editor), "x [a.b]|\na.b");
  // Of the four runs the first only selects, and the other three each replace one match. That is
  // why three undos are needed to get back to the starting text.
  Run(ecReplaceNext);
  Run(ecReplaceNext);
  EXPECT_EQ(Text(), "x x\nx");
  // Each replacement is a step of its own.
  Run(ecUndo);
  EXPECT_EQ(Text(), "x x\na.b");
  Run(ecUndo);
  Run(ecUndo);
  EXPECT_EQ(Text(), "a.b a.b\na.b");
}

TEST_F(SearchCommandsTest, ReplaceNextExpandsGroups) {
  SetCaretPicture(editor, "|emp_id dept_id");
  Look("(\\w+)_id", kRegex);
  // The braces end the group number before the _no that follows, and $$ stands for one dollar
  // sign. With emp as group 1, emp_id becomes "emp_no $"; dept_id is selected by then but not
  // replaced.
  editor.Search().SetReplacement("${1}_no $$");
  Run(ecReplaceNext);
  Run(ecReplaceNext);
  EXPECT_EQ(Text(), "emp_no $ dept_id");
}

TEST_F(SearchCommandsTest, ReplaceAllIsOneStepThatUndoesAndRedoesExactly) {
  SetCaretPicture(editor, "|select A from t\nno match here\n\tselect a, a from a\nlast a");
  SetOption(eoTrimTrailingSpaces, true);
  Look("a", kWords);
  editor.Search().SetReplacement("b  ");
  Run(ecReplaceAll);
  EXPECT_EQ(editor.Search().Outcome, soReplaced);
  EXPECT_EQ(editor.Search().Replaced, 5u);
  const std::string replaced = "select b   from t\nno match here\n\tselect b  , b   from b  \nlast b  ";
  EXPECT_EQ(Text(), replaced);  // nothing trimmed: the replacement is exact
  EXPECT_TRUE(editor.Modified());
  Run(ecUndo);
  EXPECT_EQ(Text(), "select A from t\nno match here\n\tselect a, a from a\nlast a");
  Run(ecRedo);
  EXPECT_EQ(Text(), replaced);
  Run(ecUndo);
  Run(ecUndo);  // nothing before it
  EXPECT_EQ(Text(), "select A from t\nno match here\n\tselect a, a from a\nlast a");
}

// Two Replace All runs in a row must not be joined into one undo step: the first undo takes back c
// to b for all three characters, the second b to a.
TEST_F(SearchCommandsTest, ReplaceAllTwiceUndoesStepByStep) {
  SetCaretPicture(editor, "|aaa");
  Look("a");
  editor.Search().SetReplacement("b");
  Run(ecReplaceAll);
  Look("b");
  editor.Search().SetReplacement("c");
  Run(ecReplaceAll);
  EXPECT_EQ(Text(), "ccc");
  Run(ecUndo);
  EXPECT_EQ(Text(), "bbb");
  Run(ecUndo);
  EXPECT_EQ(Text(), "aaa");
}

TEST_F(SearchCommandsTest, ReplaceAllWithinASelectionRange) {
  SetCaretPicture(editor, "x x\nx [x\nx x\nx] x\nx x");
  Look("x");
  editor.Search().SetReplacement("y");
  editor.Search().RangeStart = editor.SelectionFirst();
  editor.Search().RangeEnd = editor.SelectionLast();
  Run(ecReplaceAll);
  EXPECT_EQ(editor.Search().Replaced, 4u);
  EXPECT_EQ(Text(), "x x\nx y\ny y\ny x\nx x");
}

// While In selection is on, finding goes round the range only.
TEST_F(SearchCommandsTest, FindingKeepsToTheRange) {
  SetCaretPicture(editor, "ab\nab [ab\nab ab\nab] ab\nab");
  editor.Search().RangeStart = editor.SelectionFirst();
  editor.Search().RangeEnd = editor.SelectionLast();
  // Drops the selection and puts the caret before the range. The range is kept apart from the
  // selection, so it survives this, and setting the search text afterwards does not clear it
  // either.
  editor.PlaceCaretAndSelection({1, 1}, {1, 1}, {1, 1});
  Look("ab");
  const struct {
    TVelEditorCommand Command;
    const char* After;
    TSearchOutcome Outcome;
  } steps[] = {
      {ecFindNext, "ab\nab [ab]|\nab ab\nab ab\nab", soFound},
      {ecFindNext, "ab\nab ab\n[ab]| ab\nab ab\nab", soFound},
      {ecFindNext, "ab\nab ab\nab [ab]|\nab ab\nab", soFound},
      {ecFindNext, "ab\nab ab\nab ab\n[ab]| ab\nab", soFound},
      {ecFindNext, "ab\nab [ab]|\nab ab\nab ab\nab", soWrapped},
      {ecFindPrevious, "ab\nab ab\nab ab\n[ab]| ab\nab", soWrapped},
  };
  for (const auto& step : steps) {
    Run(step.Command);
    EXPECT_EQ(CaretPictureOf(editor), step.After);
    EXPECT_EQ(editor.Search().Outcome, step.Outcome);
  }
}

struct ReplaceAllCase {
  const char* name;
  const char* before;  // a selection over several lines is the range
  const char* pattern;
  TSearchOptions options;
  const char* replacement;
  const char* after;
  std::size_t replaced;
};

class ReplaceAllTest : public SearchCommandsTest,
                       public ::testing::WithParamInterface<ReplaceAllCase> {};

TEST_P(ReplaceAllTest, ReplacesEveryMatchItShould) {
  const ReplaceAllCase& c = GetParam();
  SetCaretPicture(editor, c.before);
  // A case without a selection over several lines sets no range, and Replace All then works on the
  // whole text.
  if (editor.SelectionFirst().Line != editor.SelectionLast().Line) {
    editor.Search().RangeStart = editor.SelectionFirst();
    editor.Search().RangeEnd = editor.SelectionLast();
  }
  Look(c.pattern, c.options);
  editor.Search().SetReplacement(c.replacement);
  Run(ecReplaceAll);
  EXPECT_EQ(Text(), c.after);
  EXPECT_EQ(editor.Search().Replaced, c.replaced);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceAllTest,
    ::testing::Values(
        ReplaceAllCase{"AMatchStartingWhereTheSelectionEndsStays", "xx\nx[x\nx]x", "x", {}, "y",
                       "xx\nxy\nyx", 2},
        ReplaceAllCase{"AMatchEndingPastTheSelectionStays", "[ab\na]b", "ab", {}, "y", "y\nab", 1},
        ReplaceAllCase{"AnEmptyMatchWhereTheSelectionEndsStays", "a\n[b\nc\n]d", "^", kRegex, "-- ",
                       "a\n-- b\n-- c\nd", 2},
        ReplaceAllCase{"AGroupThatTookNoPartIsEmptyOnEveryLine", "|a b\nb\nab", "(a)|(b)", kRegex,
                       "[$1$2]", "[a] [b]\n[b]\n[a][b]", 5}),
    [](const auto& info) { return std::string(info.param.name); });

// Each replacement on the range's last line moves its end, so the matches after it on that
// line are still in it.
TEST_F(SearchCommandsTest, TheRangeEndFollowsReplacementsOnItsLine) {
  SetCaretPicture(editor, "x\n[ab ab\nab ab] ab");
  editor.Search().RangeStart = editor.SelectionFirst();
  editor.Search().RangeEnd = editor.SelectionLast();
  editor.PlaceCaretAndSelection({1, 1}, {1, 1}, {1, 1});
  Look("ab");
  editor.Search().SetReplacement("QQQ");
  // The first run only finds, the next four replace the range's four matches, and the sixth shows
  // that the ab after the range is left alone.
  for (int i = 0; i < 6; ++i) Run(ecReplaceNext);
  EXPECT_EQ(Text(), "x\nQQQ QQQ\nQQQ QQQ ab");
  EXPECT_EQ(editor.Search().RangeEnd, (TextPoint{8, 3}));
  Look("Q");
  editor.Search().SetReplacement("");
  Run(ecReplaceAll);
  EXPECT_EQ(Text(), "x\n \n  ab");
  EXPECT_EQ(editor.Search().RangeEnd, (TextPoint{2, 3}));
}

// A line PCRE2 gives up on stops a search there, and Replace All leaves it as it was.
TEST_F(SearchCommandsTest, ALineTheExpressionIsTooComplexForIsToldOf) {
  // The run of a's can be split into a and aa in a huge number of ways, and each fails at the X,
  // which uses up PCRE2's match limit. The ab at the end would match, so the checks below also
  // show that such a line is left whole.
  const std::string hard = std::string(40, 'a') + "X ab";
  SetLines({"ab", hard.c_str(), "ab", hard.c_str()});
  editor.SetCaretPos({3, 1});
  Look("(a|aa)*b", kRegex);
  Run(ecFindNext);
  EXPECT_EQ(editor.Search().Outcome, soGaveUp);
  EXPECT_EQ(editor.Search().GaveUpLines, std::vector<int>{2});
  EXPECT_EQ(CaretPictureOf(editor).substr(0, 4), "ab|\n");

  editor.Search().SetReplacement("Z");
  Run(ecReplaceAll);
  EXPECT_EQ(editor.Search().Outcome, soGaveUp);
  EXPECT_EQ(editor.Search().Replaced, 2u);
  EXPECT_EQ(editor.Search().GaveUpLines, (std::vector<int>{2, 4}));
  EXPECT_EQ(editor.Search().GaveUpCount, 2u);
  EXPECT_EQ(Text(), "Z\n" + hard + "\nZ\n" + hard);
}

// A reference to a group the expression lacks is refused before anything changes.
TEST_F(SearchCommandsTest, AReferenceToNoGroupReplacesNothing) {
  for (const TVelEditorCommand command : {ecReplaceNext, ecReplaceAll}) {
    // The selection is already a match, so Replace Next would replace it at once if the
    // replacement were accepted. Group 1 exists and group 9 does not, and one bad reference is
    // enough to refuse the whole replacement.
    SetCaretPicture(editor, "[ab]| ab");
    Look("(a)b", kRegex);
    editor.Search().SetReplacement("$1$9");
    Run(command);
    EXPECT_EQ(editor.Search().Outcome, soBadReplacement);
    EXPECT_EQ(editor.Search().PreparedReplacement().Error(),
              "There is no group 9 in the expression");
    EXPECT_EQ(CaretPictureOf(editor), "[ab]| ab");
    EXPECT_FALSE(editor.UndoList().HasRecords());
  }
}

TEST_F(SearchCommandsTest, ReplaceAllOfEmptyMatchesEndsAndKeepsEveryCharacter) {
  SetCaretPicture(editor, "|ab\n\ncd");
  Look("x*", kRegex);
  editor.Search().SetReplacement("-");
  Run(ecReplaceAll);
  // With no x in the text, x* matches empty at every position: three in "ab", one in the empty
  // line and three in "cd", which makes seven dashes. The search has to step on by a character
  // after an empty match or it would not end.
  EXPECT_EQ(Text(), "-a-b-\n-\n-c-d-");
  Run(ecUndo);
  EXPECT_EQ(Text(), "ab\n\ncd");
}

TEST_F(SearchCommandsTest, ReadOnlyReplacesNothing) {
  SetCaretPicture(editor, "|abc abc");
  editor.SetReadOnly(true);
  Look("abc");
  editor.Search().SetReplacement("x");
  Run(ecReplaceAll);
  EXPECT_EQ(editor.Search().Outcome, soReadOnly);
  // Finding still works while read-only. It selects a match, so the Replace Next that follows has
  // something to replace and must refuse it.
  Run(ecFindNext);
  Run(ecReplaceNext);
  EXPECT_EQ(editor.Search().Outcome, soReadOnly);
  EXPECT_EQ(Text(), "abc abc");
  EXPECT_FALSE(editor.UndoList().HasRecords());
}

TEST_F(SearchCommandsTest, GoToLineCountsColumnsInCellsAndClamps) {
  // DisplayPoint counts columns in cells, TextPoint in characters. In "\txy" the tab is character
  // 1 but fills eight cells, so cell 9 is character 2 and cell 10 is character 3.
  struct GoCase {
    DisplayPoint Target;
    TextPoint Caret;
  };
  const GoCase cases[] = {
      {{1, 2}, {1, 2}},
      {{9, 2}, {2, 2}},    // after the tab, which fills cells 1-8
      {{10, 2}, {3, 2}},
      {{99, 2}, {4, 2}},   // the line's end
      {{3, 99}, {3, 3}},   // the last line
      {{0, 0}, {1, 1}},
  };
  for (const GoCase& c : cases) {
    // Each case starts with a selection, so the HasSelection check shows that going to a line
    // drops it.
    SetCaretPicture(editor, "[abc]|\n\txy\nlast");
    DisplayPoint target = c.Target;
    Run(ecGotoLine, &target);
    EXPECT_EQ(editor.CaretPos(), c.Caret) << c.Target.Row << ":" << c.Target.Column;
    EXPECT_FALSE(editor.HasSelection());
  }
}

TEST_F(SearchCommandsTest, FoundLinesAndLinesGoneToComeNearTheMiddle) {
  editor.Lines().BeginUpdate();
  for (int i = 1; i <= 200; ++i) editor.Lines().Add(i == 150 ? "needle" : "hay");
  editor.Lines().EndUpdate();
  Look("needle");
  Run(ecFindNext);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{7, 150}));
  // The found line gets half a view of lines above it. The caret is at character 7 because it
  // stands after the six letters of the match.
  EXPECT_EQ(editor.TopLine(), 150 - editor.VisibleLineCount() / 2);
  DisplayPoint target{1, 20};
  Run(ecGotoLine, &target);
  EXPECT_EQ(editor.TopLine(), 20 - editor.VisibleLineCount() / 2);
  target = {1, 25};  // already in view: the view stays
  Run(ecGotoLine, &target);
  EXPECT_EQ(editor.TopLine(), 20 - editor.VisibleLineCount() / 2);
}

TEST_F(SearchCommandsTest, CommandsPassTheOwnersHandler) {
  std::vector<TVelEditorCommand> seen;
  // The handler gets the command by reference and before it runs, so changing it to ecNone stops
  // it. It is noted first, which is why the cancelled ecReplaceAll is still in the list while the
  // text stays "aa".
  editor.OnProcessUserCommand = [&](TCustomVelEdit&, TVelEditorCommand& command, char&, void*) {
    seen.push_back(command);
    if (command == ecReplaceAll) command = ecNone;  // the owner may cancel
  };
  SetCaretPicture(editor, "|aa");
  Look("a");
  editor.Search().SetReplacement("b");
  Run(ecFindNext);
  Run(ecReplaceAll);
  EXPECT_EQ(seen, (std::vector<TVelEditorCommand>{ecFindNext, ecReplaceAll}));
  EXPECT_EQ(Text(), "aa");
  EXPECT_EQ(EditorCommandToIdent(ecReplaceAll), "ecReplaceAll");
}

}  // namespace
}  // namespace vel::test
