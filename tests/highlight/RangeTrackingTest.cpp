// The editor's per-line range states: what each line change rescans, and when it stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorFixture.h"
#include "highlight/VelEditHighlighter.h"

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
  // AtLineEnd turns true on the NextToken call after the line's one token, or at once for an empty
  // line, which has no token to give.
  bool AtLineEnd() const override { return atEnd_; }
  TRangeState CurrentRange() const override { return range_; }
  std::string_view TokenText() const override { return line_; }
  // Judged by the state the line began in, because range_ already holds the state after the line
  // when a caller asks. A line that opens a comment therefore paints as text, and the line that
  // closes it paints as comment.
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
  // The whole line is scanned here through NextToken, so CurrentRange gives the state for the next
  // line as soon as StartLine returns. The caller chooses the starting state beforehand with
  // RestoreRange or ClearRange; otherwise the state left by the previous line carries on.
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

  std::vector<int> scanned;  // line indexes given to StartLine, in order

 private:
  TVelHighlighterAttributes* comment_;
  // A view, not a copy: the text given to StartLine must stay alive while TokenText is in use.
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
  std::vector<std::int32_t> Ranges() const {
    std::vector<std::int32_t> ranges;
    for (int i = 0; i < editor.Lines().Count(); ++i) ranges.push_back(editor.Lines().GetLineRange(i));
    return ranges;
  }
  // Attaching scans the lines by itself, so both records are emptied afterwards and a test sees
  // just the effects of its own change.
  void Attach() {
    editor.SetHighlighter(&highlighter);
    highlighter.scanned.clear();
    host.ClearRecords();
  }

  CommentHighlighter highlighter;
};

TEST_F(RangeTrackingTest, AttachingRescansEveryLineOnce) {
  Fill(5);
  EXPECT_EQ(editor.Lines().GetLineRange(0), -1);  // never scanned yet
  editor.SetHighlighter(&highlighter);
  EXPECT_EQ(highlighter.scanned, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(Ranges(), (std::vector<std::int32_t>{0, 0, 0, 0, 0}));
  // Detaching keeps the states; attaching again rescans them all.
  editor.SetHighlighter(nullptr);
  EXPECT_EQ(Ranges(), (std::vector<std::int32_t>{0, 0, 0, 0, 0}));
  highlighter.scanned.clear();
  editor.SetHighlighter(&highlighter);
  EXPECT_EQ(highlighter.scanned.size(), 5u);
}

TEST_F(RangeTrackingTest, AnEditInsideALineScansOneLine) {
  Fill(100);
  Attach();
  editor.Lines().Put(9, "changed word");
  EXPECT_EQ(highlighter.scanned, (std::vector<int>{9}));
  const int lh = editor.LineHeight();
  // Collected during the store's update and repainted at its end: that line's text only.
  EXPECT_EQ(host.Invalidated,
            std::vector<TRect>{(TRect{editor.GutterWidth(), 9 * lh, 640, 10 * lh})});
}

TEST_F(RangeTrackingTest, OpeningACommentRescansToTheEndAndClosingItAgain) {
  Fill(100);
  Attach();
  editor.Lines().Put(0, "/* line 1");
  EXPECT_EQ(highlighter.scanned.size(), 100u);
  std::vector<std::int32_t> expected(100, 1);
  expected[0] = 0;
  EXPECT_EQ(Ranges(), expected);
  highlighter.scanned.clear();
  editor.Lines().Put(0, "/* */ line 1");
  EXPECT_EQ(highlighter.scanned.size(), 100u);
  EXPECT_EQ(Ranges(), std::vector<std::int32_t>(100, 0));
}

TEST_F(RangeTrackingTest, ReplacingTheLastLineScansNothing) {
  Fill(10);
  Attach();
  // The state a line ends in is stored with the line after it. The last line has none after it, so
  // even an unclosed opener changes no state.
  editor.Lines().Put(9, "/* last");
  EXPECT_TRUE(highlighter.scanned.empty());
}

TEST_F(RangeTrackingTest, DeletingAnOpenerRestoresTheLinesBelow) {
  Fill(4);
  editor.Lines().Put(0, "/* open");
  Attach();
  EXPECT_EQ(Ranges(), (std::vector<std::int32_t>{0, 1, 1, 1}));
  // The next line moves up with a stored 1, but a first line has nothing above it and must start
  // at 0; the correction then runs down the rest.
  editor.Lines().Delete(0);
  EXPECT_EQ(Ranges(), (std::vector<std::int32_t>{0, 0, 0}));
}

TEST_F(RangeTrackingTest, InsertedLinesTakeTheStateOfTheLineAbove) {
  Fill(3);
  editor.Lines().Put(0, "/* open");
  Attach();
  editor.Lines().Insert(2, "inserted");
  EXPECT_EQ(highlighter.scanned, (std::vector<int>{1, 2}));  // stops where line 3 agrees
  EXPECT_EQ(Ranges(), (std::vector<std::int32_t>{0, 1, 1, 1}));
  editor.Lines().InsertEmptyLines(0, 2);  // empty lines hold 0: line 0 is cleared, line 1 agrees
  EXPECT_EQ(Ranges(), (std::vector<std::int32_t>{0, 0, 0, 1, 1, 1}));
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
  // Leaving the block runs the highlighter's destructor. The editor must hold null by then, not a
  // dangling pointer, while the line states stay as they were scanned.
  EXPECT_EQ(editor.Highlighter(), nullptr);
  EXPECT_EQ(Ranges(), (std::vector<std::int32_t>{0, 0, 0}));
}

TEST_F(RangeTrackingTest, AutoSizeMaxLeftCharGrowsWithLongLines) {
  TVelEditorOptions options = editor.Options();
  options.Include(eoAutoSizeMaxLeftChar);
  editor.SetOptions(options);
  editor.SetMaxLeftChar(10);
  // Adding 20 characters raises the limit from 10 to 21, one past the length, while putting 21
  // characters raises it to 23, two past the length. Both results are pinned exactly.
  editor.Lines().Add(std::string(20, 'x'));
  EXPECT_EQ(editor.MaxLeftChar(), 21);
  editor.Lines().Put(0, std::string(21, 'x'));
  EXPECT_EQ(editor.MaxLeftChar(), 23);
}

}  // namespace
}  // namespace vel::test
