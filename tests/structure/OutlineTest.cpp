// The outline of a script, built at once and in slices, and the filter over its names.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/Strings.h"
#include "structure/Outline.h"

namespace vel {
namespace {

std::string Render(const std::vector<TOutlineEntry>& entries) {
  // Indexed by the integer value of Kind, so the order of these strings has to follow the order of
  // the enumerators. A kind added without its string here would read past the array or print the
  // wrong word.
  static const char* const kKinds[] = {"package",   "package body", "type",
                                       "type body", "procedure",    "function",
                                       "trigger",   "cursor",       "statement"};
  std::string out;
  for (const TOutlineEntry& e : entries)
    out += std::to_string(e.Line) + " " + std::string(e.Depth, '.') + kKinds[int(e.Kind)] + " " +
           e.Name + "\n";
  return out;
}

const char* const kScript =
    "SET SERVEROUTPUT ON\n"
    "CREATE OR REPLACE EDITIONABLE PACKAGE \"HR\".\"Emp Pkg\" AS\n"
    "  PROCEDURE hire(p NUMBER);\n"
    "  FUNCTION salary RETURN NUMBER;\n"
    "  TYPE t IS TABLE OF NUMBER;\n"
    "END;\n"
    "/\n"
    "CREATE OR REPLACE PACKAGE BODY hr.emp_pkg AS\n"
    "  CURSOR c_emp IS SELECT * FROM emp;\n"
    "  PROCEDURE hire(p NUMBER) IS\n"
    "    PROCEDURE log_it IS BEGIN NULL; END;\n"
    "  BEGIN\n"
    "    INSERT INTO emp VALUES (p);\n"
    "  END hire;\n"
    "  FUNCTION\n"
    "    salary\n"
    "  RETURN NUMBER IS BEGIN RETURN 1; END;\n"
    "END emp_pkg;\n"
    "/\n"
    "CREATE TYPE t_obj AS OBJECT (a NUMBER);\n"
    "/\n"
    "CREATE TYPE BODY t_obj AS MEMBER FUNCTION get RETURN NUMBER IS BEGIN RETURN 1; END; END;\n"
    "/\n"
    "CREATE TRIGGER hr.trg BEFORE INSERT ON emp BEGIN NULL; END;\n"
    "/\n"
    "CREATE TABLE hr.emp (id NUMBER);\n"
    "INSERT INTO emp\n"
    "  SELECT * FROM old_emp;\n"
    "UPDATE emp SET sal = 1;\n"
    "CREATE OR REPLACE VIEW v AS SELECT a AS b FROM t;\n"
    "DECLARE\n"
    "  x NUMBER;\n"
    "BEGIN\n"
    "  NULL;\n"
    "END;\n"
    "/\n"
    "GRANT SELECT ON emp TO scott;\n"
    "select sysdate from dual;\n"
    "DELETE FROM\n"
    "  \"Emp\";";

TEST(OutlineTest, EntriesOfAScript) {
  TStringList lines;
  lines.SetText(kScript);
  EXPECT_EQ(Render(BuildOutline(lines)),
            "1 package \"HR\".\"Emp Pkg\"\n"
            "2 .procedure hire\n"
            "3 .function salary\n"
            "7 package body hr.emp_pkg\n"
            "8 .cursor c_emp\n"
            "9 .procedure hire\n"
            "10 ..procedure log_it\n"
            "14 .function salary\n"
            "19 type t_obj\n"
            "21 type body t_obj\n"
            "21 .function get\n"
            "23 trigger hr.trg\n"
            "25 statement CREATE TABLE hr.emp\n"
            "26 statement INSERT INTO emp\n"
            "28 statement UPDATE emp\n"
            "29 statement CREATE OR REPLACE VIEW v\n"
            "30 statement DECLARE\n"
            "36 statement GRANT\n"
            "37 statement select\n"
            "38 statement DELETE FROM \"Emp\"\n");
}

// Built in slices, however thin, the outline is the one built at once; a slice whose deadline
// has passed still makes progress.
TEST(OutlineTest, SlicesBuildTheSameOutline) {
  TStringList lines;
  std::string text;
  // The script has 40 lines, so the text runs to about 8000, enough for thin slices to stop in the
  // middle of many units.
  for (int i = 0; i < 200; ++i) text += std::string(kScript) + "\n";
  lines.SetText(text);
  const std::vector<TOutlineEntry> whole = BuildOutline(lines);

  TOutlineBuilder byLines(lines);
  int steps = 0;
  while (!byLines.Step(7)) ++steps;
  // The call that finishes returns true and is not counted, hence Count - 1. With 14 lines two
  // calls are needed and one is counted, 13 / 7 = 1; with 15 lines it is three calls and two
  // counted, 14 / 7 = 2.
  EXPECT_EQ(steps, (lines.Count() - 1) / 7);
  EXPECT_EQ(byLines.Entries(), whole);

  TOutlineBuilder byTime(lines);
  int slices = 0;
  // The deadline is the present moment, so it has gone by when the builder looks at it. The
  // assertion inside stops the test if a slice scans nothing, which would otherwise keep this loop
  // going forever.
  for (int scanned = -1; !byTime.StepUntil(std::chrono::steady_clock::now()); ++slices) {
    ASSERT_GT(byTime.LinesScanned(), scanned);
    scanned = byTime.LinesScanned();
  }
  // Shows that a passed deadline really ends a slice early; one slice doing the whole text would
  // leave this at 0.
  EXPECT_GT(slices, 10);
  EXPECT_EQ(byTime.TakeEntries(), whole);

  // The entries have just been taken out, so a restart has to rebuild from the first line and not
  // rely on what was there before.
  byTime.Restart();
  EXPECT_FALSE(byTime.Done());
  EXPECT_TRUE(byTime.Step(lines.Count()));
  EXPECT_EQ(byTime.Entries(), whole);
}

struct FilterCase {
  const char* query;
  std::vector<const char*> expected;  // names, best first
};

TEST(OutlineTest, FilterRanksMatches) {
  const std::vector<const char*> names = {
      "temp_rows", "CREATE TABLE hr.emp", "hr.emp_pkg", "employee_count", "get_emp",
      "EMP",       "process_payments",    "p_e_m_x",    "SELECT",         "\"HR\".\"Emp Pkg\"",
      "emp",
  };
  std::vector<TOutlineEntry> entries;
  // Kind, line and depth are the same for all, which leaves the name and the position in the list
  // to decide the ranking.
  for (const char* name : names) entries.push_back({TOutlineKind::okProcedure, name, 0, 0});
  // For "emp", process_payments is left out although it has an e and later an m, because no p
  // follows that m.
  const FilterCase cases[] = {
      // The name itself, then names starting with it, then runs at word starts (equal ones in
      // line order), then a run inside a word.
      {"emp",
       {"EMP", "emp", "employee_count", "CREATE TABLE hr.emp", "hr.emp_pkg", "get_emp",
        "\"HR\".\"Emp Pkg\"", "temp_rows"}},
      // Letters at word starts; letters in order only.
      {"epk", {"hr.emp_pkg", "\"HR\".\"Emp Pkg\""}},
      {"pex", {"p_e_m_x"}},
      {"hremp", {"CREATE TABLE hr.emp", "hr.emp_pkg", "\"HR\".\"Emp Pkg\""}},
      {"sel", {"SELECT"}},
      {"zz", {}},
  };
  for (const FilterCase& c : cases) {
    std::vector<std::string> got;
    // The filter returns positions in entries; names has the same order, so a position leads
    // straight back to its name.
    for (int index : FilterOutline(entries, c.query)) got.push_back(names[std::size_t(index)]);
    EXPECT_EQ(got, std::vector<std::string>(c.expected.begin(), c.expected.end()))
        << "query " << c.query;
  }
  // An empty query keeps the whole outline in its own order, so position 3 still holds entry 3.
  EXPECT_EQ(FilterOutline(entries, "").size(), names.size());
  EXPECT_EQ(FilterOutline(entries, "")[3], 3);
}

}  // namespace
}  // namespace vel
