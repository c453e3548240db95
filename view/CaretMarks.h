// Marks that follow the caret: the current line's background, the bracket next to the caret
// with its partner, and, once the caret rests, the other occurrences of the identifier under
// it. Worked out after each command; painting only reads them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Timer.h"
#include "text/VelEditTypes.h"

namespace vel {

class TCustomVelEdit;

class TCaretMarks {
 public:
  // How long the caret rests before the word under it is marked.
  static constexpr int kWordDelayMs = 300;
  // A bracket's partner is looked for this many lines each way, so that a caret next to an
  // unmatched bracket in a huge script costs no pass over the text; beyond, nothing is marked.
  static constexpr int kBracketLines = 3000;

  explicit TCaretMarks(TCustomVelEdit& editor);
  TCaretMarks(const TCaretMarks&) = delete;
  TCaretMarks& operator=(const TCaretMarks&) = delete;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);

  // After a command or a caret move: works out the marks and repaints the lines they left or
  // reached.
  void Refresh();
  // The caret has rested: marks the identifier under it, and after typing the block keyword
  // at it with its partner.
  void MarkWord();
  TTimer& WordTimer() { return wordTimer_; }

  // The line painted as the current one; 0 when none is.
  int CurrentLine() const { return enabled_ ? currentLine_ : 0; }
  // The bracket next to the caret (Line 0: none), its partner, and whether it has one.
  TextPoint Bracket() const { return bracket_; }
  TextPoint Partner() const { return partner_; }
  bool Matched() const { return partner_.Line > 0; }
  // The block keyword at the caret and its partner's, as bytes [Start, End) of a line (Line
  // from 1; 0: none); Lone when the block has no partner.
  struct TWordFrame {
    int Line = 0;
    int Start = 0;
    int End = 0;
    bool Lone = false;
    friend bool operator==(const TWordFrame&, const TWordFrame&) = default;
  };
  const TWordFrame& BlockWord() const { return blockWord_; }
  const TWordFrame& BlockPartner() const { return blockPartner_; }
  // The identifier marked where it occurs (empty: none), compared ignoring ASCII case.
  const std::string& Word() const { return word_; }

 private:
  // The bracket after or before the caret that is not in a string or comment.
  TextPoint BracketNearCaret();
  // The identifier token at or just before the caret; empty if there is none.
  std::string IdentifierAtCaret();
  void RepaintLines(TextPoint a, TextPoint b);
  // Whether the word at the caret may be a block's keyword (or the name after an END), so
  // that the structure is looked at only there.
  bool NearBlockKeyword();
  // The run of word bytes at or just before the caret, bytes [start, end) of its line; false
  // when there is none or it is longer than a name can be.
  bool WordAround(TextPoint caret, int& start, int& end) const;
  void RefreshBlock();
  void ClearBlock();
  void ClearWord();

  TCustomVelEdit& editor_;
  bool enabled_ = false;
  int currentLine_ = 0;
  TextPoint bracket_{0, 0};
  TextPoint partner_{0, 0};
  std::uint64_t textVersion_ = 0;  // the editor's when the marks were last worked out
  bool blockPending_ = false;      // the block marks wait for the caret to rest
  TWordFrame blockWord_;
  TWordFrame blockPartner_;
  std::string word_;
  TTimer wordTimer_;
};

}  // namespace vel
