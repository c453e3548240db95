// The line store: string-list behaviour, events, capacity, cached display lengths.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "text/CodePage.h"
#include "text/VelEditTextBuffer.h"

namespace vel {
namespace {

std::vector<std::string> Lines(const TVelEditStringList& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.Count(); ++i) lines.emplace_back(list.Get(i));
  return lines;
}

// A store whose events are written to a log, one entry per event.
class LineStoreTest : public ::testing::Test {
 protected:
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

  void Fill(std::initializer_list<const char*> lines) {
    for (const char* line : lines) list.Add(line);
    log.clear();
  }

  TVelEditStringList list;
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(LineStoreTest, GetOutsideTheLinesIsEmpty) {
  Fill({"a", "b"});
  EXPECT_EQ(list.Get(-1), "");
  EXPECT_EQ(list.Get(2), "");
  EXPECT_EQ(list.GetObject(-1), nullptr);
  EXPECT_EQ(list.GetObject(2), nullptr);
  EXPECT_EQ(list.GetLineRange(-1), 0);
  EXPECT_EQ(list.GetLineRange(2), 0);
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
  list.SetLineRange(0, 5);
  list.PutObject(0, &log);
  list.Exchange(0, 1);
  list.RemoveLines(0, 1);
  list.InsertEmptyLines(1, 2);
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
  EXPECT_EQ(list.LongestLineLength(), 9);
  list.EditLine(0, 7, 1, "42, 'x'");
  EXPECT_EQ(log, (Log{"begin", "edited 0 7 1 7", "replaced 0 select 42, 'x'", "end"}));
  const char* const grown = list.Get(0).data();
  list.EditLine(0, 14, 0, "!");  // at the end: the room made by the first edit takes it
  list.EditLine(0, 0, 7, "");
  EXPECT_EQ(list.Get(0).data(), grown);
  struct Case {
    int line;
    std::size_t offset, removed;
    const char* text;
    std::vector<std::string> after;
    int longest;
  };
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

TEST_F(LineStoreTest, RangeAndObjectChangesFireOnlyTheUpdatePair) {
  Fill({"a"});
  list.SetLineRange(0, 7);
  list.PutObject(0, &log);
  EXPECT_EQ(log, (Log{"begin", "end", "begin", "end"}));
  EXPECT_EQ(list.GetLineRange(0), 7);
  EXPECT_EQ(list.GetObject(0), &log);
}

// Every index check, with the index the message must name.
struct BadIndexCase {
  const char* name;
  std::function<void(TVelEditStringList&)> op;
  int index;
};

class BadIndexTest : public LineStoreTest, public ::testing::WithParamInterface<BadIndexCase> {};

TEST_P(BadIndexTest, RaisesAndLeavesTheStoreUnchanged) {
  Fill({"a", "b", "c"});
  list.SetLineRange(1, 9);
  list.PutObject(2, &log);
  list.LongestLineLength();
  log.clear();
  const int capacity = list.Capacity();
  try {
    GetParam().op(list);
    FAIL() << "no exception";
  } catch (const EVelEditStringList& e) {
    EXPECT_EQ(e.Message(), "Invalid stringlist index " + std::to_string(GetParam().index));
  }
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(list.GetLineRange(1), 9);
  EXPECT_EQ(list.GetObject(2), &log);
  EXPECT_EQ(list.Capacity(), capacity);
  EXPECT_EQ(list.LongestLineIndex(), 0);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(list.UpdateCount(), 0);
}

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
        BadIndexCase{"SetLineRangeAtCount", [](auto& l) { l.SetLineRange(3, 1); }, 3},
        BadIndexCase{"RemoveLinesAtCount", [](auto& l) { l.RemoveLines(3, 1); }, 3},
        BadIndexCase{"RemoveLinesNegative", [](auto& l) { l.RemoveLines(-2, 1); }, -2},
        BadIndexCase{"InsertEmptyLinesPastCount", [](auto& l) { l.InsertEmptyLines(4, 1); }, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineStoreTest, ClearFiresOnlyForAStoreWithLines) {
  list.Clear();
  EXPECT_TRUE(log.empty());
  Fill({"a", "b"});
  list.Clear();
  EXPECT_EQ(log, (Log{"begin", "cleared", "end"}));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 0);
  EXPECT_EQ(list.Get(0), "");
  list.Add("again");
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"again"}));
}

TEST_F(LineStoreTest, CapacityGrowsBySixteenThenByAQuarter) {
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
  list.SetCapacity(1);
  EXPECT_EQ(list.Capacity(), 3);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "b", "c"}));
  list.Add("d");  // Count = Capacity: grows by the rule
  EXPECT_EQ(list.Capacity(), 19);
}

TEST_F(LineStoreTest, NewLinesAreStaleWithUnknownLength) {
  list.Add("a");
  list.Insert(0, "b");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(list.GetLineRange(i), -1);
    EXPECT_EQ(list.DisplayLength(i), -1);
    EXPECT_EQ(list.Flags(i), sfLengthStale);
    EXPECT_EQ(list.GetObject(i), nullptr);
  }
}

TEST_F(LineStoreTest, InsertEmptyLinesMakesZeroRecordsAndSetsCapacity) {
  Fill({"a", "b"});
  list.SetLineRange(1, 4);
  list.PutObject(1, &log);
  log.clear();
  list.InsertEmptyLines(1, 3);
  EXPECT_EQ(log, (Log{"begin", "added 1 ", "end"}));
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "", "", "", "b"}));
  EXPECT_EQ(list.Capacity(), 5);  // Count + NumLines, not the growth rule
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(list.GetLineRange(i), 0);
    EXPECT_EQ(list.DisplayLength(i), 0);
    EXPECT_EQ(list.Flags(i), 0);
    EXPECT_EQ(list.GetObject(i), nullptr);
  }
  EXPECT_EQ(list.GetLineRange(4), 4);
  EXPECT_EQ(list.GetObject(4), &log);
  list.InsertEmptyLines(5, 1);  // at Count: appends
  EXPECT_EQ(list.Count(), 6);
  log.clear();
  list.InsertEmptyLines(0, 0);
  list.InsertEmptyLines(99, -1);  // nothing, whatever the index
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(list.Count(), 6);
}

TEST_F(LineStoreTest, RemoveLinesCutsAtTheEndAndFiresOnce) {
  Fill({"a", "b", "c", "d"});
  list.RemoveLines(2, 0);
  list.RemoveLines(99, -3);  // nothing when NumLines <= 0, whatever the index
  EXPECT_TRUE(log.empty());
  list.RemoveLines(1, 100);
  EXPECT_EQ(log, (Log{"begin", "deleted 1", "end"}));
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"a"}));
  EXPECT_EQ(list.Capacity(), 16);  // removing keeps the capacity
  list.RemoveLines(0, 1);
  EXPECT_EQ(list.Count(), 0);
  list.Add("fresh");  // a store emptied line by line works on
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"fresh"}));
}

TEST_F(LineStoreTest, PutMarksTheLineStaleAndKeepsLengthAndRange) {
  Fill({"abc"});
  list.SetLineRange(0, 3);
  EXPECT_EQ(list.ExpandedLine(0), "abc");
  EXPECT_EQ(list.Flags(0), sfNoTabs);
  EXPECT_EQ(list.DisplayLength(0), 3);
  list.Put(0, "abcdef");
  EXPECT_EQ(list.Flags(0), sfLengthStale);
  EXPECT_EQ(list.DisplayLength(0), 3);
  EXPECT_EQ(list.GetLineRange(0), 3);
  EXPECT_EQ(list.LongestLineLength(), 6);
}

TEST_F(LineStoreTest, TextsFromTheStoreItselfCanBeStored) {
  Fill({"first line", "second line"});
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
  list.SetLineRange(0, 11);
  list.PutObject(2, &log);
  EXPECT_EQ(list.LongestLineLength(), 7);
  EXPECT_EQ(list.LongestLineIndex(), 1);
  log.clear();
  list.Exchange(1, 2);
  list.Exchange(0, 1);
  EXPECT_EQ(log, (Log{"begin", "end", "begin", "end"}));
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"bc", "a", "longest"}));
  EXPECT_EQ(list.GetLineRange(1), 11);
  EXPECT_EQ(list.GetObject(0), &log);
  EXPECT_EQ(list.DisplayLength(2), 7);
  EXPECT_EQ(list.Flags(2), sfNoTabs);
  EXPECT_EQ(list.LongestLineIndex(), 2);
  EXPECT_EQ(list.LongestLineLength(), 7);
  list.Exchange(2, 2);
  EXPECT_EQ(list.LongestLineIndex(), 2);
}

TEST_F(LineStoreTest, LongestLinePrefersTheEarlierOfATie) {
  Fill({"a", "bcd", "efg"});
  EXPECT_EQ(list.LongestLineLength(), 3);
  EXPECT_EQ(list.LongestLineIndex(), 1);
  list.Delete(2);
  EXPECT_EQ(list.LongestLineIndex(), -1);
  EXPECT_EQ(list.LongestLineLength(), 3);
  EXPECT_EQ(list.LongestLineIndex(), 1);
  list.Delete(0);  // deleting a shorter line also forgets
  EXPECT_EQ(list.LongestLineIndex(), -1);
  EXPECT_EQ(list.LongestLineLength(), 3);
  EXPECT_EQ(list.LongestLineIndex(), 0);
}

TEST_F(LineStoreTest, EveryLineChangeForgetsTheLongestLine) {
  const std::vector<std::function<void(TVelEditStringList&)>> changes = {
      [](auto& l) { l.Add("x"); },          [](auto& l) { l.Insert(0, "x"); },
      [](auto& l) { l.Put(0, "x"); },       [](auto& l) { l.Delete(0); },
      [](auto& l) { l.RemoveLines(0, 2); }, [](auto& l) { l.InsertEmptyLines(0, 1); },
      [](auto& l) { l.Clear(); },           [](auto& l) { l.SetStoreTabWidth(3); },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    TVelEditStringList store;
    for (const char* line : {"a", "bcd", "e"}) store.Add(line);
    ASSERT_EQ(store.LongestLineLength(), 3);
    changes[i](store);
    EXPECT_EQ(store.LongestLineIndex(), -1) << "change " << i;
  }
}

TEST_F(LineStoreTest, AStoreOfEmptyLinesHasNoLongestLine) {
  list.InsertEmptyLines(0, 3);
  list.Add("");
  EXPECT_EQ(list.LongestLineLength(), 0);
  EXPECT_EQ(list.LongestLineIndex(), -1);
  EXPECT_EQ(list.Flags(3), sfNoTabs);  // the walk expanded the stale line
  EXPECT_EQ(list.DisplayLength(3), 0);
}

TEST_F(LineStoreTest, ExpandedLineCachesLengthAndTabFlags) {
  TCodePageScope scope(TCodePage::SingleByte());
  Fill({"a\tb", "", "plain"});
  std::string expanded = list.ExpandedLine(0);
  EXPECT_EQ(expanded.size(), 9u);
  EXPECT_EQ(list.DisplayLength(0), 9);
  EXPECT_EQ(list.Flags(0), sfTabsFound);
  EXPECT_EQ(list.ExpandedLine(1), "");
  EXPECT_EQ(list.DisplayLength(1), 0);
  EXPECT_EQ(list.Flags(1), sfNoTabs);
  EXPECT_EQ(list.ExpandedLine(2), "plain");
  EXPECT_EQ(list.Flags(2), sfNoTabs);
  EXPECT_EQ(list.LongestLineLength(), 9);
  EXPECT_EQ(list.LongestLineIndex(), 0);
}

TEST_F(LineStoreTest, TabWidthChangeMakesEveryLengthStale) {
  TCodePageScope scope(TCodePage::SingleByte());
  Fill({"\tx", "abc"});
  list.LongestLineLength();
  ASSERT_EQ(list.DisplayLength(0), 9);
  list.SetStoreTabWidth(8);  // the same width: nothing
  EXPECT_EQ(list.DisplayLength(0), 9);
  list.SetStoreTabWidth(4);
  EXPECT_EQ(list.StoreTabWidth(), 4);
  EXPECT_EQ(list.DisplayLength(0), -1);
  EXPECT_EQ(list.Flags(0), sfTabsFound | sfLengthStale);  // TabsFound stays
  EXPECT_EQ(list.Flags(1), sfLengthStale);                // NoTabs goes
  EXPECT_EQ(list.LongestLineLength(), 5);
  EXPECT_EQ(list.DisplayLength(1), 3);
}

TEST_F(LineStoreTest, Utf8DisplayLengthCountsCells) {
  TCodePageScope scope(TCodePage::Utf8());
  Fill({"\xD0\xB4\xD0\xB0", "\xE4\xB8\xAD"});  // two Cyrillic letters; one wide CJK character
  list.ExpandedLine(0);
  list.ExpandedLine(1);
  EXPECT_EQ(list.DisplayLength(0), 2);
  EXPECT_EQ(list.DisplayLength(1), 2);
}

TEST_F(LineStoreTest, ObjectsFollowTheirLines) {
  Fill({"a", "b", "c"});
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
  EXPECT_EQ(list.GetObject(0), nullptr);
  EXPECT_EQ(list.GetObject(1), nullptr);
  list.Put(3, "B");  // replacing the text keeps the object
  EXPECT_EQ(list.GetObject(3), &x);
}

// Random edits against a plain model: catches records, ranges and objects that go astray
// when the free space in the record array moves around.
TEST(LineStoreModelTest, RandomEditsMatchAPlainModel) {
  struct Line {
    std::string text;
    int range;
    void* object;
  };
  std::mt19937 rng(20240611);
  TVelEditStringList list;
  std::vector<Line> model;
  static int tokens[8];
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  for (int step = 0; step < 20000; ++step) {
    const int count = int(model.size());
    const std::string text = pick(4) == 0 ? "" : "t" + std::to_string(step);
    switch (pick(9)) {
      case 0:
      case 1: {
        int i = pick(count + 1);
        list.Insert(i, text);
        model.insert(model.begin() + i, {text, -1, nullptr});
        break;
      }
      case 2:
        list.Add(text);
        model.push_back({text, -1, nullptr});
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
          model.erase(model.begin() + i, model.begin() + std::min(count, i + n));
        }
        break;
      case 5: {
        int i = pick(count + 1), n = 1 + pick(4);
        list.InsertEmptyLines(i, n);
        model.insert(model.begin() + i, std::size_t(n), Line{"", 0, nullptr});
        break;
      }
      case 6:
        if (count > 0) {
          int i = pick(count), j = pick(count);
          list.Exchange(i, j);
          std::swap(model[i], model[j]);
        }
        break;
      case 7:
        if (count > 0) {
          int i = pick(count);
          list.Put(i, text);
          model[i].text = text;
        }
        break;
      case 8:
        if (count > 0) {
          int i = pick(count), r = pick(100);
          void* object = pick(2) ? &tokens[pick(8)] : nullptr;
          list.SetLineRange(i, r);
          list.PutObject(i, object);
          model[i].range = r;
          model[i].object = object;
        }
        break;
    }
    if (step % 97 == 0 && pick(20) == 0) {
      list.Clear();
      model.clear();
    }
    ASSERT_EQ(list.Count(), int(model.size())) << "step " << step;
    ASSERT_GE(list.Capacity(), list.Count());
    if (step % 50 == 0 || step > 19900) {
      for (int i = 0; i < list.Count(); ++i) {
        ASSERT_EQ(list.Get(i), model[i].text) << "step " << step << " line " << i;
        ASSERT_EQ(list.GetLineRange(i), model[i].range) << "step " << step << " line " << i;
        ASSERT_EQ(list.GetObject(i), model[i].object) << "step " << step << " line " << i;
      }
    }
  }
}

}  // namespace
}  // namespace vel
