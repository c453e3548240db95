// Reads a stored form description: a tree of objects, each with named property values.
//
//   object FrmMain: TFrmMain
//     Caption = 'Velmora'
//     Font.Style = [fsBold]
//     object txtEditor: TVelEdit
//       Keystrokes = <
//         item
//           Command = ecUp
//           ShortCut = 38
//         end>
//     end
//   end
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Exceptions.h"

namespace vel {

class EFormError : public Exception {
  using Exception::Exception;
};

struct TFormItem;

struct TFormValue {
  enum class Kind { Integer, String, Identifier, Set, Collection };
  Kind ValueKind = Kind::Integer;
  long long Integer = 0;
  std::string Text;                  // a string, or an identifier (True, clWindow, ecUp)
  std::vector<std::string> Members;  // a set
  std::vector<TFormItem> Items;      // a collection
};

struct TFormProperty {
  std::string Name;  // may be dotted: Gutter.Font.Name
  TFormValue Value;
  int Line = 0;
};

struct TFormItem {
  std::vector<TFormProperty> Properties;
};

struct TFormObject {
  std::string Name;
  std::string ClassName;
  std::vector<TFormProperty> Properties;
  std::vector<TFormObject> Children;
  int Line = 0;
};

// Raises EFormError with the line of the fault.
TFormObject ReadForm(std::string_view text);

// A property's value as a given type, raising EFormError when it is not one.
long long FormInteger(const TFormProperty& property);
std::string FormString(const TFormProperty& property);
bool FormBoolean(const TFormProperty& property);
std::string FormIdentifier(const TFormProperty& property);

}  // namespace vel
