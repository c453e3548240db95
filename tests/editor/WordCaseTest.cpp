// Keywords in upper or lower case and identifiers in lower case, on the scanner's tokens:
// strings, q-quotes, comments and quoted identifiers keep every byte; one undo step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorFixture.h"
#include "highlight/VelHighlighterSQL.h"
#include "text/CodePage.h"

namespace vel::test {
namespace {

using TWordCase = TCustomVelEdit::TWordCase;

// One row: the text before, the case change asked for, and the text expected after it. Each string
// in the vectors is one line of the editor.
struct CaseCase {
  const char* name;
  TWordCase wordCase;
  std::vector<std::string> before;
  std::vector<std::string> after;
};

class WordCaseTest : public EditorFixture, public testing::WithParamInterface<CaseCase> {
 protected:
  // The dialect is set before the editor takes the highlighter. Oracle's is needed for the
  // q'[...]' row, where the words inside the brackets must be scanned as part of a string.
  WordCaseTest() {
    sql.SetSQLDialect(sqlOracle);
    editor.SetHighlighter(&sql);
  }
  // Copies the whole text out, so one comparison checks the number of lines as well as their
  // content.
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (int i = 0; i < editor.Lines().Count(); ++i) lines.emplace_back(editor.Lines().Get(i));
    return lines;
  }
  void Load(const std::vector<std::string>& lines) {
    editor.Lines().BeginUpdate();
    editor.Lines().Clear();
    for (const std::string& line : lines) editor.Lines().Add(line);
    editor.Lines().EndUpdate();
  }
  // Stays in force for the whole test, so the two bytes C3 9F in one of the rows are read as a
  // single letter.
  TCodePageScope utf8{TCodePage::Utf8()};
  TSQLHighlighter sql;
};

// Several words change in one call, yet a single undo must bring all of them back and a single
// redo must change them again. The caret stays at column 3 because changing case here moves no
// text.
TEST_P(WordCaseTest, ChangesOnlyTheTokensOfItsKindAndUndoesInOneStep) {
  const CaseCase& c = GetParam();
  Load(c.before);
  editor.SetCaretPos({3, 1});
  editor.ChangeWordCase(c.wordCase);
  EXPECT_EQ(Lines(), c.after);
  EXPECT_EQ(editor.CaretPos(), (TextPoint{3, 1}));
  editor.ProcessCommand(ecUndo, '\0', nullptr);
  EXPECT_EQ(Lines(), c.before);
  editor.ProcessCommand(ecRedo, '\0', nullptr);
  EXPECT_EQ(Lines(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WordCaseTest,
    testing::Values(
        CaseCase{"StringsAndCommentsKeepTheirWords", TWordCase::wcUpperKeywords,
                 {"select a from t where b = 'select' -- from"},
                 {"SELECT a FROM t WHERE b = 'select' -- from"}},
        CaseCase{"QQuotesAndQuotedIdentifiers", TWordCase::wcUpperKeywords,
                 {"x := q'[begin end]' || \"from\";", "end if;"},
                 {"x := q'[begin end]' || \"from\";", "END IF;"}},
        CaseCase{"ACommentOverLines", TWordCase::wcUpperKeywords,
                 {"/* select", "from */ select nvl(x, 1) from dual"},
                 {"/* select", "from */ SELECT NVL(x, 1) FROM dual"}},
        CaseCase{"KeywordsDown", TWordCase::wcLowerKeywords,
                 {"SELECT A FROM T WHERE X IS NOT NULL;"},
                 {"select A from T where X is not null;"}},
        CaseCase{"IdentifiersDownNotKeywords", TWordCase::wcLowerIdentifiers,
                 {"SELECT Emp.EName FROM HR.Emp WHERE \"Mixed\" = 'ABC';"},
                 {"SELECT emp.ename FROM hr.emp WHERE \"Mixed\" = 'ABC';"}},
        CaseCase{"NonAsciiNamesStayWhole", TWordCase::wcLowerIdentifiers,
                 {"SELECT Stra\xC3\x9F" "e, Abc FROM T"},
                 {"SELECT Stra\xC3\x9F" "e, abc FROM t"}},
        CaseCase{"NothingToChange", TWordCase::wcUpperKeywords, {"SELECT 1 FROM dual"},
                 {"SELECT 1 FROM dual"}}),
    [](const testing::TestParamInfo<CaseCase>& info) { return std::string(info.param.name); });

TEST_F(WordCaseTest, ASelectionTakesOnlyTheWordsWhollyInsideIt) {
  Load({"select a from t", "select b from u", "select c from v"});
  editor.PlaceCaretAndSelection({10, 2}, {3, 1}, {10, 2});  // "lect a from t" .. "select b "
  editor.ChangeWordCase(TWordCase::wcUpperKeywords);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"select a FROM t", "SELECT b from u",
                                               "select c from v"}));
  EXPECT_EQ(editor.SelectionBegin(), (TextPoint{3, 1}));
  EXPECT_EQ(editor.SelectionEnd(), (TextPoint{10, 2}));
}

TEST_F(WordCaseTest, AReadOnlyTextIsLeftAlone) {
  // Both keywords are in lower case, so the call would change them if read-only did not hold it
  // back.
  Load({"select 1 from dual"});
  editor.SetReadOnly(true);
  editor.ChangeWordCase(TWordCase::wcUpperKeywords);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"select 1 from dual"}));
}

}  // namespace
}  // namespace vel::test
