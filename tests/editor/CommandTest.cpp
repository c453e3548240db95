/*
 * Sends commands through ProcessCommand and checks which of them run, what the owner's events see
 * and may change, and where caret, selection and view end up. Tests on CommandTest use the
 * ordinary editor and compare caret pictures or positions. Tests on DispatchTest use an editor
 * whose execute methods just note the command, which shows what gets past the read-only, selection
 * and bookmark-key conditions without changing any text. The expected numbers of the page and
 * scroll tests follow from the window size: 30 lines by 76 columns, unless a test resizes the
 * host.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "CommandCases.h"

namespace vel::test {
namespace {

class CommandTest : public EditorFixture {
 protected:
  void SetNumberedLines(int count) {
    editor.Lines().BeginUpdate();
    editor.Lines().Clear();
    for (int i = 1; i <= count; ++i) editor.Lines().Add("line " + std::to_string(i));
    editor.Lines().EndUpdate();
  }
  void Run(TVelEditorCommand command) { editor.ProcessCommand(command, '\0', nullptr); }

  // As a member it keeps the single-byte page in force for the whole test body, so one byte is one
  // column.
  TCodePageScope codePage{TCodePage::SingleByte()};
};

// ---- The processor ----

struct Seen {
  // Copies of what the processed event was given. The event's parameters are references, so they
  // have to be copied to be looked at later.
  TVelEditorCommand command;
  char ch;
};

TEST_F(CommandTest, CancelledCommandIsNotRunButStillReportedAsProcessed) {
  SetCaretPicture(editor, "ab|c");
  std::vector<Seen> processed;
  editor.OnProcessCommand = [](TCustomVelEdit&, TVelEditorCommand& command, char&, void*) {
    // Setting ecNone is how an owner cancels a command.
    command = ecNone;
  };
  editor.OnCommandProcessed = [&](TCustomVelEdit&, TVelEditorCommand& command, char& ch, void*) {
    processed.push_back({command, ch});
  };
  editor.ProcessCommand(ecLeft, 'q', nullptr);
  EXPECT_EQ(CaretPictureOf(editor), "ab|c");
  ASSERT_EQ(processed.size(), 1u);
  EXPECT_EQ(processed[0].command, ecNone);
  // The character passes through untouched even though the command was cancelled.
  EXPECT_EQ(processed[0].ch, 'q');
}

TEST_F(CommandTest, OwnerCanReplaceTheCommandAndCharacter) {
  SetCaretPicture(editor, "ab|c");
  std::vector<Seen> processed;
  editor.OnProcessCommand = [](TCustomVelEdit&, TVelEditorCommand& command, char& ch, void*) {
    if (command == ecLeft) {
      command = ecLineEnd;
      ch = 'z';
    }
  };
  editor.OnCommandProcessed = [&](TCustomVelEdit&, TVelEditorCommand& command, char& ch, void*) {
    processed.push_back({command, ch});
    command = ecEditorTop;  // ignored: the command has already run
  };
  editor.ProcessCommand(ecLeft, 'a', nullptr);
  // The caret at the line end shows that the replacement ran: ecLeft would give "a|bc" moved one
  // to the left, and the late ecEditorTop would put the caret in front.
  EXPECT_EQ(CaretPictureOf(editor), "abc|");
  ASSERT_EQ(processed.size(), 1u);
  EXPECT_EQ(processed[0].command, ecLineEnd);
  EXPECT_EQ(processed[0].ch, 'z');
}

TEST_F(CommandTest, UserCommandsReachOnlyTheUserEventAndTheProcessedEvent) {
  SetCaretPicture(editor, "ab|c");
  // One list for each event, to show which event sees which command.
  std::vector<TVelEditorCommand> plain, user, processed;
  editor.OnProcessCommand = [&](TCustomVelEdit&, TVelEditorCommand& c, char&, void*) {
    plain.push_back(c);
  };
  editor.OnProcessUserCommand = [&](TCustomVelEdit&, TVelEditorCommand& c, char&, void*) {
    user.push_back(c);
    if (c == ecUserFirst + 1) c = ecLeft;  // turned into an editor command, it runs
  };
  editor.OnCommandProcessed = [&](TCustomVelEdit&, TVelEditorCommand& c, char&, void*) {
    processed.push_back(c);
  };
  editor.ProcessCommand(ecUserFirst, '\0', nullptr);
  editor.ProcessCommand(ecUserFirst + 1, '\0', nullptr);
  editor.ProcessCommand(ecRight, '\0', nullptr);
  // The ecLeft that the user event put in place is not offered to the plain event as well.
  EXPECT_EQ(plain, (std::vector<TVelEditorCommand>{ecRight}));
  EXPECT_EQ(user, (std::vector<TVelEditorCommand>{ecUserFirst, ecUserFirst + 1}));
  // This event is told the final command, so the second entry is ecLeft and not ecUserFirst + 1.
  EXPECT_EQ(processed,
            (std::vector<TVelEditorCommand>{ecUserFirst, ecLeft, ecRight}));
  // The substituted ecLeft and the ecRight after it cancel out; ecUserFirst itself moved nothing.
  EXPECT_EQ(CaretPictureOf(editor), "ab|c");
}

TEST_F(CommandTest, CommandReportsItsStatusChangesOnceAtTheEnd) {
  SetCaretPicture(editor, "abc\n|abc");
  std::vector<TVelStatusChanges> reports;
  // Attached after the picture is loaded, so the changes made by loading are not counted.
  editor.OnStatusChange = [&](TCustomVelEdit&, TVelStatusChanges c) { reports.push_back(c); };
  Run(ecSelEditorTop);
  // The command changes both the caret line and the selection, yet both must arrive in a single
  // report.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].Contains(scCaretLine));
  EXPECT_TRUE(reports[0].Contains(scSelection));
  EXPECT_EQ(editor.UpdateLockCount(), 0);
}

TEST_F(CommandTest, ExceptionFromAnOwnerEventLeavesNoUpdateLock) {
  SetCaretPicture(editor, "ab|c");
  editor.OnContextHelp = [](TCustomVelEdit&, const std::string&) {
    // Thrown from inside a running command, at a point where the editor is in the middle of its
    // work.
    throw std::runtime_error("help failed");
  };
  EXPECT_THROW(Run(ecContextHelp), std::runtime_error);
  // The lock taken for the command has to be released while the exception passes through; a lock
  // left behind would hold back later updates.
  EXPECT_EQ(editor.UpdateLockCount(), 0);
  Run(ecLeft);  // the editor still works
  EXPECT_EQ(CaretPictureOf(editor), "a|bc");
}

TEST_F(CommandTest, CommandsWithoutExecutionDoNothing) {
  SetCaretPicture(editor, "a[b]|c");
  // The two bare numbers have to be ignored just like the named commands. The selection is part of
  // the check, since a stray caret move would drop it.
  for (TVelEditorCommand c :
       {ecNone, ecString, ecAutoCompletion, TVelEditorCommand(18), TVelEditorCommand(999)}) {
    Run(c);
    EXPECT_EQ(CaretPictureOf(editor), "a[b]|c") << c;
  }
}

// ---- Dispatch to the editing, undo, clipboard and bookmark operations ----

class RecordingEdit : public TVelEdit {
 public:
  // Commands in the order they arrived, whichever of the four execute methods received them.
  std::vector<TVelEditorCommand> dispatched;
  // The pointers as passed; they belong to the caller.
  std::vector<void*> bookmarkData;
  // What MatchingBracketAt answers for any position. Columns and lines count from 1, so {0, 0}
  // means no partner.
  TextPoint bracket{0, 0};
  TextPoint MatchingBracketAt(TextPoint) override { return bracket; }

 private:
  // These overrides stand in for the real operations and do not call them, so the text stays "abc"
  // whatever is dispatched.
  void ExecuteEditCommand(TVelEditorCommand c, char, void*) override { dispatched.push_back(c); }
  void ExecuteUndoCommand(TVelEditorCommand c) override { dispatched.push_back(c); }
  void ExecuteClipboardCommand(TVelEditorCommand c) override { dispatched.push_back(c); }
  void ExecuteBookmarkCommand(TVelEditorCommand c, void* data) override {
    dispatched.push_back(c);
    bookmarkData.push_back(data);
  }
};

class DispatchTest : public ::testing::Test {
 protected:
  DispatchTest() : host(640, 480) {
    editor.SetHost(&host);
    // Gives the selection test some text to select.
    editor.Lines().Add("abc");
  }
  ~DispatchTest() override { editor.SetHost(nullptr); }

  // Runs the commands and returns those that reached an execute method. The list is emptied first,
  // so the result covers this call alone.
  std::vector<TVelEditorCommand> Dispatched(std::initializer_list<TVelEditorCommand> commands) {
    editor.dispatched.clear();
    for (TVelEditorCommand c : commands) editor.ProcessCommand(c, 'x', nullptr);
    return editor.dispatched;
  }

  // Declared before the editor, so it is built first and destroyed last; the editor keeps a
  // pointer to it.
  HeadlessWindowHost host;
  RecordingEdit editor;
};

// The order matters, as the result is compared with this list entry by entry. ecCut is left out
// because it also needs a selection, and has a test of its own.
const std::initializer_list<TVelEditorCommand> kTextChanging = {
    ecDeleteLastChar, ecDeleteChar, ecDeleteWord, ecDeleteLastWord, ecDeleteBOL, ecDeleteEOL,
    ecDeleteLine, ecClearAll, ecLineBreak, ecInsertLine, ecChar, ecImeStr, ecUpperCase,
    ecLowerCase, ecToggleCase, ecTitleCase, ecTab, ecShiftTab, ecBlockIndent, ecBlockUnindent,
    ecUndo, ecRedo, ecPaste};

TEST_F(DispatchTest, TextChangingCommandsAreDispatchedUnlessReadOnly) {
  EXPECT_EQ(Dispatched(kTextChanging), std::vector<TVelEditorCommand>(kTextChanging));
  editor.SetReadOnly(true);
  EXPECT_EQ(Dispatched(kTextChanging), std::vector<TVelEditorCommand>{});
}

TEST_F(DispatchTest, CopyWorksWhileReadOnlyAndCutNeedsASelection) {
  // Nothing is selected yet: the cut is held back here, while the copy is passed on regardless.
  EXPECT_EQ(Dispatched({ecCopy, ecCut}), (std::vector<TVelEditorCommand>{ecCopy}));
  editor.PlaceCaretAndSelection({3, 1}, {1, 1}, {3, 1});
  EXPECT_EQ(Dispatched({ecCut}), (std::vector<TVelEditorCommand>{ecCut}));
  editor.SetReadOnly(true);
  // The selection is still there, so read-only is what stops the cut this time.
  EXPECT_EQ(Dispatched({ecCopy, ecCut}), (std::vector<TVelEditorCommand>{ecCopy}));
}

TEST_F(DispatchTest, ReadOnlyChangeIsReported) {
  std::vector<TVelStatusChanges> reports;
  editor.OnStatusChange = [&](TCustomVelEdit&, TVelStatusChanges c) { reports.push_back(c); };
  editor.SetReadOnly(true);
  // Setting the value it already has must not produce a second report.
  editor.SetReadOnly(true);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].Contains(scReadOnly));
  EXPECT_TRUE(editor.GetReadOnly());
}

TEST_F(DispatchTest, BookmarkCommandsNeedEnableKeys) {
  TextPoint where{2, 1};
  editor.BookMarkOptions().SetEnableKeys(true);
  editor.dispatched.clear();
  // The marker commands are numbered in a row, so adding 3 to the first gives the one for marker
  // 3.
  editor.ProcessCommand(ecGotoMarker0 + 3, '\0', nullptr);
  editor.ProcessCommand(ecSetMarker9, '\0', &where);
  EXPECT_EQ(editor.dispatched,
            (std::vector<TVelEditorCommand>{ecGotoMarker0 + 3, ecSetMarker9}));
  // The pointer must arrive as it was given; the command that came before it had none.
  EXPECT_EQ(editor.bookmarkData.back(), &where);
  editor.BookMarkOptions().SetEnableKeys(false);
  EXPECT_EQ(Dispatched({ecGotoMarker0, ecSetMarker0}), std::vector<TVelEditorCommand>{});
}

TEST_F(DispatchTest, MatchBracketMovesOnlyToAPartnerInsideTheText) {
  editor.ProcessCommand(ecMatchBracket, '\0', nullptr);  // no partner
  EXPECT_EQ(editor.CaretPos(), (TextPoint{1, 1}));
  editor.bracket = {0, 1};
  editor.ProcessCommand(ecMatchBracket, '\0', nullptr);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{1, 1}));
  editor.bracket = {3, 1};
  editor.ProcessCommand(ecMatchBracket, '\0', nullptr);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{3, 1}));
}

// This time the editor's own bracket search is at work. The caret goes in front of the partner,
// from column 1 to column 3 of "(a)". With the caret on the "a" there is no bracket to match, and
// it stays.
TEST_F(CommandTest, MatchBracketGoesToThePartnerOrStays) {
  SetCaretPicture(editor, "|(a)");
  Run(ecMatchBracket);
  EXPECT_EQ(CaretPictureOf(editor), "(a|)");
  SetCaretPicture(editor, "(|a)");
  Run(ecMatchBracket);
  EXPECT_EQ(CaretPictureOf(editor), "(|a)");
}

// ---- Modes ----

TEST_F(CommandTest, InsertModeCommands) {
  // Setting a mode that is already on must leave it on; the toggle is tried in both directions.
  const struct {
    TVelEditorCommand command;
    bool before, after;
  } cases[] = {{ecInsertMode, false, true}, {ecInsertMode, true, true},
               {ecOverwriteMode, true, false}, {ecToggleMode, true, false},
               {ecToggleMode, false, true}};
  for (const auto& c : cases) {
    editor.SetInsertMode(c.before);
    Run(c.command);
    EXPECT_EQ(editor.InsertMode(), c.after) << EditorCommandToIdent(c.command);
  }
}

TEST_F(CommandTest, SelectionModeCommandsKeepTheSelection) {
  SetCaretPicture(editor, "a[bc\nde]|f");
  const struct {
    TVelEditorCommand command;
    TVelSelectionMode mode;
  } cases[] = {{ecColumnSelect, smColumn}, {ecLineSelect, smLine}, {ecNormalSelect, smNormal}};
  for (const auto& c : cases) {
    Run(c.command);
    EXPECT_EQ(editor.SelectionMode(), c.mode) << EditorCommandToIdent(c.command);
    // The ends stay as they were selected, in line mode too, where they are not widened to whole
    // lines.
    EXPECT_EQ(editor.SelectionBegin(), (TextPoint{2, 1}));
    EXPECT_EQ(editor.SelectionEnd(), (TextPoint{3, 2}));
  }
}

TEST_F(CommandTest, SelectAllSelectsToTheEndOfTheLastLine) {
  SetCaretPicture(editor, "ab\nc|d\nef");
  Run(ecSelectAll);
  // The caret goes to the end of the selection, wherever it was before.
  EXPECT_EQ(CaretPictureOf(editor), "[ab\ncd\nef]|");
}

// ---- Context help ----

TEST_F(CommandTest, ContextHelpGetsTheWordAtTheCaretAndDropsTheSelection) {
  // The caret may be inside the word or touching either end of it; between two spaces the word is
  // empty. In "[x := y]|.z" it touches the "y" on its left, and the word stops at the dot. Past
  // the line end the last word still counts.
  const struct {
    const char* before;
    const char* word;
    const char* after;
  } cases[] = {
      {"select fo|o from t", "foo", "select fo|o from t"},
      {"select |foo from t", "foo", "select |foo from t"},
      {"select foo| from t", "foo", "select foo| from t"},
      {"a  |  b", "", "a  |  b"},
      {"[x := y]|.z", "y", "x := y|.z"},
      {"abc~~|", "abc", "abc~~|"},
  };
  std::vector<std::string> words;
  editor.OnContextHelp = [&](TCustomVelEdit&, const std::string& w) { words.push_back(w); };
  for (const auto& c : cases) {
    SetCaretPicture(editor, c.before);
    words.clear();
    Run(ecContextHelp);
    // The handler is called once even when there is no word to pass.
    ASSERT_EQ(words.size(), 1u) << c.before;
    EXPECT_EQ(words[0], c.word) << c.before;
    EXPECT_EQ(CaretPictureOf(editor), c.after);
  }
}

// The selection is dropped for the handler's sake, so without one it must survive.
TEST_F(CommandTest, ContextHelpWithoutHandlerKeepsTheSelection) {
  SetCaretPicture(editor, "[ab]|c");
  Run(ecContextHelp);
  EXPECT_EQ(CaretPictureOf(editor), "[ab]|c");
}

TEST_F(CommandTest, WordAtCaretReadsTheWordInEverySelectionMode) {
  // Loaded once, outside the loop, so a caret or text changed by reading the word would show up in
  // the next mode.
  SetCaretPicture(editor, "one tw|o three\nfour");
  for (TVelSelectionMode mode : {smNormal, smLine, smColumn}) {
    editor.SetSelectionMode(mode);
    EXPECT_EQ(editor.WordAtCaret(), "two");
    EXPECT_FALSE(editor.HasSelection());
  }
}

// ---- Pages ----

struct PageCase {
  const char* name;
  TVelEditorOptions options;
  int lines;  // moved by one Page Down with 20 visible lines
};

TEST_F(CommandTest, PageDownMovesViewAndCaretByTheSameLines) {
  host.SetClientSize(640, 320);  // 20 lines
  // The editor has to be told of the new size before its line count can be relied on.
  editor.Resized();
  ASSERT_EQ(editor.VisibleLineCount(), 20);
  // A page is the 20 visible lines, half of them is 10, one less is 19. With both options it is 9,
  // whichever of the two steps comes first.
  const PageCase cases[] = {
      {"default", DefaultOptions, 20},
      {"half page", Options({eoHalfPageScroll}), 10},
      {"one less", Options({eoScrollByOneLess}), 19},
      {"half page one less", Options({eoHalfPageScroll, eoScrollByOneLess}), 9},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    editor.SetOptions(c.options);
    SetNumberedLines(100);
    editor.SetCaretPos({3, 5});
    Run(ecPageDown);
    EXPECT_EQ(editor.TopLine(), 1 + c.lines);
    // The caret moves by as much as the view and so keeps its place on the screen: the fifth row
    // before and after.
    EXPECT_EQ(editor.CaretPos(), (TextPoint{3, 5 + c.lines}));
    Run(ecPageUp);
    EXPECT_EQ(editor.TopLine(), 1);
    EXPECT_EQ(editor.CaretPos(), (TextPoint{3, 5}));
  }
}

TEST_F(CommandTest, PageMovesClampAtTheEndsOfTheText) {
  SetNumberedLines(40);  // 30 visible: the view can start at line 11 at most
  editor.SetCaretPos({2, 20});
  Run(ecPageDown);
  EXPECT_EQ(editor.TopLine(), 11);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{2, 40}));
  Run(ecPageUp);
  Run(ecPageUp);
  EXPECT_EQ(editor.TopLine(), 1);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{2, 1}));
}

TEST_F(CommandTest, SelPageDownSelectsFromTheOldCaret) {
  SetNumberedLines(100);
  editor.SetCaretPos({3, 2});
  Run(ecSelPageDown);
  EXPECT_EQ(editor.SelectionBegin(), (TextPoint{3, 2}));
  // One page is 30 lines here: 2 + 30 = 32.
  EXPECT_EQ(editor.SelectionEnd(), (TextPoint{3, 32}));
}

TEST_F(CommandTest, PageTopAndBottomUseTheVisibleLines) {
  SetNumberedLines(100);
  editor.SetTopLine(21);
  editor.SetCaretPos({4, 30});
  Run(ecPageTop);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{4, 21}));
  Run(ecSelPageBottom);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{4, 50}));
  EXPECT_EQ(editor.SelectionBegin(), (TextPoint{4, 21}));
  EXPECT_EQ(editor.TopLine(), 21);
}

TEST_F(CommandTest, PageRightStepsByTheVisibleColumns) {
  SetNumberedLines(1);
  ASSERT_EQ(editor.VisibleColumnCount(), 76);
  Run(ecPageRight);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{77, 1}));
  Run(ecSelPageLeft);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{1, 1}));
  EXPECT_EQ(editor.SelectionBegin(), (TextPoint{7, 1}));  // clamped to the line end
}

// ---- Immediate repaint ----

TEST_F(CommandTest, OnlyCommandsThatAskForItRepaintAtOnce) {
  const struct {
    TVelEditorCommand command;
    bool repaint;
  } cases[] = {{ecUp, true},         {ecDown, true},          {ecPageUp, true},
               {ecPageDown, true},   {ecSelPageDown, true},   {ecPageTop, true},
               {ecPageBottom, true}, {ecEditorTop, true},     {ecEditorBottom, true},
               {ecScrollLeft, true}, {ecScrollRight, true},   {ecScrollDown, true},
               {ecLeft, false},      {ecRight, false},        {ecWordLeft, false},
               {ecLineEnd, false},   {ecPageLeft, false},     {ecSelectAll, false},
               {ecGotoXY, false}};
  SetNumberedLines(100);
  for (const auto& c : cases) {
    editor.SetCaretPos({3, 50});
    editor.SetTopLine(40);
    // Forgets the repaints caused by the setup, so that the count belongs to the command alone.
    host.ClearRecords();
    Run(c.command);
    EXPECT_EQ(host.UpdateCount > 0, c.repaint) << EditorCommandToIdent(c.command);
  }
}

// ---- Scrolling ----

TEST_F(CommandTest, ScrollDownTakesTheCaretAlongFromTheTopLine) {
  SetNumberedLines(100);
  editor.SetCaretPos({3, 1});
  Run(ecScrollDown);
  EXPECT_EQ(editor.TopLine(), 2);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{3, 2}));
  editor.SetCaretPos({3, 10});
  Run(ecScrollDown);
  EXPECT_EQ(editor.TopLine(), 3);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{3, 10}));
}

TEST_F(CommandTest, ScrollUpTakesTheCaretAlongFromTheLastVisibleLine) {
  SetNumberedLines(100);
  editor.SetTopLine(11);
  editor.SetCaretPos({3, 40});  // the last visible line
  Run(ecScrollUp);
  EXPECT_EQ(editor.TopLine(), 10);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{3, 39}));
  editor.SetTopLine(1);
  editor.SetCaretPos({3, 5});
  Run(ecScrollUp);
  // The view is already at the first line, so neither it nor the caret has anywhere to go.
  EXPECT_EQ(editor.TopLine(), 1);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{3, 5}));
}

TEST_F(CommandTest, ScrollWithTheCaretOffScreenOnlyBringsTheCaretIntoView) {
  SetNumberedLines(100);
  editor.SetCaretPos({3, 5});
  editor.SetTopLine(50);
  host.ClearRecords();
  Run(ecScrollUp);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{3, 5}));
  EXPECT_LE(editor.TopLine(), 5);
  EXPECT_GT(editor.TopLine() + editor.VisibleLineCount(), 5);
  // Even a scroll command asks for no immediate repaint in this case.
  EXPECT_EQ(host.UpdateCount, 0);
}

TEST_F(CommandTest, ScrollLeftAndRightMoveTheFirstVisibleColumn) {
  SetNumberedLines(3);
  Run(ecScrollRight);
  Run(ecScrollRight);
  EXPECT_EQ(editor.FirstVisibleColumn(), 3);
  Run(ecScrollLeft);
  Run(ecScrollLeft);
  // One step more to the left than was taken to the right: the view has to stop at column 1.
  Run(ecScrollLeft);
  EXPECT_EQ(editor.FirstVisibleColumn(), 1);
}

}  // namespace
}  // namespace vel::test
