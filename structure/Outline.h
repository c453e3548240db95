// The outline of a script: its packages, types, procedures, functions, triggers, cursors and
// top-level statements, built by the block scanner over the highlighter's tokens, in one go or
// in slices between events; and the filter that finds entries by a few typed letters.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TStrings;

enum class TOutlineKind : std::uint8_t {
  okPackage, okPackageBody, okType, okTypeBody, okProcedure, okFunction, okTrigger, okCursor,
  okStatement
};

struct TOutlineEntry {
  TOutlineKind Kind = TOutlineKind::okStatement;
  // A unit's name as written ("hr.emp_pkg", "\"HR\".\"Emp Pkg\""); for a statement its first
  // words up to the object's name ("CREATE TABLE hr.emp", "SELECT"); at most 60 bytes.
  std::string Name;
  std::int32_t Line = 0;   // of the header's first word (CREATE when there is one)
  std::int32_t Depth = 0;  // blocks open around it
  friend bool operator==(const TOutlineEntry&, const TOutlineEntry&) = default;
};

// Builds the outline of `lines` in steps, reading each line where the store keeps it. The lines
// must not change while it builds; after a change, Restart.
class TOutlineBuilder {
 public:
  explicit TOutlineBuilder(const TStrings& lines);
  ~TOutlineBuilder();
  TOutlineBuilder(const TOutlineBuilder&) = delete;
  TOutlineBuilder& operator=(const TOutlineBuilder&) = delete;

  // Scans up to `maxLines` more lines; true once every line is scanned.
  bool Step(int maxLines);
  // Scans until `deadline` (looking at the clock every few lines or kilobytes); true once done.
  bool StepUntil(std::chrono::steady_clock::time_point deadline);
  bool Done() const;
  int LinesScanned() const;
  // The entries found so far, in line order.
  const std::vector<TOutlineEntry>& Entries() const;
  std::vector<TOutlineEntry> TakeEntries();
  // Forgets everything and starts again from the first line.
  void Restart();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// The whole outline at once.
std::vector<TOutlineEntry> BuildOutline(const TStrings& lines);

// Indexes of the entries whose name holds the query's letters in order (ASCII case folded),
// best first: an exact prefix, then runs of adjacent letters and letters at word starts (the
// name's start, after '.', '_', '"' or a blank); equal scores keep line order. An empty query
// gives every entry in line order.
std::vector<int> FilterOutline(const std::vector<TOutlineEntry>& entries, std::string_view query);

}  // namespace vel
