// The text as assistive technology counts it: UTF-16 offsets, one unit per line break, kept
// up to date through edits; reading by boundaries; caret, selection and edits.
#include "view/AccessibleText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "EditorFixture.h"
#include "editor/CaretPicture.h"
#include "editor/VelEditKeyCmds.h"
#include "highlight/VelHighlighterSQL.h"
#include "platform/Stream.h"
#include "text/CodePage.h"
#include "view/TextOffsets.h"

namespace vel::test {
namespace {

// Text goes in as raw bytes through Load and comes back through TAccessibleText, whose offsets are
// checked against the editor's byte-based points. The tests then follow the same offsets through
// segments, caret, selection, edits and tokens. The last test compares the line starts the editor
// keeps between edits with ones counted afresh. The UTF-8 code page has to be in force for all of
// this, so the fixture holds it as a member.
class AccessibleTextTest : public EditorFixture {
 protected:
  // Loading by stream keeps each line's own break, which tests on mixed breaks rely on.
  void Load(const std::string& bytes) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), bytes.size());
    editor.Lines().LoadFromStream(stream);
  }
  // Declared before text, so the code page is set first and is given back after text is gone. The
  // editor belongs to the base class and outlives both.
  TCodePageScope codePage{TCodePage::Utf8()};
  TAccessibleText text{editor};
};

// "é" is two bytes and one unit, "𝄞" four bytes and two units (a surrogate pair); CR LF, LF
// and CR are one unit each.
const std::string kMixed = "sel\xC3\xA9" "ct\r\n\xF0\x9D\x84\x9E x\nend;\r";

TEST_F(AccessibleTextTest, OffsetsCountUtf16UnitsAndOneUnitPerBreak) {
  Load(kMixed);
  ASSERT_EQ(editor.Lines().Count(), 3);
  // The CR that ends the last line adds no unit and no fourth line, so the total is 16.
  EXPECT_EQ(text.Length(), 6 + 1 + 4 + 1 + 4);
  EXPECT_EQ(text.Text(0, text.Length()), "sel\xC3\xA9" "ct\n\xF0\x9D\x84\x9E x\nend;");
  const struct {
    std::int64_t offset;
    TextPoint point;
  } cases[] = {
      {0, {1, 1}},  {3, {4, 1}},  {4, {6, 1}},  {6, {8, 1}},   // é takes bytes 4 and 5
      {7, {1, 2}},  {9, {5, 2}},  {10, {6, 2}}, {11, {7, 2}},  // the pair is bytes 1 to 4
      {12, {1, 3}}, {16, {5, 3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text.PointOf(c.offset), c.point) << c.offset;
    EXPECT_EQ(text.OffsetOf(c.point), c.offset) << c.offset;
  }
  // Inside a character, past a line's end and past the text, points and offsets are clamped.
  EXPECT_EQ(text.OffsetOf({5, 1}), 4);
  EXPECT_EQ(text.OffsetOf({40, 1}), 6);
  // The two directions round differently. Column 5, the second byte of é, gave offset 4, after the
  // character; offset 8, the middle of the pair, goes back to the pair's first byte.
  EXPECT_EQ(text.PointOf(8), (TextPoint{1, 2}));  // half a pair: its start
  EXPECT_EQ(text.PointOf(99), (TextPoint{5, 3}));
  // Offset 3 is é, 4 and 5 are "ct", 6 is the break, 7 and 8 are the pair. The CR LF comes out as
  // one LF.
  EXPECT_EQ(text.Text(3, 9), "\xC3\xA9" "ct\n\xF0\x9D\x84\x9E");
  EXPECT_EQ(text.Text(6, 7), "\n");
}

// Three-byte characters ("€", CJK) are one unit each: the offsets after them keep their place.
TEST_F(AccessibleTextTest, ThreeByteCharactersAreOneUnitEach) {
  // The literal is cut after \xAC because a hex escape swallows every hex digit that follows, and
  // the 5 would become part of it.
  Load("\xE2\x82\xAC" "5 \xE4\xB8\xAD\xE6\x96\x87" "x\n\xE2\x82\xAC\xE2\x82\xAC" "y");
  EXPECT_EQ(text.Length(), 6 + 1 + 3);
  const struct {
    std::int64_t offset;
    TextPoint point;
  } cases[] = {
      {0, {1, 1}},  {1, {4, 1}}, {2, {5, 1}}, {3, {6, 1}}, {4, {9, 1}},  {5, {12, 1}},
      {6, {13, 1}}, {7, {1, 2}}, {8, {4, 2}}, {9, {7, 2}}, {10, {8, 2}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text.PointOf(c.offset), c.point) << c.offset;
    EXPECT_EQ(text.OffsetOf(c.point), c.offset) << c.offset;
  }
  EXPECT_EQ(text.Text(4, 9), "\xE6\x96\x87" "x\n\xE2\x82\xAC\xE2\x82\xAC");
  std::int64_t start = 0, end = 0;
  ASSERT_TRUE(text.SegmentAt(9, TTextBoundary::Character, start, end));
  EXPECT_EQ(text.Text(start, end), "y");
}

TEST_F(AccessibleTextTest, SegmentsByCharacterWordAndLine) {
  Load("select  e.name,\r\n\xF0\x9D\x84\x9E" "ab x\n");
  struct {
    std::int64_t offset;
    TTextBoundary boundary;
    const char* at;
    const char* before;
    const char* after;
  } const cases[] = {
      {0, TTextBoundary::Character, "s", "", "e"},
      {17, TTextBoundary::Character, "\xF0\x9D\x84\x9E", "\n", "a"},
      {2, TTextBoundary::Word, "select", "", "  "},
      {6, TTextBoundary::Word, "  ", "select", "e"},
      {11, TTextBoundary::Word, "name", ".", ","},
      {9, TTextBoundary::Word, ".", "e", "name"},
      {15, TTextBoundary::Word, "\n", ",", "\xF0\x9D\x84\x9E" "ab"},
      {18, TTextBoundary::Word, "\xF0\x9D\x84\x9E" "ab", "\n", " "},
      // The text's last break is the file's, not a line of the text.
      {3, TTextBoundary::Line, "select  e.name,\n", "", "\xF0\x9D\x84\x9E" "ab x"},
      {20, TTextBoundary::Line, "\xF0\x9D\x84\x9E" "ab x", "select  e.name,\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    std::int64_t start = -1, end = -1;
    ASSERT_TRUE(text.SegmentAt(c.offset, c.boundary, start, end));
    EXPECT_EQ(text.Text(start, end), c.at);
    // Both bounds are checked before the calls below reuse start and end for the neighbouring
    // segments.
    EXPECT_LE(start, c.offset);
    EXPECT_GT(end, c.offset);
    // A missing neighbour is reported as false and stands as "" in the table. The condition runs
    // first, so Text sees the bounds it has just filled in.
    EXPECT_EQ(text.SegmentBefore(c.offset, c.boundary, start, end) ? text.Text(start, end) : "",
              c.before);
    EXPECT_EQ(text.SegmentAfter(c.offset, c.boundary, start, end) ? text.Text(start, end) : "",
              c.after);
  }
  std::int64_t start = 0, end = 0;
  // The text's length is a valid place for a caret, but no character begins there.
  EXPECT_FALSE(text.SegmentAt(text.Length(), TTextBoundary::Character, start, end));
}

TEST_F(AccessibleTextTest, CaretAndSelectionAreTheEditorsOwn) {
  Load(kMixed);
  editor.SetCaretPos({6, 1});
  EXPECT_EQ(text.CaretOffset(), 4);
  text.SetCaretOffset(10);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{6, 2}));
  std::int64_t start = 0, end = 0;
  EXPECT_FALSE(text.Selection(start, end));
  text.SetSelection(3, 9);
  // The editor's own text keeps the CR LF that the accessible text counts as one unit. The caret
  // lands at the selection's end.
  EXPECT_EQ(editor.SelectedText(), "\xC3\xA9" "ct\r\n\xF0\x9D\x84\x9E");
  EXPECT_EQ(editor.CaretPos(), (TextPoint{5, 2}));
  ASSERT_TRUE(text.Selection(start, end));
  EXPECT_EQ(start, 3);
  EXPECT_EQ(end, 9);
  // Line mode selects whole lines, breaks included.
  editor.SetSelectionMode(smLine);
  ASSERT_TRUE(text.Selection(start, end));
  EXPECT_EQ(text.Text(start, end), "sel\xC3\xA9" "ct\n\xF0\x9D\x84\x9E x\n");
  text.RemoveSelection();
  EXPECT_FALSE(editor.HasSelection());
}

// Set where it already stands, with the view scrolled away, the caret still comes into view.
TEST_F(AccessibleTextTest, CaretSetWhereItIsComesIntoView) {
  std::string bytes;
  for (int i = 1; i <= 100; ++i) bytes += (i == 60 ? std::string(200, 'x') : "line") + "\n";
  Load(bytes);
  const TextPoint caret{150, 60};
  const struct {
    const char* name;
    void (*set)(TAccessibleText&, std::int64_t);
  } entries[] = {
      {"caret", [](TAccessibleText& t, std::int64_t at) { t.SetCaretOffset(at); }},
      {"selection", [](TAccessibleText& t, std::int64_t at) { t.SetSelection(at, at); }},
  };
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.name);
    editor.PlaceCaretAndSelection(caret, caret, caret);
    editor.SetTopLine(1);
    editor.SetFirstVisibleColumn(1);
    entry.set(text, text.OffsetOf(caret));
    EXPECT_EQ(editor.CaretPos(), caret);
    EXPECT_LE(editor.TopLine(), 60);
    EXPECT_GT(editor.TopLine() + editor.VisibleLineCount(), 60);
    EXPECT_LE(editor.FirstVisibleColumn(), 150);
    EXPECT_GT(editor.FirstVisibleColumn() + editor.VisibleColumnCount(), 150);
  }
}

TEST_F(AccessibleTextTest, EditsAreUndoableAndRefusedWhileReadOnly) {
  Load("select 1\r\nfrom dual;\r\n");
  struct {
    std::int64_t start, end;
    const char* utf8;
    const char* after;
  } const cases[] = {
      {7, 7, "\xC3\xA9", "select \xC3\xA9" "1\nfrom dual;"},
      {0, 9, "", "from dual;"},
      {8, 8, "x\ny", "select 1x\ny\nfrom dual;"},
      {8, 9, " ", "select 1 from dual;"},
      {14, 18, "emp", "select 1\nfrom emp;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    // With the list emptied, the single undo below has to restore everything, so a replacement
    // that both deletes and inserts must count as one step.
    editor.UndoList().DiscardAll();
    ASSERT_TRUE(text.Replace(c.start, c.end, c.utf8));
    EXPECT_EQ(text.Text(0, text.Length()), c.after);
    EXPECT_TRUE(editor.Modified());
    editor.ProcessCommand(ecUndo, '\0', nullptr);
    EXPECT_EQ(text.Text(0, text.Length()), "select 1\nfrom dual;");
    // Text shows every break as LF, so the kind of break that came back has to be asked of the
    // lines.
    EXPECT_EQ(editor.Lines().LineBreak(0), lbsCrLf);
  }
  editor.SetReadOnly(true);
  EXPECT_FALSE(text.Replace(0, 1, "x"));
  EXPECT_EQ(text.Text(0, 6), "select");
}

TEST_F(AccessibleTextTest, TokensGiveTheirKindAndStyle) {
  TSQLHighlighter highlighter;
  highlighter.SetSQLDialect(sqlOracle);
  editor.SetHighlighter(&highlighter);
  Load("select 'x' -- note\n");
  // The offsets fall inside the tokens, not at their starts: 8 is the x between the quotes at 7
  // and 9, and the quotes belong to the token.
  const struct {
    std::int64_t offset;
    const char* kind;
    TFontStyles style;
    const char* token;
  } cases[] = {{2, "keyword", fsBold, "select"}, {8, "string", 0, "'x'"},
               {13, "comment", fsItalic, "-- note"}};
  for (const auto& c : cases) {
    TTokenAttributes attributes;
    std::int64_t start = 0, end = 0;
    ASSERT_TRUE(text.TokenAt(c.offset, attributes, start, end)) << c.offset;
    EXPECT_EQ(attributes.Kind, c.kind);
    EXPECT_EQ(attributes.Style, c.style);
    EXPECT_EQ(text.Text(start, end), c.token);
  }
  // The highlighter is local while the editor lives in the fixture, so it is detached before it
  // goes out of scope.
  editor.SetHighlighter(nullptr);
}

// Kept starts agree with a fresh count after every kind of edit, wherever it falls.
TEST_F(AccessibleTextTest, KeptStartsFollowEveryEdit) {
  Load(kMixed + "more\nlines\r\nhere\n");
  // A fixed seed, with plain remainders instead of a library distribution, gives the same run on
  // every platform, so a failing step can be repeated.
  std::mt19937 random(11);
  const char* const pieces[] = {"x", "\xC3\xA9", "\xF0\x9D\x84\x9E", "\r\n", "ab\r\ncd", ""};
  for (int step = 0; step < 300; ++step) {
    const std::int64_t length = text.Length();
    // The remainder is taken by length + 1 so that the end of the text can be drawn too. The range
    // covers at most five units, may be empty and may cut a surrogate pair.
    const std::int64_t a = std::int64_t(random() % std::uint32_t(length + 1));
    const std::int64_t b = std::min(length, a + std::int64_t(random() % 6));
    switch (random() % 4) {
      case 0: text.Replace(a, b, pieces[random() % std::size(pieces)]); break;
      case 1: editor.ProcessCommand(ecUndo, '\0', nullptr); break;
      case 2: editor.ProcessCommand(ecRedo, '\0', nullptr); break;
      case 3: text.PointOf(a); break;  // works the starts out part of the way
    }
    // Now and then every line; otherwise one, so that starts stay partly worked out.
    TTextOffsets fresh(editor.Lines());
    const int count = editor.Lines().Count();
    // Line count itself, one past the last line, is also drawn, because its start must agree as
    // well.
    const int one = int(random() % std::uint32_t(count + 1));
    for (int line = step % 10 == 0 ? 0 : one; line <= (step % 10 == 0 ? count : one); ++line)
      ASSERT_EQ(editor.TextOffsets().LineStart(line), fresh.LineStart(line))
          << "step " << step << " line " << line;
  }
}

}  // namespace
}  // namespace vel::test
