#include "structure/Outline.h"

#include <algorithm>
#include <utility>

#include "highlight/VelHighlighterSQL.h"
#include "platform/Strings.h"
#include "structure/BlockScanner.h"

namespace vel {
namespace {

class TOutlineSink : public TBlockSink {
 public:
  explicit TOutlineSink(std::vector<TOutlineEntry>& entries) : entries_(entries) {}
  void Header(const TOutlineEntry& entry) override { entries_.push_back(entry); }

 private:
  std::vector<TOutlineEntry>& entries_;
};

}  // namespace

struct TOutlineBuilder::TImpl {
  explicit TImpl(const TStrings& source) : lines(source), sink(entries) {
    highlighter.SetSQLDialect(sqlOracle);
  }

  // Scans one line of `count`; true when it was the last.
  bool ScanNext(int count) {
    if (next >= count) return true;
    const std::string_view text = lines.Get(next);
    highlighter.RestoreRange(range);
    scanner.ScanLine(highlighter, text, next, sink);
    range = highlighter.CurrentRange();
    bytesSinceClock += text.size() + 1;
    if (++next < count) return false;
    // Headers still being read, and the blocks left open, end with the text.
    scanner.Finish(sink);
    return true;
  }

  const TStrings& lines;
  TSQLHighlighter highlighter;
  TBlockScanner scanner;
  std::vector<TOutlineEntry> entries;
  TOutlineSink sink;
  TRangeState range = 0;
  int next = 0;
  std::size_t bytesSinceClock = 0;
};

TOutlineBuilder::TOutlineBuilder(const TStrings& lines) : impl_(std::make_unique<TImpl>(lines)) {}

TOutlineBuilder::~TOutlineBuilder() = default;

bool TOutlineBuilder::Step(int maxLines) {
  const int count = impl_->lines.Count();
  for (int i = 0; i < maxLines; ++i)
    if (impl_->ScanNext(count)) return true;
  return Done();
}

bool TOutlineBuilder::StepUntil(std::chrono::steady_clock::time_point deadline) {
  // The clock is read after 64 lines or 64 KB, whichever comes first: a few hundred
  // microseconds of work on any text.
  constexpr int kLines = 64;
  constexpr std::size_t kBytes = 64 * 1024;
  const int count = impl_->lines.Count();
  while (!Done()) {
    impl_->bytesSinceClock = 0;
    for (int i = 0; i < kLines && impl_->bytesSinceClock < kBytes; ++i)
      if (impl_->ScanNext(count)) return true;
    if (std::chrono::steady_clock::now() >= deadline) break;
  }
  return Done();
}

bool TOutlineBuilder::Done() const { return impl_->next >= impl_->lines.Count(); }

int TOutlineBuilder::LinesScanned() const { return impl_->next; }

const std::vector<TOutlineEntry>& TOutlineBuilder::Entries() const { return impl_->entries; }

std::vector<TOutlineEntry> TOutlineBuilder::TakeEntries() {
  std::vector<TOutlineEntry> taken;
  taken.swap(impl_->entries);
  return taken;
}

void TOutlineBuilder::Restart() {
  impl_->scanner.Reset();
  impl_->entries.clear();
  impl_->range = 0;
  impl_->next = 0;
}

std::vector<TOutlineEntry> BuildOutline(const TStrings& lines) {
  TOutlineBuilder builder(lines);
  builder.Step(lines.Count());
  return builder.TakeEntries();
}

namespace {

char Fold(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool StartsWord(std::string_view name, std::size_t i) {
  if (i == 0) return true;
  const char before = name[i - 1];
  return before == '.' || before == '_' || before == '"' || before == ' ' || before == '$' ||
         before == '#';
}

// The best placement of the query's letters in `name`, or -1 when they are not all there in
// order. Each letter scores, more at a word start; a letter right after the previous one
// scores more again, so that a run beats letters scattered over word starts; the name starting
// with the whole query outranks everything else, and being the query outranks that. `row` and
// `previous` are scratch.
int Score(std::string_view name, std::string_view query, std::vector<int>& row,
          std::vector<int>& previous) {
  constexpr int kNone = -1000000, kLetter = 16, kWordStart = 24, kRun = 30, kPrefix = 1000,
                kExact = 500;
  const std::size_t n = name.size(), m = query.size();
  // Cheap rejection first: the letters in order at all.
  std::size_t at = 0;
  for (std::size_t j = 0; j < m; ++j, ++at) {
    while (at < n && Fold(name[at]) != query[j]) ++at;
    if (at == n) return -1;
  }
  row.assign(n, kNone);
  previous.assign(n, kNone);
  for (std::size_t j = 0; j < m; ++j) {
    int bestBefore = kNone;  // best of previous[0 .. i-2]
    for (std::size_t i = 0; i < n; ++i) {
      if (i >= 2) bestBefore = std::max(bestBefore, previous[i - 2]);
      int score = kNone;
      if (Fold(name[i]) == query[j]) {
        const int letter = kLetter + (StartsWord(name, i) ? kWordStart : 0);
        if (j == 0) {
          score = letter;
        } else {
          const int run = i >= 1 && previous[i - 1] > kNone ? previous[i - 1] + kRun : kNone;
          const int best = std::max(run, bestBefore);
          if (best > kNone) score = best + letter;
        }
      }
      row[i] = score;
    }
    std::swap(row, previous);
  }
  int best = *std::max_element(previous.begin(), previous.end());
  if (best <= kNone) return -1;
  bool prefix = m <= n;
  for (std::size_t j = 0; prefix && j < m; ++j) prefix = Fold(name[j]) == query[j];
  if (prefix) best += kPrefix + (m == n ? kExact : 0);
  return best;
}

}  // namespace

std::vector<int> FilterOutline(const std::vector<TOutlineEntry>& entries, std::string_view query) {
  std::vector<int> result;
  if (query.empty()) {
    result.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) result[i] = int(i);
    return result;
  }
  std::string folded(query);
  for (char& c : folded) c = Fold(c);
  std::vector<std::pair<int, int>> scored;  // (score, index)
  std::vector<int> row, previous;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int score = Score(entries[i].Name, folded, row, previous);
    if (score >= 0) scored.emplace_back(score, int(i));
  }
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  result.reserve(scored.size());
  for (const auto& [score, index] : scored) result.push_back(index);
  return result;
}

}  // namespace vel
