// Each line keeps the break it ended with in the file; lines the user adds take the break of
// the line they are typed into; the history gives every break back.
#include <gtest/gtest.h>

#include <string>

#include "CaretPicture.h"
#include "EditorFixture.h"
#include "platform/Clipboard.h"
#include "platform/headless/HeadlessClipboard.h"
#include "text/CodePage.h"

namespace vel::test {
namespace {

class LineBreaksTest : public EditorFixture {
 protected:
  LineBreaksTest() { SetClipboard(&clipboard); }
  ~LineBreaksTest() override { SetClipboard(nullptr); }

  // Lines and their breaks: n for LF, c for CR LF, r for CR.
  void Load(const char* picture, const std::string& breaks) {
    SetCaretPicture(editor, picture);
    for (std::size_t i = 0; i < breaks.size(); ++i)
      editor.Lines().SetLineBreak(int(i), BreakOfLetter(breaks[i]));
  }
  std::string Breaks() const {
    std::string out;
    for (int i = 0; i < editor.Lines().Count(); ++i) out += BreakLetter(editor.Lines().LineBreak(i));
    return out;
  }
  void Run(TVelEditorCommand command) { editor.ProcessCommand(command, '\0', nullptr); }

  THeadlessClipboard clipboard;
};

TEST_F(LineBreaksTest, NewLinesTakeTheBreakOfTheLineTheyAreTypedInto) {
  Load("a\nb|b\nc", "ncn");
  Run(ecLineBreak);
  EXPECT_EQ(TextOf(editor), "a\nb\nb\nc");
  EXPECT_EQ(Breaks(), "nccn");

  Load("a\n|b\nc", "nrn");
  Run(ecLineBreak);  // at the front: the empty line goes above, like the line it split from
  EXPECT_EQ(Breaks(), "nrrn");

  Load("a\nb|\nc", "nrc");
  Run(ecInsertLine);
  EXPECT_EQ(Breaks(), "nrrc");

  // Text from other programs ends its lines with LF; here they become the line's own breaks.
  Load("a\nb|b\nc", "ncn");
  clipboard.Put(CF_TEXT, "x\ny\nz");
  Run(ecPaste);
  EXPECT_EQ(TextOf(editor), "a\nbx\ny\nzb\nc");
  EXPECT_EQ(Breaks(), "ncccn");

  Load("a\n|b\nc", "nrc");
  editor.SetSelectionMode(smLine);
  clipboard.Put(CF_TEXT, "x\ny\n");
  Run(ecPaste);
  EXPECT_EQ(TextOf(editor), "a\nx\ny\nb\nc");
  EXPECT_EQ(Breaks(), "nrrrc");
}

// Joins, deletions and replacements of lines with different breaks, each undone and redone:
// the breaks come back with the text.
TEST_F(LineBreaksTest, TheHistoryGivesEveryBreakBack) {
  struct Case {
    const char* Name;
    const char* Picture;
    TVelEditorCommand Command;
    const char* After;
    const char* BreaksAfter;
  } cases[] = {
      {"BackspaceJoin", "a\n|b\nc", ecDeleteLastChar, "ab\nc", "rc"},
      {"DeleteJoin", "a|\nb\nc", ecDeleteChar, "ab\nc", "rc"},
      {"DeleteLine", "a\nb|\nc", ecDeleteLine, "a\nc", "nc"},
      {"DeleteTheLastLine", "a\nb\nc|", ecDeleteLine, "a\nb", "nc"},
      {"TypeOverLines", "a[\nb\n]|c", ecChar, "axc", "c"},
      {"CutLines", "[a\nb\n]|c", ecCut, "c", "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(c.Picture, "nrc");
    const std::string text = TextOf(editor);
    editor.ProcessCommand(c.Command, 'x', nullptr);
    EXPECT_EQ(TextOf(editor), c.After);
    EXPECT_EQ(Breaks(), c.BreaksAfter);
    Run(ecUndo);
    EXPECT_EQ(TextOf(editor), text);
    EXPECT_EQ(Breaks(), "nrc");
    Run(ecRedo);
    EXPECT_EQ(TextOf(editor), c.After);
    EXPECT_EQ(Breaks(), c.BreaksAfter);
  }
}

// A CR-ended line before an empty LF-ended one reads like one CR LF break in a text; the
// history keeps the two breaks apart.
TEST_F(LineBreaksTest, ACrBeforeAnEmptyLfLineStaysTwoLines) {
  Load("[a\n\n]|b", "rnc");
  Run(ecDeleteLastChar);
  EXPECT_EQ(TextOf(editor), "b");
  Run(ecUndo);
  EXPECT_EQ(TextOf(editor), "a\n\nb");
  EXPECT_EQ(Breaks(), "rnc");
}

// Other programs get LF whatever the lines ended with.
TEST(PlainTextForOtherPrograms, EveryBreakBecomesLf) {
  EXPECT_EQ(PlainTextForOtherPrograms("a\rb\r\nc\nd"), "a\nb\nc\nd");
}

}  // namespace
}  // namespace vel::test
