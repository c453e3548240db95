/*
 * Checks the SQL highlighter from two sides: how one line is cut into tokens and which range it
 * leaves behind, and how the highlighter behaves as an object with attributes, word tables and
 * change notices. The token tests put a code page, a dialect and a starting range in place, then
 * compare the dump from ScanLine and the end range with the expected ones. The object tests share
 * a fixture that starts in Oracle with a counter hooked to changes. The last test feeds random
 * lines to the scanner and relies on the checks inside ScanLine.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "SqlTokenDump.h"
#include "platform/MethodChain.h"
#include "highlight/VelHighlighterSQL.h"
#include "text/CodePage.h"

namespace vel {
namespace {

using test::Quote;
using test::ScanLine;

// Rows carry this small tag instead of a TCodePage; PageOf builds the real code page once the test
// runs.
enum class Page { Single, Utf8, Gbk };

// Every byte 0x81-0xFE leads a pair, as in GBK.
TCodePage GbkLike() {
  // Bytes left false, 0x80 and 0xFF among them, stand alone. A lead byte takes the next byte with
  // it even when that is ASCII, so "\x81" followed by 'A' is one character.
  bool lead[256] = {};
  for (int b = 0x81; b <= 0xFE; ++b) lead[b] = true;
  return TCodePage::DoubleByte("GBK-like", "GBK", lead);
}

// Single leaves the switch by break and shares the return at the end, so the function still has a
// result for a value outside the enum.
TCodePage PageOf(Page page) {
  switch (page) {
    case Page::Utf8:
      return TCodePage::Utf8();
    case Page::Gbk:
      return GbkLike();
    case Page::Single:
      break;
  }
  return TCodePage::SingleByte();
}

// One line to scan with its expected outcome. The name becomes part of the test's name, so within
// a suite it must be unique and made of letters, digits and underscores. The line is a std::string
// because some rows hold a zero byte and need an explicit length, as in std::string("a\0b", 3); a
// plain literal would stop at "a". The page comes last with a default, so rows that do not depend
// on the code page can leave it out.
struct ScanCase {
  const char* name;
  TSQLDialect dialect;
  TRangeState startRange;
  std::string line;
  const char* tokens;
  TRangeState endRange;
  Page page = Page::Single;
};

// Shared by all the suites instantiated below; a suite adds only rows, and the single test body
// further down runs each of them.
class SqlScanTest : public testing::TestWithParam<ScanCase> {};

TEST_P(SqlScanTest, TokensAndEndRange) {
  const ScanCase& c = GetParam();
  // The highlighter is not handed the code page, so this object has to be in place before ScanLine
  // runs and must live until the test ends.
  TCodePageScope page(PageOf(c.page));
  TSQLHighlighter hl;
  hl.SetSQLDialect(c.dialect);
  // Stands in for the line above: the scanner gets the range that line ended with. A row can
  // therefore begin inside a comment or a string without scanning an opener first.
  hl.RestoreRange(c.startRange);
  EXPECT_EQ(ScanLine(hl, c.line), c.tokens);
  EXPECT_EQ(hl.CurrentRange(), c.endRange);
}

// Short names keep each row of the tables narrow enough to read as input, tokens and end range.
constexpr auto O = sqlOracle;
constexpr TRangeState N = rangeNormal, C = rangeComment, S = rangeString;
// The state is built from the closing byte, not the opening one: a string begun with q'[ carries
// ']', while one begun with q'! carries '!', which closes itself.
constexpr TRangeState QB = QStringRange(']'), QX = QStringRange('!');

INSTANTIATE_TEST_SUITE_P(
    Ranges, SqlScanTest,
    testing::Values(
        ScanCase{"empty_line", O, N, "", "", N}, ScanCase{"empty_line_in_comment", O, C, "", "", C},
        ScanCase{"empty_line_in_string", O, S, "", "", S},
        ScanCase{"comment_opens", O, N, "/* a", R"(COMMENT "/* a")", C},
        ScanCase{"comment_closes_inside_line", O, C, "b */ c",
                 R"(COMMENT "b */" SPACE " " IDENT "c")", N},
        ScanCase{"comment_closed_by_first_bytes", O, C, "*/x", R"(COMMENT "*/" IDENT "x")", N},
        ScanCase{"comment_goes_on", O, C, "still 'inside", R"(COMMENT "still 'inside")", C},
        ScanCase{"opening_star_cannot_close", O, N, "/*/", R"(COMMENT "/*/")", C},
        ScanCase{"empty_comment", O, N, "/**/x", R"(COMMENT "/**/" IDENT "x")", N},
        ScanCase{"comment_before_cr_lf", O, C, "ab\r\n", R"(COMMENT "ab" SPACE "\r\n")", C},
        ScanCase{"string_opens", O, N, "'abc", R"(STRING "'abc")", S},
        ScanCase{"string_closes", O, S, "def' x", R"(STRING "def'" SPACE " " IDENT "x")", N},
        ScanCase{"string_closed_by_first_byte", O, S, "' x", R"(STRING "'" SPACE " " IDENT "x")",
                 N},
        ScanCase{"string_goes_on", O, S, "no -- quote", R"(STRING "no -- quote")", S},
        ScanCase{"string_before_cr_lf", O, S, "ab\r\n", R"(STRING "ab" STRING "\r" STRING "\n")",
                 S},
        ScanCase{"doubled_quote_is_two_strings", O, N, "'it''s'", R"(STRING "'it'" STRING "'s'")",
                 N},
        ScanCase{"empty_string", O, N, "''x", R"(STRING "''" IDENT "x")", N},
        ScanCase{"other_range_scans_like_normal", O, 3, "x", R"(IDENT "x")", 3},
        ScanCase{"other_range_replaced_by_scanning", O, 7, "x /*",
                 R"(IDENT "x" SPACE " " COMMENT "/*")", C},
        ScanCase{"restore_keeps_low_bits", O, 0x101, "x */ y",
                 R"(COMMENT "x */" SPACE " " IDENT "y")", N}),
    [](const auto& info) { return std::string(info.param.name); });

// A line ending in a string or an Oracle q-string ends inside a literal, whose blanks are text;
// in a comment or elsewhere it does not.
TEST(SqlLiteralRanges, StringsAreLiteralsCommentsAreNot) {
  // The answer depends on the dialect as well as the state: the same q-string state is literal in
  // Oracle and not in standard SQL. The row with 0x100 set shows that this extra bit does not hide
  // a string state.
  const struct {
    TSQLDialect dialect;
    TRangeState range;
    bool literal;
  } cases[] = {
      {O, N, false},       {O, C, false},    {O, S, true},
      {O, QB, true},       {O, 3, false},    {O, 0x100 | S, true},
      {sqlMySQL, S, true}, {sqlStandard, C, false},
      {sqlStandard, QB, false},  // elsewhere a q-string state scans as normal
  };
  for (const auto& c : cases) {
    TSQLHighlighter hl;
    hl.SetSQLDialect(c.dialect);
    // The state is passed in directly, with no line scanned and no range restored, so the answer
    // must not depend on where the highlighter stands. Rows have no names, hence the dialect and
    // range in the message.
    EXPECT_EQ(hl.IsLiteralRange(c.range), c.literal)
        << "dialect " << int(c.dialect) << ", range " << c.range;
  }
}

// Oracle's tokens outside ranges. Symbols are taken from left to right in the longest form known:
// the run "||=>>>>==/=" gives "||", "=>", ">>", ">=", "=" and "/=", so the two equal signs in it
// end up in different tokens. A number takes a minus, making "3-4" one token, but stops before an
// exponent and before two dots. A double-quoted string absorbs one doubled quote at its end, so
// "a""b starts with the token "a"" and then the word b. It also ends with the line, unlike a
// single-quoted one, which carries on.
INSTANTIATE_TEST_SUITE_P(
    Oracle, SqlScanTest,
    testing::Values(
        ScanCase{"rem_line", O, N, "rem anything at all", R"(COMMENT "rem anything at all")", N},
        ScanCase{"remark_inside_line", O, N, "select 1 from dual remark text",
                 R"(RESERVED "select" SPACE " " NUMBER "1" SPACE " " RESERVED "from" SPACE " " )"
                 R"(IDENT "dual" SPACE " " COMMENT "remark text")",
                 N},
        ScanCase{"remarks_is_no_comment_word", O, N, "REMARKS x",
                 R"(IDENT "REMARKS" SPACE " " IDENT "x")", N},
        ScanCase{"line_comment", O, N, "a -- b /* 'c",
                 R"(IDENT "a" SPACE " " COMMENT "-- b /* 'c")", N},
        ScanCase{"single_minus", O, N, "a - b",
                 R"(IDENT "a" SPACE " " SYMBOL "-" SPACE " " IDENT "b")", N},
        ScanCase{"assignment", O, N, "x := 5",
                 R"(IDENT "x" SPACE " " VARIABLE ":" SYMBOL "=" SPACE " " NUMBER "5")", N},
        ScanCase{"bind_variable", O, N, "id = :cust_id",
                 R"(IDENT "id" SPACE " " SYMBOL "=" SPACE " " VARIABLE ":cust_id")", N},
        ScanCase{"at_sign_is_a_symbol", O, N, "@script", R"(SYMBOL "@" IDENT "script")", N},
        ScanCase{"concatenation", O, N, "a || b",
                 R"(IDENT "a" SPACE " " SYMBOL "||" SPACE " " IDENT "b")", N},
        ScanCase{"not_equal_is_two_symbols", O, N, "a<>b",
                 R"(IDENT "a" SYMBOL "<" SYMBOL ">" IDENT "b")", N},
        ScanCase{"two_byte_symbols", O, N, "!=%=*=^=&&&=+++=|=||=>>>>==/=",
                 R"(SYMBOL "!=" SYMBOL "%=" SYMBOL "*=" SYMBOL "^=" SYMBOL "&&" SYMBOL "&=" )"
                 R"(SYMBOL "++" SYMBOL "+=" SYMBOL "|=" SYMBOL "||" SYMBOL "=>" SYMBOL ">>" )"
                 R"(SYMBOL ">=" SYMBOL "=" SYMBOL "/=")",
                 N},
        ScanCase{"less_forms", O, N, "<<= <= << <",
                 R"(SYMBOL "<<=" SPACE " " SYMBOL "<=" SPACE " " SYMBOL "<<" SPACE " " )"
                 R"(SYMBOL "<")",
                 N},
        ScanCase{"one_byte_symbols", O, N, "(),.;?[]{}~",
                 R"t(SYMBOL "(" SYMBOL ")" SYMBOL "," SYMBOL "." SYMBOL ";" SYMBOL "?" )t"
                 R"t(SYMBOL "[" SYMBOL "]" SYMBOL "{" SYMBOL "}" SYMBOL "~")t",
                 N},
        ScanCase{"slash_forms", O, N, "a/=b/c",
                 R"(IDENT "a" SYMBOL "/=" IDENT "b" SYMBOL "/" IDENT "c")", N},
        ScanCase{"number_has_no_exponent", O, N, "1.5e3", R"(NUMBER "1.5" IDENT "e3")", N},
        ScanCase{"number_range", O, N, "1..5", R"(NUMBER "1" SYMBOL "." SYMBOL "." NUMBER "5")", N},
        ScanCase{"number_takes_minus", O, N, "3-4", R"(NUMBER "3-4")", N},
        ScanCase{"number_sign_is_unknown", O, N, "#temp", R"(UNKNOWN "#" IDENT "temp")", N},
        ScanCase{"dollar_continues_a_word", O, N, "sys$x", R"(IDENT "sys$x")", N},
        ScanCase{"other_unknown_bytes", O, N, "\\`$\x7F",
                 R"(UNKNOWN "\\" UNKNOWN "`" UNKNOWN "$" UNKNOWN "\x7F")", N},
        ScanCase{"package_then_member", O, N, "DBMS_OUTPUT.PUT_LINE",
                 R"(PACKAGE "DBMS_OUTPUT" SYMBOL "." IDENT "PUT_LINE")", N},
        ScanCase{"oracle_word_kinds", O, N, "VARCHAR2 NO_DATA_FOUND nvl Elsif",
                 R"(DATATYPE "VARCHAR2" SPACE " " EXCEPTION "NO_DATA_FOUND" SPACE " " )"
                 R"(FUNCTION "nvl" SPACE " " PLSQL "Elsif")",
                 N},
        ScanCase{"digits_match_digits", O, N, "NVARCHAR3 ATAN3",
                 R"(DATATYPE "NVARCHAR3" SPACE " " FUNCTION "ATAN3")", N},
        ScanCase{"spool_anywhere", O, N, "select spool from t",
                 R"(RESERVED "select" SPACE " " SQLPLUS "spool" SPACE " " RESERVED "from" )"
                 R"(SPACE " " IDENT "t")",
                 N},
        ScanCase{"desc_anywhere", O, N, "x := desc",
                 R"(IDENT "x" SPACE " " VARIABLE ":" SYMBOL "=" SPACE " " SQLPLUS "desc")", N},
        ScanCase{"doubled_double_quote", O, N, R"("a""b"c"d)",
                 R"(STRING "\"a\"\"" IDENT "b" STRING "\"c\"" IDENT "d")", N},
        ScanCase{"double_quote_ends_at_line_end", O, N, "x \"abc",
                 R"(IDENT "x" SPACE " " STRING "\"abc")", N},
        ScanCase{"double_quote_backslash", O, N, R"("a\"b" c)",
                 R"(STRING "\"a\\\"b\"" SPACE " " IDENT "c")", N},
        ScanCase{"control_bytes_are_space", O, N, "\tx\x01 y",
                 R"(SPACE "\t" IDENT "x" SPACE "\x01 " IDENT "y")", N},
        ScanCase{"cr_lf_is_one_space", O, N, "a\r\nb", R"(IDENT "a" SPACE "\r\n" IDENT "b")", N},
        ScanCase{"lf_cr_are_two", O, N, "a\n\rb", R"(IDENT "a" SPACE "\n" SPACE "\r" IDENT "b")",
                 N},
        ScanCase{"zero_byte_is_a_byte_of_the_line", O, N, std::string("a\0b", 3),
                 R"(IDENT "a" UNKNOWN "\x00" IDENT "b")", N},
        ScanCase{"zero_byte_inside_a_string", O, N, std::string("'a\0b' x", 7),
                 R"(STRING "'a\x00b'" SPACE " " IDENT "x")", N}),
    [](const auto& info) { return std::string(info.param.name); });

// The same bytes under other dialects. In MySQL a number sign at the start of a line gives an
// empty COMMENT token and then the comment; it does so even inside a block comment and leaves the
// range normal, while further along the line it is UNKNOWN. A backslash escapes the quote in
// MySQL, so 'ab\' stays open. The at sign and the colon start a variable in some dialects and are
// plain symbols in others: ":x" is one VARIABLE in Ingres but a SYMBOL and a word in MSSQL 2000.
INSTANTIATE_TEST_SUITE_P(
    Dialects, SqlScanTest,
    testing::Values(
        ScanCase{"mysql_number_sign_comment", sqlMySQL, N, "# note",
                 R"(COMMENT "" COMMENT "# note")", N},
        ScanCase{"mysql_number_sign_inside_line", sqlMySQL, N, "x # y",
                 R"(IDENT "x" SPACE " " UNKNOWN "#" SPACE " " IDENT "y")", N},
        ScanCase{"oracle_number_sign_line", O, N, "# note", R"(UNKNOWN "#" SPACE " " IDENT "note")",
                 N},
        ScanCase{"mysql_number_sign_ends_block_comment", sqlMySQL, C, "# x */ y",
                 R"(COMMENT "# x */ y")", N},
        ScanCase{"mysql_escaped_quote", sqlMySQL, N, R"('a\'b' c)",
                 R"(STRING "'a\\'b'" SPACE " " IDENT "c")", N},
        ScanCase{"mysql_escaped_quote_at_end", sqlMySQL, N, R"('ab\')", R"(STRING "'ab\\'")", S},
        ScanCase{"mysql_continued_escaped_quote", sqlMySQL, S, R"(\' y)", R"(STRING "\\' y")", S},
        ScanCase{"mysql_string_closes", sqlMySQL, S, "x' y", R"(STRING "x'" SPACE " " IDENT "y")",
                 N},
        ScanCase{"mysql_closed_by_first_byte", sqlMySQL, S, "'x", R"(STRING "'" IDENT "x")", N},
        ScanCase{"mysql_doubled_quote", sqlMySQL, N, "'it''s'", R"(STRING "'it'" STRING "'s'")", N},
        ScanCase{"mysql_empty_string", sqlMySQL, N, "'' x", R"(STRING "''" SPACE " " IDENT "x")",
                 N},
        ScanCase{"mysql_at_and_colon", sqlMySQL, N, "@a:b",
                 R"(SYMBOL "@" IDENT "a" SYMBOL ":" IDENT "b")", N},
        ScanCase{"mysql_words", sqlMySQL, N, "AUTO_INCREMENT", R"(RESERVED "AUTO_INCREMENT")", N},
        ScanCase{"mssql2k_system_function", sqlMSSQL2K, N, "@@ERROR<>0",
                 R"(FUNCTION "@@ERROR" SYMBOL "<" SYMBOL ">" NUMBER "0")", N},
        ScanCase{"mssql2k_variable", sqlMSSQL2K, N, "@var@x = 1",
                 R"(VARIABLE "@var@x" SPACE " " SYMBOL "=" SPACE " " NUMBER "1")", N},
        ScanCase{"mssql2k_colon", sqlMSSQL2K, N, ":x", R"(SYMBOL ":" IDENT "x")", N},
        ScanCase{"mssql2k_no_plsql_words", sqlMSSQL2K, N, "ELSIF int",
                 R"(IDENT "ELSIF" SPACE " " DATATYPE "int")", N},
        ScanCase{"mssql7_words", sqlMSSQL7, N, "@@error INT",
                 R"(FUNCTION "@@error" SPACE " " DATATYPE "INT")", N},
        ScanCase{"standard_lower_case_list", sqlStandard, N, "SELECT :x @y",
                 R"(RESERVED "SELECT" SPACE " " SYMBOL ":" IDENT "x" SPACE " " VARIABLE "@y")", N},
        ScanCase{"interbase_function", sqlInterbase6, N, "GEN_ID", R"(FUNCTION "GEN_ID")", N},
        ScanCase{"ingres_function_and_variable", sqlIngres, N, "_VERSION :x",
                 R"(FUNCTION "_VERSION" SPACE " " VARIABLE ":x")", N},
        ScanCase{"sybase_words", sqlSybase, N, "ABSOLUTE @x",
                 R"(RESERVED "ABSOLUTE" SPACE " " VARIABLE "@x")", N}),
    [](const auto& info) { return std::string(info.param.name); });

// How bytes above 127 group. In UTF-8 a complete character joins the word around it, while a stray
// or cut-off byte is an UNKNOWN token by itself. In the double-byte page a pair is one UNKNOWN
// token, even with an ASCII second byte, but a lead byte before CR stays alone so that the line
// end is still seen. Some literals are written in two pieces because a hex escape would swallow a
// following letter such as b or A.
INSTANTIATE_TEST_SUITE_P(
    CodePages, SqlScanTest,
    testing::Values(ScanCase{"single_byte_splits_words", O, N, "caf\xE9s",
                             R"(IDENT "caf" UNKNOWN "\xE9" IDENT "s")", N, Page::Single},
                    ScanCase{"single_byte_utf8_bytes", O, N, "\xC3\xA9",
                             R"(UNKNOWN "\xC3" UNKNOWN "\xA9")", N, Page::Single},
                    ScanCase{"utf8_two_bytes", O, N, "caf\xC3\xA9s", R"(IDENT "caf\xC3\xA9s")", N,
                             Page::Utf8},
                    ScanCase{"utf8_three_bytes", O, N, "x\xE2\x82\xACy",
                             R"(IDENT "x\xE2\x82\xACy")", N, Page::Utf8},
                    ScanCase{"utf8_four_bytes", O, N, "\xF0\x9F\x98\x80",
                             R"(IDENT "\xF0\x9F\x98\x80")", N, Page::Utf8},
                    ScanCase{"utf8_invalid_bytes", O, N, "\x80\xC3(",
                             R"(UNKNOWN "\x80" UNKNOWN "\xC3" SYMBOL "(")", N, Page::Utf8},
                    ScanCase{"utf8_cut_at_line_end", O, N, "a\xE2\x82",
                             R"(IDENT "a" UNKNOWN "\xE2" UNKNOWN "\x82")", N, Page::Utf8},
                    ScanCase{"utf8_inside_string", O, N, "'\xC3\xA9'", R"(STRING "'\xC3\xA9'")", N,
                             Page::Utf8},
                    ScanCase{"double_byte_pair", O, N,
                             "a\xB1\xED"
                             "b",
                             R"(IDENT "a" UNKNOWN "\xB1\xED" IDENT "b")", N, Page::Gbk},
                    ScanCase{"double_byte_ascii_trail", O, N,
                             "\x81"
                             "Ax",
                             R"(UNKNOWN "\x81A" IDENT "x")", N, Page::Gbk},
                    ScanCase{"double_byte_lead_at_end", O, N, "a\x81",
                             R"(IDENT "a" UNKNOWN "\x81")", N, Page::Gbk},
                    ScanCase{"double_byte_lead_before_cr", O, N, "\x81\r\n",
                             R"(UNKNOWN "\x81" SPACE "\r\n")", N, Page::Gbk}),
    [](const auto& info) { return std::string(info.param.name); });

// Oracle's q'...' strings from the scanner's side; each delimiter kind and the word rule are
// in the example script testdata/sql/oracle_qquote.sql.
INSTANTIATE_TEST_SUITE_P(
    QStrings, SqlScanTest,
    testing::Values(
        ScanCase{"closes_only_at_its_closer", O, N, "q'[ ) } > ] ' ]'x",
                 R"(STRING "q'[ ) } > ] ' ]'" IDENT "x")", N},
        ScanCase{"goes_on_with_its_closer", O, N, "x q'[ a", R"(IDENT "x" SPACE " " STRING "q'[ a")",
                 QB},
        ScanCase{"continued_and_closed", O, QB, "a ]' -- c",
                 R"(STRING "a ]'" SPACE " " COMMENT "-- c")", N},
        ScanCase{"closed_by_first_bytes", O, QX, "!'x", R"(STRING "!'" IDENT "x")", N},
        ScanCase{"continued_past_other_closers", O, QX, "]' '' */ !", R"(STRING "]' '' */ !")", QX},
        ScanCase{"empty_line_keeps_it", O, QB, "", "", QB},
        ScanCase{"before_cr_lf", O, QB, "ab\r\n", R"(STRING "ab" SPACE "\r\n")", QB},
        ScanCase{"closer_on_the_next_line_is_not_adjacent", O, N, "q'<a>\n'>'",
                 R"(STRING "q'<a>" SPACE "\n" STRING "'>'")", N},
        ScanCase{"double_byte_trail_cannot_close", O, N,
                 "q'[\x81]' ]'"
                 "x",
                 R"(STRING "q'[\x81]' ]'" IDENT "x")", N, Page::Gbk},
        ScanCase{"utf8_letter_before_q", O, N, "\xC3\xB1q'[a]'",
                 R"(IDENT "\xC3\xB1q" STRING "'[a]'")", N, Page::Utf8},
        ScanCase{"single_byte_high_byte_before_q", O, N, "\xC3\xB1q'[a]'",
                 R"(UNKNOWN "\xC3" UNKNOWN "\xB1" STRING "q'[a]'")", N},
        ScanCase{"mysql_has_none", sqlMySQL, N, "q'[it's]'",
                 R"(IDENT "q" STRING "'[it'" IDENT "s" SYMBOL "]" STRING "'")", S},
        ScanCase{"standard_has_none", sqlStandard, N, "nq'!a!'", R"(IDENT "nq" STRING "'!a!'")", N},
        ScanCase{"state_elsewhere_scans_like_normal", sqlMySQL, QB, "x ]'",
                 R"(IDENT "x" SPACE " " SYMBOL "]" STRING "'")", S}),
    [](const auto& info) { return std::string(info.param.name); });

// Letters outside ASCII: in UTF-8 every multi-byte character continues a word, so no listed
// word hides inside one; bytes that form no character, and every byte 128-255 of a
// single-byte code page, stay tokens of their own.
TEST(SqlScannerWordTest, MultiByteCharactersBelongToWordsInUtf8Only) {
  // One input with two expected dumps, so both code pages are checked against the same bytes.
  struct Row {
    const char* text;
    const char* utf8;
    const char* singleByte;
  };
  // The literals are split after an escape wherever the next letter is itself a hex digit, as
  // before "and" and "bersicht". The listed word "and" is the probe: between two UTF-8 letters it
  // is part of a longer word, yet between single bytes it stands free and is reserved.
  const Row rows[] = {
      {"\xC3\xB1"
       "and\xC3\xBA",  // ñandú
       R"(IDENT "\xC3\xB1and\xC3\xBA")",
       R"(UNKNOWN "\xC3" UNKNOWN "\xB1" RESERVED "and" UNKNOWN "\xC3" UNKNOWN "\xBA")"},
      {"\xC3\xBC"
       "bersicht and x",  // übersicht and x
       R"(IDENT "\xC3\xBCbersicht" SPACE " " RESERVED "and" SPACE " " IDENT "x")",
       R"(UNKNOWN "\xC3" UNKNOWN "\xBC" IDENT "bersicht" SPACE " " RESERVED "and" SPACE " " )"
       R"(IDENT "x")"},
      {"select \xD0\xB8\xD0\xBC\xD1\x8F_1 from t",  // имя_1
       R"(RESERVED "select" SPACE " " IDENT "\xD0\xB8\xD0\xBC\xD1\x8F_1" SPACE " " )"
       R"(RESERVED "from" SPACE " " IDENT "t")",
       R"(RESERVED "select" SPACE " " UNKNOWN "\xD0" UNKNOWN "\xB8" UNKNOWN "\xD0" )"
       R"(UNKNOWN "\xBC" UNKNOWN "\xD1" UNKNOWN "\x8F" IDENT "_1" SPACE " " )"
       R"(RESERVED "from" SPACE " " IDENT "t")"},
      {"\xE8\xA1\xA8"
       "and\xE5\x88\x97",  // 表and列
       R"(IDENT "\xE8\xA1\xA8and\xE5\x88\x97")",
       R"(UNKNOWN "\xE8" UNKNOWN "\xA1" UNKNOWN "\xA8" RESERVED "and" UNKNOWN "\xE5" )"
       R"(UNKNOWN "\x88" UNKNOWN "\x97")"},
      // A listed word, the remark word among them, is none once a letter follows it.
      {"rem\xC3\xA9 x", R"(IDENT "rem\xC3\xA9" SPACE " " IDENT "x")", R"(COMMENT "rem\xC3\xA9 x")"},
      {":a\xC3\xB1o", R"(VARIABLE ":a\xC3\xB1o")",
       R"(VARIABLE ":a" UNKNOWN "\xC3" UNKNOWN "\xB1" IDENT "o")"},
      // Latin-1 bytes are no UTF-8: single bytes in both.
      {"\xF1"
       "and\xFA",
       R"(UNKNOWN "\xF1" RESERVED "and" UNKNOWN "\xFA")",
       R"(UNKNOWN "\xF1" RESERVED "and" UNKNOWN "\xFA")"},
  };
  // One highlighter serves all rows and both code pages without setting the dialect again, so the
  // code page has to take effect at scan time and not when the words are loaded.
  TSQLHighlighter hl;
  hl.SetSQLDialect(sqlOracle);
  for (const Row& row : rows) {
    for (const bool utf8 : {true, false}) {
      // Declared inside the inner loop so that each code page is given up before the next one is
      // put in place.
      TCodePageScope page(utf8 ? TCodePage::Utf8() : TCodePage::SingleByte());
      // Keeps a range left open by one row from changing the tokens of the next, so one failure
      // does not cause others.
      hl.ClearRange();
      EXPECT_EQ(ScanLine(hl, row.text), utf8 ? row.utf8 : row.singleByte)
          << (utf8 ? "UTF-8: " : "single byte: ") << Quote(row.text, true);
    }
  }
}

// ---- The highlighter as a whole

struct ChangeCounter {
  // The signature is the one the notify method needs; the sender is ignored because a test hooks a
  // single highlighter.
  void Changed(void*) { ++count; }
  int count = 0;
};

class SqlHighlighterTest : public testing::Test {
 protected:
  // The dialect is set before the hook, so loading the Oracle words is not counted and each test
  // starts from a count of 0.
  void SetUp() override {
    hl_.SetSQLDialect(sqlOracle);
    hl_.HookChange(TVelNotifyMethod::Of<&ChangeCounter::Changed>(&changes_));
  }
  // Members are destroyed in reverse order, so the counter goes before the highlighter. Unhooking
  // here keeps the highlighter from holding a pointer to a dead counter; it names the same method
  // and object as the hook did.
  void TearDown() override {
    hl_.UnhookChange(TVelNotifyMethod::Of<&ChangeCounter::Changed>(&changes_));
  }
  // Starts from the normal range each time, so a test can scan several unrelated lines in any
  // order.
  std::string Scan(std::string_view line) {
    hl_.ClearRange();
    return ScanLine(hl_, line);
  }
  // Every bucket's chain, to compare whole tables.
  std::string TableDump() const {
    std::string out;
    const TVelHashEntryList& list = hl_.Keywords().Entries();
    // Walks the chains in their stored order and writes the bucket, word and kind of each entry.
    // Two dumps are equal only if the order within each chain is the same too, not just the set of
    // words.
    for (int b = 0; b < list.Count(); ++b)
      for (const TVelHashEntry* e = list.Bucket(b); e; e = e->NextEntry.get())
        out += std::to_string(b) + ":" + e->Word + "=" + std::to_string(e->Kind) + " ";
    return out;
  }

  TSQLHighlighter hl_;
  ChangeCounter changes_;
};

TEST(SqlHighlighterConstructionTest, StartsInSybaseWithItsFilterAndName) {
  TSQLHighlighter hl;
  EXPECT_EQ(hl.SQLDialect(), sqlSybase);
  EXPECT_EQ(hl.CurrentRange(), rangeNormal);
  EXPECT_EQ(hl.DefaultFilter(), "SQL Files (*.sql)|*.sql");
  EXPECT_EQ(hl.LanguageName(), "SQL");
  // The words themselves prove which list is loaded at construction: "absolute" is reserved in
  // Sybase, while "elsif", a PL/SQL word in Oracle, is a plain identifier.
  EXPECT_EQ(ScanLine(hl, "absolute elsif"), R"(RESERVED "absolute" SPACE " " IDENT "elsif")");
  EXPECT_TRUE(hl.Enabled());
}

TEST(SqlHighlighterConstructionTest, AttributesHaveTheirNamesStylesAndRoles) {
  TSQLHighlighter hl;
  // The role is the index to ask StandardAttribute for; -1 marks attributes that can be reached
  // only through their own accessor.
  struct Row {
    TVelHighlighterAttributes* attribute;
    const char* name;
    TFontStyles style;
    int role;  // -1: none
  };
  const Row rows[] = {
      {hl.CommentAttri(), "Comment", fsItalic, saComment},
      {hl.DataTypeAttri(), "Data type", fsBold, -1},
      {hl.DefaultPackageAttri(), "Default packages", fsBold, -1},
      {hl.ExceptionAttri(), "Exception", fsItalic, -1},
      {hl.FunctionAttri(), "Function", fsBold, -1},
      {hl.IdentifierAttri(), "Identifier", 0, saIdentifier},
      {hl.KeyAttri(), "Reserved word", fsBold, saKeyword},
      {hl.NumberAttri(), "Number", 0, -1},
      {hl.PLSQLAttri(), "Reserved word (PL/SQL)", fsBold, -1},
      {hl.SpaceAttri(), "Space", 0, saWhitespace},
      {hl.SQLPlusAttri(), "SQL*Plus command", fsBold, -1},
      {hl.StringAttri(), "String", 0, saString},
      {hl.SymbolAttri(), "Symbol", 0, saSymbol},
      {hl.TableNameAttri(), "Table name", 0, -1},
      {hl.VariableAttri(), "Variable", 0, -1},
  };
  // Equals the number of rows above, so an attribute added to the highlighter without a row here
  // makes the test fail.
  EXPECT_EQ(hl.AttributeCount(), 15);
  for (const Row& row : rows) {
    // Stops the test before a null pointer is used in the checks that follow.
    ASSERT_NE(row.attribute, nullptr) << row.name;
    EXPECT_EQ(row.attribute->Name(), row.name);
    EXPECT_EQ(row.attribute->Style(), row.style) << row.name;
    EXPECT_EQ(row.attribute->Background(), clNone) << row.name;
    EXPECT_EQ(row.attribute->Foreground(), clNone) << row.name;
    // The bold and italic set at construction count as defaults: an attribute nobody has changed
    // reports no style to store.
    EXPECT_FALSE(row.attribute->IsStyleStored()) << row.name;
    if (row.role >= 0) {
      EXPECT_EQ(hl.StandardAttribute(row.role), row.attribute) << row.name;
    }
  }
  // Numbers on either side of the valid roles give null instead of an attribute, so a caller can
  // pass a role without checking it first.
  EXPECT_EQ(hl.StandardAttribute(-1), nullptr);
  EXPECT_EQ(hl.StandardAttribute(6), nullptr);
}

TEST_F(SqlHighlighterTest, EachKindPaintsWithItsAttribute) {
  // Added in upper case and scanned below as "orders": table names match without regard to case.
  hl_.TableNames().Add("ORDERS");
  struct Row {
    const char* line;
    TVelHighlighterAttributes* attribute;
  };
  // Each line begins with one token of the kind in question. The row for "#" matters most: an
  // unknown byte has no attribute of its own and paints as an identifier.
  const Row rows[] = {{"-- c", hl_.CommentAttri()},
                      {"char", hl_.DataTypeAttri()},
                      {"dbms_sql", hl_.DefaultPackageAttri()},
                      {"others", hl_.ExceptionAttri()},
                      {"abs", hl_.FunctionAttri()},
                      {"x", hl_.IdentifierAttri()},
                      {"select", hl_.KeyAttri()},
                      {"1", hl_.NumberAttri()},
                      {" ", hl_.SpaceAttri()},
                      {"begin", hl_.PLSQLAttri()},
                      {"spool", hl_.SQLPlusAttri()},
                      {"'s'", hl_.StringAttri()},
                      {";", hl_.SymbolAttri()},
                      {"orders", hl_.TableNameAttri()},
                      {"#", hl_.IdentifierAttri()},
                      {":v", hl_.VariableAttri()}};
  for (const Row& row : rows) {
    hl_.ClearRange();
    // StartLine already stands on the first token, so no NextToken is needed before asking for its
    // attribute.
    hl_.StartLine(row.line, 0);
    EXPECT_EQ(hl_.TokenAttribute(), row.attribute) << row.line;
  }
}

TEST_F(SqlHighlighterTest, LineEndIsReportedAgainAndAgain) {
  hl_.StartLine("ab", 0);
  hl_.NextToken();
  // After the token "ab" the position is 2, the length of the line. Further calls must not move
  // past it, so a paint loop that asks once too often still gets a consistent answer.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(hl_.AtLineEnd());
    EXPECT_EQ(hl_.TokenStart(), 2);
    EXPECT_EQ(hl_.TokenKind(), int(tokLineEnd));
    hl_.NextToken();
  }
}

TEST_F(SqlHighlighterTest, KeywordsAreTheListedWordsOfSixKinds) {
  // One word for each kind that counts: reserved word, data type, package, exception, function and
  // PL/SQL word. The mixed case shows that case is ignored.
  for (const char* word : {"select", "VARCHAR2", "dbms_output", "no_data_found", "nvl", "elsif"})
    EXPECT_TRUE(hl_.IsKeyword(word)) << word;
  hl_.TableNames().Add("ORDERS");
  // Words the scanner does colour may still be no keywords: SQL*Plus commands, the remark word and
  // table names. An unlisted word, an empty one and a lone symbol are refused as well.
  for (const char* word : {"spool", "desc", "rem", "orders", "customer", "", "#"})
    EXPECT_FALSE(hl_.IsKeyword(word)) << word;
}

TEST_F(SqlHighlighterTest, IdentifierCharsDependOnTheDialect) {
  struct Row {
    TSQLDialect dialect;
    bool at, numberSign;
  };
  for (const Row& row :
       {Row{sqlOracle, false, true}, Row{sqlMSSQL7, true, false}, Row{sqlMSSQL2K, true, false},
        Row{sqlMySQL, false, false}, Row{sqlStandard, false, false}}) {
    hl_.SetSQLDialect(row.dialect);
    // Taken afresh after each change of dialect, since the set depends on it. It is not the
    // scanner's own rule for words: in Oracle '#' is in the set, although "#temp" scans as an
    // UNKNOWN byte and a word.
    const TCharSet chars = hl_.IdentifierChars();
    EXPECT_EQ(chars['@'], row.at) << int(row.dialect);
    EXPECT_EQ(chars['#'], row.numberSign) << int(row.dialect);
    EXPECT_EQ(chars['$'], row.numberSign) << int(row.dialect);
    // Ten digits, two alphabets, the underscore and 62 high letters: 192 to 255 are 64 codes, less
    // 215 and 247, which are signs and not letters. That makes 125 for MySQL, 126 with '@' and 127
    // for Oracle with '#' and '$'.
    EXPECT_EQ(chars.count(), 10u + 26 + 26 + 1 + 62 + (row.at ? 1 : 0) + (row.numberSign ? 2 : 0));
    EXPECT_TRUE(chars['_'] && chars['9'] && chars['z'] && chars[192] && chars[255]);
    EXPECT_FALSE(chars[215] || chars[247] || chars[191] || chars['.'] || chars[' ']);
  }
}

TEST_F(SqlHighlighterTest, SettingTheSameDialectDoesNotReload) {
  hl_.SetSQLDialect(sqlOracle);
  EXPECT_EQ(changes_.count, 0);
  // Taken before the round trip, so the last check can show that going to another dialect and back
  // leaves no words behind and rebuilds each chain in the same order.
  const std::string oracle = TableDump();
  hl_.SetSQLDialect(sqlMSSQL2K);
  hl_.SetSQLDialect(sqlOracle);
  // One notice for each real switch; the call at the top with the dialect already in use added
  // none.
  EXPECT_EQ(changes_.count, 2);
  EXPECT_EQ(TableDump(), oracle);
}

TEST_F(SqlHighlighterTest, SwitchingDialectReplacesTheWords) {
  // "@@ERROR" makes the change visible twice over: Oracle splits it into two symbols and a word,
  // while MSSQL 2000 knows the whole of it as a function.
  EXPECT_EQ(Scan("ELSIF @@ERROR"),
            R"(PLSQL "ELSIF" SPACE " " SYMBOL "@" SYMBOL "@" IDENT "ERROR")");
  hl_.SetSQLDialect(sqlMSSQL2K);
  EXPECT_EQ(Scan("ELSIF @@ERROR"), R"(IDENT "ELSIF" SPACE " " FUNCTION "@@ERROR")");
}

TEST_F(SqlHighlighterTest, TableNamesReloadOnEveryChange) {
  hl_.TableNames().Add("ORDERS_ARCHIVE");
  EXPECT_EQ(changes_.count, 1);
  EXPECT_EQ(Scan("orders_archive"), R"(TABLE "orders_archive")");
  // A table named like a reserved word does not override it: the dialect's own words win, and the
  // scan still says RESERVED.
  hl_.TableNames().Add("select");
  EXPECT_EQ(Scan("select"), R"(RESERVED "select")");
  // Replacing an entry must also drop the old word, so "orders_archive" falls back to an
  // identifier while the new name is found.
  hl_.TableNames().Put(0, "CUSTOMERS");
  EXPECT_EQ(Scan("orders_archive customers"),
            R"(IDENT "orders_archive" SPACE " " TABLE "customers")");
  hl_.TableNames().Delete(0);
  EXPECT_EQ(Scan("customers"), R"(IDENT "customers")");
  // Two adds, one replacement and one deletion, each counted once. The list still holds "select"
  // here, so the first Clear below is a real change and brings the count to 5.
  EXPECT_EQ(changes_.count, 4);
  hl_.TableNames().Clear();
  hl_.TableNames().Clear();  // already empty: no change
  EXPECT_EQ(changes_.count, 5);
}

TEST_F(SqlHighlighterTest, SettingTableNamesReloadsOnce) {
  TStringList names;
  // Two of the names differ only in case. The list keeps all four as given, and the repeated word
  // does no harm to the lookup.
  names.SetText("orders\ncustomers\nORDERS\nline_items");
  hl_.SetTableNames(names);
  EXPECT_EQ(changes_.count, 1);
  EXPECT_EQ(hl_.TableNames().Count(), 4);
  EXPECT_EQ(Scan("Orders line_items"), R"(TABLE "Orders" SPACE " " TABLE "line_items")");
  // The list survives a change of dialect.
  hl_.SetSQLDialect(sqlMySQL);
  // The new dialect brings its own words, so the table names have to be put back into the table
  // after each switch.
  EXPECT_EQ(Scan("customers"), R"(TABLE "customers")");
  // An update with no change does not reload.
  hl_.TableNames().BeginUpdate();
  hl_.TableNames().EndUpdate();
  // One notice for setting the names and one for the dialect; the empty update added nothing.
  EXPECT_EQ(changes_.count, 2);
}

TEST_F(SqlHighlighterTest, AssignTakesTheDialectButNotTheTableNames) {
  TSQLHighlighter source;
  source.SetSQLDialect(sqlMySQL);
  // The name is added to the source so that the empty list after Assign proves it was left out,
  // not that there was nothing to copy.
  source.TableNames().Add("orders");
  source.KeyAttri()->SetForeground(clRed);
  hl_.Assign(source);
  EXPECT_EQ(hl_.SQLDialect(), sqlMySQL);
  EXPECT_EQ(hl_.TableNames().Count(), 0);
  EXPECT_EQ(hl_.KeyAttri()->Foreground(), clRed);
  // The comment after '#' shows that Assign switched the scanning rules too, not just the stored
  // dialect value.
  EXPECT_EQ(Scan("# c"), R"(COMMENT "" COMMENT "# c")");
}

TEST_F(SqlHighlighterTest, AttributeChangesNotifyTheEditors) {
  hl_.StringAttri()->SetStyle(fsUnderline);
  // The second call sets the style already in place and must stay silent, which saves the editors
  // a needless repaint.
  hl_.StringAttri()->SetStyle(fsUnderline);
  EXPECT_EQ(changes_.count, 1);
}

TEST(SqlHighlighterSampleTest, SamplesForInterbaseAndOracleOnly) {
  TSQLHighlighter hl;
  hl.SetSQLDialect(sqlOracle);
  const std::string oracle = hl.SampleSource();
  // Compares only the text before the first LF, so the rest of the sample can change without
  // breaking the test.
  EXPECT_EQ(oracle.substr(0, oracle.find('\n')), "PROMPT Oracle sample source");
  hl.SetSQLDialect(sqlInterbase6);
  EXPECT_FALSE(hl.SampleSource().empty());
  for (TSQLDialect d : {sqlStandard, sqlMSSQL7, sqlMySQL, sqlSybase, sqlIngres, sqlMSSQL2K}) {
    hl.SetSQLDialect(d);
    EXPECT_EQ(hl.SampleSource(), "") << int(d);
  }
}

// Random lines in every dialect, range and code page: the tokens cover the line without gaps
// and the scanner stays inside the text (the buffer has no byte after the line, so the
// sanitizer build catches any read beyond it).
TEST(SqlScannerPropertyTest, RandomLinesAreCoveredWithoutReadingBeyondTheirEnd) {
  // Weighted towards bytes that start or end something: quotes, comment marks, the q and brackets
  // of q-strings, both line-end bytes, and high bytes that lead or continue characters in UTF-8 or
  // the double-byte page. Lines cut off in the middle of such a form are then common.
  const std::string alphabet =
      "aZ_09#$@:'\"\\/*-+<>=|&!.%^()`~ \t\r\n\x01\x7F\x80\xA9\xB1\xC3\xE2\xF0\xFEqN[]";
  const TSQLDialect dialects[] = {sqlStandard, sqlInterbase6, sqlMSSQL7, sqlMySQL,
                                  sqlOracle,   sqlSybase,     sqlIngres, sqlMSSQL2K};
  // A fixed seed gives the same lines in each run, so a failure can be repeated. The plain
  // remainder is used instead of a library distribution, whose results may differ between
  // implementations.
  std::mt19937 random(20240611);
  for (Page page : {Page::Single, Page::Utf8, Page::Gbk}) {
    TCodePageScope scope(PageOf(page));
    for (TSQLDialect dialect : dialects) {
      TSQLHighlighter hl;
      hl.SetSQLDialect(dialect);
      for (int i = 0; i < 300; ++i) {
        // Lengths run from 0 to 23, so empty lines are tried as well.
        const std::size_t length = random() % 24;
        auto buffer = std::make_unique<char[]>(length);  // exactly the line: no terminator
        for (std::size_t k = 0; k < length; ++k) buffer[k] = alphabet[random() % alphabet.size()];
        const std::string_view line(buffer.get(), length);
        // The q-string states and the unlisted 3 are given to all dialects, including those
        // without q-strings, because a stored state can outlive a change of dialect.
        const TRangeState ranges[] = {N, C, S, 3, QB, QX};
        hl.RestoreRange(ranges[random() % std::size(ranges)]);
        // The returned dump is not needed: a gap or overrun shows up as a failure recorded during
        // the call, which the next check picks up.
        ScanLine(hl, line);
        // Stops at the first bad line. There are 3 code pages, 8 dialects and 300 lines for each
        // pair, 7200 in all, and a single fault would otherwise flood the report. The message adds
        // what is needed to find the line, with its bytes escaped.
        if (testing::Test::HasFailure()) {
          ADD_FAILURE() << "page " << int(page) << ", dialect " << int(dialect) << ", line "
                        << Quote(line, true);
          return;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vel
