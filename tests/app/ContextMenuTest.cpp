// The context menu's items: enabled only when they can act, each with its key.
#include "app/ContextMenu.h"

#include <gtest/gtest.h>

#include <string>

#include "../editor/CaretPicture.h"
#include "EditorFixture.h"
#include "app/Main.h"
#include "platform/Clipboard.h"
#include "platform/headless/HeadlessClipboard.h"

namespace vel::test {
namespace {

// Clipboard and host are replaced by headless ones owned by the fixture. The destructor takes both
// out again while the members still exist, since they were handed over by address.
class ContextMenuTest : public ::testing::Test {
 protected:
  ContextMenuTest() : host(640, 480) {
    SetClipboard(&clipboard);
    editor().SetHost(&host);
    host.SetFocused(true);
  }
  ~ContextMenuTest() override {
    editor().SetHost(nullptr);
    SetClipboard(nullptr);
  }
  TVelEdit& editor() { return form.txtEditor(); }
  // The enabled items' labels without their mnemonic marks, in order.
  std::string Enabled() {
    std::string out;
    for (const TContextMenuItem& item : ContextMenuItems(editor())) {
      if (!item.Enabled) continue;
      if (!out.empty()) out += ", ";
      for (char c : item.Label)
        if (c != '&') out += c;
    }
    return out;
  }

  THeadlessClipboard clipboard;
  HeadlessWindowHost host;
  TFrmMain form;
};

TEST_F(ContextMenuTest, ItemsShowTheMainWindowsKeys) {
  std::string keys;
  // A space follows each item's keys, even empty ones: the eight spaces at the end are one after
  // Ctrl+Alt+0 and one for each of the four schemes and three indent widths, which have no key.
  for (const TContextMenuItem& item : ContextMenuItems(editor())) keys += item.Keys + " ";
  EXPECT_EQ(keys,
            "Ctrl+Z Ctrl+Shift+Z Ctrl+X Ctrl+C Ctrl+V Del Ctrl+A Ctrl+F Ctrl+G Ctrl+Shift+O Ctrl+S Ctrl+Shift+S "
            "Ctrl+O Shift+Alt+U Shift+Alt+L Shift+Alt+I Ctrl+= Ctrl+- Ctrl+Alt+0        ");
}

TEST_F(ContextMenuTest, ItemsAreEnabledWhenTheyCanAct) {
  const std::string kFiles =
      "Find\u2026, Go to Line\u2026, Outline\u2026, Save, Save As\u2026, Open\u2026, ";
  const std::string kView =
      "Zoom In, Zoom Out, Reset Zoom, "
      "Classic Colours, Colour, Dark, Follow the Desktop, Indent by 2, Indent by 4, Indent by 8";
  // The case commands need text that may be changed: they drop out when there is no text and when
  // the editor is read-only.
  const std::string kCase = "Upper-Case Keywords, Lower-Case Keywords, Lower-Case Identifiers, ";
  const std::string kFind = kFiles + kView;
  const std::string kFindAndCase = kFiles + kCase + kView;
  struct {
    const char* picture;
    bool edited, clipboardText, readOnly;
    std::string enabled;
  } const cases[] = {
      {"|", false, false, false, kFind},  // no text
      {"sel|ect", false, false, false, "Select All, " + kFindAndCase},
      {"[sel]|ect", false, false, false, "Cut, Copy, Delete, Select All, " + kFindAndCase},
      {"sel|ect", false, true, false, "Paste, Select All, " + kFindAndCase},
      {"sel|ect", true, false, false, "Undo, Select All, " + kFindAndCase},
      {"[sel]|ect", true, true, true, "Copy, Select All, " + kFind},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    SetCaretPicture(editor(), c.picture);
    // The first case needs a text without lines, so they are cleared after the picture is set;
    // Select All is then disabled.
    if (std::string(c.picture) == "|") editor().Lines().Clear();
    editor().UndoList().DiscardAll();
    editor().RedoList().DiscardAll();
    // A history record is enough to enable Undo, so the text set by the picture can stay as it is.
    // The lists are emptied first, so that nothing recorded earlier counts.
    if (c.edited) editor().UndoList().RecordChange(urInsert, {1, 1}, {2, 1}, "", smNormal);
    clipboard.Clear();
    if (c.clipboardText) clipboard.Put(CF_TEXT, "x");
    editor().SetReadOnly(c.readOnly);
    EXPECT_EQ(Enabled(), c.enabled);
  }
  // After an undo, Redo can act.
  editor().SetReadOnly(false);
  // The last case left text on the clipboard, which would enable Paste.
  clipboard.Clear();
  SetCaretPicture(editor(), "|");
  editor().ProcessCommand(ecChar, 'x', nullptr);
  editor().ProcessCommand(ecUndo, '\0', nullptr);
  EXPECT_EQ(Enabled(), "Redo, Select All, " + kFindAndCase);
}

// The View submenu holds zoom and the schemes, the window's own checked.
TEST_F(ContextMenuTest, TheViewSubmenuChecksTheWindowsScheme) {
  for (TColourScheme scheme : {csClassic, csColour, csDark, csAuto}) {
    std::vector<TVelEditorCommand> checked;
    for (const TContextMenuItem& item : ContextMenuItems(editor(), scheme)) {
      // The range test relies on the zoom commands having consecutive values.
      if (item.Command >= ecZoomIn && item.Command <= ecZoomReset) {
        EXPECT_EQ(item.Submenu, "&View");
      }
      if (item.Checkable && item.Checked) checked.push_back(item.Command);
    }
    // The scheme commands follow the order of TColourScheme, so a scheme's distance from csClassic
    // gives its command. One scheme is checked at a time, next to the indent width of 8 the editor
    // starts with.
    EXPECT_EQ(checked, (std::vector<TVelEditorCommand>{
                           TVelEditorCommand(ecSchemeClassic + int(scheme) - int(csClassic)),
                           ecIndent8}));
  }
  // Picking one applies it to the window.
  editor().ProcessCommand(ecSchemeDark, '\0', nullptr);
  EXPECT_EQ(form.Scheme(), csDark);
  EXPECT_EQ(ColorToRGB(editor().Color()), ColorToRGB(SchemeColours(csDark).Background));
  editor().ProcessCommand(ecSchemeClassic, '\0', nullptr);
  EXPECT_EQ(editor().Color(), SchemeColours(csClassic).Background);
  editor().ProcessCommand(ecIndent2, '\0', nullptr);
  EXPECT_EQ(editor().IndentWidth(), 2);
}

}  // namespace
}  // namespace vel::test
