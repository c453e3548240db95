/*
 * Lines collect in a memory buffer and reach the owned stream in larger writes, made when the next
 * line no longer fits. PutLine fills the buffer and FlushBuffer empties it, with bufferPos_ as the
 * count of bytes in use between them. Finish must come last, since it writes the remainder and
 * commits a named file.
 */
#include "text/VelEditFiler.h"

#include <climits>
#include <cstring>

#include "platform/Exceptions.h"
#include "platform/Stream.h"

namespace vel {

TVelEditFiler::TVelEditFiler(std::unique_ptr<TStream> stream)
    : buffer_(std::make_unique_for_overwrite<char[]>(kDefaultBufferCapacity)),
      bufferCapacity_(kDefaultBufferCapacity),
      stream_(std::move(stream)) {}

TVelEditFiler::~TVelEditFiler() = default;

void TVelEditFiler::SetBufferCapacity(std::uint32_t capacity) {
  if (capacity == bufferCapacity_) return;
  VEL_ASSERT(capacity >= std::uint32_t(bufferPos_), "buffer smaller than its bytes in use");
  auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
  if (bufferPos_ > 0) std::memcpy(buffer.get(), buffer_.get(), std::size_t(bufferPos_));
  buffer_ = std::move(buffer);
  bufferCapacity_ = capacity;
}

TVelEditFileWriter::TVelEditFileWriter(const std::string& fileName)
    : TVelEditFiler(std::make_unique<TSafeFileStream>(fileName)) {
  // A borrowed pointer: the base owns the stream. It stays null for other streams, so Finish
  // commits nothing there.
  file_ = static_cast<TSafeFileStream*>(stream_.get());
}

TVelEditFileWriter::TVelEditFileWriter(std::unique_ptr<TStream> stream)
    : TVelEditFiler(std::move(stream)) {}

// Buffered bytes of an unfinished save are dropped on purpose: the save failed, and the
// safe stream removes its temporary file when it is not committed.
TVelEditFileWriter::~TVelEditFileWriter() = default;

void TVelEditFileWriter::FlushBuffer() {
  if (bufferPos_ <= 0) return;
  stream_->WriteBuffer(buffer_.get(), std::size_t(bufferPos_));
  // Reached only when the write returned; after an exception the bytes still count as in use.
  bufferPos_ = 0;
}

void TVelEditFileWriter::PutLine(std::string_view text, TVelLineBreakStyle lineBreak) {
  const std::size_t length = text.size();
  const std::size_t breakLength = lineBreak == lbsCrLf ? 2 : 1;
  // bufferPos_ is an int, so the line with its break must fit one.
  if (length + breakLength > std::size_t(INT_MAX)) throw EWriteError("Stream write error");
  while (bufferCapacity_ < std::size_t(bufferPos_) + length + breakLength) {
    // Flushing first empties the buffer, so enlarging it copies nothing.
    FlushBuffer();
    // A line longer than the buffer enlarges it for good.
    if (bufferCapacity_ < length + breakLength)
      SetBufferCapacity(std::uint32_t(length + breakLength));
  }
  char* out = buffer_.get() + bufferPos_;
  if (length > 0) std::memcpy(out, text.data(), length);
  out += length;
  // CR LF passes both tests, while CR and LF pass one each.
  if (lineBreak != lbsLf) *out++ = '\r';
  if (lineBreak != lbsCr) *out++ = '\n';
  bufferPos_ += int(length + breakLength);
}

void TVelEditFileWriter::Finish() {
  FlushBuffer();
  if (file_) file_->Commit();
}

}  // namespace vel
