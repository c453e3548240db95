// Saves that are interrupted or cannot replace the file: nothing of the user's text is lost
// and nothing is left behind.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/SaveRepair.h"
#include "platform/Stream.h"
#include "platform/TempDir.h"

namespace vel {
namespace {

using test::Headline;
using test::ListFolder;
using test::MessageOf;
using test::ReadFileBytes;
using test::RunInChildProcess;
using test::TTempDir;
using test::WriteFileBytes;

void Save(const std::string& path, const std::string& bytes) {
  TSafeFileStream stream(path);
  stream.WriteBuffer(bytes.data(), bytes.size());
  stream.Commit();
}

// A text of `megabytes` whose every line says which text it is.
std::string Text(char mark, int megabytes) {
  const std::string line = std::string(79, mark) + "\n";
  std::string bytes;
  bytes.reserve(std::size_t(megabytes) << 20);
  while (bytes.size() < (std::size_t(megabytes) << 20)) bytes += line;
  return bytes;
}

TEST(SaveSafety, StaleTemporariesOfAKilledSaveAreRemovedByTheNextSave) {
  TTempDir dir;
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "old\n");
  WriteFileBytes(dir.File(".a.sql.velmora-Ab3dE9"), "half a save");
  WriteFileBytes(dir.File(".a.sql.velmora-backup-Ab3dE9"), "old\n");  // a backup stays
  WriteFileBytes(dir.File(".b.sql.velmora-Ab3dE9"), "another file's");
  // A save still running holds its temporary file locked: that one stays.
  WriteFileBytes(dir.File(".a.sql.velmora-Live01"), "being written");
  const int live = ::open(dir.File(".a.sql.velmora-Live01").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
  Save(path, "new\n");
  ::close(live);
  EXPECT_EQ(ReadFileBytes(path), "new\n");
  EXPECT_EQ(ListFolder(dir.Path()),
            (std::vector<std::string>{".a.sql.velmora-Live01", ".a.sql.velmora-backup-Ab3dE9",
                                      ".b.sql.velmora-Ab3dE9", "a.sql"}));
}

// The temporary file of a running save, still without a name, is already locked: once it is
// named for the rename, another save's sweep of stale temporaries leaves it alone.
TEST(SaveSafety, TheTemporaryFileOfARunningSaveIsLockedFromTheStart) {
  TTempDir dir;
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "old\n");
  TSafeFileStream stream(path);
  stream.WriteBuffer("new\n", 4);
  // The stream's file: the one of our descriptors that lives in the folder without a name.
  std::string temporary;
  DIR* fds = ::opendir("/proc/self/fd");
  ASSERT_NE(fds, nullptr);
  while (const dirent* entry = ::readdir(fds)) {
    const std::string link = "/proc/self/fd/" + std::string(entry->d_name);
    char target[4096];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, std::size_t(n)).starts_with(dir.Path() + "/#")) temporary = link;
  }
  ::closedir(fds);
  if (temporary.empty()) GTEST_SKIP() << "this file system makes no unnamed files";
  const int other = ::open(temporary.c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(other);
  stream.Commit();
  EXPECT_EQ(ReadFileBytes(path), "new\n");
}

// Extended attributes, the access list among them, go over to the new file.
TEST(SaveSafety, ExtendedAttributesAndTheAccessListAreKept) {
  TTempDir dir;
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "old\n");
  if (::setxattr(path.c_str(), "user.velmora.test", "kept", 4, 0) != 0)
    GTEST_SKIP() << "no user attributes on this file system";
  // user::rw- user:1234:r-- group::r-- mask::r-- other::r--
  const std::uint32_t acl[] = {2, 0x00060001, 0xFFFFFFFF, 0x00040002, 1234,
                               0x00040004, 0xFFFFFFFF, 0x00040010, 0xFFFFFFFF, 0x00040020, 0xFFFFFFFF};
  const bool withAcl =
      ::setxattr(path.c_str(), "system.posix_acl_access", acl, sizeof acl, 0) == 0;
  struct stat before {};
  ::stat(path.c_str(), &before);

  Save(path, "new\n");
  EXPECT_EQ(ReadFileBytes(path), "new\n");
  struct stat after {};
  ::stat(path.c_str(), &after);
  EXPECT_NE(after.st_ino, before.st_ino);  // replaced, not rewritten
  EXPECT_EQ(after.st_mode, before.st_mode);
  char value[16] = {};
  EXPECT_EQ(::getxattr(path.c_str(), "user.velmora.test", value, sizeof value), 4);
  EXPECT_EQ(std::string(value, 4), "kept");
  if (withAcl) {
    std::uint32_t copied[16] = {};
    ASSERT_EQ(::getxattr(path.c_str(), "system.posix_acl_access", copied, sizeof copied),
              ssize_t(sizeof acl));
    EXPECT_EQ(std::vector<std::uint32_t>(copied, copied + std::size(acl)),
              std::vector<std::uint32_t>(acl, acl + std::size(acl)));
  }
  EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"a.sql"});
}

// A hard-linked file is rewritten where it is. Its old bytes are copied aside first; when the
// disk (here the file-size limit) cannot take the new text, nothing changes at all.
TEST(SaveSafety, AnInPlaceRewriteThatCannotFitChangesNothing) {
  TTempDir dir;
  const std::string path = dir.File("a.sql");
  const std::string old = Text('o', 1).substr(0, 3000);
  WriteFileBytes(path, old);
  ASSERT_EQ(::link(path.c_str(), dir.File("b.sql").c_str()), 0);
  const std::string result = RunInChildProcess([&] {
    rlimit limit{8192, 8192};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    return MessageOf([&] { Save(dir.File("b.sql"), Text('n', 1)); });
  });
  EXPECT_EQ(Headline(result), "Stream write error");
  EXPECT_EQ(result.substr(result.find('\n') + 1), "File too large");
  EXPECT_EQ(ReadFileBytes(path), old);
  EXPECT_EQ(ListFolder(dir.Path()), (std::vector<std::string>{"a.sql", "b.sql"}));

  Save(dir.File("b.sql"), "new\n");
  EXPECT_EQ(ReadFileBytes(path), "new\n");  // both names, one file
  EXPECT_EQ(ListFolder(dir.Path()), (std::vector<std::string>{"a.sql", "b.sql"}));
}

// A real full disk: a small tmpfs in a mount namespace of a child's own (root only). A save
// that replaces the file and one that rewrites a hard-linked file in place both fail with the
// system's reason, and leave the old bytes and no other file behind.
TEST(SaveSafety, AFullDiskFailsTheSaveAndChangesNothing) {
  TTempDir dir;
  const std::string disk = dir.File("disk");
  ASSERT_EQ(::mkdir(disk.c_str(), 0700), 0);
  const std::string result = RunInChildProcess([&]() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=128k") != 0)
      return "no mount";
    const std::string path = disk + "/a.sql";
    const std::string old = Text('o', 1).substr(0, 30000);
    WriteFileBytes(path, old);
    // The rest of the disk is taken.
    const int fd = ::open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
    std::string out;
    for (const char* name : {"a.sql", "b.sql"}) {
      if (std::string(name) == "b.sql") ::link(path.c_str(), (disk + "/b.sql").c_str());
      out += MessageOf([&] { Save(disk + "/" + name, Text('n', 1).substr(0, 30000)); });
      out += ReadFileBytes(path) == old ? " | kept |" : " | changed |";
      for (const std::string& file : ListFolder(disk)) out += " " + file;
      out += "\n";
    }
    return out;
  });
  if (result == "no mount") GTEST_SKIP() << "no mount namespace for a small disk here";
  EXPECT_EQ(result,
            "Stream write error\nNo space left on device | kept | a.sql filler\n"
            "Stream write error\nNo space left on device | kept | a.sql b.sql filler\n");
}

// A child saves a large text over and over; it is killed at several moments. Each time the
// file holds one complete text, old or new, and no temporary file is left once the next save
// has run. Rewritten in place (a hard link), a kill may leave the backup of the old text
// beside it, complete.
TEST(SaveSafety, AKillAtAnyMomentLeavesACompleteFile) {
  const std::string oldText = Text('o', 24);
  const std::string newText = Text('n', 24);
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "replaced");
    for (const int delayMs : {0, 2, 5, 10, 20, 40, 80}) {
      SCOPED_TRACE(delayMs);
      TTempDir dir;
      const std::string path = dir.File("a.sql");
      WriteFileBytes(path, oldText);
      if (inPlace) {
        ASSERT_EQ(::link(path.c_str(), dir.File("link.sql").c_str()), 0);
      }
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        for (;;) {
          try {
            Save(path, newText);
          } catch (...) {
          }
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      ::kill(child, SIGKILL);
      int status = 0;
      ::waitpid(child, &status, 0);

      // A rewrite in place that was cut short is repaired at the next start.
      RepairInterruptedSave(path);
      const std::string now = ReadFileBytes(path);
      EXPECT_TRUE(now == oldText || now == newText) << "a file of " << now.size() << " bytes";
      // The next save leaves only the file (and the link): no backup stays behind.
      Save(path, "after\n");
      EXPECT_EQ(ReadFileBytes(path), "after\n");
      for (const std::string& name : ListFolder(dir.Path()))
        EXPECT_TRUE(name == "a.sql" || name == "link.sql") << "left behind: " << name;
    }
  }
}

}  // namespace
}  // namespace vel
