/*
 * Parses a form description by recursive descent into a tree that owns copies of its text.
 * ReadForm runs a fresh parser: ReadObject calls itself for nested objects and ReadProperty for
 * the rest, and ReadValue picks the kind of value from its first character. These steps share one
 * cursor, pos_, and the line count that goes with it. A syntax error throws EFormError, so no
 * partial tree is returned. The Form functions check a value's kind later, when it is fetched.
 */
#include "platform/FormReader.h"

#include <cctype>

namespace vel {
namespace {

class TFormParser {
 public:
  explicit TFormParser(std::string_view text) : text_(text) {}

  TFormObject ReadRoot() {
    TFormObject root = ReadObject();
    SkipBlanks();
    if (pos_ < text_.size()) Fail("text after the last 'end'");
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw EFormError("Invalid form description, line " + std::to_string(line_) + ": " + what);
  }

  // The only place that counts lines, so no other step may move pos_ over a newline.
  void SkipBlanks() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else {
        break;
      }
    }
  }

  // Skips blanks but leaves the word itself unread; the caller adds its length to pos_. The
  // character after it must not continue a name, so "endColor" is not taken for "end".
  bool AtWord(std::string_view word) {
    SkipBlanks();
    if (text_.substr(pos_, word.size()) != word) return false;
    std::size_t after = pos_ + word.size();
    return after >= text_.size() || !IsNameChar(text_[after]);
  }

  static bool IsNameChar(char c) {
    // The cast matters: a negative char passed to isalnum is undefined behaviour.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  }

  std::string ReadName() {
    SkipBlanks();
    std::size_t start = pos_;
    while (pos_ < text_.size() && (IsNameChar(text_[pos_]) || text_[pos_] == '.')) ++pos_;
    if (start == pos_) Fail("a name was expected");
    return std::string(text_.substr(start, pos_ - start));
  }

  void Expect(char c) {
    SkipBlanks();
    if (pos_ >= text_.size() || text_[pos_] != c) Fail(std::string("'") + c + "' was expected");
    ++pos_;
  }

  bool Peek(char c) {
    SkipBlanks();
    return pos_ < text_.size() && text_[pos_] == c;
  }

  TFormObject ReadObject() {
    if (!AtWord("object")) Fail("'object' was expected");
    pos_ += 6;
    TFormObject object;
    object.Line = line_;
    object.Name = ReadName();
    Expect(':');
    object.ClassName = ReadName();
    while (true) {
      // Both keywords are tested before a property is read, since ReadName would accept them as
      // names. AtWord has also skipped the blanks, so the end-of-text test below is exact.
      if (AtWord("end")) {
        pos_ += 3;
        return object;
      }
      if (AtWord("object")) {
        object.Children.push_back(ReadObject());
        continue;
      }
      if (pos_ >= text_.size()) Fail("'end' was expected");
      object.Properties.push_back(ReadProperty());
    }
  }

  TFormProperty ReadProperty() {
    TFormProperty property;
    property.Name = ReadName();
    // Taken before '=' and the value are read, so errors point to the name even when the value
    // starts on a later line.
    property.Line = line_;
    Expect('=');
    property.Value = ReadValue();
    return property;
  }

  TFormValue ReadValue() {
    SkipBlanks();
    if (pos_ >= text_.size()) Fail("a value was expected");
    TFormValue value;
    char c = text_[pos_];
    // Digits must be tested before names, because IsNameChar accepts them too.
    if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
      value.ValueKind = TFormValue::Kind::Integer;
      value.Integer = ReadInteger();
    } else if (c == '\'' || c == '#') {
      value.ValueKind = TFormValue::Kind::String;
      value.Text = ReadString();
    } else if (c == '[') {
      value.ValueKind = TFormValue::Kind::Set;
      ++pos_;
      // An empty set is allowed. At the end of the text Peek is false and ReadName fails, which
      // ends the loop.
      while (!Peek(']')) {
        value.Members.push_back(ReadName());
        if (Peek(',')) ++pos_;
        else if (!Peek(']')) Fail("',' or ']' was expected");
      }
      ++pos_;
    } else if (c == '<') {
      value.ValueKind = TFormValue::Kind::Collection;
      ++pos_;
      while (!Peek('>')) {
        if (!AtWord("item")) Fail("'item' was expected");
        pos_ += 4;
        TFormItem item;
        // Items have no separator; each runs to its own "end". A property in an item may hold a
        // collection itself, as its value comes through ReadValue again.
        while (!AtWord("end")) {
          if (pos_ >= text_.size()) Fail("'end' was expected");
          item.Properties.push_back(ReadProperty());
        }
        pos_ += 3;
        value.Items.push_back(std::move(item));
      }
      ++pos_;
    } else if (IsNameChar(c)) {
      value.ValueKind = TFormValue::Kind::Identifier;
      value.Text = ReadName();
    } else {
      Fail("a value was expected");
    }
    return value;
  }

  long long ReadInteger() {
    bool negative = false;
    if (text_[pos_] == '-') {
      negative = true;
      ++pos_;
    }
    std::size_t start = pos_;
    long long n = 0;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      n = n * 10 + (text_[pos_] - '0');
      // Checked after each digit, so n is at most 2^40 before the next multiplication by ten and
      // cannot overflow.
      if (n > (1LL << 40)) Fail("number out of range");
      ++pos_;
    }
    // start lies after the sign, so a lone '-' fails here.
    if (start == pos_) Fail("a number was expected");
    return negative ? -n : n;
  }

  // 'text' pieces, #code characters, and '+' continuations across lines.
  std::string ReadString() {
    std::string result;
    while (true) {
      SkipBlanks();
      if (pos_ < text_.size() && text_[pos_] == '\'') {
        ++pos_;
        while (true) {
          if (pos_ >= text_.size() || text_[pos_] == '\n') Fail("unterminated string");
          if (text_[pos_] == '\'') {
            // A doubled quote stands for one quote and does not end the piece: 'It''s' gives It's.
            if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
              result.push_back('\'');
              pos_ += 2;
              continue;
            }
            ++pos_;
            break;
          }
          result.push_back(text_[pos_++]);
        }
      } else if (pos_ < text_.size() && text_[pos_] == '#') {
        ++pos_;
        long long code = ReadInteger();
        if (code < 0 || code > 255) Fail("character code out of range");
        // The code becomes a single byte, with no conversion to another encoding.
        result.push_back(static_cast<char>(code));
      } else {
        break;
      }
      // A '+' joins the next piece; anything else ends the string.
      std::size_t save = pos_;
      // The search for '+' may cross lines. If none follows, position and line go back together;
      // otherwise the newlines skipped here would be counted twice.
      int saveLine = line_;
      SkipBlanks();
      if (pos_ < text_.size() && text_[pos_] == '+') {
        ++pos_;
        continue;
      }
      // Without a '+', pieces join only when they touch: 'a'#39'b' is one string, but a blank
      // before #39 ends it.
      if (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '#') && save == pos_)
        continue;
      pos_ = save;
      line_ = saveLine;
      break;
    }
    return result;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// The parser and its line count are gone by now, so the line comes from the property.
[[noreturn]] void WrongType(const TFormProperty& property, const char* expected) {
  throw EFormError("Invalid form description, line " + std::to_string(property.Line) +
                   ": property " + property.Name + " needs " + expected);
}

}  // namespace

TFormObject ReadForm(std::string_view text) { return TFormParser(text).ReadRoot(); }

long long FormInteger(const TFormProperty& property) {
  // The kind must be checked first: Integer is 0 in a value of another kind, which would pass for
  // a real number.
  if (property.Value.ValueKind != TFormValue::Kind::Integer) WrongType(property, "a number");
  return property.Value.Integer;
}

std::string FormString(const TFormProperty& property) {
  if (property.Value.ValueKind != TFormValue::Kind::String) WrongType(property, "a string");
  return property.Value.Text;
}

bool FormBoolean(const TFormProperty& property) {
  if (property.Value.ValueKind == TFormValue::Kind::Identifier) {
    // Case matters, and a quoted 'True' is a string, so it is refused.
    if (property.Value.Text == "True") return true;
    if (property.Value.Text == "False") return false;
  }
  WrongType(property, "True or False");
}

std::string FormIdentifier(const TFormProperty& property) {
  if (property.Value.ValueKind != TFormValue::Kind::Identifier) WrongType(property, "a name");
  return property.Value.Text;
}

}  // namespace vel
