// The text area's painter: lines, selection, special marks, the right edge and the empty area,
// drawn through the editor's text drawer. One painter lives for one paint.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Colors.h"
#include "platform/Font.h"
#include "platform/Graphics.h"

namespace vel {

class TVelCustomHighlighter;

class TCustomVelEdit;
class TCodePage;
class TTextDrawer;

// Marks shown with eoShowSpecialChars. Each takes one cell: the Windows-1252 code in single-byte
// and double-byte code pages, its UTF-8 form when the active code page is UTF-8.
enum class TSpecialMark { Space, Tab, LineEnd };
std::string_view SpecialMarkText(TSpecialMark mark);

// Display cells of a piece of expanded text (tabs already expanded) in the active code page.
int TextCellCount(std::string_view text);

// Runs of tokens that look alike, collected so that a line takes few text outputs.
class TTokenAccumulator {
 public:
  // Start of a paint: empty, with room for `capacity` bytes.
  void Reset(int capacity);
  void Clear();
  bool Empty() const { return text_.empty(); }
  // A new run: the token's text, its cells and the columns before it on the line.
  void Start(std::string_view text, int cells, int columnsBefore, TColor fg, TColor bg,
             TFontStyles style);
  void Append(std::string_view text, int cells);

  std::string_view Text() const { return text_; }
  int Length() const { return static_cast<int>(text_.size()); }
  int Cells() const { return cells_; }
  int ColumnsBefore() const { return columnsBefore_; }
  TColor Foreground() const { return fg_; }
  TColor Background() const { return bg_; }
  TFontStyles Style() const { return style_; }
  int Capacity() const { return capacity_; }

 private:
  void Reserve(int needed);

  std::string text_;
  int capacity_ = 0;
  int cells_ = 0;
  int columnsBefore_ = 0;
  TColor fg_ = clNone;
  TColor bg_ = clNone;
  TFontStyles style_ = 0;
};

using TLineColorsProc = std::function<void(int line, bool& special, TColor& fg, TColor& bg)>;

class TTextAreaPainter {
 public:
  // `lineColors` is asked for each line's colours (may be empty).
  TTextAreaPainter(TCustomVelEdit& editor, ICanvas& canvas, TLineColorsProc lineColors);
  TTextAreaPainter(const TTextAreaPainter&) = delete;
  TTextAreaPainter& operator=(const TTextAreaPainter&) = delete;

  // Paints rectangle r (within the text area): lines firstLine..lastLine, display columns
  // firstColumn..lastColumn.
  void Paint(TRect r, int firstLine, int lastLine, int firstColumn, int lastColumn);

  // The steps of Paint, in their order; a highlighted line uses AddToken and FlushTokens
  // between BeginLine and EndLine instead of PaintPlainLine.
  // The right edge's pen and the margin; keeps r, the lines and the columns for this paint.
  void Prepare(TRect r, int firstLine, int lastLine, int firstColumn, int lastColumn);
  // The selection summary, then the drawer attached to the canvas.
  void BeginLines();
  // The line's text, selection, rectangle and colours.
  void BeginLine(int line);
  // The line as one piece, no highlighter.
  void PaintPlainLine();
  // The line token by token through an enabled highlighter.
  void PaintHighlightedLine(TVelCustomHighlighter& highlighter, int line);
  // Token by token: add each token meeting the painted columns, then flush with the fill.
  void AddToken(std::string_view text, int columnsBefore, TColor fg, TColor bg, TFontStyles style);
  void FlushTokens(bool fillToLineEnd);
  // The right edge through the line.
  void MarkMatches(int line);
  // The bracket at the caret and its partner, and the occurrences of the marked word.
  void MarkCaretMarks(int line);
  void EndLine();
  void EndLines();
  // The area below the last line.
  void PaintBelowText();

  // Per-paint and per-line state, for inspection.
  const TRect& ClipRect() const { return clip_; }
  bool RightEdgeDrawn() const { return rightEdgeDrawn_; }
  int RightEdgeX() const { return rightEdgeX_; }
  bool SelectionShown() const { return selShown_; }
  int SelectionStartColumn() const { return selStartColumn_; }
  int SelectionEndColumn() const { return selEndColumn_; }
  int LineSelStart() const { return lineSelStart_; }
  int LineSelEnd() const { return lineSelEnd_; }
  bool ComplexLine() const { return complexLine_; }
  bool LineSelected() const { return lineSelected_; }
  bool SpecialLine() const { return specialLine_; }
  const TRect& LineRect() const { return lineRect_; }
  const TRect& TokenRect() const { return tokenRect_; }
  const TTokenAccumulator& Accumulator() const { return accu_; }

 private:
  int ColumnX(int column) const;
  void SetColors(TColor fg, TColor bg);
  void FillRect(const TRect& rect);
  void FillTo(int x, TColor fg, TColor bg);
  void FillWithEditorBackground(const TRect& rect);
  void DrawRightEdge(int top, int bottom);
  void DrawFrame(int left, int right, TColorRef color);
  // The x of the left edge of byte `byte` (0-based) of line `line`.
  int ByteX(int line, int byte) const;
  void SummariseSelection();
  // The painted part of a very long line, and where its scan starts.
  void TakeWindow(int line, std::string_view raw);
  // Moves a selection end off the second cell of a character onto the cell after it.
  int PastCharacterStart(int column) const;
  // Paints columns first..last of the accumulated piece, the token rectangle ending at the left
  // edge of column last (a part's end column is exclusive on screen).
  void PaintPart(int first, int last);
  void PaintPiece(std::string_view text, int cells, int columnsBefore, int first, int last);
  void PaintTabMarks(std::string_view text, int columnsBefore, int first, int last,
                     std::size_t fromByte, int fromCell, std::size_t toByte);

  TCustomVelEdit& editor_;
  ICanvas& canvas_;
  TTextDrawer& drawer_;
  const TCodePage& codePage_;
  TLineColorsProc lineColors_;
  bool cellsAreBytes_;  // single-byte and double-byte code pages: one byte, one cell
  int charWidth_;
  int lineHeight_;
  int textOffset_;
  int gutterWidth_;
  int tabWidth_;
  bool showSpecialChars_;
  bool specialLineDefaultFg_;
  TColor editorBackground_;
  TColor currentLineBackground_;
  TColor fontColor_;
  TFontStyles fontStyle_;

  // Per paint.
  TRect clip_;
  int currentLine_ = 0;
  int firstLine_ = 0, lastLine_ = -1;
  int firstColumn_ = 0, lastColumn_ = 0;
  int rightEdgeX_ = 0;
  bool rightEdgeDrawn_ = false;
  bool selShown_ = false;
  int selFirstLine_ = 0, selLastLine_ = 0;
  int selStartColumn_ = 0, selEndColumn_ = 0;
  TTokenAccumulator accu_;
  std::string work_;      // the working copy of the piece being drawn
  std::string expanded_;  // the current line when its tabs had to be expanded
  int nextLineTop_ = 0;

  // Per line. A very long line is painted from a window: lineText_ then starts after
  // lineStartCells_ cells, and scanText_ holds it with the byte before it, from scanStart_ on.
  std::string_view lineText_;
  int lineCells_ = 0;
  int lineStartCells_ = 0;
  bool windowed_ = false;
  bool windowReachesEnd_ = false;
  std::string_view scanText_;
  std::size_t scanStart_ = 0;
  std::intptr_t scanState_ = 0;
  TRect lineRect_;
  TRect tokenRect_;
  int lineSelStart_ = 0, lineSelEnd_ = 0;
  bool complexLine_ = false;
  bool lineSelected_ = false;
  bool specialLine_ = false;
  TColor lineBg_ = clNone;  // the editor's background, or the current line's
  TColor normalFg_ = clNone, normalBg_ = clNone;
  TColor selFg_ = clNone, selBg_ = clNone;
};

}  // namespace vel
