#include "recovery/RecoveryJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>

#include "platform/Checksum.h"
#include "platform/FileOps.h"
#include "platform/StateFolder.h"
#include "platform/Stream.h"
#include "text/VelEditTextBuffer.h"

namespace vel {
namespace {

TRecoveryJournal* liveJournals = nullptr;

constexpr std::uint64_t kMinCompactSize = 1 << 20;
// The mapped window's usual length, and the largest record copied into it (a larger one, a
// big paste, is written with pwrite: one system call is nothing beside its size).
constexpr std::uint64_t kWindow = 4 << 20;
constexpr std::size_t kMaxMappedRecord = 256 << 10;

std::uint64_t ProcessStartTicks() {
  std::FILE* file = std::fopen("/proc/self/stat", "r");
  if (!file) return 0;
  char buffer[1024];
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
  std::fclose(file);
  buffer[n] = '\0';
  // Field 22, counted after the program's name, which may hold blanks and parentheses.
  const char* p = std::strrchr(buffer, ')');
  if (!p) return 0;
  for (int field = 2; field < 22 && *p; ++p)
    if (*p == ' ') ++field;
  return std::strtoull(p, nullptr, 10);
}

bool WriteAt(int fd, const char* data, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) return false;
    data += n;
    size -= std::size_t(n);
    offset += std::uint64_t(n);
  }
  return true;
}

// What the user can do something about first, then the system's words.
std::string JournalFailureReason(int error) {
  const char* plain = nullptr;
  switch (error) {
    case ENOSPC: plain = "the disk is full"; break;
    case EDQUOT: plain = "the disk quota is used up"; break;
    case EACCES:
    case EPERM: plain = "the recovery folder is not writable"; break;
    case EROFS: plain = "the disk is read-only"; break;
    default: return SystemReason(error);
  }
  return std::string(plain) + " (" + SystemReason(error) + ")";
}

void SyncFolderOf(const std::string& path) {
  const std::string folder = path.substr(0, path.rfind('/'));
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string JournalPathFor(const std::string& folder, const std::string& absolutePath) {
  std::string path = folder;
  path.append("/").append(PathKey(absolutePath)).append("-");
  path.append(std::to_string(::getpid())).append(".journal");
  return path;
}

std::string JournalTemporaryPrefix(const std::string& folder, const std::string& absolutePath) {
  std::string prefix = folder;
  prefix.append("/").append(PathKey(absolutePath)).append(".journal.new-");
  return prefix;
}

TRecoveryJournal::TRecoveryJournal(TVelEditStringList& lines, std::string folder,
                                   std::string absolutePath, TFileIdentity loaded,
                                   std::uint32_t loadedCrc, std::string folderProblem)
    : lines_(lines),
      folder_(std::move(folder)),
      absolutePath_(std::move(absolutePath)),
      loaded_(loaded),
      loadedCrc_(loadedCrc) {
  if (folder_.empty()) {
    stopped_ = true;
    problem_ = folderProblem.empty() ? "the recovery folder cannot be made"
                                     : std::move(folderProblem);
  } else {
    journalPath_ = JournalPathFor(folder_, absolutePath_);
  }
  syncTimer_.SetInterval(1000);
  syncTimer_.OnTimer = [this] { Tick(); };
  lines_.SetObserver(this);
  next_ = liveJournals;
  liveJournals = this;
}

TRecoveryJournal::~TRecoveryJournal() {
  for (TRecoveryJournal** p = &liveJournals; *p; p = &(*p)->next_)
    if (*p == this) {
      *p = next_;
      break;
    }
  if (lines_.Observer() == this) lines_.SetObserver(nullptr);
  try {
    Flush();
  } catch (...) {
  }
  if (baseWriter_.joinable()) baseWriter_.join();
  Sync();
  Unmap();
  if (fd_ >= 0) ::close(fd_);
  if (savedFd_ >= 0) ::close(savedFd_);
}

void TRecoveryJournal::StartFromSavedFile(int fd) {
  if (savedFd_ >= 0) ::close(savedFd_);
  savedFd_ = fd;
  baseIsSavedFile_ = true;
}

void TRecoveryJournal::SyncAll() noexcept {
  for (TRecoveryJournal* journal = liveJournals; journal; journal = journal->next_) {
    try {
      journal->Flush();
    } catch (...) {
    }
    journal->Sync();
  }
}

bool TRecoveryJournal::Ready() {
  if (fd_ < 0 && !stopped_) Start(true);
  return fd_ >= 0;
}

void TRecoveryJournal::StartNow(const std::string& replaces) {
  if (fd_ < 0 && !stopped_) Start(false);
  // The text is safe in this journal now: the one it came from has nothing more to give.
  if (fd_ >= 0 && !replaces.empty() && replaces != journalPath_) {
    ::unlink(replaces.c_str());
    SyncFolderOf(replaces);
  }
}

TJournalHeader TRecoveryJournal::NewHeader() const {
  TJournalHeader header;
  header.Pid = std::uint64_t(::getpid());
  header.ProcessStart = ProcessStartTicks();
  header.StartTime = std::int64_t(std::time(nullptr));
  header.Path = absolutePath_;
  header.Loaded = loaded_;
  header.LoadedCrc = loadedCrc_;
  return header;
}

void TRecoveryJournal::Start(bool fromLoadBlock) {
  TJournalHeader header = NewHeader();
  if (!fromLoadBlock) {
    // The text as it is now (a recovered one, which need not be the load block's): written
    // whole, and on disk before it replaces the journal it came from.
    const std::string text = lines_.SavedText();
    header.BaseSize = text.size();
    WriteNewJournal(header, text.data(), false);
    return;
  }
  if (baseIsSavedFile_) {
    // The bytes are copied from the saved file by a thread of their own, as a load block's.
    header.BaseSize = loaded_.Size;
    header.BaseIsLoaded = true;
    if (!WriteNewJournal(header, nullptr, true)) return;
    const std::uint64_t at = end_ - (kRecordFrame + kRecordPrefix + header.BaseSize);
    const int source = std::exchange(savedFd_, -1);
    if (source < 0) return;  // the file stands in while it is unchanged
    baseWriter_ = std::thread([source, size = header.BaseSize, at, fd = fd_, crc = loadedCrc_] {
      if (CopyBase(fd, at, source, size, crc)) ::fdatasync(fd);
      ::close(source);
    });
    return;
  }
  const std::shared_ptr<const char>& block = lines_.LoadBlock();
  header.BaseSize = lines_.LoadBlockSize();
  // The loaded bytes are written beside the edits by a thread of their own: a large text
  // does not hold up the first keystroke.
  header.BaseIsLoaded = loaded_.Exists;
  if (!WriteNewJournal(header, nullptr, true)) return;
  const std::uint64_t at = end_ - (kRecordFrame + kRecordPrefix + header.BaseSize);
  // A base that cannot be written reads as missing; the file stands in while it is unchanged.
  baseWriter_ = std::thread([block, size = header.BaseSize, at, fd = fd_] {
    if (WriteBase(fd, at, block.get(), size)) ::fdatasync(fd);
  });
}

bool TRecoveryJournal::WriteBase(int fd, std::uint64_t at, const char* bytes,
                                 std::uint64_t size) {
  std::string prefix;
  AppendRecord(prefix, 1, jrBase, {});
  const std::string_view start = std::string_view(prefix).substr(kRecordFrame);
  std::uint32_t crc = Crc32c(start);
  bool ok = WriteAt(fd, start.data(), start.size(), at + kRecordFrame);
  constexpr std::size_t kPiece = 4 << 20;
  for (std::uint64_t done = 0; ok && done < size; done += kPiece) {
    const std::size_t piece = std::size_t(std::min<std::uint64_t>(kPiece, size - done));
    crc = Crc32c(bytes + done, piece, crc);
    ok = WriteAt(fd, bytes + done, piece, at + kRecordFrame + kRecordPrefix + done);
  }
  // The frame last: until it is there, the base reads as missing, never as wrong.
  char frame[kRecordFrame];
  const std::uint32_t bodySize = std::uint32_t(kRecordPrefix + size);
  for (int i = 0; i < 4; ++i) {
    frame[i] = char(bodySize >> (8 * i));
    frame[4 + i] = char(crc >> (8 * i));
  }
  return ok && WriteAt(fd, frame, sizeof frame, at);
}

bool TRecoveryJournal::CopyBase(int fd, std::uint64_t at, int source, std::uint64_t size,
                                std::uint32_t crc) {
  std::string prefix;
  AppendRecord(prefix, 1, jrBase, {});
  const std::string_view start = std::string_view(prefix).substr(kRecordFrame);
  std::uint32_t recordCrc = Crc32c(start);
  std::uint32_t bytesCrc = 0;
  bool ok = WriteAt(fd, start.data(), start.size(), at + kRecordFrame);
  std::string piece(std::size_t(std::min<std::uint64_t>(size, 4 << 20)), '\0');
  for (std::uint64_t done = 0; ok && done < size;) {
    const std::size_t want = std::size_t(std::min<std::uint64_t>(piece.size(), size - done));
    ok = ReadAt(source, piece.data(), want, off_t(done)) == want;
    if (!ok) break;
    recordCrc = Crc32c(piece.data(), want, recordCrc);
    bytesCrc = Crc32c(piece.data(), want, bytesCrc);
    ok = WriteAt(fd, piece.data(), want, at + kRecordFrame + kRecordPrefix + done);
    done += want;
  }
  // Changed since the save: the base stays missing, never wrong.
  char extra;
  if (!ok || bytesCrc != crc || ReadAt(source, &extra, 1, off_t(size)) != 0) return false;
  char frame[kRecordFrame];
  const std::uint32_t bodySize = std::uint32_t(kRecordPrefix + size);
  for (int i = 0; i < 4; ++i) {
    frame[i] = char(bodySize >> (8 * i));
    frame[4 + i] = char(recordCrc >> (8 * i));
  }
  return WriteAt(fd, frame, sizeof frame, at);
}

bool TRecoveryJournal::WriteNewJournal(const TJournalHeader& header, const char* base,
                                       bool baseLater) {
  if (header.BaseSize + kRecordPrefix > UINT32_MAX) {
    Fail("the text is too large for a recovery journal", EFBIG);
    return false;
  }
  // Locked from the start and held while this process lives: the next start knows a live
  // window's journal, and a killed write's temporary, by the lock. Without a name until it is
  // written, where the system can: a kill then leaves nothing.
  std::string temporary;
  int fd = OpenUnnamed(folder_, O_RDWR, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
    fd = OpenNamedTemporary(JournalTemporaryPrefix(folder_, absolutePath_), O_RDWR | O_NOFOLLOW,
                            0600, temporary);
  if (fd < 0) {
    Fail("cannot create the recovery journal", errno);
    return false;
  }
  std::string bytes(kJournalMagic);
  AppendRecord(bytes, 0, jrHeader, EncodeHeader(header));
  const std::uint64_t end = bytes.size() + kRecordFrame + kRecordPrefix + header.BaseSize;
  // A journal that replaces a recovered or compacted one is on disk before it does; a new
  // one is flushed by the timer like the edits that follow it.
  const bool ok = WriteAt(fd, bytes.data(), bytes.size(), 0) &&
                  (baseLater || (WriteBase(fd, bytes.size(), base, header.BaseSize) &&
                                 ::fdatasync(fd) == 0)) &&
                  NameJournal(fd, temporary);
  if (!ok) {
    const int error = errno;
    ::close(fd);
    if (!temporary.empty()) ::unlink(temporary.c_str());
    Fail("cannot write the recovery journal", error);
    return false;
  }
  if (fd_ >= 0) {
    SyncFolderOf(journalPath_);
    Unmap();
    ::close(fd_);
  }
  fd_ = fd;
  end_ = end;
  sequence_ = 2;
  folderSynced_ = false;
  compactCheckAt_ = std::max<std::uint64_t>(2 * header.BaseSize, kMinCompactSize) + end;
  dirty_ = true;
  // A compaction changes no text: the time of the last change stays.
  if (lastChange_.tv_sec == 0) ::clock_gettime(CLOCK_REALTIME, &lastChange_);
  if (!syncTimer_.Enabled()) syncTimer_.SetEnabled(true);
  return true;
}

bool TRecoveryJournal::NameJournal(int fd, std::string& temporary) {
  if (named_) {
    // In one step: a kill leaves the old journal or the new one, whole.
    if (temporary.empty() &&
        !LinkUnderNewName(fd, {}, JournalTemporaryPrefix(folder_, absolutePath_), temporary))
      return false;
    if (::rename(temporary.c_str(), journalPath_.c_str()) != 0) return false;
    temporary.clear();
    return true;
  }
  // A name nothing has: a link never replaces what is there (a journal a killed process of
  // this number left, or anything else someone put there).
  const std::string first = JournalPathFor(folder_, absolutePath_);
  const std::string_view suffix = ".journal";
  const std::string stem = first.substr(0, first.size() - suffix.size());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = attempt == 0 ? first : stem + "_" + std::to_string(attempt) + ".journal";
    if (LinkAs(fd, temporary, path)) {
      if (!temporary.empty()) ::unlink(temporary.c_str());
      temporary.clear();
      journalPath_ = std::move(path);
      named_ = true;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

void TRecoveryJournal::Remove() noexcept {
  stopped_ = true;
  spanActive_ = false;
  syncTimer_.SetEnabled(false);
  if (baseWriter_.joinable()) baseWriter_.join();
  Unmap();
  if (fd_ >= 0) {
    // Only while the name is still this journal's.
    struct stat mine {}, named {};
    if (::fstat(fd_, &mine) == 0 && ::lstat(journalPath_.c_str(), &named) == 0 &&
        mine.st_dev == named.st_dev && mine.st_ino == named.st_ino)
      ::unlink(journalPath_.c_str());
    ::close(fd_);
    fd_ = -1;
  }
}

void TRecoveryJournal::Fail(const char* what, int error) noexcept {
  problem_ = std::string(what) + ": " + JournalFailureReason(error);
  stopped_ = true;
  spanActive_ = false;
}

void TRecoveryJournal::Sync() noexcept {
  if (fd_ < 0 || !dirty_) return;
  // Writes into the mapping move the file's time only when a page is first dirtied: it is
  // set to the last record's, by which the next start orders the windows' journals.
  const timespec times[2] = {{0, UTIME_OMIT}, lastChange_};
  ::futimens(fd_, times);
  ::fdatasync(fd_);
  if (!folderSynced_) {
    SyncFolderOf(journalPath_);
    folderSynced_ = true;
  }
  dirty_ = false;
}

void TRecoveryJournal::Tick() {
  Sync();
  // Deleted or replaced by someone: written anew under a name of its own, or a kill would
  // find nothing.
  struct stat info {};
  if (fd_ >= 0 && ::fstat(fd_, &info) == 0 && info.st_nlink == 0) {
    named_ = false;
    compactDue_ = true;
  }
  if (compactDue_) Compact();
  syncTimer_.SetEnabled(false);
}

void TRecoveryJournal::WaitForBase() {
  if (baseWriter_.joinable()) baseWriter_.join();
}

// ---- the changes of an update ----

void TRecoveryJournal::Cover(int from, int to) {
  if (!spanActive_) {
    spanActive_ = true;
    first_ = from;
    newEnd_ = to;
    removed_ = to - from;
    return;
  }
  // Lines taken into the span from outside it are unchanged: as many old lines as new.
  if (from < first_) {
    removed_ += first_ - from;
    first_ = from;
  }
  if (to > newEnd_) {
    removed_ += to - newEnd_;
    newEnd_ = to;
  }
}

void TRecoveryJournal::LineReplacing(int index) {
  if (!Ready()) return;
  if (!spanActive_) {
    oldLine_ = index;
    oldText_.assign(lines_.Get(index));
  }
  edit_.line = -1;
  Cover(index, index + 1);
}

void TRecoveryJournal::LineEdited(int index, std::size_t offset, std::size_t removed,
                                  std::size_t inserted) {
  if (!Ready()) return;
  if (!spanActive_) edit_ = {index, offset, removed, inserted};
  else if (oldLine_ < 0) edit_.line = -1;  // a second change: the lines are written whole
  Cover(index, index + 1);
}

void TRecoveryJournal::LinesInserted(int index, int count) {
  if (!Ready()) return;
  edit_.line = -1;
  Cover(index, index);
  newEnd_ += count;
}

void TRecoveryJournal::LinesRemoving(int index, int count) {
  if (!Ready()) return;
  edit_.line = -1;
  Cover(index, index + count);
  newEnd_ -= count;
}

void TRecoveryJournal::BreaksChanged(int index, int count) {
  if (!Ready()) return;
  edit_.line = -1;
  Cover(index, index + count);
  breaksTouched_ = true;
}

void TRecoveryJournal::Flush() {
  if (!spanActive_) return;
  spanActive_ = false;
  const bool sameLines = removed_ == 1 && newEnd_ == first_ + 1 && !breaksTouched_;
  const bool oneLine = oldLine_ == first_ && sameLines;
  const bool oneEdit = edit_.line == first_ && sameLines;
  const TLineEdit edit = edit_;
  oldLine_ = -1;
  edit_.line = -1;
  breaksTouched_ = false;
  if (fd_ < 0) return;
  payload_.clear();
  TJournalRecordType type = jrLines;
  if (oneEdit) {
    type = jrText;
    EncodeText(payload_, first_, edit.offset, edit.removed,
               lines_.Get(first_).substr(edit.offset, edit.inserted));
  } else if (oneLine) {
    // Only the bytes that changed: a keystroke on a long line writes a few bytes.
    const std::string_view now = lines_.Get(first_);
    const std::string_view old = oldText_;
    std::size_t prefix = 0;
    const std::size_t shorter = std::min(now.size(), old.size());
    while (prefix < shorter && now[prefix] == old[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < shorter - prefix &&
           now[now.size() - 1 - suffix] == old[old.size() - 1 - suffix])
      ++suffix;
    if (prefix == now.size() && prefix == old.size()) return;  // no change after all
    type = jrText;
    EncodeText(payload_, first_, prefix, old.size() - prefix - suffix,
               now.substr(prefix, now.size() - prefix - suffix));
  } else {
    EncodeLines(payload_, lines_, first_, removed_, newEnd_ - first_);
  }
  record_.clear();
  AppendRecord(record_, sequence_, type, payload_);
  Write(record_);
}

bool TRecoveryJournal::MapRoom(std::size_t size) {
  if (map_ && end_ >= mapStart_ && end_ + size <= mapEnd_) return true;
  if (!mappable_) return false;
  Unmap();
  static const std::uint64_t page = std::uint64_t(::sysconf(_SC_PAGESIZE));
  const std::uint64_t start = end_ / page * page;
  const std::uint64_t length = (end_ - start + std::max<std::uint64_t>(size, kWindow) + page - 1) / page * page;
  // The blocks are reserved first: a full disk is then a failed call here, never a fault on
  // a mapped page.
  void* p = MAP_FAILED;
  if (::fallocate(fd_, 0, off_t(start), off_t(length)) == 0)
    p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, off_t(start));
  if (p == MAP_FAILED) {
    mappable_ = false;
    return false;
  }
  map_ = static_cast<char*>(p);
  mapStart_ = start;
  mapEnd_ = start + length;
  return true;
}

void TRecoveryJournal::Unmap() noexcept {
  if (map_) ::munmap(map_, mapEnd_ - mapStart_);
  map_ = nullptr;
  mapStart_ = mapEnd_ = 0;
}

void TRecoveryJournal::Write(const std::string& bytes) {
  if (bytes.size() <= kMaxMappedRecord && MapRoom(bytes.size())) {
    std::memcpy(map_ + (end_ - mapStart_), bytes.data(), bytes.size());
  } else if (!WriteAt(fd_, bytes.data(), bytes.size(), end_)) {
    // What was written before stays readable; nothing more is journalled.
    Fail("cannot write the recovery journal", errno);
    return;
  }
  end_ += bytes.size();
  ++sequence_;
  dirty_ = true;
  ::clock_gettime(CLOCK_REALTIME, &lastChange_);
  if (!syncTimer_.Enabled()) syncTimer_.SetEnabled(true);
  if (end_ > compactCheckAt_) {
    const std::uint64_t text = TextBytes();
    if (end_ > 2 * std::max(text, kMinCompactSize)) compactDue_ = true;
    else compactCheckAt_ = end_ + std::max(text / 2, kMinCompactSize);
  }
}

std::uint64_t TRecoveryJournal::TextBytes() const {
  std::uint64_t total = 0;
  for (int i = 0; i < lines_.Count(); ++i)
    total += lines_.Get(i).size() + (lines_.LineBreak(i) == lbsCrLf ? 2 : 1);
  return total;
}

void TRecoveryJournal::Compact() {
  compactDue_ = false;
  if (fd_ < 0) return;
  if (baseWriter_.joinable()) baseWriter_.join();
  TJournalHeader header = NewHeader();
  const std::string text = lines_.SavedText();
  header.BaseSize = text.size();
  WriteNewJournal(header, text.data(), false);
}

}  // namespace vel
