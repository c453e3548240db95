// Marks along very long lines: after any series of edits, every mark's state is what a scan
// from the line's start has at that byte, the state after the line is the scan's, and the
// cells before a byte are a walk's.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "highlight/VelHighlighterSQL.h"
#include "text/CodePage.h"
#include "view/LongLines.h"

namespace vel::test {
namespace {

class LongLinesTest : public ::testing::Test {
 protected:
  LongLinesTest() {
    sql.SetSQLDialect(sqlOracle);
    fresh.SetSQLDialect(sqlOracle);
    TLongLines::minLength = 8;
    TLongLines::step = 6;
  }
  ~LongLinesTest() override {
    TLongLines::minLength = minLength;
    TLongLines::step = step;
  }

  // The state before each token of a scan from the start, by the token's first byte, and the
  // state after the line.
  struct Scan {
    std::vector<std::pair<int, TRangeState>> tokens;
    TRangeState end = 0;
  };
  Scan FullScan(const std::string& text, TRangeState start) {
    Scan scan;
    fresh.RestoreRange(start);
    fresh.StartLine(text, 0);
    TRangeState before = start;
    while (!fresh.AtLineEnd()) {
      scan.tokens.push_back({fresh.TokenStart(), before});
      before = fresh.CurrentRange();
      fresh.NextToken();
    }
    scan.end = fresh.CurrentRange();
    return scan;
  }

  // Fails when a mark is no token boundary of the full scan or has another state there.
  void ExpectMarksAgree(TLongLines& marks, const std::string& text, TRangeState start,
                        const std::string& what) {
    const Scan scan = FullScan(text, start);
    EXPECT_EQ(marks.EndState(0, text, start, sql), scan.end) << what;
    for (int byte = 0; byte <= int(text.size()); byte += 3) {
      const TLongLines::TScanMark mark = marks.ScanMarkAt(0, text, byte, start, sql);
      ASSERT_LE(mark.byte, byte) << what;
      bool found = mark.byte == 0 && mark.state == start;
      for (const auto& [at, state] : scan.tokens)
        if (at == mark.byte) found = state == mark.state;
      EXPECT_TRUE(found) << what << ": mark at " << mark.byte << " for byte " << byte;
      int cells = 0;
      WalkCells(ActiveCodePage(), text, 0, byte, 8, cells);
      const TLongLines::TCellMark cellMark = marks.CellMarkAtByte(0, text, byte, 8);
      int fromMark = cellMark.cells;
      WalkCells(ActiveCodePage(), text, cellMark.byte, byte, 8, fromMark);
      EXPECT_EQ(fromMark, cells) << what << ": cells before byte " << byte;
    }
  }

  TSQLHighlighter sql;
  TSQLHighlighter fresh;
  TCodePageScope codePage{TCodePage::SingleByte()};
  const int minLength = TLongLines::minLength;
  const int step = TLongLines::step;
};

// Pieces that change the scanner's state and the tokens around an edit.
const char* const kPieces[] = {"SELECT", " ", "x", "'", "''", "/*", "*/", "--", "q'[", "]'",
                               "q'<", ">'", "1.5e", "\t", "abc", ";", "\"", "END", "-", "*"};

TEST_F(LongLinesTest, MarksAgreeWithAScanFromTheStartAfterRandomEdits) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 random(seed);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    auto piece = [&] { return std::string(kPieces[pick(std::size(kPieces))]); };
    std::string text;
    for (int i = pick(30) + 5; i > 0; --i) text += piece();
    TLongLines marks;
    const TRangeState starts[] = {0, rangeComment, rangeString, QStringRange(']')};
    TRangeState start = starts[pick(4)];
    ExpectMarksAgree(marks, text, start, "seed " + std::to_string(seed) + " at first");
    for (int edit = 0; edit < 20 && !HasFailure(); ++edit) {
      const std::size_t offset = std::size_t(pick(int(text.size()) + 1));
      const std::size_t removed = std::min(std::size_t(pick(4)), text.size() - offset);
      std::string inserted;
      for (int i = pick(3); i > 0; --i) inserted += piece();
      text.replace(offset, removed, inserted);
      marks.LineEdited(0, offset, removed, inserted.size());
      if (pick(8) == 0) start = starts[pick(4)];
      // Sometimes only the state after the line is asked for, as typing asks.
      if (pick(2) == 0) marks.EndState(0, text, start, sql);
      ExpectMarksAgree(marks, text, start,
                       "seed " + std::to_string(seed) + ", edit " + std::to_string(edit) +
                           ": \"" + text + "\"");
    }
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace vel::test
