// What the find bar and the editor's search commands share: the text looked for with its
// options, the replacement, where Replace All works, and what the last command came to.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "editor/VelEditTypes.h"
#include "search/SearchPattern.h"

namespace vel {

enum class TSearchOutcome : std::uint8_t {
  soNone,        // nothing asked yet
  soFound,       // a match is selected
  soWrapped,     // found after going on from the other end of the text
  soNotFound,    // no match: the caret stayed or went back
  soBadPattern,  // the regular expression does not compile
  soReplaced,    // Replace All: Replaced matches
  soReadOnly,    // a replacement was refused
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

  // Replace All only between these two points (a selection the bar opened with); (0, 0) for
  // both: the whole text.
  TextPoint RangeStart{0, 0};
  TextPoint RangeEnd{0, 0};
  bool HasRange() const { return RangeStart.Line > 0; }

  // Painting frames every match in the visible lines (while the find bar is open).
  bool MarkMatches = false;

  // The outcome of the last search command, and the count of Replace All.
  TSearchOutcome Outcome = soNone;
  std::size_t Replaced = 0;

 private:
  std::string text_;
  std::string replacement_;
  TSearchPattern pattern_;
};

}  // namespace vel
