// The questions as the user meets them: the save question's Cancel is also Esc and its close
// button; the other questions only their buttons answer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "qt/QtPlatform.h"

namespace vel::test {
namespace {

// Runs `act` on the question box once it is up, then answers it with `button` (none: leave
// it to `act`).
TModalResult AskWhile(const std::function<void(QMessageBox&)>& act,
                      QMessageBox::StandardButton button, TMsgDlgButtons buttons = mbYesNoCancel,
                      const char* question = "SQL be modified,Save it?") {
  TQtDialogs dialogs;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      ADD_FAILURE() << "no question box is up";
      return;
    }
    act(*box);
    if (button != QMessageBox::NoButton) box->button(button)->click();
  });
  return dialogs.MessageBox(question, "Information", buttons);
}

void Press(QWidget& widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(&widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(&widget, &release);
}

TEST(QtQuestionBox, EscAndClosingAYesNoQuestionDoNotAnswer) {
  bool stayed = false;
  const TModalResult answer = AskWhile(
      [&](QMessageBox& box) {
        Press(box, Qt::Key_Escape);
        box.close();
        stayed = box.isVisible();
      },
      QMessageBox::No, mbYesNo, "a.sql was deleted since it was opened. Save it again?");
  EXPECT_TRUE(stayed) << "Esc or closing the box ended the question";
  EXPECT_EQ(answer, mrNo);  // the No button, clicked after them
}

TEST(QtQuestionBox, EscAndClosingTheSaveQuestionCancel) {
  EXPECT_EQ(AskWhile([](QMessageBox& box) { Press(box, Qt::Key_Escape); }, QMessageBox::NoButton),
            mrCancel);
  EXPECT_EQ(AskWhile([](QMessageBox& box) { box.close(); }, QMessageBox::NoButton), mrCancel);
}

// A window manager cuts a title its box is too narrow for ("Inform…mora"): the box is as
// wide as its title as the title bar shows it, with the application's name, and its buttons.
TEST(QtQuestionBox, IsWideEnoughForItsWholeTitleAndText) {
  QString title;
  int width = 0;
  bool textFits = false;
  AskWhile(
      [&](QMessageBox& box) {
        title = box.windowTitle();
        width = box.width();
        for (const QLabel* label : box.findChildren<QLabel*>())
          if (label->text() == QStringLiteral("SQL be modified,Save it?"))
            textFits = label->width() >= label->sizeHint().width();
      },
      QMessageBox::No);
  EXPECT_EQ(title, QStringLiteral("Information"));
  QFont bold = QApplication::font();
  bold.setBold(true);
  const QString shown =
      title + QStringLiteral(" \u2014 ") + QGuiApplication::applicationDisplayName();
  EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(shown) + 3 * 24);
  EXPECT_TRUE(textFits);
}

TEST(QtQuestionBox, ButtonsAndEnterAnswer) {
  EXPECT_EQ(AskWhile([](QMessageBox&) {}, QMessageBox::Yes), mrYes);
  EXPECT_EQ(AskWhile([](QMessageBox&) {}, QMessageBox::No), mrNo);
  EXPECT_EQ(AskWhile([](QMessageBox&) {}, QMessageBox::Cancel), mrCancel);
  EXPECT_EQ(AskWhile([](QMessageBox&) {}, QMessageBox::No, mbYesNo), mrNo);
  // Enter takes the default button, Yes: it keeps the work.
  EXPECT_EQ(AskWhile([](QMessageBox& box) { Press(box, Qt::Key_Return); },
                     QMessageBox::NoButton),
            mrYes);
}

}  // namespace
}  // namespace vel::test
