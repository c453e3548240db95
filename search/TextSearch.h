// Searching the lines of a text: the next or previous match from a position, going on from the
// other end, and counting every match in slices so that a large text never blocks the window.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

#include "search/SearchPattern.h"

namespace vel {

class TVelEditStringList;

// A match in the text: its line (from 0) and its bytes in that line.
struct TTextMatch {
  int Line = 0;
  TLineMatch Bytes;
  friend bool operator==(const TTextMatch&, const TTextMatch&) = default;
};

struct TFindResult {
  TTextMatch Match;
  bool Wrapped = false;  // found only after going on from the other end of the text
};

// Forward: the first match starting at or after byte `column` of line `line`; backward: the
// last match starting before it. With `wrap` the search goes on from the other end of the text
// up to where it began.
std::optional<TFindResult> FindInText(const TSearchPattern& pattern,
                                      const TVelEditStringList& lines, int line,
                                      std::size_t column, bool forward, bool wrap = true);

// Counts the matches of a text a slice at a time; also the ordinal of one match among them.
// Restart it whenever the text or the pattern changes.
class TMatchCounter {
 public:
  // `current`: the match whose ordinal is wanted, if any.
  void Start(const TSearchPattern& pattern, const TVelEditStringList& lines,
             std::optional<TTextMatch> current = std::nullopt);
  void Stop();
  // Counts on for about `budget` (at least one line); true once the whole text is counted.
  bool Run(std::chrono::steady_clock::duration budget);
  bool Running() const;
  bool Complete() const;
  std::size_t Count() const;  // so far
  // The ordinal of the current match (from 1), once the count has passed it; 0 otherwise.
  std::size_t Ordinal() const;

 private:
  const TSearchPattern* pattern_ = nullptr;
  const TVelEditStringList* lines_ = nullptr;
  std::optional<TTextMatch> current_;
  int nextLine_ = 0;
  std::size_t count_ = 0;
  std::size_t ordinal_ = 0;
  bool complete_ = false;
};

}  // namespace vel
