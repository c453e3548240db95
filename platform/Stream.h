// Byte streams: the base, files, memory, and a file writer that never destroys the old file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

struct stat;

namespace vel {

// Makes a write past the process's file-size limit fail with EFBIG instead of killing the
// process with SIGXFSZ. Safe to call any number of times.
void IgnoreFileSizeSignal();

// The system's reason for an error number, as the second line of an error message.
std::string SystemReason(int error);
// Why a path that exists cannot be edited as a file (a folder, a pipe, a device, a socket);
// empty for a regular file.
std::string NotAFileReason(unsigned mode);

enum TSeekOrigin : int { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
 public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  // Return the number of bytes moved; fewer than asked is not an error here.
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  virtual std::int64_t Size();

  std::int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(std::int64_t position) { Seek(position, soBeginning); }

  // All or nothing: a short transfer raises "Stream read error" / "Stream write error".
  void ReadBuffer(void* buffer, std::size_t count);
  void WriteBuffer(const void* buffer, std::size_t count);
};

// File open modes.
constexpr unsigned fmOpenRead = 0x0000, fmOpenWrite = 0x0001, fmOpenReadWrite = 0x0002,
                   fmShareDenyWrite = 0x0020, fmCreate = 0xFF00;

// A file opened by name. Opening fails with "Cannot open file %s"; creating (fmCreate:
// a new file, or an existing one truncated) fails with "Cannot create file %s". The system's
// reason follows on a second line. Only regular files open: a pipe, a device or a socket is
// refused before it is opened, so nothing blocks or is consumed.
class TFileStream : public TStream {
 public:
  TFileStream(const std::string& fileName, unsigned mode);
  ~TFileStream() override;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

  const std::string& FileName() const { return fileName_; }
  int Handle() const { return fd_; }

 private:
  std::string fileName_;
  int fd_ = -1;
};

// Reads bytes that live elsewhere, without a copy; writing is refused.
class TViewStream : public TStream {
 public:
  explicit TViewStream(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void*, std::size_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

 private:
  std::string_view bytes_;
  std::int64_t position_ = 0;
};

class TMemoryStream : public TStream {
 public:
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

  const std::string& Data() const { return data_; }
  void SetData(std::string data) {
    data_ = std::move(data);
    position_ = 0;
  }

 private:
  std::string data_;
  std::int64_t position_ = 0;
};

// The path up to the random suffix of the temporary files a save of `targetPath` (links
// already followed) makes beside it: "." + its name + ".velmora-".
std::string SaveTemporaryPrefix(const std::string& targetPath);

// Writes a new content for a file so that a failure, or a kill at any moment, leaves the old
// content intact: the bytes go to a file without a name in the same folder, which Commit
// flushes to disk, names and renames over the file (following a symbolic link, keeping mode,
// owner, group and extended attributes: access lists, security labels). Temporary files a
// killed save left beside the file are removed by the next save.
// Where a rename cannot keep the file what it was (its folder is not writable, it has several
// hard links, its owner or attributes cannot be kept) the file is rewritten in place at
// Commit: the old bytes are first copied to a backup beside it (or in Velmora's state folder)
// and flushed, room for the new bytes is reserved, and the backup goes only once the new
// bytes are on disk; a failed write puts the old bytes back. While the file is rewritten a
// marker in the recovery folder tells where its old bytes are, so that a save killed half-way
// is repaired (see SaveRepair.h), at the latest by the next save of the file. Destroying the
// stream without Commit leaves the old file as it was.
// Creating fails with "Cannot create file %s"; a failed write or flush with
// "Stream write error".
class TSafeFileStream : public TStream {
 public:
  explicit TSafeFileStream(const std::string& fileName);
  ~TSafeFileStream() override;

  // The stream is write-only: Read always returns 0.
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

  // Makes the written bytes the file's content. Once it returns the stream is closed; a
  // second call does nothing. On failure the old content is intact (unless writing in place).
  void Commit();
  const std::string& FileName() const { return fileName_; }
  const std::string& TargetPath() const { return targetPath_; }
  // True when the file is rewritten in place instead of replaced.
  bool InPlace() const { return inPlace_; }

 private:
  bool OpenTemporary(unsigned mode);
  // Gives the temporary file the target's owner, group, mode and extended attributes.
  bool KeepAttributes(const struct stat& info);
  void OpenInPlace();
  void CommitInPlace();
  // The old bytes on disk beside the file, and the marker telling of them; returns the
  // backup's path.
  std::string WriteBackup(const std::string& bytes);
  void WriteMarker(const std::string& backup, const std::string& old);
  // Removes the backup of a rewrite that ended, then its marker.
  void RemoveBackup(const std::string& backup) noexcept;
  void ForgetFailedRepair() noexcept;
  [[noreturn]] void FailCommit();
  void Discard() noexcept;

  std::string fileName_;    // as given
  std::string targetPath_;  // the file that is replaced (a symbolic link resolved)
  std::string folder_;      // the folder of targetPath_
  std::string tempPrefix_;  // the temporary files' path up to their random suffix
  std::string tempPath_;    // the temporary file while it has a name
  bool anonymous_ = false;  // the temporary file has no name yet
  std::string pending_;     // in place: the new bytes until Commit
  std::int64_t position_ = 0;
  unsigned keepMode_ = 0;   // permission bits of the file being replaced
  bool replacesExisting_ = false;
  bool inPlace_ = false;
  int fd_ = -1;
  bool committed_ = false;
  std::string markerPath_;    // in place: the marker telling of the rewrite while it runs
  int markerFd_ = -1;         // holds the marker locked
  bool repairFailed_ = false;  // an interrupted save of the file could not be repaired
};

}  // namespace vel
