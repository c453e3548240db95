// The editor as a screen reader sees it through Qt's accessibility layer: an editable text
// with its offsets, caret, selection and edits, and the events it sends.
// It runs on a real X display with the accessibility bus (run_with_atspi.sh): Qt's
// accessibility is off on the offscreen platform.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QStatusBar>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Main.h"
#include "editor/CaretPicture.h"
#include "editor/VelEditKeyCmds.h"
#include "editor/VelEditSearch.h"
#include "platform/Application.h"
#include "platform/Clipboard.h"
#include "platform/TempDir.h"
#include "qt/MainWindow.h"
#include "qt/QtPlatform.h"
#include "qt/StatusBar.h"
#include "qt/VelEditWidget.h"
#include "text/CodePage.h"

namespace vel::test {
namespace {

// However slow a loaded machine is, what the tests wait for comes well within this.
constexpr int kPatienceMs = 90000;

// Runs the event loop until done() holds or kPatienceMs pass; the event that may have made it
// hold calls Check.
class TWait {
 public:
  explicit TWait(std::function<bool()> done) : done_(std::move(done)) {}
  // The first check matters when the awaited thing has already happened: its event would not come
  // again, and the loop would sit out the whole of kPatienceMs. The closing check makes a timeout
  // return false unless done_ holds after all.
  bool Until() {
    if (done_()) return true;
    // loop_ is the timer's receiver, so a timer still pending when this object is destroyed is
    // dropped instead of calling into a dead loop.
    QTimer::singleShot(kPatienceMs, &loop_, &QEventLoop::quit);
    loop_.exec();
    return done_();
  }
  void Check() {
    if (done_()) loop_.quit();
  }

 private:
  std::function<bool()> done_;
  QEventLoop loop_;
};

// Qt tells its activation observers when the bridge comes up.
class TActivationWake : public QAccessible::ActivationObserver {
 public:
  explicit TActivationWake(TWait& wait) : wait_(wait) {
    QAccessible::installActivationObserver(this);
  }
  ~TActivationWake() override { QAccessible::removeActivationObserver(this); }
  void accessibilityActiveChanged(bool) override { wait_.Check(); }

 private:
  TWait& wait_;
};

// A widget hears of its window's activation by ActivationChange.
class TActivationChangeWake : public QObject {
 public:
  TActivationChangeWake(QObject& watched, TWait& wait) : wait_(wait) {
    watched.installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ActivationChange) wait_.Check();
    // False lets the event go on to the watched widget; true would swallow it and the widget would
    // miss its own activation change.
    return false;
  }

 private:
  TWait& wait_;
};

// gtest calls SetUp before the first test and TearDown after the last, so one application serves
// the whole program; widgets cannot be made without it.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    app_ = std::make_unique<TVelApplication>(argc_, argv_);
    // The bridge comes up once it has found the accessibility bus.
    TWait active([] { return QAccessible::isActive(); });
    // Declared after active and so destroyed first: the observer does not outlive the wait it
    // refers to.
    const TActivationWake wake(active);
    active.Until();
  }
  void TearDown() override { app_.reset(); }

 private:
  // Qt requires argc and argv to stay valid as long as the application object does, so they are
  // members declared before app_, which is destroyed first.
  int argc_ = 1;
  char name_[8] = "velmora";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<TVelApplication> app_;
};

[[maybe_unused]] auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);  // gtest owns it

// The events sent, as text: "type position text" and the like.
std::vector<std::string> g_events;

// QAccessible::installUpdateHandler takes a plain function pointer, which cannot carry a test
// object, so the lines go to the global g_events. Typing x at offset 14 gives "insert 14 x" and
// then "caret 15"; kinds of event without a case are dropped.
void RecordEvent(QAccessibleEvent* event) {
  std::string line;
  switch (event->type()) {
    case QAccessible::TextInserted: {
      auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
      line = "insert " + std::to_string(e->changePosition()) + " " + e->textInserted().toStdString();
      break;
    }
    case QAccessible::TextRemoved: {
      auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
      line = "remove " + std::to_string(e->changePosition()) + " " + e->textRemoved().toStdString();
      break;
    }
    case QAccessible::TextUpdated: {
      auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
      // The line gives position, removed length and inserted length, not the texts: "update 13 5
      // 7" is five characters at 13 replaced by seven.
      line = "update " + std::to_string(e->changePosition()) + " " +
             std::to_string(e->textRemoved().size()) + " " +
             std::to_string(e->textInserted().size());
      break;
    }
    case QAccessible::TextCaretMoved:
      line = "caret " + std::to_string(static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition());
      break;
    case QAccessible::TextSelectionChanged: {
      auto* e = static_cast<QAccessibleTextSelectionEvent*>(event);
      line = "selection " + std::to_string(e->selectionStart()) + " " +
             std::to_string(e->selectionEnd());
      break;
    }
    case QAccessible::Focus: line = "focus"; break;
    default: return;
  }
  // Other widgets, such as the status bar, can send events of these types too, and an event may
  // have no object; neither may reach the exact lists the tests compare.
  if (event->object() && event->object()->inherits("vel::TVelEditWidget")) g_events.push_back(line);
}

// The file has to exist and the command line has to name it before the window is shown, since the
// window opens what the command line says. Its text has CRLF and LF breaks, two-byte letters and
// one character outside the 16-bit range, so byte, character and UTF-16 offsets all differ.
class QtAccessibilityTest : public ::testing::Test {
 protected:
  QtAccessibilityTest() {
    WriteFileBytes(path, "select '\xC3\xA9t\xC3\xA9'\r\nfrom dual;\n\xF0\x9D\x84\x9E x\r\n");
    SetCommandLine({"velmora", path});
    window = std::make_unique<TMainWindow>();
    window->show();
    iface = QAccessible::queryAccessibleInterface(&window->EditorWidget());
  }
  ~QtAccessibilityTest() override {
    // The handler goes first: events sent while the window is torn down would otherwise still
    // reach RecordEvent.
    QAccessible::installUpdateHandler(nullptr);
    window.reset();
    SetCommandLine({});
  }
  // sendEvent delivers at once, so the key has been handled when this returns, whether or not the
  // editor has the focus. QKeyEvent does not derive the text from the key code, so a typed
  // character must be passed as text too.
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&window->EditorWidget(), &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&window->EditorWidget(), &up);
  }
  TVelEdit& editor() { return window->Form().txtEditor(); }

  TCodePageScope codePage{TCodePage::Utf8()};
  TTempDir dir;
  const std::string path = dir.File("query.sql");
  std::unique_ptr<TMainWindow> window;
  QAccessibleInterface* iface = nullptr;
};

TEST_F(QtAccessibilityTest, TheEditorIsAnEditableTextNamedByItsFile) {
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::EditableText);
  EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("query.sql"));
  EXPECT_TRUE(iface->state().editable);
  EXPECT_TRUE(iface->state().multiLine);
  ASSERT_NE(iface->textInterface(), nullptr);
  ASSERT_NE(iface->editableTextInterface(), nullptr);
  // The rest of the window has names too.
  QAccessibleInterface* status = QAccessible::queryAccessibleInterface(&window->StatusBar());
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(QAccessible::Name), QStringLiteral("Status"));
}

// Offsets count UTF-16 units, and a line break counts as one whatever bytes it has in the file.
// The lines take 13 units (the first with its break), 11 and 4, so they start at 0, 13 and 24 and
// the text is 28 long; the file's last break is not part of it.
TEST_F(QtAccessibilityTest, TextAndOffsetsAreQtsOwn) {
  QAccessibleTextInterface* text = iface->textInterface();
  const QString whole = QString::fromUtf8("select '\xC3\xA9t\xC3\xA9'\nfrom dual;\n\xF0\x9D\x84\x9E x");
  ASSERT_EQ(text->characterCount(), whole.size());
  EXPECT_EQ(text->text(0, text->characterCount()), whole);
  int start = 0, end = 0;
  EXPECT_EQ(text->textAtOffset(3, QAccessible::LineBoundary, &start, &end),
            QString::fromUtf8("select '\xC3\xA9t\xC3\xA9'\n"));
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 13);
  EXPECT_EQ(text->textAfterOffset(3, QAccessible::LineBoundary, &start, &end),
            QStringLiteral("from dual;\n"));
  EXPECT_EQ(text->textAtOffset(whole.size(), QAccessible::LineBoundary, &start, &end),
            QString::fromUtf8("\xF0\x9D\x84\x9E x"));
  EXPECT_EQ(text->textAtOffset(16, QAccessible::WordBoundary, &start, &end),
            QStringLiteral("from"));
  // The character at 24 lies outside the 16-bit range and takes a surrogate pair, so one character
  // spans two offsets.
  EXPECT_EQ(text->textAtOffset(24, QAccessible::CharBoundary, &start, &end),
            QString::fromUtf8("\xF0\x9D\x84\x9E"));
  EXPECT_EQ(end - start, 2);
  // The caret and the selection are the editor's.
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(text->cursorPosition(), whole.size());
  text->setCursorPosition(13);
  EXPECT_EQ(editor().CaretPos(), (TextPoint{1, 2}));
  text->setSelection(0, 13, 17);
  EXPECT_EQ(editor().SelectedText(), "from");
  EXPECT_EQ(text->selectionCount(), 1);
  text->selection(0, &start, &end);
  EXPECT_EQ(start, 13);
  EXPECT_EQ(end, 17);
  text->removeSelection(0);
  EXPECT_EQ(text->selectionCount(), 0);
  // A character's place on the screen, and back.
  const QRect cell = text->characterRect(15);
  EXPECT_EQ(text->offsetAtPoint(cell.center()), 15);
  // A token's style and kind.
  EXPECT_TRUE(text->attributes(2, &start, &end).contains(QStringLiteral("token-kind:keyword")));
  EXPECT_EQ(end - start, 6);
  EXPECT_TRUE(text->attributes(9, &start, &end).contains(QStringLiteral("token-kind:string")));
}

TEST_F(QtAccessibilityTest, ScrollingToAPieceOfTextBringsItIntoView) {
  editor().Lines().BeginUpdate();
  for (int i = 0; i < 500; ++i) editor().Lines().Add("row " + std::to_string(i));
  editor().Lines().EndUpdate();
  QAccessibleTextInterface* text = iface->textInterface();
  int start = 0, end = 0;
  text->textAtOffset(text->characterCount() - 1, QAccessible::LineBoundary, &start, &end);
  ASSERT_EQ(text->text(start, end), QStringLiteral("row 499"));
  text->scrollToSubstring(start, end);
  EXPECT_LE(editor().TopLine(), 503);
  EXPECT_GT(editor().TopLine() + editor().VisibleLineCount(), 503);
}

TEST_F(QtAccessibilityTest, EditsGoThroughTheEditor) {
  QAccessibleEditableTextInterface* edit = iface->editableTextInterface();
  QAccessibleTextInterface* text = iface->textInterface();
  edit->insertText(13, QStringLiteral("-- x\n"));
  EXPECT_EQ(editor().Lines().Get(1), "-- x");
  EXPECT_TRUE(window->Form().Modified());
  edit->replaceText(16, 17, QString::fromUtf8("\xC3\xA9"));
  EXPECT_EQ(editor().Lines().Get(1), "-- \xC3\xA9");
  // The range 13 to 18 is the inserted line with its break, so the whole line goes and "from
  // dual;" moves up again.
  edit->deleteText(13, 18);
  EXPECT_EQ(editor().Lines().Get(1), "from dual;");
  editor().ProcessCommand(ecUndo, '\0', nullptr);
  EXPECT_EQ(editor().Lines().Get(1), "-- \xC3\xA9");
  editor().SetReadOnly(true);
  edit->deleteText(0, 6);
  EXPECT_EQ(text->text(0, 6), QStringLiteral("select"));
}

TEST_F(QtAccessibilityTest, CaretSelectionAndEditsSendTheirEvents) {
  ASSERT_TRUE(QAccessible::isActive());
  QAccessible::installUpdateHandler(RecordEvent);
  editor().PlaceCaretAndSelection({1, 2}, {1, 2}, {1, 2});
  // Each step works on the text and caret the one before left. The caret starts at offset 13:
  // Right gives 14, the typed x moves it to 15, Backspace takes it back to 14, and Shift+Right
  // then selects the r between 14 and 15.
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    std::vector<std::string> events;
  } steps[] = {
      {Qt::Key_Right, Qt::NoModifier, "", {"caret 14"}},
      {Qt::Key_X, Qt::NoModifier, "x", {"insert 14 x", "caret 15"}},
      {Qt::Key_Backspace, Qt::NoModifier, "", {"remove 14 x", "caret 14"}},
      {Qt::Key_Right, Qt::ShiftModifier, "", {"selection 14 15", "caret 15"}},
      // The selected "r" goes, the line breaks: its rest goes and comes back below.
      {Qt::Key_Return, Qt::NoModifier, "",
       {"remove 14 r", "remove 14 om dual;", "insert 15 om dual;\n", "selection 15 15",
        "caret 15"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.key);
    g_events.clear();
    Key(step.key, step.modifiers, QString::fromUtf8(step.text));
    EXPECT_EQ(g_events, step.events);
  }
  // A paste of many lines is one event.
  std::string pasted;
  for (int i = 0; i < 200; ++i) pasted += "line " + std::to_string(i) + "\r\n";
  Clipboard().Clear();
  {
    const TClipboardOpen open(Clipboard());
    Clipboard().SetData(CF_TEXT, pasted);
  }
  g_events.clear();
  Key(Qt::Key_V, Qt::ControlModifier);
  // Insert, remove and update each count as a text event, so the paste may be reported as one of
  // the three, but just once; caret and selection lines are not counted.
  int textEvents = 0;
  for (const std::string& e : g_events)
    if (e.rfind("insert", 0) == 0 || e.rfind("remove", 0) == 0 || e.rfind("update", 0) == 0)
      ++textEvents;
  EXPECT_EQ(textEvents, 1);
  // So is a Replace All of every line's word.
  editor().Search().SetText("line", {});
  editor().Search().SetReplacement("row");
  g_events.clear();
  editor().ProcessCommand(ecReplaceAll, '\0', nullptr);
  ASSERT_EQ(editor().Search().Replaced, 200u);
  textEvents = 0;
  for (const std::string& e : g_events)
    if (e.rfind("insert", 0) == 0 || e.rfind("remove", 0) == 0 || e.rfind("update", 0) == 0)
      ++textEvents;
  EXPECT_EQ(textEvents, 1);
  // Focus is told.
  window->activateWindow();
  // activateWindow only asks the window system; the activation arrives later as an event, and the
  // wait ends when it does.
  TWait active([this] { return window->isActiveWindow(); });
  const TActivationChangeWake wake(*window, active);
  ASSERT_TRUE(active.Until()) << "the window never became active";
  window->StatusBar().setFocusPolicy(Qt::StrongFocus);
  // The focus is moved away first, since giving it to a widget that already has it sends no event.
  window->StatusBar().setFocus();
  g_events.clear();
  window->EditorWidget().setFocus();
  EXPECT_NE(std::find(g_events.begin(), g_events.end(), "focus"), g_events.end());
}

}  // namespace
}  // namespace vel::test
