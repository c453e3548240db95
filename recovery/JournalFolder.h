// The recovery folder's journals as a whole: which entries are journals, opening them without
// trusting what is there, the list `velmora --recover` prints, and removing what killed
// windows and old journals of files that are gone leave behind.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace vel {

// A journal's name: <key>-<window>.journal, or <key>.journal as journals were named before each
// window kept its own. With `key`, only the journals of that key.
bool IsJournalName(std::string_view name, std::string_view key = {});

// Opens the entry `name` of the folder `folderFd` for reading when it is a regular file of
// this user: never a link followed, never a wait (a FIFO), never a device. -1 otherwise.
int OpenOwnFile(int folderFd, const char* name, struct stat& info);
// Reads the whole file `fd` (of `size` bytes); false on a short read.
bool ReadOpenFile(int fd, std::uint64_t size, std::string& bytes);

// A journal left by a window that is gone.
struct TJournalEntry {
  std::string JournalPath;
  std::string FilePath;  // its text's file; empty for a text without one
  bool FileExists = false;
  std::int64_t ChangedAt = 0;  // its last change, seconds since the epoch
  std::uint64_t Size = 0;      // of the journal
  std::int64_t ChangedAtNs = 0;
};

// The journals in `folder` that no live window holds and that name their text, newest first.
std::vector<TJournalEntry> ListJournals(const std::string& folder);

// "1  2026-12-18 09:12  1.4 MB  /home/ann/a.sql", one journal a line, numbered from 1; a file
// that is gone is marked so, and a text without a file is named so.
std::string FormatJournalList(const std::vector<TJournalEntry>& journals);

// How long the journal of a file that no longer exists is kept.
inline constexpr std::int64_t kGoneFileJournalDays = 30;

// Removes what is left behind: temporaries of killed journal writes of the text at
// `absolutePath`, and journals of any text, unchanged for kGoneFileJournalDays before `now`,
// whose file no longer exists (or that never had one).
void CleanRecoveryFolder(const std::string& folder, const std::string& absolutePath,
                         std::int64_t now);

}  // namespace vel
