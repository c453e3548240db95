// Keywords in upper or lower case, identifiers in lower case, on the highlighter's tokens so
// that strings, q-quotes, comments and quoted identifiers keep every byte.
#include <algorithm>
#include <string>
#include <string_view>

#include "editor/LineReplacement.h"
#include "highlight/VelHighlighterSQL.h"
#include "view/VelEdit.h"

namespace vel {
namespace {

bool IsKeywordKind(SqlTokenKind kind) {
  switch (kind) {
    case tokReservedWord:
    case tokPLSQLWord:
    case tokDataType:
    case tokFunction:
    case tokDefaultPackage:
    case tokException:
    case tokSQLPlusCommand:
      return true;
    default:
      return false;
  }
}

bool IsIdentifierKind(SqlTokenKind kind) { return kind == tokIdentifier || kind == tokTableName; }

// ASCII only: a byte of a multi-byte character (a double-byte code page's trail bytes look
// like ASCII letters) is never changed, so a token with any byte above 0x7F stays whole.
bool ChangeToken(std::string& text, std::size_t from, std::size_t to, bool upper) {
  for (std::size_t i = from; i < to; ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  bool changed = false;
  for (std::size_t i = from; i < to; ++i) {
    char& c = text[i];
    const char d = upper ? (c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c)
                         : (c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    changed |= d != c;
    c = d;
  }
  return changed;
}

}  // namespace

void TCustomVelEdit::ChangeWordCase(TWordCase wordCase) {
  auto* sql = dynamic_cast<TSQLHighlighter*>(highlighter_);
  if (GetReadOnly() || LineCount() == 0 || !sql || !sql->Enabled()) return;
  const bool upper = wordCase == TWordCase::wcUpperKeywords;
  const bool keywords = wordCase != TWordCase::wcLowerIdentifiers;

  // The bytes taken: the selection's, or everything.
  TextPoint first{1, 1}, last{int(lines_->Get(LineCount() - 1).size()) + 1, LineCount()};
  const bool column = selectionMode_ == smColumn;
  if (selectionBegin_ != selectionEnd_) {
    first = SelectionFirst();
    last = SelectionLast();
    if (selectionMode_ == smLine) {
      first.Char = 1;
      last.Char = int(lines_->Get(last.Line - 1).size()) + 1;
    }
  }
  // A column block takes the same display columns on each line.
  const int firstColumn = column ? std::min(TextToDisplay(first).Column, TextToDisplay(last).Column) : 0;
  const int lastColumn = column ? std::max(TextToDisplay(first).Column, TextToDisplay(last).Column) : 0;

  const TextPoint caret = caretPos_, begin = selectionBegin_, end = selectionEnd_;
  std::string out;
  LockUpdates();
  try {
    TLineReplacement replacement(*lines_, *undoList_);
    sql->RestoreRange(LineStartState(first.Line - 1));
    for (int line = first.Line; line <= last.Line; ++line) {
      const std::string_view text = lines_->Get(line - 1);
      int from = 0, to = int(text.size());
      if (column) {
        from = DisplayToText({firstColumn, line}).Char - 1;
        to = DisplayToText({lastColumn, line}).Char - 1;
      } else {
        if (line == first.Line) from = first.Char - 1;
        if (line == last.Line) to = std::min(to, last.Char - 1);
      }
      bool changed = false;
      out.assign(text);
      sql->StartLine(text, line - 1);
      while (!sql->AtLineEnd()) {
        const int start = sql->TokenStart();
        const int stop = start + int(sql->TokenText().size());
        const SqlTokenKind kind = sql->TokenID();
        if (start >= from && stop <= to && (keywords ? IsKeywordKind(kind) : IsIdentifierKind(kind)))
          changed |= ChangeToken(out, std::size_t(start), std::size_t(stop), upper);
        sql->NextToken();
      }
      if (changed) {
        // The next line's state is this line's end state, which the change of case keeps.
        const TRangeState next = sql->CurrentRange();
        replacement.Put(line, out);
        sql->RestoreRange(next);
      }
    }
    replacement.Finish();
    PlaceCaretAndSelection(caret, begin, end);
  } catch (...) {
    UnlockUpdates();
    throw;
  }
  UnlockUpdates();
}

}  // namespace vel
