// Cut, copy and paste through the in-memory clipboard: both formats, every paste mode, the
// undo step each leaves, the failures, the messages, the edit actions and the primary
// selection.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "CaretPicture.h"
#include "EditorFixture.h"
#include "platform/headless/HeadlessClipboard.h"
#include "text/CodePage.h"

namespace vel::test {
namespace {

using namespace std::string_view_literals;

// A clipboard of the test's own, so no test sees another's content.
class ClipboardFixture : public EditorFixture {
 protected:
  // The base class has already built the editor when this body runs, and the clipboard member
  // exists too, so its address can be handed out here.
  ClipboardFixture() { SetClipboard(&clipboard); }
  ~ClipboardFixture() override {
    // The clipboard is a member of this class and dies before the base's editor. Both pointers are
    // therefore cleared in the destructor body, while the clipboard still exists; otherwise the
    // editor could reach a destroyed one.
    editor.SetHost(nullptr);
    SetClipboard(nullptr);
  }

  void Load(TVelSelectionMode mode, const std::string& picture) {
    // The mode is set first, so that the picture's selection is loaded under it.
    editor.SetSelectionMode(mode);
    SetCaretPicture(editor, picture);
  }
  // Builds the content of the editor's own format: the mode byte, the text and one closing NUL.
  // Block(smColumn, "12\r\n34") is 1 + 6 + 1 = 8 bytes. The text is added by length, so NULs
  // inside it survive.
  static std::string Block(TVelSelectionMode mode, std::string_view text) {
    std::string block(1, char(mode));
    block += text;
    block += '\0';
    return block;
  }
  // Runs the command with no character and no data pointer. Callers drop the returned picture when
  // they look at the text or the clipboard instead.
  std::string Run(TVelEditorCommand command) {
    editor.ProcessCommand(command, '\0', nullptr);
    return CaretPictureOf(editor);
  }

  THeadlessClipboard clipboard;
};

// ---- Pasting: the text, then one undo back to the picture before, one redo forward ----

enum class Source { Block, PlainText };

// The data and the result are string views because a row may hold NUL bytes, which would cut a
// char pointer short. The picture before is a char pointer and so cannot contain one.
struct PasteCase {
  const char* name;
  TVelSelectionMode editorMode;
  const char* before;
  Source source;
  // Read for Source::Block alone; the plain text rows fill it with smNormal.
  TVelSelectionMode blockMode;  // the mode byte of a block
  std::string_view data;
  std::string_view after;
};

class PasteTest : public ClipboardFixture, public ::testing::WithParamInterface<PasteCase> {};

// The data is put on the clipboard directly, not by a copy command, so a row can pair any block
// mode with any editor mode, even a mode byte such as 7 that no copy here produces.
TEST_P(PasteTest, PastesAndUndoesExactly) {
  const PasteCase& c = GetParam();
  Load(c.editorMode, c.before);
  const std::string before = CaretPictureOf(editor);
  // Must be read before the paste, which replaces the selection.
  const bool hadSelection = editor.HasSelection();
  if (c.source == Source::Block)
    clipboard.Put(BlockClipboardFormat, Block(c.blockMode, c.data));
  else
    clipboard.Put(CF_TEXT, std::string(c.data));
  EXPECT_EQ(Run(ecPaste), std::string(c.after));
  const std::string pasted = TextOf(editor);

  editor.ProcessCommand(ecUndo, '\0', nullptr);
  // Parsing the picture strips its markers and leaves the bare text. For "ab~~|" the paste turns
  // the two columns past the line end into real spaces, and the undo has to take those away as
  // well.
  const CaretPicture original = ParseCaretPicture(c.before);
  EXPECT_EQ(TextOf(editor), TextOf(original.lines));
  // The old selection comes back, selected, with the caret where it was.
  if (hadSelection) {
    EXPECT_EQ(CaretPictureOf(editor), before);
  }
  // This relies on loading a picture leaving nothing to undo: after one undo the list must be
  // empty again.
  EXPECT_FALSE(editor.UndoAvailable()) << "the paste was more than one step";

  editor.ProcessCommand(ecRedo, '\0', nullptr);
  EXPECT_EQ(TextOf(editor), pasted);
}

// In a column block each row goes in at the caret's column, one line further down: with "a|bc",
// "12" and "34" give "a12bc" and "d34ef". The caret ends below the block in that column, or on its
// last row if the text ends there. For a line block the closing break decides: with it, whole
// lines go in above the caret line; without it, the last piece is joined to the front of that
// line, as in "y|two".
const PasteCase kPasteCases[] = {
    // Blocks keep the mode they were copied in.
    {"ColumnBlockGoesInAsColumn", smNormal, "a|bc\ndef\nghi", Source::Block, smColumn,
     "12\r\n34", "a12bc\nd34ef\ng|hi"},
    {"ColumnBlockMakesLinesBelowText", smNormal, "abc\nd|ef", Source::Block, smColumn,
     "12\r\n34\r\n56", "abc\nd12ef\n 34\n |56"},
    {"ColumnBlockPastLineEnd", smNormal, "ab~~|\nc", Source::Block, smColumn, "1\r\n2",
     "ab  1\nc   |2"},
    {"LineBlockGoesAboveCaretLine", smNormal, "one\nt|wo", Source::Block, smLine, "x\r\ny\r\n",
     "one\nx\ny\n|two"},
    {"LineBlockWithLastLineJoinsCaretLine", smNormal, "one\nt|wo", Source::Block, smLine,
     "x\r\ny", "one\nx\ny|two"},
    {"NormalBlockInLineMode", smLine, "one\nt|wo", Source::Block, smNormal, "x\r\ny",
     "one\ntx\ny|wo"},
    {"LineBlockOverLineSelection", smLine, "[one\nt]|wo\nend", Source::Block, smLine, "x\r\n",
     "x\n|end"},
    {"NormalBlockOverColumnSelection", smColumn, "a[bc\nde]|f", Source::Block, smNormal, "X",
     "aX|c\ndf"},
    {"UnknownModeOnlyDeletes", smNormal, "a[bc]|d", Source::Block, TVelSelectionMode(7), "xyz",
     "a|d"},
    {"BlockKeepsNulAndBadBytes", smNormal, "a|b", Source::Block, smNormal, "x\0\xff\r\n\0y"sv,
     "ax\0\xff\n\0y|b"sv},
    // Plain text from other programs goes in as the editor's mode says.
    {"PlainTextLf", smNormal, "a|b", Source::PlainText, smNormal, "one\ntwo", "aone\ntwo|b"},
    {"PlainTextCrAndCrLf", smNormal, "a|b", Source::PlainText, smNormal, "1\r2\r\n3",
     "a1\n2\n3|b"},
    {"PlainTextOverSelection", smNormal, "a[bc\nd]|e", Source::PlainText, smNormal, "X",
     "aX|e"},
    {"PlainTextPastLineEnd", smNormal, "ab~~|\nc", Source::PlainText, smNormal, "X",
     "ab  X|\nc"},
    {"PlainTextInColumnMode", smColumn, "a[b\ncd]|e", Source::PlainText, smNormal, "12\n34",
     "a12\nc34|e"},
    {"PlainTextInLineMode", smLine, "one\nt|wo", Source::PlainText, smNormal, "x\ny\n",
     "one\nx\ny\n|two"},
    {"PlainTextInLineModeWithoutBreak", smLine, "one\nt|wo", Source::PlainText, smNormal,
     "x\ny", "one\nx\ny|two"},
};

// The row names become test names, so they have to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PasteTest, ::testing::ValuesIn(kPasteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Copying and cutting ----

struct CopyCase {
  const char* name;
  TVelSelectionMode mode;
  // A view rather than a char pointer, since the last row has a NUL inside its picture.
  std::string_view picture;
  std::string_view text;  // what both formats carry
};

class CopyTest : public ClipboardFixture, public ::testing::WithParamInterface<CopyCase> {};

// One row goes through the whole cycle: copy, cut, undo, redo and paste. Each step starts from the
// state the one before it left, so their order matters.
TEST_P(CopyTest, PutsBothFormats) {
  const CopyCase& c = GetParam();
  Load(c.mode, std::string(c.picture));
  const std::string before = CaretPictureOf(editor);
  EXPECT_EQ(Run(ecCopy), before);
  EXPECT_EQ(clipboard.GetData(CF_TEXT), std::string(c.text));
  // Both formats carry the same text; the block adds its mode byte in front and a NUL behind.
  EXPECT_EQ(clipboard.GetData(BlockClipboardFormat), Block(c.mode, c.text));
  // A clipboard left open would keep other programs from using it.
  EXPECT_FALSE(clipboard.IsOpen());

  // A cut is one record: the text goes, and one undo gives it back selected.
  clipboard.Put(CF_TEXT, "old");
  Run(ecCut);
  // Put replaced everything the copy had left, so a block found here can come from the cut alone.
  EXPECT_EQ(clipboard.GetData(BlockClipboardFormat), Block(c.mode, c.text));
  // The copy before it must not have added a record, or the count would be 2.
  EXPECT_EQ(editor.UndoList().RecordCount(), 1);
  EXPECT_FALSE(editor.HasSelection());
  EXPECT_EQ(Run(ecUndo), before);
  Run(ecRedo);
  EXPECT_EQ(editor.SelectedText(), "");
  // Sets the row's mode again, so that the paste does not depend on the mode that undo and redo
  // left behind.
  editor.SetSelectionMode(c.mode);
  Run(ecPaste);  // the cut text goes back where it came from
  const CaretPicture p = ParseCaretPicture(std::string(c.picture));
  EXPECT_EQ(TextOf(editor), TextOf(p.lines));
}

// Line mode takes whole lines, even though the selection stops after "c": "ab\r\ncd\r\n". When the
// last line of the text is among them there is no closing break. In the column row the selection
// spans columns 2 and 3, which gives "bc" from the first line and "de" from "xdef".
const CopyCase kCopyCases[] = {
    {"Normal", smNormal, "a[bc\nd]|e", "bc\r\nd"},
    {"NormalBackwards", smNormal, "a|[bc\nd]e", "bc\r\nd"},
    {"Lines", smLine, "x\n[ab\nc]|d\ny", "ab\r\ncd\r\n"},
    {"LinesWithTheLast", smLine, "x\n[ab\nc]|d", "ab\r\ncd"},
    {"Column", smColumn, "a[bc\nxde]|f\nyz", "bc\r\nde"},
    {"NulAndBadBytes", smNormal, "[a\0\xfe\xff]|b"sv, "a\0\xfe\xff"sv},
};

INSTANTIATE_TEST_SUITE_P(Cases, CopyTest, ::testing::ValuesIn(kCopyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Lines longer than MaxLeftChar: every byte is copied, and a long paste undoes whole.
TEST_F(ClipboardFixture, LinesLongerThanMaxLeftCharCopyAndUndoWhole) {
  const std::string longLine(3000, 'a');
  editor.Lines().Add(longLine);
  editor.Lines().Add("x");
  Run(ecSelectAll);
  Run(ecCopy);
  EXPECT_EQ(clipboard.GetData(CF_TEXT), longLine + "\r\nx");

  editor.PlaceCaretAndSelection({1, 2}, {1, 2}, {1, 2});
  clipboard.Put(CF_TEXT, std::string(2000, 'z'));
  Run(ecPaste);
  // Column 1 plus 2000 pasted characters: the caret must not be held back at a smaller column.
  EXPECT_EQ(editor.CaretPos(), (TextPoint{2001, 2}));
  editor.ProcessCommand(ecChar, 'y', nullptr);
  // The typed character lands between the last z and the old x, which shows that the caret's
  // column is also the place where text goes in.
  EXPECT_EQ(editor.Lines().Get(1), std::string(2000, 'z') + "yx");
  while (editor.UndoAvailable()) editor.PerformUndo();
  // The lines added through Lines() outlast every undo, so they left no undo step of their own.
  EXPECT_EQ(editor.Lines().Get(0), longLine);
  EXPECT_EQ(editor.Lines().Get(1), "x");
}

TEST_F(ClipboardFixture, NothingSelectedLeavesTheClipboardAlone) {
  Load(smNormal, "ab|c");
  clipboard.Put(CF_TEXT, "kept");
  Run(ecCopy);
  Run(ecCut);
  editor.PutTextOnClipboard("");
  EXPECT_EQ(clipboard.GetData(CF_TEXT), "kept");
  EXPECT_FALSE(clipboard.HasFormat(BlockClipboardFormat));
  // With nothing to copy the clipboard is not even opened, let alone emptied.
  EXPECT_EQ(clipboard.OpenCount, 0);
  EXPECT_EQ(TextOf(editor), "abc");
}

TEST_F(ClipboardFixture, ReadOnlyCopiesButNeitherCutsNorPastes) {
  Load(smNormal, "a[bc]|d");
  editor.SetReadOnly(true);
  EXPECT_EQ(Run(ecCopy), "a[bc]|d");
  EXPECT_EQ(clipboard.GetData(CF_TEXT), "bc");
  clipboard.Put(CF_TEXT, "X");
  EXPECT_EQ(Run(ecCut), "a[bc]|d");
  EXPECT_EQ(Run(ecPaste), "a[bc]|d");
  // The messages other programs send answer 1 all the same.
  EXPECT_EQ(editor.WMCut(), 1);
  EXPECT_EQ(editor.WMPaste(), 1);
  EXPECT_EQ(CaretPictureOf(editor), "a[bc]|d");
  EXPECT_FALSE(editor.PasteAvailable());
  // The clipboard held "X" until now, so finding "bc" afterwards proves that this message really
  // copied.
  EXPECT_EQ(editor.WMCopy(), 1);
  EXPECT_EQ(clipboard.GetData(CF_TEXT), "bc");
  EXPECT_FALSE(editor.UndoAvailable());
}

TEST_F(ClipboardFixture, MessagesCopyCutAndPaste) {
  Load(smNormal, "a[bc]|d");
  EXPECT_EQ(editor.WMCopy(), 1);
  EXPECT_EQ(clipboard.GetData(CF_TEXT), "bc");
  // The cut leaves the caret between "a" and "d", where the paste below puts the text back.
  EXPECT_EQ(editor.WMCut(), 1);
  EXPECT_EQ(CaretPictureOf(editor), "a|d");
  EXPECT_EQ(editor.WMPaste(), 1);
  EXPECT_EQ(CaretPictureOf(editor), "abc|d");
}

TEST_F(ClipboardFixture, PasteAvailableFollowsTheFormats) {
  SetLines({"x"});
  EXPECT_FALSE(editor.PasteAvailable());
  clipboard.Put(CF_TEXT, "t");
  EXPECT_TRUE(editor.PasteAvailable());
  clipboard.Put(BlockClipboardFormat, Block(smNormal, "b"));
  EXPECT_TRUE(editor.PasteAvailable());
  // Put replaces what was there, so a format the editor does not know is now the sole content.
  clipboard.Put(RegisterClipboardFormat("Some Other Format"), "z");
  EXPECT_FALSE(editor.PasteAvailable());
  EXPECT_EQ(Run(ecPaste), "|x");  // nothing to paste: nothing happens
  EXPECT_FALSE(editor.UndoAvailable());
}

// ---- Failures: the text stays as it was ----

TEST_F(ClipboardFixture, FailuresRaiseTheirMessagesAndChangeNothing) {
  Load(smNormal, "a[bc]|d");
  // Turns the exception into its message. A command that does not throw yields "no error", which
  // matches none of the expected texts.
  auto message = [&](TVelEditorCommand command) -> std::string {
    try {
      Run(command);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no error";
  };
  clipboard.RefuseOpen = true;
  EXPECT_EQ(message(ecCopy), "Cannot open clipboard");
  EXPECT_EQ(message(ecCut), "Cannot open clipboard");
  // Put works while opening is refused, so the paste fails at the opening and not for want of
  // data.
  clipboard.Put(CF_TEXT, "X");
  EXPECT_EQ(message(ecPaste), "Cannot open clipboard");
  clipboard.RefuseOpen = false;

  clipboard.RefuseFormat = CF_TEXT;
  // The cut has to copy before it deletes. With the copy refused, the selected text must still be
  // there, as the picture at the end confirms.
  EXPECT_EQ(message(ecCut), "Clipboard copy operation failed");
  EXPECT_FALSE(clipboard.IsOpen());
  EXPECT_FALSE(clipboard.HasFormat(CF_TEXT));  // emptied, as the system's copy leaves it
  // Refusing either one of the two formats is enough to fail the whole copy.
  clipboard.RefuseFormat = BlockClipboardFormat;
  EXPECT_EQ(message(ecCopy), "Clipboard copy operation failed");
  clipboard.RefuseFormat.reset();

  clipboard.Put(BlockClipboardFormat, Block(smNormal, "X"));
  clipboard.UnreadableFormat = BlockClipboardFormat;
  // The texts are compared exactly: the paste message ends in a full stop, the copy message does
  // not.
  EXPECT_EQ(message(ecPaste), "Clipboard paste operation failed.");
  clipboard.UnreadableFormat.reset();
  clipboard.Put(BlockClipboardFormat, "");  // announced, but not even a mode byte
  EXPECT_EQ(message(ecPaste), "Clipboard paste operation failed.");
  EXPECT_FALSE(clipboard.IsOpen());

  EXPECT_EQ(CaretPictureOf(editor), "a[bc]|d");
  EXPECT_FALSE(editor.UndoAvailable());
  // An undo block left open by a failed command would swallow the edits that follow into one step.
  EXPECT_EQ(editor.UndoList().BlockDepth(), 0);
  // Afterwards the editor works as before.
  clipboard.Put(CF_TEXT, "X");
  EXPECT_EQ(Run(ecPaste), "aX|d");
}

// ---- Keys, in every selection mode ----

TEST_F(ClipboardFixture, DefaultKeysCutCopyAndPaste) {
  constexpr std::uint16_t kInsert = 45, kDelete = 46, kC = 'C', kV = 'V', kX = 'X';
  struct KeyCase {
    std::uint16_t copy;
    TShiftState copyShift;
    std::uint16_t cut;
    TShiftState cutShift;
    std::uint16_t paste;
    TShiftState pasteShift;
  };
  // Each row is one complete set of keys, with Ctrl and a letter or with Insert and Delete.
  const KeyCase keys[] = {{kC, ssCtrl, kX, ssCtrl, kV, ssCtrl},
                          {kInsert, ssCtrl, kDelete, ssShift, kInsert, ssShift}};
  for (const KeyCase& k : keys) {
    for (TVelSelectionMode mode : {smNormal, smLine, smColumn}) {
      SCOPED_TRACE(int(mode));
      // Reloads text and selection for each round, because the cut and paste of the round before
      // changed them.
      Load(mode, "[ab\nc]|d");
      const std::string copied = editor.SelectedText();
      // KeyDown is given a variable that is refilled before each press, so nothing it might write
      // there reaches the const table.
      std::uint16_t key = k.copy;
      editor.KeyDown(key, k.copyShift);
      EXPECT_EQ(clipboard.GetData(CF_TEXT), copied);
      key = k.cut;
      editor.KeyDown(key, k.cutShift);
      EXPECT_FALSE(editor.HasSelection());
      key = k.paste;
      editor.KeyDown(key, k.pasteShift);
      // The paste undoes the cut in each mode. In column mode the selection covers column 1, so
      // the cut takes "a" and "c", leaves "b" and "d", and the paste joins them again.
      EXPECT_EQ(TextOf(editor), "ab\ncd");
    }
  }
}

// ---- The standard edit actions ----

TEST_F(ClipboardFixture, EditActionsRunAndEnableWithTheFocus) {
  Load(smNormal, "a[bc]|d");
  TEditCut cut;
  TEditCopy copy;
  TEditPaste paste;
  TEditDelete del;
  TEditUndo undo;
  TEditSelectAll all;
  TEditAction other;
  TBasicAction notEdit;
  TBasicAction* actions[] = {&cut, &copy, &paste, &del, &undo, &all, &other};

  // Without the focus nothing is updated.
  paste.SetEnabled(false);
  for (TBasicAction* a : actions) EXPECT_FALSE(editor.UpdateAction(*a));
  EXPECT_FALSE(paste.Enabled());

  host.SetFocused(true);
  // Disabled beforehand, so that the check below can tell "left alone" from "enabled".
  other.SetEnabled(false);
  for (TBasicAction* a : actions) EXPECT_TRUE(editor.UpdateAction(*a));
  EXPECT_FALSE(editor.UpdateAction(notEdit));
  EXPECT_TRUE(cut.Enabled());
  EXPECT_TRUE(copy.Enabled());
  EXPECT_FALSE(paste.Enabled());  // nothing on the clipboard
  EXPECT_TRUE(del.Enabled());
  EXPECT_FALSE(undo.Enabled());
  EXPECT_TRUE(all.Enabled());
  EXPECT_FALSE(other.Enabled());  // a kind not in the table stays as it was

  EXPECT_TRUE(editor.ExecuteAction(copy));
  EXPECT_TRUE(editor.ExecuteAction(del));
  EXPECT_EQ(CaretPictureOf(editor), "a|d");
  // Enabled() keeps the answer of the last UpdateAction, so the actions must be updated again
  // after the selection and the clipboard have changed.
  for (TBasicAction* a : std::initializer_list<TBasicAction*>{&cut, &copy, &paste, &undo})
    EXPECT_TRUE(editor.UpdateAction(*a));
  EXPECT_FALSE(cut.Enabled());
  EXPECT_FALSE(copy.Enabled());
  EXPECT_TRUE(paste.Enabled());
  EXPECT_TRUE(undo.Enabled());
  EXPECT_TRUE(editor.ExecuteAction(paste));
  EXPECT_EQ(CaretPictureOf(editor), "abc|d");
  EXPECT_TRUE(editor.ExecuteAction(undo));
  // The undo takes back the paste alone; the deletion before it is still in force.
  EXPECT_EQ(TextOf(editor), "ad");
  EXPECT_TRUE(editor.ExecuteAction(all));
  EXPECT_TRUE(editor.ExecuteAction(cut));
  EXPECT_EQ(TextOf(editor), "");
  EXPECT_EQ(clipboard.GetData(CF_TEXT), "ad");
  EXPECT_TRUE(editor.ExecuteAction(other));  // handled, and nothing done
  EXPECT_FALSE(editor.ExecuteAction(notEdit));
}

// ---- The primary selection ----

TEST_F(ClipboardFixture, TheSelectionIsOfferedWhileThereIsOne) {
  Load(smNormal, "ab|cd");
  EXPECT_EQ(clipboard.SelectionOwner(), nullptr);
  editor.ProcessCommand(ecSelRight, '\0', nullptr);
  EXPECT_EQ(clipboard.SelectionOwner(), &editor);
  editor.ProcessCommand(ecSelRight, '\0', nullptr);
  EXPECT_EQ(clipboard.SelectionText(), "cd");  // asked for when pasted: always the newest
  editor.SetSelectionMode(smLine);
  // Changing the mode widens the selection to its whole line, and the offered text follows without
  // a new selection command. No break is added, as this is the last line.
  EXPECT_EQ(clipboard.SelectionText(), "abcd");
  editor.ProcessCommand(ecLeft, '\0', nullptr);
  EXPECT_EQ(clipboard.SelectionOwner(), nullptr);
  EXPECT_EQ(clipboard.SelectionText(), std::nullopt);

  // Another program's selection is not withdrawn by ours ending.
  editor.ProcessCommand(ecSelRight, '\0', nullptr);
  // Stands for another program taking over the primary selection while the editor still has "c" or
  // "d" selected.
  clipboard.PutSelection("theirs");
  editor.ProcessCommand(ecLeft, '\0', nullptr);
  EXPECT_EQ(clipboard.SelectionText(), "theirs");
  // A new selection takes it back.
  editor.ProcessCommand(ecSelRight, '\0', nullptr);
  EXPECT_EQ(clipboard.SelectionOwner(), &editor);
}

TEST_F(ClipboardFixture, MiddleClickPastesThePrimarySelectionAsOneStep) {
  SetLines({"select 1", "from dual"});
  editor.SetSelectionMode(smNormal);
  clipboard.PutSelection("x,\ny");
  // Column 8 is the "1" of "select 1". The extra pixel in each direction below puts the click
  // inside that character's cell, not on its edge.
  const TPoint at = editor.TextPointToPixel({8, 1});
  editor.PastePrimarySelection(at.X + 1, at.Y + 1);
  EXPECT_EQ(CaretPictureOf(editor), "select x,\ny|1\nfrom dual");
  Run(ecUndo);
  EXPECT_EQ(TextOf(editor), "select 1\nfrom dual");
  EXPECT_FALSE(editor.UndoAvailable());

  // The editor's own selection pasted elsewhere: it is copied, not moved or replaced.
  editor.PlaceCaretAndSelection({7, 1}, {1, 1}, {7, 1});
  const TPoint end = editor.TextPointToPixel({10, 2});
  editor.PastePrimarySelection(end.X + 1, end.Y + 1);
  EXPECT_EQ(CaretPictureOf(editor), "select 1\nfrom dualselect|");

  editor.SetReadOnly(true);
  editor.PastePrimarySelection(at.X + 1, at.Y + 1);
  EXPECT_EQ(CaretPictureOf(editor), "select 1\nfrom dualselect|");
}

TEST_F(ClipboardFixture, AGoneEditorNoLongerOffersItsSelection) {
  {
    TVelEdit other;
    other.SetHost(&host);
    other.Lines().Add("abc");
    other.PlaceCaretAndSelection({3, 1}, {1, 1}, {3, 1});
    EXPECT_EQ(clipboard.SelectionOwner(), &other);
    // Detached before the block ends, so the host holds no tie to an editor that is gone; after
    // that the clipboard must have neither an owner nor a text.
    other.SetHost(nullptr);
  }
  EXPECT_EQ(clipboard.SelectionOwner(), nullptr);
  EXPECT_EQ(clipboard.SelectionText(), std::nullopt);
}

// ---- Plain text for and from other programs ----

struct PlainTextCase {
  const char* name;
  // A function instead of a reference, so the code page is fetched when the test runs and not
  // while the table is being initialized.
  const TCodePage& (*codePage)();
  std::string_view bytes;  // in the code page, as the editor copies them
  std::string_view utf8;   // what other programs read
};

const TCodePage& Gbk() {
  // Built once, on the first call; the reference handed out stays valid for the rest of the run.
  static const TCodePage page = TCodePage::ForCharset("GBK");
  return page;
}

class PlainTextTest : public ::testing::TestWithParam<PlainTextCase> {};

TEST_P(PlainTextTest, ConvertsForOtherPrograms) {
  const PlainTextCase& c = GetParam();
  const TCodePageScope scope(c.codePage());
  EXPECT_EQ(PlainTextForOtherPrograms(c.bytes), c.utf8);
}

// Bytes that are not valid UTF-8 come out as their single-byte glyphs: 0x80 as the euro sign, the
// lone lead byte 0xC3 as "Ã". A byte without a glyph, 0x81, becomes the code point of the same
// number. CR LF shrinks to LF.
const PlainTextCase kPlainTextCases[] = {
    {"LineBreaksBecomeLf", TCodePage::Utf8, "a\r\nb\r\n", "a\nb\n"},
    {"Utf8AsItIs", TCodePage::Utf8, "Grüße 日本", "Grüße 日本"},
    {"BadUtf8AsTheEditorShowsIt", TCodePage::Utf8, "\x80\xff|\xc3", "€ÿ|Ã"},
    {"SingleByteWithItsGlyphs", TCodePage::SingleByte, "\x80 \xe9\x81", "€ é\u0081"},
    {"DoubleByteDecoded", Gbk, "\xd6\xd0\xce\xc4\r\nx", "中文\nx"},
    {"NulStays", TCodePage::Utf8, "a\0b"sv, "a\0b"sv},
};

INSTANTIATE_TEST_SUITE_P(Cases, PlainTextTest, ::testing::ValuesIn(kPlainTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// In this direction line breaks pass unchanged. Each character the code page lacks becomes one
// question mark, and so does a byte that is not valid UTF-8.
TEST(PlainTextFromOtherPrograms, FitsTheCodePageWithQuestionMarks) {
  struct Row {
    const TCodePage& (*codePage)();
    std::string_view utf8;
    std::string_view bytes;
  } rows[] = {
      {TCodePage::Utf8, "Grüße\r\n日本\n", "Grüße\r\n日本\n"},
      {TCodePage::SingleByte, "€ é ß 日 \u0081", "\x80 \xe9 \xdf ? \x81"},
      {Gbk, "中文 ü €", "\xd6\xd0\xce\xc4 \xa8\xb9 \x80"},
      {Gbk, "한", "?"},
      {TCodePage::Utf8, "bad \xff", "bad ?"},
  };
  for (const Row& r : rows) {
    // Lives for one turn of the loop, so each row is converted under its own code page.
    const TCodePageScope scope(r.codePage());
    EXPECT_EQ(PlainTextFromOtherPrograms(r.utf8), r.bytes) << r.utf8;
  }
}

}  // namespace
}  // namespace vel::test
