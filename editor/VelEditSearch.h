// What the find bar and the editor's search commands share: the text looked for with its
// options, the replacement, where Replace All works, and what the last command came to.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/VelEditTypes.h"
#include "search/SearchPattern.h"
#include "search/TextSearch.h"

namespace vel {

enum class TSearchOutcome : std::uint8_t {
  soNone,            // nothing asked yet
  soFound,           // a match is selected
  soWrapped,         // found after going on from the other end of the text
  soNotFound,        // no match: the caret stayed or went back
  soBadPattern,      // the regular expression does not compile
  soReplaced,        // Replace All: Replaced matches
  soReadOnly,        // a replacement was refused
  soGaveUp,          // PCRE2 gave up on GaveUpLines (Replace All: Replaced matches elsewhere)
  soBadReplacement,  // the replacement refers to a group the expression does not have
};
using enum TSearchOutcome;

class TVelEditSearch {
 public:
  // Compiles the text for the active code page; false for a bad regular expression, whose
  // message and offset the pattern then holds.
  bool SetText(std::string_view text, const TSearchOptions& options);
  const std::string& Text() const { return text_; }
  const TSearchOptions& Options() const { return pattern_.Options(); }
  const TSearchPattern& Pattern() const { return pattern_; }
  bool Usable() const { return pattern_.Valid() && !pattern_.Empty(); }

  // Line breaks cannot be part of a replacement: matches never span lines.
  void SetReplacement(std::string_view text);
  const std::string& Replacement() const { return replacement_; }
  // The replacement made ready for the pattern; its Error() tells of a group it lacks.
  const TReplacement& PreparedReplacement() const { return prepared_; }

  // Finding, counting, marking and replacing only between these two points (a selection the
  // bar opened with); (0, 0) for both: the whole text. A match lies in the range when it
  // starts in it and ends by its end.
  TextPoint RangeStart{0, 0};
  TextPoint RangeEnd{0, 0};
  bool HasRange() const { return RangeStart.Line > 0; }
  std::optional<TTextRange> Range() const;
  // The first match of line `line` (from 1) at or after byte `from` that lies in the range;
  // `gaveUp` tells whether PCRE2 gave up on the line.
  std::optional<TLineMatch> FindInLine(int line, std::string_view text, std::size_t from,
                                       bool* gaveUp = nullptr) const;

  // Painting frames every match in the visible lines (while the find bar is open).
  bool MarkMatches = false;

  // The outcome of the last search command, and the count of Replace All.
  TSearchOutcome Outcome = soNone;
  std::size_t Replaced = 0;
  // soGaveUp: the lines (from 1) PCRE2 gave up on, the first kGaveUpLinesKept of them, and
  // how many there were.
  static constexpr std::size_t kGaveUpLinesKept = 3;
  std::vector<int> GaveUpLines;
  std::size_t GaveUpCount = 0;
  void ClearGaveUp();
  void NoteGaveUp(int line);
  // Only `line`: the outcome of a search that ended there.
  TSearchOutcome GaveUpOn(int line);

 private:
  std::string text_;
  std::string replacement_;
  TSearchPattern pattern_;
  TReplacement prepared_;
};

}  // namespace vel
