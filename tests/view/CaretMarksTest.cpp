// Marks that follow the caret: the current line's background, the bracket at the caret with its
// partner (or alone and red without one), and the identifier under a resting caret wherever it
// occurs as an identifier.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorFixture.h"
#include "highlight/VelHighlighterSQL.h"
#include "platform/headless/RecordingCanvas.h"
#include "view/CaretMarks.h"
#include "view/ScreenPicture.h"

namespace vel::test {
namespace {

// Each test sets up text and caret, paints into a recording canvas and reads the marks back from
// the recorded calls. Marks turns strokes into line and column entries, while Picture shows text
// colours and backgrounds cell by cell. Both see just the latest Paint, so a change has to be
// painted before it is read. Some tests ask CaretMarks directly instead. Word marks appear after
// the word timer is ticked by hand, so no test waits for real time.
class CaretMarksTest : public EditorFixture {
 protected:
  CaretMarksTest() {
    sql.SetSQLDialect(sqlOracle);
    editor.SetHighlighter(&sql);
    // Room for 40 columns and 4 lines right of the gutter and its 2-pixel margin. The editor is
    // told through Resized once the host has its new size.
    host.SetClientSize(editor.GutterWidth() + 2 + 40 * editor.CharWidth(),
                       4 * editor.LineHeight());
    editor.Resized();
    editor.CaretMarks().SetEnabled(true);
  }

  // Calls of an earlier paint are dropped first, or Marks would report them again. The rectangle
  // starts right of the gutter.
  void Paint() {
    canvas.Clear();
    editor.Paint(canvas, {editor.GutterWidth(), 0, host.ClientWidth(), host.ClientHeight()});
  }

  // The marks drawn with lines, as "line:column kind": a frame's top edge ("frame", "red" for
  // an unmatched bracket) and a word's bar ("bar"); columns from 1.
  std::vector<std::string> Marks() {
    std::vector<std::string> marks;
    const int h = editor.LineHeight();
    for (const CanvasCall& call : canvas.Calls()) {
      // Horizontal strokes drawn from left to right pass; a frame's upright sides do not, so one
      // frame gives one entry.
      if (call.Kind != CanvasCallKind::LineTo || call.From.Y != call.Y || call.From.X >= call.X)
        continue;
      const int line = editor.TopLine() + call.Y / h;
      const int column = (call.From.X - editor.TextOffset()) / editor.CharWidth() + 1;
      std::string kind;
      // A top edge in any pen colour but clHighlight is reported as "red".
      if (call.Y % h == 0)
        kind = call.State.PenColor == ColorToRGB(clHighlight) ? "frame" : "red";
      else if (call.Y % h == h - 2)
        kind = "bar";
      else
        continue;
      marks.push_back(std::to_string(line) + ":" + std::to_string(column) + " " + kind);
    }
    return marks;
  }

  // Keywords bold; "c" the current line's background: white toward black by 7 per cent.
  std::string Picture() {
    // 7 per cent of 255 is 17.85; taken as 17 it leaves 238 in each channel.
    const TColor faint = TColor(RGB(238, 238, 238));
    return ScreenPicture(editor, 12, 3)
        .Look("c", clWindowText, faint)
        .Look("ck", clWindowText, faint, fsBold)
        .Look("k", clWindowText, clWindow, fsBold)
        .Render(canvas);
  }

  TSQLHighlighter sql;
  RecordingCanvas canvas;
};

TEST_F(CaretMarksTest, TheCaretLineHasAFaintBackgroundAcrossTheTextArea) {
  SetLines({"select 1", "from dual", ""});
  editor.SetCaretPos({3, 2});
  Paint();
  // The tint fills all twelve columns, past the end of "dual". On the tinted line the blank after
  // the keyword has the keyword's look; on other lines it counts as plain.
  EXPECT_EQ(Picture(), Rows({
                           "{k:select} 1    |",
                           "{ck:from }{c:dual   }|",
                           "            |",
                       }));
  editor.SetCaretPos({1, 1});
  Paint();
  EXPECT_EQ(Picture(), Rows({
                "{ck:select }{c:1    }|",
                "{k:from} dual   |",
                "            |",
            }));
}

// The marks are compared in drawing order, the bracket at the caret before its partner. The name
// becomes part of the test's name, so it may hold just letters, digits and underscores.
struct BracketCase {
  const char* name;
  std::vector<const char*> lines;
  TextPoint caret;
  std::vector<std::string> marks;
};

class BracketMarkTest : public CaretMarksTest,
                        public testing::WithParamInterface<BracketCase> {};

TEST_P(BracketMarkTest, BothBracketsAreFramedAndALoneOneIsRed) {
  const BracketCase& c = GetParam();
  editor.Lines().BeginUpdate();
  editor.Lines().Clear();
  for (const char* line : c.lines) editor.Lines().Add(line);
  editor.Lines().EndUpdate();
  editor.SetCaretPos(c.caret);
  Paint();
  EXPECT_EQ(Marks(), c.marks);
}

// In the nested case the opening bracket at 9 belongs to 16, not to the inner one at 15. In
// "f(a)(b)" a caret at 5 touches the bracket at 4 and the one at 5, and the one after it wins. A
// bracket inside a string or comment neither starts a search nor ends one.
INSTANTIATE_TEST_SUITE_P(
    Cases, BracketMarkTest,
    testing::Values(
        BracketCase{"CaretBeforeOpening", {"x := nvl(a, (b));"}, {9, 1}, {"1:9 frame", "1:16 frame"}},
        BracketCase{"CaretAfterClosing", {"x := nvl(a, (b));"}, {17, 1}, {"1:16 frame", "1:9 frame"}},
        BracketCase{"TheOneAfterTheCaretFirst", {"f(a)(b)"}, {5, 1}, {"1:5 frame", "1:7 frame"}},
        BracketCase{"AcrossLines", {"insert into t (", "  a)"}, {15, 1}, {"1:15 frame", "2:4 frame"}},
        BracketCase{"NoneInAString", {"x := '(' || (a)"}, {7, 1}, {}},
        BracketCase{"NoneInAComment", {"-- (", "(a)"}, {4, 1}, {}},
        BracketCase{"PartnerNotInAComment", {"(a -- )", ")"}, {1, 1}, {"1:1 frame", "2:1 frame"}},
        BracketCase{"Unmatched", {"x := (b;", "y"}, {6, 1}, {"1:6 red"}},
        BracketCase{"NoBracket", {"x := b;"}, {3, 1}, {}}),
    [](const testing::TestParamInfo<BracketCase>& info) { return std::string(info.param.name); });

// The brackets lie kBracketLines + 11 lines apart, and the limit is tried downwards and then
// upwards. A search that gives up yields {0, 0}, no mark at all, unlike a bracket known to be
// alone, which keeps its place and is drawn red.
TEST_F(CaretMarksTest, APartnerBeyondTheLinesSearchedIsNotMarked) {
  editor.Lines().BeginUpdate();
  editor.Lines().Clear();
  editor.Lines().Add("(");
  for (int i = 0; i < TCaretMarks::kBracketLines + 10; ++i) editor.Lines().Add("x");
  editor.Lines().Add(")");
  editor.Lines().EndUpdate();
  editor.SetCaretPos({1, 1});
  EXPECT_EQ(editor.CaretMarks().Bracket(), (TextPoint{0, 0}));
  editor.SetCaretPos({1, editor.Lines().Count()});
  EXPECT_EQ(editor.CaretMarks().Bracket(), (TextPoint{0, 0}));
}

TEST_F(CaretMarksTest, TheMarksFollowEditsAndGoWhenSwitchedOff) {
  SetLines({"x := (b);"});
  editor.SetCaretPos({6, 1});
  EXPECT_TRUE(editor.CaretMarks().Matched());
  editor.SetCaretPos({8, 1});
  editor.ProcessCommand(ecDeleteChar, '\0', nullptr);  // the ')' goes
  // Back on the opening bracket, which was matched before the deletion; an answer remembered from
  // then would be wrong.
  editor.SetCaretPos({6, 1});
  EXPECT_EQ(editor.CaretMarks().Bracket(), (TextPoint{6, 1}));
  EXPECT_FALSE(editor.CaretMarks().Matched());
  editor.CaretMarks().SetEnabled(false);
  Paint();
  EXPECT_TRUE(Marks().empty());
  EXPECT_EQ(editor.CaretMarks().CurrentLine(), 0);
}

TEST_F(CaretMarksTest, TheIdentifierUnderARestingCaretIsMarkedWhereverItIsAnIdentifier) {
  SetLines({"select ename, sal from emp -- ename", "where ENAME = 'ename' and", "x.ename2 = ename"});
  editor.SetCaretPos({10, 1});
  Paint();
  EXPECT_TRUE(Marks().empty()) << "only after a rest";
  editor.CaretMarks().WordTimer().Tick();
  EXPECT_EQ(editor.CaretMarks().Word(), "ename");
  Paint();
  // Not in the comment, the string, nor inside ename2.
  EXPECT_EQ(Marks(), (std::vector<std::string>{"1:8 bar", "2:7 bar", "3:12 bar"}));

  editor.SetCaretPos({10, 2});  // on ENAME: the same word, the marks stay
  EXPECT_EQ(editor.CaretMarks().Word(), "ename");
  editor.SetCaretPos({16, 1});  // on sal: gone at once, back after a rest
  EXPECT_EQ(editor.CaretMarks().Word(), "");
  editor.CaretMarks().WordTimer().Tick();
  EXPECT_EQ(editor.CaretMarks().Word(), "sal");
}

TEST_F(CaretMarksTest, KeywordsStringsAndCommentsMarkNothing) {
  SetLines({"select 'abc' from t -- abc"});
  // The columns fall in the keyword, the string and the comment. The tick shows that a rest there
  // finds no word, so the empty result does not come from a missing wait.
  for (const int column : {3, 10, 25}) {
    editor.SetCaretPos({column, 1});
    editor.CaretMarks().WordTimer().Tick();
    EXPECT_EQ(editor.CaretMarks().Word(), "") << column;
  }
}

}  // namespace
}  // namespace vel::test
