// The line store: string-list behaviour, events, capacity, cached display lengths.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/Stream.h"
#include "text/CodePage.h"
#include "text/VelEditTextBuffer.h"

namespace vel {
namespace {

// Copies the texts into strings of their own, so the result can still be compared after the store
// has changed.
std::vector<std::string> Lines(const TVelEditStringList& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.Count(); ++i) lines.emplace_back(list.Get(i));
  return lines;
}

// A store whose events are written to a log, one entry per event.
class LineStoreTest : public ::testing::Test {
 protected:
  // The handlers write to the fixture's own log. OnLineEdited is left unset here, so edits inside
  // a line show up just as "replaced" unless a test sets that handler itself.
  void SetUp() override {
    list.OnUpdateBegin = [this](TVelEditStringList& s) {
      EXPECT_EQ(&s, &list);
      log.push_back("begin");
    };
    list.OnUpdateEnd = [this](TVelEditStringList&) { log.push_back("end"); };
    list.OnLineAdded = [this](int i, std::string_view t) {
      log.push_back("added " + std::to_string(i) + " " + std::string(t));
    };
    list.OnListCleared = [this](TVelEditStringList&) { log.push_back("cleared"); };
    list.OnLineDeleted = [this](int i) { log.push_back("deleted " + std::to_string(i)); };
    list.OnLineInserted = [this](int i, std::string_view t) {
      log.push_back("inserted " + std::to_string(i) + " " + std::string(t));
    };
    list.OnLineReplaced = [this](int i, std::string_view t) {
      log.push_back("replaced " + std::to_string(i) + " " + std::string(t));
    };
  }

  // Adding lines fires events as well; the log is emptied afterwards so that a test sees what its
  // own calls cause.
  void Fill(std::initializer_list<const char*> lines) {
    for (const char* line : lines) list.Add(line);
    log.clear();
  }

  TVelEditStringList list;
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;

// Reading is lenient where changing is strict: an index outside the lines gives an empty text or a
// null object and raises nothing.
TEST_F(LineStoreTest, GetOutsideTheLinesIsEmpty) {
  Fill({"a", "b"});
  EXPECT_EQ(list.Get(-1), "");
  EXPECT_EQ(list.Get(2), "");
  EXPECT_EQ(list.GetObject(-1), nullptr);
  EXPECT_EQ(list.GetObject(2), nullptr);
  EXPECT_EQ(list.ExpandedLine(2), "");
  EXPECT_TRUE(log.empty());
}

TEST_F(LineStoreTest, SingleChangesBracketThemselvesInAnUpdate) {
  Fill({"a", "b"});
  list.Add("c");
  list.Insert(0, "z");
  list.Put(1, "A");
  list.Delete(3);
  list.Put(3, "end");      // Put at Count appends
  list.Insert(4, "tail");  // Insert at Count is an insertion
  EXPECT_EQ(log, (Log{"begin", "added 2 c", "end", "begin", "inserted 0 z", "end", "begin",
                      "replaced 1 A", "end", "begin", "deleted 3", "end", "begin", "added 3 end",
                      "end", "begin", "inserted 4 tail", "end"}));
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"z", "A", "b", "end", "tail"}));
}

TEST_F(LineStoreTest, ChangesInsideACallersUpdateFireOnlyTheirLineEvents) {
  Fill({"a"});
  list.BeginUpdate();
  list.Add("b");
  list.PutObject(0, &log);
  list.Exchange(0, 1);
  list.RemoveLines(0, 1);
  list.InsertEmptyLines(1, 2);
  // The changes above opened and closed updates inside this one; the count must be back to the
  // caller's own level, or EndUpdate would not fire "end".
  EXPECT_EQ(list.UpdateCount(), 1);
  list.EndUpdate();
  EXPECT_EQ(log, (Log{"begin", "added 1 b", "deleted 0", "added 1 ", "end"}));
}

// An edit inside a line: bytes replaced in place (a line edited before has room to grow, so
// the next keystroke moves nothing), announced as the edit and then the line's replacement,
// with the display length and the longest line kept without a walk.
TEST_F(LineStoreTest, EditLineReplacesBytesInPlace) {
  Fill({"select 1", "from dual", ""});
  list.OnLineEdited = [this](int i, std::size_t offset, std::size_t removed,
                             std::size_t inserted) {
    log.push_back("edited " + std::to_string(i) + " " + std::to_string(offset) + " " +
                  std::to_string(removed) + " " + std::to_string(inserted));
  };
  // Asking now works out the longest line, so the edits below start from a known length and have
  // to keep it right.
  EXPECT_EQ(list.LongestLineLength(), 9);
  list.EditLine(0, 7, 1, "42, 'x'");
  EXPECT_EQ(log, (Log{"begin", "edited 0 7 1 7", "replaced 0 select 42, 'x'", "end"}));
  const char* const grown = list.Get(0).data();
  list.EditLine(0, 14, 0, "!");  // at the end: the room made by the first edit takes it
  list.EditLine(0, 0, 7, "");
  // The same address means that neither adding the "!" nor cutting the first 7 bytes moved the
  // text elsewhere.
  EXPECT_EQ(list.Get(0).data(), grown);
  struct Case {
    int line;
    std::size_t offset, removed;
    const char* text;
    std::vector<std::string> after;
    int longest;
  };
  // The cases build on one another, each starting from the lines the one before left. Removing 100
  // bytes at offset 4 stops at the end of the line. In "from dual\tx" the tab starts at cell 9 and
  // runs to 16, so with the x the line is 17 cells long.
  const Case cases[] = {
      {0, 0, 0, ">", {">42, 'x'!", "from dual", ""}, 9},
      {2, 0, 0, "the longest line", {">42, 'x'!", "from dual", "the longest line"}, 16},
      {2, 4, 100, "", {">42, 'x'!", "from dual", "the "}, 9},
      {1, 9, 0, "\tx", {">42, 'x'!", "from dual\tx", "the "}, 17},
      {0, 0, 10, "", {"", "from dual\tx", "the "}, 17},
  };
  for (const Case& c : cases) {
    list.EditLine(c.line, c.offset, c.removed, c.text);
    EXPECT_EQ(Lines(list), c.after) << c.text;
    EXPECT_EQ(list.LongestLineLength(), c.longest) << c.text;
  }
}

TEST_F(LineStoreTest, ObjectChangesFireOnlyTheUpdatePair) {
  Fill({"a"});
  list.PutObject(0, &log);
  EXPECT_EQ(log, (Log{"begin", "end"}));
  EXPECT_EQ(list.GetObject(0), &log);
}

// Every index check, with the index the message must name.
struct BadIndexCase {
  const char* name;
  std::function<void(TVelEditStringList&)> op;
  int index;
};

// LineStoreTest is already a googletest fixture, so just the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BadIndexTest : public LineStoreTest, public ::testing::WithParamInterface<BadIndexCase> {};

TEST_P(BadIndexTest, RaisesAndLeavesTheStoreUnchanged) {
  Fill({"a", "b", "c"});
  list.PutObject(2, &log);
  list.LongestLineLength();
  // Storing the object above has logged an update; without this the check for an empty log would
  // fail.
  log.clear();
  const int capacity = list.Capacity();
  try {
    GetParam().op(list);
    // Reached only if the operation returned without raising.
    FAIL() << "no exception";
  } catch (const EVelEditStringList& e) {
    EXPECT_EQ(e.Message(), "Invalid stringlist index " + std::to_string(GetParam().index));
  }
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(list.GetObject(2), &log);
  EXPECT_EQ(list.Capacity(), capacity);
  EXPECT_EQ(list.LongestLineIndex(), 0);
  // Not even "begin" may be there: the index has to be checked before an update is opened, or the
  // update would be left open by the exception.
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(list.UpdateCount(), 0);
}

// Put, Insert and InsertEmptyLines accept an index equal to Count, here 3, so their first bad one
// is 4. Delete, PutObject, Exchange and RemoveLines need a line that exists, so 3 already fails.
// With Exchange the message has to name whichever of the two indexes is wrong.
INSTANTIATE_TEST_SUITE_P(
    Operations, BadIndexTest,
    ::testing::Values(
        BadIndexCase{"PutPastCount", [](auto& l) { l.Put(4, "x"); }, 4},
        BadIndexCase{"PutNegative", [](auto& l) { l.Put(-1, "x"); }, -1},
        BadIndexCase{"PutObjectAtCount", [](auto& l) { l.PutObject(3, nullptr); }, 3},
        BadIndexCase{"InsertPastCount", [](auto& l) { l.Insert(4, "x"); }, 4},
        BadIndexCase{"InsertNegative", [](auto& l) { l.Insert(-1, "x"); }, -1},
        BadIndexCase{"DeleteAtCount", [](auto& l) { l.Delete(3); }, 3},
        BadIndexCase{"DeleteNegative", [](auto& l) { l.Delete(-1); }, -1},
        BadIndexCase{"ExchangeFirst", [](auto& l) { l.Exchange(5, 0); }, 5},
        BadIndexCase{"ExchangeSecond", [](auto& l) { l.Exchange(0, 3); }, 3},
        BadIndexCase{"RemoveLinesAtCount", [](auto& l) { l.RemoveLines(3, 1); }, 3},
        BadIndexCase{"RemoveLinesNegative", [](auto& l) { l.RemoveLines(-2, 1); }, -2},
        BadIndexCase{"InsertEmptyLinesPastCount", [](auto& l) { l.InsertEmptyLines(4, 1); }, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineStoreTest, ClearFiresOnlyForAStoreWithLines) {
  // Clearing an empty store is no change at all, so not even the update pair is logged.
  list.Clear();
  EXPECT_TRUE(log.empty());
  Fill({"a", "b"});
  list.Clear();
  EXPECT_EQ(log, (Log{"begin", "cleared", "end"}));
  EXPECT_EQ(list.Count(), 0);
  // Clearing gives the capacity back too, unlike removing the lines, after which it stays.
  EXPECT_EQ(list.Capacity(), 0);
  EXPECT_EQ(list.Get(0), "");
  list.Add("again");
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"again"}));
}

TEST_F(LineStoreTest, CapacityGrowsBySixteenThenByAQuarter) {
  // Element n - 1 is the capacity after n lines, so [16] belongs to the 17th. The steps are 16,
  // 32, 48, 64, then 64 + 16 = 80, 80 + 20 = 100, 100 + 25 = 125 and 125 + 31 = 156, the quarter
  // being rounded down.
  std::vector<int> capacityAfter;  // capacity after adding line n (1-based)
  for (int n = 1; n <= 126; ++n) {
    list.Add("x");
    capacityAfter.push_back(list.Capacity());
  }
  EXPECT_EQ(capacityAfter[0], 16);
  EXPECT_EQ(capacityAfter[15], 16);
  EXPECT_EQ(capacityAfter[16], 32);
  EXPECT_EQ(capacityAfter[63], 64);
  EXPECT_EQ(capacityAfter[64], 80);
  EXPECT_EQ(capacityAfter[80], 100);
  EXPECT_EQ(capacityAfter[100], 125);
  EXPECT_EQ(capacityAfter[125], 156);
  // Insertions in the middle follow the same rule.
  list.Clear();
  for (int n = 0; n < 17; ++n) list.Insert(n / 2, "y");
  EXPECT_EQ(list.Capacity(), 32);
}

TEST_F(LineStoreTest, SetCapacityIsWhatCapacityReportsButNeverBelowCount) {
  Fill({"a", "b", "c"});
  list.SetCapacity(1000);
  EXPECT_EQ(list.Capacity(), 1000);
  // A request below the number of lines is raised to it, so no line is lost.
  list.SetCapacity(1);
  EXPECT_EQ(list.Capacity(), 3);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "b", "c"}));
  list.Add("d");  // Count = Capacity: grows by the rule
  // 3 + 16 = 19: growth starts from the capacity as it is and does not round up to a multiple of
  // 16.
  EXPECT_EQ(list.Capacity(), 19);
}

// False means "not looked at yet" here, not "has a tab": neither text contains one.
TEST_F(LineStoreTest, NewLinesAreNotYetKnownWithoutTabs) {
  list.Add("a");
  list.Insert(0, "b");
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(list.KnownWithoutTabs(i));
    EXPECT_EQ(list.GetObject(i), nullptr);
  }
}

TEST_F(LineStoreTest, InsertEmptyLinesMakesZeroRecordsAndSetsCapacity) {
  Fill({"a", "b"});
  list.PutObject(1, &log);
  log.clear();
  list.InsertEmptyLines(1, 3);
  // One event stands for the three lines and gives the index of the first, so a listener cannot
  // take the number of events for the number of lines.
  EXPECT_EQ(log, (Log{"begin", "added 1 ", "end"}));
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "", "", "", "b"}));
  EXPECT_EQ(list.Capacity(), 5);  // Count + NumLines, not the growth rule
  for (int i = 1; i <= 3; ++i) {
    // An empty line cannot hold a tab, so this is known from the start, unlike for a line given to
    // Add.
    EXPECT_TRUE(list.KnownWithoutTabs(i));
    EXPECT_EQ(list.GetObject(i), nullptr);
  }
  EXPECT_EQ(list.GetObject(4), &log);
  list.InsertEmptyLines(5, 1);  // at Count: appends
  EXPECT_EQ(list.Count(), 6);
  log.clear();
  list.InsertEmptyLines(0, 0);
  // The number of lines is looked at before the index, so 99 raises nothing here although it is
  // far past the end.
  list.InsertEmptyLines(99, -1);  // nothing, whatever the index
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(list.Count(), 6);
}

TEST_F(LineStoreTest, RemoveLinesCutsAtTheEndAndFiresOnce) {
  Fill({"a", "b", "c", "d"});
  list.RemoveLines(2, 0);
  list.RemoveLines(99, -3);  // nothing when NumLines <= 0, whatever the index
  EXPECT_TRUE(log.empty());
  // Three lines follow index 1, so 100 is cut to 3; the single event names just the first line
  // removed.
  list.RemoveLines(1, 100);
  EXPECT_EQ(log, (Log{"begin", "deleted 1", "end"}));
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"a"}));
  EXPECT_EQ(list.Capacity(), 16);  // removing keeps the capacity
  list.RemoveLines(0, 1);
  EXPECT_EQ(list.Count(), 0);
  list.Add("fresh");  // a store emptied line by line works on
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"fresh"}));
}

TEST_F(LineStoreTest, PutForgetsThatTheLineHadNoTab) {
  // Cells depend on the active code page, so the test fixes one and does not rely on the default.
  TCodePageScope scope(TCodePage::SingleByte());
  Fill({"abc"});
  EXPECT_EQ(list.ExpandedLine(0), "abc");
  // Expanding the line is what found that it has no tab. Put has to drop that note, or the new
  // text would be taken as needing no expansion.
  EXPECT_TRUE(list.KnownWithoutTabs(0));
  list.Put(0, "a\tb");
  EXPECT_FALSE(list.KnownWithoutTabs(0));
  // With a tab width of 8 the tab after "a" covers cells 1 to 7, so seven tabs are written and the
  // whole is 9 cells long.
  EXPECT_EQ(list.ExpandedLine(0), "a\t\t\t\t\t\t\tb");  // a tab fills its cells with tabs
  EXPECT_FALSE(list.KnownWithoutTabs(0));
  EXPECT_EQ(list.LongestLineLength(), 9);
}

TEST_F(LineStoreTest, TextsFromTheStoreItselfCanBeStored) {
  Fill({"first line", "second line"});
  // The argument points into the store's own text, which the call may move or overwrite, so the
  // text has to survive its own change. Cutting 6 bytes off "first line" leaves "line", which is
  // then inserted at the top and added at the end.
  list.Put(0, list.Get(0));
  list.Put(1, list.Get(0).substr(6));
  list.Insert(0, list.Get(1));
  list.Add(list.Get(2));
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"line", "first line", "line", "line"}));
  EXPECT_EQ(log.back(), "end");
  EXPECT_EQ(log[log.size() - 2], "added 3 line");
}

TEST_F(LineStoreTest, ExchangeSwapsWholeRecordsAndMovesTheLongestLine) {
  Fill({"a", "longest", "bc"});
  list.PutObject(2, &log);
  EXPECT_EQ(list.LongestLineLength(), 7);
  EXPECT_EQ(list.LongestLineIndex(), 1);
  log.clear();
  // The order goes a, bc, longest and then bc, a, longest. The object set on "bc" travels from 2
  // to 1 to 0 with its line, and the longest line's index follows to 2 without a new search.
  list.Exchange(1, 2);
  list.Exchange(0, 1);
  EXPECT_EQ(log, (Log{"begin", "end", "begin", "end"}));
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"bc", "a", "longest"}));
  EXPECT_EQ(list.GetObject(0), &log);
  EXPECT_TRUE(list.KnownWithoutTabs(2));
  EXPECT_EQ(list.LongestLineIndex(), 2);
  EXPECT_EQ(list.LongestLineLength(), 7);
  // Swapping a line with itself must not lose or shift the index.
  list.Exchange(2, 2);
  EXPECT_EQ(list.LongestLineIndex(), 2);
}

TEST_F(LineStoreTest, LongestLinePrefersTheEarlierOfATie) {
  Fill({"a", "bcd", "efg"});
  EXPECT_EQ(list.LongestLineLength(), 3);
  EXPECT_EQ(list.LongestLineIndex(), 1);
  list.Delete(1);
  // -1 says that the longest line is not known at the moment. Asking for the length searches again
  // and finds "efg", which has moved up to index 1.
  EXPECT_EQ(list.LongestLineIndex(), -1);
  EXPECT_EQ(list.LongestLineLength(), 3);
  EXPECT_EQ(list.LongestLineIndex(), 1);
}

// The longest line follows every change, two changes in a row too: as a fresh store would
// find it, except that of two lines alike the one kept stays. (Only when the longest got
// shorter or went is it worked out from every line again.)
TEST_F(LineStoreTest, TheLongestLineFollowsChanges) {
  struct Case {
    const char* name;
    std::function<void(TVelEditStringList&)> change;
    int longest;  // its index after the change
  };
  const Case cases[] = {
      {"add a shorter line", [](auto& l) { l.Add("x"); }, 1},
      {"add a longer line", [](auto& l) { l.Add("wxyz"); }, 3},
      {"insert above", [](auto& l) { l.Insert(0, "x"); }, 2},
      {"replace another line", [](auto& l) { l.Put(0, "x"); }, 1},
      {"replace it longer", [](auto& l) { l.Put(1, "bcde"); }, 1},
      {"replace it shorter", [](auto& l) { l.Put(1, "x"); }, 0},
      {"replace another with a tab", [](auto& l) { l.Put(2, "\t"); }, 2},
      {"edit another longer", [](auto& l) { l.EditLine(0, 1, 0, "bcd"); }, 0},
      {"edit it shorter", [](auto& l) { l.EditLine(1, 0, 1, ""); }, 1},
      {"edit with a tab", [](auto& l) { l.EditLine(2, 0, 0, "\t"); }, 2},
      {"edit, then replace it", [](auto& l) { l.EditLine(2, 0, 0, "\t"); l.Put(2, "z"); }, 1},
      {"edit, then edit another",
       [](auto& l) { l.EditLine(2, 0, 0, "wxyz"); l.EditLine(0, 0, 0, "\t"); }, 0},
      {"edit, then insert above",
       [](auto& l) { l.EditLine(2, 0, 0, "wxyz"); l.Insert(0, ""); }, 3},
      {"edit, then delete above",
       [](auto& l) { l.EditLine(2, 0, 0, "wxyz"); l.Delete(0); }, 1},
      {"delete above", [](auto& l) { l.Delete(0); }, 0},
      {"delete below", [](auto& l) { l.Delete(2); }, 1},
      {"delete it", [](auto& l) { l.Delete(1); }, 0},
      {"remove lines with it", [](auto& l) { l.RemoveLines(0, 2); }, 0},
      {"insert empty lines above", [](auto& l) { l.InsertEmptyLines(0, 2); }, 3},
      {"exchange", [](auto& l) { l.Exchange(1, 2); }, 2},
      {"clear", [](auto& l) { l.Clear(); }, -1},
      {"tab width", [](auto& l) { l.SetStoreTabWidth(3); }, 1},
  };
  TCodePageScope scope(TCodePage::SingleByte());
  for (const Case& c : cases) {
    TVelEditStringList store;
    for (const char* line : {"a", "bcd", "e"}) store.Add(line);
    // Also makes the store work out its longest line before the change; otherwise there would be
    // nothing to keep up to date.
    ASSERT_EQ(store.LongestLineLength(), 3);
    c.change(store);
    // A second store with the same texts works out its length from nothing, which gives an
    // independent answer. It needs the same tab width, because the cells of a line with tabs
    // depend on it.
    TVelEditStringList fresh;
    for (int i = 0; i < store.Count(); ++i) fresh.Add(store.Get(i));
    fresh.SetStoreTabWidth(store.StoreTabWidth());
    // The length has to be asked before the index: after a change such as deleting the longest
    // line the index is -1 until the length has been worked out again.
    EXPECT_EQ(store.LongestLineLength(), fresh.LongestLineLength()) << c.name;
    EXPECT_EQ(store.LongestLineIndex(), c.longest) << c.name;
  }
}

TEST_F(LineStoreTest, AStoreOfEmptyLinesHasLongestLineZero) {
  list.InsertEmptyLines(0, 3);
  list.Add("");
  // Zero is a proper result and not a sign that the length is still unknown.
  EXPECT_EQ(list.LongestLineLength(), 0);
  EXPECT_TRUE(list.KnownWithoutTabs(3));  // the walk looked at the added line
}

TEST_F(LineStoreTest, ExpandedLineNotesLinesWithoutTabs) {
  TCodePageScope scope(TCodePage::SingleByte());
  Fill({"a\tb", "", "plain"});
  std::string expanded = list.ExpandedLine(0);
  EXPECT_EQ(expanded, "a\t\t\t\t\t\t\tb");
  // The expansion did look at this line, but it found a tab, so the flag stays false.
  EXPECT_FALSE(list.KnownWithoutTabs(0));
  EXPECT_EQ(list.ExpandedLine(1), "");
  EXPECT_TRUE(list.KnownWithoutTabs(1));
  EXPECT_EQ(list.ExpandedLine(2), "plain");
  EXPECT_TRUE(list.KnownWithoutTabs(2));
  EXPECT_EQ(list.LongestLineLength(), 9);
  EXPECT_EQ(list.LongestLineIndex(), 0);
  list.EditLine(2, 0, 0, "x");  // no tab in the change: still known
  EXPECT_TRUE(list.KnownWithoutTabs(2));
  list.EditLine(2, 0, 0, "\t");
  EXPECT_FALSE(list.KnownWithoutTabs(2));
}

TEST_F(LineStoreTest, TabWidthChangeWorksOutTheLongestLineAgain) {
  TCodePageScope scope(TCodePage::SingleByte());
  Fill({"\tx", "abc"});
  ASSERT_EQ(list.LongestLineLength(), 9);
  list.SetStoreTabWidth(8);  // the same width: nothing
  // Still 0 and not -1, which shows that setting the same width did not throw the result away.
  EXPECT_EQ(list.LongestLineIndex(), 0);
  list.SetStoreTabWidth(4);
  EXPECT_EQ(list.StoreTabWidth(), 4);
  // With stops every 4 cells the tab takes 4 and the x one more, where it was 8 + 1 before.
  EXPECT_EQ(list.LongestLineLength(), 5);
  EXPECT_TRUE(list.KnownWithoutTabs(1));
}

TEST_F(LineStoreTest, Utf8LongestLineCountsCells) {
  TCodePageScope scope(TCodePage::Utf8());
  // Three Cyrillic letters (6 bytes, 3 cells); one wide CJK character (3 bytes, 2 cells).
  Fill({"\xD0\xB4\xD0\xB0\xD0\xB4", "\xE4\xB8\xAD", "ab"});
  // A count of bytes would give 6 here.
  EXPECT_EQ(list.LongestLineLength(), 3);
  EXPECT_EQ(list.LongestLineIndex(), 0);
  list.EditLine(2, 2, 0, "\xD0\xB0");  // 4 bytes, 3 cells: no longer than the longest
  EXPECT_EQ(list.LongestLineLength(), 3);
  EXPECT_EQ(list.LongestLineIndex(), 0);
  list.EditLine(2, 4, 0, "\xD0\xB0");  // 6 bytes, 4 cells
  EXPECT_EQ(list.LongestLineLength(), 4);
  EXPECT_EQ(list.LongestLineIndex(), 2);
  list.EditLine(1, 3, 0, "\xE4\xB8\xAD");  // 4 cells: a tie keeps the line found first
  EXPECT_EQ(list.LongestLineLength(), 4);
  EXPECT_EQ(list.LongestLineIndex(), 2);
  list.EditLine(0, 0, 0, "\xE4\xB8\xAD");  // 5 cells
  EXPECT_EQ(list.LongestLineLength(), 5);
  EXPECT_EQ(list.LongestLineIndex(), 0);
}

// Lines from a set length on keep their length beside the records (half a gigabyte and more;
// lowered here): every way of making, changing and dropping them reads back the same.
TEST_F(LineStoreTest, LengthsKeptAsideReadBackAlike) {
  // The limit is static and so holds for every store. It has to be lowered before the lines are
  // loaded, and it is raised again at the end so that later tests do not run with it.
  TVelEditStringList::SetLengthAsideFrom(4);
  TMemoryStream stream;
  // Mixes line ends on purpose: the second line ends in CR LF, the others in LF, and the last has
  // none. The saved text below shows which of them stay with their lines.
  const std::string text = "ab\nlonger line\r\n\nthe last one";
  stream.WriteBuffer(text.data(), text.size());
  list.LoadFromStream(stream);
  list.Add("five!");
  // From here the old lines are one further down: "ab" is 1, "longer line" 2, the empty one 3,
  // "the last one" 4 and "five!" 5. The edits below pass through lengths on both sides of the
  // limit of 4.
  list.Insert(0, "six!!!");
  list.Put(1, "abcd");
  list.Put(2, "x");
  list.EditLine(3, 0, 0, "grown");
  list.EditLine(4, 0, 4, "");  // below the limit again
  list.EditLine(5, 0, 0, "\t");
  list.Exchange(0, 5);
  list.Delete(1);
  const std::vector<std::string> expected = {"\tfive!", "x", "grown", "last one", "six!!!"};
  EXPECT_EQ(Lines(list), expected);
  // The "x" has CR LF because it took the place of "longer line": replacing a text keeps the line
  // end.
  EXPECT_EQ(list.SavedText(), "\tfive!\nx\r\ngrown\nlast one\nsix!!!\n");
  TVelEditStringList adopted;
  adopted.AdoptLoad(list);
  EXPECT_EQ(Lines(adopted), expected);
  adopted.RemoveLines(0, 5);
  EXPECT_EQ(adopted.Count(), 0);
  // Emptying a line drops its own entry aside, not the one of the line at offset 0.
  TMemoryStream two;
  two.WriteBuffer("abcdef\nghijkl", 13);
  list.LoadFromStream(two);
  list.Put(1, "");
  list.EditLine(1, 0, 0, "mnopqr");
  list.EditLine(1, 0, 6, "");
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"abcdef", ""}));
  TVelEditStringList::SetLengthAsideFrom(UINT32_MAX);
}

TEST_F(LineStoreTest, ObjectsFollowTheirLines) {
  Fill({"a", "b", "c"});
  // Only the addresses matter, as two marks that can be told apart.
  int x = 0, y = 0;
  list.PutObject(0, nullptr);  // storing nothing needs no objects
  EXPECT_EQ(list.GetObject(0), nullptr);
  list.PutObject(1, &x);
  list.PutObject(2, &y);
  list.Insert(0, "new");
  list.InsertEmptyLines(2, 2);
  list.Delete(0);
  // a, "", "", b(&x), c(&y)
  EXPECT_EQ(list.GetObject(3), &x);
  EXPECT_EQ(list.GetObject(4), &y);
  // The lines inserted by Insert and InsertEmptyLines come without objects and must not pick up
  // the one of a line that made room for them.
  EXPECT_EQ(list.GetObject(0), nullptr);
  EXPECT_EQ(list.GetObject(1), nullptr);
  list.Put(3, "B");  // replacing the text keeps the object
  EXPECT_EQ(list.GetObject(3), &x);
}

// Random edits against a plain model: catches records and objects that go astray when the
// free space in the record array moves around, with lengths in the records and (from a few
// bytes on) beside them.
void RunAgainstAPlainModel() {
  struct Line {
    std::string text;
    void* object;
  };
  // The same seed on each call means that both runs of the test do the same edits and differ just
  // in where the lengths are kept.
  std::mt19937 rng(20240611);
  TVelEditStringList list;
  std::vector<Line> model;
  static int tokens[8];
  // Gives 0 to n - 1, so n must be above zero. That is why the cases needing an existing line test
  // count first, while insertions use count + 1, which also allows the end.
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  for (int step = 0; step < 20000; ++step) {
    const int count = int(model.size());
    std::string text;
    // About one text in four stays empty; the others carry the step number, so a line that ends up
    // in the wrong place is recognised.
    if (pick(4) != 0) text.assign("t").append(std::to_string(step));
    // Insert takes two of the nine numbers. Together with Add and the empty lines this outweighs
    // the removals, so the store tends to grow.
    switch (pick(9)) {
      case 0:
      case 1: {
        int i = pick(count + 1);
        list.Insert(i, text);
        model.insert(model.begin() + i, {text, nullptr});
        break;
      }
      case 2:
        list.Add(text);
        model.push_back({text, nullptr});
        break;
      case 3:
        if (count > 0) {
          int i = pick(count);
          list.Delete(i);
          model.erase(model.begin() + i);
        }
        break;
      case 4:
        if (count > 0) {
          int i = pick(count), n = 1 + pick(5);
          list.RemoveLines(i, n);
          // The model has to cut the count at the end as RemoveLines does, since i + n can lie
          // past the last line.
          model.erase(model.begin() + i, model.begin() + std::min(count, i + n));
        }
        break;
      case 5: {
        int i = pick(count + 1), n = 1 + pick(4);
        list.InsertEmptyLines(i, n);
        model.insert(model.begin() + i, std::size_t(n), Line{"", nullptr});
        break;
      }
      case 6:
        if (count > 0) {
          int i = pick(count), j = pick(count);
          list.Exchange(i, j);
          // Swaps text and object together, just as Exchange moves whole records.
          std::swap(model[i], model[j]);
        }
        break;
      case 7:
        if (count > 0) {
          int i = pick(count);
          list.Put(i, text);
          // The model's object is left alone, because Put changes the text and keeps the object.
          model[i].text = text;
        }
        break;
      case 8:
        if (count > 0) {
          int i = pick(count);
          void* object = pick(2) ? &tokens[pick(8)] : nullptr;
          list.PutObject(i, object);
          model[i].object = object;
        }
        break;
    }
    // One multiple of 97 in about twenty clears both sides, roughly ten times in a run, so growth
    // from an empty store is tried again and again.
    if (step % 97 == 0 && pick(20) == 0) {
      list.Clear();
      model.clear();
    }
    ASSERT_EQ(list.Count(), int(model.size())) << "step " << step;
    ASSERT_GE(list.Capacity(), list.Count());
    // Comparing every line at each step would be slow, so it is done at every 50th step and
    // throughout the last 99. The count is checked at each step, which catches coarse errors
    // early.
    if (step % 50 == 0 || step > 19900) {
      for (int i = 0; i < list.Count(); ++i) {
        ASSERT_EQ(list.Get(i), model[i].text) << "step " << step << " line " << i;
        ASSERT_EQ(list.GetObject(i), model[i].object) << "step " << step << " line " << i;
      }
    }
  }
}

TEST(LineStoreModelTest, RandomEditsMatchAPlainModel) {
  RunAgainstAPlainModel();
  // With a limit of 3 short texts such as "t5" stay in the records and "t10" and longer go beside
  // them, so edits keep moving lines from one way of storing to the other.
  TVelEditStringList::SetLengthAsideFrom(3);
  RunAgainstAPlainModel();
  TVelEditStringList::SetLengthAsideFrom(UINT32_MAX);
}

}  // namespace
}  // namespace vel
