/*
 * Drives the main window with Qt events and checks what a user would see: its place and caption,
 * painted pixels, the status line, the bars above the text, scrolling, saving and kept settings. A
 * global environment builds the one application object before the tests run and ends it after
 * them. The fixture swaps scripted dialogs in for the real ones, so a test sets the answer
 * beforehand and afterwards reads the questions and errors that were recorded. A test that needs a
 * file writes it to the temporary folder, sets the command line to its path, then creates and
 * shows the window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QFontInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <memory>

#include "app/Main.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "app/Settings.h"
#include "platform/StateFolder.h"
#include "platform/TempDir.h"
#include "editor/VelEditKeyCmds.h"
#include "qt/DiskChangeBar.h"
#include "qt/NoticeBar.h"
#include "qt/MainWindow.h"
#include "qt/StatusBar.h"
#include "qt/QtPlatform.h"
#include "qt/VelEditWidget.h"
#include "qt/ScriptedDialogs.h"
#include "text/CodePage.h"

namespace vel::test {
namespace {

// Qt needs an application object before a widget may be created. Building it in SetUp rather than
// in a static initialiser puts it after main has started, and TearDown ends it before static
// objects are destroyed.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { app_ = std::make_unique<TVelApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

 private:
  // Qt's application classes keep a reference to argc and go on using argv, so both live here as
  // members. They are declared before app_, so they also outlive it.
  int argc_ = 1;
  char name_[8] = "velmora";
  // The list ends with a null pointer as main's argv does, which argc_ does not count.
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<TVelApplication> app_;
};

// The variable is there only for its initialiser, which registers the environment before main
// runs; nothing reads it afterwards.
[[maybe_unused]] auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);  // gtest owns it


// Tests on this fixture never open a real box: the program's dialogs go to the scripted object for
// as long as the fixture lives. A window local to a test body is gone before the fixture is, so it
// can still ask while it closes.
class QtMainWindowTest : public ::testing::Test {
 protected:
  // The dialogs in use are remembered in the initialiser list, before the body replaces them.
  QtMainWindowTest() : previous_(&Dialogs()) { SetDialogs(&dialogs); }
  // The body runs before the members are destroyed, so the program stops pointing at the scripted
  // dialogs while they still exist. The emptied command line keeps one test's file out of the
  // next.
  ~QtMainWindowTest() override {
    SetDialogs(previous_);
    SetCommandLine({});
  }
  ScriptedDialogs dialogs;
  TTempDir dir;

 private:
  // Borrowed, not owned: it is only handed back in the destructor.
  IDialogs* previous_;
};

TEST_F(QtMainWindowTest, WindowHasTheDesignedCaptionAndAbout100ColumnsBy40Lines) {
  TMainWindow window;
  EXPECT_EQ(window.windowTitle(), "Velmora");
  // At (106, 176) where the screen has room for it, else moved and shrunk into the screen.
  const QRect area = window.screen()->availableGeometry();
  // pos() counts the window's frame but size() does not, so 8 by 27 is added to get the outer
  // rectangle that has to fit on the screen.
  const QRect outer(window.pos(), window.size() + QSize(8, 27));
  EXPECT_TRUE(area.contains(outer));
  // The designed place is checked only where a window of this size would fit there; on a smaller
  // screen the window may rightly stand elsewhere.
  if (area.contains(QRect(QPoint(106, 176), outer.size()))) {
    EXPECT_EQ(window.pos(), QPoint(106, 176));
  }
  window.show();
  TVelEdit& editor = window.Form().txtEditor();
  // A window as wide as the free area may have been shrunk to it, so the column count is checked
  // only when there is width to spare. The line count below is guarded in the same way by the
  // height.
  if (outer.width() < area.width()) {
    EXPECT_GE(editor.VisibleColumnCount(), 99);
  }
  if (outer.height() < area.height()) {
    EXPECT_GE(editor.VisibleLineCount(), 39);
  }
  // The editor fills the window above the status line, which is one line of the
  // platform's font high.
  const QRect editorArea = window.EditorWidget().geometry();
  const QRect statusArea = window.StatusBar().geometry();
  EXPECT_EQ(editorArea.topLeft(), QPoint(0, 0));
  EXPECT_EQ(editorArea.width(), window.width());
  // QRect::bottom() is the last row inside the rectangle, top + height - 1. The + 1 therefore
  // means that the status line starts right under the editor with no gap and no overlap.
  EXPECT_EQ(statusArea.top(), editorArea.bottom() + 1);
  EXPECT_EQ(statusArea.bottom(), window.height() - 1);
  // Less than two font heights leaves room for one line of text and its margins, but not for a
  // second line.
  EXPECT_LT(statusArea.height(), 2 * window.StatusBar().fontMetrics().height());
  EXPECT_EQ(window.StatusBar().font(), QApplication::font(&window.StatusBar()));
  EXPECT_GT(window.Form().txtEditor().VisibleLineCount(), 20);
}

// A window that does not fit the screen's free area (a small screen, or QT_SCALE_FACTOR=2 on
// 1280 x 900, which leaves 640 x 450 with a panel of 25) is moved into it, and shrunk to it
// where it is larger.
TEST(QtWindowPlacement, WindowsAreFittedIntoTheFreeArea) {
  // Each row is a free area and the place wanted for the designed 696 x 480 at (106, 176). In 800
  // x 600 the right edge would be 106 + 696 = 802, so the left moves back to 800 - 696 = 104, and
  // the top to 600 - 480 = 120. The two axes are fitted separately: 640 x 900 cuts the width to
  // 640 at left 0, but leaves top 176 and height 480.
  const struct {
    QRect Area;
    QRect Fitted;
  } cases[] = {
      {{0, 0, 1280, 1024}, {106, 176, 696, 480}},   // fits: as designed
      {{0, 0, 800, 600}, {104, 120, 696, 480}},     // two pixels too wide, too low: moved
      {{0, 0, 1024, 600}, {106, 120, 696, 480}},    // too low: moved up
      {{0, 25, 640, 425}, {0, 25, 640, 425}},       // too big: the whole area
      {{0, 0, 640, 900}, {0, 176, 640, 480}},       // too wide only
      {{1280, 0, 1920, 1080}, {1280, 176, 696, 480}},  // a second screen to the right
      {{200, 300, 1000, 700}, {200, 300, 696, 480}},   // the area starts beyond the window
  };
  for (const auto& c : cases) {
    // The area is added to the message because a failure inside the loop would not otherwise tell
    // which row it came from.
    EXPECT_EQ(FitIntoArea({106, 176, 696, 480}, c.Area), c.Fitted)
        << c.Area.x() << "," << c.Area.y() << " " << c.Area.width() << "x" << c.Area.height();
  }
}

// The window carries the icon (from just after its first paint) and names the desktop entry
// it was installed with.
TEST_F(QtMainWindowTest, WindowCarriesTheApplicationIconAndDesktopEntry) {
  TMainWindow window;
  EXPECT_EQ(QGuiApplication::desktopFileName(), "org.velmora.Velmora");
  EXPECT_EQ(QCoreApplication::applicationVersion(), VELMORA_VERSION);
  window.show();
  (void)window.EditorWidget().viewport()->grab();
  // The grab forces the first paint; the icon comes only after it, so pending events have to run
  // before the icon is read.
  QCoreApplication::processEvents();
  const QIcon icon = window.windowIcon();
  // QIcon may hand out a smaller pixmap than was asked for instead of enlarging one, so an exact
  // width shows that a picture of at least that size is there.
  for (const int size : {16, 32, 48, 256})
    EXPECT_EQ(icon.pixmap(size, size).width(), size) << size;
}

TEST_F(QtMainWindowTest, CourierNewResolvesToAFixedPitchFace) {
  QFont font("Courier New");
  font.setPixelSize(13);
  // QFont holds only what was asked for; QFontInfo describes the face that is really used, which
  // may be a substitute with another family name.
  EXPECT_TRUE(QFontInfo(font).fixedPitch()) << QFontInfo(font).family().toStdString();
  TMainWindow window;
  EXPECT_EQ(window.Form().txtEditor().Font().Name(), "Courier New");  // not substituted
  EXPECT_GT(window.Form().txtEditor().CharWidth(), 5);
}

TEST_F(QtMainWindowTest, ShowLoadsAndPaintsTheFile) {
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "SELECT * FROM dual;\n");
  SetCommandLine({"velmora", path});
  TMainWindow window;
  window.show();
  TVelEdit& editor = window.Form().txtEditor();
  // The newline at the end of the file closes the first line and does not start an empty second
  // one.
  ASSERT_EQ(editor.Lines().Count(), 1);

  QImage image = window.EditorWidget().viewport()->grab().toImage();
  const int y = editor.LineHeight() / 2;
  // Counts the pixels darker than grey level 100 in the first text line, from x0 up to but not
  // including x1.
  auto darkPixelsIn = [&](int x0, int x1) {
    int dark = 0;
    for (int x = x0; x < x1; ++x)
      for (int yy = 0; yy < editor.LineHeight(); ++yy)
        if (qGray(image.pixel(x, yy)) < 100) ++dark;
    return dark;
  };
  // The statement is 19 characters long, so this range covers its cells exactly.
  EXPECT_GT(darkPixelsIn(editor.TextOffset(), editor.TextOffset() + 19 * editor.CharWidth()), 20);
  EXPECT_GT(darkPixelsIn(0, editor.GutterWidth()), 3);  // the line number
  // From two cells past the end of the text to the right edge nothing dark may be drawn.
  EXPECT_EQ(darkPixelsIn(editor.TextOffset() + 21 * editor.CharWidth(), image.width() - 1), 0);
  (void)y;
}

// A NUL or another control byte is drawn as a sign in its cell, never left blank.
TEST_F(QtMainWindowTest, ControlBytesAreVisible) {
  const std::string path = dir.File("a.sql");
  // The length is given because a plain C string would end at the NUL. The ten bytes are a, NUL,
  // 0x01, 0x7f and b with a blank between each two, and the newline.
  WriteFileBytes(path, std::string("a \0 \x01 \x7f b\n", 10));
  SetCommandLine({"velmora", path});
  TMainWindow window;
  window.show();
  TVelEdit& editor = window.Form().txtEditor();
  ASSERT_EQ(editor.Lines().Count(), 1);
  ASSERT_EQ(editor.Lines()[0].size(), 9u);
  const QImage image = window.EditorWidget().viewport()->grab().toImage();
  // Columns count from 1, so column 3 starts two cells right of the text offset. Grey below 160
  // counts as ink, a milder limit than the 100 used for ordinary text, so thin or pale signs are
  // found too.
  auto inkInColumn = [&](int column) {
    int ink = 0;
    const int x0 = editor.TextOffset() + (column - 1) * editor.CharWidth();
    for (int x = x0; x < x0 + editor.CharWidth(); ++x)
      for (int y = 0; y < editor.LineHeight(); ++y)
        if (qGray(image.pixel(x, y)) < 160) ++ink;
    return ink;
  };
  // The control bytes stand in columns 3, 5 and 7 of the nine on the line, the blanks between them
  // in the even columns.
  for (int column : {3, 5, 7}) EXPECT_GT(inkInColumn(column), 2) << "column " << column;
  EXPECT_EQ(inkInColumn(4), 0);  // a space stays blank
}

// The status line follows the keys: the caret's place, the selection, the modes.
TEST_F(QtMainWindowTest, StatusLineFollowsTheEditor) {
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "select 1\r\nfrom dual;\r\n");
  SetCommandLine({"velmora", path});
  TMainWindow window;
  window.show();
  QWidget& editor = window.EditorWidget();
  // Sends a press and its release straight to the editor widget, so the test does not depend on
  // which widget has the focus.
  auto press = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&editor, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(&editor, &up);
  };
  // The name is asked for instead of written out, so the test holds under whichever code page is
  // active.
  const std::string codePage = ActiveCodePage().Name();
  EXPECT_EQ(window.StatusBar().Text().toStdString(), "Ln 1, Col 1  INS  CRLF  " + codePage);
  press(Qt::Key_Down);
  press(Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(window.StatusBar().Text().toStdString(),
            "Ln 2, Col 11  (10 characters)  INS  CRLF  " + codePage);
  press(Qt::Key_Insert);
  press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);  // column mode
  // In column mode the selection is given as width by lines: the same 10 characters are now a
  // block of 10 x 1. The Insert key pressed before has turned INS into OVR.
  EXPECT_EQ(window.StatusBar().Text().toStdString(), "Ln 2, Col 11  10\u00D71 block  COLUMN  OVR  CRLF  " + codePage);
  press(Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(window.StatusBar().Text().toStdString(),
            "Ln 1, Col 11  10\u00D72 block  COLUMN  OVR  CRLF  " + codePage);
}

TEST_F(QtMainWindowTest, ANewFileSaysSoInTheStatusLine) {
  const std::string path = dir.File("new.sql");
  // The path was never written, but its folder exists. That counts as a new file and not as an
  // error, unlike a path in a missing folder.
  SetCommandLine({"velmora", path});
  TMainWindow window;
  window.show();
  EXPECT_TRUE(dialogs.Errors.empty());
  EXPECT_TRUE(window.StatusBar().Text().contains(QStringLiteral("New file")));
}

TEST_F(QtMainWindowTest, ClosingAfterAChangeAsksAndSaves) {
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "old\n");
  SetCommandLine({"velmora", path});
  TMainWindow window;
  window.show();
  window.Form().txtEditor().SelectAll();
  window.Form().txtEditor().ReplaceSelection("new");
  // The answer has to be in place before close(), which asks its question and acts on the reply
  // before it returns.
  dialogs.Answer = mrYes;
  EXPECT_TRUE(window.close());
  // Comparing the whole list also shows that the question came exactly once.
  EXPECT_EQ(dialogs.Questions, std::vector<std::string>{"SQL be modified,Save it?"});
  EXPECT_EQ(ReadFileBytes(path), "new\n");
}

TEST_F(QtMainWindowTest, ComingBackToAWindowWhoseFileChangedOffersReloadAboveTheText) {
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "old\n");
  SetCommandLine({"velmora", path});
  TMainWindow window;
  window.show();
  QApplication::setActiveWindow(&window);
  EXPECT_TRUE(window.DiskChangeBar().isHidden());
  // A typed character makes the text differ from what was loaded, so there is an unsaved change
  // that the reload has to drop.
  window.Form().txtEditor().ProcessCommand(ecChar, 'x', nullptr);
  WriteFileBytes(path, "changed elsewhere\n");
  // Leaving the window and coming back is what brings up the bar; writing the file while the
  // window stays active is not what the test relies on.
  QApplication::setActiveWindow(nullptr);
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(window.DiskChangeBar().isVisible());
  EXPECT_EQ(window.DiskChangeBar().Text(), QString::fromStdString(path + " was changed on disk."));
  // The bar sits above the text.
  EXPECT_LT(window.DiskChangeBar().geometry().bottom(), window.EditorWidget().geometry().top());
  EXPECT_TRUE(window.windowTitle().startsWith('*'));
  // The reload replaces the text, typed x included, and clears the modified state. That is why the
  // close further down asks nothing.
  window.DiskChangeBar().ReloadButton().click();
  EXPECT_TRUE(window.DiskChangeBar().isHidden());
  EXPECT_EQ(window.Form().txtEditor().Lines().Get(0), "changed elsewhere");
  // The text is the file's: no * and no question at the close, the file as it is.
  EXPECT_FALSE(window.windowTitle().startsWith('*'));
  EXPECT_TRUE(window.close());
  EXPECT_TRUE(dialogs.Questions.empty());
  EXPECT_EQ(ReadFileBytes(path), "changed elsewhere\n");
}

// A journal that cannot be kept is told in a bar above the text, which takes no keys: every
// key typed after the first lands in the text, and no box opens.
TEST_F(QtMainWindowTest, ANoticeNeverTakesTheKeys) {
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "\n");
  // A plain file stands where the recovery folder belongs, so no journal can be kept there.
  WriteFileBytes(StateFolder() + "/recovery", "in the way");
  SetCommandLine({"velmora", path});
  TMainWindow window;
  window.show();
  QApplication::setActiveWindow(&window);
  window.EditorWidget().setFocus();
  EXPECT_TRUE(window.NoticeBar().isHidden());
  for (const char c : std::string("typed while told")) {
    // Maps a letter to its key code, so 'c' is Key_A + 2; the blank has a code of its own. This
    // holds only for lower-case letters and blanks, which is all the typed text contains.
    QKeyEvent press(QEvent::KeyPress, c == ' ' ? Qt::Key_Space : Qt::Key_A + (c - 'a'),
                    Qt::NoModifier, QString(QChar(c)));
    // Each key goes to whichever widget has the focus, as real typing would. If the bar took the
    // focus when it appeared, the rest of the letters would go there and be missing from the text.
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget()
                                                        : &window.EditorWidget(),
                            &press);
    // Events run after each key, so the bar gets its chance to appear in the middle of the typing.
    QApplication::processEvents();
  }
  EXPECT_EQ(window.Form().txtEditor().Lines().Get(0), "typed while told");
  ASSERT_TRUE(window.NoticeBar().isVisible());
  EXPECT_EQ(window.NoticeBar().Text(),
            QString::fromStdString("Changes to " + path + " cannot be kept for recovery: " +
                                   StateFolder() + "/recovery is not a folder."));
  EXPECT_LT(window.NoticeBar().geometry().bottom(), window.EditorWidget().geometry().top());
  EXPECT_TRUE(dialogs.Questions.empty());
  window.NoticeBar().CloseButton().click();
  EXPECT_TRUE(window.NoticeBar().isHidden());
  // The typed text is unsaved, so closing asks; No lets the window close without writing the file.
  dialogs.Answer = mrNo;
  EXPECT_TRUE(window.close());
}

TEST_F(QtMainWindowTest, FailedSaveKeepsTheWindowOpen) {
  // The folder is never created, so both reading the file and writing it fail.
  const std::string path = dir.File("missing-folder/a.sql");
  SetCommandLine({"velmora", path});
  TMainWindow window;
  window.show();
  dialogs.Answer = mrYes;
  ASSERT_EQ(dialogs.Errors,
            std::vector<std::string>{"Cannot open file " + path + "\nNo such file or directory"});
  window.Form().txtEditor().ProcessCommand(ecChar, 'x', nullptr);
  // The user says Yes to saving, the save fails, and so the close is refused: going on would lose
  // the text.
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  // The first error came from opening the file; the last one is from the failed save.
  EXPECT_EQ(dialogs.Errors.back(), "Cannot create file " + path + "\nNo such file or directory");
  EXPECT_TRUE(window.Form().Modified());
}

TEST_F(QtMainWindowTest, ScrollBarsAndWheelScrollTheText) {
  const std::string path = dir.File("long.sql");
  std::string text;
  for (int i = 1; i <= 200; ++i) text += "select " + std::to_string(i) + " from dual;\n";
  WriteFileBytes(path, text);
  SetCommandLine({"velmora", path});
  TMainWindow window;
  window.show();
  TVelEdit& editor = window.Form().txtEditor();
  QScrollBar* bar = window.EditorWidget().verticalScrollBar();
  const int page = editor.VisibleLineCount();
  EXPECT_TRUE(bar->isEnabled());
  EXPECT_EQ(bar->minimum(), 1);
  EXPECT_EQ(bar->maximum(), 200 - page + 1);
  EXPECT_EQ(bar->pageStep(), page);

  // triggerAction takes the path of a user's click on the bar, which setting a value directly
  // would not.
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(editor.TopLine(), 1 + page);
  EXPECT_EQ(bar->value(), 1 + page);
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(editor.TopLine(), 200 - page + 1);

  // An angle delta of 120 is one notch of a common wheel, and a positive one scrolls towards the
  // start of the text.
  QWheelEvent wheel(QPointF(50, 50), window.EditorWidget().mapToGlobal(QPoint(50, 50)),
                    QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                    false);
  QCoreApplication::sendEvent(window.EditorWidget().viewport(), &wheel);
  EXPECT_EQ(editor.TopLine(), 200 - page + 1 - QApplication::wheelScrollLines());
  EXPECT_EQ(bar->value(), editor.TopLine());
}

TEST_F(QtMainWindowTest, DraggingTheThumbShowsTheScrollHint) {
  const std::string path = dir.File("long.sql");
  std::string text;
  for (int i = 1; i <= 100; ++i) text += "select " + std::to_string(i) + " from dual;\n";
  WriteFileBytes(path, text);
  SetCommandLine({"velmora", path});
  TMainWindow window;
  window.show();
  QScrollBar* bar = window.EditorWidget().verticalScrollBar();
  // Marks the slider as held by the mouse, which makes the next change of position a drag.
  bar->setSliderDown(true);
  bar->setSliderPosition(12);  // a drag moves the slider and triggers SliderMove
  EXPECT_EQ(window.Form().txtEditor().TopLine(), 12);
  QLabel& hint = App().ScrollHint();
  EXPECT_TRUE(hint.isVisible());
  EXPECT_EQ(hint.text(), "Top Line: 12");
  // The hint's height for a short text serves as the measure of one line further down.
  const int oneLine = hint.height();
  bar->setSliderDown(false);  // releasing ends the drag
  EXPECT_FALSE(hint.isVisible());

  // A long number stays on the hint's one line.
  const TRect wide = window.EditorWidget().ScrollHintRect("Top Line: 1234567890", 60);
  EXPECT_EQ(wide.Height(), oneLine);
  // The rectangle grows past the 60 passed in instead of wrapping the text, which is why its
  // height stays that of one line.
  EXPECT_GT(wide.Width(), 60);
}

TEST_F(QtMainWindowTest, ShortTextLeavesTheBarDisabled) {
  const std::string path = dir.File("short.sql");
  WriteFileBytes(path, "select 1 from dual;\n");
  SetCommandLine({"velmora", path});
  TMainWindow window;
  window.show();
  // With nothing to scroll the bar stays in place and is merely disabled, so a hidden bar would be
  // a failure here.
  EXPECT_TRUE(window.EditorWidget().verticalScrollBar()->isVisible());
  EXPECT_FALSE(window.EditorWidget().verticalScrollBar()->isEnabled());
}

TEST_F(QtMainWindowTest, ExceptionInAnEventHandlerIsShownAndTheProgramGoesOn) {
  class Throwing : public QObject {
   public:
    // Throws out of an event handler, which Qt's own event delivery is not made to deal with.
    bool event(QEvent*) override { throw Exception("handler failed"); }
  } object;
  QEvent event(QEvent::User);
  // The exception must not come out of sendEvent: it would end the test here, before the recorded
  // message is checked.
  QCoreApplication::sendEvent(&object, &event);
  EXPECT_EQ(dialogs.Errors, std::vector<std::string>{"handler failed"});
}


// A desktop that turns dark: the text area, the gutter and the text take the new palette's
// colours, and the window repaints in them.
TEST_F(QtMainWindowTest, TheTextFollowsTheDesktopsPaletteWhenItChanges) {
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "select 1 from dual;\n");
  SetCommandLine({"velmora", path});
  TMainWindow window;
  window.show();
  // The palette belongs to the application object that the tests share, so the old one is kept and
  // put back at the end.
  const QPalette light = QApplication::palette();
  QPalette dark = light;
  dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
  dark.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
  dark.setColor(QPalette::Button, QColor(0x30, 0x30, 0x30));
  dark.setColor(QPalette::ButtonText, QColor(0xd0, 0xd0, 0xd0));
  dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
  dark.setColor(QPalette::WindowText, QColor(0xd0, 0xd0, 0xd0));
  QApplication::setPalette(dark);
  QApplication::processEvents();
  // clWindow follows the palette's Base, the ground of text fields, and not its Window role: the
  // result is 0x20 although Window was set to 0x30.
  EXPECT_EQ(ColorToRGB(clWindow), RGB(0x20, 0x20, 0x20));
  EXPECT_EQ(ColorToRGB(clWindowText), RGB(0xe0, 0xe0, 0xe0));
  const QImage shown = window.EditorWidget().viewport()->grab().toImage();
  // A point near the bottom right corner, far from the single line of text, shows the bare
  // background.
  const QColor background = shown.pixelColor(shown.width() - 5, shown.height() - 5);
  EXPECT_EQ(background, QColor(0x20, 0x20, 0x20)) << background.name().toStdString();
  // Near the bottom the gutter has no line number, so this pixel is its ground. Only its darkness
  // is checked, as lightness below the middle of 0 to 255.
  const QColor gutter = shown.pixelColor(2, shown.height() - 5);
  EXPECT_LT(gutter.lightness(), 128) << gutter.name().toStdString();
  QApplication::setPalette(light);
  QApplication::processEvents();
  EXPECT_EQ(ColorToRGB(clWindow), RGB(light.color(QPalette::Base).red(),
                                      light.color(QPalette::Base).green(),
                                      light.color(QPalette::Base).blue()));
}


// What the user set lasts into the next window (SQL*Plus starts one per EDIT): size, place,
// zoom and scheme; a size the screen cannot hold is fitted into it; the text is not touched.
TEST_F(QtMainWindowTest, SizePlaceZoomAndSchemeLastIntoTheNextWindow) {
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "select 1 from dual;\n");
  SetCommandLine({"velmora", path});
  int pixels = 0;
  {
    // The inner block destroys the first window before the next one is built, as with two runs of
    // the program.
    TMainWindow window;
    window.show();
    window.resize(500, 300);
    window.move(40, 50);
    TVelEdit& editor = window.Form().txtEditor();
    editor.ProcessCommand(ecZoomIn, '\0', nullptr);
    editor.ProcessCommand(ecZoomIn, '\0', nullptr);
    // Read after two zoom steps instead of worked out, so the test does not fix the size of a
    // step.
    pixels = editor.FontPixels();
    editor.ProcessCommand(ecSchemeDark, '\0', nullptr);
    // Read back from the settings file while the window is still open: the scheme does not wait
    // for the close.
    EXPECT_EQ(LoadSettings(SettingsPath()).Scheme, csDark);  // kept at once
    EXPECT_TRUE(window.close());
  }
  const TEditorSettings kept = LoadSettings(SettingsPath());
  ASSERT_TRUE(kept.Geometry.has_value());
  EXPECT_EQ(kept.Geometry->Width, 500);
  EXPECT_EQ(kept.Geometry->Height, 300);
  EXPECT_EQ(kept.Zoom, pixels);
  {
    TMainWindow window;
    EXPECT_EQ(window.size(), QSize(500, 300));
    // Compared with the place that was kept and not with (40, 50), since a window system may put a
    // window somewhere other than asked.
    EXPECT_EQ(window.pos(), QPoint(kept.Geometry->Left, kept.Geometry->Top));
    EXPECT_EQ(window.Form().txtEditor().FontPixels(), pixels);
    EXPECT_EQ(window.Form().Scheme(), csDark);
    window.show();
    EXPECT_EQ(window.Form().txtEditor().Color(), SchemeColours(csDark).Background);
  }
  // Too large and off the screen: fitted into its free area.
  ASSERT_TRUE(SaveSettings(SettingsPath(), {.Geometry = TWindowGeometry{9000, 9000, 5000, 4000}}));
  TMainWindow window;
  const QRect area = window.screen()->availableGeometry();
  EXPECT_TRUE(area.contains(QRect(window.pos(), window.size() + QSize(8, 27))));
  // Zoom and scheme change only the view, so the file still has its first bytes.
  EXPECT_EQ(ReadFileBytes(path), "select 1 from dual;\n");
}

}  // namespace
}  // namespace vel::test
