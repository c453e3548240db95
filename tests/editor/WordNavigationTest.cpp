/*
 * Checks where the word commands put the caret and where the word around the caret starts and
 * ends. Most cases are pictures of the text: "|" is the caret, square brackets enclose the
 * selection, "~" is a column of virtual space past the line end, and "\n" starts a new line. A
 * picture sets up the editor, a command runs, and the editor is turned back into a picture to
 * compare. The later tests change the highlighter or the code page, since both affect what counts
 * as a word.
 */
#include <gtest/gtest.h>

#include "CommandCases.h"
#include "highlight/VelHighlighterSQL.h"

namespace vel::test {
namespace {

// An empty subclass gives these rows a suite of their own; TEST_P and the instantiation below are
// tied together by its name.
class WordMoveTest : public CommandTableTest {};
TEST_P(WordMoveTest, Moves) { RunCase(); }

// At the end of a line the exact column matters. In "abc |def" the caret is on the first letter of
// the last word, so the move ends after the "f". In "ab|c" it is already on the last character, so
// the move goes on to the next line. With blanks behind the word, as in "ab|c  ", it stops at the
// line end again.
INSTANTIATE_TEST_SUITE_P(
    Commands, WordMoveTest,
    ::testing::ValuesIn(std::vector<CommandCase>{
        {"next from a word start", "|abc def", ecWordRight, "abc |def"},
        {"next from inside a word", "ab|c def", ecWordRight, "abc |def"},
        {"next from a blank", "abc| def", ecWordRight, "abc |def"},
        {"next after punctuation", "|foo.bar", ecWordRight, "foo.|bar"},
        {"next from punctuation", "foo|(bar)", ecWordRight, "foo(|bar)"},
        {"next from the last word goes to the line end", "abc |def", ecWordRight, "abc def|"},
        {"next over trailing blanks goes to the line end", "ab|c  ", ecWordRight, "abc  |"},
        {"next before the last character goes to the next line", "ab|c\n  xy", ecWordRight,
         "abc\n  |xy"},
        {"next at the line end goes to the next line's first word", "abc|\n  xy", ecWordRight,
         "abc\n  |xy"},
        {"next from virtual space goes to the next line", "abc~~|\nxy", ecWordRight,
         "abc\n|xy"},
        {"next onto a line without words goes to column 1", "abc|\n  ", ecWordRight,
         "abc\n|  "},
        {"next from an empty line", "|\nab", ecWordRight, "\n|ab"},
        {"next at the end of the text stays", "ab\nabc|", ecWordRight, "ab\nabc|"},
        {"sel next", "|abc def", ecSelWordRight, "[abc ]|def"},
        {"previous from the line end", "abc def|", ecWordLeft, "abc |def"},
        {"previous from inside a word", "abc de|f", ecWordLeft, "abc |def"},
        {"previous from a word start", "abc |def", ecWordLeft, "|abc def"},
        {"previous over punctuation", "foo(bar)|", ecWordLeft, "foo(|bar)"},
        {"previous at the text start stays", "|abc", ecWordLeft, "|abc"},
        {"previous at a line start goes to the previous line end", "ab\n|cd", ecWordLeft,
         "ab|\ncd"},
        {"previous over leading blanks goes to the previous line end", "ab\n  |cd",
         ecWordLeft, "ab|\n  cd"},
        {"previous over leading blanks of the first line goes to column 1", "  |cd",
         ecWordLeft, "|  cd"},
        {"previous from virtual space", "abc def~~|", ecWordLeft, "abc |def"},
        {"sel previous", "abc de|f", ecSelWordLeft, "abc [|de]f"},
        {"symbols outside the break set belong to words", "a<b|", ecWordLeft, "|a<b"},
    }),
    CaseName);

class WordNavigationTest : public EditorFixture {
 protected:
  // One byte is one character here, so \xE9 in the cases below is a whole letter.
  TCodePageScope codePage{TCodePage::SingleByte()};
};

// The first row starts from the same picture as the last row of the table above, where "a<b" is
// one word. With the SQL highlighter "<" separates words, so the move stops after it.
TEST_F(WordNavigationTest, HighlighterDecidesTheWordCharacters) {
  TSQLHighlighter sql;
  sql.SetSQLDialect(sqlOracle);
  editor.SetHighlighter(&sql);
  const struct {
    const char* before;
    TVelEditorCommand command;
    const char* after;
  } cases[] = {
      {"a<b|", ecWordLeft, "a<|b"},          // not an identifier character
      {"|v$session x", ecWordRight, "v$session |x"},
      {"|\xE9t\xE9 x", ecWordRight, "\xE9t\xE9 |x"},  // Latin-1 letters
  };
  for (const auto& c : cases) {
    SetCaretPicture(editor, c.before);
    editor.ProcessCommand(c.command, '\0', nullptr);
    EXPECT_EQ(CaretPictureOf(editor), c.after) << c.before;
  }
  // Starts from the current set, so the existing break characters stay and "$" is added to them.
  // The name then splits, and the next word start is the "s" at column 3.
  TCharSet breaks = sql.WordBreakChars();
  breaks.set('$');  // the break characters are taken out of the identifier characters
  sql.SetWordBreakChars(breaks);
  SetCaretPicture(editor, "|v$session x");
  editor.ProcessCommand(ecWordRight, '\0', nullptr);
  EXPECT_EQ(CaretPictureOf(editor), "v$|session x");
  // The highlighter is local to this test and is destroyed before the fixture's editor, so the
  // editor must let go of it first.
  editor.SetHighlighter(nullptr);
}

TEST_F(WordNavigationTest, EveryMultiByteCharacterIsAWordOfItsOwn) {
  // Replaces the fixture's single-byte code page for this test. Each three-byte sequence below is
  // then one character, and the caret must not stop between its bytes.
  TCodePageScope utf8(TCodePage::Utf8());
  const struct {
    const char* before;
    TVelEditorCommand command;
    const char* after;
  } cases[] = {
      {"|\xE6\x97\xA5\xE6\x9C\xAC x", ecWordRight, "\xE6\x97\xA5|\xE6\x9C\xAC x"},
      {"\xE6\x97\xA5|\xE6\x9C\xAC x", ecWordRight, "\xE6\x97\xA5\xE6\x9C\xAC |x"},
      {"ab|c \xE6\x97\xA5", ecWordRight, "abc |\xE6\x97\xA5"},
      {"\xE6\x97\xA5\xE6\x9C\xAC x|", ecWordLeft, "\xE6\x97\xA5\xE6\x9C\xAC |x"},
      {"\xE6\x97\xA5\xE6\x9C\xAC |x", ecWordLeft, "\xE6\x97\xA5|\xE6\x9C\xAC x"},
      {"ab \xE6\x97\xA5|", ecWordLeft, "ab |\xE6\x97\xA5"},
  };
  for (const auto& c : cases) {
    SetCaretPicture(editor, c.before);
    editor.ProcessCommand(c.command, '\0', nullptr);
    EXPECT_EQ(CaretPictureOf(editor), c.after) << c.before;
  }
}

// Columns count from 1 and the end is the column after the last character: "two" in "one two
// three" fills columns 5 to 7, giving 5 and 8. A caret just behind a word, or in virtual space
// after it, still finds that word. With blanks on both sides, start and end are both the caret.
TEST_F(WordNavigationTest, WordEndsAroundTheCaret) {
  const struct {
    const char* picture;
    int start, end;
  } cases[] = {
      {"one tw|o three", 5, 8}, {"one |two", 5, 8},  {"one| two", 1, 4},
      {"a  |  b", 4, 4},        {"abc~~|", 1, 4},    {"|", 1, 1},
      {"x.|y", 3, 4},
  };
  for (const auto& c : cases) {
    SetCaretPicture(editor, c.picture);
    EXPECT_EQ(editor.WordStartAtCaret(), (TextPoint{c.start, 1})) << c.picture;
    EXPECT_EQ(editor.WordEndAtCaret(), (TextPoint{c.end, 1})) << c.picture;
  }
}

TEST_F(WordNavigationTest, WordPositionsOfAMissingLineAreTheCaret) {
  editor.Lines().Clear();
  EXPECT_EQ(editor.NextWordStart(), (TextPoint{1, 1}));
  EXPECT_EQ(editor.PreviousWordStart(), (TextPoint{1, 1}));
  EXPECT_EQ(editor.WordStartAtCaret(), (TextPoint{1, 1}));
  EXPECT_EQ(editor.WordEndAtCaret(), (TextPoint{1, 1}));
  EXPECT_EQ(editor.WordAtCaret(), "");
}

}  // namespace
}  // namespace vel::test
