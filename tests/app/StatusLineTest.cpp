// The status line: its texts for editor states, and the selection's size counted in steps.
#include "app/StatusLine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "../editor/CaretPicture.h"
#include "EditorFixture.h"
#include "platform/Stream.h"
#include "text/CodePage.h"

namespace vel::test {
namespace {

class StatusLineTest : public EditorFixture {
 protected:
  TStatusTexts Texts() {
    TStatusLine status;
    status.Update(editor);
    EXPECT_TRUE(status.Complete());
    return status.Texts();
  }
  TCodePageScope codePage{TCodePage::Utf8()};
};

struct StatusCase {
  const char* picture;
  TVelSelectionMode mode;
  bool insert;
  const char* position;
  const char* selection;
  const char* selectionMode;
};

TEST_F(StatusLineTest, TextsDescribeTheCaretTheSelectionAndTheModes) {
  const StatusCase cases[] = {
      {"|select", smNormal, true, "Ln 1, Col 1", "", ""},
      {"a\nb\n\tx|y", smNormal, false, "Ln 3, Col 10", "", ""},  // a tab expands to column 9
      {"[se]|lect", smNormal, true, "Ln 1, Col 3", "(2 characters)", ""},
      {"s[elect\n\n|x]", smNormal, true, "Ln 3, Col 1", "(3 lines, 8 characters)", ""},
      // Ending at a line's start does not take that line; its break counts.
      {"[a\nb\n]|c", smNormal, true, "Ln 3, Col 1", "(2 lines, 4 characters)", ""},
      // UTF-8: characters, not bytes; the caret's column is a display cell.
      {"[ñandú]| x", smNormal, true, "Ln 1, Col 6", "(5 characters)", ""},
      {"é[x]|", smNormal, true, "Ln 1, Col 3", "(1 character)", ""},
      // Line mode takes the lines whole, each with its break but the text's last.
      {"a[b\nc|d]", smLine, true, "Ln 2, Col 2", "(2 lines, 5 characters)", "LINE"},
      {"x\na[b\nc]|d\ny", smLine, true, "Ln 3, Col 2", "(2 lines, 6 characters)", "LINE"},
      // Made upwards, the anchor below the caret: the same whole lines.
      {"x\na[|b\nc]d\ny", smLine, true, "Ln 2, Col 2", "(2 lines, 6 characters)", "LINE"},
      {"x\na[|b\ncd]", smLine, true, "Ln 2, Col 2", "(2 lines, 5 characters)", "LINE"},
      // Column mode: display columns by rows, a block of no width too.
      {"ab[cd\nabcd\nab|]cd", smColumn, true, "Ln 3, Col 3", "0\u00D73 block", "COLUMN"},
      {"a[bcd\nabcd\nabc|]d", smColumn, true, "Ln 3, Col 4", "2\u00D73 block", "COLUMN"},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.picture);
    SetCaretPicture(editor, c.picture);
    editor.SetSelectionMode(c.mode);
    editor.SetInsertMode(c.insert);
    const TStatusTexts texts = Texts();
    EXPECT_EQ(texts.Position, c.position);
    EXPECT_EQ(texts.Selection, c.selection);
    EXPECT_EQ(texts.SelectionMode, c.selectionMode);
    EXPECT_EQ(texts.InsertMode, c.insert ? "INS" : "OVR");
    EXPECT_EQ(texts.CodePage, "UTF-8");
  }
}

TEST_F(StatusLineTest, LineBreaksNameTheFilesBreaksOrAMix) {
  struct {
    const char* bytes;
    const char* name;
  } const cases[] = {
      {"a\r\nb\r\n", "CRLF"}, {"a\nb", "LF"},        {"a\rb\r", "CR"},
      {"a\r\nb\n", "Mixed"},  {"a\rb\r\n", "Mixed"}, {"", "LF"},
      {"a", "LF"},            {"a\r\nb", "CRLF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    TMemoryStream stream;
    stream.WriteBuffer(c.bytes, std::strlen(c.bytes));
    editor.Lines().LoadFromStream(stream);
    EXPECT_EQ(Texts().LineBreaks, c.name);
  }
  // A line typed into a CR LF text takes CR LF; one set to LF makes the text mixed.
  editor.Lines().Insert(0, "new");
  EXPECT_EQ(Texts().LineBreaks, "CRLF");
  editor.Lines().SetLineBreak(1, lbsLf);
  EXPECT_EQ(Texts().LineBreaks, "Mixed");
  editor.Lines().Delete(1);
  EXPECT_EQ(Texts().LineBreaks, "CRLF");
  editor.Lines().SetLineBreakStyle(lbsCr);
  EXPECT_EQ(Texts().LineBreaks, "CR");
}

// The counter follows a moving selection end by counting only what the end passed, in slices
// of any budget, and always agrees with counting the selection afresh.
TEST_F(StatusLineTest, SelectionCountFollowsMovesInSlices) {
  std::string picture;
  for (int i = 0; i < 40; ++i) picture += "line " + std::to_string(i) + " \xC3\xA9t\xC3\xA9\n";
  SetCaretPicture(editor, picture + "|");
  std::mt19937 random(7);
  TSelectionCounter counter;
  const TVelEditorCommand moves[] = {ecSelUp,      ecSelDown,         ecSelLeft,   ecSelRight,
                                     ecSelPageUp,  ecSelEditorBottom, ecSelWordLeft,
                                     ecSelLineEnd, ecLineSelect,      ecNormalSelect, ecUp};
  for (int step = 0; step < 400; ++step) {
    editor.ProcessCommand(moves[random() % std::size(moves)], '\0', nullptr);
    counter.Follow(editor);
    const std::size_t budget = random() % 3 == 0 ? 1 : 40;
    while (!counter.CountSome(editor, budget)) {
    }
    TSelectionCounter fresh;
    fresh.Follow(editor);
    ASSERT_TRUE(fresh.CountSome(editor, SIZE_MAX));
    ASSERT_EQ(counter.Characters(), fresh.Characters()) << "step " << step;
  }
  // Selecting everything counts every character and every break but the last line's.
  editor.SetSelectionMode(smNormal);
  editor.SelectAll();
  counter.Follow(editor);
  while (!counter.CountSome(editor, 1)) {
  }
  EXPECT_EQ(counter.Characters(), std::int64_t(picture.size()) - 2 * 40);
}

TEST_F(StatusLineTest, ALargeSelectionIsCountedLater) {
  SetCaretPicture(editor, "|");
  editor.Lines().BeginUpdate();
  editor.Lines().Clear();
  const std::string line(1000, 'x');
  for (int i = 0; i < 3000; ++i) editor.Lines().Add(line);
  editor.Lines().EndUpdate();
  editor.SelectAll();
  TStatusLine status;
  status.Update(editor);
  EXPECT_FALSE(status.Complete());
  EXPECT_EQ(status.Texts().Selection, "(3000 lines, \u2026 characters)");
  int slices = 0;
  while (!status.CountSome(editor)) ++slices;
  EXPECT_GE(slices, 1);
  EXPECT_EQ(status.Texts().Selection, "(3000 lines, 3002999 characters)");
}

}  // namespace
}  // namespace vel::test
