// The gutter: settings, width, painting of numbers, separator and mark glyphs, and clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "editor/VelEditMarks.h"
#include "platform/Bitmap.h"
#include "platform/Exceptions.h"
#include "platform/headless/HeadlessFontEngine.h"
#include "platform/headless/RecordingCanvas.h"
#include "view/VelInternalImage.h"
#include "view/VelTextDrawer.h"

namespace vel::test {
namespace {

// ---- Settings ----

TEST(GutterSettings, DefaultsAndTheFont) {
  // A gutter is usable without an editor. The tests of this group rely on that and watch it
  // through OnChange.
  TVelGutter gutter;
  EXPECT_EQ(gutter.Font().Name(), "Terminal");
  EXPECT_EQ(gutter.Font().Size(), 8);
  EXPECT_EQ(gutter.Color(), clBtnFace);
  EXPECT_EQ(gutter.Width(), 30);
  EXPECT_EQ(gutter.DigitCount(), 4);
  EXPECT_EQ(gutter.CurrentDigitCount(), 4);
  EXPECT_EQ(gutter.LeftOffset(), 16);
  EXPECT_EQ(gutter.RightOffset(), 2);
  EXPECT_TRUE(gutter.Visible());
  EXPECT_TRUE(gutter.UseFontStyle());
  // All four switches start off; joining them with "or" proves that none is set.
  EXPECT_FALSE(gutter.ShowLineNumbers() || gutter.AutoSize() || gutter.LeadingZeros() ||
               gutter.ZeroStart());

  int changes = 0;
  gutter.OnChange = [&] { ++changes; };
  gutter.Font().SetColor(clRed);  // the font's own notification
  EXPECT_EQ(changes, 1);
}

// A setter of the gutter, the value passed to it and the value it must keep after clamping.
struct IntSettingCase {
  const char* name;
  void (TVelGutter::*set)(int);
  int (TVelGutter::*get)() const;
  int value, stored;
};

class GutterIntSettingTest : public ::testing::TestWithParam<IntSettingCase> {};

// A notification is due when the stored value differs, not when the argument does. WidthNegative
// turns 30 into 0 and fires once, while DigitCountSame fires not at all. The second call repeats
// the raw argument: -5 clamps to 0 again, which is no change, so the count must stand still.
TEST_P(GutterIntSettingTest, ClampsAndFiresOnlyOnChange) {
  const IntSettingCase& c = GetParam();
  TVelGutter gutter;
  int before = (gutter.*c.get)();
  int changes = 0;
  gutter.OnChange = [&] { ++changes; };
  (gutter.*c.set)(c.value);
  EXPECT_EQ((gutter.*c.get)(), c.stored);
  EXPECT_EQ(changes, c.stored != before ? 1 : 0);
  (gutter.*c.set)(c.value);
  EXPECT_EQ(changes, c.stored != before ? 1 : 0);
}

// The digit count is held between 2 and 12. The width and the two offsets have a lower bound of 0,
// and no upper bound is tested.
INSTANTIATE_TEST_SUITE_P(
    Cases, GutterIntSettingTest,
    ::testing::Values(
        IntSettingCase{"DigitCountAbove", &TVelGutter::SetDigitCount, &TVelGutter::DigitCount, 20,
                       12},
        IntSettingCase{"DigitCountBelow", &TVelGutter::SetDigitCount, &TVelGutter::DigitCount, 1,
                       2},
        IntSettingCase{"DigitCountSame", &TVelGutter::SetDigitCount, &TVelGutter::DigitCount, 4, 4},
        IntSettingCase{"WidthNegative", &TVelGutter::SetWidth, &TVelGutter::Width, -5, 0},
        IntSettingCase{"LeftOffsetNegative", &TVelGutter::SetLeftOffset, &TVelGutter::LeftOffset,
                       -1, 0},
        IntSettingCase{"RightOffsetNegative", &TVelGutter::SetRightOffset, &TVelGutter::RightOffset,
                       -9, 0},
        IntSettingCase{"RightOffsetZeroUnchanged", &TVelGutter::SetRightOffset,
                       &TVelGutter::RightOffset, 2, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GutterSettings, DigitCountAlsoSetsTheCurrentDigitCount) {
  TVelGutter gutter;
  // The current count is the one really in use and may differ from the setting after auto sizing.
  // Setting DigitCount brings the two together, at the clamped value of 12.
  gutter.SetDigitCount(20);
  EXPECT_EQ(gutter.CurrentDigitCount(), 12);
}

// The line is one-based, as in the editor; the text is what the gutter must show for it, padding
// included.
struct NumberCase {
  const char* name;
  int digitCount;
  bool leadingZeros, zeroStart;
  int line;
  const char* text;
};

class FormatLineNumberTest : public ::testing::TestWithParam<NumberCase> {};

// The digit count is a minimum width: shorter numbers are padded on the left with spaces or zeros,
// and longer ones stay whole.
TEST_P(FormatLineNumberTest, Text) {
  const NumberCase& c = GetParam();
  TVelGutter gutter;
  gutter.SetDigitCount(c.digitCount);
  gutter.SetLeadingZeros(c.leadingZeros);
  gutter.SetZeroStart(c.zeroStart);
  EXPECT_EQ(gutter.FormatLineNumber(c.line), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatLineNumberTest,
    ::testing::Values(NumberCase{"SpacesThenDigits", 3, false, false, 7, "  7"},
                      NumberCase{"LeadingZeros", 4, true, false, 7, "0007"},
                      NumberCase{"LongerNumberIsNotCut", 2, false, false, 12345, "12345"},
                      NumberCase{"LongerNumberWithZeros", 2, true, false, 123, "123"},
                      NumberCase{"ExactWidth", 3, true, false, 100, "100"},
                      NumberCase{"ZeroStartFirstLine", 4, false, true, 1, "   0"},
                      NumberCase{"ZeroStartWithZeros", 3, true, true, 1, "000"},
                      NumberCase{"ZeroStartTenth", 2, false, true, 11, "10"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GutterSettings, RealGutterWidth) {
  TVelGutter gutter;
  EXPECT_EQ(gutter.RealGutterWidth(8), 30);  // no numbers: the configured width
  gutter.SetShowLineNumbers(true);
  gutter.SetDigitCount(3);
  gutter.SetLeftOffset(8);
  // Left offset 8, right offset 2, three cells of 8 and a fixed 2 make 36. The argument is the
  // cell width, so cells of 10 give 8 + 2 + 30 + 2 = 42.
  EXPECT_EQ(gutter.RealGutterWidth(8), 36);
  EXPECT_EQ(gutter.RealGutterWidth(10), 42);
  // An invisible gutter takes no room, whatever its other settings are.
  gutter.SetVisible(false);
  EXPECT_EQ(gutter.RealGutterWidth(8), 0);
}

TEST(GutterSettings, AutoSizeDigitCount) {
  TVelGutter gutter;
  gutter.SetDigitCount(2);
  gutter.SetShowLineNumbers(true);
  gutter.SetAutoSize(true);
  int changes = 0;
  gutter.OnChange = [&] { ++changes; };

  // The argument is the number of lines, and the digits are those of the highest number shown:
  // 1000 needs four. The count can shrink again, as 99 shows below, but fires only when the digits
  // differ.
  gutter.AutoSizeDigitCount(1000);
  EXPECT_EQ(gutter.CurrentDigitCount(), 4);
  EXPECT_EQ(changes, 1);
  gutter.AutoSizeDigitCount(1500);  // same digits: no notification
  EXPECT_EQ(changes, 1);
  gutter.AutoSizeDigitCount(99);
  EXPECT_EQ(gutter.CurrentDigitCount(), 2);
  EXPECT_EQ(changes, 2);

  // Counting from zero, 1000 lines end at 999 and need three digits, while 1001 lines end at 1000
  // and need four. The counter is reset afterwards because this setter may notify as well.
  gutter.SetZeroStart(true);  // numbers run to count - 1
  changes = 0;
  gutter.AutoSizeDigitCount(1000);
  EXPECT_EQ(gutter.CurrentDigitCount(), 3);
  gutter.AutoSizeDigitCount(1001);
  EXPECT_EQ(gutter.CurrentDigitCount(), 4);
  EXPECT_EQ(changes, 2);

  // Without AutoSize the count is DigitCount, widened so that no number loses a digit.
  gutter.OnChange = nullptr;
  gutter.SetAutoSize(false);
  gutter.SetZeroStart(false);
  changes = 0;
  gutter.OnChange = [&] { ++changes; };
  gutter.AutoSizeDigitCount(123456);
  EXPECT_EQ(gutter.CurrentDigitCount(), 6);
  EXPECT_EQ(gutter.FormatLineNumber(123456), "123456");
  EXPECT_EQ(changes, 1);
  // With few lines the count falls back to DigitCount, which is 2, and not to the single digit
  // that 5 would need.
  gutter.AutoSizeDigitCount(5);
  EXPECT_EQ(gutter.CurrentDigitCount(), 2);
}

TEST(GutterSettings, AssignCopiesEverythingButTheCursor) {
  TVelGutter source;
  source.Font().SetName("Courier New");
  source.SetColor(clRed);
  source.SetWidth(40);
  source.SetShowLineNumbers(true);
  source.SetDigitCount(2);
  source.SetAutoSize(true);
  // Makes the current count 5 while DigitCount stays 2. Assign has to copy both, or the target
  // would format its numbers two digits wide until the next auto sizing.
  source.AutoSizeDigitCount(12345);
  source.SetLeadingZeros(true);
  source.SetZeroStart(true);
  source.SetLeftOffset(3);
  source.SetRightOffset(4);
  source.SetVisible(false);
  source.SetUseFontStyle(false);
  source.SetCursor(7);

  TVelGutter target;
  int changes = 0;
  target.OnChange = [&] { ++changes; };
  target.Assign(source);
  // The exact number of notifications is left open here; the target must only report that it
  // changed.
  EXPECT_GE(changes, 1);
  EXPECT_EQ(target.Font().Name(), "Courier New");
  EXPECT_EQ(target.Color(), clRed);
  EXPECT_EQ(target.Width(), 40);
  EXPECT_TRUE(target.ShowLineNumbers());
  EXPECT_EQ(target.DigitCount(), 2);
  EXPECT_EQ(target.CurrentDigitCount(), 5);
  EXPECT_TRUE(target.AutoSize() && target.LeadingZeros() && target.ZeroStart());
  EXPECT_EQ(target.LeftOffset(), 3);
  EXPECT_EQ(target.RightOffset(), 4);
  EXPECT_FALSE(target.Visible());
  EXPECT_FALSE(target.UseFontStyle());
  // The source has cursor 7, and the target keeps its own 0.
  EXPECT_EQ(target.Cursor(), 0);
}

TEST(BookMarkOptions, SettersAndAssign) {
  // Declared before both option objects, so it outlives them. They hold a pointer to the list, and
  // Assign copies that pointer, not the images.
  TImageList images(10, 10);
  TVelBookMarkOpt options;
  EXPECT_EQ(options.BookmarkImages(), nullptr);
  int changes = 0;
  options.OnChange = [&] { ++changes; };
  options.SetBookmarkImages(&images);
  // Setting the same list again must stay silent, which is why one notification is expected after
  // two calls.
  options.SetBookmarkImages(&images);
  EXPECT_EQ(changes, 1);
  options.SetEnableKeys(false);  // a plain field
  EXPECT_EQ(changes, 1);
  options.SetXoffset(20);
  options.SetLeftMargin(5);
  options.SetDrawBookmarksFirst(false);
  options.SetGlyphsVisible(false);
  // One from the image list and one from each of the four setters above. EnableKeys has added
  // none.
  EXPECT_EQ(changes, 5);

  TVelBookMarkOpt copy;
  int copyChanges = 0;
  copy.OnChange = [&] { ++copyChanges; };
  copy.Assign(options);
  // Assign changes several fields but reports them together in one notification, unlike the single
  // setters.
  EXPECT_EQ(copyChanges, 1);
  EXPECT_EQ(copy.BookmarkImages(), &images);
  EXPECT_FALSE(copy.EnableKeys() || copy.DrawBookmarksFirst() || copy.GlyphsVisible());
  EXPECT_EQ(copy.Xoffset(), 20);
  EXPECT_EQ(copy.LeftMargin(), 5);
}

// ---- The editor: width, painting, clicks ----

class TestEdit : public TVelEdit {
 public:
  using TCustomVelEdit::PaintGutter;
};

// The fixture for the tests that need a whole editor. A test sets up lines and marks, calls Paint,
// then reads the calls recorded by the canvas. Nothing is painted by itself: the canvas holds what
// the last Paint drew, so settings changed afterwards do not show until Paint is called again.
class GutterTest : public ::testing::Test {
 protected:
  // 640 x 480 client with Courier New 10 cells of 8 x 16 pixels.
  GutterTest() : host(640, 480) { editor.SetHost(&host); }
  ~GutterTest() override { editor.SetHost(nullptr); }

  // Replaces the whole text. The update block groups the clearing and the additions, so the editor
  // can treat them as one change of the line count.
  void SetLineCount(int count) {
    editor.Lines().BeginUpdate();
    editor.Lines().Clear();
    for (int i = 1; i <= count; ++i) editor.Lines().Add("line " + std::to_string(i));
    editor.Lines().EndUpdate();
  }

  // The 36-pixel gutter of three digit cells. Without glyphs: beside them the numbers need
  // room the left offset of 8 does not leave.
  void ShowThreeDigits() {
    editor.BookMarkOptions().SetGlyphsVisible(false);
    TVelGutter& g = editor.Gutter();
    g.SetShowLineNumbers(true);
    g.SetDigitCount(3);
    g.SetLeftOffset(8);
    g.SetRightOffset(2);
  }

  // Paints the given one-based lines into a rectangle as wide as the gutter is at this moment. The
  // canvas is cleared first, so results fetched from an earlier Paint must not be used afterwards.
  void Paint(int firstLine, int lastLine, int left = 0) {
    canvas.Clear();
    editor.PaintGutter(canvas, {left, 0, editor.GutterWidth(), 480}, firstLine, lastLine);
  }

  // The texts drawn, in order.
  std::vector<const CanvasCall*> Numbers() const {
    std::vector<const CanvasCall*> result;
    // A text call with an empty string is how the gutter fills a rectangle, so those calls are no
    // numbers and are left out.
    for (const CanvasCall* call : canvas.TextCalls())
      if (!call->Text.empty()) result.push_back(call);
    return result;
  }

  // Builds the mark completely before it is handed over, so the list receives it in its final
  // state. Marks() takes ownership, and the returned pointer is for comparing or changing the mark
  // only; the caller must not delete it. The default bookmark of -1 makes a plain mark, and
  // internal selects the built-in glyphs instead of an image list.
  TVelEditMark* AddMark(int line, int imageIndex, int bookmark = -1, bool internal = true) {
    auto mark = std::make_unique<TVelEditMark>(&editor);
    mark->SetLine(line);
    mark->SetImageIndex(imageIndex);
    mark->SetBookmarkIndex(bookmark);
    mark->SetUseInternalImage(internal);
    mark->SetVisible(true);
    return editor.Marks().Add(std::move(mark));
  }

  // The host comes before the editor and so outlives it. The editor is still detached by hand in
  // the destructor.
  HeadlessWindowHost host;
  TestEdit editor;
  RecordingCanvas canvas;
};

TEST_F(GutterTest, ThreeDigitGutterIs36PixelsAndMovesTheText) {
  // The pixel values in these tests rest on cells 8 wide, so a different width must stop the test
  // here.
  ASSERT_EQ(editor.CharWidth(), 8);
  host.ClearRecords();
  ShowThreeDigits();
  EXPECT_EQ(editor.GutterWidth(), 36);
  EXPECT_EQ(editor.TextOffset(), 38);
  EXPECT_EQ(editor.VisibleColumnCount(), (640 - 36 - 2) / 8);
  // The text has moved sideways, so the whole client area must be repainted. The settings are
  // changed one by one and may each invalidate something, hence the search through the records.
  EXPECT_NE(std::find(host.Invalidated.begin(), host.Invalidated.end(), TRect{0, 0, 640, 480}),
            host.Invalidated.end());
}

TEST_F(GutterTest, TextOffsetKeepsTheHorizontalScroll) {
  editor.Lines().Add(std::string(300, 'x'));
  editor.SetFirstVisibleColumn(5);
  ASSERT_EQ(editor.FirstVisibleColumn(), 5);
  ShowThreeDigits();
  // Column 5 comes first, so four cells are hidden on the left: 38 - 32 = 6. The new gutter width
  // must not reset that scroll.
  EXPECT_EQ(editor.TextOffset(), 36 + 2 - 4 * 8);
}

TEST_F(GutterTest, ChangeWithoutNewWidthInvalidatesOnlyTheGutter) {
  host.ClearRecords();
  editor.Gutter().SetColor(clRed);
  // Exactly one rectangle, 30 pixels wide: a colour or a glyph offset does not move the text, so
  // the text area must stay untouched.
  EXPECT_EQ(host.Invalidated, (std::vector<TRect>{{0, 0, 30, 480}}));
  host.ClearRecords();
  editor.BookMarkOptions().SetXoffset(14);
  EXPECT_EQ(host.Invalidated, (std::vector<TRect>{{0, 0, 30, 480}}));
}

TEST_F(GutterTest, InvisibleGutterHasNoWidthAndPaintsNothing) {
  editor.Gutter().SetVisible(false);
  EXPECT_EQ(editor.GutterWidth(), 0);
  EXPECT_EQ(editor.TextOffset(), 2);
  // A visible mark on a painted line, so that an empty canvas really means the gutter was skipped
  // along with its glyphs.
  AddMark(1, 3, 3);
  Paint(1, 1);
  EXPECT_TRUE(canvas.Calls().empty());
  editor.Gutter().SetVisible(true);
  EXPECT_EQ(editor.GutterWidth(), 30);
}

TEST_F(GutterTest, AutoSizeFollowsTheLineCount) {
  TVelGutter& g = editor.Gutter();
  g.SetShowLineNumbers(true);
  g.SetDigitCount(2);
  g.SetAutoSize(true);
  int changes = 0;
  // Keeps the editor's own handler and calls it from the replacement. Without that call the editor
  // would not hear of the new digit count, and the width checks below would fail.
  TNotifyCallback handler = g.OnChange;
  g.OnChange = [&] {
    ++changes;
    handler();
  };
  SetLineCount(1000);
  EXPECT_EQ(g.CurrentDigitCount(), 4);
  EXPECT_GE(changes, 1);
  // Left offset, right offset, four cells and the fixed 2 make 52 pixels. At 99 lines two cells
  // remain, which gives 36.
  EXPECT_EQ(editor.GutterWidth(), 16 + 2 + 4 * 8 + 2);
  SetLineCount(99);
  EXPECT_EQ(g.CurrentDigitCount(), 2);
  EXPECT_EQ(editor.GutterWidth(), 16 + 2 + 2 * 8 + 2);
}

// Without AutoSize (the main window's setting) a long text still gets all its digits.
TEST_F(GutterTest, NumbersAreNeverCut) {
  TVelGutter& g = editor.Gutter();
  g.SetShowLineNumbers(true);
  g.SetDigitCount(3);
  g.SetAutoSize(false);
  SetLineCount(123456);
  EXPECT_EQ(g.CurrentDigitCount(), 6);
  EXPECT_EQ(g.FormatLineNumber(123456), "123456");
  EXPECT_EQ(editor.GutterWidth(), 16 + 2 + 6 * 8 + 2);
  // The widening is not permanent: with ten lines the gutter returns to its three configured
  // digits, 44 pixels.
  SetLineCount(10);
  EXPECT_EQ(editor.GutterWidth(), 16 + 2 + 3 * 8 + 2);
}

TEST_F(GutterTest, WidthFollowsTheEditorsCellWidth) {
  ShowThreeDigits();
  TFont font;
  font.Assign(editor.Font());
  font.SetHeight(-20);  // cells of 12 pixels
  editor.SetFont(font);
  ASSERT_EQ(editor.CharWidth(), 12);
  // The number cells use the editor's width of 12 even though the gutter has a font of its own: 8
  // + 2 + 36 + 2 = 48.
  EXPECT_EQ(editor.GutterWidth(), 8 + 2 + 3 * 12 + 2);
}

TEST_F(GutterTest, NumbersRightAlignedInTheEditorFont) {
  ShowThreeDigits();
  // Without the gutter's font style the numbers take the font and the text colour of the editor.
  // The background remains the gutter's, so the colours set here are all different.
  editor.Gutter().SetUseFontStyle(false);
  editor.Gutter().SetColor(clYellow);
  editor.Font().SetColor(clNavy);
  SetLineCount(10);
  Paint(1, 10);
  auto numbers = Numbers();
  ASSERT_EQ(numbers.size(), 10u);
  const CanvasCall& seven = *numbers[6];
  EXPECT_EQ(seven.Text, "  7");
  EXPECT_EQ(seven.X, 8);
  // The padded text is three cells wide, so it runs from the left offset of 8 to 8 + 24 = 32. That
  // leaves the right offset of 2 before the separator at 34.
  EXPECT_EQ(seven.BytePositions().back(), 32);
  EXPECT_EQ(seven.Y, 6 * 16);  // the cell's own height: no centring offset
  EXPECT_TRUE(seven.Options & ETO_OPAQUE);
  // The number paints the background of its whole row, the strip under the glyph area and the
  // separator included. Glyphs and separator therefore have to be drawn after it.
  EXPECT_EQ(seven.Rect, (TRect{0, 96, 36, 112}));
  EXPECT_EQ(seven.State.TextColor, ColorToRGB(clNavy));
  EXPECT_EQ(seven.State.BkColor, ColorToRGB(clYellow));
  const TLogFont* font = DefaultHeadlessFontEngine().LogFontOf(seven.State.Font);
  ASSERT_NE(font, nullptr);
  EXPECT_STREQ(font->lfFaceName, "Courier New");
  EXPECT_EQ(font->lfWeight, FW_NORMAL);
}

TEST_F(GutterTest, NumbersInTheGutterFontAreCentredAndTheEditorFontComesBack) {
  ShowThreeDigits();
  editor.Gutter().Font().SetColor(clRed);
  SetLineCount(10);
  // Read before painting, because the drawer is switched to the gutter's font in between and has
  // to return to this width.
  const int cellWidth = editor.TextDrawer().CellWidth();
  // Keeps the gutter font's handles alive after painting, so the record can be measured.
  TTextDrawer keeper(0, &editor.Gutter().Font());
  Paint(1, 10);
  auto numbers = Numbers();
  ASSERT_EQ(numbers.size(), 10u);
  for (const CanvasCall* number : numbers) {
    // The gutter's font has its own character widths, yet the numbers must end at the same x as in
    // the editor's font.
    EXPECT_EQ(number->BytePositions().back(), 32) << number->Text;
    EXPECT_EQ(number->State.TextColor, ColorToRGB(clRed));
  }
  const CanvasCall& seven = *numbers[6];
  const TLogFont* font = DefaultHeadlessFontEngine().LogFontOf(seven.State.Font);
  ASSERT_NE(font, nullptr);
  EXPECT_STREQ(font->lfFaceName, "Terminal");
  TTextMetric metric;
  ASSERT_TRUE(DefaultHeadlessFontEngine().GetTextMetrics(seven.State.Font, metric));
  // The row starts at 96 and is 16 high; half of the height the font leaves over goes above the
  // digits.
  EXPECT_EQ(seven.Y, 96 + (16 - metric.tmHeight) / 2);
  // The drawer is detached and measures the editor font again.
  EXPECT_EQ(editor.TextDrawer().AttachedDC(), nullptr);
  EXPECT_EQ(editor.TextDrawer().CellWidth(), cellWidth);
  EXPECT_STREQ(editor.TextDrawer().FontStock().BaseLogFont().lfFaceName, "Courier New");
  // Each saved canvas state has been restored, so the caller gets its canvas back as it was saved.
  EXPECT_EQ(canvas.SaveLevel(), 0);
}

TEST_F(GutterTest, EmptyEditorShowsLineOne) {
  editor.Gutter().SetShowLineNumbers(true);
  ASSERT_EQ(editor.Lines().Count(), 0);
  Paint(1, 0);
  auto numbers = Numbers();
  ASSERT_EQ(numbers.size(), 1u);
  EXPECT_EQ(numbers[0]->Text, "   1");
  EXPECT_EQ(numbers[0]->Rect.Top, 0);
}

TEST_F(GutterTest, RowsBelowTheTextAreFilledAndSeparatorDrawn) {
  ShowThreeDigits();
  editor.Gutter().SetColor(clYellow);
  // Differs from the gutter's yellow, so the two separator lines can be told apart by colour.
  editor.SetColor(clWhite);
  SetLineCount(3);
  Paint(1, 3);
  const CanvasCall* fill = nullptr;
  // Looks for the call without text, which is the fill. If there were several, the last would be
  // taken.
  for (const CanvasCall* call : canvas.TextCalls())
    if (call->Text.empty()) fill = call;
  ASSERT_NE(fill, nullptr);
  EXPECT_TRUE(fill->Options & ETO_OPAQUE);
  // Three rows of 16 end at 48; the rest of the gutter down to 480 is filled in one go.
  EXPECT_EQ(fill->Rect, (TRect{0, 48, 36, 480}));
  EXPECT_EQ(fill->State.BkColor, ColorToRGB(clYellow));

  auto lines = canvas.CallsOf(CanvasCallKind::LineTo);
  ASSERT_EQ(lines.size(), 2u);
  // The separator is two vertical lines in the last two columns of the gutter: x = 34 in the
  // editor's background colour and x = 35 in the gutter's own.
  EXPECT_EQ(lines[0]->From, (TPoint{34, 0}));
  EXPECT_EQ(lines[0]->X, 34);
  EXPECT_EQ(lines[0]->Y, 480);
  EXPECT_EQ(lines[0]->State.PenColor, ColorToRGB(clWhite));
  EXPECT_EQ(lines[1]->From, (TPoint{35, 0}));
  EXPECT_EQ(lines[1]->State.PenColor, ColorToRGB(clYellow));
  EXPECT_EQ(canvas.State().BrushColor, ColorToRGB(clYellow));
}

TEST_F(GutterTest, WithoutNumbersTheRectangleIsFilled) {
  editor.Gutter().SetColor(clAqua);
  SetLineCount(3);
  // The clip starts at x = 5, so the fill must start there too and not at the edge of the gutter.
  // Without numbers this single fill replaces the row-by-row painting.
  Paint(1, 3, 5);
  auto texts = canvas.TextCalls();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_TRUE(texts[0]->Text.empty());
  EXPECT_EQ(texts[0]->Rect, (TRect{5, 0, 30, 480}));
  EXPECT_EQ(texts[0]->State.BkColor, ColorToRGB(clAqua));
  EXPECT_EQ(canvas.Count(CanvasCallKind::LineTo), 2);
  EXPECT_EQ(canvas.SaveLevel(), 0);
}

TEST_F(GutterTest, NoSeparatorLeftOfIt) {
  SetLineCount(3);
  canvas.Clear();
  // The clip ends at 20, well left of the separator near the right edge of a 30-pixel gutter, so
  // no line is drawn. Paint is not used because it always passes the full width.
  editor.PaintGutter(canvas, {0, 0, 20, 480}, 1, 3);
  EXPECT_EQ(canvas.Count(CanvasCallKind::LineTo), 0);
}

// ---- The built-in glyphs ----

TEST(BookmarkGlyphs, BitmapHoldsTenFramedButtonsWithTheirDigits) {
  // Ten glyphs lie side by side in one bitmap, so the width of each is 110 / 10 = 11.
  TVelInternalImage strip("VelEditInternalImages", 10);
  const TBitmap& bitmap = strip.Bitmap();
  ASSERT_EQ(bitmap.Width, 110);
  ASSERT_EQ(bitmap.Height, 14);
  EXPECT_EQ(strip.GlyphWidth(), 11);
  EXPECT_EQ(strip.GlyphHeight(), 14);
  const TColorRef silver = RGB(192, 192, 192), white = RGB(255, 255, 255),
                  grey = RGB(128, 128, 128), black = RGB(0, 0, 0);
  std::vector<std::vector<TColorRef>> digits;
  for (int k = 0; k < 10; ++k) {
    int left = k * 11;
    std::vector<TColorRef> digit;
    int blacks = 0;
    for (int y = 0; y < 14; ++y) {
      for (int x = 0; x < 11; ++x) {
        TColorRef c = bitmap.Pixel(left + x, y);
        SCOPED_TRACE("glyph " + std::to_string(k) + " at " + std::to_string(x) + "," +
                     std::to_string(y));
        // The order of the branches settles the corners. The silver frame comes first, then the
        // grey shadow on the right and bottom, then the white light on the left and top. Pixel (9,
        // 1) therefore counts as grey and not as white.
        if (x == 0 || x == 10 || y == 0 || y == 13) {
          EXPECT_EQ(c, silver);
        } else if (x == 9 || y == 12) {
          EXPECT_EQ(c, grey);
        } else if (x == 1 || y == 1) {
          EXPECT_EQ(c, white);
        } else if (x >= 3 && x <= 7 && y >= 3 && y <= 10) {
          // The digit sits in a field of 5 x 8 pixels, black on silver. Its 40 pixels are
          // collected in the same order for each glyph, so two digits can be compared as plain
          // lists.
          EXPECT_TRUE(c == black || c == silver);
          blacks += c == black;
          digit.push_back(c);
        } else {
          EXPECT_EQ(c, silver);
        }
      }
    }
    // A lower bound that rules out an empty button without fixing the shape of the digit.
    EXPECT_GE(blacks, 8) << "glyph " << k;
    digits.push_back(digit);
  }
  // Compares each pair once; two equal fields would mean two bookmarks that look the same.
  for (int a = 0; a < 10; ++a)
    for (int b = a + 1; b < 10; ++b) EXPECT_NE(digits[a], digits[b]) << a << " and " << b;
}

TEST(BookmarkGlyphs, StripsShareOneBitmapUntilTheLastGoes) {
  // The share count belongs to the whole process. The test starts only if no strip is still alive,
  // or the numbers below would be off.
  ASSERT_EQ(InternalBitmapShares("VelEditInternalImages"), 0);
  {
    TVelInternalImage first("VelEditInternalImages", 10);
    TVelInternalImage second("veleditinternalimages", 10);
    // Bitmap names are matched without regard to case, so both strips point at the same object and
    // count as two shares of it.
    EXPECT_EQ(&first.Bitmap(), &second.Bitmap());
    EXPECT_EQ(InternalBitmapShares("VELEDITINTERNALIMAGES"), 2);
  }
  EXPECT_EQ(InternalBitmapShares("VelEditInternalImages"), 0);
  // An unknown name throws from the constructor and must not leave an entry or a share behind.
  EXPECT_THROW(TVelInternalImage("NoSuchBitmap", 10), Exception);
  EXPECT_EQ(InternalBitmapShares("NoSuchBitmap"), 0);
}

TEST(BookmarkGlyphs, GlyphWidthRoundsTheShare) {
  TVelInternalImage strip("VelEditInternalImages", 4);  // (110 + 2) div 4
  // 110 / 4 is 27.5, and adding half the divisor before the division rounds it up to 28.
  EXPECT_EQ(strip.GlyphWidth(), 28);
  RecordingCanvas canvas;
  // Four glyphs have the indices 0 to 3. The index just past the end and a negative one are both
  // ignored without an exception.
  strip.Draw(canvas, 4, 0, 0, 16);
  strip.Draw(canvas, -1, 0, 0, 16);
  EXPECT_TRUE(canvas.Calls().empty());
}

// An extra line spacing together with the part of the strip that must be copied and the place in
// the gutter where it must land.
struct GlyphCase {
  const char* name;
  int extraSpacing;    // the line is 16 pixels plus this
  TRect source, dest;  // for bookmark 3 on line 2
};

// GutterTest is a plain fixture, so the parameter comes in through WithParamInterface instead of
// TestWithParam, which would add a second Test base.
class BuiltInGlyphTest : public GutterTest, public ::testing::WithParamInterface<GlyphCase> {};

TEST_P(BuiltInGlyphTest, BookmarkThreeShowsGlyphThree) {
  const GlyphCase& c = GetParam();
  editor.SetExtraLineSpacing(c.extraSpacing);
  SetLineCount(5);
  AddMark(2, 3, 3);
  Paint(1, 5);
  auto glyphs = canvas.CallsOf(CanvasCallKind::DrawBitmap);
  ASSERT_EQ(glyphs.size(), 1u);
  EXPECT_EQ(glyphs[0]->BitmapWidth, 110);
  EXPECT_EQ(glyphs[0]->Source, c.source);
  EXPECT_EQ(glyphs[0]->Rect, c.dest);
  // The strip stays alive after painting, held by the editor.
  EXPECT_EQ(InternalBitmapShares("VelEditInternalImages"), 1);
}

// The glyph is 14 high and starts at the left margin of 2. A line of 20 leaves 6 pixels, so it
// moves down by 3. A line of 10 is 4 too short, so 2 rows are cut at the top and 2 at the bottom:
// source rows 2 to 12 fill the line from 10 to 20.
INSTANTIATE_TEST_SUITE_P(
    Heights, BuiltInGlyphTest,
    ::testing::Values(GlyphCase{"TallLineCentres", 4, {33, 0, 44, 14}, {2, 20 + 3, 13, 20 + 17}},
                      GlyphCase{"ExactHeight", -2, {33, 0, 44, 14}, {2, 14, 13, 28}},
                      GlyphCase{"ShortLineMiddleBand", -6, {33, 2, 44, 12}, {2, 10, 13, 20}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GutterTest, GlyphStripLivesWithTheEditor) {
  {
    TestEdit other;
    other.Lines().Add("x");
    auto mark = std::make_unique<TVelEditMark>(&other);
    mark->SetLine(1);
    mark->SetImageIndex(1);
    mark->SetVisible(true);
    other.Marks().Add(std::move(mark));
    // This editor has no host, and PaintGutter works without one. Painting twice must not take a
    // second share.
    other.PaintGutter(canvas, {0, 0, 30, 480}, 1, 1);
    other.PaintGutter(canvas, {0, 0, 30, 480}, 1, 1);
    EXPECT_EQ(InternalBitmapShares("VelEditInternalImages"), 1);
  }
  // The editor's end gives back its share. The fixture's own editor has painted nothing in this
  // test and so holds none.
  EXPECT_EQ(InternalBitmapShares("VelEditInternalImages"), 0);
}

TEST_F(GutterTest, BuiltInGlyphsSkipBadIndicesAndShareNoLine) {
  SetLineCount(5);
  AddMark(1, 10, 10);  // beyond the ten glyphs: nothing, and no slot taken
  AddMark(1, 4, 4);
  AddMark(1, 5, 5);  // second on the line: no glyph
  AddMark(3, -1);
  TVelEditMark* hidden = AddMark(4, 2, 2);
  hidden->SetVisible(false);
  AddMark(5, 6, 6);  // outside the painted lines
  Paint(1, 4);
  auto glyphs = canvas.CallsOf(CanvasCallKind::DrawBitmap);
  ASSERT_EQ(glyphs.size(), 1u);
  EXPECT_EQ(glyphs[0]->Source.Left, 44);
  EXPECT_EQ(glyphs[0]->Rect.Left, 2);

  editor.BookMarkOptions().SetGlyphsVisible(false);
  Paint(1, 5);
  EXPECT_EQ(canvas.Count(CanvasCallKind::DrawBitmap), 0);
}

// ---- Numbers beside the glyphs ----

// The widest number starts at the left offset; where a line's first glyph would reach it, the
// gutter widens so that the number keeps clear of the glyph.
struct GlyphRoomCase {
  const char* name;
  int leftOffset;
  int leftMargin;
  int imageWidth;  // of an image list; 0: the built-in glyphs alone
  bool glyphsVisible;
  int width;  // of the gutter of three digit cells of 8 pixels
};

class GlyphRoomTest : public GutterTest, public ::testing::WithParamInterface<GlyphRoomCase> {};

TEST_P(GlyphRoomTest, GutterLeavesRoomBetweenGlyphAndNumber) {
  const GlyphRoomCase& c = GetParam();
  // With a width of 0 the list is created but not given to the options, so the built-in glyphs
  // decide the room.
  TImageList images(c.imageWidth, 14);
  TVelBookMarkOpt& options = editor.BookMarkOptions();
  options.SetLeftMargin(c.leftMargin);
  options.SetGlyphsVisible(c.glyphsVisible);
  if (c.imageWidth > 0) options.SetBookmarkImages(&images);
  TVelGutter& g = editor.Gutter();
  g.SetShowLineNumbers(true);
  g.SetDigitCount(3);
  g.SetLeftOffset(c.leftOffset);
  EXPECT_EQ(editor.GutterWidth(), c.width);
  EXPECT_EQ(editor.TextOffset(), c.width + 2);
  // The list is local to the test while the editor lives on in the fixture, so the pointer is
  // taken back before the list goes.
  options.SetBookmarkImages(nullptr);
}

// The number starts at the larger of the left offset and left margin + glyph width + 3. With the
// built-in width of 11 that is 2 + 11 + 3 = 16, so an offset of 8 is raised to 16 and one of 24
// stays. A margin of 6 gives 20, and images 20 wide give 25. Right offset, three cells and the
// fixed 2 are added on top.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlyphRoomTest,
    ::testing::Values(GlyphRoomCase{"NarrowOffsetWidens", 8, 2, 0, true, 16 + 2 + 24 + 2},
                      GlyphRoomCase{"DefaultOffsetIsClearAlready", 16, 2, 0, true, 44},
                      GlyphRoomCase{"WideOffsetStays", 24, 2, 0, true, 24 + 2 + 24 + 2},
                      GlyphRoomCase{"HiddenGlyphsTakeNoRoom", 8, 2, 0, false, 36},
                      GlyphRoomCase{"LeftMarginCounts", 8, 6, 0, true, 20 + 2 + 24 + 2},
                      GlyphRoomCase{"WiderImagesCount", 8, 2, 20, true, 25 + 2 + 24 + 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The main window's gutter: bookmark 1 on line 100 must not read "1100".
TEST_F(GutterTest, BookmarkGlyphKeepsClearOfAThreeDigitNumber) {
  ShowThreeDigits();
  // ShowThreeDigits has switched the glyphs off; they have to be visible for this test to mean
  // anything.
  editor.BookMarkOptions().SetGlyphsVisible(true);
  editor.Gutter().Font().SetName("Courier New");
  editor.Gutter().Font().SetHeight(-11);
  SetLineCount(120);
  editor.SetTopLine(95);
  AddMark(100, 1, 1);
  TTextDrawer keeper(0, &editor.Gutter().Font());
  Paint(95, 105);
  auto glyphs = canvas.CallsOf(CanvasCallKind::DrawBitmap);
  ASSERT_EQ(glyphs.size(), 1u);
  const CanvasCall* number = nullptr;
  for (const CanvasCall* call : Numbers())
    if (call->Text == "100") number = call;
  ASSERT_NE(number, nullptr);
  // At least 3 clear pixels between the right edge of the glyph and the start of the digits.
  EXPECT_GE(number->X - glyphs[0]->Rect.Right, 3);
}

// ---- Image list glyphs ----

class ImageListMarksTest : public GutterTest {
 protected:
  // Four images of 10 x 10, so the valid indices are 0 to 3. Their height is below the line height
  // of 16.
  ImageListMarksTest() : images(10, 10) {
    for (int i = 0; i < 4; ++i) images.Add(TBitmap(10, 10, RGB(i, i, i)));
    editor.BookMarkOptions().SetBookmarkImages(&images);
    SetLineCount(10);
  }
  // The list is a member of this class and is destroyed before the editor in the base class, so
  // the editor has to let go of it here.
  ~ImageListMarksTest() override { editor.BookMarkOptions().SetBookmarkImages(nullptr); }

  // Destination (x, y) of every drawn glyph in order.
  std::vector<TPoint> Drawn() const {
    std::vector<TPoint> result;
    for (const CanvasCall* call : canvas.CallsOf(CanvasCallKind::DrawBitmap))
      result.push_back({call->Rect.Left, call->Rect.Top});
    return result;
  }

  TImageList images;
};

TEST_F(ImageListMarksTest, BookmarksTakeTheFirstSlotAndArePaintedFirst) {
  AddMark(1, 2, -1, false);  // a plain mark, listed first
  AddMark(1, 0, 0, false);   // a bookmark on the same line
  AddMark(3, 1, 1, false);   // a bookmark on another line
  AddMark(5, 3, -1, false);  // a plain mark alone on its line
  Paint(1, 10);
  // Pass one: bookmarks in list order; pass two: the others, after the bookmark slot.
  EXPECT_EQ(Drawn(), (std::vector<TPoint>{{2, 0}, {2, 32}, {14, 0}, {14, 64}}));
}

TEST_F(ImageListMarksTest, OtherMarksFirstWhenBookmarksComeSecond) {
  editor.BookMarkOptions().SetDrawBookmarksFirst(false);
  editor.BookMarkOptions().SetLeftMargin(4);
  editor.BookMarkOptions().SetXoffset(10);
  AddMark(1, 0, 0, false);
  AddMark(1, 2, -1, false);
  AddMark(1, 3, -1, false);
  AddMark(3, 1, 1, false);
  Paint(1, 10);
  // Two plain marks both claim the first slot; the bookmarks go to the slot after.
  EXPECT_EQ(Drawn(), (std::vector<TPoint>{{4, 0}, {4, 0}, {14, 0}, {14, 32}}));
}

TEST_F(ImageListMarksTest, InvalidIndicesDrawNothingAndInternalMarksUseTheStrip) {
  AddMark(1, 4, 0, false);  // the list holds four images
  AddMark(2, -1, -1, false);
  // The image list has no index 7, so a glyph can only come from the strip.
  AddMark(3, 7, 7, true);  // asks for the built-in glyphs
  Paint(1, 10);
  auto glyphs = canvas.CallsOf(CanvasCallKind::DrawBitmap);
  ASSERT_EQ(glyphs.size(), 1u);
  // The strip's width of 110 identifies the source; a picture from the list would be 10 wide.
  EXPECT_EQ(glyphs[0]->BitmapWidth, 110);
  EXPECT_EQ(glyphs[0]->Rect.Top, 32 + 1);
}

// ---- Clicks ----

class GutterClickTest : public GutterTest {
 protected:
  GutterClickTest() {
    SetLineCount(5);
    // Stores each report for the tests to inspect. The handler captures this fixture, so it is of
    // use only while the fixture lives.
    editor.OnGutterClick = [this](TCustomVelEdit& sender, int x, int y, int line,
                                  TVelEditMark* mark) {
      EXPECT_EQ(&sender, &editor);
      clicks.push_back({x, y, line, mark});
    };
  }

  // One reported click: the pixel position as passed in, the line it falls on and the mark under
  // it, or null where there is none.
  struct Click {
    int x, y, line;
    TVelEditMark* mark;
  };
  std::vector<Click> clicks;
};

TEST_F(GutterClickTest, SlotsCountFromTheLeftEdge) {
  TVelEditMark* first = AddMark(2, 0, 0);
  AddMark(3, 0, -1);
  TVelEditMark* second = AddMark(2, 1, -1);
  struct Case {
    int x;
    TVelEditMark* expected;
  };
  // Xoffset 12: slots 0..11 and 12..23; a slot at the left margin would put x = 12 in the first.
  for (Case c :
       {Case{0, first}, Case{11, first}, Case{12, second}, Case{23, second}, Case{24, nullptr}}) {
    clicks.clear();
    editor.GutterClicked(c.x, 16 + 5);
    ASSERT_EQ(clicks.size(), 1u) << c.x;
    EXPECT_EQ(clicks[0].line, 2);
    EXPECT_EQ(clicks[0].x, c.x);
    EXPECT_EQ(clicks[0].y, 21);
    EXPECT_EQ(clicks[0].mark, c.expected) << c.x;
  }
}

TEST_F(GutterClickTest, OnlySixteenMarksOfALineCount) {
  std::vector<TVelEditMark*> marks;
  for (int i = 0; i < 20; ++i) marks.push_back(AddMark(4, 0, -1));
  // x = 181 falls into slot 15, the sixteenth and last that counts. x = 193 falls into slot 16 and
  // finds no mark although twenty were added. Both lie to the right of the gutter, whose width
  // does not limit the lookup.
  editor.GutterClicked(15 * 12 + 1, 3 * 16);
  editor.GutterClicked(16 * 12 + 1, 3 * 16);
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0].mark, marks[15]);
  EXPECT_EQ(clicks[1].mark, nullptr);
}

TEST_F(GutterClickTest, BelowTheLastLineNothingIsReported) {
  AddMark(5, 0, 0);
  // y = 82 is in the sixth row, and the text has five lines. The handler is not called at all,
  // unlike a click beside the marks of a real line, which reports null.
  editor.GutterClicked(3, 5 * 16 + 2);  // line 6 of 5
  EXPECT_TRUE(clicks.empty());
  // y = 66 is in the fifth row, the last line with text, so this click is reported.
  editor.GutterClicked(3, 4 * 16 + 2);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].line, 5);
}

}  // namespace
}  // namespace vel::test
