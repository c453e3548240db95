/*
 * Paints an editor onto a canvas that records its calls, and checks the result both as a picture
 * drawn in text and as the exact rectangles, positions and colours of single calls. PaintingTest
 * sizes the window in whole cells and either calls the editor's Paint or feeds tokens to
 * TTextAreaPainter itself, in the order Prepare, BeginLines, the tokens of each line, EndLines and
 * PaintBelowText. PaintStepsTest uses SpyEdit instead, which notes the lines and columns that
 * Paint derives from a clip rectangle and then lets the real painting go on. The expected pixels
 * rest on cells of 8 by 16 with the text starting at x 32. The canvas keeps its calls until Clear,
 * so a test that paints twice has to clear in between.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "ScreenPicture.h"
#include "platform/headless/RecordingCanvas.h"
#include "text/CodePage.h"
#include "view/TextAreaPainter.h"
#include "view/VelTextDrawer.h"

namespace vel::test {
namespace {

// Builds a double-byte page from a table indexed by byte value: a byte from 0x81 to 0xFE starts a
// pair. Trail bytes may lie in the same range, as in \xD6\xD0, so a single byte does not tell
// which half it is; the line has to be read from its start.
TCodePage GbkLike() {
  bool lead[256] = {};
  for (int b = 0x81; b <= 0xFE; ++b) lead[b] = true;
  return TCodePage::DoubleByte("GBK-like", "GBK", lead);
}

// A token of a line, as a highlighter would hand it over.
struct Tok {
  const char* Text;
  int Pos;  // columns before it
  // clNone, here and for the background, stands for the editor's own colour, so a token that names
  // clWindowText on clWindow looks the same as one that names nothing.
  TColor Fg = clNone;
  TColor Bg = clNone;
  TFontStyles Style = 0;
};

class PaintingTest : public EditorFixture {
 protected:
  // A window of `columns` x `rows` cells right of the 30-pixel gutter and its 2-pixel margin.
  void UseWindow(int columns, int rows) {
    // Makes the client area exactly as wide as the picture: 14 columns and 4 rows give 30 + 2 + 14
    // * 8 = 144 by 64 pixels. Resized has to follow, so that the editor takes over the new size
    // before anything is painted.
    host.SetClientSize(editor.GutterWidth() + 2 + columns * 8, rows * 16);
    editor.Resized();
    columns_ = columns;
    rows_ = rows;
  }
  // Starts at the gutter's edge, not at the first cell, so painting this area covers the 2-pixel
  // margin but leaves the gutter out.
  TRect TextArea() const {
    return {editor.GutterWidth(), 0, host.ClientWidth(), host.ClientHeight()};
  }
  // Made anew for each use, so it takes the window size last given to UseWindow. Looks added to it
  // with Look hold for that one picture.
  ScreenPicture Picture() { return ScreenPicture(editor, columns_, rows_); }
  std::string PaintPicture(TRect clip) {
    // The picture must come from this paint alone. The calls stay on the canvas afterwards, so a
    // test can go on to examine them.
    canvas.Clear();
    editor.Paint(canvas, clip);
    return Picture().Render(canvas);
  }
  std::string PaintPicture() { return PaintPicture(TextArea()); }

  // Lines first..last painted token by token the way an attached highlighter paints them,
  // over the whole text area.
  void PaintTokens(int first, int last, const std::function<std::vector<Tok>(int)>& tokensOf,
                   bool lineEnd = false) {
    canvas.Clear();
    // Passes the question about a line's colours on to the editor's handler, which is read at the
    // time of the call; without a handler the arguments stay as they came.
    TTextAreaPainter painter(editor, canvas, [this](int line, bool& s, TColor& fg, TColor& bg) {
      if (editor.OnSpecialLineColors) editor.OnSpecialLineColors(editor, line, s, fg, bg);
    });
    const int c1 = editor.FirstVisibleColumn();
    // The column range ends one past the last visible column: 16 columns from column 1 are given
    // as 1 and 17.
    painter.Prepare(TextArea(), first, last, c1, c1 + columns_);
    painter.BeginLines();
    for (int line = first; line <= last; ++line) {
      painter.BeginLine(line);
      int end = 0;
      for (const Tok& t : tokensOf(line)) {
        painter.AddToken(t.Text, t.Pos, t.Fg, t.Bg, t.Style);
        // Positions are counted in cells, not bytes, so that the line end mark stands right after
        // the text even when a character takes several bytes. A line without tokens keeps 0 and
        // gets its mark in the first cell.
        end = t.Pos + TextCellCount(t.Text);
      }
      if (lineEnd) painter.AddToken(SpecialMarkText(TSpecialMark::LineEnd), end, clNone, clNone, 0);
      // Tokens are held back so that neighbours of the same look can be merged. The last run is
      // therefore still waiting here and would be lost without the flush.
      painter.FlushTokens(true);
      painter.EndLine();
    }
    painter.EndLines();
    painter.PaintBelowText();
  }
  void PaintTokens(int line, std::vector<Tok> tokens) {
    // The line number is ignored because the range holds just this one line.
    PaintTokens(line, line, [&](int) { return tokens; });
  }
  // Every line as a single token of the normal look.
  void PaintLinesAsTokens() {
    // A Tok holds a bare pointer, so the expanded lines have to stay alive until the painting is
    // done. The pointers are taken only once the vector is complete, since growing it could move
    // the strings.
    std::vector<std::string> texts;
    for (int i = 0; i < editor.Lines().Count(); ++i)
      texts.push_back(editor.Lines().ExpandedLine(i));
    // Reaches one line further than the rows of the window, as the editor's own painting does, but
    // not past the last line.
    int last = std::min(editor.Lines().Count(), editor.TopLine() + rows_);
    PaintTokens(editor.TopLine(), last, [&](int line) {
      return std::vector<Tok>{{texts[std::size_t(line - 1)].c_str(), 0}};
    });
  }

  // Text outputs with characters (fills excluded).
  std::vector<const CanvasCall*> TextOutputCalls() const {
    // An ExtTextOut without characters only fills its rectangle, so it does not count as text. The
    // pointers refer to the canvas's own records; use them before the next Clear.
    std::vector<const CanvasCall*> calls;
    for (const CanvasCall* call : canvas.CallsOf(CanvasCallKind::ExtTextOut))
      if (!call->Text.empty()) calls.push_back(call);
    return calls;
  }
  int TextOutputs() const { return static_cast<int>(TextOutputCalls().size()); }

  void Select(TVelSelectionMode mode, TextPoint begin, TextPoint end) {
    // The ends are set as given, without sorting, so a case can build a backward selection by
    // passing the later point as begin.
    editor.SetSelectionMode(mode);
    editor.SetSelectionBegin(begin);
    editor.SetSelectionEnd(end);
  }

  RecordingCanvas canvas;
  // These defaults match a client area of 640 by 480: 32 + 76 * 8 = 640 and 30 * 16 = 480.
  int columns_ = 76;
  int rows_ = 30;
};

// ---- Paint: the clip rectangle as lines and columns ----

class SpyEdit : public TVelEdit {
 public:
  // The arguments of one gutter call, kept as received so that a test can compare them with its
  // clip rectangle.
  struct GutterCall {
    TRect R;
    int First, Last;
  };
  // C1 is the first column to paint and C2 an end bound that may lie well past the clip.
  struct TextCall {
    TRect R;
    int First, Last, C1, C2;
  };
  std::vector<GutterCall> Gutter;
  std::vector<TextCall> Text;
  std::vector<std::string> Events;
  int UpdateCaretCount = 0;
  // Starts as true, so the caret test can only pass if PaintTextLines really ran and found the
  // caret hidden.
  bool CaretVisibleWhilePainting = true;

  void ShowCaret() { ShowCaretIfAllowed(); }
  // Counts the call and then does the real work, so the count changes nothing in how the editor
  // behaves.
  void UpdateCaret() override {
    ++UpdateCaretCount;
    TVelEdit::UpdateCaret();
  }

 protected:
  void PaintGutter(ICanvas& canvas, const TRect& r, int first, int last) override {
    Gutter.push_back({r, first, last});
    TVelEdit::PaintGutter(canvas, r, first, last);
  }
  void PaintTextLines(ICanvas& canvas, TRect r, int first, int last, int c1, int c2) override {
    Text.push_back({r, first, last, c1, c2});
    // Read in the middle of Paint, the only moment at which the hidden caret can be seen from
    // here; the base call then paints as usual.
    CaretVisibleWhilePainting = (StateFlags() & sfCaretVisible) != 0;
    TVelEdit::PaintTextLines(canvas, r, first, last, c1, c2);
  }
};

class PaintStepsTest : public ::testing::Test {
 protected:
  // The host is declared before the editor, so it is built first and destroyed last and the editor
  // never holds a host that is gone.
  PaintStepsTest() : host(640, 480) { editor.SetHost(&host); }
  ~PaintStepsTest() override { editor.SetHost(nullptr); }
  void SetLineCount(int n) {
    // The lines are replaced inside one update, so the editor deals with the change as a whole
    // rather than line by line.
    editor.Lines().BeginUpdate();
    editor.Lines().Clear();
    for (int i = 0; i < n; ++i) editor.Lines().Add("line " + std::to_string(i + 1));
    editor.Lines().EndUpdate();
  }

  HeadlessWindowHost host;
  SpyEdit editor;
  RecordingCanvas canvas;
};

// F and L are the expected lines for both the gutter call and the text call. When Gutter or Text
// is false, no such call may come at all and its rectangle is not looked at.
struct ClipCase {
  const char* Name;
  int Lines, TopLine, FirstColumn;
  TRect Clip;
  bool Gutter;
  TRect GutterRect;
  bool Text;
  TRect TextRect;
  int F, L, C1, C2;
};

class PaintClipTest : public PaintStepsTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(PaintClipTest, ClipBecomesLinesAndColumns) {
  const ClipCase& c = GetParam();
  SetLineCount(c.Lines);
  editor.SetTopLine(c.TopLine);
  editor.SetFirstVisibleColumn(c.FirstColumn);
  // The scroll position has to be accepted as asked before the numbers of the case mean anything;
  // a value that the editor limited would fail here and not further down as a wrong line.
  ASSERT_EQ(editor.TopLine(), c.TopLine);
  ASSERT_EQ(editor.FirstVisibleColumn(), c.FirstColumn);

  editor.Paint(canvas, c.Clip);

  if (c.Gutter) {
    ASSERT_EQ(editor.Gutter.size(), 1u);
    EXPECT_EQ(editor.Gutter[0].R, c.GutterRect);
    EXPECT_EQ(editor.Gutter[0].First, c.F);
    EXPECT_EQ(editor.Gutter[0].Last, c.L);
  } else {
    // Not even an empty call is allowed: a part that the clip does not touch must be skipped.
    EXPECT_TRUE(editor.Gutter.empty());
  }
  if (c.Text) {
    ASSERT_EQ(editor.Text.size(), 1u);
    const SpyEdit::TextCall& t = editor.Text[0];
    EXPECT_EQ(t.R, c.TextRect);
    EXPECT_EQ(t.First, c.F);
    EXPECT_EQ(t.Last, c.L);
    EXPECT_EQ(t.C1, c.C1);
    EXPECT_EQ(t.C2, c.C2);
  } else {
    EXPECT_TRUE(editor.Text.empty());
  }
}

// The last line is the top line plus the clip's bottom in rows, rounded up, but not past the line
// count: a bottom of 40 is 2.5 rows, so 1 + 3 = 4. C2 is C1 plus the cells from x 32 to the clip's
// right edge, rounded up: for right_end, x 600 lies in column 72 and 640 is 76 cells from 32, so
// C2 is 72 + 76 = 148. The gutter rectangle always ends at 30, even when the clip stops at 20.
INSTANTIATE_TEST_SUITE_P(
    Paint, PaintClipTest,
    ::testing::Values(
        ClipCase{"whole_client",
                 40,
                 1,
                 1,
                 {0, 0, 640, 480},
                 true,
                 {0, 0, 30, 480},
                 true,
                 {30, 0, 640, 480},
                 1,
                 31,
                 1,
                 77},
        ClipCase{
            "gutter_only", 40, 1, 1, {0, 0, 20, 100}, true, {0, 0, 30, 100}, false, {}, 1, 8, 0, 0},
        ClipCase{"text_from_inside_a_cell",
                 40,
                 1,
                 1,
                 {45, 20, 100, 40},
                 false,
                 {},
                 true,
                 {45, 20, 100, 40},
                 2,
                 4,
                 2,
                 11},
        ClipCase{"across_the_gutter_edge",
                 40,
                 1,
                 1,
                 {10, 0, 50, 16},
                 true,
                 {10, 0, 30, 16},
                 true,
                 {30, 0, 50, 16},
                 1,
                 2,
                 1,
                 4},
        ClipCase{"scrolled_both_ways",
                 40,
                 5,
                 3,
                 {30, 32, 640, 64},
                 false,
                 {},
                 true,
                 {30, 32, 640, 64},
                 7,
                 9,
                 3,
                 79},
        ClipCase{"right_end",
                 40,
                 1,
                 1,
                 {600, 0, 640, 16},
                 false,
                 {},
                 true,
                 {600, 0, 640, 16},
                 1,
                 2,
                 72,
                 148},
        ClipCase{"fewer_lines_than_rows",
                 3,
                 1,
                 1,
                 {0, 0, 640, 480},
                 true,
                 {0, 0, 30, 480},
                 true,
                 {30, 0, 640, 480},
                 1,
                 3,
                 1,
                 77},
        ClipCase{"empty_clip", 3, 1, 1, {100, 100, 100, 200}, false, {}, false, {}, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.Name); });

TEST_F(PaintStepsTest, CaretHiddenWhilePaintingAndUpdatedAfterEvents) {
  SetLineCount(2);
  host.SetFocused(true);
  editor.ShowCaret();
  // Makes sure that the caret was on before the paint; otherwise finding it hidden during the
  // paint would prove nothing.
  ASSERT_NE(editor.StateFlags() & sfCaretVisible, 0);
  editor.OnPaint = [this](TCustomVelEdit&, ICanvas& c) {
    // The canvas is compared by address: the handler must be given the very canvas that Paint
    // received, so that its drawing lands in the same place.
    editor.Events.push_back(&c == &canvas ? "OnPaint" : "OnPaint(other canvas)");
  };
  editor.OnPaintTransient = [this](TCustomVelEdit&, ICanvas*, TTransientType type) {
    editor.Events.push_back(type == ttAfterPaint ? "AfterPaint" : "BeforeChange");
    // Writes down how often the caret had been updated when the event came. The 0 expected below,
    // together with the count of 1 after Paint, shows that the update is the last step.
    editor.Events.push_back("caret updates " + std::to_string(editor.UpdateCaretCount));
  };
  editor.Paint(canvas, {0, 0, 640, 480});
  EXPECT_FALSE(editor.CaretVisibleWhilePainting);
  EXPECT_EQ(editor.Events, (std::vector<std::string>{"OnPaint", "AfterPaint", "caret updates 0"}));
  EXPECT_EQ(editor.UpdateCaretCount, 1);
}

TEST_F(PaintStepsTest, FailingPaintStillDetachesAndUpdatesCaret) {
  SetLineCount(3);
  struct Case {
    const char* Name;
    std::function<void()> Arrange;
  };
  const Case cases[] = {
      {"line colours handler throws",
       [this] {
         editor.OnSpecialLineColors = [](TCustomVelEdit&, int line, bool&, TColor&, TColor&) {
           if (line == 2) throw std::runtime_error("colours");
         };
       }},
      {"OnPaint throws",
       [this] {
         // The handler of the first case is still set; it has to go, or the paint would fail there
         // again and never reach OnPaint.
         editor.OnSpecialLineColors = nullptr;
         editor.OnPaint = [](TCustomVelEdit&, ICanvas&) { throw std::runtime_error("paint"); };
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Arrange();
    editor.UpdateCaretCount = 0;
    canvas.Clear();
    // The exception must come out to the caller, and still the caret is updated once, the drawer
    // is detached and each saved canvas state is restored. A state left behind would spoil the
    // next paint.
    EXPECT_THROW(editor.Paint(canvas, {0, 0, 640, 480}), std::runtime_error);
    EXPECT_EQ(editor.UpdateCaretCount, 1);
    EXPECT_EQ(editor.TextDrawer().AttachCount(), 0);
    EXPECT_EQ(canvas.SaveLevel(), 0);
  }
}

// ---- Plain lines, the margin and the area below ----

TEST_F(PaintingTest, PlainLinesFillTheirRowsAndTheAreaBelow) {
  UseWindow(14, 4);
  SetLines({"select a,b", "  from t"});
  EXPECT_EQ(PaintPicture(), Rows({
                                "select a,b    |",
                                "  from t      |",
                                "              |",
                                "              |",
                            }));
  // One output per line, each filling its whole row.
  const auto texts = TextOutputCalls();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->Text, "select a,b");
  EXPECT_EQ(texts[0]->X, 32);
  EXPECT_EQ(texts[0]->Options, ETO_OPAQUE | ETO_CLIPPED);
  // The rectangle runs to the window's edge at 32 + 14 * 8 = 144, so the text output itself clears
  // the rest of the row and no separate fill is needed.
  EXPECT_EQ(texts[0]->Rect, (TRect{32, 0, 144, 16}));
  EXPECT_EQ(texts[1]->Rect, (TRect{32, 16, 144, 32}));
  // Every byte in a cell of CharWidth.
  EXPECT_EQ(texts[1]->BytePositions(), (std::vector<int>{32, 40, 48, 56, 64, 72, 80, 88, 96}));
}

TEST_F(PaintingTest, MarginAndBelowAreFilledInTheEditorBackground) {
  UseWindow(10, 4);
  SetLines({"ab", "cd"});
  // A background unlike the default makes the fills easy to pick out among the recorded calls.
  editor.SetColor(clYellow);
  struct Case {
    const char* Name;
    TRect Clip;
    bool Margin;
    TRect MarginRect;
    TRect Below;
  };
  const Case cases[] = {
      {"from the gutter edge", {30, 0, 112, 64}, true, {30, 0, 32, 64}, {32, 32, 112, 64}},
      {"from inside the margin", {31, 8, 112, 64}, true, {31, 8, 32, 64}, {32, 32, 112, 64}},
      {"right of the margin", {40, 0, 112, 64}, false, {}, {40, 32, 112, 64}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    canvas.Clear();
    editor.Paint(canvas, c.Clip);
    // Kept in the order of painting, so the margin, when it is painted, is the first entry and the
    // area below the text is the last.
    std::vector<const CanvasCall*> fills;
    for (const CanvasCall* call : canvas.CallsOf(CanvasCallKind::ExtTextOut))
      if (call->Text.empty() && call->State.BkColor == ColorToRGB(clYellow)) fills.push_back(call);
    ASSERT_FALSE(fills.empty());
    if (c.Margin) {
      EXPECT_EQ(fills.front()->Rect, c.MarginRect);
      EXPECT_EQ(fills.front()->Options, unsigned(ETO_OPAQUE));
    }
    // Two lines of 16 pixels end at 32, where the area below begins. On the left it starts at the
    // first cell or at the clip's edge, whichever is further right: 32 or 40.
    EXPECT_EQ(fills.back()->Rect, c.Below);
    EXPECT_EQ(fills.back()->Options, unsigned(ETO_OPAQUE));
  }
  EXPECT_EQ(PaintPicture(), Rows({
                                "ab        |",
                                "cd        |",
                                "          |",
                                "          |",
                            }));
}

TEST_F(PaintingTest, EmptyEditorPaintsOnlyTheBackgroundAndTheRightEdge) {
  // 84 columns leave room for the right edge after column 80, at 32 + 80 * 8 = 672.
  UseWindow(84, 3);
  ASSERT_EQ(editor.Lines().Count(), 0);
  EXPECT_EQ(PaintPicture(), Rows({std::string(84, ' ') + "|", std::string(84, ' ') + "|",
                                  std::string(84, ' ') + "|"}));
  EXPECT_EQ(canvas.Count(CanvasCallKind::SaveDC), 0);  // no lines, the drawer stays detached
  EXPECT_EQ(TextOutputs(), 0);
  const TColorRef silver = ColorToRGB(clSilver);
  // The end is 49 for a height of 48, because a line is drawn without its end point.
  EXPECT_EQ(PenLines(canvas), (std::vector<PenLine>{{672, 0, 672, 49, silver, 1}}));
}

TEST_F(PaintingTest, ClipCoveringSomeLinesAndColumnsPaintsOnlyThere) {
  UseWindow(10, 4);
  SetLines({"0123456789", "abcdefghij", "klmnopqrst", "uvwxyz"});
  // Cells 3..6 of rows 2..3: the clip starts and ends inside cells.
  EXPECT_EQ(PaintPicture({32 + 2 * 8 + 3, 16 + 5, 32 + 6 * 8 + 1, 16 * 2 + 2}),
            Rows({
                "~~~~~~~~~~|",
                "~~cdef~~~~|",
                "~~mnop~~~~|",
                "~~wxyz~~~~|",
            }));  // one line more than the clip reaches
  const auto texts = TextOutputCalls();
  ASSERT_EQ(texts.size(), 3u);
  // Sideways the rectangle keeps the clip's own edges, 51 and 81, but vertically it covers the
  // whole row from 16, though the clip starts at 21.
  EXPECT_EQ(texts[0]->Rect, (TRect{51, 16, 81, 32}));
  EXPECT_EQ(texts[0]->X, 32 + 2 * 8);  // column 3, the first one in the clip
}

TEST_F(PaintingTest, HorizontalScrollStartsAtTheFirstVisibleColumn) {
  UseWindow(8, 2);
  SetLines({"0123456789abcdefghij", "xy"});
  // Column 5 is the character 4, so the eight visible cells run from 4 to b. The second line ends
  // before column 5 and its row must still be cleared.
  editor.SetFirstVisibleColumn(5);
  ASSERT_EQ(editor.FirstVisibleColumn(), 5);
  EXPECT_EQ(PaintPicture(), Rows({
                                "456789ab|",
                                "        |",
                            }));
  // Columns are counted in the text, not in the window: 7 to 9 are the characters 6, 7 and 8, the
  // third to fifth cell on the screen.
  Select(smNormal, {7, 1}, {10, 1});
  EXPECT_EQ(PaintPicture(), Rows({
                                "45[678]9ab|",
                                "        |",
                            }));
}

// ---- Selection ----

struct SelectionCase {
  // In the pictures brackets stand around the selected cells without taking a cell themselves, and
  // | closes the window's right side.
  const char* Name;
  TVelSelectionMode Mode;
  TextPoint Begin, End;
  std::vector<std::string> Picture;
};

class SelectionPaintTest : public PaintingTest,
                           public ::testing::WithParamInterface<SelectionCase> {};

// Plain painting and token painting must give the same picture. A normal selection that goes on to
// the next line covers its row to the window's edge, while a column block is the same cells in
// each row, text or not. In column_starting_after_a_tab the start, text column 4, is display
// column 9 and the end is display column 6, so columns 6 to 8 are shown.
TEST_P(SelectionPaintTest, ShowsTheSelectedCells) {
  const SelectionCase& c = GetParam();
  UseWindow(12, 3);
  SetLines({"abcdefgh", "ij\tk", "qrstuvwxyz"});  // the tab fills columns 3 to 8
  Select(c.Mode, c.Begin, c.End);
  std::string expected;
  for (const std::string& row : c.Picture) expected += (expected.empty() ? "" : "\n") + row;
  EXPECT_EQ(PaintPicture(), expected);
  // A line painted as one token shows the same.
  PaintLinesAsTokens();
  EXPECT_EQ(Picture().Render(canvas), expected) << "token by token";
}

// clang-format off
const SelectionCase kSelectionCases[] = {
    {"none", smNormal, {3, 1}, {3, 1},
     {"abcdefgh    |",
      "ij      k   |",
      "qrstuvwxyz  |"}},
    {"normal_in_one_line", smNormal, {3, 1}, {6, 1},
     {"ab[cde]fgh    |",
      "ij      k   |",
      "qrstuvwxyz  |"}},
    {"normal_over_lines", smNormal, {3, 1}, {4, 3},
     {"ab[cdefgh    ]|",
      "[ij      k   ]|",
      "[qrs]tuvwxyz  |"}},
    {"normal_made_backwards", smNormal, {4, 3}, {3, 1},
     {"ab[cdefgh    ]|",
      "[ij      k   ]|",
      "[qrs]tuvwxyz  |"}},
    {"normal_ending_after_a_tab", smNormal, {2, 2}, {4, 2},
     {"abcdefgh    |",
      "i[j      ]k   |",
      "qrstuvwxyz  |"}},
    {"line_mode_whole_lines", smLine, {3, 1}, {2, 2},
     {"[abcdefgh    ]|",
      "[ij      k   ]|",
      "qrstuvwxyz  |"}},
    {"line_mode_empty", smLine, {3, 2}, {3, 2},
     {"abcdefgh    |",
      "ij      k   |",
      "qrstuvwxyz  |"}},
    {"column_block", smColumn, {2, 1}, {5, 3},
     {"a[bcd]efgh    |",
      "i[j  ]    k   |",
      "q[rst]uvwxyz  |"}},
    {"column_made_right_to_left", smColumn, {5, 3}, {2, 1},
     {"a[bcd]efgh    |",
      "i[j  ]    k   |",
      "q[rst]uvwxyz  |"}},
    {"column_past_the_line_ends", smColumn, {9, 1}, {12, 3},
     {"abcdefgh[   ] |",
      "ij      [k  ] |",
      "qrstuvwx[yz ] |"}},
    // The start lies after the tab (display column 9): right of the end on the screen
    // though left of it in text columns. The block between the two is shown.
    {"column_starting_after_a_tab", smColumn, {4, 2}, {6, 3},
     {"abcdefgh    |",
      "ij   [   ]k   |",
      "qrstu[vwx]yz  |"}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Paint, SelectionPaintTest, ::testing::ValuesIn(kSelectionCases),
                         [](const ::testing::TestParamInfo<SelectionCase>& info) {
                           return std::string(info.param.Name);
                         });

// Each piece may bring one character more than its rectangle shows: "abc" has a rectangle of two
// cells, 32 to 48, so the c is cut off and is painted again, in the selection colours, as part of
// "cdef". The piece after the selection reaches to the window's edge at 128 and clears the rest of
// the row.
TEST_F(PaintingTest, PartlySelectedPlainLineIsPaintedInThreePieces) {
  UseWindow(12, 1);
  SetLines({"abcdefgh"});
  Select(smNormal, {3, 1}, {6, 1});
  editor.Paint(canvas, TextArea());
  const auto texts = TextOutputCalls();
  ASSERT_EQ(texts.size(), 3u);
  struct Piece {
    const char* Text;
    int X;
    TRect Rect;
    TColor Bg;
  };
  // Before the selection, after it, then the selected part; each clipped to its columns.
  const Piece expected[] = {{"abc", 32, {32, 0, 48, 16}, clWindow},
                            {"fgh", 72, {72, 0, 128, 16}, clWindow},
                            {"cdef", 48, {48, 0, 72, 16}, clHighlight}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(texts[i]->Text, expected[i].Text);
    EXPECT_EQ(texts[i]->X, expected[i].X);
    EXPECT_EQ(texts[i]->Rect, expected[i].Rect);
    EXPECT_EQ(texts[i]->State.BkColor, ColorToRGB(expected[i].Bg));
  }
}

// Only the option together with a lost focus hides the selection. The selection itself is kept: it
// shows again in the last case without being set anew.
TEST_F(PaintingTest, HideSelectionShowsItOnlyWithFocus) {
  UseWindow(8, 1);
  SetLines({"abcdef"});
  Select(smNormal, {2, 1}, {4, 1});
  struct Case {
    bool Hide, Focused;
    const char* Picture;
  };
  const Case cases[] = {
      {false, false, "a[bc]def  |"},
      {true, false, "abcdef  |"},
      {true, true, "a[bc]def  |"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hide " << c.Hide << " focused " << c.Focused);
    editor.SetHideSelection(c.Hide);
    host.SetFocused(c.Focused);
    EXPECT_EQ(PaintPicture(), c.Picture);
  }
}

TEST_F(PaintingTest, SelectionSummaryOrdersAndConvertsTheEnds) {
  UseWindow(20, 4);
  SetLines({"a\tb", "abcdefghij", "x"});
  struct Case {
    const char* Name;
    TVelSelectionMode Mode;
    TextPoint Begin, End;
    bool Shown;
    int StartColumn, EndColumn;
  };
  const Case cases[] = {
      {"one line, backwards", smNormal, {5, 2}, {2, 2}, true, 2, 5},
      {"after a tab", smNormal, {3, 1}, {3, 2}, true, 9, 3},
      {"empty", smNormal, {4, 2}, {4, 2}, false, 0, 0},
      {"column, swapped", smColumn, {7, 2}, {3, 3}, true, 3, 7},
      {"outside the painted lines", smNormal, {1, 3}, {2, 3}, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Select(c.Mode, c.Begin, c.End);
    TTextAreaPainter painter(editor, canvas, nullptr);
    painter.Prepare(TextArea(), 1, 2, 1, 21);
    // No line is painted between the two calls: the summary has to be ready without one.
    painter.BeginLines();
    painter.EndLines();
    EXPECT_EQ(painter.SelectionShown(), c.Shown);
    if (c.Shown) {
      EXPECT_EQ(painter.SelectionStartColumn(), c.StartColumn);
      EXPECT_EQ(painter.SelectionEndColumn(), c.EndColumn);
    }
  }
}

// ---- Special line colours ----

TEST_F(PaintingTest, SpecialLineUsesItsColoursAndSwapsThemForTheSelection) {
  UseWindow(8, 3);
  SetLines({"abc", "def", "ghi"});
  editor.OnSpecialLineColors = [](TCustomVelEdit&, int line, bool& special, TColor& fg,
                                  TColor& bg) {
    EXPECT_EQ(fg, clWindowText);  // the normal colours come in
    EXPECT_EQ(bg, clWindow);
    if (line != 2) return;
    special = true;
    fg = clYellow;
    bg = clNavy;
  };
  Select(smNormal, {2, 2}, {3, 3});
  editor.Paint(canvas, TextArea());
  EXPECT_EQ(Picture().Look("sp", clYellow, clNavy).Look("swap", clNavy, clYellow).Render(canvas),
            Rows({
                "abc     |",
                "{sp:d}{swap:ef     }|",
                "[gh]i     |",
            }));
}

// Tokens of "select a  from" whose colours differ from line to line.
std::vector<Tok> ColouredTokens() {
  // The positions follow on without a gap: 6 cells, then 1, 1, 2 and 4. The words are red, green
  // and blue, and the blanks name no colour.
  return {{"select", 0, clRed}, {" ", 6}, {"a", 7, clGreen}, {"  ", 8}, {"from", 10, clBlue}};
}

TEST_F(PaintingTest, SpecialLineColoursEveryTokenUnlessDefaultFgIsSet) {
  UseWindow(16, 1);
  SetLines({"select a  from"});
  editor.OnSpecialLineColors = [](TCustomVelEdit&, int, bool& special, TColor& fg, TColor& bg) {
    special = true;
    fg = clWhite;
    bg = clNavy;
  };
  PaintTokens(1, ColouredTokens());
  EXPECT_EQ(TextOutputs(), 1);  // colours do not split tokens on a special line
  EXPECT_EQ(Picture().Look("sp", clWhite, clNavy).Render(canvas), "{sp:select a  from  }|");

  // Options returns a set to work on, so the change takes effect only with SetOptions.
  TVelEditorOptions options = editor.Options();
  options.Include(eoSpecialLineDefaultFg);
  editor.SetOptions(options);
  PaintTokens(1, ColouredTokens());
  // Now each word keeps its text colour on the line's navy background. Blanks show no text colour
  // and so join the word before them, which leaves three outputs for five tokens.
  EXPECT_EQ(TextOutputs(), 3);
  EXPECT_EQ(Picture()
                .Look("r", clRed, clNavy)
                .Look("g", clGreen, clNavy)
                .Look("b", clBlue, clNavy)
                .Render(canvas),
            "{r:select }{g:a  }{b:from  }|");
}

// ---- Token merging ----

struct MergeCase {
  const char* Name;
  std::vector<Tok> Tokens;
  int Outputs;
  const char* Picture;
};

class TokenMergeTest : public PaintingTest, public ::testing::WithParamInterface<MergeCase> {};

// A token joins the waiting run if nobody could see the difference. For blanks the text colour
// does not matter, so a red blank between black words still gives one output. The background
// always matters, so a blank on yellow gives three: before it, the blank and the rest. An
// underline shows under a blank, so it is not carried over.
TEST_P(TokenMergeTest, LookAlikeTokensShareOneOutput) {
  const MergeCase& c = GetParam();
  UseWindow(16, 1);
  SetLines({"select a  from"});
  PaintTokens(1, c.Tokens);
  EXPECT_EQ(TextOutputs(), c.Outputs);
  EXPECT_EQ(Picture()
                .Look("k", clNavy, clWindow, fsBold)
                .Look("u", clNavy, clWindow, fsUnderline)
                .Look("y", clWindowText, clYellow)
                .Render(canvas),
            c.Picture);
}

// The five tokens spell the same text at the same positions in each case, so a different count can
// only come from their colours and styles.
INSTANTIATE_TEST_SUITE_P(
    Paint, TokenMergeTest,
    ::testing::Values(
        MergeCase{"same_look",
                  {{"select", 0}, {" ", 6}, {"a", 7}, {"  ", 8}, {"from", 10}},
                  1,
                  "select a  from  |"},
        MergeCase{"none_means_font_colour_and_background",
                  {{"select", 0, clWindowText, clWindow},
                   {" ", 6},
                   {"a", 7, clNone, clWindow},
                   {"  ", 8, clWindowText, clNone},
                   {"from", 10}},
                  1,
                  "select a  from  |"},
        MergeCase{"spaces_join_across_styles",
                  {{"select", 0, clNavy, clNone, fsBold},
                   {" ", 6},
                   {"a", 7},
                   {"  ", 8},
                   {"from", 10, clNavy, clNone, fsBold}},
                  3,
                  "{k:select} a  {k:from}  |"},
        MergeCase{"spaces_do_not_join_underlines",
                  {{"select", 0, clNavy, clNone, fsUnderline},
                   {" ", 6},
                   {"a", 7},
                   {"  ", 8},
                   {"from", 10}},
                  2,
                  "{u:select} a  from  |"},
        MergeCase{"spaces_join_across_text_colours",
                  {{"select", 0}, {" ", 6, clRed}, {"a", 7}, {"  ", 8, clGreen}, {"from", 10}},
                  1,
                  "select a  from  |"},
        MergeCase{"another_background_splits_even_spaces",
                  {{"select", 0}, {" ", 6, clNone, clYellow}, {"a", 7}, {"  ", 8}, {"from", 10}},
                  3,
                  "select{y: }a  from  |"},
        MergeCase{
            "another_text_colour_splits_words",
            {{"select", 0}, {" ", 6}, {"a", 7, clNavy, clNone, fsBold}, {"  ", 8}, {"from", 10}},
            3,
            "select {k:a}  from  |"}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.Name); });

TEST_F(PaintingTest, FullySelectedLineIsOneOutputInSelectionColours) {
  UseWindow(16, 2);
  SetLines({"select a  from", "x"});
  Select(smLine, {1, 1}, {2, 1});
  PaintTokens(1, ColouredTokens());
  EXPECT_EQ(TextOutputs(), 1);
  EXPECT_EQ(Picture().Render(canvas), Rows({
                                          "[select a  from  ]|",
                                          "                |",
                                      }));
}

TEST_F(PaintingTest, TokenStraddlingTheSelectionIsSplitInThree) {
  UseWindow(12, 1);
  SetLines({"select a"});
  // Selects columns 3 to 5, from the inside of "select"; the bold style must stay on all three
  // parts, while the colours change only in the middle one.
  Select(smNormal, {3, 1}, {6, 1});
  PaintTokens(1, {{"select", 0, clNavy, clNone, fsBold}, {" ", 6}, {"a", 7}});
  const auto texts = TextOutputCalls();
  ASSERT_EQ(texts.size(), 4u);  // before, selected, after; then "a"
  // Each part ends at the left edge of its end column.
  EXPECT_EQ(texts[0]->Rect, (TRect{32, 0, 48, 16}));
  EXPECT_EQ(texts[1]->Rect, (TRect{48, 0, 72, 16}));
  // 16 pixels, two cells: the t and the blank after it. The blank has joined the bold run, since
  // bold does not show on it, and so the fourth output is just the a with the rest of the row.
  EXPECT_EQ(texts[2]->Rect, (TRect{72, 0, 88, 16}));
  EXPECT_EQ(texts[1]->X, 48);
  EXPECT_EQ(texts[1]->Text, "lect");  // columns 3 to 6: the last one is clipped away
  EXPECT_EQ(Picture()
                .Look("k", clNavy, clWindow, fsBold)
                .Look("K", clHighlightText, clHighlight, fsBold)
                .Render(canvas),
            "{k:se}{K:lec}{k:t} a    |");
}

TEST_F(PaintingTest, FillToLineEndFollowsTheSelectionBeyondTheText) {
  UseWindow(16, 1);
  SetLines({"ab"});
  // The block covers columns 5 to 7, wholly behind the two characters of the line. The fill after
  // the text must change colour twice on its way to the window's edge.
  Select(smColumn, {5, 1}, {8, 1});
  const char* expected = "ab  [   ]         |";
  PaintTokens(1, {{"ab", 0}});
  EXPECT_EQ(Picture().Render(canvas), expected);
  EXPECT_EQ(PaintPicture(), expected);  // plain painting agrees
}

TEST_F(PaintingTest, AccumulatorCapacityStartsAtTheVisibleColumnsAndGrowsBy32) {
  struct Case {
    int Columns;
    int Start;
  };
  // 128 is the least capacity and a wider window raises it: 76 columns stay at 128 and 246 columns
  // give 246.
  for (const Case& c : {Case{76, 128}, Case{246, 246}}) {
    UseWindow(c.Columns, 1);
    SetLines({"x"});
    TTextAreaPainter painter(editor, canvas, nullptr);
    painter.Prepare(TextArea(), 1, 1, 1, c.Columns + 1);
    EXPECT_EQ(painter.Accumulator().Capacity(), c.Start) << c.Columns << " columns";
  }

  TTokenAccumulator accu;
  accu.Reset(128);
  accu.Start(std::string(100, 'a'), 100, 0, clBlack, clWhite, 0);
  EXPECT_EQ(accu.Capacity(), 128);
  accu.Append(std::string(28, 'b'), 28);  // exactly full
  EXPECT_EQ(accu.Capacity(), 128);
  accu.Append("c", 1);
  // When the text no longer fits, the buffer grows to the length needed plus 32: 100 + 28 + 1 =
  // 129 bytes make 161. Filling it exactly to 128 does not grow it yet.
  EXPECT_EQ(accu.Capacity(), 129 + 32);
  accu.Start(std::string(300, 'd'), 300, 5, clBlack, clWhite, fsBold);
  // Start replaces the run, so the 129 bytes from before do not count: 300 + 32 = 332.
  EXPECT_EQ(accu.Capacity(), 332);
  EXPECT_EQ(accu.Length(), 300);
  EXPECT_EQ(accu.ColumnsBefore(), 5);
  EXPECT_EQ(accu.Style(), fsBold);
  accu.Reset(128);  // the next paint starts small again
  EXPECT_EQ(accu.Capacity(), 128);
  EXPECT_TRUE(accu.Empty());
}

TEST_F(PaintingTest, LongLineGrowsTheBufferOnce) {
  UseWindow(10, 1);
  SetLines({std::string(300, 'x').c_str()});
  TTextAreaPainter painter(editor, canvas, nullptr);
  painter.Paint(TextArea(), 1, 1, 1, 11);
  // 332 is 300 + 32, so the whole line went in at one time. A buffer filled bit by bit would have
  // stopped at some other size.
  EXPECT_EQ(painter.Accumulator().Capacity(), 332);
}

// ---- Special characters ----

struct CodePageCase {
  const char* Name;
  // Held by address, so the page has to outlive the tests; the two pages used are handed out by
  // reference.
  const TCodePage* CodePage;
  // The marks are given as the bytes that the code page uses for them: one byte each in a
  // single-byte page, two in UTF-8.
  const char* Space;
  const char* Tab;
  const char* LineEnd;
};

class SpecialCharsTest : public PaintingTest, public ::testing::WithParamInterface<CodePageCase> {
 protected:
  void SetUp() override {
    // Changes a copy and sets it back, so the editor's other options stay as they were.
    TVelEditorOptions options = editor.Options();
    options.Include(eoShowSpecialChars);
    editor.SetOptions(options);
  }
};

TEST_P(SpecialCharsTest, SpaceTabRunAndLineEndShowTheirMarks) {
  TCodePageScope scope(*GetParam().CodePage);
  UseWindow(16, 2);
  SetLines({"a b\t", ""});
  // The tab fills columns 4 to 8: its mark sits in column 6, the middle of the run.
  EXPECT_EQ(PaintPicture(), Rows({
                                "a·b  »  ¶       |",
                                "¶               |",
                            }));
  const auto texts = TextOutputCalls();
  ASSERT_EQ(texts.size(), 3u);
  // The tab is painted as five blanks within the line and its mark comes as an output of its own.
  // That keeps the line in whole cells, while a mark may have to sit between two cells.
  EXPECT_EQ(texts[0]->Text, std::string("a") + GetParam().Space + "b     " + GetParam().LineEnd);
  EXPECT_EQ(texts[1]->Text, GetParam().Tab);
  EXPECT_EQ(texts[1]->X, 32 + 5 * 8);
  EXPECT_EQ(texts[1]->Rect, (TRect{72, 0, 80, 16}));
  // An empty line still gets its mark, in the first cell.
  EXPECT_EQ(texts[2]->Text, GetParam().LineEnd);
  EXPECT_EQ(SpecialMarkText(TSpecialMark::Space), GetParam().Space);
}

TEST_P(SpecialCharsTest, MarksOfTokensAreDrawnToo) {
  TCodePageScope scope(*GetParam().CodePage);
  UseWindow(16, 1);
  SetLines({"a b\t"});
  PaintTokens(
      1, 1,
      [](int) {
        // The tab comes in as one tab character for each of the five cells it fills. With 3
        // columns before it the text ends after 8 cells, which puts the line end mark in column 9.
        return std::vector<Tok>{{"a", 0}, {" ", 1}, {"b", 2}, {"\t\t\t\t\t", 3}};
      },
      true);
  EXPECT_EQ(Picture().Render(canvas), "a·b  »  ¶       |");
}

const TCodePage& GbkCodePage() {
  // Built on first use and kept, so scopes can refer to it safely for the rest of the run.
  static const TCodePage cp = GbkLike();
  return cp;
}

// The same tests run with marks of one and of two bytes, so a mix-up of bytes and cells would
// shift the marks in the second case.
INSTANTIATE_TEST_SUITE_P(
    Paint, SpecialCharsTest,
    ::testing::Values(CodePageCase{"single_byte", &TCodePage::SingleByte(), "\xB7", "\xBB", "\xB6"},
                      CodePageCase{"utf8", &TCodePage::Utf8(), "\xC2\xB7", "\xC2\xBB", "\xC2\xB6"}),
    [](const ::testing::TestParamInfo<CodePageCase>& info) {
      return std::string(info.param.Name);
    });

TEST_F(PaintingTest, TabMarkIsCentredOnEachRun) {
  TVelEditorOptions options = editor.Options();
  options.Include(eoShowSpecialChars);
  editor.SetOptions(options);
  UseWindow(16, 1);
  struct Case {
    const char* Name;
    int TabWidth;
    const char* Line;
    std::vector<int> MarkX;  // left edges of the marks
    const char* Picture;
  };
  // A mark is 8 pixels wide and centred in the pixels of its run. Four cells from x 32 give 32 +
  // (32 - 8) / 2 = 44; three cells from x 40 give 40 + (24 - 8) / 2 = 48. In the picture a mark
  // between two cells is drawn in the left one.
  const Case cases[] = {
      // A run of 4 puts its mark across the boundary of its second and third cells.
      {"even run", 4, "\tx", {32 + 8 + 4}, " »  x¶          |"},
      {"odd run", 4, "a\tx", {32 + 16}, "a » x¶          |"},
      {"run of two", 4, "ab\tx", {32 + 16 + 4}, "ab» x¶          |"},
      {"run of one", 4, "abc\tx", {32 + 24}, "abc»x¶          |"},
      {"two runs", 4, "\t\tx", {32 + 8 + 4, 32 + 40 + 4}, " »   »  x¶      |"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    editor.SetTabWidth(c.TabWidth);
    SetLines({c.Line});
    EXPECT_EQ(PaintPicture(), c.Picture);
    std::vector<int> marks;
    // Only the marks are picked out; the lines themselves with their blanks are outputs too.
    for (const CanvasCall* call : TextOutputCalls())
      if (call->Text == "\xBB") {
        marks.push_back(call->X);
        EXPECT_EQ(call->Rect, (TRect{call->X, 0, call->X + 8, 16}));
      }
    EXPECT_EQ(marks, c.MarkX);
  }
}

// ---- Right edge ----

TEST_F(PaintingTest, RightEdgeIsDrawnWhenInsideTheClip) {
  struct Case {
    const char* Name;
    int Columns;
    int RightEdge;
    int FirstColumn;
    int ClipRight;  // 0: the client width
    int X;          // 0: not drawn
  };
  // The edge stands after its column: 80 * 8 + 32 = 672, less 8 pixels for each column scrolled
  // away. In 76 columns the client area ends at 640, so 672 is out of view until ten columns are
  // scrolled and it comes to 592. A clip that ends exactly at 672 still counts as holding the
  // edge.
  const Case cases[] = {
      {"off", 84, 0, 1, 0, 0},
      {"beyond the window", 76, 80, 1, 0, 0},
      {"in the window", 84, 80, 1, 0, 80 * 8 + 32},
      {"scrolled into view", 76, 80, 11, 0, 80 * 8 + 32 - 10 * 8},
      {"right of the clip", 84, 80, 1, 600, 0},
      {"on the clip's right edge", 84, 80, 1, 672, 672},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    UseWindow(c.Columns, 4);
    SetLines({"abc", "def"});
    editor.SetFirstVisibleColumn(c.FirstColumn);
    editor.SetRightEdge(c.RightEdge);
    editor.SetRightEdgeColor(clRed);
    canvas.Clear();
    TRect clip = TextArea();
    if (c.ClipRight) clip.Right = c.ClipRight;
    editor.Paint(canvas, clip);
    if (!c.X) {
      EXPECT_TRUE(PenLines(canvas).empty());
      // When there is nothing to draw, not even a pen may be set up.
      EXPECT_EQ(canvas.Count(CanvasCallKind::SetPen), 0);
      continue;
    }
    const TColorRef red = ColorToRGB(clRed);
    // Through each line and then through the area below, to the clip's bottom.
    EXPECT_EQ(PenLines(canvas), (std::vector<PenLine>{{c.X, 0, c.X, 17, red, 1},
                                                      {c.X, 16, c.X, 33, red, 1},
                                                      {c.X, 32, c.X, 65, red, 1}}));
  }
}

// While the find bar is open every match in view is framed in the highlight colour, over the
// text's own colours; a match outside the painted columns costs no frame.
TEST_F(PaintingTest, MatchesOfTheSearchAreFramed) {
  UseWindow(20, 4);
  SetLines({"from x from", "none", "\tfrom", std::string(100, 'x').append("from").c_str()});
  // The text is lower case, so with the default options the search must not look at case.
  ASSERT_TRUE(editor.Search().SetText("FROM", {}));
  editor.PlaceCaretAndSelection({5, 1}, {1, 1}, {5, 1});
  const TColorRef frame = ColorToRGB(clHighlight);
  // The frame of the cells first..last (from 1) of a row.
  auto framed = [&](int first, int last, int row) {
    // The frame runs along the pixels just inside its cells: for cells 1 to 4 from x 32 to 63, and
    // 15 pixels down from the row's top. In the third line the tab fills 8 cells, so the match
    // stands in 9 to 12.
    const int left = 32 + (first - 1) * 8, right = 32 + last * 8 - 1;
    const int top = row * 16, bottom = top + 15;
    return std::vector<PenLine>{{left, top, right, top, frame, 1},
                                {right, top, right, bottom, frame, 1},
                                {right, bottom, left, bottom, frame, 1},
                                {left, bottom, left, top, frame, 1}};
  };
  canvas.Clear();
  editor.Paint(canvas, TextArea());
  EXPECT_TRUE(PenLines(canvas).empty());  // the bar is closed

  editor.Search().MarkMatches = true;
  // Painted with the frames on. The picture is compared further down with one painted without
  // them, and the pen lines checked next come from this paint.
  const std::string before = PaintPicture();
  std::vector<PenLine> expected = framed(1, 4, 0);
  for (const auto& more : {framed(8, 11, 0), framed(9, 12, 2)})
    expected.insert(expected.end(), more.begin(), more.end());
  EXPECT_EQ(PenLines(canvas), expected);
  editor.Search().MarkMatches = false;
  EXPECT_EQ(PaintPicture(), before);  // the text and selection look as they did

  editor.Search().MarkMatches = true;
  editor.SetFirstVisibleColumn(95);
  canvas.Clear();
  editor.Paint(canvas, TextArea());
  EXPECT_EQ(PenLines(canvas), framed(7, 10, 3));

  // In a selection only the matches in it: not the "from" before its start.
  editor.SetFirstVisibleColumn(1);
  editor.Search().RangeStart = {2, 1};
  editor.Search().RangeEnd = {6, 3};
  canvas.Clear();
  editor.Paint(canvas, TextArea());
  expected = framed(8, 11, 0);
  const std::vector<PenLine> third = framed(9, 12, 2);
  expected.insert(expected.end(), third.begin(), third.end());
  EXPECT_EQ(PenLines(canvas), expected);
}

// ---- Code pages ----

TEST_F(PaintingTest, Utf8CharactersTakeTheirCells) {
  TCodePageScope scope(TCodePage::Utf8());
  UseWindow(12, 1);
  SetLines({"café Ж 中x"});
  EXPECT_EQ(PaintPicture(), "café Ж 中x  |");
  const auto texts = TextOutputCalls();
  ASSERT_EQ(texts.size(), 1u);
  // 中 starts in column 8 and takes two cells.
  const std::vector<int> x = texts[0]->BytePositions();
  // Nine bytes stand before 中 but only seven cells, since é and Ж take two bytes and one cell
  // each. Its three bytes then share two cells, and x follows at 32 + 9 * 8.
  const std::size_t han = std::string("café Ж ").size();
  EXPECT_EQ(x[han], 32 + 7 * 8);
  EXPECT_EQ(x[han + 3], 32 + 9 * 8);

  // Text positions count bytes: é is at 4 and 5, the blank at 6 and Ж at 7 and 8, so 9 is the end.
  // 中 takes bytes 10 to 12.
  Select(smNormal, {4, 1}, {9, 1});  // é, the space and Ж
  EXPECT_EQ(PaintPicture(), "caf[é Ж] 中x  |");
  Select(smNormal, {10, 1}, {13, 1});  // 中
  EXPECT_EQ(PaintPicture(), "café Ж [中]x  |");
}

TEST_F(PaintingTest, Utf8WideCharacterCutByTheScrollIsDrawnWholeAndClipped) {
  TCodePageScope scope(TCodePage::Utf8());
  UseWindow(6, 1);
  SetLines({"café Ж 中x"});
  editor.SetFirstVisibleColumn(9);  // the second cell of 中
  EXPECT_EQ(PaintPicture(), "½x    |");
  const auto texts = TextOutputCalls();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->Text, "中x");
  // The character is drawn from its own left edge, one cell before the text area, and the
  // rectangle starting at 32 cuts off the first half. ½ in the picture stands for the half that
  // remains.
  EXPECT_EQ(texts[0]->X, 32 - 8);
  EXPECT_EQ(texts[0]->Rect.Left, 32);
}

TEST_F(PaintingTest, Utf8ColumnSelectionNeverSplitsAWideCharacter) {
  TCodePageScope scope(TCodePage::Utf8());
  UseWindow(8, 2);
  SetLines({"abcdef", "a中bc"});
  // Display columns 3 to 4; on the second line column 3 is the right half of 中.
  Select(smColumn, {3, 1}, {6, 2});
  // Column 6 of the second line is c, which stands in display column 5, so the block is display
  // columns 3 and 4. In that line column 3 holds only half a character, so the selection starts
  // after it, at b.
  EXPECT_EQ(PaintPicture(), Rows({
                                "ab[cd]ef  |",
                                "a中[b]c   |",
                            }));
}

TEST_F(PaintingTest, DoubleByteLineUsesTwoCellsPerCharacter) {
  TCodePageScope scope(GbkCodePage());
  UseWindow(6, 2);
  // The literal is split because b is a hex digit and would otherwise be read as part of \xD0.
  SetLines(
      {"a\xD6\xD0"
       "b",
       "abcd"});
  EXPECT_EQ(PaintPicture(), Rows({
                                "a中b  |",
                                "abcd  |",
                            }));
  EXPECT_EQ(TextOutputCalls()[0]->Text,
            "a\xD6\xD0"
            "b");
  // In this code page each byte has a cell of its own, so a pair fills two cells and the positions
  // go up evenly by 8.
  EXPECT_EQ(TextOutputCalls()[0]->BytePositions(), (std::vector<int>{32, 40, 48, 56, 64}));

  // A column selection starting on the second byte of 中 starts after it.
  editor.SetSelectionMode(smColumn);
  editor.SetSelectionBegin({3, 2});
  editor.SetSelectionEnd({5, 1});
  EXPECT_EQ(PaintPicture(), Rows({
                                "a中[b]  |",
                                "ab[cd]  |",
                            }));
}

TEST_F(PaintingTest, DoubleByteCharacterCutByTheScrollStartsAtItsFirstByte) {
  TCodePageScope scope(GbkCodePage());
  UseWindow(6, 1);
  SetLines(
      {"a\xD6\xD0"
       "bc"});
  editor.SetFirstVisibleColumn(3);  // the second byte of 中
  EXPECT_EQ(PaintPicture(), "½bc   |");
  const auto texts = TextOutputCalls();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->Text,
            "\xD6\xD0"
            "bc");
  // The output begins with the whole pair, one cell to the left of the text area. Starting at the
  // second byte would tear the pair and shift the pairing of the bytes after it.
  EXPECT_EQ(texts[0]->X, 32 - 8);
}

}  // namespace
}  // namespace vel::test
