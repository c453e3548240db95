// The checkpoints of range states: they follow their lines through insertions and removals
// wherever the gap stands.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "highlight/RangeStates.h"

namespace vel {
namespace {

TEST(RangeStatesTest, CheckpointsFollowTheirLines) {
  TRangeStates states;
  states.Reset(100);
  for (int line : {10, 40, 70}) states.Put(line, line);
  EXPECT_EQ(states.AtOrBefore(9).line, -1);
  EXPECT_EQ(states.AtOrBefore(45).line, 40);
  states.Seek(0);  // every checkpoint after the gap
  states.LinesMoved(20, 5, 0);
  EXPECT_EQ(states.AtOrBefore(44).line, 10);
  EXPECT_EQ(states.AtOrBefore(45).state, 40);
  states.LinesMoved(40, 0, 10);  // takes the checkpoint of 45 with it
  EXPECT_EQ(states.Count(), 2);
  EXPECT_EQ(states.AtOrBefore(99).line, 65);
  EXPECT_EQ(states.LineCount(), 95);
  states.Seek(66);
  EXPECT_EQ(states.Before().line, 65);
  EXPECT_EQ(states.After().line, -1);
  states.Put(20, 7);  // behind the gap: it moves back
  EXPECT_EQ(states.After().state, 70);
  EXPECT_EQ(states.Count(), 3);
}

// Random insertions, removals, stores and seeks against a map of line to state.
TEST(RangeStatesTest, RandomChangesMatchAMap) {
  std::mt19937 random(1217);
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  TRangeStates states;
  std::map<int, int> model;
  int count = 200;
  states.Reset(count);
  for (int step = 0; step < 20000; ++step) {
    const int line = pick(count + 1);
    switch (pick(5)) {
      case 0: {
        const int added = 1 + pick(20);
        states.LinesMoved(line, added, 0);
        std::map<int, int> moved;
        for (auto [l, s] : model) moved[l >= line ? l + added : l] = s;
        model.swap(moved);
        count += added;
        break;
      }
      case 1: {
        const int removed = std::min(1 + pick(20), count - line);
        states.LinesMoved(line, 0, removed);
        std::map<int, int> moved;
        for (auto [l, s] : model)
          if (l < line || l >= line + removed) moved[l >= line ? l - removed : l] = s;
        model.swap(moved);
        count -= removed;
        break;
      }
      case 2:
        if (line < count) {
          states.Put(line, step);
          model[line] = step;
        }
        break;
      default:
        states.Seek(line);
        break;
    }
    ASSERT_EQ(states.LineCount(), count);
    ASSERT_EQ(states.Count(), int(model.size())) << step;
    const int probe = pick(count + 1);
    const auto it = model.upper_bound(probe);
    const TRangeStates::TCheckpoint found = states.AtOrBefore(probe);
    if (it == model.begin()) {
      ASSERT_EQ(found.line, -1) << step;
    } else {
      ASSERT_EQ(found.line, std::prev(it)->first) << step;
      ASSERT_EQ(found.state, std::prev(it)->second) << step;
    }
  }
}

}  // namespace
}  // namespace vel
