// Token kinds, dialects and the word lists each dialect loads, in loading order.
#pragma once

#include <cstdint>
#include <span>

namespace vel {

enum class SqlTokenKind : std::uint8_t {
  tokComment = 0, tokDataType = 1, tokDefaultPackage = 2, tokException = 3, tokFunction = 4,
  tokIdentifier = 5, tokReservedWord = 6, tokLineEnd = 7, tokNumber = 8, tokSpace = 9,
  tokPLSQLWord = 10, tokSQLPlusCommand = 11, tokString = 12, tokSymbol = 13, tokTableName = 14,
  tokUnknown = 15, tokVariable = 16
};
using enum SqlTokenKind;

enum class TSQLDialect : std::uint8_t {
  sqlStandard, sqlInterbase6, sqlMSSQL7, sqlMySQL, sqlOracle, sqlSybase, sqlIngres, sqlMSSQL2K
};
using enum TSQLDialect;

// One list: its words joined by single commas, as stored in the program.
struct TSqlWordList {
  SqlTokenKind Kind;
  const char* Words;
  int WordCount;  // how many words the text holds
};

// The lists of a dialect in the order they are loaded.
std::span<const TSqlWordList> DialectWordLists(TSQLDialect dialect);

}  // namespace vel
