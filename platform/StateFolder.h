// Velmora's own folders outside the user's: the state folder ($XDG_STATE_HOME/velmora, else
// ~/.local/state/velmora) and its recovery folder, where journals of unsaved edits and the
// markers of in-place saves live, named from a hash of the file's absolute path.
#pragma once

#include <string>

namespace vel {

// Makes a folder and the folders above it as needed (0700); true when it can be written.
bool MakeFolders(const std::string& folder);
// The state folder, made if needed; a private folder in the temporary folder for a user
// without a writable home. Empty when it cannot be made or is not safe, with the reason in
// `problem` when given: every folder on its way must belong to the user or to root and be
// writable by nobody else (unless sticky, as /tmp); its own folders must be the user's, and
// are made 0700.
std::string StateFolder(std::string* problem = nullptr);
// `StateFolder()`/recovery, as safe and 0700 too; empty when it cannot be made or is not safe.
std::string RecoveryFolder(std::string* problem = nullptr);
// The path made absolute and lexically normal (symbolic links are not resolved: the name the
// user gave is the one the journal is found by). An empty path stays empty.
std::string AbsolutePath(const std::string& path);
// 16 hexadecimal digits from the path's bytes (FNV-1a, 64 bits).
std::string PathKey(const std::string& absolutePath);

}  // namespace vel
