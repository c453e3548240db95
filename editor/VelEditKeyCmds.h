// Editor command numbers and their names, and the key bindings that map keys to commands.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/VelEditTypes.h"
#include "platform/Exceptions.h"

namespace vel {

// clang-format off
constexpr TVelEditorCommand
  ecNone = 0,
  ecLeft = 1, ecRight = 2, ecUp = 3, ecDown = 4, ecWordLeft = 5, ecWordRight = 6,
  ecLineStart = 7, ecLineEnd = 8, ecPageUp = 9, ecPageDown = 10, ecPageLeft = 11,
  ecPageRight = 12, ecPageTop = 13, ecPageBottom = 14, ecEditorTop = 15, ecEditorBottom = 16,
  ecGotoXY = 17,
  ecSelection = 100,  // a selecting movement is its movement plus this
  ecSelLeft = 101, ecSelRight = 102, ecSelUp = 103, ecSelDown = 104, ecSelWordLeft = 105,
  ecSelWordRight = 106, ecSelLineStart = 107, ecSelLineEnd = 108, ecSelPageUp = 109,
  ecSelPageDown = 110, ecSelPageLeft = 111, ecSelPageRight = 112, ecSelPageTop = 113,
  ecSelPageBottom = 114, ecSelEditorTop = 115, ecSelEditorBottom = 116, ecSelGotoXY = 117,
  ecSelectAll = 199, ecCopy = 201, ecScrollUp = 211, ecScrollDown = 212, ecScrollLeft = 213,
  ecScrollRight = 214, ecInsertMode = 221, ecOverwriteMode = 222, ecToggleMode = 223,
  ecNormalSelect = 231, ecColumnSelect = 232, ecLineSelect = 233, ecMatchBracket = 250,
  ecGotoMarker0 = 301, ecGotoMarker9 = 310, ecSetMarker0 = 351, ecSetMarker9 = 360,
  ecContextHelp = 490,
  ecDeleteLastChar = 501, ecDeleteChar = 502, ecDeleteWord = 503, ecDeleteLastWord = 504,
  ecDeleteBOL = 505, ecDeleteEOL = 506, ecDeleteLine = 507, ecClearAll = 508,
  ecLineBreak = 509, ecInsertLine = 510, ecChar = 511, ecImeStr = 550,
  ecUndo = 601, ecRedo = 602, ecCut = 603, ecPaste = 604, ecBlockIndent = 610,
  ecBlockUnindent = 611, ecTab = 612, ecShiftTab = 613, ecUpperCase = 620, ecLowerCase = 621,
  ecToggleCase = 622, ecTitleCase = 623, ecString = 630, ecAutoCompletion = 650,
  ecUserFirst = 1001,
  // The editor's own commands beyond the classic set, in the user range but clear of the
  // numbers an owner's commands start at. The first three only ask the window to show its
  // find bar; the others act on the editor's search state. ecGotoLine takes a DisplayPoint
  // (line, and column with tabs expanded). The zoom commands change the text's font size
  // by a pixel; ecContextMenu only asks the window to open its context menu, and ecSave,
  // ecSaveAs and ecOpen ask it to save the text or open other files; the scheme commands ask
  // it for a colour scheme; the indent commands set the indent width; ecShowOutline asks it
  // to list the script's procedures and statements to go to; the case commands put keywords
  // in upper or lower case, or identifiers in lower case.
  ecShowFind = 1101, ecShowReplace = 1102, ecShowGotoLine = 1103, ecFindNext = 1104,
  ecFindPrevious = 1105, ecReplaceNext = 1106, ecReplaceAll = 1107, ecGotoLine = 1108,
  ecZoomIn = 1109, ecZoomOut = 1110, ecZoomReset = 1111, ecToggleComment = 1112,
  ecContextMenu = 1113, ecSave = 1114, ecSaveAs = 1115, ecOpen = 1116,
  ecSchemeClassic = 1117, ecSchemeColour = 1118, ecSchemeDark = 1119, ecSchemeAuto = 1120,
  ecIndent2 = 1121, ecIndent4 = 1122, ecIndent8 = 1123, ecShowOutline = 1124,
  ecUpperKeywords = 1125, ecLowerKeywords = 1126, ecLowerIdentifiers = 1127,
  ecFirstEditorCommand = 1101, ecLastEditorCommand = 1127;
// clang-format on

struct TVelCommandName {
  TVelEditorCommand Command;
  const char* Name;
};

// The 96 classic named commands, then the editor's own.
const std::vector<TVelCommandName>& EditorCommandNames();
// Name to number; nullopt for a name not in the table.
std::optional<TVelEditorCommand> IdentToEditorCommand(std::string_view name);
// Number to name; a number without a name gives its decimal digits.
std::string EditorCommandToIdent(TVelEditorCommand command);

// Short cuts: low byte the virtual-key code, plus these modifier bits.
using TShortCut = std::uint16_t;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;

// Modifier set of a key binding: bit 0 Shift, bit 1 Alt, bit 2 Ctrl.
using TShiftState = std::uint8_t;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4;
// Mouse buttons held, and the second press of a double click.
constexpr TShiftState ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64;

TShortCut ShortCut(std::uint16_t key, TShiftState shift);
void ShortCutToKey(TShortCut shortCut, std::uint16_t& key, TShiftState& shift);
// The name of a virtual key as a shortcut shows it; empty for a key without a name.
std::string KeyName(std::uint16_t key);
// "Shift+Ctrl+Alt+Key"; empty for 0 and for a key without a name.
std::string ShortCutToText(TShortCut shortCut);

class EVelKeyError : public Exception {
  using Exception::Exception;
};

class TVelEditKeyStrokes;

// One binding: a key (or two-key sequence) with modifiers, and its command.
class TVelEditKeyStroke {
 public:
  explicit TVelEditKeyStroke(TVelEditKeyStrokes* collection) : collection_(collection) {}

  TVelEditorCommand Command() const { return command_; }
  void SetCommand(TVelEditorCommand value) { command_ = value; }
  TShortCut GetShortCut() const { return vel::ShortCut(firstKey_, firstShift_); }
  void SetShortCut(TShortCut value);
  TShortCut GetShortCut2() const { return vel::ShortCut(secondKey_, secondShift_); }
  void SetShortCut2(TShortCut value);

  std::uint16_t FirstKey() const { return firstKey_; }
  TShiftState FirstShift() const { return firstShift_; }
  std::uint16_t SecondKey() const { return secondKey_; }
  TShiftState SecondShift() const { return secondShift_; }

  // Copies keys and command without the clash test.
  void Assign(const TVelEditKeyStroke& source);
  // "command - shortcut[ shortcut2]", as a binding is listed.
  std::string DisplayName() const;

 private:
  void CheckClash(TShortCut shortCut1, TShortCut shortCut2) const;

  TVelEditKeyStrokes* collection_;  // the owning list; never owned here
  TVelEditorCommand command_ = ecNone;
  std::uint16_t firstKey_ = 0;
  TShiftState firstShift_ = 0;
  std::uint16_t secondKey_ = 0;
  TShiftState secondShift_ = 0;
};

// The ordered bindings of one editor.
class TVelEditKeyStrokes {
 public:
  TVelEditKeyStrokes() = default;
  TVelEditKeyStrokes(const TVelEditKeyStrokes&) = delete;
  TVelEditKeyStrokes& operator=(const TVelEditKeyStrokes&) = delete;

  int Count() const { return int(items_.size()); }
  TVelEditKeyStroke& Item(int index) { return *items_.at(index); }
  const TVelEditKeyStroke& Item(int index) const { return *items_.at(index); }

  TVelEditKeyStroke& Add();
  void Clear() { items_.clear(); }
  void Assign(const TVelEditKeyStrokes& source);

  int FindSingleKey(std::uint16_t key, TShiftState shift) const;
  int FindKeyPair(std::uint16_t key1, TShiftState shift1, std::uint16_t key2,
                  TShiftState shift2) const;
  int FindShortcutPair(TShortCut shortCut1, TShortCut shortCut2) const;

  // The 82 default bindings, in their order.
  void LoadDefaultBindings();

 private:
  std::vector<std::unique_ptr<TVelEditKeyStroke>> items_;
};

// What a key press asks for: its command (ecNone for none) and, for the commands that set a
// bookmark, the caret position they set it at. The caller owns the data.
struct TVelKeyCommand {
  TVelEditorCommand Command = ecNone;
  std::unique_ptr<TextPoint> Data;
};

// Key lookup with the memory of a pending first key of a two-key sequence.
class TVelKeySequence {
 public:
  TVelKeyCommand CommandForKey(const TVelEditKeyStrokes& keys, std::uint16_t key,
                               TShiftState shift, TextPoint caretPos);
  std::uint16_t PreviousKey() const { return previousKey_; }
  TShiftState PreviousShift() const { return previousShift_; }

 private:
  std::uint16_t previousKey_ = 0;
  TShiftState previousShift_ = 0;
};

// Key events of the editor, declared here because the editor control holds them in its own
// declaration. The owner sees a key before the bindings do; setting it to 0 unbinds it.
class TCustomVelEdit;
using TKeyEvent = std::function<void(TCustomVelEdit& sender, std::uint16_t& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TCustomVelEdit& sender, char& key)>;

class TVelEditKbdHandler;
struct TVelEditKbdHandlerDeleter {
  void operator()(TVelEditKbdHandler* handler) const;
};
using TVelEditKbdHandlerPtr = std::unique_ptr<TVelEditKbdHandler, TVelEditKbdHandlerDeleter>;
// Creates the keyboard handler of an editor (it installs itself in the editor's key slots).
TVelEditKbdHandlerPtr MakeKbdHandler(TCustomVelEdit& owner);

}  // namespace vel
