// What tells one version of a file on disk from another without reading it: a write, a
// rename over it or a new file of the same name changes at least one of these.
#pragma once

#include <cstdint>
#include <string>

struct stat;

namespace vel {

struct TFileIdentity {
  bool Exists = false;
  std::uint64_t Size = 0;
  std::uint64_t Inode = 0;
  std::uint64_t Device = 0;
  std::int64_t ModifiedNs = 0;  // modification time in nanoseconds
  std::int64_t ChangedNs = 0;   // status change time in nanoseconds
  friend bool operator==(const TFileIdentity&, const TFileIdentity&) = default;
};

TFileIdentity IdentityOf(const struct stat& info);
// The file's identity, following symbolic links; Exists is false when it cannot be found.
TFileIdentity IdentityOfFile(const std::string& path);

// Reads a whole regular file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

}  // namespace vel
