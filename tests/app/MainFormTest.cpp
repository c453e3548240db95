/*
 * Drives the main form as a user would and checks its text, title, questions, errors, the file on
 * disk and the recovery journal. ScriptedDialogs answers the dialogs and records them;
 * MainFormTest installs it and adds a temporary folder, RecoveryTest adds typing and journal
 * reading, SaveTest adds commands such as save. A typical test writes a file, sets the command
 * line, makes a form, calls FormShow, edits, then closes or saves. The command line must be set
 * before FormShow, which opens the file it names. A form destroyed without Close acts as a killed
 * program and leaves its journal.
 */
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <ostream>

#include "app/Main.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/FileOps.h"
#include "platform/FormReader.h"
#include "platform/Checksum.h"
#include "platform/SaveRepair.h"
#include "platform/StateFolder.h"
#include "platform/Stream.h"
#include "platform/TempDir.h"
#include "recovery/JournalFormat.h"
#include "recovery/RecoveryJournal.h"
#include "editor/VelEditKeyCmds.h"
#include "editor/VelEditMarks.h"
#include "text/PreparedLoad.h"
#include "text/VelEditTextBuffer.h"

namespace vel::test {
namespace {

// Answers from values the test sets and keeps what was asked, so a test can check the wording, the
// number and the order of the questions without a user.
class ScriptedDialogs final : public IDialogs {
 public:
  TModalResult MessageBox(const std::string& text, const std::string& caption,
                          TMsgDlgButtons buttons) override {
    Questions.push_back(text + "|" + caption + "|" + std::to_string(buttons));
    // Answers are used up one per question, then Answer serves the rest: with {mrNo} and Answer at
    // its initial mrYes, the first question gets No and the next ones Yes.
    if (!Answers.empty()) {
      const TModalResult answer = Answers.front();
      Answers.erase(Answers.begin());
      return answer;
    }
    return Answer;
  }
  void ShowException(const std::string& message) override { Errors.push_back(message); }
  std::string SaveFileName(const std::string& caption, const std::string& folder) override {
    SaveCaptions.push_back(caption);
    DialogFolders.push_back(folder);
    return ChosenFile;
  }
  std::vector<std::string> OpenFileNames(const std::string& caption,
                                         const std::string& folder) override {
    // Open and save dialogs share these two lists, so their captions and folders stand in the
    // order in which the dialogs came.
    SaveCaptions.push_back(caption);
    DialogFolders.push_back(folder);
    return ChosenFiles;
  }

  TModalResult Answer = mrYes;
  std::vector<TModalResult> Answers;  // given first, one per question
  std::string ChosenFile;  // what the save dialog gives; empty: cancelled
  std::vector<std::string> ChosenFiles;  // what the open dialog gives
  std::vector<std::string> SaveCaptions;  // of the save and open dialogs, as shown
  std::vector<std::string> DialogFolders;  // where they started
  std::vector<std::string> Questions;
  std::vector<std::string> Errors;
};

class MainFormTest : public ::testing::Test {
 protected:
  // The dialogs are set for the whole program, not for one form. The destructor takes them out
  // before the member is destroyed, and empties the command line so that the next test does not
  // open this one's file.
  MainFormTest() { SetDialogs(&dialogs); }
  ~MainFormTest() override {
    SetDialogs(nullptr);
    SetCommandLine({});
  }
  void StartWith(const std::string& argument) { SetCommandLine({"velmora", argument}); }
  // An edit records its change in the editor's undo history, which raises OnChange.
  void UserChanges(TFrmMain& form) {
    // This makes only the history record and leaves the lines alone, so tests that check saved
    // text change the lines themselves with Put or Add.
    form.txtEditor().UndoList().RecordChange(urInsert, {1, 1}, {2, 1}, "", smNormal);
  }
  bool Close(TFrmMain& form) {
    // True only when the form agreed to close and no exception was shown: canClose may still be
    // true when a failed save throws, so both are needed.
    bool canClose = true;
    return RunShowingExceptions([&] { form.FormCloseQuery(canClose); }) && canClose;
  }

  ScriptedDialogs dialogs;
  TTempDir dir;
  // The close question as MessageBox above records it: message, caption and button set joined by
  // bars.
  const std::string kQuestion =
      "SQL be modified,Save it?|Information|" + std::to_string(mbYesNoCancel);
};

TEST_F(MainFormTest, StoredFormSetsWindowAndEditor) {
  // No FormShow here: the values checked are those the form has from its construction, before a
  // file is read.
  TFrmMain form;
  EXPECT_EQ(form.Caption(), "Velmora");
  EXPECT_EQ(form.Left(), 106);
  EXPECT_EQ(form.Top(), 176);
  EXPECT_EQ(form.Width(), 696);
  EXPECT_EQ(form.Height(), 480);
  EXPECT_TRUE(form.Resizable());
  EXPECT_EQ(form.Color(), clBtnFace);
  EXPECT_EQ(form.Font().Name(), "MS Sans Serif");
  EXPECT_FALSE(form.Modified());
  EXPECT_TRUE(form.FileName().empty());

  TVelEdit& editor = form.txtEditor();
  EXPECT_EQ(editor.Font().Name(), "Courier New");
  EXPECT_EQ(editor.Font().Height(), -13);
  EXPECT_EQ(editor.Font().Style(), 0);
  EXPECT_EQ(editor.Font().Color(), clWindowText);
  EXPECT_EQ(editor.Cursor(), crIBeam);
  EXPECT_TRUE(editor.Gutter().ShowLineNumbers());
  EXPECT_EQ(editor.Gutter().DigitCount(), 3);
  EXPECT_EQ(editor.Gutter().LeftOffset(), 8);
  EXPECT_EQ(editor.Gutter().Font().Name(), "Courier New");
  EXPECT_EQ(editor.Gutter().Font().Height(), -11);
  EXPECT_EQ(editor.Gutter().Font().Charset(), ANSI_CHARSET);
  // Tab on a block of lines indents it, as in every Linux editor.
  TVelEditorOptions options = DefaultOptions;
  options.Include(eoTabIndent);
  EXPECT_EQ(editor.Options(), options);
  EXPECT_EQ(editor.Highlighter(), &form.OracleSQLHighlighter());
  EXPECT_EQ(form.OracleSQLHighlighter().SQLDialect(), sqlOracle);
  EXPECT_EQ(form.OracleSQLHighlighter().DefaultFilter(), "SQL Files (*.sql)|*.sql");

  TVelEditKeyStrokes defaults;
  defaults.LoadDefaultBindings();
  // The classic bindings, then the find bar's: Ctrl+F, Ctrl+H, Ctrl+R, Ctrl+G, F3, Shift+F3;
  // then zoom, the comment toggle, the context menu and the file commands.
  ASSERT_EQ(editor.Keystrokes().Count(), 107);
  // The first group is compared with a freshly loaded default set, position by position, so a
  // binding that moved counts as a difference too.
  for (int i = 0; i < 82; ++i) {
    EXPECT_EQ(editor.Keystrokes().Item(i).Command(), defaults.Item(i).Command()) << i;
    EXPECT_EQ(editor.Keystrokes().Item(i).GetShortCut(), defaults.Item(i).GetShortCut()) << i;
  }
  const std::pair<TVelEditorCommand, TShortCut> find[] = {
      {ecShowFind, scCtrl | 'F'}, {ecShowReplace, scCtrl | 'H'}, {ecShowReplace, scCtrl | 'R'},
      {ecShowGotoLine, scCtrl | 'G'}, {ecFindNext, 114},        {ecFindPrevious, scShift | 114}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(editor.Keystrokes().Item(82 + i).Command(), find[i].first) << i;
    EXPECT_EQ(editor.Keystrokes().Item(82 + i).GetShortCut(), find[i].second) << i;
  }
  // A shortcut is a key code with modifier bits ORed in. Letters and digits use their character;
  // these keys have codes of their own.
  constexpr TShortCut kEqual = 187, kMinus = 189, kSlash = 191, kAdd = 107, kSubtract = 109,
                      kNumpad0 = 96, kDivide = 111, kApps = 93, kF10 = 121;
  const std::pair<TVelEditorCommand, TShortCut> more[] = {
      {ecZoomIn, scCtrl | kEqual},         {ecZoomIn, scCtrl | scShift | kEqual},
      {ecZoomIn, scCtrl | kAdd},           {ecZoomOut, scCtrl | kMinus},
      {ecZoomOut, scCtrl | kSubtract},     {ecZoomReset, scCtrl | kNumpad0},
      {ecZoomReset, scCtrl | scAlt | '0'}, {ecToggleComment, scCtrl | kSlash},
      {ecToggleComment, scCtrl | kDivide}, {ecToggleComment, scCtrl | scShift | kSlash},
      {ecContextMenu, scShift | kF10},     {ecContextMenu, kApps},
      {ecSave, scCtrl | 'S'},              {ecSaveAs, scCtrl | scShift | 'S'},
      {ecOpen, scCtrl | 'O'},              {ecShowOutline, scCtrl | scShift | 'O'},
      {ecUpperKeywords, scAlt | scShift | 'U'}, {ecLowerKeywords, scAlt | scShift | 'L'},
      {ecLowerIdentifiers, scAlt | scShift | 'I'}};
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(editor.Keystrokes().Item(88 + i).Command(), more[i].first) << i;
    EXPECT_EQ(editor.Keystrokes().Item(88 + i).GetShortCut(), more[i].second) << i;
  }
}

TEST_F(MainFormTest, FormNamingAnUnknownCommandIsRefused) {
  std::string text = MainFormDescription();
  // The 14 characters of "Command = ecUp" are replaced at their first place in the text, so just
  // one binding names a command that does not exist.
  text.replace(text.find("Command = ecUp"), 14, "Command = ecUpp");
  try {
    TFrmMain form(ReadForm(text));
    // Reached only when the constructor did not throw; FAIL ends the test.
    FAIL() << "accepted";
  } catch (const EFormError& e) {
    EXPECT_NE(std::string(e.what()).find("unknown command 'ecUpp'"), std::string::npos);
  }
}

TEST_F(MainFormTest, LoadingRaisesNoChange) {
  WriteFileBytes(dir.File("a.sql"), "one\ntwo\n");
  WriteFileBytes(dir.File("b.sql"), "three\n");
  StartWith(dir.File("a.sql"));
  TFrmMain form;
  form.FormShow();
  form.txtEditor().Lines().LoadFromFile(dir.File("b.sql"));  // a store with lines is cleared
  EXPECT_FALSE(form.Modified());
  // An undo record made by loading would let the user undo the file's own text away.
  EXPECT_FALSE(form.txtEditor().UndoList().HasRecords());
}

TEST_F(MainFormTest, ShowLoadsTheFirstArgument) {
  WriteFileBytes(dir.File("a.sql"), "select 1\r\nfrom dual;\r\n");
  StartWith(dir.File("a.sql"));
  TFrmMain form;
  form.FormShow();
  EXPECT_EQ(form.FileName(), dir.File("a.sql"));
  ASSERT_EQ(form.txtEditor().Lines().Count(), 2);
  EXPECT_EQ(form.txtEditor().Lines()[1], "from dual;");
  EXPECT_FALSE(form.Modified());
  EXPECT_EQ(form.txtEditor().CaretPos(), (TextPoint{1, 1}));
}

// The title names the file and its folder, the home folder shortened to ~, and marks a change;
// it is told when it changes.
TEST_F(MainFormTest, TitleNamesTheFileAndMarksAChange) {
  WriteFileBytes(dir.File("afiedt.buf"), "select 1\n");
  const std::string folder = dir.File("");
  // dir.File("") ends in a slash, so the search for the parent starts before it: for "/tmp/ab/" it
  // finds the slash at 4, which gives the parent "/tmp" and the name "ab".
  const std::string parent = folder.substr(0, folder.find_last_of('/', folder.size() - 2));
  const std::string name = folder.substr(parent.size() + 1, folder.size() - parent.size() - 2);
  {
    TFrmMain form;
    EXPECT_EQ(form.Title("/home/x"), "Velmora");  // no file
  }
  StartWith(dir.File("afiedt.buf"));
  TFrmMain form;
  int told = 0;
  form.OnTitleChange = [&] { ++told; };
  form.FormShow();
  EXPECT_EQ(told, 1);
  // A home folder counts with or without its final slash, and only by whole path components: with
  // "/tm" as home, "/tmp/ab" keeps its full name. An empty home shortens nothing.
  const struct {
    std::string Home;
    std::string Title;
  } cases[] = {
      {"/nowhere", "afiedt.buf (" + folder.substr(0, folder.size() - 1) + ") \u2013 Velmora"},
      {parent, "afiedt.buf (~/" + name + ") \u2013 Velmora"},
      {parent + "/", "afiedt.buf (~/" + name + ") \u2013 Velmora"},
      {folder, "afiedt.buf (~) \u2013 Velmora"},
      {parent.substr(0, parent.size() - 1), "afiedt.buf (" + folder.substr(0, folder.size() - 1) +
                                                ") \u2013 Velmora"},  // a name that only begins alike
      {"", "afiedt.buf (" + folder.substr(0, folder.size() - 1) + ") \u2013 Velmora"},
  };
  for (const auto& c : cases) EXPECT_EQ(form.Title(c.Home), c.Title) << c.Home;
  UserChanges(form);
  UserChanges(form);
  EXPECT_EQ(told, 2);  // once, when the text became modified
  EXPECT_EQ(form.Title(parent), "*afiedt.buf (~/" + name + ") \u2013 Velmora");
}

TEST_F(MainFormTest, UnchangedFileIsNeitherAskedAboutNorTouched) {
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "a\nb");  // no final line break: a save would add one
  struct stat before{};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  StartWith(path);
  TFrmMain form;
  form.FormShow();
  EXPECT_TRUE(Close(form));
  EXPECT_TRUE(dialogs.Questions.empty());
  EXPECT_EQ(ReadFileBytes(path), "a\nb");
  struct stat after{};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // Seconds and nanoseconds both have to match: a rewrite with the same bytes would leave the text
  // equal and still move the time.
  EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

TEST_F(MainFormTest, YesSavesTheTextInTheFilesLineBreakStyle) {
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "select 1\nfrom dual;");
  StartWith(path);
  TFrmMain form;
  form.FormShow();
  form.txtEditor().Lines().Put(0, "select 2");
  UserChanges(form);
  dialogs.Answer = mrYes;
  EXPECT_TRUE(Close(form));
  EXPECT_EQ(dialogs.Questions, std::vector<std::string>{kQuestion});
  // The last line had no break and gets one on saving, LF here because that is what the file uses.
  EXPECT_EQ(ReadFileBytes(path), "select 2\nfrom dual;\n");
}

TEST_F(MainFormTest, NoClosesWithoutSaving) {
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "old\r\n");
  StartWith(path);
  TFrmMain form;
  form.FormShow();
  form.txtEditor().Lines().Put(0, "new");
  UserChanges(form);
  dialogs.Answer = mrNo;
  EXPECT_TRUE(Close(form));
  EXPECT_EQ(dialogs.Questions.size(), 1u);
  EXPECT_EQ(ReadFileBytes(path), "old\r\n");
}

// A question closed without an answer keeps the window and the file as they are.
TEST_F(MainFormTest, UnansweredQuestionKeepsTheWindowOpen) {
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "old\r\n");
  StartWith(path);
  TFrmMain form;
  form.FormShow();
  UserChanges(form);
  dialogs.Answer = mrCancel;
  EXPECT_FALSE(Close(form));
  EXPECT_EQ(ReadFileBytes(path), "old\r\n");
  // The text is still modified after the refusal, so a second close asks again, and this time Yes
  // saves and lets the window go.
  dialogs.Answer = mrYes;
  EXPECT_TRUE(Close(form));
  EXPECT_EQ(dialogs.Questions.size(), 2u);
}

TEST_F(MainFormTest, AChangeUndoneIsUnmodifiedAndClosesWithoutAQuestion) {
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "a\rb\nc");  // mixed breaks: each line keeps its own
  StartWith(path);
  TFrmMain form;
  form.FormShow();
  // A character typed by command, unlike the record UserChanges makes, is a real edit: undoing it
  // gives the loaded text back, and Modified has to follow.
  form.txtEditor().ProcessCommand(ecChar, 'x', nullptr);
  EXPECT_TRUE(form.Modified());
  form.txtEditor().ProcessCommand(ecUndo, '\0', nullptr);
  EXPECT_FALSE(form.Modified());
  EXPECT_TRUE(Close(form));
  EXPECT_TRUE(dialogs.Questions.empty());
  EXPECT_EQ(ReadFileBytes(path), "a\rb\nc");
}

TEST_F(MainFormTest, WithoutAFileClosingAfterAChangeAsksAndYesAsksWhereToSave) {
  // An empty argument and no argument at all both mean a window without a file. Each round first
  // closes an unchanged window, then a changed one; the rounds save under different names, so the
  // second cannot pass on the file the first wrote.
  for (const char* argument : std::vector<const char*>{"", nullptr}) {
    if (argument)
      StartWith(argument);
    else
      SetCommandLine({"velmora"});
    {
      // Not changed: no question.
      TFrmMain form;
      form.FormShow();
      EXPECT_EQ(form.txtEditor().Lines().Count(), 0);
      EXPECT_TRUE(Close(form));
      EXPECT_TRUE(dialogs.Questions.empty());
    }
    TFrmMain form;
    form.FormShow();
    form.txtEditor().Lines().Add("typed");
    UserChanges(form);
    // Yes, then the save dialog cancelled: the window stays, nothing is written.
    dialogs.ChosenFile.clear();
    // Answer is mrYes from the start, so the close question leads on to the save dialog, whose
    // empty name means cancelled and keeps the window open.
    EXPECT_FALSE(Close(form));
    EXPECT_EQ(dialogs.Questions, std::vector<std::string>{kQuestion});
    EXPECT_EQ(dialogs.SaveCaptions.size(), 1u);
    // Yes and a name: saved there, and the window is named after it.
    dialogs.ChosenFile = dir.File(argument ? "chosen.sql" : "other.sql");
    EXPECT_TRUE(Close(form));
    EXPECT_EQ(ReadFileBytes(dialogs.ChosenFile), "typed\n");
    EXPECT_EQ(form.FileName(), dialogs.ChosenFile);
    // The next round counts its questions and captions from zero.
    dialogs.Questions.clear();
    dialogs.SaveCaptions.clear();
  }
  // No closes without saving.
  SetCommandLine({"velmora"});
  TFrmMain form;
  form.FormShow();
  form.txtEditor().Lines().Add("typed");
  UserChanges(form);
  dialogs.Answer = mrNo;
  EXPECT_TRUE(Close(form));
  EXPECT_TRUE(dialogs.SaveCaptions.empty());
}

TEST_F(MainFormTest, MissingFileOpensEmptyWithoutAnErrorAndYesCreatesIt) {
  const std::string path = dir.File("new.sql");
  StartWith(path);
  TFrmMain form;
  EXPECT_TRUE(RunShowingExceptions([&] { form.FormShow(); }));
  EXPECT_TRUE(dialogs.Errors.empty());
  // NewFile tells this case from a file that could not be opened: the text starts empty in both,
  // but here Yes may create the file.
  EXPECT_TRUE(form.NewFile());
  EXPECT_EQ(form.FileName(), path);
  EXPECT_EQ(form.txtEditor().Lines().Count(), 0);
  form.txtEditor().Lines().Add("create table t (x number);");
  UserChanges(form);
  EXPECT_TRUE(Close(form));
  EXPECT_EQ(ReadFileBytes(path), "create table t (x number);\n");
}

TEST_F(MainFormTest, AFileInAMissingFolderIsStillAnError) {
  const std::string path = dir.File("gone/new.sql");
  StartWith(path);
  TFrmMain form;
  // Only the file itself may be absent. With its folder gone nothing could be created there
  // either, so the open fails with the system's reason and NewFile stays false.
  EXPECT_FALSE(RunShowingExceptions([&] { form.FormShow(); }));
  EXPECT_EQ(dialogs.Errors,
            std::vector<std::string>{"Cannot open file " + path + "\nNo such file or directory"});
  EXPECT_FALSE(form.NewFile());
}

// Files as they come: one line is changed, and the saved file differs from the old one only
// in that line. NUL bytes, bytes that are no text, lines that end in different ways and very
// long lines all come back as they were.
struct EditOneLineCase {
  const char* Name;
  std::string Before;
  int Line;  // 0-based
  std::string NewText;
  std::string After;
};

// gtest finds this overload through the argument's namespace; a failure then shows the case's name
// instead of the object's raw bytes.
void PrintTo(const EditOneLineCase& c, std::ostream* os) { *os << c.Name; }

// Both bases are needed: the fixture gives the dialogs and the folder, and WithParamInterface adds
// parameters to a class that is already a test.
class EditOneLineTest : public MainFormTest,
                        public ::testing::WithParamInterface<EditOneLineCase> {};

TEST_P(EditOneLineTest, SavesOnlyTheChange) {
  const EditOneLineCase& c = GetParam();
  const std::string path = dir.File("afiedt.buf");
  WriteFileBytes(path, c.Before);
  StartWith(path);
  TFrmMain form;
  form.FormShow();
  // Put replaces the text of one line and not its break, so the comparison below also shows that
  // mixed breaks are not made alike.
  form.txtEditor().Lines().Put(c.Line, c.NewText);
  UserChanges(form);
  EXPECT_TRUE(Close(form));
  EXPECT_TRUE(dialogs.Errors.empty());
  EXPECT_EQ(ReadFileBytes(path), c.After);
}

// 10 << 20 is 10485760 characters. It has to be defined above the table, whose initializer reads
// it: both are set at run time, in the order they stand.
const std::string kTenMegabytes(10 << 20, 'x');

// Texts with NUL bytes carry their length, since a string made from the literal alone would end at
// the first NUL. "\x7f""ELF" is split because a hex escape takes all hex digits that follow it, E
// included. Where the last line had no break, saving adds one in the file's style: CRLF after
// "a\r\nb", LF for "select 1", which has no break to go by.
const EditOneLineCase kEditOneLineCases[] = {
    {"MixedBreaks", "a\r\nb\nc\rd\r\n", 1, "B", "a\r\nB\nc\rd\r\n"},
    {"NoFinalBreak", "a\r\nb", 0, "A", "A\r\nb\r\n"},
    {"NoBreakAtAll", "select 1", 0, "select 2", "select 2\n"},
    {"NulBytes", std::string("a\0b\nc\0\0d\n", 9), 1, "e",
     std::string("a\0b\ne\n", 6)},
    {"Binary", std::string("\x7f""ELF\x02\x01\0\0\n\xff\xfe\x00\r\n\x01\x02\n", 17), 2,
     "\x03", std::string("\x7f""ELF\x02\x01\0\0\n\xff\xfe\x00\r\n\x03\n", 16)},
    {"TenMegabyteLine", "a\n" + kTenMegabytes + "\nb\n", 0, "A", "A\n" + kTenMegabytes + "\nb\n"},
};

INSTANTIATE_TEST_SUITE_P(Files, EditOneLineTest, ::testing::ValuesIn(kEditOneLineCases),
                         [](const ::testing::TestParamInfo<EditOneLineCase>& info) {
                           return std::string(info.param.Name);
                         });

// Paths that exist but give no text to edit: each is reported with its reason when the window
// opens, and a later Yes writes nothing to it; the window stays open until No.
struct BadPathCase {
  const char* Name;
  // Called inside the test, because the folder the path lies in belongs to the running test and
  // does not exist when the table is built.
  std::function<std::string(TTempDir&)> Prepare;  // returns the path
  const char* Reason;                             // part of the second line of the message
};

void PrintTo(const BadPathCase& c, std::ostream* os) { *os << c.Name; }

class BadPathTest : public MainFormTest, public ::testing::WithParamInterface<BadPathCase> {};

TEST_P(BadPathTest, IsReportedAndNeverWritten) {
  const BadPathCase& c = GetParam();
  const std::string path = c.Prepare(dir);
  // stat looks at the path without opening it, so it does not wait on the pipe; its values are
  // compared after the failed save.
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  StartWith(path);
  TFrmMain form;
  EXPECT_FALSE(RunShowingExceptions([&] { form.FormShow(); }));
  ASSERT_EQ(dialogs.Errors.size(), 1u);
  EXPECT_EQ(Headline(dialogs.Errors[0]), "Cannot open file " + path);
  EXPECT_NE(dialogs.Errors[0].find(c.Reason), std::string::npos) << dialogs.Errors[0];

  // The window can still be typed into after the error, so there is a change for the close
  // question to ask about.
  form.txtEditor().Lines().Add("select 1 from dual;");
  UserChanges(form);
  dialogs.Answer = mrYes;
  // Yes fails with a second error, and the window has to stay: closing on a failed save would drop
  // the typed text.
  EXPECT_FALSE(Close(form));
  ASSERT_EQ(dialogs.Errors.size(), 2u);
  EXPECT_EQ(Headline(dialogs.Errors[1]), "Cannot save file " + path);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // Mode, size and time as before show that nothing was written to the path and no ordinary file
  // was put in its place.
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  dialogs.Answer = mrNo;
  EXPECT_TRUE(Close(form));
}

const BadPathCase kBadPaths[] = {
    {"NamedPipe",
     [](TTempDir& d) {
       const std::string path = d.File("afiedt.buf");
       ::mkfifo(path.c_str(), 0644);  // opening it for reading would wait for a writer
       return path;
     },
     "named pipe"},
    {"Folder",
     [](TTempDir& d) {
       ::mkdir(d.File("scripts").c_str(), 0755);
       return d.File("scripts");
     },
     "folder"},
    {"Device", [](TTempDir&) { return std::string("/dev/null"); }, "device"},
    {"Socket",
     [](TTempDir& d) {
       const std::string path = d.File("sock");
       // bind creates the socket's name in the folder, and the name stays there after the
       // descriptor is closed.
       const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
       sockaddr_un address{};
       address.sun_family = AF_UNIX;
       // snprintf cuts a path that is too long for the fixed sun_path array and still ends it with
       // a NUL.
       std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
       ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
       ::close(fd);
       return path;
     },
     "socket"},
};

// Read ahead or not, the same error at the same moment, and the path is as unwritable.
TEST_P(BadPathTest, ReadAheadIsReportedAlike) {
  const std::string path = GetParam().Prepare(dir);
  StartWith(path);
  std::vector<std::string> errors[2];
  // The bool also indexes errors: 0 holds what a plain load reports, 1 what a load read ahead
  // reports.
  for (bool ahead : {false, true}) {
    // Each round has its own dialogs, so its error list starts empty; the fixture's are set again
    // before these go out of scope.
    ScriptedDialogs own;
    SetDialogs(&own);
    TFrmMain form;
    // The test does not wait for the read, so it may still be running when the form is shown.
    if (ahead) form.SetPreparedLoad(std::make_unique<TPreparedLoad>(path));
    EXPECT_FALSE(RunShowingExceptions([&] { form.FormShow(); }));
    EXPECT_EQ(own.Errors.size(), 1u);
    form.txtEditor().Lines().Add("x");
    UserChanges(form);
    own.Answer = mrYes;
    EXPECT_FALSE(Close(form));
    errors[ahead] = own.Errors;
    own.Answer = mrNo;
    EXPECT_TRUE(Close(form));
    // A path that exists but cannot be read must not count as a new file, which Yes would create.
    EXPECT_FALSE(form.NewFile());
    SetDialogs(&dialogs);
  }
  EXPECT_EQ(errors[1], errors[0]);
  ASSERT_EQ(errors[0].size(), 2u);
  EXPECT_EQ(Headline(errors[0][1]), "Cannot save file " + path);
}

INSTANTIATE_TEST_SUITE_P(Paths, BadPathTest, ::testing::ValuesIn(kBadPaths),
                         [](const ::testing::TestParamInfo<BadPathCase>& info) {
                           return std::string(info.param.Name);
                         });

// A file the user may not read: reported alike whether it was read ahead or not, and its
// content is never replaced by what was typed into the empty window. Run as nobody, since
// root reads every file.
TEST_F(MainFormTest, UnreadableFileIsReportedAlikeAndNeverOverwritten) {
  const std::string path = dir.File("secret.sql");
  WriteFileBytes(path, "grant dba to scott;\n");
  ::chmod(path.c_str(), 0);
  ::chmod(dir.Path().c_str(), 0755);
  // Giving up root cannot be taken back, so it happens in a child process, and what the child saw
  // comes back as text: "kept open", the errors with a bar before each, and "#" at the end of each
  // round.
  const std::string result = RunInChildProcess([&] {
    // The supplementary groups go first, then the group, then the user: once the user id is
    // dropped the process may no longer change its groups. Each call gives 0 on success, and the
    // first failure ends the child's work with a text the checks below reject. A process that is
    // not root keeps its identity.
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      return std::string("<cannot become nobody>");
    std::string out;
    for (bool ahead : {false, true}) {
      ScriptedDialogs child;
      SetDialogs(&child);
      StartWith(path);
      TFrmMain form;
      if (ahead) form.SetPreparedLoad(std::make_unique<TPreparedLoad>(path));
      RunShowingExceptions([&] { form.FormShow(); });
      form.txtEditor().Lines().Add("x");
      UserChanges(form);
      // Answer is still mrYes here, so this close tries to save over the file and has to fail.
      out += Close(form) ? "closed" : "kept open";
      for (const std::string& error : child.Errors) out += "|" + error;
      out += "#";
      child.Answer = mrNo;  // closes, and the journal goes with it
      if (!Close(form)) out += "<not closed>";
      SetDialogs(nullptr);
    }
    return out;
  });
  ::chmod(path.c_str(), 0644);
  // Up to and including the first "#" is the round without reading ahead; the whole result must be
  // that part twice.
  const std::string first = result.substr(0, result.find('#') + 1);
  EXPECT_EQ(result, first + first);
  EXPECT_EQ(first.substr(0, first.find('|')), "kept open") << result;
  EXPECT_NE(first.find("|Cannot open file " + path + "\nPermission denied"), std::string::npos)
      << result;
  EXPECT_NE(first.find("|Cannot save file " + path), std::string::npos) << result;
  // The parent reads the file, after its mode was opened up again; both rounds must have left its
  // bytes alone.
  EXPECT_EQ(ReadFileBytes(path), "grant dba to scott;\n");
}

TEST_F(MainFormTest, FailedSaveKeepsTheWindowOpenAndAsksAgain) {
  const std::string path = dir.File("gone/a.sql");  // its folder does not exist
  StartWith(path);
  TFrmMain form;
  RunShowingExceptions([&] { form.FormShow(); });
  // The failed open has reported its own error; with the list cleared, what follows is the save's
  // alone.
  dialogs.Errors.clear();
  form.txtEditor().Lines().Add("x");
  UserChanges(form);
  EXPECT_FALSE(Close(form));
  EXPECT_EQ(dialogs.Errors,
            std::vector<std::string>{"Cannot create file " + path + "\nNo such file or directory"});
  EXPECT_TRUE(form.Modified());
  EXPECT_EQ(form.txtEditor().Lines()[0], "x");
  // The failure has not marked the text as saved, so the second close asks again instead of
  // letting the window go.
  EXPECT_FALSE(Close(form));
  EXPECT_EQ(dialogs.Questions.size(), 2u);
}

// ---- unsaved changes kept for the next start ----

class RecoveryTest : public MainFormTest {
 protected:
  // Each character goes through ProcessCommand as a typed key would, so text, undo history and
  // journal all follow, while UserChanges makes a history record only.
  void Type(TFrmMain& form, const std::string& text) {
    for (char c : text) form.txtEditor().ProcessCommand(c == '\n' ? ecLineBreak : ecChar, c, nullptr);
  }
  std::vector<std::string> Journals() { return ListFolder(RecoveryFolder()); }
  // The text as a save writes it.
  static std::string Shown(TFrmMain& form) {
    TMemoryStream out;
    form.txtEditor().Lines().SaveToStream(out);
    return out.Data();
  }
  // The text the window's journal gives back, as a save writes it.
  static std::string Journalled(TFrmMain& form) {
    TRecoveryJournal& journal = *form.Journal();
    // The base text may still be on its way to disk; read before that, the journal could be
    // incomplete.
    journal.WaitForBase();
    // Only the first Size() bytes are taken as the journal; what the file may hold after them is
    // left out.
    const std::string bytes = ReadFileBytes(journal.JournalPath()).substr(0, journal.Size());
    const TJournalContents contents = ReadJournal(bytes);
    if (!contents.HasBase) return "<none>";
    TVelEditStringList lines;
    TViewStream base(contents.Base);
    lines.LoadFromStream(base);
    ReplayEdits(lines, contents.Edits);
    return lines.SavedText();
  }
  void Undo(TFrmMain& form) { form.txtEditor().ProcessCommand(ecUndo, '\0', nullptr); }
  void Redo(TFrmMain& form) { form.txtEditor().ProcessCommand(ecRedo, '\0', nullptr); }
};

TEST_F(RecoveryTest, ChangesOfAWindowThatNeverClosedAreOfferedBackAndYesShowsThemModified) {
  const std::string path = dir.File("afiedt.buf");
  WriteFileBytes(path, "old\n");
  StartWith(path);
  {
    TFrmMain form;
    form.FormShow();
    Type(form, "new ");
    EXPECT_EQ(Journals().size(), 1u);
  }  // gone without a close, as after a kill or a signal
  EXPECT_EQ(ReadFileBytes(path), "old\n");
  TFrmMain form;
  // One answer for the recovery question; the close question further down falls back to Answer,
  // which is mrYes.
  dialogs.Answers = {mrYes};
  form.FormShow();
  ASSERT_EQ(dialogs.Questions.size(), 1u);
  const std::string& question = dialogs.Questions[0];
  // The words after "from" up to the full stop are left unchecked, so the question is compared by
  // its beginning and its end. rfind with position 0 finds the text only at the very start.
  EXPECT_EQ(question.rfind("Velmora found unsaved changes to " + path + " from ", 0), 0u) << question;
  EXPECT_NE(question.find(". Recover them?|Information|" + std::to_string(mbYesNo)), std::string::npos)
      << question;
  EXPECT_EQ(Shown(form), "new old\n");
  EXPECT_TRUE(form.Modified());
  EXPECT_EQ(Journals().size(), 1u);  // the recovered text is journalled at once
  // Closing asks; Yes saves and the journal goes.
  EXPECT_TRUE(Close(form));
  EXPECT_EQ(dialogs.Questions.back(), kQuestion);
  EXPECT_EQ(ReadFileBytes(path), "new old\n");
  EXPECT_TRUE(Journals().empty());
}

TEST_F(RecoveryTest, NoThrowsTheChangesAwayAndShowsTheFile) {
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "select 1 from dual;\n");
  StartWith(path);
  {
    TFrmMain form;
    form.FormShow();
    Type(form, "--");
  }
  TFrmMain form;
  dialogs.Answers = {mrNo};
  form.FormShow();
  EXPECT_EQ(Shown(form), "select 1 from dual;\n");
  EXPECT_FALSE(form.Modified());
  EXPECT_TRUE(Journals().empty());
  // Closing an unchanged text asks nothing, and the next start offers nothing.
  EXPECT_TRUE(Close(form));
  TFrmMain again;
  again.FormShow();
  // Still the one question from before: neither the close nor the new start has added another.
  EXPECT_EQ(dialogs.Questions.size(), 1u);
}

TEST_F(RecoveryTest, NoAtTheCloseQuestionRemovesTheJournal) {
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "x\n");
  StartWith(path);
  TFrmMain form;
  form.FormShow();
  Type(form, "y");
  EXPECT_EQ(Journals().size(), 1u);
  dialogs.Answer = mrNo;
  // The journal goes with the user's No; left behind, it would offer back at the next start what
  // the user has just given up.
  EXPECT_TRUE(Close(form));
  EXPECT_TRUE(Journals().empty());
  EXPECT_EQ(ReadFileBytes(path), "x\n");
}

TEST_F(RecoveryTest, EachWindowOnAFileKeepsItsOwnJournalAndEachIsOfferedNewestFirst) {
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "x\n");
  StartWith(path);
  // unique_ptr lets the test end each window at a chosen moment: reset() without a close acts as a
  // kill.
  auto first = std::make_unique<TFrmMain>();
  first->FormShow();
  Type(*first, "1");
  // The copy in kept must be of a finished journal, or the comparison below could fail on a base
  // text that was still being written.
  first->Journal()->WaitForBase();
  const std::string firstJournal = first->Journal()->JournalPath();
  const std::string kept = ReadFileBytes(firstJournal);
  auto second = std::make_unique<TFrmMain>();
  second->FormShow();
  // The first window is still open and its journal in use, so the second is told so with an OK box
  // and is not offered the changes. The process named is the test's own, since both windows live
  // in it.
  ASSERT_EQ(dialogs.Questions.size(), 1u);
  EXPECT_EQ(dialogs.Questions[0], path + " is open in another Velmora (process " +
                                      std::to_string(::getpid()) +
                                      ") with unsaved changes.|Information|" +
                                      std::to_string(mbOK));
  Type(*second, "2");
  EXPECT_TRUE(second->Journal()->Active());
  EXPECT_NE(second->Journal()->JournalPath(), firstJournal);
  EXPECT_EQ(ReadFileBytes(firstJournal), kept);  // the first window's journal is untouched
  // The second is killed, then the first: both texts are kept, the newest offered first.
  Type(*second, "2");
  second->Journal()->WaitForBase();
  second.reset();
  // The first window is typed into last, so its journal is the newest although it was started
  // first. Its text is now "11x", the second's "22x".
  Type(*first, "1");
  first.reset();
  dialogs.Questions.clear();
  // No to the newest, then Answer's Yes to the other: the No throws "11x" away, and the search
  // goes on to "22x".
  dialogs.Answers = {mrNo};
  auto next = std::make_unique<TFrmMain>();
  next->FormShow();
  ASSERT_EQ(dialogs.Questions.size(), 2u);
  EXPECT_NE(dialogs.Questions[0].find("(1 of 2). Recover them?"), std::string::npos);
  EXPECT_NE(dialogs.Questions[1].find("(2 of 2). Recover them?"), std::string::npos);
  EXPECT_EQ(Shown(*next), "22x\n");  // No to the first's, Yes to the second's
  EXPECT_EQ(Journals().size(), 1u);   // this window's, holding that text
  EXPECT_EQ(Journalled(*next), "22x\n");
  // Two left again; a Yes to the newest keeps the other, and the user is told where.
  auto another = std::make_unique<TFrmMain>();
  another->FormShow();
  // The window in next is still open, so this one starts from the file's x and not from the
  // recovered text. Its journal gives "3x" and is newer than the one holding "22x".
  Type(*another, "3");
  another->Journal()->WaitForBase();
  another.reset();
  next.reset();
  dialogs.Questions.clear();
  TFrmMain last;
  last.FormShow();
  ASSERT_EQ(dialogs.Questions.size(), 2u);
  EXPECT_EQ(dialogs.Questions[1], "1 more set of unsaved changes to " + path +
                                      " kept; \"velmora --recover\" lists them.|Information|" +
                                      std::to_string(mbOK));
  EXPECT_EQ(Shown(last), "3x\n");
  // One journal is the window's own, holding "3x"; the other is the set the message says was kept.
  EXPECT_EQ(Journals().size(), 2u);
}

TEST_F(RecoveryTest, AJournalThatCannotBeWrittenIsToldOnce) {
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "x\n");
  // A file where the recovery folder should be.
  WriteFileBytes(StateFolder() + "/recovery", "in the way");
  StartWith(path);
  TFrmMain form;
  form.FormShow();
  // Two characters are typed and both change the text, yet the warning comes once.
  Type(form, "ab");
  EXPECT_EQ(dialogs.Questions,
            std::vector<std::string>{"Changes to " + path +
                                     " cannot be kept for recovery: " + StateFolder() +
                                     "/recovery is not a folder.|Information|" +
                                     std::to_string(mbOK)});
}

TEST_F(RecoveryTest, TextWithoutAFileIsOfferedBackToo) {
  SetCommandLine({"velmora"});
  {
    TFrmMain form;
    form.FormShow();
    Type(form, "select\n");
  }
  TFrmMain form;
  dialogs.Answers = {mrYes};
  form.FormShow();
  ASSERT_EQ(dialogs.Questions.size(), 1u);
  EXPECT_EQ(dialogs.Questions[0].rfind("Velmora found unsaved changes to a text without a file from ", 0), 0u);
  // The typed break makes a second, empty line, and a save writes a break after each line, hence
  // two.
  EXPECT_EQ(Shown(form), "select\n\n");
  EXPECT_TRUE(form.Modified());
}

// `velmora --recover N`: the journal's text without a question; a file that is gone gives a
// window without a file, saved where the user says.
TEST_F(RecoveryTest, AJournalAskedForByNumberOpensWithoutAQuestion) {
  const std::string path = dir.File("gone.sql");
  WriteFileBytes(path, "old\n");
  StartWith(path);
  std::string journal;
  {
    TFrmMain form;
    form.FormShow();
    Type(form, "new ");
    // The wait makes sure the base text is on disk before the window goes; the test needs a
    // journal that can be read back whole.
    form.Journal()->WaitForBase();
    journal = form.Journal()->JournalPath();
  }
  ::unlink(path.c_str());
  SetCommandLine({"velmora"});
  TFrmMain form;
  // Has to be called before FormShow, which then shows this journal's text and asks nothing.
  form.RecoverJournal(journal, path);
  form.FormShow();
  EXPECT_TRUE(dialogs.Questions.empty());
  EXPECT_EQ(Shown(form), "new old\n");
  EXPECT_TRUE(form.Modified());
  // The file was deleted, so the window has no name, and Yes at closing leads to the save dialog.
  EXPECT_EQ(form.FileName(), "");
  ASSERT_EQ(Journals().size(), 1u);  // the window's own, holding the text; the old one is gone
  EXPECT_NE(RecoveryFolder() + "/" + Journals()[0], journal);
  EXPECT_EQ(Journalled(form), "new old\n");
  dialogs.ChosenFile = dir.File("kept.sql");
  EXPECT_TRUE(Close(form));
  EXPECT_EQ(dialogs.SaveCaptions, std::vector<std::string>{"Save As"});
  EXPECT_EQ(ReadFileBytes(dir.File("kept.sql")), "new old\n");
  EXPECT_TRUE(Journals().empty());
}

TEST_F(RecoveryTest, AnInterruptedSaveIsRepairedBeforeTheTextIsShown) {
  const std::string path = dir.File("a.sql");
  const std::string oldText = "old text\n", newText = "the new, longer text\n";
  // The state a killed save leaves: the file holds the first 11 characters of newText, the backup
  // beside it holds oldText whole, and the marker written below ties the two together.
  WriteFileBytes(path, "the new, lo");  // cut off by a kill while it was rewritten
  const std::string backup = dir.File(".a.sql.velmora-backup-Ab3dE9");
  WriteFileBytes(backup, oldText);
  struct stat info {};
  ::stat(path.c_str(), &info);
  // The marker is made from the path, the backup's name, both texts and the stat of the file as it
  // lies there. It is stored under a path derived from the file's, by which the next start can
  // find it.
  const TSaveMarker marker = MakeSaveMarker(AbsolutePath(path), backup, newText, oldText, info);
  const int fd = WriteSaveMarker(SaveMarkerPath(path), marker);
  ASSERT_GE(fd, 0);
  ::close(fd);  // its save was killed
  StartWith(path);
  TFrmMain form;
  form.FormShow();
  ASSERT_EQ(dialogs.Questions.size(), 1u);
  // The box has only OK: the repair has already been done when the user is told of it.
  EXPECT_EQ(dialogs.Questions[0], "The last save of " + path +
                                      " was interrupted; its previous text was restored|Information|" +
                                      std::to_string(mbOK));
  EXPECT_EQ(Shown(form), oldText);
  EXPECT_FALSE(std::filesystem::exists(backup));
}

// ---- the file changed by another program ----

struct DiskChangeCase {
  const char* name;
  std::function<void(const std::string& path)> change;  // what another program does
  const char* question;  // the question before the save; null: none
  TModalResult answer;
  const char* fileAfter;  // null: no file
  bool closes;
};

class DiskChangeTest : public RecoveryTest, public ::testing::WithParamInterface<DiskChangeCase> {};

TEST_P(DiskChangeTest, YesAsksBeforeItOverwritesAnotherProgramsChange) {
  const DiskChangeCase& c = GetParam();
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "original\n");
  StartWith(path);
  TFrmMain form;
  form.FormShow();
  Type(form, "mine ");
  c.change(path);
  // The first Yes answers the close question and c.answer the one about the file; where no second
  // question comes, it stays unused.
  dialogs.Answers = {mrYes, c.answer};
  EXPECT_EQ(Close(form), c.closes);
  std::vector<std::string> asked = {kQuestion};
  if (c.question) asked.push_back(path + c.question + "|Information|" + std::to_string(mbYesNo));
  EXPECT_EQ(dialogs.Questions, asked);
  if (c.fileAfter)
    EXPECT_EQ(ReadFileBytes(path), c.fileAfter);
  else
    EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(form.Modified(), !c.closes);  // saved: the text is the file's
}

const char* const kChanged = " was changed by another program since it was opened. Overwrite it?";
const char* const kDeleted = " was deleted since it was opened. Save it again?";

// UTIME_NOW makes the kernel set both times to the present and ignore the seconds beside it; the
// bytes stay the same.
void Touch(const std::string& path) {
  const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Writes a file beside the old one and renames it into place, so the path leads to another inode
// even when the text is equal.
void RenameOver(const std::string& path, const std::string& text) {
  WriteFileBytes(path + ".new", text);
  ::rename((path + ".new").c_str(), path.c_str());
}

// What counts is the content: a new time or a new inode with the same bytes asks nothing. When the
// file was changed or deleted, it is written only after a Yes; a No writes nothing and leaves the
// window open with its text still modified.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiskChangeTest,
    ::testing::Values(
        DiskChangeCase{"untouched", [](const std::string&) {}, nullptr, mrYes, "mine original\n", true},
        DiskChangeCase{"touched", Touch, nullptr, mrYes, "mine original\n", true},
        DiskChangeCase{"the same text written anew",
                       [](const std::string& p) { RenameOver(p, "original\n"); }, nullptr, mrYes,
                       "mine original\n", true},
        DiskChangeCase{"written, overwrite",
                       [](const std::string& p) { WriteFileBytes(p, "other\n"); }, kChanged, mrYes,
                       "mine original\n", true},
        DiskChangeCase{"written, keep",
                       [](const std::string& p) { WriteFileBytes(p, "other\n"); }, kChanged, mrNo,
                       "other\n", false},
        DiskChangeCase{"renamed over, keep",
                       [](const std::string& p) { RenameOver(p, "renamed\n"); }, kChanged, mrNo,
                       "renamed\n", false},
        DiskChangeCase{"deleted, save again",
                       [](const std::string& p) { ::unlink(p.c_str()); }, kDeleted, mrYes,
                       "mine original\n", true},
        DiskChangeCase{"deleted, keep it so",
                       [](const std::string& p) { ::unlink(p.c_str()); }, kDeleted, mrNo, nullptr,
                       false}),
    [](const ::testing::TestParamInfo<DiskChangeCase>& info) {
      std::string name;
      // gtest accepts only letters, digits and underscores in a name, so "written, keep" becomes
      // "writtenkeep". The cast is needed because isalnum is undefined for a negative char.
      for (const char* p = info.param.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

// Root can write a file whose mode says it is read-only: the save asks first, and keeps the
// mode; No leaves the file and the window as they were.
TEST_F(RecoveryTest, ARootSaveOfAReadOnlyFileAsksFirst) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may write a read-only file";
  const std::string path = dir.File("a.sql");
  const std::string asked = path + " is read-only. Save it anyway?|Information|" +
                            std::to_string(mbYesNo);
  // No comes first and must leave the bytes as they were. Each round writes the file afresh, so
  // the second does not depend on what the first left.
  for (const TModalResult answer : {mrNo, mrYes}) {
    WriteFileBytes(path, "original\n");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    StartWith(path);
    TFrmMain form;
    form.FormShow();
    Type(form, "mine ");
    dialogs.Questions.clear();
    dialogs.Answers = {mrYes, answer};
    EXPECT_EQ(Close(form), answer == mrYes);
    EXPECT_EQ(dialogs.Questions, (std::vector<std::string>{kQuestion, asked}));
    EXPECT_EQ(ReadFileBytes(path), answer == mrYes ? "mine original\n" : "original\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // 07777 masks out the file type and leaves the permission bits, which must be read-only after
    // the save as before it.
    EXPECT_EQ(info.st_mode & 07777, 0444u);
    // The refused save leaves a modified window with a journal; closing it with No removes that
    // journal, which the next round would otherwise be offered.
    if (answer == mrNo) {
      dialogs.Answers = {mrNo};
      EXPECT_TRUE(Close(form));
    }
    ::chmod(path.c_str(), 0644);
  }
}

// ---- the file read ahead while the program started ----

// What happens between the read ahead and the window's show; the window shows what a load at
// that moment would show, and knows the file as it is then.
struct ReadAheadCase {
  const char* name;
  std::string before;  // the file when it is read ahead
  // Runs after the read ahead has finished and before the form exists, so whatever it does to the
  // file is newer than what was read.
  std::function<void(const std::string& path)> meanwhile;
  std::string shown;
  bool modified;
};

void PrintTo(const ReadAheadCase& c, std::ostream* os) { *os << c.name; }

class ReadAheadTest : public RecoveryTest, public ::testing::WithParamInterface<ReadAheadCase> {};

// Sets access and modification time to a whole second, so a test can choose times that are equal
// or differ by exactly one.
void SetModifiedTime(const std::string& path, long seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// A save of the new text killed while it rewrote the file in place; the file holds what it
// had written over the old text.
void KillASave(const std::string& path) {
  // The file of the case fits these texts: "the new, lo" is the start of newText, and "om dual;"
  // is what is left of oldText after its first 11 characters.
  const std::string oldText = "select 1 from dual;\n", newText = "the new, longer text\n";
  const std::filesystem::path file(path);
  const std::string backup =
      (file.parent_path() / ("." + file.filename().string() + ".velmora-backup-Ab3dE9")).string();
  WriteFileBytes(backup, oldText);
  struct stat info {};
  ::stat(path.c_str(), &info);
  const TSaveMarker marker = MakeSaveMarker(AbsolutePath(path), backup, newText, oldText, info);
  const int fd = WriteSaveMarker(SaveMarkerPath(path), marker);
  // Closing the descriptor lets go of the marker as the death of the saving process would; a
  // negative value means there is none to close.
  if (fd >= 0) ::close(fd);
}

TEST_P(ReadAheadTest, ShowsTheFileAsItIsWhenTheWindowOpens) {
  const ReadAheadCase& c = GetParam();
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, c.before);
  // A fixed time in the past. The same-size case writes 9 bytes over 9 and sets the time one
  // second later, so the size alone cannot show that what was read is out of date.
  SetModifiedTime(path, 1000000000);
  StartWith(path);
  auto prepared = std::make_unique<TPreparedLoad>(path);
  // Without the wait the read could happen after the change, and the test would say nothing about
  // text that has become stale.
  prepared->Wait();
  c.meanwhile(path);
  TFrmMain form;
  form.SetPreparedLoad(std::move(prepared));
  // Meant for the case with a journal, where Yes takes the recovered text; the box that reports a
  // repaired save gets it as well.
  dialogs.Answer = mrYes;
  form.FormShow();
  EXPECT_EQ(Shown(form), c.shown);
  EXPECT_EQ(form.Modified(), c.modified);
  // What the form knows of the file must be the file as it is now, even when the text was read
  // ahead before the change; otherwise the next save would ask about a change the user has already
  // been shown.
  EXPECT_EQ(form.DiskState(), TFrmMain::TDiskState::dsSame);
  // Touched, it is still the same text: the checksum is the one of the bytes on disk.
  SetModifiedTime(path, 1500000000);
  EXPECT_EQ(form.DiskState(), TFrmMain::TDiskState::dsSame);
  WriteFileBytes(path, "changed by another program\n");
  EXPECT_EQ(form.DiskState(), TFrmMain::TDiskState::dsChanged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadAheadTest,
    ::testing::Values(
        ReadAheadCase{"Unchanged", "select 1\r\nfrom dual;", [](const std::string&) {},
                      "select 1\r\nfrom dual;\r\n", false},
        ReadAheadCase{"WrittenSameSize", "select 1\n",
                      [](const std::string& p) {
                        WriteFileBytes(p, "select 2\n");
                        SetModifiedTime(p, 1000000001);
                      },
                      "select 2\n", false},
        ReadAheadCase{"RenamedOver", "select 1\n",
                      [](const std::string& p) { RenameOver(p, "select 22\n"); }, "select 22\n",
                      false},
        ReadAheadCase{"InterruptedSaveRepaired", "the new, loom dual;\n", KillASave,
                      "select 1 from dual;\n", false},
        ReadAheadCase{"JournalRecovered", "old\n",
                      [](const std::string& p) {
                        // Another window opens the file, is typed into and goes, which leaves a
                        // journal for the window under test to recover.
                        SetCommandLine({"velmora", p});
                        TFrmMain form;
                        form.FormShow();
                        for (char ch : std::string("new "))
                          form.txtEditor().ProcessCommand(ecChar, ch, nullptr);
                      },  // gone without a close: the journal stays
                      "new old\n", true}),
    [](const ::testing::TestParamInfo<ReadAheadCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(RecoveryTest, AnUnchangedTextIsReloadedQuietlyOnItsCaretLine) {
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "1\n2\n3\n4\n");
  StartWith(path);
  TFrmMain form;
  std::vector<std::string> bars;
  form.OnDiskChangeBar = [&](const std::string& text) { bars.push_back(text); };
  form.FormShow();
  form.txtEditor().SetCaretPos({1, 3});
  // Nothing has changed on disk yet, so this check has to leave the text as it is.
  form.CheckDisk();
  EXPECT_EQ(Shown(form), "1\n2\n3\n4\n");
  WriteFileBytes(path, "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");
  form.CheckDisk();
  EXPECT_EQ(Shown(form), "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");
  EXPECT_EQ(form.txtEditor().CaretPos().Line, 3);
  EXPECT_FALSE(form.Modified());
  EXPECT_TRUE(bars.empty());
  EXPECT_TRUE(Close(form));
  EXPECT_TRUE(dialogs.Questions.empty());
}

TEST_F(RecoveryTest, AModifiedTextGetsTheBarWhoseReloadIsOneUndoStep) {
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "a\nb\n");
  StartWith(path);
  TFrmMain form;
  std::vector<std::string> bars;
  form.OnDiskChangeBar = [&](const std::string& text) { bars.push_back(text); };
  form.FormShow();
  Type(form, "x");
  WriteFileBytes(path, "new\r\ntext\rmixed\n");
  form.CheckDisk();
  form.CheckDisk();  // shown once
  EXPECT_EQ(bars, std::vector<std::string>{path + " was changed on disk."});
  form.ReloadFromDisk();
  // An empty text tells the listener to take the bar down.
  EXPECT_EQ(bars.back(), "");
  EXPECT_EQ(Shown(form), "new\r\ntext\rmixed\n");
  // The whole reload is one step, so a single undo brings back the typed x with the old lines and
  // their breaks.
  form.txtEditor().ProcessCommand(ecUndo, '\0', nullptr);
  EXPECT_EQ(Shown(form), "xa\nb\n");
  EXPECT_TRUE(form.Modified());
  form.txtEditor().ProcessCommand(ecRedo, '\0', nullptr);
  EXPECT_EQ(Shown(form), "new\r\ntext\rmixed\n");
  EXPECT_FALSE(form.Modified());  // the file's text
  // Keep mine: the text stays, and saving over the change asks nothing more.
  form.txtEditor().SetCaretPos({1, 1});
  Type(form, "y");
  WriteFileBytes(path, "third\n");
  form.CheckDisk();
  // KeepMine accepts the version on disk as seen; without it the save at closing would ask whether
  // to overwrite another program's change.
  form.KeepMine();
  EXPECT_EQ(Shown(form), "ynew\r\ntext\rmixed\n");
  EXPECT_TRUE(Close(form));
  EXPECT_EQ(dialogs.Questions, std::vector<std::string>{kQuestion});
  EXPECT_EQ(ReadFileBytes(path), "ynew\r\ntext\rmixed\n");
}

// The reload gives the file's text: nothing to save. Its undo gives the typed text back with
// the caret where it was and nothing selected, so the next key replaces nothing.
TEST_F(RecoveryTest, AReloadIsUnmodifiedAndItsUndoPutsTheCaretBack) {
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "select 1\nfrom dual;\n");
  StartWith(path);
  TFrmMain form;
  int titles = 0;
  form.OnTitleChange = [&] { ++titles; };
  form.FormShow();
  TVelEdit& editor = form.txtEditor();
  editor.SetCaretPos({11, 2});
  Type(form, "x");
  WriteFileBytes(path, "select 2\nfrom t\nwhere 1 = 1;\n");
  form.CheckDisk();
  titles = 0;
  form.ReloadFromDisk();
  EXPECT_FALSE(form.Modified());
  // The count was set to zero just before the reload; the one notice is for the star that goes
  // from the title.
  EXPECT_EQ(titles, 1);
  EXPECT_NE(form.Title("/nowhere").front(), '*');
  EXPECT_EQ(editor.CaretPos(), (TextPoint{7, 2}));  // its line, as far as it reaches
  EXPECT_FALSE(editor.HasSelection());
  // The second round shows that undo and redo give back text, caret and title when they are
  // repeated, not just the first time.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Undo(form);
    EXPECT_EQ(Shown(form), "select 1\nfrom dual;x\n");
    EXPECT_EQ(editor.CaretPos(), (TextPoint{12, 2}));
    EXPECT_FALSE(editor.HasSelection());
    EXPECT_TRUE(form.Modified());
    EXPECT_EQ(form.Title("/nowhere").front(), '*');
    Redo(form);
    EXPECT_EQ(Shown(form), "select 2\nfrom t\nwhere 1 = 1;\n");
    EXPECT_EQ(editor.CaretPos(), (TextPoint{7, 2}));
    EXPECT_FALSE(editor.HasSelection());
  }
}

// After a reload the window closes without a question and leaves no journal to offer, also
// when a later change on disk was reloaded quietly.
TEST_F(RecoveryTest, AfterAReloadClosingAsksNothingAndLeavesNoJournal) {
  // The second round adds another change on disk after the reload. The text counts as unmodified
  // by then, so CheckDisk reloads it by itself; were it still marked as changed, the bar would
  // come instead.
  for (bool changedAgain : {false, true}) {
    SCOPED_TRACE(changedAgain);
    const std::string path = dir.File("a.sql");
    WriteFileBytes(path, "one\n");
    StartWith(path);
    {
      TFrmMain form;
      form.FormShow();
      Type(form, "x");
      WriteFileBytes(path, "two\n");
      form.CheckDisk();
      form.ReloadFromDisk();
      if (changedAgain) {
        WriteFileBytes(path, "three, longer\n");
        form.CheckDisk();
        ASSERT_EQ(Shown(form), "three, longer\n");
      }
      EXPECT_TRUE(Close(form));
    }
    EXPECT_TRUE(dialogs.Questions.empty());
    EXPECT_TRUE(Journals().empty());
    // A journal left behind by the closed window would be offered here.
    TFrmMain next;
    next.FormShow();
    EXPECT_TRUE(dialogs.Questions.empty());
  }
}

// Yes shows the recovered text with the caret at the last edit; one undo gives the text on
// disk back (the file as it is now, none without one), and redo the recovered text. The
// journal follows each.
struct RecoveredUndoCase {
  const char* name;
  bool file;  // false: a text without a file
  std::function<void(const std::string& path)> meanwhile;  // before the next start
  std::string recovered;
  std::string onDisk;
};

void PrintTo(const RecoveredUndoCase& c, std::ostream* os) { *os << c.name; }

class RecoveredUndoTest : public RecoveryTest,
                          public ::testing::WithParamInterface<RecoveredUndoCase> {};

TEST_P(RecoveredUndoTest, TheRecoveredEditsAreOneUndoStepFromTheTextOnDisk) {
  const RecoveredUndoCase& c = GetParam();
  const std::string path = dir.File("a.sql");
  if (c.file) {
    WriteFileBytes(path, "select 1\r\nfrom dual;\r\n");
    StartWith(path);
  } else {
    SetCommandLine({"velmora"});
  }
  {
    TFrmMain form;
    form.FormShow();
    form.txtEditor().SetCaretPos({6, 2});
    Type(form, "x");
    form.txtEditor().SetCaretPos({1, 1});
    Type(form, "--");
  }  // gone without a close
  c.meanwhile(path);
  TFrmMain form;
  dialogs.Answers = {mrYes};
  form.FormShow();
  TVelEdit& editor = form.txtEditor();
  ASSERT_EQ(Shown(form), c.recovered);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{3, 1}));
  EXPECT_FALSE(editor.HasSelection());
  EXPECT_TRUE(form.Modified());
  // The new window's own journal holds the recovered text before anything is typed, so a kill at
  // this point would not lose it.
  EXPECT_EQ(Journalled(form), c.recovered);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Undo(form);
    EXPECT_EQ(Shown(form), c.onDisk);
    EXPECT_FALSE(editor.HasSelection());
    // Both typed edits came back as one step, so nothing is left to undo after it.
    EXPECT_FALSE(editor.UndoAvailable());
    EXPECT_FALSE(form.Modified());  // the text on disk again
    // The journal follows the undo as well: it gives back the text the window shows, not the
    // recovered one the user has just undone.
    EXPECT_EQ(Journalled(form), c.onDisk);
    Redo(form);
    EXPECT_TRUE(form.Modified());
    EXPECT_EQ(Shown(form), c.recovered);
    EXPECT_EQ(editor.CaretPos(), (TextPoint{3, 1}));
    EXPECT_FALSE(editor.HasSelection());
    EXPECT_EQ(Journalled(form), c.recovered);
  }
}

const char* const kRecoveredText = "--select 1\r\nfrom xdual;\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, RecoveredUndoTest,
    ::testing::Values(
        RecoveredUndoCase{"FileUnchanged", true, [](const std::string&) {}, kRecoveredText,
                          "select 1\r\nfrom dual;\r\n"},
        RecoveredUndoCase{"FileChanged",
                          true, [](const std::string& p) { WriteFileBytes(p, "select 2\n"); },
                          kRecoveredText, "select 2\n"},
        RecoveredUndoCase{"FileDeleted", true, [](const std::string& p) { ::unlink(p.c_str()); },
                          kRecoveredText, ""},
        RecoveredUndoCase{"WithoutAFile", false, [](const std::string&) {}, "--     x\n", ""}),
    [](const ::testing::TestParamInfo<RecoveredUndoCase>& info) {
      return std::string(info.param.name);
    });

// Killed right after Yes, the journal holds its header and the recovered text alone: the next
// start offers that text again, the caret where it last differs from the file.
TEST_F(RecoveryTest, ARecoveredTextKilledBeforeAnyEditIsOfferedAgain) {
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "select 1\nfrom dual;\n");
  StartWith(path);
  {
    TFrmMain form;
    form.FormShow();
    form.txtEditor().SetCaretPos({6, 2});
    Type(form, "x");
    form.txtEditor().SetCaretPos({1, 1});
    Type(form, "--");
  }
  for (TextPoint caret : {TextPoint{3, 1}, TextPoint{7, 2}}) {
    TFrmMain form;
    dialogs.Answers = {mrYes};
    form.FormShow();
    EXPECT_EQ(Shown(form), "--select 1\nfrom xdual;\n");
    EXPECT_EQ(form.txtEditor().CaretPos(), caret);
    // Reading the journal also waits for its base text, so the kill that follows leaves it whole.
    EXPECT_EQ(Journalled(form), Shown(form));
  }  // killed again before any edit
  EXPECT_EQ(dialogs.Questions.size(), 2u);
}


// ---- saving while working ----

class SaveTest : public RecoveryTest {
 protected:
  // An exception from the command passes on to the caller, so a test of a failing save wraps this
  // in RunShowingExceptions.
  void Run(TFrmMain& form, TVelEditorCommand command) {
    form.txtEditor().ProcessCommand(command, '\0', nullptr);
  }
  std::string TitleOf(TFrmMain& form) { return form.Title("/nowhere"); }
  // Typed at the text's start, nothing selected.
  void TypeAtStart(TFrmMain& form, const std::string& text) {
    // Without this, Type would go on wherever the last step left the caret and could replace a
    // selection.
    form.txtEditor().PlaceCaretAndSelection({1, 1}, {1, 1}, {1, 1});
    Type(form, text);
  }
};

// Each step, then whether the window is modified and what the file holds.
TEST_F(SaveTest, ModifiedIsWhetherTheTextDiffersFromTheLastSave) {
  const std::string path = dir.File("p.sql");
  WriteFileBytes(path, "begin\r\nnull;\r\nend;\r\n");
  StartWith(path);
  TFrmMain form;
  form.FormShow();
  struct Step {
    const char* what;
    std::function<void()> act;
    bool modified;
    const char* onDisk;
  };
  const char* const kOriginal = "begin\r\nnull;\r\nend;\r\n";
  // The steps run in order on one form. Once saved with x, the text is unmodified only at that
  // point of the history, and undo and redo move away from it and back. Typing w after an undo
  // past it drops the steps that could be redone, so the saved text is out of reach and the window
  // stays modified until the next save, which writes the text without x.
  const std::vector<Step> steps = {
      {"type", [&] { TypeAtStart(form, "x"); }, true, kOriginal},
      {"Ctrl+S", [&] { Run(form, ecSave); }, false, "xbegin\r\nnull;\r\nend;\r\n"},
      {"undo past the save", [&] { Run(form, ecUndo); }, true, "xbegin\r\nnull;\r\nend;\r\n"},
      {"redo to the save", [&] { Run(form, ecRedo); }, false, "xbegin\r\nnull;\r\nend;\r\n"},
      {"type after the save", [&] { TypeAtStart(form, "yz"); }, true, "xbegin\r\nnull;\r\nend;\r\n"},
      {"undo to the save", [&] { Run(form, ecUndo); }, false, "xbegin\r\nnull;\r\nend;\r\n"},
      {"undo past it", [&] { Run(form, ecUndo); }, true, "xbegin\r\nnull;\r\nend;\r\n"},
      {"type there: the save is out of reach", [&] { TypeAtStart(form, "w"); }, true,
       "xbegin\r\nnull;\r\nend;\r\n"},
      {"undo", [&] { Run(form, ecUndo); }, true, "xbegin\r\nnull;\r\nend;\r\n"},
      {"Ctrl+S again", [&] { Run(form, ecSave); }, false, kOriginal},
      {"a new line", [&] { TypeAtStart(form, "\n"); }, true, kOriginal},
      {"Ctrl+S", [&] { Run(form, ecSave); }, false, "\r\nbegin\r\nnull;\r\nend;\r\n"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(form.Modified(), step.modified);
    EXPECT_EQ(TitleOf(form).starts_with("*"), step.modified) << TitleOf(form);
    EXPECT_EQ(ReadFileBytes(path), step.onDisk);
  }
  EXPECT_TRUE(dialogs.Questions.empty());
  EXPECT_TRUE(Close(form));
  EXPECT_TRUE(dialogs.Questions.empty());  // saved: nothing to ask
}

// A save keeps the window as it is: caret, selection, bookmarks, the undo history; the
// journal of the saved text goes, and the next change starts one from the file's bytes.
TEST_F(SaveTest, CtrlSKeepsTheWorkAndTheNextChangeIsJournalledAgain) {
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "select 1\nfrom dual;\n");
  StartWith(path);
  std::string saved, typed;
  {
    TFrmMain form;
    form.FormShow();
    TVelEdit& editor = form.txtEditor();
    // Column 7 is just behind "select", so the line becomes "select2,  1", with the typed blank
    // and the old one side by side.
    editor.SetCaretPos({7, 1});
    Type(form, "2, ");
    editor.SetBookmark(3, 1, 2);
    editor.PlaceCaretAndSelection({7, 1}, {1, 1}, {7, 1});
    // Taken before the save, because the journal goes with it and the path is needed to check that
    // it did.
    const std::string journal = form.Journal()->JournalPath();
    Run(form, ecSave);
    saved = ReadFileBytes(path);
    EXPECT_EQ(saved, "select2,  1\nfrom dual;\n");
    EXPECT_FALSE(std::filesystem::exists(journal));
    EXPECT_TRUE(Journals().empty());
    EXPECT_EQ(editor.SelectedText(), "select");
    ASSERT_NE(editor.Bookmark(3), nullptr);
    EXPECT_EQ(editor.Bookmark(3)->Line(), 2);
    EXPECT_TRUE(editor.UndoAvailable());
    editor.PlaceCaretAndSelection({1, 2}, {1, 2}, {1, 2});
    Type(form, "-- ");
    form.Journal()->WaitForBase();
    typed = Shown(form);
    EXPECT_EQ(Journalled(form), typed);
  }  // killed
  EXPECT_EQ(ReadFileBytes(path), saved);
  TFrmMain form;
  dialogs.Answers = {mrYes};
  form.FormShow();
  ASSERT_EQ(dialogs.Questions.size(), 1u);
  EXPECT_EQ(Shown(form), typed);
  Undo(form);
  EXPECT_EQ(Shown(form), saved);  // the recovery is one step from the saved file
}

TEST_F(SaveTest, CtrlSAsksWhenAnotherProgramChangedOrDeletedTheFile) {
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "old\n");
  StartWith(path);
  TFrmMain form;
  form.FormShow();
  TypeAtStart(form, "mine ");
  WriteFileBytes(path, "theirs\n");
  // No must leave both sides alone, the other program's text on disk and the user's in the window,
  // so the same command can be given again and answered with Yes.
  dialogs.Answers = {mrNo};
  Run(form, ecSave);
  EXPECT_EQ(dialogs.Questions.back(),
            path + " was changed by another program since it was opened. Overwrite it?|"
                   "Information|" + std::to_string(mbYesNo));
  EXPECT_EQ(ReadFileBytes(path), "theirs\n");
  EXPECT_TRUE(form.Modified());
  dialogs.Answers = {mrYes};
  Run(form, ecSave);
  EXPECT_EQ(ReadFileBytes(path), "mine old\n");
  EXPECT_FALSE(form.Modified());
  // The saved file is the one opened now: saving again asks nothing.
  TypeAtStart(form, "!");
  const std::size_t asked = dialogs.Questions.size();
  Run(form, ecSave);
  EXPECT_EQ(dialogs.Questions.size(), asked);
  ::unlink(path.c_str());
  TypeAtStart(form, "?");
  dialogs.Answers = {mrYes};
  Run(form, ecSave);
  EXPECT_EQ(dialogs.Questions.back(), path + " was deleted since it was opened. Save it again?|"
                                             "Information|" + std::to_string(mbYesNo));
  EXPECT_EQ(ReadFileBytes(path), "?!mine old\n");
  // Made read-only: root is asked first, anyone else is told why it cannot be written.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  TypeAtStart(form, "#");
  // Only root gets the question and uses this answer. For other users the write itself is refused,
  // and RunShowingExceptions returns false after showing why.
  dialogs.Answers = {mrNo};
  const bool saved = RunShowingExceptions([&] { Run(form, ecSave); });
  if (::geteuid() == 0) {
    EXPECT_TRUE(saved);
    EXPECT_EQ(dialogs.Questions.back(),
              path + " is read-only. Save it anyway?|Information|" + std::to_string(mbYesNo));
  } else {
    EXPECT_FALSE(saved);
    EXPECT_EQ(Headline(dialogs.Errors.back()), "Cannot create file " + path);
  }
  EXPECT_EQ(ReadFileBytes(path), "?!mine old\n");
  EXPECT_TRUE(form.Modified());
}

TEST_F(SaveTest, CtrlSOfAHardLinkedFileRewritesItWhereItIs) {
  const std::string path = dir.File("a.sql"), link = dir.File("b.sql");
  WriteFileBytes(path, "old\n");
  ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
  StartWith(path);
  TFrmMain form;
  form.FormShow();
  TypeAtStart(form, "new ");
  Run(form, ecSave);
  // A save that put a new file in place by renaming would leave b.sql with the old text and a link
  // count of 1. The new text under the other name and a count of 2 mean that the inode both names
  // share was rewritten.
  EXPECT_EQ(ReadFileBytes(link), "new old\n");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_nlink, 2u);
  EXPECT_FALSE(form.Modified());
  // Rewriting the file moves its times, which must not look like another program's change to the
  // window that did it.
  EXPECT_EQ(form.DiskState(), TFrmMain::TDiskState::dsSame);
}

TEST_F(SaveTest, AFailedCtrlSSaysWhyAndLosesNothing) {
  const std::string folder = dir.File("locked");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string path = folder + "/a.sql";
  WriteFileBytes(path, "old\n");
  StartWith(path);
  TFrmMain form;
  form.FormShow();
  TypeAtStart(form, "new ");
  // A folder where the file was: nothing can be written there.
  ::unlink(path.c_str());
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  // The path no longer holds the file that was opened, so a question may come before the write is
  // tried; Yes goes on to the failure.
  dialogs.Answers = {mrYes};
  EXPECT_FALSE(RunShowingExceptions([&] { Run(form, ecSave); }));
  ASSERT_EQ(dialogs.Errors.size(), 1u);
  EXPECT_EQ(Headline(dialogs.Errors[0]), "Cannot create file " + path);
  EXPECT_TRUE(form.Modified());
  EXPECT_EQ(Shown(form), "new old\n");
  // The journal may go only when the text has reached the file, so after a failed save it must
  // still give the typed text back.
  EXPECT_EQ(Journalled(form), "new old\n");
}

TEST_F(SaveTest, CancelKeepsTheWindowAndWritesNothing) {
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "old\n");
  StartWith(path);
  TFrmMain form;
  form.FormShow();
  TypeAtStart(form, "new ");
  dialogs.Answers = {mrCancel};
  EXPECT_FALSE(Close(form));
  EXPECT_EQ(dialogs.Questions, std::vector<std::string>{kQuestion});
  EXPECT_EQ(ReadFileBytes(path), "old\n");
  EXPECT_TRUE(form.Modified());
  EXPECT_EQ(Journals().size(), 1u);  // the changes are still kept
  // The window works on after a cancel: further changes join the earlier ones, and the next Yes
  // saves them together.
  TypeAtStart(form, "more ");
  dialogs.Answers = {mrYes};
  EXPECT_TRUE(Close(form));
  EXPECT_EQ(ReadFileBytes(path), "more new old\n");
}

TEST_F(SaveTest, SaveAsWritesTheNewFileAndTheWindowEditsItFromThen) {
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "one\r\ntwo\r\n");
  StartWith(path);
  TFrmMain form;
  form.FormShow();
  TypeAtStart(form, "x");
  // Cancelled: nothing written, nothing changed.
  Run(form, ecSaveAs);
  // ChosenFile is still empty, which means cancelled; the dialog had started in the folder of the
  // window's file.
  EXPECT_EQ(dialogs.DialogFolders, std::vector<std::string>{dir.Path()});
  EXPECT_EQ(form.FileName(), path);
  EXPECT_TRUE(form.Modified());
  // A new folder's file (the dialog made the folder), then one that exists (the dialog asked).
  ASSERT_EQ(::mkdir(dir.File("new").c_str(), 0700), 0);
  const std::string other = dir.File("new/b.sql"), existing = dir.File("c.sql");
  WriteFileBytes(existing, "old c\n");
  // The second target is chosen while the window already edits the first, so its dialog starts in
  // the new folder, as the check after the loop shows.
  for (const std::string& target : {other, existing}) {
    SCOPED_TRACE(target);
    dialogs.ChosenFile = target;
    Run(form, ecSaveAs);
    EXPECT_EQ(ReadFileBytes(target), "xone\r\ntwo\r\n");
    EXPECT_EQ(ReadFileBytes(path), "one\r\ntwo\r\n");  // the old path untouched
    EXPECT_EQ(form.FileName(), target);
    EXPECT_FALSE(form.Modified());
    EXPECT_EQ(TitleOf(form).rfind(NameOf(target) + " (", 0), 0u) << TitleOf(form);
  }
  EXPECT_EQ(dialogs.DialogFolders.back(), dir.File("new"));
  // From now on the window's file is the last one: its changes by others, its journal, its save.
  TypeAtStart(form, "y");
  EXPECT_EQ(Journals().size(), 1u);
  WriteFileBytes(existing, "changed\n");
  // The comparison is with c.sql as this window saved it; a.sql, which the window was opened on,
  // no longer plays a part.
  EXPECT_EQ(form.DiskState(), TFrmMain::TDiskState::dsChanged);
  // One Yes for the close question and one for overwriting the other program's change.
  dialogs.Answers = {mrYes, mrYes};
  EXPECT_TRUE(Close(form));
  EXPECT_EQ(ReadFileBytes(existing), "yxone\r\ntwo\r\n");
  EXPECT_EQ(ReadFileBytes(other), "xone\r\ntwo\r\n");
  EXPECT_TRUE(Journals().empty());
}

TEST_F(SaveTest, OpenHandsTheChosenFilesOnForWindowsOfTheirOwn) {
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "a\n");
  StartWith(path);
  TFrmMain form;
  std::vector<std::vector<std::string>> opened;
  // The form only passes the names on; making the windows is left to whoever sets OnOpenFiles.
  form.OnOpenFiles = [&](const std::vector<std::string>& files) { opened.push_back(files); };
  form.FormShow();
  Run(form, ecOpen);  // cancelled
  EXPECT_TRUE(opened.empty());
  dialogs.ChosenFiles = {dir.File("b.sql"), dir.File("c.sql")};
  Run(form, ecOpen);
  // Both files come in one call, and the cancelled dialog before made none.
  EXPECT_EQ(opened, std::vector<std::vector<std::string>>{dialogs.ChosenFiles});
  EXPECT_EQ(dialogs.SaveCaptions, (std::vector<std::string>{"Open", "Open"}));
  EXPECT_EQ(dialogs.DialogFolders, (std::vector<std::string>{dir.Path(), dir.Path()}));
  EXPECT_EQ(form.FileName(), path);  // this window stays as it is
}

}  // namespace
}  // namespace vel::test
