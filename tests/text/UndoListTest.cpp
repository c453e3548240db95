/*
 * Pins how the undo list stores changes, groups them into numbered steps and limits their count.
 * New records go in at the end, TakeLastRecord removes from the end, and the record limit drops
 * from the front. A record takes the open block's step if one is set and otherwise the next free
 * number; records sharing a step number form one step. Blocks and suspension are nested counters
 * that need balanced calls. Most tests work on the fixture's list, whose event handler counts
 * notifications, so they can tell which operations report and which stay silent.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "text/VelEditUndo.h"

namespace vel {
namespace {

// A whole list is copied through Assign, which leaves the target's own event handler in place, as
// the tests near the end show.
static_assert(!std::is_copy_constructible_v<TVelEditUndoList>);
static_assert(!std::is_copy_assignable_v<TVelEditUndoList>);

constexpr TextPoint kA{1, 1};
constexpr TextPoint kB{4, 2};

// A list whose event calls are counted and whose sender is checked.
class UndoList : public ::testing::Test {
 protected:
  // Counts notifications for the tests that leave the handler alone. A test that sets its own
  // OnRecordAdded must count for itself, because events then stays at 0.
  void SetUp() override {
    list.OnRecordAdded = [this](TVelEditUndoList& sender) {
      EXPECT_EQ(&sender, &list);
      ++events;
    };
  }

  // Positions and selection mode are fixed because the tests using this look at reasons, texts,
  // counts and step numbers.
  void Add(TUndoReason reason = urInsert, std::string_view text = {}) {
    list.RecordChange(reason, kA, kB, text, smNormal);
  }

  // Index 0 is the oldest record, so the expected vectors below read in the order of recording.
  std::vector<int> Steps() const {
    std::vector<int> steps;
    for (int i = 0; i < list.RecordCount(); ++i) steps.push_back(list.Record(i).StepNumber);
    return steps;
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (int i = 0; i < list.RecordCount(); ++i) texts.push_back(list.Record(i).Text);
    return texts;
  }

  TVelEditUndoList list;
  int events = 0;
};

// The numbers are not contiguous: they jump from 9 to 16 and from 17 to 21. Inserting or
// reordering enumerators without explicit values would shift them and fail here.
TEST(UndoReason, ValuesAreFixed) {
  struct {
    TUndoReason reason;
    int value;
  } const cases[] = {
      {urInsert, 0},          {urPasteInsert, 1},        {urDragInsert, 2},
      {urDeleteKeepStart, 3}, {urDeleteKeepEnd, 4},      {urLineBreak, 5},
      {urIndent, 6},          {urUnindent, 7},           {urDeleteBeforeCaret, 8},
      {urDeleteAfterCaret, 9}, {urNone, 16},             {urGroupBreak, 17},
      {urPadding, 21},
  };
  for (const auto& c : cases) EXPECT_EQ(int(c.reason), c.value);
  static_assert(sizeof(TUndoReason) == 1);
}

TEST(UndoItem, AssignCopiesEveryField) {
  // The target below differs from this in each field, so one left out of the copy is noticed. The
  // text has an explicit length to carry a NUL and a high byte.
  const TVelEditUndoItem source{urUnindent, smColumn, {3, 7}, {9, 11}, std::string("a\0\xFF", 3),
                                42};
  TVelEditUndoItem target{urPadding, smLine, {2, 2}, {5, 5}, "old", -3};
  target.Assign(source);
  EXPECT_EQ(target, source);
  EXPECT_EQ(target.Text.size(), 3u);
}

TEST_F(UndoList, StartsEmptyWithDefaults) {
  EXPECT_FALSE(list.HasRecords());
  EXPECT_EQ(list.RecordCount(), 0);
  EXPECT_EQ(list.LastRecord(), nullptr);
  EXPECT_EQ(list.LastReason(), urNone);
  EXPECT_EQ(list.TakeLastRecord(), nullptr);
  EXPECT_EQ(list.MaxRecords(), 1024);
  // Numbering starts at 1 because an open block step of 0 means that no step is set.
  EXPECT_EQ(list.NextStepNumber(), 1);
  EXPECT_EQ(list.OpenBlockStep(), 0);
  EXPECT_EQ(list.BlockDepth(), 0);
  EXPECT_EQ(list.LockDepth(), 0);
  EXPECT_FALSE(list.RecordsDropped());
}

TEST_F(UndoList, RecordKeepsWhatItWasGiven) {
  const std::string bytes("x\0\x80\r\ny", 6);
  // The end lies to the left of the start, 2 against 5, and both come back as given: the list does
  // not sort or normalise positions. The text likewise keeps its NUL and line break bytes.
  list.RecordChange(urDeleteKeepEnd, {5, 3}, {2, 8}, bytes, smColumn);
  ASSERT_EQ(list.RecordCount(), 1);
  const TVelEditUndoItem& r = *list.LastRecord();
  EXPECT_EQ(r.Reason, urDeleteKeepEnd);
  EXPECT_EQ(r.SelectionMode, smColumn);
  EXPECT_EQ(r.StartPos, (TextPoint{5, 3}));
  EXPECT_EQ(r.EndPos, (TextPoint{2, 8}));
  EXPECT_EQ(r.Text, bytes);
  EXPECT_EQ(r.StepNumber, 1);
  EXPECT_EQ(list.LastReason(), urDeleteKeepEnd);
  EXPECT_EQ(events, 1);
}

TEST_F(UndoList, EventSeesTheNewRecordAlreadyAppended) {
  std::vector<int> countsSeen;
  list.OnRecordAdded = [&](TVelEditUndoList& sender) {
    // The count already includes the record being reported, so a handler can read it through
    // LastReason or LastRecord.
    countsSeen.push_back(sender.RecordCount());
    EXPECT_EQ(sender.LastReason(), urLineBreak);
  };
  list.RecordChange(urLineBreak, kA, kA, "tail", smNormal);
  list.RecordChange(urLineBreak, kA, kA, "tail", smNormal);
  EXPECT_EQ(countsSeen, (std::vector<int>{1, 2}));
}

TEST_F(UndoList, WorksWithoutAnEvent) {
  // Both ways of adding must cope with a missing handler; the change, the group break and the
  // second change make three records.
  list.OnRecordAdded = nullptr;
  Add();
  list.MarkGroupBoundary();
  Add();
  EXPECT_EQ(list.RecordCount(), 3);
}

// Step numbers and blocks.

TEST_F(UndoList, EachRecordOutsideABlockIsItsOwnStep) {
  Add();
  Add();
  Add();
  EXPECT_EQ(Steps(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(list.NextStepNumber(), 4);
}

// Opening the block takes number 2 as its step but leaves the next number at 2 while records are
// added. The outermost close moves it on, so the record after the block gets 3.
TEST_F(UndoList, ABlockSharesOneStepAndTheNextRecordGetsTheFollowingNumber) {
  Add();
  list.OpenBlock();
  EXPECT_EQ(list.OpenBlockStep(), 2);
  Add();
  Add();
  Add();
  EXPECT_EQ(list.NextStepNumber(), 2);
  list.CloseBlock();
  EXPECT_EQ(list.OpenBlockStep(), 0);
  EXPECT_EQ(list.BlockDepth(), 0);
  Add();
  EXPECT_EQ(Steps(), (std::vector<int>{1, 2, 2, 2, 3}));
}

TEST_F(UndoList, NestedBlocksEndOnlyWithTheOutermostClose) {
  list.OpenBlock();
  list.OpenBlock();
  EXPECT_EQ(list.BlockDepth(), 2);
  Add();
  // The inner close only lowers the depth; the step stays open, and the next record still gets 1.
  list.CloseBlock();
  EXPECT_EQ(list.BlockDepth(), 1);
  EXPECT_EQ(list.OpenBlockStep(), 1);
  Add();
  list.CloseBlock();
  Add();
  EXPECT_EQ(Steps(), (std::vector<int>{1, 1, 2}));
}

// The close advances the number whether or not the block recorded something. Step numbers can
// therefore have gaps, and code that compares them must not expect the next step to be exactly one
// higher.
TEST_F(UndoList, AnEmptyBlockStillUsesUpItsNumber) {
  list.OpenBlock();
  list.CloseBlock();
  Add();
  EXPECT_EQ(Steps(), (std::vector<int>{2}));
}

// The depths must not go below 0. If Resume brought the lock to -1, a later Suspend would only
// return it to 0 and recording would carry on. A stray CloseBlock must not use up a number either.
TEST_F(UndoList, UnbalancedCloseAndResumeAreIgnored) {
  list.CloseBlock();
  list.Resume();
  EXPECT_EQ(list.BlockDepth(), 0);
  EXPECT_EQ(list.LockDepth(), 0);
  EXPECT_EQ(list.NextStepNumber(), 1);
  Add();
  EXPECT_EQ(Steps(), (std::vector<int>{1}));
  EXPECT_EQ(events, 1);
}

// While undoing, the editor forces the step of the other history's records.
TEST_F(UndoList, AForcedOpenBlockStepIsUsedWithoutAdvancing) {
  Add();
  // No block is open here, which shows that a set step alone is enough. Setting it back to 0
  // returns to normal numbering, which continues at 2 as if the forced records had not happened.
  list.SetOpenBlockStep(7);
  Add();
  Add();
  EXPECT_EQ(list.NextStepNumber(), 2);
  list.SetOpenBlockStep(0);
  Add();
  EXPECT_EQ(Steps(), (std::vector<int>{1, 7, 7, 2}));
  EXPECT_EQ(list.NextStepNumber(), 3);
}

// Inside a block whose step was cleared, records share the next number without advancing it.
TEST_F(UndoList, AnOpenBlockWithoutStepSharesTheNextNumber) {
  list.OpenBlock();
  // The block depth stays 1 although its step is gone. Records then read the next number, 1, and
  // leave it there; the close is what moves it to 2.
  list.SetOpenBlockStep(0);
  Add();
  Add();
  EXPECT_EQ(list.NextStepNumber(), 1);
  list.CloseBlock();
  Add();
  EXPECT_EQ(Steps(), (std::vector<int>{1, 1, 2}));
}

// Suspension.

TEST_F(UndoList, SuspendedRecordsAreIgnoredUntilEveryResume) {
  Add();
  list.Suspend();
  list.Suspend();
  Add();
  list.MarkGroupBoundary();
  // One of two suspensions is lifted, so the Add that follows is still ignored.
  list.Resume();
  Add();
  EXPECT_EQ(list.RecordCount(), 1);
  EXPECT_EQ(events, 1);
  // Ignored records use no numbers, which is why the first one after the last Resume gets 2.
  EXPECT_EQ(list.NextStepNumber(), 2);
  list.Resume();
  EXPECT_EQ(list.LockDepth(), 0);
  Add();
  EXPECT_EQ(Steps(), (std::vector<int>{1, 2}));
  EXPECT_EQ(events, 2);
}

// Group breaks.

TEST_F(UndoList, GroupBreakOnAnEmptyListDoesNothing) {
  // There is no earlier record to separate, so neither a record nor a number is used.
  list.MarkGroupBoundary();
  EXPECT_FALSE(list.HasRecords());
  EXPECT_EQ(list.NextStepNumber(), 1);
}

// A second break directly after the first is ignored, and a new one is accepted once another
// change has been recorded. The break has its own neutral content: its mode is smNormal although
// the record before it was made in smColumn.
TEST_F(UndoList, GroupBreakIsAddedOnceAndRaisesNoEvent) {
  list.RecordChange(urInsert, kA, kB, "x", smColumn);
  list.MarkGroupBoundary();
  list.MarkGroupBoundary();
  EXPECT_EQ(list.RecordCount(), 2);
  EXPECT_EQ(events, 1);
  const TVelEditUndoItem& brk = *list.LastRecord();
  EXPECT_EQ(brk.Reason, urGroupBreak);
  EXPECT_EQ(brk.SelectionMode, smNormal);
  EXPECT_EQ(brk.StartPos, (TextPoint{0, 0}));
  EXPECT_EQ(brk.EndPos, (TextPoint{0, 0}));
  EXPECT_EQ(brk.Text, "");
  // A group break is numbered like any record.
  EXPECT_EQ(brk.StepNumber, 2);
  Add();
  list.MarkGroupBoundary();
  EXPECT_EQ(list.RecordCount(), 4);
  EXPECT_EQ(Steps(), (std::vector<int>{1, 2, 3, 4}));
}

// The break takes step 2 from the block and does not advance the number itself; closing the block
// does, giving 3.
TEST_F(UndoList, GroupBreakInsideABlockTakesTheBlockStep) {
  Add();
  list.OpenBlock();
  list.MarkGroupBoundary();
  list.CloseBlock();
  EXPECT_EQ(Steps(), (std::vector<int>{1, 2}));
  EXPECT_EQ(list.NextStepNumber(), 3);
}

// Taking records out.

TEST_F(UndoList, TakeLastRecordHandsOverTheNewest) {
  Add(urInsert, "a");
  Add(urDeleteAfterCaret, "b");
  // The caller owns the returned record, and the list no longer holds it.
  std::unique_ptr<TVelEditUndoItem> taken = list.TakeLastRecord();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->Reason, urDeleteAfterCaret);
  EXPECT_EQ(taken->Text, "b");
  EXPECT_EQ(taken->StepNumber, 2);
  EXPECT_EQ(list.RecordCount(), 1);
  EXPECT_EQ(list.LastReason(), urInsert);
  // Taking a record out does not give its number back, so later changes cannot share a step number
  // with the record that was handed over.
  EXPECT_EQ(list.NextStepNumber(), 3);
  EXPECT_EQ(events, 2);
  EXPECT_NE(list.TakeLastRecord(), nullptr);
  EXPECT_EQ(list.TakeLastRecord(), nullptr);
  EXPECT_EQ(list.LastReason(), urNone);
}

// Discarding clears the records and the dropped flag and nothing else. Two records used numbers 1
// and 2, so the next stays 3, and the open block and the suspension still need their own
// CloseBlock and Resume.
TEST_F(UndoList, DiscardAllEmptiesQuietlyAndKeepsCounters) {
  list.SetMaxRecords(1);
  Add();
  Add();
  ASSERT_TRUE(list.RecordsDropped());
  list.OpenBlock();
  list.Suspend();
  const int eventsBefore = events;
  list.DiscardAll();
  EXPECT_FALSE(list.HasRecords());
  EXPECT_FALSE(list.RecordsDropped());
  EXPECT_EQ(events, eventsBefore);
  EXPECT_EQ(list.NextStepNumber(), 3);
  EXPECT_EQ(list.BlockDepth(), 1);
  EXPECT_EQ(list.LockDepth(), 1);
  EXPECT_EQ(list.MaxRecords(), 1);
}

// The record limit.

TEST_F(UndoList, TheLimitDropsTheOldestRecords) {
  list.SetMaxRecords(2);
  Add(urInsert, "1");
  Add(urInsert, "2");
  EXPECT_FALSE(list.RecordsDropped());
  // The third record exceeds the limit of 2, so "1" goes. The survivors keep steps 2 and 3; they
  // are not renumbered.
  Add(urInsert, "3");
  EXPECT_TRUE(list.RecordsDropped());
  EXPECT_EQ(Texts(), (std::vector<std::string>{"2", "3"}));
  EXPECT_EQ(Steps(), (std::vector<int>{2, 3}));
  EXPECT_EQ(events, 3);
  list.DiscardAll();
  EXPECT_FALSE(list.RecordsDropped());
}

TEST_F(UndoList, ADroppedGroupBreakStillRaisesNoEvent) {
  list.SetMaxRecords(1);
  Add();
  // The break makes two records against a limit of 1, and the older change is what gets dropped.
  // The break itself remains as the newest record.
  list.MarkGroupBoundary();
  EXPECT_TRUE(list.RecordsDropped());
  EXPECT_EQ(list.LastReason(), urGroupBreak);
  EXPECT_EQ(events, 1);
}

// Trimming happens before the event, so the handler sees a count of 0 and cannot rely on there
// being a last record. The step number advances all the same, from 1 to 2.
TEST_F(UndoList, WithNoRoomEveryRecordIsDroppedButStillReported) {
  list.SetMaxRecords(0);
  int countInEvent = -1;
  list.OnRecordAdded = [&](TVelEditUndoList& sender) {
    ++events;
    countInEvent = sender.RecordCount();
  };
  Add();
  EXPECT_EQ(events, 1);
  EXPECT_EQ(countInEvent, 0);
  EXPECT_FALSE(list.HasRecords());
  EXPECT_EQ(list.LastRecord(), nullptr);
  EXPECT_TRUE(list.RecordsDropped());
  // An empty list has no newest record to separate.
  list.MarkGroupBoundary();
  EXPECT_EQ(list.NextStepNumber(), 2);
}

struct MaxRecordsCase {
  const char* name;
  // At most 5, the limit set before filling; a higher value would drop records before the tested
  // call and spoil the counts.
  int recordsBefore;
  int requested;
  int expectedMax;
  int expectedCount;
  bool expectedDropped;
};

class UndoListMaxRecords : public ::testing::TestWithParam<MaxRecordsCase> {};

TEST_P(UndoListMaxRecords, SetMaxRecordsTrimsAtOnce) {
  const MaxRecordsCase& c = GetParam();
  TVelEditUndoList list;
  list.SetMaxRecords(5);
  for (int i = 0; i < c.recordsBefore; ++i) {
    list.RecordChange(urInsert, kA, kB, std::to_string(i + 1), smNormal);
  }
  int events = 0;
  // Attached after the filling, so that it would count only events raised by the trimming, of
  // which none are expected.
  list.OnRecordAdded = [&](TVelEditUndoList&) { ++events; };
  list.SetMaxRecords(c.requested);
  EXPECT_EQ(list.MaxRecords(), c.expectedMax);
  EXPECT_EQ(list.RecordCount(), c.expectedCount);
  EXPECT_EQ(list.RecordsDropped(), c.expectedDropped);
  EXPECT_EQ(events, 0);
  // The newest records survive.
  if (c.expectedCount > 0) {
    EXPECT_EQ(list.LastRecord()->Text, std::to_string(c.recordsBefore));
    // Texts count up from 1, so the oldest survivor follows from the counts: with 5 records cut to
    // 2 it is 5 - 2 + 1 = 4.
    EXPECT_EQ(list.Record(0).Text, std::to_string(c.recordsBefore - c.expectedCount + 1));
  }
}

// A negative request is stored as 0. The dropped flag is set only where a record was actually
// lost, so the same request on an empty list leaves it false.
INSTANTIATE_TEST_SUITE_P(
    Cases, UndoListMaxRecords,
    ::testing::Values(MaxRecordsCase{"NegativeEmptiesAtOnce", 3, -5, 0, 0, true},
                      MaxRecordsCase{"NegativeOnEmptyDropsNothing", 0, -5, 0, 0, false},
                      MaxRecordsCase{"ZeroEmpties", 4, 0, 0, 0, true},
                      MaxRecordsCase{"SmallerKeepsNewest", 5, 2, 2, 2, true},
                      MaxRecordsCase{"EqualToCountKeepsAll", 3, 3, 3, 3, false},
                      MaxRecordsCase{"LargerKeepsAll", 5, 100, 100, 5, false}),
    [](const ::testing::TestParamInfo<MaxRecordsCase>& info) { return info.param.name; });

// Copying a whole list.

TEST_F(UndoList, AssignCopiesRecordsAndCountersButNotTheEvent) {
  // With a limit of 2, "one" is dropped and "two" and "three" keep steps 2 and 3. The block then
  // opens with step 4, and the list is left suspended, so each copied counter has a value that
  // differs from its default.
  TVelEditUndoList source;
  source.SetMaxRecords(2);
  source.RecordChange(urInsert, kA, kB, "one", smLine);
  source.RecordChange(urUnindent, kB, kA, "two", smColumn);
  source.RecordChange(urPadding, kA, kA, "three", smNormal);
  source.OpenBlock();
  source.Suspend();
  int sourceEvents = 0;
  source.OnRecordAdded = [&](TVelEditUndoList&) { ++sourceEvents; };

  Add(urIndent, "replaced");
  const int eventsBefore = events;
  list.Assign(source);

  ASSERT_EQ(list.RecordCount(), 2);
  EXPECT_EQ(list.Record(0), source.Record(0));
  EXPECT_EQ(list.Record(1), source.Record(1));
  EXPECT_EQ(list.MaxRecords(), 2);
  EXPECT_TRUE(list.RecordsDropped());
  EXPECT_EQ(list.OpenBlockStep(), 4);
  EXPECT_EQ(list.BlockDepth(), 1);
  EXPECT_EQ(list.LockDepth(), 1);
  EXPECT_EQ(list.NextStepNumber(), 4);
  EXPECT_EQ(events, eventsBefore);

  // The copy is independent and keeps its own event.
  source.DiscardAll();
  EXPECT_EQ(list.RecordCount(), 2);
  // The suspension was copied too, so without this the Add below would be ignored.
  list.Resume();
  Add();
  EXPECT_EQ(events, eventsBefore + 1);
  EXPECT_EQ(sourceEvents, 0);
  // The record gets 4 as the step of the copied block, which is still open in the target.
  EXPECT_EQ(list.LastRecord()->StepNumber, 4);
}

TEST_F(UndoList, AssigningAListToItselfKeepsItsRecords) {
  Add(urInsert, "a");
  Add(urInsert, "b");
  // Source and target are the same object, so clearing the target before copying would lose both
  // records.
  list.Assign(list);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(list.NextStepNumber(), 3);
}

}  // namespace
}  // namespace vel
