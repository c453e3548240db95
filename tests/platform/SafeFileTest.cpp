// Saving through TSafeFileStream: a failure leaves the folder exactly as it was; a success
// replaces the bytes and keeps what the file was (mode, owner, links).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "platform/Strings.h"
#include "platform/TempDir.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using test::ListFolder;
using test::Headline;
using test::HeadlineOf;
using test::MessageOf;
using test::ReadFileBytes;
using test::RunInChildProcess;
using test::TTempDir;
using test::WriteFileBytes;

// Saves real files in temporary folders and compares the folder before and after, using snapshots
// that map names to mode and bytes, link target or folder mark. Two parameterized suites run
// tables of cases: a case prepares the folder, names the path to save and picks a runner, which
// works in this process, in a child under a small file-size limit, or in a child that has given up
// root. A save hands back its error as text, empty on success, so that the result can also come
// from a child. The remaining tests work on an open stream to check what holds before, during and
// after Commit.
constexpr uid_t kNobody = 65534;
// Far below the 64 KiB of NewContent, so a save under this limit gets its first bytes written and
// then fails.
constexpr rlim_t kFileSizeLimit = 4096;

// Longer than the file-size limit the failing saves run under.
std::string NewContent() {
  std::string bytes(64 * 1024, '\0');
  // The line is 21 bytes long with its CR LF, so the index runs from 0 to 20 and does not reach
  // the terminator. 65536 is 3120 lines and 16 bytes more, so the text ends inside a line, at
  // "du".
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = "select 1 from dual;\r\n"[i % 21];
  return bytes;
}

mode_t CurrentUmask() {
  // The mask can be read only by setting a new one, so it is set to 0 and put back at once.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

std::string FileEntry(mode_t mode, const std::string& bytes) {
  char octal[8];
  // The mask 07777 drops the file type and keeps the permission, setuid, setgid and sticky bits:
  // 0100644 becomes "0644". This lets callers pass a whole st_mode or just the permissions.
  std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode & 07777));
  return std::string("file ") + octal + " " + bytes;
}

// Everything in a folder, sub-folders included: a file's mode and bytes, a link's target, or
// a mark for a folder. Two equal snapshots mean nothing was lost or left behind, no byte or
// mode changed, and no link became a file.
void AddToSnapshot(const std::string& folder, const std::string& prefix,
                   std::map<std::string, std::string>& result) {
  for (const std::string& name : ListFolder(folder)) {
    std::string path = folder + "/" + name;
    // Filled by lstat, which describes a link itself. With stat a link would look like its target,
    // and a save that turned the link into a file would go unnoticed.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    if (S_ISLNK(info.st_mode)) {
      result[prefix + name] = "link to " + fs::read_symlink(path).string();
    } else if (S_ISDIR(info.st_mode)) {
      result[prefix + name] = "folder";
      // Names below a sub-folder carry its path, such as "sub/target.sql". That keeps equal names
      // in different folders apart and matches the names the save cases list.
      AddToSnapshot(path, prefix + name + "/", result);
    } else {
      result[prefix + name] = FileEntry(info.st_mode, ReadFileBytes(path));
    }
  }
}

std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> result;
  AddToSnapshot(folder, "", result);
  return result;
}


// Opening, writing and committing all run inside MessageOf, so an error comes back as text and ""
// stands for success. The stream is local to the lambda and is destroyed before the caller looks
// at the folder.
std::string SaveBytes(const std::string& path, const std::string& bytes) {
  return MessageOf([&] {
    TSafeFileStream stream(path);
    stream.WriteBuffer(bytes.data(), bytes.size());
    stream.Commit();
  });
}

enum class TRunner {
  kHere,
  kFileSizeLimit,  // in a child whose writes stop at kFileSizeLimit bytes
  kUnprivileged,   // in a child running as nobody (needs root)
};

// A lowered limit or a changed user would stay in force for the tests that follow, so both are set
// up in a child process that ends with the save.
std::string SaveWith(TRunner runner, const std::string& path, const std::string& bytes) {
  switch (runner) {
    case TRunner::kHere:
      return SaveBytes(path, bytes);
    case TRunner::kFileSizeLimit:
      return RunInChildProcess([&] {
        struct rlimit limit {
          kFileSizeLimit, kFileSizeLimit
        };
        // A setup failure returns a text that is neither empty nor one of the expected headlines,
        // so the test fails instead of passing without the limit.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("<setrlimit failed>");
        return SaveBytes(path, bytes);
      });
    case TRunner::kUnprivileged:
      return RunInChildProcess([&] {
        // The order matters: dropping the groups and changing the group need root, which is gone
        // once setuid has succeeded.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
          return std::string("<cannot become nobody>");
        return SaveBytes(path, bytes);
      });
  }
  return "<unknown runner>";
}

void MakeFile(const TTempDir& dir, const std::string& name, const std::string& bytes, mode_t mode) {
  // The mode is set after writing because chmod, unlike creation, ignores the umask; the file gets
  // exactly the bits the case asks for.
  WriteFileBytes(dir.File(name), bytes);
  ::chmod(dir.File(name).c_str(), mode);
}

// The target is stored as given and need not exist. A relative one counts from the link's own
// folder, so a link named as its own target makes a loop, and one to a missing name dangles.
void MakeLink(const TTempDir& dir, const std::string& name, const std::string& target) {
  ::symlink(target.c_str(), dir.File(name).c_str());
}

// --- failures ---

struct TFailureCase {
  std::string name;
  // A plain function pointer, so the lambdas in the table cannot capture anything and get the
  // folder as their argument.
  void (*prepare)(const TTempDir&);
  std::string saveAs;  // inside the folder
  TRunner runner;
  bool cannotCreate;  // "Cannot create file <path>"; otherwise "Stream write error"
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name instead of the raw
// bytes of the struct.
void PrintTo(const TFailureCase& c, std::ostream* os) { *os << c.name; }

class SafeFileFailureTest : public ::testing::TestWithParam<TFailureCase> {
 protected:
  TTempDir dir_;
};

TEST_P(SafeFileFailureTest, LeavesTheFolderAsItWas) {
  const TFailureCase& c = GetParam();
  if (c.runner == TRunner::kUnprivileged && ::geteuid() != 0)
    GTEST_SKIP() << "switching to another user needs root";
  c.prepare(dir_);
  // Taken after the preparation, so that only what the save does can make a difference.
  auto before = Snapshot(dir_.Path());
  std::string path = dir_.File(c.saveAs);

  std::string message = SaveWith(c.runner, path, NewContent());

  EXPECT_EQ(Headline(message), c.cannotCreate ? "Cannot create file " + path : "Stream write error");
  // The wording of the reason is left open here; it only has to follow on a line of its own.
  EXPECT_NE(message.find('\n'), std::string::npos) << "no reason below: " << message;
  EXPECT_EQ(Snapshot(dir_.Path()), before);
}

const TFailureCase kFailureCases[] = {
    {"MissingFolder", [](const TTempDir& d) { MakeFile(d, "a.sql", "old", 0644); }, "missing/a.sql",
     TRunner::kHere, true},
    {"FolderIsARegularFile", [](const TTempDir& d) { MakeFile(d, "plain", "old", 0644); },
     "plain/a.sql", TRunner::kHere, true},
    {"PathIsAFolder", [](const TTempDir& d) { ::mkdir(d.File("sub").c_str(), 0755); }, "sub",
     TRunner::kHere, true},
    {"LinkLoop", [](const TTempDir& d) { MakeLink(d, "a.sql", "a.sql"); }, "a.sql", TRunner::kHere,
     true},
    {"EmptyName", [](const TTempDir&) {}, "", TRunner::kHere, true},
    {"WriteFailsPartWay", [](const TTempDir& d) { MakeFile(d, "a.sql", "old content\r\n", 0640); },
     "a.sql", TRunner::kFileSizeLimit, false},
    {"WriteFailsPartWayForANewFile", [](const TTempDir&) {}, "new.sql", TRunner::kFileSizeLimit,
     false},
    {"WriteFailsPartWayThroughALink",
     [](const TTempDir& d) {
       MakeFile(d, "target.sql", "old content", 0600);
       // Both names have to survive the failure: the target with its bytes and mode 0600, and
       // a.sql still as a link.
       MakeLink(d, "a.sql", "target.sql");
     },
     "a.sql", TRunner::kFileSizeLimit, false},
    // Permission bits stop only an unprivileged user.
    {"FileNotWritableInWritableFolder",
     [](const TTempDir& d) {
       ::chmod(d.Path().c_str(), 0777);
       // The file belongs to root and 0644 keeps others from writing it, while 0777 on the folder
       // would let a rename replace it. The save must go by the file's own bits and refuse.
       MakeFile(d, "a.sql", "old", 0644);
     },
     "a.sql", TRunner::kUnprivileged, true},
    {"NewFileInReadOnlyFolder", [](const TTempDir& d) { ::chmod(d.Path().c_str(), 0755); },
     "new.sql", TRunner::kUnprivileged, true},
};

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SafeFileFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return info.param.name; });

// --- successful saves ---

enum class TPlacement { kReplaced, kInPlace, kCreated };

struct TSaveCase {
  std::string name;
  void (*prepare)(const TTempDir&);
  std::string saveAs;
  // The first name is also the file whose owner and inode are checked. For a save through a link
  // it is therefore the target, not the link.
  std::vector<std::string> updated;  // the names that show the new bytes afterwards
  // kReplaced expects another inode afterwards, kInPlace the same one, and kCreated no file
  // beforehand.
  TPlacement placement;
  TRunner runner;
};

void PrintTo(const TSaveCase& c, std::ostream* os) { *os << c.name; }

class SafeFileSaveTest : public ::testing::TestWithParam<TSaveCase> {
 protected:
  TTempDir dir_;
};

TEST_P(SafeFileSaveTest, ReplacesTheBytesAndKeepsTheFile) {
  const TSaveCase& c = GetParam();
  // OwnerKept saves in this process, but its preparation gives the file to another user, which
  // needs root as well. It is recognised by its name, so renaming the case means changing this
  // line too.
  bool needsRoot = c.runner == TRunner::kUnprivileged || c.name == "OwnerKept";
  if (needsRoot && ::geteuid() != 0) GTEST_SKIP() << "changing owners needs root";
  c.prepare(dir_);
  // Starts as the folder before the save, and only the names in `updated` get new entries.
  // Whatever else differs afterwards, a left-over temporary file for example, fails the
  // comparison.
  auto expected = Snapshot(dir_.Path());
  std::string target = dir_.File(c.updated.front());
  struct stat before {};
  bool existed = ::stat(target.c_str(), &before) == 0;
  // Checks the table itself: the preparation must have made a file exactly when the case does not
  // expect a new one. stat follows links, but for DanglingLink the name looked up is the missing
  // target.
  ASSERT_EQ(existed, c.placement != TPlacement::kCreated);
  // An existing file keeps its mode. A new one gets what a plain create would give: with a umask
  // of 022, 0666 becomes 0644.
  mode_t mode = existed ? before.st_mode : 0666 & ~CurrentUmask();
  std::string bytes = NewContent();
  for (const std::string& name : c.updated) expected[name] = FileEntry(mode, bytes);

  ASSERT_EQ(SaveWith(c.runner, dir_.File(c.saveAs), bytes), "");

  EXPECT_EQ(Snapshot(dir_.Path()), expected);
  struct stat after {};
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  if (existed) {
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    // A rename brings in another inode and rewriting keeps the old one. Comparing the two truth
    // values checks both directions, so a kReplaced case fails if the file was rewritten in place.
    EXPECT_EQ(after.st_ino == before.st_ino, c.placement == TPlacement::kInPlace);
  }
}

// Replacement is expected where a new file can take over what the old one had. In-place writing is
// expected where it cannot: with a second hard link, in a folder that takes no new files, or for
// an owner the user cannot pass on. LongName uses 250 characters, just under the usual limit of
// 255, so a temporary name made by adding a longer suffix would not fit.
const TSaveCase kSaveCases[] = {
    {"PlainFile",
     [](const TTempDir& d) { MakeFile(d, "a.sql", "old", 0644); },
     "a.sql",
     {"a.sql"},
     TPlacement::kReplaced,
     TRunner::kHere},
    {"PrivateFile",
     [](const TTempDir& d) { MakeFile(d, "a.sql", "old", 0600); },
     "a.sql",
     {"a.sql"},
     TPlacement::kReplaced,
     TRunner::kHere},
    {"ExecutableFile",
     [](const TTempDir& d) { MakeFile(d, "a.sh", "old", 0750); },
     "a.sh",
     {"a.sh"},
     TPlacement::kReplaced,
     TRunner::kHere},
    {"NewFile",
     [](const TTempDir&) {},
     "new.sql",
     {"new.sql"},
     TPlacement::kCreated,
     TRunner::kHere},
    {"LongName",
     [](const TTempDir& d) { MakeFile(d, std::string(250, 'n'), "old", 0644); },
     std::string(250, 'n'),
     {std::string(250, 'n')},
     TPlacement::kReplaced,
     TRunner::kHere},
    {"RelativeLink",
     [](const TTempDir& d) {
       MakeFile(d, "target.sql", "old", 0640);
       MakeLink(d, "a.sql", "target.sql");
     },
     "a.sql",
     {"target.sql"},
     TPlacement::kReplaced,
     TRunner::kHere},
    {"AbsoluteLink",
     [](const TTempDir& d) {
       MakeFile(d, "target.sql", "old", 0644);
       // The link holds the full path, which must be used as it is and not joined to the link's
       // folder.
       MakeLink(d, "a.sql", d.File("target.sql"));
     },
     "a.sql",
     {"target.sql"},
     TPlacement::kReplaced,
     TRunner::kHere},
    {"LinkChainIntoASubfolder",
     [](const TTempDir& d) {
       ::mkdir(d.File("sub").c_str(), 0755);
       MakeFile(d, "sub/target.sql", "old", 0644);
       // Counts from sub, where this link lies: a.sql leads to sub/link and that to
       // sub/target.sql. Resolved against the top folder, it would create a stray target.sql
       // there, which the snapshot would show.
       MakeLink(d, "sub/link", "target.sql");
       MakeLink(d, "a.sql", "sub/link");
     },
     "a.sql",
     {"sub/target.sql"},
     TPlacement::kReplaced,
     TRunner::kHere},
    {"DanglingLink",
     [](const TTempDir& d) { MakeLink(d, "a.sql", "new.sql"); },
     "a.sql",
     {"new.sql"},
     TPlacement::kCreated,
     TRunner::kHere},
    {"HardLinks",
     [](const TTempDir& d) {
       // The file gets a second name, b.sql. A rename over a.sql would leave b.sql with the old
       // bytes, so both names show the new text only if the file itself is rewritten.
       MakeFile(d, "a.sql", "old", 0644);
       ::link(d.File("a.sql").c_str(), d.File("b.sql").c_str());
     },
     "a.sql",
     {"a.sql", "b.sql"},
     TPlacement::kInPlace,
     TRunner::kHere},
    {"OwnerKept",
     [](const TTempDir& d) {
       // The file then goes to user and group 1234. A replacement made by root starts out as
       // root's, so the save has to hand on the owner as well as the mode.
       MakeFile(d, "a.sql", "old", 0640);
       ::chown(d.File("a.sql").c_str(), 1234, 1234);
     },
     "a.sql",
     {"a.sql"},
     TPlacement::kReplaced,
     TRunner::kHere},
    {"UnprivilegedOwnFile",
     [](const TTempDir& d) {
       ::chmod(d.Path().c_str(), 0777);
       // Once the file is given to the child's user, that user may write it and also create and
       // rename files in the folder, so nothing stands in the way of a replacement.
       MakeFile(d, "a.sql", "old", 0644);
       ::chown(d.File("a.sql").c_str(), kNobody, kNobody);
     },
     "a.sql",
     {"a.sql"},
     TPlacement::kReplaced,
     TRunner::kUnprivileged},
    {"UnprivilegedInReadOnlyFolder",
     [](const TTempDir& d) {
       ::chmod(d.Path().c_str(), 0755);
       // The child owns the file but may not create anything in root's 0755 folder, so writing in
       // place is the only way left.
       MakeFile(d, "a.sql", "old", 0644);
       ::chown(d.File("a.sql").c_str(), kNobody, kNobody);
     },
     "a.sql",
     {"a.sql"},
     TPlacement::kInPlace,
     TRunner::kUnprivileged},
    {"UnprivilegedCannotKeepOwner",
     [](const TTempDir& d) {
       ::chmod(d.Path().c_str(), 0777);
       // 0666 lets the child write the file, and the folder would allow a rename, but the new file
       // would belong to the child. Only root can give a file away, so the owner survives only in
       // place.
       MakeFile(d, "a.sql", "old", 0666);
     },
     "a.sql",
     {"a.sql"},
     TPlacement::kInPlace,
     TRunner::kUnprivileged},
};

INSTANTIATE_TEST_SUITE_P(Cases, SafeFileSaveTest, ::testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return info.param.name; });

// --- the stream's life ---

class SafeFileStreamTest : public ::testing::Test {
 protected:
  TTempDir dir_;
};

// The new text is written to a file without a name, so that a kill leaves nothing behind;
// it gets one only to be renamed over the old file.
TEST_F(SafeFileStreamTest, WritesANamelessFileUntilCommit) {
  std::string path = dir_.File("a.sql");
  MakeFile(dir_, "a.sql", "old", 0644);
  TSafeFileStream stream(path);
  EXPECT_FALSE(stream.InPlace());
  EXPECT_EQ(stream.FileName(), path);
  stream.WriteBuffer("new", 3);
  EXPECT_EQ(ListFolder(dir_.Path()), std::vector<std::string>{"a.sql"});
  // Until the commit, readers that open the path still get the complete old text.
  EXPECT_EQ(ReadFileBytes(path), "old");
  stream.Commit();
  stream.Commit();  // a second call changes nothing
  EXPECT_EQ(Snapshot(dir_.Path()),
            (std::map<std::string, std::string>{{"a.sql", FileEntry(0644, "new")}}));
}

TEST_F(SafeFileStreamTest, WithoutCommitNothingChanges) {
  MakeFile(dir_, "a.sql", "old", 0644);
  MakeLink(dir_, "b.sql", "a.sql");
  auto before = Snapshot(dir_.Path());
  // Covers an existing file, a link to it and a name not yet in use. The stream goes out of scope
  // in each round without a commit and must drop its text.
  for (const char* name : {"a.sql", "b.sql", "new.sql"}) {
    TSafeFileStream stream(dir_.File(name));
    stream.WriteBuffer("new", 3);
  }
  EXPECT_EQ(Snapshot(dir_.Path()), before);
}

TEST_F(SafeFileStreamTest, SeeksWithinTheNewContent) {
  std::string path = dir_.File("a.sql");
  MakeFile(dir_, "a.sql", "old content", 0644);
  TSafeFileStream stream(path);
  stream.WriteBuffer("abcdef", 6);
  EXPECT_EQ(stream.Size(), 6);
  EXPECT_EQ(stream.Position(), 6);
  // Going back to offset 1 makes X overwrite the b. The commit must keep all six bytes and not cut
  // the file at the position, which is then 2: the result is "aXcdef".
  EXPECT_EQ(stream.Seek(1, soBeginning), 1);
  stream.WriteBuffer("X", 1);
  char buffer[4];
  EXPECT_EQ(stream.Read(buffer, sizeof buffer), 0u);  // write-only
  stream.Commit();
  EXPECT_EQ(ReadFileBytes(path), "aXcdef");
}

TEST_F(SafeFileStreamTest, WriteReportsTheBytesThatFitUnderTheLimit) {
  std::string path = dir_.File("a.sql");
  std::string result = RunInChildProcess([&] {
    struct rlimit limit {
      kFileSizeLimit, kFileSizeLimit
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    TSafeFileStream stream(path);
    std::string bytes = NewContent();
    // Write returns a count where WriteBuffer would throw: 65536 bytes are offered and 4096 fit.
    // The number travels as text because the child hands back a string.
    return std::to_string(stream.Write(bytes.data(), bytes.size()));
  });
  EXPECT_EQ(result, std::to_string(kFileSizeLimit));
  EXPECT_EQ(ListFolder(dir_.Path()), std::vector<std::string>{});
}

TEST_F(SafeFileStreamTest, FailedCommitRemovesTheTemporaryFile) {
  std::string path = dir_.File("a.sql");
  MakeFile(dir_, "a.sql", "old", 0644);
  // Opened while a.sql is still a regular file, so the obstacle put up below is met only by the
  // commit.
  TSafeFileStream stream(path);
  stream.WriteBuffer("new", 3);
  // The rename cannot put a file over a folder that is not empty.
  ASSERT_EQ(::unlink(path.c_str()), 0);
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  MakeFile(dir_, "a.sql/inside", "kept", 0644);
  const auto before = Snapshot(dir_.Path());  // the temporary file has no name to list

  EXPECT_EQ(HeadlineOf([&] { stream.Commit(); }), "Stream write error");
  EXPECT_EQ(Snapshot(dir_.Path()), before);
  // A failed commit does not count as done: the second call reports the error again, whereas after
  // a success it would return quietly.
  EXPECT_EQ(HeadlineOf([&] { stream.Commit(); }), "Stream write error");
}

TEST_F(SafeFileStreamTest, InPlaceWriteKeepsTheFileItself) {
  MakeFile(dir_, "a.sql", "old", 0644);
  ASSERT_EQ(::link(dir_.File("a.sql").c_str(), dir_.File("b.sql").c_str()), 0);
  // Opened through one name and read back through the other, which proves that the shared file was
  // rewritten.
  TSafeFileStream stream(dir_.File("b.sql"));
  EXPECT_TRUE(stream.InPlace());
  stream.WriteBuffer("new", 3);
  stream.Commit();
  EXPECT_EQ(ReadFileBytes(dir_.File("a.sql")), "new");
  EXPECT_EQ(ListFolder(dir_.Path()), (std::vector<std::string>{"a.sql", "b.sql"}));
}

TEST(FileSizeSignalTest, IsIgnoredOnceASafeStreamExists) {
  // Signal dispositions belong to the whole process and survive a fork. The child therefore first
  // restores the default, under which exceeding the limit kills the process; otherwise a stream
  // from an earlier test could make this one pass.
  std::string disposition = RunInChildProcess([] {
    ::signal(SIGXFSZ, SIG_DFL);
    TTempDir dir;
    TSafeFileStream stream(dir.File("a.sql"));
    struct sigaction action {};
    ::sigaction(SIGXFSZ, nullptr, &action);
    return std::string(action.sa_handler == SIG_IGN ? "ignored" : "default");
  });
  EXPECT_EQ(disposition, "ignored");
}

// --- saving a string list ---

TEST_F(SafeFileStreamTest, StringListSavesThroughTheSafeStream) {
  std::string path = dir_.File("a.sql");
  MakeFile(dir_, "a.sql", "old", 0600);
  TStringList lines;
  lines.Add("select *");
  lines.Add("from dual;");
  lines.SaveToFile(path);
  // The last line ends with CR LF too, and the file keeps its 0600.
  EXPECT_EQ(Snapshot(dir_.Path()), (std::map<std::string, std::string>{
                                       {"a.sql", FileEntry(0600, "select *\r\nfrom dual;\r\n")}}));

  std::string missing = dir_.File("missing/a.sql");
  EXPECT_EQ(HeadlineOf([&] { lines.SaveToFile(missing); }), "Cannot create file " + missing);
  // The headline above checks only the text, so the save is tried again to check the exception's
  // type.
  EXPECT_THROW(lines.SaveToFile(missing), EFCreateError);
  std::string result = RunInChildProcess([&] {
    struct rlimit limit {
      // The list takes 22 bytes, 10 for the first line and 12 for the second, so 16 cuts the write
      // inside the second line.
      16, 16
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    return MessageOf([&] { lines.SaveToFile(path); });
  });
  EXPECT_EQ(result, "Stream write error\nFile too large");
  EXPECT_EQ(ListFolder(dir_.Path()), std::vector<std::string>{"a.sql"});
  // The first save's text must still be whole; a partial overwrite would have left the file cut
  // short.
  EXPECT_EQ(ReadFileBytes(path), "select *\r\nfrom dual;\r\n");
}

}  // namespace
}  // namespace vel
