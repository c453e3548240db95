/*
 * Checks the keyword tables that DialectWordLists returns for each SQL dialect, where a list is
 * one comma-separated text with a token kind and a stored word count. A table of expected kinds,
 * counts and lower-case words drives the parameterized tests, which pair expected and actual lists
 * by position. The remaining tests add up the totals and look up single words. SplitWords and
 * Upper sit under nearly all of it, so a change to how they treat commas or case shifts several
 * tests at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/VelHighlighterSQLWords.h"

namespace vel {
namespace {

// Empty pieces are kept: "A,,B" gives three words and an empty text gives one empty word, so a
// stray comma shows up as an empty word in the tests. The views point into the caller's text,
// which must outlive them.
std::vector<std::string_view> SplitWords(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = text.find(',', start);
    // After the last comma, comma is npos and the length npos - start is still huge; substr cuts
    // it to what remains.
    words.push_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) break;
    // With a trailing comma, start now equals text.size(), which substr accepts, so the next pass
    // adds an empty word and ends.
    start = comma + 1;
  }
  return words;
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char above 127 can have.
std::string Upper(std::string_view word) {
  std::string s(word);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool HasLower(std::string_view w) {
  return std::any_of(w.begin(), w.end(), [](unsigned char c) { return std::islower(c); });
}
bool HasUpper(std::string_view w) {
  return std::any_of(w.begin(), w.end(), [](unsigned char c) { return std::isupper(c); });
}

// The kinds of every list of the dialect holding the word (ignoring case).
std::vector<SqlTokenKind> KindsOf(TSQLDialect dialect, std::string_view word) {
  // Nothing is merged: a word held by two lists gives two entries, so a caller can tell one home
  // from several.
  std::vector<SqlTokenKind> kinds;
  for (const TSqlWordList& list : DialectWordLists(dialect))
    for (std::string_view w : SplitWords(list.Words))
      if (Upper(w) == Upper(word)) kinds.push_back(list.Kind);
  return kinds;
}

struct ExpectedList {
  SqlTokenKind Kind;
  int Count;
  int LowerCaseWords;  // words stored in lower case; the rest are upper case
};

// Name becomes the suffix of the generated test names, so it must be unique and made of letters,
// digits or underscores.
struct DialectCase {
  const char* Name;
  TSQLDialect Dialect;
  // In the same order as DialectWordLists returns them, since the tests compare by index.
  std::vector<ExpectedList> Lists;
};

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<DialectCase>& Dialects() {
  static const std::vector<DialectCase> cases = {
      {"Standard", sqlStandard, {{tokReservedWord, 126, 126}}},
      {"Interbase6",
       sqlInterbase6,
       {{tokDataType, 13, 0}, {tokFunction, 8, 0}, {tokReservedWord, 251, 0}}},
      {"MSSQL7", sqlMSSQL7, {{tokReservedWord, 197, 0}, {tokDataType, 24, 0}, {tokFunction, 139, 0}}},
      {"MySQL", sqlMySQL, {{tokReservedWord, 161, 0}, {tokDataType, 27, 0}, {tokFunction, 143, 0}}},
      {"Oracle",
       sqlOracle,
       {{tokReservedWord, 378, 0},
        {tokDataType, 31, 0},
        {tokException, 20, 0},
        {tokFunction, 151, 0},
        {tokComment, 4, 0},
        {tokDefaultPackage, 116, 0},
        {tokPLSQLWord, 124, 0},
        {tokSQLPlusCommand, 62, 0}}},
      {"Sybase", sqlSybase, {{tokReservedWord, 373, 373}}},
      {"Ingres", sqlIngres, {{tokDataType, 23, 0}, {tokReservedWord, 315, 0}, {tokFunction, 102, 0}}},
      {"MSSQL2K",
       sqlMSSQL2K,
       {{tokReservedWord, 171, 0}, {tokDataType, 29, 29}, {tokFunction, 168, 8}}},
  };
  return cases;
}

class DialectWordListsTest : public ::testing::TestWithParam<DialectCase> {};

TEST_P(DialectWordListsTest, ListsComeInLoadingOrderWithTheirKindsAndCounts) {
  const DialectCase& c = GetParam();
  auto lists = DialectWordLists(c.Dialect);
  // Must stop the test on a mismatch, because the loop indexes both sequences with the same i.
  ASSERT_EQ(lists.size(), c.Lists.size());
  for (std::size_t i = 0; i < lists.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lists[i].Kind, c.Lists[i].Kind);
    EXPECT_EQ(lists[i].WordCount, c.Lists[i].Count);
  }
}

// Ties the stored count to the text: a list that declares 4 words must hold exactly three commas,
// with something between them.
TEST_P(DialectWordListsTest, TextSplitsIntoWordCountPlainWords) {
  for (const TSqlWordList& list : DialectWordLists(GetParam().Dialect)) {
    SCOPED_TRACE(static_cast<int>(list.Kind));
    auto words = SplitWords(list.Words);
    EXPECT_EQ(static_cast<int>(words.size()), list.WordCount);
    for (std::string_view w : words) {
      EXPECT_FALSE(w.empty());
      bool plain = std::all_of(w.begin(), w.end(), [](unsigned char ch) {
        return std::isalnum(ch) || ch == '_' || ch == '@';
      });
      EXPECT_TRUE(plain) << "'" << w << "'";
    }
  }
}

TEST_P(DialectWordListsTest, NoWordRepeatsIgnoringCase) {
  // One set spans all lists of the dialect, so a word may not appear in two lists either, and
  // "select" would clash with "SELECT". This leaves each word a single kind.
  std::set<std::string> seen;
  for (const TSqlWordList& list : DialectWordLists(GetParam().Dialect))
    for (std::string_view w : SplitWords(list.Words))
      EXPECT_TRUE(seen.insert(Upper(w)).second) << w;
}

TEST_P(DialectWordListsTest, EachWordIsWhollyUpperOrLowerCase) {
  const DialectCase& c = GetParam();
  auto lists = DialectWordLists(c.Dialect);
  ASSERT_EQ(lists.size(), c.Lists.size());
  for (std::size_t i = 0; i < lists.size(); ++i) {
    SCOPED_TRACE(i);
    int lower = 0;
    for (std::string_view w : SplitWords(lists[i].Words)) {
      // Digits, '_' and '@' are neither case: "@@ERROR" counts as upper and "fn_helpcollations" as
      // lower. A mixed word fails here and is still counted as lower below.
      EXPECT_FALSE(HasLower(w) && HasUpper(w)) << w;
      if (HasLower(w)) ++lower;
    }
    EXPECT_EQ(lower, c.Lists[i].LowerCaseWords);
  }
}

INSTANTIATE_TEST_SUITE_P(AllDialects, DialectWordListsTest, ::testing::ValuesIn(Dialects()),
                         [](const auto& info) { return std::string(info.param.Name); });

int TotalWords(TSQLDialect dialect) {
  int total = 0;
  for (const TSqlWordList& list : DialectWordLists(dialect)) total += list.WordCount;
  return total;
}

// Uses the stored counts only. For Oracle they are 378 + 31 + 20 + 151 + 4 + 116 + 124 + 62 = 886,
// so adding a word means updating the table above and this total.
TEST(DialectWordListsTotals, OracleHas886AndTheOtherSeven2270) {
  EXPECT_EQ(TotalWords(sqlOracle), 886);
  int others = 0;
  for (TSQLDialect d : {sqlStandard, sqlInterbase6, sqlMSSQL7, sqlMySQL, sqlSybase, sqlIngres,
                        sqlMSSQL2K})
    others += TotalWords(d);
  EXPECT_EQ(others, 2270);
}

TEST(DialectWordListsContent, MSSQLFunctionListsOpenWith33GlobalVariables) {
  for (TSQLDialect d : {sqlMSSQL7, sqlMSSQL2K}) {
    SCOPED_TRACE(static_cast<int>(d));
    // Relies on the function list being the last one for both dialects; the assertion on Kind
    // catches a reordering.
    const TSqlWordList& functions = DialectWordLists(d).back();
    ASSERT_EQ(functions.Kind, tokFunction);
    auto words = SplitWords(functions.Words);
    for (std::size_t i = 0; i < words.size(); ++i)
      EXPECT_EQ(words[i].starts_with("@@"), i < 33) << words[i];
  }
}

// The table above sets the number of lower-case words in this list to 8; this test pins down which
// words they may be.
TEST(DialectWordListsContent, MSSQL2KLowerCaseFunctionsAreTheFnFamily) {
  for (std::string_view w : SplitWords(DialectWordLists(sqlMSSQL2K).back().Words)) {
    if (HasLower(w)) {
      EXPECT_TRUE(w.starts_with("fn_")) << w;
    }
  }
}

struct WordCase {
  TSQLDialect Dialect;
  const char* Word;
  std::optional<SqlTokenKind> Kind;  // nullopt: in no list of the dialect
};

// "select" is found in Oracle's upper-case list because the lookup ignores case, while "ERROR"
// without its "@@" must not match in MSSQL2K.
TEST(DialectWordListsContent, WordsLandInTheirLists) {
  const WordCase cases[] = {
      {sqlOracle, "DBMS_OUTPUT", tokDefaultPackage},
      {sqlOracle, "NO_DATA_FOUND", tokException},
      {sqlOracle, "VARCHAR2", tokDataType},
      {sqlOracle, "NVL", tokFunction},
      {sqlOracle, "ELSIF", tokPLSQLWord},
      {sqlOracle, "SPOOL", tokSQLPlusCommand},
      {sqlOracle, "DESC", tokSQLPlusCommand},
      {sqlOracle, "REMARK", tokComment},
      {sqlOracle, "select", tokReservedWord},
      {sqlMSSQL7, "@@ERROR", tokFunction},
      {sqlMSSQL7, "INT", tokDataType},
      {sqlStandard, "SELECT", tokReservedWord},
      {sqlInterbase6, "GEN_ID", tokFunction},
      {sqlMySQL, "AUTO_INCREMENT", tokReservedWord},
      {sqlIngres, "_VERSION", tokFunction},
      {sqlSybase, "absolute", tokReservedWord},
      {sqlMSSQL2K, "fn_helpcollations", tokFunction},
      {sqlMSSQL2K, "ELSIF", std::nullopt},
      {sqlMSSQL2K, "ERROR", std::nullopt},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(c.Word);
    std::vector<SqlTokenKind> kinds = KindsOf(c.Dialect, c.Word);
    if (c.Kind) {
      // Requires exactly one list, which also makes kinds[0] valid.
      ASSERT_EQ(kinds.size(), 1u);
      EXPECT_EQ(kinds[0], *c.Kind);
    } else {
      EXPECT_TRUE(kinds.empty());
    }
  }
}

// A value that names no dialect must give an empty result, so loops over the lists run zero times.
TEST(DialectWordListsContent, OutOfRangeDialectHasNoLists) {
  EXPECT_TRUE(DialectWordLists(static_cast<TSQLDialect>(200)).empty());
}

}  // namespace
}  // namespace vel
