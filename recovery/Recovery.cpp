/*
 * Finds the journals kept for one text and turns them into probes a start can act on.
 * ProbeJournals picks the names by the path's key, orders them by last change and passes each to
 * ProbeJournalAt, which tests the lock, decodes the records, weighs them against the file on disk
 * and rebuilds the text. Probing is not read-only: a journal with nothing to give back is unlinked
 * on the way. The two functions at the end only word a finished probe for the user.
 */
#include "recovery/Recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string_view>

#include "platform/Checksum.h"
#include "platform/FileIdentity.h"
#include "platform/FileOps.h"
#include "platform/StateFolder.h"
#include "platform/Stream.h"
#include "recovery/JournalFolder.h"
#include "recovery/JournalFormat.h"
#include "recovery/RecoveryJournal.h"
#include "text/VelEditTextBuffer.h"

namespace vel {

namespace {

// The file's bytes are `text`, or `text` without the break a save adds after a last line
// that had none; read a piece at a time.
bool FileHolds(const std::string& path, std::string_view text) {
  // O_NONBLOCK keeps the open from hanging on a named pipe; the S_ISREG test below then rejects
  // it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  std::string_view expected = text;
  bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  // The size picks the one form to compare with: for the text "ab\r\n" (4 bytes) and a file of 2
  // bytes, `expected` becomes "ab". A file shorter by some other amount still fails the byte
  // comparison.
  if (same && std::uint64_t(info.st_size) < text.size()) {
    const std::size_t cut = text.ends_with("\r\n") ? 2 : 1;
    expected = text.substr(0, text.size() - std::min(cut, text.size()));
  }
  std::string piece(1 << 20, '\0');
  std::size_t at = 0;
  while (same) {
    const ssize_t n = ::read(fd, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The end of the file must fall exactly at the end of `expected`; a read error counts as
      // different, so the journal is kept.
      same = n == 0 && at == expected.size();
      break;
    }
    // `at` never passes the end of `expected`, as an earlier piece matched in full. A longer file
    // gets a shorter or empty substr here and so compares unequal.
    same = expected.substr(at, std::size_t(n)) == std::string_view(piece.data(), std::size_t(n));
    at += std::size_t(n);
  }
  ::close(fd);
  return same;
}

}  // namespace

TJournalProbe ProbeJournalAt(const std::string& journalPath, const std::string& absolutePath) {
  TJournalProbe probe;
  probe.JournalPath = journalPath;
  const std::string folder = FolderOf(journalPath), name = NameOf(journalPath);
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return probe;
  struct stat info {};
  const int fd = OpenOwnFile(folderFd, name.c_str(), info);
  ::close(folderFd);
  if (fd < 0) return probe;
  // The window that keeps a journal holds a lock on it, so a refused one means live. Asking for a
  // shared lock lets two starts probe at once without taking each other for that window; closing
  // `fd` gives it up.
  const bool live = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
  probe.ChangedAt = info.st_mtim.tv_sec;
  std::string bytes;
  const bool read = ReadOpenFile(fd, std::uint64_t(info.st_size), bytes);
  ::close(fd);
  // Returns with jsNone but leaves the journal in place: a failed read says nothing about what it
  // holds.
  if (!read) return probe;
  const TJournalContents contents = ReadJournal(bytes);
  // Not this text's journal (two paths of one hash): not ours to judge.
  if (contents.HasHeader && contents.Header.Path != absolutePath) return probe;
  probe.Pid = contents.Header.Pid;
  // Comes before anything that can unlink, so a live window never loses its journal here.
  if (live) {
    probe.State = TJournalState::jsLive;
    return probe;
  }

  // The file as it is now, against the text it was loaded as.
  std::string disk;
  bool diskRead = false;
  // Reads the file only when a step below needs its bytes, and not again once that succeeded.
  // `base` may view `disk`, which therefore must not be refilled later.
  auto readDisk = [&] {
    if (!diskRead) diskRead = ReadWholeFile(absolutePath, disk);
    return diskRead;
  };
  bool diskIsLoaded = false;
  const TFileIdentity now = IdentityOfFile(absolutePath);
  const TFileIdentity& loaded = contents.Header.Loaded;
  // A different identity with an equal size may still be the same bytes written again, so the
  // checksum decides; with another size the file is not read at all.
  if (contents.HasHeader && now.Exists && loaded.Exists) {
    diskIsLoaded = now == loaded;
    if (!diskIsLoaded && now.Size == loaded.Size && readDisk())
      diskIsLoaded = Crc32c(disk) == contents.Header.LoadedCrc;
  }
  // A file that appeared or vanished since the load counts as changed; one absent both then and
  // now does not.
  probe.FileChanged = contents.HasHeader && !absolutePath.empty() &&
                      (now.Exists != loaded.Exists || (now.Exists && !diskIsLoaded));

  std::string_view base;
  if (contents.HasBase) {
    base = contents.Base;
  } else if (contents.HasHeader && contents.Header.BaseIsLoaded && diskIsLoaded && readDisk() &&
             disk.size() == contents.Header.BaseSize) {
    // Killed before the loaded text was copied: the file still is that text.
    base = disk;
  } else {
    // Nothing to start the edits from: nothing can be given back.
    ::unlink(probe.JournalPath.c_str());
    return probe;
  }

  TVelEditStringList lines;
  TViewStream stream(base);
  lines.LoadFromStream(stream);
  // Replay stops at the first edit that does not fit, and the text up to there is still offered.
  const bool edited = ReplayEdits(lines, contents.Edits, &probe.LastEdit) > 0;
  probe.Text = lines.SavedText();

  // Nothing to give back: the file already holds this text (as a save would write it).
  const bool same = absolutePath.empty() ? probe.Text.empty()
                                         : now.Exists && FileHolds(absolutePath, probe.Text);
  if (same) {
    ::unlink(probe.JournalPath.c_str());
    // State is still jsNone, so ProbeJournals drops this probe.
    probe.Text.clear();
    probe.FileChanged = false;
    return probe;
  }
  // With no edit applied the base itself is the unsaved text, as after a compaction, so the caret
  // place comes from comparing it with the file.
  if (!edited) {
    TVelEditStringList file;
    if (now.Exists && readDisk()) {
      TViewStream bytes(disk);
      file.LoadFromStream(bytes);
    }
    probe.LastEdit = EndOfChange(file, lines);
  }
  probe.State = TJournalState::jsRecoverable;
  return probe;
}

namespace {

std::string Named(const std::string& fileName) {
  return fileName.empty() ? std::string("a text without a file") : fileName;
}

}  // namespace

std::vector<TJournalProbe> ProbeJournals(const std::string& folder,
                                         const std::string& absolutePath) {
  // Seconds and nanoseconds joined in one number: 2 s and 5 ns give 2000000005, so journals
  // changed within the same second still sort.
  std::vector<std::pair<std::int64_t, std::string>> names;  // by last change
  if (folder.empty()) return {};
  if (DIR* dir = ::opendir(folder.c_str())) {
    const std::string key = PathKey(absolutePath);
    // Names are gathered first and probed after the folder is closed, since probing can unlink
    // entries.
    while (const dirent* entry = ::readdir(dir)) {
      struct stat info {};
      if (IsJournalName(entry->d_name, key) &&
          ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
        names.emplace_back(std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                           entry->d_name);
    }
    ::closedir(dir);
  }
  // Newest first; equal times fall back to the name, so the order does not depend on readdir.
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  std::vector<TJournalProbe> probes;
  for (const auto& [changed, name] : names) {
    TJournalProbe probe = ProbeJournalAt(folder + "/" + name, absolutePath);
    if (probe.State != TJournalState::jsNone) probes.push_back(std::move(probe));
  }
  return probes;
}

TJournalProbe ProbeJournal(const std::string& folder, const std::string& absolutePath) {
  // Probes them all, so older journals with nothing to give are cleared as well; the front one may
  // be live rather than recoverable.
  std::vector<TJournalProbe> probes = ProbeJournals(folder, absolutePath);
  return probes.empty() ? TJournalProbe{} : std::move(probes.front());
}

std::string RecoveryQuestion(const std::string& fileName, const TJournalProbe& probe, int number,
                             int count) {
  // Stays an empty string if the time cannot be converted.
  char when[64] = "";
  const std::time_t at = std::time_t(probe.ChangedAt);
  std::tm local {};
  if (localtime_r(&at, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
  std::string question = "Velmora found unsaved changes to ";
  question.append(Named(fileName)).append(" from ").append(when);
  if (count > 1)
    question.append(" (").append(std::to_string(number)).append(" of ").append(
        std::to_string(count)).append(")");
  question.append(".");
  // FileChanged is false for a text without a path, so `fileName` can be used here without Named.
  if (probe.FileChanged)
    question.append(" ").append(fileName).append(
        " was changed on disk since then; recovering shows the unsaved text instead.");
  question.append(" Recover them?");
  return question;
}

// Meant for a jsLive probe; Pid comes from the journal's header and is 0 if none was read.
std::string LiveJournalNotice(const std::string& fileName, const TJournalProbe& probe) {
  std::string notice = Named(fileName);
  notice.append(" is open in another Velmora (process ")
      .append(std::to_string(probe.Pid))
      .append(") with unsaved changes.");
  return notice;
}

}  // namespace vel
