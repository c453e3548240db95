#include "platform/StateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vel {

bool MakeFolders(const std::string& folder) {
  for (std::size_t slash = 1; slash != std::string::npos; slash = folder.find('/', slash + 1))
    ::mkdir(folder.substr(0, slash).c_str(), 0700);
  ::mkdir(folder.c_str(), 0700);
  return ::access(folder.c_str(), W_OK) == 0;
}

std::string StateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  if (state && *state == '/' && MakeFolders(std::string(state) + "/velmora"))
    return std::string(state) + "/velmora";
  if (home && *home == '/' && MakeFolders(std::string(home) + "/.local/state/velmora"))
    return std::string(home) + "/.local/state/velmora";
  const char* tmp = std::getenv("TMPDIR");
  std::string folder(tmp && *tmp == '/' ? tmp : "/tmp");
  folder.append("/velmora-").append(std::to_string(::geteuid()));
  MakeFolders(folder);
  return folder;
}

std::string RecoveryFolder() {
  std::string folder = StateFolder();
  folder.append("/recovery");
  if (!MakeFolders(folder)) return {};
  struct stat info {};
  // Journals hold the user's text: nobody else may list or read them.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
      info.st_uid != ::geteuid())
    return {};
  if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return {};
  return folder;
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
