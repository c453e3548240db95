/*
 * Builds the context menu's items from the editor's state at the moment of the call. A fixed table
 * gives labels, commands and enabled or checked states with the key texts left empty; a last pass
 * looks up each command's binding and writes it as text. The items are plain values that don't
 * follow the editor, so a later state needs a new call.
 */
#include "app/ContextMenu.h"

#include "view/VelEdit.h"

namespace vel {

namespace {

// The binding a menu shows for a command: Ctrl with a letter where there is one (Ctrl+C
// rather than Ctrl+Insert), else the first.
TShortCut MenuShortCut(const TVelEditKeyStrokes& keys, TVelEditorCommand command) {
  // Each keeps the first binding of its kind; 0 means none so far.
  TShortCut found = 0, keypad = 0;
  for (int i = 0; i < keys.Count(); ++i) {
    const TVelEditKeyStroke& stroke = keys.Item(i);
    // A binding with a second key is skipped, as the menu text has room for one shortcut only.
    if (stroke.Command() != command || stroke.GetShortCut2() != 0) continue;
    const TShortCut shortCut = stroke.GetShortCut();
    const int key = shortCut & 0xFF;
    // Shift is allowed here, so Ctrl+Shift+Z counts as a letter binding. Returning at once lets
    // Ctrl+C win even when Ctrl+Insert came earlier and is already in found.
    if ((shortCut & scCtrl) && !(shortCut & scAlt) && key >= 'A' && key <= 'Z') return shortCut;
    // A keypad key reads like the main keyboard's ("Ctrl+0") and laptops have none.
    const bool onKeypad = key >= 96 && key <= 111;
    if (onKeypad && keypad == 0) keypad = shortCut;
    if (!onKeypad && found == 0) found = shortCut;
  }
  return found != 0 ? found : keypad;
}

}  // namespace

std::string MenuKeyText(TShortCut shortCut) {
  const std::string name = KeyName(std::uint16_t(shortCut & 0xFF));
  // A key without a name gives no text at all, rather than a dangling "Ctrl+".
  if (shortCut == 0 || name.empty()) return {};
  std::string text;
  if (shortCut & scCtrl) text += "Ctrl+";
  if (shortCut & scShift) text += "Shift+";
  if (shortCut & scAlt) text += "Alt+";
  return text + name;
}

std::vector<TContextMenuItem> ContextMenuItems(const TCustomVelEdit& editor,
                                               TColourScheme scheme) {
  // Read-only text turns off the commands that change it; Copy and Select All don't depend on
  // this.
  const bool writable = !editor.GetReadOnly();
  const bool selected = editor.HasSelection();
  const bool hasText = editor.Lines().Count() > 0;
  // The values follow the field order of TContextMenuItem, and those left out at the end keep
  // their defaults. At most one indent item is checked: a width of 3 marks none.
  std::vector<TContextMenuItem> items = {
      {"&Undo", "", ecUndo, writable && editor.UndoAvailable()},
      {"&Redo", "", ecRedo, writable && editor.RedoAvailable()},
      {"Cu&t", "", ecCut, writable && selected, true},
      {"&Copy", "", ecCopy, selected},
      {"&Paste", "", ecPaste, writable && editor.PasteAvailable()},
      {"&Delete", "", ecDeleteChar, writable && selected},
      {"Select &All", "", ecSelectAll, editor.Lines().Count() > 0, true},
      {"&Find\u2026", "", ecShowFind, true, true},
      {"&Go to Line\u2026", "", ecShowGotoLine, true},
      {"O&utline\u2026", "", ecShowOutline, true},
      {"&Save", "", ecSave, true, true},
      {"Sa&ve As\u2026", "", ecSaveAs, true},
      {"&Open\u2026", "", ecOpen, true},
      {"&Upper-Case Keywords", "", ecUpperKeywords, writable && hasText, false, "C&hange Case"},
      {"&Lower-Case Keywords", "", ecLowerKeywords, writable && hasText, false, "C&hange Case"},
      {"Lower-Case &Identifiers", "", ecLowerIdentifiers, writable && hasText, false,
       "C&hange Case"},
      {"Zoom &In", "", ecZoomIn, true, false, "&View"},
      {"Zoom &Out", "", ecZoomOut, true, false, "&View"},
      {"&Reset Zoom", "", ecZoomReset, true, false, "&View"},
      {"&Classic Colours", "", ecSchemeClassic, true, true, "&View", true, scheme == csClassic},
      {"C&olour", "", ecSchemeColour, true, false, "&View", true, scheme == csColour},
      {"&Dark", "", ecSchemeDark, true, false, "&View", true, scheme == csDark},
      {"&Follow the Desktop", "", ecSchemeAuto, true, false, "&View", true, scheme == csAuto},
      {"Indent by &2", "", ecIndent2, true, true, "&View", true, editor.IndentWidth() == 2},
      {"Indent by &4", "", ecIndent4, true, false, "&View", true, editor.IndentWidth() == 4},
      {"Indent by &8", "", ecIndent8, true, false, "&View", true, editor.IndentWidth() == 8},
  };
  const TVelEditKeyStrokes& keys = editor.Keystrokes();
  // An unbound command yields shortcut 0, which becomes an empty text.
  for (TContextMenuItem& item : items) item.Keys = MenuKeyText(MenuShortCut(keys, item.Command));
  return items;
}

}  // namespace vel
