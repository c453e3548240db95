#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "qt/QtPlatform.h"
#include "qt/VelEditWidget.h"
#include "text/CodePage.h"
#include "view/VelEdit.h"

namespace vel::test {
namespace {

struct Seen {
  TVelEditorCommand Command;
  std::string Text;  // the character of ecChar, the string of ecImeStr
  friend bool operator==(const Seen&, const Seen&) = default;
};

void PrintTo(const Seen& s, std::ostream* os) {
  *os << "{" << EditorCommandToIdent(s.Command) << ", \"" << s.Text << "\"}";
}

// An editor in a window with a line edit after it, so that focus can move.
class QtKeyboardTest : public ::testing::Test {
 protected:
  // The application object comes from the Qt test program's environment.
  QtKeyboardTest() {
    auto* layout = new QVBoxLayout(&window);  // owned by the window
    widget = new TVelEditWidget(editor, &window);
    other = new QLineEdit(&window);
    layout->addWidget(widget);
    layout->addWidget(other);
    window.resize(400, 300);
    window.show();
    widget->setFocus();
    // Records what reaches the command processor and cancels it.
    editor.OnProcessCommand = [this](TCustomVelEdit&, TVelEditorCommand& command, char& ch,
                                     void* data) {
      std::string text;
      if (command == ecChar) text = std::string(1, ch);
      if (command == ecImeStr) text = static_cast<const char*>(data);
      seen.push_back({command, text});
      command = ecNone;
    };
    editor.SetOnKeyDown([this](TCustomVelEdit&, std::uint16_t& key, TShiftState shift) {
      keys.push_back({key, shift});
    });
  }

  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &event);
  }

  TVelEdit editor;
  QWidget window;
  TVelEditWidget* widget;  // owned by the window
  QLineEdit* other;        // owned by the window
  std::vector<Seen> seen;
  std::vector<std::pair<std::uint16_t, TShiftState>> keys;
};

struct KeyCase {
  int QtKey;
  Qt::KeyboardModifiers Modifiers;
  std::uint16_t Key;
  TShiftState Shift;
};

TEST_F(QtKeyboardTest, QtKeysBecomeVirtualKeyCodes) {
  const KeyCase cases[] = {
      {Qt::Key_A, Qt::NoModifier, 65, 0},
      {Qt::Key_Z, Qt::ShiftModifier, 90, ssShift},
      {Qt::Key_0, Qt::ControlModifier, 48, ssCtrl},
      {Qt::Key_9, Qt::AltModifier, 57, ssAlt},
      {Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, 49, ssCtrl | ssShift},
      {Qt::Key_Left, Qt::NoModifier, 37, 0},
      {Qt::Key_Up, Qt::NoModifier, 38, 0},
      {Qt::Key_Right, Qt::NoModifier, 39, 0},
      {Qt::Key_Down, Qt::NoModifier, 40, 0},
      {Qt::Key_Home, Qt::NoModifier, 36, 0},
      {Qt::Key_End, Qt::KeypadModifier, 35, 0},
      {Qt::Key_PageUp, Qt::NoModifier, 33, 0},
      {Qt::Key_PageDown, Qt::NoModifier, 34, 0},
      {Qt::Key_Insert, Qt::NoModifier, 45, 0},
      {Qt::Key_Delete, Qt::NoModifier, 46, 0},
      {Qt::Key_Backspace, Qt::NoModifier, 8, 0},
      {Qt::Key_Return, Qt::NoModifier, 13, 0},
      {Qt::Key_Enter, Qt::KeypadModifier, 13, 0},
      {Qt::Key_Escape, Qt::NoModifier, 27, 0},
      {Qt::Key_F1, Qt::NoModifier, 112, 0},
      {Qt::Key_F24, Qt::NoModifier, 135, 0},
      {Qt::Key_7, Qt::KeypadModifier, 103, 0},
      {Qt::Key_Asterisk, Qt::KeypadModifier, 106, 0},
      {Qt::Key_Slash, Qt::KeypadModifier, 111, 0},
      // Qt reports a modifier key's press with its own modifier added.
      {Qt::Key_Shift, Qt::NoModifier, 16, ssShift},
      {Qt::Key_Control, Qt::NoModifier, 17, ssCtrl},
      {Qt::Key_Alt, Qt::NoModifier, 18, ssAlt},
      {Qt::Key_Tab, Qt::ControlModifier, 9, ssCtrl},  // Ctrl+Tab is not navigation
  };
  for (const KeyCase& c : cases) {
    keys.clear();
    Press(c.QtKey, c.Modifiers);
    ASSERT_EQ(keys.size(), 1u) << c.QtKey;
    EXPECT_EQ(keys[0].first, c.Key) << c.QtKey;
    EXPECT_EQ(keys[0].second, c.Shift) << c.QtKey;
  }
}

TEST_F(QtKeyboardTest, KeysAndTheirTextReachTheCommands) {
  Press(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
  Press(Qt::Key_A, Qt::NoModifier, "a");
  Press(Qt::Key_C, Qt::ControlModifier, "\x03");  // the control character is dropped
  Press(Qt::Key_Return, Qt::NoModifier, "\r");
  Press(Qt::Key_Delete, Qt::NoModifier, "\x7f");
  Press(Qt::Key_Backspace, Qt::AltModifier, "\b");
  Press(Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, "!");
  EXPECT_EQ(seen, (std::vector<Seen>{{ecSelWordLeft, ""},
                                     {ecChar, "a"},
                                     {ecCopy, ""},
                                     {ecLineBreak, ""},
                                     {ecDeleteChar, ""},
                                     {ecUndo, ""},
                                     {TVelEditorCommand(ecSetMarker0 + 1), ""}}));
}

TEST_F(QtKeyboardTest, AltCharactersNeverType) {
  editor.Keystrokes().Clear();
  Press(Qt::Key_Backspace, Qt::AltModifier, "\b");
  Press(Qt::Key_X, Qt::AltModifier, "x");
  EXPECT_TRUE(seen.empty());
  Press(Qt::Key_Backspace, Qt::NoModifier, "\b");
  Press(Qt::Key_E, Qt::ControlModifier | Qt::AltModifier, "e");  // AltGr
  EXPECT_EQ(seen, (std::vector<Seen>{{ecChar, "\b"}, {ecChar, "e"}}));
}

TEST_F(QtKeyboardTest, AccentedLetterInUtf8IsOneComposedString) {
  TCodePageScope scope(TCodePage::Utf8());
  Press(Qt::Key_Eacute, Qt::NoModifier, QString::fromUtf8("\xC3\xA9"));
  Press(Qt::Key_E, Qt::NoModifier, "e");
  EXPECT_EQ(seen, (std::vector<Seen>{{ecImeStr, "\xC3\xA9"}, {ecChar, "e"}}));
}

TEST_F(QtKeyboardTest, TypedTextLandsInTheLine) {
  TCodePageScope scope(TCodePage::Utf8());
  editor.OnProcessCommand = nullptr;  // let the commands run
  Press(Qt::Key_C, Qt::NoModifier, "c");
  Press(Qt::Key_A, Qt::NoModifier, "a");
  Press(Qt::Key_F, Qt::NoModifier, "f");
  Press(Qt::Key_Eacute, Qt::NoModifier, QString::fromUtf8("\xC3\xA9"));
  Press(Qt::Key_Return, Qt::NoModifier, "\r");
  Press(Qt::Key_X, Qt::NoModifier, "x");
  ASSERT_EQ(editor.Lines().Count(), 2);
  EXPECT_EQ(editor.Lines()[0], "caf\xC3\xA9");
  EXPECT_EQ(editor.Lines()[1], "x");
  EXPECT_EQ(editor.CaretPos(), (TextPoint{2, 2}));
}

TEST_F(QtKeyboardTest, AccentedLetterInASingleByteCodePageIsOneCharacter) {
  TCodePageScope scope(TCodePage::SingleByte());
  Press(Qt::Key_Eacute, Qt::NoModifier, QString::fromUtf8("\xC3\xA9"));
  Press(Qt::Key_E, Qt::AltModifier | Qt::ControlModifier, QString::fromUtf8("\xE2\x82\xAC"));
  EXPECT_EQ(seen, (std::vector<Seen>{{ecChar, "\xE9"}, {ecChar, "\x80"}}));
}

TEST_F(QtKeyboardTest, TabMovesTheFocusUnlessTheEditorWantsTabs) {
  window.activateWindow();
  widget->setFocus();
  Press(Qt::Key_Tab, Qt::NoModifier, "\t");
  Press(Qt::Key_Backtab, Qt::ShiftModifier, "\t");
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(keys.empty());  // never reaches key-down processing
  editor.SetWantTabs(true);
  Press(Qt::Key_Tab, Qt::NoModifier, "\t");
  Press(Qt::Key_Backtab, Qt::ShiftModifier, "\t");
  EXPECT_EQ(seen, (std::vector<Seen>{{ecTab, ""}, {ecShiftTab, ""}}));
}

TEST_F(QtKeyboardTest, TabHandsTheFocusToTheNextControl) {
  window.activateWindow();
  QApplication::processEvents();
  widget->setFocus();
  if (QApplication::focusWidget() != widget) GTEST_SKIP() << "no window activation here";
  Press(Qt::Key_Tab, Qt::NoModifier, "\t");
  EXPECT_EQ(QApplication::focusWidget(), other);
  // Losing the focus sends commands of its own; no key command is among them.
  for (const Seen& s : seen) {
    EXPECT_NE(s.Command, ecTab);
    EXPECT_NE(s.Command, ecChar);
  }
  EXPECT_TRUE(keys.empty());
}

// X key codes of the main block: the digit row gives its digits to key bindings whatever the
// layout prints on it; every other key leaves its binding to the layout.
TEST(QtKeyCodes, DigitRowKeysAreDigitsOnEveryLayout) {
  const std::pair<std::uint32_t, std::uint16_t> cases[] = {
      {10, '1'}, {11, '2'}, {12, '3'}, {13, '4'}, {14, '5'}, {15, '6'}, {16, '7'},
      {17, '8'}, {18, '9'}, {19, '0'},
      {0, 0},    // no key code (a synthetic event)
      {9, 0},    // Escape
      {20, 0},   // minus, beside 0
      {49, 0},   // the key left of 1
      {24, 0},   // Q, or A on AZERTY
      {79, 0},   // the keypad's 7
      {87, 0},   // the keypad's 1
  };
  for (const auto& [keycode, digit] : cases)
    EXPECT_EQ(DigitKeyOfKeycode(keycode), digit) << keycode;
}

// Key presses as X delivers them with German (QWERTZ) and French (AZERTY) layouts: the Qt key
// of the symbol printed, the key code of the physical key, and the text.
TEST_F(QtKeyboardTest, BookmarkKeysFollowThePhysicalDigitKey) {
  struct LayoutCase {
    int QtKey;
    Qt::KeyboardModifiers Modifiers;
    std::uint32_t Keycode;
    const char* Text;
    TVelEditorCommand Command;
  };
  const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
  const LayoutCase cases[] = {
      {Qt::Key_QuoteDbl, ctrlShift, 11, "\"", TVelEditorCommand(ecSetMarker0 + 2)},  // de
      {Qt::Key_section, ctrlShift, 12, "\u00a7", TVelEditorCommand(ecSetMarker0 + 3)},
      {Qt::Key_Ampersand, ctrlShift, 15, "&", TVelEditorCommand(ecSetMarker0 + 6)},
      {Qt::Key_ParenLeft, ctrlShift, 17, "(", TVelEditorCommand(ecSetMarker0 + 8)},
      {Qt::Key_ParenRight, ctrlShift, 18, ")", TVelEditorCommand(ecSetMarker0 + 9)},
      {Qt::Key_Equal, ctrlShift, 19, "=", ecSetMarker0},
      {Qt::Key_Z, Qt::ControlModifier, 29, "\x1a", ecUndo},  // QWERTZ's Z, where US has Y
      {Qt::Key_ParenLeft, Qt::ControlModifier, 14, "(", TVelEditorCommand(ecGotoMarker0 + 5)},
      {Qt::Key_Agrave, Qt::ControlModifier, 19, "\u00e0", ecGotoMarker0},  // fr
      {Qt::Key_Z, Qt::ControlModifier, 25, "\x1a", ecUndo},  // AZERTY's Z, where US has W
  };
  for (const LayoutCase& c : cases) {
    seen.clear();
    QKeyEvent event(QEvent::KeyPress, c.QtKey, c.Modifiers, c.Keycode, 0, 0,
                    QString::fromUtf8(c.Text));
    QApplication::sendEvent(widget, &event);
    EXPECT_EQ(seen, (std::vector<Seen>{{c.Command, ""}})) << EditorCommandToIdent(c.Command);
  }
}

// Each command of the digit row, zoom and the comment toggle reached from the main block on
// each layout, as X delivers the keys there (Qt key, modifiers, key code, text); a key never
// does two things. The digit row belongs to the bookmarks; what it hides gets another key:
// Ctrl+# comments on German keyboards (Ctrl+/ is Ctrl+Shift+7 there), Ctrl+: and Ctrl+/ on
// French ones, Ctrl+) zooms out on French ones (Ctrl+minus is Ctrl+6), and Ctrl+Alt+0 gives the
// first size back everywhere.
TEST_F(QtKeyboardTest, KeysReachOneCommandOnEveryLayout) {
  struct LayoutCase {
    const char* Layout;
    int QtKey;
    Qt::KeyboardModifiers Modifiers;
    std::uint32_t Keycode;
    const char* Text;
    TVelEditorCommand Command;  // ecNone: no command at all
  };
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, ctrlShift = ctrl | Qt::ShiftModifier,
                              ctrlAlt = ctrl | Qt::AltModifier;
  const auto goTo = [](int n) { return TVelEditorCommand(ecGotoMarker0 + n); };
  const auto set = [](int n) { return TVelEditorCommand(ecSetMarker0 + n); };
  const LayoutCase cases[] = {
      {"us", Qt::Key_Slash, ctrl, 61, "\x1f", ecToggleComment},
      {"us", Qt::Key_Question, ctrlShift, 61, "?", ecToggleComment},
      {"us", Qt::Key_Minus, ctrl, 20, "-", ecZoomOut},
      {"us", Qt::Key_Equal, ctrl, 21, "=", ecZoomIn},
      {"us", Qt::Key_Plus, ctrlShift, 21, "+", ecZoomIn},
      {"us", Qt::Key_0, ctrlAlt, 19, "0", ecZoomReset},
      {"us", Qt::Key_7, ctrl, 16, "\x1f", goTo(7)},
      {"us", Qt::Key_Ampersand, ctrlShift, 16, "&", set(7)},
      {"us", Qt::Key_NumberSign, ctrlShift, 12, "#", set(3)},
      {"us", Qt::Key_Asterisk, ctrlShift, 17, "*", set(8)},
      {"us", Qt::Key_ParenRight, ctrlShift, 19, ")", set(0)},
      {"us", Qt::Key_Backslash, ctrl, 51, "\x1c", ecNone},
      {"de", Qt::Key_Slash, ctrlShift, 16, "\x1f", set(7)},
      {"de", Qt::Key_NumberSign, ctrl, 51, "#", ecToggleComment},
      {"de", Qt::Key_Apostrophe, ctrlShift, 51, "'", ecNone},
      {"de", Qt::Key_Minus, ctrl, 61, "-", ecZoomOut},
      {"de", Qt::Key_Plus, ctrl, 35, "+", ecZoomIn},
      {"de", Qt::Key_Asterisk, ctrlShift, 35, "*", ecNone},
      {"de", Qt::Key_Equal, ctrlShift, 19, "=", set(0)},
      {"de", Qt::Key_0, ctrlAlt, 19, "0", ecZoomReset},
      {"de", Qt::Key_ssharp, ctrl, 20, "\u00df", ecNone},
      {"de", Qt::Key_section, ctrlShift, 12, "\u00a7", set(3)},
      {"fr", Qt::Key_Minus, ctrl, 15, "-", goTo(6)},
      {"fr", Qt::Key_6, ctrlShift, 15, "\x1e", set(6)},
      {"fr", Qt::Key_ParenRight, ctrl, 20, ")", ecZoomOut},
      {"fr", Qt::Key_Equal, ctrl, 21, "=", ecZoomIn},
      {"fr", Qt::Key_Plus, ctrlShift, 21, "+", ecZoomIn},
      {"fr", Qt::Key_Colon, ctrl, 60, ":", ecToggleComment},
      {"fr", Qt::Key_Slash, ctrlShift, 60, "\x1f", ecToggleComment},
      {"fr", Qt::Key_Semicolon, ctrl, 59, ";", ecNone},
      {"fr", Qt::Key_Exclam, ctrl, 61, "!", ecNone},
      {"fr", Qt::Key_Asterisk, ctrl, 51, "*", ecNone},
      {"fr", Qt::Key_Dollar, ctrl, 35, "$", ecNone},
      {"fr", Qt::Key_Egrave, ctrl, 16, "\u00e8", goTo(7)},
      {"fr", Qt::Key_Agrave, ctrlAlt, 19, "\u00e0", ecZoomReset},
  };
  TFrmMain form;  // the window's bindings
  editor.SetKeystrokes(&form.txtEditor().Keystrokes());
  editor.OnProcessUserCommand = editor.OnProcessCommand;
  for (const LayoutCase& c : cases) {
    seen.clear();
    QKeyEvent event(QEvent::KeyPress, c.QtKey, c.Modifiers, c.Keycode, 0, 0,
                    QString::fromUtf8(c.Text));
    QApplication::sendEvent(widget, &event);
    // An unbound key's control character goes on as a character, which the editor ignores.
    std::erase_if(seen, [](const Seen& s) { return s.Command == ecChar && s.Text[0] < ' '; });
    const std::vector<Seen> expected =
        c.Command == ecNone ? std::vector<Seen>{} : std::vector<Seen>{{c.Command, ""}};
    EXPECT_EQ(seen, expected) << c.Layout << " key code " << c.Keycode << " " << c.Text;
  }
}

TEST_F(QtKeyboardTest, CtrlWithAnUnboundKeyTypesNothing) {
  editor.OnProcessCommand = nullptr;  // let the commands run
  const std::pair<int, const char*> keys[] = {
      {Qt::Key_Minus, "-"},   {Qt::Key_Plus, "+"},      {Qt::Key_Equal, "="},
      {Qt::Key_Period, "."},  {Qt::Key_Comma, ","},     {Qt::Key_Semicolon, ";"},
      {Qt::Key_Apostrophe, "'"}, {Qt::Key_Slash, "/"},  {Qt::Key_BracketLeft, "\x1b"},
  };
  for (const auto& [key, text] : keys) {
    Press(key, Qt::ControlModifier, text);
    Press(key, Qt::ControlModifier | Qt::ShiftModifier, text);
  }
  Press(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, "+");
  Press(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, "-");
  EXPECT_EQ(editor.Lines().Text(), "");
  // AltGr's characters and what a dead key composes still type.
  Press(Qt::Key_BraceLeft, Qt::GroupSwitchModifier, "{");
  Press(Qt::Key_At, Qt::ControlModifier | Qt::AltModifier, "@");  // AltGr as Ctrl+Alt
  Press(Qt::Key_Backslash, Qt::NoModifier, "\\");
  Press(Qt::Key_Ecircumflex, Qt::NoModifier, QString::fromUtf8("\xC3\xAA"));
  ASSERT_EQ(editor.Lines().Count(), 1);
  EXPECT_EQ(editor.Lines()[0], ActiveCodePage().FromUtf8("{@\\\xC3\xAA"));
}

}  // namespace
}  // namespace vel::test
