// A search pattern compiled for one code page: plain text or a PCRE2 regular expression,
// matched within one line at a time, so a line break is never part of a match.
//
// Ignoring case folds ASCII letters in every code page and, in UTF-8, every letter with a
// simple case partner; other bytes match exactly. A match never starts inside a character.
// Whole words: the bytes next to a match are no word characters (ASCII letters, digits, _, $,
// # and, in UTF-8, every multi-byte character); for a regular expression the first match at a
// place must stand alone, otherwise the search goes on from the next character. When PCRE2
// gives up on a line (its match, depth or heap limit, the JIT's stack), the call that met it
// finds and counts nothing there and GaveUp() says so. A pattern keeps its PCRE2 match data
// for reuse, so it serves one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Which matches of a line count: those of the run from byte From (each searched for from the
// end of the one before) that start before Before, up to the first that ends after End.
struct TLineWindow {
  std::size_t From = 0;
  std::size_t Before = std::string_view::npos;
  std::size_t End = std::string_view::npos;
  bool Holds(const TLineMatch& m) const {
    return m.Start >= From && m.Start < Before && m.Start + m.Length <= End;
  }
};

// A replacement made ready for one pattern: its bytes, with a regular expression's group
// references picked out and checked against the pattern's groups.
class TReplacement {
 public:
  // Empty when every reference names a group of the pattern.
  const std::string& Error() const { return error_; }
  bool Valid() const { return error_.empty(); }

 private:
  friend class TSearchPattern;
  // Group < 0: the bytes [Start, Start + Length) of bytes_; otherwise that group.
  struct TPiece {
    std::size_t Start = 0;
    std::size_t Length = 0;
    int Group = -1;
  };
  std::string bytes_;
  std::vector<TPiece> pieces_;
  bool groups_ = false;  // whether any piece is a group
  std::string error_;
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
  // The same, from no earlier than window.From, and only if the window holds it.
  std::optional<TLineMatch> FindForward(std::string_view line, std::size_t from,
                                        const TLineWindow& window) const;
  // The last match that starts before byte `before` (npos: anywhere in the line). Plain text:
  // the last place it occurs; a regular expression: the last of the matches CountInLine steps
  // through.
  std::optional<TLineMatch> FindBackward(std::string_view line,
                                         std::size_t before = std::string_view::npos) const;
  // The same within the window: from window.From, before window.Before, up to the first
  // match that ends after window.End.
  std::optional<TLineMatch> FindBackward(std::string_view line, const TLineWindow& window) const;
  // The matches of the line, one after the other without overlapping (an empty match moves
  // on by one character).
  std::size_t CountInLine(std::string_view line) const;
  // The same, only those that start before byte `before`.
  std::size_t CountInLine(std::string_view line, std::size_t before) const;
  // The matches of the window's run.
  std::size_t CountInLine(std::string_view line, const TLineWindow& window) const;

  // `replacement` made ready for this pattern: itself, or with a regular expression $n and
  // ${n} for group n (as many digits as follow), ${name} for a named group and $$ for a
  // dollar; any other `$` stays. A group the pattern does not have is an error.
  TReplacement PrepareReplacement(std::string_view replacement) const;
  // Appends what replaces `match` of `line` to `out`: a group that took no part in the match
  // is empty. The groups come from matching again at match.Start.
  void Expand(std::string_view line, const TLineMatch& match, const TReplacement& replacement,
              std::string& out) const;
  // The same for a replacement not yet made ready; a bad one gives the empty string.
  std::string Expand(std::string_view line, const TLineMatch& match,
                     std::string_view replacement) const;
  // `line` with the matches of the window's run replaced, into `out`; their number. With no
  // match 0 and `out` unchanged; when PCRE2 gives up on the line, 0 and `out` is of no use.
  std::size_t ReplaceInLine(std::string_view line, const TLineWindow& window,
                            const TReplacement& replacement, std::string& out) const;

  // Whether PCRE2 gave up on the line of the last call that searched: what that call
  // returned stands for nothing.
  bool GaveUp() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace vel
