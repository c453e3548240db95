// The Qt editor widget's caret, focus handling, mouse cursor and input method.
// The application object comes from the Qt test environment of this program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/VelEditKeyCmds.h"
#include "highlight/VelHighlighterSQL.h"
#include "platform/Stream.h"
#include "qt/VelEditWidget.h"
#include "text/CodePage.h"
#include "view/VelEdit.h"

namespace vel::test {
namespace {

class QtCaretTest : public ::testing::Test {
 protected:
  QtCaretTest() : widget(editor) {
    editor.Lines().Add("");
    editor.Lines().Add("abcdef");
    widget.resize(400, 300);
    widget.show();
  }

  // Focus arrives through the window system's activation, so let its events run.
  void FocusWidget() {
    widget.activateWindow();
    widget.setFocus();
    for (int i = 0; i < 100 && !widget.hasFocus(); ++i) QApplication::processEvents();
    ASSERT_TRUE(widget.hasFocus());
  }
  QImage Grab() { return widget.viewport()->grab().toImage(); }
  static bool Inverted(QColor a, QColor b) {
    return a.red() == 255 - b.red() && a.green() == 255 - b.green() && a.blue() == 255 - b.blue();
  }

  TVelEdit editor;
  TVelEditWidget widget;  // after the editor: it detaches itself first
};

TEST_F(QtCaretTest, CaretIsDrawnInvertedWhereTheEditorPlacesIt) {
  editor.SetInsertMode(false);  // a block: the whole cell less the top and bottom rows
  FocusWidget();
  const int h = editor.LineHeight();
  const int w = editor.CharWidth();
  ASSERT_TRUE(widget.CaretDrawn());
  EXPECT_EQ(widget.CaretRect(), QRect(editor.CaretPixelX(), editor.CaretPixelY() + 1, w, h - 2));

  QImage image = Grab();
  const QPoint inside = widget.CaretRect().center();
  const QColor background = image.pixelColor(inside + QPoint(w + 2, 0));
  EXPECT_TRUE(Inverted(image.pixelColor(inside), background))
      << image.pixelColor(inside).name().toStdString() << " over "
      << background.name().toStdString();
  // The top row of the line stays free.
  EXPECT_EQ(image.pixelColor(inside.x(), editor.CaretPixelY()), background);
}

TEST_F(QtCaretTest, CaretFollowsTheCaretPositionAndShape) {
  FocusWidget();
  editor.SetCaretPos({3, 2});
  const int h = editor.LineHeight();
  EXPECT_EQ(widget.CaretRect(), QRect(editor.CaretPixelX() - 1, editor.CaretPixelY() + 1, 2, h - 2));
  EXPECT_EQ(editor.CaretPixelY(), h);
  editor.SetInsertCaret(ctHalfBlock);
  EXPECT_EQ(widget.CaretRect(), QRect(editor.CaretPixelX(), editor.CaretPixelY() + 1 + (h - 2) / 2,
                                      editor.CharWidth(), (h - 2) / 2));
  EXPECT_TRUE(widget.CaretDrawn());
}

TEST_F(QtCaretTest, LosingTheFocusRemovesTheCaretAndRunsTheFocusCommands) {
  std::vector<TVelEditorCommand> commands;
  editor.OnProcessCommand = [&](TCustomVelEdit&, TVelEditorCommand& c, char&, void*) {
    commands.push_back(c);
  };
  editor.SetInsertMode(false);
  FocusWidget();
  const QRect caret = widget.CaretRect();
  const QImage focused = Grab();
  widget.clearFocus();
  EXPECT_FALSE(widget.hasFocus());
  EXPECT_FALSE(widget.CaretDrawn());
  EXPECT_EQ(commands, (std::vector<TVelEditorCommand>{700, 701}));
  const QImage unfocused = Grab();
  const QPoint inside = caret.center();
  const QColor background = unfocused.pixelColor(inside + QPoint(editor.CharWidth() + 2, 0));
  EXPECT_EQ(unfocused.pixelColor(inside), background);
  EXPECT_NE(focused.pixelColor(inside), background);
}

TEST_F(QtCaretTest, NoCaretOptionDrawsNothing) {
  TVelEditorOptions options = editor.Options();
  options.Include(eoNoCaret);
  editor.SetOptions(options);
  FocusWidget();
  EXPECT_FALSE(widget.CaretDrawn());
}

TEST_F(QtCaretTest, CommittedTextEntersAsOneComposedString) {
  std::vector<std::string> strings;
  editor.OnProcessCommand = [&](TCustomVelEdit&, TVelEditorCommand& c, char&, void* data) {
    if (c == ecImeStr) strings.push_back(static_cast<const char*>(data));
  };
  FocusWidget();
  QInputMethodEvent preedit(QStringLiteral("e"), {});
  QApplication::sendEvent(&widget, &preedit);
  EXPECT_TRUE(strings.empty());  // nothing is inserted while composing
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
  QApplication::sendEvent(&widget, &commit);
  const std::string expected = ActiveCodePage().GetKind() == TCodePage::Kind::Utf8
                                   ? "\xC3\xA9t\xC3\xA9"
                                   : "\xE9t\xE9";
  EXPECT_EQ(strings, std::vector<std::string>{expected});
  // Qt does not repeat the text as key presses, so no typed character may be dropped.
  EXPECT_EQ(editor.PendingCompositionChars(), 0);
}

TEST_F(QtCaretTest, InputMethodIsPlacedAtTheCaret) {
  FocusWidget();
  editor.SetCaretPos({4, 2});
  const QRect rect = widget.inputMethodQuery(Qt::ImCursorRectangle).toRect();
  const QPoint expected =
      widget.viewport()->mapTo(&widget, QPoint(editor.CaretPixelX() - 1, editor.CaretPixelY() + 1));
  EXPECT_EQ(rect.topLeft(), expected);
  EXPECT_TRUE(widget.inputMethodQuery(Qt::ImEnabled).toBool());
  EXPECT_EQ(widget.inputMethodQuery(Qt::ImFont).value<QFont>().pixelSize(),
            std::abs(editor.Font().LogFont().lfHeight));
}

TEST_F(QtCaretTest, MouseCursorOverGutterAndText) {
  QWidget* viewport = widget.viewport();
  auto moveTo = [&](QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    return viewport->cursor().shape();
  };
  // Entering starts the tracking of moves without a button pressed.
  const QPoint entry(editor.GutterWidth() + 20, 20);
  QEnterEvent enter(entry, entry, viewport->mapToGlobal(entry));
  QApplication::sendEvent(viewport, &enter);
  EXPECT_EQ(viewport->cursor().shape(), Qt::IBeamCursor);
  EXPECT_EQ(moveTo({5, 5}), Qt::ArrowCursor);  // the gutter's cursor, crDefault
  EXPECT_EQ(moveTo({editor.GutterWidth() + 20, 5}), Qt::IBeamCursor);
  editor.Gutter().SetCursor(-21);
  EXPECT_EQ(moveTo({5, 5}), Qt::PointingHandCursor);
}

// A script taller than the window, in letters whose strokes are shorter than a line, so that
// the only full-height dark strokes in the text area are carets.
// After the first paint the colouring states below the screen are worked out between events,
// until none is left; nothing needs to ask for them.
TEST(QtScanAheadTest, StatesBelowTheScreenAreWorkedOutBetweenEvents) {
  TSQLHighlighter sql;
  TVelEdit editor;
  editor.SetHighlighter(&sql);
  std::string text;
  for (int i = 0; i < 50000; ++i) text += i % 100 == 3 ? "/* a comment\n" : "select 1 from dual; */\n";
  TMemoryStream stream;
  stream.SetData(text);
  editor.Lines().LoadFromStream(stream);
  TVelEditWidget widget(editor);
  widget.resize(400, 300);
  EXPECT_TRUE(editor.RangesPending());
  widget.show();
  widget.viewport()->repaint();
  for (int i = 0; i < 100000 && editor.RangesPending(); ++i) QApplication::processEvents();
  EXPECT_FALSE(editor.RangesPending());
}

class QtCaretOnScreenTest : public ::testing::Test {
 protected:
  QtCaretOnScreenTest() : widget(editor) {
    QApplication::setCursorFlashTime(0);  // a steady caret: no blink phase to race with
    for (int i = 1; i <= 40; ++i) editor.Lines().Add("select n" + std::to_string(i) + " from t;");
    editor.Lines().Add("commit;");
    widget.resize(400, 12 * editor.LineHeight() + 20);
    widget.show();
    widget.activateWindow();
    widget.setFocus();
    for (int i = 0; i < 100 && !widget.hasFocus(); ++i) QApplication::processEvents();
  }
  ~QtCaretOnScreenTest() override { QApplication::setCursorFlashTime(flashTime_); }

  // A key as the user presses it: what it asked to paint is painted before the next one.
  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&widget, &event);
    QApplication::processEvents();
  }
  // What the window shows: its stored pixels after the pending paints, not a fresh paint.
  QImage OnScreen() {
    QApplication::processEvents();
    QWidget* top = widget.window();
    const QImage shot = top->screen()->grabWindow(top->winId()).toImage();
    const QPoint at = widget.viewport()->mapTo(top, QPoint(0, 0));
    return shot.copy(QRect(at, widget.viewport()->size())).convertToFormat(QImage::Format_RGB32);
  }
  QImage Repainted() {
    return widget.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // The pixel columns of the text area holding a dark stroke as tall as the caret.
  std::vector<int> CaretColumns(const QImage& image) {
    const int height = widget.CaretRect().height();
    std::vector<int> columns;
    for (int x = editor.GutterWidth() + 1; x < image.width(); ++x) {
      int run = 0;
      for (int y = 0; y < image.height(); ++y) {
        run = qGray(image.pixel(x, y)) < 64 ? run + 1 : 0;
        if (run == height) {
          columns.push_back(x);
          break;
        }
      }
    }
    return columns;
  }
  std::vector<int> ExpectedCaretColumns() {
    const QRect caret = widget.CaretRect();
    std::vector<int> columns;
    for (int x = caret.left(); x <= caret.right(); ++x) columns.push_back(x);
    return columns;
  }

  TVelEdit editor;
  TVelEditWidget widget;  // after the editor: it detaches itself first

 private:
  int flashTime_ = QApplication::cursorFlashTime();
};

TEST_F(QtCaretOnScreenTest, ScrollingLeavesOneCaretWhereTheCaretIs) {
  if (!widget.hasFocus()) GTEST_SKIP() << "no window activation here";
  Press(Qt::Key_End, Qt::ControlModifier);
  for (int i = 0; i < 3; ++i) {
    Press(Qt::Key_Return);
    const QImage shown = OnScreen();
    EXPECT_EQ(CaretColumns(shown), ExpectedCaretColumns()) << "after Enter " << i + 1;
    EXPECT_TRUE(shown == Repainted()) << "after Enter " << i + 1;
  }
  // Up past the top scrolls the other way.
  Press(Qt::Key_PageUp);
  Press(Qt::Key_Up);
  EXPECT_EQ(CaretColumns(OnScreen()), ExpectedCaretColumns());
  EXPECT_TRUE(OnScreen() == Repainted());
}

TEST_F(QtCaretOnScreenTest, APasteThatScrollsShowsItsLineAtOnce) {
  if (!widget.hasFocus()) GTEST_SKIP() << "no window activation here";
  Press(Qt::Key_Down, Qt::ShiftModifier);  // the first line and its break
  Press(Qt::Key_C, Qt::ControlModifier);
  Press(Qt::Key_End, Qt::ControlModifier);
  Press(Qt::Key_Return);
  Press(Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(editor.Lines()[editor.Lines().Count() - 2], "select n1 from t;");
  const QImage shown = OnScreen();
  EXPECT_TRUE(shown == Repainted());
  EXPECT_EQ(CaretColumns(shown), ExpectedCaretColumns());
}

}  // namespace
}  // namespace vel::test
