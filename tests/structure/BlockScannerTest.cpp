// The block scanner on PL/SQL fragments: the blocks it pairs, those it leaves open and the
// ENDs it cannot place (rendered as in BlockRender.h), and the same from any restored state.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BlockRender.h"
#include "structure/BlockScanner.h"

namespace vel {
namespace {

using test::BlocksOf;
using test::ScanLines;
using test::SplitLines;
using test::TRecordingSink;

// Scans PL/SQL fragments and compares the blocks found with a compact text rendering, so that a
// case is just a fragment and one expected string. The first test takes each fragment from start
// to end. The second uses the same fragments again, alone and joined into one text, and restarts
// the scan at every line from the saved states, so a new row in the table extends both tests. The
// third follows depth and state line by line through one small text. Lines and columns count from
// zero in all of them.
struct BlockCase {
  const char* name;
  // Line breaks in the text decide the line numbers in the expected string, so joining or
  // splitting lines changes the result.
  const char* text;
  // An empty string means the scan must report no block and no stray END, which is how rows show
  // that words in comments, literals and plain SQL open nothing.
  const char* blocks;
};

// Blocks are listed by where they open, so an outer block comes first although it closes last. A
// closer's span takes in the words that belong to it: "END LOOP" at column 4 is 4..12, and "END p"
// is 0..5. When IF follows on the next line, only the END is covered, as in 1:15..18. A position
// in parentheses is the BEGIN of a unit or DECLARE block. An END IF without an open IF must not
// close the BEGIN around it, whereas a named END closes its unit over an IF left open inside.
const BlockCase kCases[] = {
    {"nested_blocks",
     "BEGIN\n"
     "  IF a THEN\n"
     "    LOOP\n"
     "      BEGIN NULL; END;\n"
     "    END LOOP;\n"
     "  END IF;\n"
     "END;",
     "begin 0:0-6:0..3; if 1:2-5:2..8; loop 2:4-4:4..12; begin 3:6-3:18..21"},
    {"case_expression_in_begin",
     "BEGIN\n"
     "  x := CASE WHEN a THEN 1 ELSE 2 END;\n"
     "  SELECT CASE y WHEN 1 THEN 'a' END col INTO z FROM dual;\n"
     "END;",
     "begin 0:0-3:0..3; casex 1:7-1:33..36; casex 2:9-2:32..35"},
    {"case_statement_needs_end_case",
     "BEGIN\n"
     "  CASE v\n"
     "    WHEN 1 THEN x := CASE WHEN b THEN 1 END;\n"
     "    ELSE NULL;\n"
     "  END CASE;\n"
     "END;",
     "begin 0:0-5:0..3; case 1:2-4:2..10; casex 2:21-2:40..43"},
    {"end_if_next_to_end", "BEGIN IF a THEN BEGIN b; END; END IF; END;",
     "begin 0:0-0:38..41; if 0:6-0:30..36; begin 0:16-0:25..28"},
    {"end_if_never_closes_begin", "BEGIN\n  x;\nEND IF;\nEND;", "begin 0:0-3:0..3; end 2:0..6"},
    {"end_name_closes_what_is_inside",
     "PROCEDURE p IS\n"
     "BEGIN\n"
     "  IF a THEN\n"
     "    b;\n"
     "END p;",
     "unit 0:0(1:0)-4:0..5; if 2:2-?"},
    {"closer_over_two_lines", "BEGIN\n  IF a THEN b; END\n  IF;\nEND;",
     "begin 0:0-3:0..3; if 1:2-1:15..18"},
    {"editionable", "CREATE OR REPLACE EDITIONABLE PROCEDURE p AS\nBEGIN\n  NULL;\nEND;\n/",
     "unit 0:0(1:0)-3:0..3"},
    {"forward_declaration",
     "DECLARE\n"
     "  PROCEDURE p(a NUMBER);\n"
     "  FUNCTION f RETURN NUMBER;\n"
     "  PROCEDURE p(a NUMBER) IS BEGIN NULL; END;\n"
     "BEGIN\n"
     "  p(1);\n"
     "END;",
     "declare 0:0(4:0)-6:0..3; unit 3:2(3:27)-3:39..42"},
    {"local_types_and_cursor",
     "DECLARE\n"
     "  TYPE t IS TABLE OF NUMBER INDEX BY PLS_INTEGER;\n"
     "  TYPE r IS RECORD (a NUMBER, b t%TYPE);\n"
     "  TYPE c IS REF CURSOR;\n"
     "  CURSOR k IS SELECT * FROM emp WHERE a IS NOT NULL;\n"
     "BEGIN\n"
     "  NULL;\n"
     "END;",
     "declare 0:0(5:0)-7:0..3"},
    {"as_opens_nothing_in_sql",
     "SELECT CAST(x AS NUMBER) AS n FROM t;\n"
     "CREATE TABLE t2 AS SELECT * FROM t;\n"
     "CREATE OR REPLACE VIEW v AS SELECT a AS b FROM t;",
     ""},
    {"words_in_literals_and_comments",
     "x := q'[ BEGIN IF LOOP ]' || 'END;';\n"
     "/* BEGIN\n"
     "   LOOP */ -- CASE\n"
     "REM BEGIN",
     ""},
    {"missing_end_in_package_body",
     "CREATE PACKAGE BODY pk IS\n"
     "  PROCEDURE a IS\n"
     "  BEGIN\n"
     "    IF x THEN y; END IF;\n"
     "  PROCEDURE b IS\n"
     "  BEGIN\n"
     "    NULL;\n"
     "  END b;\n"
     "END pk;",
     "unit 0:0-8:0..6; unit 1:2(2:2)-?; if 3:4-3:17..23; unit 4:2(5:2)-7:2..7"},
    {"slash_between_units",
     "CREATE PROCEDURE a IS\n"
     "BEGIN\n"
     "  LOOP NULL;\n"
     "/\n"
     "CREATE PROCEDURE b IS\n"
     "BEGIN\n"
     "  NULL;\n"
     "END;\n"
     "/",
     "unit 0:0(1:0)-?; loop 2:2-?; unit 4:0(5:0)-7:0..3"},
    {"package_and_body",
     "CREATE OR REPLACE PACKAGE \"HR\".\"Emp Pkg\" AUTHID DEFINER AS\n"
     "  PROCEDURE p;\n"
     "  CURSOR c RETURN emp%ROWTYPE;\n"
     "END \"Emp Pkg\";\n"
     "/\n"
     "CREATE OR REPLACE PACKAGE BODY hr.emp_pkg AS\n"
     "  PROCEDURE p IS BEGIN NULL; END p;\n"
     "BEGIN\n"
     "  init;\n"
     "END emp_pkg;\n"
     "/",
     "unit 0:0-3:0..13; unit 5:0(7:0)-9:0..11; unit 6:2(6:17)-6:29..34"},
    {"header_over_three_lines",
     "CREATE OR REPLACE FUNCTION\n"
     "  hr.get_sal(p_id IN NUMBER)\n"
     "  RETURN NUMBER IS\n"
     "BEGIN\n"
     "  RETURN 1;\n"
     "END get_sal;",
     "unit 0:0(3:0)-5:0..11"},
    {"compound_trigger",
     "CREATE OR REPLACE TRIGGER trg\n"
     "  FOR INSERT ON emp\n"
     "  COMPOUND TRIGGER\n"
     "  n NUMBER;\n"
     "  BEFORE STATEMENT IS\n"
     "  BEGIN\n"
     "    n := 0;\n"
     "  END BEFORE STATEMENT;\n"
     "  AFTER EACH ROW IS\n"
     "  BEGIN\n"
     "    n := n + 1;\n"
     "  END AFTER EACH ROW;\n"
     "END trg;",
     "unit 0:0-12:0..7; unit 4:2(5:2)-7:2..22; unit 8:2(9:2)-11:2..20"},
    {"row_trigger",
     "CREATE TRIGGER t BEFORE INSERT ON emp REFERENCING NEW AS n FOR EACH ROW\n"
     "WHEN (n.sal > 0)\n"
     "DECLARE\n"
     "  x NUMBER;\n"
     "BEGIN\n"
     "  x := 1;\n"
     "END;",
     "unit 0:0(4:0)-6:0..3"},
    {"while_and_for_loops",
     "BEGIN\n"
     "  WHILE i < 10 LOOP i := i + 1; END LOOP;\n"
     "  FOR r IN (SELECT id FROM t FOR UPDATE) LOOP\n"
     "    OPEN c FOR SELECT 1 FROM dual;\n"
     "    FORALL j IN 1..n INSERT INTO u VALUES (j);\n"
     "  END LOOP;\n"
     "  <<outer>> FOR i IN REVERSE 1..n\n"
     "  LOOP NULL; END LOOP outer;\n"
     "END;",
     "begin 0:0-8:0..3; loop 1:2-1:32..40; loop 2:2-5:2..10; loop 6:12-7:13..27"},
    {"type_body",
     "CREATE OR REPLACE TYPE BODY t_obj AS\n"
     "  CONSTRUCTOR FUNCTION t_obj(SELF IN OUT t_obj) RETURN SELF AS RESULT IS\n"
     "  BEGIN RETURN; END;\n"
     "  MEMBER FUNCTION get RETURN NUMBER IS BEGIN RETURN 1; END get;\n"
     "END;",
     "unit 0:0-4:0..3; unit 1:14(2:2)-2:16..19; unit 3:9(3:39)-3:55..62"},
    {"object_type_and_external_routines",
     "CREATE TYPE t AS OBJECT (a NUMBER, MEMBER FUNCTION get RETURN NUMBER);\n"
     "/\n"
     "CREATE OR REPLACE FUNCTION f RETURN NUMBER AS LANGUAGE C NAME \"f\" LIBRARY lib;\n"
     "/\n"
     "CREATE FUNCTION j RETURN VARCHAR2 IS LANGUAGE JAVA NAME 'A.b() return String';\n"
     "/\n"
     "BEGIN NULL; END;",
     "begin 6:0-6:12..15"},
    {"sqlplus_line_ends_blocks",
     "BEGIN\n"
     "  IF a THEN\n"
     "    prompt := 'x';\n"
     "    show(1);\n"
     "PROMPT the slash was forgotten\n"
     "BEGIN NULL; END;",
     "begin 0:0-?; if 1:2-?; begin 5:0-5:12..15"},
    {"sqlplus_words_inside_statements",
     "UPDATE emp\n"
     "SET sal = 1;\n"
     "SET SERVEROUTPUT ON\n"
     "BEGIN\n"
     "  SET TRANSACTION READ ONLY;\n"
     "  EXECUTE IMMEDIATE 'x';\n"
     "END;",
     "begin 3:0-6:0..3"},
    {"sqlplus_command_goes_on",
     "SPOOL out.log -\n"
     "  BEGIN\n"
     "BEGIN NULL;\n"
     "/ -- a division after all\n"
     "END;\n"
     "PROMPT a - -- the comment ends it\n"
     "BEGIN NULL; END;",
     "begin 2:0-4:0..3; begin 6:0-6:12..15"},
    {"unmatched_end", "END;\nBEGIN NULL; END; END LOOP;",
     "end 0:0..3; begin 1:0-1:12..15; end 1:17..25"},
    {"labelled_block", "<<main>> BEGIN <<inner>> BEGIN NULL; END inner; END main;",
     "begin 0:9-0:48..56; begin 0:25-0:37..46"},
    {"java_source",
     "CREATE OR REPLACE AND COMPILE JAVA SOURCE NAMED \"Hello\" AS\n"
     "public class Hello { void x() { switch (1) { case 1: break; } } }\n"
     "/\n"
     "BEGIN NULL; END;",
     "begin 3:0-3:12..15"},
};

// Shows the row by name when a test fails, not as three pointers.
void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class BlockScanTest : public testing::TestWithParam<BlockCase> {};

// The fragment is printed with a failure, so the reported columns can be checked against it.
TEST_P(BlockScanTest, Blocks) {
  EXPECT_EQ(BlocksOf(GetParam().text), GetParam().blocks) << GetParam().text;
}

// The rows' names become test names, which must be unique and may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Fragments, BlockScanTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A scan from the state saved at any line start reports what one scan from the first line
// reports from there on, and passes through the same states.
TEST(BlockScannerTest, RestoredStateScansLikeOneScan) {
  // First scans a text in one go and keeps the state at the start of every line, then scans again
  // from each of those lines and compares what is reported from there on.
  std::vector<std::string> texts;
  std::string all;
  for (const BlockCase& c : kCases) {
    texts.emplace_back(c.text);
    // Joining the fragments puts each one behind whatever the earlier ones left open, which the
    // single fragments cannot show. The added line break keeps the last line of one from running
    // into the first line of the next.
    all += std::string(c.text) + "\n";
  }
  texts.push_back(all);
  for (const std::string& text : texts) {
    // The lines are views into the text, which stays in its vector, unchanged, for as long as they
    // are used.
    const std::vector<std::string_view> lines = SplitLines(text);
    TRecordingSink whole;
    // Entry i is the state before line i is scanned, and the same holds for the ranges, so both
    // can be indexed by the line to restart from.
    std::vector<TBlockState> states;
    std::vector<TRangeState> ranges;
    ScanLines(lines, whole, &states, &ranges);
    // Cut 0 is included: restoring the state of a fresh scanner must change nothing.
    for (int cut = 0; cut < int(lines.size()); ++cut) {
      TRecordingSink resumed;
      std::vector<TBlockState> resumedStates;
      // Both states are needed. The block state knows the open blocks, while the highlighter's
      // range knows whether a line begins inside a comment; without it, the LOOP in the second
      // line of a two-line comment would be read as code.
      ScanLines(lines, resumed, &resumedStates, nullptr, cut, &states[std::size_t(cut)],
                ranges[std::size_t(cut)]);
      // Events are chosen by the line being scanned when they came, not by where their block
      // opens. A block opened before the cut and closed after it must be reported in full by the
      // resumed scan, so the saved state has to carry the opening position. What Finish reports
      // has the number of lines as its scan line and is kept for every cut.
      std::vector<TRecordingSink::TEvent> events;
      for (const auto& event : whole.events)
        if (event.ScanLine >= cut) events.push_back(event);
      std::vector<TOutlineEntry> headers;
      // The headers and the lines at which they came are parallel lists, so one index serves both.
      for (std::size_t i = 0; i < whole.headers.size(); ++i)
        if (whole.headerLines[i] >= cut) headers.push_back(whole.headers[i]);
      // The events are compared in the order reported, without sorting. An ASSERT ends the test at
      // the first difference, as one faulty state would otherwise fail at many cuts.
      ASSERT_EQ(resumed.events, events) << "from line " << cut << " of\n" << text;
      ASSERT_EQ(resumed.headers, headers) << "from line " << cut << " of\n" << text;
      // The resumed scan saves one state for each line from the cut on, exactly as many as remain
      // in the full list, so the comparison stays within it.
      ASSERT_TRUE(std::equal(resumedStates.begin(), resumedStates.end(), states.begin() + cut))
          << "from line " << cut << " of\n"
          << text;
    }
  }
}

// The states of a scan are all different from the start state inside a block, and equal to it
// between statements: an editor that compares them learns where a change stops mattering.
TEST(BlockScannerTest, StateAndDepthFollowTheBlocks) {
  // The line break at the end gives a seventh, empty line, which is why seven depths are expected
  // below.
  const std::vector<std::string_view> lines =
      SplitLines("BEGIN\n  IF a THEN\n    b;\n  END IF;\nEND;\nSELECT 1 FROM dual;\n");
  TRecordingSink sink;
  TSQLHighlighter highlighter;
  highlighter.SetSQLDialect(sqlOracle);
  TBlockScanner scanner;
  // Taken before the first line, as the value every later state is compared with.
  const TBlockState start = scanner.State();
  std::vector<int> depths;
  for (int i = 0; i < int(lines.size()); ++i) {
    // The highlighter's range is not restored between lines here; the text has no comment or
    // literal that runs over a line end.
    scanner.ScanLine(highlighter, lines[std::size_t(i)], i, sink);
    depths.push_back(scanner.Depth());
    // Checks both directions: a state inside a block must differ from the start, and a closed
    // block must leave no trace in the state once the depth is back at zero.
    EXPECT_EQ(scanner.State() == start, scanner.Depth() == 0) << "after line " << i;
  }
  // The depth is read after each line. BEGIN gives 1, IF raises it to 2, END IF brings it back to
  // 1 and the final END to 0, where the SELECT and the empty line leave it.
  EXPECT_EQ(depths, (std::vector<int>{1, 2, 2, 1, 0, 0, 0}));
  // A default-made state must equal that of a new scanner, so it can be used to start again at the
  // top of a text.
  scanner.Restore(TBlockState{});
  EXPECT_EQ(scanner.State(), start);
}

}  // namespace
}  // namespace vel
