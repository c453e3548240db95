// The keyword hash table of the SQL highlighter: 256 buckets of word chains ordered by length,
// the character tables the words are hashed with, and the splitting of word-list texts.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TStrings;

// Which bytes continue a word, and what each byte adds to the hash.
struct TVelHashTables {
  std::array<bool, 256> IdentTable;
  std::array<std::uint32_t, 256> HashValues;
};

// Letters, digits, `_`, `#` and `$`; letters hash case-blind, `_` as 1, the rest as 0.
const TVelHashTables& StandardHashTables();
// The standard tables plus `@` (hashed as 28), for the dialects with `@` in their words.
const TVelHashTables& AtSignHashTables();

// One word of the table. An entry owns the rest of its chain.
class TVelHashEntry {
 public:
  TVelHashEntry(std::string word, int kind);
  ~TVelHashEntry();
  TVelHashEntry(const TVelHashEntry&) = delete;
  TVelHashEntry& operator=(const TVelHashEntry&) = delete;

  std::unique_ptr<TVelHashEntry> NextEntry;
  int WordLength;
  std::string Word;
  int Kind;
};

// Puts `entry` into the chain starting at `head`: after every entry of smaller or equal length,
// before the first longer one. A word already in those entries (ignoring case) raises
// vel::Exception and leaves the chain as it was.
void InsertEntry(std::unique_ptr<TVelHashEntry>& head, std::unique_ptr<TVelHashEntry> entry);

// Chain heads indexed by bucket number; grows to the highest bucket used.
class TVelHashEntryList {
 public:
  TVelHashEntryList() = default;
  ~TVelHashEntryList() = default;
  TVelHashEntryList(const TVelHashEntryList&) = delete;
  TVelHashEntryList& operator=(const TVelHashEntryList&) = delete;

  int Count() const { return int(heads_.size()); }
  // The chain head of a bucket; none outside the slots.
  TVelHashEntry* Bucket(int index) const;
  void StoreInBucket(int index, std::unique_ptr<TVelHashEntry> entry);
  void Clear() { heads_.clear(); }

 private:
  std::vector<std::unique_ptr<TVelHashEntry>> heads_;
};

using TVelKeywordCallback = std::function<void(std::string_view word, int kind)>;

// Calls `callback` for every maximal run of `chars` bytes in `list`, left to right.
void EnumerateKeywords(int kind, std::string_view list, const std::bitset<256>& chars,
                       const TVelKeywordCallback& callback);

// The table and the character tables it is hashed with. Lookups take the text from the word's
// first byte to the end of the line and never read beyond it.
class TVelKeywordTable {
 public:
  TVelKeywordTable() = default;
  TVelKeywordTable(const TVelKeywordTable&) = delete;
  TVelKeywordTable& operator=(const TVelKeywordTable&) = delete;

  const TVelHashTables& Tables() const { return *tables_; }
  void SelectTables(const TVelHashTables& tables) { tables_ = &tables; }

  // Bucket (0-255) of the run of IdentTable bytes at the start of `text`; `wordLength` receives
  // the run's length. An empty run gives bucket 0 and length 0.
  int HashWord(std::string_view text, int& wordLength) const;
  // Whether the first `wordLength` bytes of `text` match `entry`'s word through the standard
  // hash values: letters ignore case, digits, `#`, `$` and `@` match one another.
  static bool SameWord(const TVelHashEntry& entry, std::string_view text, int wordLength);
  // The kind of the word at the start of `text`, or the identifier kind; `wordLength` receives
  // the length of the run that was looked up.
  int LookupWordKind(std::string_view text, int& wordLength) const;

  void AddWord(std::string_view word, int kind);
  // Adds each name as a table-name word unless the table holds it already (ignoring case).
  void AddTableNames(const TStrings& names);
  void Clear() { entries_.Clear(); }

  const TVelHashEntryList& Entries() const { return entries_; }
  TVelHashEntryList& Entries() { return entries_; }

 private:
  TVelHashEntryList entries_;
  const TVelHashTables* tables_ = &StandardHashTables();
};

}  // namespace vel
