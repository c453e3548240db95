/*
 * Pins the editor's small number, tab, line-end and scanning helpers to exact results, mostly
 * through tables of inputs and expected values. Helpers whose answer depends on character width
 * read the active code page, so tests that need a certain page hold a TCodePageScope while they
 * call them. The scans use 1-based positions with 0 for "nothing found", while the line-end
 * helpers use pointers or 0-based offsets. Tab expansion and the backward scans are also run on
 * random text from fixed seeds and compared with a second way of getting the same answer. The last
 * test reads back what a fill sent to a recording canvas.
 */
#include <gtest/gtest.h>

#include "platform/headless/RecordingCanvas.h"

#include <climits>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "text/CodePage.h"
#include "text/VelEditMiscProcs.h"

namespace vel {
namespace {

// The table is indexed by byte value and marks 0x81 to 0xFE as lead bytes, so 0x80 and 0xFF stay
// single. No trail range is given: the scan cases below count on a comma (0x2C) after 0x81 being
// taken as its trail byte.
TCodePage GbkLike() {
  bool lead[256] = {};
  for (int b = 0x81; b <= 0xFE; ++b) lead[b] = true;
  return TCodePage::DoubleByte("GBK-like", "GBK", lead);
}

// Expected texts are spelled as a count of tabs because, from width 2 up, the expander fills the
// cells up to the next stop with tab characters, one per cell, and not with spaces.
std::string Tabs(int n) { return std::string(std::size_t(n), '\t'); }

// Numbers and positions.

TEST(MiscNumbers, MinMaxAndSwap) {
  EXPECT_EQ(MaxOf(3, 7), 7);
  EXPECT_EQ(MaxOf(7, 3), 7);
  EXPECT_EQ(MaxOf(-2, -2), -2);
  EXPECT_EQ(MinOf(3, 7), 3);
  EXPECT_EQ(MinOf(7, 3), 3);
  EXPECT_EQ(MinOf(INT_MIN, 0), INT_MIN);
  int a = 1, b = 2;
  SwapValues(a, b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
}

// Raising to the low bound and then cutting to the high one would turn -5 in 1..0 into 1 and then
// 0. The expected result is 1, so once a value is below the low bound, that bound must be returned
// without looking at the high one.
TEST(MiscNumbers, ClampTestsTheLowerBoundFirst) {
  struct {
    int Value, Low, High, Expected;
  } const cases[] = {
      {5, 1, 10, 5},
      {0, 1, 10, 1},
      {11, 1, 10, 10},
      {1, 1, 10, 1},
      {10, 1, 10, 10},
      // An inverted range: below low gives low, anything else gives high.
      {1, 1, 0, 0},
      {-5, 1, 0, 1},
      {0, 1, 0, 1},
      {7, 1, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ClampValue(c.Value, c.Low, c.High), c.Expected)
        << c.Value << " in " << c.Low << ".." << c.High;
}

// The second member decides and the first only breaks ties: {5,1} comes before {2,2} although 5 is
// greater than 2, while {5,1} and {6,1} are ordered by 5 and 6.
TEST(MiscNumbers, PointOrdering) {
  const TextPoint p{3, 2};
  EXPECT_EQ(LaterPoint(p, TextPoint{3, 2}), p);
  EXPECT_EQ(LaterPoint(TextPoint{5, 1}, TextPoint{2, 2}), (TextPoint{2, 2}));
  EXPECT_EQ(LaterPoint(TextPoint{5, 1}, TextPoint{6, 1}), (TextPoint{6, 1}));
  EXPECT_EQ(LaterPoint(TextPoint{5, 3}, TextPoint{9, 2}), (TextPoint{5, 3}));
  EXPECT_EQ(EarlierPoint(TextPoint{5, 1}, TextPoint{2, 1}), (TextPoint{2, 1}));
  EXPECT_EQ(EarlierPoint(TextPoint{1, 2}, TextPoint{9, 1}), (TextPoint{9, 1}));
  EXPECT_EQ(EarlierPoint(TextPoint{1, 2}, TextPoint{1, 3}), (TextPoint{1, 2}));
  EXPECT_EQ(EarlierPoint(p, TextPoint{3, 2}), p);
}

// Halves move away from zero, so 2.5 gives 3 where rounding to even would give 2. Converting NaN
// or a double outside the int range to int is undefined in C++, so those inputs need an answer of
// their own: 0 for NaN and the nearest int limit for 1e20 and -1e20.
TEST(MiscNumbers, RoundHalfAwayFromZero) {
  const std::pair<double, int> cases[] = {
      {2.5, 3}, {-2.5, -3},   {-0.4, 0},      {0.4, 0},        {1.5, 2},         {-1.5, -2},
      {0.0, 0}, {2.49999, 2}, {-2.50001, -3}, {1e20, INT_MAX}, {-1e20, INT_MIN}, {std::nan(""), 0},
  };
  for (const auto& [x, expected] : cases) EXPECT_EQ(RoundHalfAway(x), expected) << x;
}

// Text helpers.

TEST(MiscText, FindFirstTab) {
  struct {
    std::string Text;
    int Before;
    bool Found;
  } const cases[] = {
      {"", 0, false},
      {"abc", 3, false},
      {"ab\tc\t", 2, true},
      {"\t", 0, true},
  };
  for (const auto& c : cases) {
    // Starts at a value no case expects, which shows that the count is written even when there is
    // no tab. It is then the whole length, 3 for "abc".
    int n = -1;
    EXPECT_EQ(FindFirstTab(c.Text, n), c.Found) << c.Text;
    EXPECT_EQ(n, c.Before) << c.Text;
  }
}

// The accepted range is narrower than the name suggests: 1 and 131072 are powers of two but are
// refused, while 2 and 65536 pass. INT_MIN has a single bit set, so a test of the bits alone would
// let it through; the sign has to be checked as well.
TEST(MiscText, IsPowerOfTwo) {
  const std::pair<int, bool> cases[] = {
      {1, false},      {2, true},    {3, false},    {4, true},        {6, false},
      {8, true},       {1024, true}, {32768, true}, {65535, false},   {65536, true},
      {131072, false}, {0, false},   {-2, false},   {INT_MIN, false}, {INT_MAX, false},
  };
  for (const auto& [n, expected] : cases) EXPECT_EQ(IsPowerOfTwo(n), expected) << n;
}

// The choice is checked by function address. Widths below 2 share the single-cell routine, and
// 131072 goes to the any-width routine because IsPowerOfTwo refuses it. A change to that range
// therefore changes which routine runs here.
TEST(MiscText, ChooseTabExpanderByWidth) {
  EXPECT_EQ(ChooseTabExpander(-1), &ExpandTabsSingle);
  EXPECT_EQ(ChooseTabExpander(0), &ExpandTabsSingle);
  EXPECT_EQ(ChooseTabExpander(1), &ExpandTabsSingle);
  EXPECT_EQ(ChooseTabExpander(2), &ExpandTabsPowerOfTwo);
  EXPECT_EQ(ChooseTabExpander(8), &ExpandTabsPowerOfTwo);
  EXPECT_EQ(ChooseTabExpander(65536), &ExpandTabsPowerOfTwo);
  EXPECT_EQ(ChooseTabExpander(3), &ExpandTabsAnyWidth);
  EXPECT_EQ(ChooseTabExpander(6), &ExpandTabsAnyWidth);
  EXPECT_EQ(ChooseTabExpander(131072), &ExpandTabsAnyWidth);
}

struct TExpandCase {
  const char* Name;
  std::string Text;
  int Width;
  std::string Expected;
  bool TabsFound;
};

class ExpandTabsTest : public ::testing::TestWithParam<TExpandCase> {};

// No TCodePageScope is held, so this relies on a single-byte page being active by default.
// HighBytesAreOneCell depends on it: three bytes make three cells and the tab adds one at width 4,
// whereas under UTF-8 the same bytes are one character of two cells and the tab would add two.
TEST_P(ExpandTabsTest, SingleByteCodePage) {
  const TExpandCase& c = GetParam();
  // Starting from the opposite of the expected flag makes the test fail if ExpandTabs leaves it
  // unwritten, in the true case as well as in the false one.
  bool tabsFound = !c.TabsFound;
  EXPECT_EQ(ExpandTabs(c.Text, c.Width, tabsFound), c.Expected);
  EXPECT_EQ(tabsFound, c.TabsFound);
  // The routine that is not chosen for a width still agrees where it accepts the width.
  if (c.Width >= 2) {
    EXPECT_EQ(ExpandTabsAnyWidth(c.Text, c.Width, tabsFound), c.Expected);
    // The power-of-two routine is compared only at widths it accepts; 3 and 6 end with the
    // any-width check above.
    if (IsPowerOfTwo(c.Width)) {
      EXPECT_EQ(ExpandTabsPowerOfTwo(c.Text, c.Width, tabsFound), c.Expected);
    }
  }
}

// A tab at cell c becomes Width - c % Width tabs. In Width6, "abc" ends at 3 and gets 3, then "de"
// ends at 8 and gets 4 to reach 12; a tab already on a stop takes a full width. Widths 0 and 1
// give one space per tab instead. TrailingTab comes out unchanged, since 3 cells at width 2 need
// one tab, yet the flag is true: it reports that tabs were seen, not that the text changed.
const TExpandCase kExpandCases[] = {
    {"Width4", "a\tb", 4, "a" + Tabs(3) + "b", true},
    {"Width3", "a\tb", 3, "a" + Tabs(2) + "b", true},
    {"Width1", "a\tb", 1, "a b", true},
    {"Width0", "\ta\t", 0, " a ", true},
    {"LeadingTabWidth8", "\tx", 8, Tabs(8) + "x", true},
    {"TabOnAStopTakesAFullWidth", "abcd\tx", 4, "abcd" + Tabs(4) + "x", true},
    {"AdjacentTabs", "a\t\tb", 4, "a" + Tabs(7) + "b", true},
    {"TrailingTab", "abc\t", 2, "abc\t", true},
    {"Width6", "abc\tde\tf", 6, "abc" + Tabs(3) + "de" + Tabs(4) + "f", true},
    {"Width65536", "a\t", 65536, "a" + Tabs(65535), true},
    {"NoTab", "select 1", 8, "select 1", false},
    {"Empty", "", 8, "", false},
    {"HighBytesAreOneCell", "\xE4\xB8\xAD\tx", 4, "\xE4\xB8\xAD\tx", true},
};

// The Name field becomes part of the test's name, so it must be unique within the table and made
// of letters, digits or underscores, or GoogleTest rejects it.
INSTANTIATE_TEST_SUITE_P(Cases, ExpandTabsTest, ::testing::ValuesIn(kExpandCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(MiscText, PowerOfTwoAndAnyWidthAgree) {
  const char alphabet[] = {'a', '\t', ' ', '\x81', 'z'};
  // The standard fixes the output of mt19937 for a given seed, so a failing round number leads to
  // the same text on the next run.
  std::mt19937 rng(42);
  for (int round = 0; round < 2000; ++round) {
    std::string text(rng() % 20, ' ');
    // sizeof gives 5, the number of elements, because the array is filled from separate chars and
    // has no terminating NUL. The text may also be empty, since the length is taken modulo 20.
    for (char& ch : text) ch = alphabet[rng() % sizeof alphabet];
    for (int width : {2, 4, 8, 16}) {
      bool tabs1 = false, tabs2 = false;
      ASSERT_EQ(ExpandTabsPowerOfTwo(text, width, tabs1), ExpandTabsAnyWidth(text, width, tabs2))
          << "round " << round << " width " << width;
      ASSERT_EQ(tabs1, tabs2);
    }
  }
}

// Tab stops are counted in display cells, not bytes. In Utf8WideWidth3 the two characters take 5
// bytes but 2 + 1 = 3 cells, which is exactly a stop, so the tab takes a full 3; counting bytes
// would have given 1.
TEST(MiscText, ExpandTabsCountsDisplayCellsOfTheCodePage) {
  struct {
    const char* Name;
    TCodePage CodePage;
    std::string Text;
    int Width;
    std::string Expected;
    // Measured on the expanded text, in which a written tab counts as one cell. For
    // DbcsPairAfterTab that is 1 + 2 + 2 + 1 + 1 = 7.
    int Cells;
  } const cases[] = {
      // A double-byte pair is two bytes and two cells.
      {"DbcsPair", GbkLike(), "\xD6\xD0\tx", 4, "\xD6\xD0" + Tabs(2) + "x", 5},
      {"DbcsPairAfterTab", GbkLike(), "a\t\xD6\xD0\tx", 3, "a\t\t\xD6\xD0\tx", 7},
      // UTF-8: é is two bytes and one cell, 中 three bytes and two cells.
      {"Utf8Accent", TCodePage::Utf8(), "\xC3\xA9\tx", 4, "\xC3\xA9" + Tabs(3) + "x", 5},
      {"Utf8Wide", TCodePage::Utf8(), "\xE4\xB8\xAD\tx", 4, "\xE4\xB8\xAD" + Tabs(2) + "x", 5},
      {"Utf8WideBetweenTabs", TCodePage::Utf8(), "a\t\xE4\xB8\xAD\tb", 4,
       "a" + Tabs(3) + "\xE4\xB8\xAD" + Tabs(2) + "b", 9},
      {"Utf8WideWidth3", TCodePage::Utf8(), "\xE4\xB8\xAD\xD0\x96\tb", 3,
       "\xE4\xB8\xAD\xD0\x96" + Tabs(3) + "b", 7},
      {"Utf8InvalidByte", TCodePage::Utf8(), "\xFF\t", 4, "\xFF" + Tabs(3), 4},
  };
  for (const auto& c : cases) {
    // Has to stay alive through the whole iteration, because both the expansion and the later
    // TextCells call go by the active page.
    TCodePageScope scope(c.CodePage);
    bool tabsFound = false;
    const std::string expanded = ExpandTabs(c.Text, c.Width, tabsFound);
    EXPECT_EQ(expanded, c.Expected) << c.Name;
    EXPECT_TRUE(tabsFound) << c.Name;
    EXPECT_EQ(ActiveCodePage().TextCells(expanded), c.Cells) << c.Name;
    if (c.Width >= 2) {
      EXPECT_EQ(ExpandTabsAnyWidth(c.Text, c.Width, tabsFound), c.Expected) << c.Name;
    }
  }
}

TEST(MiscText, FindLineEndInZeroTerminatedBlock) {
  const char block[] = "ab\ncd\r\nef";
  EXPECT_EQ(FindLineEnd(block), block + 2);
  // A start that is already on a break returns itself, so a caller walking lines must step past
  // the break first or it will stay in place.
  EXPECT_EQ(FindLineEnd(block + 2), block + 2);
  EXPECT_EQ(FindLineEnd(block + 3), block + 5);
  // The search above stopped at the CR of the pair. Starting on its LF finds that LF as a break of
  // its own, so treating CR LF as one break is left to the caller.
  EXPECT_EQ(FindLineEnd(block + 6), block + 6);
  EXPECT_EQ(FindLineEnd(block + 7), block + 9);  // no break: the terminating NUL
  EXPECT_EQ(*FindLineEnd(block + 7), '\0');
  // The cast selects the pointer overload; a null block gives null back instead of being read.
  EXPECT_EQ(FindLineEnd(static_cast<const char*>(nullptr)), nullptr);
  char writable[] = "x\ry";
  // With writable text the result is a writable pointer as well, so the caller can change the
  // block through it without a cast.
  char* end = FindLineEnd(writable);
  EXPECT_EQ(end, writable + 1);
}

TEST(MiscText, FindLineEndInBoundedText) {
  // The length is passed because the constructor would otherwise stop at the embedded NUL. That
  // NUL, at offset 2, also ends a line in this overload, just as the CR at 5 and the LF at 8 do.
  const std::string text("ab\0cd\ref\n", 9);
  EXPECT_EQ(FindLineEnd(text, 0), 2u);
  EXPECT_EQ(FindLineEnd(text, 3), 5u);
  EXPECT_EQ(FindLineEnd(text, 6), 8u);
  EXPECT_EQ(FindLineEnd(text, 9), 9u);
  EXPECT_EQ(FindLineEnd(std::string_view("plain"), 0), 5u);
  // A start beyond the text is brought back to its size, 5, so the result can be used as an end
  // offset.
  EXPECT_EQ(FindLineEnd(std::string_view("plain"), 99), 5u);
}

// Stripping stops at the first character from the end that is not a space. "ab \t " loses one
// space, and the space before the tab stays because the tab shields it.
TEST(MiscText, StripTrailingBlanksRemovesSpacesOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"ab \t ", "ab \t"}, {"a  ", "a"}, {"   ", ""}, {"", ""}, {"a\t", "a\t"}, {" a", " a"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(StripTrailingBlanks(text), expected);
}

TEST(MiscText, ColumnOnCharacterMovesPastContinuationBytes) {
  // The literal is split before the b because a hex escape takes in as many hex digits as follow,
  // and b is one. The bytes fill columns 1 to 7: the accent at 2-3, the ideograph at 4-6, b at 7.
  const std::string line = "a\xC3\xA9\xE6\x97\xA5" "b";  // a, e-acute, a CJK ideograph, b
  {
    TCodePageScope scope(TCodePage::Utf8());
    // A column inside a character moves forward to the start of the next one: 3 gives 4, and both
    // 5 and 6 give 7. Column 0 and the columns past the last byte, 8 and 9, come back unchanged.
    const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {3, 4}, {5, 7}, {6, 7}, {7, 7},
                                         {8, 8}, {9, 9}, {0, 0}};
    for (const auto& [column, expected] : cases)
      EXPECT_EQ(ColumnOnCharacter(line, column), expected) << column;
  }
  TCodePageScope scope(TCodePage::SingleByte());
  EXPECT_EQ(ColumnOnCharacter(line, 3), 3);
}

// Scans over a line. Each case runs under one code page; positions are 1-based.

enum class Scan { Forward, Backward, LeadForward, LeadBackward };

// Start and Expected are 1-based. An Expected of 0 stands for no match as well as for a start
// outside the line.
struct TScanCase {
  const char* Name;
  int CodePage;  // 0 single-byte, 1 GBK-like, 2 UTF-8
  Scan Kind;
  std::string Line;
  int Start;
  int Expected;
};

class ScanTest : public ::testing::TestWithParam<TScanCase> {};

TEST_P(ScanTest, FindsThePosition) {
  const TScanCase& c = GetParam();
  // The order must match the numbers used in TScanCase::CodePage, which index this array.
  const TCodePage pages[] = {TCodePage::SingleByte(), GbkLike(), TCodePage::Utf8()};
  TCodePageScope scope(pages[c.CodePage]);
  // Delimiters, plus the byte values that occur as trail bytes below.
  const TCharSet set = CharSetOf(",;\xB8\x40");
  // No scan in the table is expected to return -1, so a Kind without a branch below shows up as a
  // failure.
  int result = -1;
  switch (c.Kind) {
    case Scan::Forward:
      result = ScanForwardForCharInSet(c.Line, c.Start, set);
      break;
    case Scan::Backward:
      result = ScanBackwardForCharInSet(c.Line, c.Start, set);
      break;
    case Scan::LeadForward:
      result = FindLeadByteForward(c.Line, c.Start);
      break;
    case Scan::LeadBackward:
      result = FindLeadByteBackward(c.Line, c.Start);
      break;
  }
  EXPECT_EQ(result, c.Expected);
}

// GBK-like line "a" <81 ','> "," "b": the first comma is a trail byte.
const std::string kDbcsLine = "a\x81,,b";
// GBK-like line with two pairs: "ab" <81 40> "c" <82 41>.
const std::string kDbcsPairs = "ab\x81\x40\x63\x82\x41";
// UTF-8 line "a,中,é;": 中 at 3-5, é at 7-8.
const std::string kUtf8Line = "a,\xE4\xB8\xAD,\xC3\xA9;";

// A byte's role depends on what precedes it. In 81 81 81 ',' the pairs are 1-2 and 3-4, so the
// comma is a trail and nothing matches; in 81 81 ',' ',' the pair ends at 2 and the comma at 3
// counts. A start on a trail byte goes on after that character when scanning forward, and to the
// character's own lead when searching backward for leads. A lead without its trail is a single
// byte, so it is no lead to find. The lines used here must be defined above, since these objects
// are initialised in order of definition.
const TScanCase kScanCases[] = {
    // Without multi-byte characters every byte counts.
    {"SingleForward", 0, Scan::Forward, "a,b;c", 1, 2},
    {"SingleForwardFromMatch", 0, Scan::Forward, "a,b;c", 4, 4},
    {"SingleForwardNone", 0, Scan::Forward, "a,b;c", 5, 0},
    {"SingleForwardStartZero", 0, Scan::Forward, "a,b;c", 0, 0},
    {"SingleForwardStartPastEnd", 0, Scan::Forward, "a,b;c", 6, 0},
    {"SingleForwardEmpty", 0, Scan::Forward, "", 1, 0},
    {"SingleBackward", 0, Scan::Backward, "a,b;c", 5, 4},
    {"SingleBackwardFromMatch", 0, Scan::Backward, "a,b;c", 2, 2},
    {"SingleBackwardNone", 0, Scan::Backward, "a,b;c", 1, 0},
    {"SingleBackwardPastEnd", 0, Scan::Backward, "a,b;c", 6, 0},
    {"SingleSeesTrailValues", 0, Scan::Backward, kDbcsLine, 3, 3},
    {"SingleHasNoLeadBytes", 0, Scan::LeadForward, kDbcsPairs, 1, 0},
    {"SingleHasNoLeadBytesBackward", 0, Scan::LeadBackward, kDbcsPairs, 7, 0},

    // Double-byte: a pair is stepped over whole and never matches.
    {"DbcsForwardSkipsPair", 1, Scan::Forward, kDbcsLine, 1, 4},
    {"DbcsForwardFromLead", 1, Scan::Forward, kDbcsLine, 2, 4},
    {"DbcsForwardFromTrail", 1, Scan::Forward, kDbcsLine, 3, 4},
    {"DbcsForwardTrailAtEnd", 1, Scan::Forward, "a\x81,", 3, 0},
    {"DbcsForwardLeadRun", 1, Scan::Forward, "\x81\x81\x81,", 1, 0},
    {"DbcsForwardAfterLeadRun", 1, Scan::Forward, "\x81\x81,,", 1, 3},
    {"DbcsBackwardFromTrail", 1, Scan::Backward, kDbcsLine, 3, 0},
    {"DbcsBackwardFromSingle", 1, Scan::Backward, kDbcsLine, 4, 4},
    {"DbcsBackwardPassesMatch", 1, Scan::Backward, kDbcsLine, 5, 4},
    {"DbcsBackwardLeadRun", 1, Scan::Backward, "\x81\x81\x81,", 4, 0},
    {"DbcsBackwardStartZero", 1, Scan::Backward, kDbcsLine, 0, 0},
    {"DbcsLeadForwardFromStart", 1, Scan::LeadForward, kDbcsPairs, 1, 3},
    {"DbcsLeadForwardFromLead", 1, Scan::LeadForward, kDbcsPairs, 3, 3},
    {"DbcsLeadForwardFromTrail", 1, Scan::LeadForward, kDbcsPairs, 4, 6},
    {"DbcsLeadForwardLastTrail", 1, Scan::LeadForward, kDbcsPairs, 7, 0},
    {"DbcsLeadForwardPastEnd", 1, Scan::LeadForward, kDbcsPairs, 8, 0},
    {"DbcsLeadForwardTrailInLeadSet", 1, Scan::LeadForward, "\x81\x81x", 2, 0},
    {"DbcsLeadForwardDanglingLead", 1, Scan::LeadForward, "ab\x81", 1, 0},
    {"DbcsLeadBackwardFromTrail", 1, Scan::LeadBackward, kDbcsPairs, 7, 6},
    {"DbcsLeadBackwardFromLead", 1, Scan::LeadBackward, kDbcsPairs, 6, 6},
    {"DbcsLeadBackwardBetween", 1, Scan::LeadBackward, kDbcsPairs, 5, 3},
    {"DbcsLeadBackwardFirstTrail", 1, Scan::LeadBackward, kDbcsPairs, 4, 3},
    {"DbcsLeadBackwardNone", 1, Scan::LeadBackward, kDbcsPairs, 2, 0},
    {"DbcsLeadBackwardTrailInLeadSet", 1, Scan::LeadBackward, "x\x81\x81\x81\x81", 5, 4},
    {"DbcsLeadBackwardStartZero", 1, Scan::LeadBackward, kDbcsPairs, 0, 0},

    // UTF-8: a character and all its continuation bytes are one step.
    {"Utf8ForwardFromLead", 2, Scan::Forward, kUtf8Line, 3, 6},
    {"Utf8ForwardFromTrail", 2, Scan::Forward, kUtf8Line, 4, 6},
    {"Utf8ForwardFromLastTrail", 2, Scan::Forward, kUtf8Line, 5, 6},
    {"Utf8ForwardAccent", 2, Scan::Forward, kUtf8Line, 7, 9},
    {"Utf8ForwardAccentTrail", 2, Scan::Forward, kUtf8Line, 8, 9},
    {"Utf8ForwardTrailValueNeverMatches", 2, Scan::Forward, "\xE4\xB8\xAD\x61", 1, 0},
    {"Utf8ForwardStrayByteMatches", 2, Scan::Forward, "\xE4\xB8\xAD\xB8", 1, 4},
    {"Utf8ForwardTrailAtEnd", 2, Scan::Forward, "a\xC3\xA9", 3, 0},
    {"Utf8BackwardOverCharacter", 2, Scan::Backward, kUtf8Line, 5, 2},
    {"Utf8BackwardFromMatch", 2, Scan::Backward, kUtf8Line, 6, 6},
    {"Utf8BackwardFromTrail", 2, Scan::Backward, kUtf8Line, 8, 6},
    {"Utf8BackwardTrailValueNeverMatches", 2, Scan::Backward, "\xE4\xB8\xAD", 3, 0},
    {"Utf8BackwardStrayByteMatches", 2, Scan::Backward, "\xE4\xB8\xAD\xB8", 4, 4},
    {"Utf8LeadForward", 2, Scan::LeadForward, kUtf8Line, 1, 3},
    {"Utf8LeadForwardFromTrail", 2, Scan::LeadForward, kUtf8Line, 4, 7},
    {"Utf8LeadForwardFromLastTrail", 2, Scan::LeadForward, kUtf8Line, 5, 7},
    {"Utf8LeadForwardNone", 2, Scan::LeadForward, kUtf8Line, 8, 0},
    {"Utf8LeadForwardInvalidIsSingle", 2, Scan::LeadForward, "a\xE4\x62", 1, 0},
    {"Utf8LeadBackwardFromLastTrail", 2, Scan::LeadBackward, kUtf8Line, 5, 3},
    {"Utf8LeadBackwardAfterCharacter", 2, Scan::LeadBackward, kUtf8Line, 6, 3},
    {"Utf8LeadBackwardLater", 2, Scan::LeadBackward, kUtf8Line, 9, 7},
    {"Utf8LeadBackwardNone", 2, Scan::LeadBackward, kUtf8Line, 2, 0},
    {"Utf8LeadBackwardEmoji", 2, Scan::LeadBackward, "\xF0\x9F\x98\x80", 4, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, ScanTest, ::testing::ValuesIn(kScanCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The backward scans agree with a plain walk from the start of the line.
TEST(MiscScan, BackwardScansMatchAWalkFromTheStart) {
  // Each alphabet mixes plain bytes, leads and trails, so random lines also hold broken sequences.
  // F0 9F can only ever begin a four-byte character that is cut short, and 81 serves as both lead
  // and trail.
  const std::vector<std::pair<TCodePage, std::vector<char>>> pages = {
      {GbkLike(), {'a', ',', '\x81', '\xD6', '\x40'}},
      {TCodePage::Utf8(), {'a', ',', '\xC3', '\xA9', '\xE4', '\xB8', '\xAD', '\xF0', '\x9F'}},
  };
  const TCharSet set = CharSetOf(",\x40\xA9\xB8\xAD\x81");
  std::mt19937 rng(99);
  for (const auto& [page, alphabet] : pages) {
    TCodePageScope scope(page);
    for (int round = 0; round < 1000; ++round) {
      std::string line(1 + rng() % 12, ' ');
      for (char& ch : line) ch = alphabet[rng() % alphabet.size()];
      for (int start = 1; start <= int(line.size()); ++start) {
        int lastMatch = 0, lastLead = 0;
        // Walks whole characters from the start of the line. A character that begins at or before
        // the start position counts even if it runs past it, so a start on a lead byte still finds
        // that lead.
        for (std::size_t i = 0; i < std::size_t(start);) {
          const int length = page.CharLength(line, i);
          // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
          // Adding 1 turns the offset into a position and leaves 0 free to mean none.
          if (length == 1 && set[static_cast<unsigned char>(line[i])]) lastMatch = int(i) + 1;
          if (length > 1) lastLead = int(i) + 1;
          i += std::size_t(length);
        }
        ASSERT_EQ(ScanBackwardForCharInSet(line, start, set), lastMatch)
            << page.Name() << " round " << round << " start " << start;
        ASSERT_EQ(FindLeadByteBackward(line, start), lastLead)
            << page.Name() << " round " << round << " start " << start;
      }
    }
  }
}

TEST(MiscDrawing, FillRectOpaqueIsAnEmptyOpaqueTextOutput) {
  RecordingCanvas canvas;
  const TRect rect{10, 20, 110, 36};
  FillRectOpaque(canvas, rect);
  // An assertion rather than an expectation, because the first call is read right after it.
  ASSERT_EQ(canvas.Calls().size(), 1u);
  const CanvasCall& call = canvas.Calls()[0];
  EXPECT_EQ(call.Kind, CanvasCallKind::ExtTextOut);
  // Compared for equality, so adding another option such as clipping would fail here.
  EXPECT_EQ(call.Options, ETO_OPAQUE);
  EXPECT_TRUE(call.HasRect);
  EXPECT_EQ(call.Rect, rect);
  EXPECT_TRUE(call.Text.empty());
  EXPECT_FALSE(call.HasDx);
}

}  // namespace
}  // namespace vel
