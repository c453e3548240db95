// Where journals and save markers are kept: only in folders nobody but the user (or root) can
// change, made private; a place that is not safe is passed over, and when none is, the reason
// says which folder and why.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/StateFolder.h"
#include "platform/TempDir.h"

namespace vel {
namespace {

using test::TTempDir;

// Sets or clears an environment variable for the life of the object.
class TEnvironment {
 public:
  TEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      // The text is copied at once, because the pointer from getenv need not stay valid after the
      // setenv below.
      old_ = old;
      had_ = true;
    }
    // A null value clears the variable, while an empty string would leave it set but empty.
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~TEnvironment() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }
  // Not copyable, since a copy would restore the old value a second time, perhaps while another
  // object still relies on the new one.
  TEnvironment(const TEnvironment&) = delete;
  TEnvironment& operator=(const TEnvironment&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::string old_;
  // Tells a variable that was unset from one that was set to nothing, as old_ is empty in both
  // cases.
  bool had_ = false;
};

unsigned ModeOf(const std::string& path) {
  // Zeroed, so a path that lstat cannot read gives mode 0 and fails the comparison with 0700.
  // lstat also reports a link itself rather than the folder behind it.
  struct stat info {};
  ::lstat(path.c_str(), &info);
  // Drops the file type but keeps the sticky and set-id bits: a folder's 040700 becomes 0700,
  // while 041700 becomes 01700 and does not match.
  return info.st_mode & 07777;
}

// One row of the table below. Exactly one of folder and problem is filled in, and the test chooses
// its checks by whether folder is empty.
struct TFolderCase {
  const char* name;
  bool withHome;
  std::function<void(const std::string& base)> prepare;  // base: state, home, tmp below it
  std::string folder;   // the state folder below base; "" when none may be used
  std::string problem;  // the reason, below base ("" when a folder is used)
  bool needsRoot;       // another user's folder is made with chown
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TFolderCase; a failure then shows the case's name.
void PrintTo(const TFolderCase& c, std::ostream* os) { *os << c.name; }

// Must stay above kFolderCases: both are initialized at run time in the order they are written,
// and the table builds paths from this text, such as /tmp/velmora-1000 for user 1000.
const std::string kUser = std::to_string(::geteuid());

// The mode given to mkdir is reduced by the umask: with 022, 0777 becomes 0755. A folder that must
// really be open to others therefore gets a chmod as well.
const TFolderCase kFolderCases[] = {
    {"MadeFresh", true, [](const std::string&) {}, "/state/velmora", "", false},
    {"OwnFolderTooOpenIsMadePrivate", true,
     [](const std::string& b) {
       ::mkdir((b + "/state").c_str(), 0700);
       ::mkdir((b + "/state/velmora").c_str(), 0777);
       ::chmod((b + "/state/velmora").c_str(), 0777);
     },
     "/state/velmora", "", false},
    {"OwnFolderAsALinkIsPassedOver", true,
     [](const std::string& b) {
       ::mkdir((b + "/state").c_str(), 0700);
       ::mkdir((b + "/elsewhere").c_str(), 0700);
       ::symlink((b + "/elsewhere").c_str(), (b + "/state/velmora").c_str());
     },
     "/home/.local/state/velmora", "", false},
    {"FolderAboveWritableByOthersIsPassedOver", true,
     [](const std::string& b) {
       ::mkdir((b + "/state").c_str(), 0777);
       ::chmod((b + "/state").c_str(), 0777);
     },
     "/home/.local/state/velmora", "", false},
    {"StickyTemporaryFolderWithoutHome", false,
     [](const std::string& b) {
       ::mkdir((b + "/state").c_str(), 0777);
       ::chmod((b + "/state").c_str(), 0777);
       ::mkdir((b + "/tmp").c_str(), 0777);
       ::chmod((b + "/tmp").c_str(), 01777);
     },
     "/tmp/velmora-" + kUser, "", false},
    {"NoSafePlaceSaysWhy", false,
     [](const std::string& b) {
       ::mkdir((b + "/state").c_str(), 0777);
       ::chmod((b + "/state").c_str(), 0777);
       ::mkdir((b + "/tmp").c_str(), 0777);
       ::chmod((b + "/tmp").c_str(), 0777);
     },
     "", "/state can be changed by other users", false},
    {"AnotherUsersFolderIsPassedOver", true,
     [](const std::string& b) {
       ::mkdir((b + "/state").c_str(), 0700);
       ::mkdir((b + "/state/velmora").c_str(), 0700);
       // Giving a folder away takes root, which is why these rows set needsRoot and are skipped
       // for other users.
       if (::chown((b + "/state/velmora").c_str(), 65534, 65534) != 0) return;
     },
     "/home/.local/state/velmora", "", true},
    {"AnotherUsersTemporaryFolderIsRefused", false,
     [](const std::string& b) {
       ::mkdir((b + "/state").c_str(), 0777);
       ::chmod((b + "/state").c_str(), 0777);
       ::mkdir((b + "/tmp").c_str(), 0777);
       ::chmod((b + "/tmp").c_str(), 01777);
       // The very name that the sticky folder case expects is already taken here by another user's
       // folder. The expected reason still names /state, the first place tried.
       const std::string theirs = b + "/tmp/velmora-" + kUser;
       ::mkdir(theirs.c_str(), 0777);
       ::chmod(theirs.c_str(), 0777);
       if (::chown(theirs.c_str(), 65534, 65534) != 0) return;
     },
     "", "/state can be changed by other users", true},
};

class StateFolderTest : public ::testing::TestWithParam<TFolderCase> {};

TEST_P(StateFolderTest, OnlySafeFoldersAreUsed) {
  const TFolderCase& c = GetParam();
  if (c.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
  TTempDir dir;
  const std::string base = dir.Path();
  c.prepare(base);
  const TEnvironment state("XDG_STATE_HOME", (base + "/state").c_str());
  // No case creates home, so a result below it also shows that the whole chain of folders is made.
  // The temporary string lives until the constructor has returned, and setenv has copied it by
  // then.
  const TEnvironment home("HOME", c.withHome ? (base + "/home").c_str() : nullptr);
  const TEnvironment tmp("TMPDIR", (base + "/tmp").c_str());
  std::string problem;
  const std::string folder = StateFolder(&problem);
  if (!c.folder.empty()) {
    EXPECT_EQ(folder, base + c.folder) << problem;
    EXPECT_EQ(ModeOf(folder), 0700u);
    const std::string recovery = RecoveryFolder(&problem);
    EXPECT_EQ(recovery, folder + "/recovery") << problem;
    EXPECT_EQ(ModeOf(recovery), 0700u);
  } else {
    EXPECT_EQ(folder, "");
    // Compared whole, so the message must begin with the full path of the refused folder.
    EXPECT_EQ(problem, base + c.problem);
    EXPECT_EQ(RecoveryFolder(), "");
  }
}

// The name of each case becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StateFolderTest, ::testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return info.param.name; });

// A recovery folder someone else made wide open is made private again, and one that is no
// folder is reported.
TEST(RecoveryFolderTest, IsPrivateOrSaysWhy) {
  TTempDir dir;
  const TEnvironment state("XDG_STATE_HOME", dir.Path().c_str());
  ASSERT_EQ(::mkdir((dir.Path() + "/velmora").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((dir.Path() + "/velmora/recovery").c_str(), 0777), 0);
  ::chmod((dir.Path() + "/velmora/recovery").c_str(), 0777);
  EXPECT_EQ(RecoveryFolder(), dir.Path() + "/velmora/recovery");
  EXPECT_EQ(ModeOf(dir.Path() + "/velmora/recovery"), 0700u);
  ASSERT_EQ(::rmdir((dir.Path() + "/velmora/recovery").c_str()), 0);
  // A plain file now holds the name. The state folder itself is still usable, so the failure comes
  // from the recovery step alone.
  test::WriteFileBytes(dir.Path() + "/velmora/recovery", "in the way");
  std::string problem;
  EXPECT_EQ(RecoveryFolder(&problem), "");
  EXPECT_EQ(problem, dir.Path() + "/velmora/recovery is not a folder");
}

}  // namespace
}  // namespace vel
