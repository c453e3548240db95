// Word positions around the caret. A word is a run of word characters; every multi-byte
// character counts as a word of its own.
#include <algorithm>
#include <string>
#include <string_view>

#include "highlight/VelEditHighlighter.h"
#include "text/CodePage.h"
#include "text/VelEditMiscProcs.h"
#include "view/VelEdit.h"

namespace vel {
namespace {

// Byte 0 is in neither set, so a scan for either class never stops at a NUL.
struct TWordClasses {
  TCharSet Word;
  TCharSet Separator;  // bytes 1-255 that are not word characters
};

TWordClasses WordClassesFor(const TVelCustomHighlighter* highlighter) {
  TWordClasses classes;
  if (highlighter) {
    classes.Word = highlighter->IdentifierChars() & ~highlighter->WordBreakChars();
  } else {
    // Starting at 33 leaves the space and the control characters as separators.
    for (int b = 33; b <= 255; ++b) classes.Word.set(std::size_t(b));
    classes.Word &= ~DefaultWordBreakChars();
  }
  classes.Word.reset(0);
  classes.Separator = ~classes.Word;
  classes.Separator.reset(0);
  return classes;
}

// Columns count bytes from 1, so the caller must keep column between 1 and the length of s.
unsigned char ByteAt(std::string_view s, int column) {
  return static_cast<unsigned char>(s[std::size_t(column - 1)]);
}

bool IsSingleByteAt(std::string_view s, int column) {
  return ActiveCodePage().ByteType(s, std::size_t(column - 1)) == TMbcsByteType::mbSingleByte;
}

}  // namespace

// Returns a position without moving the caret. In "ab cd", column 1 skips the word to the blank at
// 3, then finds the next word at 4; from 4 no separator follows, so the result is 6, just past the
// text.
TextPoint TCustomVelEdit::NextWordStart() {
  const int l = caretPos_.Line;
  if (l < 1 || l > LineCount()) return caretPos_;
  const TWordClasses classes = WordClassesFor(highlighter_);
  const std::string_view s = lines_->Get(l - 1);
  const int n = int(s.size());
  int c = caretPos_.Char;
  if (c < n) {
    // The search starts after the caret so that a multi-byte character under it is not returned as
    // the next word.
    const int m = FindLeadByteForward(s, c + 1);
    if (classes.Word[ByteAt(s, c)] && IsSingleByteAt(s, c))
      c = ScanForwardForCharInSet(s, c, classes.Separator);
    if (c > 0) c = ScanForwardForCharInSet(s, c, classes.Word);
    // A scan result of 0 means nothing was found, so it must not win as the smaller column.
    if (m > 0 && (c == 0 || m < c)) c = m;
    if (c == 0) c = n + 1;
    return {c, l};
  }
  // At or past the last character: the first word of the next line.
  if (l == LineCount()) return caretPos_;
  const std::string_view next = lines_->Get(l);
  c = ScanForwardForCharInSet(next, 1, classes.Word);
  const int m = FindLeadByteForward(next, 1);
  if (m > 0 && (c == 0 || m < c)) c = m;
  // A next line without any word still takes the caret, at its first column.
  if (c == 0) c = 1;
  return {c, l + 1};
}

// Works on the byte before the caret. In "ab cd", column 6 goes back over "cd" to 4; from 4 the
// blank is skipped to the "b" at 2, and the word's start is 1.
TextPoint TCustomVelEdit::PreviousWordStart() {
  const int l = caretPos_.Line;
  if (l < 1 || l > LineCount()) return caretPos_;
  const std::string_view s = lines_->Get(l - 1);
  const int n = int(s.size());
  int c = std::min(caretPos_.Char, n + 1);
  auto endOfPreviousLine = [&]() -> TextPoint {
    return {int(lines_->Get(l - 2).size()) + 1, l - 1};
  };
  if (c <= 1) return l > 1 ? endOfPreviousLine() : TextPoint{c, l};
  const TWordClasses classes = WordClassesFor(highlighter_);
  const int m = FindLeadByteBackward(s, c - 1);
  if (classes.Separator[ByteAt(s, c - 1)] && IsSingleByteAt(s, c - 1))
    c = ScanBackwardForCharInSet(s, c - 1, classes.Word);
  if (c > 0) c = ScanBackwardForCharInSet(s, c - 1, classes.Separator) + 1;
  // Going backward the larger column is the nearer one, so a multi-byte character after the found
  // word start wins.
  if (m > 0 && (c == 0 || m > c)) c = m;
  if (c == 0) return l > 1 ? endOfPreviousLine() : TextPoint{1, l};
  return {c, l};
}

// With a separator just before the caret, the caret itself is the start. In "ab cd", column 5
// finds the blank at 3 and gives 4.
TextPoint TCustomVelEdit::WordStartAtCaret() {
  const int l = caretPos_.Line;
  if (l < 1 || l > LineCount()) return caretPos_;
  const std::string_view s = lines_->Get(l - 1);
  int c = std::min(caretPos_.Char, int(s.size()) + 1);
  const TWordClasses classes = WordClassesFor(highlighter_);
  if (c > 1 && !classes.Separator[ByteAt(s, c - 1)])
    c = ScanBackwardForCharInSet(s, c - 1, classes.Separator) + 1;
  return {c, l};
}

TextPoint TCustomVelEdit::WordEndAtCaret() {
  const int l = caretPos_.Line;
  if (l < 1 || l > LineCount()) return caretPos_;
  const std::string_view s = lines_->Get(l - 1);
  const TWordClasses classes = WordClassesFor(highlighter_);
  int c = ScanForwardForCharInSet(s, caretPos_.Char, classes.Separator);
  // No separator follows, so the word runs to the end of the line.
  if (c == 0) c = int(s.size()) + 1;
  return {c, l};
}

// Uses the selection as working space and leaves it collapsed at the caret, so an earlier
// selection is lost. In "ab cd" with the caret at 5, the bounds 4 and 6 give two bytes, "cd".
std::string TCustomVelEdit::WordAtCaret() {
  SetSelectionBegin(WordStartAtCaret());
  SetSelectionEnd(WordEndAtCaret());
  // The word is read from its line in every selection mode (a line selection would
  // otherwise yield the whole line).
  std::string word;
  const TextPoint first = SelectionFirst();
  const TextPoint last = SelectionLast();
  if (first.Line == last.Line && first.Line >= 1 && first.Line <= LineCount()) {
    const std::string_view s = lines_->Get(first.Line - 1);
    const int a = std::clamp(first.Char, 1, int(s.size()) + 1);
    // The lower bound a keeps the length b - a from going negative.
    const int b = std::clamp(last.Char, a, int(s.size()) + 1);
    word = std::string(s.substr(std::size_t(a - 1), std::size_t(b - a)));
  }
  SetSelectionBegin(caretPos_);
  SetSelectionEnd(caretPos_);
  return word;
}

}  // namespace vel
