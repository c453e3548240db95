#include <gtest/gtest.h>

#include <functional>

#include <memory>
#include <string>
#include <vector>

#include "CaretPicture.h"
#include "EditorFixture.h"
#include "text/CodePage.h"
#include "editor/VelEditMarks.h"

namespace vel::test {
namespace {

class UndoFixture : public EditorFixture {
 protected:
  UndoFixture() {
    editor.OnChange = [this](TCustomVelEdit&) { ++changes; };
  }
  void Load(TVelSelectionMode mode, const std::string& picture) {
    editor.SetSelectionMode(mode);
    SetCaretPicture(editor, picture);
  }
  std::string Text() const {
    std::string out;
    for (int i = 0; i < editor.Lines().Count(); ++i) {
      if (i > 0) out += '\n';
      out += editor.Lines().Get(i);
    }
    return out;
  }
  // Inserts one character at the caret and records it the way typing does.
  void Type(char ch) {
    const TextPoint c = editor.CaretPos();
    std::string s(editor.Lines().Get(c.Line - 1));
    s.insert(std::size_t(c.Char - 1), 1, ch);
    editor.Lines().Put(c.Line - 1, s);
    editor.SetCaretPos({c.Char + 1, c.Line});
    editor.UndoList().RecordChange(urInsert, c, editor.CaretPos(), {}, smNormal);
  }
  void TypeWord(const std::string& word) {
    for (char ch : word) Type(ch);
  }
  int UndosToEmpty() {
    int n = 0;
    while (editor.UndoList().HasRecords() && n < 100) {
      editor.PerformUndo();
      ++n;
    }
    return n;
  }

  int changes = 0;
};

// ---- Replacement and deletion: bytes, caret and selection come back ----

struct RoundTripCase {
  const char* name;
  TVelSelectionMode mode;
  const char* before;  // the text with its selection, as the edit found it
  const char* edited;  // the bytes after the edit
};

class ReplaceRoundTrip : public UndoFixture, public ::testing::WithParamInterface<RoundTripCase> {
};

TEST_P(ReplaceRoundTrip, OneUndoAndOneRedoEvenWithoutGrouping) {
  const RoundTripCase& c = GetParam();
  SetOption(eoGroupUndo, false);
  Load(c.mode, c.before);
  editor.ReplaceSelection("X\r\nY");
  ASSERT_EQ(Text(), c.edited);
  const std::int32_t step = editor.UndoList().Record(0).StepNumber;

  editor.PerformUndo();
  EXPECT_EQ(CaretPictureOf(editor), c.before);
  EXPECT_FALSE(editor.UndoList().HasRecords());
  EXPECT_EQ(editor.SelectionMode(), c.mode);

  editor.PerformRedo();
  EXPECT_EQ(Text(), c.edited);
  EXPECT_FALSE(editor.RedoList().HasRecords());
  ASSERT_TRUE(editor.UndoList().HasRecords());
  for (int i = 0; i < editor.UndoList().RecordCount(); ++i) {
    const TVelEditUndoItem& record = editor.UndoList().Record(i);
    if (record.Reason != urGroupBreak) {
      EXPECT_EQ(record.StepNumber, step);
    }
  }

  editor.PerformUndo();
  EXPECT_EQ(CaretPictureOf(editor), c.before);
}

const RoundTripCase kReplaceCases[] = {
    {"NormalCaretAtEnd", smNormal, "ab[cd]|ef", "abX\nYef"},
    {"NormalAcrossLines", smNormal, "a[b\ncd]|e", "aX\nYe"},
    {"NoSelection", smNormal, "ab|cd", "abX\nYcd"},
};

INSTANTIATE_TEST_SUITE_P(UndoRedo, ReplaceRoundTrip, ::testing::ValuesIn(kReplaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UndoFixture, UndoingAReplacementInLineModeKeepsTheFollowingLine) {
  Load(smLine, "[ab]|\ncd");
  editor.ReplaceSelection("X\r\nY");
  const std::string edited = Text();
  editor.PerformUndo();
  EXPECT_EQ(Text(), "ab\ncd");
  editor.PerformRedo();
  EXPECT_EQ(Text(), edited);
}

class DeleteRoundTrip : public UndoFixture, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(DeleteRoundTrip, RestoresSelectionWithCaretOnItsSide) {
  const RoundTripCase& c = GetParam();
  Load(c.mode, c.before);
  editor.DeleteSelectionRecorded();
  ASSERT_EQ(Text(), c.edited);
  editor.PerformUndo();
  EXPECT_EQ(CaretPictureOf(editor), c.before);
  editor.PerformRedo();
  EXPECT_EQ(Text(), c.edited);
  EXPECT_FALSE(editor.HasSelection());
}

const RoundTripCase kDeleteCases[] = {
    {"LeftToRight", smNormal, "a[bc]|d", "ad"},
    {"RightToLeft", smNormal, "a[|bc]d", "ad"},
    {"RightToLeftAcrossLines", smNormal, "a[|b\nc\nd]e", "ae"},
    {"ColumnBlock", smColumn, "a[bc\ndef\ngh]|ij", "ac\ndf\ngij"},
    {"ColumnRightToLeft", smColumn, "a[|bc\ndef\nghij]", "a\nd\ng"},
};

INSTANTIATE_TEST_SUITE_P(UndoRedo, DeleteRoundTrip, ::testing::ValuesIn(kDeleteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The whole text replaced, as a reload from disk does ----

struct ReplaceAllCase {
  const char* name;
  TVelSelectionMode mode;
  const char* before;    // the text with the caret and selection the reload found
  const char* bytes;     // the file's bytes
  const char* replaced;  // the new text with its caret
  const char* undone;    // the old text, the caret where it was and nothing selected
};

class ReplaceAllRoundTrip : public UndoFixture,
                            public ::testing::WithParamInterface<ReplaceAllCase> {};

// Undo gives the old text back without selecting it all, or the next key would replace it.
TEST_P(ReplaceAllRoundTrip, UndoAndRedoPutTheCaretWhereItWas) {
  const ReplaceAllCase& c = GetParam();
  Load(c.mode, c.before);
  const std::string old = editor.Lines().SavedText();
  editor.ReplaceAllText(c.bytes);
  EXPECT_EQ(CaretPictureOf(editor), c.replaced);
  const std::string replaced = editor.Lines().SavedText();  // with the file's breaks
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    editor.PerformUndo();
    EXPECT_EQ(CaretPictureOf(editor), c.undone);
    EXPECT_EQ(editor.Lines().SavedText(), old);
    EXPECT_FALSE(editor.UndoAvailable());
    editor.PerformRedo();
    EXPECT_EQ(CaretPictureOf(editor), c.replaced);
    EXPECT_EQ(editor.Lines().SavedText(), replaced);
    EXPECT_EQ(editor.SelectionMode(), c.mode);
  }
}

const ReplaceAllCase kReplaceAllCases[] = {
    {"CaretKeepsLineAndColumn", smNormal, "ab\ncd|e\nf", "1\n234\n5\n6\n", "1\n23|4\n5\n6",
     "ab\ncd|e\nf"},
    {"ShorterLineAndText", smNormal, "a\nb\nc\nd|dd", "one\r\nt\r\n", "one\nt|",
     "a\nb\nc\nd|dd"},
    {"SelectionIsNotKept", smNormal, "a[bc]|d\ne", "x\ny", "x|\ny", "abc|d\ne"},
    {"ColumnMode", smColumn, "abc\nd|ef", "1\n2\n3", "1\n2|\n3", "abc\nd|ef"},
    {"FromEmpty", smNormal, "|", "a\nb\n", "|a\nb", "|"},
};

INSTANTIATE_TEST_SUITE_P(UndoRedo, ReplaceAllRoundTrip, ::testing::ValuesIn(kReplaceAllCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Grouping ----

// A deletion can join stray bytes into one character (a lone UTF-8 lead byte and the
// continuation bytes after the deleted text); undo still puts the text back between them.
TEST_F(UndoFixture, UndoPutsTextBackBetweenBytesTheDeletionJoined) {
  TCodePageScope utf8{TCodePage::Utf8()};
  SetLines({"\xE6x\x97\xA5"});
  editor.SetCaretPos({2, 1});
  editor.ProcessCommand(ecDeleteChar, '\0', nullptr);
  ASSERT_EQ(editor.Lines()[0], "\xE6\x97\xA5");  // one character now
  editor.ProcessCommand(ecUndo, '\0', nullptr);
  EXPECT_EQ(editor.Lines()[0], "\xE6x\x97\xA5");
  editor.ProcessCommand(ecRedo, '\0', nullptr);
  EXPECT_EQ(editor.Lines()[0], "\xE6\x97\xA5");
}

// Text typed over such a selection goes where the selection began, between the bytes.
TEST_F(UndoFixture, TextTypedOverASelectionGoesWhereItBeganBetweenJoinedBytes) {
  TCodePageScope utf8{TCodePage::Utf8()};
  for (const TVelEditorCommand command : {ecChar, ecImeStr}) {
    SCOPED_TRACE(int(command));
    SetLines({"\xCAXY\xBA"});
    editor.PlaceCaretAndSelection({4, 1}, {2, 1}, {4, 1});
    char q[] = "Q";
    editor.ProcessCommand(command, 'Q', command == ecImeStr ? q : nullptr);
    EXPECT_EQ(editor.Lines()[0], "\xCAQ\xBA");
    editor.PerformUndo();
    EXPECT_EQ(editor.Lines()[0], "\xCAXY\xBA");
    editor.PerformRedo();
    EXPECT_EQ(editor.Lines()[0], "\xCAQ\xBA");
  }
}

// The same in column mode: each row's bytes go back exactly where they were taken from,
// and a character typed over the block that joins a stray byte comes out whole.
TEST_F(UndoFixture, ColumnUndoPutsRowsBackBetweenBytesTheEditJoined) {
  TCodePageScope utf8{TCodePage::Utf8()};
  SetOption(eoTrimTrailingSpaces, false);
  for (const bool typed : {false, true}) {
    SCOPED_TRACE(typed);
    SetLines({"b\xD2Q\x8B", "b\xD2Rs\x8B", "b"});
    editor.SetSelectionMode(smColumn);
    editor.PlaceCaretAndSelection({4, 2}, {3, 1}, {4, 2});
    if (typed)
      editor.ProcessCommand(ecChar, '\x8B', nullptr);
    else
      editor.ProcessCommand(ecDeleteChar, '\0', nullptr);
    ASSERT_EQ(editor.Lines()[0], typed ? "b\xD2\x8B\x8B" : "b\xD2\x8B");
    ASSERT_EQ(editor.Lines()[1], "b\xD2s\x8B");
    while (editor.UndoAvailable()) editor.PerformUndo();
    EXPECT_EQ(Text(), "b\xD2Q\x8B\nb\xD2Rs\x8B\nb");
    while (editor.RedoAvailable()) editor.PerformRedo();
    EXPECT_EQ(editor.Lines()[0], typed ? "b\xD2\x8B\x8B" : "b\xD2\x8B");
    EXPECT_EQ(editor.Lines()[1], "b\xD2s\x8B");
    editor.SetSelectionMode(smNormal);
  }
}

TEST_F(UndoFixture, TypedRunIsOneStepOnlyWithGroupUndo) {
  for (bool group : {true, false}) {
    SCOPED_TRACE(group);
    SetOption(eoGroupUndo, group);
    SetLines({"x"});
    editor.SetCaretPos({2, 1});
    TypeWord("abc");
    EXPECT_EQ(UndosToEmpty(), group ? 1 : 3);
    EXPECT_EQ(Text(), "x");
    EXPECT_EQ(editor.CaretPos(), (TextPoint{2, 1}));
    editor.PerformRedo();
    EXPECT_EQ(Text(), group ? "xabc" : "xa");
  }
}

TEST_F(UndoFixture, CaretMovementSplitsTypedRuns) {
  SetLines({""});
  TypeWord("ab");
  editor.MoveCaretWithSelection(editor.CaretPos(), {1, 1}, false);
  TypeWord("cd");
  ASSERT_EQ(Text(), "cdab");
  editor.PerformUndo();
  EXPECT_EQ(Text(), "ab");
  EXPECT_EQ(editor.UndoList().LastReason(), urInsert);  // the break went over to redo
  EXPECT_EQ(editor.RedoList().LastReason(), urGroupBreak);
  editor.PerformUndo();
  EXPECT_EQ(Text(), "");
  editor.PerformRedo();
  EXPECT_EQ(Text(), "ab");
  editor.PerformRedo();
  EXPECT_EQ(Text(), "cdab");
  EXPECT_FALSE(editor.RedoList().HasRecords());
}

// ---- Records of typing, made directly ----

TEST_F(UndoFixture, BackspaceDeletionLeavesCaretAfterRestoredText) {
  SetLines({"abcd"});
  editor.Lines().Put(0, "abd");
  editor.SetCaretPos({3, 1});
  editor.UndoList().RecordChange(urDeleteBeforeCaret, {3, 1}, {4, 1}, "c", smNormal);
  editor.PerformUndo();
  EXPECT_EQ(CaretPictureOf(editor), "abc|d");
  editor.PerformRedo();
  EXPECT_EQ(CaretPictureOf(editor), "ab|d");
}

TEST_F(UndoFixture, DeleteKeyOfLastLineBreakAddsLineBack) {
  // "ab" + break + "" joined by Delete at the end of line 1: the line store lost line 2.
  SetLines({"ab"});
  editor.SetCaretPos({3, 1});
  editor.UndoList().RecordChange(urDeleteAfterCaret, {3, 1}, {1, 2}, "\r\nc", smNormal);
  editor.PerformUndo();
  EXPECT_EQ(CaretPictureOf(editor), "ab|\nc");
}

TEST_F(UndoFixture, LineBreakUndoJoinsLinesAndMovesMarks) {
  SetLines({"abcd", "z"});
  auto mark = std::make_unique<TVelEditMark>(&editor);
  mark->SetLine(2);
  TVelEditMark* m = editor.Marks().Add(std::move(mark));
  // The break typed at column 3: "ab" stays, "cd" goes to a new line 2.
  editor.Lines().Put(0, "ab");
  editor.Lines().Insert(1, "cd");
  m->SetLine(2);
  editor.SetCaretPos({1, 2});
  editor.UndoList().RecordChange(urLineBreak, {3, 1}, {3, 1}, "cd", smNormal);
  editor.PerformUndo();
  EXPECT_EQ(CaretPictureOf(editor), "ab|cd\nz");
  EXPECT_EQ(m->Line(), 1);
  ASSERT_EQ(editor.RedoList().RecordCount(), 2);  // the break and the end of its step
  EXPECT_EQ(editor.RedoList().Record(0).Reason, urLineBreak);
}

TEST_F(UndoFixture, PaddingAndCharacterAreTakenBackAndReplayed) {
  SetOption(eoScrollPastEol, true);
  SetLines({"abc"});
  editor.Lines().Put(0, "abc  x");
  editor.SetCaretPos({7, 1});
  editor.OpenUndoBlock();
  editor.UndoList().RecordChange(urPadding, {6, 1}, {4, 1}, {}, smNormal);
  editor.UndoList().RecordChange(urInsert, {6, 1}, {7, 1}, {}, smNormal);
  editor.CloseUndoBlock();
  editor.PerformUndo();
  EXPECT_EQ(CaretPictureOf(editor), "abc~~|");
  editor.PerformRedo();
  EXPECT_EQ(CaretPictureOf(editor), "abc  x|");
}

// ---- Indentation blocks and column text ----

TEST_F(UndoFixture, IndentationSurvivesUndoRedoUndo) {
  Load(smNormal, "[ab\ncd]|");
  editor.OpenUndoBlock();
  editor.UndoList().RecordChange(urIndent, {1, 1}, {3, 2}, {}, smNormal);
  editor.InsertColumnBlock({1, 1}, {1, 2}, "  \r\n  ", true);
  editor.UndoList().RecordChange(urIndent, {3, 1}, {5, 2}, {}, smNormal);
  editor.CloseUndoBlock();
  editor.SetSelectionMode(smNormal);
  ASSERT_EQ(Text(), "  ab\n  cd");
  editor.PerformUndo();
  EXPECT_EQ(CaretPictureOf(editor), "[ab\ncd]|");
  editor.PerformRedo();
  EXPECT_EQ(CaretPictureOf(editor), "  [ab\n  cd]|");
  editor.PerformUndo();
  EXPECT_EQ(CaretPictureOf(editor), "[ab\ncd]|");
  EXPECT_EQ(editor.SelectionMode(), smNormal);
}

TEST_F(UndoFixture, IndentationStepsNeverMerge) {
  SetLines({"ab"});
  for (int i = 0; i < 2; ++i) {
    editor.OpenUndoBlock();
    editor.UndoList().RecordChange(urIndent, {1, 1}, {3, 1}, {}, smNormal);
    editor.UndoList().RecordChange(urIndent, {1, 1}, {3, 1}, {}, smNormal);
    editor.CloseUndoBlock();
  }
  EXPECT_EQ(UndosToEmpty(), 2);
}

TEST_F(UndoFixture, UnindentRoundTrip) {
  SetLines({"  ab", "  cd"});
  editor.Lines().Put(0, "ab");
  editor.Lines().Put(1, "cd");
  editor.UndoList().RecordChange(urUnindent, {3, 1}, {5, 2}, "  \r\n  ", smColumn);
  editor.PerformUndo();
  EXPECT_EQ(Text(), "  ab\n  cd");
  EXPECT_EQ(editor.SelectionMode(), smNormal);
  editor.PerformRedo();
  EXPECT_EQ(Text(), "ab\ncd");
  editor.PerformUndo();
  EXPECT_EQ(Text(), "  ab\n  cd");
}

TEST_F(UndoFixture, ColumnInsertionRoundTrip) {
  SetOption(eoScrollPastEol, false);  // only switched on for the replay
  SetLines({"ab", "cd", "e"});
  editor.OpenUndoBlock();
  editor.InsertColumnBlock({2, 1}, {2, 3}, "X\r\nYY\r\nZ", true);
  editor.CloseUndoBlock();
  editor.SetSelectionMode(smNormal);
  const std::string edited = Text();
  ASSERT_EQ(edited, "aXb\ncYYd\neZ");
  editor.PerformUndo();
  EXPECT_EQ(Text(), "ab\ncd\ne");
  editor.PerformRedo();
  EXPECT_EQ(Text(), edited);
  editor.PerformUndo();
  EXPECT_EQ(Text(), "ab\ncd\ne");
  EXPECT_EQ(editor.UndoList().RecordCount(), 0);
  // One per row, and the break that ends the step.
  ASSERT_EQ(editor.RedoList().RecordCount(), 4);
  EXPECT_EQ(editor.RedoList().LastReason(), urGroupBreak);
  EXPECT_FALSE(editor.Options().Contains(eoScrollPastEol));
}

// ---- Histories, the modified flag and change events ----

TEST_F(UndoFixture, ModifiedFollowsHistoryAndEveryRecordIsAChange) {
  Load(smNormal, "ab|");
  EXPECT_FALSE(editor.Modified());
  editor.ReplaceSelection("c");
  EXPECT_TRUE(editor.Modified());
  EXPECT_EQ(changes, 1);
  editor.PerformUndo();
  EXPECT_FALSE(editor.Modified());
  EXPECT_EQ(changes, 2);
  editor.PerformRedo();
  EXPECT_TRUE(editor.Modified());
  EXPECT_EQ(changes, 3);
}

// The save point: unmodified exactly where the history stands at the text saved, never at a
// text that only shares a number with it.
TEST_F(UndoFixture, TheSavePointIsTheSavedTextAndNoOther) {
  auto run = [&](TVelEditorCommand command) { editor.ProcessCommand(command, 'a', nullptr); };
  struct Case {
    const char* name;
    int maxUndo;
    std::function<void()> before;  // then the save
    std::function<void()> after;
  };
  auto typeAndStep = [&](const char* letters) {
    for (const char* c = letters; *c; ++c) {
      editor.ProcessCommand(ecChar, *c, nullptr);
      run(ecLeft);
      run(ecRight);
    }
  };
  const std::vector<Case> cases = {
      // A group break in the redo history numbered like a step: the redo stops at it.
      {"redo stops at the save's group break", 1024,
       [&] {
         editor.ProcessCommand(ecChar, 'a', nullptr);
         editor.ProcessCommand(ecChar, 'b', nullptr);
       },
       [&] {
         editor.ProcessCommand(ecChar, 'b', nullptr);
         for (TVelEditorCommand c : {ecUndo, ecUndo, ecRedo, ecUndo, ecRedo}) run(c);
       }},
      // Saved where every record was dropped: another such text is not the saved one.
      {"saved with the whole history dropped", 4,
       [&] {
         typeAndStep("abcde");
         for (int i = 0; i < 5; ++i) run(ecUndo);
       },
       [&] {
         typeAndStep("ghijk");
         for (int i = 0; i < 5; ++i) run(ecUndo);
       }},
      // A redo history too short for a step gives part of it back: not the saved text.
      {"a step redone in part", 4,
       [&] {
         run(ecLineBreak);
         run(ecDeleteLastChar);
         run(ecDeleteLastChar);
       },
       [&] {
         run(ecUndo);
         run(ecUndo);
         run(ecRedo);
         run(ecRedo);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor.SetMaxUndo(c.maxUndo);
    Load(smNormal, "x|");
    c.before();
    const std::string saved = Text();
    editor.MarkSaved();
    EXPECT_FALSE(editor.Modified());
    c.after();
    if (!editor.Modified()) {
      EXPECT_EQ(Text(), saved);
    }
  }
}

TEST_F(UndoFixture, NewEditEndsRedo) {
  Load(smNormal, "ab|");
  editor.ReplaceSelection("c");
  editor.PerformUndo();
  ASSERT_TRUE(editor.RedoAvailable());
  editor.ReplaceSelection("d");
  EXPECT_FALSE(editor.RedoAvailable());
  EXPECT_EQ(Text(), "abd");
}

TEST_F(UndoFixture, WithoutHistoryEditsStillChangeButCannotBeUndone) {
  editor.SetMaxUndo(0);
  Load(smNormal, "ab|");
  editor.ReplaceSelection("c");
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(editor.Modified());
  EXPECT_FALSE(editor.UndoAvailable());
  editor.PerformUndo();
  EXPECT_EQ(Text(), "abc");
  EXPECT_TRUE(editor.Modified());
}

TEST_F(UndoFixture, ReadOnlyBlocksUndoAndRedo) {
  Load(smNormal, "ab|");
  editor.ReplaceSelection("c");
  editor.SetReadOnly(true);
  EXPECT_FALSE(editor.UndoAvailable());
  editor.ProcessCommand(ecUndo, '\0', nullptr);
  editor.PerformUndo();
  EXPECT_EQ(Text(), "abc");
  editor.SetReadOnly(false);
  editor.ProcessCommand(ecUndo, '\0', nullptr);
  EXPECT_EQ(Text(), "ab");
  editor.SetReadOnly(true);
  EXPECT_FALSE(editor.RedoAvailable());
  editor.ProcessCommand(ecRedo, '\0', nullptr);
  EXPECT_EQ(Text(), "ab");
  editor.SetReadOnly(false);
  editor.ProcessCommand(ecRedo, '\0', nullptr);
  EXPECT_EQ(Text(), "abc");
}

TEST_F(UndoFixture, SuspendedAndClearedHistories) {
  Load(smNormal, "ab|");
  editor.SuspendUndo();
  editor.ReplaceSelection("c");
  editor.ResumeUndo();
  EXPECT_FALSE(editor.UndoAvailable());
  editor.ReplaceSelection("d");
  editor.PerformUndo();
  editor.ReplaceSelection("e");
  editor.PerformUndo();
  ASSERT_TRUE(editor.RedoAvailable());
  editor.ClearUndoHistories();
  EXPECT_FALSE(editor.UndoAvailable());
  EXPECT_FALSE(editor.RedoAvailable());
}

}  // namespace
}  // namespace vel::test
