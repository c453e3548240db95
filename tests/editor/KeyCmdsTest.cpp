/*
 * Checks the command table, the packing of shortcuts into one number, and the list of key
 * bindings, without an editor. Commands go from name to number and back; shortcuts go from key and
 * modifiers to a packed number and back. The binding tests start from the defaults or an empty
 * list, add strokes and look them up by index, where -1 means no match.
 */
#include <gtest/gtest.h>

#include <set>

#include "editor/VelEditKeyCmds.h"

namespace vel::test {
namespace {

// The classic 96, and the editor's own search commands.
TEST(CommandNames, TableHas123UniqueNamesAndNumbers) {
  const auto& names = EditorCommandNames();
  EXPECT_EQ(names.size(), 123u);
  std::set<std::string> seenNames;
  std::set<TVelEditorCommand> seenNumbers;
  // insert().second is false for a repeat, so a duplicate name or number fails with the entry's
  // name. The two lookups must also undo each other for each entry.
  for (const auto& entry : names) {
    EXPECT_TRUE(seenNames.insert(entry.Name).second) << entry.Name;
    EXPECT_TRUE(seenNumbers.insert(entry.Command).second) << entry.Name;
    EXPECT_EQ(IdentToEditorCommand(entry.Name), entry.Command);
    EXPECT_EQ(EditorCommandToIdent(entry.Command), entry.Name);
  }
}

TEST(CommandNames, LookupBothWays) {
  EXPECT_EQ(IdentToEditorCommand("ecSelWordLeft"), ecSelWordLeft);
  EXPECT_EQ(IdentToEditorCommand("ecSetMarker7"), 358);
  EXPECT_EQ(IdentToEditorCommand("ecUserFirst"), 1001);
  EXPECT_FALSE(IdentToEditorCommand("ecNoSuchCommand").has_value());
  EXPECT_FALSE(IdentToEditorCommand("ecup").has_value());  // names are exact
  EXPECT_EQ(EditorCommandToIdent(ecGotoMarker0), "ecGotoMarker0");
  EXPECT_EQ(EditorCommandToIdent(18), "18");  // a number without a name
  EXPECT_EQ(EditorCommandToIdent(1002), "1002");
}

TEST(ShortCuts, PackAndUnpack) {
  // The key sits in the low byte with the modifiers above it: 8192 for Shift, 16384 for Ctrl,
  // 32768 for Alt. So 8192 + 16384 + 37 = 24613.
  EXPECT_EQ(ShortCut(37, ssShift | ssCtrl), 24613);
  EXPECT_EQ(ShortCut(8, ssAlt), 32776);
  EXPECT_EQ(ShortCut(0x100, 0), 0);  // keys above one byte cannot be packed
  std::uint16_t key;
  TShiftState shift;
  ShortCutToKey(40968, key, shift);
  EXPECT_EQ(key, 8);
  EXPECT_EQ(shift, ssShift | ssAlt);
}

TEST(KeyStrokes, DefaultBindingsInOrder) {
  TVelEditKeyStrokes keys;
  keys.LoadDefaultBindings();
  ASSERT_EQ(keys.Count(), 82);
  EXPECT_EQ(keys.Item(0).Command(), ecUp);
  EXPECT_EQ(keys.Item(0).GetShortCut(), 38);
  EXPECT_EQ(keys.Item(58).Command(), ecGotoMarker0);
  EXPECT_EQ(keys.Item(58).GetShortCut(), 16432);
  EXPECT_EQ(keys.Item(77).Command(), ecSetMarker9);
  EXPECT_EQ(keys.Item(81).Command(), ecMatchBracket);
  std::set<std::pair<int, int>> pairs;
  for (int i = 0; i < keys.Count(); ++i) {
    // No default binding has a second key, so comparing first keys is enough to prove that no two
    // of them collide.
    EXPECT_EQ(keys.Item(i).GetShortCut2(), 0);
    EXPECT_TRUE(pairs.insert({keys.Item(i).FirstKey(), keys.Item(i).FirstShift()}).second);
  }
  EXPECT_EQ(keys.Item(keys.FindSingleKey(37, ssShift | ssCtrl)).Command(), ecSelWordLeft);
  EXPECT_EQ(keys.Item(keys.FindSingleKey(37, ssCtrl)).Command(), ecWordLeft);
  EXPECT_EQ(keys.FindSingleKey(37, ssAlt), -1);
}

TEST(KeyStrokes, ClashingShortcutIsRefusedAndKeepsTheOldKeys) {
  TVelEditKeyStrokes keys;
  keys.LoadDefaultBindings();
  TVelEditKeyStroke& added = keys.Add();
  added.SetCommand(ecUpperCase);
  added.SetShortCut(ShortCut('K', ssCtrl));
  try {
    // 38 is plain Up, already held by item 0. The setter must throw before it stores anything, as
    // the check of the old Ctrl+K below shows.
    added.SetShortCut(38);
    FAIL() << "no clash reported";
  } catch (const EVelKeyError& e) {
    EXPECT_STREQ(e.what(), "Shortcut already exists");
  }
  EXPECT_EQ(added.GetShortCut(), ShortCut('K', ssCtrl));
  keys.Item(0).SetShortCut(38);  // its own shortcut is no clash
  EXPECT_EQ(keys.Item(0).GetShortCut(), 38);
}

TEST(KeyStrokes, SingleKeyLookupSkipsSequences) {
  TVelEditKeyStrokes keys;
  TVelEditKeyStroke& pair = keys.Add();
  pair.SetCommand(ecUpperCase);
  pair.SetShortCut(ShortCut('K', ssCtrl));
  pair.SetShortCut2(ShortCut('B', 0));
  // Ctrl+K alone must not fire a binding that still waits for its B.
  EXPECT_EQ(keys.FindSingleKey('K', ssCtrl), -1);
  EXPECT_EQ(keys.FindKeyPair('K', ssCtrl, 'B', 0), 0);
  EXPECT_EQ(keys.FindShortcutPair(ShortCut('K', ssCtrl), ShortCut('B', 0)), 0);

  TVelEditKeyStrokes copy;
  copy.Assign(keys);
  ASSERT_EQ(copy.Count(), 1);
  EXPECT_EQ(copy.Item(0).Command(), ecUpperCase);
  EXPECT_EQ(copy.Item(0).SecondKey(), 'B');
}

}  // namespace
}  // namespace vel::test
