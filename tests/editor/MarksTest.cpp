// Marks and the editor's marks list: ownership, look-ups, owner tracking and gutter repaints.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EditorFixture.h"
#include "editor/VelEditMarks.h"

namespace vel::test {
namespace {

// The constructor replaces the editor's OnChange with a counter, so listChanges tells how often
// the marks list reported a change.
class MarksTest : public EditorFixture {
 protected:
  MarksTest() {
    SetLines({"a", "b", "c", "d", "e", "f"});
    editor.Marks().OnChange = [this] { ++listChanges; };
  }

  // The line is set while the mark is still invisible, so that write repaints nothing. The list
  // takes ownership; the returned pointer stays good as long as the list, or whoever takes the
  // mark back out, keeps it.
  TVelEditMark* Add(int line) {
    auto mark = std::make_unique<TVelEditMark>(&editor);
    mark->SetLine(line);
    return editor.Marks().Add(std::move(mark));
  }

  int listChanges = 0;
};

TEST_F(MarksTest, NewMarkIsAnInvisibleNonBookmark) {
  TVelEditMark mark(&editor);
  EXPECT_EQ(mark.Line(), 0);
  EXPECT_EQ(mark.Column(), 0);
  EXPECT_EQ(mark.ImageIndex(), 0);
  EXPECT_FALSE(mark.Visible());
  EXPECT_FALSE(mark.UseInternalImage());
  EXPECT_EQ(mark.BookmarkIndex(), -1);
  EXPECT_FALSE(mark.HoldsBookmark());
  mark.SetBookmarkIndex(0);
  EXPECT_TRUE(mark.HoldsBookmark());
}

TEST_F(MarksTest, AddRemoveAndAccessInOrder) {
  TVelEditMark* a = Add(1);
  TVelEditMark* b = Add(2);
  TVelEditMark* c = Add(3);
  EXPECT_EQ(listChanges, 3);
  ASSERT_EQ(editor.Marks().Count(), 3);
  EXPECT_EQ(editor.Marks()[0], a);
  EXPECT_EQ(editor.Marks().Items(2), c);

  std::unique_ptr<TVelEditMark> removed = editor.Marks().Remove(b);
  EXPECT_EQ(removed.get(), b);  // handed back, not destroyed
  EXPECT_EQ(removed->Line(), 2);
  EXPECT_EQ(listChanges, 4);
  EXPECT_EQ(editor.Marks().Count(), 2);
  EXPECT_EQ(editor.Marks().IndexOf(c), 1);
  EXPECT_EQ(editor.Marks().Remove(b), nullptr);  // no longer there

  std::vector<std::unique_ptr<TVelEditMark>> all = editor.Marks().RemoveAll();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].get(), a);
  EXPECT_EQ(all[1].get(), c);
  EXPECT_EQ(editor.Marks().Count(), 0);
}

TEST_F(MarksTest, MarksOnLineKeepsListOrderAndStopsAtSixteen) {
  std::vector<TVelEditMark*> onThree;
  for (int i = 0; i < 20; ++i) {
    Add(2);
    onThree.push_back(Add(3));
  }
  TVelEditMarks found = editor.Marks().MarksOnLine(3);
  for (int i = 0; i < MaxMarksOnLine; ++i) EXPECT_EQ(found[i], onThree[i]);

  TVelEditMarks none = editor.Marks().MarksOnLine(5);
  for (TVelEditMark* m : none) EXPECT_EQ(m, nullptr);
}

// Remove clears the owner and a second Add does not set it again. The pointer in mark stays usable
// throughout, as only the ownership of the object moves.
TEST_F(MarksTest, OwnerIsKeptOnlyWhileTheMarkIsListed) {
  TVelEditMark* mark = Add(1);
  EXPECT_EQ(mark->OwnerEditor(), &editor);
  std::unique_ptr<TVelEditMark> removed = editor.Marks().Remove(mark);
  EXPECT_EQ(removed->OwnerEditor(), nullptr);
  editor.Marks().Add(std::move(removed));
  EXPECT_EQ(mark->OwnerEditor(), nullptr);  // the reference is gone for good

  TVelEditMark unowned(nullptr);
  EXPECT_EQ(unowned.OwnerEditor(), nullptr);
  unowned.SetVisible(true);
  unowned.SetLine(3);  // no editor to tell
}

// The mark is visible and on a line, the state in which a write asks its editor for a repaint. The
// inner block ends the editor's life first, so the later writes must find the owner gone.
TEST(MarkOwner, MarkOutlivingItsEditorReportsNoOwner) {
  std::unique_ptr<TVelEditMark> kept;
  {
    HeadlessWindowHost host(640, 480);
    TVelEdit editor;
    editor.SetHost(&host);
    editor.Lines().Add("x");
    kept = std::make_unique<TVelEditMark>(&editor);
    kept->SetLine(1);
    kept->SetVisible(true);
    editor.SetHost(nullptr);
  }
  kept->SetLine(2);  // must not reach the destroyed editor
  kept->SetImageIndex(1);
  EXPECT_EQ(kept->OwnerEditor(), nullptr);
}

TEST(MarkList, EditorRepaintsItsWholeGutterOnListChanges) {
  HeadlessWindowHost host(640, 480);
  TVelEdit editor;
  editor.SetHost(&host);
  host.ClearRecords();
  TVelEditMark* mark = editor.Marks().Add(std::make_unique<TVelEditMark>(&editor));
  editor.Marks().Remove(mark);
  EXPECT_EQ(host.Invalidated, (std::vector<TRect>(2, TRect{0, 0, 30, 480})));
  editor.SetHost(nullptr);
}

// Writes to a visible, owned mark repaint the gutter rows of the lines involved.
TEST_F(MarksTest, WritesRepaintTheMarksRows) {
  TVelEditMark* mark = Add(2);
  auto row = [](int line) { return TRect{0, (line - 1) * 16, 30, line * 16}; };

  host.ClearRecords();
  mark->SetImageIndex(4);  // invisible: nothing to repaint
  mark->SetLine(3);
  mark->SetUseInternalImage(true);
  mark->SetColumn(7);
  EXPECT_TRUE(host.Invalidated.empty());
  EXPECT_EQ(mark->Column(), 7);

  mark->SetVisible(true);
  EXPECT_EQ(host.Invalidated, (std::vector<TRect>{row(3)}));
  host.ClearRecords();
  mark->SetVisible(true);  // unchanged
  EXPECT_TRUE(host.Invalidated.empty());

  // A move repaints the old row, where the mark has to disappear, and then the new one.
  mark->SetLine(5);
  EXPECT_EQ(host.Invalidated, (std::vector<TRect>{row(3), row(5)}));
  host.ClearRecords();
  mark->SetImageIndex(2);
  mark->SetUseInternalImage(false);
  EXPECT_EQ(host.Invalidated, (std::vector<TRect>{row(5), row(5)}));
  host.ClearRecords();
  mark->SetVisible(false);
  EXPECT_EQ(host.Invalidated, (std::vector<TRect>{row(5)}));
}

TEST_F(MarksTest, LineWriteFromZeroRepaintsOnlyTheNewRow) {
  auto mark = std::make_unique<TVelEditMark>(&editor);
  mark->SetVisible(true);
  host.ClearRecords();
  mark->SetLine(4);
  EXPECT_EQ(host.Invalidated, (std::vector<TRect>{{0, 48, 30, 64}}));
}

}  // namespace
}  // namespace vel::test
