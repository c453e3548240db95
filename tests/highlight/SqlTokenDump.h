// Renders the tokens of a scanned line as readable text: KIND "text" KIND "text" ...
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "highlight/VelHighlighterSQL.h"

namespace vel::test {

inline const char* KindName(int kind) {
  static const char* const kNames[] = {"COMMENT", "DATATYPE", "PACKAGE", "EXCEPTION", "FUNCTION",
                                       "IDENT",   "RESERVED", "LINEEND", "NUMBER",    "SPACE",
                                       "PLSQL",   "SQLPLUS",  "STRING",  "SYMBOL",    "TABLE",
                                       "UNKNOWN", "VARIABLE"};
  return kind >= 0 && kind < 17 ? kNames[kind] : "?";
}

// Quoted, with control bytes (and, when asked, bytes 128-255) as escapes.
inline std::string Quote(std::string_view text, bool escapeHighBytes) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && escapeHighBytes)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

inline std::string RangeName(TRangeState range) {
  switch (range) {
    case rangeNormal:
      return "normal";
    case rangeComment:
      return "comment";
    case rangeString:
      return "string";
    default:
      if ((range & 0xFF) == rangeQString)
        return "q-string " + Quote(std::string(1, char(range >> 8)), true);
      return std::to_string(range);
  }
}

// Scans `text` from the highlighter's current range and renders the tokens that start before
// `limit` (all when negative). Checks that the tokens follow each other without gaps, that none
// starting before `limit` runs past it, and that the line ends.
inline std::string ScanLine(TSQLHighlighter& hl, std::string_view text, bool escapeHighBytes = true,
                            int limit = -1) {
  std::string out;
  int expectedStart = 0;
  int guard = int(text.size()) + 4;  // at most one empty token besides the line end
  hl.StartLine(text, 0);
  while (!hl.AtLineEnd()) {
    if (--guard < 0) {
      ADD_FAILURE() << "the scanner does not advance in " << Quote(text, true);
      break;
    }
    const std::string_view token = hl.TokenText();
    EXPECT_EQ(hl.TokenStart(), expectedStart) << "gap before a token in " << Quote(text, true);
    EXPECT_EQ(hl.TokenKind(), int(hl.TokenID()));
    expectedStart = hl.TokenStart() + int(token.size());
    if (limit < 0 || hl.TokenStart() < limit) {
      if (limit >= 0) {
        EXPECT_LE(expectedStart, limit)
            << "a token runs into the line end in " << Quote(text, true);
      }
      if (!out.empty()) out += ' ';
      out += KindName(hl.TokenKind());
      out += ' ';
      out += Quote(token, escapeHighBytes);
    }
    hl.NextToken();
  }
  EXPECT_EQ(std::size_t(hl.TokenStart()), text.size())
      << "the line end is not at the end of " << Quote(text, true);
  EXPECT_TRUE(hl.TokenText().empty());
  EXPECT_EQ(hl.TokenAttribute(), nullptr);
  return out;
}

}  // namespace vel::test
