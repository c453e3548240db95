// The settings file: read forgivingly (a bad value or an unusable file is a warning, never a
// refusal), written sparingly (only changed lines, only when something changed), atomically
// and without losing what another window wrote at the same time.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "platform/TempDir.h"

namespace vel {
namespace {

using test::ListFolder;
using test::ReadFileBytes;
using test::RunInChildProcess;
using test::TTempDir;
using test::WriteFileBytes;

// Sets or clears an environment variable for the life of the object.
class TEnvironment {
 public:
  TEnvironment(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change, because the pointer from getenv may go stale once
    // setenv or unsetenv runs.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~TEnvironment() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  // A copy would restore the variable a second time, at the end of its own life.
  TEnvironment(const TEnvironment&) = delete;
  TEnvironment& operator=(const TEnvironment&) = delete;

 private:
  // Kept as a pointer, so the name must outlive the object; the string literals used here do.
  const char* name_;
  // Empty when the variable was unset at the start. That differs from set to "": the destructor
  // removes the variable in the first case and puts the empty value back in the second.
  std::optional<std::string> old_;
};

// One pair of environment values and the path they lead to; an empty path means that neither
// variable gives a usable folder.
struct TPathCase {
  const char* name;
  const char* config;  // XDG_CONFIG_HOME; nullptr: unset
  const char* home;    // HOME; nullptr: unset
  std::string path;
};

// GoogleTest finds this by argument type and prints the case's name in its messages instead of the
// bytes of the struct.
void PrintTo(const TPathCase& c, std::ostream* os) { *os << c.name; }

class SettingsPathTest : public ::testing::TestWithParam<TPathCase> {};

TEST_P(SettingsPathTest, FollowsTheConfigFolderElseHome) {
  const TPathCase& c = GetParam();
  // Both variables are set or cleared in each case, so nothing from the environment of the test
  // run leaks into the result. They are restored when the test body ends.
  TEnvironment config("XDG_CONFIG_HOME", c.config), home("HOME", c.home);
  EXPECT_EQ(SettingsPath(), c.path);
}

// A folder counts when it is an absolute path. "cfg" and "" fall back to HOME, and "cfg" with the
// HOME "home" leaves nothing, so the path is empty. The slash ending "/cfg/" is not doubled.
const TPathCase kPathCases[] = {
    {"ConfigHome", "/cfg", "/home/u", "/cfg/velmora/velmora.conf"},
    {"ConfigHomeWithSlash", "/cfg/", "/home/u", "/cfg/velmora/velmora.conf"},
    {"ConfigHomeWithoutHome", "/cfg", nullptr, "/cfg/velmora/velmora.conf"},
    {"RelativeConfigHomeIsIgnored", "cfg", "/home/u", "/home/u/.config/velmora/velmora.conf"},
    {"EmptyConfigHomeIsIgnored", "", "/home/u", "/home/u/.config/velmora/velmora.conf"},
    {"HomeOnly", nullptr, "/home/u", "/home/u/.config/velmora/velmora.conf"},
    {"NoHome", nullptr, nullptr, ""},
    {"RelativeHomeIsNoHome", "cfg", "home", ""},
};

// GoogleTest wants these names unique within the suite and made of letters and digits, so a new
// case needs such a name.
INSTANTIATE_TEST_SUITE_P(, SettingsPathTest, ::testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct TReadCase {
  const char* name;
  std::string line;          // a line of [General]
  TEditorSettings expected;  // besides indent=4 (zoom=12 when the line is of indent)
  std::string warned;        // the key a warning names; "" for none
};

void PrintTo(const TReadCase& c, std::ostream* os) { *os << c.name; }

class SettingsReadTest : public ::testing::TestWithParam<TReadCase> {};

// A bad value is unset with one warning naming it; the good value beside it still counts.
TEST_P(SettingsReadTest, TakesGoodValuesAndWarnsOnceOfABadOne) {
  const TReadCase& c = GetParam();
  TTempDir dir;
  // The good value beside the tested line must be of another key. A second indent line would win
  // over the tested one, as LastOfTwoCounts shows for zoom, and hide its result.
  const bool ofIndent = c.line.starts_with("indent");
  WriteFileBytes(dir.File("velmora.conf"),
                 "[General]\n" + c.line + "\n" + (ofIndent ? "zoom=12" : "indent=4") + "\n");
  // The companion is added to the expected settings here, so the table lists just what the tested
  // line gives. For "indent=17" that is nothing, and the test expects Zoom 12 alone.
  TEditorSettings expected = c.expected;
  (ofIndent ? expected.Zoom : expected.Indent) = ofIndent ? 12 : 4;
  std::vector<std::string> warnings;
  EXPECT_EQ(LoadSettings(dir.File("velmora.conf"), &warnings), expected);
  if (c.warned.empty()) {
    // The message is evaluated on failure alone, when there is a first warning to show; front() is
    // not called on an empty list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
  } else {
    // Ends the test on a mismatch, since the next line indexes the first warning.
    ASSERT_EQ(warnings.size(), 1u);
    // The warning names the file without its folder, then the key; the wording after the "=" is
    // left open.
    EXPECT_TRUE(warnings[0].starts_with("velmora.conf: ignoring " + c.warned + "=")) << warnings[0];
  }
}

// These helpers set one field and leave the others unset, so the comparison also catches a line
// that changes a key it does not name.
TEditorSettings WithZoom(int zoom) { return {.Zoom = zoom}; }
TEditorSettings WithGeometry(TWindowGeometry geometry) { return {.Geometry = geometry}; }
TEditorSettings WithScheme(TColourScheme scheme) { return {.Scheme = scheme}; }
TEditorSettings WithIndent(int indent) { return {.Indent = indent}; }

// The limits are tested from both sides: zoom 6 and 72 are taken, 5 and 73 are not; indent 1 and
// 16 are taken, 0 and 17 are not. In LastOfTwoCounts the bad "abc" gives no warning, because the
// later 30 replaces it before values are judged.
const TReadCase kReadCases[] = {
    {"SmallestZoom", "zoom=6", WithZoom(6), ""},
    {"LargestZoomSpaced", "zoom = 72 ; a comment", WithZoom(72), ""},
    {"QuotedZoom", "zoom=\"20\"", WithZoom(20), ""},
    {"LastOfTwoCounts", "zoom=abc\nzoom=30", WithZoom(30), ""},
    {"CommentedOutIsNoValue", ";zoom=abc\n#zoom=7", {}, ""},
    {"ZoomTooSmall", "zoom=5", {}, "zoom"},
    {"ZoomTooLarge", "zoom=73", {}, "zoom"},
    {"ZoomNotANumber", "zoom=abc", {}, "zoom"},
    {"ZoomFraction", "zoom=12.5", {}, "zoom"},
    {"ZoomOverflowing", "zoom=99999999999999999999", {}, "zoom"},
    {"ZoomEmpty", "zoom=", {}, "zoom"},
    {"Geometry", "geometry=10,20,800,600", WithGeometry({10, 20, 800, 600, false}), ""},
    {"GeometryMaximizedLeftOfScreen", "geometry=-1920,0,800,600,maximized",
     WithGeometry({-1920, 0, 800, 600, true}), ""},
    {"GeometryAsQSettingsQuotesIt", "geometry=\"1, 2, 3, 4\"", WithGeometry({1, 2, 3, 4, false}),
     ""},
    {"GeometryShort", "geometry=1,2,3", {}, "geometry"},
    {"GeometryLong", "geometry=1,2,3,4,maximized,5", {}, "geometry"},
    {"GeometryNoWidth", "geometry=1,2,0,4", {}, "geometry"},
    {"GeometryFarAway", "geometry=1000000,2,3,4", {}, "geometry"},
    {"GeometryBadState", "geometry=1,2,3,4,max", {}, "geometry"},
    {"GeometryGarbage", "geometry=a,b,c,d", {}, "geometry"},
    {"GeometryEmpty", "geometry=", {}, "geometry"},
    {"SchemeClassic", "scheme=classic", WithScheme(csClassic), ""},
    {"SchemeColour", "scheme=colour", WithScheme(csColour), ""},
    {"SchemeDark", "scheme=dark", WithScheme(csDark), ""},
    {"SchemeAuto", "scheme=auto", WithScheme(csAuto), ""},
    {"SchemeUnknown", "scheme=blue", {}, "scheme"},
    {"SchemeEmpty", "scheme=", {}, "scheme"},
    {"IndentSmallest", "indent=1", WithIndent(1), ""},
    {"IndentLargest", "indent=16", WithIndent(16), ""},
    {"IndentZero", "indent=0", {}, "indent"},
    {"IndentTooLarge", "indent=17", {}, "indent"},
    {"IndentNegative", "indent=-2", {}, "indent"},
    {"IndentGarbage", "indent=\x01tab", {}, "indent"},
    {"IndentEmpty", "indent=", {}, "indent"},
};

INSTANTIATE_TEST_SUITE_P(, SettingsReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsTest, MissingFileHasNothingAndSaysNothing) {
  TTempDir dir;
  std::vector<std::string> warnings;
  // Here the folder is missing as well as the file.
  EXPECT_EQ(LoadSettings(dir.File("velmora/velmora.conf"), &warnings), TEditorSettings{});
  // The empty path is what SettingsPath gives without a usable home, so it must be as quiet as a
  // missing file.
  EXPECT_EQ(LoadSettings("", &warnings), TEditorSettings{});
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(TEditorSettings{}.SchemeOrDefault(), csClassic);
}

// Lines above the first group header count as General, hence zoom 10. The zoom=77 in Other2 would
// bring a warning if it were read, as it is above 72, and indent=9 would show up in the settings.
TEST(SettingsTest, OnlyGroupGeneralCounts) {
  TTempDir dir;
  WriteFileBytes(dir.File("velmora.conf"),
                 "zoom=10\n[Other]\nindent=9\n[General]\nscheme=dark\n[Other2]\nzoom=77\n");
  std::vector<std::string> warnings;
  EXPECT_EQ(LoadSettings(dir.File("velmora.conf"), &warnings),
            (TEditorSettings{.Zoom = 10, .Scheme = csDark}));
  EXPECT_TRUE(warnings.empty());
}

struct TWriteCase {
  const char* name;
  // A marker is needed because an empty string would mean an existing file with no content.
  std::string before;  // the file; "<none>" for no file
  TEditorSettings settings;
  std::string after;
};

void PrintTo(const TWriteCase& c, std::ostream* os) { *os << c.name; }

class SettingsWriteTest : public ::testing::TestWithParam<TWriteCase> {};

// Every byte but the changed values stays; what the file held is read back unchanged too.
TEST_P(SettingsWriteTest, RewritesOnlyWhatChanged) {
  const TWriteCase& c = GetParam();
  TTempDir dir;
  // In the case without a file the folder is missing too, so SaveSettings has to make it.
  const std::string path = dir.File("velmora/velmora.conf");
  if (c.before != "<none>") {
    std::filesystem::create_directory(dir.File("velmora"));
    WriteFileBytes(path, c.before);
  }
  std::string error;
  ASSERT_TRUE(SaveSettings(path, c.settings, &error)) << error;
  EXPECT_EQ(ReadFileBytes(path), c.after);
  // No temporary or lock file may remain beside the settings.
  EXPECT_EQ(ListFolder(dir.File("velmora")), std::vector<std::string>{"velmora.conf"});
  std::vector<std::string> warnings;
  // The settings read are not compared; the point is that the saved file brings no warning, even
  // where it held a bad value before, as in BadValueIsReplaced.
  LoadSettings(path, &warnings);
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// Full of lookalikes: zoom in another group, zoom in a comment, and an indent=x in the last group
// that would bring a warning if it were taken for General's. It must stand above kWriteCases,
// which copies it while the globals are initialized in order.
const std::string kUserFile =
    "; Velmora, with a comment of the user's\n"
    "[Other]\n"
    "zoom=50\n"
    "font=Mono\n"
    "\n"
    "[General]\n"
    "# zoom=8\n"
    "zoom = 14 ; mine\n"
    "unknown=1\n"
    "geometry=10,20,800,600,maximized\n"
    "\n"
    "[Last]\n"
    "indent=x\n";

// A field left unset means "leave that key as it is", not "remove it": saving Indent alone keeps
// zoom=9. A value out of range is skipped without failing the save, so Zoom 200 leaves zoom=9
// while indent=2 is still added.
const TWriteCase kWriteCases[] = {
    {"NoFile", "<none>", {.Zoom = 12}, "[General]\nzoom=12\n"},
    {"ChangedValueKeepsItsSpacingAndComment",
     kUserFile,
     {.Zoom = 20, .Geometry = TWindowGeometry{10, 20, 800, 600, true}},
     [] {
       // The first "14" in the file is the value of General's zoom, so the replacement hits no
       // other text.
       std::string after = kUserFile;
       return after.replace(after.find("14"), 2, "20");
     }()},
    {"NewKeysEndGeneral",
     kUserFile,
     {.Zoom = 14, .Scheme = csAuto, .Indent = 3},
     [] {
       std::string after = kUserFile;
       // The match starts at the break ending the geometry line; one further is the blank line.
       // The new keys thus go after geometry and before the blank line that separates [Last].
       return after.insert(after.find("\n\n[Last]") + 1, "scheme=auto\nindent=3\n");
     }()},
    {"GeneralIsMadeAtTheTop",
     "[Other]\nzoom=50\n",
     {.Indent = 2},
     "[General]\nindent=2\n\n[Other]\nzoom=50\n"},
    {"KeysAboveAnyGroupAreGeneral",
     "zoom=9\n\n[Other]\nx=1\n",
     {.Zoom = 10, .Indent = 2},
     "zoom=10\nindent=2\n\n[Other]\nx=1\n"},
    {"LastLineWithoutBreak", "[General]\nzoom=9", {.Indent = 2}, "[General]\nzoom=9\nindent=2\n"},
    {"WindowsLineBreaksStay",
     "[General]\r\nzoom=9\r\n",
     {.Zoom = 10, .Indent = 2},
     "[General]\r\nzoom=10\r\nindent=2\r\n"},
    {"TheLastOfTwoIsRewritten",
     "[General]\nzoom=8\nzoom=9\n",
     {.Zoom = 10},
     "[General]\nzoom=8\nzoom=10\n"},
    {"BadValueIsReplaced", "[General]\nzoom=abc\n", {.Zoom = 10}, "[General]\nzoom=10\n"},
    {"ValueOutOfRangeIsNotWritten",
     "[General]\nzoom=9\n",
     {.Zoom = 200, .Indent = 2},
     "[General]\nzoom=9\nindent=2\n"},
};

INSTANTIATE_TEST_SUITE_P(, SettingsWriteTest, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsTest, SavingWhatTheFileHoldsLeavesItUntouched) {
  TTempDir dir;
  const std::string path = dir.File("velmora.conf");
  // The values are spelled in ways a save would not choose, such as 014 for 14. An unchanged value
  // must be recognized by its meaning, not by its text.
  WriteFileBytes(path, "[General]\nzoom = 014\ngeometry=\"1, 2, 3, 4\"\nscheme=dark\n");
  struct stat before {
  }, after{};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  std::string error;
  EXPECT_TRUE(SaveSettings(path, LoadSettings(path), &error)) << error;
  // Settings with nothing set hold nothing to write, so this save must leave the file alone as
  // well.
  EXPECT_TRUE(SaveSettings(path, {}, &error)) << error;
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // A new inode would reveal that the file was replaced, even by one with the same bytes; the
  // times below reveal a rewrite in place. Nanoseconds count, as both could fall within one
  // second.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST(SettingsTest, MakesAPrivateFolderAndClearsLeftovers) {
  TTempDir dir;
  // Two levels are missing here, so the parent folder has to be made too.
  const std::string folder = dir.File("config/velmora");
  std::string error;
  ASSERT_TRUE(SaveSettings(folder + "/velmora.conf", {.Zoom = 12}, &error)) << error;
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  // The mask drops the file type and keeps the permission bits: access for the owner alone.
  EXPECT_EQ(info.st_mode & 07777, 0700u);

  // What a killed write left goes with the next write; another file of that look stays.
  WriteFileBytes(folder + "/.velmora.conf.Ab3dE9", "[General]\nzo");
  // The leftover above ends in six characters, like a name made by mkstemp; "keep" has four, so it
  // must not be taken for one.
  WriteFileBytes(folder + "/.velmora.conf.keep", "mine");
  // The zoom has to differ from the 12 already saved: an unchanged save writes nothing and would
  // not reach the clearing.
  ASSERT_TRUE(SaveSettings(folder + "/velmora.conf", {.Zoom = 13}, &error)) << error;
  EXPECT_EQ(ListFolder(folder), (std::vector<std::string>{".velmora.conf.keep", "velmora.conf"}));
  EXPECT_EQ(ReadFileBytes(folder + "/velmora.conf"), "[General]\nzoom=13\n");
}

TEST(SettingsTest, WritesThroughASymbolicLink) {
  TTempDir dir;
  std::filesystem::create_directories(dir.File("dotfiles"));
  std::filesystem::create_directories(dir.File("velmora"));
  WriteFileBytes(dir.File("dotfiles/velmora.conf"), "[General]\nzoom=9\n");
  ::chmod(dir.File("dotfiles/velmora.conf").c_str(), 0640);
  // A relative target is resolved from the folder of the link, not from the working directory.
  std::filesystem::create_symlink("../dotfiles/velmora.conf", dir.File("velmora/velmora.conf"));
  std::string error;
  ASSERT_TRUE(SaveSettings(dir.File("velmora/velmora.conf"), {.Zoom = 10}, &error)) << error;
  // Renaming a new file onto the link's own path would put a plain file in its place and leave the
  // target with the old zoom.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("velmora/velmora.conf")));
  EXPECT_EQ(ReadFileBytes(dir.File("dotfiles/velmora.conf")), "[General]\nzoom=10\n");
  EXPECT_EQ(ListFolder(dir.File("dotfiles")), std::vector<std::string>{"velmora.conf"});
  struct stat info {};
  // The mode set above must survive, so a replacement has to take over the permissions of the file
  // it replaces.
  ASSERT_EQ(::stat(dir.File("dotfiles/velmora.conf").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(SettingsTest, ReadOnlyFolderFailsWithTheReasonAndKeepsTheFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes a read-only folder anyway";
  TTempDir dir;
  const std::string path = dir.File("velmora/velmora.conf");
  std::filesystem::create_directory(dir.File("velmora"));
  WriteFileBytes(path, "[General]\nzoom=9\n");
  // Mode 0500 still lets the file be found and read but lets no new file be made beside it, which
  // an atomic replacement needs.
  ASSERT_EQ(::chmod(dir.File("velmora").c_str(), 0500), 0);
  std::string error;
  EXPECT_FALSE(SaveSettings(path, {.Zoom = 10}, &error));
  EXPECT_EQ(error, "cannot save the settings in " + path + ": Permission denied");
  // The file itself was not made read-only, so falling back to writing in place would show up here
  // as zoom=10.
  EXPECT_EQ(ReadFileBytes(path), "[General]\nzoom=9\n");
  EXPECT_EQ(ListFolder(dir.File("velmora")), std::vector<std::string>{"velmora.conf"});
}

struct TUnusableCase {
  const char* name;
  // Puts the unusable thing at the given path, in a folder that is otherwise empty.
  std::function<void(const std::string& path)> make;
  std::string reason;   // ends the warning and the save's error
  bool asRootReadable;  // root reads it anyway
};

void PrintTo(const TUnusableCase& c, std::ostream* os) { *os << c.name; }

class SettingsUnusableFileTest : public ::testing::TestWithParam<TUnusableCase> {};

// Neither read nor written: one warning, no settings, a failed save; and no wait on a pipe
// (the child would be killed by the alarm).
TEST_P(SettingsUnusableFileTest, IsIgnoredWithOneWarningAndLeftAlone) {
  const TUnusableCase& c = GetParam();
  if (c.asRootReadable && ::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  TTempDir dir;
  const std::string path = dir.File("velmora.conf");
  c.make(path);
  struct stat before {};
  // lstat looks at the path itself and opens nothing, so it cannot hang on the pipe.
  ASSERT_EQ(::lstat(path.c_str(), &before), 0);
  // Changes to the child's memory do not reach this process, so its findings come back as one
  // string: settings, last warning, number of warnings, and the result of the save. Opening a pipe
  // without a writer can block for good; the alarm ends such a child.
  const std::string result = RunInChildProcess([&] {
    ::alarm(10);
    std::vector<std::string> warnings;
    const TEditorSettings settings = LoadSettings(path, &warnings);
    std::string error;
    const bool saved = SaveSettings(path, {.Zoom = 20}, &error);
    return std::string(settings == TEditorSettings{} ? "unset" : "set") + "|" +
           (warnings.empty() ? "" : warnings.back()) + "|" + std::to_string(warnings.size()) + "|" +
           (saved ? "saved" : error);
  });
  // The same reason must end both messages. For a folder the string starts with "unset|ignoring ",
  // then the path and ": it is a folder, not a file|1|cannot save", so loading and saving must
  // judge the file alike.
  EXPECT_EQ(result, "unset|ignoring " + path + ": " + c.reason + "|1|cannot save the settings in " +
                        path + ": " + c.reason);
  struct stat after {};
  ASSERT_EQ(::lstat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"velmora.conf"});
}

const TUnusableCase kUnusableCases[] = {
    {"NamedPipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
     "it is a named pipe (FIFO), not a regular file", false},
    {"Folder", [](const std::string& path) { std::filesystem::create_directory(path); },
     "it is a folder, not a file", false},
    {"TooLarge",
     [](const std::string& path) {
       // The 17 bytes of valid settings come on top of the full limit, and the rest is one long
       // comment line. The size is thus the sole reason to refuse the file.
       WriteFileBytes(path, "[General]\nzoom=9\n" + std::string(kMaxSettingsFileSize, ';'));
     },
     "it is larger than 1 MB", false},
    {"Unreadable",
     [](const std::string& path) {
       // Mode 0200 lets the owner write but not read. The save must still fail, since it cannot
       // keep lines it is unable to read.
       WriteFileBytes(path, "[General]\nzoom=9\n");
       ::chmod(path.c_str(), 0200);
     },
     "Permission denied", true},
};

INSTANTIATE_TEST_SUITE_P(, SettingsUnusableFileTest, ::testing::ValuesIn(kUnusableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Starts `body` in a child process; its exit status is 0 when it returns true.
pid_t StartChild(const std::function<bool()>& body) {
  // _exit skips the exit handlers and buffered output the child inherited from the test program.
  // When fork fails, -1 is returned and the body does not run, so callers must check the result.
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body() ? 0 : 1);
  return pid;
}

// Each window writes its own key over and over while the other writes its own: before each
// write the file still holds the writer's last value (nothing lost), the file read in between
// is always whole, and both keys and the user's lines are there in the end.
TEST(SettingsTest, TwoWritersAtOnceEachKeepTheirChange) {
  TTempDir dir;
  const std::string path = dir.File("velmora/velmora.conf");
  std::filesystem::create_directory(dir.File("velmora"));
  WriteFileBytes(path, "; mine\n[General]\nzoom=6\nindent=1\n\n[Other]\nx=1\n");
  constexpr int kRounds = 150;
  // Makes the body of one writer. `key` picks the field, and the values run from `first` through
  // first + span - 1, then start over.
  const auto writer = [&](std::optional<int> TEditorSettings::*key, int first, int span) {
    return [=] {
      for (int round = 0; round < kRounds; ++round) {
        TEditorSettings settings;
        // The other key stays unset, so this save must leave it as the other process wrote it.
        // With first 6 and span 67, round 0 writes 7, round 65 writes 72 and round 66 wraps to 6,
        // all within the valid range.
        settings.*key = first + (round + 1) % span;
        std::vector<std::string> warnings;
        // Just one process changes this key, so another value here means that the other writer's
        // save put back an old one. In round 0 the expected value is `first`, which the starting
        // file must therefore hold.
        if (LoadSettings(path, &warnings).*key != first + round % span || !warnings.empty())
          return false;
        if (!SaveSettings(path, settings)) return false;
      }
      return true;
    };
  };
  // The spans cover the full ranges, zoom 6 to 72 and indent 1 to 16.
  const pid_t zoomer = StartChild(writer(&TEditorSettings::Zoom, 6, 67));
  const pid_t indenter = StartChild(writer(&TEditorSettings::Indent, 1, 16));
  ASSERT_GT(zoomer, 0);
  ASSERT_GT(indenter, 0);
  int running = 2, failed = 0, reads = 0, broken = 0;
  while (running > 0) {
    std::vector<std::string> warnings;
    const TEditorSettings read = LoadSettings(path, &warnings);
    // Both keys are in the file from the start, so a missing one or a warning means that a
    // half-written file was read.
    if (!read.Zoom || !read.Indent || !warnings.empty()) ++broken;
    ++reads;
    int status = 0;
    // Collects the writers that have ended without waiting for the others: waitpid gives 0 while
    // children still run and -1 when none are left, and both end this loop. A writer killed by a
    // signal counts as failed too.
    for (pid_t pid; (pid = ::waitpid(-1, &status, WNOHANG)) > 0; --running)
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
  }
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(broken, 0) << "of " << reads << " reads";
  // The last round writes first + 150 % span: 150 % 67 is 16, so zoom ends at 22, and 150 % 16 is
  // 6, so indent ends at 7.
  EXPECT_EQ(ReadFileBytes(path), "; mine\n[General]\nzoom=" + std::to_string(6 + kRounds % 67) +
                                     "\nindent=" + std::to_string(1 + kRounds % 16) +
                                     "\n\n[Other]\nx=1\n");
  EXPECT_EQ(ListFolder(dir.File("velmora")), std::vector<std::string>{"velmora.conf"});
}

}  // namespace
}  // namespace vel
