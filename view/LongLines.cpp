/*
 * Keeps, for the few lines asked about last, two independent lists of marks sorted by byte and
 * filled only as far as a query needs. A query finds or makes the line's entry, extends one list
 * by walking cells or scanning tokens from its last good mark, then picks a mark by binary search.
 * The text is passed in anew and not kept, so edits, replacements and line moves must be reported
 * before the next query, or marks would describe other text.
 */
#include "view/LongLines.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "text/CodePage.h"

namespace vel {
namespace {

// Where the run of bytes from `i` that take one cell each ends (before `stop`): the next tab,
// or in UTF-8 the next byte of a multi-byte character. Eight bytes are looked at a time.
int PlainRunEnd(std::string_view s, int i, int stop, bool utf8) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  while (i + 8 <= stop) {
    std::uint64_t word;
    std::memcpy(&word, s.data() + i, sizeof word);
    const std::uint64_t tabs = word ^ (kOnes * '\t');
    // The XOR turns a tab byte into zero, and only a zero byte makes this test non-zero: 0x00 - 1
    // sets the high bit, while 'A' (0x41 ^ 0x09 = 0x48) leaves it clear. It tells only that a tab
    // is among the eight; the byte loop below finds where.
    const bool hasTab = ((tabs - kOnes) & ~tabs & kHighBits) != 0;
    if (hasTab || (utf8 && (word & kHighBits) != 0)) break;
    i += 8;
  }
  while (i < stop && s[i] != '\t' && !(utf8 && static_cast<unsigned char>(s[i]) >= 0x80)) ++i;
  return i;
}

}  // namespace

// `cells` must come in as the count from the line's start to `i`, since tab stops depend on it:
// with width 4, a tab at cell 6 adds 2 and one at cell 8 adds 4. `tabWidth` must not be 0. A
// character that straddles `stop` is walked whole, so the result may lie past it.
int WalkCells(const TCodePage& cp, std::string_view s, int i, int stop, int tabWidth,
              int& cells) {
  const bool utf8 = cp.GetKind() == TCodePage::Kind::Utf8;
  stop = std::min(stop, int(s.size()));
  while (i < stop) {
    const int runEnd = PlainRunEnd(s, i, stop, utf8);
    cells += runEnd - i;
    i = runEnd;
    if (i >= stop) break;
    const unsigned char b = static_cast<unsigned char>(s[std::size_t(i)]);
    if (b == '\t') {
      cells += tabWidth - cells % tabWidth;
      ++i;
    } else {
      // A multi-byte character of UTF-8: one or two cells.
      cells += cp.CharCells(s, std::size_t(i));
      i += cp.CharLength(s, std::size_t(i));
    }
  }
  return i;
}

// Finds the line's entry or makes an empty one, dropping the least recently used when all places
// are taken. Adding or erasing moves entries, so a returned reference holds only until the next
// call.
TLongLines::TEntry& TLongLines::EntryOf(int line) {
  ++clock_;
  for (TEntry& entry : entries_)
    if (entry.line == line) {
      entry.used = clock_;
      return entry;
    }
  if (entries_.size() >= kMaxEntries) {
    auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                   [](const TEntry& a, const TEntry& b) { return a.used < b.used; });
    entries_.erase(oldest);
  }
  TEntry& entry = entries_.emplace_back();
  entry.line = line;
  entry.used = clock_;
  return entry;
}

void TLongLines::ExtendCells(TEntry& entry, std::string_view text, int byte, int cells) {
  const TCodePage& cp = ActiveCodePage();
  while (!entry.cellsComplete) {
    const TCellMark last = entry.cells.back();
    // Callers switch off one of the two limits: INT_MIN cells are always reached, and so is byte
    // -1. With `byte` 5000 and marks 4096 apart, the mark at 4096 is enough, as the next would lie
    // at 8192 or later.
    if (last.byte + step > byte && last.cells >= cells) return;
    int c = last.cells;
    const int next = WalkCells(cp, text, last.byte, last.byte + step, entry.tabWidth, c);
    if (next >= int(text.size())) {
      entry.cellsComplete = true;
      return;
    }
    entry.cells.push_back({next, c});
  }
}

TLongLines::TEntry& TLongLines::CellEntryOf(int line, int tabWidth) {
  TEntry& entry = EntryOf(line);
  // Every count after a tab depends on the width, so another width starts again from the line's
  // start; the scan marks are unaffected.
  if (entry.cells.empty() || entry.tabWidth != tabWidth) {
    entry.cells.assign(1, TCellMark{});
    entry.cellsComplete = false;
    entry.tabWidth = tabWidth;
  }
  return entry;
}

TLongLines::TCellMark TLongLines::CellMarkAtByte(int line, std::string_view text, int byte,
                                                 int tabWidth) {
  TEntry& entry = CellEntryOf(line, tabWidth);
  ExtendCells(entry, text, byte, INT_MIN);
  // `byte` must not be negative: the mark at 0 is then never past it, and there is always a mark
  // before `after`.
  auto after = std::upper_bound(entry.cells.begin(), entry.cells.end(), byte,
                                [](int b, const TCellMark& m) { return b < m.byte; });
  return *std::prev(after);
}

// The comparison is strict: with marks at 0, 4096 and 8192 cells, asking for 8192 gives the one at
// 4096.
TLongLines::TCellMark TLongLines::CellMarkBeforeCells(int line, std::string_view text, int cells,
                                                      int tabWidth) {
  TEntry& entry = CellEntryOf(line, tabWidth);
  ExtendCells(entry, text, -1, cells);
  auto atOrPast = std::lower_bound(entry.cells.begin(), entry.cells.end(), cells,
                                   [](const TCellMark& m, int c) { return m.cells < c; });
  return atOrPast == entry.cells.begin() ? entry.cells.front() : *std::prev(atOrPast);
}

// Needs at least one verified mark, which ScanMarkAt provides. The highlighter is left wherever
// the scan stopped, so a caller must set its state again before using it.
void TLongLines::Verify(TEntry& entry, std::string_view text, int byte,
                        TVelCustomHighlighter& highlighter) {
  std::vector<TScanMark>& scans = entry.scans;
  if (entry.complete) return;
  if (entry.verified > 0 && scans[entry.verified - 1].byte > byte) return;
  const TScanMark from = scans[entry.verified - 1];
  highlighter.RestoreRange(from.state);
  if (!highlighter.StartLineAt(text, entry.line, std::size_t(from.byte))) {
    // A scanner that cannot start inside a line: every scan starts at the line's start.
    highlighter.RestoreRange(entry.startState);
    highlighter.StartLine(text, entry.line);
    highlighter.ScanToLineEnd();
    scans.resize(1);
    entry.verified = 1;
    entry.endState = highlighter.CurrentRange();
    entry.endKnown = entry.complete = true;
    return;
  }
  std::size_t candidate = entry.verified;  // the next mark of before an edit
  std::vector<TScanMark> fresh;
  TRangeState before = from.state;
  int target = from.byte + step;
  // Marks below `keepFrom` go and the fresh ones take their place, which keeps the list sorted by
  // byte for the binary search.
  auto settle = [&](std::size_t keepFrom) {
    // The marks found replace the ones of before an edit that the scan passed.
    scans.erase(scans.begin() + std::ptrdiff_t(entry.verified),
                scans.begin() + std::ptrdiff_t(keepFrom));
    scans.insert(scans.begin() + std::ptrdiff_t(entry.verified), fresh.begin(), fresh.end());
    entry.verified += fresh.size();
  };
  while (!highlighter.AtLineEnd()) {
    const int start = highlighter.TokenStart();
    while (candidate < scans.size() && scans[candidate].byte < start) ++candidate;
    if (candidate < scans.size() && scans[candidate].byte == start &&
        scans[candidate].state == before && entry.endKnown) {
      // The same state at the same place as before the edit: the rest scans as it did.
      settle(candidate);
      entry.verified = scans.size();
      entry.complete = true;
      return;
    }
    if (start > byte) {
      settle(candidate);
      return;
    }
    // Marks fall on token starts only: with a step of 4096 and tokens at 4090 and 4100, the mark
    // goes to 4100 and the next target is 8196. A longer token gets none inside it.
    if (start >= target) {
      fresh.push_back({start, before});
      target = start + step;
    }
    // Read before moving on: the state after this token is the one before the next, which is what
    // a mark there must hold.
    before = highlighter.CurrentRange();
    highlighter.NextToken();
  }
  settle(scans.size());
  entry.verified = scans.size();
  entry.endState = highlighter.CurrentRange();
  entry.endKnown = entry.complete = true;
}

TLongLines::TScanMark TLongLines::ScanMarkAt(int line, std::string_view text, int byte,
                                             TRangeState startState,
                                             TVelCustomHighlighter& highlighter) {
  TEntry& entry = EntryOf(line);
  // A line that now starts in another state, say inside a comment, may scan differently
  // throughout, so none of its scan marks are kept.
  if (entry.scans.empty() || entry.startState != startState) {
    entry.scans.assign(1, TScanMark{0, startState});
    entry.verified = 1;
    entry.startState = startState;
    entry.endKnown = entry.complete = false;
  }
  Verify(entry, text, byte, highlighter);
  // Only the verified part is searched; marks behind it still wait to be checked against the
  // edited text.
  auto after = std::upper_bound(entry.scans.begin(),
                                entry.scans.begin() + std::ptrdiff_t(entry.verified), byte,
                                [](int b, const TScanMark& m) { return b < m.byte; });
  return *std::prev(after);
}

TRangeState TLongLines::EndState(int line, std::string_view text, TRangeState startState,
                                 TVelCustomHighlighter& highlighter) {
  // No token starts past INT_MAX, so this scan ends only with the entry complete and `endState`
  // set. The second lookup finds the entry that was just used.
  ScanMarkAt(line, text, INT_MAX, startState, highlighter);
  return EntryOf(line).endState;
}

void TLongLines::LineEdited(int line, std::size_t offset, std::size_t removed,
                            std::size_t inserted) {
  for (TEntry& entry : entries_) {
    if (entry.line != line) continue;
    const long long at = (long long)offset;
    const long long end = at + (long long)removed;
    const long long delta = (long long)inserted - (long long)removed;
    // Cells before the change stay.
    while (entry.cells.size() > 1 && entry.cells.back().byte > at) entry.cells.pop_back();
    entry.cellsComplete = false;
    // Scan marks well before the change stay; those after it may agree again.
    std::vector<TScanMark>& scans = entry.scans;
    if (scans.empty()) return;
    // The line's start always stays, as its state does not come from this text. For an edit at
    // 110, a mark at 90 stays verified, while one at 100 is within the lookahead and is not.
    std::size_t keep = 1;
    while (keep < entry.verified && scans[keep].byte + kLookahead <= at) ++keep;
    std::size_t write = keep;
    // Offsets are those of before the edit: with 3 bytes at 5000 replaced by 10, a mark at 8200
    // moves to 8207. Without a known end state the old marks could not be matched later, so they
    // are dropped.
    for (std::size_t i = keep; i < scans.size(); ++i) {
      // A mark right after the change may have looked back at a changed byte.
      if (scans[i].byte <= end || !entry.endKnown) continue;
      scans[write] = {int(scans[i].byte + delta), scans[i].state};
      ++write;
    }
    scans.resize(write);
    entry.verified = keep;
    entry.complete = false;
    return;
  }
}

void TLongLines::LineReplaced(int line) {
  std::erase_if(entries_, [line](const TEntry& entry) { return entry.line == line; });
}

void TLongLines::LinesMoved(int line, int added, int removed) {
  std::erase_if(entries_, [&](const TEntry& entry) {
    return entry.line >= line && entry.line < line + removed;
  });
  for (TEntry& entry : entries_)
    if (entry.line >= line + removed) entry.line += added - removed;
}

}  // namespace vel
