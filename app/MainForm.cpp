// Applies the stored form description to the main window and its editor.
#include <map>

#include "app/Main.h"
#include "editor/VelEditKeyCmds.h"
#include "platform/FormReader.h"

namespace vel {
namespace {

// Puts the description's line number into the message and quotes the value's text or, when that is
// empty, the property's name. It must stay noreturn in fact as well as in name: callers
// dereference a lookup result right after the check that calls it, with no else branch.
[[noreturn]] void Unknown(const TFormProperty& property, const std::string& what) {
  throw EFormError("Invalid form description, line " + std::to_string(property.Line) + ": " +
                   what + " '" + (property.Value.Text.empty() ? property.Name
                                                              : property.Value.Text) +
                   "'");
}

// Takes a colour either as a number, which is cast as it stands, or as one of the names in the
// table. The names match exactly, including case, and a colour constant that is not listed here is
// an error even if the platform defines it.
TColor FormColor(const TFormProperty& property) {
  if (property.Value.ValueKind == TFormValue::Kind::Integer)
    return static_cast<TColor>(property.Value.Integer);
  static const std::map<std::string, TColor> names = {
      {"clBlack", clBlack},         {"clWhite", clWhite},
      {"clSilver", clSilver},       {"clGray", clGray},
      {"clNone", clNone},           {"clWindow", clWindow},
      {"clWindowText", clWindowText}, {"clBtnFace", clBtnFace},
      {"clHighlight", clHighlight}, {"clHighlightText", clHighlightText},
      {"clInfoBk", clInfoBk},       {"clInfoText", clInfoText}};
  auto it = names.find(FormIdentifier(property));
  if (it == names.end()) Unknown(property, "unknown colour");
  return it->second;
}

// Works like FormColor, number first and then name, but the result is one byte, so a number keeps
// only its low 8 bits.
std::uint8_t FormCharset(const TFormProperty& property) {
  if (property.Value.ValueKind == TFormValue::Kind::Integer)
    return static_cast<std::uint8_t>(property.Value.Integer);
  static const std::map<std::string, std::uint8_t> names = {
      {"ANSI_CHARSET", ANSI_CHARSET},       {"DEFAULT_CHARSET", DEFAULT_CHARSET},
      {"SYMBOL_CHARSET", SYMBOL_CHARSET},   {"SHIFTJIS_CHARSET", SHIFTJIS_CHARSET},
      {"GB2312_CHARSET", GB2312_CHARSET},   {"CHINESEBIG5_CHARSET", CHINESEBIG5_CHARSET},
      {"HANGEUL_CHARSET", HANGEUL_CHARSET}, {"OEM_CHARSET", OEM_CHARSET}};
  auto it = names.find(FormIdentifier(property));
  if (it == names.end()) Unknown(property, "unknown character set");
  return it->second;
}

TFontStyles FormFontStyles(const TFormProperty& property) {
  if (property.Value.ValueKind != TFormValue::Kind::Set) Unknown(property, "not a style set");
  // Starts from no styles, so `Font.Style = []` has no members to loop over and returns 0, which
  // clears the font's styles. `[fsBold, fsItalic]` returns fsBold | fsItalic, and a member written
  // twice changes nothing.
  TFontStyles styles = 0;
  for (const std::string& member : property.Value.Members) {
    if (member == "fsBold") styles |= fsBold;
    else if (member == "fsItalic") styles |= fsItalic;
    else if (member == "fsUnderline") styles |= fsUnderline;
    else if (member == "fsStrikeOut") styles |= fsStrikeOut;
    else Unknown(property, "unknown font style");
  }
  return styles;
}

// Font.Name, Font.Height, ... : `key` is the part after "Font.".
void ApplyFontProperty(TFont& font, const std::string& key, const TFormProperty& property) {
  // Shared by the window's font, the editor's font and the gutter's font, so a key added here
  // becomes valid for all three. Numbers go through with their sign: `Font.Height = -13` calls
  // SetHeight(-13).
  if (key == "Name") font.SetName(FormString(property));
  else if (key == "Height") font.SetHeight(int(FormInteger(property)));
  else if (key == "Size") font.SetSize(int(FormInteger(property)));
  else if (key == "Charset") font.SetCharset(FormCharset(property));
  else if (key == "Color") font.SetColor(FormColor(property));
  else if (key == "Style") font.SetStyle(FormFontStyles(property));
  else if (key == "Pitch") {
    std::string pitch = FormIdentifier(property);
    if (pitch == "fpDefault") font.SetPitch(TFontPitch::fpDefault);
    else if (pitch == "fpFixed") font.SetPitch(TFontPitch::fpFixed);
    else if (pitch == "fpVariable") font.SetPitch(TFontPitch::fpVariable);
    else Unknown(property, "unknown pitch");
  } else {
    // Also catches a bare "Font." whose key is empty.
    Unknown(property, "unknown property");
  }
}

// Tests for the prefix and cuts it off in one step: "Font.Height" with "Font." sets `rest` to
// "Height". `rest` is left untouched when the prefix does not match.
bool StartsWith(const std::string& s, const char* prefix, std::string& rest) {
  std::string p(prefix);
  // Compares from position 0 only, so "Gutter.Font.Name" does not match "Font.". A string shorter
  // than the prefix compares unequal and needs no length check of its own.
  if (s.compare(0, p.size(), p) != 0) return false;
  rest = s.substr(p.size());
  return true;
}

void ApplyKeystrokes(TVelEdit& editor, const TFormProperty& property) {
  if (property.Value.ValueKind != TFormValue::Kind::Collection)
    Unknown(property, "not a collection");
  // Reading a collection replaces the whole list.
  TVelEditKeyStrokes& keys = editor.Keystrokes();
  // The kind is checked before this point, so a value that is not a collection leaves the old list
  // in place. An error in a later item leaves the list holding the items read so far.
  keys.Clear();
  for (const TFormItem& item : property.Value.Items) {
    // The stroke joins the list before its properties are read, so an item without a Command or
    // ShortCut still counts as an entry with whatever Add gave it. Inside an item the properties
    // may come in any order.
    TVelEditKeyStroke& stroke = keys.Add();
    for (const TFormProperty& p : item.Properties) {
      if (p.Name == "Command") {
        if (p.Value.ValueKind == TFormValue::Kind::Integer) {
          // A numeric command is cast without a lookup; only the named form below is checked
          // against the known commands.
          stroke.SetCommand(TVelEditorCommand(p.Value.Integer));
        } else {
          auto command = IdentToEditorCommand(FormIdentifier(p));
          if (!command) Unknown(p, "unknown command");
          stroke.SetCommand(*command);
        }
      } else if (p.Name == "ShortCut") {
        stroke.SetShortCut(TShortCut(FormInteger(p)));
      } else if (p.Name == "ShortCut2") {
        stroke.SetShortCut2(TShortCut(FormInteger(p)));
      } else {
        Unknown(p, "unknown property");
      }
    }
  }
}

// Changes the highlighter in the order the properties are written; those the description leaves
// out keep the values they had.
void ApplyHighlighter(TSQLHighlighter& highlighter, const TFormObject& object) {
  static const std::map<std::string, TSQLDialect> dialects = {
      {"sqlStandard", sqlStandard}, {"sqlInterbase6", sqlInterbase6}, {"sqlMSSQL7", sqlMSSQL7},
      {"sqlMySQL", sqlMySQL},       {"sqlOracle", sqlOracle},         {"sqlSybase", sqlSybase},
      {"sqlIngres", sqlIngres},     {"sqlMSSQL2K", sqlMSSQL2K}};
  for (const TFormProperty& p : object.Properties) {
    if (p.Name == "SQLDialect") {
      auto it = dialects.find(FormIdentifier(p));
      if (it == dialects.end()) Unknown(p, "unknown dialect");
      highlighter.SetSQLDialect(it->second);
    } else if (p.Name == "DefaultFilter") {
      highlighter.SetDefaultFilter(FormString(p));
    } else if (p.Name == "Enabled") {
      highlighter.SetEnabled(FormBoolean(p));
    } else if (p.Name == "Left" || p.Name == "Top") {
      // The value is read but not used. The branch is needed all the same, as `Left = 424` would
      // otherwise end in Unknown and stop the whole form from being applied.
      FormInteger(p);  // where the component sits on the designer's form
    } else {
      Unknown(p, "unknown property");
    }
  }
}

// Resolves the names in the description through the two maps: `handlers` turns an event name into
// a callable and `highlighters` turns a component name into an object. The caller has to fill both
// before the call; a name missing from them throws.
void ApplyEditor(TVelEdit& editor, const TFormObject& object,
                 const std::map<std::string, TNotifyEvent>& handlers,
                 const std::map<std::string, TVelCustomHighlighter*>& highlighters) {
  for (const TFormProperty& p : object.Properties) {
    // Fresh for each property; StartsWith fills it only for the two font prefixes, which are tried
    // before the full names.
    std::string key;
    const std::string& name = p.Name;
    if (StartsWith(name, "Font.", key)) {
      ApplyFontProperty(editor.Font(), key, p);
    } else if (StartsWith(name, "Gutter.Font.", key)) {
      ApplyFontProperty(editor.Gutter().Font(), key, p);
    } else if (name == "Gutter.ShowLineNumbers") {
      editor.Gutter().SetShowLineNumbers(FormBoolean(p));
    } else if (name == "Gutter.DigitCount") {
      editor.Gutter().SetDigitCount(int(FormInteger(p)));
    } else if (name == "Gutter.LeftOffset") {
      editor.Gutter().SetLeftOffset(int(FormInteger(p)));
    } else if (name == "Gutter.RightOffset") {
      editor.Gutter().SetRightOffset(int(FormInteger(p)));
    } else if (name == "Gutter.Width") {
      editor.Gutter().SetWidth(int(FormInteger(p)));
    } else if (name == "Keystrokes") {
      ApplyKeystrokes(editor, p);
    } else if (name == "Highlighter") {
      auto it = highlighters.find(FormIdentifier(p));
      if (it == highlighters.end()) Unknown(p, "unknown component");
      // Passes on the raw pointer from the map, so the object behind it stays owned by the form.
      editor.SetHighlighter(it->second);
    } else if (name == "Cursor") {
      std::string cursor = FormIdentifier(p);
      if (cursor == "crIBeam") editor.SetCursor(crIBeam);
      else if (cursor == "crDefault") editor.SetCursor(crDefault);
      else Unknown(p, "unknown cursor");
    } else if (name == "Align") {
      // The only alignment accepted is alClient, and nothing is set for it: this is a check that
      // the description agrees with the layout the code assumes.
      if (FormIdentifier(p) != "alClient") Unknown(p, "unsupported alignment");
    } else if (name == "Left" || name == "Top" || name == "Width" || name == "Height" ||
               name == "TabOrder") {
      // Width = 688 and Height = 453 in the stored text therefore have no effect on the editor;
      // they are accepted only so that they do not count as unknown.
      FormInteger(p);  // the control fills the window's client area
    } else if (name == "ParentColor" || name == "ParentFont") {
      FormBoolean(p);
    } else if (name == "RightEdge") {
      editor.SetRightEdge(int(FormInteger(p)));
    } else if (name == "TabWidth") {
      editor.SetTabWidth(int(FormInteger(p)));
    } else if (name == "OnChange") {
      auto it = handlers.find(FormIdentifier(p));
      if (it == handlers.end()) Unknown(p, "unknown event handler");
      // Copies the callable. The map is a local of ApplyForm and is gone once that returns, so the
      // editor cannot refer to the entry itself.
      editor.OnChange = it->second;
    } else {
      Unknown(p, "unknown property");
    }
  }
}

}  // namespace

// Works in two passes: first the window's own properties go into the form's fields, then the
// children are matched to the form's existing highlighter and editor. Nothing is created here, so
// font_, oracleSQLHighlighter_ and txtEditor_ must already exist. Values take effect as they are
// read, so an EFormError part of the way through leaves the earlier ones applied.
void TFrmMain::ApplyForm(const TFormObject& form) {
  if (form.ClassName != "TFrmMain") throw EFormError("Invalid form description: not a TFrmMain");
  for (const TFormProperty& p : form.Properties) {
    std::string key;
    const std::string& name = p.Name;
    // Fields whose property is absent keep their values. BorderStyle is the lenient case in this
    // chain: bsSizeable makes the window resizable, and any other identifier makes it fixed
    // instead of throwing.
    if (name == "Left") left_ = int(FormInteger(p));
    else if (name == "Top") top_ = int(FormInteger(p));
    else if (name == "Width") width_ = int(FormInteger(p));
    else if (name == "Height") height_ = int(FormInteger(p));
    else if (name == "Caption") caption_ = FormString(p);
    else if (name == "Color") color_ = FormColor(p);
    else if (name == "BorderStyle") resizable_ = FormIdentifier(p) == "bsSizeable";
    else if (StartsWith(name, "Font.", key)) ApplyFontProperty(*font_, key, p);
    else if (name == "OnShow") {
      // Only the name is checked, here and for OnCloseQuery below; no handler is attached from it.
      // Renaming either handler in the description therefore needs the same change here.
      if (FormIdentifier(p) != "FormShow") Unknown(p, "unknown event handler");
    } else if (name == "OnCloseQuery") {
      if (FormIdentifier(p) != "FormCloseQuery") Unknown(p, "unknown event handler");
    } else {
      Unknown(p, "unknown property");
    }
  }
  // The lambda captures `this` and ends up copied into the editor's OnChange, so the form must
  // stay at the same address for as long as the editor can raise that event.
  const std::map<std::string, TNotifyEvent> handlers = {
      {"txtEditorChange", [this](TCustomVelEdit&) { txtEditorChange(); }}};
  // Components first, so that the editor's reference to the highlighter finds it set up.
  const std::map<std::string, TVelCustomHighlighter*> highlighters = {
      {"OracleSQLHighlighter", oracleSQLHighlighter_.get()}};
  // Stays null when the description has no editor, and the editor is then left as it was. It
  // points into form.Children, which does not change during this call.
  const TFormObject* editorObject = nullptr;
  for (const TFormObject& child : form.Children) {
    // Name and class must both match; a txtEditor of another class is reported as an unknown
    // component. If txtEditor appeared twice, the last one would be applied.
    if (child.Name == "txtEditor" && child.ClassName == "TVelEdit")
      editorObject = &child;
    else if (child.Name == "OracleSQLHighlighter" && child.ClassName == "TSQLHighlighter")
      ApplyHighlighter(*oracleSQLHighlighter_, child);
    else
      throw EFormError("Invalid form description, line " + std::to_string(child.Line) +
                       ": unknown component " + child.Name);
  }
  // Held back until all children have been read, since the stored description puts txtEditor
  // before OracleSQLHighlighter. Applying it inside the loop would attach the highlighter before
  // its SQLDialect was set.
  if (editorObject) ApplyEditor(*txtEditor_, *editorObject, handlers, highlighters);
}

}  // namespace vel
