/*
 * Finds, lists and clears away the journals in the recovery folder. ListJournals and
 * CleanRecoveryFolder take a similar path: a name is tested, the entry is opened through
 * OpenOwnFile, a non-blocking flock tells whether a window still holds it, and ReadHeader looks
 * for the path of its text. The lock lasts until the descriptor is closed, so what depends on it
 * must happen before that. Entries that can't be opened or locked are passed over without an
 * error.
 */
#include "recovery/JournalFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/FileOps.h"
#include "platform/StateFolder.h"
#include "recovery/JournalFormat.h"
#include "recovery/RecoveryJournal.h"

namespace vel {
namespace {

constexpr std::string_view kJournalSuffix = ".journal";
constexpr std::size_t kKeyLength = 16;
// A header holds a path and a few numbers: this much of a journal always has it.
constexpr std::size_t kHeaderRoom = 64 << 10;

// Digits and lower-case a to f: the same key in capitals is no key, so a journal named so is
// neither listed nor removed.
bool IsKey(std::string_view text) {
  return text.size() == kKeyLength &&
         std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// The folder's entries, closed when it goes.
class TFolder {
 public:
  explicit TFolder(const std::string& path) : dir_(::opendir(path.c_str())) {}
  ~TFolder() {
    if (dir_) ::closedir(dir_);
  }
  TFolder(const TFolder&) = delete;
  TFolder& operator=(const TFolder&) = delete;
  DIR* Get() const { return dir_; }
  // Needs an open stream, so test Get() for null first.
  int Fd() const { return ::dirfd(dir_); }

 private:
  DIR* dir_;
};

// The journal's header, read from its start; false when it has none.
bool ReadHeader(int fd, std::uint64_t size, TJournalHeader& header) {
  // A journal above 64 KiB is cut to that, and ReadJournal may then call it damaged for want of
  // the base. The header is still good, so HasHeader is what counts here.
  std::string bytes(std::size_t(std::min<std::uint64_t>(size, kHeaderRoom)), '\0');
  bytes.resize(ReadAt(fd, bytes.data(), bytes.size(), 0));
  const TJournalContents contents = ReadJournal(bytes);
  if (!contents.HasHeader) return false;
  header = contents.Header;
  return true;
}

// Leans towards yes: a dangling link counts as there, and so does an error other than ENOENT, such
// as a directory that may not be searched. CleanRecoveryFolder would otherwise delete the journal
// of a file it merely could not see.
bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// Keeps a path on one line of the list: a newline or escape byte in a file name becomes '?'. The
// unsigned cast lets bytes from 0x80 up through, so UTF-8 names stay whole.
std::string Printable(const std::string& text) {
  std::string shown = text;
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return shown;
}

std::string SizeText(std::uint64_t bytes) {
  char text[32];
  if (bytes < 1024) std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
  else if (bytes < (1 << 20)) std::snprintf(text, sizeof text, "%.1f KB", double(bytes) / 1024);
  else if (bytes < (1ull << 30)) std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / (1 << 20));
  else std::snprintf(text, sizeof text, "%.1f GB", double(bytes) / (1ull << 30));
  return text;
}

}  // namespace

bool IsJournalName(std::string_view name, std::string_view key) {
  if (!name.ends_with(kJournalSuffix) || name.size() < kKeyLength + kJournalSuffix.size())
    return false;
  if (!IsKey(name.substr(0, kKeyLength)) || (!key.empty() && name.substr(0, kKeyLength) != key))
    return false;
  // The size test above keeps this subtraction from wrapping. In 0123456789abcdef-42_7.journal, 29
  // characters less 16 and 8 leave "-42_7", which passes; a lone "-" does not.
  const std::string_view window =
      name.substr(kKeyLength, name.size() - kKeyLength - kJournalSuffix.size());
  if (window.empty()) return true;
  return window.size() > 1 && window[0] == '-' &&
         std::all_of(window.begin() + 1, window.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == '_'; });
}

// The caller owns the descriptor returned. `info` may be overwritten even when the result is -1.
int OpenOwnFile(int folderFd, const char* name, struct stat& info) {
  // Looked at before it is opened: opening a device may already do something.
  if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
    return -1;
  // The entry may have been replaced since fstatat: O_NOFOLLOW refuses a link, and O_NONBLOCK
  // keeps a FIFO from blocking the open.
  const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  // Asked of the open file, so type, owner, size and time belong to what will be read, whatever
  // the name points to by now.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool ReadOpenFile(int fd, std::uint64_t size, std::string& bytes) {
  bytes.assign(std::size_t(size), '\0');
  return ReadAt(fd, bytes.data(), bytes.size(), 0) == bytes.size();
}

std::vector<TJournalEntry> ListJournals(const std::string& folder) {
  std::vector<TJournalEntry> journals;
  const TFolder dir(folder);
  if (!dir.Get()) return journals;
  while (const dirent* entry = ::readdir(dir.Get())) {
    if (!IsJournalName(entry->d_name)) continue;
    struct stat info {};
    const int fd = OpenOwnFile(dir.Fd(), entry->d_name, info);
    if (fd < 0) continue;
    TJournalHeader header;
    // A live window's journal is its own; one without a header gives nothing back.
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0 && ReadHeader(fd, std::uint64_t(info.st_size), header)) {
      TJournalEntry journal;
      journal.JournalPath = folder + "/" + entry->d_name;
      journal.FilePath = header.Path;
      journal.FileExists = !header.Path.empty() && Exists(header.Path);
      journal.ChangedAt = info.st_mtim.tv_sec;
      journal.ChangedAtNs = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
      journal.Size = std::uint64_t(info.st_size);
      journals.push_back(std::move(journal));
    }
    ::close(fd);
  }
  std::sort(journals.begin(), journals.end(), [](const TJournalEntry& a, const TJournalEntry& b) {
    // Nanoseconds decide between journals written within one second, and the path settles a tie,
    // so the numbering does not hang on the order of readdir.
    if (a.ChangedAtNs != b.ChangedAtNs) return a.ChangedAtNs > b.ChangedAtNs;
    return a.JournalPath < b.JournalPath;
  });
  return journals;
}

std::string FormatJournalList(const std::vector<TJournalEntry>& journals) {
  std::string list;
  int number = 0;
  for (const TJournalEntry& journal : journals) {
    char when[32] = "";
    const std::time_t at = std::time_t(journal.ChangedAt);
    std::tm local {};
    if (localtime_r(&at, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
    list.append(std::to_string(++number)).append("  ").append(when).append("  ");
    list.append(SizeText(journal.Size)).append("  ");
    if (journal.FilePath.empty()) list.append("(a text without a file)");
    else list.append(Printable(journal.FilePath));
    if (!journal.FilePath.empty() && !journal.FileExists) list.append("  (the file is gone)");
    list.append("\n");
  }
  return list;
}

void CleanRecoveryFolder(const std::string& folder, const std::string& absolutePath,
                         std::int64_t now) {
  if (folder.empty()) return;
  const std::string prefix = JournalTemporaryPrefix(folder, absolutePath);
  RemoveStaleTemporaries(prefix, true);
  const std::string key = PathKey(absolutePath);
  // The one temporary name journals were written under before.
  const std::string oldTemporary = key + ".journal.new";
  // 30 days are 2592000 seconds; a journal changed exactly then or later stays.
  const std::int64_t oldest = now - kGoneFileJournalDays * 24 * 60 * 60;
  const TFolder dir(folder);
  if (!dir.Get()) return;
  while (const dirent* entry = ::readdir(dir.Get())) {
    const bool temporary = entry->d_name == oldTemporary;
    if (!temporary && !IsJournalName(entry->d_name)) continue;
    struct stat info {};
    // A journal changed lately stays whatever it holds: nothing to open.
    if (!temporary && (::fstatat(dir.Fd(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
                       info.st_mtim.tv_sec >= oldest))
      continue;
    const int fd = OpenOwnFile(dir.Fd(), entry->d_name, info);
    if (fd < 0) continue;
    // Nobody writes it: its window is gone.
    bool remove = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (remove && !temporary) {
      TJournalHeader header;
      // ReadHeader has to come before the tests of header.Path, which means nothing without a
      // header. An old journal with no readable header goes too.
      remove = info.st_mtim.tv_sec < oldest &&
               (!ReadHeader(fd, std::uint64_t(info.st_size), header) || header.Path.empty() ||
                !Exists(header.Path));
    }
    // Unlinked while the lock is still held; the close below lets it go.
    if (remove) ::unlinkat(dir.Fd(), entry->d_name, 0);
    ::close(fd);
  }
}

}  // namespace vel
