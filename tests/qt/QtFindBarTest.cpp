// The find bar in the main window, driven by its keys as a user presses them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <string>

#include "app/Main.h"
#include "qt/FindBar.h"
#include "qt/MainWindow.h"
#include "qt/VelEditWidget.h"
#include "text/CodePage.h"
#include "view/VelEdit.h"

namespace vel::test {
namespace {

// Each test starts from the same four lines, and the numbers below come from them. Ignoring case,
// "from" occurs once per line, starting at columns 14, 4, 8 and 2 and ending just before columns
// 18, 8, 12 and 6. A TextPoint is {column, line}, both counted from 1, so changing a line here
// shifts expectations throughout.
class QtFindBarTest : public ::testing::Test {
 protected:
  QtFindBarTest() {
    for (const char* line : {"select empno from emp", "-- from here", "SELECT FROM dual",
                             "\tfrom x"})
      editor().Lines().Add(line);
    window.show();
  }

  TVelEdit& editor() { return window.Form().txtEditor(); }
  TFindBar& bar() { return window.FindBar(); }
  // The event goes straight to the target and is handled before the call returns, so a test can
  // check the result on its next line and need not move the focus first.
  void Press(QWidget& target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             const QString& text = {}) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&target, &event);
  }
  void Type(QWidget& target, const QString& text) {
    // Qt's letter key codes are the upper-case ones, hence toUpper(); the text carries the
    // character as written. One event per character makes the bar search again at each step.
    for (QChar c : text) Press(target, c.toUpper().unicode(), Qt::NoModifier, QString(c));
  }
  std::string Selected() { return editor().SelectedText(); }

  // Declared before the window so that UTF-8 is active while the window is built and until after
  // it is destroyed.
  TCodePageScope codePage{TCodePage::Utf8()};
  TMainWindow window;
};

TEST_F(QtFindBarTest, CtrlFOpensTheBarWithTheSelectionAndFindsAsYouType) {
  editor().PlaceCaretAndSelection({13, 1}, {8, 1}, {13, 1});  // "empno"
  Press(window.EditorWidget(), Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(bar().isVisible());
  EXPECT_EQ(bar().FindField().text(), "empno");
  EXPECT_EQ(bar().FindField().selectedText(), "empno");

  bar().FindField().clear();
  Type(bar().FindField(), "fro");
  EXPECT_EQ(editor().SelectionFirst(), (TextPoint{14, 1}));  // from where the caret was
  EXPECT_EQ(Selected(), "fro");
  // "from" still matches after the m; the z makes it "fromz", which occurs nowhere.
  Type(bar().FindField(), "mz");
  EXPECT_EQ(bar().Message(), "No match");
  bar().FinishCount();
  EXPECT_EQ(bar().CountText(), "");  // "No match" alone, not beside "0 matches"
  EXPECT_EQ(editor().SelectionFirst(), (TextPoint{8, 1}));  // back where it was
  EXPECT_EQ(editor().SelectionLast(), (TextPoint{13, 1}));
  // Shortening the pattern to "from" has to search again and clear the message, with no further
  // key.
  Press(bar().FindField(), Qt::Key_Backspace, Qt::NoModifier, "\b");
  EXPECT_EQ(bar().Message(), "");
  EXPECT_EQ(Selected(), "from");
  bar().FinishCount();
  EXPECT_EQ(bar().CountText(), "1 of 4");
}

TEST_F(QtFindBarTest, EnterAndF3GoOnShiftGoesBackAndTheEndWrapsWithoutADialog) {
  Press(window.EditorWidget(), Qt::Key_F, Qt::ControlModifier);
  Type(bar().FindField(), "from");
  // The caret lands behind the match: it starts at column 14 and is four characters long, giving
  // 18.
  EXPECT_EQ(editor().CaretPos(), (TextPoint{18, 1}));
  Press(bar().FindField(), Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(editor().CaretPos(), (TextPoint{8, 2}));
  Press(bar().FindField(), Qt::Key_F3);
  EXPECT_EQ(editor().CaretPos(), (TextPoint{12, 3}));
  Press(bar().FindField(), Qt::Key_Return, Qt::ShiftModifier, "\r");
  EXPECT_EQ(editor().CaretPos(), (TextPoint{8, 2}));
  Press(bar().FindField(), Qt::Key_F3);
  Press(bar().FindField(), Qt::Key_F3);
  EXPECT_EQ(editor().CaretPos(), (TextPoint{6, 4}));
  EXPECT_EQ(bar().Message(), "");
  // The keypad's Enter is a different Qt key from Return and has to work the same way; here it
  // takes the search past the last match.
  Press(bar().FindField(), Qt::Key_Enter, Qt::KeypadModifier, "\r");
  EXPECT_EQ(editor().CaretPos(), (TextPoint{18, 1}));
  EXPECT_EQ(bar().Message(), "Continued from the top");
  // F3 also works with the bar closed, with the last search; Esc keeps the match selected.
  Press(bar().FindField(), Qt::Key_Escape);
  EXPECT_FALSE(bar().isVisible());
  EXPECT_EQ(Selected(), "from");
  Press(window.EditorWidget(), Qt::Key_F3);
  EXPECT_EQ(editor().CaretPos(), (TextPoint{8, 2}));
  Press(window.EditorWidget(), Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(editor().CaretPos(), (TextPoint{18, 1}));
}

TEST_F(QtFindBarTest, OptionsAreTogglesAndABadPatternSaysWhy) {
  Press(window.EditorWidget(), Qt::Key_F, Qt::ControlModifier);
  Type(bar().FindField(), "FROM");
  EXPECT_EQ(editor().SelectionFirst(), (TextPoint{14, 1}));  // ignoring case by default
  bar().MatchCaseButton().click();
  EXPECT_EQ(editor().SelectionFirst(), (TextPoint{8, 3}));
  bar().MatchCaseButton().click();
  bar().RegexButton().click();
  bar().FindField().clear();
  // The pattern itself is ^\s+(f, six characters long, so the error is reported at offset 6, its
  // end.
  Type(bar().FindField(), "^\\s+(f");
  EXPECT_TRUE(bar().Message().contains("missing closing parenthesis")) << bar().Message().toStdString();
  EXPECT_TRUE(bar().Message().contains("(at 6)")) << bar().Message().toStdString();
  Press(bar().FindField(), Qt::Key_Backspace, Qt::NoModifier, "\b");
  Press(bar().FindField(), Qt::Key_Backspace, Qt::NoModifier, "\b");
  Type(bar().FindField(), "f\\w+");
  EXPECT_EQ(bar().Message(), "");
  EXPECT_EQ(Selected(), "\tfrom");
}

TEST_F(QtFindBarTest, ReplaceFieldReplacesOneOrAll) {
  Press(window.EditorWidget(), Qt::Key_H, Qt::ControlModifier);
  ASSERT_TRUE(bar().ReplaceField().isVisible());
  Type(bar().FindField(), "from");
  bar().ReplaceField().setText("FROM");
  Press(bar().FindField(), Qt::Key_Tab, Qt::NoModifier, "\t");
  Press(bar().ReplaceField(), Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(editor().Lines()[0], "select empno FROM emp");
  EXPECT_EQ(editor().CaretPos(), (TextPoint{8, 2}));  // the next match is selected
  Press(bar().ReplaceField(), Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier, "\r");
  EXPECT_EQ(bar().Message(), "4 replaced");
  EXPECT_EQ(editor().Lines()[1], "-- FROM here");
  EXPECT_EQ(editor().Lines()[3], "\tFROM x");
  editor().ProcessCommand(ecUndo, '\0', nullptr);
  EXPECT_EQ(editor().Lines()[3], "\tfrom x");
  EXPECT_EQ(editor().Lines()[0], "select empno FROM emp");
  EXPECT_TRUE(window.Form().Modified());
}

TEST_F(QtFindBarTest, ReplaceAllKeepsToASelectionOverSeveralLines) {
  editor().PlaceCaretAndSelection({1, 3}, {1, 2}, {1, 3});  // line 2 only
  Press(window.EditorWidget(), Qt::Key_R, Qt::ControlModifier);
  EXPECT_TRUE(bar().InSelectionButton().isChecked());
  bar().FindField().setText("from");
  bar().ReplaceField().setText("to");
  Press(bar().FindField(), Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier, "\r");
  EXPECT_EQ(bar().Message(), "1 replaced");
  EXPECT_EQ(editor().Lines()[0], "select empno from emp");
  EXPECT_EQ(editor().Lines()[1], "-- to here");
  bar().InSelectionButton().click();  // Alt+L
  Press(bar().FindField(), Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier, "\r");
  EXPECT_EQ(bar().Message(), "3 replaced");
}

// With In selection on, finding, going on and counting all keep to the selected lines.
TEST_F(QtFindBarTest, InSelectionFindsAndCountsOnlyThere) {
  editor().PlaceCaretAndSelection({1, 4}, {1, 2}, {1, 4});  // lines 2 and 3
  Press(window.EditorWidget(), Qt::Key_H, Qt::ControlModifier);
  ASSERT_TRUE(bar().InSelectionButton().isChecked());
  Type(bar().FindField(), "from");
  EXPECT_EQ(editor().SelectionFirst(), (TextPoint{4, 2}));
  EXPECT_EQ(bar().Message(), "");  // from the selection's start, not round from its end
  bar().FinishCount();
  EXPECT_EQ(bar().CountText(), "1 of 2");
  Press(bar().FindField(), Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(editor().SelectionFirst(), (TextPoint{8, 3}));
  bar().FinishCount();
  EXPECT_EQ(bar().CountText(), "2 of 2");
  Press(bar().FindField(), Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(editor().SelectionFirst(), (TextPoint{4, 2}));
  EXPECT_EQ(bar().Message(), "Continued from the top");
  Press(bar().FindField(), Qt::Key_Return, Qt::ShiftModifier, "\r");
  EXPECT_EQ(editor().SelectionFirst(), (TextPoint{8, 3}));
  EXPECT_EQ(bar().Message(), "Continued from the bottom");
  bar().InSelectionButton().click();
  bar().FinishCount();
  EXPECT_EQ(bar().CountText(), "3 of 4");
  bar().InSelectionButton().click();
  bar().FinishCount();
  EXPECT_EQ(bar().CountText(), "2 of 2");
  // Closed, the bar leaves no range behind: F3 goes on past it.
  Press(bar().FindField(), Qt::Key_Escape);
  Press(window.EditorWidget(), Qt::Key_F3);
  EXPECT_EQ(editor().SelectionFirst(), (TextPoint{2, 4}));
}

// Where PCRE2 gives up, the bar names the line instead of saying there is no match.
TEST_F(QtFindBarTest, AnExpressionTooComplexForALineNamesTheLine) {
  // Forty a's can be split into pieces of one and two in over 165 million ways, and the X after
  // them makes each fail for (a|aa)*b. The "ab" at the end would match, so reporting no match
  // would be wrong for such a line.
  const std::string hard = std::string(40, 'a') + "X ab";
  editor().Lines().Clear();
  for (const std::string& line : {std::string("ab"), hard, hard, hard, hard})
    editor().Lines().Add(line);
  Press(window.EditorWidget(), Qt::Key_H, Qt::ControlModifier);
  bar().RegexButton().click();
  Type(bar().FindField(), "(a|aa)*b");
  EXPECT_EQ(Selected(), "ab");  // found; the count stopped at line 2
  bar().FinishCount();
  // A count that could not be completed is not shown, not even as a partial number.
  EXPECT_EQ(bar().CountText(), "");
  EXPECT_EQ(bar().Message(), "The expression is too complex for line 2");
  Press(bar().FindField(), Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(bar().Message(), "The expression is too complex for line 2");
  EXPECT_EQ(Selected(), "ab");
  bar().ReplaceField().setText("Z");
  Press(bar().FindField(), Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier, "\r");
  EXPECT_EQ(bar().Message(),
            "1 replaced; the expression is too complex for lines 2, 3, 4 and 1 more");
  EXPECT_EQ(editor().Lines()[0], "Z");
  EXPECT_EQ(editor().Lines()[1], hard);
}

// A reference to a group the expression lacks is named in the bar, and nothing is replaced.
TEST_F(QtFindBarTest, AReplacementWithNoSuchGroupReplacesNothing) {
  Press(window.EditorWidget(), Qt::Key_H, Qt::ControlModifier);
  bar().RegexButton().click();
  Type(bar().FindField(), "(from)");
  // The expression has one group, so $2 refers to nothing. Replacing one and replacing all must
  // both refuse before touching the text, which leaves the form unmodified.
  bar().ReplaceField().setText("[$1$2]");
  Press(bar().ReplaceField(), Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(bar().Message(), "There is no group 2 in the expression");
  Press(bar().ReplaceField(), Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier, "\r");
  EXPECT_EQ(bar().Message(), "There is no group 2 in the expression");
  EXPECT_EQ(editor().Lines()[0], "select empno from emp");
  EXPECT_FALSE(window.Form().Modified());
  bar().ReplaceField().setText("[$1]");
  Press(bar().ReplaceField(), Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier, "\r");
  EXPECT_EQ(bar().Message(), "4 replaced");
  EXPECT_EQ(editor().Lines()[2], "SELECT [FROM] dual");
}

TEST_F(QtFindBarTest, CtrlGGoesToALineAndColumn) {
  Press(window.EditorWidget(), Qt::Key_G, Qt::ControlModifier);
  ASSERT_TRUE(bar().LineField().isVisible());
  EXPECT_FALSE(bar().FindField().isVisible());
  EXPECT_EQ(bar().LineField().text(), "1");
  // The column typed is a screen cell, not a character: the tab fills cells 1 to 8, so cell 9 is
  // character 2, where the caret is expected.
  bar().LineField().setText("4:9");  // the cell after the tab
  Press(bar().LineField(), Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(editor().CaretPos(), (TextPoint{2, 4}));
  EXPECT_FALSE(bar().isVisible());
  // No number, a missing column, a line below 1, too many parts and a negative line: each must
  // leave the bar open with a message and the caret where the valid jump put it.
  for (const char* bad : {"x", "3:", "0", "1:2:3", "-4"}) {
    Press(window.EditorWidget(), Qt::Key_G, Qt::ControlModifier);
    bar().LineField().setText(bad);
    Press(bar().LineField(), Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_TRUE(bar().isVisible()) << bad;
    EXPECT_FALSE(bar().Message().isEmpty()) << bad;
    EXPECT_EQ(editor().CaretPos(), (TextPoint{2, 4})) << bad;
  }
}

}  // namespace
}  // namespace vel::test
