// A row of a command table: a picture before, one command, the picture after.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <initializer_list>
#include <string>

#include "CaretPicture.h"
#include "EditorFixture.h"
#include "text/CodePage.h"

namespace vel::test {

inline TVelEditorOptions Options(std::initializer_list<TVelEditorOption> add,
                                 std::initializer_list<TVelEditorOption> remove = {}) {
  TVelEditorOptions options = DefaultOptions;
  for (TVelEditorOption o : add) options.Include(o);
  for (TVelEditorOption o : remove) options.Exclude(o);
  return options;
}

struct CommandCase {
  const char* name;
  const char* before;
  TVelEditorCommand command;
  const char* after;
  TVelEditorOptions options = DefaultOptions;
};

inline std::string CaseName(const ::testing::TestParamInfo<CommandCase>& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// Runs each row in the single-byte code page, so every byte is one character.
class CommandTableTest : public EditorFixture, public ::testing::WithParamInterface<CommandCase> {
 protected:
  void RunCase() {
    const CommandCase& c = GetParam();
    editor.SetOptions(c.options);
    SetCaretPicture(editor, c.before);
    ASSERT_EQ(CaretPictureOf(editor), c.before) << "the picture does not load as drawn";
    editor.ProcessCommand(c.command, '\0', nullptr);
    EXPECT_EQ(CaretPictureOf(editor), c.after);
  }

  TCodePageScope codePage{TCodePage::SingleByte()};
};

}  // namespace vel::test
