// What a SQL*Plus user does with the editor, end to end: the buffer file is written, the main
// window opens on it, keys go to the editor widget as real key events, the window is closed
// and the save question answered. The file's bytes afterwards are what the tests look at.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QKeyEvent>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "app/Main.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/TempDir.h"
#include "qt/MainWindow.h"
#include "qt/VelEditWidget.h"
#include "qt/ScriptedDialogs.h"
#include "view/VelEdit.h"

namespace vel::test {
namespace {

// One key press as the window system delivers it: key, modifiers and the text it produces.
struct TKey {
  int Key;
  Qt::KeyboardModifiers Modifiers;
  std::string Text;
};
using TKeyScript = std::vector<TKey>;

TKeyScript Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, std::string text = {}) {
  return {{key, modifiers, std::move(text)}};
}

// Printable ASCII typed on a US keyboard. Qt's key codes of printable ASCII are the upper-case
// characters themselves.
TKeyScript Type(const std::string& text) {
  static const char* const shifted = "~!@#$%^&*()_+{}|:\"<>?";
  TKeyScript keys;
  for (char c : text) {
    const bool shift = std::isupper(static_cast<unsigned char>(c)) || std::strchr(shifted, c);
    keys.push_back({std::toupper(static_cast<unsigned char>(c)),
                    shift ? Qt::ShiftModifier : Qt::NoModifier, std::string(1, c)});
  }
  return keys;
}

TKeyScript Script(std::initializer_list<TKeyScript> parts) {
  TKeyScript keys;
  for (const TKeyScript& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

// The keys of the main window's key table, with the text X11 gives them.
const TKeyScript kEnter = Key(Qt::Key_Return, Qt::NoModifier, "\r");
const TKeyScript kBackspace = Key(Qt::Key_Backspace, Qt::NoModifier, "\b");
const TKeyScript kDelete = Key(Qt::Key_Delete, Qt::NoModifier, "\x7f");
const TKeyScript kInsert = Key(Qt::Key_Insert);
const TKeyScript kHome = Key(Qt::Key_Home);
const TKeyScript kEnd = Key(Qt::Key_End);
const TKeyScript kUp = Key(Qt::Key_Up);
const TKeyScript kDown = Key(Qt::Key_Down);
const TKeyScript kRight = Key(Qt::Key_Right);
const TKeyScript kCtrlHome = Key(Qt::Key_Home, Qt::ControlModifier);
const TKeyScript kCtrlEnd = Key(Qt::Key_End, Qt::ControlModifier);
const TKeyScript kCtrlZ = Key(Qt::Key_Z, Qt::ControlModifier, "\x1a");
const TKeyScript kShiftCtrlZ = Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "\x1a");
const TKeyScript kAltBackspace = Key(Qt::Key_Backspace, Qt::AltModifier, "\b");
const TKeyScript kShiftAltBackspace =
    Key(Qt::Key_Backspace, Qt::AltModifier | Qt::ShiftModifier, "\b");
const TKeyScript kCtrlY = Key(Qt::Key_Y, Qt::ControlModifier, "\x19");
const TKeyScript kTab = Key(Qt::Key_Tab, Qt::NoModifier, "\t");
const TKeyScript kShiftTab = Key(Qt::Key_Backtab, Qt::ShiftModifier, "\t");
const TKeyScript kShiftDown = Key(Qt::Key_Down, Qt::ShiftModifier);
const TKeyScript kCtrlShiftI = Key(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier, "\t");
const TKeyScript kCtrlShiftU = Key(Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier, "\x15");
const TKeyScript kCtrlShift1 = Key(Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier);
const TKeyScript kCtrl1 = Key(Qt::Key_1, Qt::ControlModifier, "1");
const TKeyScript kCtrlBackspace = Key(Qt::Key_Backspace, Qt::ControlModifier, "\x7f");

const std::vector<std::string> kBuffer = {"select *", "from dual", "/"};

struct TBreakStyle {
  const char* Name;
  const char* Break;
};
const TBreakStyle kLf{"Lf", "\n"};
const TBreakStyle kCrLf{"CrLf", "\r\n"};

std::string Join(const std::vector<std::string>& lines, const TBreakStyle& style) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + style.Break;
  return bytes;
}

// A file as it is on disk: a rewrite changes its bytes, time or inode even when it writes the
// same bytes back.
struct TFileState {
  std::string Bytes;
  ino_t Inode;
  long Seconds;
  long Nanoseconds;
  mode_t Mode;
  friend bool operator==(const TFileState&, const TFileState&) = default;
};

void PrintTo(const TFileState& s, std::ostream* os) {
  *os << ::testing::PrintToString(s.Bytes) << " inode " << s.Inode << " mtime " << s.Seconds
      << "." << s.Nanoseconds << " mode " << std::oct << s.Mode << std::dec;
}

TFileState StateOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path);
  return {ReadFileBytes(path), st.st_ino, static_cast<long>(st.st_mtim.tv_sec),
          static_cast<long>(st.st_mtim.tv_nsec), static_cast<mode_t>(st.st_mode & 07777)};
}


const std::vector<std::string> kSaveQuestion{"SQL be modified,Save it?"};

// SQL*Plus writes its buffer to afiedt.buf and starts the editor on it. The Qt application
// object comes from the environment of the Qt test program.
class EditingSession {
 public:
  EditingSession(const TBreakStyle& style, const std::vector<std::string>& lines = kBuffer)
      : previous_(&Dialogs()) {
    SetDialogs(&dialogs);
    path = dir.File("afiedt.buf");
    WriteFileBytes(path, Join(lines, style));
    ::chmod(path.c_str(), 0640);
    before = StateOf(path);
    SetCommandLine({"sqlplus-editor", path});
    window = std::make_unique<TMainWindow>();
    window->show();
  }
  ~EditingSession() {
    window.reset();
    SetDialogs(previous_);
    SetCommandLine({});
  }

  TVelEdit& Editor() { return window->Form().txtEditor(); }

  void Press(const TKeyScript& keys) {
    for (const TKey& k : keys) {
      QKeyEvent event(QEvent::KeyPress, k.Key, k.Modifiers, QString::fromUtf8(k.Text));
      QApplication::sendEvent(&window->EditorWidget(), &event);
    }
  }

  std::vector<std::string> Text() {
    std::vector<std::string> lines;
    for (int i = 0; i < Editor().Lines().Count(); ++i) lines.push_back(Editor().Lines()[i]);
    return lines;
  }

  // Closes the window the way the user does and answers the question, if one comes.
  bool CloseAnswering(TModalResult answer) {
    dialogs.Answer = answer;
    return window->close();
  }

  ScriptedDialogs dialogs;
  TTempDir dir;
  std::string path;
  TFileState before;
  std::unique_ptr<TMainWindow> window;

 private:
  IDialogs* previous_;
};

struct TScenario {
  const char* Name;
  TKeyScript Keys;
  std::vector<std::string> Expected;  // the lines of the saved file
};

void PrintTo(const TScenario& s, std::ostream* os) { *os << s.Name; }

// Each starts with the caret at line 1, column 1 of the loaded buffer.
const TScenario kScenarios[] = {
    // Backspace at the end stores "select" (trailing spaces trimmed); typing past the end fills
    // the gap again. A typed trailing space is trimmed but moves the caret.
    {"ReplaceColumnAndAddAlias",
     Script({kEnd, kBackspace, Type("id, name"), kDown, kEnd, Type(" d")}),
     {"select id, name", "from dual d", "/"}},
    // Enter at the end of a line, a new line, and Enter in the middle of a line.
    {"AddWhereClause",
     Script({kCtrlEnd, kUp, kEnd, kEnter, Type("where x = 1"), kHome, kRight, kRight, kRight,
             kRight, kRight, kEnter}),
     {"select *", "from dual", "where", " x = 1", "/"}},
    // Ctrl+Y removes the line; typing before "from" and Enter splits it again.
    {"DeleteLineAndRetype",
     Script({kCtrlY, Type("select 1 "), kEnter}),
     {"select 1", "from dual", "/"}},
    // Backspace at column 1 joins the lines; Delete at a line end joins the next one.
    {"JoinLinesBothWays",
     Script({kDown, kBackspace, Type(" "), kCtrlEnd, kUp, kEnd, kDelete}),
     {"select * from dual/"}},
    {"DeleteLastWordAndDeleteForward",
     Script({kDown, kEnd, kCtrlBackspace, Type("t"), kCtrlHome, kDelete, kDelete, kDelete,
             kDelete, kDelete, kDelete, kDelete}),
     {"*", "from t", "/"}},
    // Ins switches to overwrite and back.
    {"OverwriteKeywordsInUpperCase",
     Script({kInsert, Type("SELECT"), kDown, kHome, Type("FROM"), kInsert, Type(" ")}),
     {"SELECT *", "FROM  dual", "/"}},
    // Typing is one step, the line break another; one redo brings the typing back.
    {"UndoTwiceRedoOnce",
     Script({Type("abc"), kEnter, kCtrlZ, kCtrlZ, kShiftCtrlZ}),
     {"abcselect *", "from dual", "/"}},
    {"AltBackspaceUndoAndRedo",
     Script({kEnd, kEnter, Type("where"), kAltBackspace, kAltBackspace, kShiftAltBackspace}),
     {"select *", "", "from dual", "/"}},
    // Undoing an overwrite brings the old bytes back; redoing it types over them again
    // rather than inserting.
    // The window has no other control, so Tab and Shift+Tab reach the editor. Smart tabs put
    // the caret under the word after "select".
    {"TabUnderTheWordAbove", Script({kDown, kTab, Type("x")}),
     {"select *", "       xfrom dual", "/"}},
    {"ShiftTabTakesTheBlanksBack", Script({kDown, kTab, kShiftTab, Type("y")}),
     {"select *", "yfrom dual", "/"}},
    // Shift+Down selects line 1 up to the front of line 2, which is left alone.
    {"BlockIndentAndUnindent", Script({kShiftDown, kCtrlShiftI, kCtrlShiftI, kCtrlShiftU}),
     {"        select *", "from dual", "/"}},
    {"BookmarkSetAndJumpedTo", Script({kDown, kEnd, kCtrlShift1, kCtrlHome, kCtrl1, Type("x")}),
     {"select *", "from dualx", "/"}},
    {"UndoAndRedoAnOverwrite",
     Script({kInsert, Type("count"), kCtrlZ, kShiftCtrlZ}),
     {"countt *", "from dual", "/"}},
};

class QtEditingEndToEndTest
    : public ::testing::TestWithParam<std::tuple<TScenario, TBreakStyle>> {};

TEST_P(QtEditingEndToEndTest, AnsweringYesSavesTheEditedTextInTheFilesLineBreakStyle) {
  const auto& [scenario, style] = GetParam();
  EditingSession session(style);
  ASSERT_EQ(session.Text(), kBuffer);
  session.Press(scenario.Keys);
  EXPECT_EQ(session.Text(), scenario.Expected);

  EXPECT_TRUE(session.CloseAnswering(mrYes));
  EXPECT_FALSE(session.window->isVisible());
  EXPECT_EQ(session.dialogs.Questions, kSaveQuestion);
  EXPECT_EQ(session.dialogs.Captions, std::vector<std::string>{"Information"});
  EXPECT_EQ(session.dialogs.Buttons, std::vector<TMsgDlgButtons>{mbYesNoCancel});
  EXPECT_TRUE(session.dialogs.Errors.empty()) << session.dialogs.Errors.front();
  const TFileState after = StateOf(session.path);
  EXPECT_EQ(after.Bytes, Join(scenario.Expected, style));
  EXPECT_EQ(after.Mode, 0640u);  // SQL*Plus reads it back with the rights it gave it
  EXPECT_EQ(ListFolder(session.dir.Path()), std::vector<std::string>{"afiedt.buf"});
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, QtEditingEndToEndTest,
    ::testing::Combine(::testing::ValuesIn(kScenarios), ::testing::Values(kLf, kCrLf)),
    [](const ::testing::TestParamInfo<QtEditingEndToEndTest::ParamType>& info) {
      return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param).Name;
    });

class QtEditingCloseTest : public ::testing::TestWithParam<TBreakStyle> {};

TEST_P(QtEditingCloseTest, AnsweringNoLeavesTheFileUntouched) {
  EditingSession session(GetParam());
  session.Press(Script({Type("rem "), kEnter, kCtrlEnd, kBackspace, kBackspace, kCtrlY,
                        kInsert, Type("X")}));
  ASSERT_NE(session.Text(), kBuffer);
  EXPECT_TRUE(session.CloseAnswering(mrNo));
  EXPECT_EQ(session.dialogs.Questions, kSaveQuestion);
  EXPECT_EQ(StateOf(session.path), session.before);
  EXPECT_EQ(ListFolder(session.dir.Path()), std::vector<std::string>{"afiedt.buf"});
}

// Undoing everything comes back to the text on disk: the window is unmodified again, and
// closing asks nothing and writes nothing.
TEST_P(QtEditingCloseTest, ChangesUndoneToTheOriginalCloseWithoutAQuestion) {
  EditingSession session(GetParam());
  session.Press(Script({kEnd, kEnter, Type("where 1 = 1"), kCtrlHome, kDelete, kDown,
                        kBackspace, kCtrlY, kInsert, Type("XY"), kDown, kCtrlBackspace}));
  ASSERT_NE(session.Text(), kBuffer);
  EXPECT_TRUE(session.window->Form().Modified());
  int undos = 0;
  for (; session.Text() != kBuffer && undos < 50; ++undos) session.Press(kCtrlZ);
  ASSERT_EQ(session.Text(), kBuffer) << "after " << undos << " undos";
  EXPECT_FALSE(session.Editor().Modified());
  EXPECT_FALSE(session.window->Form().Modified());
  EXPECT_TRUE(session.CloseAnswering(mrYes));
  EXPECT_TRUE(session.dialogs.Questions.empty());
  EXPECT_EQ(StateOf(session.path), session.before);
}

// Moving around, switching modes and keys that find nothing to do change nothing: closing asks
// nothing and the file is not rewritten.
TEST_P(QtEditingCloseTest, NoChangeClosesWithoutAskingOrWriting) {
  EditingSession session(GetParam());
  session.Press(Script({kBackspace, kCtrlZ, kShiftCtrlZ, kAltBackspace, kCtrlEnd, kEnd, kDelete,
                        kInsert, kInsert, kUp, kHome, kDown, kCtrlHome, kEnd, kRight}));
  EXPECT_EQ(session.Text(), kBuffer);
  EXPECT_FALSE(session.window->Form().Modified());
  EXPECT_TRUE(session.CloseAnswering(mrYes));
  EXPECT_TRUE(session.dialogs.Questions.empty());
  EXPECT_EQ(StateOf(session.path), session.before);
}

// Literals in the national character set, and a byte that is no valid UTF-8, pass through an
// edit of their line and a save unchanged.
TEST_P(QtEditingCloseTest, OtherBytesRoundTripThroughAnEditAndASave) {
  const std::string literal = "select 'caf\xC3\xA9', '\xE9t\xE9' from dual";
  EditingSession session(GetParam(), {literal, "/"});
  session.Press(Script({kEnter, kUp, Type("set pages 0"), kDown, kEnd, kBackspace, Type("l")}));
  EXPECT_TRUE(session.CloseAnswering(mrYes));
  EXPECT_EQ(StateOf(session.path).Bytes, Join({"set pages 0", literal, "/"}, GetParam()));
}

// An empty buffer has no lines. Whatever was typed into it, undoing it all leaves no lines:
// the file's own text, so nothing is asked and nothing written.
TEST_P(QtEditingCloseTest, AnEmptyFileEditedAndUndoneStaysEmpty) {
  const TKeyScript scripts[] = {Type("select"), kEnter, Script({kEnter, Type("x"), kEnter}),
                                Script({kInsert, Type("ab"), kHome, Type("c")})};
  for (const TKeyScript& keys : scripts) {
    EditingSession session(GetParam(), {});
    ASSERT_TRUE(session.Text().empty());
    session.Press(keys);
    ASSERT_FALSE(session.Text().empty());
    for (int undos = 0; !session.Text().empty() && undos < 20; ++undos) session.Press(kCtrlZ);
    EXPECT_TRUE(session.Text().empty());
    EXPECT_TRUE(session.CloseAnswering(mrYes));
    EXPECT_TRUE(session.dialogs.Questions.empty());  // the file's text again
    EXPECT_EQ(StateOf(session.path).Bytes, "");
  }
}

INSTANTIATE_TEST_SUITE_P(BreakStyles, QtEditingCloseTest, ::testing::Values(kLf, kCrLf),
                         [](const ::testing::TestParamInfo<TBreakStyle>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
}  // namespace vel::test
