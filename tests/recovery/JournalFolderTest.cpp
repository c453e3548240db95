// The recovery folder as a whole: whatever sits at a name the journals use (a FIFO, a folder, a
// link, another user's file) is never read, waited on or removed; leftovers of killed windows
// and old journals of files that are gone are removed; the list names each journal left.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "editor/VelEditKeyCmds.h"
#include "platform/Checksum.h"
#include "platform/FileOps.h"
#include "platform/StateFolder.h"
#include "platform/Stream.h"
#include "platform/TempDir.h"
#include "recovery/JournalFolder.h"
#include "recovery/JournalFormat.h"
#include "recovery/Recovery.h"
#include "recovery/RecoveryJournal.h"

namespace vel::test {
namespace {

// A journal of `path` whose text is `text`, as a killed window leaves it.
std::string JournalOf(const std::string& path, const std::string& text) {
  // The header and the base take sequence numbers 0 and 1 and no edit follows, so the text a probe
  // gets back from these bytes is `text` itself.
  TJournalHeader header;
  header.Path = path;
  header.BaseSize = text.size();
  std::string bytes(kJournalMagic);
  AppendRecord(bytes, 0, jrHeader, EncodeHeader(header));
  AppendRecord(bytes, 1, jrBase, text);
  return bytes;
}

// Moves access and modification time back together: 31 days is 2,678,400 seconds before now.
// AT_SYMLINK_NOFOLLOW dates a link itself and not what it points to. Bytes have to be written
// before this call, since a later write would make the file new again.
void SetAge(const std::string& path, int days) {
  const timespec when = {std::time(nullptr) - days * 24 * 60 * 60, 0};
  const timespec times[2] = {when, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

void Load(TVelEditStringList& lines, const std::string& bytes) {
  TViewStream in(bytes);
  lines.LoadFromStream(in);
}

// lstat does not follow links, so a link counts as there even if its target is gone. When lstat
// fails for whatever reason, the answer is false.
bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// `dir` is the recovery folder and `files` holds the edited texts, so what is listed in `dir`
// comes from journals or was planted there. `files` has to be declared before `file`, whose
// initializer uses it.
class JournalFolderTest : public EditorFixture {
 protected:
  std::string Key() const { return PathKey(file); }
  std::string InFolder(const std::string& name) const { return dir.Path() + "/" + name; }

  TTempDir dir;
  TTempDir files;
  std::string file = files.File("a.sql");
};

TEST_F(JournalFolderTest, JournalNamesAreTheKeysWindowsOnly) {
  const std::string key = "0123456789abcdef";
  for (const char* name : {"0123456789abcdef.journal", "0123456789abcdef-42.journal",
                           "0123456789abcdef-42_3.journal"})
    EXPECT_TRUE(IsJournalName(name, key)) << name;
  // Refused are: something after `.journal`, a dash with no digits or with a letter among them, a
  // key of 15 digits, one in capitals, and another file's key.
  for (const char* name : {"0123456789abcdef.journal.new", "0123456789abcdef-.journal",
                           "0123456789abcdef-4x.journal", "0123456789abcde.journal",
                           "0123456789ABCDEF.journal", "0123456789abcdef-42.journal.new-AbCdEf",
                           "fedcba9876543210-1.journal"})
    EXPECT_FALSE(IsJournalName(name, key)) << name;
  // Without a key the form alone decides: the name refused just above for belonging to another key
  // passes here.
  EXPECT_TRUE(IsJournalName("fedcba9876543210-1.journal"));
}

// Whatever is at each name the folder uses, the start goes on at once, reads nothing of it and
// leaves it; the window keeps its journal under a name of its own.
TEST_F(JournalFolderTest, NothingAtAJournalsNameHangsIsReadOrRemoved) {
  WriteFileBytes(file, "old\n");
  const std::string planted = files.File("planted");
  // This text differs from the "old\n" on disk, so a probe that followed the link would have
  // something to offer and the empty probe expected below would fail.
  WriteFileBytes(planted, JournalOf(file, "someone else's text\n"));
  const std::vector<std::string> names = {
      Key() + "-" + std::to_string(::getpid()) + ".journal",  // this window's own first name
      Key() + ".journal", Key() + ".journal.new", Key() + ".journal.new-AbCdEf"};
  struct Kind {
    const char* name;
    std::function<void(const std::string&)> make;
    bool asRoot;
  };
  const std::vector<Kind> kinds = {
      {"a FIFO", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, false},
      {"a folder", [](const std::string& at) { ASSERT_EQ(::mkdir(at.c_str(), 0700), 0); }, false},
      {"a link to a journal",
       [&](const std::string& at) { ASSERT_EQ(::symlink(planted.c_str(), at.c_str()), 0); }, false},
      {"another user's journal",
       [&](const std::string& at) {
         WriteFileBytes(at, JournalOf(file, "someone else's text\n"));
         ASSERT_EQ(::chown(at.c_str(), 65534, 65534), 0);
         SetAge(at, 40);
       },
       true},
  };
  for (const Kind& kind : kinds) {
    if (kind.asRoot && ::geteuid() != 0) continue;  // only root can give a file away
    for (const std::string& name : names) {
      SCOPED_TRACE(std::string(kind.name) + " at " + name);
      const std::string at = InFolder(name);
      kind.make(at);
      // The clean-up, the probe and the list each meet the planted entry before the window does.
      // Opening a FIFO to read blocks while it has no writer, unless O_NONBLOCK is given, so a
      // pass that did that would show as a test that does not end.
      CleanRecoveryFolder(dir.Path(), file, std::time(nullptr));
      EXPECT_TRUE(ProbeJournals(dir.Path(), file).empty());
      EXPECT_TRUE(ListJournals(dir.Path()).empty());
      {
        // The last round left its typing in the editor, so the text is loaded again to match both
        // the file and the checksum given to the journal. The block ends the journal before the
        // planted entry is taken away.
        Load(editor.Lines(), "old\n");
        TRecoveryJournal journal(editor.Lines(), dir.Path(), file, IdentityOfFile(file),
                                 Crc32c("old\n"));
        editor.ProcessCommand(ecChar, 'x', nullptr);
        ASSERT_TRUE(journal.Active()) << journal.Problem();
        EXPECT_NE(journal.JournalPath(), at);
        journal.Remove();
      }
      EXPECT_TRUE(Exists(at));
      EXPECT_EQ(ReadFileBytes(planted), JournalOf(file, "someone else's text\n"));
      // remove_all takes a FIFO, a folder and a link alike, and for a link it removes the link and
      // not `planted`, which the next names still need.
      std::filesystem::remove_all(at);
    }
  }
}

TEST_F(JournalFolderTest, SomethingPutAtTheJournalsNameWhileItRunsIsLeftAlone) {
  WriteFileBytes(file, "old\n");
  Load(editor.Lines(), "old\n");
  TRecoveryJournal journal(editor.Lines(), dir.Path(), file, IdentityOfFile(file),
                           Crc32c("old\n"));
  editor.ProcessCommand(ecChar, 'x', nullptr);
  // Waiting for the base first keeps the writing of the starting text from overlapping with the
  // unlink below.
  journal.WaitForBase();
  const std::string name = journal.JournalPath();
  ASSERT_EQ(::unlink(name.c_str()), 0);
  ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
  editor.ProcessCommand(ecChar, 'y', nullptr);
  // The new journal is checked after both an edit and a Tick, so the test does not settle which of
  // the two notices the loss.
  journal.Tick();
  // Its own was taken away: written anew under another name, and a kill now loses nothing.
  ASSERT_TRUE(journal.Active());
  EXPECT_NE(journal.JournalPath(), name);
  const TJournalProbe probe = ProbeJournalAt(journal.JournalPath(), file);
  // A flock lock belongs to the open file, not to the process, so a probe in this same process
  // still finds the journal locked and reports it live.
  EXPECT_EQ(probe.State, TJournalState::jsLive);
  journal.Remove();  // its own name goes; the FIFO stays
  EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{NameOf(name)});
  struct stat info {};
  ASSERT_EQ(::lstat(name.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(JournalFolderTest, AJournalDeletedWhileItRunsIsWrittenAnewWithTheWholeText) {
  WriteFileBytes(file, "old\n");
  std::string text;
  {
    Load(editor.Lines(), "old\n");
    TRecoveryJournal journal(editor.Lines(), dir.Path(), file, IdentityOfFile(file),
                             Crc32c("old\n"));
    editor.ProcessCommand(ecChar, 'x', nullptr);
    journal.WaitForBase();
    ASSERT_EQ(::unlink(journal.JournalPath().c_str()), 0);
    editor.ProcessCommand(ecChar, 'y', nullptr);
    journal.Tick();
    editor.ProcessCommand(ecChar, 'z', nullptr);
    // `x` was typed before the unlink, `y` after it and `z` after the Tick, so "xyzold\n" comes
    // back only if the new journal covers all three stretches. The text is taken here, while the
    // journal still runs; the block's end then closes it without Remove, which leaves its file for
    // the probe.
    text = editor.Lines().SavedText();
  }  // killed
  const TJournalProbe probe = ProbeJournal(dir.Path(), file);
  ASSERT_EQ(probe.State, TJournalState::jsRecoverable);
  EXPECT_EQ(probe.Text, text);
}

TEST_F(JournalFolderTest, LeftoversOfKilledWindowsAndOldJournalsOfGoneFilesAreRemoved) {
  WriteFileBytes(file, "old\n");
  const std::string gone = files.File("gone.sql");
  const std::string otherKey = PathKey(gone);
  struct Entry {
    std::string name;
    std::string bytes;
    int days;
    bool locked;
    bool stays;
  };
  // The 29 and 31 day entries differ in age alone and lie on either side of the limit. Age does
  // not count while the file exists, as the 400 day entry shows, and a lock keeps a journal that
  // is old enough to go. A text without a file and a journal too damaged to name one go by age as
  // well.
  const std::vector<Entry> entries = {
      {Key() + ".journal.new-AbCdEf", "", 0, false, false},       // a killed write's temporary
      {Key() + ".journal.new-Locked", "", 0, true, true},         // one being written
      {Key() + ".journal.new", "", 0, false, false},              // the old fixed name
      {otherKey + ".journal.new-AbCdEf", "", 0, false, true},     // another text's: its start's
      {otherKey + "-7.journal", JournalOf(gone, "a\n"), 31, false, false},
      {otherKey + "-8.journal", JournalOf(gone, "a\n"), 29, false, true},
      {otherKey + "-9.journal", JournalOf(gone, "a\n"), 31, true, true},  // a live window's
      {Key() + "-7.journal", JournalOf(file, "b\n"), 400, false, true},   // its file is there
      {PathKey("") + "-7.journal", JournalOf("", "c\n"), 31, false, false},
      {otherKey + "-6.journal", "damaged", 31, false, false},
  };
  std::vector<int> locks;
  for (const Entry& entry : entries) {
    WriteFileBytes(InFolder(entry.name), entry.bytes);
    SetAge(InFolder(entry.name), entry.days);
    if (entry.locked) {
      // The descriptors are collected and closed after the checks, because closing one would drop
      // its lock and the clean-up would then see a leftover.
      locks.push_back(::open(InFolder(entry.name).c_str(), O_RDONLY | O_CLOEXEC));
      ASSERT_EQ(::flock(locks.back(), LOCK_EX), 0);
    }
  }
  CleanRecoveryFolder(dir.Path(), file, std::time(nullptr));
  for (const Entry& entry : entries) EXPECT_EQ(Exists(InFolder(entry.name)), entry.stays) << entry.name;
  for (int fd : locks) ::close(fd);
}

TEST_F(JournalFolderTest, TheListNamesEachJournalLeftNewestFirst) {
  WriteFileBytes(file, "old\n");
  // The line break in this name has to come out as `?` in the list, or the one journal would take
  // up two lines.
  const std::string gone = files.File("gone\nname.sql");
  WriteFileBytes(InFolder(Key() + "-1.journal"), JournalOf(file, "b\n"));
  SetAge(InFolder(Key() + "-1.journal"), 2);
  // The size listed is the journal's and not the text's: 3000 bytes of text with the header and
  // the framing come to the 3.1 KB looked for below. The ages of 2 days, 1 day and none run
  // against the order expected, newest first.
  WriteFileBytes(InFolder(PathKey(gone) + "-2.journal"), JournalOf(gone, std::string(3000, 'g')));
  SetAge(InFolder(PathKey(gone) + "-2.journal"), 1);
  WriteFileBytes(InFolder(PathKey("") + "-3.journal"), JournalOf("", "draft\n"));
  WriteFileBytes(InFolder(Key() + "-4.journal"), "no header");
  // With this locked journal and the headerless one above, five files lie in the folder and three
  // are to be listed.
  const int live = ::open(InFolder(Key() + "-5.journal").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(::write(live, JournalOf(file, "d\n").data(), 10), 10);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);

  const std::vector<TJournalEntry> journals = ListJournals(dir.Path());
  ASSERT_EQ(journals.size(), 3u);
  EXPECT_EQ(journals[0].FilePath, "");
  EXPECT_EQ(journals[1].FilePath, gone);
  EXPECT_FALSE(journals[1].FileExists);
  EXPECT_EQ(journals[2].FilePath, file);
  EXPECT_TRUE(journals[2].FileExists);
  EXPECT_EQ(journals[2].JournalPath, InFolder(Key() + "-1.journal"));
  const std::string list = FormatJournalList(journals);
  std::vector<std::string> lines;
  // Each line, the last included, has to end in a line break, as `at` moves on to one past the
  // break found.
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = list.find('\n', at);
    lines.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].starts_with("1  ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with("(a text without a file)")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("2  ")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with(files.File("gone?name.sql") + "  (the file is gone)")) << lines[1];
  EXPECT_NE(lines[1].find("  3.1 KB  "), std::string::npos) << lines[1];
  EXPECT_TRUE(lines[2].ends_with("  " + file)) << lines[2];
  ::close(live);
}

}  // namespace
}  // namespace vel::test
