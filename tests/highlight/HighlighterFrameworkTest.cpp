// The language-independent highlighter: attributes, the attribute list, change notification,
// Assign and the class list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "highlight/VelEditHighlighter.h"

namespace vel::test {
namespace {

// Records its name when destroyed, to see the order in which a highlighter frees them.
class LoggedAttribute : public TVelHighlighterAttributes {
 public:
  // A null log means that nothing is recorded; otherwise the log must outlive the attribute.
  LoggedAttribute(std::string name, std::vector<std::string>* log)
      : TVelHighlighterAttributes(std::move(name)), log_(log) {}
  ~LoggedAttribute() override {
    // Name() still works here because the base part is destroyed after this body.
    if (log_) log_->push_back(Name());
  }

 private:
  std::vector<std::string>* log_;
};

// A highlighter whose tokens are single bytes; attributes are given by name.
class TestHighlighter : public TVelCustomHighlighter {
 public:
  // With a log given, each attribute of the constructor reports its own destruction.
  explicit TestHighlighter(std::vector<std::string> names = {"Comment", "Space", "String"},
                           std::vector<std::string>* destroyed = nullptr) {
    for (auto& name : names) AddAttribute(std::make_unique<LoggedAttribute>(name, destroyed));
    // Comes after the attributes are added, so that they get the handler and their current values
    // become the defaults. Capturing this is sound because the highlighter owns the attributes.
    SetAttributesOnChange([this](TVelHighlighterAttributes&) { NotifyChange(); });
  }
  // Compares names exactly, case included, and gives null when none matches.
  TVelHighlighterAttributes* Find(const std::string& name) const {
    for (int i = 0; i < AttributeCount(); ++i)
      if (Attribute(i)->Name() == name) return Attribute(i);
    return nullptr;
  }
  // Adds an attribute without a log; a duplicate name makes AddAttribute throw.
  void Add(const std::string& name) { AddAttribute(std::make_unique<TVelHighlighterAttributes>(name)); }

  TVelHighlighterAttributes* StandardAttribute(int) const override { return nullptr; }
  std::string SampleSource() const override { return sample; }
  void SetSampleSource(const std::string& value) override { sample = value; }

  bool AtLineEnd() const override { return pos_ >= int(line_.size()); }
  // Gives an empty view at the line's end, but substr throws once the position is beyond it.
  std::string_view TokenText() const override { return line_.substr(pos_, 1); }
  TVelHighlighterAttributes* TokenAttribute() const override { return nullptr; }
  int TokenKind() const override { return 0; }
  int TokenStart() const override { return pos_; }
  // Does not stop at the end by itself, so callers test AtLineEnd first.
  void NextToken() override { ++pos_; }
  // Keeps a view, not a copy: the text must stay alive while the line is scanned. The second
  // argument is ignored.
  void StartLine(std::string_view text, int) override {
    line_ = text;
    pos_ = 0;
  }

  std::string sample;

 private:
  std::string_view line_;
  int pos_ = 0;
};

// Adds nothing but a class of its own, for the test that Assign compares classes.
class OtherHighlighter : public TestHighlighter {};

// Counts the change notifications it receives, as an attached editor does.
struct Listener {
  int calls = 0;
  void* sender = nullptr;
  void Changed(void* from) {
    ++calls;
    sender = from;
  }
  // Bound to this object's address, so the listener must stay in place while hooked. Two results
  // for one listener are equal, which lets a fresh one unhook.
  TVelNotifyMethod Method() { return TVelNotifyMethod::Of<&Listener::Changed>(this); }
};

TEST(HighlighterAttributesTest, NewAttributeUsesTheEditorsColoursAndNotifiesOnlyOnChange) {
  TVelHighlighterAttributes a("Key");
  EXPECT_EQ(a.Name(), "Key");
  EXPECT_EQ(a.Background(), clNone);
  EXPECT_EQ(a.Foreground(), clNone);
  EXPECT_EQ(a.Style(), 0);
  EXPECT_FALSE(a.IsBackgroundStored() || a.IsForegroundStored() || a.IsStyleStored());

  int changes = 0;
  a.OnChange = [&](TVelHighlighterAttributes& sender) {
    EXPECT_EQ(&sender, &a);
    ++changes;
  };
  // Setting the value an attribute already has is no change and stays silent.
  a.SetStyle(0);
  a.SetBackground(clNone);
  a.SetForeground(clNone);
  EXPECT_EQ(changes, 0);
  a.SetStyle(fsBold);
  a.SetBackground(clRed);
  a.SetForeground(clBlue);
  // Repeats the bold style, so the count stays at three, one for each property.
  a.SetStyle(fsBold);
  EXPECT_EQ(changes, 3);
  EXPECT_TRUE(a.IsStyleStored() && a.IsBackgroundStored() && a.IsForegroundStored());
}

TEST(HighlighterAttributesTest, AssignCopiesNameAndValuesAndNotifiesOnce) {
  TVelHighlighterAttributes source("Src"), target("Dst");
  source.SetForeground(clRed);
  source.SetStyle(fsItalic | fsUnderline);
  int changes = 0;
  target.OnChange = [&](TVelHighlighterAttributes&) { ++changes; };
  // Name, foreground and style all differ, yet they are reported together in one call.
  target.Assign(source);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(target.Name(), "Src");
  EXPECT_EQ(target.Foreground(), clRed);
  EXPECT_EQ(target.Style(), fsItalic | fsUnderline);
  target.Assign(source);  // nothing differs
  EXPECT_EQ(changes, 1);
}

TEST(HighlighterTest, BaseDefaults) {
  TestHighlighter h;
  EXPECT_EQ(h.LanguageName(), "<Unknown>");
  EXPECT_EQ(h.CurrentRange(), 0);
  EXPECT_FALSE(h.IsKeyword("select"));
  EXPECT_TRUE(h.Enabled());
  EXPECT_EQ(h.DefaultFilter(), "");

  const std::string breaks = "!\"'()*+,-./:;=?[\\]^{|}";
  // The count together with the membership loop proves that the set holds these 22 characters and
  // no others.
  EXPECT_EQ(h.WordBreakChars().count(), 22u);
  for (unsigned char c : breaks) EXPECT_TRUE(h.WordBreakChars()[c]) << c;
  EXPECT_EQ(h.WordBreakChars(), DefaultWordBreakChars());

  const TCharSet ident = h.IdentifierChars();
  // 223 characters remain. '!' is among them although it is also a word break, so the two sets
  // overlap.
  EXPECT_EQ(ident.count(), 256u - 33u);
  EXPECT_FALSE(ident[' ']);
  EXPECT_TRUE(ident['!']);
  EXPECT_TRUE(ident[255]);
}

// Byte order would put "Key" before "identifier", as capitals sort before small letters; ignoring
// case puts it after.
TEST(HighlighterTest, AttributesAreSortedIgnoringCaseAndOutOfRangeGivesNone) {
  TestHighlighter h({"string", "Comment", "identifier", "Key"});
  ASSERT_EQ(h.AttributeCount(), 4);
  std::vector<std::string> names;
  for (int i = 0; i < h.AttributeCount(); ++i) names.push_back(h.Attribute(i)->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"Comment", "identifier", "Key", "string"}));
  EXPECT_EQ(h.Attribute(-1), nullptr);
  EXPECT_EQ(h.Attribute(h.AttributeCount()), nullptr);
}

TEST(HighlighterTest, DuplicateNameIgnoringCaseIsRejected) {
  TestHighlighter h;
  try {
    h.Add("COMMENT");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Duplicates not allowed");
  }
  EXPECT_EQ(h.AttributeCount(), 3);
}

TEST(HighlighterTest, SetAttributesOnChangeRecordsTheCurrentValuesAsDefaults) {
  class Styled : public TestHighlighter {
   public:
    // An empty name list keeps out the three default attributes, so "Key" is at index 0.
    Styled() : TestHighlighter(std::vector<std::string>{}) {
      Add("Key");
      Attribute(0)->SetStyle(fsBold);
      Attribute(0)->SetForeground(clNavy);
      // Called again after the styling: bold and navy become the defaults, and the null handler
      // does not prevent that.
      SetAttributesOnChange(nullptr);
    }
  } h;
  TVelHighlighterAttributes& key = *h.Attribute(0);
  EXPECT_FALSE(key.IsStyleStored() || key.IsForegroundStored() || key.IsBackgroundStored());
  // 0 is what a new attribute starts with, but it differs from the recorded bold, so it counts as
  // a value to store.
  key.SetStyle(0);
  EXPECT_TRUE(key.IsStyleStored());
  EXPECT_FALSE(key.OnChange);
}

// A changed attribute calls its handler, which calls NotifyChange, which calls every hooked
// method. The sender they receive is the highlighter, not the attribute.
TEST(HighlighterTest, AttributeChangeReachesEachHookedEditorOnce) {
  TestHighlighter h;
  Listener one, two;
  h.HookChange(one.Method());
  h.HookChange(two.Method());
  h.Find("Comment")->SetStyle(fsItalic);
  h.Find("Comment")->SetStyle(fsItalic);  // unchanged: no call
  EXPECT_EQ(one.calls, 1);
  EXPECT_EQ(two.calls, 1);
  EXPECT_EQ(one.sender, &h);

  h.UnhookChange(one.Method());
  h.Find("String")->SetBackground(clYellow);
  EXPECT_EQ(one.calls, 1);
  EXPECT_EQ(two.calls, 2);
}

TEST(HighlighterTest, EnabledNotifiesOnlyWhenItChanges) {
  TestHighlighter h;
  Listener l;
  h.HookChange(l.Method());
  h.SetEnabled(true);
  EXPECT_EQ(l.calls, 0);
  h.SetEnabled(false);
  EXPECT_FALSE(h.Enabled());
  EXPECT_EQ(l.calls, 1);
}

TEST(HighlighterTest, AssignCopiesValuesByExactNameAndTheSettings) {
  // The target has the default names Comment, Space and String, so only "Comment" is found in
  // both.
  TestHighlighter source({"Comment", "space", "Extra"}), target;
  source.Find("Comment")->SetForeground(clGreen);
  source.Find("space")->SetStyle(fsBold);  // differs in case from the target's "Space"
  source.Find("Extra")->SetStyle(fsItalic);
  TCharSet breaks;
  breaks.set(';');
  source.SetWordBreakChars(breaks);
  source.SetDefaultFilter("SQL files (*.sql)|*.sql");
  source.SetEnabled(false);
  source.sample = "select 1";

  Listener l;
  target.HookChange(l.Method());
  target.Assign(source);

  EXPECT_EQ(target.Find("Comment")->Foreground(), clGreen);
  // Names must match in case here, unlike in the duplicate check, so "space" leaves "Space"
  // untouched.
  EXPECT_EQ(target.Find("Space")->Style(), 0);
  // Assign adds no attributes that the target lacks.
  EXPECT_EQ(target.Find("Extra"), nullptr);
  EXPECT_EQ(target.WordBreakChars(), breaks);
  EXPECT_EQ(target.DefaultFilter(), "SQL files (*.sql)|*.sql");
  EXPECT_FALSE(target.Enabled());
  EXPECT_EQ(target.sample, "select 1");
  // Word breaks, filter and sample source changed too, but without a notification.
  EXPECT_EQ(l.calls, 2);  // one attribute changed, then Enabled
}

// OtherHighlighter derives from the target's class, so a mere cast would succeed; the classes must
// be identical for the sample to be taken.
TEST(HighlighterTest, AssignTakesTheSampleSourceOnlyFromTheSameClass) {
  OtherHighlighter other;
  other.sample = "other";
  TestHighlighter target;
  target.sample = "mine";
  target.Assign(other);
  EXPECT_EQ(target.sample, "mine");
}

TEST(HighlighterTest, ScanToLineEndReachesTheEndOfTheLine) {
  TestHighlighter h;
  // A named string, because the highlighter keeps only a view of it.
  const std::string line = "a b";
  h.StartLine(line, 0);
  EXPECT_EQ(h.TokenText(), "a");
  h.ScanToLineEnd();
  EXPECT_TRUE(h.AtLineEnd());
  EXPECT_EQ(h.TokenStart(), 3);
}

TEST(HighlighterTest, DestructionFreesAttributesFromTheLastToTheFirst) {
  std::vector<std::string> destroyed;
  // The list sorts the names to a, b, C, so freeing from the end logs C, b, a.
  std::make_unique<TestHighlighter>(std::vector<std::string>{"b", "C", "a"}, &destroyed).reset();
  EXPECT_EQ(destroyed, (std::vector<std::string>{"C", "b", "a"}));
}

// The counters' addresses serve as client keys. Adding under a known key replaces the callback, so
// the first lambda is never run, and a removed client is not called; either mistake would make
// `removed` nonzero.
TEST(HighlighterTest, DestructionTellsEachRemainingClientOnce) {
  auto h = std::make_unique<TestHighlighter>();
  int first = 0, second = 0, removed = 0;
  h->AddFreeNotification(&first, [&] { ++removed; });
  h->AddFreeNotification(&first, [&] { ++first; });  // replaces
  h->AddFreeNotification(&second, [&] { ++second; });
  h->AddFreeNotification(&removed, [&] { ++removed; });
  h->RemoveFreeNotification(&removed);
  h.reset();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(removed, 0);
}

TEST(HighlighterListTest, RegistersAClassOnce) {
  TVelHighlighterList list;
  // Captures nothing, so it converts to a plain function pointer, which can be compared below.
  const THighlighterFactory make = [] {
    return std::unique_ptr<TVelCustomHighlighter>(std::make_unique<TestHighlighter>());
  };
  list.Add("TestHighlighter", make);
  // A known name is ignored, so the null does not overwrite the first factory.
  list.Add("TestHighlighter", nullptr);
  list.Add("OtherHighlighter", nullptr);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.IndexOf("OtherHighlighter"), 1);
  EXPECT_EQ(list.IndexOf("Missing"), -1);
  EXPECT_EQ(list[0].Create, make);
  EXPECT_EQ(list[0].Create()->AttributeCount(), 3);

  // The global list may already hold other classes, so only the growth is checked: one entry for
  // two registrations.
  const int before = HighlighterList().Count();
  RegisterHighlighterClass("TestHighlighter", make);
  RegisterHighlighterClass("TestHighlighter", make);
  EXPECT_EQ(HighlighterList().Count(), before + 1);
}

}  // namespace
}  // namespace vel::test
