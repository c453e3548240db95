// The ten bookmarks: the keys that set, toggle, move and jump, their events, and how the
// marks follow their lines through edits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "editor/VelEditMarks.h"
#include "platform/headless/HeadlessClipboard.h"

namespace vel::test {
namespace {

class BookmarksTest : public EditorFixture {
 protected:
  BookmarksTest() {
    SetLines({"l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8", "l9", "l10"});
    editor.OnPlaceBookmark = [this](TCustomVelEdit&, std::unique_ptr<TVelEditMark>& mark) {
      events.push_back("place " + std::to_string(mark->BookmarkIndex()) + " at " +
                       std::to_string(mark->Line()));
    };
    editor.OnClearBookmark = [this](TCustomVelEdit&, TVelEditMark*& mark) {
      events.push_back("clear " + std::to_string(mark->BookmarkIndex()) + " at " +
                       std::to_string(mark->Line()));
    };
  }

  // Ctrl+Shift+digit sets, Ctrl+digit jumps.
  void Press(char digit, TShiftState shift) {
    std::uint16_t key = std::uint16_t(digit);
    editor.KeyDown(key, shift);
  }
  void SetKey(int line, char digit, int column = 1) {
    editor.SetCaretPos({column, line});
    Press(digit, ssCtrl | ssShift);
  }
  int LineOf(int number) {
    const TVelEditMark* mark = editor.Bookmark(number);
    return mark ? mark->Line() : 0;
  }

  std::vector<std::string> events;
};

TEST_F(BookmarksTest, CtrlShiftDigitSetsTogglesAndMoves) {
  SetKey(5, '1', 2);
  ASSERT_NE(editor.Bookmark(1), nullptr);
  const TVelEditMark& mark = *editor.Bookmark(1);
  EXPECT_EQ(mark.Line(), 5);
  EXPECT_EQ(mark.Column(), 2);
  EXPECT_EQ(mark.ImageIndex(), 1);
  EXPECT_TRUE(mark.Visible());
  EXPECT_TRUE(mark.UseInternalImage());
  EXPECT_EQ(editor.Marks().Count(), 1);
  EXPECT_EQ(editor.Marks().MarksOnLine(5)[0], &mark);

  SetKey(5, '1', 4);  // same line, another column: off
  EXPECT_EQ(editor.Bookmark(1), nullptr);
  EXPECT_EQ(editor.Marks().Count(), 0);

  SetKey(5, '1');
  SetKey(8, '1');  // moved: the old mark goes first
  EXPECT_EQ(LineOf(1), 8);
  EXPECT_EQ(editor.Marks().Count(), 1);
  EXPECT_EQ(events, (std::vector<std::string>{"place 1 at 5", "clear 1 at 5", "place 1 at 5",
                                               "clear 1 at 5", "place 1 at 8"}));
}

TEST_F(BookmarksTest, EachNumberIsItsOwnSlot) {
  for (char digit = '0'; digit <= '9'; ++digit) SetKey(digit - '0' + 1, digit);
  ASSERT_EQ(editor.Marks().Count(), 10);
  for (int n = 0; n < 10; ++n) EXPECT_EQ(LineOf(n), n + 1);
  SetKey(3, '7');  // 7 moves to line 3, where 2 also is
  EXPECT_EQ(editor.Marks().Count(), 10);
  EXPECT_EQ(editor.Marks().MarksOnLine(3)[0], editor.Bookmark(2));
  EXPECT_EQ(editor.Marks().MarksOnLine(3)[1], editor.Bookmark(7));
}

TEST_F(BookmarksTest, CtrlDigitJumpsToTheMiddleAndCollapsesTheSelection) {
  editor.Lines().BeginUpdate();
  editor.Lines().Clear();
  for (int i = 1; i <= 100; ++i) editor.Lines().Add("line " + std::to_string(i));
  editor.Lines().EndUpdate();
  editor.SetBookmark(1, 3, 40);
  editor.PlaceCaretAndSelection({5, 2}, {1, 1}, {5, 2});
  ASSERT_TRUE(editor.HasSelection());
  Press('1', ssCtrl);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{3, 40}));
  EXPECT_FALSE(editor.HasSelection());
  EXPECT_EQ(editor.SelectionBegin(), (TextPoint{3, 40}));
  // Near the middle of the 30 visible lines, not at the window's edge.
  const int row = 40 - editor.TopLine();
  EXPECT_GE(row, 10);
  EXPECT_LE(row, 20);

  editor.SetCaretPos({1, 1});
  Press('2', ssCtrl);  // no bookmark 2
  EXPECT_EQ(editor.CaretPos(), (TextPoint{1, 1}));
}

TEST_F(BookmarksTest, OutOfRangeRequestsAreIgnored) {
  editor.SetBookmark(1, 1, 0);
  editor.SetBookmark(1, 1, 11);
  editor.SetBookmark(-1, 1, 2);
  editor.SetBookmark(10, 1, 2);
  editor.ClearBookmark(10);
  editor.GoToBookmark(-1);
  EXPECT_EQ(editor.Marks().Count(), 0);
  EXPECT_TRUE(events.empty());
  editor.SetBookmark(1, 1, 10);
  EXPECT_EQ(LineOf(1), 10);

  // A text of no lines still has a line 1 to mark.
  SetLines({});
  editor.SetBookmark(2, 1, 1);
  EXPECT_EQ(LineOf(2), 1);
  editor.SetBookmark(3, 1, 2);
  EXPECT_EQ(editor.Bookmark(3), nullptr);
}

TEST_F(BookmarksTest, HandlersCanRefuseOrReplaceTheMark) {
  editor.OnPlaceBookmark = [](TCustomVelEdit&, std::unique_ptr<TVelEditMark>& mark) {
    mark.reset();
  };
  SetKey(2, '4');
  EXPECT_EQ(editor.Bookmark(4), nullptr);
  EXPECT_EQ(editor.Marks().Count(), 0);

  TVelEditMark* own = nullptr;
  editor.OnPlaceBookmark = [&own](TCustomVelEdit& sender, std::unique_ptr<TVelEditMark>& mark) {
    auto replacement = std::make_unique<TVelEditMark>(&sender);
    replacement->SetLine(mark->Line());
    replacement->SetBookmarkIndex(mark->BookmarkIndex());
    replacement->SetImageIndex(7);
    own = replacement.get();
    mark = std::move(replacement);
  };
  SetKey(2, '4');
  EXPECT_EQ(editor.Bookmark(4), own);
  EXPECT_EQ(editor.Marks()[0], own);

  // A clear handler that keeps the mark leaves it in the list, no longer a bookmark.
  editor.OnClearBookmark = [](TCustomVelEdit&, TVelEditMark*& mark) { mark = nullptr; };
  editor.ClearBookmark(4);
  EXPECT_EQ(editor.Bookmark(4), nullptr);
  EXPECT_EQ(editor.Marks().Count(), 1);
}

TEST_F(BookmarksTest, KeysDoNothingWithoutEnableKeys) {
  editor.BookMarkOptions().SetEnableKeys(false);
  SetKey(3, '1');
  EXPECT_EQ(editor.Bookmark(1), nullptr);
  editor.SetBookmark(1, 1, 3);
  editor.SetCaretPos({1, 1});
  Press('1', ssCtrl);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{1, 1}));
}

// Clearing the text empties the marks list; the slots keep their marks, which go when the
// slot is set or cleared again. Marks owned elsewhere are never destroyed under their owner.
TEST_F(BookmarksTest, ClearAllHidesMarksButSlotsKeepThem) {
  SetKey(2, '1');
  SetKey(3, '2');
  auto other = std::make_unique<TVelEditMark>(&editor);
  TVelEditMark* plain = editor.Marks().Add(std::move(other));
  editor.ProcessCommand(ecClearAll, '\0', nullptr);
  EXPECT_EQ(editor.Marks().Count(), 0);
  EXPECT_EQ(editor.Lines().Count(), 0);
  EXPECT_EQ(LineOf(1), 2);
  EXPECT_EQ(plain->OwnerEditor(), nullptr);  // still a live object

  editor.GoToBookmark(1);  // line 2 is gone
  EXPECT_EQ(editor.CaretPos(), (TextPoint{1, 1}));
  SetLines({"a", "b", "c"});
  editor.GoToBookmark(1);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{1, 2}));

  SetKey(3, '1');  // moved: the hidden mark goes
  EXPECT_EQ(LineOf(1), 3);
  EXPECT_EQ(editor.Marks().Count(), 1);
  SetKey(3, '2');  // same line as the hidden mark: toggled off
  EXPECT_EQ(editor.Bookmark(2), nullptr);
  EXPECT_EQ(editor.Marks().Count(), 1);
}

// Where a bookmark on line 5 of ten lines ends up after an edit at the caret.
struct TFollowCase {
  const char* Name;
  TextPoint Caret;
  std::vector<TVelEditorCommand> Commands;
  int Expected;
};

void PrintTo(const TFollowCase& c, std::ostream* os) { *os << c.Name; }

class BookmarkFollowTest : public BookmarksTest,
                           public ::testing::WithParamInterface<TFollowCase> {};

TEST_P(BookmarkFollowTest, TheMarkFollowsItsLine) {
  const TFollowCase& c = GetParam();
  editor.SetBookmark(0, 1, 5);
  editor.SetCaretPos(c.Caret);
  for (TVelEditorCommand command : c.Commands) editor.ProcessCommand(command, '\0', nullptr);
  EXPECT_EQ(LineOf(0), c.Expected);
}

const TFollowCase kFollowCases[] = {
    {"EnterAtColumnOneMovesItDown", {1, 5}, {ecLineBreak}, 6},
    {"EnterInsideStays", {2, 5}, {ecLineBreak}, 5},
    {"EnterAtTheEndStays", {3, 5}, {ecLineBreak}, 5},
    {"EnterAboveMovesItDown", {1, 3}, {ecLineBreak}, 6},
    {"EnterBelowLeavesIt", {1, 6}, {ecLineBreak}, 5},
    {"InsertLineAtColumnOneMovesItDown", {1, 5}, {ecInsertLine}, 6},
    {"InsertLineInsideStays", {2, 5}, {ecInsertLine}, 5},
    {"DeletingItsLineTakesItToTheLineBefore", {2, 5}, {ecDeleteLine}, 4},
    {"DeletingALineAboveMovesItUp", {1, 2}, {ecDeleteLine}, 4},
    {"BackspaceJoiningItsLineUp", {1, 5}, {ecDeleteLastChar}, 4},
    {"DeleteJoiningItsLineUp", {3, 4}, {ecDeleteChar}, 4},
    {"DeleteJoiningTheNextLineKeepsIt", {3, 5}, {ecDeleteChar}, 5},
    {"UndoOfABreakAboveBringsItBack", {1, 3}, {ecLineBreak, ecUndo}, 5},
    {"RedoOfABreakAboveMovesItAgain", {1, 3}, {ecLineBreak, ecUndo, ecRedo}, 6},
    {"UndoOfADeletedLineAboveBringsItBack", {1, 2}, {ecDeleteLine, ecUndo}, 5},
};

INSTANTIATE_TEST_SUITE_P(Edits, BookmarkFollowTest, ::testing::ValuesIn(kFollowCases),
                         [](const ::testing::TestParamInfo<TFollowCase>& info) {
                           return std::string(info.param.Name);
                         });

// Deleting the first line leaves its marks on line 1, where the gutter shows them.
TEST_F(BookmarksTest, DeletingLineOneKeepsItsMarksOnLineOne) {
  editor.SetBookmark(0, 1, 1);
  editor.SetBookmark(1, 1, 2);
  editor.SetCaretPos({1, 1});
  editor.ProcessCommand(ecDeleteLine, '\0', nullptr);
  EXPECT_EQ(LineOf(0), 1);
  EXPECT_EQ(LineOf(1), 1);
  editor.SetCaretPos({1, 5});
  editor.GoToBookmark(0);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{1, 1}));
}

TEST_F(BookmarksTest, ReplacingLinesGathersTheirMarksAndMovesTheRest) {
  for (int n = 2; n <= 6; ++n) editor.SetBookmark(n, 1, n);
  // Lines 3 to 5 become one line.
  editor.PlaceCaretAndSelection({1, 5}, {2, 3}, {1, 5});
  editor.ProcessCommand(ecChar, 'x', nullptr);
  EXPECT_EQ(editor.Lines()[2], "lxl5");
  EXPECT_EQ(LineOf(2), 2);
  EXPECT_EQ(LineOf(3), 3);
  EXPECT_EQ(LineOf(4), 3);
  EXPECT_EQ(LineOf(5), 3);
  EXPECT_EQ(LineOf(6), 4);
}

// Pasted and dropped lines push the marks below them down; undo and redo move them back and
// forth; indentation changes no line.
TEST_F(BookmarksTest, MarksFollowPastesDropsIndentationAndHistory) {
  THeadlessClipboard clipboard;
  SetClipboard(&clipboard);
  editor.SetBookmark(0, 1, 5);
  clipboard.Put(CF_TEXT, "a\nb\n");
  editor.SetCaretPos({1, 2});
  editor.ProcessCommand(ecPaste, '\0', nullptr);
  EXPECT_EQ(LineOf(0), 7);
  editor.ProcessCommand(ecUndo, '\0', nullptr);
  EXPECT_EQ(LineOf(0), 5);
  editor.ProcessCommand(ecRedo, '\0', nullptr);
  EXPECT_EQ(LineOf(0), 7);

  const TPoint at = editor.TextPointToPixel({1, 1});
  editor.DragDrop(false, "x\r\ny\r\nz\r\n", 0, at.X + 1, at.Y + 1);
  EXPECT_EQ(editor.Lines()[0], "x");
  EXPECT_EQ(LineOf(0), 10);

  editor.PlaceCaretAndSelection({1, 12}, {1, 1}, {1, 12});
  for (TVelEditorCommand command : {ecBlockIndent, ecBlockUnindent, ecUndo, ecUndo})
    editor.ProcessCommand(command, '\0', nullptr);
  EXPECT_EQ(LineOf(0), 10);
  SetClipboard(nullptr);
}

}  // namespace
}  // namespace vel::test
