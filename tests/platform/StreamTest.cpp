// The stream base, file streams opened by name, and memory streams.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <string>

#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "platform/TempDir.h"

namespace vel {
namespace {

using test::ReadFileBytes;
using test::TTempDir;
using test::Headline;
using test::HeadlineOf;
using test::MessageOf;
using test::WriteFileBytes;


// A stream that takes at most `room` bytes and gives back at most `available`, to see how
// the base class treats short transfers.
class TShortStream : public TStream {
 public:
  // Both amounts are budgets for the stream's whole life, not limits per call: each transfer uses
  // some up, and at zero nothing more moves.
  TShortStream(std::size_t room, std::size_t available) : room_(room), available_(available) {}
  std::size_t Read(void* buffer, std::size_t count) override {
    std::size_t n = std::min(count, available_);
    std::memset(buffer, 'r', n);
    available_ -= n;
    return n;
  }
  std::size_t Write(const void*, std::size_t count) override {
    std::size_t n = std::min(count, room_);
    room_ -= n;
    return n;
  }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    // Pretends to be 1000 bytes long whatever was written. Read and Write leave position_ alone,
    // so only seeks change it.
    position_ = origin == soEnd ? 1000 + offset : origin == soCurrent ? position_ + offset : offset;
    return position_;
  }

 private:
  std::size_t room_, available_;
  std::int64_t position_ = 0;
};

TEST(StreamBufferTest, ShortTransfersRaiseStreamErrors) {
  TShortStream stream(3, 3);
  char buffer[8] = {};
  EXPECT_EQ(MessageOf([&] { stream.WriteBuffer("abc", 3); }), "");
  // The three bytes above used up the room, so this write moves 0 of 1 byte.
  EXPECT_EQ(HeadlineOf([&] { stream.WriteBuffer("d", 1); }), "Stream write error");
  EXPECT_THROW(stream.WriteBuffer("d", 1), EWriteError);
  EXPECT_EQ(MessageOf([&] { stream.ReadBuffer(buffer, 2); }), "");
  // One of the three bytes is left, so 1 of 2 arrives. That short read still consumes it, and the
  // next read gets nothing.
  EXPECT_EQ(HeadlineOf([&] { stream.ReadBuffer(buffer, 2); }), "Stream read error");
  EXPECT_THROW(stream.ReadBuffer(buffer, 1), EReadError);
  // Nothing to move is never short.
  EXPECT_EQ(MessageOf([&] { stream.ReadBuffer(buffer, 0); }), "");
  EXPECT_EQ(MessageOf([&] { stream.WriteBuffer("", 0); }), "");
}

TEST(StreamBufferTest, DefaultSizeKeepsThePosition) {
  TShortStream stream(0, 0);
  stream.SetPosition(17);
  // TShortStream does not override Size, so the base class has to find 1000 through Seek and then
  // return to 17.
  EXPECT_EQ(stream.Size(), 1000);
  EXPECT_EQ(stream.Position(), 17);
}

TEST(MemoryStreamTest, WritesReadsAndSeeks) {
  TMemoryStream stream;
  stream.WriteBuffer("hello world", 11);
  EXPECT_EQ(stream.Position(), 11);
  EXPECT_EQ(stream.Size(), 11);
  // Counted back from the end: 11 - 5 = 6, the start of "world".
  EXPECT_EQ(stream.Seek(-5, soEnd), 6);
  char buffer[16] = {};
  EXPECT_EQ(stream.Read(buffer, sizeof buffer), 5u);  // stops at the end
  EXPECT_EQ(std::string(buffer, 5), "world");
  EXPECT_EQ(stream.Read(buffer, 1), 0u);
  EXPECT_EQ(stream.Seek(-11, soCurrent), 0);
  stream.WriteBuffer("J", 1);  // overwrites, does not insert
  EXPECT_EQ(stream.Data(), "Jello world");
  // A seek to before the start returns -1 and moves nothing: the position stays at 1, just after
  // the "J".
  EXPECT_EQ(stream.Seek(-1, soBeginning), -1);
  EXPECT_EQ(stream.Position(), 1);
}

TEST(MemoryStreamTest, WritingPastTheEndFillsTheGapWithZeros) {
  TMemoryStream stream;
  stream.SetData("ab");
  // Seeking beyond the end is allowed and does not grow the data; only the write below does. It
  // puts "z" at offset 4 and zeros at 2 and 3, five bytes in all.
  EXPECT_EQ(stream.Seek(4, soBeginning), 4);
  char buffer[1];
  EXPECT_EQ(stream.Read(buffer, 1), 0u);
  stream.WriteBuffer("z", 1);
  // The length is given because the literal contains zeros and would otherwise end after "ab".
  EXPECT_EQ(stream.Data(), std::string("ab\0\0z", 5));
  // Replaces everything and rewinds, although the position was 5 before.
  stream.SetData("new");
  EXPECT_EQ(stream.Position(), 0);
  EXPECT_EQ(stream.Size(), 3);
}

// GoogleTest builds a new fixture for each test, so every test starts with a folder of its own.
class FileStreamTest : public ::testing::Test {
 protected:
  TTempDir dir_;
};

TEST_F(FileStreamTest, OpenErrorsNameThePath) {
  ::mkdir(dir_.File("folder").c_str(), 0755);
  WriteFileBytes(dir_.File("file"), "x");
  struct Case {
    std::string path;
    unsigned mode;
  } cases[] = {
      {dir_.File("missing.sql"), fmOpenRead | fmShareDenyWrite},
      {dir_.File("folder"), fmOpenRead | fmShareDenyWrite},
      {dir_.File("folder"), fmOpenReadWrite},
      {dir_.File("file/below"), fmOpenRead},
      {"", fmOpenRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Only the headline is compared, since the system's reason differs from case to case. The file
    // is then opened a second time to check the exception's type.
    EXPECT_EQ(HeadlineOf([&] { TFileStream stream(c.path, c.mode); }), "Cannot open file " + c.path);
    EXPECT_THROW(TFileStream(c.path, c.mode), EFOpenError);
  }
}

// A pipe, a device or a socket is refused before it is opened: nothing waits for a writer
// and nothing is read from or written to it. The reason follows the Part's message.
TEST_F(FileStreamTest, OnlyRegularFilesOpen) {
  const std::string fifo = dir_.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // The first entry spells out the pair type, from which the two braced ones after it are built.
  for (const auto& [path, reason] : {std::pair<std::string, std::string>{fifo, "named pipe"},
                                     {"/dev/zero", "device"},
                                     {dir_.Path(), "folder"}}) {
    SCOPED_TRACE(path);
    for (unsigned mode : {fmOpenRead | fmShareDenyWrite, fmOpenReadWrite, fmCreate}) {
      const std::string message = MessageOf([&] { TFileStream stream(path, mode); });
      // The newline in the searched text makes sure that the reason starts a line of its own below
      // the headline.
      EXPECT_NE(message.find("\nIt is a " + reason), std::string::npos) << message;
    }
    // The safe stream refuses in its constructor, before anything is written or committed.
    const std::string message = MessageOf([&] { TSafeFileStream stream(path); });
    EXPECT_EQ(Headline(message), "Cannot create file " + path);
    EXPECT_NE(message.find("\nIt is a " + reason), std::string::npos) << message;
  }
}

TEST_F(FileStreamTest, CreateErrorsNameThePath) {
  WriteFileBytes(dir_.File("file"), "x");
  ::mkdir(dir_.File("folder").c_str(), 0755);
  for (const std::string& path :
       {dir_.File("missing/a.sql"), dir_.File("file/a.sql"), dir_.File("folder")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(HeadlineOf([&] { TFileStream stream(path, fmCreate); }), "Cannot create file " + path);
    EXPECT_THROW(TFileStream(path, fmCreate), EFCreateError);
  }
  // Failed creations leave no trace: the folder "missing" is not made on the way, and both
  // existing entries remain.
  EXPECT_EQ(test::ListFolder(dir_.Path()), (std::vector<std::string>{"file", "folder"}));
}

TEST_F(FileStreamTest, CreateTruncatesAndRoundTrips) {
  std::string path = dir_.File("a.sql");
  WriteFileBytes(path, "a much longer old content");
  // Six letters, a zero, CR, LF and 0xFF make 10 bytes. The explicit length keeps the zero from
  // ending the string, and the mix shows that no byte is translated.
  std::string bytes("select\0\r\n\xff", 10);
  {
    TFileStream out(path, fmCreate);
    EXPECT_EQ(out.FileName(), path);
    // Creating over an existing file empties it at once, so none of the longer old content can
    // remain behind the new bytes.
    EXPECT_EQ(out.Size(), 0);
    out.WriteBuffer(bytes.data(), bytes.size());
    EXPECT_EQ(out.Position(), 10);
  }
  EXPECT_EQ(ReadFileBytes(path), bytes);

  TFileStream in(path, fmOpenRead | fmShareDenyWrite);
  EXPECT_EQ(in.Size(), 10);
  EXPECT_EQ(in.Position(), 0);
  EXPECT_EQ(in.Seek(-3, soEnd), 7);
  char buffer[16] = {};
  in.ReadBuffer(buffer, 3);
  EXPECT_EQ(std::string(buffer, 3), "\r\n\xff");
  EXPECT_EQ(in.Read(buffer, sizeof buffer), 0u);
  // The last read ended at 10, so this goes to 10 - 9 = 1. Nine bytes remain, and asking for ten
  // below falls one short.
  EXPECT_EQ(in.Seek(-9, soCurrent), 1);
  EXPECT_EQ(HeadlineOf([&] { in.ReadBuffer(buffer, 10); }), "Stream read error");
  // A read-only stream does not write.
  in.SetPosition(0);
  EXPECT_EQ(HeadlineOf([&] { in.WriteBuffer("x", 1); }), "Stream write error");
  EXPECT_EQ(ReadFileBytes(path), bytes);
}

TEST_F(FileStreamTest, ReadWriteOpenKeepsTheRest) {
  std::string path = dir_.File("a.sql");
  WriteFileBytes(path, "0123456789");
  {
    TFileStream stream(path, fmOpenReadWrite);
    stream.SetPosition(4);
    // Overwrites "45" in place; the bytes on either side stay.
    stream.WriteBuffer("ab", 2);
    stream.SetPosition(0);
    char buffer[3];
    stream.ReadBuffer(buffer, 3);
    EXPECT_EQ(std::string(buffer, 3), "012");
  }
  EXPECT_EQ(ReadFileBytes(path), "0123ab6789");
  {
    // Opening for writing alone does not truncate either: it starts at offset 0 and replaces just
    // the first byte.
    TFileStream stream(path, fmOpenWrite);
    stream.WriteBuffer("Z", 1);
  }
  EXPECT_EQ(ReadFileBytes(path), "Z123ab6789");
}

TEST_F(FileStreamTest, DenyWriteHoldsASharedLockUntilClosed) {
  std::string path = dir_.File("a.sql");
  WriteFileBytes(path, "x");
  // A flock lock belongs to the open file, not to the process, so this second descriptor conflicts
  // with the stream as another program's would.
  int other = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  {
    TFileStream stream(path, fmOpenRead | fmShareDenyWrite);
    // LOCK_NB makes a refused lock return at once; without it the test would wait for a lock that
    // its own stream holds.
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(::flock(other, LOCK_SH | LOCK_NB), 0);  // readers may share it
    ::flock(other, LOCK_UN);
  }
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::flock(other, LOCK_UN);
  {
    // A file another program holds locked still opens.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    // The exclusive lock is held by this same thread, so a constructor that waited for its shared
    // lock would never return.
    TFileStream stream(path, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(stream.Size(), 1);
  }
  ::close(other);
}

TEST_F(FileStreamTest, ReadsALargeFileWhole) {
  std::string bytes(3 * 1024 * 1024 + 7, '\0');
  // 131 and 251 have no common factor, so the pattern runs through 251 different values before
  // repeating. A lost or doubled block of a power-of-two size shifts it and shows up as a
  // difference.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 % 251);
  std::string path = dir_.File("big.sql");
  WriteFileBytes(path, bytes);
  TFileStream in(path, fmOpenRead);
  std::string read(static_cast<std::size_t>(in.Size()), '\0');
  in.ReadBuffer(read.data(), read.size());
  // A plain truth check, so that a mismatch does not print two texts of three megabytes.
  EXPECT_TRUE(read == bytes);
}

}  // namespace
}  // namespace vel
