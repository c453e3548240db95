// The main window's everyday tools through real Qt events: zoom by keys and the wheel, the
// comment toggle, Tab on a block, the triple click and the context menu.
// The application object comes from the Qt test environment of this program.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <string>

#include "app/Main.h"
#include "editor/CaretPicture.h"
#include "platform/Application.h"
#include "qt/ContextMenu.h"
#include "qt/MainWindow.h"
#include "qt/VelEditWidget.h"

namespace vel::test {
namespace {

// Gives the tests a shown window with no file named on the command line, and helpers that turn
// keys, text positions and wheel steps into Qt events.
class QtWindowToolsTest : public ::testing::Test {
 protected:
  QtWindowToolsTest() {
    // The window is a member and so already built when this runs; the command line is set between
    // its construction and its show.
    SetCommandLine({"velmora"});
    window.show();
  }
  ~QtWindowToolsTest() override { SetCommandLine({}); }

  TVelEdit& editor() { return window.Form().txtEditor(); }
  QWidget& widget() { return window.EditorWidget(); }
  // The text is what the key would type; a command key may carry one too, and must then not insert
  // it.
  void Key(int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&widget(), &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&widget(), &up);
  }
  // Takes a text position, column first, and aims one pixel inside the left edge of its cell, half
  // a line down. The event goes to the viewport, where a Qt scroll area receives its mouse events.
  void Mouse(QEvent::Type type, TextPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
    const TPoint at = editor().TextPointToPixel(p);
    const QPointF pixel(at.X + 1, at.Y + editor().LineHeight() / 2);
    QWidget* viewport = window.EditorWidget().viewport();
    QMouseEvent event(type, pixel, viewport->mapToGlobal(pixel), button, held, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
  }
  // A delta of 120 is one notch of a common wheel; the position only has to lie over the text.
  void Wheel(int delta, Qt::KeyboardModifiers modifiers) {
    QWidget* viewport = window.EditorWidget().viewport();
    const QPointF at(100, 100);
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
  }

  TMainWindow window;
};

TEST_F(QtWindowToolsTest, ZoomKeysAndTheWheelStepTheFontAndCtrl0StaysABookmark) {
  SetCaretPicture(editor(), "select 1\nfrom dual|");
  const int start = editor().FontPixels();
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    int change;
  } keys[] = {
      {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 1},  // Ctrl+plus on US keys
      {Qt::Key_Plus, Qt::ControlModifier, 1},                      // its own key (German)
      {Qt::Key_Equal, Qt::ControlModifier, 1},
      {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 1},
      {Qt::Key_Minus, Qt::ControlModifier, -1},
      {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, -1},
  };
  // Follows the size step by step, so a failure names the key that went wrong. Four steps up and
  // two down leave it at start + 2.
  int expected = start;
  for (const auto& k : keys) {
    Key(k.key, k.modifiers);
    expected += k.change;
    EXPECT_EQ(editor().FontPixels(), expected) << k.key;
  }
  Wheel(120, Qt::ControlModifier);
  EXPECT_EQ(editor().FontPixels(), expected + 1);
  // Two half notches make one whole step down, from start + 3 back to start + 2, so parts of a
  // notch have to add up.
  Wheel(-60, Qt::ControlModifier);
  Wheel(-60, Qt::ControlModifier);
  EXPECT_EQ(editor().FontPixels(), expected);
  // The keypad's zero returns to the starting size in one go, whatever the steps before it.
  Key(Qt::Key_0, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_EQ(editor().FontPixels(), start);
  // Ctrl+Shift+0 and Ctrl+0 of the main block are still the bookmark's keys.
  Key(Qt::Key_ParenRight, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_NE(editor().Bookmark(0), nullptr);
  EXPECT_EQ(editor().FontPixels(), start);
  // None of the keys may have typed its sign into the text.
  EXPECT_EQ(TextOf(editor()), "select 1\nfrom dual");
  EXPECT_FALSE(window.Form().Modified());
}

TEST_F(QtWindowToolsTest, CtrlSlashTogglesCommentsAndTabIndentsABlock) {
  // In these pictures the square brackets enclose the selection and the bar marks the caret.
  SetCaretPicture(editor(), "[select 1\nfrom dual]|");
  Key(Qt::Key_Slash, Qt::ControlModifier, QStringLiteral("/"));
  EXPECT_EQ(TextOf(editor()), "-- select 1\n-- from dual");
  Key(Qt::Key_Slash, Qt::ControlModifier, QStringLiteral("/"));
  EXPECT_EQ(TextOf(editor()), "select 1\nfrom dual");
  // With a block selected Tab must indent its lines and not replace them with a tab character.
  Key(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  // Both lines start with blanks now, the rest as it was.
  for (int line = 0; line < 2; ++line) {
    const std::string_view text = editor().Lines().Get(line);
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(text[0] == ' ' || text[0] == '\t') << text;
  }
  // Cutting at the first s skips the indentation, however wide it is and whether made of blanks or
  // tabs.
  EXPECT_EQ(editor().Lines().Get(0).substr(editor().Lines().Get(0).find('s')), "select 1");
  // The block has to stay selected, since the next key works on it again.
  EXPECT_TRUE(editor().HasSelection());
  // Qt reports Shift+Tab as a key of its own, Key_Backtab.
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(TextOf(editor()), "select 1\nfrom dual");
  EXPECT_TRUE(window.Form().Modified());
}

TEST_F(QtWindowToolsTest, TripleClickSelectsTheLineAndDragsByLines) {
  SetCaretPicture(editor(), "select ename\nfrom emp\nwhere 1 = 1;");
  const TextPoint at{3, 1};
  // Qt has no triple-click event: the third press comes as a plain one after the double click. The
  // editor has to recognise it by its being close in place and time, so the five events follow
  // without a pause.
  Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  Mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(editor().SelectedText(), "select ename\r\n");
  // Column 2 lies inside \"from emp\", yet the whole second line is taken with its line break:
  // after a triple click the drag goes by lines.
  Mouse(QEvent::MouseMove, {2, 2}, Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, {2, 2}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(editor().SelectedText(), "select ename\r\nfrom emp\r\n");
}

TEST_F(QtWindowToolsTest, ContextMenuOpensOnRightClickAndTheMenuKeyAndRunsTheCommand) {
  SetCaretPicture(editor(), "sel|ect 1");
  // The menu as it opens now: Undo and Redo, Cut, Copy, Paste and Delete cannot act.
  std::unique_ptr<QMenu> built = window.ContextMenu().Build();
  QStringList enabled;
  for (QAction* action : built->actions())
    if (!action->isSeparator() && action->isEnabled()) enabled << action->text();
  // Joined into one string, the entries are checked together with their order and their shortcuts.
  EXPECT_EQ(enabled.join(QStringLiteral("|")),
            QStringLiteral("Select &All\tCtrl+A|&Find\u2026\tCtrl+F|&Go to Line\u2026\tCtrl+G|"
                           "O&utline\u2026\tCtrl+Shift+O|&Save\tCtrl+S|Sa&ve As\u2026\tCtrl+Shift+S|&Open\u2026\tCtrl+O|C&hange Case|&View"));

  // Opened for real: by the right button and by the Menu key; Select All is chosen.
  int opened = 0;
  auto chooseSelectAll = [&] {
    // Queued before the event that opens the menu, the timer fires while the menu is up. The menu
    // has been handled by the time the event call returns, since opened is checked right after it.
    QTimer::singleShot(0, [&] {
      // A failed ASSERT leaves only this inner function, so the count checked outside is what
      // shows that a menu really came up.
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      ++opened;
      for (QAction* action : menu->actions())
        if (action->text().startsWith(QStringLiteral("Select &All"))) action->trigger();
      // Closes the menu so that control returns to the test.
      menu->close();
    });
  };
  chooseSelectAll();
  Mouse(QEvent::MouseButtonPress, {2, 1}, Qt::RightButton, Qt::RightButton);
  Mouse(QEvent::MouseButtonRelease, {2, 1}, Qt::RightButton, Qt::NoButton);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(editor().SelectedText(), "select 1");
  // Drops the selection made by the first round, so the next check proves that the Menu key's
  // round selected the text anew.
  SetCaretPicture(editor(), "sel|ect 1");
  chooseSelectAll();
  Key(Qt::Key_Menu, Qt::NoModifier);
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(editor().SelectedText(), "select 1");
  SetCaretPicture(editor(), "sel|ect 1");
  chooseSelectAll();
  // Shift+F10 is the customary second way to open a context menu by keyboard.
  Key(Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(opened, 3);
  EXPECT_EQ(editor().SelectedText(), "select 1");
}

}  // namespace
}  // namespace vel::test
