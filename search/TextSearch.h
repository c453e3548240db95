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

// A stretch of the text: from byte FirstByte of line FirstLine to byte EndByte of line LastLine
// (lines from 0). A match lies in it when it starts in it and ends by its end.
struct TTextRange {
  int FirstLine = 0;
  std::size_t FirstByte = 0;
  int LastLine = 0;
  std::size_t EndByte = 0;
  bool HoldsLine(int line) const { return line >= FirstLine && line <= LastLine; }
  // Which matches of a line it holds (the line being one of its own).
  TLineWindow Window(int line) const {
    TLineWindow window;
    if (line == FirstLine) window.From = FirstByte;
    if (line == LastLine) window.Before = window.End = EndByte;
    return window;
  }
};

struct TFindResult {
  TTextMatch Match;
  bool Wrapped = false;  // found only after going on from the other end of the text
  // PCRE2 gave up on Match.Line before a match was found: the search ended there, as the next
  // match may be on that line. Match.Bytes is empty.
  bool GaveUp = false;
};

// Forward: the first match starting at or after byte `column` of line `line`; backward: the
// last match starting before it. With `wrap` the search goes on from the other end of the text
// up to where it began. With a `range`, only its matches, and its ends stand for the text's.
std::optional<TFindResult> FindInText(const TSearchPattern& pattern,
                                      const TVelEditStringList& lines, int line, std::size_t column,
                                      bool forward, bool wrap = true,
                                      const TTextRange* range = nullptr);

// Counts the matches of a text a slice at a time; also the ordinal of one match among them.
// Restart it whenever the text or the pattern changes.
class TMatchCounter {
 public:
  // `current`: the match whose ordinal is wanted, if any. With a `range` only its matches
  // count (the counter keeps a copy).
  void Start(const TSearchPattern& pattern, const TVelEditStringList& lines,
             std::optional<TTextMatch> current = std::nullopt, const TTextRange* range = nullptr);
  void Stop();
  // Counts on for about `budget` (at least one line); true once the whole text is counted.
  bool Run(std::chrono::steady_clock::duration budget);
  bool Running() const;
  bool Complete() const;
  std::size_t Count() const;  // so far
  // The ordinal of the current match (from 1), once the count has passed it; 0 otherwise, and
  // when the current match is not one the count takes in.
  std::size_t Ordinal() const;
  // The line (from 0) PCRE2 gave up on, where counting stopped short; -1 while it has not.
  int GaveUpLine() const;

 private:
  const TSearchPattern* pattern_ = nullptr;
  const TVelEditStringList* lines_ = nullptr;
  std::optional<TTextMatch> current_;
  std::optional<TTextRange> range_;
  int nextLine_ = 0;
  std::size_t count_ = 0;
  std::size_t ordinal_ = 0;
  int gaveUpLine_ = -1;
  bool complete_ = false;
};

}  // namespace vel
