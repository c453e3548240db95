// The stream base, files opened by name, memory streams, and the safe file writer.
#include "platform/Stream.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/Checksum.h"
#include "platform/Exceptions.h"
#include "platform/FileOps.h"
#include "platform/SaveRepair.h"
#include "platform/StateFolder.h"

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

std::size_t TViewStream::Read(void* buffer, std::size_t count) {
  const auto at = static_cast<std::size_t>(position_);
  if (at >= bytes_.size()) return 0;
  count = std::min(count, bytes_.size() - at);
  std::memcpy(buffer, bytes_.data() + at, count);
  position_ += static_cast<std::int64_t>(count);
  return count;
}

std::int64_t TViewStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const std::int64_t base = origin == soBeginning ? 0
                            : origin == soCurrent ? position_
                                                  : static_cast<std::int64_t>(bytes_.size());
  if (base + offset < 0) return -1;
  position_ = base + offset;
  return position_;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  auto start = static_cast<std::size_t>(position_);
  // At the end (the usual case) the bytes are appended: nothing is zeroed first.
  if (start == data_.size()) {
    data_.append(static_cast<const char*>(buffer), count);
    position_ += static_cast<std::int64_t>(count);
    return count;
  }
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

// Leaves room for the temporary name's dot and suffix within a file name's 255 bytes.
constexpr std::size_t kMaxTempBaseLength = 200;

}  // namespace

std::string SaveTemporaryPrefix(const std::string& targetPath) {
  const std::string folder = FolderOf(targetPath);
  return (folder == "/" ? "" : folder) + "/." + NameOf(targetPath).substr(0, kMaxTempBaseLength) +
         ".velmora-";
}

namespace {

// The reason is errno's unless given.
[[noreturn]] void ThrowCreate(const std::string& fileName, std::string reason = {}) {
  if (reason.empty()) reason = SystemReason(errno);
  throw EFCreateError(FormatMessage("Cannot create file %s", fileName) + "\n" + reason);
}

[[noreturn]] void ThrowWrite(int error = errno) {
  throw EWriteError(error ? "Stream write error\n" + SystemReason(error) : "Stream write error");
}

}  // namespace

TSafeFileStream::TSafeFileStream(const std::string& fileName)
    : fileName_(fileName), targetPath_(fileName) {
  IgnoreFileSizeSignal();

  struct stat info {};
  bool exists = false;
  // A missing folder or a path through a regular file fails here or below.
  if (const int error = FollowLinks(fileName_, targetPath_, info, exists))
    ThrowCreate(fileName_, SystemReason(error));
  // A save of this file killed while it rewrote it in place is made whole before anything
  // here reads the file, and its backup does not stay behind.
  if (exists)
    repairFailed_ = RepairInterruptedSave(fileName_).outcome == TSaveRepairOutcome::roFailed;
  if (NameOf(targetPath_).empty()) ThrowCreate(fileName_, SystemReason(EISDIR));
  folder_ = FolderOf(targetPath_);
  tempPrefix_ = SaveTemporaryPrefix(targetPath_);

  if (!exists) {
    RemoveStaleTemporaries(tempPrefix_);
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
    RemoveStaleTemporaries(tempPrefix_);
    if (!OpenTemporary(0600)) {
      if (errno != EACCES && errno != EPERM && errno != EROFS) ThrowCreate(fileName_);
      inPlace = true;
    } else if (!KeepAttributes(info)) {
      // What made it this file (owner, access list, security label) cannot be given to a
      // new one: it is rewritten where it is.
      Discard();
      inPlace = true;
    }
  }
  if (inPlace) OpenInPlace();
}

TSafeFileStream::~TSafeFileStream() {
  if (!committed_) Discard();
}

bool TSafeFileStream::OpenTemporary(unsigned mode) {
  // Without a name until it is complete: a crash leaves nothing behind.
  const int fd = OpenUnnamed(folder_, O_RDWR, mode);
  if (fd >= 0) {
    fd_ = fd;
    anonymous_ = true;
    return true;
  }
  // Kernels and file systems without unnamed files get a named one, which a later save
  // removes if this one is killed before it ends.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  fd_ = OpenNamedTemporary(tempPrefix_, O_RDWR, mode, tempPath_);
  return fd_ >= 0;
}

bool TSafeFileStream::KeepAttributes(const struct stat& info) {
  struct stat temp {};
  if (::fstat(fd_, &temp) != 0) return false;
  if ((temp.st_uid != info.st_uid || temp.st_gid != info.st_gid) &&
      ::fchown(fd_, info.st_uid, info.st_gid) != 0)
    return false;
  // The mode first: an access list set after it would be cut back by it.
  if (::fchmod(fd_, keepMode_) != 0) return false;
  std::string names(256, '\0');
  ssize_t size;
  for (;;) {
    size = ::listxattr(targetPath_.c_str(), names.data(), names.size());
    if (size >= 0) break;
    if (errno == ENOTSUP || errno == ENOSYS) return true;  // nothing of the kind to keep
    if (errno != ERANGE) return false;
    const ssize_t needed = ::listxattr(targetPath_.c_str(), nullptr, 0);
    if (needed < 0) return false;
    names.resize(std::size_t(needed) + 1);
  }
  names.resize(std::size_t(size));
  for (std::size_t at = 0; at < names.size();) {
    const std::string name = names.c_str() + at;
    at += name.size() + 1;
    std::string value;
    const ssize_t length = ::getxattr(targetPath_.c_str(), name.c_str(), nullptr, 0);
    if (length < 0) {
      if (errno == ENODATA) continue;  // gone since the list was made
      return false;
    }
    value.resize(std::size_t(length));
    if (length > 0 && ::getxattr(targetPath_.c_str(), name.c_str(), value.data(), value.size()) != length)
      return false;
    // A value the new file already has (a security label its folder gives) needs no rights.
    std::string current(value.size(), '\0');
    if (::fgetxattr(fd_, name.c_str(), current.data(), current.size()) == length &&
        current == value)
      continue;
    if (::fsetxattr(fd_, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}

void TSafeFileStream::OpenInPlace() {
  inPlace_ = true;
  // Read as well: the old bytes are copied aside before any is overwritten.
  fd_ = ::open(targetPath_.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) ThrowCreate(fileName_);
}

std::size_t TSafeFileStream::Read(void*, std::size_t) { return 0; }

std::size_t TSafeFileStream::Write(const void* buffer, std::size_t count) {
  if (fd_ < 0) return 0;
  if (!inPlace_) return WriteFully(fd_, buffer, count);
  // In place, the new bytes wait until Commit, so that the file is touched only once they
  // are all there and the old ones are safe.
  const std::size_t at = std::size_t(position_);
  if (pending_.size() < at + count) pending_.resize(at + count, '\0');
  std::memcpy(pending_.data() + at, buffer, count);
  position_ += std::int64_t(count);
  return count;
}

std::int64_t TSafeFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  if (fd_ < 0) return -1;
  if (!inPlace_) return SeekFile(fd_, offset, origin);
  const std::int64_t base = origin == soBeginning ? 0
                            : origin == soCurrent ? position_
                                                  : std::int64_t(pending_.size());
  if (base + offset < 0) return -1;
  position_ = base + offset;
  return position_;
}

void TSafeFileStream::Commit() {
  if (committed_) return;
  if (fd_ < 0) ThrowWrite(0);  // an earlier Commit failed
  if (inPlace_) {
    CommitInPlace();
    return;
  }

  if (!SyncFile(fd_)) FailCommit();
  // The bytes are complete and on disk: now the file gets a name, for the rename.
  if (anonymous_ && !LinkUnderNewName(fd_, {}, tempPrefix_, tempPath_)) FailCommit();
  if (::rename(tempPath_.c_str(), targetPath_.c_str()) != 0) FailCommit();
  tempPath_.clear();
  // NFS reports a failed write back only here.
  if (::close(std::exchange(fd_, -1)) != 0) FailCommit();
  committed_ = true;
  ForgetFailedRepair();

  // Without this the rename may not survive a crash. The new content is in place by now, but
  // reporting the failure keeps the text in the editor so it can be saved again.
  if (!SyncFolder(folder_)) ThrowWrite();
}

void TSafeFileStream::CommitInPlace() {
  // 1. The old bytes, read whole and written to a backup beside the file (or, when its folder
  //    cannot be written, in Velmora's state folder), on disk before the file is touched, with
  //    a marker that tells a later start where they are, should this be killed half-way.
  struct stat info {};
  if (::fstat(fd_, &info) != 0) FailCommit();
  std::string old(std::size_t(info.st_size), '\0');
  if (ReadAt(fd_, old.data(), old.size(), 0) != old.size()) FailCommit();
  const std::string backup = WriteBackup(old);
  // 2. Room for the new bytes, so that a full disk fails here, before anything changes.
  if (pending_.size() > old.size() &&
      ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, off_t(pending_.size())) != 0 &&
      errno != EOPNOTSUPP) {
    const int error = errno;
    RemoveBackup(backup);
    Discard();
    ThrowWrite(error);
  }
  // 3. The new bytes; a failure puts the old ones back. The marker goes only once the backup
  //    has gone, and stays with it when the old bytes could not be put back.
  if (!RewriteAt(fd_, pending_)) {
    const int error = errno;
    if (RewriteAt(fd_, old)) {
      RemoveBackup(backup);
      Discard();
      ThrowWrite(error);
    }
    Discard();
    throw EWriteError("Stream write error\n" + SystemReason(error) + "\nThe old text is kept in " +
                      backup);
  }
  RemoveBackup(backup);
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) ThrowWrite();
  committed_ = true;
  ForgetFailedRepair();
}

void TSafeFileStream::RemoveBackup(const std::string& backup) noexcept {
  ::unlink(backup.c_str());
  SyncFolder(FolderOf(backup));
  RemoveSaveMarker(markerPath_, std::exchange(markerFd_, -1));
}

void TSafeFileStream::ForgetFailedRepair() noexcept {
  // The file now holds a whole text again: the marker of the save that could not be repaired
  // tells of nothing any more. Its backup, if there is one, stays where the user was told.
  if (repairFailed_) {
    const std::string path = SaveMarkerPath(targetPath_);
    if (!path.empty() && ::unlink(path.c_str()) == 0) SyncFolder(FolderOf(path));
  }
}

std::string TSafeFileStream::WriteBackup(const std::string& bytes) {
  std::string folder = folder_;
  if (::access(folder.c_str(), W_OK) != 0) {
    std::string problem;
    folder = StateFolder(&problem);
    // The old text is not put where others could read or swap it.
    if (folder.empty()) {
      Discard();
      throw EWriteError("Stream write error\nThere is no safe place for a backup of the old text: " +
                        problem);
    }
  }
  const std::string base = NameOf(targetPath_).substr(0, kMaxTempBaseLength);
  const std::string prefix = (folder == "/" ? "" : folder) + "/." + base + ".velmora-";
  // Written without a name (or under a temporary one a later save removes) and named only
  // when complete: a backup that exists is a whole one.
  std::string partial;
  int fd = OpenUnnamed(folder, O_WRONLY, 0600);
  if (fd < 0) fd = OpenNamedTemporary(prefix, O_WRONLY, 0600, partial);
  if (fd < 0) FailCommit();
  std::string path;
  bool done = WriteFully(fd, bytes.data(), bytes.size()) == bytes.size() && SyncFile(fd) &&
              FreeName(prefix + "backup-", path);
  // The marker comes before the backup's name: a kill then leaves no backup it does not tell
  // of, only a marker of a file still whole.
  if (done) {
    WriteMarker(AbsolutePath(path), bytes);
    done = LinkAs(fd, partial, path);
  }
  const int error = errno;
  if (!partial.empty()) ::unlink(partial.c_str());
  ::close(fd);
  if (!done) {
    RemoveSaveMarker(markerPath_, std::exchange(markerFd_, -1));
    errno = error;
    FailCommit();
  }
  SyncFolder(folder);
  return path;
}

void TSafeFileStream::WriteMarker(const std::string& backup, const std::string& old) {
  // Without a recovery folder the save goes on as it always could.
  markerPath_ = SaveMarkerPath(targetPath_);
  if (markerPath_.empty()) return;
  struct stat info {};
  if (::fstat(fd_, &info) != 0) info = {};
  markerFd_ = WriteSaveMarker(markerPath_,
                              MakeSaveMarker(AbsolutePath(targetPath_), backup, pending_, old, info));
}

void TSafeFileStream::FailCommit() {
  const int error = errno;
  Discard();
  ThrowWrite(error);
}

void TSafeFileStream::Discard() noexcept {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  // A marker whose save did not end stays, unlocked, for the repair.
  if (markerFd_ >= 0) ::close(std::exchange(markerFd_, -1));
  if (!tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
  }
}

}  // namespace vel
