// The partner of a bracket, counted across lines, with brackets in strings and comments left
// out; and the token under a point.
#include <gtest/gtest.h>

#include <string>

#include "EditorFixture.h"
#include "editor/CaretPicture.h"
#include "highlight/VelHighlighterSQL.h"
#include "text/CodePage.h"

namespace vel::test {
namespace {

// Draws a text with its caret, asks the editor for the partner of the bracket there, and then runs
// the command that should move the caret to it. A partner of {0, 0} means none, and the caret must
// stay. With highlighted false no highlighter is attached, so brackets inside quotes count like
// the others. The remaining tests set their texts and points directly.
struct BracketCase {
  const char* name;
  const char* text;  // '|' before the byte asked about
  TextPoint partner;
  bool highlighted = true;
};

class BracketTest : public EditorFixture, public ::testing::WithParamInterface<BracketCase> {
 protected:
  BracketTest() {
    sql.SetSQLDialect(sqlOracle);
  }
  // sql is a member of this class and is destroyed before the fixture's editor, so the editor must
  // let go of it here.
  ~BracketTest() override { editor.SetHighlighter(nullptr); }
  TCodePageScope codePage{TCodePage::SingleByte()};
  TSQLHighlighter sql;
};

TEST_P(BracketTest, FindsThePartner) {
  const BracketCase& c = GetParam();
  if (c.highlighted) editor.SetHighlighter(&sql);
  SetCaretPicture(editor, c.text);
  EXPECT_EQ(editor.MatchingBracketAt(editor.CaretPos()), c.partner);
  // The command moves the caret there, or leaves it.
  const TextPoint before = editor.CaretPos();
  editor.ProcessCommand(ecMatchBracket, '\0', nullptr);
  EXPECT_EQ(editor.CaretPos(), c.partner.Line > 0 ? c.partner : before);
}

// The two cases with ')' in quotes share one text: with the highlighter the partner is the last
// ')', at column 15; without it, the quoted one at column 9. In NestingBackward the pair around b
// is passed over, so the search ends at column 2.
const BracketCase kBrackets[] = {
    {"Count", "select count|(*) from t", {15, 1}},
    {"ParenthesisInAStringIsSkipped", "x := f|(')' , a)", {15, 1}},
    {"WithoutHighlighterStringsCount", "x := f|(')' , a)", {9, 1}, false},
    {"CommentOverTwoLinesIsSkipped", "x|(1 /* )\n ) */ + 2)", {10, 2}},
    {"LineCommentIsSkipped", "|(a -- )\n)", {1, 2}},
    {"NestingBackward", "f(a, g(b)|)", {2, 1}},
    {"BackwardOverAStringAndLines", "f(\n'(' ,\nx|)", {2, 1}},
    {"BackwardOverAComment", "(/* (\n*/ x|)", {1, 1}},
    {"QStringOverTwoLinesIsSkipped", "x|(q'{ it's )\n ) }' + 2)", {10, 2}},
    {"BackwardOverAQString", "(q'<\nit's )>' ( )\nx|)", {1, 1}},
    {"AngleBracketsAcrossLines", "if a |< b then\n x\n y >", {4, 3}},
    {"Braces", "|{ {} }", {6, 1}},
    {"OnALetter", "ab|c()", {0, 0}},
    {"PastTheLineEnd", "()~~|", {0, 0}},
    {"NoPartnerToTheEnd", "|(a\nb\nc", {0, 0}},
    {"NoPartnerToTheStart", "a\nb|)", {0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Cases, BracketTest, ::testing::ValuesIn(kBrackets),
                         [](const auto& info) { return std::string(info.param.name); });

// Square brackets stand for the selection in pictures, so this text is set directly.
TEST_F(BracketTest, SquareBrackets) {
  // The pairs touch, at columns 2 and 4 and at 5 and 7, so a search must stop at its own partner.
  SetLines({"a[1][2]"});
  EXPECT_EQ(editor.MatchingBracketAt({2, 1}), (TextPoint{4, 1}));
  EXPECT_EQ(editor.MatchingBracketAt({7, 1}), (TextPoint{5, 1}));
}

TEST_F(BracketTest, TokenAtGivesTheTokenAndItsAttribute) {
  editor.SetHighlighter(&sql);
  SetCaretPicture(editor, "select 'x' from t");
  std::string token;
  int kind = 0, start = 0;
  TVelHighlighterAttributes* attribute = nullptr;
  ASSERT_TRUE(editor.TokenAt({9, 1}, token, kind, start, attribute));
  EXPECT_EQ(token, "'x'");
  EXPECT_EQ(start, 8);
  EXPECT_EQ(attribute, sql.StandardAttribute(saString));
  // Column 18 is one past the 17 bytes of the line. The failed call must also clear the token and
  // attribute left by the call before.
  EXPECT_FALSE(editor.TokenAt({18, 1}, token, kind, start, attribute));
  EXPECT_EQ(token, "");
  EXPECT_EQ(attribute, nullptr);
  editor.SetHighlighter(nullptr);
  EXPECT_FALSE(editor.TokenAt({9, 1}, token, kind, start, attribute));
}

// A search into lines no paint has coloured yet works their states out once, as a scan would.
TEST_F(BracketTest, ASearchThroughUncolouredLinesStoresTheirStates) {
  editor.SetHighlighter(&sql);
  editor.Lines().BeginUpdate();
  editor.Lines().Clear();
  editor.Lines().Add("begin (");
  for (int i = 0; i < 49; ++i) editor.Lines().Add(i % 7 == 0 ? "/* ) (" : i % 7 == 3 ? "*/ x" : "y");
  editor.Lines().Add(")");
  editor.Lines().EndUpdate();
  const TextPoint partner = editor.MatchingBracketAt({7, 1});
  TSQLHighlighter fresh;
  fresh.SetSQLDialect(sqlOracle);
  fresh.ClearRange();
  for (int i = 0; i < editor.Lines().Count(); ++i) {
    // Compared before line i is scanned, because the state wanted is the one the lines above leave
    // behind.
    EXPECT_EQ(editor.LineStartState(i), fresh.CurrentRange()) << i;
    fresh.StartLine(editor.Lines().Get(i), i);
    fresh.ScanToLineEnd();
  }
  EXPECT_EQ(partner, (TextPoint{1, 51}));
}

}  // namespace
}  // namespace vel::test
