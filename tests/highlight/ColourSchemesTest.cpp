// Colour schemes: every colour readable on its background, the token kinds told apart, the
// classic look given back exactly, csAuto following the desktop, and the schemes' names.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/Main.h"
#include "highlight/ColourSchemes.h"
#include "view/EditorColours.h"

namespace vel::test {
namespace {

// WCAG 2.x: sRGB channel to linear light, relative luminance, contrast ratio.
double Linear(int channel) {
  // Scales the channel from 0..255 to 0..1, the range the formula below expects.
  const double c = channel / 255.0;
  // The curve is a straight line near black and a power above it: channel 10 gives 0.0392 and
  // takes the line, channel 11 gives 0.0431 and takes the power.
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
// The weights add up to 1, so black gives 0 and white gives 1. The argument must be a fixed
// colour: the value of a system colour holds no red, green and blue to weigh.
double Luminance(TColor colour) {
  const TColorRef rgb = TColorRef(colour);
  return 0.2126 * Linear(GetRValue(rgb)) + 0.7152 * Linear(GetGValue(rgb)) +
         0.0722 * Linear(GetBValue(rgb));
}
// The lighter colour goes on top, so the order of the arguments does not matter. The result runs
// from 1 for equal colours to 1.05 / 0.05 = 21 for black and white; the added 0.05 also keeps
// black from dividing by zero.
double Contrast(TColor a, TColor b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// For failure messages. Red is in the lowest byte, so pure red prints as 000000FF, not as FF0000.
std::string Hex(TColor colour) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", unsigned(colour));
  return text;
}

// The schemes with fixed colours of their own. The classic one takes the desktop's colours, so its
// contrast cannot be tested here, and csAuto resolves to one of these two.
constexpr TColourScheme kColoured[] = {TColourScheme::csColour, TColourScheme::csDark};

constexpr struct {
  const char* name;
  TSchemeRole role;
} kRoles[] = {
    {"keyword", TSchemeRole::srKeyword}, {"string", TSchemeRole::srString},
    {"number", TSchemeRole::srNumber},   {"comment", TSchemeRole::srComment},
    {"SQL*Plus", TSchemeRole::srSQLPlus}, {"symbol", TSchemeRole::srSymbol},
    {"identifier", TSchemeRole::srIdentifier},
};

TEST(ColourSchemeTest, EveryForegroundReadsOnItsBackground) {
  for (const TColourScheme scheme : kColoured) {
    const TSchemeColours c = SchemeColours(scheme);
    struct Pair {
      std::string what;
      TColor foreground, background;
    };
    // The gutter and the selection have backgrounds of their own; the token roles added below are
    // all drawn on the text background.
    std::vector<Pair> pairs = {{"text", c.Text, c.Background},
                               {"gutter", c.GutterText, c.GutterBackground},
                               {"selection", c.SelectionText, c.SelectionBackground}};
    for (const auto& r : kRoles) pairs.push_back({r.name, c.Role(r.role), c.Background});
    for (const Pair& p : pairs) {
      SCOPED_TRACE(std::string(ColourSchemeName(scheme)) + " " + p.what + " " +
                   Hex(p.foreground) + " on " + Hex(p.background));
      // Fixed colours, not the desktop's, not left to the editor's.
      EXPECT_FALSE(IsSystemColor(p.foreground) || p.foreground == clNone);
      EXPECT_FALSE(IsSystemColor(p.background) || p.background == clNone);
      // 4.5 is the WCAG AA minimum for text of normal size. On white, grey 767676 just passes with
      // about 4.54 and grey 777777 fails with about 4.48.
      EXPECT_GE(Contrast(p.foreground, p.background), 4.5);
    }
  }
}

TEST(ColourSchemeTest, TokenKindsHaveTheirOwnColours) {
  const TSchemeRole coloured[] = {TSchemeRole::srKeyword, TSchemeRole::srString,
                                  TSchemeRole::srNumber,  TSchemeRole::srComment,
                                  TSchemeRole::srSQLPlus, TSchemeRole::srSymbol};
  for (const TColourScheme scheme : kColoured) {
    SCOPED_TRACE(ColourSchemeName(scheme));
    const TSchemeColours c = SchemeColours(scheme);
    // Starts with the text colour, so a token kind that looks like plain text fails just as one
    // that repeats another kind's colour does. The set is new for each scheme, so two schemes may
    // share a colour.
    std::set<TColor> seen = {c.Text};
    for (const TSchemeRole role : coloured)
      EXPECT_TRUE(seen.insert(c.Role(role)).second) << "role " << int(role) << " repeats a colour";
    // Identifiers are left out of the list above because they are meant to look like plain text.
    EXPECT_EQ(c.Role(TSchemeRole::srIdentifier), c.Text);
  }
}

TEST(ColourSchemeTest, DarkIsDarkAndColourIsLight) {
  const struct {
    TColourScheme scheme;
    bool dark;
  } cases[] = {{TColourScheme::csColour, false}, {TColourScheme::csDark, true}};
  for (const auto& t : cases) {
    SCOPED_TRACE(ColourSchemeName(t.scheme));
    const TSchemeColours c = SchemeColours(t.scheme);
    EXPECT_EQ(IsDark(TColorRef(c.Background)), t.dark);
    EXPECT_EQ(IsDark(TColorRef(c.GutterBackground)), t.dark);
    EXPECT_EQ(IsDark(TColorRef(c.Text)), !t.dark);
  }
}

// White contrasts by 1.05 / (L + 0.05) and black by (L + 0.05) / 0.05. For grey 75 that is about
// 4.61 against 4.56, so it is dark; for grey 76 it is about 4.54 against 4.62, so it is light.
// Pure red has luminance 0.2126 and is light, pure blue has 0.0722 and is dark.
TEST(ColourSchemeTest, IsDarkWhenWhiteContrastsMoreThanBlack) {
  const struct {
    TColorRef colour;
    bool dark;
  } cases[] = {
      {RGB(0xff, 0xff, 0xff), false}, {RGB(0xef, 0xef, 0xef), false},
      {RGB(0x00, 0x00, 0x00), true},  {RGB(0x1e, 0x1e, 0x1e), true},
      {RGB(0x2a, 0x2e, 0x32), true},
      // Either side of luminance 0.179, where white and black contrast equally.
      {RGB(0x75, 0x75, 0x75), true},  {RGB(0x76, 0x76, 0x76), false},
      // Luminance weighs green most and blue least.
      {RGB(0x00, 0x00, 0xff), true},  {RGB(0xff, 0x00, 0x00), false},
      {RGB(0x00, 0xff, 0x00), false},
  };
  for (const auto& t : cases) EXPECT_EQ(IsDark(t.colour), t.dark) << Hex(TColor(t.colour));
}

// Only csAuto may look at the desktop. The rows for csColour and csDark pair each with the
// opposite kind of desktop, so a scheme that followed it by mistake would show.
TEST(ColourSchemeTest, AutoFollowsTheDesktop) {
  using enum TColourScheme;
  const struct {
    TColourScheme scheme;
    bool desktopIsDark;
    TColourScheme resolved;
  } cases[] = {
      {csAuto, false, csColour},  {csAuto, true, csDark},
      {csClassic, true, csClassic}, {csColour, true, csColour}, {csDark, false, csDark},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(std::string(ColourSchemeName(t.scheme)) + (t.desktopIsDark ? " dark" : " light"));
    EXPECT_EQ(Resolve(t.scheme, t.desktopIsDark), t.resolved);
    // The form with two arguments must resolve the scheme itself; comparing one colour is enough
    // to tell which scheme it picked.
    EXPECT_EQ(SchemeColours(t.scheme, t.desktopIsDark).Background,
              SchemeColours(t.resolved).Background);
  }
}

TEST(ColourSchemeTest, NamesRoundTripAndUnknownOnesAreRejected) {
  using enum TColourScheme;
  const std::pair<TColourScheme, const char*> names[] = {
      {csClassic, "classic"}, {csColour, "colour"}, {csDark, "dark"}, {csAuto, "auto"}};
  for (const auto& [scheme, name] : names) {
    EXPECT_EQ(ColourSchemeName(scheme), name);
    EXPECT_EQ(ParseColourScheme(name), scheme);
  }
  // Case is ignored, but the whole name must match: "dar" and "darker" rule out matching by
  // prefix, and " dark" and "dark " show that blanks are not trimmed.
  EXPECT_EQ(ParseColourScheme("Dark"), csDark);
  EXPECT_EQ(ParseColourScheme("CLASSIC"), csClassic);
  for (const char* bad : {"", "color", "colours", "dar", "darker", " dark", "dark ", "light"})
    EXPECT_EQ(ParseColourScheme(bad), std::nullopt) << '"' << bad << '"';
}

// ---- Applied to the window's highlighter and editor

// Every attribute of the highlighter with the role that colours it.
using Getter = TVelHighlighterAttributes* (TSQLHighlighter::*)() const;
// Six kinds of word share the keyword colour, and table names and variables share the identifier
// colour. Space has no role because no scheme gives it a foreground. A new attribute needs a row
// here, or the coverage check in the test of the attributes fails.
constexpr struct {
  Getter attribute;
  std::optional<TSchemeRole> role;
} kBindings[] = {
    {&TSQLHighlighter::KeyAttri, TSchemeRole::srKeyword},
    {&TSQLHighlighter::PLSQLAttri, TSchemeRole::srKeyword},
    {&TSQLHighlighter::DataTypeAttri, TSchemeRole::srKeyword},
    {&TSQLHighlighter::FunctionAttri, TSchemeRole::srKeyword},
    {&TSQLHighlighter::DefaultPackageAttri, TSchemeRole::srKeyword},
    {&TSQLHighlighter::ExceptionAttri, TSchemeRole::srKeyword},
    {&TSQLHighlighter::StringAttri, TSchemeRole::srString},
    {&TSQLHighlighter::NumberAttri, TSchemeRole::srNumber},
    {&TSQLHighlighter::CommentAttri, TSchemeRole::srComment},
    {&TSQLHighlighter::SQLPlusAttri, TSchemeRole::srSQLPlus},
    {&TSQLHighlighter::SymbolAttri, TSchemeRole::srSymbol},
    {&TSQLHighlighter::IdentifierAttri, TSchemeRole::srIdentifier},
    {&TSQLHighlighter::TableNameAttri, TSchemeRole::srIdentifier},
    {&TSQLHighlighter::VariableAttri, TSchemeRole::srIdentifier},
    {&TSQLHighlighter::SpaceAttri, std::nullopt},
};

using AttributeLook = std::tuple<std::string, TColor, TColor, TFontStyles>;
// Walks the highlighter's own list of attributes instead of kBindings, so a change to an attribute
// that the table lacks is noticed too. The name is included to make a failed comparison readable.
std::vector<AttributeLook> Looks(const TSQLHighlighter& h) {
  std::vector<AttributeLook> looks;
  for (int i = 0; i < h.AttributeCount(); ++i) {
    const TVelHighlighterAttributes& a = *h.Attribute(i);
    looks.emplace_back(a.Name(), a.Foreground(), a.Background(), a.Style());
  }
  return looks;
}

using EditorLook = std::array<TColor, 7>;
// The tests build their expected values in this same order, so a colour added or moved here must
// be added or moved there as well.
EditorLook Look(TCustomVelEdit& e) {
  return {e.Color(), e.Font().Color(), e.Gutter().Color(), e.Gutter().Font().Color(),
          e.SelectedColor().Background(), e.SelectedColor().Foreground(), e.RightEdgeColor()};
}

struct ChangeCounter {
  void Changed(void*) { ++count; }
  int count = 0;
};

// One form is left untouched as the reference. A second one is taken to another scheme and back,
// and must then equal the first in every attribute and editor colour.
TEST(ColourSchemeTest, ClassicIsTheFormsLook) {
  TFrmMain fresh;
  const TSchemeColours c = SchemeColours(TColourScheme::csClassic);
  EXPECT_EQ(Look(fresh.txtEditor()),
            (EditorLook{c.Background, c.Text, c.GutterBackground, c.GutterText,
                        c.SelectionBackground, c.SelectionText, c.RightEdge}));
  // The desktop's colours.
  EXPECT_EQ(Look(fresh.txtEditor()), (EditorLook{clWindow, clWindowText, clBtnFace, clWindowText,
                                                 clHighlight, clHighlightText, clSilver}));

  for (const TColourScheme away : {TColourScheme::csDark, TColourScheme::csColour}) {
    SCOPED_TRACE(ColourSchemeName(away));
    TFrmMain form;
    ApplyScheme(form.OracleSQLHighlighter(), away);
    ApplyScheme(form.txtEditor(), away);
    // Without these two checks a scheme that changed nothing would make the way back pass without
    // proving anything.
    ASSERT_NE(Looks(form.OracleSQLHighlighter()), Looks(fresh.OracleSQLHighlighter()));
    ASSERT_NE(Look(form.txtEditor()), Look(fresh.txtEditor()));
    ApplyScheme(form.OracleSQLHighlighter(), TColourScheme::csClassic);
    ApplyScheme(form.txtEditor(), TColourScheme::csClassic);
    EXPECT_EQ(Looks(form.OracleSQLHighlighter()), Looks(fresh.OracleSQLHighlighter()));
    EXPECT_EQ(Look(form.txtEditor()), Look(fresh.txtEditor()));
  }
}

TEST(ColourSchemeTest, EachAttributeTakesItsRolesColourAndKeepsItsStyle) {
  TSQLHighlighter fresh;
  // Holds pointers, so two rows naming the same attribute count once. If the size equals the
  // highlighter's own count, each attribute has its row.
  std::set<const TVelHighlighterAttributes*> covered;
  for (const auto& b : kBindings) covered.insert((fresh.*b.attribute)());
  ASSERT_EQ(int(covered.size()), fresh.AttributeCount());

  for (const TColourScheme scheme : {TColourScheme::csColour, TColourScheme::csDark,
                                     TColourScheme::csClassic}) {
    SCOPED_TRACE(ColourSchemeName(scheme));
    const TSchemeColours c = SchemeColours(scheme);
    TSQLHighlighter h;
    // A fresh highlighter already has the classic colours, so applying classic straight away would
    // pass even if it wrote nothing.
    ApplyScheme(h, TColourScheme::csDark);  // from another scheme than the fresh one's
    ApplyScheme(h, scheme);
    for (const auto& b : kBindings) {
      const TVelHighlighterAttributes& a = *(h.*b.attribute)();
      SCOPED_TRACE(a.Name());
      // An attribute without a role must end up with no colour of its own.
      EXPECT_EQ(a.Foreground(), b.role ? c.Role(*b.role) : clNone);
      EXPECT_EQ(a.Background(), clNone);
      EXPECT_EQ(a.Style(), (fresh.*b.attribute)()->Style());
    }
  }
}

// The steps build on each other: each starts from the scheme the one before it left, so applying
// the same scheme twice must notify nobody the second time. The 14 are the rows of kBindings that
// have a role, which also means that each of those colours differs between the schemes on either
// side of a step.
TEST(ColourSchemeTest, RecolouringNotifiesHookedEditorsOncePerChangedAttribute) {
  TSQLHighlighter h;
  ChangeCounter changes;
  h.HookChange(TVelNotifyMethod::Of<&ChangeCounter::Changed>(&changes));
  const struct {
    TColourScheme scheme;
    int notified;
  } steps[] = {
      {TColourScheme::csClassic, 0},  // already so
      {TColourScheme::csDark, 14},    // every attribute but Space
      {TColourScheme::csDark, 0},
      {TColourScheme::csColour, 14},
      {TColourScheme::csClassic, 14},
  };
  for (const auto& step : steps) {
    changes.count = 0;
    ApplyScheme(h, step.scheme);
    EXPECT_EQ(changes.count, step.notified) << ColourSchemeName(step.scheme);
  }
  // The counter is declared after the highlighter and so is destroyed first; the hook has to be
  // gone by then.
  h.UnhookChange(TVelNotifyMethod::Of<&ChangeCounter::Changed>(&changes));
}

TEST(ColourSchemeTest, TheEditorTakesTheSchemesColours) {
  for (const TColourScheme scheme : kColoured) {
    SCOPED_TRACE(ColourSchemeName(scheme));
    // A new form for each scheme, so no colour left by the previous one can hide a colour that was
    // not set.
    TFrmMain form;
    ApplyScheme(form.txtEditor(), scheme);
    const TSchemeColours c = SchemeColours(scheme);
    EXPECT_EQ(Look(form.txtEditor()),
              (EditorLook{c.Background, c.Text, c.GutterBackground, c.GutterText,
                          c.SelectionBackground, c.SelectionText, c.RightEdge}));
  }
}

}  // namespace
}  // namespace vel::test
