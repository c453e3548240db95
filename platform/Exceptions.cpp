/*
 * Fills message templates in one left-to-right scan and turns a failed assertion into an exception
 * that carries its source position.
 */
#include "platform/Exceptions.h"

#include <cstdio>

namespace vel {

std::string FormatMessage(const char* format, std::string_view argument) {
  std::string result;
  for (const char* p = format; *p; ++p) {
    // A lone '%' at the end is copied, since p[1] is then the closing zero; inserted text is not
    // scanned again.
    if (p[0] == '%' && p[1] == 's') {
      result.append(argument);
      ++p;
    } else {
      result.push_back(*p);
    }
  }
  return result;
}

std::string FormatMessage(const char* format, long long argument) {
  std::string result;
  for (const char* p = format; *p; ++p) {
    if (p[0] == '%' && p[1] == 'd') {
      result += std::to_string(argument);
      ++p;
    } else {
      result.push_back(*p);
    }
  }
  return result;
}

void AssertionFailed(const char* condition, const char* message, const char* file, int line) {
  // A null or empty message falls back to the condition's source text.
  std::string text = message && *message ? message : condition;
  text += " (";
  text += file;
  text += ", line ";
  text += std::to_string(line);
  text += ")";
  throw EAssertionFailed(text);
}

}  // namespace vel
