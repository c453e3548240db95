/*
 * Keeps the editor's key bindings and turns key presses into commands. A shortcut is one number
 * with the key in its low bits and the modifiers in its top bits; a stroke stores it unpacked as
 * key and shift state, with an optional second key for two-key sequences. The list owns the
 * strokes and searches them from the front, and the key sequence asks it for a command at each
 * key, remembering a pending first key between calls. A separate name table converts commands to
 * text and back.
 */
#include "editor/VelEditKeyCmds.h"

namespace vel {
namespace {

// Lookups walk this table from the front, so if two names share a value the earlier row supplies
// the text.
std::vector<TVelCommandName> BuildNames() {
  std::vector<TVelCommandName> names = {
      {ecNone, "ecNone"},
      {ecLeft, "ecLeft"}, {ecRight, "ecRight"}, {ecUp, "ecUp"}, {ecDown, "ecDown"},
      {ecWordLeft, "ecWordLeft"}, {ecWordRight, "ecWordRight"}, {ecLineStart, "ecLineStart"},
      {ecLineEnd, "ecLineEnd"}, {ecPageUp, "ecPageUp"}, {ecPageDown, "ecPageDown"},
      {ecPageLeft, "ecPageLeft"}, {ecPageRight, "ecPageRight"}, {ecPageTop, "ecPageTop"},
      {ecPageBottom, "ecPageBottom"}, {ecEditorTop, "ecEditorTop"},
      {ecEditorBottom, "ecEditorBottom"}, {ecGotoXY, "ecGotoXY"},
      {ecSelLeft, "ecSelLeft"}, {ecSelRight, "ecSelRight"}, {ecSelUp, "ecSelUp"},
      {ecSelDown, "ecSelDown"}, {ecSelWordLeft, "ecSelWordLeft"},
      {ecSelWordRight, "ecSelWordRight"}, {ecSelLineStart, "ecSelLineStart"},
      {ecSelLineEnd, "ecSelLineEnd"}, {ecSelPageUp, "ecSelPageUp"},
      {ecSelPageDown, "ecSelPageDown"}, {ecSelPageLeft, "ecSelPageLeft"},
      {ecSelPageRight, "ecSelPageRight"}, {ecSelPageTop, "ecSelPageTop"},
      {ecSelPageBottom, "ecSelPageBottom"}, {ecSelEditorTop, "ecSelEditorTop"},
      {ecSelEditorBottom, "ecSelEditorBottom"}, {ecSelGotoXY, "ecSelGotoXY"},
      {ecSelectAll, "ecSelectAll"}, {ecCopy, "ecCopy"}, {ecScrollUp, "ecScrollUp"},
      {ecScrollDown, "ecScrollDown"}, {ecScrollLeft, "ecScrollLeft"},
      {ecScrollRight, "ecScrollRight"}, {ecInsertMode, "ecInsertMode"},
      {ecOverwriteMode, "ecOverwriteMode"}, {ecToggleMode, "ecToggleMode"},
      {ecNormalSelect, "ecNormalSelect"}, {ecColumnSelect, "ecColumnSelect"},
      {ecLineSelect, "ecLineSelect"}, {ecMatchBracket, "ecMatchBracket"}};
  static const char* const kGoto[] = {"ecGotoMarker0", "ecGotoMarker1", "ecGotoMarker2",
                                      "ecGotoMarker3", "ecGotoMarker4", "ecGotoMarker5",
                                      "ecGotoMarker6", "ecGotoMarker7", "ecGotoMarker8",
                                      "ecGotoMarker9"};
  static const char* const kSet[] = {"ecSetMarker0", "ecSetMarker1", "ecSetMarker2",
                                     "ecSetMarker3", "ecSetMarker4", "ecSetMarker5",
                                     "ecSetMarker6", "ecSetMarker7", "ecSetMarker8",
                                     "ecSetMarker9"};
  // Relies on the ten marker commands having consecutive values: i = 3 pairs ecGotoMarker0 + 3
  // with the name ecGotoMarker3.
  for (int i = 0; i < 10; ++i) names.push_back({TVelEditorCommand(ecGotoMarker0 + i), kGoto[i]});
  for (int i = 0; i < 10; ++i) names.push_back({TVelEditorCommand(ecSetMarker0 + i), kSet[i]});
  const TVelCommandName rest[] = {
      {ecContextHelp, "ecContextHelp"}, {ecDeleteLastChar, "ecDeleteLastChar"},
      {ecDeleteChar, "ecDeleteChar"}, {ecDeleteWord, "ecDeleteWord"},
      {ecDeleteLastWord, "ecDeleteLastWord"}, {ecDeleteBOL, "ecDeleteBOL"},
      {ecDeleteEOL, "ecDeleteEOL"}, {ecDeleteLine, "ecDeleteLine"},
      {ecClearAll, "ecClearAll"}, {ecLineBreak, "ecLineBreak"},
      {ecInsertLine, "ecInsertLine"}, {ecChar, "ecChar"}, {ecImeStr, "ecImeStr"},
      {ecUndo, "ecUndo"}, {ecRedo, "ecRedo"}, {ecCut, "ecCut"}, {ecPaste, "ecPaste"},
      {ecBlockIndent, "ecBlockIndent"}, {ecBlockUnindent, "ecBlockUnindent"},
      {ecTab, "ecTab"}, {ecShiftTab, "ecShiftTab"}, {ecUpperCase, "ecUpperCase"},
      {ecLowerCase, "ecLowerCase"}, {ecToggleCase, "ecToggleCase"},
      {ecTitleCase, "ecTitleCase"}, {ecString, "ecString"},
      {ecAutoCompletion, "ecAutoCompletion"}, {ecUserFirst, "ecUserFirst"},
      {ecShowFind, "ecShowFind"}, {ecShowReplace, "ecShowReplace"},
      {ecShowGotoLine, "ecShowGotoLine"}, {ecFindNext, "ecFindNext"},
      {ecFindPrevious, "ecFindPrevious"}, {ecReplaceNext, "ecReplaceNext"},
      {ecReplaceAll, "ecReplaceAll"}, {ecGotoLine, "ecGotoLine"},
      {ecZoomIn, "ecZoomIn"}, {ecZoomOut, "ecZoomOut"}, {ecZoomReset, "ecZoomReset"},
      {ecToggleComment, "ecToggleComment"}, {ecContextMenu, "ecContextMenu"},
      {ecSave, "ecSave"}, {ecSaveAs, "ecSaveAs"}, {ecOpen, "ecOpen"},
      {ecSchemeClassic, "ecSchemeClassic"}, {ecSchemeColour, "ecSchemeColour"},
      {ecSchemeDark, "ecSchemeDark"}, {ecSchemeAuto, "ecSchemeAuto"},
      {ecIndent2, "ecIndent2"}, {ecIndent4, "ecIndent4"}, {ecIndent8, "ecIndent8"},
      {ecShowOutline, "ecShowOutline"}, {ecUpperKeywords, "ecUpperKeywords"},
      {ecLowerKeywords, "ecLowerKeywords"}, {ecLowerIdentifiers, "ecLowerIdentifiers"}};
  names.insert(names.end(), std::begin(rest), std::end(rest));
  return names;
}

// One row of the default table. The shortcut 8230 is 8192 + 38, the Up key with one modifier bit.
// A command may have several rows: ecCopy is bound to 16429 (key 45, Ins) and 16451 (key 67, C).
// The shortcuts themselves must differ from row to row, because LoadDefaultBindings sets them
// through the clash check.
struct TDefaultBinding {
  TVelEditorCommand Command;
  TShortCut ShortCut;
};

// clang-format off
constexpr TDefaultBinding kDefaultBindings[] = {
  {ecUp, 38}, {ecSelUp, 8230}, {ecScrollUp, 16422}, {ecDown, 40}, {ecSelDown, 8232},
  {ecScrollDown, 16424}, {ecLeft, 37}, {ecSelLeft, 8229}, {ecWordLeft, 16421},
  {ecSelWordLeft, 24613}, {ecRight, 39}, {ecSelRight, 8231}, {ecWordRight, 16423},
  {ecSelWordRight, 24615}, {ecPageDown, 34}, {ecSelPageDown, 8226}, {ecPageBottom, 16418},
  {ecSelPageBottom, 24610}, {ecPageUp, 33}, {ecSelPageUp, 8225}, {ecPageTop, 16417},
  {ecSelPageTop, 24609}, {ecLineStart, 36}, {ecSelLineStart, 8228}, {ecEditorTop, 16420},
  {ecSelEditorTop, 24612}, {ecLineEnd, 35}, {ecSelLineEnd, 8227}, {ecEditorBottom, 16419},
  {ecSelEditorBottom, 24611}, {ecToggleMode, 45}, {ecCopy, 16429}, {ecCut, 8238},
  {ecPaste, 8237}, {ecDeleteChar, 46}, {ecDeleteLastChar, 8}, {ecDeleteLastChar, 8200},
  {ecDeleteLastWord, 16392}, {ecUndo, 32776}, {ecRedo, 40968}, {ecLineBreak, 13},
  {ecLineBreak, 8205}, {ecTab, 9}, {ecShiftTab, 8201}, {ecContextHelp, 16496},
  {ecSelectAll, 16449}, {ecCopy, 16451}, {ecPaste, 16470}, {ecCut, 16472},
  {ecBlockIndent, 24649}, {ecBlockUnindent, 24661}, {ecLineBreak, 16461},
  {ecInsertLine, 16462}, {ecDeleteWord, 16468}, {ecDeleteLine, 16473}, {ecDeleteEOL, 24665},
  {ecUndo, 16474}, {ecRedo, 24666},
  {301, 16432}, {302, 16433}, {303, 16434}, {304, 16435}, {305, 16436},
  {306, 16437}, {307, 16438}, {308, 16439}, {309, 16440}, {310, 16441},
  {351, 24624}, {352, 24625}, {353, 24626}, {354, 24627}, {355, 24628},
  {356, 24629}, {357, 24630}, {358, 24631}, {359, 24632}, {360, 24633},
  {ecNormalSelect, 24654}, {ecColumnSelect, 24643}, {ecLineSelect, 24652},
  {ecMatchBracket, 24642}};
// clang-format on
static_assert(std::size(kDefaultBindings) == 82);

}  // namespace

const std::vector<TVelCommandName>& EditorCommandNames() {
  static const std::vector<TVelCommandName> names = BuildNames();
  return names;
}

// The match is exact, including case. The decimal text that EditorCommandToIdent gives for a
// command outside the table is not read back and yields nullopt.
std::optional<TVelEditorCommand> IdentToEditorCommand(std::string_view name) {
  for (const TVelCommandName& entry : EditorCommandNames())
    if (name == entry.Name) return entry.Command;
  return std::nullopt;
}

std::string EditorCommandToIdent(TVelEditorCommand command) {
  for (const TVelCommandName& entry : EditorCommandNames())
    if (entry.Command == command) return entry.Name;
  return std::to_string(command);
}

TShortCut ShortCut(std::uint16_t key, TShiftState shift) {
  // Key codes above 255 give 0, which means no shortcut; otherwise their high bits would mix with
  // the modifier bits, and key 8230 would look like key 38 with a modifier.
  if (key & 0xFF00) return 0;
  TShortCut result = key;
  if (shift & ssShift) result |= scShift;
  if (shift & ssCtrl) result |= scCtrl;
  if (shift & ssAlt) result |= scAlt;
  return result;
}

void ShortCutToKey(TShortCut shortCut, std::uint16_t& key, TShiftState& shift) {
  // Drops the top three bits, which hold the modifiers: 8230 & 0x1FFF is 38. A shortcut of 0
  // leaves key 0 and no shift, which is how a binding is cleared.
  key = shortCut & 0x1FFF;
  shift = 0;
  if (shortCut & scShift) shift |= ssShift;
  if (shortCut & scCtrl) shift |= ssCtrl;
  if (shortCut & scAlt) shift |= ssAlt;
}

// Gives an empty string for a key without a name, and ShortCutToText then shows nothing, not even
// the modifiers. Digits and letters are their own character codes, and 112 to 135 become F1 to F24
// by subtracting 111.
std::string KeyName(std::uint16_t key) {
  switch (key) {
    case 8: return "BkSp";
    case 9: return "Tab";
    case 13: return "Enter";
    case 27: return "Esc";
    case 32: return "Space";
    case 33: return "PgUp";
    case 34: return "PgDn";
    case 35: return "End";
    case 36: return "Home";
    case 37: return "Left";
    case 38: return "Up";
    case 39: return "Right";
    case 40: return "Down";
    case 45: return "Ins";
    case 46: return "Del";
    default: break;
  }
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, char(key));
  // These share their text with the main digit row: 96 and 48 both give 0, so a name can't always
  // be traced back to one key.
  if (key >= 96 && key <= 105) return std::string(1, char('0' + key - 96));
  // Appended, not "F" + ...: GCC 12 warns wrongly about the temporary's copy (-Wrestrict).
  if (key >= 112 && key <= 135) return std::string("F").append(std::to_string(key - 111));
  // The remaining keys as a US keyboard names them; the rest have no name.
  switch (key) {
    case 16: return "Shift";
    case 17: return "Ctrl";
    case 18: return "Alt";
    case 19: return "Pause";
    case 20: return "Caps Lock";
    case 93: return "Application";
    case 106: return "Num *";
    case 107: return "Num +";
    case 109: return "Num -";
    case 110: return "Num Del";
    case 111: return "Num /";
    case 144: return "Num Lock";
    case 145: return "Scroll Lock";
    case 186: return ";";
    case 187: return "=";
    case 188: return ",";
    case 189: return "-";
    case 190: return ".";
    case 191: return "/";
    case 192: return "`";
    case 219: return "[";
    case 220: return "\\";
    case 221: return "]";
    case 222: return "'";
    default: return {};
  }
}

std::string ShortCutToText(TShortCut shortCut) {
  if (shortCut == 0) return {};
  std::string name = KeyName(shortCut & 0xFF);
  if (name.empty()) return {};
  std::string text;
  if (shortCut & scShift) text += "Shift+";
  if (shortCut & scCtrl) text += "Ctrl+";
  if (shortCut & scAlt) text += "Alt+";
  return text + name;
}

// Refuses a key pair that another binding of the list already has.
void TVelEditKeyStroke::CheckClash(TShortCut shortCut1, TShortCut shortCut2) const {
  if (!collection_) return;
  int found = collection_->FindShortcutPair(shortCut1, shortCut2);
  // Finding itself is no clash, so setting the same shortcut again is allowed. Only whole pairs
  // are compared: a single key and a sequence that begins with that key can stand side by side in
  // the list.
  if (found >= 0 && &collection_->Item(found) != this) throw EVelKeyError("Shortcut already exists");
}

void TVelEditKeyStroke::SetShortCut(TShortCut value) {
  // Checked before anything is stored, so a throw leaves the stroke as it was; 0 skips the check,
  // so several strokes may lack a shortcut. The second shortcut counts as it is now: while it is
  // 0, a new first key clashes with an equal single-key binding, even when a second key is to
  // follow.
  if (value != 0) CheckClash(value, GetShortCut2());
  ShortCutToKey(value, firstKey_, firstShift_);
}

void TVelEditKeyStroke::SetShortCut2(TShortCut value) {
  if (value != 0) CheckClash(GetShortCut(), value);
  ShortCutToKey(value, secondKey_, secondShift_);
}

void TVelEditKeyStroke::Assign(const TVelEditKeyStroke& source) {
  // Copies the fields directly, with no clash check, and leaves collection_ alone, so the stroke
  // stays in its own list.
  command_ = source.command_;
  firstKey_ = source.firstKey_;
  secondKey_ = source.secondKey_;
  firstShift_ = source.firstShift_;
  secondShift_ = source.secondShift_;
}

std::string TVelEditKeyStroke::DisplayName() const {
  std::string text = EditorCommandToIdent(command_) + " - " + ShortCutToText(GetShortCut());
  if (GetShortCut2() != 0) text.append(" ").append(ShortCutToText(GetShortCut2()));
  return text;
}

TVelEditKeyStroke& TVelEditKeyStrokes::Add() {
  // Each stroke has its own allocation, so the returned reference and the address comparison in
  // CheckClash still hold when the vector grows.
  items_.push_back(std::make_unique<TVelEditKeyStroke>(this));
  return *items_.back();
}

void TVelEditKeyStrokes::Assign(const TVelEditKeyStrokes& source) {
  // Clear would otherwise empty the source before it is copied.
  if (&source == this) return;
  Clear();
  for (const auto& item : source.items_) Add().Assign(*item);
}

int TVelEditKeyStrokes::FindSingleKey(std::uint16_t key, TShiftState shift) const {
  for (int i = 0; i < Count(); ++i) {
    const TVelEditKeyStroke& k = *items_[i];
    // The shift state must match exactly, and the test for a second key of 0 keeps the start of a
    // sequence from counting as a single key.
    if (k.FirstKey() == key && k.FirstShift() == shift && k.SecondKey() == 0) return i;
  }
  return -1;
}

int TVelEditKeyStrokes::FindKeyPair(std::uint16_t key1, TShiftState shift1, std::uint16_t key2,
                                    TShiftState shift2) const {
  for (int i = 0; i < Count(); ++i) {
    const TVelEditKeyStroke& k = *items_[i];
    if (k.FirstKey() == key1 && k.FirstShift() == shift1 && k.SecondKey() == key2 &&
        k.SecondShift() == shift2)
      return i;
  }
  return -1;
}

int TVelEditKeyStrokes::FindShortcutPair(TShortCut shortCut1, TShortCut shortCut2) const {
  for (int i = 0; i < Count(); ++i) {
    const TVelEditKeyStroke& k = *items_[i];
    if (k.GetShortCut() == shortCut1 && k.GetShortCut2() == shortCut2) return i;
  }
  return -1;
}

void TVelEditKeyStrokes::LoadDefaultBindings() {
  Clear();
  for (const TDefaultBinding& binding : kDefaultBindings) {
    TVelEditKeyStroke& stroke = Add();
    stroke.SetCommand(binding.Command);
    // Throws on a shortcut that an earlier row already has, which would leave the list partly
    // filled.
    stroke.SetShortCut(binding.ShortCut);
  }
}

// A key pair with the remembered first key wins over a single key; a key that finds nothing
// and could start a sequence is remembered, anything else forgets the pending first key.
TVelKeyCommand TVelKeySequence::CommandForKey(const TVelEditKeyStrokes& keys, std::uint16_t key,
                                              TShiftState shift, TextPoint caretPos) {
  TVelKeyCommand result;
  // With nothing pending the first key is 0, so strokes that have a first key are passed over here
  // and left to the single-key lookup.
  int i = keys.FindKeyPair(previousKey_, previousShift_, key, shift);
  if (i < 0) i = keys.FindSingleKey(key, shift);
  if (i >= 0) result.Command = keys.Item(i).Command();
  // Take a sequence of keys 75 and 66, with 75 not bound alone: the first call finds nothing and
  // stores 75, the second finds the pair and clears the pending key. A second key that finds
  // nothing but lies between 30 and 145 becomes the new pending key itself. A key with a command
  // of its own runs at once and is not remembered.
  if (result.Command == ecNone && key >= 30 && key <= 145) {
    previousKey_ = key;
    previousShift_ = shift;
  } else {
    previousKey_ = 0;
    previousShift_ = 0;
  }
  // The caret position at the time of the key travels with the command, owned by the result. The
  // range test again needs consecutive marker values.
  if (result.Command >= ecSetMarker0 && result.Command <= ecSetMarker9)
    result.Data = std::make_unique<TextPoint>(caretPos);
  return result;
}

}  // namespace vel
