// An editor control in a headless window, with lines set from a list.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>

#include "platform/headless/HeadlessWindowHost.h"
#include "view/VelEdit.h"

namespace vel {

inline void PrintTo(const TextPoint& p, std::ostream* os) {
  *os << "(" << p.Char << ", " << p.Line << ")";
}
inline void PrintTo(const DisplayPoint& p, std::ostream* os) {
  *os << "(" << p.Column << ", " << p.Row << ")";
}
inline void PrintTo(const TRect& r, std::ostream* os) {
  *os << "{" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << "}";
}
inline void PrintTo(const TPoint& p, std::ostream* os) { *os << "(" << p.X << ", " << p.Y << ")"; }

}  // namespace vel

namespace vel::test {

// Switches one option of the editor on or off.
inline void SetOption(TCustomVelEdit& editor, TVelEditorOption option, bool on) {
  TVelEditorOptions options = editor.Options();
  if (on)
    options.Include(option);
  else
    options.Exclude(option);
  editor.SetOptions(options);
}

class EditorFixture : public ::testing::Test {
 protected:
  // 640 x 480 client: with the headless font engine's Courier New 10 (13 px) cell of 8 x 16
  // pixels and the 30-pixel gutter that is 76 columns and 30 lines.
  EditorFixture() : host(640, 480) { editor.SetHost(&host); }
  ~EditorFixture() override { editor.SetHost(nullptr); }

  void SetLines(std::initializer_list<const char*> lines) {
    editor.Lines().BeginUpdate();
    editor.Lines().Clear();
    for (const char* line : lines) editor.Lines().Add(line);
    editor.Lines().EndUpdate();
  }

  void SetOption(TVelEditorOption option, bool on) { test::SetOption(editor, option, on); }

  HeadlessWindowHost host;
  TVelEdit editor;
};

}  // namespace vel::test
