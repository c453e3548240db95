// The Qt editor widget's caret, focus handling, mouse cursor and input method.
// The application object comes from the Qt test environment of this program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/VelEditKeyCmds.h"
#include "platform/qt/VelEditWidget.h"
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

}  // namespace
}  // namespace vel::test
