// A search pattern compiled for one code page: plain text or a PCRE2 regular expression,
// matched within one line at a time, so a line break is never part of a match.
//
// Ignoring case folds ASCII letters in every code page and, in UTF-8, every letter with a
// simple case partner; other bytes match exactly. A match never starts inside a character.
// Whole words: the bytes next to a match are no word characters (ASCII letters, digits, _, $,
// # and, in UTF-8, every multi-byte character); for a regular expression the first match at a
// place must stand alone, otherwise the search goes on from the next character. A line PCRE2
// gives up on (its stack or match limits) has no match. A pattern keeps its PCRE2 match data
// for reuse, so it serves one thread at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vel {

class TCodePage;

struct TSearchOptions {
  bool MatchCase = false;
  bool WholeWords = false;
  bool RegularExpression = false;
  friend bool operator==(const TSearchOptions&, const TSearchOptions&) = default;
};

// A match in one line: byte offsets from 0. A regular expression may match no bytes.
struct TLineMatch {
  std::size_t Start = 0;
  std::size_t Length = 0;
  friend bool operator==(const TLineMatch&, const TLineMatch&) = default;
};

class TSearchPattern {
 public:
  TSearchPattern();
  ~TSearchPattern();
  TSearchPattern(const TSearchPattern&) = delete;
  TSearchPattern& operator=(const TSearchPattern&) = delete;

  // Compiles `pattern` (bytes of `codePage`) for `options`. False for a bad regular
  // expression: Error() is PCRE2's message and ErrorOffset() the byte of the pattern it
  // points at. An empty pattern compiles and matches nothing.
  bool Compile(std::string_view pattern, const TSearchOptions& options, const TCodePage& codePage);
  bool Valid() const;
  bool Empty() const;
  const std::string& Error() const;
  std::size_t ErrorOffset() const;
  const TSearchOptions& Options() const;

  // The first match that starts at or after byte `from` of `line`.
  std::optional<TLineMatch> FindForward(std::string_view line, std::size_t from) const;
  // The last match that starts before byte `before` (npos: anywhere in the line). Plain text:
  // the last place it occurs; a regular expression: the last of the matches CountInLine steps
  // through.
  std::optional<TLineMatch> FindBackward(std::string_view line,
                                         std::size_t before = std::string_view::npos) const;
  // The matches of the line, one after the other without overlapping (an empty match moves
  // on by one character).
  std::size_t CountInLine(std::string_view line) const;
  // The same, only those that start before byte `before`.
  std::size_t CountInLine(std::string_view line, std::size_t before) const;
  // What replaces `match` of `line`: `replacement` itself, or with a regular expression its
  // $0..$9, ${n} and ${name} groups and $$ for a dollar. The groups come from matching again,
  // anchored at match.Start; an unset or unknown group is empty, and any other `$` stays.
  std::string Expand(std::string_view line, const TLineMatch& match,
                     std::string_view replacement) const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace vel
