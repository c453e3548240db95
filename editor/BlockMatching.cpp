// The other end of a PL/SQL block from one of its keywords: BEGIN and its END, IF and END IF,
// a procedure's header and its END name. The structure is read from the highlighter's tokens,
// so words in strings, q-quotes and comments never count.
#include <algorithm>
#include <limits>

#include "highlight/VelEditHighlighter.h"
#include "structure/BlockTracker.h"
#include "view/VelEdit.h"

namespace vel {

TBlockMatch TCustomVelEdit::BlockMatchAt(TextPoint point, int maxLines) {
  if (!highlighter_ || !highlighter_->Enabled() || point.Line < 1 || point.Line > LineCount())
    return {};
  const int size = int(lines_->Get(point.Line - 1).size());
  // On the keyword, or just after it.
  for (const int byte : {point.Char - 1, point.Char - 2}) {
    if (byte < 0 || byte >= size) continue;
    const TBlockMatch match = blocks_->MatchAt(*highlighter_, point.Line - 1, byte, maxLines);
    if (match.Found) return match;
  }
  return {};
}

void TCustomVelEdit::GoToMatchingBracket() {
  TextPoint p = MatchingBracketOfCaret();
  if (p.Line <= 0) {
    const TBlockMatch match = BlockMatchAt(caretPos_, std::numeric_limits<int>::max());
    if (match.Found && match.Partner.Line >= 0)
      p = {match.Partner.Start + 1, match.Partner.Line + 1};
  }
  if (p.Char > 0 && p.Line > 0) SetCaretPos(p);
}

}  // namespace vel
