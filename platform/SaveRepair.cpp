#include "platform/SaveRepair.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/Checksum.h"
#include "platform/Exceptions.h"
#include "platform/FileOps.h"
#include "platform/StateFolder.h"
#include "platform/Stream.h"

namespace vel {

namespace {

constexpr std::string_view kHeaderFirst = "velmora save marker 1\n";
constexpr std::string_view kHeader = "velmora save marker 2\n";
constexpr std::string_view kBackupMark = ".velmora-backup-";
constexpr std::size_t kCheckLineSize = 15;  // "check " 8 hex digits "\n"
// Two paths, some numbers and the pieces' sums: anything larger is no marker of ours.
constexpr off_t kMaxMarkerSize = 64 * 1024;
// The new text's sums: at most this many pieces, none shorter than kMinChunk bytes.
constexpr std::uint64_t kMaxChunks = 4096;
constexpr std::uint64_t kMinChunk = 64;
constexpr std::size_t kReadPiece = std::size_t(1) << 20;

const char* const kRestored = "The last save of %s was interrupted; its previous text was restored";
const char* const kNotRestored =
    "The last save of %s was interrupted; its previous text could not be restored";

// "The last save of FILE was interrupted, but FILE <what> since; its previous text is kept in
// BACKUP"
std::string KeptMessage(const std::string& fileName, const char* what, const std::string& backup) {
  return "The last save of " + fileName + " was interrupted, but " + fileName + " " + what +
         " since; its previous text is kept in " + backup;
}

std::string Hex8(std::uint32_t value) {
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", value);
  return digits;
}

// Reads a marker's fields in order; any step that does not match fails the rest.
class TFieldReader {
 public:
  explicit TFieldReader(std::string_view text) : text_(text) {}

  bool Literal(std::string_view word) {
    if (!text_.starts_with(word)) return false;
    text_.remove_prefix(word.size());
    return true;
  }
  template <typename T>
  bool Number(T& value, int base, std::size_t digits = 0) {
    const auto [end, error] = std::from_chars(text_.data(), text_.data() + text_.size(), value, base);
    const auto used = std::size_t(end - text_.data());
    if (error != std::errc() || (digits != 0 && used != digits)) return false;
    text_.remove_prefix(used);
    return true;
  }
  // "<length> <bytes>\n"
  bool Path(std::string& path) {
    std::size_t length = 0;
    if (!Number(length, 10) || !Literal(" ") || text_.size() < length) return false;
    path = text_.substr(0, length);
    text_.remove_prefix(length);
    return Literal("\n");
  }
  bool Sum(std::string_view name, std::uint64_t& size, std::uint32_t& crc) {
    return Literal(name) && Literal(" ") && Number(size, 10) && Literal(" ") &&
           Number(crc, 16, 8) && Literal("\n");
  }
  // "<count> <8 hex digits each>\n"
  bool Sums(std::vector<std::uint32_t>& sums, std::uint64_t most) {
    std::uint64_t count = 0;
    if (!Number(count, 10) || count > most || !Literal(" ")) return false;
    sums.resize(std::size_t(count));
    for (std::uint32_t& sum : sums) {
      if (text_.size() < 8) return false;
      TFieldReader digits(text_.substr(0, 8));
      if (!digits.Number(sum, 16, 8)) return false;
      text_.remove_prefix(8);
    }
    return Literal("\n");
  }
  bool AtEnd() const { return text_.empty(); }

 private:
  std::string_view text_;
};

// Closes a descriptor when it goes out of scope.
class TDescriptor {
 public:
  explicit TDescriptor(int fd) : fd_(fd) {}
  ~TDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The CRC-32C of the first `size` bytes of a file, read in pieces; false on a short read.
bool CrcOf(int fd, std::uint64_t size, std::uint32_t& crc) {
  std::string piece(std::size_t(std::min<std::uint64_t>(size, kReadPiece)), '\0');
  crc = 0;
  for (std::uint64_t at = 0; at < size;) {
    const auto want = std::size_t(std::min<std::uint64_t>(size - at, piece.size()));
    if (ReadAt(fd, piece.data(), want, off_t(at)) != want) return false;
    crc = Crc32c(piece.data(), want, crc);
    at += want;
  }
  return true;
}

// The whole text of a backup, when it is the one the marker describes.
bool ReadBackup(const TSaveMarker& marker, std::string& bytes) {
  const TDescriptor fd(::open(marker.backup.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      std::uint64_t(info.st_size) != marker.oldSize)
    return false;
  bytes.assign(std::size_t(marker.oldSize), '\0');
  return ReadAt(fd.Get(), bytes.data(), bytes.size(), 0) == bytes.size() &&
         Crc32c(bytes) == marker.oldCrc;
}

// Whether the file is still what the killed save left of it: the same file, of a size the
// rewrite can leave, holding the start of the new text (as far as the sums of its pieces can
// tell: the piece in which the rewrite stopped cannot be checked) and then the old text's rest.
// Anything else is what another program made of it since.
bool IsLeftHalfWritten(int fd, const struct stat& info, const TSaveMarker& marker,
                       const std::string& old) {
  if (marker.inode != 0 && (std::uint64_t(info.st_dev) != marker.device ||
                            std::uint64_t(info.st_ino) != marker.inode))
    return false;
  const auto size = std::uint64_t(info.st_size);
  if (size < marker.oldSize || size > std::max(marker.oldSize, marker.newSize)) return false;
  // The new bytes end where the old text's rest begins; a file grown past the old text is new
  // bytes throughout.
  std::uint64_t written = size;
  if (size == marker.oldSize) {
    std::string piece(std::size_t(std::min<std::uint64_t>(size, kReadPiece)), '\0');
    written = 0;
    for (std::uint64_t end = size; end > 0;) {
      const auto want = std::size_t(std::min<std::uint64_t>(end, piece.size()));
      const std::uint64_t at = end - want;
      if (ReadAt(fd, piece.data(), want, off_t(at)) != want) return false;
      if (std::memcmp(piece.data(), old.data() + at, want) != 0) {
        std::size_t i = want;
        while (piece[i - 1] == old[std::size_t(at) + i - 1]) --i;
        written = at + i;
        break;
      }
      end = at;
    }
  }
  if (written > marker.newSize) return false;
  if (marker.chunkSize == 0) return true;
  std::string piece(std::size_t(std::min<std::uint64_t>(marker.chunkSize, kReadPiece)), '\0');
  for (std::uint64_t chunk = 0; (chunk + 1) * marker.chunkSize <= written; ++chunk) {
    std::uint32_t crc = 0;
    for (std::uint64_t at = chunk * marker.chunkSize, end = at + marker.chunkSize; at < end;) {
      const auto want = std::size_t(std::min<std::uint64_t>(end - at, piece.size()));
      if (ReadAt(fd, piece.data(), want, off_t(at)) != want) return false;
      crc = Crc32c(piece.data(), want, crc);
      at += want;
    }
    if (crc != marker.newChunkCrcs[std::size_t(chunk)]) return false;
  }
  return true;
}

TSaveRepair Repair(const std::string& fileName) {
  std::string target;
  struct stat info {};
  bool exists = false;
  if (fileName.empty() || FollowLinks(fileName, target, info, exists) != 0) return {};
  // What a killed save of the file left beside it: a whole new text, named but not yet
  // renamed over the file.
  if (!NameOf(target).empty()) RemoveStaleTemporaries(SaveTemporaryPrefix(target));
  const std::string markerPath = SaveMarkerPath(target);
  if (markerPath.empty()) return {};
  // Temporary markers of a save killed while it wrote its marker.
  RemoveStaleTemporaries(markerPath + "-", true);

  // The marker, locked: a save that still holds it is running, not killed. Once locked it
  // must still be the one under its name, not one a repair removed meanwhile.
  const TDescriptor markerFd(::open(markerPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat markerInfo {}, named {};
  if (markerFd.Get() < 0 || ::fstat(markerFd.Get(), &markerInfo) != 0 ||
      !S_ISREG(markerInfo.st_mode) || markerInfo.st_uid != ::geteuid() ||
      ::flock(markerFd.Get(), LOCK_EX | LOCK_NB) != 0 ||
      ::stat(markerPath.c_str(), &named) != 0 || !SameFile(markerInfo, named) ||
      markerInfo.st_size > kMaxMarkerSize)
    return {};
  std::string bytes(std::size_t(markerInfo.st_size), '\0');
  if (ReadAt(markerFd.Get(), bytes.data(), bytes.size(), 0) != bytes.size()) return {};
  TSaveMarker marker;
  switch (DecodeSaveMarker(bytes, marker)) {
    case TSaveMarkerState::msValid:
      break;
    case TSaveMarkerState::msDamaged:
      // Nothing in it can be trusted, and nothing but it is lost with it.
      ::unlink(markerPath.c_str());
      SyncFolder(FolderOf(markerPath));
      return {};
    case TSaveMarkerState::msUnusable:
      return {};
  }
  // Another file's, whose path has the same key.
  if (marker.target != AbsolutePath(target)) return {};

  const std::string keptIn = FormatMessage("Its previous text is kept in %s", marker.backup);
  auto failed = [&](const std::string& reason) {
    return TSaveRepair{TSaveRepairOutcome::roFailed,
                       FormatMessage(kNotRestored, fileName) + "\n" + reason};
  };
  // Removes what the save left once the file is whole: the backup first, for a marker with
  // no backup is no harm, and a backup without its marker is one nobody knows about.
  auto cleanUp = [&](TSaveRepair done) {
    if (::unlink(marker.backup.c_str()) != 0 && errno != ENOENT) {
      const std::string reason = SystemReason(errno);
      return TSaveRepair{TSaveRepairOutcome::roFailed,
                         FormatMessage("The backup %s of an interrupted save could not be removed",
                                       marker.backup) +
                             "\n" + reason};
    }
    SyncFolder(FolderOf(marker.backup));
    ::unlink(markerPath.c_str());
    SyncFolder(FolderOf(markerPath));
    return done;
  };

  // The file is left as another program made it; the old text stays, beside the journals
  // where it can be moved there, and the marker goes: there is nothing left to repair.
  auto keep = [&](const char* what) {
    std::string kept = marker.backup;
    const std::string folder = RecoveryFolder();
    if (!folder.empty() && FolderOf(kept) != folder) {
      const std::string moved = folder + "/" + NameOf(kept);
      if (::rename(kept.c_str(), moved.c_str()) == 0) {
        SyncFolder(folder);
        SyncFolder(FolderOf(kept));
        kept = moved;
      }
    }
    ::unlink(markerPath.c_str());
    SyncFolder(FolderOf(markerPath));
    return TSaveRepair{TSaveRepairOutcome::roKept, KeptMessage(fileName, what, kept)};
  };

  int fd = ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  const bool writable = fd >= 0;
  if (!writable) fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    std::string old;
    if (ReadBackup(marker, old)) return keep("was deleted");
    errno = ENOENT;
  }
  if (fd < 0) return failed(SystemReason(errno) + "\n" + keptIn);
  const TDescriptor file(fd);
  if (::fstat(fd, &info) != 0) return failed(SystemReason(errno) + "\n" + keptIn);
  if (!S_ISREG(info.st_mode)) return failed(NotAFileReason(info.st_mode) + "\n" + keptIn);

  // A file holding the whole new text (the save got to its end) or the whole old one (it
  // was killed before it wrote) is kept as it is.
  const auto size = std::uint64_t(info.st_size);
  if (size == marker.newSize || size == marker.oldSize) {
    std::uint32_t crc = 0;
    if (!CrcOf(fd, size, crc)) return failed(SystemReason(errno ? errno : EIO) + "\n" + keptIn);
    if ((size == marker.newSize && crc == marker.newCrc) ||
        (size == marker.oldSize && crc == marker.oldCrc))
      return cleanUp({TSaveRepairOutcome::roBackupRemoved, {}});
  }

  // Half written: the old text goes back where it was, as the save would have put it.
  std::string old;
  if (!ReadBackup(marker, old))
    return failed(FormatMessage("Its backup %s is missing or damaged.", marker.backup));
  if (!IsLeftHalfWritten(fd, info, marker, old)) return keep("has changed");
  if (!writable) return failed(SystemReason(EACCES) + "\n" + keptIn);
  if (!RewriteAt(fd, old)) return failed(SystemReason(errno) + "\n" + keptIn);
  return cleanUp({TSaveRepairOutcome::roRestored, FormatMessage(kRestored, fileName)});
}

}  // namespace

TSaveRepair RepairInterruptedSave(const std::string& fileName) {
  try {
    return Repair(fileName);
  } catch (...) {
    // Out of memory for a backup's text: nothing was changed.
    return {TSaveRepairOutcome::roFailed, FormatMessage(kNotRestored, fileName)};
  }
}

std::string EncodeSaveMarker(const TSaveMarker& marker) {
  std::string text(kHeader);
  text += "target " + std::to_string(marker.target.size()) + " " + marker.target + "\n";
  text += "backup " + std::to_string(marker.backup.size()) + " " + marker.backup + "\n";
  text += "new " + std::to_string(marker.newSize) + " " + Hex8(marker.newCrc) + "\n";
  text += "old " + std::to_string(marker.oldSize) + " " + Hex8(marker.oldCrc) + "\n";
  text += "file " + std::to_string(marker.device) + " " + std::to_string(marker.inode) + "\n";
  text += "chunks " + std::to_string(marker.chunkSize) + " " +
          std::to_string(marker.newChunkCrcs.size()) + " ";
  for (const std::uint32_t crc : marker.newChunkCrcs) text += Hex8(crc);
  text += "\n";
  text += "check " + Hex8(Crc32c(text)) + "\n";
  return text;
}

TSaveMarkerState DecodeSaveMarker(std::string_view bytes, TSaveMarker& marker) {
  if (bytes.size() < kCheckLineSize) return TSaveMarkerState::msDamaged;
  const std::string_view body = bytes.substr(0, bytes.size() - kCheckLineSize);
  TFieldReader check(bytes.substr(body.size()));
  std::uint32_t crc = 0;
  if (!check.Literal("check ") || !check.Number(crc, 16, 8) || !check.Literal("\n") ||
      crc != Crc32c(body))
    return TSaveMarkerState::msDamaged;

  TFieldReader fields(body);
  TSaveMarker read;
  const bool first = fields.Literal(kHeaderFirst);
  if ((!first && !fields.Literal(kHeader)) || !fields.Literal("target ") ||
      !fields.Path(read.target) || !fields.Literal("backup ") || !fields.Path(read.backup) ||
      !fields.Sum("new", read.newSize, read.newCrc) ||
      !fields.Sum("old", read.oldSize, read.oldCrc))
    return TSaveMarkerState::msUnusable;
  if (!first &&
      (!fields.Literal("file ") || !fields.Number(read.device, 10) || !fields.Literal(" ") ||
       !fields.Number(read.inode, 10) || !fields.Literal("\n") || !fields.Literal("chunks ") ||
       !fields.Number(read.chunkSize, 10) || !fields.Literal(" ") ||
       !fields.Sums(read.newChunkCrcs, kMaxChunks) || read.chunkSize == 0 ||
       read.newChunkCrcs.size() != (read.newSize + read.chunkSize - 1) / read.chunkSize))
    return TSaveMarkerState::msUnusable;
  if (!fields.AtEnd()) return TSaveMarkerState::msUnusable;
  // Only a backup a save made is ever removed.
  if (!read.target.starts_with('/') || !read.backup.starts_with('/') ||
      !NameOf(read.backup).starts_with('.') ||
      NameOf(read.backup).find(kBackupMark) == std::string::npos)
    return TSaveMarkerState::msUnusable;
  marker = std::move(read);
  return TSaveMarkerState::msValid;
}

TSaveMarker MakeSaveMarker(const std::string& target, const std::string& backup,
                           std::string_view newText, std::string_view oldText,
                           const struct stat& info) {
  TSaveMarker marker;
  marker.target = target;
  marker.backup = backup;
  marker.newSize = newText.size();
  marker.newCrc = Crc32c(newText.data(), newText.size());
  marker.oldSize = oldText.size();
  marker.oldCrc = Crc32c(oldText.data(), oldText.size());
  marker.device = std::uint64_t(info.st_dev);
  marker.inode = std::uint64_t(info.st_ino);
  marker.chunkSize = std::max(kMinChunk, (newText.size() + kMaxChunks - 1) / kMaxChunks);
  for (std::uint64_t at = 0; at < newText.size(); at += marker.chunkSize) {
    const auto length = std::size_t(std::min<std::uint64_t>(marker.chunkSize, newText.size() - at));
    marker.newChunkCrcs.push_back(Crc32c(newText.data() + at, length));
  }
  return marker;
}

std::string SaveMarkerPath(const std::string& targetPath) {
  const std::string folder = RecoveryFolder();
  if (folder.empty()) return {};
  return folder + "/" + PathKey(AbsolutePath(targetPath)) + ".save";
}

int WriteSaveMarker(const std::string& path, const TSaveMarker& marker) {
  const std::string folder = FolderOf(path);
  const std::string prefix = path + "-";
  // Complete and on disk before it has its name: a marker that exists is a whole one.
  std::string named;
  int fd = OpenUnnamed(folder, O_WRONLY, 0600);
  const bool unnamed = fd >= 0;
  if (!unnamed) fd = OpenNamedTemporary(prefix, O_WRONLY, 0600, named);
  if (fd < 0) return -1;
  const bool done = RewriteAt(fd, EncodeSaveMarker(marker)) &&
                    (!unnamed || LinkUnderNewName(fd, {}, prefix, named)) &&
                    ::rename(named.c_str(), path.c_str()) == 0;
  if (!done) {
    if (!named.empty()) ::unlink(named.c_str());
    ::close(fd);
    return -1;
  }
  SyncFolder(folder);
  return fd;
}

void RemoveSaveMarker(const std::string& path, int fd) {
  if (fd < 0) return;
  struct stat mine {}, named {};
  // Only our own: a later save may have put its marker under the name.
  if (::fstat(fd, &mine) == 0 && ::stat(path.c_str(), &named) == 0 && SameFile(mine, named)) {
    ::unlink(path.c_str());
    SyncFolder(FolderOf(path));
  }
  ::close(fd);
}

}  // namespace vel
