#include "platform/StateFolder.h"

#include <errno.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/Stream.h"

namespace vel {

bool MakeFolders(const std::string& folder) {
  for (std::size_t slash = 1; slash != std::string::npos; slash = folder.find('/', slash + 1))
    ::mkdir(folder.substr(0, slash).c_str(), 0700);
  ::mkdir(folder.c_str(), 0700);
  return ::access(folder.c_str(), W_OK) == 0;
}

namespace {

// Whether `folder` and every folder above it can be trusted with the user's text: each
// belongs to the user or to root and nobody else may change it (a sticky folder such as /tmp
// lets nobody rename what is not theirs). The folders from `own` on (the part of the path
// that is Velmora's) must be the user's; they are made 0700.
bool SafeFolderChain(const std::string& folder, std::size_t own, std::string& problem) {
  const uid_t user = ::geteuid();
  for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string part = folder.substr(0, end);
    const bool ours = part.size() >= own;
    struct stat info {};
    // Velmora's own folders must be folders, not links that lead elsewhere.
    if ((ours ? ::lstat(part.c_str(), &info) : ::stat(part.c_str(), &info)) != 0) {
      const int error = errno;
      problem = part + " cannot be read: " + SystemReason(error);
      return false;
    }
    if (!S_ISDIR(info.st_mode)) {
      problem = part + " is not a folder";
      return false;
    }
    if (info.st_uid != user && (ours || info.st_uid != 0)) {
      problem = part + " belongs to another user";
      return false;
    }
    if (ours) {
      if ((info.st_mode & 07777) != 0700 && ::chmod(part.c_str(), 0700) != 0) {
        const int error = errno;
        problem = part + " cannot be made private: " + SystemReason(error);
        return false;
      }
    } else if ((info.st_mode & (S_IWGRP | S_IWOTH)) && !(info.st_mode & S_ISVTX)) {
      problem = part + " can be changed by other users";
      return false;
    }
    if (end == std::string::npos) return true;
  }
}

// `base`/`name` made as needed and safe; `base` is the user's (made too when missing).
bool MakeSafeFolder(const std::string& base, const std::string& name, std::string& problem) {
  const std::string folder = base + "/" + name;
  MakeFolders(folder);
  if (!SafeFolderChain(folder, base.size() + 1, problem)) return false;
  if (::access(folder.c_str(), W_OK) != 0) {
    const int error = errno;
    problem = folder + " cannot be written: " + SystemReason(error);
    return false;
  }
  return true;
}

}  // namespace

std::string StateFolder(std::string* problem) {
  // Where it can be: in $XDG_STATE_HOME, else in ~/.local/state, else (no home to keep it in)
  // in the temporary folder under the user's number. The first that can be made and is safe;
  // when none is, the first one's problem is the one told.
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  const char* tmp = std::getenv("TMPDIR");
  std::pair<std::string, std::string> places[3];
  std::size_t count = 0;
  if (state && *state == '/') places[count++] = {state, "velmora"};
  if (home && *home == '/') places[count++] = {std::string(home) + "/.local/state", "velmora"};
  places[count++] = {tmp && *tmp == '/' ? tmp : "/tmp", "velmora-" + std::to_string(::geteuid())};
  std::string first;
  for (std::size_t i = 0; i < count; ++i) {
    std::string base = places[i].first;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string why;
    if (MakeSafeFolder(base, places[i].second, why)) return base + "/" + places[i].second;
    if (first.empty()) first = why;
  }
  if (problem) *problem = first;
  return {};
}

std::string RecoveryFolder(std::string* problem) {
  std::string why;
  const std::string state = StateFolder(&why);
  if (!state.empty() && MakeSafeFolder(state, "recovery", why)) return state + "/recovery";
  if (problem) *problem = why;
  return {};
}

std::string AbsolutePath(const std::string& path) {
  if (path.empty()) return {};
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) absolute = path;
  return absolute.lexically_normal().string();
}

std::string PathKey(const std::string& absolutePath) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : absolutePath) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string key(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) key[std::size_t(i)] = kDigits[hash & 15];
  return key;
}

}  // namespace vel
