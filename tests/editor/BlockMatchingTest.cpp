// The other end of a PL/SQL block from the caret: lit while the caret is on a block keyword,
// and gone to with Ctrl+Shift+B; words in strings and comments are no keywords. The
// structure's checkpoints follow edits: after any edits each point gives what a fresh scan of
// the same text gives.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "highlight/VelHighlighterSQL.h"
#include "structure/BlockTracker.h"
#include "view/CaretMarks.h"

namespace vel::test {
namespace {

// Loads short PL/SQL texts into an editor with an Oracle highlighter and checks what it finds for
// the keyword at the caret: the two frames held by the caret marks, the place ecMatchBracket moves
// to, and, after random edits, BlockMatchAt against a tracker built anew. The jump cases share
// this package, so their numbers depend on its exact spacing; a changed line here shifts them.
// TextPoint gives column and line from 1, while the frames count bytes from 0.
const std::vector<const char*> kPackage = {
    "CREATE OR REPLACE PACKAGE BODY emp_pkg AS",                          // 1
    "  PROCEDURE raise(p_id NUMBER) IS",                                  // 2
    "    v NUMBER := CASE WHEN p_id > 0 THEN 1 ELSE 0 END;",              // 3
    "  BEGIN",                                                            // 4
    "    IF v = 1 THEN",                                                  // 5
    "      FOR r IN (SELECT * FROM emp) LOOP",                            // 6
    "        NULL; -- END LOOP in a comment",                             // 7
    "      END LOOP;",                                                    // 8
    "    END IF;",                                                        // 9
    "  END raise;",                                                       // 10
    "END emp_pkg;",                                                       // 11
    "/",                                                                  // 12
};

class BlockMatchingTest : public EditorFixture {
 protected:
  BlockMatchingTest() {
    sql.SetSQLDialect(sqlOracle);
    editor.SetHighlighter(&sql);
    editor.CaretMarks().SetEnabled(true);
  }
  void Load(const std::vector<const char*>& lines) {
    editor.Lines().BeginUpdate();
    editor.Lines().Clear();
    for (const char* line : lines) editor.Lines().Add(line);
    editor.Lines().EndUpdate();
  }
  TSQLHighlighter sql;
};

struct JumpCase {
  const char* name;
  TextPoint caret;
  TextPoint partner;  // where Ctrl+Shift+B goes; the caret stays when {0, 0}
  std::string marks;  // "line:start-end" of the keyword and its partner, bytes from 0; "!" lone
};

class BlockJumpTest : public BlockMatchingTest, public testing::WithParamInterface<JumpCase> {};

TEST_P(BlockJumpTest, ThePartnerIsLitAndGoneTo) {
  const JumpCase& c = GetParam();
  Load(kPackage);
  editor.SetCaretPos(c.caret);
  editor.CaretMarks().WordTimer().Tick();  // a caret just loaded into the text rests
  const TCaretMarks::TWordFrame& word = editor.CaretMarks().BlockWord();
  const TCaretMarks::TWordFrame& partner = editor.CaretMarks().BlockPartner();
  std::string marks;
  for (const TCaretMarks::TWordFrame* f : {&word, &partner}) {
    if (f->Line == 0) continue;
    if (!marks.empty()) marks += " ";
    marks += std::to_string(f->Line) + ":" + std::to_string(f->Start) + "-" +
             std::to_string(f->End) + (f->Lone ? "!" : "");
  }
  // The frames belong to the caret's present place, so they are compared before the command moves
  // it.
  EXPECT_EQ(marks, c.marks);
  editor.ProcessCommand(ecMatchBracket, '\0', nullptr);
  const TextPoint expected = c.partner.Line ? c.partner : c.caret;
  EXPECT_EQ(editor.CaretPos(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockJumpTest,
    testing::Values(
        JumpCase{"BeginToItsEnd", {3, 4}, {3, 10}, "4:2-7 10:2-11"},
        JumpCase{"EndNameToTheProcedure", {6, 10}, {3, 2}, "10:2-11 2:2-11"},
        JumpCase{"CaretJustAfterEndIf", {11, 9}, {5, 5}, "9:4-10 5:4-6"},
        JumpCase{"IfToEndIf", {5, 5}, {5, 9}, "5:4-6 9:4-10"},
        JumpCase{"ForLoopToEndLoop", {7, 6}, {7, 8}, "6:6-9 8:6-14"},
        JumpCase{"CaseExpressionEnd", {50, 3}, {17, 3}, "3:49-52 3:16-20"},
        JumpCase{"CreateToThePackagesEnd", {1, 1}, {1, 11}, "1:0-6 11:0-11"},
        JumpCase{"TheUnitsIsToItsEnd", {33, 2}, {3, 10}, "2:31-33 10:2-11"},
        JumpCase{"ThePackagesAsToItsEnd", {40, 1}, {1, 11}, "1:39-41 11:0-11"},
        JumpCase{"NoneInAComment", {22, 7}, {0, 0}, ""},
        JumpCase{"NoneOnOtherWords", {8, 3}, {0, 0}, ""}),
    [](const testing::TestParamInfo<JumpCase>& info) { return std::string(info.param.name); });

TEST_F(BlockMatchingTest, AnEndWithNothingOpenIsLitAlone) {
  Load({"BEGIN", "  NULL;", "END;", "END;"});
  editor.SetCaretPos({1, 4});
  EXPECT_EQ(editor.CaretMarks().BlockWord(), (TCaretMarks::TWordFrame{4, 0, 3, true}));
  EXPECT_EQ(editor.CaretMarks().BlockPartner(), TCaretMarks::TWordFrame{});
  editor.ProcessCommand(ecMatchBracket, '\0', nullptr);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{1, 4}));
}

// The typed N completes BEGIN and puts the caret behind it, yet no frame appears until the timer
// ticks. The later move into END needs no tick, and the roles swap: BEGIN is now the partner.
TEST_F(BlockMatchingTest, WhileTypingThePartnerIsLookedForAfterARest) {
  Load({"BEGI", "  NULL;", "END;"});
  editor.SetCaretPos({5, 1});
  editor.ProcessCommand(ecChar, 'N', nullptr);
  EXPECT_EQ(editor.CaretMarks().BlockWord(), TCaretMarks::TWordFrame{});
  editor.CaretMarks().WordTimer().Tick();
  EXPECT_EQ(editor.CaretMarks().BlockWord(), (TCaretMarks::TWordFrame{1, 0, 5, false}));
  EXPECT_EQ(editor.CaretMarks().BlockPartner(), (TCaretMarks::TWordFrame{3, 0, 3, false}));
  editor.SetCaretPos({2, 3});  // a move looks at once
  EXPECT_EQ(editor.CaretMarks().BlockPartner(), (TCaretMarks::TWordFrame{1, 0, 5, false}));
}

TEST_F(BlockMatchingTest, AnIsThatOpensNoUnitIsNoKeyword) {
  Load({"DECLARE", "  TYPE t IS TABLE OF NUMBER;", "BEGIN", "  IF x IS NULL THEN NULL; END IF;",
        "END;"});
  for (const TextPoint at : {TextPoint{10, 2}, TextPoint{9, 4}}) {
    editor.SetCaretPos(at);
    EXPECT_EQ(editor.CaretMarks().BlockWord(), TCaretMarks::TWordFrame{}) << at.Line;
  }
}

// One command serves brackets and blocks. From '(' at column 8 it goes to ')' at column 10, not to
// the END at column 13.
TEST_F(BlockMatchingTest, BracketsComeBeforeBlocks) {
  Load({"BEGIN f(x); END;"});
  editor.SetCaretPos({8, 1});  // before '('
  editor.ProcessCommand(ecMatchBracket, '\0', nullptr);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{10, 1}));
}

// Random edits through the editor; the structure it keeps answers every keyword as a fresh
// scan of the same lines does.
TEST_F(BlockMatchingTest, AfterEditsEveryPointMatchesAsAFreshScan) {
  // The fixed seed repeats the same edits on each run, so a reported step can be reached again.
  std::mt19937 random(7);
  std::vector<const char*> text;
  for (int i = 0; i < 20; ++i) text.insert(text.end(), kPackage.begin(), kPackage.end());
  Load(text);
  // Some pieces open a string or a comment and leave it open, which changes how the text after
  // them is read; others add or close blocks or split lines.
  const std::vector<std::string> pieces = {"BEGIN ", "END;", "END IF;", "IF x THEN ", "LOOP ",
                                           "\n", "/\n", "'", "-- ", "q'[", "]'", "x", ";"};
  for (int step = 0; step < 300; ++step) {
    const int line = int(random() % unsigned(editor.Lines().Count())) + 1;
    const int size = int(editor.Lines().Get(line - 1).size());
    // Columns run to size + 1, the place after the last byte, so a delete there can join the next
    // line.
    editor.SetCaretPos({int(random() % unsigned(size + 1)) + 1, line});
    if (random() % 4 == 0) {
      editor.ProcessCommand(ecDeleteChar, '\0', nullptr);
    } else {
      for (char ch : pieces[random() % pieces.size()])
        editor.ProcessCommand(ch == '\n' ? ecLineBreak : ecChar, ch, nullptr);
    }
    // Compares after steps 9, 19 and so on to 299, so the kept structure has ten edits to absorb
    // between checks.
    if (step % 10 != 9) continue;
    // Built from the current lines at each check, so it carries nothing over from before the
    // edits.
    TBlockTracker fresh(editor.Lines());
    for (int probe = 0; probe < 20; ++probe) {
      const int l = int(random() % unsigned(editor.Lines().Count()));
      const int s = int(editor.Lines().Get(l).size());
      if (s == 0) continue;
      const int b = int(random() % unsigned(s));
      // The editor takes a column and a line from 1, the tracker below a line and a byte from 0.
      // Both get the same last argument, so neither search is held to a tighter bound.
      const TBlockMatch kept = editor.BlockMatchAt({b + 1, l + 1}, 1 << 30);
      TBlockMatch scanned;
      // Asks for the byte at the caret first and then the one before it, as the editor does for a
      // caret just behind a keyword. At byte 0 there is none before.
      for (const int byte : {b, b - 1}) {
        if (byte < 0) continue;
        scanned = fresh.MatchAt(sql, l, byte, 1 << 30);
        if (scanned.Found) break;
      }
      ASSERT_EQ(kept.Found, scanned.Found) << "step " << step << " line " << l << " byte " << b;
      EXPECT_EQ(kept.At, scanned.At);
      EXPECT_EQ(kept.Partner, scanned.Partner);
      EXPECT_EQ(kept.Unmatched, scanned.Unmatched);
    }
  }
}

}  // namespace
}  // namespace vel::test
