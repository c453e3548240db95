// Texts with the caret and the selection drawn in them, for tables of editing cases:
// '|' the caret, '[' and ']' the first and last selection end, '~' a column of virtual space
// after the end of a line, '\n' between lines.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "view/VelEdit.h"

namespace vel::test {

struct CaretPicture {
  std::vector<std::string> lines;
  TextPoint caret{1, 1};
  TextPoint first{0, 0};  // (0, 0): no selection
  TextPoint last{0, 0};
};

inline CaretPicture ParseCaretPicture(const std::string& picture) {
  CaretPicture p;
  p.lines.emplace_back();
  int column = 1;  // counts the bytes of the line and the '~' columns after it
  for (char c : picture) {
    const TextPoint here{column, int(p.lines.size())};
    switch (c) {
      case '\n':
        p.lines.emplace_back();
        column = 1;
        break;
      case '|': p.caret = here; break;
      case '[': p.first = here; break;
      case ']': p.last = here; break;
      case '~': ++column; break;
      default:
        p.lines.back() += c;
        ++column;
        break;
    }
  }
  return p;
}

// Loads the picture into the editor: its lines, its caret and its selection (anchored at the
// end the caret is not at).
inline void SetCaretPicture(TCustomVelEdit& editor, const std::string& picture) {
  const CaretPicture p = ParseCaretPicture(picture);
  editor.Lines().BeginUpdate();
  editor.Lines().Clear();
  for (const std::string& line : p.lines) editor.Lines().Add(line);
  editor.Lines().EndUpdate();
  if (p.first.Line == 0) {
    editor.PlaceCaretAndSelection(p.caret, p.caret, p.caret);
  } else if (p.caret == p.first) {
    editor.PlaceCaretAndSelection(p.caret, p.last, p.first);
  } else {
    editor.PlaceCaretAndSelection(p.caret, p.first, p.last);
  }
}

// Lines joined by LF.
inline std::string TextOf(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

// The editor's lines joined by LF.
inline std::string TextOf(const TCustomVelEdit& editor) {
  std::string out;
  for (int i = 0; i < editor.Lines().Count(); ++i) {
    if (i > 0) out += '\n';
    out += editor.Lines().Get(i);
  }
  return out;
}

// Draws the editor's lines with its caret and, when there is one, its selection.
inline std::string CaretPictureOf(const TCustomVelEdit& editor) {
  const bool selection = editor.HasSelection();
  const TextPoint first = editor.SelectionFirst();
  const TextPoint last = editor.SelectionLast();
  const TextPoint caret = editor.CaretPos();
  std::string out;
  const int count = std::max(editor.Lines().Count(), 1);
  for (int line = 1; line <= count; ++line) {
    if (line > 1) out += '\n';
    const std::string text =
        line <= editor.Lines().Count() ? std::string(editor.Lines().Get(line - 1)) : "";
    int end = int(text.size()) + 1;
    for (TextPoint p : {first, last, caret})
      if (p.Line == line) end = std::max(end, p.Char);
    for (int column = 1; column <= end; ++column) {
      const TextPoint here{column, line};
      if (selection && here == last) out += ']';
      if (selection && here == first) out += '[';
      if (here == caret) out += '|';
      if (column <= int(text.size()))
        out += text[std::size_t(column - 1)];
      else if (column < end)
        out += '~';
    }
  }
  return out;
}

}  // namespace vel::test
