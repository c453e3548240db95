// The text area painted through the SQL highlighter: token styles, comments across lines, and
// the line-end mark's colours.
#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "highlight/VelHighlighterSQL.h"
#include "platform/headless/RecordingCanvas.h"
#include "view/ScreenPicture.h"

namespace vel::test {
namespace {

class HighlightedPaintingTest : public EditorFixture {
 protected:
  HighlightedPaintingTest() {
    sql.SetSQLDialect(sqlOracle);
    // Colours of their own make each look visible in the picture.
    sql.CommentAttri()->SetForeground(clGreen);
    sql.KeyAttri()->SetForeground(clNavy);
    sql.StringAttri()->SetForeground(clMaroon);
    sql.SpaceAttri()->SetBackground(clWhite);
    editor.SetHighlighter(&sql);
    host.SetClientSize(editor.GutterWidth() + 2 + 24 * editor.CharWidth(),
                       3 * editor.LineHeight());
    editor.Resized();
  }
  std::string Paint() {
    canvas.Clear();
    editor.Paint(canvas, {editor.GutterWidth(), 0, host.ClientWidth(), host.ClientHeight()});
    return ScreenPicture(editor, 24, 3)
        .Look("c", clGreen, clWhite, fsItalic)
        .Look("k", clNavy, clWhite, fsBold)
        .Look("s", clMaroon, clWhite)
        .Look("d", clWindowText, clWhite, fsBold)
        .Look("cm", clGreen, clWhite)
        .Render(canvas);
  }

  TSQLHighlighter sql;
  RecordingCanvas canvas;
};

TEST_F(HighlightedPaintingTest, TokensTakeTheirAttributes) {
  SetLines({"select 'x' from dual; -- c", "/* open", "still */ NUMBER"});
  EXPECT_EQ(Paint(), Rows({
                         "{k:select} {s:'x'} {k:from} dual; {c:--}|",
                         "{c:/*} {c:open}                 |",
                         "{c:still} {c:*/} {d:NUMBER}         |",
                     }));
}

TEST_F(HighlightedPaintingTest, LineEndMarkTakesTheCommentColoursAfterAComment) {
  TVelEditorOptions options = editor.Options();
  options.Include(eoShowSpecialChars);
  editor.SetOptions(options);
  SetLines({"x -- note", "y"});
  // The mark has no style of its own: the comment's colours, upright.
  EXPECT_EQ(Paint(), Rows({
                         "x·{c:--·note}{cm:¶}              |",
                         "y¶                      |",
                         "                        |",
                     }));
}

TEST_F(HighlightedPaintingTest, DisabledHighlighterPaintsPlainText) {
  SetLines({"select 1"});
  sql.SetEnabled(false);
  const std::string picture = Paint();
  EXPECT_EQ(picture.substr(0, picture.find('\n')), "select 1                |");
}

TEST_F(HighlightedPaintingTest, CellFitsTheBoldAndItalicAttributes) {
  TVelEdit plain;
  EXPECT_GT(editor.CharWidth(), plain.CharWidth());    // bold words
  EXPECT_GT(editor.LineHeight(), plain.LineHeight());  // italic comments
}

}  // namespace
}  // namespace vel::test
