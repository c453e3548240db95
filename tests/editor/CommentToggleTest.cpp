// Ctrl+/: line comments on and off, as one undo step that keeps the selection on its lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CaretPicture.h"
#include "EditorFixture.h"
#include "editor/VelEditKeyCmds.h"

namespace vel::test {
namespace {

class CommentToggleTest : public EditorFixture {
 protected:
  void Run(TVelEditorCommand command) { editor.ProcessCommand(command, '\0', nullptr); }
  // The text with the caret and the selection drawn in.
  std::string Picture() const {
    std::string out;
    const TextPoint first = editor.SelectionFirst();
    const TextPoint last = editor.SelectionLast();
    const bool selected = editor.HasSelection();
    for (int line = 1; line <= editor.Lines().Count(); ++line) {
      if (line > 1) out += '\n';
      const std::string text(editor.Lines().Get(line - 1));
      for (int column = 1; column <= int(text.size()) + 1; ++column) {
        if (selected && first == TextPoint{column, line}) out += '[';
        if (editor.CaretPos() == TextPoint{column, line}) out += '|';
        if (selected && last == TextPoint{column, line}) out += ']';
        if (column <= int(text.size())) out += text[std::size_t(column - 1)];
      }
    }
    return out;
  }
};

TEST_F(CommentToggleTest, TogglesAtTheCommonIndentAndBackAsOneStep) {
  struct {
    const char* before;
    const char* after;
  } const cases[] = {
      // The caret's line alone.
      {"sel|ect 1\nx", "-- sel|ect 1\nx"},
      {"|select", "-- |select"},
      {"  -- sel|ect 1", "  sel|ect 1"},
      {"--sel|ect 1", "sel|ect 1"},
      // Every line the selection touches, at the least indent; blank lines stay.
      {"  [a\n\n    b\n  ]|c", "  [-- a\n\n  --   b\n  |]-- c"},
      {"    [a\n   \n  b|]", "  --   [a\n   \n  -- b|]"},
      // Tabs count to their stop: the comment goes after the blanks that fit in the indent.
      {"\t[a\n        b|]", "\t[-- a\n        -- b|]"},
      {"\t[a\n  b|]", "-- \t[a\n  -- b|]"},
      // A selection ending at a line's start leaves that line out.
      {"[a\nb\n]|c", "[-- a\n-- b\n|]c"},
      // All commented: the comments go, with the blank after them.
      {"[-- a\n  --b\n\n-- c|]", "[a\n  b\n\nc|]"},
      // Partly commented: everything gets one more.
      {"[-- a\nb|]", "[-- -- a\n-- b|]"},
      // The caret inside the removed comment stays at the comment's place.
      {"-|- a", "|a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    SetCaretPicture(editor, c.before);
    editor.UndoList().DiscardAll();
    const std::string original = TextOf(editor);
    Run(ecToggleComment);
    EXPECT_EQ(Picture(), c.after);
    const std::string toggled = TextOf(editor);
    // One step back and forth, exactly.
    editor.PerformUndo();
    EXPECT_EQ(TextOf(editor), original);
    EXPECT_FALSE(editor.UndoAvailable());
    editor.PerformRedo();
    EXPECT_EQ(TextOf(editor), toggled);
  }
}

TEST_F(CommentToggleTest, BlankLinesAloneAndReadOnlyTextStayAsTheyAre) {
  SetCaretPicture(editor, "  |\nx");
  Run(ecToggleComment);
  EXPECT_EQ(TextOf(editor), "  \nx");
  EXPECT_FALSE(editor.UndoAvailable());
  SetCaretPicture(editor, "|x");
  editor.SetReadOnly(true);
  Run(ecToggleComment);
  EXPECT_EQ(TextOf(editor), "x");
}

TEST_F(CommentToggleTest, ToggledTwiceGivesTheTextBack) {
  SetCaretPicture(editor, "[begin\n\tnull;\n  -- done\nend;|]");
  const std::string original = TextOf(editor);
  Run(ecToggleComment);
  EXPECT_EQ(TextOf(editor), "-- begin\n-- \tnull;\n--   -- done\n-- end;");
  Run(ecToggleComment);
  EXPECT_EQ(TextOf(editor), original);
}

class ZoomTest : public EditorFixture {
 protected:
  void Run(TVelEditorCommand command) { editor.ProcessCommand(command, '\0', nullptr); }
};

TEST_F(ZoomTest, StepsAPixelBetweenLimitsAndTheGutterFollows) {
  ASSERT_EQ(editor.Font().Height(), -13);
  ASSERT_EQ(editor.Gutter().Font().Height(), -11);
  const int lineHeight = editor.LineHeight();
  Run(ecZoomIn);
  EXPECT_EQ(editor.Font().Height(), -14);
  EXPECT_EQ(editor.Gutter().Font().Height(), -12);  // 11 × 14 / 13, rounded
  EXPECT_GT(editor.LineHeight(), lineHeight);
  for (int i = 0; i < 100; ++i) Run(ecZoomIn);
  EXPECT_EQ(editor.FontPixels(), TCustomVelEdit::kMaxZoom);
  EXPECT_EQ(editor.Gutter().Font().Height(), -61);  // 11 × 72 / 13
  for (int i = 0; i < 100; ++i) Run(ecZoomOut);
  EXPECT_EQ(editor.FontPixels(), TCustomVelEdit::kMinZoom);
  EXPECT_EQ(editor.Gutter().Font().Height(), -5);
  Run(ecZoomReset);
  EXPECT_EQ(editor.Font().Height(), -13);
  EXPECT_EQ(editor.Gutter().Font().Height(), -11);
  EXPECT_EQ(editor.LineHeight(), lineHeight);
  EXPECT_FALSE(editor.Modified());
}

TEST_F(ZoomTest, TheWheelZoomsANotchAStepAndFineWheelsAddUp) {
  struct {
    std::vector<int> deltas;
    int pixels;
  } const cases[] = {
      {{120}, 14},          {{-120}, 12},        {{240}, 15},  {{60, 60}, 14},
      {{40, 40, 30}, 13},   {{40, 40, 40}, 14},  {{-60, 60, 60}, 14},  // a turn starts afresh
      {{90, -30, 120}, 14},
  };
  for (const auto& c : cases) {
    Run(ecZoomReset);
    // What is left over from the case before does not count.
    editor.ZoomByWheel(c.deltas.front() > 0 ? -1 : 1);
    for (int delta : c.deltas) editor.ZoomByWheel(delta);
    EXPECT_EQ(editor.FontPixels(), c.pixels) << ::testing::PrintToString(c.deltas);
  }
}

TEST_F(ZoomTest, TheCaretsLineKeepsItsPlaceOnTheScreen) {
  editor.Lines().BeginUpdate();
  for (int i = 1; i <= 500; ++i) editor.Lines().Add("line " + std::to_string(i));
  editor.Lines().EndUpdate();
  editor.SetTopLine(100);
  editor.SetCaretPos({1, 110});
  for (TVelEditorCommand command : {ecZoomIn, ecZoomIn, ecZoomIn, ecZoomOut, ecZoomReset,
                                    ecZoomOut, ecZoomOut, ecZoomOut, ecZoomOut}) {
    const int y = editor.CaretPixelY();
    const int oldHeight = editor.LineHeight();
    Run(command);
    EXPECT_LE(std::abs(editor.CaretPixelY() - y), std::max(oldHeight, editor.LineHeight()) / 2 + 1)
        << "command " << command;
    EXPECT_EQ(editor.CaretPos(), (TextPoint{1, 110}));
  }
  // Zoomed in so far that the caret's row is off the screen, it is on the last row.
  editor.SetTopLine(110 - editor.VisibleLineCount() + 1);
  for (int i = 0; i < 40; ++i) Run(ecZoomIn);
  EXPECT_EQ(editor.TopLine() + editor.VisibleLineCount() - 1, 110);
}

}  // namespace
}  // namespace vel::test
