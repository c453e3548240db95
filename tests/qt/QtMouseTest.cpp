// Real mouse events on the editor widget's viewport, and drops as Qt delivers them: from
// another program, from another editor widget, and files from a file manager.
// The application object comes from the Qt test environment of this program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

#include "editor/CaretPicture.h"
#include "qt/VelEditWidget.h"
#include "text/CodePage.h"
#include "view/VelEdit.h"

namespace vel::test {
namespace {

const QString kBlockMime = QStringLiteral("application/x-velmora-control-block");

class QtMouseTest : public ::testing::Test {
 protected:
  QtMouseTest() : first(editor), second(other) {
    first.resize(400, 200);
    second.resize(400, 200);
    first.show();
    second.show();
  }

  // The viewport pixel at the left edge of a text position's cell, half a line down.
  static QPointF PixelOf(TCustomVelEdit& e, TextPoint p) {
    const TPoint at = e.TextPointToPixel(p);
    return QPointF(at.X + 1, at.Y + e.LineHeight() / 2);
  }
  void Mouse(TVelEditWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButton button,
             Qt::MouseButtons held, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QMouseEvent event(type, at, widget.viewport()->mapToGlobal(at), button, held, keys);
    QApplication::sendEvent(widget.viewport(), &event);
  }
  // A drag entering at `at` and dropped there, as Qt delivers it to the target.
  void DropOn(TVelEditWidget& target, QPointF at, const QMimeData& data,
              Qt::KeyboardModifiers keys = Qt::NoModifier) {
    const QPoint p = at.toPoint();
    QDragEnterEvent enter(p, Qt::CopyAction | Qt::MoveAction, &data, Qt::NoButton, keys);
    QApplication::sendEvent(target.viewport(), &enter);
    // Without a running drag Qt reports no source: the text comes from elsewhere.
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::NoButton, keys);
    QApplication::sendEvent(target.viewport(), &drop);
    lastAction = drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
  }

  TCodePageScope codePage{TCodePage::Utf8()};
  TVelEdit editor;
  TVelEdit other;
  TVelEditWidget first;  // after the editors: they detach themselves first
  TVelEditWidget second;
  Qt::DropAction lastAction = Qt::IgnoreAction;
};

TEST_F(QtMouseTest, ClickDragAndDoubleClickThroughRealEvents) {
  SetCaretPicture(editor, "select ename, sal\nfrom emp");
  Mouse(first, QEvent::MouseButtonPress, PixelOf(editor, {3, 2}), Qt::LeftButton, Qt::LeftButton);
  Mouse(first, QEvent::MouseButtonRelease, PixelOf(editor, {3, 2}), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(CaretPictureOf(editor), "select ename, sal\nfr|om emp");

  Mouse(first, QEvent::MouseButtonPress, PixelOf(editor, {8, 1}), Qt::LeftButton, Qt::LeftButton);
  Mouse(first, QEvent::MouseMove, PixelOf(editor, {13, 1}), Qt::NoButton, Qt::LeftButton);
  Mouse(first, QEvent::MouseButtonRelease, PixelOf(editor, {13, 1}), Qt::LeftButton,
        Qt::NoButton);
  EXPECT_EQ(editor.SelectedText(), "ename");

  Mouse(first, QEvent::MouseButtonPress, PixelOf(editor, {4, 2}), Qt::LeftButton, Qt::LeftButton,
        Qt::ShiftModifier);
  Mouse(first, QEvent::MouseButtonRelease, PixelOf(editor, {4, 2}), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(editor.SelectedText(), "ename, sal\r\nfro");

  const QPointF word = PixelOf(editor, {17, 1});
  Mouse(first, QEvent::MouseButtonPress, word, Qt::LeftButton, Qt::LeftButton);
  Mouse(first, QEvent::MouseButtonRelease, word, Qt::LeftButton, Qt::NoButton);
  QCursor::setPos(first.viewport()->mapToGlobal(word.toPoint()));
  Mouse(first, QEvent::MouseButtonDblClick, word, Qt::LeftButton, Qt::LeftButton);
  Mouse(first, QEvent::MouseButtonRelease, word, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(CaretPictureOf(editor), "select ename, [sal]|\nfrom emp");
}

TEST_F(QtMouseTest, TextFromAnotherProgramIsDroppedAsACopy) {
  SetCaretPicture(editor, "ab|cd");
  QMimeData data;
  data.setText(QString::fromUtf8("één\ntwee"));
  DropOn(first, PixelOf(editor, {2, 1}), data, Qt::ShiftModifier);
  EXPECT_EQ(TextOf(editor), "aéén\ntweebcd");
  EXPECT_EQ(lastAction, Qt::CopyAction);  // Shift moves only another editor's text
  editor.PerformUndo();
  EXPECT_EQ(TextOf(editor), "abcd");
}

TEST_F(QtMouseTest, AColumnBlockGoesFromOneEditorToTheOtherByDrop) {
  // What the first editor's drag carries: its block (mode, bytes, 0) and plain text.
  editor.SetSelectionMode(smColumn);
  SetCaretPicture(editor, "a[bc\nxde]|f");
  const std::unique_ptr<QMimeData> carried = first.SelectionMimeData();
  ASSERT_TRUE(carried);
  EXPECT_EQ(carried->data(kBlockMime), QByteArray("\x02" "bc\r\nde\0", 8));
  EXPECT_EQ(carried->text(), "bc\nde");
  const QMimeData& data = *carried;
  SetCaretPicture(other, "12|34\n5678");
  DropOn(second, PixelOf(other, {3, 1}), data);
  EXPECT_EQ(TextOf(other), "12bc34\n56de78");
  EXPECT_EQ(lastAction, Qt::CopyAction);
  DropOn(second, PixelOf(other, {1, 1}), data, Qt::ShiftModifier);
  EXPECT_EQ(lastAction, Qt::MoveAction);  // the source deletes its selection
  EXPECT_EQ(TextOf(other), "bc12bc34\nde56de78");
}

TEST_F(QtMouseTest, FilesAreReportedOnlyWhenTheEditorTakesThem) {
  std::vector<std::string> files;
  editor.OnDropFiles = [&](TCustomVelEdit&, int, int, const std::vector<std::string>& names) {
    files = names;
  };
  SetCaretPicture(editor, "x|");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/tmp/a.sql"), QUrl::fromLocalFile("/tmp/b c.sql")});
  DropOn(first, PixelOf(editor, {1, 1}), data);
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(TextOf(editor), "x");  // the names do not go in as text either
  TVelEditorOptions options = editor.Options();
  options.Include(eoDropFiles);
  editor.SetOptions(options);
  DropOn(first, PixelOf(editor, {1, 1}), data);
  EXPECT_EQ(files, (std::vector<std::string>{"/tmp/a.sql", "/tmp/b c.sql"}));
  EXPECT_EQ(TextOf(editor), "x");
}

}  // namespace
}  // namespace vel::test
