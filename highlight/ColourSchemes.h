// Colour schemes of the editor: the classic look in the desktop's colours, and a light and a
// dark scheme that colour each kind of token, each colour readable on its background (a WCAG
// contrast ratio of at least 4.5:1).
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "platform/Colors.h"

namespace vel {

class TSQLHighlighter;

// csAuto follows the desktop: colour on a light one, dark on a dark one.
enum class TColourScheme { csClassic, csColour, csDark, csAuto };
using enum TColourScheme;

// "classic", "colour", "dark", "auto"; parsing ignores ASCII case.
std::string_view ColourSchemeName(TColourScheme scheme);
std::optional<TColourScheme> ParseColourScheme(std::string_view name);

// Whether light text reads better than dark text on `background`: white contrasts with it
// more than black does (relative luminance below about 0.18).
bool IsDark(TColorRef background);
// csAuto as the desktop is; any other scheme as it is.
TColourScheme Resolve(TColourScheme scheme, bool desktopIsDark);

// The kinds of token a scheme colours. Keyword covers every word-list kind (PL/SQL, data
// types, functions, default packages, exceptions); string covers q-quotes; identifier covers
// table names and variables.
enum class TSchemeRole { srKeyword, srString, srNumber, srComment, srSQLPlus, srSymbol,
                         srIdentifier };
inline constexpr int kSchemeRoleCount = 7;

struct TSchemeColours {
  TColor Background;  // the text area
  TColor Text;        // text of no coloured kind
  TColor GutterBackground;
  TColor GutterText;
  TColor SelectionBackground;
  TColor SelectionText;
  TColor RightEdge;
  // Foregrounds by role; clNone is the editor's text colour.
  std::array<TColor, kSchemeRoleCount> Roles;

  TColor Role(TSchemeRole role) const { return Roles[static_cast<int>(role)]; }
};

// The colours of `scheme`, csAuto resolved by `desktopIsDark`.
TSchemeColours SchemeColours(TColourScheme scheme, bool desktopIsDark = false);

// Recolours every attribute through its setters, so that every hooked editor repaints.
// Backgrounds become the editor's; styles stay the highlighter's own (keywords bold,
// comments italic), so a scheme changes colours only.
void ApplyScheme(TSQLHighlighter& highlighter, TColourScheme scheme, bool desktopIsDark = false);

}  // namespace vel
