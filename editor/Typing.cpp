// Typing, deleting and line breaks: the text-changing commands that act at the caret.
#include <algorithm>
#include <cctype>
#include <cwctype>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/EditScopes.h"
#include "editor/VelEditMarks.h"
#include "text/CodePage.h"
#include "text/VelEditMiscProcs.h"
#include "view/VelEdit.h"

namespace vel {
namespace {

constexpr std::string_view kLineBreak = "\r\n";

bool IsBlank(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 1 && b <= 32;
}

bool IsBefore(TextPoint p, TextPoint q) {
  return p.Line < q.Line || (p.Line == q.Line && p.Char < q.Char);
}

bool IsByteType(std::string_view s, int column, TMbcsByteType type) {
  return column >= 1 && column <= int(s.size()) &&
         ActiveCodePage().ByteType(s, std::size_t(column - 1)) == type;
}

// The locale's case mapping, character by character. The text keeps its byte length: a
// character whose other case is encoded with another length (or a double-byte character)
// keeps its case, so columns and undo records stay valid.
std::string ConvertCase(std::string_view text, bool upper) {
  const TCodePage& cp = ActiveCodePage();
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const int len = cp.CharLength(text, i);
    if (len == 1) {
      const auto b = static_cast<unsigned char>(text[i]);
      out += char(upper ? std::toupper(b) : std::tolower(b));
    } else if (cp.GetKind() == TCodePage::Kind::Utf8) {
      const char32_t c = cp.Decode(text, i);
      const auto mapped = upper ? std::towupper(std::wint_t(c)) : std::towlower(std::wint_t(c));
      std::string encoded;
      AppendUtf8(char32_t(mapped), encoded);
      if (int(encoded.size()) == len)
        out += encoded;
      else
        out += text.substr(i, std::size_t(len));
    } else {
      out += text.substr(i, std::size_t(len));
    }
    i += std::size_t(len);
  }
  return out;
}

}  // namespace

int TCustomVelEdit::LeadingBlankCount(std::string_view text, bool tabsAsWidth) const {
  if (text.empty() || !options_.Contains(eoAutoIndent)) return 0;
  int count = 0;
  for (char c : text) {
    if (!IsBlank(c)) break;
    count += (tabsAsWidth && c == '\t') ? tabWidth_ : 1;
  }
  return count;
}

std::string TCustomVelEdit::IndentText(int width, bool allowTabs) const {
  if (width <= 0) return {};
  if (!allowTabs || options_.Contains(eoTabsToSpaces) || width < tabWidth_ || tabWidth_ < 1)
    return std::string(std::size_t(width), ' ');
  std::string s(std::size_t(width / tabWidth_), '\t');
  s.append(std::size_t(width % tabWidth_), ' ');
  return s;
}

void TCustomVelEdit::ExecuteEditCommand(TVelEditorCommand command, char ch, void* data) {
  // A caret placed inside a character (through the caret position itself) edits from the
  // character's end: no edit may cut a character in two.
  if (caretPos_.Line >= 1 && caretPos_.Line <= LineCount()) {
    const int column = CharacterColumn(lines_->Get(caretPos_.Line - 1), caretPos_.Char);
    if (column != caretPos_.Char) SetCaretColumn(column);
  }
  switch (command) {
    case ecChar: TypeCharacter(ch); break;
    case ecImeStr:
      if (data) TypeString(static_cast<const char*>(data));
      break;
    case ecDeleteLastChar: DeleteLastCharacter(); break;
    case ecDeleteChar: DeleteCharacter(); break;
    case ecDeleteWord:
    case ecDeleteEOL: DeleteForward(command); break;
    case ecDeleteLastWord:
    case ecDeleteBOL: DeleteBackward(command); break;
    case ecDeleteLine: DeleteCaretLine(); break;
    case ecClearAll: ClearAllText(); break;
    case ecLineBreak: BreakLine(true); break;
    case ecInsertLine: BreakLine(false); break;
    case ecUpperCase:
    case ecLowerCase:
    case ecTitleCase: ChangeCase(command); break;
    case ecToggleCase: ToggleCase(); break;
    case ecTab: InsertTab(); break;
    case ecShiftTab: RemoveTab(); break;
    case ecBlockIndent: BlockIndent(); break;
    case ecBlockUnindent: BlockUnindent(); break;
    default: break;
  }
}

void TCustomVelEdit::ScrollRightAfterTyping() {
  if (caretPos_.Char >= firstVisibleColumn_ + visibleColumnCount_)
    SetFirstVisibleColumn(firstVisibleColumn_ + std::min(25, visibleColumnCount_ - 1));
}

// Typed text over a selection: the deletion and the insertion are one step.
void TCustomVelEdit::ReplaceSelectionTyped(std::string_view text) {
  TUndoBlock block(*undoList_);
  RecordSelected(*undoList_, urDeleteKeepEnd, selectionBegin_, selectionEnd_, selectionMode_);
  TextPoint start = SelectionFirst();
  // Whole lines are replaced from their first column, and that is where the text goes.
  if (selectionMode_ == smLine) start.Char = 1;
  RecordPaddingBefore(start, selectionMode_);
  ReplaceSelectionRaw(text);
  // Column rows have recorded themselves already; nothing put in records nothing (whole lines
  // gone leave the caret where the record would claim text).
  if (selectionMode_ != smColumn && !text.empty())
    undoList_->RecordChange(urInsert, start, selectionEnd_, {}, smNormal);
}

void TCustomVelEdit::TypeCharacter(char ch) {
  const auto b = static_cast<unsigned char>(ch);
  if (b < 32 || b == 127) return;
  {
    TScrollPastEolScope pastEol(options_);
    ClampSelectionToText();
    if (HasSelection()) {
      ReplaceSelectionTyped(std::string_view(&ch, 1));
    } else {
      AddFirstLine(true);
      const int line = caretPos_.Line;
      // The line where it is stored: the character goes in without a copy of the line.
      const std::string_view s = lines_->Get(line - 1);
      const bool wasEmpty = s.empty();
      const int n = int(s.size());
      const int c = caretPos_.Char;
      // Past the line's end there is nothing to overwrite: the character is added as in
      // insert mode, so an undo takes away exactly what came.
      const bool inserting = insertMode_ || c > n;
      std::string pad;
      if (c > n) {
        const int k = c - n - 1;
        pad = wasEmpty ? IndentText(k, true) : std::string(std::size_t(k), ' ');
      }
      const int fill = int(pad.size());
      // A fill with tabs is shorter than the columns it covers.
      const int at = std::min(c, n + fill + 1);
      if (inserting) {
        // The old bytes before the character, then the fill and the character.
        const std::size_t split = std::min(std::size_t(at - 1), s.size());
        std::string middle = std::move(pad);
        middle.insert(std::size_t(at - 1) - split, 1, ch);
        const int column = wasEmpty ? n + fill + 2 : c + 1;
        StoreEditedLine(line - 1, s.substr(0, split), middle, s.substr(split), split == s.size());
        SetCaretPos({column, line});
        if (fill == 0) {
          undoList_->RecordChange(urInsert, {at, line}, caretPos_, {}, smNormal);
        } else {
          TUndoBlock block(*undoList_);
          undoList_->RecordChange(urPadding, {caretPos_.Char - 1, line}, {at - fill, line}, {},
                                  smNormal);
          undoList_->RecordChange(urInsert, {at, line}, caretPos_, {}, smNormal);
        }
      } else {
        std::string overwritten;
        std::string replacement(1, ch);
        // Past the end the character goes in as typed in insert mode (above), so here it
        // always replaces a character of the line.
        const TCodePage& cp = ActiveCodePage();
        const int w = cp.CharLength(s, std::size_t(at - 1));
        // The typed character keeps the columns of a wide character it replaces.
        if (w > 1) replacement.append(std::size_t(cp.CharCells(s, std::size_t(at - 1)) - 1), ' ');
        overwritten = s.substr(std::size_t(at - 1), std::size_t(w));
        StoreEditedLine(line - 1, s.substr(0, std::size_t(at - 1)), replacement,
                        s.substr(std::size_t(at - 1 + w)), false);
        undoList_->RecordChange(urInsert, {at, line}, {at + int(replacement.size()), line},
                                overwritten, smNormal);
        SetCaretPos({c + 1, line});
      }
      ScrollRightAfterTyping();
    }
  }
  DoOnPaintTransient(ttAfterPaint);
}

void TCustomVelEdit::TypeString(std::string_view text) {
  const std::string insert(text.substr(0, text.find('\0')));
  TScrollPastEolScope pastEol(options_);
  ClampSelectionToText();
  if (HasSelection()) {
    ReplaceSelectionTyped(insert);
    InvalidateGutterLines(-1, -1);
    return;
  }
  if (insert.empty()) return;
  // Composed text that holds line breaks makes lines of them, as a paste does; a line never
  // holds a CR or LF byte of its own.
  if (insert.find_first_of("\r\n") != std::string::npos) {
    ReplaceSelection(insert);
    return;
  }
  AddFirstLine(true);
  const int line = caretPos_.Line;
  const int c = caretPos_.Char;
  std::string s = CaretLineText();
  const std::size_t oldLength = s.size();
  // Fill up to the caret, so the string lands at the caret column.
  const int fill = std::max(c - 1 - int(s.size()), 0);
  s.append(std::size_t(fill), ' ');
  const int k = int(insert.size());
  std::string overwritten;
  if (!insertMode_) {
    // Never leave half a character behind: the overwritten run ends on a character boundary.
    int r = k;
    while (IsByteType(s, c + r, TMbcsByteType::mbTrailByte)) ++r;
    r = std::min(r, int(s.size()) - (c - 1));
    overwritten = s.substr(std::size_t(c - 1), std::size_t(std::max(r, 0)));
  }
  {
    const std::string_view view(s);
    const std::size_t split = std::min(std::size_t(c - 1), oldLength);
    std::string middle(std::size_t(fill), ' ');
    middle += insert;
    StoreEditedLine(line - 1, view.substr(0, split), middle,
                    view.substr(std::size_t(c - 1) + overwritten.size()),
                    split == oldLength && overwritten.empty());
  }
  SetCaretPos({c + k, line});
  {
    // The fill is a change of its own, undone with the string.
    TUndoBlock block(*undoList_);
    if (fill > 0) undoList_->RecordChange(urPadding, {c, line}, {c - fill, line}, {}, smNormal);
    undoList_->RecordChange(urInsert, {c, line}, caretPos_, overwritten, smNormal);
  }
  ScrollRightAfterTyping();
}

void TCustomVelEdit::DeleteLastCharacter() {
  DoOnPaintTransientEx(ttBeforeChange, true);
  try {
    if (HasSelection()) {
      DeleteSelectionRecorded();
    } else {
      const TextPoint before = caretPos_;
      const int line = before.Line;
      const int c = before.Char;
      // The line where it is stored: the deletion copies none of it.
      const std::string_view s = LineCount() > 0 ? lines_->Get(line - 1) : std::string_view();
      const int n = int(s.size());
      std::string removed;
      std::string removedBreak;  // the break a join took, for the history
      // Where the deleted bytes began; the caret may stand elsewhere once trimming has taken
      // the blanks the deletion left at the line's end.
      TextPoint from{0, 0};
      // The nearest earlier line indented less than `limit`; its indentation, or 0.
      auto shallowerIndent = [&](int limit) {
        for (int l = line - 1; l >= 1; --l) {
          const int count = LeadingBlankCount(lines_->Get(l - 1), false);
          if (count < limit) return count;
        }
        return 0;
      };
      if (LineCount() == 0) {
        // nothing to delete
      } else if (c > n + 1) {
        const bool smart = options_.Contains(eoSmartTabDelete);
        if (smart && n > 0)
          SetCaretColumn(n + 1);
        else if (smart)
          SetCaretColumn(shallowerIndent(c - 1) + 1);
        else
          SetCaretColumn(c - 1);
      } else if (c == 1) {
        if (line > 1) {
          const std::string previous(lines_->Get(line - 2));
          const std::string joined(s);  // the line goes before the join stores it
          const int column = int(previous.size()) + 1;
          removed = kLineBreak;
          removedBreak = BreakLetterOf(line - 1);
          // The joined line ends with this line's break; the one between them goes.
          lines_->SetLineBreak(line - 2, lines_->LineBreak(line - 1));
          lines_->Delete(line - 1);
          NotifyLinesDeleted(line - 1, 1);
          // Both lines keep their bytes, as the deletion of the line break keeps them.
          StoreEditedLine(line - 2, previous, {}, joined, true);
          SetCaretPos({column, line - 1});
        }
      } else {
        const int b = LeadingBlankCount(s, false);
        int count;
        if (IsBlank(s[std::size_t(c - 2)]) && c - 1 == b) {
          if (options_.Contains(eoSmartTabDelete)) {
            count = b - shallowerIndent(b);
          } else {
            // Back to the previous tab stop, or up to and including a tab on the way there.
            std::vector<int> byteOfCell;  // the byte index each display cell shows
            for (int i = 0; i < c - 1; ++i) {
              const int cell = int(byteOfCell.size());
              const int width = s[std::size_t(i)] == '\t' ? tabWidth_ - cell % tabWidth_ : 1;
              byteOfCell.insert(byteOfCell.end(), std::size_t(width), i);
            }
            const int h = int(byteOfCell.size()) + 1;  // the caret's display column
            int k = (h - 1) % tabWidth_;
            if (k == 0) k = tabWidth_;
            count = 0;
            for (int cell = std::max(h - k, 1); cell < h && cell <= int(byteOfCell.size());
                 ++cell) {
              ++count;
              if (s[std::size_t(byteOfCell[std::size_t(cell - 1)])] == '\t') break;
            }
            count = std::min(count, c - 1);
          }
          removed = s.substr(std::size_t(c - 1 - count), std::size_t(count));
          StoreEditedLine(line - 1, std::string_view(s).substr(0, std::size_t(c - 1 - count)), {},
                          std::string_view(s).substr(std::size_t(c - 1)), false);
          SetCaretColumn(c - count);
          from = {c - count, line};
        } else {
          int column = c - 1;
          while (column > 1 && IsByteType(s, column, TMbcsByteType::mbTrailByte)) --column;
          removed = s.substr(std::size_t(column - 1), std::size_t(c - column));
          StoreEditedLine(line - 1, std::string_view(s).substr(0, std::size_t(column - 1)), {},
                          std::string_view(s).substr(std::size_t(c - 1)), false);
          SetCaretColumn(column);
          from = {column, line};
        }
      }
      if (from.Line == 0) from = caretPos_;
      if (!(from == before))
        undoList_->RecordChange(urDeleteBeforeCaret, from, before, removed, smNormal, {0, 0},
                                false, removedBreak);
    }
    EnsureCaretVisible();
  } catch (...) {
    DoOnPaintTransientEx(ttAfterPaint, true);
    throw;
  }
  DoOnPaintTransientEx(ttAfterPaint, true);
}

void TCustomVelEdit::DeleteCharacter() {
  DoOnPaintTransientEx(ttBeforeChange, true);
  try {
    if (HasSelection()) {
      DeleteSelectionRecorded();
    } else if (LineCount() > 0) {
      RefreshRememberedColumn();
      const int line = caretPos_.Line;
      const int c = caretPos_.Char;
      const std::string_view s = lines_->Get(line - 1);
      const int n = int(s.size());
      if (c <= n) {
        const int w = ActiveCodePage().CharLength(s, std::size_t(c - 1));
        const std::string removed(s.substr(std::size_t(c - 1), std::size_t(w)));
        StoreEditedLine(line - 1, std::string_view(s).substr(0, std::size_t(c - 1)), {},
                        std::string_view(s).substr(std::size_t(c - 1 + w)), false);
        undoList_->RecordChange(urDeleteAfterCaret, caretPos_, {c + w, line}, removed, smNormal);
      } else if (line < LineCount()) {
        const int fill = c - n - 1;
        // The next line joins at the caret: spaces bridge the gap, and go again when
        // nothing follows them.
        const std::string next(lines_->Get(line));
        const std::string removedBreak(1, BreakLetterOf(line));
        // The joined line ends with the next line's break; the one between them goes.
        lines_->SetLineBreak(line - 1, lines_->LineBreak(line));
        StoreEditedLine(line - 1, s, std::string(std::size_t(fill), ' '), next, true);
        lines_->Delete(line);
        NotifyLinesDeleted(line, 1);
        if (fill == 0) {
          undoList_->RecordChange(urDeleteAfterCaret, caretPos_, {1, line + 1}, kLineBreak,
                                  smNormal, {0, 0}, false, removedBreak);
        } else {
          // Recorded as the join at the line's end and then the spaces up to the caret, so
          // that undo and redo replay exactly the bytes that changed.
          TUndoBlock block(*undoList_);
          undoList_->RecordChange(urDeleteAfterCaret, {n + 1, line}, {1, line + 1}, kLineBreak,
                                  smNormal, {0, 0}, false, removedBreak);
          undoList_->RecordChange(urPadding, caretPos_, {n + 1, line}, {}, smNormal);
        }
      }
    }
  } catch (...) {
    DoOnPaintTransientEx(ttAfterPaint, true);
    throw;
  }
  DoOnPaintTransientEx(ttAfterPaint, true);
}

void TCustomVelEdit::DeleteForward(TVelEditorCommand command) {
  DoOnPaintTransient(ttBeforeChange);
  if (LineCount() == 0) return;
  const int n = int(CaretLineText().size());
  TextPoint end;
  if (command == ecDeleteWord) {
    if (caretPos_.Char > n + 1) SetCaretColumn(n + 1);
    end = NextWordStart();
  } else {
    end = {n + 1, caretPos_.Line};
  }
  // Past the end of the line there is nothing up to the end point to delete.
  if (!IsBefore(caretPos_, end)) return;
  const TextPoint caret = caretPos_;
  {
    TSelectionModeScope normal(selectionMode_);
    SetSelectionBegin(caret);
    SetSelectionEnd(end);
    RecordSelected(*undoList_, urDeleteAfterCaret, caret, end, smNormal);
    ReplaceSelectionRaw({});
  }
  SetCaretPos(caretPos_);
}

void TCustomVelEdit::DeleteBackward(TVelEditorCommand command) {
  DoOnPaintTransientEx(ttBeforeChange, true);
  try {
    const TextPoint start =
        command == ecDeleteLastWord ? PreviousWordStart() : TextPoint{1, caretPos_.Line};
    const TextPoint caret = caretPos_;
    if (LineCount() > 0 && IsBefore(start, caret)) {
      {
        TSelectionModeScope normal(selectionMode_);
        SetSelectionBegin(caret);
        SetSelectionEnd(start);
        RecordSelected(*undoList_, urDeleteBeforeCaret, start, caret, smNormal);
        ReplaceSelectionRaw({});
      }
      SetCaretPos(start);
    }
  } catch (...) {
    DoOnPaintTransientEx(ttAfterPaint, true);
    throw;
  }
  DoOnPaintTransientEx(ttAfterPaint, true);
}

void TCustomVelEdit::DeleteCaretLine() {
  DoOnPaintTransient(ttBeforeChange);
  const int count = LineCount();
  if (count == 0 || (count == 1 && lines_->Get(0).empty())) return;
  if (HasSelection()) SetSelectionBegin(caretPos_);
  const int line = std::clamp(caretPos_.Line, 1, count);
  std::string text(lines_->Get(line - 1));
  // The record spans exactly the bytes that go, so a redo takes the whole line again and not
  // just the part before the caret.
  const TextPoint lineEnd{int(text.size()) + 1, line};
  if (count == 1) {
    undoList_->RecordChange(urDeleteKeepStart, {1, line}, lineEnd, text, smNormal);
    lines_->Put(0, {});
  } else if (line < count) {
    undoList_->RecordChange(urDeleteKeepStart, {1, line}, {1, line + 1},
                            text + std::string(kLineBreak), smNormal, {0, 0}, false,
                            std::string(1, BreakLetterOf(line)));
    lines_->Delete(line - 1);
  } else {
    // The last line goes with the line break before it; the line before ends as it did.
    const TextPoint previousEnd{int(lines_->Get(line - 2).size()) + 1, line - 1};
    undoList_->RecordChange(urDeleteKeepStart, previousEnd, lineEnd,
                            std::string(kLineBreak) + text, smNormal, {0, 0}, false,
                            std::string(1, BreakLetterOf(line - 1)));
    lines_->SetLineBreak(line - 2, lines_->LineBreak(line - 1));
    lines_->Delete(line - 1);
  }
  NotifyLinesDeleted(line - 1, 1);
  SetCaretPos({1, line});
}

void TCustomVelEdit::ClearAllText() {
  lines_->Clear();
  // The gutter shows no marks any more, but they live on: bookmark slots and the owners of
  // other marks may still refer to them.
  for (auto& mark : marks_->RemoveAll()) detachedMarks_.push_back(std::move(mark));
  undoList_->DiscardAll();
  redoList_->DiscardAll();
  savePoint_ = 0;
  SetEditorModified(false);
}

void TCustomVelEdit::BreakLine(bool moveCaret) {
  ClampSelectionToText();
  if (HasSelection()) {
    RecordSelected(*undoList_, urDeleteKeepEnd, selectionBegin_, selectionEnd_, selectionMode_);
    ReplaceSelectionRaw({});
  }
  AddFirstLine(true);
  const int line = caretPos_.Line;
  const int c = caretPos_.Char;
  const std::string s = CaretLineText();
  const int n = int(s.size());
  const bool atColumnOne = c == 1;
  TScrollPastEolScope pastEol(options_);  // the new caret may stand in the indentation
  if (n == 0) {
    int indent = 0;
    for (int l = line; l >= 1; --l) {
      const std::string_view text = lines_->Get(l - 1);
      if (!text.empty()) {
        indent = LeadingBlankCount(text, true);
        break;
      }
    }
    undoList_->RecordChange(urLineBreak, caretPos_, caretPos_, {}, smNormal, {0, 0}, !moveCaret);
    if (moveCaret) SetCaretColumn(indent + 1);
    lines_->Insert(line - 1, {});
    lines_->SetLineBreak(line - 1, lines_->LineBreak(line));  // the new line is like its own
    if (moveCaret) SetCaretLine(line + 1);
  } else if (c > n) {
    undoList_->RecordChange(urLineBreak, caretPos_, caretPos_, {}, smNormal, {0, 0}, !moveCaret);
    const int indent = LeadingBlankCount(s, false);
    lines_->Insert(line, {});
    if (moveCaret) {
      if (indent > 0) lines_->Put(line, std::string_view(s).substr(0, std::size_t(indent)));
      SetCaretPos({indent + 1, line + 1});
    }
  } else if (atColumnOne) {
    lines_->Insert(line - 1, {});
    lines_->SetLineBreak(line - 1, lines_->LineBreak(line));  // the new line is like its own
    undoList_->RecordChange(urLineBreak, caretPos_, caretPos_, s, smNormal, {0, 0}, !moveCaret);
    if (moveCaret) SetCaretLine(line + 1);
  } else {
    const std::string head = s.substr(0, std::size_t(c - 1));
    const std::string tail = s.substr(std::size_t(c - 1));
    const std::string indent = IndentText(LeadingBlankCount(head, true), true);
    StoreEditedLine(line - 1, head, {}, {}, false);
    lines_->Insert(line, indent + tail);
    undoList_->RecordChange(urLineBreak, caretPos_, caretPos_, tail, smNormal, {0, 0},
                            !moveCaret);
    if (moveCaret) SetCaretPos({int(indent.size()) + 1, line + 1});
  }
  NotifyLinesInserted(atColumnOne ? line : line + 1, 1);
  SetSelectionBegin(caretPos_);
  SetSelectionEnd(caretPos_);
  EnsureCaretVisible();
  RefreshRememberedColumn();
}

void TCustomVelEdit::ChangeCase(TVelEditorCommand command) {
  const TextPoint saved = caretPos_;
  try {
    const std::string word = WordAtCaret();
    std::string converted;
    if (command == ecTitleCase) {
      converted = ConvertCase(word, false);
      if (!converted.empty()) {
        const int len = ActiveCodePage().CharLength(converted, 0);
        converted.replace(0, std::size_t(len),
                          ConvertCase(std::string_view(converted).substr(0, std::size_t(len)),
                                      true));
      }
    } else {
      converted = ConvertCase(word, command == ecUpperCase);
    }
    const TextPoint start = WordStartAtCaret();
    const TextPoint end = WordEndAtCaret();
    // The word alone, whatever the selection mode: as a line selection it would take the
    // whole line with it.
    TSelectionModeScope normal(selectionMode_);
    SetSelectionBegin(start);
    SetSelectionEnd(end);
    if (converted != word) ReplaceSelection(converted);
    SetSelectionBegin(caretPos_);
  } catch (...) {
    SetCaretPos(saved);
    throw;
  }
  SetCaretPos(saved);
}

void TCustomVelEdit::ToggleCase() {
  TextPoint saved = caretPos_;
  try {
    const TextPoint first = SelectionFirst();
    const TextPoint last = SelectionLast();
    const bool oneColumn = SelectedText().empty();
    // The character alone, whatever the selection mode: as a line selection it would be the
    // whole line.
    std::optional<TSelectionModeScope> normal;
    if (oneColumn) {
      normal.emplace(selectionMode_);
      // One character, all of its bytes: half a character has no case to change.
      const std::string line = CaretLineText();
      const int c = caretPos_.Char;
      const int width =
          c <= int(line.size()) ? ActiveCodePage().CharLength(line, std::size_t(c - 1)) : 1;
      SetSelectionBegin(caretPos_);
      SetSelectionEnd({c + width, caretPos_.Line});
      saved.Char += width;
    }
    const std::string text = SelectedText();
    const std::string upper = ConvertCase(text, true);
    const std::string lower = ConvertCase(text, false);
    std::string toggled = text;
    for (std::size_t i = 0; i < text.size(); ++i)
      toggled[i] = upper[i] != text[i] ? upper[i] : lower[i];
    if (!text.empty()) ReplaceSelection(toggled);
    SetCaretPos(saved);
    if (oneColumn) {
      SetSelectionBegin(caretPos_);
    } else {
      SetSelectionBegin(first);
      SetSelectionEnd(last);
    }
  } catch (...) {
    SetCaretPos(saved);
    throw;
  }
}

}  // namespace vel
