// File operations the safe save and the repair of an interrupted save share: finding the file
// a save writes, locked temporary files, reading and rewriting a file where it is, and
// flushing to disk.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

struct stat;

namespace vel {

// The folder part of a path ("." without one) and the name after the last slash.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

// Follows symbolic links from `path` to the file a save writes, named in `target`; `exists`
// tells whether it is there, with its lstat in `info`. Returns 0, or the error that stopped it.
int FollowLinks(const std::string& path, std::string& target, struct stat& info, bool& exists);

// Flushes a file to disk. Files that cannot be flushed (a pipe, a terminal) have nothing to
// lose, so that is no failure.
bool SyncFile(int fd);
// Makes the folder's entries durable; a folder that cannot be opened is no failure here.
bool SyncFolder(const std::string& folder);

// Creates `prefix` + a random suffix, not there before, and holds it locked while it lives,
// so that a later save never takes it for one a killed save left; -1 on failure (errno set).
int OpenNamedTemporary(const std::string& prefix, int flags, unsigned mode, std::string& path);
// Opens a file without a name in `folder`, locked as a named temporary is, so that it keeps
// the lock once it is named; -1 when the system cannot make one (errno set).
int OpenUnnamed(const std::string& folder, int flags, unsigned mode);
// Removes the files named `prefix` + a random suffix that nobody holds locked: the leftovers
// of a process killed while it wrote them. Anything but a regular file stays, and with
// `ownOnly` any file of another user too.
void RemoveStaleTemporaries(const std::string& prefix, bool ownOnly = false) noexcept;
// Picks `prefix` + a random suffix that names nothing yet; false when none is found.
bool FreeName(const std::string& prefix, std::string& path);
// Gives the file `fd` (without a name, or with the name `from`) the name `path`, which must
// not exist; false on failure (errno set).
bool LinkAs(int fd, const std::string& from, const std::string& path);
// Gives the file `fd` (without a name, or with the name `from`) the new name `prefix` + a
// random suffix; false on failure (errno set).
bool LinkUnderNewName(int fd, const std::string& from, const std::string& prefix,
                      std::string& path);

// Reads up to `count` bytes from `offset`; fewer only at the end of the file or on an error.
std::size_t ReadAt(int fd, char* buffer, std::size_t count, off_t offset);
// Makes the file's content `bytes` where it is, on disk when this returns true.
bool RewriteAt(int fd, std::string_view bytes);

}  // namespace vel
