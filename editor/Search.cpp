// Finding, replacing and going to a line: the commands behind the find bar. The matching
// itself is the search engine's; this is where matches become selections and edits.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/LineReplacement.h"
#include "text/CodePage.h"
#include "view/VelEdit.h"

namespace vel {

// ---- The shared search state ----

bool TVelEditSearch::SetText(std::string_view text, const TSearchOptions& options) {
  // The prepared replacement is built by the pattern, so it is made again after every Compile,
  // even one that fails. Only the result of Compile is returned; a bad replacement shows up later
  // through PreparedReplacement().Valid().
  text_ = text;
  const bool compiled = pattern_.Compile(text_, options, ActiveCodePage());
  prepared_ = pattern_.PrepareReplacement(replacement_);
  return compiled;
}

// Line breaks are dropped, so "a\r\nb" becomes "ab". ReplaceNext counts on this when it works out
// the caret behind the new text on the same line.
void TVelEditSearch::SetReplacement(std::string_view text) {
  replacement_.clear();
  for (char c : text)
    if (c != '\r' && c != '\n') replacement_ += c;
  prepared_ = pattern_.PrepareReplacement(replacement_);
}

std::optional<TTextRange> TVelEditSearch::Range() const {
  if (!HasRange()) return std::nullopt;
  return TTextRange{RangeStart.Line - 1, std::size_t(std::max(RangeStart.Char, 1) - 1),
                    RangeEnd.Line - 1, std::size_t(std::max(RangeEnd.Char, 1) - 1)};
}

std::optional<TLineMatch> TVelEditSearch::FindInLine(int line, std::string_view text,
                                                     std::size_t from, bool* gaveUp) const {
  const std::optional<TTextRange> range = Range();
  if (range && !range->HoldsLine(line - 1)) {
    // No search runs for a line outside the range, so the flag is cleared by hand: the pattern's
    // own GaveUp() would still speak of an earlier search.
    if (gaveUp) *gaveUp = false;
    return std::nullopt;
  }
  const std::optional<TLineMatch> m =
      range ? pattern_.FindForward(text, from, range->Window(line - 1))
            : pattern_.FindForward(text, from);
  if (gaveUp) *gaveUp = pattern_.GaveUp();
  return m;
}

void TVelEditSearch::NoteGaveUp(int line) {
  // The list stops growing at kGaveUpLinesKept while the count goes on, so GaveUpCount can be
  // larger than GaveUpLines.size().
  if (GaveUpLines.size() < kGaveUpLinesKept) GaveUpLines.push_back(line);
  ++GaveUpCount;
}

void TVelEditSearch::ClearGaveUp() {
  GaveUpLines.clear();
  GaveUpCount = 0;
}

TSearchOutcome TVelEditSearch::GaveUpOn(int line) {
  // Clearing first leaves this line as the only one noted, whatever an earlier replace-all
  // collected.
  ClearGaveUp();
  NoteGaveUp(line);
  return Outcome = soGaveUp;
}

// ---- Commands ----

void TCustomVelEdit::RunSearchCommand(TVelEditorCommand command, void* data) {
  // The commands called here lock updates again themselves, so locks nest, and each needs its own
  // unlock on both the normal and the throwing path.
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
  // The check for an empty text must come before the clamp below, since std::clamp needs an upper
  // bound no lower than the 1 it starts from.
  if (search.Pattern().Empty() || LineCount() == 0) return search.Outcome = soNotFound;
  const int line = std::clamp(from.Line, 1, LineCount()) - 1;
  const std::size_t column = std::size_t(std::max(from.Char, 1) - 1);
  const std::optional<TTextRange> range = search.Range();
  const std::optional<TFindResult> found =
      FindInText(search.Pattern(), *lines_, line, column, forward, true, range ? &*range : nullptr);
  if (!found) return search.Outcome = soNotFound;
  // When the engine gives up, the selection and caret stay where they were; only the line is
  // noted.
  if (found->GaveUp) return search.GaveUpOn(found->Match.Line + 1);
  SelectMatch(found->Match);
  return search.Outcome = found->Wrapped ? soWrapped : soFound;
}

TSearchOutcome TCustomVelEdit::FindNext(bool forward) {
  // The selection is read before FindFrom, which replaces it. A search goes on from the far end of
  // a normal selection, or from its start when going back; in other selection modes it starts at
  // the caret.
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
    // The step is a whole character of the active code page, so the search never restarts inside a
    // multi-byte one. With the caret at char 3 of "abcd" it restarts at char 4; at char 5, the
    // line's end, it goes to the next line's start. At the end of the last line the first outcome
    // stands.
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
  // Without a usable pattern FindNext does the work of setting the outcome.
  if (!search.Usable()) return FindNext(true);
  if (!search.PreparedReplacement().Valid()) return search.Outcome = soBadReplacement;
  // The selection is replaced only when it is exactly a match where it stands.
  const TextPoint first = SelectionFirst();
  const TextPoint last = SelectionLast();
  if (selectionMode_ == smNormal && first.Line == last.Line && first.Line <= LineCount()) {
    const std::string_view text = lines_->Get(first.Line - 1);
    const std::size_t start = std::size_t(first.Char - 1);
    bool stopped = false;
    // The whole line is searched from the selection's start, not the selected text alone, so the
    // pattern is tried in its real surroundings. A selection from char 3 to 6 passes when the
    // match has Start 2 and Length 3, as 2 + 3 equals 6 - 1.
    const std::optional<TLineMatch> m = search.FindInLine(first.Line, text, start, &stopped);
    if (stopped) return search.GaveUpOn(first.Line);
    if (m && m->Start == start && int(m->Start + m->Length) == last.Char - 1 &&
        (m->Length > 0 || caretPos_ == first)) {
      // The expansion is made before the edit, while the line still holds the text the match
      // refers to. Giving up here leaves the text untouched.
      std::string replacement;
      search.Pattern().Expand(text, *m, search.PreparedReplacement(), replacement);
      if (search.Pattern().GaveUp()) return search.GaveUpOn(first.Line);
      // A boundary on each side keeps this replacement a separate undo step.
      undoList_->MarkGroupBoundary();
      ReplaceSelection(replacement);
      undoList_->MarkGroupBoundary();
      // The range's end moves with the text after a replacement on its line.
      if (search.HasRange() && first.Line == search.RangeEnd.Line &&
          first.Char <= search.RangeEnd.Char)
        search.RangeEnd.Char += int(replacement.size()) - int(m->Length);
      const TextPoint after{first.Char + int(replacement.size()), first.Line};
      PlaceCaretAndSelection(after, after, after);
      // An empty match leaves nothing to step over: the next search starts a character on.
      if (m->Length == 0 && after.Char - 1 < int(lines_->Get(after.Line - 1).size())) {
        // The line is fetched anew, because the earlier view was of its text before the
        // replacement.
        const std::string_view line = lines_->Get(after.Line - 1);
        return FindFrom({after.Char + ActiveCodePage().CharLength(line, std::size_t(after.Char - 1)),
                         after.Line},
                        true);
      }
      // The search resumes behind the inserted text, so a replacement that itself contains the
      // pattern is not matched straight away.
      return FindFrom(after, true);
    }
  }
  return FindNext(true);
}

std::size_t TCustomVelEdit::ReplaceAll() {
  TVelEditSearch& search = *search_;
  // The results are reset before the early returns, so a refused command reports no replacements
  // and no lines given up on.
  search.Replaced = 0;
  search.ClearGaveUp();
  if (GetReadOnly()) {
    search.Outcome = soReadOnly;
    return 0;
  }
  if (!search.Usable()) {
    search.Outcome = search.Pattern().Valid() ? soNotFound : soBadPattern;
    return 0;
  }
  if (!search.PreparedReplacement().Valid()) {
    search.Outcome = soBadReplacement;
    return 0;
  }
  // This is a copy: RangeEnd may move during the loop below while the windows still come from the
  // original range.
  const std::optional<TTextRange> range = search.Range();
  const int firstLine = range ? std::max(range->FirstLine + 1, 1) : 1;
  const int lastLine = range ? std::min(range->LastLine + 1, LineCount()) : LineCount();
  // One pass: each changed line's old text goes to the record as the new one goes in. Room
  // for the whole range is only address space until it is written: it spares the copies of
  // a growing string of many megabytes.
  std::size_t rangeBytes = 0;
  for (int line = firstLine; line <= lastLine; ++line)
    rangeBytes += lines_->Get(line - 1).size() + 2;
  std::string out;
  std::size_t count = 0;
  LockUpdates();
  try {
    TLineReplacement replacement(*lines_, *undoList_, rangeBytes);
    for (int line = firstLine; line <= lastLine; ++line) {
      const std::string_view text = lines_->Get(line - 1);
      const TLineWindow window = range ? range->Window(line - 1) : TLineWindow{};
      const std::size_t here =
          search.Pattern().ReplaceInLine(text, window, search.PreparedReplacement(), out);
      // A line the expression is too complex for stays as it was, and is told of.
      if (search.Pattern().GaveUp()) search.NoteGaveUp(line);
      if (here == 0) continue;
      // Matches count even if the new text equals the old, as when "a" replaces "a", but such a
      // line is neither written nor recorded.
      count += here;
      if (out == text) continue;
      // The range's end moves with the text before it on its line.
      if (range && line == range->LastLine + 1)
        search.RangeEnd.Char += int(out.size()) - int(text.size());
      replacement.Put(line, out);
    }
    replacement.Finish();
    // The caret keeps its position and the selection collapses onto it, since its old ends may no
    // longer fit the changed lines.
    const TextPoint caret = caretPos_;
    PlaceCaretAndSelection(caret, caret, caret);
  } catch (...) {
    UnlockUpdates();
    throw;
  }
  UnlockUpdates();
  search.Replaced = count;
  // Giving up on any line outranks success in the outcome; Replaced still tells how many matches
  // were changed elsewhere.
  search.Outcome = search.GaveUpCount > 0 ? soGaveUp : count > 0 ? soReplaced : soNotFound;
  return count;
}

void TCustomVelEdit::SwapReplacedLines(const TVelEditUndoItem& record, TVelEditUndoList& to) {
  std::string current;
  std::size_t bytes = 0;
  for (int line : record.ReplacedLines)
    if (line >= 1 && line <= LineCount()) bytes += lines_->Get(line - 1).size() + 2;
  current.reserve(bytes);
  std::vector<int> lines;
  lines.reserve(record.ReplacedLines.size());
  lines_->BeginUpdate();
  try {
    std::string_view rest = record.Text;
    for (int line : record.ReplacedLines) {
      const std::size_t end = rest.find("\r\n");
      const std::string_view text = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
      // The skip comes after the line's text is cut from the record, so the following lines still
      // get their own.
      if (line < 1 || line > LineCount()) continue;
      // The test is on the line list, not on the saved text: that is still empty after a first
      // line that was blank, and its separator would be lost.
      if (!lines.empty()) current += "\r\n";
      // The old text must be saved before Put overwrites it.
      current += lines_->Get(line - 1);
      lines.push_back(line);
      lines_->Put(line - 1, text);
    }
  } catch (...) {
    lines_->EndUpdate();
    // After a failure the lines swapped so far are still recorded, so that they can be swapped
    // back.
    to.RecordReplacedLines(std::move(current), std::move(lines));
    throw;
  }
  lines_->EndUpdate();
  to.RecordReplacedLines(std::move(current), std::move(lines));
  PlaceCaretAndSelection(record.StartPos, record.StartPos, record.StartPos);
  EnsureCaretVisible();
}

void TCustomVelEdit::GoToLine(DisplayPoint target) {
  const int line = std::clamp(target.Row, 1, std::max(LineCount(), 1));
  TextPoint p = DisplayToText({std::max(target.Column, 1), line});
  const int end = LineCount() == 0 ? 1 : int(lines_->Get(line - 1).size()) + 1;
  // A column past the line's end is brought back to just behind its last byte.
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
    // A match is a run of text within a line, so a column or line mode left from before must go
    // before the ends are set.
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
