// Finding, replacing and going to a line: the commands behind the find bar. The matching
// itself is the search engine's; this is where matches become selections and edits.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/CodePage.h"
#include "view/VelEdit.h"

namespace vel {

// ---- The shared search state ----

bool TVelEditSearch::SetText(std::string_view text, const TSearchOptions& options) {
  text_ = text;
  return pattern_.Compile(text_, options, ActiveCodePage());
}

void TVelEditSearch::SetReplacement(std::string_view text) {
  replacement_.clear();
  for (char c : text)
    if (c != '\r' && c != '\n') replacement_ += c;
}

// ---- Commands ----

void TCustomVelEdit::RunSearchCommand(TVelEditorCommand command, void* data) {
  LockUpdates();
  try {
    switch (command) {
      case ecFindNext: FindNext(true); break;
      case ecFindPrevious: FindNext(false); break;
      case ecReplaceNext: ReplaceNext(); break;
      case ecReplaceAll: ReplaceAll(); break;
      case ecGotoLine:
        if (data) GoToLine(*static_cast<const DisplayPoint*>(data));
        break;
      default: break;  // showing the find bar is the window's part
    }
  } catch (...) {
    UnlockUpdates();
    throw;
  }
  UnlockUpdates();
}

namespace {

// Where a match ends, as a text point.
TextPoint MatchEnd(const TTextMatch& m) {
  return {int(m.Bytes.Start + m.Bytes.Length) + 1, m.Line + 1};
}

TextPoint MatchStart(const TTextMatch& m) { return {int(m.Bytes.Start) + 1, m.Line + 1}; }

}  // namespace

TSearchOutcome TCustomVelEdit::FindFrom(TextPoint from, bool forward) {
  TVelEditSearch& search = *search_;
  if (!search.Pattern().Valid()) return search.Outcome = soBadPattern;
  if (search.Pattern().Empty() || LineCount() == 0) return search.Outcome = soNotFound;
  const int line = std::clamp(from.Line, 1, LineCount()) - 1;
  const std::size_t column = std::size_t(std::max(from.Char, 1) - 1);
  const std::optional<TFindResult> found =
      FindInText(search.Pattern(), *lines_, line, column, forward);
  if (!found) return search.Outcome = soNotFound;
  SelectMatch(found->Match);
  return search.Outcome = found->Wrapped ? soWrapped : soFound;
}

TSearchOutcome TCustomVelEdit::FindNext(bool forward) {
  const TextPoint first = SelectionFirst();
  const TextPoint last = SelectionLast();
  const bool selected = HasSelection() && selectionMode_ == smNormal;
  TextPoint from = caretPos_;
  if (selected) from = forward ? last : first;
  const TSearchOutcome outcome = FindFrom(from, forward);
  // An empty match where the caret already is would be found again and again: step past it.
  if (forward && (outcome == soFound || outcome == soWrapped) && !selected &&
      caretPos_ == from && SelectionFirst() == SelectionLast() && from.Line <= LineCount()) {
    const std::string_view text = lines_->Get(from.Line - 1);
    if (std::size_t(from.Char - 1) < text.size())
      return FindFrom({from.Char + ActiveCodePage().CharLength(text, std::size_t(from.Char - 1)),
                       from.Line},
                      true);
    if (from.Line < LineCount()) return FindFrom({1, from.Line + 1}, true);
  }
  return outcome;
}

TSearchOutcome TCustomVelEdit::ReplaceNext() {
  TVelEditSearch& search = *search_;
  if (GetReadOnly()) return search.Outcome = soReadOnly;
  if (!search.Usable()) return FindNext(true);
  // The selection is replaced only when it is exactly a match where it stands.
  const TextPoint first = SelectionFirst();
  const TextPoint last = SelectionLast();
  if (selectionMode_ == smNormal && first.Line == last.Line && first.Line <= LineCount()) {
    const std::string_view text = lines_->Get(first.Line - 1);
    const std::size_t start = std::size_t(first.Char - 1);
    const std::optional<TLineMatch> m = search.Pattern().FindForward(text, start);
    if (m && m->Start == start && int(m->Start + m->Length) == last.Char - 1 &&
        (m->Length > 0 || caretPos_ == first)) {
      const std::string replacement = search.Pattern().Expand(text, *m, search.Replacement());
      undoList_->MarkGroupBoundary();
      ReplaceSelection(replacement);
      undoList_->MarkGroupBoundary();
      const TextPoint after{first.Char + int(replacement.size()), first.Line};
      PlaceCaretAndSelection(after, after, after);
      // An empty match leaves nothing to step over: the next search starts a character on.
      if (m->Length == 0 && after.Char - 1 < int(lines_->Get(after.Line - 1).size())) {
        const std::string_view line = lines_->Get(after.Line - 1);
        return FindFrom({after.Char + ActiveCodePage().CharLength(line, std::size_t(after.Char - 1)),
                         after.Line},
                        true);
      }
      return FindFrom(after, true);
    }
  }
  return FindNext(true);
}

std::size_t TCustomVelEdit::ReplaceAll() {
  TVelEditSearch& search = *search_;
  search.Replaced = 0;
  if (GetReadOnly()) {
    search.Outcome = soReadOnly;
    return 0;
  }
  if (!search.Usable()) {
    search.Outcome = search.Pattern().Valid() ? soNotFound : soBadPattern;
    return 0;
  }
  const TSearchPattern& pattern = search.Pattern();
  const bool expand = pattern.Options().RegularExpression;
  int firstLine = 1;
  int lastLine = LineCount();
  TextPoint rangeStart{1, 1};
  TextPoint rangeEnd{0, 0};
  if (search.HasRange()) {
    rangeStart = search.RangeStart;
    rangeEnd = search.RangeEnd;
    firstLine = std::max(rangeStart.Line, 1);
    lastLine = std::min(rangeEnd.Line, LineCount());
  }
  // The new text of every line that changes, worked out before anything changes.
  std::vector<std::pair<int, std::string>> changed;
  std::size_t count = 0;
  const TCodePage& codePage = ActiveCodePage();
  for (int line = firstLine; line <= lastLine; ++line) {
    const std::string_view text = lines_->Get(line - 1);
    std::size_t from = line == rangeStart.Line ? std::size_t(std::max(rangeStart.Char, 1) - 1) : 0;
    const std::size_t limit = search.HasRange() && line == rangeEnd.Line
                                  ? std::min(text.size(), std::size_t(std::max(rangeEnd.Char, 1) - 1))
                                  : text.size();
    std::string out;
    std::size_t copied = 0;
    std::size_t here = 0;
    while (from <= text.size()) {
      const std::optional<TLineMatch> m = pattern.FindForward(text, from);
      if (!m || m->Start + m->Length > limit) break;
      if (out.empty()) out.reserve(text.size());
      out.append(text.substr(copied, m->Start - copied));
      if (expand)
        out += pattern.Expand(text, *m, search.Replacement());
      else
        out += search.Replacement();
      ++here;
      copied = m->Start + m->Length;
      from = copied;
      if (m->Length == 0) {
        // An empty match: the character after it stays, and the search goes on behind it.
        if (from >= text.size()) break;
        const std::size_t step = std::size_t(std::max(codePage.CharLength(text, from), 1));
        out.append(text.substr(from, step));
        copied = from += step;
      }
    }
    if (here == 0) continue;
    out.append(text.substr(std::min(copied, text.size())));
    count += here;
    if (out != text) changed.emplace_back(line, std::move(out));
  }
  search.Replaced = count;
  search.Outcome = count > 0 ? soReplaced : soNotFound;
  if (changed.empty()) return count;

  const int first = changed.front().first;
  const int last = changed.back().first;
  std::string before;
  for (int line = first; line <= last; ++line) {
    if (line > first) before += "\r\n";
    before += lines_->Get(line - 1);
  }
  LockUpdates();
  try {
    lines_->BeginUpdate();
    try {
      for (const auto& [line, text] : changed) lines_->Put(line - 1, text);
    } catch (...) {
      lines_->EndUpdate();
      throw;
    }
    lines_->EndUpdate();
    undoList_->MarkGroupBoundary();
    undoList_->RecordChange(urReplaceLines, {1, first}, {1, last}, before, smNormal);
    undoList_->MarkGroupBoundary();
    const TextPoint caret = caretPos_;
    PlaceCaretAndSelection(caret, caret, caret);
  } catch (...) {
    UnlockUpdates();
    throw;
  }
  UnlockUpdates();
  return count;
}

void TCustomVelEdit::SwapReplacedLines(const TVelEditUndoItem& record, TVelEditUndoList& to) {
  const int first = record.StartPos.Line;
  const int last = std::min(record.EndPos.Line, LineCount());
  std::string current;
  for (int line = first; line <= last; ++line) {
    if (line > first) current += "\r\n";
    current += lines_->Get(line - 1);
  }
  lines_->BeginUpdate();
  try {
    std::string_view rest = record.Text;
    for (int line = first; line <= last; ++line) {
      const std::size_t end = rest.find("\r\n");
      const std::string_view text = rest.substr(0, end);
      if (text != lines_->Get(line - 1)) lines_->Put(line - 1, text);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    }
  } catch (...) {
    lines_->EndUpdate();
    throw;
  }
  lines_->EndUpdate();
  to.RecordChange(urReplaceLines, record.StartPos, record.EndPos, current, smNormal);
  PlaceCaretAndSelection(record.StartPos, record.StartPos, record.StartPos);
  EnsureCaretVisible();
}

void TCustomVelEdit::GoToLine(DisplayPoint target) {
  const int line = std::clamp(target.Row, 1, std::max(LineCount(), 1));
  TextPoint p = DisplayToText({std::max(target.Column, 1), line});
  const int end = LineCount() == 0 ? 1 : int(lines_->Get(line - 1).size()) + 1;
  p = {std::min(p.Char, end), line};
  LockUpdates();
  try {
    BringLineIntoView(line);
    PlaceCaretAndSelection(p, p, p);
  } catch (...) {
    UnlockUpdates();
    throw;
  }
  UnlockUpdates();
}

// ---- Selecting a match ----

void TCustomVelEdit::BringLineIntoView(int line) {
  if (line < topLine_ || line >= topLine_ + visibleLineCount_)
    SetTopLine(line - visibleLineCount_ / 2);
}

void TCustomVelEdit::SelectMatch(const TTextMatch& match) {
  const TextPoint start = MatchStart(match);
  const TextPoint end = MatchEnd(match);
  LockUpdates();
  try {
    SetSelectionMode(smNormal);
    BringLineIntoView(end.Line);
    // The start first, so a long match shows from its beginning where it can.
    PlaceCaret(start, true);
    PlaceCaretAndSelection(end, start, end);
  } catch (...) {
    UnlockUpdates();
    throw;
  }
  UnlockUpdates();
}

}  // namespace vel
