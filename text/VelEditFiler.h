// Buffered writing of lines to a stream: small lines cost no system call each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "text/VelEditTextBuffer.h"

namespace vel {

class TStream;
class TSafeFileStream;

// The buffered base: an output buffer and the stream it owns.
class TVelEditFiler {
 public:
  static constexpr std::uint32_t kDefaultBufferCapacity = 16384;

  explicit TVelEditFiler(std::unique_ptr<TStream> stream);
  TVelEditFiler(const TVelEditFiler&) = delete;
  TVelEditFiler& operator=(const TVelEditFiler&) = delete;
  virtual ~TVelEditFiler();

  virtual void FlushBuffer() {}
  // Resizes the buffer, keeping the bytes in use (it never shrinks below them).
  void SetBufferCapacity(std::uint32_t capacity);

  const char* Buffer() const { return buffer_.get(); }
  int BufferPos() const { return bufferPos_; }
  std::uint32_t BufferCapacity() const { return bufferCapacity_; }
  TVelLineBreakStyle Style() const { return style_; }
  void SetStyle(TVelLineBreakStyle style) { style_ = style; }
  TStream& Stream() { return *stream_; }

 protected:
  std::unique_ptr<char[]> buffer_;
  int bufferPos_ = 0;
  std::uint32_t bufferCapacity_ = 0;
  TVelLineBreakStyle style_ = lbsLf;
  std::unique_ptr<TStream> stream_;
};

// Writes lines, each followed by a break of Style. Nothing reaches the file until Finish:
// a writer destroyed without it (a failed save) leaves the old file as it was.
class TVelEditFileWriter : public TVelEditFiler {
 public:
  // Writes a new content for the file through a TSafeFileStream; raises "Cannot create file %s".
  explicit TVelEditFileWriter(const std::string& fileName);
  // Writes to any stream.
  explicit TVelEditFileWriter(std::unique_ptr<TStream> stream);
  ~TVelEditFileWriter() override;

  // Writes the bytes in use; a short write raises "Stream write error".
  void FlushBuffer() override;
  void PutLine(std::string_view text) { PutLine(text, style_); }
  // The line and the given break after it.
  void PutLine(std::string_view text, TVelLineBreakStyle lineBreak);
  // Flushes, and for a file replaces the old content with the new.
  void Finish();

 private:
  TSafeFileStream* file_ = nullptr;  // Stream, when writing a file
};

}  // namespace vel
