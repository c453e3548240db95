/*
 * Checks how a code page splits bytes into characters, counts their screen cells and decodes them,
 * and how a page is picked from a charset name or from the locale. Tables of hand-made texts cover
 * the known edge cases, while two random tests compare the answers with a plain walk from the
 * start of the text. TypesOf asks about each byte on its own, so it also tests positions in the
 * middle of a character. The active code page and LC_ALL outlive a single test, so the tests that
 * change them do it through scope objects that put them back.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "text/CodePage.h"
#include "text/EastAsianWidth.h"

namespace vel {
namespace {

// A GBK-like table: every byte 0x81-0xFE leads a pair.
TCodePage GbkLike() {
  // The table is indexed by byte value and starts all false, so 0x80 and 0xFF stay single bytes
  // next to the lead range.
  bool lead[256] = {};
  for (int b = 0x81; b <= 0xFE; ++b) lead[b] = true;
  return TCodePage::DoubleByte("GBK-like", "GBK", lead);
}

// Tells a converter missing on this machine apart from a wrong decoding result. iconv_open reports
// failure as -1 cast to iconv_t, not as null; the descriptor is closed at once because just the
// answer is wanted.
bool IconvKnows(const char* charset) {
  iconv_t cd = iconv_open("UTF-32LE", charset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(cd);
  return true;
}

// Byte types as letters: S single, L lead, T trail.
std::string TypesOf(const TCodePage& cp, std::string_view text) {
  // Every index is asked separately, with no state carried from the byte before, so ByteType has
  // to find the character boundaries itself. With the GBK-like page "A\xD6\xD0\x42" gives "SLTS".
  std::string types;
  for (std::size_t i = 0; i < text.size(); ++i) {
    switch (cp.ByteType(text, i)) {
      case TMbcsByteType::mbSingleByte:
        types += 'S';
        break;
      case TMbcsByteType::mbLeadByte:
        types += 'L';
        break;
      case TMbcsByteType::mbTrailByte:
        types += 'T';
        break;
    }
  }
  return types;
}

// The case tables name a page by this value, and PageOf builds the real code page when a test
// runs.
enum class Page { Single, Gbk, Utf8 };

TCodePage PageOf(Page page) {
  switch (page) {
    case Page::Single:
      return TCodePage::SingleByte();
    case Page::Gbk:
      return GbkLike();
    case Page::Utf8:
      return TCodePage::Utf8();
  }
  // Reached just for a value outside the enumerators; the switch returns for each of the three
  // named ones.
  return TCodePage::SingleByte();
}

// Types needs one letter for each byte of Text, because the test indexes both with the same
// offset. Text made from a plain literal ends at the first NUL, so a text holding one has to be
// built with a length.
struct TCharCase {
  const char* Name;
  Page CodePage;
  std::string Text;
  const char* Types;  // byte type of every byte
  int Cells;          // TextCells of the whole text
};

class CodePageCharTest : public ::testing::TestWithParam<TCharCase> {};

TEST_P(CodePageCharTest, ByteTypesLengthsAndCells) {
  const TCharCase& c = GetParam();
  const TCodePage cp = PageOf(c.CodePage);
  EXPECT_EQ(TypesOf(cp, c.Text), c.Types);
  // The total for the whole text is checked here and again below as the sum over single
  // characters, so the two ways of measuring cannot drift apart.
  EXPECT_EQ(cp.TextCells(c.Text), c.Cells);
  // Walking by CharLength visits exactly the non-trail bytes, and the lengths agree with
  // the trail bytes that follow each start.
  int cells = 0;
  for (std::size_t i = 0; i < c.Text.size();) {
    // Fatal, unlike the checks around it: past this point i is taken to be the start of a
    // character, and the rest of the walk would be meaningless otherwise.
    ASSERT_NE(c.Types[i], 'T') << "walk landed on a trail byte at " << i;
    const int length = cp.CharLength(c.Text, i);
    for (int k = 1; k < length; ++k) EXPECT_EQ(c.Types[i + k], 'T') << "byte " << i + k;
    // Together with the loop above this pins the length from both sides. A length too long would
    // cover a byte that is not T, and one too short would leave a T as the next start.
    if (i + length < c.Text.size()) {
      EXPECT_NE(c.Types[i + length], 'T');
    }
    const int charCells = cp.CharCells(c.Text, i);
    // Even a combining mark takes a cell of its own here, which is why "e\xCC\x81" counts 2 and
    // not 1.
    EXPECT_GE(charCells, 1);
    cells += charCells;
    i += std::size_t(length);
  }
  EXPECT_EQ(cells, c.Cells);
  // The offset just past the text is a legal question and is answered as a single byte, also when
  // the text ends in a trail byte.
  EXPECT_EQ(cp.ByteType(c.Text, c.Text.size()), TMbcsByteType::mbSingleByte);
}

// In a double-byte page the pairs are counted from the start of a run: 81 81 81 41 is two pairs,
// while 81 81 81 is a pair and a lone single byte. In UTF-8 a broken sequence falls apart into
// single bytes of one cell each, so the overlong E0 80 AF is SSS with 3 cells. Letters such as B
// are written \x42 after another escape, because a hex escape swallows every hex digit that
// follows it.
const TCharCase kCharCases[] = {
    {"SingleHighBytes", Page::Single, "a\xE4\xB8\xAD\x81", "SSSSS", 5},
    {"GbkPair", Page::Gbk, "A\xD6\xD0\x42", "SLTS", 4},
    {"GbkAnyTrail", Page::Gbk, "\x81\x09x", "LTS", 3},
    {"GbkTrailInLeadSet", Page::Gbk, "\x81\x81\x81\x41", "LTLT", 4},
    {"GbkOddRunEndsDangling", Page::Gbk, "\x81\x81\x81", "LTS", 3},
    {"GbkDanglingLead", Page::Gbk, "ab\x81", "SSS", 3},
    {"GbkNonLeadHighByte", Page::Gbk, "\x80\xFF\x81\x80", "SSLT", 4},
    {"Utf8Accent", Page::Utf8, "caf\xC3\xA9", "SSSLT", 4},
    {"Utf8Cyrillic", Page::Utf8, "\xD0\x96x", "LTS", 2},
    {"Utf8Cjk", Page::Utf8, "\xE4\xB8\xAD!", "LTTS", 3},
    {"Utf8Emoji", Page::Utf8, "\xF0\x9F\x98\x80", "LTTT", 2},
    {"Utf8CombiningMark", Page::Utf8, "e\xCC\x81", "SLT", 2},
    {"Utf8FullwidthA", Page::Utf8, "\xEF\xBC\xA1", "LTT", 2},
    {"Utf8HangulSyllable", Page::Utf8, "\xEA\xB0\x80", "LTT", 2},
    {"Utf8IdeographicHalfSpace", Page::Utf8, "\xE3\x80\xBF", "LTT", 1},
    {"Utf8OverlongTwoByte", Page::Utf8, "\xC0\x80", "SS", 2},
    {"Utf8OverlongThreeByte", Page::Utf8, "\xE0\x80\xAF", "SSS", 3},
    {"Utf8Surrogate", Page::Utf8, "\xED\xA0\x80", "SSS", 3},
    {"Utf8AboveMax", Page::Utf8, "\xF4\x90\x80\x80", "SSSS", 4},
    {"Utf8LeadF5", Page::Utf8, "\xF5\x80", "SS", 2},
    {"Utf8Truncated", Page::Utf8, "\xE4\xB8", "SS", 2},
    {"Utf8BrokenByAscii", Page::Utf8, "\xE4\xB8\x41", "SSS", 3},
    {"Utf8StrayContinuation", Page::Utf8, "\xC3\xA9\xA9", "LTS", 2},
    {"Utf8ContinuationRunTooLong", Page::Utf8, "\xF0\x9F\x98\x80\x80", "LTTTS", 3},
    {"Utf8Mixed", Page::Utf8, "a\xC3\xA9\xE4\xB8\xAD\xFF", "SLTLTTS", 5},
};

// The lambda makes Name the suffix of the test name. googletest wants these unique within the
// suite and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CodePageCharTest, ::testing::ValuesIn(kCharCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Index is a byte offset, not a count of characters: the ideograph after "x" is at 1.
struct TDecodeCase {
  const char* Name;
  Page CodePage;
  std::string Text;
  std::size_t Index;
  char32_t Expected;
};

class CodePageDecodeTest : public ::testing::TestWithParam<TDecodeCase> {};

TEST_P(CodePageDecodeTest, Decodes) {
  const TDecodeCase& c = GetParam();
  EXPECT_EQ(PageOf(c.CodePage).Decode(c.Text, c.Index), c.Expected);
}

// High bytes of the single-byte page read as in Windows-1252, so 0x80 is the euro sign, and the
// unassigned 0x81 and 0x9D keep their own value. UTF-8 falls back to the same reading for a byte
// that starts no valid character: a lone 0x80 is again 0x20AC, and the cut-off E4 B8 gives 0xE4.
// An offset at the end of the text gives 0xFFFD.
const TDecodeCase kDecodeCases[] = {
    {"SingleAscii", Page::Single, "A", 0, U'A'},
    {"SingleTab", Page::Single, "\t", 0, U'\t'},
    {"SingleNul", Page::Single, std::string(1, '\0'), 0, 0},
    {"SingleEuro", Page::Single, "\x80", 0, 0x20AC},
    {"SingleUnassigned81", Page::Single, "\x81", 0, 0x81},
    {"SingleLowQuote", Page::Single, "\x82", 0, 0x201A},
    {"SingleUnassigned9D", Page::Single, "\x9D", 0, 0x9D},
    {"SingleYDiaeresis", Page::Single, "\x9F", 0, 0x178},
    {"SingleLatin1", Page::Single, "\xE9", 0, 0xE9},
    {"SingleNbsp", Page::Single, "\xA0", 0, 0xA0},
    {"Utf8Accent", Page::Utf8, "\xC3\xA9", 0, 0xE9},
    {"Utf8Cyrillic", Page::Utf8, "\xD0\x96", 0, 0x416},
    {"Utf8Cjk", Page::Utf8, "x\xE4\xB8\xAD", 1, 0x4E2D},
    {"Utf8Emoji", Page::Utf8, "\xF0\x9F\x98\x80", 0, 0x1F600},
    {"Utf8Max", Page::Utf8, "\xF4\x8F\xBF\xBF", 0, 0x10FFFF},
    {"Utf8InvalidEuroByte", Page::Utf8, "\x80", 0, 0x20AC},
    {"Utf8OverlongLeadAsLatin1", Page::Utf8, "\xC0\x80", 0, 0xC0},
    {"Utf8TruncatedLead", Page::Utf8, "\xE4\xB8", 0, 0xE4},
    {"Utf8Control", Page::Utf8, "\x1B", 0, 0x1B},
    {"PastEnd", Page::Utf8, "a", 1, 0xFFFD},
};

// Some names, such as Utf8Accent, are also in the table above; they do not clash because the
// fixture is part of the full test name.
INSTANTIATE_TEST_SUITE_P(Cases, CodePageDecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Double-byte decoding goes through iconv.
struct TDbcsDecodeCase {
  // The same name goes to ForCharset and, in the check for a converter, to iconv_open, so it has
  // to be a spelling both accept.
  const char* Charset;
  std::string Text;
  std::size_t Index;
  char32_t Expected;
};

TEST(CodePageDoubleByteDecode, DecodesThroughIconv) {
  const TDbcsDecodeCase cases[] = {
      {"GBK", "\xD6\xD0", 0, 0x4E2D},   // 中
      {"GBK", "a\xB0\xA1", 1, 0x554A},  // 啊
      {"GBK", "A", 0, U'A'},
      {"GBK", "x\xD6", 1, 0xFFFD},           // a lead byte cut off at the end
      {"GBK", "\x81\x20", 0, 0xFFFD},        // not a GBK pair
      {"BIG5", "\xA4\xA4", 0, 0x4E2D},       // 中
      {"SHIFT_JIS", "\x82\xA0", 0, 0x3042},  // あ
      {"SHIFT_JIS", "\xB1", 0, 0xFF71},      // half-width katakana, a single byte
      {"EUC-KR", "\xB0\xA1", 0, 0xAC00},     // 가
      {"EUC-JP", "\xA4\xA2", 0, 0x3042},     // あ
  };
  for (const TDbcsDecodeCase& c : cases) {
    const TCodePage cp = TCodePage::ForCharset(c.Charset);
    // Stops the test if the name was not taken for a double-byte set, since the decoding below
    // would then go another way and prove nothing about iconv.
    ASSERT_EQ(cp.GetKind(), TCodePage::Kind::DoubleByte) << c.Charset;
    if (!IconvKnows(c.Charset)) {
      // A missing converter counts as a failure and not as a silent skip, but the remaining
      // character sets are still tried.
      ADD_FAILURE() << "iconv lacks " << c.Charset;
      continue;
    }
    EXPECT_EQ(cp.Decode(c.Text, c.Index), c.Expected) << c.Charset << " index " << c.Index;
  }
}

TEST(CodePageDoubleByteDecode, UnknownIconvNameGivesReplacement) {
  bool lead[256] = {};
  // One lead byte is enough: it makes 81 40 a pair, which has to go through the converter that
  // cannot be opened, while "z" has to decode without one.
  lead[0x81] = true;
  const TCodePage cp = TCodePage::DoubleByte("bogus", "NO-SUCH-CHARSET", lead);
  EXPECT_EQ(cp.Decode("\x81\x40", 0), 0xFFFDu);
  EXPECT_EQ(cp.Decode("z", 0), U'z');
  // A working one afterwards still decodes: the cached converter is replaced.
  EXPECT_EQ(GbkLike().Decode("\xD6\xD0", 0), 0x4E2Du);
}

// Reference UTF-8 reader written the long way, to check the table-free fast paths against.
std::optional<std::pair<int, char32_t>> ReferenceUtf8(std::string_view s, std::size_t i) {
  // The caller has to pass i inside the text, as this byte is read without a check.
  const unsigned char b = static_cast<unsigned char>(s[i]);
  int length;
  char32_t value;
  char32_t minimum;
  if (b < 0x80) return std::pair<int, char32_t>{1, b};
  if ((b & 0xE0) == 0xC0) {
    length = 2;
    value = b & 0x1F;
    // The smallest value that really needs two bytes. C0 80 carries the value 0, which is below it
    // and so is refused further down as overlong; the other two lengths have their own minimum for
    // the same reason.
    minimum = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    length = 3;
    value = b & 0x0F;
    minimum = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    length = 4;
    value = b & 0x07;
    minimum = 0x10000;
  } else
    return std::nullopt;
  // Has to come before the loop, which reads length - 1 more bytes. A character cut off at the end
  // is no character at all, and its bytes are then taken one by one.
  if (i + std::size_t(length) > s.size()) return std::nullopt;
  for (int k = 1; k < length; ++k) {
    const unsigned char c = static_cast<unsigned char>(s[i + std::size_t(k)]);
    if ((c & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits. For E4 B8 AD the value goes 0x4, then 0x138, then
    // 0x4E2D.
    value = (value << 6) | (c & 0x3F);
  }
  // These values can be judged only when complete: F4 90 80 80 comes to 0x110000, above the last
  // code point, and ED A0 80 to 0xD800, a surrogate.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return std::nullopt;
  return std::pair<int, char32_t>{length, value};
}

// Gives 0 to 12 bytes, the empty text included. The alphabet must not be empty, as its size is the
// divisor.
std::string RandomText(std::mt19937& rng, const std::vector<unsigned char>& alphabet) {
  std::string text(rng() % 13, ' ');
  for (char& c : text) c = char(alphabet[rng() % alphabet.size()]);
  return text;
}

TEST(CodePageWalk, Utf8ByteTypesMatchAWalkFromTheStart) {
  // Holds the bytes of valid characters of two, three and four bytes along with ones that spoil
  // them, such as C0, ED before A0, and F4 before 90, so random texts mix good, cut-off and
  // illegal sequences.
  const std::vector<unsigned char> alphabet = {0x41, 0xC3, 0xA9, 0xE4, 0xB8, 0xAD, 0xF0, 0x9F,
                                               0x98, 0x80, 0xED, 0xA0, 0xC0, 0xF4, 0x8F, 0x90};
  const TCodePage& cp = TCodePage::Utf8();
  // A fixed seed, with plain remainders in place of a library distribution, gives the same texts
  // on each run, so the round named in a failure can be found again.
  std::mt19937 rng(20240611);
  for (int round = 0; round < 5000; ++round) {
    const std::string text = RandomText(rng, alphabet);
    std::string expected;
    for (std::size_t i = 0; i < text.size();) {
      const auto ref = ReferenceUtf8(text, i);
      // Whatever the reference refuses moves the walk on by one byte, which is then expected as a
      // single one.
      const int length = ref ? ref->first : 1;
      expected += length > 1 ? 'L' : 'S';
      expected.append(std::size_t(length - 1), 'T');
      ASSERT_EQ(cp.CharLength(text, i), length) << "round " << round << " index " << i;
      // An invalid byte is expected to decode just as the single-byte page would decode it.
      const char32_t value = ref ? ref->second : TCodePage::SingleByte().Decode(text, i);
      ASSERT_EQ(cp.Decode(text, i), value) << "round " << round << " index " << i;
      i += std::size_t(length);
    }
    // The expected letters come from a walk that knows where it started, while ByteType is asked
    // at each offset alone; this compares the two.
    ASSERT_EQ(TypesOf(cp, text), expected) << "round " << round;
  }
}

TEST(CodePageWalk, DoubleByteTypesMatchAWalkFromTheStart) {
  // 0x81 and 0xD6 lead a pair and the others do not, but any of the six can be a trail byte, so
  // long runs of lead bytes come up in which the start decides everything.
  const std::vector<unsigned char> alphabet = {0x41, 0x81, 0xD6, 0x40, 0x09, 0x80};
  const TCodePage cp = GbkLike();
  std::mt19937 rng(7);
  for (int round = 0; round < 5000; ++round) {
    const std::string text = RandomText(rng, alphabet);
    std::string expected;
    for (std::size_t i = 0; i < text.size();) {
      const unsigned char b = static_cast<unsigned char>(text[i]);
      // A lead byte with nothing after it stays single: 81 81 81 gives "LTS".
      if (b >= 0x81 && b <= 0xFE && i + 1 < text.size()) {
        expected += "LT";
        i += 2;
      } else {
        expected += 'S';
        i += 1;
      }
    }
    ASSERT_EQ(TypesOf(cp, text), expected) << "round " << round;
  }
}

TEST(EastAsianWidth, RangeBoundaries) {
  // The values sit on both sides of the range edges, such as 0x115F wide and 0x1160 not. 0x303F is
  // a narrow gap between two wide neighbours.
  const std::pair<char32_t, bool> cases[] = {
      {U'A', false},     {0xE9, false},   {0x10FF, false},  {0x1100, true},   {0x115F, true},
      {0x1160, false},   {0x2E7F, false}, {0x2E80, true},   {0x3000, true},   {0x303E, true},
      {0x303F, false},   {0x3040, true},  {0x4E2D, true},   {0xA4CF, true},   {0xA4D0, false},
      {0xABFF, false},   {0xAC00, true},  {0xD7A3, true},   {0xD7A4, false},  {0xF900, true},
      {0xFE19, true},    {0xFE1A, false}, {0xFF01, true},   {0xFF60, true},   {0xFF61, false},
      {0xFFE6, true},    {0xFFE7, false}, {0x1F600, true},  {0x1F650, false}, {0x1F9FF, true},
      {0x20000, true},   {0x2FFFD, true}, {0x2FFFE, false}, {0x3FFFD, true},  {0x3FFFE, false},
      {0x10FFFF, false},
  };
  for (const auto& [ch, wide] : cases)
    EXPECT_EQ(IsEastAsianWide(ch), wide) << std::hex << std::uint32_t(ch);
}

// A case with no LeadBytes checks the kind alone.
struct TCharsetCase {
  const char* Codeset;
  TCodePage::Kind Kind;
  std::vector<std::pair<unsigned char, bool>> LeadBytes;  // sample bytes and whether they lead
};

TEST(CodePageForCharset, ChoosesTheKindAndLeadBytes) {
  using K = TCodePage::Kind;
  // Names are matched whatever their case, and "utf8" works without its hyphen. In Shift_JIS the
  // bytes 0xA0 to 0xDF do not lead, because half-width katakana are single bytes there. In EUC-JP
  // 0x8F starts a sequence of three bytes, which a pair cannot express, so it is not a lead byte.
  // UTF-16 and an empty name end up as single-byte.
  const TCharsetCase cases[] = {
      {"UTF-8", K::Utf8, {}},
      {"utf8", K::Utf8, {}},
      {"gbk", K::DoubleByte, {{0x80, false}, {0x81, true}, {0xFE, true}, {0xFF, false}}},
      {"GB18030", K::DoubleByte, {{0x81, true}, {0x40, false}}},
      {"Big5-HKSCS", K::DoubleByte, {{0x81, true}, {0xFE, true}}},
      {"SHIFT_JIS",
       K::DoubleByte,
       {{0x80, false},
        {0x81, true},
        {0x9F, true},
        {0xA0, false},
        {0xDF, false},
        {0xE0, true},
        {0xFC, true},
        {0xFD, false}}},
      {"sjis", K::DoubleByte, {{0x81, true}, {0xA5, false}}},
      {"EUC-KR", K::DoubleByte, {{0x81, false}, {0xA0, false}, {0xA1, true}, {0xFE, true}}},
      {"CP949", K::DoubleByte, {{0x81, true}, {0xFE, true}}},
      {"EUC-JP", K::DoubleByte, {{0x8E, true}, {0x8F, false}, {0xA0, false}, {0xA1, true}}},
      {"ISO-8859-1", K::SingleByte, {{0xC3, false}}},
      {"ANSI_X3.4-1968", K::SingleByte, {}},
      {"UTF-16", K::SingleByte, {}},
      {"", K::SingleByte, {}},
  };
  for (const TCharsetCase& c : cases) {
    const TCodePage cp = TCodePage::ForCharset(c.Codeset);
    EXPECT_EQ(cp.GetKind(), c.Kind) << c.Codeset;
    EXPECT_EQ(cp.IsMultiByte(), c.Kind != K::SingleByte) << c.Codeset;
    for (const auto& [byte, lead] : c.LeadBytes)
      EXPECT_EQ(cp.IsLeadByte(byte), lead) << c.Codeset << " byte " << int(byte);
  }
}

TEST(CodePageActive, DefaultsToSingleByteAndScopesRestore) {
  // Holds only as long as no test run before this one has left another page active.
  EXPECT_EQ(ActiveCodePage().GetKind(), TCodePage::Kind::SingleByte);
  {
    TCodePageScope utf8(TCodePage::Utf8());
    EXPECT_EQ(ActiveCodePage().GetKind(), TCodePage::Kind::Utf8);
    {
      // The inner braces end this scope first, so it has to bring back the UTF-8 page set by the
      // outer one and not the default.
      TCodePageScope gbk(GbkLike());
      EXPECT_EQ(ActiveCodePage().Name(), "GBK-like");
      EXPECT_TRUE(ActiveCodePage().IsLeadByte(0x81));
    }
    EXPECT_EQ(ActiveCodePage().GetKind(), TCodePage::Kind::Utf8);
  }
  EXPECT_EQ(ActiveCodePage().GetKind(), TCodePage::Kind::SingleByte);
}

// Sets LC_ALL for one test and puts the environment and the C locale back.
class LocaleEnvironment {
 public:
  // The old value is copied before setenv, which may overwrite the memory getenv pointed into. An
  // empty old_ means the variable was not set, which differs from being set to an empty string.
  // LC_ALL is used because it overrides LANG and the other LC_ variables.
  explicit LocaleEnvironment(const char* value) {
    if (const char* old = std::getenv("LC_ALL")) old_ = old;
    setenv("LC_ALL", value, 1);
  }
  ~LocaleEnvironment() {
    if (old_)
      setenv("LC_ALL", old_->c_str(), 1);
    else
      unsetenv("LC_ALL");
    // A C program starts in the "C" locale; going back to it keeps a locale chosen during the test
    // from reaching the next one.
    std::setlocale(LC_CTYPE, "C");
  }
  // A copy would run the destructor a second time and restore the environment twice.
  LocaleEnvironment(const LocaleEnvironment&) = delete;
  LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

 private:
  std::optional<std::string> old_;
};

TEST(CodePageFromLocale, FollowsTheCharacterSetOfTheLocale) {
  // No locale at all reads UTF-8, with other bytes shown as single-byte glyphs.
  for (const char* none : {"C", "POSIX", "xx_NOWHERE.nothing"}) {
    SCOPED_TRACE(none);
    // Lives for one pass of the loop, so the former value is back before the next name is set.
    LocaleEnvironment env(none);
    const TCodePage cp = CodePageFromLocale();
    EXPECT_EQ(cp.GetKind(), TCodePage::Kind::Utf8);
    EXPECT_EQ(cp.Decode("\xC3\xA9", 0), U'\u00E9');
    // E9 would open a sequence of three bytes, but "t" cannot continue it, so the byte is read
    // alone as U+00E9.
    EXPECT_EQ(cp.Decode("\xE9t\xE9", 0), U'\u00E9');  // Latin-1 looks as before
  }
  {
    LocaleEnvironment env("en_US.ISO-8859-1");
    // setlocale returns null when this locale is not installed, and then there is nothing to
    // check.
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
      EXPECT_EQ(CodePageFromLocale().GetKind(), TCodePage::Kind::SingleByte);
    }
  }
  {
    // Needs no such test for being installed: an unknown locale gives UTF-8 too, as the loop at
    // the top shows.
    LocaleEnvironment env("C.UTF-8");
    EXPECT_EQ(CodePageFromLocale().GetKind(), TCodePage::Kind::Utf8);
  }
}

}  // namespace
}  // namespace vel
