// The text area's painter. Columns here are display cells of the line's expanded text; in the
// single-byte and double-byte code pages a cell is a byte, in UTF-8 a character takes one or two.
#include "view/TextAreaPainter.h"

#include <algorithm>

#include "highlight/VelEditHighlighter.h"
#include "text/CodePage.h"
#include "platform/Strings.h"
#include "text/VelEditTextBuffer.h"
#include "view/CaretMarks.h"
#include "view/VelEdit.h"
#include "view/VelTextDrawer.h"

namespace vel {

namespace {

// Opaque fills the whole rectangle with the background and clipped cuts the glyphs at its edges,
// so one call both paints and erases, and text may start left of the rectangle without spilling
// over its neighbour.
constexpr unsigned kTextOptions = ETO_OPAQUE | ETO_CLIPPED;

// The current line's background: the editor's, a few per cent toward the text colour, so that
// it shows on any scheme without hiding the selection or the tokens' colours.
TColor CurrentLineColor(TColor background, TColor text) {
  const TColorRef b = ColorToRGB(background);
  const TColorRef t = ColorToRGB(text);
  constexpr int kPercent = 7;
  // Integer steps toward the text's channel: from 255 to 0 gives 255 - 1785 / 100 = 238. Channels
  // less than 15 apart stay as they are, since 14 * 7 / 100 is 0.
  auto mix = [](int from, int to) { return from + (to - from) * kPercent / 100; };
  return TColor(RGB(mix(GetRValue(b), GetRValue(t)), mix(GetGValue(b), GetGValue(t)),
                    mix(GetBValue(b), GetBValue(t))));
}

// A bracket without a partner: a red that reads on light and dark backgrounds.
constexpr TColorRef kUnmatchedColor = RGB(0xE0, 0x40, 0x40);

// True for empty text as well.
bool SpacesOnly(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char ch) { return ch == ' '; });
}

}  // namespace

// The view points at a literal, so it outlives the call. A mark fills one cell but is two bytes
// long in UTF-8, so callers must not take its size for its width.
std::string_view SpecialMarkText(TSpecialMark mark) {
  // The canvas decodes text in the active code page: under UTF-8 the Windows-1252 codes
  // would be broken sequences, so the same characters go as UTF-8.
  const bool utf8 = ActiveCodePage().GetKind() == TCodePage::Kind::Utf8;
  switch (mark) {
    case TSpecialMark::Space:
      return utf8 ? "\xC2\xB7" : "\xB7";
    case TSpecialMark::Tab:
      return utf8 ? "\xC2\xBB" : "\xBB";
    case TSpecialMark::LineEnd:
      return utf8 ? "\xC2\xB6" : "\xB6";
  }
  return {};
}

int TextCellCount(std::string_view text) { return ActiveCodePage().TextCells(text); }

// ---- TTokenAccumulator ----

void TTokenAccumulator::Reset(int capacity) {
  text_.clear();
  cells_ = 0;
  columnsBefore_ = 0;
  capacity_ = std::max(capacity, 0);
  text_.reserve(static_cast<std::size_t>(capacity_));
}

// The columns before, the colours and the style stay stale until Start sets them. FlushTokens does
// read the columns of an empty accumulator, but uses what it works out from them just when there
// is text.
void TTokenAccumulator::Clear() {
  text_.clear();
  cells_ = 0;
}

void TTokenAccumulator::Reserve(int needed) {
  if (needed <= capacity_) return;
  // The 32 spare bytes keep a run of short appended tokens from growing the buffer each time: with
  // a capacity of 128, a need of 130 makes it 162.
  capacity_ = needed + 32;
  text_.reserve(static_cast<std::size_t>(capacity_));
}

// The text is copied, so the token's view may go stale once this returns.
void TTokenAccumulator::Start(std::string_view text, int cells, int columnsBefore, TColor fg,
                              TColor bg, TFontStyles style) {
  Reserve(static_cast<int>(text.size()));
  text_.assign(text);
  cells_ = cells;
  columnsBefore_ = columnsBefore;
  fg_ = fg;
  bg_ = bg;
  style_ = style;
}

// The place, colours and style remain those of the first token, so the caller decides beforehand
// whether the new text fits them. Growth can move the buffer, which ends the life of views taken
// from it earlier.
void TTokenAccumulator::Append(std::string_view text, int cells) {
  Reserve(Length() + static_cast<int>(text.size()));
  text_.append(text);
  cells_ += cells;
}

// ---- TTextAreaPainter ----

TTextAreaPainter::TTextAreaPainter(TCustomVelEdit& editor, ICanvas& canvas,
                                   TLineColorsProc lineColors)
    : editor_(editor),
      canvas_(canvas),
      drawer_(editor.TextDrawer()),
      codePage_(ActiveCodePage()),
      lineColors_(std::move(lineColors)),
      cellsAreBytes_(codePage_.GetKind() != TCodePage::Kind::Utf8),
      charWidth_(editor.CharWidth()),
      lineHeight_(editor.LineHeight()),
      textOffset_(editor.TextOffset()),
      gutterWidth_(editor.GutterWidth()),
      tabWidth_(std::max(1, editor.TabWidth())),
      showSpecialChars_(editor.Options().Contains(eoShowSpecialChars)),
      specialLineDefaultFg_(editor.Options().Contains(eoSpecialLineDefaultFg)),
      editorBackground_(editor.EditorBackground()),
      currentLineBackground_(CurrentLineColor(editorBackground_, editor.Font().Color())),
      fontColor_(editor.Font().Color()),
      fontStyle_(editor.Font().Style()) {}

// The left pixel of a column counted from 1. With cells 8 wide and an offset of 30, column 1 is at
// 30 and column 5 at 62.
int TTextAreaPainter::ColumnX(int column) const { return (column - 1) * charWidth_ + textOffset_; }

void TTextAreaPainter::SetColors(TColor fg, TColor bg) {
  drawer_.SelectBackground(bg);
  drawer_.SelectForeground(fg);
}

// With no characters to draw, the opaque option just fills the rectangle in the drawer's current
// background, so the colours must be chosen first.
void TTextAreaPainter::FillRect(const TRect& rect) {
  drawer_.DrawTextCells(rect.Left, rect.Top, ETO_OPAQUE, &rect, "", 0);
}

// Moves the left edge of the token rectangle along, so calls with growing x tile the rest of a
// line without overlap, and a call for a stretch already painted does nothing.
void TTextAreaPainter::FillTo(int x, TColor fg, TColor bg) {
  if (tokenRect_.Left >= x) return;
  SetColors(fg, bg);
  FillRect({tokenRect_.Left, tokenRect_.Top, x, tokenRect_.Bottom});
  tokenRect_.Left = x;
}

// Outside the line loop the drawer is detached: the canvas fills on its own.
void TTextAreaPainter::FillWithEditorBackground(const TRect& rect) {
  canvas_.SetBkColor(ColorToRGB(editorBackground_));
  canvas_.ExtTextOut(rect.Left, rect.Top, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

// Draws with whatever pen is selected: Prepare chooses the edge's pen, and the marking methods
// must put it back after using their own.
void TTextAreaPainter::DrawRightEdge(int top, int bottom) {
  canvas_.MoveTo(rightEdgeX_, top);
  canvas_.LineTo(rightEdgeX_, bottom);
}

// Lines and columns count from 1. A last line before the first one is allowed: the line loop is
// skipped and just the area below the text is filled.
void TTextAreaPainter::Paint(TRect r, int firstLine, int lastLine, int firstColumn,
                             int lastColumn) {
  if (r.IsEmpty()) return;
  Prepare(r, firstLine, lastLine, firstColumn, lastColumn);
  if (lastLine_ >= firstLine_) {
    if (TVelCustomHighlighter* highlighter = editor_.Highlighter(); highlighter && highlighter->Enabled())
      editor_.EnsureRangesThrough(lastLine_ - 1);
    // Comes after Prepare, because the summary of the selection needs the range of lines being
    // painted.
    BeginLines();
    try {
      for (int line = firstLine_; line <= lastLine_; ++line) {
        BeginLine(line);
        // Fetched again for each line, after BeginLine has run the colour handler, so no pointer
        // is held across that call.
        TVelCustomHighlighter* highlighter = editor_.Highlighter();
        if (highlighter && highlighter->Enabled())
          PaintHighlightedLine(*highlighter, line);
        else
          PaintPlainLine();
        // Marks go over the finished text: the text is drawn opaque and would wipe them out if it
        // came later.
        MarkMatches(line);
        MarkCaretMarks(line);
        EndLine();
      }
    } catch (...) {
      // The drawer must not stay attached to this canvas when painting is cut short by an
      // exception.
      EndLines();
      throw;
    }
    EndLines();
  }
  // Has to follow EndLines, as it fills through the canvas and not through the drawer.
  PaintBelowText();
}

void TTextAreaPainter::Prepare(TRect r, int firstLine, int lastLine, int firstColumn,
                               int lastColumn) {
  clip_ = r;
  firstLine_ = firstLine;
  lastLine_ = lastLine;
  firstColumn_ = firstColumn;
  lastColumn_ = lastColumn;

  rightEdgeDrawn_ = false;
  if (editor_.RightEdge() > 0) {
    // The boundary after the edge's column: an edge of 80 with cells 8 wide and an offset of 30
    // gives 670, which is also where column 81 starts.
    rightEdgeX_ = editor_.RightEdge() * charWidth_ + textOffset_;
    if (clip_.Left <= rightEdgeX_ && rightEdgeX_ <= clip_.Right) {
      rightEdgeDrawn_ = true;
      canvas_.SetPen(ColorToRGB(editor_.RightEdgeColor()), 1);
    }
  }

  // The two pixels between gutter and text belong to no line, so they are filled here once for the
  // full height. The gutter itself is left alone, and from here on the clip starts at the text.
  const int textLeft = gutterWidth_ + 2;
  if (clip_.Left < textLeft) {
    FillWithEditorBackground(
        {std::max(clip_.Left, gutterWidth_), clip_.Top, textLeft, clip_.Bottom});
    clip_.Left = textLeft;
  }

  nextLineTop_ = (firstLine_ - editor_.TopLine()) * lineHeight_;
  currentLine_ = editor_.CaretMarks().CurrentLine();
  accu_.Reset(std::max(128, editor_.VisibleColumnCount()));
  if (work_.capacity() < static_cast<std::size_t>(accu_.Capacity()))
    work_.reserve(static_cast<std::size_t>(accu_.Capacity()));
}

// Done once per paint: puts the selection's ends in order and turns them into display columns, the
// end column being the first one after the selection. When it returns early selShown_ stays false,
// and BeginLine then treats each line as unselected.
void TTextAreaPainter::SummariseSelection() {
  selShown_ = false;
  IWindowHost* host = editor_.Host();
  // An editor without a host counts as unfocused here.
  if (editor_.HideSelection() && !(host && host->Focused())) return;

  TextPoint b = editor_.SelectionBegin();
  TextPoint e = editor_.SelectionEnd();
  TextPoint first, last;
  if (b.Line < e.Line) {
    first = b;
    last = e;
  } else if (e.Line < b.Line) {
    first = e;
    last = b;
  } else if (b.Char == e.Char) {
    return;
  } else {
    first = {std::min(b.Char, e.Char), b.Line};
    last = {std::max(b.Char, e.Char), b.Line};
  }
  // A selection wholly above or below the painted lines needs no column work.
  if (last.Line < firstLine_ || first.Line > lastLine_) return;

  const bool column = editor_.SelectionMode() == smColumn;
  if (column && last.Char < first.Char) std::swap(first.Char, last.Char);
  selShown_ = true;
  selFirstLine_ = first.Line;
  selLastLine_ = last.Line;
  selStartColumn_ = editor_.TextToDisplay(first).Column;
  selEndColumn_ = editor_.TextToDisplay(last).Column;
  // Tabs on the two end lines can put the display columns the other way round; the block
  // between them is what is selected.
  if (column && selEndColumn_ < selStartColumn_) std::swap(selStartColumn_, selEndColumn_);
}

void TTextAreaPainter::BeginLines() {
  SummariseSelection();
  drawer_.SelectStyle(fontStyle_);
  drawer_.AttachDC(&canvas_);
}

void TTextAreaPainter::EndLines() { drawer_.DetachDC(); }

// Moves a column that falls inside a wide character to the start of the next one. For a character
// on columns 5 and 6, column 6 becomes 7 and column 5 stays. Applied to both ends of a block, this
// leaves out a character cut by the left side and takes in one cut by the right, so no half
// character is painted as selected.
int TTextAreaPainter::PastCharacterStart(int column) const {
  // The first cell of the text at hand is a character start already, and past the line's end there
  // is no character to split.
  if (column <= lineStartCells_ + 1 || column > lineCells_) return column;
  if (cellsAreBytes_)
    return codePage_.ByteType(lineText_, static_cast<std::size_t>(column - lineStartCells_ - 1)) ==
                   TMbcsByteType::mbTrailByte
               ? column + 1
               : column;
  std::size_t i = 0;
  // Walks whole characters, with at holding the column where the current one starts.
  int at = lineStartCells_ + 1;
  while (i < lineText_.size()) {
    int cells = codePage_.CharCells(lineText_, i);
    if (column < at + cells) return at < column ? at + cells : column;
    at += cells;
    i += static_cast<std::size_t>(codePage_.CharLength(lineText_, i));
  }
  return column;
}

// Sets up what the painting methods read for one line: colours, text, selected columns and
// rectangles. It must run before them and once per line, since it also advances the top of the
// next line.
void TTextAreaPainter::BeginLine(int line) {
  // Colours first: the handler runs before the line's text is taken from the store.
  normalFg_ = fontColor_;
  lineBg_ = line == currentLine_ ? currentLineBackground_ : editorBackground_;
  normalBg_ = lineBg_;
  bool special = false;
  TColor fg = normalFg_, bg = normalBg_;
  if (lineColors_) lineColors_(line, special, fg, bg);
  specialLine_ = special;
  // On a special line the selection is shown by swapping the line's own two colours, not with the
  // editor's selection colours.
  if (special) {
    normalFg_ = fg;
    normalBg_ = bg;
    selFg_ = bg;
    selBg_ = fg;
  } else {
    selFg_ = editor_.SelectedColor().Foreground();
    selBg_ = editor_.SelectedColor().Background();
  }

  TVelEditStringList& lines = editor_.Lines();
  const std::string_view raw = lines.Get(line - 1);
  lineStartCells_ = 0;
  scanStart_ = 0;
  windowed_ = false;
  // The line's text comes from one of three places: a window of a very long line, the store
  // itself, or expanded_ when tabs had to be widened. It is a view in each case, so neither the
  // store's line nor expanded_ may change until the line is painted.
  if (TLongLines::IsLong(raw)) {
    TakeWindow(line, raw);
  } else if (lines.KnownWithoutTabs(line - 1)) {
    lineText_ = raw;
  } else {
    expanded_ = lines.ExpandedLine(line - 1);
    // Found to hold no tab: painted from the store, like the lines known so.
    lineText_ = lines.KnownWithoutTabs(line - 1) ? raw : std::string_view(expanded_);
  }
  if (!windowed_) scanText_ = lineText_;
  // Counted from the start of the whole line even for a window, so it is the column of the last
  // cell at hand.
  lineCells_ = lineStartCells_ + (cellsAreBytes_ ? static_cast<int>(lineText_.size())
                                                 : TextCellCount(lineText_));

  // Columns count from 1, so a start of 0 means that nothing on this line is selected.
  // complexLine_ means that an end of the selection falls among the painted columns and the line
  // needs painting in parts.
  lineSelStart_ = lineSelEnd_ = 0;
  complexLine_ = false;
  if (selShown_ && line >= selFirstLine_ && line <= selLastLine_) {
    const TVelSelectionMode mode = editor_.SelectionMode();
    const bool column = mode == smColumn;
    // Starts from the whole painted width, which is right for inner lines of a selection and for
    // line mode; the tests below then pull in the ends. With columns 1 to 80 painted and a
    // selection from 10 to 20 on one line, the range 1 to 81 becomes 10 to 20.
    lineSelStart_ = firstColumn_;
    lineSelEnd_ = lastColumn_ + 1;
    if (column || (mode == smNormal && line == selFirstLine_)) {
      if (selStartColumn_ > lastColumn_) {
        lineSelStart_ = lineSelEnd_ = 0;
      } else if (selStartColumn_ > firstColumn_) {
        lineSelStart_ = selStartColumn_;
        complexLine_ = true;
      }
    }
    // Skipped when the start was already found to be right of the painted columns, so that the end
    // can't bring the selection back.
    if (lineSelStart_ > 0 && (column || (mode == smNormal && line == selLastLine_))) {
      if (selEndColumn_ < firstColumn_) {
        lineSelStart_ = lineSelEnd_ = 0;
        complexLine_ = false;
      } else if (selEndColumn_ < lastColumn_) {
        lineSelEnd_ = selEndColumn_;
        complexLine_ = true;
      }
    }
    if (column && lineSelStart_ > 0) {
      lineSelStart_ = PastCharacterStart(lineSelStart_);
      lineSelEnd_ = PastCharacterStart(lineSelEnd_);
    }
  }

  lineRect_ = {clip_.Left, nextLineTop_, clip_.Right, nextLineTop_ + lineHeight_};
  nextLineTop_ = lineRect_.Bottom;
  // True when the selection covers the whole painted width, so the line can be drawn in the
  // selection colours without splitting.
  lineSelected_ = !complexLine_ && lineSelStart_ > 0;
  // The left edge of this rectangle is the painting position: it moves right as pieces are drawn,
  // and what remains at the end is filled.
  tokenRect_ = lineRect_;
  accu_.Clear();
}

// A very long line is painted from a window around its painted cells: from a token boundary
// with a known scanner state (or the first painted character) to a little past the last
// painted cell, its tabs expanded from the window's first cell on.
void TTextAreaPainter::TakeWindow(int line, std::string_view raw) {
  constexpr int kMarginCells = 256;  // room for the last painted token to end as it does
  windowed_ = true;
  // DisplayToText gives a character position from 1, so one less is the byte offset; it is then
  // held within the line, as the painted columns may lie past its end.
  const int firstByte = std::max(editor_.DisplayToText({firstColumn_, line}).Char, 1) - 1;
  int start = std::min(firstByte, int(raw.size()));
  TVelCustomHighlighter* highlighter = editor_.Highlighter();
  if (highlighter && highlighter->Enabled()) {
    const TLongLines::TScanMark mark = editor_.LongLines().ScanMarkAt(
        line - 1, raw, start, editor_.LineStartState(line - 1), *highlighter);
    // The window's start moves to the mark, because scanState_ holds for that byte and for no
    // other.
    start = mark.byte;
    scanState_ = mark.state;
  }
  int end = std::max(editor_.DisplayToText({lastColumn_ + 1 + kMarginCells, line}).Char, 1) - 1;
  end = std::clamp(end, start, int(raw.size()));
  // Cells taken up by the bytes before the window. Columns, tab stops and token positions add this
  // in, so they come out as if the whole line had been read.
  lineStartCells_ = editor_.TextToDisplay({start + 1, line}).Column - 1;
  // The scanner sees the byte before the window too, as it looks back one byte.
  const int lookBack = start > 0 && raw[std::size_t(start - 1)] != '\t' ? 1 : 0;
  // The extra byte is there for the scanner alone: scanStart_ steps over it and lineText_ leaves
  // it out, so it adds no cell.
  const std::string_view piece = raw.substr(std::size_t(start - lookBack),
                                            std::size_t(end - start + lookBack));
  if (piece.find('\t') == std::string_view::npos) {
    scanText_ = piece;
  } else {
    expanded_.clear();
    if (lookBack) expanded_.push_back(piece[0]);
    // As the store expands a whole line: a tab becomes tab bytes up to the next stop.
    const int width = editor_.Lines().StoreTabWidth();
    // Counted from the line's start and not the window's, or the tab stops would shift as the view
    // scrolls sideways.
    int cells = lineStartCells_;
    for (std::size_t i = std::size_t(lookBack); i < piece.size();) {
      if (piece[i] == '\t') {
        // With a width of 8 and 10 cells before it, a tab takes 8 - 2 = 6 cells and ends at cell
        // 16.
        const int n = width <= 1 ? 1 : width - cells % width;
        expanded_.append(std::size_t(n), width <= 1 ? ' ' : '\t');
        cells += n;
        ++i;
      } else {
        // At least one byte per step, so the loop moves on whatever length is reported.
        const std::size_t n = std::max(1, codePage_.CharLength(piece, i));
        cells += codePage_.CharCells(piece, i);
        expanded_.append(piece.substr(i, n));
        i += n;
      }
    }
    // Taken after the last append, since growing the string can move its buffer.
    scanText_ = expanded_;
  }
  scanStart_ = std::size_t(lookBack);
  lineText_ = scanText_.substr(scanStart_);
  // The line end mark is drawn just when this holds; otherwise it would appear in the middle of
  // the line.
  windowReachesEnd_ = end == int(raw.size());
}

// Every match of the find bar's search in the painted part of the line gets a frame in the
// highlight colour; the text keeps its own colours.
void TTextAreaPainter::MarkMatches(int line) {
  const TVelEditSearch& search = editor_.Search();
  if (!search.MarkMatches || !search.Usable()) return;
  const std::string_view text = editor_.Lines().Get(line - 1);
  // Only the bytes of the painted columns are searched, with room for a match that starts
  // before them: a long line costs no more than a short one.
  constexpr std::size_t kLead = 256;
  const std::size_t firstByte =
      std::size_t(std::max(editor_.DisplayToText({firstColumn_, line}).Char, 1) - 1);
  const std::size_t lastByte =
      std::size_t(std::max(editor_.DisplayToText({lastColumn_ + 1, line}).Char, 1) - 1);
  bool penSet = false;
  // With the first painted byte at 1000 the search starts at 744, and below 256 it starts at the
  // line's beginning.
  for (std::size_t from = firstByte > kLead ? firstByte - kLead : 0; from <= text.size();) {
    const std::optional<TLineMatch> m = search.FindInLine(line, text, from);
    if (!m || m->Start > lastByte) break;
    // An empty match moves the search on by one byte, or it would be found again without end. It
    // gets no frame.
    from = m->Start + std::max<std::size_t>(m->Length, 1);
    if (m->Length == 0) continue;
    const int left = ColumnX(editor_.TextToDisplay({int(m->Start) + 1, line}).Column);
    // The column after the match, less one pixel, so the frame stays within the match's own cells.
    const int right = ColumnX(editor_.TextToDisplay({int(m->Start + m->Length) + 1, line}).Column) - 1;
    if (right < clip_.Left || left >= clip_.Right) continue;
    DrawFrame(left, right, ColorToRGB(clHighlight));
    penSet = true;
  }
  // EndLine draws the right edge with the current pen, so the frames' colour must not be left in
  // place.
  if (penSet && rightEdgeDrawn_) canvas_.SetPen(ColorToRGB(editor_.RightEdgeColor()), 1);
}

// Takes its height from the current line's rectangle and stays a pixel above its bottom, so
// painting the next line doesn't cut it off. The pen is left changed for the caller to restore.
void TTextAreaPainter::DrawFrame(int left, int right, TColorRef color) {
  const int top = lineRect_.Top;
  const int bottom = lineRect_.Bottom - 1;
  canvas_.SetPen(color, 1);
  canvas_.MoveTo(left, top);
  canvas_.LineTo(right, top);
  canvas_.LineTo(right, bottom);
  canvas_.LineTo(left, bottom);
  canvas_.LineTo(left, top);
}

// Takes a byte offset from 0, unlike the positions in TextPoint, which count from 1.
int TTextAreaPainter::ByteX(int line, int byte) const {
  return ColumnX(editor_.TextToDisplay({byte + 1, line}).Column);
}

void TTextAreaPainter::MarkCaretMarks(int line) {
  const TCaretMarks& marks = editor_.CaretMarks();
  bool penSet = false;
  for (const TextPoint bracket : {marks.Bracket(), marks.Partner()}) {
    if (bracket.Line != line) continue;
    // A bracket is one byte: at character 5 its frame runs from byte offset 4 to the pixel before
    // offset 5.
    const int left = ByteX(line, bracket.Char - 1);
    const int right = ByteX(line, bracket.Char) - 1;
    if (right < clip_.Left || left >= clip_.Right) continue;
    DrawFrame(left, right, marks.Matched() ? ColorToRGB(clHighlight) : kUnmatchedColor);
    penSet = true;
  }

  for (const TCaretMarks::TWordFrame* frame : {&marks.BlockWord(), &marks.BlockPartner()}) {
    if (frame->Line != line) continue;
    const int left = ByteX(line, frame->Start);
    // End is the offset after the word's last byte, hence the pixel before it.
    const int right = ByteX(line, frame->End) - 1;
    if (right < clip_.Left || left >= clip_.Right) continue;
    DrawFrame(left, right, frame->Lone ? kUnmatchedColor : ColorToRGB(clHighlight));
    penSet = true;
  }

  // The word's occurrences in the painted bytes that are identifier tokens of their own.
  const std::string& word = marks.Word();
  if (!word.empty()) {
    const std::string_view text = editor_.Lines().Get(line - 1);
    const std::size_t firstByte =
        std::size_t(std::max(editor_.DisplayToText({firstColumn_, line}).Char, 1) - 1);
    const std::size_t lastByte =
        std::size_t(std::max(editor_.DisplayToText({lastColumn_ + 1, line}).Char, 1) - 1);
    // Widened by the word's length on both sides, so that an occurrence cut by the edge of the
    // view is found too. With a word of 5 bytes and the first painted byte at 100, the search
    // starts at 95.
    const std::size_t from = firstByte > word.size() ? firstByte - word.size() : 0;
    const std::size_t to = std::min(text.size(), lastByte + word.size());
    for (std::size_t at = from; at + word.size() <= to; ++at) {
      // Comparing one letter first spares most positions the full comparison. Both tests ignore
      // ASCII case.
      if (AsciiLower(text[at]) != AsciiLower(word[0]) ||
          !EqualIgnoringAsciiCase(text.substr(at, word.size()), word))
        continue;
      if (!editor_.IsIdentifierAt({int(at) + 1, line}, int(word.size()))) continue;
      const int left = ByteX(line, int(at));
      const int right = ByteX(line, int(at + word.size())) - 1;
      // Steps past the word, with the loop adding the last byte. It must come after both pixel
      // positions, which are worked out from at.
      at += word.size() - 1;
      if (right < clip_.Left || left >= clip_.Right) continue;
      // A bar under the word: frames are the find bar's and the brackets'.
      canvas_.SetPen(ColorToRGB(clHighlight), 1);
      canvas_.MoveTo(left, lineRect_.Bottom - 2);
      canvas_.LineTo(right + 1, lineRect_.Bottom - 2);
      canvas_.MoveTo(left, lineRect_.Bottom - 1);
      canvas_.LineTo(right + 1, lineRect_.Bottom - 1);
      penSet = true;
    }
  }
  if (penSet && rightEdgeDrawn_) canvas_.SetPen(ColorToRGB(editor_.RightEdgeColor()), 1);
}

// Last on each line, so the edge lies over the text and the marks.
void TTextAreaPainter::EndLine() {
  if (rightEdgeDrawn_) DrawRightEdge(lineRect_.Top, lineRect_.Bottom + 1);
}

// Without a highlighter the line is one piece in one style. It still goes through the accumulator,
// so that the line end mark can be added to it.
void TTextAreaPainter::PaintPlainLine() {
  accu_.Start(lineText_, lineCells_ - lineStartCells_, lineStartCells_, normalFg_, normalBg_,
              fontStyle_);
  const std::string_view text = accu_.Text();
  if (complexLine_) {
    // Each part in its own rectangle within the line: before, after, then the selected part.
    auto part = [&](int first, int last, TColor fg, TColor bg) {
      SetColors(fg, bg);
      // Each part ends at the left pixel of its last column, so that column belongs to the next
      // part. A part without width, such as the one before a selection that starts at the first
      // painted column, is turned away by PaintPiece.
      tokenRect_ = {std::max(lineRect_.Left, ColumnX(first)), lineRect_.Top,
                    std::min(lineRect_.Right, ColumnX(last)), lineRect_.Bottom};
      PaintPiece(text, accu_.Cells(), lineStartCells_, first, last);
    };
    part(firstColumn_, lineSelStart_, normalFg_, normalBg_);
    part(lineSelEnd_, lastColumn_, normalFg_, normalBg_);
    part(lineSelStart_, lineSelEnd_, selFg_, selBg_);
    return;
  }
  if (showSpecialChars_ && (!windowed_ || windowReachesEnd_))
    accu_.Append(SpecialMarkText(TSpecialMark::LineEnd), 1);
  if (lineSelected_)
    SetColors(selFg_, selBg_);
  else
    SetColors(normalFg_, normalBg_);
  // The text is asked for again because adding the mark may have moved the buffer. The rectangle
  // is still the whole line, so this one call also fills the space after the text.
  PaintPiece(accu_.Text(), accu_.Cells(), lineStartCells_, firstColumn_, lastColumn_);
}

// Token by token from the state stored for the line; tokens outside the painted columns are
// skipped, the rest merge in the accumulator.
void TTextAreaPainter::PaintHighlightedLine(TVelCustomHighlighter& highlighter, int line) {
  if (windowed_) {
    highlighter.RestoreRange(scanState_);
    if (!highlighter.StartLineAt(scanText_, line - 1, scanStart_)) {
      highlighter.RestoreRange(editor_.LineStartState(line - 1));
      highlighter.StartLine(scanText_, line - 1);
    }
  } else {
    // The state has to be restored before the line is started, as the first token may depend on
    // it, for instance inside a comment that began on an earlier line.
    highlighter.RestoreRange(editor_.LineStartState(line - 1));
    highlighter.StartLine(lineText_, line - 1);
  }
  const TVelHighlighterAttributes* lastAdded = nullptr;
  int cellsBefore = lineStartCells_;
  // Runs on to the line's end even after the last painted column, because the state found there is
  // what the next line starts from.
  while (!highlighter.AtLineEnd()) {
    const std::string_view token = highlighter.TokenText();
    const int cells = cellsAreBytes_ ? int(token.size()) : TextCellCount(token);
    // A token of 4 cells after 10 others covers columns 11 to 14, so it is passed over when the
    // first painted column is 15.
    if (cellsBefore + cells >= firstColumn_ && cellsBefore <= lastColumn_) {
      const TVelHighlighterAttributes* attribute = highlighter.TokenAttribute();
      if (attribute)
        AddToken(token, cellsBefore, attribute->Foreground(), attribute->Background(),
                 attribute->Style());
      else
        AddToken(token, cellsBefore, normalFg_, normalBg_, fontStyle_);
      lastAdded = attribute;
    }
    cellsBefore += cells;
    highlighter.NextToken();
  }
  // Scanned from its start state through its stored text: the next line starts from here.
  if (!windowed_ && lineText_.data() == editor_.Lines().Get(line - 1).data())
    editor_.LineStartStateFound(line, highlighter.CurrentRange());
  if (showSpecialChars_ && (!windowed_ || windowReachesEnd_)) {
    // The pilcrow takes the comment's colours after a comment, else the whitespace's.
    const TVelHighlighterAttributes* comment = highlighter.StandardAttribute(saComment);
    const TVelHighlighterAttributes* marks =
        lastAdded && lastAdded == comment ? comment : highlighter.StandardAttribute(saWhitespace);
    AddToken(SpecialMarkText(TSpecialMark::LineEnd), cellsBefore,
             marks ? marks->Foreground() : clNone, marks ? marks->Background() : clNone, 0);
  }
  // Paints the tokens still gathered and fills the rest of the line. It is needed for an empty
  // line too, which would otherwise keep its old pixels.
  FlushTokens(true);
}

void TTextAreaPainter::AddToken(std::string_view text, int columnsBefore, TColor fg, TColor bg,
                                TFontStyles style) {
  if (fg == clNone) fg = fontColor_;
  // A token in the plain editor background takes the line's instead, so the current line's tint
  // runs on behind it.
  if (bg == clNone || bg == editorBackground_) bg = lineBg_;
  const int cells = cellsAreBytes_ ? static_cast<int>(text.size()) : TextCellCount(text);
  if (!accu_.Empty()) {
    // Spaces join the gathered text whatever their foreground, and whatever their style unless
    // either side is underlined, where the line under them would show. This keeps words and the
    // gaps between them in one draw call.
    const bool spaces = SpacesOnly(text);
    const bool styleFits = style == accu_.Style() ||
                           (spaces && !(style & fsUnderline) && !(accu_.Style() & fsUnderline));
    // When the whole line is drawn in selection colours, or in a special line's own, the tokens'
    // colours aren't used, so they needn't keep tokens apart.
    const bool colorsFit = (specialLine_ && !specialLineDefaultFg_) || lineSelected_ ||
                           (bg == accu_.Background() && (fg == accu_.Foreground() || spaces));
    if (styleFits && colorsFit) {
      accu_.Append(text, cells);
      return;
    }
    FlushTokens(false);
  }
  accu_.Start(text, cells, columnsBefore, fg, bg, style);
}

// PaintPiece leaves the left edge where this part ended, so the parts of a token must be painted
// from left to right.
void TTextAreaPainter::PaintPart(int first, int last) {
  tokenRect_.Right = ColumnX(last);
  PaintPiece(accu_.Text(), accu_.Cells(), accu_.ColumnsBefore(), first, last);
}

void TTextAreaPainter::FlushTokens(bool fillToLineEnd) {
  // Column a is the first one to paint and b the one after the last. With 10 cells before and 6
  // gathered, these are 11 and 17; a selection from 13 to 15 then splits the text into 11 to 13,
  // 13 to 15 and 15 to 17.
  const int p = accu_.ColumnsBefore();
  const int a = std::max(firstColumn_, p + 1);
  const int b = std::min(lastColumn_, p + accu_.Cells() + 1);
  bool partBefore = false, partSelected, partAfter = false, split = false;
  if (complexLine_) {
    partBefore = a < lineSelStart_;
    // The tests let in a selection that merely touches the text. The extra part then has no width,
    // and PaintPiece draws nothing for it.
    partSelected = a < lineSelEnd_ && b >= lineSelStart_;
    partAfter = b >= lineSelEnd_;
    split = partSelected && (partBefore || partAfter);
  } else {
    partSelected = lineSelected_;
  }

  if (!accu_.Empty()) {
    // A special line keeps its own background, and its own foreground too unless the option asks
    // for the tokens'.
    if (!specialLine_) {
      normalFg_ = accu_.Foreground();
      normalBg_ = accu_.Background();
    } else if (specialLineDefaultFg_) {
      normalFg_ = accu_.Foreground();
    }
    drawer_.SelectStyle(accu_.Style());
    if (split) {
      if (partBefore) {
        SetColors(normalFg_, normalBg_);
        PaintPart(a, lineSelStart_);
      }
      SetColors(selFg_, selBg_);
      PaintPart(std::max(lineSelStart_, a), std::min(lineSelEnd_, b));
      if (partAfter) {
        SetColors(normalFg_, normalBg_);
        PaintPart(lineSelEnd_, b);
      }
    } else {
      if (partSelected)
        SetColors(selFg_, selBg_);
      else
        SetColors(normalFg_, normalBg_);
      PaintPart(a, b);
    }
  }

  if (fillToLineEnd && tokenRect_.Left < lineRect_.Right) {
    // The last token's background ends with the token; the rest of the line goes back to the
    // line's.
    if (!specialLine_) normalBg_ = lineBg_;
    if (complexLine_) {
      // Three stretches, before, within and after the selection; those the text has already
      // covered are skipped by FillTo.
      FillTo(ColumnX(lineSelStart_), normalFg_, normalBg_);
      FillTo(ColumnX(lineSelEnd_), selFg_, selBg_);
      FillTo(lineRect_.Right, normalFg_, normalBg_);
    } else if (lineSelected_) {
      FillTo(lineRect_.Right, selFg_, selBg_);
    } else {
      FillTo(lineRect_.Right, normalFg_, normalBg_);
    }
  }
}

// Draws the part of a text that lies in the given columns into the token rectangle, then moves the
// rectangle's left edge to its right one. The columns are the line's and are turned into cells of
// the piece: with 10 cells before it, column 13 is its cell 3.
void TTextAreaPainter::PaintPiece(std::string_view text, int cells, int columnsBefore, int first,
                                  int last) {
  if (last < first || tokenRect_.Right <= tokenRect_.Left) return;
  int x = ColumnX(first);
  int s = first - columnsBefore;  // cell of the piece, from 1
  const int l = last - columnsBefore;
  // The text ends before the first column, so there is just background to paint.
  if (s > cells) {
    drawer_.DrawTextCells(x, tokenRect_.Top, kTextOptions, &tokenRect_, "", 0);
  } else {
    // The columns begin before the piece: with 10 cells before it and a first column of 8, s is -2
    // and x moves three cells right, to column 11.
    if (s < 1) {
      x += (1 - s) * charWidth_;
      s = 1;
    }
    std::size_t from, to;
    int fromCell;
    if (cellsAreBytes_) {
      // The second byte of a double-byte character: draw the character from its first byte.
      if (s > 1 &&
          codePage_.ByteType(text, static_cast<std::size_t>(s - 1)) == TMbcsByteType::mbTrailByte) {
        --s;
        x -= charWidth_;
      }
      from = static_cast<std::size_t>(s - 1);
      // Up to the last column or the end of the text, whichever is nearer: from cell 3, with l at
      // 8 and 6 cells in all, 4 bytes are taken.
      to = from + static_cast<std::size_t>(std::min(l - s + 1, cells - s + 1));
      fromCell = s;
    } else {
      // Whole characters only: one that starts left of the first cell is drawn from its start
      // and clipped by the rectangle.
      std::size_t i = 0;
      int at = 1;
      while (i < text.size()) {
        const int n = codePage_.CharCells(text, i);
        if (s < at + n) break;
        at += n;
        i += static_cast<std::size_t>(codePage_.CharLength(text, i));
      }
      // For a wide character on cells 4 and 5 and a first cell of 5, x moves one cell left.
      x -= (s - at) * charWidth_;
      from = i;
      fromCell = at;
      const int lastCell = std::min(l, cells);
      while (i < text.size() && at <= lastCell) {
        at += codePage_.CharCells(text, i);
        i += static_cast<std::size_t>(codePage_.CharLength(text, i));
      }
      to = i;
    }

    const std::string_view spaceMark = SpecialMarkText(TSpecialMark::Space);
    bool tabFound = false;
    work_.clear();
    // Going byte by byte is sound in UTF-8, where no byte of a longer character equals a space or
    // a tab. Tabs are drawn blank here, and their marks are laid over them afterwards.
    for (std::size_t i = from; i < to; ++i) {
      const char ch = text[i];
      if (ch == ' ' && showSpecialChars_) {
        work_.append(spaceMark);
      } else if (ch == '\t') {
        work_.push_back(' ');
        tabFound = true;
      } else {
        work_.push_back(ch);
      }
    }
    drawer_.DrawTextCells(x, tokenRect_.Top, kTextOptions, &tokenRect_, work_.data(),
                          static_cast<int>(work_.size()));
    if (tabFound && showSpecialChars_)
      PaintTabMarks(text, columnsBefore, first, last, from, fromCell, to);
  }
  tokenRect_.Left = tokenRect_.Right;
}

// One mark per tab run, centred on the part of the run from its first painted cell.
void TTextAreaPainter::PaintTabMarks(std::string_view text, int columnsBefore, int first, int last,
                                     std::size_t fromByte, int fromCell, std::size_t toByte) {
  const std::string_view mark = SpecialMarkText(TSpecialMark::Tab);
  const int markWidth = drawer_.CellWidth();
  const int firstCell = first - columnsBefore;
  const int lastCell = last - columnsBefore;
  // A tab is stored as one tab byte per cell, so without this each cell of a run would get a mark.
  int blankedTo = 0;  // cells of runs already marked
  std::size_t i = fromByte;
  int cell = fromCell;
  while (i < toByte && cell <= lastCell) {
    if (text[i] == '\t' && cell >= firstCell && cell > blankedTo) {
      // The run reaches the next stop: with a width of 8, a tab at cell 3 has 8 - 2 = 6 cells, 3
      // to 8. An even run puts the mark half a cell into column 5, across the middle, while an odd
      // one has a middle cell: a run from 4 to 8 is marked in column 6. tabWidth_ is at least 1,
      // so the remainder is defined.
      const int run = tabWidth_ - (columnsBefore + cell - 1) % tabWidth_;
      const int x =
          ColumnX(columnsBefore + cell + run / 2 - 1) + (run % 2 ? charWidth_ : charWidth_ / 2);
      const TRect rect{x, tokenRect_.Top, x + markWidth, tokenRect_.Bottom};
      drawer_.DrawTextCells(x, rect.Top, kTextOptions, &rect, mark.data(),
                            static_cast<int>(mark.size()));
      blankedTo = cell + run - 1;
    }
    if (cellsAreBytes_) {
      ++i;
      ++cell;
    } else {
      cell += codePage_.CharCells(text, i);
      i += static_cast<std::size_t>(codePage_.CharLength(text, i));
    }
  }
}

void TTextAreaPainter::PaintBelowText() {
  const TRect below{clip_.Left, (lastLine_ - editor_.TopLine() + 1) * lineHeight_, clip_.Right,
                    clip_.Bottom};
  if (below.IsEmpty()) return;
  FillWithEditorBackground(below);
  if (rightEdgeDrawn_) DrawRightEdge(below.Top, clip_.Bottom + 1);
}

}  // namespace vel
