// The token under a point, and the partner of a bracket: nesting counted across lines,
// brackets in strings and comments left out.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/VelEditHighlighter.h"
#include "view/LongLines.h"
#include "view/VelEdit.h"

namespace vel {
namespace {

// Opening brackets at even indexes; the partner of index k is at k ^ 1.
constexpr char kBrackets[8] = {'(', ')', '[', ']', '{', '}', '<', '>'};

bool HasByte(std::string_view text, char c) {
  return !text.empty() && std::memchr(text.data(), c, text.size()) != nullptr;
}

}  // namespace

// A very long line is scanned from the last token start known before the byte, so that the
// caret on a 10 MB line costs a few tokens, not the line.
void TCustomVelEdit::StartScanNear(int line, std::string_view text, int byte) {
  if (TLongLines::IsLong(text)) {
    const TLongLines::TScanMark mark =
        LongLines().ScanMarkAt(line - 1, text, byte, LineStartState(line - 1), *highlighter_);
    highlighter_->RestoreRange(mark.state);
    if (highlighter_->StartLineAt(text, line - 1, std::size_t(mark.byte))) return;
  }
  highlighter_->RestoreRange(LineStartState(line - 1));
  highlighter_->StartLine(text, line - 1);
}

bool TCustomVelEdit::IsIdentifierAt(TextPoint point, int length) {
  if (!highlighter_ || point.Line < 1 || point.Line > LineCount()) return false;
  const std::string_view text = lines_->Get(point.Line - 1);
  if (point.Char < 1 || point.Char > int(text.size())) return false;
  StartScanNear(point.Line, text, point.Char - 1);
  TVelHighlighterAttributes* const identifiers = highlighter_->StandardAttribute(saIdentifier);
  while (!highlighter_->AtLineEnd()) {
    const int from = highlighter_->TokenStart() + 1;
    if (from >= point.Char)
      return from == point.Char && int(highlighter_->TokenText().size()) == length &&
             highlighter_->TokenAttribute() == identifiers;
    highlighter_->NextToken();
  }
  return false;
}

bool TCustomVelEdit::TokenAt(TextPoint point, std::string& token, int& kind, int& start,
                             TVelHighlighterAttributes*& attribute) {
  token.clear();
  kind = 0;
  start = 0;
  attribute = nullptr;
  const int line = point.Line;
  if (!highlighter_ || line < 1 || line > LineCount()) return false;
  const std::string_view text = lines_->Get(line - 1);
  const int x = point.Char;
  if (x < 1 || x > int(text.size())) return false;
  StartScanNear(line, text, x - 1);
  while (!highlighter_->AtLineEnd()) {
    const int from = highlighter_->TokenStart() + 1;
    const std::string_view t = highlighter_->TokenText();
    if (from <= x && x < from + int(t.size())) {
      token.assign(t);
      kind = highlighter_->TokenKind();
      start = from;
      attribute = highlighter_->TokenAttribute();
      return true;
    }
    highlighter_->NextToken();
  }
  return false;
}

void TCustomVelEdit::BracketCandidates(int line, int from, int to, char open, char partner,
                                       bool carried, std::vector<int>& found) {
  found.clear();
  const std::string_view text = lines_->Get(line - 1);
  to = std::min(to, int(text.size()));
  // The brackets of the range first, in order; then the tokens only say which of them lie in
  // strings or comments.
  std::vector<int>& candidates = bracketCandidates_;
  candidates.clear();
  for (int column = std::max(from, 1); column <= to; ++column) {
    const char b = text[std::size_t(column - 1)];
    if (b == open || b == partner) candidates.push_back(column);
  }
  if (!highlighter_) {
    found.swap(candidates);
    return;
  }
  if (!carried) highlighter_->RestoreRange(LineStartState(line - 1));
  TVelHighlighterAttributes* const strings = highlighter_->StandardAttribute(saString);
  TVelHighlighterAttributes* const comments = highlighter_->StandardAttribute(saComment);
  highlighter_->StartLine(text, line - 1);
  std::size_t next = 0;
  while (next < candidates.size() && !highlighter_->AtLineEnd()) {
    const int first = highlighter_->TokenStart() + 1;
    const int last = first + int(highlighter_->TokenText().size()) - 1;
    if (candidates[next] <= last) {
      TVelHighlighterAttributes* const attribute = highlighter_->TokenAttribute();
      const bool inside = attribute && (attribute == strings || attribute == comments);
      for (; next < candidates.size() && candidates[next] <= last; ++next)
        if (!inside && candidates[next] >= first) found.push_back(candidates[next]);
    }
    highlighter_->NextToken();
  }
  // The rest of the line only carries the state on to the next line.
  highlighter_->ScanToLineEnd();
  if (line < LineCount() && line == rangesValid_) {
    const std::int32_t state = std::int32_t(highlighter_->CurrentRange());
    if (line - std::max(rangeStates_.AtOrBefore(line).line, 0) >= TRangeStates::kSpacing)
      rangeStates_.Put(line, state);
    RememberState(line, state);
    rangesValid_ = line + 1;
  }
}

TextPoint TCustomVelEdit::MatchingBracketAt(TextPoint point) {
  return MatchingBracketWithin(point, std::numeric_limits<int>::max(), nullptr);
}

TextPoint TCustomVelEdit::MatchingBracketWithin(TextPoint point, int maxLines, bool* unmatched) {
  if (unmatched) *unmatched = false;
  const int y = point.Line;
  const int x = point.Char;
  if (y < 1 || y > LineCount()) return {0, 0};
  const std::string_view text = lines_->Get(y - 1);
  if (x < 1 || x > int(text.size())) return {0, 0};
  const char c = text[std::size_t(x - 1)];
  const void* hit = std::memchr(kBrackets, c, sizeof kBrackets);
  if (!hit) return {0, 0};
  const auto index = std::size_t(static_cast<const char*>(hit) - kBrackets);
  const char open = c;
  const char partner = kBrackets[index ^ 1];
  int level = 1;
  std::vector<int> found;
  if (index % 2 == 0) {
    // Forward: every line is scanned once, carrying the scanner's state from line to line;
    // without a highlighter a line without candidates is skipped.
    bool carried = false;
    for (int line = y; line <= LineCount(); ++line) {
      if (line - y > maxLines) return {0, 0};
      const std::string_view s = lines_->Get(line - 1);
      if (!highlighter_ && !HasByte(s, open) && !HasByte(s, partner)) continue;
      BracketCandidates(line, line == y ? x + 1 : 1, int(s.size()), open, partner, carried,
                        found);
      carried = highlighter_ != nullptr;
      for (int column : found) {
        if (lines_->Get(line - 1)[std::size_t(column - 1)] == open) {
          ++level;
        } else if (--level == 0) {
          return {column, line};
        }
      }
    }
  } else {
    // Backward: the start states of the lines from a checkpoint to a line with candidates are
    // worked out once, in one pass, for the lines above it up to the checkpoint.
    std::vector<TRangeState> states;
    int statesFrom = 0;
    for (int line = y; line >= 1; --line) {
      if (y - line > maxLines) return {0, 0};
      const std::string_view s = lines_->Get(line - 1);
      if (!HasByte(s, open) && !HasByte(s, partner)) continue;
      if (highlighter_) {
        if (states.empty() || line - 1 < statesFrom) {
          EnsureRangesThrough(line - 1);
          statesFrom = std::max(rangeStates_.AtOrBefore(line - 1).line, 0);
          states.clear();
          highlighter_->RestoreRange(StateAt(statesFrom));
          for (int i = statesFrom; i < line; ++i) {
            states.push_back(highlighter_->CurrentRange());
            if (i < line - 1) ScanLine(i);
          }
        }
        highlighter_->RestoreRange(states[std::size_t(line - 1 - statesFrom)]);
      }
      BracketCandidates(line, 1, line == y ? x - 1 : int(s.size()), open, partner,
                        highlighter_ != nullptr, found);
      for (auto it = found.rbegin(); it != found.rend(); ++it) {
        if (lines_->Get(line - 1)[std::size_t(*it - 1)] == open) {
          ++level;
        } else if (--level == 0) {
          return {*it, line};
        }
      }
    }
  }
  if (unmatched) *unmatched = true;
  return {0, 0};
}

}  // namespace vel
