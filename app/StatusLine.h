// What the window's status line says about the editor: where the caret is, what is selected,
// the modes, the file's line breaks and the code page. Worked out from the editor's state on
// each status change at a cost that does not grow with the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "text/VelEditTypes.h"

namespace vel {

class TCustomVelEdit;

struct TStatusTexts {
  std::string Position;       // "Ln 12, Col 5"
  std::string Selection;      // "(3 lines, 42 characters)", "12×3 block", or nothing
  std::string InsertMode;     // "INS" or "OVR"
  std::string SelectionMode;  // "LINE", "COLUMN", or nothing in the normal mode
  std::string LineBreaks;     // "CRLF", "LF", "CR" or "Mixed"
  std::string CodePage;       // "UTF-8", "ISO-8859-15", ...
  friend bool operator==(const TStatusTexts&, const TStatusTexts&) = default;
};

// Counts the characters of the selection (a line break counts one). When one end of the
// selection stays where it was, only the text between the moving end's old and new place is
// counted; what is left beyond a budget is counted later in slices, so that selecting a whole
// 100 MB script costs no keystroke a pass over it.
class TSelectionCounter {
 public:
  // Follows the editor's selection as it is now.
  void Follow(const TCustomVelEdit& editor);
  // Counts on for up to about `budget` bytes; true once the count is complete.
  bool CountSome(const TCustomVelEdit& editor, std::size_t budget);
  bool Complete() const { return pending_.empty(); }
  // What is left to count spans few lines: counting it costs a keystroke next to nothing.
  bool LittleLeft() const;
  // The number of characters selected; valid when Complete.
  std::int64_t Characters() const { return signedCount_ < 0 ? -signedCount_ : signedCount_; }

 private:
  struct TRange {
    TextPoint From, To;  // From before To
    int Sign;
  };
  void Add(TextPoint from, TextPoint to);

  bool following_ = false;
  std::uint64_t version_ = 0;
  TVelSelectionMode mode_ = smNormal;
  TextPoint anchor_, end_;       // the counted span, each end on a character
  std::int64_t signedCount_ = 0;  // characters from anchor_ to end_, negative when end_ is first
  std::vector<TRange> pending_;
};

class TStatusLine {
 public:
  // Brings the texts up to date with the editor. What a selection's change leaves to count is
  // counted at once when it spans few lines; more is left to CountSome, between events, so
  // that no keystroke waits on a count.
  void Update(const TCustomVelEdit& editor);
  // Counts on; true when the texts are final, false while a selection is still being counted.
  bool CountSome(const TCustomVelEdit& editor);
  const TStatusTexts& Texts() const { return texts_; }
  bool Complete() const { return counter_.Complete(); }

  // Bytes counted at most in a keystroke's update, and in a slice between events.
  static constexpr std::size_t kKeyBudget = 64 << 10;
  static constexpr std::size_t kBudget = 1 << 20;

 private:
  void DescribeSelection(const TCustomVelEdit& editor);

  TStatusTexts texts_;
  TSelectionCounter counter_;
};

// "CRLF", "LF", "CR", or "Mixed" when lines end differently.
std::string LineBreaksName(int crLf, int lf, int cr);

}  // namespace vel
