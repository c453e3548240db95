// Short editing sequences that once lost or added bytes on undo or redo (most of them found
// by the random editing runs). Each one must give the expected text, come back to the start
// when everything is undone, and to the expected text again when everything is redone.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CaretPicture.h"
#include "EditorFixture.h"
#include "platform/headless/HeadlessClipboard.h"
#include "text/CodePage.h"

namespace vel::test {
namespace {

using Script = std::function<void(TVelEdit&)>;

struct RoundTripCase {
  const char* name;
  TVelSelectionMode mode;
  const char* start;  // a caret picture
  Script edit;
  const char* edited;  // the lines afterwards, joined by LF
};

void Do(TVelEdit& e, TVelEditorCommand command, char ch = 0) { e.ProcessCommand(command, ch, nullptr); }

void Type(TVelEdit& e, const std::string& text) {
  for (char ch : text) Do(e, ecChar, ch);
}

// Pastes a block of the private clipboard format copied in `mode`.
void PasteBlock(TVelEdit& e, TVelSelectionMode mode, const std::string& text) {
  THeadlessClipboard clipboard;
  SetClipboard(&clipboard);
  clipboard.Put(BlockClipboardFormat, char(mode) + text + '\0');
  Do(e, ecPaste);
  SetClipboard(nullptr);
}

const RoundTripCase kCases[] = {
    {"DeletedLastLineComesBackAndGoesAgain", smNormal, "ab\nc|d",
     [](TVelEdit& e) { Do(e, ecDeleteLine); }, "ab"},
    {"PasteAfterTypingStartsAtTheCaret", smNormal, " ab|; /* c",
     [](TVelEdit& e) {
       Type(e, ";");
       e.ReplaceSelection("\r\n");
     },
     " ab;\n; /* c"},
    {"ComposedTextOverWholeLines", smLine, "one\nt[wo\nthr]|ee\nfour",
     [](TVelEdit& e) {
       const char text[] = "ab";
       e.ProcessCommand(ecImeStr, 0, const_cast<char*>(text));
     },
     "one\nabfour"},
    {"OverwritingPastTheEndAddsNoSpace", smNormal, "ab|",
     [](TVelEdit& e) {
       e.SetInsertMode(false);
       Type(e, "xyz");
     },
     "abxyz"},
    {"DeleteFromVirtualSpaceJoinsAtTheCaret", smNormal, "Aa~|\nb /*",
     [](TVelEdit& e) { Do(e, ecDeleteChar); }, "Aa b /*"},
    {"BreakBeforeABlankKeepsTheSpacesOfTheHead", smNormal, "Q     | -- R",
     [](TVelEdit& e) {
       Do(e, ecLineBreak, '\r');
       Do(e, ecLineStart);
       Do(e, ecLineBreak, '\r');
     },
     "Q\n\n -- R"},
    {"InsertedLineIsRedoneWithoutIndent", smNormal, "  ab~~|",
     [](TVelEdit& e) { Do(e, ecInsertLine, '\r'); }, "  ab\n"},
    {"TypingOverAColumnIsRecordedOnce", smColumn, "a[bcdef\nghi]|jkl\nmn",
     [](TVelEdit& e) { Type(e, "x"); }, "axdef\ngjkl\nmn"},
    {"ColumnPasteOfRaggedRowsBelowTheText", smColumn, "a[bcdef\nghi]|jkl",
     [](TVelEdit& e) { e.ReplaceSelection("x\r\nyy\r\nz\r\n\r\nw"); },
     "axdef\ngyyjkl\n z\n\n w"},
    {"TypingOverASelectionFromVirtualSpace", smNormal, "~~~~~~~~~[\n/]|abx",
     [](TVelEdit& e) { Type(e, "/*"); }, "/*abx"},
    {"EditingALineKeepsTheSpacesThatEndIt", smNormal, "|ab  ",
     [](TVelEdit& e) { Type(e, "x"); }, "xab  "},
    {"SplittingBeforeASpaceAndJoiningBack", smNormal, "xx| zxyz",
     [](TVelEdit& e) {
       Do(e, ecRight);
       e.ReplaceSelection("\r\n");
     },
     "xx\nzxyz"},
    {"DeletingAWordBeforeTheLineEndKeepsTheLastSpace", smNormal, "  -- r| ",
     [](TVelEdit& e) { Do(e, ecDeleteLastWord); }, "  --  "},
    {"ColumnBlockPastedInLineModeTakesBackOnlyItsRows", smLine, "a|bc\nde\nfg",
     [](TVelEdit& e) { PasteBlock(e, smColumn, "12\r\n34"); }, "a12bc\nd34e\nfg"},
    {"BlankColumnRowBelowTheTextIsTrimmedAsItsRedo", smNormal, "ab|",
     [](TVelEdit& e) { PasteBlock(e, smColumn, "x\r\n  "); }, "abx\n"},
    {"TypingIntoNoLines", smNormal, "|",
     [](TVelEdit& e) {
       e.Lines().Clear();
       Type(e, "a ");
       Do(e, ecRight);
       Type(e, "b");
     },
     "a  b"},
};

class EditingRoundTrip : public EditorFixture, public ::testing::WithParamInterface<RoundTripCase> {
 protected:
  TCodePageScope codePage{TCodePage::SingleByte()};
};

TEST_P(EditingRoundTrip, UndoAllAndRedoAllGiveTheTextsBack) {
  const RoundTripCase& c = GetParam();
  editor.SetSelectionMode(c.mode);
  SetCaretPicture(editor, c.start);
  const std::string original = TextOf(editor);
  c.edit(editor);
  ASSERT_EQ(TextOf(editor), c.edited);
  int steps = 0;
  for (; editor.UndoAvailable() && steps < 100; ++steps) editor.PerformUndo();
  // No lines and one empty line are the same text to the user.
  EXPECT_EQ(TextOf(editor), original);
  for (int i = 0; i < steps; ++i) editor.PerformRedo();
  EXPECT_EQ(TextOf(editor), c.edited);
  EXPECT_FALSE(editor.RedoAvailable());
}

INSTANTIATE_TEST_SUITE_P(Editing, EditingRoundTrip, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Undoing n steps and redoing n steps comes back to the same text, even where a redo run
// could merge with the steps undone before it.
TEST_F(EditorFixture, UndoAndRedoGoStepForStep) {
  TCodePageScope codePage{TCodePage::SingleByte()};
  SetCaretPicture(editor, "|");
  Type(editor, "abc");
  Do(editor, ecLeft);  // a group break: two typed runs
  Type(editor, "xy");
  const std::string typed = TextOf(editor);
  editor.PerformUndo();
  EXPECT_EQ(TextOf(editor), "abc");
  editor.PerformUndo();
  EXPECT_EQ(TextOf(editor), "");
  editor.PerformRedo();
  EXPECT_EQ(TextOf(editor), "abc");
  editor.PerformRedo();
  EXPECT_EQ(TextOf(editor), typed);
}

// A phrase typed at the end of a line is one step, spaces and all.
TEST_F(EditorFixture, TypedPhraseIsUndoneAtOnce) {
  TCodePageScope codePage{TCodePage::SingleByte()};
  SetCaretPicture(editor, "select *|");
  Do(editor, ecLineBreak, '\r');
  Type(editor, "where rownum < 2");
  EXPECT_EQ(TextOf(editor), "select *\nwhere rownum < 2");
  editor.PerformUndo();
  EXPECT_EQ(TextOf(editor), "select *\n");
  editor.PerformUndo();
  EXPECT_EQ(TextOf(editor), "select *");
}

}  // namespace
}  // namespace vel::test
