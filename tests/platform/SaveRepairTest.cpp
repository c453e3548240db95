// A save killed while it rewrote a file in place: the file is made whole again from what the
// save left (its marker and the backup of the old text), and nothing is left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Checksum.h"
#include "platform/SaveRepair.h"
#include "platform/StateFolder.h"
#include "platform/Stream.h"
#include "platform/TempDir.h"

namespace vel {
namespace {

using test::ListFolder;
using test::ReadFileBytes;
using test::TTempDir;
using test::WriteFileBytes;

// Several of the pieces whose sums a marker holds.
const std::string kOld = "select 1;\n" + std::string(200, 'o') + "\n-- the old text\n";
const std::string kNew = "select 2;\n" + std::string(300, 'n') + "\n-- the new text, longer\n";
// A rewrite stopped part-way: the start of the new text over the old.
const std::string kTorn = kNew.substr(0, 150) + kOld.substr(150);
// What other programs make of the file meanwhile: a text of its own (as SQL*Plus writes its
// buffer before an edit), and one of the old text's size whose start is no new text.
const std::string kOtherText = "select 42 from dual;\n";
const std::string kOtherSameSize = std::string(100, 'x') + kOld.substr(100);
const std::string kDamagedOld = kOld.substr(0, kOld.size() - 2) + "T\n";

std::string Restored(const std::string& file) {
  return "The last save of " + file + " was interrupted; its previous text was restored";
}
std::string NotRestored(const std::string& file) {
  return "The last save of " + file + " was interrupted; its previous text could not be restored";
}

// A marker's body with the check line that makes it whole.
std::string Sealed(const std::string& body) {
  char check[9];
  std::snprintf(check, sizeof check, "%08x", Crc32c(body));
  return body + "check " + check + "\n";
}

struct stat StatOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info;
}

// The marker of a save of kNew over kOld in the file at `path` as it is now.
TSaveMarker MarkerFor(const std::string& path, const std::string& backup) {
  return MakeSaveMarker(path, backup, kNew, kOld, StatOf(path));
}

void Save(const std::string& path, const std::string& bytes) {
  TSafeFileStream stream(path);
  stream.WriteBuffer(bytes.data(), bytes.size());
  stream.Commit();
}

// Each test has a state folder of its own, so that nothing touches the real one.
class SaveRepairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_STATE_HOME")) oldState_ = old;
    ::setenv("XDG_STATE_HOME", state_.Path().c_str(), 1);
  }
  void TearDown() override {
    if (oldState_.empty())
      ::unsetenv("XDG_STATE_HOME");
    else
      ::setenv("XDG_STATE_HOME", oldState_.c_str(), 1);
  }

  std::string Recovery() const { return state_.Path() + "/velmora/recovery"; }
  std::string MarkerOf(const std::string& path) const {
    return Recovery() + "/" + PathKey(AbsolutePath(path)) + ".save";
  }
  // Everything in the state folder but the (empty) recovery folder: backups, markers.
  std::vector<std::string> StateLeftovers() const {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(state_.Path()))
      if (!entry.is_directory()) left.push_back(entry.path().string());
    return left;
  }

  TTempDir dir_;
  TTempDir state_;
  std::string oldState_;
};

// --- the marker ---

TEST_F(SaveRepairTest, AMarkerReadsBackAndAnyDamageIsSeen) {
  TSaveMarker marker{"/home/u/odd name\nwith a line break.sql",
                     "/home/u/.odd.velmora-backup-Ab3dE9", 130, 0xdeadbeef, 7, 1, 0, 0, 0, {}};
  marker.device = 2049;
  marker.inode = 18446744073709551615u;
  marker.chunkSize = 64;
  marker.newChunkCrcs = {0x01234567, 0x89abcdef, 0};
  const std::string bytes = EncodeSaveMarker(marker);
  TSaveMarker read;
  ASSERT_EQ(DecodeSaveMarker(bytes, read), TSaveMarkerState::msValid);
  EXPECT_EQ(read, marker);
  // The sums must cover the new text exactly.
  TSaveMarker short_ = marker;
  short_.newChunkCrcs.pop_back();
  EXPECT_EQ(DecodeSaveMarker(EncodeSaveMarker(short_), read), TSaveMarkerState::msUnusable);
  // A marker of the first version, which knew neither the file nor the pieces, still counts.
  const std::string first = "velmora save marker 1\ntarget 8 /a/b.sql\n"
                            "backup 31 /a/.b.sql.velmora-backup-Ab3dE9\n"
                            "new 5 0000000a\nold 7 0000000b\n";
  ASSERT_EQ(DecodeSaveMarker(Sealed(first), read), TSaveMarkerState::msValid);
  EXPECT_EQ(read, (TSaveMarker{"/a/b.sql", "/a/.b.sql.velmora-backup-Ab3dE9", 5, 10, 7, 11, 0, 0, 0, {}}));
  for (std::size_t size = 0; size < bytes.size(); ++size)
    EXPECT_EQ(DecodeSaveMarker(bytes.substr(0, size), read), TSaveMarkerState::msDamaged) << size;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string flipped = bytes;
    flipped[at] ^= 0x01;
    EXPECT_EQ(DecodeSaveMarker(flipped, read), TSaveMarkerState::msDamaged) << at;
  }
  // Whole, but nothing this program may act on: another version, or a backup it did not make.
  EXPECT_EQ(DecodeSaveMarker(Sealed("velmora save marker 3\n"), read), TSaveMarkerState::msUnusable);
  TSaveMarker foreign = marker;
  foreign.backup = "/home/u/notes.txt";
  EXPECT_EQ(DecodeSaveMarker(EncodeSaveMarker(foreign), read), TSaveMarkerState::msUnusable);
}

// --- what a repair finds and does ---

enum class TMarker {
  kNone, kValid, kDamaged, kTorn, kNewerVersion, kOtherFile, kHeldBySave,
  kFileRenamedOver,  // valid, but the file it names was replaced by a rename since
  kFirstVersion,     // valid, of the first version, which knew neither the file nor the pieces
};

struct TRepairCase {
  const char* name;
  const char* file;    // the file's bytes; null when it is gone
  const char* backup;  // the backup's bytes; null when there is none
  TMarker marker;
  TSaveRepairOutcome outcome;
  const char* fileAfter;
  bool backupKept;  // where it was; a backup kept beside the journals is checked apart
  bool markerKept;
};

void PrintTo(const TRepairCase& c, std::ostream* os) { *os << c.name; }

class SaveRepairCaseTest : public SaveRepairTest,
                           public ::testing::WithParamInterface<TRepairCase> {};

TEST_P(SaveRepairCaseTest, MakesTheFileWholeOrLeavesEverything) {
  const TRepairCase& c = GetParam();
  const std::string path = dir_.File("a.sql");
  const std::string backup = dir_.File(".a.sql.velmora-backup-Ab3dE9");
  if (c.file) WriteFileBytes(path, c.file);
  if (c.backup) WriteFileBytes(backup, c.backup);
  TSaveMarker marker = MarkerFor(path, backup);
  if (c.marker == TMarker::kOtherFile) marker.target = dir_.File("b.sql");
  if (c.marker == TMarker::kFileRenamedOver) {
    WriteFileBytes(dir_.File("other"), c.file);
    ASSERT_EQ(::rename(dir_.File("other").c_str(), path.c_str()), 0);
  }
  if (c.marker == TMarker::kFirstVersion)
    marker = {path, backup, kNew.size(), Crc32c(kNew), kOld.size(), Crc32c(kOld), 0, 0, 0, {}};
  std::string bytes = EncodeSaveMarker(marker);
  if (c.marker == TMarker::kFirstVersion) {
    bytes.erase(bytes.find("file "));
    bytes.replace(bytes.find(" 2\n"), 3, " 1\n");
    bytes = Sealed(bytes);
  }
  if (c.marker == TMarker::kDamaged) bytes[30] ^= 0x20;
  if (c.marker == TMarker::kTorn) bytes.resize(bytes.size() / 2);
  if (c.marker == TMarker::kNewerVersion) {
    bytes.resize(bytes.size() - 15);  // the check line
    bytes.replace(bytes.find(" 2\n"), 3, " 3\n");
    bytes = Sealed(bytes);
  }
  ASSERT_TRUE(MakeFolders(Recovery()));
  if (c.marker != TMarker::kNone) WriteFileBytes(MarkerOf(path), bytes);
  // A save that is still running holds its marker locked.
  const int held = c.marker == TMarker::kHeldBySave ? ::open(MarkerOf(path).c_str(), O_RDONLY) : -1;
  if (held >= 0) {
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
  }

  const TSaveRepair result = RepairInterruptedSave(path);
  if (held >= 0) ::close(held);

  EXPECT_EQ(result.outcome, c.outcome);
  if (c.outcome == TSaveRepairOutcome::roRestored) {
    EXPECT_EQ(result.message, Restored(path));
  } else if (c.outcome == TSaveRepairOutcome::roFailed) {
    EXPECT_EQ(test::Headline(result.message), NotRestored(path));
    EXPECT_NE(result.message.find(backup), std::string::npos) << result.message;
  } else if (c.outcome == TSaveRepairOutcome::roKept) {
    // The old text waits beside the journals, where the message says.
    const std::string kept = Recovery() + "/.a.sql.velmora-backup-Ab3dE9";
    EXPECT_EQ(result.message, "The last save of " + path + " was interrupted, but " + path +
                                  (c.file ? " has changed" : " was deleted") +
                                  " since; its previous text is kept in " + kept);
    EXPECT_EQ(ReadFileBytes(kept), c.backup);
  } else {
    EXPECT_EQ(result.message, "");
  }
  if (c.fileAfter)
    EXPECT_EQ(ReadFileBytes(path), c.fileAfter);
  else
    EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::exists(backup), c.backupKept);
  if (c.backupKept) {
    EXPECT_EQ(ReadFileBytes(backup), c.backup);
  }
  EXPECT_EQ(std::filesystem::exists(MarkerOf(path)), c.markerKept);
}

using enum TSaveRepairOutcome;
const TRepairCase kRepairCases[] = {
    {"NoMarker", kTorn.c_str(), kOld.c_str(), TMarker::kNone, roNothing, kTorn.c_str(), true, false},
    {"FileIsTheNewText", kNew.c_str(), kOld.c_str(), TMarker::kValid, roBackupRemoved,
     kNew.c_str(), false, false},
    {"FileIsTheOldText", kOld.c_str(), kOld.c_str(), TMarker::kValid, roBackupRemoved,
     kOld.c_str(), false, false},
    // Killed before the backup had its name, or after it was removed.
    {"FileIsWholeWithoutBackup", kNew.c_str(), nullptr, TMarker::kValid, roBackupRemoved,
     kNew.c_str(), false, false},
    {"TornFileWithItsBackup", kTorn.c_str(), kOld.c_str(), TMarker::kValid, roRestored,
     kOld.c_str(), false, false},
    {"TornFileOfAFirstVersionMarker", kTorn.c_str(), kOld.c_str(), TMarker::kFirstVersion,
     roRestored, kOld.c_str(), false, false},
    // Another program wrote or replaced the file after the save was cut off: its text stays.
    {"FileChangedSince", kOtherText.c_str(), kOld.c_str(), TMarker::kValid, roKept,
     kOtherText.c_str(), false, false},
    {"FileChangedSinceByAFirstVersionSave", kOtherText.c_str(), kOld.c_str(),
     TMarker::kFirstVersion, roKept, kOtherText.c_str(), false, false},
    {"FileRewrittenToItsSizeSince", kOtherSameSize.c_str(), kOld.c_str(), TMarker::kValid,
     roKept, kOtherSameSize.c_str(), false, false},
    {"TornFileRenamedOverSince", kTorn.c_str(), kOld.c_str(), TMarker::kFileRenamedOver, roKept,
     kTorn.c_str(), false, false},
    {"TornFileWithoutBackup", kTorn.c_str(), nullptr, TMarker::kValid, roFailed, kTorn.c_str(),
     false, true},
    {"TornFileWithDamagedBackup", kTorn.c_str(), kDamagedOld.c_str(), TMarker::kValid,
     roFailed, kTorn.c_str(), true, true},
    {"FileDeletedSince", nullptr, kOld.c_str(), TMarker::kValid, roKept, nullptr, false, false},
    {"FileAndBackupGone", nullptr, nullptr, TMarker::kValid, roFailed, nullptr, false, true},
    {"DamagedMarker", kTorn.c_str(), kOld.c_str(), TMarker::kDamaged, roNothing, kTorn.c_str(),
     true, false},
    {"TornMarker", kTorn.c_str(), kOld.c_str(), TMarker::kTorn, roNothing, kTorn.c_str(), true,
     false},
    {"MarkerOfANewerVersion", kTorn.c_str(), kOld.c_str(), TMarker::kNewerVersion, roNothing,
     kTorn.c_str(), true, true},
    {"MarkerOfAnotherFile", kTorn.c_str(), kOld.c_str(), TMarker::kOtherFile, roNothing,
     kTorn.c_str(), true, true},
    {"MarkerOfARunningSave", kTorn.c_str(), kOld.c_str(), TMarker::kHeldBySave, roNothing,
     kTorn.c_str(), true, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, SaveRepairCaseTest, ::testing::ValuesIn(kRepairCases),
                         [](const auto& info) { return info.param.name; });

// A start on the file (which looks for a repair first) removes what a killed save left beside
// it and in the recovery folder, and nothing else: not a temporary a live save holds, not a
// backup a marker tells of, not a name that only looks alike.
TEST_F(SaveRepairTest, AStartRemovesTheLeftoversOfKilledSaves) {
  const std::string path = dir_.File("a.sql");
  WriteFileBytes(path, kOld);
  for (const char* name : {".a.sql.velmora-Ab3dE9", ".a.sql.velmora-live00",
                           ".a.sql.velmora-backup-Zz9yX8", ".a.sql.velmora-notes.txt",
                           ".b.sql.velmora-Ab3dE9"})
    WriteFileBytes(dir_.File(name), "text\n");
  ASSERT_TRUE(MakeFolders(Recovery()));
  WriteFileBytes(MarkerOf(path) + "-Qw3rT5", "half a marker");
  const int live = ::open(dir_.File(".a.sql.velmora-live00").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);

  EXPECT_EQ(RepairInterruptedSave(path).outcome, TSaveRepairOutcome::roNothing);
  ::close(live);
  EXPECT_EQ(ListFolder(dir_.Path()),
            (std::vector<std::string>{".a.sql.velmora-backup-Zz9yX8", ".a.sql.velmora-live00",
                                      ".a.sql.velmora-notes.txt", ".b.sql.velmora-Ab3dE9",
                                      "a.sql"}));
  EXPECT_EQ(StateLeftovers(), std::vector<std::string>{});
}

// --- with real saves ---

// The next save of a half-written file repairs it before anything else, and leaves neither
// the backup nor the marker behind; one it cannot repair it simply replaces, and its marker,
// which tells of nothing any more, goes too.
TEST_F(SaveRepairTest, TheNextSaveRepairsFirst) {
  const std::string path = dir_.File("a.sql");
  const std::string backup = dir_.File(".a.sql.velmora-backup-Ab3dE9");
  for (const bool withBackup : {true, false}) {
    SCOPED_TRACE(withBackup ? "with its backup" : "without a backup");
    WriteFileBytes(path, kTorn);
    if (withBackup) WriteFileBytes(backup, kOld);
    ASSERT_TRUE(MakeFolders(Recovery()));
    WriteFileBytes(MarkerOf(path), EncodeSaveMarker(MarkerFor(path, backup)));
    Save(path, "after\n");
    EXPECT_EQ(ReadFileBytes(path), "after\n");
    EXPECT_EQ(ListFolder(dir_.Path()), std::vector<std::string>{"a.sql"});
    EXPECT_EQ(StateLeftovers(), std::vector<std::string>{});
  }
}

// A child saves a hard-linked file of several megabytes, which is rewritten in place, and is
// killed at moments spread over the save: while the backup is made, and from the moment the
// file's first bytes change. The repair then leaves one whole text, old or new, and nothing
// else, neither beside the file nor in the state folder.
TEST_F(SaveRepairTest, AKillDuringAnInPlaceSaveIsRepaired) {
  const std::string oldText(std::size_t(4) << 20, 'o');
  const std::string newText(std::size_t(5) << 20, 'n');
  const std::string path = dir_.File("a.sql");
  WriteFileBytes(path, oldText);
  ASSERT_EQ(::link(path.c_str(), dir_.File("link.sql").c_str()), 0);
  struct TMoment {
    bool fromRewrite;  // counted from the first changed byte, else from the save's start
    int microseconds;
  };
  for (const TMoment moment : {TMoment{false, 0}, {false, 2000}, {false, 10000}, {true, 0},
                               {true, 200}, {true, 500}, {true, 1000}, {true, 2000},
                               {true, 4000}, {true, 8000}, {true, 20000}, {true, 60000}}) {
    SCOPED_TRACE(testing::Message() << (moment.fromRewrite ? "rewrite + " : "start + ")
                                    << moment.microseconds << " us");
    WriteFileBytes(path, oldText);
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::write(started[1], "", 1) != 1) ::_exit(1);
      try {
        Save(path, newText);
      } catch (...) {
      }
      for (;;) ::pause();
    }
    char byte = 0;
    ASSERT_EQ(::read(started[0], &byte, 1), 1);
    if (moment.fromRewrite) {
      const int fd = ::open(path.c_str(), O_RDONLY);
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (::pread(fd, &byte, 1, 0) == 1 && byte == 'o' &&
             std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::microseconds(20));
      ::close(fd);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(moment.microseconds));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(started[0]);
    ::close(started[1]);

    const TSaveRepair result = RepairInterruptedSave(path);
    const std::string now = ReadFileBytes(path);
    EXPECT_TRUE(now == oldText || now == newText) << "a file of " << now.size() << " bytes";
    EXPECT_NE(result.outcome, TSaveRepairOutcome::roFailed) << result.message;
    if (result.outcome == TSaveRepairOutcome::roRestored) {
      EXPECT_EQ(now, oldText);
    }
    EXPECT_EQ(ListFolder(dir_.Path()), (std::vector<std::string>{"a.sql", "link.sql"}));
    EXPECT_EQ(StateLeftovers(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace vel
