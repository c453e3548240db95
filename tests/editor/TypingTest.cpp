/*
 * Drives the editor through single commands and compares the outcome with small text pictures of
 * lines, caret and selection. The tables feed parameterized tests that load a picture, run a
 * command or a string of keys, and draw the editor again. The fixture tests after them look at the
 * undo records a command leaves: reason, range, removed text and step number. Marks and characters
 * of several bytes follow, built on the same load and run helpers. Options, insert mode and code
 * page shape the results, so a test sets them before the command they are meant to affect.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "CaretPicture.h"
#include "CommandCases.h"
#include "EditorFixture.h"
#include "editor/VelEditMarks.h"
#include "highlight/VelHighlighterSQL.h"
#include "text/CodePage.h"

namespace vel::test {
namespace {

// ---- Commands as pictures: before, command (with its character), after ----

struct TypingCase {
  // Becomes the test's name through TestNameOf, so two cases of one table must still differ after
  // punctuation and blanks have turned into underscores.
  const char* name;
  // In a picture "|" is the caret, "[" and "]" enclose the selection, and each "~" is a column
  // between the line's end and the caret that holds no text. "ab~~|" is a line of two characters
  // with the caret at column 5.
  const char* before;
  TVelEditorCommand command;
  char ch;
  const char* after;
  TVelEditorOptions options = DefaultOptions;
  // Initialization goes by position, so a case that sets this must also write out the options, as
  // in "DefaultOptions, true".
  bool overwrite = false;
};

std::string TestNameOf(std::string name) {
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

std::string TypingCaseName(const ::testing::TestParamInfo<TypingCase>& info) {
  return TestNameOf(info.param.name);
}

class TypingTableTest : public EditorFixture, public ::testing::WithParamInterface<TypingCase> {
 protected:
  // One byte is one character here, so the pictures' columns can be counted off directly.
  TCodePageScope codePage{TCodePage::SingleByte()};
};

// The picture is drawn once before the command runs. The ASSERT stops a case whose starting state
// cannot be reproduced, so that a mistake in the picture is not taken for a fault of the command.
TEST_P(TypingTableTest, ChangesTextAndCaret) {
  const TypingCase& c = GetParam();
  editor.SetOptions(c.options);
  editor.SetInsertMode(!c.overwrite);
  SetCaretPicture(editor, c.before);
  ASSERT_EQ(CaretPictureOf(editor), c.before) << "the picture does not load as drawn";
  editor.ProcessCommand(c.command, c.ch, nullptr);
  EXPECT_EQ(CaretPictureOf(editor), c.after);
}

// The second list names the options switched off. These constants must stand above the tables:
// objects in one source file are initialized in order of definition, and the tables copy them.
const TVelEditorOptions kNoSmartDelete = Options({}, {eoSmartTabDelete});
const TVelEditorOptions kNoTrim = Options({}, {eoTrimTrailingSpaces});
const TVelEditorOptions kKeepTabs = Options({}, {eoTabsToSpaces});

// Two rules meet here: text typed beyond the line's end first fills the gap, and blanks at the end
// are trimmed without moving the caret back. A space typed after "ab" thus leaves "ab" with the
// caret at column 4. With tabs kept, a gap of ten columns becomes one tab for eight and two
// spaces.
const TypingCase kCharCases[] = {
    {"insert in the middle", "ab|c", ecChar, 'x', "abx|c"},
    {"insert at the end", "abc|", ecChar, 'x', "abcx|"},
    {"insert in virtual space of an empty line", "~~~~~|", ecChar, 'x', "     x|"},
    {"insert past the end fills with spaces", "ab~~|", ecChar, 'x', "ab  x|"},
    {"empty line fill uses tabs when kept", "~~~~~~~~~~|", ecChar, 'x', "\t  x|", kKeepTabs},
    {"trailing space is trimmed, caret moves", "ab|", ecChar, ' ', "ab~|"},
    {"trailing space kept without trimming", "ab|", ecChar, ' ', "ab |", kNoTrim},
    {"tab ignored", "a|b", ecChar, '\t', "a|b"},
    {"carriage return ignored", "a|b", ecChar, '\r', "a|b"},
    {"delete character ignored", "a|b", ecChar, char(127), "a|b"},
    {"replaces the selection", "a[bc]|d", ecChar, 'x', "ax|d"},
    {"replaces a selection over lines", "a[b\nc]|d", ecChar, 'x', "ax|d"},
    {"overwrite in the middle", "a|bc", ecChar, 'x', "ax|c", DefaultOptions, true},
    {"overwrite at the end appends", "ab|", ecChar, 'x', "abx|", DefaultOptions, true},
    {"overwrite past the end fills", "ab~|", ecChar, 'x', "ab x|", DefaultOptions, true},
};
// The first argument prefixes the test names and keeps the tables apart: "deletes the selection"
// occurs under both Backspace and Delete.
INSTANTIATE_TEST_SUITE_P(Char, TypingTableTest, ::testing::ValuesIn(kCharCases), TypingCaseName);

// In the indentation, smart delete goes back to the nearest line above that is indented less: from
// 8 it passes over a line at 10 and stops at 2, or at 0 if there is none. Without it the target is
// the previous multiple of 8, so 10 goes to 8 and 8 to 0. In "  \t" the tab ends at column width
// 8, so the spaces before it go as well.
const TypingCase kBackspaceCases[] = {
    {"removes the character before", "ab|c", ecDeleteLastChar, 0, "a|c"},
    {"line 1 column 1 does nothing", "|abc", ecDeleteLastChar, 0, "|abc"},
    {"column 1 joins the previous line", "ab\n|cd", ecDeleteLastChar, 0, "ab|cd"},
    {"join keeps the spaces that ended the line", "ab\n|cd  ", ecDeleteLastChar, 0,
     "ab|cd  "},
    {"join keeps the spaces that ended the line above", "ab  \n|", ecDeleteLastChar, 0,
     "ab  |"},
    {"virtual space goes to the line end", "ab~~|", ecDeleteLastChar, 0, "ab|"},
    {"virtual space steps one column without smart delete", "ab~~|", ecDeleteLastChar, 0,
     "ab~|", kNoSmartDelete},
    {"empty line goes back to a shallower line's indent", "    x\n~~~~~~~~|",
     ecDeleteLastChar, 0, "    x\n~~~~|"},
    {"smart unindent to the line above", "    x\n        |x", ecDeleteLastChar, 0,
     "    x\n    |x"},
    {"smart unindent without shallower line removes all", "        |x", ecDeleteLastChar, 0,
     "|x"},
    {"smart unindent skips deeper lines", "  a\n          b\n        |x", ecDeleteLastChar, 0,
     "  a\n          b\n  |x"},
    {"unindent to the previous tab stop", "          |x", ecDeleteLastChar, 0, "        |x",
     kNoSmartDelete},
    {"unindent a full tab width", "        |x", ecDeleteLastChar, 0, "|x", kNoSmartDelete},
    {"unindent stops after a tab", "  \t|x", ecDeleteLastChar, 0, "|x", kNoSmartDelete},
    {"no unindent without auto indent", "    |x", ecDeleteLastChar, 0, "   |x",
     Options({}, {eoAutoIndent})},
    {"no unindent inside the text", "  a |x", ecDeleteLastChar, 0, "  a|x"},
    {"deletes the selection", "a[bc]|d", ecDeleteLastChar, 0, "a|d"},
};
INSTANTIATE_TEST_SUITE_P(Backspace, TypingTableTest, ::testing::ValuesIn(kBackspaceCases),
                         TypingCaseName);

// Joining from virtual space turns the gap into real spaces, because text now follows it. Deleting
// the last word of "abc def" leaves a blank at the end, which is trimmed while the caret keeps
// column 5, hence "abc~|". Deleting a line puts the caret at column 1, on the line above if the
// last line went.
const TypingCase kDeleteCases[] = {
    {"removes the character after", "a|bc", ecDeleteChar, 0, "a|c"},
    {"joins the next line", "ab|\ncd", ecDeleteChar, 0, "ab|cd"},
    {"joins with fill from virtual space", "ab~~|\ncd", ecDeleteChar, 0, "ab  |cd"},
    {"end of the last line does nothing", "ab\ncd|", ecDeleteChar, 0, "ab\ncd|"},
    {"deletes the selection", "a[|bc]d", ecDeleteChar, 0, "a|d"},
    {"word", "|abc def", ecDeleteWord, 0, "|def"},
    {"word at the line end joins the next line", "ab|\ncd", ecDeleteWord, 0, "ab|cd"},
    {"to the end of the line", "ab|cd\nef", ecDeleteEOL, 0, "ab|\nef"},
    {"to the end past the end does nothing", "ab~|\nef", ecDeleteEOL, 0, "ab~|\nef"},
    {"last word", "abc def|", ecDeleteLastWord, 0, "abc~|"},
    {"to the line start", "abc|def", ecDeleteBOL, 0, "|def"},
    {"to the line start at column 1 does nothing", "ab\n|cd", ecDeleteBOL, 0, "ab\n|cd"},
    {"line in the middle", "ab\nc|d\nef", ecDeleteLine, 0, "ab\n|ef"},
    {"last line moves the caret up", "ab\nc|d", ecDeleteLine, 0, "|ab"},
    {"only line is emptied", "a|b", ecDeleteLine, 0, "|"},
    {"line with a selection", "ab\nc[d]|\nef", ecDeleteLine, 0, "ab\n|ef"},
    {"clear all", "ab\n|cd", ecClearAll, 0, "|"},
};
INSTANTIATE_TEST_SUITE_P(Delete, TypingTableTest, ::testing::ValuesIn(kDeleteCases),
                         TypingCaseName);

// Indentation copied in front of moved text follows the tab option: a tab becomes eight spaces
// unless tabs are kept. At the line's end the tab is copied as it is. A break on an empty line
// writes no blanks at all and only places the caret under the indentation above. Insert line
// splits at the same place but adds no indentation and leaves the caret where it was.
const TypingCase kLineBreakCases[] = {
    {"inside keeps the indentation", "    ab|c", ecLineBreak, 0, "    ab\n    |c"},
    {"at the end copies a tab indentation", "\tab|", ecLineBreak, 0, "\tab\n\t|"},
    {"inside turns a tab into spaces", "\ta|b", ecLineBreak, 0, "\ta\n        |b"},
    {"inside keeps tabs when allowed", "\ta|b", ecLineBreak, 0, "\ta\n\t|b", kKeepTabs},
    {"at column 1 inserts a line above", "|abc", ecLineBreak, 0, "\n|abc"},
    {"at the end without indentation", "abc|", ecLineBreak, 0, "abc\n|"},
    {"past the end", "abc~~|", ecLineBreak, 0, "abc\n|"},
    {"empty line takes the indentation above", "  x\n|", ecLineBreak, 0, "  x\n\n~~|"},
    {"without auto indent", "  a|b", ecLineBreak, 0, "  a\n|b", Options({}, {eoAutoIndent})},
    {"head is trimmed", "ab  |cd", ecLineBreak, 0, "ab\n|cd"},
    {"replaces the selection", "a[bc]|d", ecLineBreak, 0, "a\n|d"},
    {"insert line keeps the caret", "ab|c", ecInsertLine, 0, "ab|\nc"},
    {"insert line at column 1", "|abc", ecInsertLine, 0, "|\nabc"},
    {"insert line at the end", "  abc|", ecInsertLine, 0, "  abc|\n"},
};
INSTANTIATE_TEST_SUITE_P(LineBreak, TypingTableTest, ::testing::ValuesIn(kLineBreakCases),
                         TypingCaseName);

// Changing a word leaves the caret inside it, while toggling a single character steps past it. A
// selection takes precedence over the character and stays selected.
const TypingCase kCaseCases[] = {
    {"upper case of the word", "ab|c def", ecUpperCase, 0, "AB|C def"},
    {"lower case of the word", "x AB|C", ecLowerCase, 0, "x ab|c"},
    {"title case of the word", "hEL|lo", ecTitleCase, 0, "Hel|lo"},
    {"toggle the character after the caret", "a|bc", ecToggleCase, 0, "aB|c"},
    {"toggle the selection", "[aBc]| d", ecToggleCase, 0, "[AbC]| d"},
};
INSTANTIATE_TEST_SUITE_P(Case, TypingTableTest, ::testing::ValuesIn(kCaseCases), TypingCaseName);

// ---- Trailing blanks in strings ----

// Blanks typed at the end of a line that ends inside a string going on to the next line are
// part of the string: the trim leaves them. Keys: a character each, '\n' Enter, '\b'
// Backspace.
struct LiteralBlanksCase {
  const char* name;
  const char* before;
  const char* keys;
  const char* after;
  // False leaves the editor without a highlighter, so nothing tells it that the line ends inside a
  // string and the blanks are trimmed.
  bool highlighted = true;
};

class LiteralBlanksTest : public EditorFixture,
                          public ::testing::WithParamInterface<LiteralBlanksCase> {
 protected:
  // The q'[...]' literals in the cases are Oracle syntax, so the dialect must be set for them to
  // count as strings.
  LiteralBlanksTest() { highlighter.SetSQLDialect(sqlOracle); }
  // The highlighter is a member of this class and dies before the editor in the base class.
  // Detaching it first keeps the editor from holding a pointer to a destroyed object.
  ~LiteralBlanksTest() override { editor.SetHighlighter(nullptr); }

  // Sends each key as a command of its own, so trimming and recording happen step by step as they
  // would at the keyboard.
  void Type(const char* keys) {
    for (const char* k = keys; *k; ++k) {
      if (*k == '\n')
        editor.ProcessCommand(ecLineBreak, '\0', nullptr);
      else if (*k == '\b')
        editor.ProcessCommand(ecDeleteLastChar, '\0', nullptr);
      else
        editor.ProcessCommand(ecChar, *k, nullptr);
    }
  }

  TCodePageScope codePage{TCodePage::SingleByte()};
  TSQLHighlighter highlighter;
};

TEST_P(LiteralBlanksTest, TrimLeavesBlanksInStrings) {
  const LiteralBlanksCase& c = GetParam();
  editor.SetOptions(DefaultOptions);
  // Without trimming, the cases that expect their blanks to stay would pass without testing
  // anything.
  ASSERT_TRUE(editor.Options().Contains(eoTrimTrailingSpaces));
  if (c.highlighted) editor.SetHighlighter(&highlighter);
  SetCaretPicture(editor, c.before);
  Type(c.keys);
  EXPECT_EQ(CaretPictureOf(editor), c.after);
  // The history gives back what was there and then exactly what the keys made.
  const std::string typed = TextOf(editor);
  while (editor.UndoAvailable()) editor.ProcessCommand(ecUndo, '\0', nullptr);
  // Compares text alone; where the caret and selection end up after undo is not part of this test.
  EXPECT_EQ(TextOf(editor), TextOf(ParseCaretPicture(c.before).lines));
  while (editor.RedoAvailable()) editor.ProcessCommand(ecRedo, '\0', nullptr);
  // Redo must bring back the kept blanks and must not bring back the trimmed ones.
  EXPECT_EQ(TextOf(editor), typed);
}

// The pairs differ in what is open at the line's end. An unclosed string keeps its blanks, a
// closed one does not, and neither does a comment, even one that contains a quote. Backspace
// follows the same rule: removing the "c" of "ab  c" leaves two real blanks inside a string, but
// two virtual columns outside.
const LiteralBlanksCase kLiteralBlanksCases[] = {
    {"q-quote on the last line", "end;|", "\nx := q'[abc   \n", "end;\nx := q'[abc   \n|"},
    {"q-quote before other lines", "|\nend;", "x := q'[abc   \n", "x := q'[abc   \n|\nend;"},
    {"string", "end;|", "\nx := 'abc   \n", "end;\nx := 'abc   \n|"},
    {"string begun above", "x := 'abc|", "\ndef  \n", "x := 'abc\ndef  \n|"},
    {"enter inside the string", "x := 'ab  |cd'", "\n", "x := 'ab  \n|cd'"},
    {"backspace inside the string", "x := 'ab  c|", "\b", "x := 'ab  |"},
    {"closed string is trimmed", "end;|", "\nx := 'abc'   \n", "end;\nx := 'abc'\n|"},
    {"closed q-quote is trimmed", "|", "x := q'[a]'  \n", "x := q'[a]'\n|"},
    {"block comment is trimmed", "end;|", "\n/* abc   \n", "end;\n/* abc\n|"},
    {"line comment is trimmed", "|", "-- 'abc   \n", "-- 'abc\n|"},
    {"backspace outside a string", "x := ab  c|", "\b", "x := ab~~|"},
    {"without a highlighter", "end;|", "\nx := 'abc   \n", "end;\nx := 'abc\n|", false},
};
INSTANTIATE_TEST_SUITE_P(Typing, LiteralBlanksTest, ::testing::ValuesIn(kLiteralBlanksCases),
                         [](const auto& info) { return TestNameOf(info.param.name); });

// ---- What the commands record ----

class TypingRecordTest : public EditorFixture {
 protected:
  // Tests load several pictures in a row and still expect exact record counts, as DeleteRecords
  // does after its second picture. That relies on loading leaving the history empty.
  void Load(const char* picture) { SetCaretPicture(editor, picture); }
  void Run(TVelEditorCommand command, char ch = 0) { editor.ProcessCommand(command, ch, nullptr); }
  // Dereferences the last record directly, so call it only after a command that has recorded
  // something.
  const TVelEditUndoItem& Last() { return *editor.UndoList().LastRecord(); }
  int Records() { return editor.UndoList().RecordCount(); }

  TCodePageScope codePage{TCodePage::SingleByte()};
};

void ExpectRecord(const TVelEditUndoItem& item, TUndoReason reason, TextPoint start,
                  TextPoint end, const std::string& text) {
  EXPECT_EQ(item.Reason, reason);
  EXPECT_EQ(item.StartPos, start);
  EXPECT_EQ(item.EndPos, end);
  EXPECT_EQ(item.Text, text);
}

TEST_F(TypingRecordTest, InsertRecordsTheTypedColumn) {
  Load("ab|c");
  Run(ecChar, 'x');
  ASSERT_EQ(Records(), 1);
  // The range covers the new character, and the text is empty because nothing was overwritten.
  ExpectRecord(Last(), urInsert, {3, 1}, {4, 1}, "");
}

TEST_F(TypingRecordTest, FillAndInsertShareOneStep) {
  Load("~~~~~|");
  Run(ecChar, 'x');
  ASSERT_EQ(Records(), 2);
  const TVelEditUndoItem& padding = editor.UndoList().Record(0);
  // Padding runs backwards, from the caret at column 6 to the old line end at column 1, which
  // makes five spaces.
  ExpectRecord(padding, urPadding, {6, 1}, {1, 1}, "");
  ExpectRecord(Last(), urInsert, {6, 1}, {7, 1}, "");
  // The shared step number is what lets a single undo take back the character together with its
  // fill.
  EXPECT_EQ(padding.StepNumber, Last().StepNumber);
}

TEST_F(TypingRecordTest, OverwriteRecordsTheOverwrittenText) {
  editor.SetInsertMode(false);
  Load("a|bc");
  Run(ecChar, 'x');
  // The range is that of the typed "x", while the text holds the "b" it replaced; undo needs both.
  ExpectRecord(Last(), urInsert, {2, 1}, {3, 1}, "b");
}

TEST_F(TypingRecordTest, SelectionReplacementIsOneBlock) {
  Load("a[bc]|d");
  Run(ecChar, 'x');
  ASSERT_EQ(Records(), 2);
  ExpectRecord(editor.UndoList().Record(0), urDeleteKeepEnd, {2, 1}, {4, 1}, "bc");
  ExpectRecord(Last(), urInsert, {2, 1}, {3, 1}, "");
  EXPECT_EQ(editor.UndoList().Record(0).StepNumber, Last().StepNumber);
}

// A backspace record starts where the caret lands and ends where it stood. A removed line break is
// stored as "\r\n", although the pictures write "\n". Leaving virtual space is recorded too, with
// empty text: from column 5 back to column 3.
TEST_F(TypingRecordTest, BackspaceRecords) {
  Load("ab|c");
  Run(ecDeleteLastChar);
  ExpectRecord(Last(), urDeleteBeforeCaret, {2, 1}, {3, 1}, "b");
  Load("ab\n|cd");
  Run(ecDeleteLastChar);
  ExpectRecord(Last(), urDeleteBeforeCaret, {3, 1}, {1, 2}, "\r\n");
  Load("ab~~|");
  Run(ecDeleteLastChar);
  ExpectRecord(Last(), urDeleteBeforeCaret, {3, 1}, {5, 1}, "");
}

TEST_F(TypingRecordTest, NoChangeRecordsNothing) {
  // Only the first entry names std::pair; the type of the list is deduced from it and the other
  // braces convert to it.
  for (auto [picture, command] :
       {std::pair{"|abc", ecDeleteLastChar}, {"ab\ncd|", ecDeleteChar},
        {"ab\n|cd", ecDeleteBOL}, {"|", ecDeleteLine}}) {
    SCOPED_TRACE(picture);
    Load(picture);
    // Empties the history so that the count below can come only from the command.
    editor.UndoList().DiscardAll();
    Run(command);
    EXPECT_EQ(Records(), 0);
  }
}

TEST_F(TypingRecordTest, DeleteRecords) {
  Load("a|bc");
  Run(ecDeleteChar);
  ExpectRecord(Last(), urDeleteAfterCaret, {2, 1}, {3, 1}, "b");
  Load("ab~|\ncd");
  Run(ecDeleteChar);
  // A join from past the line's end: the break at the end, then the spaces up to the caret.
  ASSERT_EQ(Records(), 2);
  ExpectRecord(editor.UndoList().Record(0), urDeleteAfterCaret, {3, 1}, {1, 2}, "\r\n");
  // The caret stood at column 4 and the line ended at column 3, so the padding is one space.
  ExpectRecord(Last(), urPadding, {4, 1}, {3, 1}, "");
  Load("ab|\ncd");
  Run(ecDeleteChar);
  ExpectRecord(Last(), urDeleteAfterCaret, {3, 1}, {1, 2}, "\r\n");
  Load("|abc def");
  Run(ecDeleteWord);
  ExpectRecord(Last(), urDeleteAfterCaret, {1, 1}, {5, 1}, "abc ");
  Load("abc d|ef");
  Run(ecDeleteLastWord);
  // Only the part of the word before the caret goes: "d", while "ef" stays.
  ExpectRecord(Last(), urDeleteBeforeCaret, {5, 1}, {6, 1}, "d");
}

TEST_F(TypingRecordTest, DeleteLineRecordsTheLineWithItsBreak) {
  Load("ab\nc|d\nef");
  Run(ecDeleteLine);
  ExpectRecord(Last(), urDeleteKeepStart, {1, 2}, {1, 3}, "cd\r\n");
  // The last line goes with the break before it, the only line up to its end: the record
  // spans what went, wherever the caret stood.
  Load("ab\nc|d");
  Run(ecDeleteLine);
  ExpectRecord(Last(), urDeleteKeepStart, {3, 1}, {3, 2}, "\r\ncd");
  Load("a|bc");
  Run(ecDeleteLine);
  ExpectRecord(Last(), urDeleteKeepStart, {1, 1}, {4, 1}, "abc");
}

// Covers a middle line, the last line, the only line and an empty line with the caret in virtual
// space. The second undo checks that redo left a record that can be undone again.
TEST_F(TypingRecordTest, DeletedLineComesBackAndGoesAgain) {
  for (const char* before : {"ab\nc|d\nef", "ab\nc|d", "a|bc", "ab\n~~~|\nef"}) {
    SCOPED_TRACE(before);
    Load(before);
    const std::string text = TextOf(editor);
    Run(ecDeleteLine);
    const std::string deleted = TextOf(editor);
    Run(ecUndo);
    EXPECT_EQ(TextOf(editor), text);
    Run(ecRedo);
    EXPECT_EQ(TextOf(editor), deleted);
    Run(ecUndo);
    EXPECT_EQ(TextOf(editor), text);
  }
}

// Start and end are both the point of the split, and the text is what moved to the new line. A
// break at the line's end still leaves a record, with empty text.
TEST_F(TypingRecordTest, LineBreakRecordsTheMovedTail) {
  Load("ab|cd");
  Run(ecLineBreak);
  ExpectRecord(Last(), urLineBreak, {3, 1}, {3, 1}, "cd");
  Load("|ab");
  Run(ecLineBreak);
  ExpectRecord(Last(), urLineBreak, {1, 1}, {1, 1}, "ab");
  Load("ab|");
  Run(ecLineBreak);
  ExpectRecord(Last(), urLineBreak, {3, 1}, {3, 1}, "");
}

TEST_F(TypingRecordTest, ClearAllForgetsHistoryAndModification) {
  Load("ab|");
  Run(ecChar, 'x');
  // Sets the flag by hand as well, so that clearing has to reset it and not just drop the typed
  // change.
  editor.SetEditorModified(true);
  Run(ecClearAll);
  EXPECT_EQ(Records(), 0);
  EXPECT_FALSE(editor.Modified());
  // An emptied editor holds no lines at all, although its picture is "|" like that of a single
  // empty line.
  EXPECT_EQ(editor.Lines().Count(), 0);
}

// Read-only stops commands but not loading, which is why the picture can be set anew for each
// command. The "x" is passed to all of them and matters only to ecChar.
TEST_F(TypingRecordTest, ReadOnlyChangesNothing) {
  editor.SetReadOnly(true);
  for (TVelEditorCommand command : {ecChar, ecDeleteLastChar, ecDeleteChar, ecDeleteLine,
                                    ecLineBreak, ecClearAll, ecUpperCase}) {
    Load("ab|c\nd");
    Run(command, 'x');
    EXPECT_EQ(CaretPictureOf(editor), "ab|c\nd") << int(command);
  }
  EXPECT_EQ(Records(), 0);
}

// An IME string arrives through the third argument and makes one record however many characters it
// has. In overwrite mode it replaces as many characters as it brings: "xy" over "bcd" takes "bc"
// and leaves "d". Virtual space and selections behave as for a typed character.
TEST_F(TypingRecordTest, ImeStringInsertsAndOverwrites) {
  Load("a|bcd");
  char text[] = "xy";
  editor.ProcessCommand(ecImeStr, 0, text);
  EXPECT_EQ(CaretPictureOf(editor), "axy|bcd");
  ExpectRecord(Last(), urInsert, {2, 1}, {4, 1}, "");
  editor.SetInsertMode(false);
  editor.ProcessCommand(ecImeStr, 0, text);
  EXPECT_EQ(CaretPictureOf(editor), "axyxy|d");
  ExpectRecord(Last(), urInsert, {4, 1}, {6, 1}, "bc");
  Load("ab~~|");
  editor.SetInsertMode(true);
  editor.ProcessCommand(ecImeStr, 0, text);
  EXPECT_EQ(CaretPictureOf(editor), "ab  xy|");
  Load("a[bc]|d");
  editor.ProcessCommand(ecImeStr, 0, text);
  EXPECT_EQ(CaretPictureOf(editor), "axy|d");
}

// ---- Marks stay with their text ----

// The case commands change the word (or the character) at the caret, never the rest of its
// line, also while the selection mode is line or column.
TEST_F(TypingRecordTest, CaseCommandsChangeTheWordOrCharacterInEveryMode) {
  for (TVelSelectionMode mode : {smNormal, smLine, smColumn}) {
    SCOPED_TRACE(int(mode));
    Load("ab|c def\nxyz");
    editor.SetSelectionMode(mode);
    Run(ecUpperCase);
    EXPECT_EQ(CaretPictureOf(editor), "AB|C def\nxyz");
    EXPECT_EQ(editor.SelectionMode(), mode);
    editor.ProcessCommand(ecUndo, '\0', nullptr);
    EXPECT_EQ(CaretPictureOf(editor), "[abc]| def\nxyz");  // the word comes back selected

    // Loads the text again because undo left the word selected, and toggling would then change the
    // whole selection.
    Load("ab|c def\nxyz");
    editor.SetSelectionMode(mode);
    Run(ecToggleCase);  // without a selection: the character at the caret
    EXPECT_EQ(CaretPictureOf(editor), "abC| def\nxyz");
    EXPECT_EQ(editor.SelectionMode(), mode);
  }
}

// Backspace that leaves a blank at the line's end, which trimming takes: the record starts
// where the deleted byte was, so that undo puts back exactly "-- y".
TEST_F(TypingRecordTest, BackspaceBeforeATrimmedBlankUndoesExactly) {
  editor.SetOptions(Options({eoTrimTrailingSpaces}, {eoScrollPastEol}));
  Load("-- y|");
  Run(ecDeleteLastChar);
  // The "y" stood at column 4, but the trimmed line now ends at column 3. A record starting at
  // that end would miss the blank between them.
  EXPECT_EQ(editor.Lines()[0], "--");
  Run(ecUndo);
  EXPECT_EQ(editor.Lines()[0], "-- y");
}

class TypingMarksTest : public TypingRecordTest {
 protected:
  // The editor's list takes ownership of the mark. The returned pointer is only for looking at its
  // line while the mark stays in the list.
  TVelEditMark* AddMark(int line) {
    auto mark = std::make_unique<TVelEditMark>(&editor);
    mark->SetLine(line);
    return editor.Marks().Add(std::move(mark));
  }
};

TEST_F(TypingMarksTest, LineBreakMovesMarksBelow) {
  for (bool insertLine : {false, true}) {
    Load("ab\nc|d\nef");
    TVelEditMark* above = AddMark(1);
    TVelEditMark* below = AddMark(3);
    Run(insertLine ? ecInsertLine : ecLineBreak);
    EXPECT_EQ(above->Line(), 1);
    EXPECT_EQ(below->Line(), 4);
    // Clears the marks so that the second round starts with only its own.
    editor.Marks().RemoveAll();
  }
  Load("ab\n|cd");
  TVelEditMark* own = AddMark(2);
  Run(ecLineBreak);
  EXPECT_EQ(own->Line(), 3) << "a break at column 1 moves the line's mark with its text";
}

TEST_F(TypingMarksTest, JoiningLinesMovesMarksUp) {
  Load("ab\n|cd\nef");
  TVelEditMark* last = AddMark(3);
  Run(ecDeleteLastChar);
  EXPECT_EQ(last->Line(), 2);
  Load("ab|\ncd\nef");
  last = AddMark(3);
  Run(ecDeleteChar);
  EXPECT_EQ(last->Line(), 2);
}

// ---- Characters of several bytes ----

class TypingMultiByteTest : public TypingRecordTest {
 protected:
  // Constructed after the base class's single-byte scope, so UTF-8 is the code page set last when
  // a test body starts.
  TCodePageScope utf8{TCodePage::Utf8()};
};

TEST_F(TypingMultiByteTest, BackspaceAndDeleteTakeWholeCharacters) {
  Load("a\xC3\xA9|b");
  Run(ecDeleteLastChar);
  EXPECT_EQ(CaretPictureOf(editor), "a|b");
  // Positions count bytes: the two-byte character spans columns 2 to 4.
  ExpectRecord(Last(), urDeleteBeforeCaret, {2, 1}, {4, 1}, "\xC3\xA9");
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // escape before it.
  Load("a|\xE4\xB8\xAD" "b");
  Run(ecDeleteChar);
  EXPECT_EQ(CaretPictureOf(editor), "a|b");
}

// The character takes three bytes but two screen columns, so the "x" is followed by a space to
// keep "b" in place. The record's range, columns 2 to 4, covers the two new bytes, not the three
// old ones, which are kept in its text.
TEST_F(TypingMultiByteTest, OverwritingAWideCharacterKeepsItsColumns) {
  editor.SetInsertMode(false);
  Load("a|\xE4\xB8\xAD" "b");
  Run(ecChar, 'x');
  EXPECT_EQ(CaretPictureOf(editor), "ax| b");
  ExpectRecord(Last(), urInsert, {2, 1}, {4, 1}, "\xE4\xB8\xAD");
}

TEST_F(TypingMultiByteTest, DoubleByteOverwriteBecomesCharacterAndSpace) {
  bool lead[256] = {};
  // Marks the bytes that begin a two-byte character; the rest of the table stays false. 0xD6 lies
  // in this range, so "\xD6\xD0" is one character.
  for (int b = 0x81; b <= 0xFE; ++b) lead[b] = true;
  TCodePageScope gbk{TCodePage::DoubleByte("GBK", "GBK", lead)};
  editor.SetInsertMode(false);
  Load("|\xD6\xD0z");
  Run(ecChar, 'x');
  EXPECT_EQ(CaretPictureOf(editor), "x| z");
  ExpectRecord(Last(), urInsert, {1, 1}, {3, 1}, "\xD6\xD0");
}

// Only the length and the plain letter are checked: two bytes, "t", two bytes make five, with the
// letter at index 2. Whether the accented letters change case is left open.
TEST_F(TypingMultiByteTest, CaseCommandsKeepByteLengths) {
  Load("\xC3\xA9t\xC3\xA9|");
  Run(ecUpperCase);
  const std::string line(editor.Lines().Get(0));
  EXPECT_EQ(line.size(), 5u);
  EXPECT_EQ(line[2], 'T');
}

}  // namespace
}  // namespace vel::test
