// The real QClipboard: what other programs read from a copy, what they put there for a
// paste, and blocks exchanged between two editor widgets.
// The application object comes from the Qt test environment of this program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <string>

#include "editor/CaretPicture.h"
#include "platform/headless/HeadlessClipboard.h"
#include "qt/VelEditWidget.h"
#include "text/CodePage.h"
#include "view/VelEdit.h"

namespace vel::test {
namespace {

const QString kBlockMime = QStringLiteral("application/x-velmora-control-block");

class QtClipboardTest : public ::testing::Test {
 protected:
  QtClipboardTest() : first(editor), second(other) {
    first.resize(400, 200);
    second.resize(400, 200);
    first.show();
    second.show();
    QGuiApplication::clipboard()->clear();
  }

  static void Press(TVelEditWidget& widget, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&widget, &event);
  }
  static const QMimeData& Content() { return *QGuiApplication::clipboard()->mimeData(); }

  TCodePageScope codePage{TCodePage::Utf8()};
  TVelEdit editor;
  TVelEdit other;
  TVelEditWidget first;   // after the editors: they detach themselves first
  TVelEditWidget second;
};

TEST_F(QtClipboardTest, OtherProgramsReadUtf8WithLfAndThePrivateBlock) {
  SetCaretPicture(editor, "[SELECT 'Grüße'\nFROM dual;]|\n");
  Press(first, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Content().text(), QString::fromUtf8("SELECT 'Grüße'\nFROM dual;"));
  ASSERT_TRUE(Content().hasFormat(kBlockMime));
  const QByteArray block = Content().data(kBlockMime);
  const char expected[] = "\0SELECT 'Grüße'\r\nFROM dual;\0";
  EXPECT_EQ(std::string(block.constData(), std::size_t(block.size())),
            std::string(expected, sizeof expected - 1));
}

TEST_F(QtClipboardTest, TextFromAnotherProgramIsPastedWithItsLineBreaks) {
  SetCaretPicture(editor, "x|");
  QGuiApplication::clipboard()->setText(QString::fromUtf8("één\r\ntwee\ndrie\rvier"));
  Press(first, Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(CaretPictureOf(editor), "xéén\ntwee\ndrie\nvier|");
}

TEST_F(QtClipboardTest, AColumnBlockGoesFromOneEditorToTheOther) {
  editor.SetSelectionMode(smColumn);
  SetCaretPicture(editor, "a[bc\nxde]|f");
  Press(first, Qt::Key_Insert, Qt::ControlModifier);
  SetCaretPicture(other, "12|34\n5678");
  Press(second, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(CaretPictureOf(other), "12bc34\n56|de78");  // below the block, were there a line
  // The cut from the first editor is one undo step there.
  Press(first, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(TextOf(editor), "a\nxf");
  Press(first, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(CaretPictureOf(editor), "a[bc\nxde]|f");
}

TEST_F(QtClipboardTest, EveryByteComesBackThroughTheRealClipboard) {
  const std::string line("a\0b\xff\xfe c", 7);
  editor.Lines().Add(line);
  editor.PlaceCaretAndSelection({8, 1}, {1, 1}, {8, 1});
  Press(first, Qt::Key_C, Qt::ControlModifier);
  SetCaretPicture(other, "|");
  Press(second, Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(other.Lines().Count(), 1);
  EXPECT_EQ(other.Lines().Get(0), line);
  // Other programs see the bytes as the editor shows them.
  EXPECT_EQ(Content().text(), QString::fromUtf8("a\0bÿþ c", 9));
}

TEST_F(QtClipboardTest, TheMiddleButtonPastesThePrimarySelectionWhereItIsPressed) {
  // The offscreen platform has no primary selection: the clipboard in memory stands in.
  THeadlessClipboard clipboard;
  SetClipboard(&clipboard);
  clipboard.PutSelection("x");
  SetCaretPicture(editor, "ab|cd");
  const TPoint at = editor.TextPointToPixel({2, 1});
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at.X + 1, at.Y + 1),
                    first.viewport()->mapToGlobal(QPointF(at.X + 1, at.Y + 1)),
                    Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
  QApplication::sendEvent(first.viewport(), &press);
  SetClipboard(nullptr);
  EXPECT_EQ(CaretPictureOf(editor), "ax|bcd");
}

}  // namespace
}  // namespace vel::test
