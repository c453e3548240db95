// A file read and split into lines on a thread of its own while the program starts, so that
// the window's line store takes it over instead of reading it when the window is shown.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/FileIdentity.h"

namespace vel {

class TVelEditStringList;

class TPreparedLoad {
 public:
  // Starts reading `fileName` at once. Only a regular file is read: a pipe, a device or a
  // folder is left to the store, which refuses it unopened. The thread touches nothing but
  // this object's own lines until AdoptInto or the destructor waits for it.
  explicit TPreparedLoad(std::string fileName);
  // Stops a read still running and waits for the thread.
  ~TPreparedLoad();
  TPreparedLoad(const TPreparedLoad&) = delete;
  TPreparedLoad& operator=(const TPreparedLoad&) = delete;

  const std::string& FileName() const { return fileName_; }
  // Files from this size on are read by two threads, a half each; tests lower it.
  static inline std::size_t sharedReadFrom = std::size_t(64) << 20;
  // Waits for the read to end.
  void Wait();

  // Waits for the read, then gives `lines` the file's lines as a load would (the same
  // events) if the file on disk is still the one that was read. False when nothing was given:
  // the read failed, or the file changed since. The caller then loads the file itself, which
  // reports any error exactly as a load always does. Once only.
  bool AdoptInto(TVelEditStringList& lines);
  // What was read, after an adoption: the file's identity and the CRC-32C of its bytes.
  const TFileIdentity& Identity() const { return identity_; }
  std::uint32_t Crc() const { return crc_; }

 private:
  void Read() noexcept;

  std::string fileName_;
  std::atomic<bool> cancelled_{false};
  // Written by the thread only, read only after it was joined.
  std::unique_ptr<TVelEditStringList> lines_;
  TFileIdentity identity_;
  std::uint32_t crc_ = 0;
  std::thread thread_;
};

}  // namespace vel
