/*
 * Parses small form descriptions with ReadForm and checks the resulting tree of objects,
 * properties, collection items and children. Values are read through typed accessors that throw
 * EFormError on a mismatch, the same type ReadForm throws for bad syntax.
 */
#include <gtest/gtest.h>

#include "platform/FormReader.h"

namespace vel::test {
namespace {

TEST(FormReader, ReadsObjectsPropertiesAndValues) {
  TFormObject form = ReadForm(R"(object Main: TMain
  Left = -106
  Caption = 'It''s ' + #86'elmora'
  Visible = True
  Font.Style = [fsBold, fsItalic]
  Empty = []
  Keys = <
    item
      Command = ecUp
      ShortCut = 38
    end
    item
      Command = ecDown
    end>
  object Child: TChild
    Width = 4
  end
end
)");
  EXPECT_EQ(form.Name, "Main");
  EXPECT_EQ(form.ClassName, "TMain");
  // The child's Width is not among the six: nested objects go to Children with their own
  // properties. The assertion guards the indexing below.
  ASSERT_EQ(form.Properties.size(), 6u);
  EXPECT_EQ(FormInteger(form.Properties[0]), -106);
  // The doubled quote stands for one quote, #86 is the character with code 86, 'V', and '+' joins
  // the pieces: "It's " + "V" + "elmora".
  EXPECT_EQ(FormString(form.Properties[1]), "It's Velmora");
  EXPECT_TRUE(FormBoolean(form.Properties[2]));
  EXPECT_EQ(form.Properties[3].Name, "Font.Style");
  EXPECT_EQ(form.Properties[3].Value.Members, (std::vector<std::string>{"fsBold", "fsItalic"}));
  EXPECT_TRUE(form.Properties[4].Value.Members.empty());
  const auto& items = form.Properties[5].Value.Items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(FormIdentifier(items[0].Properties[0]), "ecUp");
  EXPECT_EQ(FormInteger(items[0].Properties[1]), 38);
  ASSERT_EQ(form.Children.size(), 1u);
  EXPECT_EQ(form.Children[0].Name, "Child");
  EXPECT_EQ(FormInteger(form.Children[0].Properties[0]), 4);
}

// Each message is searched for as a substring, so a row without a "line N:" prefix leaves the line
// number unchecked.
TEST(FormReader, ErrorsNameTheLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"object A: TA\n  X = 'open\nend\n", "line 2: unterminated string"},
      {"object A: TA\n  X 5\nend\n", "line 2: '=' was expected"},
      {"object A: TA\n  X = 1\n", "'end' was expected"},
      {"thing A: TA\nend\n", "line 1: 'object' was expected"},
      {"object A: TA\nend\nextra", "text after the last 'end'"},
  };
  for (const auto& c : cases) {
    try {
      ReadForm(c.text);
      // Reached only when ReadForm did not throw.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const EFormError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// Parsing succeeds here because the reader accepts any value type; the type is checked only when
// an accessor asks for it.
TEST(FormReader, WrongValueTypeIsAnError) {
  TFormObject form = ReadForm("object A: TA\n  X = 'text'\nend\n");
  EXPECT_THROW(FormInteger(form.Properties[0]), EFormError);
  EXPECT_THROW(FormBoolean(form.Properties[0]), EFormError);
}

}  // namespace
}  // namespace vel::test
