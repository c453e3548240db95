// The editor's context menu as the window shows it: the edit commands, each enabled only
// when it can act and shown with its key, then Find and Go to line, then Save, Save As and
// Open.
#pragma once

#include <string>
#include <vector>

#include "editor/VelEditKeyCmds.h"

namespace vel {

class TCustomVelEdit;

struct TContextMenuItem {
  std::string Label;  // with & before the mnemonic letter
  std::string Keys;   // "Ctrl+Z"; empty without a binding
  TVelEditorCommand Command = ecNone;
  bool Enabled = false;
  bool SeparatorBefore = false;
};

std::vector<TContextMenuItem> ContextMenuItems(const TCustomVelEdit& editor);

// A binding's keys as desktop menus write them: "Ctrl+Shift+Z", "Del".
std::string MenuKeyText(TShortCut shortCut);

}  // namespace vel
