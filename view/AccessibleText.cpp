/*
 * Translates between the linear offsets that assistive technology uses and the editor's line and
 * byte-column positions. TTextOffsets supplies the offset at which each line starts, counting a
 * line break as one unit, while lines are held as bytes in the active code page and converted to
 * UTF-8 on the way out. PointOf and OffsetOf do the conversion, and the caret, selection, token
 * and replace calls are built on them. SegmentAt finds a piece of text, and its two neighbours
 * call it twice to step backwards or forwards. Nothing is cached here: text, caret and selection
 * are read from the editor on each call, and changes go through it.
 */
#include "view/AccessibleText.h"

#include <algorithm>
#include <cctype>

#include "highlight/VelEditHighlighter.h"
#include "platform/Clipboard.h"
#include "text/CodePage.h"
#include "text/VelEditTextBuffer.h"
#include "view/TextOffsets.h"
#include "view/VelEdit.h"

namespace vel {

namespace {

// The kind of piece a word boundary puts a character in.
enum class TPiece : std::uint8_t { Word, Blank, Other };

// Expects the first byte of a character. Bytes from 0x80 up are tested first, so any character
// starting with one counts as part of a word and isalnum decides only for ASCII.
TPiece PieceOf(unsigned char byte) {
  if (byte >= 0x80 || std::isalnum(byte) || byte == '_' || byte == '$' || byte == '#')
    return TPiece::Word;
  if (byte == ' ' || byte == '\t') return TPiece::Blank;
  return TPiece::Other;
}

// What assistive technology calls a token's kind, from the highlighter's attribute names.
std::string KindOf(const std::string& attribute) {
  // rfind from position 0 is a prefix test, so longer names beginning this way are keywords too.
  if (attribute.rfind("Reserved word", 0) == 0 || attribute == "SQL*Plus command")
    return "keyword";
  std::string kind;
  for (char c : attribute) kind += char(std::tolower(static_cast<unsigned char>(c)));
  return kind;
}

}  // namespace

TAccessibleText::TAccessibleText(TCustomVelEdit& editor) : editor_(editor) {}

TTextOffsets& TAccessibleText::Offsets() { return editor_.TextOffsets(); }

std::string_view TAccessibleText::LineText(int index) const { return editor_.Lines().Get(index); }

std::int64_t TAccessibleText::Length() { return Offsets().Length(); }

TextPoint TAccessibleText::PointOf(std::int64_t offset) {
  TTextOffsets& offsets = Offsets();
  // Without lines there is no line text to read, so the start of the text stands in.
  if (editor_.Lines().Count() == 0) return {1, 1};
  offset = std::clamp<std::int64_t>(offset, 0, offsets.Length());
  const int line = offsets.LineOfOffset(offset);
  const std::string_view text = LineText(line);
  return {int(BytesOfUnits(text, offset - offsets.LineStart(line))) + 1, line + 1};
}

std::int64_t TAccessibleText::OffsetOf(TextPoint point) {
  const int count = editor_.Lines().Count();
  if (count == 0) return 0;
  const int line = std::clamp(point.Line, 1, count) - 1;
  const std::string_view text = LineText(line);
  return Offsets().LineStart(line) +
         UnitsOfBytes(text, std::size_t(std::clamp(point.Char - 1, 0, int(text.size()))));
}

std::string TAccessibleText::Text(std::int64_t start, std::int64_t end) {
  TTextOffsets& offsets = Offsets();
  const std::int64_t length = offsets.Length();
  start = std::clamp<std::int64_t>(start, 0, length);
  // Clamped from start, not 0, so a reversed range yields an empty string.
  end = std::clamp<std::int64_t>(end, start, length);
  std::string out;
  const TCodePage& codePage = ActiveCodePage();
  // Takes one line per pass. For "ab" and "cd", units 1 to 4 give "b" and a break, then start
  // moves to 3 and the second pass adds "c".
  for (int line = offsets.LineOfOffset(start); start < end; ++line) {
    const std::int64_t lineStart = offsets.LineStart(line);
    const std::int64_t breakAt = offsets.LineStart(line + 1) - 1;
    const std::string_view text = LineText(line);
    const std::size_t from = BytesOfUnits(text, start - lineStart);
    const std::size_t to = BytesOfUnits(text, std::min(end, breakAt) - lineStart);
    out += codePage.ToUtf8(text.substr(from, to - from));
    if (end > breakAt) out += '\n';
    start = breakAt + 1;
  }
  return out;
}

// Offsets from 0 up to, but not including, the length have a segment; on false, start and end are
// left untouched.
bool TAccessibleText::SegmentAt(std::int64_t offset, TTextBoundary boundary,
                                std::int64_t& start, std::int64_t& end) {
  TTextOffsets& offsets = Offsets();
  const std::int64_t length = offsets.Length();
  if (offset < 0 || offset >= length) return false;
  if (boundary == TTextBoundary::All) {
    start = 0;
    end = length;
    return true;
  }
  const int line = offsets.LineOfOffset(offset);
  const std::int64_t lineStart = offsets.LineStart(line);
  const std::int64_t breakAt = offsets.LineStart(line + 1) - 1;
  if (boundary == TTextBoundary::Line) {
    start = lineStart;
    // Clamped because the last line has no break to include.
    end = std::min(breakAt + 1, length);
    return true;
  }
  // On the line's break: the break alone.
  if (offset >= breakAt) {
    start = breakAt;
    end = breakAt + 1;
    return true;
  }
  const std::string_view text = LineText(line);
  const TCodePage& codePage = ActiveCodePage();
  const std::size_t at = BytesOfUnits(text, offset - lineStart);
  // Steps to the next character's first byte; ASCII bytes need no question to the code page.
  auto next = [&](std::size_t i) {
    return i + std::size_t(static_cast<unsigned char>(text[i]) < 0x80 ? 1
                                                                      : codePage.CharLength(text, i));
  };
  // For the character boundary this single character is already the answer.
  std::size_t from = at;
  std::size_t to = next(at);
  if (boundary == TTextBoundary::Word) {
    const TPiece piece = PieceOf(static_cast<unsigned char>(text[at]));
    // Blanks and word characters grow into runs: in "ab  cd" offset 2 widens to 2 up to 4. Other
    // characters stay alone.
    if (piece != TPiece::Other) {
      while (to < text.size() && PieceOf(static_cast<unsigned char>(text[to])) == piece)
        to = next(to);
      // Back to the piece's first character: a step back lands on a continuation byte first.
      while (from > 0) {
        std::size_t previous = from - 1;
        while (previous > 0 && codePage.ByteType(text, previous) == TMbcsByteType::mbTrailByte)
          --previous;
        if (PieceOf(static_cast<unsigned char>(text[previous])) != piece) break;
        from = previous;
      }
    }
  }
  start = lineStart + UnitsOfBytes(text, from);
  end = lineStart + UnitsOfBytes(text, to);
  return true;
}

// Finds the segment holding the offset, then the one ending where it starts: in "ab cd", offset 4
// lies in the word from 3 to 5, so the answer is the blank from 2 to 3. At or past the end of the
// text, the last segment itself is the one before.
bool TAccessibleText::SegmentBefore(std::int64_t offset, TTextBoundary boundary,
                                    std::int64_t& start, std::int64_t& end) {
  std::int64_t atStart = 0, atEnd = 0;
  const std::int64_t length = Length();
  if (offset >= length) {
    if (length == 0) return false;
    return SegmentAt(length - 1, boundary, start, end);
  }
  if (!SegmentAt(offset, boundary, atStart, atEnd) || atStart == 0) return false;
  return SegmentAt(atStart - 1, boundary, start, end);
}

bool TAccessibleText::SegmentAfter(std::int64_t offset, TTextBoundary boundary,
                                   std::int64_t& start, std::int64_t& end) {
  std::int64_t atStart = 0, atEnd = 0;
  if (!SegmentAt(offset, boundary, atStart, atEnd)) return false;
  // When the current segment reaches the end of the text, atEnd equals the length and SegmentAt
  // refuses it.
  return SegmentAt(atEnd, boundary, start, end);
}

std::int64_t TAccessibleText::CaretOffset() { return OffsetOf(editor_.CaretPos()); }

void TAccessibleText::SetCaretOffset(std::int64_t offset) {
  const TextPoint p = PointOf(offset);
  // The same point as caret, start and end leaves nothing selected.
  editor_.PlaceCaretAndSelection(p, p, p);
  editor_.EnsureCaretVisible();
}

bool TAccessibleText::Selection(std::int64_t& start, std::int64_t& end) {
  if (!editor_.HasSelection()) return false;
  const TextPoint first = editor_.SelectionFirst();
  const TextPoint last = editor_.SelectionLast();
  if (editor_.SelectionMode() == smLine) {
    TTextOffsets& offsets = Offsets();
    start = offsets.LineStart(first.Line - 1);
    end = std::min(offsets.LineStart(last.Line), offsets.Length());
  } else {
    start = OffsetOf(first);
    end = OffsetOf(last);
  }
  return true;
}

void TAccessibleText::SetSelection(std::int64_t start, std::int64_t end) {
  editor_.SetSelectionMode(smNormal);
  const TextPoint from = PointOf(start);
  const TextPoint to = PointOf(end);
  editor_.PlaceCaretAndSelection(to, from, to);
  editor_.EnsureCaretVisible();
}

void TAccessibleText::RemoveSelection() {
  const TextPoint caret = editor_.CaretPos();
  editor_.PlaceCaretAndSelection(caret, caret, caret);
}

bool TAccessibleText::TokenAt(std::int64_t offset, TTokenAttributes& attributes,
                              std::int64_t& start, std::int64_t& end) {
  if (offset < 0 || offset >= Length()) return false;
  const TextPoint p = PointOf(offset);
  std::string token;
  int kind = 0;
  int from = 0;
  TVelHighlighterAttributes* attribute = nullptr;
  // A token without an attribute has no kind or style to report, so it counts as none.
  if (!editor_.TokenAt(p, token, kind, from, attribute) || !attribute) return false;
  attributes.Kind = KindOf(attribute->Name());
  attributes.Style = attribute->Style();
  start = OffsetOf({from, p.Line});
  // Token columns and size are in bytes: six bytes from column 3 end at column 9, and OffsetOf
  // turns both columns into units.
  end = OffsetOf({from + int(token.size()), p.Line});
  return true;
}

bool TAccessibleText::Replace(std::int64_t start, std::int64_t end, std::string_view utf8) {
  // Checked before anything moves, so a refused edit leaves caret and selection alone.
  if (editor_.GetReadOnly()) return false;
  if (end < start) std::swap(start, end);
  // Text from another program, as a paste takes it: its line breaks break lines.
  const std::string bytes = PlainTextFromOtherPrograms(utf8);
  // The user's mode is put back after the edit; the replacement itself needs the normal mode so
  // that the span is taken as running text, not as whole lines or a column block.
  const TVelSelectionMode mode = editor_.SelectionMode();
  const TextPoint from = PointOf(start);
  const TextPoint to = PointOf(end);
  editor_.SetSelectionMode(smNormal);
  // Equal ends give an empty selection, which makes the replacement a plain insertion.
  editor_.PlaceCaretAndSelection(to, from, to);
  editor_.ReplaceSelection(bytes);
  editor_.SetSelectionMode(mode);
  editor_.EnsureCaretVisible();
  return true;
}

}  // namespace vel
