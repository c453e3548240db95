#include "highlight/ColourSchemes.h"

#include <cmath>
#include <cstddef>

#include "highlight/VelHighlighterSQL.h"
#include "platform/Strings.h"

namespace vel {

namespace {

constexpr std::array<std::string_view, 4> kNames = {"classic", "colour", "dark", "auto"};

constexpr TColor Rgb(int r, int g, int b) { return static_cast<TColor>(RGB(r, g, b)); }

// The desktop's own colours and no token colours: the look the window's form describes.
constexpr TSchemeColours kClassic = {
    clWindow, clWindowText, clBtnFace, clWindowText, clHighlight, clHighlightText, clSilver,
    {clNone, clNone, clNone, clNone, clNone, clNone, clNone}};

// Every foreground at least 4.5:1 on white; the selection's text on its light blue too.
constexpr TSchemeColours kColour = {
    Rgb(0xff, 0xff, 0xff), Rgb(0x1f, 0x1f, 0x1f), Rgb(0xf3, 0xf3, 0xf3), Rgb(0x66, 0x66, 0x66),
    Rgb(0xad, 0xd6, 0xff), Rgb(0x1f, 0x1f, 0x1f), Rgb(0xd0, 0xd0, 0xd0),
    {Rgb(0x00, 0x33, 0xb3),    // keyword: blue
     Rgb(0xa3, 0x15, 0x15),    // string: dark red
     Rgb(0x09, 0x7a, 0x54),    // number: green
     Rgb(0x5f, 0x66, 0x70),    // comment: grey
     Rgb(0x8b, 0x00, 0x8b),    // SQL*Plus: magenta
     Rgb(0x9c, 0x4f, 0x00),    // symbol: brown
     Rgb(0x1f, 0x1f, 0x1f)}};  // identifier: the text's

// Every foreground at least 4.5:1 on near-black; white on a deep blue selection.
constexpr TSchemeColours kDark = {
    Rgb(0x1e, 0x1e, 0x1e), Rgb(0xd4, 0xd4, 0xd4), Rgb(0x25, 0x25, 0x26), Rgb(0x99, 0x99, 0x99),
    Rgb(0x26, 0x4f, 0x78), Rgb(0xff, 0xff, 0xff), Rgb(0x3c, 0x3c, 0x3c),
    {Rgb(0x56, 0x9c, 0xd6),    // keyword: blue
     Rgb(0xce, 0x91, 0x78),    // string: salmon
     Rgb(0xb5, 0xce, 0xa8),    // number: pale green
     Rgb(0x6a, 0x99, 0x55),    // comment: green
     Rgb(0xc5, 0x86, 0xc0),    // SQL*Plus: pink
     Rgb(0xd7, 0xba, 0x7d),    // symbol: gold
     Rgb(0xd4, 0xd4, 0xd4)}};  // identifier: the text's

double Linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

std::string_view ColourSchemeName(TColourScheme scheme) {
  return kNames[static_cast<std::size_t>(scheme)];
}

std::optional<TColourScheme> ParseColourScheme(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (EqualIgnoringAsciiCase(name, kNames[i])) return static_cast<TColourScheme>(i);
  }
  return std::nullopt;
}

bool IsDark(TColorRef background) {
  const double l = 0.2126 * Linear(GetRValue(background)) +
                   0.7152 * Linear(GetGValue(background)) +
                   0.0722 * Linear(GetBValue(background));
  // White's contrast with it (white's luminance is 1) against black's (0).
  return (1.0 + 0.05) / (l + 0.05) > (l + 0.05) / 0.05;
}

TColourScheme Resolve(TColourScheme scheme, bool desktopIsDark) {
  if (scheme != TColourScheme::csAuto) return scheme;
  return desktopIsDark ? TColourScheme::csDark : TColourScheme::csColour;
}

TSchemeColours SchemeColours(TColourScheme scheme, bool desktopIsDark) {
  switch (Resolve(scheme, desktopIsDark)) {
    case TColourScheme::csColour: return kColour;
    case TColourScheme::csDark: return kDark;
    default: return kClassic;
  }
}

void ApplyScheme(TSQLHighlighter& highlighter, TColourScheme scheme, bool desktopIsDark) {
  using Getter = TVelHighlighterAttributes* (TSQLHighlighter::*)() const;
  struct Binding {
    Getter attribute;
    std::optional<TSchemeRole> role;  // none: always the editor's colours
  };
  static constexpr Binding kBindings[] = {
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
  const TSchemeColours colours = SchemeColours(scheme, desktopIsDark);
  for (const Binding& binding : kBindings) {
    TVelHighlighterAttributes& attribute = *(highlighter.*binding.attribute)();
    attribute.SetForeground(binding.role ? colours.Role(*binding.role) : clNone);
    attribute.SetBackground(clNone);
  }
}

}  // namespace vel
