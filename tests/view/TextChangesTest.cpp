// What assistive technology is told of each change of the text: applied in order to the text
// as it was, the changes give the text as it is.
#include "view/TextChanges.h"

#include <gtest/gtest.h>

#include <codecvt>
#include <locale>
#include <random>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "editor/CaretPicture.h"
#include "editor/VelEditKeyCmds.h"
#include "platform/Clipboard.h"
#include "platform/headless/HeadlessClipboard.h"
#include "text/CodePage.h"
#include "view/AccessibleText.h"

namespace vel::test {
namespace {

// TTextChange counts positions and lengths in UTF-16 units, so UTF-8 texts are converted before
// they are compared or spliced. A character outside the basic plane becomes a surrogate pair and
// counts as 2. Malformed UTF-8 makes from_bytes throw std::range_error.
std::u16string Utf16(const std::string& utf8) {
  std::wstring_convert<std::codecvt_utf8_utf16<char16_t>, char16_t> convert;
  return convert.from_bytes(utf8);
}

// The callback appends the changes of successive notifications to told and counts the
// notifications in updates, so a test can tell one change from one call. Tracking is on before a
// test sets its text, hence the clearing of told after each setup.
class TextChangesTest : public EditorFixture {
 protected:
  TextChangesTest() {
    SetClipboard(&clipboard);
    editor.TrackTextChanges(true);
    editor.OnTextChanges = [this](const std::vector<TTextChange>& changes) {
      for (const TTextChange& change : changes) told.push_back(change);
      ++updates;
    };
  }
  // The clipboard set for the test is a member of this object, so it is unset before that member
  // is destroyed.
  ~TextChangesTest() override { SetClipboard(nullptr); }
  std::string Whole() { return TAccessibleText(editor).Text(0, TAccessibleText(editor).Length()); }
  // The model text with the changes told applied.
  void Apply(std::u16string& model) {
    // A position refers to the text as the earlier changes left it. For a line break in
    // "ab|c\ndef", "c" is taken out at 2, leaving "ab\ndef", then "c\n" goes in at 3, giving
    // "ab\nc\ndef". When Removed is empty its text is not compared, but RemovedUnits still says
    // how much to take out.
    for (const TTextChange& change : told) {
      ASSERT_LE(change.Position + change.RemovedUnits, std::int64_t(model.size()));
      if (!change.Removed.empty()) {
        ASSERT_EQ(model.substr(std::size_t(change.Position), std::size_t(change.RemovedUnits)),
                  Utf16(change.Removed));
      }
      model.replace(std::size_t(change.Position), std::size_t(change.RemovedUnits),
                    Utf16(change.Inserted));
    }
    told.clear();
  }
  void Run(TVelEditorCommand command, char c = '\0') { editor.ProcessCommand(command, c, nullptr); }

  TCodePageScope codePage{TCodePage::Utf8()};
  THeadlessClipboard clipboard;
  std::vector<TTextChange> told;
  int updates = 0;
};

TEST_F(TextChangesTest, EditsAreToldWithTheirOffsetsAndTexts) {
  // An accented letter of two bytes counts as one unit, so typing after it is told at offset 1.
  // Deleting a line takes the break after it, but the last line has none, so there the break
  // before it goes: "\ndef" at 6.
  struct {
    const char* picture;
    TVelEditorCommand command;
    char c;
    std::vector<TTextChange> expected;
  } const cases[] = {
      {"ab|c\ndef", ecChar, 'x', {{2, "", 0, "x"}}},
      {"\xC3\xA9|c", ecChar, 'x', {{1, "", 0, "x"}}},
      {"ab\xC3\xA9|c", ecDeleteLastChar, '\0', {{2, "\xC3\xA9", 1, ""}}},
      {"ab|c\ndef", ecLineBreak, '\0', {{2, "c", 1, ""}, {3, "", 0, "c\n"}}},
      {"abc\n|def", ecDeleteLastChar, '\0', {{3, "\ndef", 4, ""}, {3, "", 0, "def"}}},
      {"abc\nd|ef\ngh", ecDeleteLine, '\0', {{4, "def\n", 4, ""}}},
      {"abc\ngh\nd|ef", ecDeleteLine, '\0', {{6, "\ndef", 4, ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    SetCaretPicture(editor, c.picture);
    // Setting up the picture changes the text too, and that change would be told first.
    told.clear();
    Run(c.command, c.c);
    EXPECT_EQ(told, c.expected);
  }
}

TEST_F(TextChangesTest, AManyLinePasteIsToldAsOneChange) {
  SetCaretPicture(editor, "ab|cd\nlast");
  std::string pasted;
  for (int i = 0; i < 100; ++i) pasted += "line " + std::to_string(i) + "\r\n";
  clipboard.Put(CF_TEXT, pasted);
  // Replaying the single change on this earlier copy checks the hundred inserted lines without
  // spelling them out.
  std::u16string model = Utf16(Whole());
  told.clear();
  updates = 0;
  Run(ecPaste);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(updates, 1) << told.size() << " " << told[0].Inserted.substr(0, 40);
  EXPECT_EQ(told[0].Position, 2);
  Apply(model);
  EXPECT_EQ(model, Utf16(Whole()));
}

// Random edits, pastes, undos and redos: the changes told always carry the text along.
TEST_F(TextChangesTest, ToldChangesCarryTheTextAlong) {
  SetCaretPicture(editor, "select \xC3\xA9, \xF0\x9D\x84\x9E\nfrom dual;\n|");
  // The fixed seed repeats the same edits in each run, so a failing step can be reproduced.
  std::mt19937 random(5);
  // Twelve lines are told as one change.
  const char* const pastes[] = {"x", "a\r\nb", "\xF0\x9D\x84\x9E\r\n", "", "1\r\n2\r\n3\r\n4",
                                "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n"};
  std::u16string model = Utf16(Whole());
  told.clear();
  for (int step = 0; step < 600; ++step) {
    const int lines = editor.Lines().Count();
    // The line may be one past the last, and the added 1 keeps the divisor above zero even for a
    // text without lines.
    const TextPoint at{int(random() % 12) + 1, int(random() % std::uint32_t(lines + 1)) + 1};
    switch (random() % 9) {
      case 0: Run(ecChar, "ab \xC3"[random() % 3]); break;
      case 1: Run(ecDeleteLastChar); break;
      case 2: Run(ecDeleteChar); break;
      case 3: Run(ecLineBreak); break;
      case 4: Run(ecUndo); break;
      case 5: Run(ecRedo); break;
      case 6:
        clipboard.Put(CF_TEXT, pastes[random() % std::size(pastes)]);
        Run(ecPaste);
        break;
      case 7: editor.PlaceCaretAndSelection(at, editor.CaretPos(), at); break;  // then cut
      case 8: Run(ecDeleteLine); break;
    }
    // Replaying after each step ties a wrong change to the command that caused it and brings the
    // model level with the editor for the next step.
    Apply(model);
    ASSERT_EQ(model, Utf16(Whole())) << "step " << step;
  }
}

}  // namespace
}  // namespace vel::test
