// The search engine: patterns within one line in every code page, searching a text from a
// position with and without wrapping, and counting in slices.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "search/SearchPattern.h"
#include "search/TextSearch.h"
#include "text/CodePage.h"
#include "text/VelEditTextBuffer.h"

namespace vel {

// Runs the pattern, text search and counting code against tables of small cases whose expected
// offsets are bytes counted from zero. Each case compiles its own pattern first, because
// searching, expanding and counting all work from the compiled state. The pattern table checks
// forward search, backward search, counting and replacement on the same line, so that they have to
// agree with one another. The text tables then run such patterns over a short list of lines, with
// start positions, ranges and time budgets. The last tests cover lines on which the matcher gives
// up, a state the pattern keeps until its next search. The printing functions let gtest show a
// readable value when a check fails.
void PrintTo(const TLineMatch& m, std::ostream* os) {
  *os << "{" << m.Start << ", " << m.Length << "}";
}

namespace {

// Also the marker in the pattern table for a backward search with no column limit; it is handed to
// FindBackward unchanged.
constexpr std::size_t npos = std::string_view::npos;

// The table rows hold only this tag; PageOf builds the real code page when the test runs.
enum class Page { Single, Gbk, Utf8 };

// Builds a new code page on each call, so no case shares one with another.
TCodePage PageOf(Page page) {
  switch (page) {
    case Page::Single:
      return TCodePage::SingleByte();
    case Page::Gbk: {
      bool lead[256] = {};
      // Bytes 0x81 to 0xFE begin a two-byte character, while 0x80 and 0xFF stay single. The pair
      // 81 41 is therefore one character, although its second byte equals the letter A.
      for (int b = 0x81; b <= 0xFE; ++b) lead[b] = true;
      return TCodePage::DoubleByte("GBK-like", "GBK", lead);
    }
    case Page::Utf8:
      return TCodePage::Utf8();
  }
  // Reached only by a value outside the enumerators; it gives every path a return value.
  return TCodePage::SingleByte();
}

// Leaves every option at its default. Rows using it expect "from" to find "FROM", so ignoring case
// is what a caller gets without asking.
constexpr TSearchOptions kIgnoreCase{};
constexpr TSearchOptions kMatchCase{.MatchCase = true};
// Case is still ignored here: the whole-word rows search for "select" and expect "SELECT" as well.
constexpr TSearchOptions kWords{.WholeWords = true};
constexpr TSearchOptions kRegex{.RegularExpression = true};
constexpr TSearchOptions kRegexMatchCase{.MatchCase = true, .RegularExpression = true};
// Designated initialisers must follow the order in which the members are declared, so keep
// MatchCase, WholeWords, RegularExpression when adding a combination.
constexpr TSearchOptions kRegexWords{.WholeWords = true, .RegularExpression = true};

// Over a megabyte of one letter, then the word.
std::string LongLine() { return std::string((1 << 20) + 7, 'x') + "needle"; }

// PCRE2 backtracks through every way of splitting the a's (some 10^8) before it could find
// the "ab" at the end: far past its match limit. Perl finds the "ab".
constexpr const char* kTooComplex = "(a|aa)*b";
// The "ab" stands at offset 42, behind 40 a's, an X and a space, so a forward search has to fail
// on the a's first. The ways to split n a's into ones and twos grow as the Fibonacci numbers:
// 165,580,141 for all 40.
std::string TooComplexLine() { return std::string(40, 'a') + "X ab"; }

// One row of the pattern table. Members a row does not name keep their defaults, and an empty
// string in one of the expectations means the check is not made: a non-empty Error selects the
// bad-pattern path, a non-empty Replacement the replacement checks.
struct TPatternCase {
  const char* Name;
  Page CodePage;
  std::string Pattern;
  TSearchOptions Options;
  std::string Line;
  // Every match, each searched for from the end of the one before (after an empty match, from
  // the next character): what counting finds.
  std::vector<TLineMatch> Matches = {};
  // FindBackward before `Before`; with npos, the last of Matches.
  std::size_t Before = npos;
  // Read when Before is given, or when Matches is empty. In the remaining rows the test takes the
  // last of Matches instead, so a value set here without Before would be ignored.
  std::optional<TLineMatch> Backward = std::nullopt;
  // What replaces the first match, and the line with every match replaced (when given).
  std::string Replacement = "";
  // Compared whenever the replacement is valid, so a row with a valid Replacement has to fill it
  // in; Replaced may stay empty.
  std::string Expanded = "";
  std::string Replaced = "";
  // A replacement that refers to a group the pattern lacks: why it is refused.
  std::string ReplacementError = "";
  // A bad pattern: a piece of PCRE2's message and the offset it points at.
  std::string Error = "";
  // Counted in bytes from the start of the pattern. For "a(b" it is 3, the end of the pattern,
  // where the closing parenthesis is found to be missing.
  std::size_t ErrorOffset = 0;
};

// Prints the row's name in place of a dump of the struct's bytes.
void PrintTo(const TPatternCase& c, std::ostream* os) { *os << c.Name; }

class SearchPatternTest : public ::testing::TestWithParam<TPatternCase> {};

// Takes one row through the whole life of a pattern: compile, walk forward, count, search
// backward, then replace. A row that expects an error stops after showing that the uncompiled
// pattern can still be asked and finds nothing.
TEST_P(SearchPatternTest, FindsCountsAndExpands) {
  const TPatternCase& c = GetParam();
  const TCodePage cp = PageOf(c.CodePage);
  TSearchPattern pattern;
  const bool compiled = pattern.Compile(c.Pattern, c.Options, cp);
  if (!c.Error.empty()) {
    EXPECT_FALSE(compiled);
    EXPECT_FALSE(pattern.Valid());
    // Only a piece of the message is looked for, so the words around it may differ.
    EXPECT_NE(pattern.Error().find(c.Error), std::string::npos) << pattern.Error();
    EXPECT_EQ(pattern.ErrorOffset(), c.ErrorOffset);
    // A failed compile must leave a pattern that answers "no match"; callers may search with it
    // without testing Valid first.
    EXPECT_EQ(pattern.FindForward(c.Line, 0), std::nullopt);
    EXPECT_EQ(pattern.CountInLine(c.Line), 0u);
    return;
  }
  // Stops the case here, since every later check needs the compiled pattern.
  ASSERT_TRUE(compiled) << pattern.Error();
  // An empty pattern is no error: it compiles, calls itself empty and then matches nowhere, unlike
  // a regular expression such as "x*", which matches the empty string.
  EXPECT_EQ(pattern.Empty(), c.Pattern.empty());

  std::vector<TLineMatch> found;
  // The end of the line is a legal start, hence <= and not <. With "x*" on "axbxx" the last match
  // is the empty one at offset 5, the length of the line.
  for (std::size_t from = 0; from <= c.Line.size();) {
    const std::optional<TLineMatch> m = pattern.FindForward(c.Line, from);
    if (!m) break;
    // A match before the start position would move the walk backward and could keep it going
    // without end, so the case is ended at once.
    ASSERT_GE(m->Start, from);
    found.push_back(*m);
    // An empty match has no length to step over, so the walk moves on by one character of the code
    // page. For C3 A9 followed by x, the empty match at 0 moves on by 2, to {2, 1}; a step of one
    // byte would land inside the accented letter.
    from = m->Start + (m->Length ? m->Length : std::size_t(cp.CharLength(c.Line, m->Start)));
  }
  EXPECT_EQ(found, c.Matches);
  // CountInLine does its own walk, and must apply the same rule for empty matches as the loop
  // above.
  EXPECT_EQ(pattern.CountInLine(c.Line), c.Matches.size());

  std::optional<TLineMatch> backward = c.Backward;
  // Without a column limit the last forward match is also the first one backward. This does not
  // hold for overlaps: "aa" in "aaaa" before column 2 gives {1, 2}, which the forward walk steps
  // over, so such rows state Before and Backward.
  if (c.Before == npos && !c.Matches.empty()) backward = c.Matches.back();
  EXPECT_EQ(pattern.FindBackward(c.Line, c.Before), backward);

  if (!c.Replacement.empty()) {
    // Prepared only after Compile, because group numbers and names are checked against the
    // compiled expression.
    const TReplacement replacement = pattern.PrepareReplacement(c.Replacement);
    EXPECT_EQ(replacement.Error(), c.ReplacementError);
    // The starting text shows what ReplaceInLine does to its output: a refused replacement must
    // leave it alone, and a successful one must leave only the new line, with nothing of "before"
    // in it.
    std::string out = "before";
    const std::size_t replaced = pattern.ReplaceInLine(c.Line, {}, replacement, out);
    if (!replacement.Valid()) {
      EXPECT_EQ(replaced, 0u);
      EXPECT_EQ(out, "before");
    } else {
      // Expand gets the replacement as plain text, not the prepared one, and must fill in the
      // groups of the match it is given. The row needs at least one match, as at(0) throws on an
      // empty list.
      EXPECT_EQ(pattern.Expand(c.Line, c.Matches.at(0), c.Replacement), c.Expanded);
      if (!c.Replaced.empty()) {
        // One replacement per counted match, so replacing and counting have to see the same
        // matches.
        EXPECT_EQ(replaced, c.Matches.size());
        EXPECT_EQ(out, c.Replaced);
      }
    }
  }
}

// Literals are split after some bytes because a hex escape swallows every hex digit behind it:
// "\x81" followed directly by AB would be read as one longer escape. Lengths count bytes, so the
// six Cyrillic letters give {0, 12}. In the double-byte row 81 41 42 81 81 41 42, the AB at offset
// 1 starts on a trail byte and does not count; the one at 5 does. Rows with a plain pattern expect
// a $ in the replacement to stay as typed, while in a regular expression $$ gives one $.
const TPatternCase kPatternCases[] = {
    {.Name = "MatchCase",
     .CodePage = Page::Single,
     .Pattern = "From",
     .Options = kMatchCase,
     .Line = "FROM from Frum From xFromx",
     .Matches = {{15, 4}, {21, 4}}},
    {.Name = "IgnoreCaseLeavesReplacementAlone",
     .CodePage = Page::Utf8,
     .Pattern = "from",
     .Options = kIgnoreCase,
     .Line = "FROM from Frum From xFromx",
     .Matches = {{0, 4}, {5, 4}, {15, 4}, {21, 4}},
     .Replacement = "$1${x}$$",
     .Expanded = "$1${x}$$"},
    {.Name = "WholeWordsBesideOracleIdentifierBytes",
     .CodePage = Page::Single,
     .Pattern = "select",
     .Options = kWords,
     .Line = "selected select $select s#select _select select1 SELECT;",
     .Matches = {{9, 6}, {49, 6}}},
    {.Name = "WholeWordsUtf8LetterIsWordInvalidByteIsNot",
     .CodePage = Page::Utf8,
     .Pattern = "select",
     .Options = kWords,
     .Line = "\xC3\xA9select select\xFFselect",
     .Matches = {{9, 6}, {16, 6}}},
    {.Name = "WholeWordsDoubleByteTrailLetterIsNoWord",
     .CodePage = Page::Gbk,
     .Pattern = "AB",
     .Options = kWords,
     .Line = "\x81\x41"
             "AB \x81\x42"
             "AB",
     .Matches = {{2, 2}, {7, 2}}},
    {.Name = "RegexWholeWordsGoesOnAfterAFailure",
     .CodePage = Page::Utf8,
     .Pattern = "sel\\w*",
     .Options = kRegexWords,
     .Line = "xselect select",
     .Matches = {{8, 6}}},
    {.Name = "DoubleByteNoMatchAcrossCharacterBoundary",
     .CodePage = Page::Gbk,
     .Pattern = "AB",
     .Options = kMatchCase,
     .Line = "\x81"
             "AB\x81\x81"
             "AB",
     .Matches = {{5, 2}}},
    {.Name = "DoubleByteRegexNotFromTrailByte",
     .CodePage = Page::Gbk,
     .Pattern = "a.",
     .Options = kRegex,
     .Line = "\x81"
             "AB\x81\x81"
             "AB",
     .Matches = {{5, 2}}},
    {.Name = "SingleByteHighBytesExact",
     .CodePage = Page::Single,
     .Pattern = "\xE9t\xE9",
     .Options = kIgnoreCase,
     .Line = "\xC9T\xC9 \xE9T\xE9",
     .Matches = {{4, 3}}},
    {.Name = "Utf8FoldsAccents",
     .CodePage = Page::Utf8,
     .Pattern = "\xC3\xA9t\xC3\xA9",
     .Options = kIgnoreCase,
     .Line = "\xC3\x89T\xC3\x89 \xC3\xA9t\xC3\xA9",
     .Matches = {{0, 5}, {6, 5}}},
    {.Name = "Utf8FoldsCyrillic",
     .CodePage = Page::Utf8,
     .Pattern = "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",  // привет
     .Options = kIgnoreCase,
     .Line = "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2, "  // ПРИВЕТ
             "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82!",  // Привет
     .Matches = {{0, 12}, {14, 12}}},
    {.Name = "Utf8FoldsSharpS",
     .CodePage = Page::Utf8,
     .Pattern = "stra\xC3\x9F"
                "e",
     .Options = kIgnoreCase,
     .Line = "STRA\xE1\xBA\x9E"
             "E",
     .Matches = {{0, 8}}},
    {.Name = "Utf8MatchCaseDoesNotFold",
     .CodePage = Page::Utf8,
     .Pattern = "\xC3\xA9",
     .Options = kMatchCase,
     .Line = "\xC3\x89\xC3\xA9",
     .Matches = {{2, 2}}},
    {.Name = "PlainAroundInvalidUtf8",
     .CodePage = Page::Utf8,
     .Pattern = "cd",
     .Options = kIgnoreCase,
     .Line = "ab\xFF\xFE"
             "CD\xC3"
             "cd",
     .Matches = {{4, 2}, {7, 2}}},
    {.Name = "PlainInvalidUtf8InPattern",
     .CodePage = Page::Utf8,
     .Pattern = "\xFF"
                "a",
     .Options = kIgnoreCase,
     .Line = "x\xFF"
             "A\xFF"
             "b",
     .Matches = {{1, 2}}},
    {.Name = "RegexAroundInvalidUtf8",
     .CodePage = Page::Utf8,
     .Pattern = "c\\w",
     .Options = kRegex,
     .Line = "\xFF"
             "cd\xFE"
             "C\xC3\xA9\xC3",
     .Matches = {{1, 2}, {4, 3}}},
    {.Name = "NulBytesInLineAndPattern",
     .CodePage = Page::Single,
     .Pattern = std::string("\0c", 2),
     .Options = kMatchCase,
     .Line = std::string("a\0b\0c\0c", 7),
     .Matches = {{3, 2}, {5, 2}}},
    {.Name = "RegexWithNulByte",
     .CodePage = Page::Utf8,
     .Pattern = std::string("b\0", 2),
     .Options = kRegex,
     .Line = std::string("a\0b\0c", 5),
     .Matches = {{2, 2}}},
    {.Name = "LongLinePlain",
     .CodePage = Page::Single,
     .Pattern = "NEEDLE",
     .Options = kIgnoreCase,
     .Line = LongLine(),
     .Matches = {{(1 << 20) + 7, 6}}},
    {.Name = "LongLineRegex",
     .CodePage = Page::Utf8,
     .Pattern = "ne+dle$",
     .Options = kRegex,
     .Line = LongLine(),
     .Matches = {{(1 << 20) + 7, 6}}},
    {.Name = "RegexGroupsExpand",
     .CodePage = Page::Utf8,
     .Pattern = "(\\w+)\\s*=\\s*(?<val>\\d+)",
     .Options = kRegex,
     .Line = "x = 42, yy=7",
     .Matches = {{0, 6}, {8, 4}},
     .Before = 8,
     .Backward = TLineMatch{0, 6},
     .Replacement = "$2:$1:${val}:${1}:$$:v$x:$",
     .Expanded = "42:x:42:x:$:v$x:$",
     .Replaced = "42:x:42:x:$:v$x:$, 7:yy:7:yy:$:v$x:$"},
    {.Name = "RegexGroupTenIsNotGroupOneAndADigit",
     .CodePage = Page::Single,
     .Pattern = "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)",
     .Options = kRegex,
     .Line = "abcdefghijk",
     .Matches = {{0, 11}},
     .Replacement = "$10 $11 ${1}0 $010",
     .Expanded = "j k a0 j"},
    {.Name = "RegexGroupThatTookNoPartIsEmpty",
     .CodePage = Page::Utf8,
     .Pattern = "(a)|(b)",
     .Options = kRegex,
     .Line = "b-a",
     .Matches = {{0, 1}, {2, 1}},
     .Replacement = "[$1$2]",
     .Expanded = "[b]",
     .Replaced = "[b]-[a]"},
    {.Name = "RegexWholeWordsReplacesWithTheGroupsOfTheWordItTook",
     .CodePage = Page::Utf8,
     .Pattern = "(s)el\\w*",
     .Options = kRegexWords,
     .Line = "xselect select",
     .Matches = {{8, 6}},
     .Replacement = "<$1>",
     .Expanded = "<s>",
     .Replaced = "xselect <s>"},
    {.Name = "RegexNoSuchNumberedGroup",
     .CodePage = Page::Utf8,
     .Pattern = "(a)",
     .Options = kRegex,
     .Line = "a",
     .Matches = {{0, 1}},
     .Replacement = "$1$9",
     .ReplacementError = "There is no group 9 in the expression"},
    {.Name = "RegexNoSuchTwoDigitGroup",
     .CodePage = Page::Utf8,
     .Pattern = "(a)",
     .Options = kRegex,
     .Line = "a",
     .Matches = {{0, 1}},
     .Replacement = "$10",
     .ReplacementError = "There is no group 10 in the expression"},
    {.Name = "RegexNoSuchBracedGroup",
     .CodePage = Page::Utf8,
     .Pattern = "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)",
     .Options = kRegex,
     .Line = "abcdefghijk",
     .Matches = {{0, 11}},
     .Replacement = "${12}",
     .ReplacementError = "There is no group 12 in the expression"},
    {.Name = "RegexNoSuchNamedGroup",
     .CodePage = Page::Utf8,
     .Pattern = "(?<val>a)",
     .Options = kRegex,
     .Line = "a",
     .Matches = {{0, 1}},
     .Replacement = "${val}${nosuch}",
     .ReplacementError = "There is no group named nosuch in the expression"},
    {.Name = "RegexUnclosedGroupReference",
     .CodePage = Page::Utf8,
     .Pattern = "(a)",
     .Options = kRegex,
     .Line = "a",
     .Matches = {{0, 1}},
     .Replacement = "${1",
     .ReplacementError = "A ${ in the replacement has no closing }"},
    {.Name = "RegexMatchCase",
     .CodePage = Page::Single,
     .Pattern = "Se.ect",
     .Options = kRegexMatchCase,
     .Line = "select SELECT Select",
     .Matches = {{14, 6}}},
    {.Name = "BadPattern",
     .CodePage = Page::Utf8,
     .Pattern = "a(b",
     .Options = kRegex,
     .Line = "a(b",
     .Error = "missing closing parenthesis",
     .ErrorOffset = 3},
    {.Name = "BackwardPlainFindsOverlappingStart",
     .CodePage = Page::Single,
     .Pattern = "aa",
     .Options = kMatchCase,
     .Line = "aaaa",
     .Matches = {{0, 2}, {2, 2}},
     .Before = 2,
     .Backward = TLineMatch{1, 2}},
    {.Name = "BackwardRegexBeforeColumn",
     .CodePage = Page::Utf8,
     .Pattern = "a\\w",
     .Options = kRegex,
     .Line = "ab ac ad",
     .Matches = {{0, 2}, {3, 2}, {6, 2}},
     .Before = 6,
     .Backward = TLineMatch{3, 2}},
    {.Name = "BackwardNothingBeforeFirstMatch",
     .CodePage = Page::Single,
     .Pattern = "ab",
     .Options = kIgnoreCase,
     .Line = "xab",
     .Matches = {{1, 2}},
     .Before = 1},
    {.Name = "EmptyRegexMatchesCountedOnce",
     .CodePage = Page::Single,
     .Pattern = "x*",
     .Options = kRegex,
     .Line = "axbxx",
     .Matches = {{0, 0}, {1, 1}, {2, 0}, {3, 2}, {5, 0}}},
    {.Name = "EmptyMatchMovesOnAWholeCharacter",
     .CodePage = Page::Utf8,
     .Pattern = "x*",
     .Options = kRegex,
     .Line = "\xC3\xA9x",
     .Matches = {{0, 0}, {2, 1}, {3, 0}}},
    {.Name = "CaretMatchesOnlyAtLineStart",
     .CodePage = Page::Utf8,
     .Pattern = "^",
     .Options = kRegex,
     .Line = "abc",
     .Matches = {{0, 0}}},
    {.Name = "EmptyPatternMatchesNothing",
     .CodePage = Page::Utf8,
     .Pattern = "",
     .Options = kRegex,
     .Line = "abc"},
};

// The row's name becomes part of the test's name, so names must be unique and use only letters,
// digits and underscores; gtest rejects others.
INSTANTIATE_TEST_SUITE_P(Cases, SearchPatternTest, ::testing::ValuesIn(kPatternCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// One search through the fixed five-line text of the test below: where it starts, which way it
// goes and what it must find.
struct TTextCase {
  const char* Name;
  std::string Pattern;
  int Line;
  // Forward, a match that starts at this column counts; backward, it does not. From column 6 of
  // "alpha beta" the forward search takes the beta at 6 and the backward one leaves it.
  std::size_t Column;
  bool Forward;
  bool Wrap;
  std::optional<TTextMatch> Expected;
  // Tells a match found past the end or the start of the text from one found before coming round.
  bool Wrapped = false;
  // First line and byte, then last line and byte. The end is exclusive: a match may end at that
  // byte but not beyond it.
  std::optional<TTextRange> Range = std::nullopt;
};

void PrintTo(const TTextCase& c, std::ostream* os) { *os << c.Name; }

class FindInTextTest : public ::testing::TestWithParam<TTextCase> {};

TEST_P(FindInTextTest, FindsFromPosition) {
  const TTextCase& c = GetParam();
  TVelEditStringList lines;
  for (const char* line : {"alpha beta", "gamma", "beta delta", "", "beta"}) lines.Add(line);
  TSearchPattern pattern;
  ASSERT_TRUE(pattern.Compile(c.Pattern, {}, TCodePage::SingleByte()));
  // A null range means the whole text. The pointer leads into the row itself, which outlives the
  // call.
  const std::optional<TFindResult> result = FindInText(pattern, lines, c.Line, c.Column, c.Forward,
                                                       c.Wrap, c.Range ? &*c.Range : nullptr);
  // Must be an ASSERT: the checks below read both optionals, and the early return covers only the
  // case where both are empty.
  ASSERT_EQ(result.has_value(), c.Expected.has_value());
  if (!result) return;
  EXPECT_EQ(result->Match.Line, c.Expected->Line);
  EXPECT_EQ(result->Match.Bytes, c.Expected->Bytes);
  EXPECT_EQ(result->Wrapped, c.Wrapped);
}

const TTextCase kTextCases[] = {
    {"ForwardOnSameLine", "beta", 0, 0, true, true, TTextMatch{0, {6, 4}}},
    {"ForwardMatchAtStartPosition", "beta", 0, 6, true, true, TTextMatch{0, {6, 4}}},
    {"ForwardToLaterLine", "BETA", 0, 7, true, false, TTextMatch{2, {0, 4}}},
    {"BackwardSkipsMatchAtStartPosition", "beta", 2, 0, false, true, TTextMatch{0, {6, 4}}},
    {"BackwardOnSameLine", "beta", 2, 5, false, false, TTextMatch{2, {0, 4}}},
    {"ForwardWraps", "beta", 4, 1, true, true, TTextMatch{0, {6, 4}}, true},
    {"ForwardWithoutWrap", "beta", 4, 1, true, false, std::nullopt},
    {"BackwardWraps", "beta", 0, 6, false, true, TTextMatch{4, {0, 4}}, true},
    {"ForwardWrapsToStartLine", "gamma", 1, 2, true, true, TTextMatch{1, {0, 5}}, true},
    {"BackwardWrapsToStartLine", "gamma", 1, 0, false, true, TTextMatch{1, {0, 5}}, true},
    {"NotFound", "omega", 2, 3, true, true, std::nullopt},
    // A range from byte 7 of "alpha beta" to byte 4 of "beta delta".
    {"RangeForwardFromBeforeItStartsAtItsStart", "beta", 0, 0, true, true, TTextMatch{2, {0, 4}},
     false, TTextRange{0, 7, 2, 4}},
    {"RangeForwardWrapsWithinIt", "beta", 2, 1, true, true, TTextMatch{0, {6, 4}}, true,
     TTextRange{0, 0, 2, 10}},
    {"RangeBackwardWrapsWithinIt", "beta", 0, 6, false, true, TTextMatch{2, {0, 4}}, true,
     TTextRange{0, 0, 2, 10}},
    {"RangeLeavesAMatchThatEndsPastIt", "delta", 0, 0, true, true, std::nullopt, false,
     TTextRange{0, 0, 2, 9}},
    {"RangeLeavesAMatchThatStartsAtItsEnd", "beta", 1, 0, true, true, TTextMatch{0, {6, 4}}, true,
     TTextRange{0, 0, 2, 0}},
};

INSTANTIATE_TEST_SUITE_P(Cases, FindInTextTest, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A plain TEST can use this suite name because the parameterised suite is registered as
// Cases/FindInTextTest.
TEST(FindInTextTest, EmptyTextOrPatternFindsNothing) {
  TVelEditStringList empty, lines;
  lines.Add("abc");
  TSearchPattern pattern, none;
  ASSERT_TRUE(pattern.Compile("b", {}, TCodePage::Utf8()));
  ASSERT_TRUE(none.Compile("", {}, TCodePage::Utf8()));
  EXPECT_EQ(FindInText(pattern, empty, 0, 0, true), std::nullopt);
  // The empty pattern must end the search with no result and not report an empty match at 0:0.
  EXPECT_EQ(FindInText(none, lines, 0, 0, true), std::nullopt);
}

// Follows one count through its stages. The three lines hold 2, 0 and 2 matches, and the current
// match is the second on the last line, so the totals must end at 4 and 4.
TEST(MatchCounterTest, CountsInSlicesAndFindsOrdinal) {
  TVelEditStringList lines;
  for (const char* line : {"from a from", "nothing", "FROM from"}) lines.Add(line);
  TSearchPattern pattern;
  ASSERT_TRUE(pattern.Compile("from", {}, TCodePage::SingleByte()));
  TMatchCounter counter;
  // The current match is given at the start, so that its ordinal can be worked out while the lines
  // are counted.
  counter.Start(pattern, lines, TTextMatch{2, {5, 4}});
  const auto noTime = std::chrono::steady_clock::duration::zero();
  // A budget that is over at once still counts a line per call.
  EXPECT_FALSE(counter.Run(noTime));
  EXPECT_EQ(counter.Count(), 2u);
  EXPECT_EQ(counter.Ordinal(), 0u);
  EXPECT_TRUE(counter.Running());
  // Starts at 1 for the call made above. The limit of 10 in the loop keeps a counter that never
  // finishes from hanging the test.
  int runs = 1;
  while (!counter.Run(noTime)) ASSERT_LT(++runs, 10);
  // The loop does not count the call that ends it, hence the added one: three lines take three
  // calls, and the last one already reports completion.
  EXPECT_EQ(runs + 1, 3);
  EXPECT_TRUE(counter.Complete());
  EXPECT_FALSE(counter.Running());
  EXPECT_EQ(counter.Count(), 4u);
  EXPECT_EQ(counter.Ordinal(), 4u);
}

// One complete count over the three lines of the test below, with the place of the current match
// in it.
struct TCountCase {
  const char* Name;
  std::string Pattern;
  TSearchOptions Options;
  TTextMatch Current;
  std::optional<TTextRange> Range;
  std::size_t Count;
  // Counts from one. Zero means the current match is not among those counted, as when it lies
  // outside the range.
  std::size_t Ordinal;
};

void PrintTo(const TCountCase& c, std::ostream* os) { *os << c.Name; }

class MatchCounterCaseTest : public ::testing::TestWithParam<TCountCase> {};

// The ordinal is the count of the matches before the current one's column, also between the
// matches of a regular expression and those a whole-words check throws out.
TEST_P(MatchCounterCaseTest, CountsAndFindsOrdinal) {
  const TCountCase& c = GetParam();
  TVelEditStringList lines;
  // The expression a\w matches at 0, 4 and 7 in the first line, nowhere in the second, and at 0
  // and 3 in the third: five in all. The match at 4 lies inside "xac", so a whole-words count
  // drops it and gets four.
  for (const char* line : {"ab xac ad", "none", "ae af"}) lines.Add(line);
  TSearchPattern pattern;
  ASSERT_TRUE(pattern.Compile(c.Pattern, c.Options, TCodePage::Utf8()));
  TMatchCounter counter;
  counter.Start(pattern, lines, c.Current, c.Range ? &*c.Range : nullptr);
  // An hour is more than enough for three lines, so one call must finish the count and return
  // true.
  EXPECT_TRUE(counter.Run(std::chrono::hours(1)));
  EXPECT_EQ(counter.Count(), c.Count);
  EXPECT_EQ(counter.Ordinal(), c.Ordinal);
}

// The match at 0:7 is third among all matches but second when whole words are asked for, since the
// "ac" before it drops out. It is also second in the range from 0:3, which leaves out the "ab" at
// 0:0.
const TCountCase kCountCases[] = {
    {"Regex", "a\\w", kRegex, {0, {7, 2}}, std::nullopt, 5, 3},
    {"RegexOnALaterLine", "a\\w", kRegex, {2, {3, 2}}, std::nullopt, 5, 5},
    {"RegexWholeWords", "a\\w", kRegexWords, {0, {7, 2}}, std::nullopt, 4, 2},
    {"RegexWholeWordsOnALaterLine", "a\\w", kRegexWords, {2, {3, 2}}, std::nullopt, 4, 4},
    // From byte 3 of the first line to byte 2 of the last: "xac ad" and "ae".
    {"InARange", "a\\w", kRegex, {0, {7, 2}}, TTextRange{0, 3, 2, 2}, 3, 2},
    {"InARangeOnItsLastLine", "a\\w", kRegex, {2, {0, 2}}, TTextRange{0, 3, 2, 2}, 3, 3},
    {"OutsideTheRangeNoOrdinal", "a\\w", kRegex, {0, {0, 2}}, TTextRange{0, 3, 2, 2}, 3, 0},
    {"PlainInARange", "a", kIgnoreCase, {2, {0, 1}}, TTextRange{0, 3, 2, 2}, 3, 3},
};

INSTANTIATE_TEST_SUITE_P(Cases, MatchCounterCaseTest, ::testing::ValuesIn(kCountCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A line PCRE2 gives up on is no line without a match: every way of searching says so, and the
// next search starts afresh.
TEST(GivingUpTest, EverySearchOfTheLineSaysSo) {
  // One pattern object serves all the searches, so the test also shows the flag being set and
  // cleared from one call to the next.
  TSearchPattern pattern;
  ASSERT_TRUE(pattern.Compile(kTooComplex, kRegex, TCodePage::Utf8()));
  const std::string line = TooComplexLine();
  // The result alone looks like "not found"; only GaveUp tells the two apart, so a caller has to
  // ask it after an empty result.
  EXPECT_EQ(pattern.FindForward(line, 0), std::nullopt);
  EXPECT_TRUE(pattern.GaveUp());
  // The same expression handles a short line easily: it fails on X and the space, then matches
  // "ab" at 2. This search must also clear the flag left by the one before.
  EXPECT_EQ(pattern.FindForward("X ab", 0), (TLineMatch{2, 2}));
  EXPECT_FALSE(pattern.GaveUp());
  EXPECT_EQ(pattern.FindBackward(line), std::nullopt);
  EXPECT_TRUE(pattern.GaveUp());
  EXPECT_EQ(pattern.CountInLine(line), 0u);
  EXPECT_TRUE(pattern.GaveUp());
  std::string out;
  // A line that was given up on reports no replacements, and again the flag is what tells this
  // from a line without a match.
  EXPECT_EQ(pattern.ReplaceInLine(line, {}, pattern.PrepareReplacement("Z"), out), 0u);
  EXPECT_TRUE(pattern.GaveUp());
}

TEST(GivingUpTest, SearchingTheTextEndsAtTheLine) {
  TVelEditStringList lines;
  for (const std::string& line : {std::string("none"), TooComplexLine(), std::string("none")})
    lines.Add(line);
  TSearchPattern pattern;
  ASSERT_TRUE(pattern.Compile(kTooComplex, kRegex, TCodePage::Utf8()));
  struct {
    int Line;
    std::size_t Column;
    bool Forward;
    bool Wrapped;
  } const cases[] = {
      {0, 0, true, false}, {2, 0, true, true}, {2, 4, false, false}, {0, 0, false, true}};
  for (const auto& c : cases) {
    const std::optional<TFindResult> result =
        FindInText(pattern, lines, c.Line, c.Column, c.Forward);
    // Giving up is returned as a result, not as nothing, so that the caller learns which line was
    // the cause.
    ASSERT_TRUE(result.has_value()) << c.Line << (c.Forward ? " forward" : " backward");
    // With this set, the result names a line but no match was found there, so it has to be tested
    // before the match is used.
    EXPECT_TRUE(result->GaveUp);
    EXPECT_EQ(result->Match.Line, 1);
    EXPECT_EQ(result->Wrapped, c.Wrapped);
  }

  TMatchCounter counter;
  // Started without a current match: only the count and the way it ends matter here.
  counter.Start(pattern, lines);
  // False does not always mean there is more to count. Here the counter has stopped for good, so a
  // caller that repeats Run until it returns true must also look at Running or GaveUpLine.
  EXPECT_FALSE(counter.Run(std::chrono::hours(1)));
  EXPECT_EQ(counter.GaveUpLine(), 1);
  EXPECT_FALSE(counter.Running());
  // Neither running nor complete is the mark of a count that was broken off; its total must not be
  // taken as final.
  EXPECT_FALSE(counter.Complete());
}

}  // namespace
}  // namespace vel
