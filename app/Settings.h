// The settings that outlast a window (SQL*Plus starts a new Velmora for every EDIT): the
// text's zoom, the window's place and size, the colour scheme and the indent width. They live
// in an INI file as QSettings writes it, keys in its [General] group; everything else in the
// file (other groups, unknown keys, comments) is the user's and is given back unchanged.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "highlight/ColourSchemes.h"

namespace vel {

struct TWindowGeometry {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool Maximized = false;
  bool operator==(const TWindowGeometry&) const = default;
};


// Each value is unset when the file lacks it or holds one that cannot be used.
struct TEditorSettings {
  std::optional<int> Zoom{};                  // zoom: the text's font size in pixels, 6..72
  std::optional<TWindowGeometry> Geometry{};  // geometry: x,y,width,height[,maximized]
  std::optional<TColourScheme> Scheme{};      // scheme: classic, colour, dark or auto
  std::optional<int> Indent{};                // indent: 1..16
  bool operator==(const TEditorSettings&) const = default;

  TColourScheme SchemeOrDefault() const { return Scheme.value_or(csClassic); }
};

constexpr int kMinSettingsZoom = 6, kMaxSettingsZoom = 72;
constexpr int kMinIndent = 1, kMaxIndent = 16;
// Beyond these a geometry is garbage, not a screen.
constexpr int kMaxGeometryPlace = 100000, kMaxGeometrySize = 100000;
// A larger file is not ours to read or rewrite.
constexpr long kMaxSettingsFileSize = 1 << 20;

// $XDG_CONFIG_HOME/velmora/velmora.conf when XDG_CONFIG_HOME is absolute, else
// $HOME/.config/velmora/velmora.conf; empty without a home (then there are no settings).
std::string SettingsPath();

// The settings in the file at `path`. A missing file has none, quietly; a value that cannot
// be used, or a file that cannot be read, adds one line to `warnings` (for the caller to
// print after "velmora: ") and leaves the value unset. Never blocks on a named pipe.
TEditorSettings LoadSettings(const std::string& path, std::vector<std::string>* warnings = nullptr);

// Writes the values `settings` sets (unset ones and values out of range are left as the file
// has them) into the file at `path`, when one differs from what the file holds now; the file
// is read again just before, so that the changes other windows wrote meanwhile stay. Only
// the lines of changed keys are rewritten. The new file replaces the old one by a rename
// (through a symbolic link), so the file is always whole. Returns false with the reason in
// `error` when it cannot be written; the old file is then as it was.
bool SaveSettings(const std::string& path, const TEditorSettings& settings,
                  std::string* error = nullptr);

}  // namespace vel
