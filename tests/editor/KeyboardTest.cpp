/*
 * Follows a key from the binding lookup to the command that reaches the editor. CommandForKey
 * turns a key-down into a command and remembers an unfinished first key; KeyDown runs the
 * handlers, then that lookup, and a consumed key sets IgnoreNextChar so that the character that
 * follows is dropped. KeyPress and KeyPressString bring characters in as ecChar or ecImeStr. The
 * input tests record commands in OnProcessCommand and cancel them, so they compare what arrived
 * and not the text.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "editor/VelEditKbdHandler.h"
#include "editor/VelEditKeyCmds.h"

namespace vel::test {
namespace {

constexpr std::uint16_t vkBack = 8, vkShift = 16, vkCtrl = 17, vkLeft = 37;

// ---- Key lookup ----

struct LookupCase {
  const char* Name;
  std::uint16_t Key;
  TShiftState Shift;
  TVelEditorCommand Expected;
};

// Each case gets a fresh sequence, so no prefix from another case can change its result.
class KeyLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(KeyLookup, DefaultBindingOrNone) {
  TVelEditKeyStrokes keys;
  keys.LoadDefaultBindings();
  TVelKeySequence sequence;
  const LookupCase c = GetParam();
  TVelKeyCommand found = sequence.CommandForKey(keys, c.Key, c.Shift, {3, 4});
  EXPECT_EQ(found.Command, c.Expected);
  // Both sides are booleans: Data must be null exactly when the command lies outside the ten
  // set-marker commands.
  EXPECT_EQ(found.Data == nullptr, c.Expected < ecSetMarker0 || c.Expected > ecSetMarker9);
  // A found command forgets any prefix; a miss remembers keys 30-145 only.
  const bool remembers = c.Expected == ecNone && c.Key >= 30 && c.Key <= 145;
  EXPECT_EQ(sequence.PreviousKey(), remembers ? c.Key : 0);
  EXPECT_EQ(sequence.PreviousShift(), remembers ? c.Shift : 0);
}

// Keys 29, 30, 145 and 146 stand on both sides of the limits for a remembered prefix. Backspace
// (8) and Shift (16) lie below 30, so a miss on them leaves nothing behind.
const LookupCase kLookupCases[] = {
    {"CtrlShiftLeft", vkLeft, ssCtrl | ssShift, ecSelWordLeft},
    {"CtrlLeft", vkLeft, ssCtrl, ecWordLeft},
    {"Left", vkLeft, 0, ecLeft},
    {"AltLeftUnbound", vkLeft, ssAlt, ecNone},
    {"AltBkSp", vkBack, ssAlt, ecUndo},
    {"ShiftAltBkSp", vkBack, ssAlt | ssShift, ecRedo},
    {"CtrlShiftBkSpUnboundBelow30", vkBack, ssCtrl | ssShift, ecNone},
    {"Ctrl5", '5', ssCtrl, TVelEditorCommand(ecGotoMarker0 + 5)},
    {"CtrlShift5", '5', ssCtrl | ssShift, TVelEditorCommand(ecSetMarker0 + 5)},
    {"UnboundLetter", 'A', 0, ecNone},
    {"Key29NotRemembered", 29, 0, ecNone},
    {"Key30Remembered", 30, 0, ecNone},
    {"Key145Remembered", 145, ssCtrl, ecNone},
    {"Key146NotRemembered", 146, 0, ecNone},
    {"ShiftKeyItself", vkShift, ssShift, ecNone},
};

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, KeyLookup, ::testing::ValuesIn(kLookupCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The default bindings plus one two-key binding, Ctrl+K then B, for command 1002. The sequence
// lives as long as the test, so each Press sees the prefix left by the one before.
class KeySequenceTest : public ::testing::Test {
 protected:
  KeySequenceTest() {
    keys.LoadDefaultBindings();
    TVelEditKeyStroke& pair = keys.Add();
    pair.SetCommand(1002);
    pair.SetShortCut(ShortCut('K', ssCtrl));
    pair.SetShortCut2(ShortCut('B', 0));
  }
  // Drops Data and passes a fixed caret, since these tests only compare commands.
  TVelEditorCommand Press(std::uint16_t key, TShiftState shift) {
    return sequence.CommandForKey(keys, key, shift, {1, 1}).Command;
  }
  TVelEditKeyStrokes keys;
  TVelKeySequence sequence;
};

TEST_F(KeySequenceTest, SecondKeyAfterFirstGivesThePairsCommand) {
  EXPECT_EQ(Press('K', ssCtrl), ecNone);
  EXPECT_EQ(sequence.PreviousKey(), 'K');
  EXPECT_EQ(Press('B', 0), 1002);  // Ctrl released in between: no key-down for that
  EXPECT_EQ(sequence.PreviousKey(), 0);
  // The first B cleared the prefix, and B alone has no binding.
  EXPECT_EQ(Press('B', 0), ecNone);  // the pair is used up
}

TEST_F(KeySequenceTest, AModifierKeyDownBetweenTheKeysResetsThePrefix) {
  // Shift (16) and Ctrl (17) are unbound and below 30, so they are not remembered, yet they still
  // wipe the K. The B after them therefore finds no pair.
  for (auto [key, shift] : {std::pair<std::uint16_t, TShiftState>{vkShift, ssShift},
                            {vkCtrl, ssCtrl} /* the held Ctrl repeating */}) {
    EXPECT_EQ(Press('K', ssCtrl), ecNone);
    EXPECT_EQ(Press(key, shift), ecNone);
    EXPECT_EQ(sequence.PreviousKey(), 0);
    EXPECT_EQ(Press('B', 0), ecNone);
  }
}

TEST_F(KeySequenceTest, UnboundKeyThenBoundKeyGivesTheBoundKeyAndForgetsThePrefix) {
  EXPECT_EQ(Press('Q', 0), ecNone);
  EXPECT_EQ(sequence.PreviousKey(), 'Q');
  // Q and Ctrl+Left form no pair, so the second key must still be looked up by itself instead of
  // being swallowed with the prefix.
  EXPECT_EQ(Press(vkLeft, ssCtrl), ecWordLeft);
  EXPECT_EQ(sequence.PreviousKey(), 0);
  EXPECT_EQ(sequence.PreviousShift(), 0);
}

TEST_F(KeySequenceTest, FindSingleKeyNeverReturnsAPair) {
  EXPECT_EQ(keys.FindSingleKey('K', ssCtrl), -1);
  EXPECT_EQ(Press('K', ssCtrl), ecNone);
  TVelEditKeyStroke& single = keys.Add();
  single.SetCommand(1003);
  // A single key may share its first key with a pair: this is no clash and does not throw. From
  // then on the single key wins, and the pair can no longer be reached.
  single.SetShortCut(ShortCut('K', ssCtrl));
  EXPECT_EQ(keys.FindSingleKey('K', ssCtrl), keys.Count() - 1);
  EXPECT_EQ(Press('K', ssCtrl), 1003);
  EXPECT_EQ(Press('B', 0), ecNone);  // the single key consumed Ctrl+K: no prefix
}

TEST(KeyLookupData, SetMarkerCarriesTheCaretPosition) {
  TVelEditKeyStrokes keys;
  keys.LoadDefaultBindings();
  TVelKeySequence sequence;
  TVelKeyCommand found = sequence.CommandForKey(keys, '0', ssCtrl | ssShift, {7, 12});
  EXPECT_EQ(found.Command, ecSetMarker0);
  // An assertion, because the next line dereferences the pointer.
  ASSERT_NE(found.Data, nullptr);
  EXPECT_EQ(*found.Data, (TextPoint{7, 12}));
}

// ---- Shortcut texts ----

TEST(ShortCutText, KeyNamesAndModifiers) {
  // Modifiers come out in the order Shift, Ctrl, Alt. Function keys count up from 112, so 135 is
  // 112 + 23, which gives F24; 8205 is 8192 + 13, Shift with Enter.
  const std::pair<TShortCut, const char*> cases[] = {
      {0, ""},
      {38, "Up"},
      {24613, "Shift+Ctrl+Left"},
      {40968, "Shift+Alt+BkSp"},
      {TShortCut(scShift | scCtrl | scAlt | 'Z'), "Shift+Ctrl+Alt+Z"},
      {16432, "Ctrl+0"},
      {103, "7"},  // numeric pad
      {112, "F1"},
      {TShortCut(scCtrl | 135), "Ctrl+F24"},
      {8205, "Shift+Enter"},
      {27, "Esc"},
      {32, "Space"},
      {TShortCut(scCtrl | 0xE5), ""},  // no name: no modifier either
  };
  for (const auto& [shortCut, text] : cases) EXPECT_EQ(ShortCutToText(shortCut), text) << shortCut;
}

TEST(ShortCutText, DisplayNameOfABinding) {
  TVelEditKeyStrokes keys;
  TVelEditKeyStroke& up = keys.Add();
  up.SetCommand(ecUp);
  up.SetShortCut(38);
  // The form is command, " - ", first shortcut, and for a pair a space and the second shortcut.
  EXPECT_EQ(up.DisplayName(), "ecUp - Up");
  TVelEditKeyStroke& pair = keys.Add();
  pair.SetCommand(1002);  // no name: its number
  pair.SetShortCut(ShortCut('K', ssCtrl));
  pair.SetShortCut2(ShortCut('B', ssShift));
  EXPECT_EQ(pair.DisplayName(), "1002 - Ctrl+K Shift+B");
}

// ---- Key-down and character processing ----

struct Seen {
  // One command as the recorder saw it. Text is a copy, so it can be compared after the data
  // pointer is gone.
  TVelEditorCommand Command;
  char Ch;
  std::string Text;  // the zero-terminated string of ecImeStr
  friend bool operator==(const Seen&, const Seen&) = default;
};

// GoogleTest finds this by its argument's namespace, so it must stay beside Seen. The character is
// printed as a number to keep 0 and control characters readable.
void PrintTo(const Seen& s, std::ostream* os) {
  *os << "{" << s.Command << ", " << int(s.Ch) << ", \"" << s.Text << "\"}";
}

// An editor with two lines whose commands are caught before they act. Tests send input with Down
// and Char, then compare the list in seen.
class KeyboardInputTest : public EditorFixture {
 protected:
  KeyboardInputTest() {
    SetLines({"line one", "line two"});
    // Records the command and cancels it: these tests are about which commands arrive.
    editor.OnProcessCommand = [this](TCustomVelEdit&, TVelEditorCommand& command, char& ch,
                                     void* data) {
      // What data points to depends on the command: a zero-terminated string for ecImeStr, a
      // TextPoint for the set-marker commands. Casting without checking the command first would
      // read the wrong type.
      std::string text;
      if (command == ecImeStr && data) text = static_cast<const char*>(data);
      if (command >= ecSetMarker0 && command <= ecSetMarker9 && data) {
        const auto* p = static_cast<const TextPoint*>(data);
        text = std::to_string(p->Char) + "," + std::to_string(p->Line);
      }
      // Recorded before the throw, so a failing command also appears in seen.
      seen.push_back({command, ch, text});
      if (throwOn == command) throw std::runtime_error("command failed");
      // The command is passed by reference; ecNone here stops the editor from carrying it out.
      command = ecNone;
    };
  }
  // A key-down; returns the key as the platform gets it back.
  std::uint16_t Down(std::uint16_t key, TShiftState shift = 0) {
    // KeyDown takes the key by reference and sets it to 0 when it consumes it. Working on the
    // parameter lets callers pass constants and still see the outcome.
    editor.KeyDown(key, shift);
    return key;
  }
  void Char(char ch) { editor.KeyPress(ch); }

  std::vector<Seen> seen;
  // The command at which the recorder throws; ecNone leaves the commands of these tests alone.
  TVelEditorCommand throwOn = ecNone;
};

TEST_F(KeyboardInputTest, UnboundLetterTypesItsCharacter) {
  EXPECT_EQ(Down('A'), 'A');
  EXPECT_FALSE(editor.IgnoreNextChar());
  Char('a');
  EXPECT_EQ(seen, (std::vector<Seen>{{ecChar, 'a', ""}}));
}

TEST_F(KeyboardInputTest, ConsumedKeyDropsOnlyTheNextCharacter) {
  // Ctrl+C is bound to ecCopy, so the key comes back as 0. The \x03 below is the control character
  // that follows it and must not be typed.
  EXPECT_EQ(Down('C', ssCtrl), 0);
  EXPECT_TRUE(editor.IgnoreNextChar());
  Char('\x03');
  EXPECT_FALSE(editor.IgnoreNextChar());
  Char('x');
  EXPECT_EQ(seen, (std::vector<Seen>{{ecCopy, 0, ""}, {ecChar, 'x', ""}}));
}

TEST_F(KeyboardInputTest, NextKeyDownDecidesAfterAKeyWithoutCharacter) {
  Down(vkLeft);
  EXPECT_TRUE(editor.IgnoreNextChar());  // an arrow leaves it set
  // An arrow sends no character to use up the flag. The next key-down has to clear it, or the 'b'
  // would be lost.
  Down('B');
  EXPECT_FALSE(editor.IgnoreNextChar());
  Char('b');
  EXPECT_EQ(seen, (std::vector<Seen>{{ecLeft, 0, ""}, {ecChar, 'b', ""}}));
}

TEST_F(KeyboardInputTest, OwnersKeyDownHandlerCanUnbindAKey) {
  std::vector<std::uint16_t> keys;
  editor.SetOnKeyDown([&](TCustomVelEdit& sender, std::uint16_t& key, TShiftState) {
    EXPECT_EQ(&sender, &editor);
    keys.push_back(key);
    // The handler runs before the lookup, so a key set to 0 finds no command and sets no ignore
    // flag. The '\b' that follows then arrives as an ordinary ecChar.
    if (key == vkBack) key = 0;
  });
  ASSERT_TRUE(editor.OnKeyDown());
  Down(vkBack);
  EXPECT_FALSE(editor.IgnoreNextChar());
  Char('\b');
  Down(vkLeft);
  EXPECT_EQ(keys, (std::vector<std::uint16_t>{vkBack, vkLeft}));
  EXPECT_EQ(seen, (std::vector<Seen>{{ecChar, '\b', ""}, {ecLeft, 0, ""}}));
}

TEST_F(KeyboardInputTest, OwnersKeyPressHandlerChangesTheCharacter) {
  editor.SetOnKeyPress([](TCustomVelEdit&, char& key) { key = key == 'a' ? 'b' : 0; });
  ASSERT_TRUE(editor.OnKeyPress());
  Char('a');
  Char('z');  // replaced by 0, still passed on
  EXPECT_EQ(seen, (std::vector<Seen>{{ecChar, 'b', ""}, {ecChar, 0, ""}}));
  editor.SetOnKeyPress(nullptr);
  EXPECT_FALSE(editor.OnKeyPress());
  Char('z');
  EXPECT_EQ(seen.back(), (Seen{ecChar, 'z', ""}));
}

TEST_F(KeyboardInputTest, PendingCompositionCharactersAreDropped) {
  // The count goes down by one for each dropped character, so x and y use it up and z gets
  // through.
  editor.SetPendingCompositionChars(2);
  Char('x');
  Char('y');
  EXPECT_TRUE(seen.empty());
  Char('z');
  EXPECT_EQ(seen, (std::vector<Seen>{{ecChar, 'z', ""}}));
}

TEST_F(KeyboardInputTest, MultiByteCharacterEntersAsOneString) {
  editor.KeyPressString("\xC3\xA9");
  editor.KeyPressString("q");  // one byte: an ordinary character
  Down('C', ssCtrl);
  editor.KeyPressString("\xC3\xA9");  // after a consumed key: dropped like any character
  editor.SetPendingCompositionChars(3);
  // The count is in bytes: this two-byte string takes 2 of the 3 and leaves 1.
  editor.KeyPressString("\xC3\xA9");
  EXPECT_EQ(editor.PendingCompositionChars(), 1);
  EXPECT_EQ(seen, (std::vector<Seen>{{ecImeStr, 0, "\xC3\xA9"}, {ecChar, 'q', ""}, {ecCopy, 0, ""}}));
}

TEST_F(KeyboardInputTest, SetMarkerKeyPassesTheCaretAndFreesItAlsoOnAnException) {
  editor.SetCaretPos({3, 2});
  Down('4', ssCtrl | ssShift);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (Seen{TVelEditorCommand(ecSetMarker0 + 4), 0, "3,2"}));
  // The recorder now throws while the command still holds its copy of the caret.
  throwOn = ecSetMarker0 + 4;
  EXPECT_THROW(Down('4', ssCtrl | ssShift), std::runtime_error);  // sanitizers see any leak
}

TEST_F(KeyboardInputTest, NestedKeyDownSkipsTheHandlersButRunsTheKey) {
  int calls = 0;
  editor.SetOnKeyDown([&](TCustomVelEdit& sender, std::uint16_t& key, TShiftState) {
    ++calls;
    if (key == 'Q') {
      // KeyDown needs a variable to write to. Left is bound, so it comes back as 0 even from
      // inside a handler.
      std::uint16_t nested = vkLeft;
      sender.KeyDown(nested, 0);
      EXPECT_EQ(nested, 0);
    }
  });
  Down('Q');
  EXPECT_EQ(calls, 1);
  // Q itself has no binding, so the nested Left is the only command.
  EXPECT_EQ(seen, (std::vector<Seen>{{ecLeft, 0, ""}}));
  Down(vkLeft);  // the guard is down again
  EXPECT_EQ(calls, 2);
}

TEST_F(KeyboardInputTest, NestedKeyPressSkipsTheHandlersButTypes) {
  int calls = 0;
  editor.SetOnKeyPress([&](TCustomVelEdit& sender, char& key) {
    ++calls;
    if (key == 'a') {
      char nested = 'n';
      sender.KeyPress(nested);
    }
  });
  Char('a');
  EXPECT_EQ(calls, 1);
  // The nested 'n' comes first, because the outer 'a' is passed on only after its handler returns.
  EXPECT_EQ(seen, (std::vector<Seen>{{ecChar, 'n', ""}, {ecChar, 'a', ""}}));
}

// ---- The keyboard handler's dispatch ----

class KbdHandlerTest : public KeyboardInputTest {
 protected:
  TVelEditKbdHandler& handler() { return editor.KbdHandler(); }
  std::vector<std::string> order;
};

TEST_F(KbdHandlerTest, EntriesRunLastAddedFirstThenTheOwner) {
  editor.SetOnKeyDown([&](TCustomVelEdit&, std::uint16_t&, TShiftState) { order.push_back("owner"); });
  handler().AddKeyDownHandler([&](TCustomVelEdit&, std::uint16_t&, TShiftState shift) {
    // The shift state is part of the log entry, so "first1" shows that the handler received
    // ssShift and "first0" that it received none.
    order.push_back("first" + std::to_string(shift));
  });
  handler().AddKeyDownHandler(nullptr);  // unassigned: skipped
  const int second = handler().AddKeyDownHandler(
      [&](TCustomVelEdit&, std::uint16_t&, TShiftState) { order.push_back("second"); });
  Down('A', ssShift);
  EXPECT_EQ(order, (std::vector<std::string>{"second", "first1", "owner"}));
  handler().RemoveKeyDownHandler(second);
  // Two are left because the unassigned entry is counted too, although it is skipped when keys are
  // dispatched.
  EXPECT_EQ(handler().KeyDownHandlerCount(), 2);
  order.clear();
  Down('A');
  EXPECT_EQ(order, (std::vector<std::string>{"first0", "owner"}));
}

TEST_F(KbdHandlerTest, AnEntryThatClearsTheKeyStopsTheRest) {
  editor.SetOnKeyPress([&](TCustomVelEdit&, char&) { order.push_back("owner"); });
  handler().AddKeyPressHandler([&](TCustomVelEdit&, char&) { order.push_back("first"); });
  handler().AddKeyPressHandler([&](TCustomVelEdit&, char& key) {
    order.push_back("second");
    if (key == 'x') key = 0;
  });
  Char('x');
  Char('y');
  // For x only "second" runs, since it clears the key; for y the whole chain runs, down to the
  // owner. The cleared x still arrives as ecChar 0.
  EXPECT_EQ(order, (std::vector<std::string>{"second", "second", "first", "owner"}));
  EXPECT_EQ(seen, (std::vector<Seen>{{ecChar, 0, ""}, {ecChar, 'y', ""}}));
}

TEST_F(KbdHandlerTest, AnEntryMayRemoveItselfWhileRunning) {
  // Declared first and captured by reference, because the handler needs the number that
  // AddKeyDownHandler returns only after the lambda is made.
  int handle = 0;
  handle = handler().AddKeyDownHandler([&](TCustomVelEdit&, std::uint16_t&, TShiftState) {
    order.push_back("once");
    handler().RemoveKeyDownHandler(handle);
  });
  Down('A');
  Down('A');
  EXPECT_EQ(order, (std::vector<std::string>{"once"}));
}

TEST_F(KbdHandlerTest, GuardIsClearedWhenAHandlerThrows) {
  int calls = 0;
  editor.SetOnKeyDown([&](TCustomVelEdit&, std::uint16_t&, TShiftState) {
    if (++calls == 1) throw std::runtime_error("handler failed");
  });
  // The exception leaves KeyDown before the lookup, so Left gives no command this time.
  EXPECT_THROW(Down(vkLeft), std::runtime_error);
  EXPECT_TRUE(seen.empty());
  Down(vkLeft);
  // This count is what proves the guard was cleared: with the guard still up, Left would give
  // ecLeft all the same but the handler would be skipped, and calls would stay at 1.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(seen, (std::vector<Seen>{{ecLeft, 0, ""}}));
}

// A new editor does not want tabs, so Tab and Shift+Tab move the focus. Ctrl keeps the focus in
// the editor, and SetWantTabs(true) does so for the other two.
TEST(TabNavigation, TabMovesFocusUnlessTheEditorWantsTabsOrCtrlIsHeld) {
  TVelEdit editor;
  EXPECT_TRUE(editor.TabMovesFocus(0));
  EXPECT_TRUE(editor.TabMovesFocus(ssShift));
  EXPECT_FALSE(editor.TabMovesFocus(ssCtrl));
  editor.SetWantTabs(true);
  EXPECT_FALSE(editor.TabMovesFocus(0));
  EXPECT_FALSE(editor.TabMovesFocus(ssShift));
}

}  // namespace
}  // namespace vel::test
