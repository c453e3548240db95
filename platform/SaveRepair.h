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

namespace vel {

enum class TSaveRepairOutcome : std::uint8_t {
  roNothing,        // no marker; or one that cannot be trusted, or of a save still running
  roBackupRemoved,  // the file held a complete text (the new or the old): the leftovers went
  roRestored,       // the file was half written: its old text was put back
  roFailed,         // it could not be made whole safely: everything is left as it was
};

struct TSaveRepair {
  TSaveRepairOutcome outcome = TSaveRepairOutcome::roNothing;
  std::string message;  // for the user when restored or failed; empty otherwise
};

// Looks for the marker of an interrupted save of `fileName` (symbolic links followed as a
// save follows them) and makes the file whole: a file holding the complete new or old text
// keeps it; a half-written one gets its old text back from the backup. Then the backup and
// the marker go. Never throws: what went wrong is in the result.
TSaveRepair RepairInterruptedSave(const std::string& fileName);

// --- the marker, for the save that writes it ---

struct TSaveMarker {
  std::string target;  // the absolute path of the file rewritten
  std::string backup;  // the absolute path of the copy of its old text
  std::uint64_t newSize = 0;
  std::uint32_t newCrc = 0;
  std::uint64_t oldSize = 0;
  std::uint32_t oldCrc = 0;

  bool operator==(const TSaveMarker&) const = default;
};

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
