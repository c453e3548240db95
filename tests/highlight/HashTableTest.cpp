/*
 * Checks keyword lookup from the bottom up: the hash that turns the leading word of a text into a
 * bucket and a length, then adding and finding words through a keyword table, then the bucket
 * chains on their own, and last the splitter that cuts a list into words. Words are compared by
 * character values rather than by bytes, so the hash cases also explain which different spellings
 * count as one word. Each table test starts with an empty table, and the character tables have to
 * be selected before words are added, since they decide a word's bucket.
 */
#include <gtest/gtest.h>

#include <string>

#include "highlight/VelHighlighterHashEntries.h"
#include "highlight/VelHighlighterSQLWords.h"
#include "platform/Exceptions.h"
#include "platform/Strings.h"

namespace vel {
namespace {

// The kind a lookup gives when no stored word matches; cast because lookups return a plain int.
constexpr int kIdentifier = int(tokIdentifier);
constexpr int kTableName = int(tokTableName);

// The words of one bucket in chain order, joined by blanks.
std::string ChainOf(const TVelHashEntryList& list, int bucket) {
  std::string out;
  for (const TVelHashEntry* e = list.Bucket(bucket); e; e = e->NextEntry.get()) {
    if (!out.empty()) out += ' ';
    out += e->Word;
  }
  return out;
}

// Count() is the number of buckets, empty ones included, so the entries have to be counted by
// walking each chain.
int EntryCount(const TVelHashEntryList& list) {
  int count = 0;
  for (int b = 0; b < list.Count(); ++b)
    for (const TVelHashEntry* e = list.Bucket(b); e; e = e->NextEntry.get()) ++count;
  return count;
}

// These tests look at words and their order, not at kinds, so one default kind serves them all.
std::unique_ptr<TVelHashEntry> Entry(const char* word, int kind = 6) {
  return std::make_unique<TVelHashEntry>(word, kind);
}

struct HashCase {
  const char* name;
  std::string text;
  bool atSign;
  int bucket;
  int length;
};

class HashWordTest : public testing::TestWithParam<HashCase> {};

TEST_P(HashWordTest, BucketAndLength) {
  const HashCase& c = GetParam();
  TVelKeywordTable table;
  table.SelectTables(c.atSign ? AtSignHashTables() : StandardHashTables());
  // Starts at -1 so that a length left unset fails even where 0 is expected.
  int length = -1;
  EXPECT_EQ(table.HashWord(c.text, length), c.bucket);
  EXPECT_EQ(length, c.length);
}

// Each character doubles the sum and adds its value: '_' is 1, 'a' to 'z' are 2 to 27 in either
// case, digits, '#' and '$' are 0. "ab" gives 2*2+3 = 7 and "a9" gives 2*2+0 = 4. '@' counts as
// 28, and as part of a word, only with the at-sign tables. The bucket is the low eight bits: forty
// 'z' give 27*255 = 6885, which leaves 229.
INSTANTIATE_TEST_SUITE_P(
    Tables, HashWordTest,
    testing::Values(
        HashCase{"empty", "", false, 0, 0}, HashCase{"underscore", "_", false, 1, 1},
        HashCase{"lower_a", "a", false, 2, 1}, HashCase{"upper_z", "Z", false, 27, 1},
        HashCase{"doubles_then_adds", "ab", false, 7, 2}, HashCase{"case_blind", "AB", false, 7, 2},
        HashCase{"digits_add_nothing", "a9", false, 4, 2},
        HashCase{"number_and_dollar_continue", "#$", false, 0, 2},
        HashCase{"stops_at_symbol", "ab+c", false, 7, 2},
        HashCase{"stops_at_high_byte", "a\xE9z", false, 2, 1},
        HashCase{"at_sign_not_a_word_char", "@x", false, 0, 0},
        HashCase{"at_sign_table", "@", true, 28, 1},
        HashCase{"at_sign_inside_word", "x@y", true, (2 * (2 * 25 + 28) + 26) & 0xFF, 3},
        HashCase{"long_word_keeps_low_bits", std::string(40, 'z'), false, (27 * 255) & 0xFF, 40}),
    [](const auto& info) { return std::string(info.param.name); });

class KeywordTableTest : public testing::Test {
 protected:
  // Drops the length, for tests that ask only for the kind.
  int Lookup(std::string_view text) {
    int length = -1;
    return table_.LookupWordKind(text, length);
  }
  TVelKeywordTable table_;
};

TEST_F(KeywordTableTest, LettersCompareWithoutCase) {
  table_.AddWord("SELECT", int(tokReservedWord));
  for (const char* text : {"select", "SELECT", "SeLeCt", "select(x)"})
    EXPECT_EQ(Lookup(text), int(tokReservedWord)) << text;
  // The match covers only the leading word, so the length stops before the parenthesis.
  int length = 0;
  table_.LookupWordKind("select(x)", length);
  EXPECT_EQ(length, 6);
  EXPECT_EQ(Lookup("selects"), kIdentifier);
  EXPECT_EQ(Lookup("selec"), kIdentifier);
  EXPECT_EQ(Lookup("_select"), kIdentifier);
}

// Digits, '#' and '$' all have the value 0, so they change neither the bucket nor the comparison:
// a stored NVARCHAR2 also answers for NVARCHAR3. The length must still agree.
TEST_F(KeywordTableTest, DigitsNumberSignsAndDollarsMatchOneAnother) {
  table_.AddWord("NVARCHAR2", int(tokDataType));
  table_.AddWord("ATAN2", int(tokFunction));
  table_.AddWord("SYS$X1", int(tokPLSQLWord));
  EXPECT_EQ(Lookup("NVARCHAR3"), int(tokDataType));
  EXPECT_EQ(Lookup("nvarchar#"), int(tokDataType));
  EXPECT_EQ(Lookup("ATAN3"), int(tokFunction));
  EXPECT_EQ(Lookup("sys#x$"), int(tokPLSQLWord));
  // A letter or an underscore in a digit's place is another word.
  EXPECT_EQ(Lookup("NVARCHARX"), kIdentifier);
  // '_' has the value 1, so it differs from the 0 of the stored '2'.
  EXPECT_EQ(Lookup("ATAN_"), kIdentifier);
}

// In the standard values '@' is 0 like a digit or '#', so "@@ERROR" equals "12ERROR" here,
// although the at-sign tables hash '@' as 28.
TEST_F(KeywordTableTest, SameWordUsesTheStandardValuesEvenForAtSigns) {
  const TVelHashEntry stored("@@ERROR", int(tokFunction));
  EXPECT_TRUE(TVelKeywordTable::SameWord(stored, "##error", 7));
  EXPECT_TRUE(TVelKeywordTable::SameWord(stored, "12ERROR", 7));
  EXPECT_FALSE(TVelKeywordTable::SameWord(stored, "_@ERROR", 7));
  // Only the first `wordLength` bytes count.
  EXPECT_TRUE(TVelKeywordTable::SameWord(stored, "@@ERRORS", 7));
}

TEST_F(KeywordTableTest, AtSignWordsNeedTheAtSignTables) {
  table_.SelectTables(AtSignHashTables());
  table_.AddWord("@@ERROR", int(tokFunction));
  EXPECT_EQ(Lookup("@@error"), int(tokFunction));
  EXPECT_EQ(Lookup("@@errors"), kIdentifier);
  table_.SelectTables(StandardHashTables());
  // With the standard tables the word ends before the first '@', so its length is 0 and nothing
  // can match.
  EXPECT_EQ(Lookup("@@ERROR"), kIdentifier);
}

TEST_F(KeywordTableTest, DuplicateWordRaisesAndKeepsTheFirst) {
  table_.AddWord("CHAR", int(tokDataType));
  try {
    table_.AddWord("char", int(tokReservedWord));
    FAIL() << "no exception";
  } catch (const Exception& e) {
    // The message quotes the stored spelling, not the one just offered.
    EXPECT_EQ(e.Message(), "Keyword \"CHAR\" already in list");
  }
  EXPECT_EQ(Lookup("Char"), int(tokDataType));
  EXPECT_EQ(EntryCount(table_.Entries()), 1);
}

// Unlike AddWord, adding table names skips a word already present without raising. Of the six
// names "ORDERS" and "Orders" repeat "orders", and "select" is a reserved word already, so SELECT,
// orders, "my table" and "sch.tab" make four entries.
TEST_F(KeywordTableTest, TableNamesAreAddedOnceAndNeverReplaceWords) {
  table_.AddWord("SELECT", int(tokReservedWord));
  TStringList names;
  for (const char* name : {"orders", "ORDERS", "select", "my table", "sch.tab", "Orders"})
    names.Add(name);
  table_.AddTableNames(names);
  EXPECT_EQ(Lookup("Orders"), kTableName);
  EXPECT_EQ(Lookup("select"), int(tokReservedWord));
  // Names holding a byte outside the word characters are stored but match no word.
  EXPECT_EQ(EntryCount(table_.Entries()), 4);
  // Looking up "my table" reads just "my", whose length 2 cannot match the stored 8.
  for (const char* text : {"my", "my table", "sch", "sch.tab", "tab"})
    EXPECT_EQ(Lookup(text), kIdentifier) << text;
}

TEST_F(KeywordTableTest, ClearEmptiesTheTable) {
  table_.AddWord("SELECT", int(tokReservedWord));
  table_.Clear();
  EXPECT_EQ(table_.Entries().Count(), 0);
  EXPECT_EQ(Lookup("select"), kIdentifier);
}

// A new word goes behind every word of its own length or shorter: "wxyz" lands between "abc" and
// "abcde", "fghij" after the other five-letter words.
TEST(HashEntryListTest, ChainsAreOrderedByLengthThenByArrival) {
  TVelHashEntryList list;
  list.StoreInBucket(3, Entry("abc"));
  list.StoreInBucket(3, Entry("abcde"));
  list.StoreInBucket(3, Entry("vwxyz"));
  EXPECT_EQ(ChainOf(list, 3), "abc abcde vwxyz");
  list.StoreInBucket(3, Entry("wxyz"));
  EXPECT_EQ(ChainOf(list, 3), "abc wxyz abcde vwxyz");
  list.StoreInBucket(3, Entry("fghij"));
  EXPECT_EQ(ChainOf(list, 3), "abc wxyz abcde vwxyz fghij");
  list.StoreInBucket(3, Entry("ab"));
  EXPECT_EQ(ChainOf(list, 3), "ab abc wxyz abcde vwxyz fghij");
}

// The count is the highest used bucket plus one, so bucket 5 gives 6, and a later store in bucket
// 2 leaves it alone. Buckets that are empty or out of range, negative ones included, read as null.
TEST(HashEntryListTest, GrowsToTheHighestBucketUsed) {
  TVelHashEntryList list;
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Bucket(0), nullptr);
  list.StoreInBucket(5, Entry("x"));
  EXPECT_EQ(list.Count(), 6);
  EXPECT_EQ(list.Bucket(4), nullptr);
  ASSERT_NE(list.Bucket(5), nullptr);
  EXPECT_EQ(list.Bucket(5)->WordLength, 1);
  EXPECT_EQ(list.Bucket(-1), nullptr);
  EXPECT_EQ(list.Bucket(6), nullptr);
  list.StoreInBucket(2, Entry("y"));
  EXPECT_EQ(list.Count(), 6);
}

// "abc" stands before "xyz" at the same length, so the search for a duplicate must go through the
// whole run of equal lengths, not just its first word.
TEST(HashEntryListTest, DuplicateBehindEqualLengthWordsRaisesAndLeavesTheChain) {
  TVelHashEntryList list;
  for (const char* word : {"ab", "abc", "xyz", "abcd"}) list.StoreInBucket(0, Entry(word));
  try {
    list.StoreInBucket(0, Entry("XYZ"));
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Keyword \"xyz\" already in list");
  }
  EXPECT_EQ(ChainOf(list, 0), "ab abc xyz abcd");
}

// Default destruction of linked unique_ptrs nests one call per entry and could exhaust the stack
// at this length. Getting past the reset is the real check.
TEST(HashEntryListTest, AVeryLongChainIsFreedWithoutRecursion) {
  // Built by hand: inserting this many equal-length words would walk the chain each time.
  std::unique_ptr<TVelHashEntry> head;
  for (int i = 0; i < 300000; ++i) {
    auto entry = Entry("t");
    entry->NextEntry = std::move(head);
    head = std::move(entry);
  }
  head.reset();
  EXPECT_EQ(head, nullptr);
}

struct EnumerateCase {
  const char* name;
  const char* text;
  const char* words;  // joined by '|'
};

class EnumerateKeywordsTest : public testing::TestWithParam<EnumerateCase> {};

// Any character outside the set ends a word, not only commas, and empty pieces produce no call.
// With capitals and '@' in the set, "@@X1Y,a" splits at the '1' and yields "@@X" and "Y"; the
// small 'a' is dropped.
TEST_P(EnumerateKeywordsTest, SplitsAtEveryCharacterOutsideTheSet) {
  std::bitset<256> chars;
  for (int c = 'A'; c <= 'Z'; ++c) chars.set(std::size_t(c));
  chars.set('@');
  std::string words;
  EnumerateKeywords(11, GetParam().text, chars, [&](std::string_view word, int kind) {
    EXPECT_EQ(kind, 11);
    if (!words.empty()) words += '|';
    words += word;
  });
  EXPECT_EQ(words, GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, EnumerateKeywordsTest,
    testing::Values(EnumerateCase{"empty_fields_and_blanks", "A,,B ,C", "A|B|C"},
                    EnumerateCase{"only_commas", ",,,", ""}, EnumerateCase{"empty_text", "", ""},
                    EnumerateCase{"separators_at_both_ends", ",AB,CD,", "AB|CD"},
                    EnumerateCase{"set_decides_what_a_word_is", "@@X1Y,a", "@@X|Y"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EnumerateKeywordsTest, WithoutCallbackNothingHappens) {
  std::bitset<256> chars;
  chars.set('A');
  // An empty callback must be tested for before use, since calling an empty std::function throws.
  EnumerateKeywords(0, "A,A", chars, TVelKeywordCallback());
  int calls = 0;
  EnumerateKeywords(0, "", chars, [&](std::string_view, int) { ++calls; });
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace vel
