// The repair of a save that was killed while it rewrote a file in place.
//
// Before such a save touches the file it leaves a marker in the recovery folder, named from
// the file's absolute path, telling where the old text is kept and what the old and the new
// text are (size and CRC-32C). The save removes it once it has finished or put the old text
// back, so a marker that is still there tells of a save that was killed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace vel {

enum class TSaveRepairOutcome : std::uint8_t {
  roNothing,        // no marker; or one that cannot be trusted, or of a save still running
  roBackupRemoved,  // the file held a complete text (the new or the old): the leftovers went
  roRestored,       // the file was half written: its old text was put back
  roKept,           // the file changed or went since the save was cut off: it stays as it is,
                    // the old text is kept in a backup beside the journals, the marker went
  roFailed,         // it could not be made whole safely: everything is left as it was
};

struct TSaveRepair {
  TSaveRepairOutcome outcome = TSaveRepairOutcome::roNothing;
  std::string message;  // for the user when restored or failed; empty otherwise
};

// Looks for the marker of an interrupted save of `fileName` (symbolic links followed as a
// save follows them) and makes the file whole: a file holding the complete new or old text
// keeps it; a half-written one gets its old text back from the backup. Then the backup and
// the marker go. A file that is no longer the one the save left half written (another program
// wrote it, renamed another over it or deleted it) is never touched: its old text stays in the
// backup, which the message names. Never throws: what went wrong is in the result.
TSaveRepair RepairInterruptedSave(const std::string& fileName);

// --- the marker, for the save that writes it ---

struct TSaveMarker {
  std::string target;  // the absolute path of the file rewritten
  std::string backup;  // the absolute path of the copy of its old text
  std::uint64_t newSize = 0;
  std::uint32_t newCrc = 0;
  std::uint64_t oldSize = 0;
  std::uint32_t oldCrc = 0;
  // The file rewritten (0 and 0 in a marker of the first version, which did not say).
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // The CRC-32C of each piece of `chunkSize` bytes of the new text (the last one shorter), so
  // that a repair can tell the start of the new text from what another program wrote; empty
  // in a marker of the first version.
  std::uint64_t chunkSize = 0;
  std::vector<std::uint32_t> newChunkCrcs;

  bool operator==(const TSaveMarker&) const = default;
};

// The marker's fields for a save of `newText` over `oldText` in the file `info` describes.
TSaveMarker MakeSaveMarker(const std::string& target, const std::string& backup,
                           std::string_view newText, std::string_view oldText,
                           const struct stat& info);

// Lines of text ending in a checksum of the ones before it; paths carry their length, so any
// byte may be in them.
std::string EncodeSaveMarker(const TSaveMarker& marker);

enum class TSaveMarkerState : std::uint8_t {
  msValid,
  msDamaged,   // its own checksum is wrong: torn or overwritten
  msUnusable,  // whole, but not a marker this program can act on
};
TSaveMarkerState DecodeSaveMarker(std::string_view bytes, TSaveMarker& marker);

// Where the marker of a save of `targetPath` (links already followed) lives; empty when the
// recovery folder cannot be made.
std::string SaveMarkerPath(const std::string& targetPath);

// Writes the marker durably under `path` and returns its descriptor, which holds it locked
// until RemoveSaveMarker so that no repair takes a running save for a killed one; -1 when it
// cannot be written.
int WriteSaveMarker(const std::string& path, const TSaveMarker& marker);
// Removes the marker durably and closes `fd`.
void RemoveSaveMarker(const std::string& path, int fd);

}  // namespace vel
