// The editor's per-line range states: what each line change rescans, and when it stops.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "highlight/VelEditHighlighter.h"
#include "platform/Stream.h"
#include "platform/headless/RecordingCanvas.h"

namespace vel::test {
namespace {

// A highlighter with one range: inside "/* ... */". Each line is one token; it counts lines.
class CommentHighlighter final : public TVelCustomHighlighter {
 public:
  CommentHighlighter() {
    comment_ = AddAttribute(std::make_unique<TVelHighlighterAttributes>("Comment"));
    comment_->SetStyle(fsItalic);
    AddAttribute(std::make_unique<TVelHighlighterAttributes>("Text"));
    SetAttributesOnChange([this](TVelHighlighterAttributes&) { NotifyChange(); });
  }

  TVelHighlighterAttributes* StandardAttribute(int role) const override {
    return role == saComment ? comment_ : nullptr;
  }
  bool AtLineEnd() const override { return atEnd_; }
  TRangeState CurrentRange() const override { return range_; }
  std::string_view TokenText() const override { return line_; }
  TVelHighlighterAttributes* TokenAttribute() const override { return startRange_ ? comment_ : nullptr; }
  int TokenKind() const override { return 0; }
  int TokenStart() const override { return 0; }
  void NextToken() override {
    if (!tokenDone_) {
      // The whole line as one token; the range after it follows the last opener or closer.
      for (std::size_t i = 0; i + 1 < line_.size(); ++i) {
        if (line_[i] == '/' && line_[i + 1] == '*') range_ = 1, ++i;
        else if (line_[i] == '*' && line_[i + 1] == '/') range_ = 0, ++i;
      }
      tokenDone_ = true;
      atEnd_ = line_.empty();
    } else {
      atEnd_ = true;
    }
  }
  void StartLine(std::string_view text, int lineIndex) override {
    line_ = text;
    scanned.push_back(lineIndex);
    startRange_ = range_;
    tokenDone_ = false;
    atEnd_ = false;
    NextToken();
    if (!line_.empty()) atEnd_ = false;
  }
  void RestoreRange(TRangeState value) override { range_ = value; }
  void ClearRange() override { range_ = 0; }
  // Its comments stand in for strings: blanks at the end of a line inside one are text.
  bool IsLiteralRange(TRangeState value) const override { return value == 1; }

  std::vector<int> scanned;  // line indexes given to StartLine, in order

 private:
  TVelHighlighterAttributes* comment_;
  std::string_view line_;
  TRangeState range_ = 0;
  TRangeState startRange_ = 0;
  bool tokenDone_ = false;
  bool atEnd_ = false;
};

class RangeTrackingTest : public EditorFixture {
 protected:
  void Fill(int count) {
    editor.Lines().BeginUpdate();
    editor.Lines().Clear();
    for (int i = 0; i < count; ++i) editor.Lines().Add("line " + std::to_string(i + 1));
    editor.Lines().EndUpdate();
  }
  // The start state of every line: a checkpoint's where the line has one, else worked out
  // from the one before it. Scans lines; `scanned` is left as it was.
  std::vector<std::int32_t> Ranges() {
    const std::vector<int> scanned = highlighter.scanned;
    std::vector<std::int32_t> ranges;
    for (int i = 0; i < editor.Lines().Count(); ++i) {
      const TRangeStates::TCheckpoint checkpoint = editor.RangeStates().AtOrBefore(i);
      ranges.push_back(checkpoint.line == i ? checkpoint.state
                                            : std::int32_t(editor.LineStartState(i)));
    }
    highlighter.scanned = scanned;
    return ranges;
  }
  void Attach() {
    editor.SetHighlighter(&highlighter);
    highlighter.scanned.clear();
    host.ClearRecords();
  }

  CommentHighlighter highlighter;
};

TEST_F(RangeTrackingTest, AttachingRescansEveryLineOnce) {
  Fill(5);
  EXPECT_EQ(editor.RangeStates().Count(), 0);  // never scanned yet
  editor.SetHighlighter(&highlighter);
  // The last line's end is the start of no line.
  EXPECT_EQ(highlighter.scanned, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(Ranges(), (std::vector<std::int32_t>{0, 0, 0, 0, 0}));
  // Detaching keeps the states; attaching again rescans them all.
  editor.SetHighlighter(nullptr);
  EXPECT_EQ(Ranges(), (std::vector<std::int32_t>{0, 0, 0, 0, 0}));
  highlighter.scanned.clear();
  editor.SetHighlighter(&highlighter);
  EXPECT_EQ(highlighter.scanned.size(), 4u);
}

std::vector<int> Span(int first, int last) {
  std::vector<int> lines;
  for (int i = first; i <= last; ++i) lines.push_back(i);
  return lines;
}

// An edit inside a line works out the line's state from the checkpoint above it, then scans
// its old and its new text: ending in the same state, it changes no line below. The next
// edit of that line starts from the states kept before and after it.
TEST_F(RangeTrackingTest, AnEditInsideALineScansTheLinesAboveItOnce) {
  constexpr int K = TRangeStates::kSpacing;
  Fill(100);
  Attach();
  editor.Lines().Put(9, "changed word");
  std::vector<int> expected = Span(0, 9);
  expected.push_back(9);
  EXPECT_EQ(highlighter.scanned, expected);
  const int lh = editor.LineHeight();
  // Collected during the store's update and repainted at its end: that line's text only.
  EXPECT_EQ(host.Invalidated,
            std::vector<TRect>{(TRect{editor.GutterWidth(), 9 * lh, 640, 10 * lh})});
  highlighter.scanned.clear();
  editor.Lines().Put(K + 8, "changed");
  expected = Span(K, K + 8);
  expected.push_back(K + 8);
  EXPECT_EQ(highlighter.scanned, expected);
  highlighter.scanned.clear();
  editor.Lines().EditLine(K + 8, 0, 0, "x");
  EXPECT_EQ(highlighter.scanned, (std::vector<int>{K + 8}));  // the new text alone
}

TEST_F(RangeTrackingTest, OpeningACommentRescansToTheEndAndClosingItAgain) {
  Fill(100);
  Attach();
  editor.Lines().Put(0, "/* line 1");
  EXPECT_EQ(highlighter.scanned.size(), 1u + 100u);  // the old text, then every line
  std::vector<std::int32_t> expected(100, 1);
  expected[0] = 0;
  EXPECT_EQ(Ranges(), expected);
  highlighter.scanned.clear();
  editor.Lines().Put(0, "/* */ line 1");
  EXPECT_EQ(highlighter.scanned.size(), 1u + 100u);
  EXPECT_EQ(Ranges(), std::vector<std::int32_t>(100, 0));
}

TEST_F(RangeTrackingTest, ReplacingTheLastLineScansNothing) {
  Fill(10);
  Attach();
  editor.Lines().Put(9, "/* last");
  EXPECT_TRUE(highlighter.scanned.empty());
}

TEST_F(RangeTrackingTest, DeletingAnOpenerRestoresTheLinesBelow) {
  Fill(4);
  editor.Lines().Put(0, "/* open");
  Attach();
  EXPECT_EQ(Ranges(), (std::vector<std::int32_t>{0, 1, 1, 1}));
  editor.Lines().Delete(0);
  EXPECT_EQ(Ranges(), (std::vector<std::int32_t>{0, 0, 0}));
}

TEST_F(RangeTrackingTest, InsertedLinesTakeTheStateOfTheLineAbove) {
  Fill(3);
  editor.Lines().Put(0, "/* open");
  Attach();
  editor.Lines().Insert(2, "inserted");
  // From the start (no checkpoint above) to the end (none below to agree with).
  EXPECT_EQ(highlighter.scanned, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(Ranges(), (std::vector<std::int32_t>{0, 1, 1, 1}));
  editor.Lines().InsertEmptyLines(0, 2);  // empty lines hold 0: line 0 is cleared, line 1 agrees
  EXPECT_EQ(Ranges(), (std::vector<std::int32_t>{0, 0, 0, 1, 1, 1}));
}

// Checkpoints move with their lines: a rescan after inserted lines stops at the first one
// below that agrees, and lines pasted in get checkpoints of their own.
TEST_F(RangeTrackingTest, ARescanStopsAtTheCheckpointBelowThatAgrees) {
  constexpr int K = TRangeStates::kSpacing;
  Fill(4 * K);
  editor.Lines().Put(0, "/* open");
  Attach();
  EXPECT_EQ(editor.RangeStates().Count(), 3);  // K, 2K, 3K
  editor.Lines().Insert(K + 8, "inserted");
  // State of K + 7 from K; then K + 7 and on to the checkpoint that was at 2K.
  EXPECT_EQ(highlighter.scanned, Span(K, 2 * K));
  EXPECT_EQ(editor.RangeStates().AtOrBefore(2 * K + 1).line, 2 * K + 1);
  highlighter.scanned.clear();
  editor.Lines().BeginUpdate();
  for (int i = 0; i < 3 * K; ++i) editor.Lines().Insert(K + 9, "pasted");
  editor.Lines().EndUpdate();
  const int count = editor.Lines().Count();
  EXPECT_LE(editor.RangeStates().Count(), count / K + 1);
  for (int line = 0; line < count; ++line)
    EXPECT_LE(line - std::max(editor.RangeStates().AtOrBefore(line).line, 0), 2 * K) << line;
  std::vector<std::int32_t> expected(std::size_t(count), 1);
  expected[0] = 0;
  EXPECT_EQ(Ranges(), expected);
}

TEST_F(RangeTrackingTest, LinesAddedOneByOneEndWithCorrectStates) {
  editor.SetHighlighter(&highlighter);
  editor.Lines().Add("a");
  editor.Lines().Add("/* b");
  editor.Lines().Add("c");
  editor.Lines().Add("d */");
  editor.Lines().Add("e");
  EXPECT_EQ(Ranges(), (std::vector<std::int32_t>{0, 0, 1, 1, 0}));
}

TEST_F(RangeTrackingTest, CellAndChangesFollowTheHighlighter) {
  Fill(3);
  const int plainHeight = editor.LineHeight();
  editor.SetHighlighter(&highlighter);  // its comment attribute is italic
  EXPECT_GT(editor.LineHeight(), plainHeight);
  host.ClearRecords();
  highlighter.SetEnabled(false);  // any change reaches the editor: measure again, repaint
  EXPECT_FALSE(host.Invalidated.empty());
  editor.SetHighlighter(nullptr);
  EXPECT_EQ(editor.LineHeight(), plainHeight);
}

TEST_F(RangeTrackingTest, AHighlighterThatGoesAwayIsForgotten) {
  Fill(3);
  {
    CommentHighlighter shortLived;
    editor.SetHighlighter(&shortLived);
    EXPECT_EQ(editor.Highlighter(), &shortLived);
  }
  EXPECT_EQ(editor.Highlighter(), nullptr);
  EXPECT_EQ(Ranges(), (std::vector<std::int32_t>{0, 0, 0}));
}

TEST_F(RangeTrackingTest, AutoSizeMaxLeftCharGrowsWithLongLines) {
  TVelEditorOptions options = editor.Options();
  options.Include(eoAutoSizeMaxLeftChar);
  editor.SetOptions(options);
  editor.SetMaxLeftChar(10);
  editor.Lines().Add(std::string(20, 'x'));
  EXPECT_EQ(editor.MaxLeftChar(), 21);
  editor.Lines().Put(0, std::string(21, 'x'));
  EXPECT_EQ(editor.MaxLeftChar(), 23);
}

// The trim of blanks an edit leaves at a line's end asks how the line ends: the state kept at
// the next line's start, which the edit has worked out, or for the last line a scan of it.
// After a first keystroke on the line, the next scans that line and no other.
TEST_F(RangeTrackingTest, TrimmingAsksOnlyTheEditedLine) {
  constexpr int K = TRangeStates::kSpacing;
  const struct {
    const char* name;
    int line;  // 0-based; from K + 9 on, lines start inside a comment
    const char* text;
    char key;  // typed twice, at the line's end
    const char* stored;
  } cases[] = {
      {"blanks in a literal", K + 20, "x", ' ', "x  "},
      {"blanks elsewhere", 10, "line", ' ', "line"},
      {"blanks in a literal on the last line", 3 * K - 1, "x", ' ', "x  "},
      {"backspace to blanks in a literal", K + 20, "x  yz", '\b', "x  "},
      {"backspace to blanks elsewhere", 10, "x  yz", '\b', "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(3 * K);
    editor.Lines().Put(K + 8, "/* open");
    editor.Lines().Put(c.line, c.text);
    Attach();
    SetOption(eoTrimTrailingSpaces, true);
    editor.SetCaretPos({int(std::string_view(c.text).size()) + 1, c.line + 1});
    auto press = [&] {
      if (c.key == '\b')
        editor.ProcessCommand(ecDeleteLastChar, '\0', nullptr);
      else
        editor.ProcessCommand(ecChar, c.key, nullptr);
    };
    press();
    highlighter.scanned.clear();
    press();
    EXPECT_EQ(editor.Lines().Get(c.line), c.stored);
    EXPECT_FALSE(highlighter.scanned.empty());
    EXPECT_LE(highlighter.scanned.size(), 2u);
    for (int line : highlighter.scanned) EXPECT_EQ(line, c.line);
    editor.SetHighlighter(nullptr);
  }
}

// A load appends inside one update: nothing is scanned until something needs the states.
class LazyRangesTest : public RangeTrackingTest {
 protected:
  void Load(const std::string& text) {
    TMemoryStream stream;
    stream.SetData(text);
    editor.Lines().LoadFromStream(stream);
  }
  // The states a full rescan gives, for comparison.
  std::vector<std::int32_t> FreshStates() {
    CommentHighlighter fresh;
    std::vector<std::int32_t> states;
    fresh.ClearRange();
    for (int i = 0; i < editor.Lines().Count(); ++i) {
      states.push_back(std::int32_t(fresh.CurrentRange()));
      fresh.StartLine(editor.Lines().Get(i), i);
      fresh.ScanToLineEnd();
    }
    return states;
  }
};

TEST_F(LazyRangesTest, LoadingScansNothingAndPaintingOnlyWhatItShows) {
  Attach();
  std::string text;
  for (int i = 0; i < 1000; ++i) text += i == 500 ? "/* open\n" : "line\n";
  Load(text);
  EXPECT_TRUE(highlighter.scanned.empty());
  RecordingCanvas canvas;
  editor.Paint(canvas, {0, 0, 640, 480});
  EXPECT_LE(highlighter.scanned.size(), 2u * 31);  // the states of the visible lines, then their tokens
  EXPECT_LT(editor.RangeStates().AtOrBefore(999).line, 100);  // never needed yet
  editor.EnsureRangesThrough(999);
  EXPECT_EQ(Ranges(), FreshStates());
}

// A load's lines reach the editor in one call: the longest widens the text, and the editor
// goes on from them as from lines added one by one.
TEST_F(LazyRangesTest, ALoadsLinesAtOnceAreTrackedAsLinesAddedOneByOne) {
  TVelEditorOptions options = editor.Options();
  options.Include(eoAutoSizeMaxLeftChar);
  editor.SetOptions(options);
  editor.SetMaxLeftChar(10);
  Attach();
  Fill(3);
  editor.EnsureRangesThrough(2);
  highlighter.scanned.clear();
  Load("a\n/* " + std::string(30, 'b') + "\nc */\nd\n");
  EXPECT_EQ(editor.MaxLeftChar(), 34);
  EXPECT_TRUE(highlighter.scanned.empty());
  EXPECT_FALSE(editor.RangeStates().Count() > 0);
  editor.Lines().Add("/* e");
  editor.Lines().Insert(1, "f */");
  editor.EnsureRangesThrough(editor.Lines().Count() - 1);
  EXPECT_EQ(editor.Lines().Count(), 6);
  EXPECT_EQ(Ranges(), FreshStates());
  EXPECT_EQ(Ranges(), (std::vector<std::int32_t>{0, 0, 0, 1, 0, 0}));
}

TEST_F(LazyRangesTest, EditsPastTheKnownLinesScanNothing) {
  Attach();
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line\n";
  Load(text);
  editor.EnsureRangesThrough(9);
  highlighter.scanned.clear();
  editor.Lines().Put(50, "/* open");
  editor.Lines().Insert(60, "x");
  editor.Lines().Delete(70);
  EXPECT_TRUE(highlighter.scanned.empty());
  // An edit among the known lines rescans only as far as they go.
  editor.Lines().Put(0, "/* open");
  EXPECT_EQ(highlighter.scanned.size(), 1u + 10u);  // the old text, then the known lines
  editor.EnsureRangesThrough(editor.Lines().Count() - 1);
  EXPECT_EQ(Ranges(), FreshStates());
}

// Between events the states past the screen are worked out a piece at a time; an edit above
// the part done rescans there, and the work goes on where it stood.
TEST_F(LazyRangesTest, ScanningAheadGoesOnPieceByPiece) {
  Attach();
  std::string text;
  for (int i = 0; i < 20000; ++i) text += i % 1000 == 7 ? "/* open\n" : i % 1000 == 9 ? "*/\n" : "line\n";
  Load(text);
  EXPECT_TRUE(editor.RangesPending());
  int slices = 0;
  while (!editor.ScanAhead(std::chrono::microseconds(0))) {
    ++slices;
    if (slices == 3) editor.Lines().Put(2, "/* opened above");
  }
  EXPECT_GT(slices, 3);  // a budget used up stops after a piece
  EXPECT_FALSE(editor.RangesPending());
  EXPECT_EQ(Ranges(), FreshStates());
}

TEST_F(LazyRangesTest, RandomEditsKeepTheStatesOfAFreshScan) {
  Attach();
  std::mt19937 random(20261215);
  const char* const kLines[] = {"a", "/* b", "c */", "d /* e */", ""};
  std::string text;
  for (int i = 0; i < 50; ++i) text += std::string(kLines[random() % 5]) + "\n";
  Load(text);
  for (int step = 0; step < 2000; ++step) {
    const int count = editor.Lines().Count();
    const int at = count ? int(random() % unsigned(count)) : 0;
    const char* line = kLines[random() % 5];
    switch (random() % 7) {
      case 0: if (count) editor.Lines().Put(at, line); break;
      case 1: editor.Lines().Insert(at, line); break;
      case 2: if (count) editor.Lines().Delete(at); break;
      case 3: editor.Lines().InsertEmptyLines(at, 1 + int(random() % 3)); break;
      case 4: if (count) editor.Lines().RemoveLines(at, 1 + int(random() % 3)); break;
      case 5: if (count) editor.EnsureRangesThrough(at); break;
      case 6: editor.ScanAhead(std::chrono::microseconds(0)); break;
    }
    if (step % 50 == 49 || HasFailure()) {
      editor.EnsureRangesThrough(editor.Lines().Count() - 1);
      ASSERT_EQ(Ranges(), FreshStates()) << "step " << step;
    }
  }
}

}  // namespace
}  // namespace vel::test
