// A recorded paint of the text area as a small text picture of the screen: one row per line,
// one cell per column, starting at the first cell right of the margin. In a row:
//   abc        cells in the normal look (the font's colour and style on the editor background)
//   [abc]      cells in the selection colours
//   {k:abc}    cells in the look a test named k with Look()
//   {?..:abc}  cells in a look nobody named: its text colour, background and style in hex
//   ~          a cell nothing was painted into
//   ½          the visible half of a wide character whose other half was not drawn with it
// A blank cell shows only a background: it counts as normal on the editor background and
// otherwise continues the run before it when the backgrounds agree. Every row ends with '|'.
#pragma once

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/RecordingCanvas.h"
#include "text/CodePage.h"
#include "view/VelEdit.h"
#include "view/VelTextDrawer.h"

namespace vel::test {

// Rows of an expected picture, joined the way ScreenPicture renders them.
inline std::string Rows(std::initializer_list<std::string_view> rows) {
  std::string joined;
  for (std::string_view row : rows) {
    if (!joined.empty()) joined += '\n';
    joined += row;
  }
  return joined;
}

// A line the pen drew: from (X1, Y1) to (X2, Y2), the end excluded.
struct PenLine {
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  TColorRef Color = 0;
  int Width = 0;
  friend bool operator==(const PenLine&, const PenLine&) = default;
};

inline void PrintTo(const PenLine& l, std::ostream* os) {
  *os << "(" << l.X1 << "," << l.Y1 << ")-(" << l.X2 << "," << l.Y2 << ") colour " << l.Color
      << " width " << l.Width;
}

inline std::vector<PenLine> PenLines(const RecordingCanvas& canvas) {
  std::vector<PenLine> lines;
  for (const CanvasCall* call : canvas.CallsOf(CanvasCallKind::LineTo))
    lines.push_back(
        {call->From.X, call->From.Y, call->X, call->Y, call->State.PenColor, call->State.PenWidth});
  return lines;
}

class ScreenPicture {
 public:
  ScreenPicture(TCustomVelEdit& editor, int columns, int rows)
      : editor_(editor),
        left_(editor.GutterWidth() + 2),
        cellWidth_(editor.CharWidth()),
        lineHeight_(editor.LineHeight()),
        columns_(columns),
        rows_(rows) {
    looks_.push_back({"", ColorToRGB(editor.Font().Color()), ColorToRGB(editor.EditorBackground()),
                      editor.Font().Style()});
    looks_.push_back({"[", ColorToRGB(editor.SelectedColor().Foreground()),
                      ColorToRGB(editor.SelectedColor().Background()), editor.Font().Style()});
  }

  ScreenPicture& Look(std::string name, TColor fg, TColor bg, TFontStyles style = 0) {
    looks_.push_back({std::move(name), ColorToRGB(fg), ColorToRGB(bg), style});
    return *this;
  }

  std::string Render(const RecordingCanvas& canvas) const {
    std::vector<Cell> cells(static_cast<std::size_t>(columns_ * rows_));
    std::map<HFONT, int> styles = StylesOfFonts();
    for (const CanvasCall& call : canvas.Calls())
      if (call.Kind == CanvasCallKind::ExtTextOut) Apply(call, styles, cells);

    std::string picture;
    for (int row = 0; row < rows_; ++row) {
      if (row > 0) picture += '\n';
      std::string open;  // the marker of the run being written
      int previous = -1;
      for (int column = 0; column < columns_; ++column) {
        const Cell& cell = cells[static_cast<std::size_t>(row * columns_ + column)];
        std::string marker;
        int look = 0;
        if (cell.Painted) {
          look = Match(cell, previous);
          marker = look >= 0 ? looks_[static_cast<std::size_t>(look)].Name : Unknown(cell);
        }
        if (marker != open) {
          picture += Close(open);
          picture += Open(marker);
          open = marker;
        }
        previous = look;
        picture += cell.Painted ? cell.Glyph : "~";
      }
      picture += Close(open);
      picture += '|';
    }
    return picture;
  }

 private:
  struct LookDef {
    std::string Name;
    TColorRef Fg, Bg;
    TFontStyles Style;
  };
  struct Cell {
    bool Painted = false;
    std::string Glyph = " ";
    bool Continuation = false;  // the right half of the wide character to its left
    TColorRef Fg = 0, Bg = 0;
    int Style = 0;
    bool Blank() const { return Glyph == " " || Glyph.empty(); }
  };

  static std::string Open(const std::string& marker) {
    if (marker.empty()) return "";
    if (marker == "[") return "[";
    return "{" + marker + ":";
  }
  static std::string Close(const std::string& marker) {
    if (marker.empty()) return "";
    return marker == "[" ? "]" : "}";
  }

  static std::string Hex(TColorRef c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%06X", static_cast<unsigned>(c));
    return buffer;
  }
  static std::string Unknown(const Cell& cell) {
    if (cell.Blank()) return "?bg=" + Hex(cell.Bg);
    return "?fg=" + Hex(cell.Fg) + ",bg=" + Hex(cell.Bg) + ",s=" + std::to_string(cell.Style);
  }

  bool Fits(const Cell& cell, const LookDef& look) const {
    if (cell.Bg != look.Bg) return false;
    return cell.Blank() || (cell.Fg == look.Fg && cell.Style == look.Style);
  }
  // A blank cell in the normal look is shown as normal; otherwise the look of the cell before
  // it when that fits (so blanks do not break a run), else the first that fits; -1 for none.
  int Match(const Cell& cell, int previous) const {
    if (cell.Blank() && Fits(cell, looks_[0])) return 0;
    if (previous >= 0 && Fits(cell, looks_[static_cast<std::size_t>(previous)])) return previous;
    for (std::size_t i = 0; i < looks_.size(); ++i)
      if (Fits(cell, looks_[i])) return static_cast<int>(i);
    return -1;
  }

  std::map<HFONT, int> StylesOfFonts() const {
    std::map<HFONT, int> styles;
    const TFontStock& stock = editor_.TextDrawer().FontStock();
    for (int i = 0; i < 16; ++i) {
      const StyleFontEntry* entry = stock.StyleEntry(i);
      if (entry && entry->Handle) styles[entry->Handle] = i;
    }
    return styles;
  }

  static std::string Utf8Of(char32_t c) {
    std::string s;
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else if (c < 0x800) {
      s += static_cast<char>(0xC0 | (c >> 6));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      s += static_cast<char>(0xE0 | (c >> 12));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (c >> 18));
      s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
  }
  // A byte on its own: Latin-1 above 0xA0 (Windows-1252 agrees there), '?' for 0x80-0x9F.
  static std::string SingleByteGlyph(unsigned char b) {
    if (b < 0x80) return std::string(1, static_cast<char>(b));
    if (b < 0xA0) return "?";
    return Utf8Of(b);
  }
  static std::string GlyphAt(const TCodePage& cp, std::string_view text, std::size_t i,
                             int& length) {
    length = std::max(1, cp.CharLength(text, i));
    if (length == 1) return SingleByteGlyph(static_cast<unsigned char>(text[i]));
    if (cp.GetKind() == TCodePage::Kind::Utf8) return std::string(text.substr(i, length));
    return Utf8Of(cp.Decode(text, i));
  }

  bool CellInRect(int column, int row, const TRect& r) const {
    const int cx = left_ + column * cellWidth_ + cellWidth_ / 2;
    const int cy = row * lineHeight_ + lineHeight_ / 2;
    return r.Left <= cx && cx < r.Right && r.Top <= cy && cy < r.Bottom;
  }

  // A cell gets new content: a wide character's right half beside it loses its left half.
  void Overwrite(std::vector<Cell>& cells, int row, int column) const {
    if (column + 1 < columns_) {
      Cell& next = cells[static_cast<std::size_t>(row * columns_ + column + 1)];
      if (next.Continuation) {
        next.Continuation = false;
        next.Glyph = "½";
      }
    }
  }

  void Apply(const CanvasCall& call, const std::map<HFONT, int>& styles,
             std::vector<Cell>& cells) const {
    const bool opaque = (call.Options & ETO_OPAQUE) && call.HasRect;
    const bool clipped = (call.Options & ETO_CLIPPED) && call.HasRect;
    const int row = call.Y >= 0 ? call.Y / lineHeight_ : -1;
    if (opaque) {
      for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c)
          if (CellInRect(c, r, call.Rect)) {
            Overwrite(cells, r, c);
            Cell& cell = cells[static_cast<std::size_t>(r * columns_ + c)];
            cell = Cell{};
            cell.Painted = true;
            cell.Bg = call.State.BkColor;
          }
    }
    if (call.Text.empty() || row < 0 || row >= rows_) return;
    auto found = styles.find(call.State.Font);
    const int style = found == styles.end() ? -1 : found->second;
    const TCodePage& cp = ActiveCodePage();
    const std::vector<int> x = call.BytePositions();
    for (std::size_t i = 0; i < call.Text.size();) {
      int length = 1;
      std::string glyph = GlyphAt(cp, call.Text, i, length);
      const int x0 = x[i], x1 = x[std::min(call.Text.size(), i + std::size_t(length))];
      bool firstCell = false, drewFirst = false;
      for (int c = 0; c < columns_; ++c) {
        const int cx = left_ + c * cellWidth_ + cellWidth_ / 2;
        if (cx < x0 || cx >= x1) continue;
        firstCell = cx < x0 + cellWidth_;
        if (!clipped || CellInRect(c, row, call.Rect)) {
          Overwrite(cells, row, c);
          Cell& cell = cells[static_cast<std::size_t>(row * columns_ + c)];
          cell.Painted = true;
          if (opaque) cell.Bg = call.State.BkColor;
          cell.Fg = call.State.TextColor;
          cell.Style = style;
          cell.Continuation = !firstCell && drewFirst;
          cell.Glyph = firstCell ? glyph : drewFirst ? "" : "½";
          drewFirst = drewFirst || firstCell;
        }
      }
      i += static_cast<std::size_t>(length);
    }
  }

  TCustomVelEdit& editor_;
  int left_;
  int cellWidth_;
  int lineHeight_;
  int columns_;
  int rows_;
  std::vector<LookDef> looks_;
};

}  // namespace vel::test
