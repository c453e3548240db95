#include "view/CaretMarks.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "highlight/VelEditHighlighter.h"
#include "platform/Strings.h"
#include "structure/BlockTracker.h"
#include "view/VelEdit.h"

namespace vel {
namespace {

constexpr char kBracketBytes[] = "()[]{}";

bool IsBracket(char c) { return c != '\0' && std::strchr(kBracketBytes, c) != nullptr; }

bool IsWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '#' || c == '"' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

// The words that open, continue or close a block.
constexpr std::string_view kBlockWords[] = {
    "after", "as", "before", "begin", "case", "create", "declare", "end", "for", "function",
    "if", "instead", "is", "loop", "package", "procedure", "trigger", "type", "while"};

bool IsBlockWord(std::string_view word) {
  for (const std::string_view known : kBlockWords)
    if (EqualIgnoringAsciiCase(word, known)) return true;
  return false;
}

}  // namespace

TCaretMarks::TCaretMarks(TCustomVelEdit& editor) : editor_(editor) {
  wordTimer_.SetInterval(kWordDelayMs);
  wordTimer_.OnTimer = [this] { MarkWord(); };
}

void TCaretMarks::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  if (!value) {
    wordTimer_.SetEnabled(false);
    RepaintLines({0, currentLine_}, bracket_);
    RepaintLines(partner_, {0, 0});
    currentLine_ = 0;
    bracket_ = partner_ = {0, 0};
    ClearBlock();
    blockPending_ = false;
    ClearWord();
  } else {
    Refresh();
  }
}

void TCaretMarks::RepaintLines(TextPoint a, TextPoint b) {
  if (a.Line > 0) editor_.InvalidateTextLines(a.Line, a.Line);
  if (b.Line > 0 && b.Line != a.Line) editor_.InvalidateTextLines(b.Line, b.Line);
}

void TCaretMarks::ClearWord() {
  if (word_.empty()) return;
  word_.clear();
  editor_.InvalidateTextLines(-1, -1);
}

TextPoint TCaretMarks::BracketNearCaret() {
  const TextPoint caret = editor_.CaretPos();
  if (caret.Line < 1 || caret.Line > editor_.Lines().Count()) return {0, 0};
  const std::string_view text = editor_.Lines().Get(caret.Line - 1);
  // The bracket after the caret first, as Ctrl+Shift+B takes it; then the one before.
  for (const int column : {caret.Char, caret.Char - 1}) {
    if (column < 1 || column > int(text.size()) || !IsBracket(text[std::size_t(column - 1)]))
      continue;
    std::string token;
    int kind = 0, start = 0;
    TVelHighlighterAttributes* attribute = nullptr;
    if (TVelCustomHighlighter* highlighter = editor_.Highlighter();
        highlighter && editor_.TokenAt({column, caret.Line}, token, kind, start, attribute) &&
        attribute &&
        (attribute == highlighter->StandardAttribute(saString) ||
         attribute == highlighter->StandardAttribute(saComment)))
      continue;
    return {column, caret.Line};
  }
  return {0, 0};
}

std::string TCaretMarks::IdentifierAtCaret() {
  TVelCustomHighlighter* highlighter = editor_.Highlighter();
  if (!highlighter || !highlighter->Enabled()) return {};
  const TextPoint caret = editor_.CaretPos();
  // Only a word of a name's length is looked up: the scan of a 10 MB word would cost every
  // keystroke at the end of it.
  int wordStart, wordEnd;
  if (!WordAround(caret, wordStart, wordEnd)) return {};
  TVelHighlighterAttributes* identifiers = highlighter->StandardAttribute(saIdentifier);
  for (const int column : {caret.Char, caret.Char - 1}) {
    std::string token;
    int kind = 0, tokenStart = 0;
    TVelHighlighterAttributes* attribute = nullptr;
    if (column >= 1 && editor_.TokenAt({column, caret.Line}, token, kind, tokenStart, attribute) &&
        attribute == identifiers && !token.empty() && !highlighter->IsKeyword(token))
      return token;
  }
  return {};
}

bool TCaretMarks::WordAround(TextPoint caret, int& start, int& end) const {
  if (caret.Line < 1 || caret.Line > editor_.Lines().Count()) return false;
  const std::string_view text = editor_.Lines().Get(caret.Line - 1);
  start = std::min(caret.Char - 1, int(text.size()));
  if (start < 0) return false;
  // Names are at most 128 bytes: a longer run of word bytes (a 10 MB line of them) is no
  // name, and is not walked.
  constexpr int kLongestWord = 130;
  end = start;
  while (start > 0 && IsWordByte(text[std::size_t(start - 1)]) && end - start <= kLongestWord)
    --start;
  while (end < int(text.size()) && IsWordByte(text[std::size_t(end)]) && end - start <= kLongestWord)
    ++end;
  return start < end && end - start <= kLongestWord;
}

bool TCaretMarks::NearBlockKeyword() {
  const TextPoint caret = editor_.CaretPos();
  int start, end;
  if (!WordAround(caret, start, end)) return false;
  const std::string_view text = editor_.Lines().Get(caret.Line - 1);
  if (IsBlockWord(text.substr(std::size_t(start), std::size_t(end - start)))) return true;
  // The name of an "END name", on the same line.
  int before = start;
  while (before > 0 && (text[std::size_t(before - 1)] == ' ' || text[std::size_t(before - 1)] == '\t'))
    --before;
  return before >= 3 && before < start &&
         EqualIgnoringAsciiCase(text.substr(std::size_t(before - 3), 3), "end") &&
         (before == 3 || !IsWordByte(text[std::size_t(before - 4)]));
}

void TCaretMarks::ClearBlock() {
  RepaintLines({0, blockWord_.Line}, {0, blockPartner_.Line});
  blockWord_ = blockPartner_ = {};
}

void TCaretMarks::RefreshBlock() {
  TWordFrame word, partner;
  if (NearBlockKeyword()) {
    const TBlockMatch match = editor_.BlockMatchAt(editor_.CaretPos(), kBracketLines);
    // A partner beyond the lines looked at is left unmarked, like a bracket's.
    if (match.Found && (match.Unmatched || match.Partner.Line >= 0)) {
      word = {match.At.Line + 1, match.At.Start, match.At.End, match.Unmatched};
      if (!match.Unmatched)
        partner = {match.Partner.Line + 1, match.Partner.Start, match.Partner.End, false};
    }
  }
  if (word == blockWord_ && partner == blockPartner_) return;
  RepaintLines({0, blockWord_.Line}, {0, blockPartner_.Line});
  RepaintLines({0, word.Line}, {0, partner.Line});
  blockWord_ = word;
  blockPartner_ = partner;
}

void TCaretMarks::Refresh() {
  if (!enabled_) return;
  const TextPoint caret = editor_.CaretPos();
  if (caret.Line != currentLine_) {
    RepaintLines({0, currentLine_}, caret);
    currentLine_ = caret.Line;
  }

  const TextPoint bracket = BracketNearCaret();
  TextPoint partner{0, 0};
  bool unmatched = false;
  if (bracket.Line > 0) partner = editor_.MatchingBracketWithin(bracket, kBracketLines, &unmatched);
  // A bracket whose partner lies beyond the lines searched is left unmarked.
  const TextPoint shown = partner.Line > 0 || unmatched ? bracket : TextPoint{0, 0};
  if (shown != bracket_ || partner != partner_) {
    RepaintLines(bracket_, partner_);
    RepaintLines(shown, partner);
    bracket_ = shown;
    partner_ = partner;
  }
  // A keyword's partner may be thousands of lines away: while typing it is looked for after
  // the rest, so that no keystroke pays for it; a caret move looks at once.
  const bool typed = editor_.TextVersion() != textVersion_;
  textVersion_ = editor_.TextVersion();
  if (typed) {
    ClearBlock();
    blockPending_ = true;
  } else {
    RefreshBlock();
  }

  // The word stays marked while the caret is on one of its occurrences; elsewhere the marks
  // go at once and come back for the new word after a rest.
  if (!word_.empty()) {
    const std::string here = IdentifierAtCaret();
    if (EqualIgnoringAsciiCase(here, word_) && !blockPending_) return;
    if (!EqualIgnoringAsciiCase(here, word_)) ClearWord();
  }
  wordTimer_.SetEnabled(false);
  wordTimer_.SetEnabled(true);
}

void TCaretMarks::MarkWord() {
  wordTimer_.SetEnabled(false);
  if (!enabled_) return;
  if (blockPending_) {
    blockPending_ = false;
    RefreshBlock();
  }
  std::string word = IdentifierAtCaret();
  if (word == word_) return;
  word_ = std::move(word);
  editor_.InvalidateTextLines(-1, -1);
}

}  // namespace vel
