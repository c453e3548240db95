// Replacing the selection: reading the selected text, deleting it and inserting text in the
// three selection modes. Every text change of the editor goes through here.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "editor/VelEditMarks.h"
#include "text/CodePage.h"
#include "text/LineBreaks.h"
#include "text/VelEditMiscProcs.h"
#include "view/VelEdit.h"

namespace vel {
namespace {

constexpr std::string_view kLineBreak = "\r\n";

// The bytes from column `from` up to (not including) column `to`, as far as they exist.
std::string_view BytesBetween(std::string_view line, int from, int to) {
  from = std::max(from, 1);
  to = std::min(to, int(line.size()) + 1);
  if (to <= from) return {};
  return line.substr(std::size_t(from - 1), std::size_t(to - from));
}

std::string_view BytesFrom(std::string_view line, int from) {
  return BytesBetween(line, from, INT_MAX);
}

std::string_view WithoutTrailingSpaces(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return text.substr(0, end);
}

}  // namespace

std::string TCustomVelEdit::SelectedText() const { return SelectedBytes(true); }

std::string TCustomVelEdit::SelectedBytes(bool padColumns, std::vector<int>* rowColumns) const {
  if (!HasSelection()) return {};
  const TextPoint f = SelectionFirst();
  const TextPoint s = SelectionLast();
  std::string out;
  switch (selectionMode_) {
    case smNormal: {
      const std::string_view first = lines_->Get(f.Line - 1);
      const int from = CharacterColumn(first, f.Char);
      if (f.Line == s.Line)
        return std::string(BytesBetween(first, from, CharacterColumn(first, s.Char)));
      out += BytesFrom(first, from);
      out += kLineBreak;
      for (int line = f.Line + 1; line < s.Line; ++line) {
        out += lines_->Get(line - 1);
        out += kLineBreak;
      }
      const std::string_view last = lines_->Get(s.Line - 1);
      out += BytesBetween(last, 1, CharacterColumn(last, s.Char));
      break;
    }
    case smLine:
      for (int line = f.Line; line <= s.Line; ++line) {
        out += lines_->Get(line - 1);
        if (line != LineCount()) out += kLineBreak;
      }
      break;
    case smColumn: {
      const int a = std::min(f.Char, s.Char);
      const int b = std::max(f.Char, s.Char);
      const bool pad = padColumns && !options_.Contains(eoTrimTrailingSpaces);
      for (int line = f.Line; line <= s.Line; ++line) {
        if (line > f.Line) out += kLineBreak;
        const std::string_view text = lines_->Get(line - 1);
        const int from = CharacterColumn(text, a);
        const int to = CharacterColumn(text, b);
        const std::string_view row = BytesBetween(text, from, to);
        out += row;
        if (rowColumns) rowColumns->push_back(from);
        if (pad && int(row.size()) < to - from)
          out.append(std::size_t(to - from) - row.size(), ' ');
      }
      break;
    }
  }
  return out;
}

std::string TCustomVelEdit::SelectedBreaks() const {
  if (!HasSelection() || selectionMode_ == smColumn) return {};
  const TextPoint f = SelectionFirst();
  const TextPoint s = SelectionLast();
  // The lines whose breaks the selected text holds: all but the last in normal mode; in line
  // mode every line, save the text's last, which has none in the text.
  const int last = selectionMode_ == smNormal ? s.Line - 1 : std::min(s.Line, LineCount() - 1);
  std::string out;
  for (int line = f.Line; line <= last; ++line) out += BreakLetter(lines_->LineBreak(line - 1));
  return out;
}

void TCustomVelEdit::RecordSelected(TVelEditUndoList& list, TUndoReason reason, TextPoint start,
                                    TextPoint end, TVelSelectionMode mode,
                                    TextPoint overwrittenEnd) {
  std::vector<int> rowColumns;
  std::string bytes = SelectedBytes(false, &rowColumns);
  list.RecordChange(reason, start, end, bytes, mode, overwrittenEnd, false, SelectedBreaks(),
                    std::move(rowColumns));
}

void TCustomVelEdit::SetLineTrimmed(int index, std::string_view text) {
  if (options_.Contains(eoTrimTrailingSpaces))
    lines_->Put(index, StripTrailingBlanks(text));
  else
    lines_->Put(index, text);
}

// Under eoTrimTrailingSpaces the spaces an edit leaves at a line's end go: those of the new
// text, and the head's when they did not end the line before. Spaces before a tail stay:
// taking them would move the tail, and an undo would not find its bytes where its record
// says; and spaces that already ended the line are the user's. So are spaces in a string
// that goes on to the next line: there they are data.
void TCustomVelEdit::StoreEditedLine(int index, std::string_view head, std::string_view middle,
                                     std::string_view tail, bool headEndedLine) {
  if (!options_.Contains(eoTrimTrailingSpaces) || !tail.empty())
    return StoreLineParts(index, head, middle, tail);
  const std::string_view keptMiddle = WithoutTrailingSpaces(middle);
  const std::string_view keptHead =
      keptMiddle.empty() && !headEndedLine ? WithoutTrailingSpaces(head) : head;
  const std::size_t trimmed = head.size() - keptHead.size() + middle.size() - keptMiddle.size();
  if (trimmed == 0 || !highlighter_) return StoreLineParts(index, keptHead, keptMiddle, {});
  // Blanks the trim would take do not change where the line ends: blanks after the whole old
  // line end where it ended, and that is known before the store. Otherwise the line goes in
  // whole, and its end, which the store has worked out, decides whether they go again.
  if (headEndedLine && keptMiddle.empty()) {
    if (LineEndsInLiteral(index)) return StoreLineParts(index, head, middle, {});
    return StoreLineParts(index, keptHead, keptMiddle, {});
  }
  StoreLineParts(index, head, middle, {});
  if (!LineEndsInLiteral(index)) {
    const std::size_t length = lines_->Get(index).size();
    lines_->EditLine(index, length - trimmed, trimmed, {});
  }
}

void TCustomVelEdit::StoreLineParts(int index, std::string_view head, std::string_view middle,
                                    std::string_view tail) {
  // Head and tail still in their places in the line: only the middle changes, in place, so a
  // keystroke on a very long line moves no more than the bytes after it.
  const std::string_view stored = lines_->Get(index);
  const char* const storedEnd = stored.data() + stored.size();
  const bool headInPlace = head.empty() || head.data() == stored.data();
  const bool tailInPlace =
      tail.empty() || (!stored.empty() && tail.data() + tail.size() == storedEnd);
  if (headInPlace && tailInPlace && head.size() + tail.size() <= stored.size() &&
      (middle.empty() || middle.data() + middle.size() <= stored.data() ||
       middle.data() >= storedEnd) &&
      !(head.empty() && tail.empty())) {
    const std::size_t removed = stored.size() - head.size() - tail.size();
    return lines_->EditLine(index, head.size(), removed, middle);
  }
  // A single piece goes in as it is (the store copies it, also from this very line): a large
  // paste stores most of its lines this way.
  if (head.empty() && tail.empty()) return lines_->Put(index, middle);
  if (middle.empty() && tail.empty()) return lines_->Put(index, head);
  std::string line;
  line.reserve(head.size() + middle.size() + tail.size());
  line.append(head).append(middle).append(tail);
  lines_->Put(index, line);
}

TextPoint TCustomVelEdit::DeleteSelectedText(TextPoint bb, TextPoint be) {
  const int count = LineCount();
  if (count == 0) return bb;
  // The ends come from the clamped selection; keep them inside the store all the same.
  bb.Line = ClampValue(bb.Line, 1, count);
  be.Line = ClampValue(be.Line, 1, count);
  switch (selectionMode_) {
    case smNormal: {
      const std::string_view first = lines_->Get(bb.Line - 1);
      const std::string_view last = lines_->Get(be.Line - 1);
      bb.Char = CharacterColumn(first, bb.Char);
      const std::string_view headView = BytesBetween(first, 1, bb.Char);
      const std::string_view tailView = BytesFrom(last, CharacterColumn(last, be.Char));
      const bool headEndedLine = headView.size() >= first.size();
      if (bb.Line == be.Line) {
        // Within one line the bytes between go in place, without a copy of the line.
        if (options_.Contains(eoScrollPastEol))
          StoreEditedLine(bb.Line - 1, headView, {}, tailView, headEndedLine);
        else
          lines_->EditLine(bb.Line - 1, headView.size(),
                           first.size() - headView.size() - tailView.size(), {});
        NotifyLinesDeleted(bb.Line, 0);
        break;
      }
      const std::string head(headView);
      const std::string tail(tailView);
      // What is left of the two lines ends where the last of them did.
      if (be.Line > bb.Line) lines_->SetLineBreak(bb.Line - 1, lines_->LineBreak(be.Line - 1));
      lines_->RemoveLines(bb.Line, be.Line - bb.Line);
      if (options_.Contains(eoScrollPastEol))
        StoreEditedLine(bb.Line - 1, head, {}, tail, headEndedLine);
      else
        lines_->Put(bb.Line - 1, head + tail);
      NotifyLinesDeleted(bb.Line, be.Line - bb.Line);
      break;
    }
    case smLine:
      // The last line of the text is emptied rather than removed: a text keeps one line.
      if (be.Line == count) {
        lines_->Put(be.Line - 1, {});
        lines_->RemoveLines(bb.Line - 1, be.Line - bb.Line);
      } else {
        lines_->RemoveLines(bb.Line - 1, be.Line - bb.Line + 1);
      }
      NotifyLinesDeleted(bb.Line, be.Line - bb.Line + 1);
      break;
    case smColumn: {
      if (bb.Char > be.Char) SwapValues(bb.Char, be.Char);
      for (int line = bb.Line; line <= be.Line; ++line) {
        const std::string text(lines_->Get(line - 1));
        const int from = CharacterColumn(text, bb.Char);
        const int to = std::min(CharacterColumn(text, be.Char), int(text.size()) + 1);
        // A row the block does not reach keeps its bytes, trailing spaces included.
        if (from < to)
          StoreEditedLine(line - 1, std::string_view(text).substr(0, std::size_t(from - 1)), {},
                          std::string_view(text).substr(std::size_t(to - 1)), false);
      }
      break;
    }
  }
  return bb;
}

// Appends a line; when recording, as the stream insertion of a line break and the text at
// the end of the last line, which an undo takes back whole.
void TCustomVelEdit::AddLineRecorded(const std::string& text, bool record) {
  const int count = LineCount();
  const TextPoint end{int(text.size()) + 1, count + 1};
  if (count == 0) {
    AddFirstLine(record);
    if (text.empty()) return;
    lines_->Put(0, text);
    if (record) undoList_->RecordChange(urInsert, {1, 1}, end, {}, smNormal);
    return;
  }
  const TextPoint start{int(lines_->Get(count - 1).size()) + 1, count};
  lines_->Add(text);
  if (record) undoList_->RecordChange(urInsert, start, end, {}, smNormal);
}

void TCustomVelEdit::AddFirstLine(bool record) {
  if (LineCount() != 0) return;
  lines_->Add({});
  if (record) undoList_->RecordChange(urFirstLine, {1, 1}, {1, 1}, {}, smNormal);
}

void TCustomVelEdit::InsertTextAtCaret(TVelSelectionMode mode, std::string_view text,
                                       bool recordPieces, std::string_view breaks) {
  AddFirstLine(recordPieces);
  const std::vector<std::string_view> segments = SplitAtBreaks(text);
  // New lines take the break of the line they go into, unless the history gives back the
  // breaks they had.
  const bool exactBreaks = breaks.size() + 1 == segments.size();
  auto breakAt = [breaks](int i) { return BreakOfLetter(breaks[std::size_t(i)]); };
  const bool trim = options_.Contains(eoTrimTrailingSpaces);
  TextPoint caret = caretPos_;
  const int startLine = caret.Line;
  int added = 0;
  switch (mode) {
    case smNormal: {
      // The caret line where it is stored: text within one line goes in without a copy of it.
      const std::string_view line = caret.Line >= 1 && caret.Line <= LineCount()
                                        ? lines_->Get(caret.Line - 1)
                                        : std::string_view();
      const int column = CharacterColumn(line, caret.Char);
      const std::string_view head = BytesBetween(line, 1, column);
      // Copied: a text of several lines cuts the caret line before the tail goes to its last.
      const std::string tail(segments.size() == 1 ? std::string_view() : BytesFrom(line, column));
      // Spaces up to a caret past the line's end are new text too.
      std::string first(std::size_t(column - 1) - head.size(), ' ');
      first += segments.front();
      // Where the inserted text ends on its last line: the caret goes there.
      std::size_t textEnd = head.size() + first.size();
      if (segments.size() == 1) {
        const std::string_view rest = BytesFrom(line, column);
        StoreEditedLine(caret.Line - 1, head, first, rest, rest.empty());
      } else {
        textEnd = segments.back().size();
        // The tail goes to the last line; here the head ends the line as it did when the
        // caret stood at its end.
        StoreEditedLine(caret.Line - 1, head, first, {}, tail.empty());
        added = int(segments.size()) - 1;
        // All new lines at once, then filled: no record moves once per line. They take the
        // caret line's break, which the last of them, holding its tail, keeps.
        lines_->InsertEmptyLines(caret.Line, added);
        if (exactBreaks)
          for (int i = 0; i < added; ++i) lines_->SetLineBreak(caret.Line - 1 + i, breakAt(i));
        for (std::size_t i = 1; i < segments.size(); ++i) {
          ++caret.Line;
          const bool last = i + 1 == segments.size();
          StoreEditedLine(caret.Line - 1, {}, segments[i], last ? std::string_view(tail) : "",
                          false);
        }
      }
      // Trimming may have taken blanks the text ended with: the caret stays in the line.
      caret.Char = int(std::min(textEnd, lines_->Get(caret.Line - 1).size())) + 1;
      StatusChanged({scCaretColumn});
      break;
    }
    case smLine: {
      caret.Char = 1;
      added = int(segments.size()) - 1;
      // Whole lines go in front of the caret line and take its break.
      const TVelLineBreakStyle lineBreak = lines_->LineBreak(std::min(caret.Line, LineCount()) - 1);
      lines_->InsertEmptyLines(caret.Line - 1, added);
      for (int i = 0; i < added; ++i)
        lines_->SetLineBreak(caret.Line - 1 + i, exactBreaks ? breakAt(i) : lineBreak);
      for (int i = 0; i < added; ++i) {
        StoreEditedLine(caret.Line - 1, {}, segments[std::size_t(i)], {}, false);
        ++caret.Line;
      }
      // The last piece goes in front of the line the caret now stands on.
      const std::string_view piece = segments.back();
      std::string s(piece);
      if (caret.Line <= LineCount()) {
        const std::string rest(lines_->Get(caret.Line - 1));
        StoreEditedLine(caret.Line - 1, {}, piece, rest, false);
      } else {
        lines_->Add(trim ? StripTrailingBlanks(s) : s);
      }
      caret.Char = int(piece.size()) + 1;
      StatusChanged({scCaretColumn});
      break;
    }
    case smColumn: {
      const int x0 = caret.Char;
      int lastWidth = 0;
      for (std::size_t i = 0; i < segments.size(); ++i) {
        const std::string_view segment = segments[i];
        if (!segment.empty()) {
          int at = x0;
          // Rows below the text go on new empty lines, padded like any short line, so that
          // trimming treats them as a replay will; an empty row there still takes a line, so
          // the rows keep their places.
          while (LineCount() < caret.Line) AddLineRecorded({}, recordPieces);
          const std::string s(lines_->Get(caret.Line - 1));
          if (int(s.size()) < x0) {
            // The spaces up to the block's column are a change of their own.
            if (recordPieces && int(s.size()) < x0 - 1)
              undoList_->RecordChange(urPadding, {x0, caret.Line},
                                      {int(s.size()) + 1, caret.Line}, {}, smNormal);
            std::string piece(std::size_t(x0 - 1) - s.size(), ' ');
            piece += segment;
            StoreEditedLine(caret.Line - 1, s, piece, {}, true);
          } else {
            at = CharacterColumn(s, x0);
            const std::string_view view(s);
            StoreEditedLine(caret.Line - 1, view.substr(0, std::size_t(at - 1)), segment,
                            view.substr(std::size_t(at - 1)), at - 1 >= int(s.size()));
          }
          // A row, whatever the editor's mode: as a line range its undo would take the line.
          if (recordPieces)
            undoList_->RecordChange(urPasteInsert, {at, caret.Line},
                                    {at + int(segment.size()), caret.Line}, {}, smColumn);
          lastWidth = int(segment.size());
        }
        if (i + 1 < segments.size()) ++caret.Line;
      }
      caret.Char = x0 + lastWidth;
      break;
    }
  }
  if (added > 0) NotifyLinesInserted(startLine, added);
  PlaceCaret(caret, true);
}

void TCustomVelEdit::ReplaceSelectionPrimitive(TVelSelectionMode pasteMode, std::string_view text,
                                               bool recordPieces, std::string_view breaks) {
  // Our own copy: the text may be a view of a line this replacement changes.
  const std::string insert(text);
  ReplaceSelectionWith(pasteMode, insert, recordPieces, breaks);
}

void TCustomVelEdit::ReplaceSelectionWith(TVelSelectionMode pasteMode, std::string_view insert,
                                          bool recordPieces, std::string_view breaks) {
  LockUpdates();
  try {
    lines_->BeginUpdate();
    try {
      TextPoint bb = SelectionFirst();
      const TextPoint be = SelectionLast();
      // Text replacing a stream of text goes exactly where it began, also where the deletion
      // joined the bytes either side into one character: its record says so.
      const bool exactStart =
          HasSelection() && selectionMode_ == smNormal && pasteMode != smColumn;
      if (HasSelection()) {
        bb = DeleteSelectedText(bb, be);
        // A column block's edge may fall inside a character of this line.
        if (!exactStart && bb.Line >= 1 && bb.Line <= LineCount())
          bb.Char = CharacterColumn(lines_->Get(bb.Line - 1), bb.Char);
        SetCaretPos(bb);
      }
      const bool wasExact = exactColumns_;
      exactColumns_ = wasExact || exactStart;
      try {
        if (!insert.empty()) InsertTextAtCaret(pasteMode, insert, recordPieces, breaks);
      } catch (...) {
        exactColumns_ = wasExact;
        throw;
      }
      exactColumns_ = wasExact;
      if (caretPos_.Line < 1) SetCaretLine(1);
    } catch (...) {
      lines_->EndUpdate();
      throw;
    }
    // The end of the update collapses the selection to the caret.
    lines_->EndUpdate();
  } catch (...) {
    UnlockUpdates();
    throw;
  }
  UnlockUpdates();
}

// Text put in at `start` past its line's end gets spaces before it; they are recorded as a
// change of their own, so that an undo takes them away with the text.
void TCustomVelEdit::RecordPaddingBefore(TextPoint start, TVelSelectionMode insertMode) {
  if (insertMode != smNormal || start.Line < 1 || start.Line > std::max(LineCount(), 1))
    return;
  const int length = LineCount() == 0 ? 0 : int(lines_->Get(start.Line - 1).size());
  if (start.Char - 1 > length)
    undoList_->RecordChange(urPadding, start, {length + 1, start.Line}, {}, smNormal);
}

void TCustomVelEdit::ReplaceSelectionRaw(std::string_view text) {
  if (GetReadOnly()) return;
  ReplaceSelectionPrimitive(selectionMode_, text, true);
}

void TCustomVelEdit::ReplaceSelection(std::string_view text) {
  // Nothing changes while read-only, so nothing may be recorded either.
  if (GetReadOnly()) return;
  ClampSelectionToText();
  undoList_->OpenBlock();
  try {
    if (HasSelection())
      RecordSelected(*undoList_, urDeleteKeepEnd, selectionBegin_, selectionEnd_, selectionMode_);
    // Without a selection the text goes in at the caret, which typing may have moved away
    // from the collapsed selection: the record must start where the text does.
    if (!HasSelection()) {
      // Never inside a character: the text goes in after it, and so must the record.
      TextPoint at = caretPos_;
      if (at.Line >= 1 && at.Line <= LineCount())
        at.Char = CharacterColumn(lines_->Get(at.Line - 1), at.Char);
      selectionBegin_ = selectionEnd_ = at;
    }
    TextPoint start = EarlierPoint(selectionBegin_, selectionEnd_);
    const TextPoint end = LaterPoint(selectionBegin_, selectionEnd_);
    selectionBegin_ = start;
    selectionEnd_ = end;
    // Whole lines take their text from the first column on.
    if (selectionMode_ == smLine) start.Char = 1;
    // Undone last: everything after it stands on this line.
    if (!text.empty()) AddFirstLine(true);
    if (!text.empty()) RecordPaddingBefore(start, selectionMode_);
    ReplaceSelectionRaw(text);
    // Column rows record themselves as the insertion makes them. Other text is one stream
    // from start to the caret: recorded as whole lines, its undo would take the rest of the
    // last line with it.
    if (selectionMode_ != smColumn && !text.empty())
      RecordSelected(*undoList_, urInsert, start, SelectionLast(), smNormal);
  } catch (...) {
    undoList_->CloseBlock();
    throw;
  }
  undoList_->CloseBlock();
}

void TCustomVelEdit::InsertColumnBlock(TextPoint blockStart, TextPoint blockEnd,
                                       std::string_view text, bool recordPieces) {
  PlaceCaretAndSelection(blockStart, blockStart, blockEnd);
  selectionMode_ = smColumn;
  ReplaceSelectionPrimitive(smColumn, text, recordPieces);
  StatusChanged({scSelection});
}

// A plain selection covers nothing beyond a line's end: its ends are taken back to the line
// ends (and out of the middle of characters) before a recorded replacement, so that the records say where the bytes really were
// and an undo puts them back there. A selection that covered nothing leaves the caret at
// its start, where the replacing text goes.
void TCustomVelEdit::ClampSelectionToText() {
  if (!HasSelection()) return;
  // A text of no lines has nothing to select, whatever the ends say.
  if (LineCount() == 0) {
    PlaceCaretAndSelection(caretPos_, caretPos_, caretPos_);
    return;
  }
  // An end inside a character moves past it, as the deletion would take it; a replay puts
  // the selection on whole characters and must find the same ends.
  const bool normal = selectionMode_ == smNormal;
  auto clamp = [this, normal](TextPoint& p) {
    if (p.Line < 1 || p.Line > LineCount()) return;
    const std::string_view line = lines_->Get(p.Line - 1);
    p.Char = CharacterColumn(line, normal ? std::min(p.Char, int(line.size()) + 1) : p.Char);
  };
  clamp(selectionBegin_);
  clamp(selectionEnd_);
  if (!HasSelection()) PlaceCaretAndSelection(selectionBegin_, selectionBegin_, selectionBegin_);
}

void TCustomVelEdit::DeleteSelectionRecorded() {
  if (GetReadOnly()) return;
  ClampSelectionToText();
  if (!HasSelection()) return;
  const TextPoint b = selectionBegin_;
  const TextPoint e = selectionEnd_;
  // The start is always the earlier point; the reason remembers the caret's side.
  if (b.Line < e.Line || (b.Line == e.Line && b.Char < e.Char))
    RecordSelected(*undoList_, urDeleteKeepEnd, b, e, selectionMode_);
  else
    RecordSelected(*undoList_, urDeleteKeepStart, e, b, selectionMode_);
  ReplaceSelectionRaw({});
}

void TCustomVelEdit::NotifyLinesDeleted(int line, int count) {
  if (count <= 0) return;
  for (int i = 0; i < marks_->Count(); ++i) {
    TVelEditMark* mark = marks_->Items(i);
    if (mark->Line() > line + count)
      mark->SetLine(mark->Line() - count);
    else if (mark->Line() > line)
      mark->SetLine(std::max(line, 1));  // its line went away: to the line before, or line 1
  }
}

void TCustomVelEdit::NotifyLinesInserted(int line, int count) {
  if (count <= 0) return;
  for (int i = 0; i < marks_->Count(); ++i) {
    TVelEditMark* mark = marks_->Items(i);
    if (mark->Line() >= line) mark->SetLine(mark->Line() + count);
  }
}

}  // namespace vel
