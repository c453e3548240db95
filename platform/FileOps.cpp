/*
 * Supplies the steps of saving a file: finding the real file behind links, creating a temporary,
 * forcing data to disk and giving the result a name. Temporary names are a prefix and six random
 * characters, a shape the cleanup relies on to recognise them. Their creators try to lock them for
 * as long as they are open, and the cleanup removes only files whose lock it can take itself.
 */
#include "platform/FileOps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <utility>

namespace vel {

namespace {

constexpr int kMaxLinkHops = 40;

// The content of a symbolic link; empty when it cannot be read.
std::string ReadLink(const std::string& path) {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink cuts a long target without an error, so a result that fills the buffer may be
    // incomplete and is read again at twice the size.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// A relative link is relative to the folder holding the link.
std::string LinkTarget(const std::string& linkPath, const std::string& content) {
  // The content must not be empty, which FollowLinks checks first. A link /a/b holding c leads to
  // /a/c.
  if (content[0] == '/') return content;
  std::string folder = FolderOf(linkPath);
  if (folder == ".") return content;
  if (folder == "/") return "/" + content;
  return folder + "/" + content;
}

std::string RandomSuffix() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 generator{static_cast<std::uint64_t>(std::random_device{}()) ^
                                         static_cast<std::uint64_t>(::getpid())};
  // Both bounds are inclusive and sizeof counts the closing zero: 63 - 2 = 61 is the last of 62
  // characters.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof(kChars) - 2);
  std::string suffix(6, 'X');
  for (char& c : suffix) c = kChars[pick(generator)];
  return suffix;
}

}  // namespace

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

int FollowLinks(const std::string& path, std::string& target, struct stat& info, bool& exists) {
  target = path;
  exists = false;
  for (int hops = 0;; ++hops) {
    if (::lstat(target.c_str(), &info) != 0) {
      // A missing file (also the missing target of a link) is one a save creates.
      return errno == ENOENT ? 0 : errno;
    }
    if (!S_ISLNK(info.st_mode)) {
      exists = true;
      return 0;
    }
    // Ends circular chains: 40 links are followed, and a 41st gives ELOOP.
    if (hops == kMaxLinkHops) return ELOOP;
    std::string content = ReadLink(target);
    if (content.empty()) return errno ? errno : ENOENT;
    target = LinkTarget(target, content);
  }
}

bool SyncFile(int fd) {
  for (;;) {
    if (::fsync(fd) == 0) return true;
    if (errno == EINTR) continue;
    // EINVAL means the descriptor's kind cannot be synced, which counts as success; other errors
    // are left in errno for the caller.
    return errno == EINVAL;
  }
}

bool SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  const bool synced = SyncFile(fd);
  // close may overwrite errno, so the result of the sync is kept across it.
  const int error = errno;
  ::close(fd);
  errno = error;
  return synced;
}

std::size_t ReadAt(int fd, char* buffer, std::size_t count, off_t offset) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, buffer + done, count - done, offset + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    // End of file and a read error both stop here, so the caller sees either as a short count.
    if (n <= 0) break;
    done += std::size_t(n);
  }
  return done;
}

bool RewriteAt(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  // Cutting comes after writing, to drop the tail of a longer old content, and the sync comes last
  // so that it covers both.
  return ::ftruncate(fd, off_t(bytes.size())) == 0 && SyncFile(fd);
}

int OpenNamedTemporary(const std::string& prefix, int flags, unsigned mode, std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = prefix + RandomSuffix();
    // O_EXCL makes a taken name fail with EEXIST, the one error worth another random name; others
    // end the loop.
    const int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      ::flock(fd, LOCK_EX | LOCK_NB);
      return fd;
    }
    if (errno != EEXIST) break;
  }
  path.clear();
  return -1;
}

int OpenUnnamed(const std::string& folder, int flags, unsigned mode) {
  // The file has no name and vanishes when closed unless LinkAs gives it one first.
  const int fd = ::open(folder.c_str(), O_TMPFILE | flags | O_CLOEXEC, mode);
  if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
  return fd;
}

void RemoveStaleTemporaries(const std::string& prefix, bool ownOnly) noexcept {
  DIR* dir = ::opendir(FolderOf(prefix).c_str());
  if (!dir) return;
  const std::string start = NameOf(prefix);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    // The exact length spares longer names that share the prefix: with prefix "ab", only names of
    // 8 characters qualify.
    if (name.size() != start.size() + 6 || !name.starts_with(start)) continue;
    // O_NOFOLLOW refuses symbolic links, and O_NONBLOCK avoids waiting on a pipe.
    const int fd = ::openat(::dirfd(dir), entry->d_name,
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    // Only a regular file nobody is writing: a live writer holds its lock.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        (!ownOnly || info.st_uid == ::geteuid()) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
}

bool FreeName(const std::string& prefix, std::string& path) {
  struct stat info {};
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = prefix + RandomSuffix();
    // The name is only looked up, not created, so another process can still take it before the
    // caller does.
    if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) return true;
  }
  path.clear();
  return false;
}

bool LinkAs(int fd, const std::string& from, const std::string& path) {
  // An unnamed file is reached through its descriptor's entry in /proc, itself a link, hence
  // AT_SYMLINK_FOLLOW. linkat does not replace an existing file but fails with EEXIST, on which
  // LinkUnderNewName relies to try another name.
  const std::string source = from.empty() ? "/proc/self/fd/" + std::to_string(fd) : from;
  return ::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool LinkUnderNewName(int fd, const std::string& from, const std::string& prefix,
                      std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix + RandomSuffix();
    if (LinkAs(fd, from, name)) {
      path = std::move(name);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace vel
