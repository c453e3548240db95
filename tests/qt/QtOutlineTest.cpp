// Ctrl+Shift+O's outline in the main window: the script's units and statements listed with
// their lines, filtered by letters in order, the text following the chosen entry; Enter stays,
// Esc goes back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <string>

#include "app/Main.h"
#include "qt/MainWindow.h"
#include "qt/OutlinePopup.h"
#include "qt/VelEditWidget.h"
#include "text/CodePage.h"
#include "view/VelEdit.h"

namespace vel::test {
namespace {

// Holds a shown window with a fourteen-line script in its editor and the caret inside a procedure
// body. The tests open the outline from there and send keys to its filter field.
class QtOutlineTest : public ::testing::Test {
 protected:
  QtOutlineTest() {
    for (const char* line :
         {"CREATE TABLE hr.emp (id NUMBER);",                   // 1
          "CREATE OR REPLACE PACKAGE BODY hr.emp_pkg AS",       // 2
          "  CURSOR c_all IS SELECT * FROM hr.emp;",            // 3
          "  PROCEDURE raise_salary(p_id NUMBER) IS",           // 4
          "  BEGIN",                                            // 5
          "    NULL;",                                          // 6
          "  END raise_salary;",                                // 7
          "  FUNCTION \"Mixed Case\" RETURN NUMBER IS",         // 8
          "  BEGIN",                                            // 9
          "    RETURN 1;",                                      // 10
          "  END;",                                             // 11
          "END emp_pkg;",                                       // 12
          "/",                                                  // 13
          "SELECT * FROM hr.emp;"})                             // 14
      editor().Lines().Add(line);
    window.show();
    editor().SetCaretPos({3, 6});
  }

  TVelEdit& editor() { return window.Form().txtEditor(); }
  TOutlinePopup& outline() { return window.Outline(); }
  // Sends only the press, straight to the target, so the focus does not matter.
  void Press(QWidget& target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             const QString& text = {}) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&target, &event);
  }
  // Qt's letter keys have the codes of the capitals, so the key is made from the upper-case letter
  // while the event's text keeps the letter as typed.
  void Type(const QString& text) {
    for (QChar c : text) Press(outline().FilterField(), c.toUpper().unicode(), Qt::NoModifier, QString(c));
  }
  // Runs before the other outline helpers. The list is finished here so that Rows() is complete
  // when a test reads it. A failed ASSERT leaves only this helper, not the test that called it.
  void Open() {
    Press(window.EditorWidget(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(outline().isVisible());
    outline().FinishBuilding();
  }
  QStringList Rows() { return outline().Rows(); }

  // Declared before the window, so the code page is set before the window is built and stays until
  // after it is destroyed.
  TCodePageScope codePage{TCodePage::Utf8()};
  TMainWindow window;
};

TEST_F(QtOutlineTest, ListsEveryUnitAndStatementWithItsLineAsWritten) {
  Open();
  // Units inside the package body are indented by two blanks and a quoted name keeps its quotes.
  // The END lines and the slash give no row, so fourteen lines make six entries.
  EXPECT_EQ(Rows(), (QStringList{
                        "CREATE TABLE hr.emp   statement, line 1",
                        "hr.emp_pkg   package body, line 2",
                        "  c_all   cursor, line 3",
                        "  raise_salary   procedure, line 4",
                        "  \"Mixed Case\"   function, line 8",
                        "SELECT   statement, line 14",
                    }));
  EXPECT_EQ(outline().StateText(), "6 entries");
  EXPECT_EQ(editor().CaretPos(), (TextPoint{3, 6})) << "nothing chosen yet";
}

TEST_F(QtOutlineTest, LettersInOrderFilterAndEnterGoesThere) {
  Open();
  // The letters need not be adjacent: r, s, a and l occur in this order in raise_salary and in no
  // other row.
  Type("rsal");
  ASSERT_EQ(Rows().size(), 1);
  EXPECT_EQ(Rows()[0], "  raise_salary   procedure, line 4");
  EXPECT_EQ(outline().StateText(), "1 of 6 entries");
  EXPECT_EQ(editor().CaretPos().Line, 4) << "the text follows the chosen entry";
  Press(outline().FilterField(), Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_FALSE(outline().isVisible());
  EXPECT_EQ(editor().CaretPos(), (TextPoint{1, 4}));
}

TEST_F(QtOutlineTest, EscGoesBackToWhereTheCaretWas) {
  editor().PlaceCaretAndSelection({8, 3}, {3, 3}, {8, 3});
  Open();
  Press(outline().FilterField(), Qt::Key_Down);
  Press(outline().FilterField(), Qt::Key_Down);
  EXPECT_EQ(editor().CaretPos().Line, 2);
  Press(outline().FilterField(), Qt::Key_Escape);
  EXPECT_FALSE(outline().isVisible());
  EXPECT_EQ(editor().CaretPos(), (TextPoint{8, 3}));
  EXPECT_EQ(editor().SelectionBegin(), (TextPoint{3, 3}));
  // Opened again, it lists afresh.
  Open();
  EXPECT_EQ(Rows().size(), 6);
}

}  // namespace
}  // namespace vel::test
