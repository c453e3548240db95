// The keyword hash table: character tables, hashing, chain insertion and lookup.
#include "highlight/VelHighlighterHashEntries.h"

#include <utility>

#include "highlight/VelHighlighterSQLWords.h"
#include "platform/Exceptions.h"
#include "platform/Strings.h"

namespace vel {
namespace {

// Both cases of a letter share one value, 2 for 'a' to 27 for 'z', which makes the hash ignore
// case.
constexpr TVelHashTables MakeStandardTables() {
  TVelHashTables t{};
  for (int c = 'a'; c <= 'z'; ++c) {
    t.IdentTable[c] = t.IdentTable[c - 'a' + 'A'] = true;
    t.HashValues[c] = t.HashValues[c - 'a' + 'A'] = std::uint32_t(c - 'a' + 2);
  }
  for (int c = '0'; c <= '9'; ++c) t.IdentTable[c] = true;
  t.IdentTable['_'] = t.IdentTable['#'] = t.IdentTable['$'] = true;
  t.HashValues['_'] = 1;
  return t;
}

constexpr TVelHashTables MakeAtSignTables() {
  TVelHashTables t = MakeStandardTables();
  t.IdentTable['@'] = true;
  // The next value after the 27 of 'z', so '@' shares none with a letter or '_'.
  t.HashValues['@'] = 28;
  return t;
}

// Computed at compile time, so the tables are ready before any start-up code adds words.
constexpr TVelHashTables kStandardTables = MakeStandardTables();
constexpr TVelHashTables kAtSignTables = MakeAtSignTables();

unsigned char UpperAscii(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(static_cast<unsigned char>(a[i])) !=
        UpperAscii(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

const TVelHashTables& StandardHashTables() { return kStandardTables; }
const TVelHashTables& AtSignHashTables() { return kAtSignTables; }

TVelHashEntry::TVelHashEntry(std::string word, int kind)
    : WordLength(int(word.size())), Word(std::move(word)), Kind(kind) {}

TVelHashEntry::~TVelHashEntry() {
  // Unlink one entry at a time so a long chain does not recurse.
  std::unique_ptr<TVelHashEntry> next = std::move(NextEntry);
  while (next) next = std::move(next->NextEntry);
}

// Keeps a chain in ascending word length, a new entry going behind those of equal length: a 4 put
// into 2, 4, 6 lands just before the 6. Walking the links themselves lets the head and the middle
// be handled alike. A null entry is ignored, and a duplicate throws with the chain unchanged.
void InsertEntry(std::unique_ptr<TVelHashEntry>& head, std::unique_ptr<TVelHashEntry> entry) {
  if (!entry) return;
  std::unique_ptr<TVelHashEntry>* link = &head;
  while (*link) {
    TVelHashEntry& existing = **link;
    if (SameTextAscii(entry->Word, existing.Word))
      throw Exception(FormatMessage("Keyword \"%s\" already in list", existing.Word));
    // Stopping here cannot miss a duplicate: equal texts have equal lengths, and only longer words
    // follow.
    if (entry->WordLength < existing.WordLength) break;
    link = &existing.NextEntry;
  }
  entry->NextEntry = std::move(*link);
  *link = std::move(entry);
}

TVelHashEntry* TVelHashEntryList::Bucket(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return heads_[std::size_t(index)].get();
}

void TVelHashEntryList::StoreInBucket(int index, std::unique_ptr<TVelHashEntry> entry) {
  VEL_ASSERT(index >= 0, "negative bucket index");
  // Growing moves only the owning pointers, so entries stay where they are in memory.
  if (index >= Count()) heads_.resize(std::size_t(index) + 1);
  InsertEntry(heads_[std::size_t(index)], std::move(entry));
}

// Splits the list at bytes outside `chars`: with letters only, "IN, OUT" gives IN and then OUT.
// Runs of separators yield no empty words. The callback gets views into `list`, valid only as long
// as its text.
void EnumerateKeywords(int kind, std::string_view list, const std::bitset<256>& chars,
                       const TVelKeywordCallback& callback) {
  if (!callback || list.empty()) return;
  std::size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && !chars[static_cast<unsigned char>(list[i])]) ++i;
    const std::size_t start = i;
    while (i < list.size() && chars[static_cast<unsigned char>(list[i])]) ++i;
    if (i > start) callback(list.substr(start, i - start), kind);
  }
}

// Hashes the leading identifier characters and reports how many there were; with none, both length
// and bucket are 0. For "in" the values are 10 and 15, so v is 10, then 2 * 10 + 15 = 35, the
// bucket of "IN" too.
int TVelKeywordTable::HashWord(std::string_view text, int& wordLength) const {
  std::uint32_t v = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!tables_->IdentTable[c]) break;
    v = (2 * v + tables_->HashValues[c]) & 0xFFFFFF;
    ++i;
  }
  wordLength = int(i);
  // Buckets run from 0 to 255. Each step doubles v, so only the last eight characters of a word
  // still affect these low bits.
  return int(v & 0xFF);
}

bool TVelKeywordTable::SameWord(const TVelHashEntry& entry, std::string_view text, int wordLength) {
  const auto& values = kStandardTables.HashValues;
  if (std::size_t(wordLength) > entry.Word.size() || std::size_t(wordLength) > text.size())
    return false;
  for (int i = 0; i < wordLength; ++i)
    if (values[static_cast<unsigned char>(entry.Word[std::size_t(i)])] !=
        values[static_cast<unsigned char>(text[std::size_t(i)])])
      return false;
  return true;
}

// `text` may run on past the word, as HashWord finds its end. wordLength is set even when nothing
// matches, and the word then counts as a plain identifier.
int TVelKeywordTable::LookupWordKind(std::string_view text, int& wordLength) const {
  const int bucket = HashWord(text, wordLength);
  for (const TVelHashEntry* e = entries_.Bucket(bucket); e; e = e->NextEntry.get()) {
    if (e->WordLength > wordLength) break;  // chains are ordered by length
    if (e->WordLength == wordLength && SameWord(*e, text, wordLength)) return e->Kind;
  }
  return int(tokIdentifier);
}

void TVelKeywordTable::AddWord(std::string_view word, int kind) {
  int unused = 0;
  const int bucket = HashWord(word, unused);
  entries_.StoreInBucket(bucket, std::make_unique<TVelHashEntry>(std::string(word), kind));
}

// Looks for each name first, because InsertEntry throws on a duplicate. A name that matches a
// keyword leaves the keyword's kind in place, and a repeated name is stored once. One chain is
// enough to search, since equal texts hash to the same bucket.
void TVelKeywordTable::AddTableNames(const TStrings& names) {
  for (int i = 0; i < names.Count(); ++i) {
    const std::string_view name = names.Get(i);
    int unused = 0;
    bool present = false;
    for (const TVelHashEntry* e = entries_.Bucket(HashWord(name, unused)); e && !present;
         e = e->NextEntry.get())
      present = SameTextAscii(e->Word, name);
    if (!present) AddWord(name, int(tokTableName));
  }
}

}  // namespace vel
