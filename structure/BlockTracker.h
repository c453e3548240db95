// The block structure of an editor's lines, worked out on demand: the block scanner's state is
// kept at every 64th line start that a scan has passed, so that any line is reached from the
// checkpoint before it; a change of the lines drops the checkpoints after it. Nothing is scanned
// ahead: a caret's blocks cost the lines from the checkpoint above it to where the partner is.
#pragma once

#include <vector>

#include "highlight/VelEditHighlighter.h"
#include "structure/BlockScanner.h"

namespace vel {

class TStrings;

// What the structure says about a keyword of a block at a point: its block's other words, or
// that it has none.
struct TBlockMatch {
  bool Found = false;      // the point is on a keyword of a block
  bool Unmatched = false;  // ... whose block has no partner (an END with nothing open, a block
                           // never closed)
  TBlockWord At;           // the keyword under the point
  TBlockWord Partner;      // the other end: the close of an opener, the opener of a close
  TBlockWord Body;         // a unit's or DECLARE block's BEGIN, when it has one
};

class TBlockTracker {
 public:
  static constexpr int kSpacing = 64;

  explicit TBlockTracker(const TStrings& lines);

  // Lines from `index` (0-based) on changed, came or went.
  void LinesChangedFrom(int index);
  void Clear() { LinesChangedFrom(0); }

  // The block keyword at byte `byte` of line `line` (0-based) and its partner, looked for at
  // most `maxLines` lines beyond the point (then Found with no Partner and not Unmatched).
  TBlockMatch MatchAt(TVelCustomHighlighter& highlighter, int line, int byte, int maxLines);

  // Scans lines [from, to] into `sink`, from the checkpoint at or before `from` (the lines
  // between are scanned too, and what they report is passed on as well).
  void Scan(TVelCustomHighlighter& highlighter, int from, int to, TBlockSink& sink);

  int ValidCheckpoints() const { return valid_; }

 private:
  struct TCheckpoint {
    TBlockState Blocks;
    TRangeState Range = 0;
  };
  // Sets the scanner and the highlighter's range to the checkpoint at or before `line`;
  // returns the checkpoint's line.
  int StartAt(TVelCustomHighlighter& highlighter, int line);
  // Scans line `line`, keeping a checkpoint at its start when it is due.
  void ScanOne(TVelCustomHighlighter& highlighter, int line, TBlockSink& sink);

  const TStrings& lines_;
  std::vector<TCheckpoint> checkpoints_;  // [i] at line i * kSpacing
  int valid_ = 0;                         // checkpoints up to date
  TBlockScanner scanner_;
  TRangeState range_ = 0;  // the highlighter's range at the next line's start
};

}  // namespace vel
