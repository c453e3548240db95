#include "app/StatusLine.h"

#include <algorithm>
#include <cstdlib>

#include "text/CodePage.h"
#include "text/VelEditMiscProcs.h"
#include "text/VelEditTextBuffer.h"
#include "view/VelEdit.h"

namespace vel {

namespace {

bool Before(TextPoint a, TextPoint b) {
  return a.Line < b.Line || (a.Line == b.Line && a.Char < b.Char);
}

// A point on the text: on a line that exists, no further than just after its end, and never
// inside a character (the selection takes whole characters, as edits do).
TextPoint OnText(const TVelEditStringList& lines, TextPoint p) {
  if (lines.Count() == 0) return {1, 1};
  p.Line = std::clamp(p.Line, 1, lines.Count());
  const std::string_view text = lines.Get(p.Line - 1);
  p.Char = ColumnOnCharacter(text, std::clamp(p.Char, 1, int(text.size()) + 1));
  return p;
}

// The start of a line; past the last line, the end of the text.
TextPoint LineStart(const TVelEditStringList& lines, int line) {
  if (line > lines.Count()) return OnText(lines, {INT32_MAX, lines.Count()});
  return {1, line};
}

std::int64_t CountCharacters(std::string_view bytes) {
  const TCodePage& codePage = ActiveCodePage();
  if (!codePage.IsMultiByte()) return std::int64_t(bytes.size());
  std::int64_t count = 0;
  for (std::size_t i = 0; i < bytes.size(); ++count)
    i += static_cast<unsigned char>(bytes[i]) < 0x80 ? 1 : std::size_t(codePage.CharLength(bytes, i));
  return count;
}

}  // namespace

void TSelectionCounter::Add(TextPoint from, TextPoint to) {
  if (from == to) return;
  if (Before(from, to))
    pending_.push_back({from, to, 1});
  else
    pending_.push_back({to, from, -1});
}

void TSelectionCounter::Follow(const TCustomVelEdit& editor) {
  const TVelEditStringList& lines = editor.Lines();
  TVelSelectionMode mode = editor.SelectionMode();
  TextPoint anchor = OnText(lines, editor.SelectionBegin());
  TextPoint end = OnText(lines, editor.SelectionEnd());
  if (mode == smColumn || !editor.HasSelection()) {
    end = anchor;
  } else if (mode == smLine) {
    // Whole lines, breaks included: the span runs from the start of the first line to the
    // start of the line after the last.
    if (Before(end, anchor) || end == anchor) {
      anchor = LineStart(lines, anchor.Line + 1);
      end = LineStart(lines, end.Line);
    } else {
      anchor = LineStart(lines, anchor.Line);
      end = LineStart(lines, end.Line + 1);
    }
  }
  const bool same = following_ && version_ == editor.TextVersion() && mode_ == mode;
  if (same && anchor == anchor_) {
    Add(end_, end);
  } else if (same && end == end_) {
    // The other end moved: what it leaves or takes counts the other way round.
    Add(anchor, anchor_);
  } else {
    pending_.clear();
    signedCount_ = 0;
    Add(anchor, end);
  }
  following_ = true;
  version_ = editor.TextVersion();
  mode_ = mode;
  anchor_ = anchor;
  end_ = end;
}

bool TSelectionCounter::CountSome(const TCustomVelEdit& editor, std::size_t budget) {
  // The text changed under a count in progress: what is left to count no longer fits it.
  if (following_ && version_ != editor.TextVersion()) {
    following_ = false;
    Follow(editor);
  }
  const TVelEditStringList& lines = editor.Lines();
  std::size_t spent = 0;
  while (!pending_.empty()) {
    TRange& range = pending_.front();
    std::int64_t count = 0;
    while (Before(range.From, range.To) && spent < budget) {
      const int line = range.From.Line;
      const std::string_view text = lines.Get(line - 1);
      const std::size_t from = std::min(std::size_t(range.From.Char - 1), text.size());
      const bool last = line == range.To.Line;
      const std::size_t to =
          last ? std::clamp(std::size_t(range.To.Char - 1), from, text.size()) : text.size();
      count += CountCharacters(text.substr(from, to - from)) + (last ? 0 : 1);
      spent += to - from + 16;  // a line's own cost, so that empty lines count too
      range.From = last ? range.To : TextPoint{1, line + 1};
    }
    signedCount_ += range.Sign * count;
    if (Before(range.From, range.To)) return false;
    pending_.erase(pending_.begin());
  }
  return true;
}

bool TSelectionCounter::LittleLeft() const {
  constexpr int kFewLines = 256;
  int lines = 0;
  for (const TRange& range : pending_) lines += range.To.Line - range.From.Line;
  return lines <= kFewLines;
}

std::string LineBreaksName(int crLf, int lf, int cr) {
  const int kinds = (crLf > 0) + (lf > 0) + (cr > 0);
  if (kinds > 1) return "Mixed";
  if (crLf > 0) return "CRLF";
  if (cr > 0) return "CR";
  return "LF";
}

void TStatusLine::Update(const TCustomVelEdit& editor) {
  const TextPoint caret = editor.CaretPos();
  const DisplayPoint shown = editor.TextToDisplay(caret);
  texts_.Position = "Ln " + std::to_string(caret.Line) + ", Col " + std::to_string(shown.Column);
  texts_.InsertMode = editor.InsertMode() ? "INS" : "OVR";
  switch (editor.SelectionMode()) {
    case smNormal: texts_.SelectionMode.clear(); break;
    case smLine: texts_.SelectionMode = "LINE"; break;
    case smColumn: texts_.SelectionMode = "COLUMN"; break;
  }
  const TVelEditStringList& lines = editor.Lines();
  if (lines.Count() == 0) {
    const TVelLineBreakStyle style = lines.LineBreakStyle();
    texts_.LineBreaks = LineBreaksName(style == lbsCrLf, style == lbsLf, style == lbsCr);
  } else {
    texts_.LineBreaks = LineBreaksName(lines.LineBreakCount(lbsCrLf), lines.LineBreakCount(lbsLf),
                                       lines.LineBreakCount(lbsCr));
  }
  texts_.CodePage = ActiveCodePage().Name();
  counter_.Follow(editor);
  if (counter_.LittleLeft()) counter_.CountSome(editor, kKeyBudget);
  DescribeSelection(editor);
}

bool TStatusLine::CountSome(const TCustomVelEdit& editor) {
  if (counter_.Complete()) return true;
  const bool done = counter_.CountSome(editor, kBudget);
  DescribeSelection(editor);
  return done;
}

void TStatusLine::DescribeSelection(const TCustomVelEdit& editor) {
  texts_.Selection.clear();
  const TextPoint first = editor.SelectionFirst();
  const TextPoint last = editor.SelectionLast();
  // A column block of no width is no selection to the editor, but it is what the user has
  // drawn down the rows so far.
  if (editor.SelectionMode() == smColumn && first != last && editor.Lines().Count() > 0) {
    const int width = std::abs(editor.TextToDisplay(editor.SelectionEnd()).Column -
                               editor.TextToDisplay(editor.SelectionBegin()).Column);
    texts_.Selection = std::to_string(width) + "\u00D7" +
                       std::to_string(last.Line - first.Line + 1) + " block";
    return;
  }
  if (!editor.HasSelection() || editor.SelectionMode() == smColumn) return;
  // A selection that ends at the start of a line does not take that line.
  int lineCount = last.Line - first.Line + 1;
  if (editor.SelectionMode() == smNormal && last.Char <= 1 && lineCount > 1) --lineCount;
  std::string characters = "\u2026 characters";
  if (counter_.Complete()) {
    const std::int64_t n = counter_.Characters();
    characters = std::to_string(n) + (n == 1 ? " character" : " characters");
  }
  // Appended piece by piece: GCC 12 warns falsely of a literal assigned and then added to.
  std::string& text = texts_.Selection;
  text.assign(1, '(');
  if (lineCount > 1) text.append(std::to_string(lineCount)).append(" lines, ");
  text.append(characters).append(")");
}

}  // namespace vel
