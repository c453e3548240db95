// The text area painted through the SQL highlighter: token styles, comments across lines, and
// the line-end mark's colours.
#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "highlight/VelHighlighterSQL.h"
#include "platform/headless/RecordingCanvas.h"
#include "text/CodePage.h"
#include "view/LongLines.h"
#include "view/ScreenPicture.h"

namespace vel::test {
namespace {

// Gives an editor an SQL highlighter and a view of 24 cells by 3 lines, and turns what was painted
// into text in which each styled run is tagged with its look.
class HighlightedPaintingTest : public EditorFixture {
 protected:
  HighlightedPaintingTest() {
    sql.SetSQLDialect(sqlOracle);
    // Colours of their own make each look visible in the picture.
    sql.CommentAttri()->SetForeground(clGreen);
    sql.KeyAttri()->SetForeground(clNavy);
    sql.StringAttri()->SetForeground(clMaroon);
    // The looks in Paint expect white behind every token, though only the space attribute is given
    // that background.
    sql.SpaceAttri()->SetBackground(clWhite);
    editor.SetHighlighter(&sql);
    // The size is taken after the highlighter is set, because its bold and italic attributes
    // enlarge the cell; measured earlier, the view would hold fewer than 24 cells.
    host.SetClientSize(editor.GutterWidth() + 2 + 24 * editor.CharWidth(),
                       3 * editor.LineHeight());
    editor.Resized();
  }
  std::string Paint() {
    // Drops what an earlier call recorded, so that a test can paint repeatedly.
    canvas.Clear();
    editor.Paint(canvas, {editor.GutterWidth(), 0, host.ClientWidth(), host.ClientHeight()});
    // "cm" has the comment's colours without the italics, which tells the line-end mark from
    // comment text.
    return ScreenPicture(editor, 24, 3)
        .Look("c", clGreen, clWhite, fsItalic)
        .Look("k", clNavy, clWhite, fsBold)
        .Look("s", clMaroon, clWhite)
        .Look("d", clWindowText, clWhite, fsBold)
        .Look("cm", clGreen, clWhite)
        .Render(canvas);
  }

  // Destroyed before the members of the base fixture, so the highlighter goes before the editor.
  TSQLHighlighter sql;
  RecordingCanvas canvas;
};

TEST_F(HighlightedPaintingTest, TokensTakeTheirAttributes) {
  // The first row is full after "--" at cell 24, so the final "c" is cut off. The comment opened
  // on the second line has to carry over into the third.
  SetLines({"select 'x' from dual; -- c", "/* open", "still */ NUMBER"});
  EXPECT_EQ(Paint(), Rows({
                         "{k:select} {s:'x'} {k:from} dual; {c:--}|",
                         "{c:/*} {c:open}                 |",
                         "{c:still} {c:*/} {d:NUMBER}         |",
                     }));
}

TEST_F(HighlightedPaintingTest, LineEndMarkTakesTheCommentColoursAfterAComment) {
  // Works on a copy; the editor sees the change only through SetOptions.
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
  // Only the first row is compared. It holds no tags, so "select" has lost its keyword look.
  EXPECT_EQ(picture.substr(0, picture.find('\n')), "select 1                |");
}

TEST_F(HighlightedPaintingTest, CellFitsTheBoldAndItalicAttributes) {
  // An editor without a highlighter, as the measure for the plain font.
  TVelEdit plain;
  EXPECT_GT(editor.CharWidth(), plain.CharWidth());    // bold words
  EXPECT_GT(editor.LineHeight(), plain.LineHeight());  // italic comments
}

// A long line is painted from a window around the painted columns, scanned from a mark: the
// picture is the one a scan of the whole line gives, wherever the view stands.
TEST_F(HighlightedPaintingTest, LongLinesPaintAsFromTheirStart) {
  struct Case {
    const char* name;
    std::string line;
    bool utf8;
  };
  std::string open = "x := 1; /* a comment that runs on and on";
  for (int i = 0; i < 6; ++i) open += " and\ton";
  const Case cases[] = {
      {"statements", std::string(20, ' ') + "select 'it''s' from dual; -- done", false},
      {"a comment open before the view", open + " */ select 1 from t", false},
      {"a q-string across the view", "v := q'[ab ]' ]' select" + std::string(30, 'x') + "]';", false},
      {"tabs", "select\t1,\t'a\tb'\tfrom\tdual;\t-- t\tt", false},
      {"UTF-8", "select 'Grüße 漢字' from dual; -- ñ 漢 x", true},
  };
  struct Restore {
    // Read when the object is created, so it must come before the loops change these static
    // values, which other tests share.
    int minLength = TLongLines::minLength, step = TLongLines::step;
    ~Restore() {
      TLongLines::minLength = minLength;
      TLongLines::step = step;
    }
  } restore;
  for (const Case& c : cases) {
    TCodePageScope codePage{c.utf8 ? TCodePage::Utf8() : TCodePage::SingleByte()};
    for (bool special : {false, true}) {
      TVelEditorOptions options = editor.Options();
      // The option outlasts each round, so it is switched off explicitly for the next case.
      if (special) options.Include(eoShowSpecialChars);
      else options.Exclude(eoShowSpecialChars);
      editor.SetOptions(options);
      SetLines({"-- before", c.line.c_str(), "after"});
      // Twenty positions, columns 1 to 58, so the view's left edge falls inside tokens, comments
      // and tabs.
      for (int column = 1; column < 60; column += 3) {
        // No line reaches this length, so the reference picture comes from a scan of the whole
        // line.
        TLongLines::minLength = 1 << 30;
        editor.SetFirstVisibleColumn(column);
        const std::string whole = Paint();
        // Every case line is longer than 16 bytes and now counts as long, while the short lines
        // around it do not. A step of 5 puts marks close together.
        TLongLines::minLength = 16;
        TLongLines::step = 5;
        // Replaces the line by its own text, so marks from an earlier column cannot help this one.
        editor.Lines().Put(1, std::string(editor.Lines().Get(1)));  // marks from afresh
        editor.SetFirstVisibleColumn(column);
        EXPECT_EQ(Paint(), whole) << c.name << ", from column " << column
                                  << (special ? ", special characters shown" : "");
        // Back to a wide step before the next reference picture.
        TLongLines::step = 4 * 1024;
      }
    }
  }
}

}  // namespace
}  // namespace vel::test
