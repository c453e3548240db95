#include "text/PreparedLoad.h"

#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <thread>
#include <utility>

#include "platform/Checksum.h"
#include "platform/Stream.h"
#include "text/VelEditTextBuffer.h"

namespace vel {

namespace {

// A file read in slices, so that a read no longer wanted stops within one; a stopped read
// comes up short, which the load takes for a read error. A large read is shared with a second
// thread that reads the second half at its place: most of the time goes into the kernel's
// zeroing of fresh pages and its copy from the page cache, and both halve on two cores.
class TSlicedStream : public TStream {
 public:
  TSlicedStream(TFileStream& file, const std::atomic<bool>& cancelled)
      : file_(file), cancelled_(cancelled) {}
  std::size_t Read(void* buffer, std::size_t count) override {
    char* bytes = static_cast<char*>(buffer);
    const std::int64_t start = file_.Position();
    if (start < 0) return 0;
    std::size_t done = 0;
    std::uint32_t crc = 0;
    std::thread second;
    const std::size_t half = count / 2;
    std::size_t secondDone = 0;
    std::uint32_t secondCrc = 0;
    if (count >= TPreparedLoad::sharedReadFrom) {
      try {
        second = std::thread([&] {
          secondDone = ReadSlices(bytes + half, count - half, start + std::int64_t(half), secondCrc);
        });
      } catch (const std::exception&) {
        // No thread: this one reads it all.
      }
    }
    if (second.joinable()) {
      const std::size_t firstDone = ReadSlices(bytes, half, start, crc);
      second.join();
      done = firstDone < half ? firstDone : half + secondDone;
      if (firstDone == half) crc = Crc32cCombine(crc, secondCrc, secondDone);
    } else {
      done = ReadSlices(bytes, count, start, crc);
    }
    // The sum covers the file from its start as long as reads follow each other.
    if (start == std::int64_t(summed_)) {
      crc_ = Crc32cCombine(crc_, crc, done);
      summed_ += done;
    }
    file_.Seek(start + std::int64_t(done), soBeginning);
    return done;
  }
  std::size_t Write(const void*, std::size_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    return file_.Seek(offset, origin);
  }
  // The CRC-32C of the first `Summed` bytes of the file, summed while they were read.
  std::uint32_t Crc() const { return crc_; }
  std::size_t Summed() const { return summed_; }

 private:
  // Reads `count` bytes from `offset` of the file, slice by slice, until done, stopped, at
  // the end or failed, and sums them into `crc` while each slice is still in the cache.
  std::size_t ReadSlices(char* buffer, std::size_t count, std::int64_t offset,
                         std::uint32_t& crc) const {
    constexpr std::size_t kSlice = std::size_t(8) << 20;
    std::size_t done = 0;
    while (done < count && !cancelled_.load(std::memory_order_relaxed)) {
      const std::size_t want = std::min(kSlice, count - done);
      const ssize_t got = ::pread(file_.Handle(), buffer + done, want, offset + std::int64_t(done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      crc = Crc32c(buffer + done, std::size_t(got), crc);
      done += std::size_t(got);
    }
    return done;
  }

  TFileStream& file_;
  const std::atomic<bool>& cancelled_;
  std::uint32_t crc_ = 0;
  std::size_t summed_ = 0;
};

}  // namespace

TPreparedLoad::TPreparedLoad(std::string fileName) : fileName_(std::move(fileName)) {
  // The thread starts with every signal blocked, so that the main thread alone handles them.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  try {
    thread_ = std::thread([this] { Read(); });
  } catch (const std::exception&) {
    // No thread: nothing is prepared, and the window loads the file itself.
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

TPreparedLoad::~TPreparedLoad() {
  cancelled_ = true;
  Wait();
}

void TPreparedLoad::Wait() {
  if (thread_.joinable()) thread_.join();
}

void TPreparedLoad::Read() noexcept {
  try {
    // The stream refuses anything but a regular file before opening it, so nothing blocks.
    TFileStream file(fileName_, fmOpenRead | fmShareDenyWrite);
    struct stat before {}, after {};
    if (::fstat(file.Handle(), &before) != 0) return;
    auto lines = std::make_unique<TVelEditStringList>();
    TSlicedStream stream(file, cancelled_);
    lines->LoadFromStream(stream);
    // Written to while it was read: the bytes may be torn.
    if (::fstat(file.Handle(), &after) != 0 || !(IdentityOf(after) == IdentityOf(before))) return;
    crc_ = stream.Summed() == lines->LoadBlockSize()
               ? stream.Crc()
               : Crc32c(lines->LoadBlock().get(), lines->LoadBlockSize());
    identity_ = IdentityOf(before);
    lines_ = std::move(lines);
  } catch (...) {
    // Whatever failed fails again, and is reported, when the window loads the file itself.
  }
}

bool TPreparedLoad::AdoptInto(TVelEditStringList& lines) {
  Wait();
  bool adopted = false;
  {
    std::unique_ptr<TVelEditStringList> prepared = std::move(lines_);
    // A file replaced, written or touched since it was read is read again.
    if (prepared && IdentityOfFile(fileName_) == identity_) {
      lines.AdoptLoad(*prepared);
      adopted = true;
    }
  }
  // The reading thread's heap holds nothing any more: its pages go back.
  ::malloc_trim(0);
  return adopted;
}

}  // namespace vel
