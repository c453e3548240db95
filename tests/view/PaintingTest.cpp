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

TCodePage GbkLike() {
  bool lead[256] = {};
  for (int b = 0x81; b <= 0xFE; ++b) lead[b] = true;
  return TCodePage::DoubleByte("GBK-like", "GBK", lead);
}

// A token of a line, as a highlighter would hand it over.
struct Tok {
  const char* Text;
  int Pos;  // columns before it
  TColor Fg = clNone;
  TColor Bg = clNone;
  TFontStyles Style = 0;
};

class PaintingTest : public EditorFixture {
 protected:
  // A window of `columns` x `rows` cells right of the 30-pixel gutter and its 2-pixel margin.
  void UseWindow(int columns, int rows) {
    host.SetClientSize(editor.GutterWidth() + 2 + columns * 8, rows * 16);
    editor.Resized();
    columns_ = columns;
    rows_ = rows;
  }
  TRect TextArea() const {
    return {editor.GutterWidth(), 0, host.ClientWidth(), host.ClientHeight()};
  }
  ScreenPicture Picture() { return ScreenPicture(editor, columns_, rows_); }
  std::string PaintPicture(TRect clip) {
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
    TTextAreaPainter painter(editor, canvas, [this](int line, bool& s, TColor& fg, TColor& bg) {
      if (editor.OnSpecialLineColors) editor.OnSpecialLineColors(editor, line, s, fg, bg);
    });
    const int c1 = editor.FirstVisibleColumn();
    painter.Prepare(TextArea(), first, last, c1, c1 + columns_);
    painter.BeginLines();
    for (int line = first; line <= last; ++line) {
      painter.BeginLine(line);
      int end = 0;
      for (const Tok& t : tokensOf(line)) {
        painter.AddToken(t.Text, t.Pos, t.Fg, t.Bg, t.Style);
        end = t.Pos + TextCellCount(t.Text);
      }
      if (lineEnd) painter.AddToken(SpecialMarkText(TSpecialMark::LineEnd), end, clNone, clNone, 0);
      painter.FlushTokens(true);
      painter.EndLine();
    }
    painter.EndLines();
    painter.PaintBelowText();
  }
  void PaintTokens(int line, std::vector<Tok> tokens) {
    PaintTokens(line, line, [&](int) { return tokens; });
  }
  // Every line as a single token of the normal look.
  void PaintLinesAsTokens() {
    std::vector<std::string> texts;
    for (int i = 0; i < editor.Lines().Count(); ++i)
      texts.push_back(editor.Lines().ExpandedLine(i));
    int last = std::min(editor.Lines().Count(), editor.TopLine() + rows_);
    PaintTokens(editor.TopLine(), last, [&](int line) {
      return std::vector<Tok>{{texts[std::size_t(line - 1)].c_str(), 0}};
    });
  }

  // Text outputs with characters (fills excluded).
  int TextOutputs() const {
    int n = 0;
    for (const CanvasCall* call : canvas.CallsOf(CanvasCallKind::ExtTextOut))
      if (!call->Text.empty()) ++n;
    return n;
  }
  std::vector<const CanvasCall*> TextOutputCalls() const {
    std::vector<const CanvasCall*> calls;
    for (const CanvasCall* call : canvas.CallsOf(CanvasCallKind::ExtTextOut))
      if (!call->Text.empty()) calls.push_back(call);
    return calls;
  }

  void Select(TVelSelectionMode mode, TextPoint begin, TextPoint end) {
    editor.SetSelectionMode(mode);
    editor.SetSelectionBegin(begin);
    editor.SetSelectionEnd(end);
  }

  RecordingCanvas canvas;
  int columns_ = 76;
  int rows_ = 30;
};

// ---- Paint: the clip rectangle as lines and columns ----

class SpyEdit : public TVelEdit {
 public:
  struct GutterCall {
    TRect R;
    int First, Last;
  };
  struct TextCall {
    TRect R;
    int First, Last, C1, C2;
  };
  std::vector<GutterCall> Gutter;
  std::vector<TextCall> Text;
  std::vector<std::string> Events;
  int UpdateCaretCount = 0;
  bool CaretVisibleWhilePainting = true;

  void ShowCaret() { ShowCaretIfAllowed(); }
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
    CaretVisibleWhilePainting = (StateFlags() & sfCaretVisible) != 0;
    TVelEdit::PaintTextLines(canvas, r, first, last, c1, c2);
  }
};

struct ClipCase {
  const char* Name;
  int LineCount;
  int TopLine, FirstColumn;
  TRect Clip;
  bool Gutter;
  GutterCallExpect {};
};

}  // namespace
}  // namespace vel::test
