/*
 * Turns stat results into comparable values and reads files until the data end, taking the
 * reported size only as a first guess.
 */
#include "platform/FileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vel {

TFileIdentity IdentityOf(const struct stat& info) {
  TFileIdentity identity;
  identity.Exists = true;
  identity.Size = std::uint64_t(info.st_size);
  identity.Inode = std::uint64_t(info.st_ino);
  identity.Device = std::uint64_t(info.st_dev);
  identity.ModifiedNs = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  identity.ChangedNs = std::int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
  return identity;
}

TFileIdentity IdentityOfFile(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return {};
  return IdentityOf(info);
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  // O_NONBLOCK keeps the open from waiting on a pipe without a writer; the check below then turns
  // away everything but regular files.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (ok) {
    bytes.resize(std::size_t(info.st_size));
    std::size_t done = 0;
    for (;;) {
      // A full buffer still needs one more read to see the end: 10 bytes fill 10, the buffer grows
      // to 65546, the next read returns 0 and the final resize cuts back to 10.
      if (done == bytes.size()) bytes.resize(done + 65536);  // it grew meanwhile
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      if (n <= 0) break;
      done += std::size_t(n);
    }
    bytes.resize(done);
  }
  ::close(fd);
  return ok;
}

}  // namespace vel
