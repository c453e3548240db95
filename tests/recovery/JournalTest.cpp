// The recovery journal: what it writes replays to the editor's text, whatever the edits, and
// what is left of a damaged one replays to the text as it was at the damage.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "editor/VelEditKeyCmds.h"
#include "platform/Checksum.h"
#include "platform/Stream.h"
#include "platform/TempDir.h"
#include "recovery/JournalFormat.h"
#include "recovery/Recovery.h"
#include "recovery/RecoveryJournal.h"

namespace vel::test {
namespace {

// Both sides of the comparisons go through this one function, the replayed lines and the editor's,
// so they are compared as saved bytes, line breaks included.
std::string TextOf(TVelEditStringList& lines) {
  TMemoryStream out;
  lines.SaveToStream(out);
  return out.Data();
}

void Load(TVelEditStringList& lines, const std::string& bytes) {
  TMemoryStream in;
  in.SetData(bytes);
  lines.LoadFromStream(in);
}

// The text a journal's bytes give back, or "<none>".
std::string Replayed(const std::string& bytes, std::size_t* applied = nullptr) {
  // `Damaged` is not looked at here: whatever could be read before the damage is replayed, which
  // the tests with cut and flipped bytes build on. Without a base there is nothing to replay onto,
  // hence the marker.
  const TJournalContents contents = ReadJournal(bytes);
  if (!contents.HasBase) return "<none>";
  TVelEditStringList lines;
  Load(lines, std::string(contents.Base));
  const std::size_t n = ReplayEdits(lines, contents.Edits);
  if (applied) *applied = n;
  return TextOf(lines);
}

// The journal watches the editor's lines and writes into `dir`. As the last member it is destroyed
// first, while the folder and the fixture's editor still exist.
class JournalTest : public EditorFixture {
 protected:
  // Opens `bytes` as a file would be, with a journal watching.
  void Open(const std::string& bytes) {
    // The text goes in before the new journal is made, so loading it is not among that journal's
    // edits. An earlier journal lives on until the assignment is done, because make_unique builds
    // the new one first; tests that open one text after another therefore call Remove in between.
    Load(editor.Lines(), bytes);
    journal = std::make_unique<TRecoveryJournal>(editor.Lines(), dir.Path(), path, TFileIdentity{},
                                                 Crc32c(bytes));
  }
  void Run(TVelEditorCommand command, char ch = '\0') { editor.ProcessCommand(command, ch, nullptr); }
  // Each character is a command of its own, and a line break goes through ecLineBreak as the key
  // would, not in as a character.
  void Type(const std::string& text) {
    for (char c : text) Run(c == '\n' ? ecLineBreak : ecChar, c);
  }
  // Up to the last record: the room kept after it reads as zeros.
  std::string JournalBytes() {
    // The base has to be waited for before the file is read. Size() is where the last record ends,
    // not the length of the file, so the bytes from there on must be zeros, and ReadJournal must
    // take those zeros for the end and not for damage.
    journal->WaitForBase();
    const std::string bytes = ReadFileBytes(journal->JournalPath());
    EXPECT_EQ(bytes.find_first_not_of('\0', journal->Size()), std::string::npos);
    EXPECT_FALSE(ReadJournal(bytes).Damaged);
    return bytes.substr(0, journal->Size());
  }
  std::string EditorText() { return TextOf(editor.Lines()); }

  TTempDir dir;
  std::string path = "/scripts/a.sql";
  std::unique_ptr<TRecoveryJournal> journal;
};

TEST_F(JournalTest, NothingIsWrittenBeforeTheFirstChange) {
  Open("select 1\nfrom dual;\n");
  // Moving, selecting and copying leave the text as it is, so the folder must still be empty; the
  // `x` below is the first change and brings the file into being, readable and writable by its
  // owner alone.
  Run(ecDown);
  Run(ecSelLineEnd);
  Run(ecCopy);
  EXPECT_FALSE(journal->Active());
  EXPECT_TRUE(ListFolder(dir.Path()).empty());
  Type("x");
  EXPECT_TRUE(journal->Active());
  struct stat info {};
  ASSERT_EQ(::stat(journal->JournalPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(JournalTest, EveryKindOfEditReplaysToTheEditorsText) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::pair<TVelEditorCommand, char>> commands;
  };
  // The texts mix the kinds of line break on purpose. In "joining lines", a\nb\r\nc\rd, the first
  // deletion joins b to a and the second joins c to them, which gives abc and leaves d on its own
  // line. The NUL text is built with its length, 5, as a plain C string would end after the `a`.
  const std::vector<Case> cases = {
      {"typing", "select 1\nfrom dual;\n", {{ecLineEnd, 0}, {ecChar, ','}, {ecChar, ' '}, {ecChar, '2'}}},
      {"line breaks in CR LF", "a\r\nb\r\nc", {{ecRight, 0}, {ecLineBreak, 0}, {ecDown, 0}, {ecLineBreak, 0}}},
      {"joining lines", "a\nb\r\nc\rd", {{ecDown, 0}, {ecDeleteLastChar, 0}, {ecLineEnd, 0}, {ecDeleteChar, 0}}},
      {"deleting everything", "one\ntwo\nthree\n", {{ecSelectAll, 0}, {ecDeleteChar, 0}, {ecChar, 'z'}}},
      {"cut and paste of lines",
       "1\n2\n3\n4\n",
       {{ecSelDown, 0}, {ecSelDown, 0}, {ecCut, 0}, {ecEditorBottom, 0}, {ecPaste, 0}, {ecPaste, 0}}},
      {"column block",
       "abcd\nefgh\nijkl\n",
       {{ecColumnSelect, 0}, {ecSelRight, 0}, {ecSelDown, 0}, {ecSelDown, 0}, {ecCopy, 0}, {ecLineEnd, 0},
        {ecPaste, 0}}},
      {"line mode", "abcd\nefgh\nijkl\n", {{ecLineSelect, 0}, {ecSelDown, 0}, {ecCut, 0}, {ecPaste, 0}, {ecPaste, 0}}},
      {"undo and redo",
       "x\ny\n",
       {{ecChar, 'a'}, {ecLineBreak, 0}, {ecChar, 'b'}, {ecUndo, 0}, {ecUndo, 0}, {ecUndo, 0}, {ecRedo, 0}}},
      {"comment toggle", "a\n  b\n\nc", {{ecSelectAll, 0}, {ecToggleComment, 0}, {ecUndo, 0}, {ecRedo, 0}}},
      {"empty text", "", {{ecChar, 'q'}, {ecLineBreak, 0}, {ecLineBreak, 0}, {ecDeleteLastChar, 0}}},
      {"no break at the end", "a\nlast", {{ecEditorBottom, 0}, {ecLineEnd, 0}, {ecChar, '!'}, {ecLineBreak, 0}}},
      {"NUL and high bytes", std::string("a\0b\xff\n", 5), {{ecLineEnd, 0}, {ecChar, '\xe9'}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The column and line cases leave their selection mode in the editor, and the next case would
    // otherwise run its commands in it.
    editor.SetSelectionMode(smNormal);
    Open(c.text);
    for (auto [command, ch] : c.commands) Run(command, ch);
    EXPECT_EQ(Replayed(JournalBytes()), EditorText());
    journal->Remove();
    EXPECT_TRUE(ListFolder(dir.Path()).empty());
  }
}

TEST_F(JournalTest, RandomEditsReplayToTheTextAtEveryStep) {
  // The seed is fixed and the standard defines this generator's output, so each run makes the same
  // edits and a failing step can be reached again.
  std::mt19937 random(7);
  Open("create table t (\n  id number,\r\n  name varchar2(30)\n);\n\nselect * from t;");
  const std::vector<TVelEditorCommand> moves = {ecLeft,    ecRight,   ecUp,      ecDown,    ecLineEnd,
                                                ecLineStart, ecSelRight, ecSelDown, ecSelUp, ecSelWordLeft};
  const std::vector<TVelEditorCommand> edits = {ecDeleteLastChar, ecDeleteChar, ecLineBreak, ecCut,
                                                ecPaste,          ecUndo,       ecRedo,      ecDeleteLine,
                                                ecDeleteWord,     ecCopy,       ecTab,       ecBlockIndent};
  for (int step = 0; step < 400; ++step) {
    switch (random() % 4) {
      case 0: Run(moves[random() % moves.size()]); break;
      case 1: Run(edits[random() % edits.size()]); break;
      // The literal holds 7 characters, the tab being the last, so the index stays clear of the
      // terminating NUL.
      case 2: Run(ecChar, "ab (;'\t"[random() % 7]); break;
      case 3:
        // One step in four comes here and one in ten of those changes the mode, about 10 times in
        // 400 steps, so runs of edits happen within one mode.
        if (random() % 10 == 0)
          editor.SetSelectionMode(TVelSelectionMode(random() % 3));
        break;
    }
    // Checked at steps 0, 25 and so on up to 375, and only once there is a journal, since before
    // the first change there is no file to read.
    if (step % 25 == 0 && journal->Active()) {
      ASSERT_EQ(Replayed(JournalBytes()), EditorText()) << "step " << step;
    }
  }
  EXPECT_EQ(Replayed(JournalBytes()), EditorText());
}

TEST_F(JournalTest, AKeystrokeOnALongLineWritesOnlyWhatChanged) {
  Open(std::string(100000, 'x') + "\n");
  // This first edit starts the journal, so the copy of the 100,000 characters is already part of
  // `before`. The two keystrokes after it must then add less than 100 bytes, where writing the
  // line out for each would add over 200,000.
  Type("a");
  const std::uint64_t before = journal->Size();
  Run(ecLineEnd);
  Type("bc");
  EXPECT_LT(journal->Size() - before, 100u);
  EXPECT_EQ(Replayed(JournalBytes()), EditorText());
}

TEST_F(JournalTest, AJournalGrownPastTwiceItsTextIsCompactedAndStillReplays) {
  Open("short\n");
  const std::string line(4000, 'q');
  // Half of the 1600 rounds insert 4000 characters, 3,200,000 bytes in all, which alone is more
  // than the 3,145,728 asked for below. The text in between has to differ, so that each round is a
  // real change. The last round, 1599, is odd and leaves the long line.
  for (int i = 0; i < 1600; ++i) {
    editor.SelectAll();
    editor.ReplaceSelection(i % 2 ? line : "other");
  }
  const std::uint64_t grown = journal->Size();
  EXPECT_GT(grown, 3u << 20);
  // Compaction happens in Tick, not in the edits: the size read just before still holds all the
  // rounds, while the text left is a single line of about 4000 bytes.
  journal->Tick();
  EXPECT_LT(journal->Size(), grown / 4);
  Type("!");
  EXPECT_EQ(Replayed(JournalBytes()), EditorText());
  EXPECT_EQ(ListFolder(dir.Path()).size(), 1u);  // no temporary left beside it
}

// A journal killed right after a compaction holds its header and starting text alone; the next
// start still offers that text.
TEST_F(JournalTest, EachCompactionLeavesAJournalThatOffersTheText) {
  // A real file with its identity and checksum is needed here, because the probe below looks at
  // the file on disk; it still holds "short\n", so the journal's text differs from it and is worth
  // offering.
  const std::string file = dir.File("a.sql");
  WriteFileBytes(file, "short\n");
  path = file;
  Load(editor.Lines(), "short\n");
  journal = std::make_unique<TRecoveryJournal>(editor.Lines(), dir.Path(), path,
                                               IdentityOfFile(file), Crc32c("short\n"));
  TTempDir next;  // where a copy stands for the journal of a process killed at that moment
  const std::string line(4000, 'q');
  for (int compaction = 1; compaction <= 2; ++compaction) {
    SCOPED_TRACE(compaction);
    for (int i = 0; i < 1600; ++i) {
      editor.SelectAll();
      // The second time round, the growth starts from a journal that was itself compacted, which
      // is what the outer loop is for.
      editor.ReplaceSelection(i % 2 ? line : std::to_string(compaction));
    }
    const std::uint64_t grown = journal->Size();
    journal->Tick();
    ASSERT_LT(journal->Size(), grown / 4);
    const std::string bytes = JournalBytes();
    // The edits have gone into the base, so the base alone has to give the text.
    EXPECT_TRUE(ReadJournal(bytes).Edits.empty());
    EXPECT_EQ(Replayed(bytes), EditorText());
    // The running journal is locked and would be probed as live; the copy in the other folder has
    // no lock and is taken for a dead window's.
    WriteFileBytes(JournalPathFor(next.Path(), file), bytes);
    const TJournalProbe probe = ProbeJournal(next.Path(), file);
    EXPECT_EQ(probe.State, TJournalState::jsRecoverable);
    EXPECT_EQ(probe.Text, EditorText());
  }
}

// The replay tells where the last edit ended: where its command left the caret.
TEST_F(JournalTest, ReplayFindsWhereTheLastEditLeftTheCaret) {
  struct Case {
    const char* name;
    std::string text;
    TextPoint caret;
    std::vector<std::pair<TVelEditorCommand, char>> commands;
  };
  const std::vector<Case> cases = {
      {"typing", "select 1\nfrom dual;\n", {6, 2}, {{ecChar, 'x'}, {ecChar, 'y'}}},
      {"backspace", "abc\n", {3, 1}, {{ecDeleteLastChar, 0}}},
      {"line break inside a line", "abcdef\n", {4, 1}, {{ecLineBreak, 0}}},
      {"line break at the end of a line like the next", "abc\nabc\n", {4, 1}, {{ecLineBreak, 0}}},
      {"line break after an indentation", "  abc\n", {6, 1}, {{ecLineBreak, 0}}},
      {"joining lines", "ab\ncd\n", {1, 2}, {{ecDeleteLastChar, 0}}},
      {"deleting a line", "1\n2\n3\n", {1, 2}, {{ecDeleteLine, 0}}},
      {"deleting across lines", "abc\ndef\n", {2, 1}, {{ecSelDown, 0}, {ecDeleteChar, 0}}},
      {"pasting lines", "1\n2\n3\n",  {1, 1},
       {{ecSelDown, 0}, {ecSelDown, 0}, {ecCut, 0}, {ecDown, 0}, {ecPaste, 0}}},
      {"two edits, the first later in the text", "a\nb\nc\n", {2, 3},
       {{ecChar, 'x'}, {ecEditorTop, 0}, {ecChar, 'y'}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.text);
    editor.SetCaretPos(c.caret);
    for (auto [command, ch] : c.commands) Run(command, ch);
    const std::string bytes = JournalBytes();
    const TJournalContents contents = ReadJournal(bytes);
    TVelEditStringList lines;
    Load(lines, std::string(contents.Base));
    // If the replay left this untouched, the -1 would become 0 below, which is no caret position,
    // so the comparison would fail.
    TTextPlace place{-1, 0};
    EXPECT_EQ(ReplayEdits(lines, contents.Edits, &place), contents.Edits.size());
    EXPECT_EQ(TextOf(lines), EditorText());
    EXPECT_EQ((TextPoint{int(place.Offset) + 1, place.Line + 1}), editor.CaretPos());
    journal->Remove();
  }
}

TEST_F(JournalTest, ADamagedJournalGivesBackEveryRecordBeforeTheDamage) {
  Open("begin\n  null;\nend;\n");
  // `texts[n]` is the text after n edits and `ends[n - 1]` the byte where the nth one ends, so
  // `texts` has one entry more than `ends`.
  std::vector<std::string> texts = {EditorText()};  // the text after each record
  std::vector<std::size_t> ends;
  for (const char* piece : {"x", "\n", "y", "\n", "-"}) {  // one command, one record
    Type(piece);
    ends.push_back(journal->Size());
    texts.push_back(EditorText());
  }
  const std::string bytes = JournalBytes();
  // Cut at every byte: the records complete before the cut, no more.
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    // Counts the edits that end at or before the cut. A cut exactly at `ends[1]` keeps two of them
    // and must give `texts[2]`; one byte less must give `texts[1]`.
    std::size_t complete = 0;
    while (complete < ends.size() && ends[complete] <= cut) ++complete;
    const std::string got = Replayed(bytes.substr(0, cut));
    // A cut inside the header or the base leaves no text to start from, and such cuts are passed
    // over.
    if (got != "<none>") {
      ASSERT_EQ(got, texts[complete]) << "cut at " << cut;
    }
  }
  // A flipped byte in a record: the records before it.
  for (std::size_t record = 1; record < ends.size(); ++record) {
    std::string damaged = bytes;
    // The third byte from the end lies inside the edit numbered `record`, counted from 0, so that
    // edit and all after it are lost. With `record` 2 the `y` is damaged and the text after two
    // edits comes back.
    damaged[ends[record] - 3] ^= 0x20;
    ASSERT_EQ(Replayed(damaged), texts[record]) << "record " << record;
  }
  // Two records exchanged: the ones before the first out of place.
  std::string swapped = bytes.substr(0, ends[1]);
  // The fourth edit now comes before the third. Both are whole in themselves, so what gives them
  // away is their place in the sequence.
  swapped += bytes.substr(ends[2], ends[3] - ends[2]);
  swapped += bytes.substr(ends[1], ends[2] - ends[1]);
  EXPECT_EQ(Replayed(swapped), texts[2]);
}

TEST_F(JournalTest, TheStartingTextIsFoundEvenWhenItsCopyWasNeverFinished) {
  const std::string file = dir.File("a.sql");
  WriteFileBytes(file, "select 1\nfrom dual;\n");
  Load(editor.Lines(), ReadFileBytes(file));
  path = file;
  journal = std::make_unique<TRecoveryJournal>(editor.Lines(), dir.Path(), path,
                                               IdentityOfFile(file), Crc32c(ReadFileBytes(file)));
  Type("-- ");
  std::string bytes = JournalBytes();
  const std::string text = EditorText();
  // Ends the journal without Remove, which lets go of its lock; the probe would otherwise report
  // it as live.
  journal.reset();
  // The base record's frame zeroed: as if killed while it was written.
  const std::size_t headerEnd = bytes.find("select 1") - kRecordFrame - kRecordPrefix;
  // The first "select 1" is the start of the base's text, and its frame and prefix lie just before
  // it. As many zeros go in as bytes come out, so the edit that follows keeps its offset.
  bytes.replace(headerEnd, kRecordFrame, std::string(kRecordFrame, '\0'));
  WriteFileBytes(JournalPathFor(dir.Path(), file), bytes);
  TJournalProbe probe = ProbeJournal(dir.Path(), file);
  EXPECT_EQ(probe.State, TJournalState::jsRecoverable);
  // With the base unreadable, the start has to come from the file, which still holds what the
  // journal began with; the edit then puts "-- " in front.
  EXPECT_EQ(probe.Text, text);
  // When the file changed meanwhile there is nothing to start from: the journal goes.
  WriteFileBytes(JournalPathFor(dir.Path(), file), bytes);
  WriteFileBytes(file, "something else\n");
  probe = ProbeJournal(dir.Path(), file);
  EXPECT_EQ(probe.State, TJournalState::jsNone);
  EXPECT_TRUE(ListFolder(dir.Path()).size() == 1);  // a.sql only
}

class ProbeTest : public JournalTest {};

TEST_F(ProbeTest, TheNextStartFindsWhatItShouldOffer) {
  const std::string file = dir.File("b.sql");
  WriteFileBytes(file, "old\n");
  // Reads the file anew at each call, so the text, the identity and the checksum given to the
  // journal belong together.
  auto startJournal = [&] {
    Load(editor.Lines(), ReadFileBytes(file));
    path = file;
    journal = std::make_unique<TRecoveryJournal>(editor.Lines(), dir.Path(), path,
                                                 IdentityOfFile(file), Crc32c(ReadFileBytes(file)));
  };
  // A live journal (this process holds its lock) is left alone.
  startJournal();
  Type("new ");
  TJournalProbe probe = ProbeJournal(dir.Path(), file);
  EXPECT_EQ(probe.State, TJournalState::jsLive);
  EXPECT_EQ(probe.Pid, std::uint64_t(::getpid()));
  EXPECT_NE(LiveJournalNotice(file, probe).find("is open in another Velmora (process "), std::string::npos);
  // Once its process is gone, it is offered back, the file untouched.
  journal->WaitForBase();
  journal.reset();
  probe = ProbeJournal(dir.Path(), file);
  ASSERT_EQ(probe.State, TJournalState::jsRecoverable);
  EXPECT_EQ(probe.Text, "new old\n");
  EXPECT_FALSE(probe.FileChanged);
  // rfind with position 0 can match at the start alone, so this checks how the question begins;
  // the 15 below is the length of its ending.
  EXPECT_EQ(RecoveryQuestion("b.sql", probe).rfind("Velmora found unsaved changes to b.sql from ", 0), 0u);
  const std::string question = RecoveryQuestion("b.sql", probe);
  EXPECT_EQ(question.substr(question.size() - 15), ". Recover them?");
  // A file touched but equal is no change; a new text is, and the question says so.
  ::utimensat(AT_FDCWD, file.c_str(), nullptr, 0);
  WriteFileBytes(file, "old\n");
  // The same journal is probed again and again here: a probe that offers a text leaves the journal
  // in place.
  EXPECT_FALSE(ProbeJournal(dir.Path(), file).FileChanged);
  WriteFileBytes(file, "sql*plus wrote this\n");
  probe = ProbeJournal(dir.Path(), file);
  EXPECT_TRUE(probe.FileChanged);
  EXPECT_EQ(probe.Text, "new old\n");
  EXPECT_NE(RecoveryQuestion("b.sql", probe).find("changed on disk"), std::string::npos);
  // A journal whose text the file already holds offers nothing and goes.
  WriteFileBytes(file, "new old\n");
  EXPECT_EQ(ProbeJournal(dir.Path(), file).State, TJournalState::jsNone);
  EXPECT_FALSE(std::filesystem::exists(JournalPathFor(dir.Path(), file)));
}

TEST_F(ProbeTest, AJournalOfTheFilesOwnTextOffersNothing) {
  // The file as a save writes the text, also without the break a save adds at the end.
  for (const char* onDisk : {"ab\r\ncd\r\n", "ab\r\ncd"}) {
    const std::string file = dir.File("d.sql");
    WriteFileBytes(file, "ab\r\nd\r\n");
    Load(editor.Lines(), ReadFileBytes(file));
    path = file;
    journal = std::make_unique<TRecoveryJournal>(editor.Lines(), dir.Path(), path,
                                                 IdentityOfFile(file), Crc32c(ReadFileBytes(file)));
    Run(ecDown);
    Type("c");
    journal->WaitForBase();
    journal.reset();
    // Written after the journal has ended, as if the save went through and the window died before
    // removing its journal. The file no longer matches what the journal started from, but its text
    // decides.
    WriteFileBytes(file, onDisk);
    EXPECT_EQ(ProbeJournal(dir.Path(), file).State, TJournalState::jsNone) << onDisk;
    EXPECT_FALSE(std::filesystem::exists(JournalPathFor(dir.Path(), file)));
  }
}

TEST_F(ProbeTest, ATextWithoutAFileIsOfferedBackToo) {
  path.clear();
  Open("");
  Type("draft\n");
  journal->WaitForBase();
  journal.reset();
  const TJournalProbe probe = ProbeJournal(dir.Path(), "");
  ASSERT_EQ(probe.State, TJournalState::jsRecoverable);
  // Typing the break leaves an empty second line, and the text is given with a break after that
  // line too, hence two at the end.
  EXPECT_EQ(probe.Text, "draft\n\n");
  EXPECT_NE(RecoveryQuestion("", probe).find("a text without a file"), std::string::npos);
}

TEST_F(ProbeTest, AnotherPathsJournalUnderTheSameNameIsLeftAlone) {
  const std::string file = dir.File("c.sql");
  WriteFileBytes(file, "c\n");
  path = dir.File("other.sql");
  Open("x\n");
  Type("y");
  journal->WaitForBase();
  const std::string bytes = ReadFileBytes(journal->JournalPath());
  journal.reset();
  ::unlink(JournalPathFor(dir.Path(), path).c_str());
  // The name is now that of c.sql while the header inside still names other.sql. The probe has to
  // go by the header and offer nothing, yet leave the file, unlike the journals above that go when
  // they have nothing to offer.
  WriteFileBytes(JournalPathFor(dir.Path(), file), bytes);
  EXPECT_EQ(ProbeJournal(dir.Path(), file).State, TJournalState::jsNone);
  EXPECT_TRUE(std::filesystem::exists(JournalPathFor(dir.Path(), file)));
}

}  // namespace
}  // namespace vel::test
