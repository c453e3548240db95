/*
 * Checks how the editor deletes a selection and puts text in its place in normal, line and column
 * mode, and what that does to undo records, edit marks, status reports and multi-byte characters.
 * Table-driven tests load a caret picture, run one replacement and compare the resulting picture,
 * lines or marks. The fixtures work on the editor they inherit, so options, mode and text have to
 * be set before the call under test. In a picture | is the caret, [ and ] are the selection ends
 * and ~ is a column past the end of the line. TextPoint holds column then line, both counted from
 * 1, while Lines().Get counts from 0.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CaretPicture.h"
#include "EditorFixture.h"
#include "editor/VelEditMarks.h"
#include "text/CodePage.h"

namespace vel::test {
namespace {

class ReplaceFixture : public EditorFixture {
 protected:
  // Changes one flag in a copy of the option set and writes the whole set back, so the other
  // options keep their values.
  void SetTrim(bool on) {
    TVelEditorOptions options = editor.Options();
    if (on)
      options.Include(eoTrimTrailingSpaces);
    else
      options.Exclude(eoTrimTrailingSpaces);
    editor.SetOptions(options);
  }
  // The selection mode is set first: it decides how the picture's ends are clamped.
  void Load(TVelSelectionMode mode, const std::string& picture) {
    editor.SetSelectionMode(mode);
    SetCaretPicture(editor, picture);
  }
  // Fills the lines without setting a caret or selection; the tests that use it place both
  // themselves afterwards. BeginUpdate and EndUpdate must stay paired around the refill.
  void SetStrings(const std::vector<std::string>& lines) {
    editor.Lines().BeginUpdate();
    editor.Lines().Clear();
    for (const std::string& line : lines) editor.Lines().Add(line);
    editor.Lines().EndUpdate();
  }
  // Builds its own strings, so the result is a snapshot that later edits of the editor cannot
  // change.
  std::vector<std::string> LinesOf() const {
    std::vector<std::string> out;
    for (int i = 0; i < editor.Lines().Count(); ++i) out.emplace_back(editor.Lines().Get(i));
    return out;
  }
  // Ownership moves to the editor's mark list. The returned pointer only observes the mark and is
  // good for as long as the list keeps it.
  TVelEditMark* AddMark(int line) {
    auto mark = std::make_unique<TVelEditMark>(&editor);
    mark->SetLine(line);
    return editor.Marks().Add(std::move(mark));
  }
};

// ---- Replacing: delete in the selection mode, insert in the paste mode ----

struct ReplaceCase {
  const char* name;
  TVelSelectionMode selectionMode;
  // Passed straight to the primitive, so it can differ from the mode used for the deletion:
  // ColumnInsertsRows pastes a column block while the editor itself is in smNormal.
  TVelSelectionMode pasteMode;
  bool trim;  // eoTrimTrailingSpaces
  const char* before;
  // A view and not a C string, because NulIsText carries NUL characters. Its literals need the sv
  // suffix, which keeps the full length; without it the text would end at the first NUL. Breaks
  // may be CR, LF or CRLF, also mixed.
  std::string_view text;
  std::string_view after;
};

class ReplaceTest : public ReplaceFixture, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplaceTest, Replaces) {
  const ReplaceCase& c = GetParam();
  SetTrim(c.trim);
  Load(c.selectionMode, c.before);
  // The last argument asks for no undo records; RecordingTest covers those separately.
  editor.ReplaceSelectionPrimitive(c.pasteMode, c.text, false);
  EXPECT_EQ(CaretPictureOf(editor), std::string(c.after));
  EXPECT_FALSE(editor.HasSelection());  // collapsed to the caret (clamped to the line)
}

using namespace std::string_view_literals;

// A line-mode deletion takes lines whole but leaves the caret in the column where the selection
// began: begin (3, 2) leaves column 3, shown as z~|. A column deletion orders its two columns
// first: ends (3, 1) and (2, 3) cut column 2 alone, turning abc into ac and efgh into egh, while d
// is too short to lose anything. A column insertion pads short lines, so g receives 56 at column 3
// with one space between. An empty row leaves an existing line alone but still adds one below the
// text.
const ReplaceCase kReplaceCases[] = {
    // Normal insertion.
    {"PadsShortLineBeforeText", smNormal, smNormal, true, "abc~~~~~~|", "xy", "abc      xy|"},
    {"InsertsInsideLine", smNormal, smNormal, true, "ab|cd", "XY", "abXY|cd"},
    {"SplitsAtEveryKindOfBreak", smNormal, smNormal, true, "ab|cd", "1\r\n2\n3\r4",
     "ab1\n2\n3\n4|cd"},
    {"CrCrLfIsTwoBreaks", smNormal, smNormal, true, "a|", "1\r\r\n2", "a1\n\n2|"},
    {"TrailingBreakLeavesTailOnNewLine", smNormal, smNormal, true, "ab|cd\nef", "X\r\n",
     "abX\n|cd\nef"},
    {"TrimmedSpaceAtEndChangesNothing", smNormal, smNormal, true, "abc|", " ", "abc|"},
    {"UntrimmedSpaceAtEndStays", smNormal, smNormal, false, "abc|", " ", "abc |"},
    {"TrimsEveryInsertedLine", smNormal, smNormal, true, "a|b", "x  \r\ny  ", "ax\ny  |b"},
    {"NulIsText", smNormal, smNormal, true, "a|b", "x\0y\r\n\0"sv, "ax\0y\n\0|b"sv},
    {"IntoEmptyText", smNormal, smNormal, true, "|", "x\r\ny", "x\ny|"},
    // Normal deletion.
    {"ReplacesWithinLine", smNormal, smNormal, true, "a[bc]|d", "X", "aX|d"},
    {"DeletesAcrossLines", smNormal, smNormal, true, "ab[c\nde\nf]|gh\ni", "", "ab|gh\ni"},
    {"DeletesBackwardSelection", smNormal, smNormal, true, "ab|[c\nde\nf]gh", "", "ab|gh"},
    {"JoinedLineLosesTrailingSpaces", smNormal, smNormal, true, "ab  [x\nyz]|", "", "ab~~|"},
    {"JoinedLineKeepsSpacesUntrimmed", smNormal, smNormal, false, "ab  [x\nyz]|", "", "ab  |"},
    {"ReplacesLinesByLines", smNormal, smNormal, true, "a[b\nc]|d", "1\r\n2", "a1\n2|d"},
    // Line-mode deletion.
    {"LineModeRemovesInnerLines", smLine, smNormal, true, "1\n[2\n3]|\n4", "", "1\n|4"},
    {"LineModeEmptiesLastLine", smLine, smNormal, true, "1\n[2\n3]|", "", "1\n|"},
    {"LineModeKeepsFirstColumn", smLine, smNormal, true, "1\nab[c\nx]|y\nz", "", "1\nz~|"},
    {"LineModeWholeText", smLine, smNormal, true, "[1\n2]|", "", "|"},
    // Line-mode insertion.
    {"LinesGoAboveCaretLine", smNormal, smLine, true, "a\nb\nc|d\ne", "X\r\nY\r\n",
     "a\nb\nX\nY\n|cd\ne"},
    {"LastPieceGoesInFrontOfLine", smNormal, smLine, true, "x|c", "X\r\nYZ", "X\nYZ|xc"},
    {"LinesReplaceLineSelection", smLine, smLine, true, "1\n[2]|\n3", "A\r\nB\r\n", "1\nA\nB\n|3"},
    {"LinesIntoEmptyText", smNormal, smLine, true, "|", "X\r\n", "X\n|"},
    // Column-mode deletion.
    {"ColumnDeletesRectangle", smColumn, smNormal, true, "a[bc\ndef\nghi]|j", "", "a|\nd\ngj"},
    {"ColumnLeavesShortLines", smColumn, smNormal, true, "a[bc\nd\nefg]|h", "", "a|\nd\neh"},
    {"ColumnSwapsColumns", smColumn, smNormal, true, "ab[c\nd\ne]|fgh", "", "a|c\nd\negh"},
    // Column-mode insertion.
    {"ColumnInsertsRows", smNormal, smColumn, true, "ab|cd\nef\ng", "12\r\n34\r\n56",
     "ab12cd\nef34\ng 56|"},
    {"ColumnAppendsLinesBelowText", smNormal, smColumn, true, "xy|z", "1\r\n2\r\n3",
     "xy1z\n  2\n  3|"},
    {"ColumnSkipsEmptyRows", smNormal, smColumn, true, "ab|\ncd\nef", "1\r\n\r\n3",
     "ab1\ncd\nef3|"},
    {"ColumnEmptyRowBelowTextTakesLine", smNormal, smColumn, true, "a|", "1\r\n\r\n3", "a1\n\n 3|"},
    {"ColumnReplacesColumnSelection", smColumn, smColumn, true, "a[bc\nde]|f", "XY\r\nZW",
     "aXYc\ndZW|f"},
};

// GoogleTest builds the test names from the returned strings, so a name in the table must be
// unique there and made of letters and digits only.
INSTANTIATE_TEST_SUITE_P(Cases, ReplaceTest, ::testing::ValuesIn(kReplaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Reading the selection ----

struct SelectedTextCase {
  const char* name;
  TVelSelectionMode mode;
  bool trim;
  const char* picture;
  const char* expected;
};

class SelectedTextTest : public ReplaceFixture,
                         public ::testing::WithParamInterface<SelectedTextCase> {};

TEST_P(SelectedTextTest, Reads) {
  const SelectedTextCase& c = GetParam();
  SetTrim(c.trim);
  Load(c.mode, c.picture);
  EXPECT_EQ(editor.SelectedText(), c.expected);
}

const SelectedTextCase kSelectedTextCases[] = {
    {"NoSelection", smNormal, true, "ab|c", ""},
    {"NormalOneLine", smNormal, true, "a[bc]|d", "bc"},
    {"NormalSeveralLines", smNormal, true, "a[b\ncd\ne]|f", "b\r\ncd\r\ne"},
    {"NormalToLineStart", smNormal, true, "a[b\n]|cd", "b\r\n"},
    {"LineEndsWithoutBreakAtLastLine", smLine, true, "1\n[2\n3]|", "2\r\n3"},
    {"LineEndsWithBreakInside", smLine, true, "[1\n2]|\n3", "1\r\n2\r\n"},
    {"ColumnShortRowsTrimmed", smColumn, true, "a[bcd\ne\nfghi]|j", "bcd\r\n\r\nghi"},
    {"ColumnShortRowsPadded", smColumn, false, "a[bcd\ne\nfghi]|j", "bcd\r\n   \r\nghi"},
    {"ColumnPartRowPadded", smColumn, false, "a[bcd\nxy\nfghi]|j", "bcd\r\ny  \r\nghi"},
    {"ColumnZeroWidthIsEmpty", smColumn, false, "a[b\nc]|d", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, SelectedTextTest, ::testing::ValuesIn(kSelectedTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Deleting and inserting the selected text again restores the text ----

struct RoundTripCase {
  const char* name;
  TVelSelectionMode mode;
  const char* picture;
};

class RoundTripTest : public ReplaceFixture, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTripTest, ReinsertingRestoresLines) {
  const RoundTripCase& c = GetParam();
  Load(c.mode, c.picture);
  const std::vector<std::string> original = LinesOf();
  // Has to be read before the deletion, which removes the text and collapses the selection.
  const std::string text = editor.SelectedText();
  editor.ReplaceSelectionRaw("");
  const TextPoint at = editor.CaretPos();
  // With caret and both selection ends on one point, the primitive has nothing to delete, and
  // c.mode governs the insertion alone.
  editor.PlaceCaretAndSelection(at, at, at);
  editor.ReplaceSelectionPrimitive(c.mode, text, false);
  EXPECT_EQ(LinesOf(), original);
}

// LineToLastLine depends on the missing final break. The text read is 2, CRLF, 3, and the deletion
// leaves 1 and an empty last line. Reinserting puts 2 on a line of its own and 3 in front of the
// empty line, which gives 1, 2, 3 again with no line too many.
const RoundTripCase kRoundTripCases[] = {
    {"NormalInLine", smNormal, "a[bc]|d\ne"},
    {"NormalAcrossLines", smNormal, "a[bc\nd\ne]|f"},
    {"NormalWholeLines", smNormal, "x\n[ab\ncd\n]|ef"},
    {"LineInner", smLine, "1\n[2\n3]|\n4"},
    {"LineToLastLine", smLine, "1\n[2\n3]|"},
    {"LineFirst", smLine, "[1]|\n2"},
    {"ColumnRectangle", smColumn, "a[bc\ndef\nghi]|j"},
    {"ColumnOverShortLine", smColumn, "a[bc\nd\nefg]|h"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RoundTripTest, ::testing::ValuesIn(kRoundTripCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Undo records ----

class RecordingTest : public ReplaceFixture {
 protected:
  // Records count from 0 in the order they were made, so a deletion comes before the rows that
  // replace it.
  const TVelEditUndoItem& Rec(int i) { return editor.UndoList().Record(i); }
};

TEST_F(RecordingTest, ColumnRowsAreRecordedOnlyWhenAsked) {
  SetCaretPicture(editor, "ab|cd\nef");
  editor.ReplaceSelectionPrimitive(smColumn, "12\r\n\r\n34", false);
  EXPECT_FALSE(editor.UndoList().HasRecords());

  SetCaretPicture(editor, "ab|cd\nef\ngh");
  editor.ReplaceSelectionPrimitive(smColumn, "12\r\n\r\n345", true);
  ASSERT_EQ(editor.UndoList().RecordCount(), 2);  // the empty row leaves none
  // Rows are column ranges whatever the editor's mode: a line range would undo a whole line.
  EXPECT_EQ(Rec(0),
            (TVelEditUndoItem{urPasteInsert, smColumn, {3, 1}, {5, 1}, "", Rec(0).StepNumber}));
  // The row 345 is three characters wide, so its range runs from column 3 to column 6. StepNumber
  // is copied from the record being checked, which leaves it out of the comparison.
  EXPECT_EQ(Rec(1),
            (TVelEditUndoItem{urPasteInsert, smColumn, {3, 3}, {6, 3}, "", Rec(1).StepNumber}));
}

TEST_F(RecordingTest, ReplaceSelectionRecordsDeletionAndInsertionInOneBlock) {
  editor.SetSelectionMode(smColumn);
  SetCaretPicture(editor, "a|[bc\nde]f");  // caret at the first end: begin below, end above
  const TextPoint begin = editor.SelectionBegin();
  const TextPoint end = editor.SelectionEnd();
  ASSERT_EQ(begin, (TextPoint{3, 2}));
  ASSERT_EQ(end, (TextPoint{2, 1}));

  editor.ReplaceSelection("X\r\nYZ");
  EXPECT_EQ(CaretPictureOf(editor), "aXc\ndYZ|f");
  // The rows are recorded one by one: a rectangle would not fit rows of other widths.
  ASSERT_EQ(editor.UndoList().RecordCount(), 3);
  EXPECT_EQ(Rec(0).Reason, urDeleteKeepEnd);
  // A column deletion keeps begin in StartPos even when it lies below end. The normal-mode
  // deletions in DeleteRecordTest put the earlier point first instead.
  EXPECT_EQ(Rec(0).StartPos, begin);
  EXPECT_EQ(Rec(0).EndPos, end);
  EXPECT_EQ(Rec(0).Text, "b\r\ne");
  EXPECT_EQ(Rec(0).SelectionMode, smColumn);
  // The rows carry the StepNumber of the deletion. That ties the three records into one block, so
  // the single PerformUndo below takes all of them back.
  EXPECT_EQ(Rec(1), (TVelEditUndoItem{urPasteInsert, smColumn, {2, 1}, {3, 1}, "",
                                      Rec(0).StepNumber}));
  EXPECT_EQ(Rec(2), (TVelEditUndoItem{urPasteInsert, smColumn, {2, 2}, {4, 2}, "",
                                      Rec(0).StepNumber}));
  editor.PerformUndo();
  EXPECT_EQ(TextOf(editor), "abc\ndef");
  // Any lock taken on either list during the replacement or the undo must be released by the time
  // PerformUndo returns.
  EXPECT_EQ(editor.UndoList().LockDepth(), 0);
  EXPECT_EQ(editor.RedoList().LockDepth(), 0);
}

TEST_F(RecordingTest, ReplaceSelectionWithoutSelectionRecordsOnlyInsertion) {
  SetCaretPicture(editor, "ab|c");
  editor.ReplaceSelection("12");
  EXPECT_EQ(CaretPictureOf(editor), "ab12|c");
  ASSERT_EQ(editor.UndoList().RecordCount(), 1);
  // A plain insertion is recorded as urInsert, unlike column rows, which get urPasteInsert.
  EXPECT_EQ(Rec(0), (TVelEditUndoItem{urInsert, smNormal, {3, 1}, {5, 1}, "", Rec(0).StepNumber}));
}

struct DeleteRecordCase {
  const char* name;
  const char* picture;
  // Carries the side the caret was on. Both cases select the same text and expect the same two
  // points, so the positions cannot tell them apart.
  TUndoReason reason;
  TextPoint start;
  TextPoint end;
};

class DeleteRecordTest : public ReplaceFixture,
                         public ::testing::WithParamInterface<DeleteRecordCase> {};

TEST_P(DeleteRecordTest, RecordsEarlierPointFirstAndCaretSide) {
  const DeleteRecordCase& c = GetParam();
  SetCaretPicture(editor, c.picture);
  editor.DeleteSelectionRecorded();
  EXPECT_EQ(CaretPictureOf(editor), "a|\nf");
  ASSERT_EQ(editor.UndoList().RecordCount(), 1);
  const TVelEditUndoItem& r = editor.UndoList().Record(0);
  EXPECT_EQ(r.Reason, c.reason);
  EXPECT_EQ(r.StartPos, c.start);
  EXPECT_EQ(r.EndPos, c.end);
  EXPECT_EQ(r.Text, "bc\r\nde");
}

const DeleteRecordCase kDeleteRecordCases[] = {
    {"CaretAtEnd", "a[bc\nde]|\nf", urDeleteKeepEnd, {2, 1}, {3, 2}},
    {"CaretAtStart", "a|[bc\nde]\nf", urDeleteKeepStart, {2, 1}, {3, 2}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DeleteRecordTest, ::testing::ValuesIn(kDeleteRecordCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordingTest, ReadOnlyEditorChangesAndRecordsNothing) {
  SetCaretPicture(editor, "a[bc]|d");
  editor.SetReadOnly(true);
  editor.ReplaceSelectionRaw("X");
  editor.ReplaceSelection("X");
  editor.DeleteSelectionRecorded();
  EXPECT_EQ(CaretPictureOf(editor), "a[bc]|d");
  EXPECT_FALSE(editor.UndoList().HasRecords());
  // The primitive itself leaves the read-only decision to its callers.
  editor.ReplaceSelectionPrimitive(smNormal, "X", false);
  EXPECT_EQ(CaretPictureOf(editor), "aX|d");
}

TEST_F(RecordingTest, InsertColumnBlockPutsRowsAtColumnAndRecordsThem) {
  SetLines({"a", "b", "c", "d"});
  TVelStatusChanges seen;
  editor.OnStatusChange = [&](TCustomVelEdit&, TVelStatusChanges c) { seen = c; };
  editor.InsertColumnBlock({1, 2}, {1, 4}, "--\r\n--\r\n--", true);
  EXPECT_EQ(CaretPictureOf(editor), "a\n--b\n--c\n--|d");
  EXPECT_EQ(editor.SelectionMode(), smColumn);
  EXPECT_TRUE(seen.Contains(scSelection));
  ASSERT_EQ(editor.UndoList().RecordCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Rec(i).Reason, urPasteInsert);
    EXPECT_EQ(Rec(i).SelectionMode, smColumn);
    EXPECT_EQ(Rec(i).StartPos, (TextPoint{1, 2 + i}));
    EXPECT_EQ(Rec(i).EndPos, (TextPoint{3, 2 + i}));
  }
}

TEST_F(RecordingTest, InsertColumnBlockReplacesRectangle) {
  SetLines({"abcd", "efgh"});
  // The right corner's column is exclusive: columns 2 and 3 go, leaving ad and eh, and X and Y
  // then enter at column 2. The final false suppresses the record of the deletion as well as those
  // of the rows.
  editor.InsertColumnBlock({2, 1}, {4, 2}, "X\r\nY", false);
  EXPECT_EQ(CaretPictureOf(editor), "aXd\neY|h");
  EXPECT_FALSE(editor.UndoList().HasRecords());
}

// ---- Status reports and marks ----

TEST_F(ReplaceFixture, MultiLineReplacementReportsOnce) {
  SetCaretPicture(editor, "a[b\nc]|d");
  int reports = 0;
  TVelStatusChanges seen;
  // Attached after the picture is loaded, so only the replacement is counted. As seen is
  // overwritten by a report, the one expected report has to carry the column, line and selection
  // changes together.
  editor.OnStatusChange = [&](TCustomVelEdit&, TVelStatusChanges c) {
    ++reports;
    seen = c;
  };
  editor.ReplaceSelectionRaw("1\r\n2\r\n3");
  EXPECT_EQ(CaretPictureOf(editor), "a1\n2\n3|d");
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(seen.Contains(scCaretColumn));
  EXPECT_TRUE(seen.Contains(scCaretLine));
  EXPECT_TRUE(seen.Contains(scSelection));
}

TEST_F(ReplaceFixture, SetLineTrimmedFollowsOption) {
  SetLines({"a", "b"});
  // Only spaces are trimmed. The tab stops it, so the space in front of the tab stays too.
  // Trimming is already on here without a call to SetTrim.
  editor.SetLineTrimmed(1, "x \t  ");
  EXPECT_EQ(editor.Lines().Get(1), "x \t");
  SetTrim(false);
  editor.SetLineTrimmed(0, "y  ");
  EXPECT_EQ(editor.Lines().Get(0), "y  ");
}

// An edited line loses the spaces the edit leaves at its end, never those that already
// ended it or that stand before text that stayed.
TEST_F(ReplaceFixture, EditedLinesLoseOnlyTheSpacesTheEditLeftAtTheEnd) {
  struct Case {
    const char* head;
    const char* middle;
    const char* tail;
    // Says that the head reached the end of the line before the edit, so its own trailing spaces
    // must survive. Trimming then stops where the head ends: "abc  " with "x " becomes "abc  x".
    // When false and the tail is empty, trimming runs on into the head, and "ab  " becomes "ab". A
    // tail that is not empty prevents trimming altogether.
    bool headEndedLine;
    const char* stored;
  };
  const Case cases[] = {
      {"abc", " ", "", true, "abc"},        // a space typed at the end
      {"abc  ", "x ", "", true, "abc  x"},  // the new text's spaces only
      {"ab  ", "", "", false, "ab"},        // the rest of the line deleted
      {"ab  ", "", "", true, "ab  "},       // nothing after them was taken
      {"ab ", "", "  ", false, "ab   "},    // spaces before a tail stay
      {"x", "", "b  ", false, "xb  "},      // an edit elsewhere keeps the line's end
      {"", "  ", "", false, ""},
  };
  SetLines({"old"});
  for (const Case& c : cases) {
    editor.StoreEditedLine(0, c.head, c.middle, c.tail, c.headEndedLine);
    // The cases have no names, so a failure prints the three pieces to show which one it was.
    EXPECT_EQ(editor.Lines().Get(0), c.stored) << c.head << "|" << c.middle << "|" << c.tail;
  }
  SetTrim(false);
  editor.StoreEditedLine(0, "a ", " ", "", false);
  EXPECT_EQ(editor.Lines().Get(0), "a  ");
}

struct MarkCase {
  const char* name;
  TVelSelectionMode selectionMode;
  TVelSelectionMode pasteMode;
  const char* picture;
  const char* text;
  // Paired with after by position: the mark that starts on before[i] must end on after[i].
  std::vector<int> before;  // mark lines
  std::vector<int> after;
};

class MarkFollowTest : public ReplaceFixture, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(MarkFollowTest, MarksFollowLines) {
  const MarkCase& c = GetParam();
  Load(c.selectionMode, c.picture);
  // Keeps the marks in input order. The pointers are read again after the replacement, so marks on
  // deleted lines have to be moved and not freed.
  std::vector<TVelEditMark*> marks;
  for (int line : c.before) marks.push_back(AddMark(line));
  editor.ReplaceSelectionPrimitive(c.pasteMode, c.text, false);
  std::vector<int> lines;
  for (TVelEditMark* mark : marks) lines.push_back(mark->Line());
  EXPECT_EQ(lines, c.after);
}

const MarkCase kMarkCases[] = {
    // Deleting (3, 2) .. (2, 4) removes lines 3 and 4.
    {"NormalDeletion",
     smNormal,
     smNormal,
     "1\nab[c\nd\ne]|f\ng",
     "",
     {1, 2, 3, 4, 5},
     {1, 2, 2, 2, 3}},
    {"NormalInsertion", smNormal, smNormal, "1\na|b\nc", "x\r\ny\r\nz", {1, 2, 3}, {1, 4, 5}},
    {"OneLineInsertionMovesNothing", smNormal, smNormal, "1\na|b\nc", "xyz", {1, 2, 3}, {1, 2, 3}},
    {"LineDeletion", smLine, smNormal, "1\n[2\n3]|\n4\n5", "", {1, 2, 3, 4, 5}, {1, 2, 2, 2, 3}},
    {"LineInsertion", smNormal, smLine, "1\n|2\n3", "x\r\ny\r\n", {1, 2, 3}, {1, 4, 5}},
    {"ColumnInsertionMovesNothing", smNormal, smColumn, "1|\n2", "x\r\ny\r\nz", {1, 2}, {1, 2}},
};

INSTANTIATE_TEST_SUITE_P(Cases, MarkFollowTest, ::testing::ValuesIn(kMarkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Multi-byte characters are never split ----

class MultiByteTest : public ReplaceFixture {
 protected:
  // As a member it lasts for the whole test: it is built after the base fixture and destroyed
  // before it.
  TCodePageScope utf8{TCodePage::Utf8()};
  const std::string e = "\xC3\xA9";  // one character of two bytes
};

TEST_F(MultiByteTest, InsertionInsideCharacterGoesAfterIt) {
  SetStrings({"a" + e + "d"});
  editor.PlaceCaretAndSelection({3, 1}, {3, 1}, {3, 1});  // on the second byte
  // Columns count bytes: a is 1, the two-byte character is 2 and 3, d is 4. Inserting at 3 would
  // split the character, so x enters at 4 and the caret ends at 5.
  editor.ReplaceSelectionRaw("x");
  EXPECT_EQ(editor.Lines().Get(0), "a" + e + "xd");
  EXPECT_EQ(editor.CaretPos(), (TextPoint{5, 1}));
}

TEST_F(MultiByteTest, ColumnDeletionAndReadingSkipTrailBytes) {
  SetStrings({"abcd", "a" + e + "d", "abcd"});
  editor.SetSelectionMode(smColumn);
  editor.PlaceCaretAndSelection({4, 3}, {3, 1}, {4, 3});
  EXPECT_EQ(editor.SelectedText(), "c\r\n\r\nc");
  editor.ReplaceSelectionRaw("");
  EXPECT_EQ(editor.Lines().Get(0), "abd");
  EXPECT_EQ(editor.Lines().Get(1), "a" + e + "d");
  EXPECT_EQ(editor.Lines().Get(2), "abd");
}

TEST_F(MultiByteTest, ColumnInsertionSkipsTrailByte) {
  SetStrings({"abcd", "a" + e + "d"});
  editor.PlaceCaretAndSelection({3, 1}, {3, 1}, {3, 1});
  editor.ReplaceSelectionPrimitive(smColumn, "x\r\ny", true);
  EXPECT_EQ(editor.Lines().Get(0), "abxcd");
  EXPECT_EQ(editor.Lines().Get(1), "a" + e + "yd");
  // The row record names where the row really went.
  ASSERT_EQ(editor.UndoList().RecordCount(), 2);
  // A record from column 3 to 4 would cover the character's second byte and miss the inserted y.
  EXPECT_EQ(editor.UndoList().Record(1).StartPos, (TextPoint{4, 2}));
  EXPECT_EQ(editor.UndoList().Record(1).EndPos, (TextPoint{5, 2}));
}

}  // namespace
}  // namespace vel::test
