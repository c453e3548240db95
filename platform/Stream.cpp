// The stream base, files opened by name, memory streams, and the safe file writer.
#include "platform/Stream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>
#include <utility>

#include "platform/Exceptions.h"

namespace vel {

void IgnoreFileSizeSignal() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGXFSZ, &action, nullptr);
}

std::string SystemReason(int error) {
  char buffer[256];
  return ::strerror_r(error, buffer, sizeof buffer);
}

std::string NotAFileReason(unsigned mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "It is a folder, not a file.";
  if (S_ISFIFO(mode)) return "It is a named pipe (FIFO), not a regular file.";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "It is a device, not a regular file.";
  if (S_ISSOCK(mode)) return "It is a socket, not a regular file.";
  return "It is not a regular file.";
}

std::int64_t TStream::Size() {
  std::int64_t position = Seek(0, soCurrent);
  std::int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
  errno = 0;
  if (count != 0 && Write(buffer, count) != count) {
    const int error = errno;
    throw EWriteError(error ? "Stream write error\n" + SystemReason(error) : "Stream write error");
  }
}

// --- file descriptor helpers shared by the file streams ---

namespace {

std::size_t ReadFully(int fd, void* buffer, std::size_t count) {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::read(fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of file, or an error the caller sees as a short read
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t WriteFully(int fd, const void* buffer, std::size_t count) {
  const auto* bytes = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EFBIG, ENOSPC, EIO...: the caller sees a short write
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::int64_t SeekFile(int fd, std::int64_t offset, TSeekOrigin origin) {
  int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  return ::lseek(fd, static_cast<off_t>(offset), whence);
}

}  // namespace

// --- TFileStream ---

TFileStream::TFileStream(const std::string& fileName, unsigned mode) : fileName_(fileName) {
  const bool create = (mode & fmCreate) == fmCreate;
  const char* const failure = create ? "Cannot create file %s" : "Cannot open file %s";
  auto fail = [&](const std::string& reason) -> void {
    const std::string message = FormatMessage(failure, fileName) + "\n" + reason;
    if (create) throw EFCreateError(message);
    throw EFOpenError(message);
  };
  // Opening a pipe or a device can block or take its data: such paths are refused unopened.
  struct stat info {};
  if (::stat(fileName.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    fail(NotAFileReason(info.st_mode));
  int flags;
  if (create) {
    IgnoreFileSizeSignal();
    flags = O_RDWR | O_CREAT | O_TRUNC;
  } else {
    unsigned access = mode & 3;
    flags = access == fmOpenWrite ? O_WRONLY : access == fmOpenReadWrite ? O_RDWR : O_RDONLY;
    if (flags != O_RDONLY) IgnoreFileSizeSignal();
  }
  fd_ = ::open(fileName.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd_ < 0) fail(SystemReason(errno));
  // The path may have changed between the look and the open.
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    const std::string reason = NotAFileReason(info.st_mode);
    ::close(fd_);
    fd_ = -1;
    fail(reason);
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  // Advisory only: a file that cannot be locked is still read.
  if ((mode & 0xF0) == fmShareDenyWrite) ::flock(fd_, LOCK_SH | LOCK_NB);
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  return ReadFully(fd_, buffer, count);
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  return WriteFully(fd_, buffer, count);
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  return SeekFile(fd_, offset, origin);
}

// --- TMemoryStream ---

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  auto size = static_cast<std::int64_t>(data_.size());
  if (position_ >= size) return 0;
  std::size_t n = std::min(count, static_cast<std::size_t>(size - position_));
  std::memcpy(buffer, data_.data() + position_, n);
  position_ += static_cast<std::int64_t>(n);
  return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  auto start = static_cast<std::size_t>(position_);
  // Writing past the end fills the gap with zero bytes.
  if (data_.size() < start + count) data_.resize(start + count, '\0');
  std::memcpy(data_.data() + start, buffer, count);
  position_ += static_cast<std::int64_t>(count);
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = origin == soBeginning ? 0
                      : origin == soCurrent ? position_
                                            : static_cast<std::int64_t>(data_.size());
  std::int64_t target = base + offset;
  if (target < 0) return -1;
  position_ = target;
  return position_;
}

// --- TSafeFileStream ---

namespace {

constexpr int kMaxLinkHops = 40;
// Leaves room for the temporary name's dot and suffix within a file name's 255 bytes.
constexpr std::size_t kMaxTempBaseLength = 200;

// The reason is errno's unless given.
[[noreturn]] void ThrowCreate(const std::string& fileName, std::string reason = {}) {
  if (reason.empty()) reason = SystemReason(errno);
  throw EFCreateError(FormatMessage("Cannot create file %s", fileName) + "\n" + reason);
}

[[noreturn]] void ThrowWrite(int error = errno) {
  throw EWriteError(error ? "Stream write error\n" + SystemReason(error) : "Stream write error");
}

std::string FolderOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The content of a symbolic link; empty when it cannot be read.
std::string ReadLink(const std::string& path) {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// A relative link is relative to the folder holding the link.
std::string LinkTarget(const std::string& linkPath, const std::string& content) {
  if (content[0] == '/') return content;
  std::string folder = FolderOf(linkPath);
  if (folder == ".") return content;
  if (folder == "/") return "/" + content;
  return folder + "/" + content;
}

// Flushes a file to disk. Files that cannot be flushed (a pipe, a terminal) have nothing to
// lose, so that is no failure.
bool SyncFile(int fd) {
  for (;;) {
    if (::fsync(fd) == 0) return true;
    if (errno == EINTR) continue;
    return errno == EINVAL;
  }
}

std::string RandomSuffix() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 generator{static_cast<std::uint64_t>(std::random_device{}()) ^
                                         static_cast<std::uint64_t>(::getpid())};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof(kChars) - 2);
  std::string suffix(6, 'X');
  for (char& c : suffix) c = kChars[pick(generator)];
  return suffix;
}

}  // namespace

TSafeFileStream::TSafeFileStream(const std::string& fileName)
    : fileName_(fileName), targetPath_(fileName) {
  IgnoreFileSizeSignal();

  struct stat info {};
  bool exists = false;
  for (int hops = 0;; ++hops) {
    if (::lstat(targetPath_.c_str(), &info) != 0) {
      // A missing file (also the missing target of a link) is created; a missing folder or a
      // path through a regular file fails below or here.
      if (errno != ENOENT) ThrowCreate(fileName_);
      break;
    }
    if (!S_ISLNK(info.st_mode)) {
      exists = true;
      break;
    }
    if (hops == kMaxLinkHops) ThrowCreate(fileName_, SystemReason(ELOOP));
    std::string content = ReadLink(targetPath_);
    if (content.empty()) ThrowCreate(fileName_);
    targetPath_ = LinkTarget(targetPath_, content);
  }
  if (NameOf(targetPath_).empty()) ThrowCreate(fileName_, SystemReason(EISDIR));
  folder_ = FolderOf(targetPath_);

  if (!exists) {
    // The kernel applies the umask (or the folder's default ACL) to the new file's mode.
    if (!OpenTemporary(0666)) ThrowCreate(fileName_);
    return;
  }
  // A pipe or a device would take the text somewhere else: nothing is written to it.
  if (!S_ISREG(info.st_mode)) ThrowCreate(fileName_, NotAFileReason(info.st_mode));
  // A file we may not write is not replaced behind its owner's back.
  if (::access(targetPath_.c_str(), W_OK) != 0) ThrowCreate(fileName_);

  replacesExisting_ = true;
  keepMode_ = info.st_mode & 07777;
  // A replacement would split hard links apart, needs a writable folder, and would change the
  // owner unless we may set it.
  bool inPlace = info.st_nlink > 1 || ::access(folder_.c_str(), W_OK) != 0 ||
                 (::geteuid() != 0 && info.st_uid != ::geteuid());
  if (!inPlace) {
    // Private while it is written; Commit gives it the original's permission bits.
    if (!OpenTemporary(0600)) {
      if (errno != EACCES && errno != EPERM && errno != EROFS) ThrowCreate(fileName_);
      inPlace = true;
    } else {
      struct stat temp {};
      bool ownerKept =
          ::fstat(fd_, &temp) == 0 && ((temp.st_uid == info.st_uid && temp.st_gid == info.st_gid) ||
                                       ::fchown(fd_, info.st_uid, info.st_gid) == 0);
      if (!ownerKept) {
        Discard();
        inPlace = true;
      }
    }
  }
  if (inPlace) OpenInPlace();
}

TSafeFileStream::~TSafeFileStream() {
  if (!committed_) Discard();
}

bool TSafeFileStream::OpenTemporary(unsigned mode) {
  std::string base = NameOf(targetPath_).substr(0, kMaxTempBaseLength);
  std::string prefix = (folder_ == "/" ? "" : folder_) + "/." + base + ".velmora-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = prefix + RandomSuffix();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      fd_ = fd;
      tempPath_ = std::move(path);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

void TSafeFileStream::OpenInPlace() {
  inPlace_ = true;
  fd_ = ::open(targetPath_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd_ < 0) ThrowCreate(fileName_);
}

std::size_t TSafeFileStream::Read(void*, std::size_t) { return 0; }

std::size_t TSafeFileStream::Write(const void* buffer, std::size_t count) {
  if (fd_ < 0) return 0;
  return WriteFully(fd_, buffer, count);
}

std::int64_t TSafeFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  if (fd_ < 0) return -1;
  return SeekFile(fd_, offset, origin);
}

void TSafeFileStream::Commit() {
  if (committed_) return;
  if (fd_ < 0) ThrowWrite(0);  // an earlier Commit failed

  if (inPlace_) {
    bool synced = SyncFile(fd_);
    int error = errno;
    int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) error = errno;
    else if (synced) error = 0;
    if (error != 0) ThrowWrite(error);
    committed_ = true;
    return;
  }

  if (replacesExisting_ && ::fchmod(fd_, keepMode_) != 0) FailCommit();
  if (!SyncFile(fd_)) FailCommit();
  // NFS reports a failed write back only here.
  if (::close(std::exchange(fd_, -1)) != 0) FailCommit();
  if (::rename(tempPath_.c_str(), targetPath_.c_str()) != 0) FailCommit();
  tempPath_.clear();
  committed_ = true;

  // Without this the rename may not survive a crash. The new content is in place by now, but
  // reporting the failure keeps the text in the editor so it can be saved again.
  int folder = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    bool synced = SyncFile(folder);
    const int error = errno;
    ::close(folder);
    if (!synced) ThrowWrite(error);
  }
}

void TSafeFileStream::FailCommit() {
  const int error = errno;
  Discard();
  ThrowWrite(error);
}

void TSafeFileStream::Discard() noexcept {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
  }
}

}  // namespace vel
