// The editor's context menu as the window shows it: the edit commands, each enabled only
// when it can act and shown with its key, then Find and Go to line, then Save, Save As and
// Open, then the View submenu: zoom and the colour schemes.
#pragma once

#include <string>
#include <vector>

#include "editor/VelEditKeyCmds.h"
#include "highlight/ColourSchemes.h"

namespace vel {

class TCustomVelEdit;

struct TContextMenuItem {
  std::string Label;  // with & before the mnemonic letter
  std::string Keys;   // "Ctrl+Z"; empty without a binding
  TVelEditorCommand Command = ecNone;
  bool Enabled = false;
  bool SeparatorBefore = false;
  std::string Submenu = {};  // the submenu it goes into ("&View"); empty: the menu itself
  bool Checkable = false;    // one of a set of choices, shown with a mark when Checked
  bool Checked = false;
};

// The items as the menu shows them now; `scheme` is the window's colour scheme, checked in
// the View submenu.
std::vector<TContextMenuItem> ContextMenuItems(const TCustomVelEdit& editor,
                                               TColourScheme scheme = csClassic);

// A binding's keys as desktop menus write them: "Ctrl+Shift+Z", "Del".
std::string MenuKeyText(TShortCut shortCut);

}  // namespace vel
