// The SQL highlighter: a byte-dispatched line scanner for eight SQL dialects, with block
// comments, single-quoted strings and Oracle's q'[...]' strings carried across lines in the
// range state.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "highlight/VelEditHighlighter.h"
#include "highlight/VelHighlighterHashEntries.h"
#include "highlight/VelHighlighterSQLWords.h"
#include "platform/Strings.h"

namespace vel {

class TCodePage;

// Range states of the SQL highlighter, in the low 8 bits of a range value. In rangeQString
// (Oracle only) bits 8-15 hold the byte that, followed by a quote, closes the string. Any
// other value scans like rangeNormal.
enum TSQLRangeState : std::uint8_t {
  rangeNormal = 0,
  rangeComment = 1,
  rangeString = 2,
  rangeQString = 4
};

// The range value of a q'...' string that `closer` followed by a quote ends.
constexpr TRangeState QStringRange(unsigned char closer) {
  return TRangeState(rangeQString) | TRangeState(closer) << 8;
}

// A string list that reports every change, once per outermost update.
class TSQLTableNames : public TStringList {
 public:
  void Put(int index, std::string_view text) override;
  void PutObject(int index, void* object) override;
  void Insert(int index, std::string_view text) override;
  void Delete(int index) override;
  void Clear() override;

  std::function<void()> OnChange;

 protected:
  void SetUpdateState(bool updating) override;

 private:
  void Changed();
  bool changedInUpdate_ = false;
};

class TSQLHighlighter : public TVelCustomHighlighter {
 public:
  TSQLHighlighter();
  ~TSQLHighlighter() override;

  // The attributes, one per token kind (tokUnknown shares IdentifierAttri).
  TVelHighlighterAttributes* CommentAttri() const { return commentAttri_; }
  TVelHighlighterAttributes* DataTypeAttri() const { return dataTypeAttri_; }
  TVelHighlighterAttributes* DefaultPackageAttri() const { return defaultPackageAttri_; }
  TVelHighlighterAttributes* ExceptionAttri() const { return exceptionAttri_; }
  TVelHighlighterAttributes* FunctionAttri() const { return functionAttri_; }
  TVelHighlighterAttributes* IdentifierAttri() const { return identifierAttri_; }
  TVelHighlighterAttributes* KeyAttri() const { return keyAttri_; }
  TVelHighlighterAttributes* NumberAttri() const { return numberAttri_; }
  TVelHighlighterAttributes* PLSQLAttri() const { return plsqlAttri_; }
  TVelHighlighterAttributes* SpaceAttri() const { return spaceAttri_; }
  TVelHighlighterAttributes* SQLPlusAttri() const { return sqlPlusAttri_; }
  TVelHighlighterAttributes* StringAttri() const { return stringAttri_; }
  TVelHighlighterAttributes* SymbolAttri() const { return symbolAttri_; }
  TVelHighlighterAttributes* TableNameAttri() const { return tableNameAttri_; }
  TVelHighlighterAttributes* VariableAttri() const { return variableAttri_; }
  TVelHighlighterAttributes* StandardAttribute(int role) const override;

  TSQLDialect SQLDialect() const { return dialect_; }
  // A different dialect reloads the word lists.
  void SetSQLDialect(TSQLDialect value);

  // Names coloured as table names. Every change of the list reloads the word lists.
  TStrings& TableNames() { return tableNames_; }
  const TStrings& TableNames() const { return tableNames_; }
  void SetTableNames(const TStrings& names) { tableNames_.Assign(names); }

  TCharSet IdentifierChars() const override;
  // True for data types, default packages, exceptions, functions, reserved and PL/SQL words.
  bool IsKeyword(std::string_view text) const override;
  std::string LanguageName() const override { return "SQL"; }
  std::string SampleSource() const override;
  // The framework's Assign, then the source's dialect when it is a SQL highlighter.
  void Assign(const TVelCustomHighlighter& source) override;

  // The scanning protocol. `text` stays referenced until the line's last token has been read;
  // the scanner never reads beyond its end.
  void StartLine(std::string_view text, int lineIndex) override;
  bool StartLineAt(std::string_view text, int lineIndex, std::size_t start) override;
  void NextToken() override;
  bool AtLineEnd() const override { return tokenId_ == tokLineEnd; }
  std::string_view TokenText() const override;
  int TokenStart() const override { return int(tokenPos_); }
  int TokenKind() const override { return int(tokenId_); }
  SqlTokenKind TokenID() const { return tokenId_; }
  TVelHighlighterAttributes* TokenAttribute() const override;
  // Elsewhere than in Oracle a q-string state is just another value.
  TRangeState CurrentRange() const override {
    return range_ == rangeQString && dialect_ == sqlOracle ? QStringRange(closer_)
                                                           : TRangeState(range_);
  }
  // Keeps the low 8 bits, and the closer of a q'...' string.
  void RestoreRange(TRangeState value) override {
    range_ = std::uint8_t(value);
    closer_ = std::uint8_t(value >> 8);
  }
  void ClearRange() override { range_ = rangeNormal; }
  // Inside a '...' string, or in Oracle a q'...' string; a comment is no literal.
  bool IsLiteralRange(TRangeState value) const override {
    const auto range = std::uint8_t(value);
    return range == rangeString || (range == rangeQString && dialect_ == sqlOracle);
  }

  const TVelKeywordTable& Keywords() const { return keywords_; }

 private:
  using TScanProc = void (TSQLHighlighter::*)();

  // Clears the table, loads the dialect's lists and the table names, then notifies.
  void LoadWordLists();
  void InitDispatchTable();

  unsigned char ByteAt(std::size_t index) const {
    return index < line_.size() ? static_cast<unsigned char>(line_[index]) : 0;
  }
  // Past the line, or on a line break of a text handed over whole; a NUL is no end.
  bool AtLineEnd(std::size_t index) const {
    return index >= line_.size() || line_[index] == '\n' || line_[index] == '\r';
  }
  bool IsMSSQL() const { return dialect_ == sqlMSSQL7 || dialect_ == sqlMSSQL2K; }
  // Bytes of the character at `index`, never taking in a line end.
  std::size_t CharBytesAt(std::size_t index) const;
  // In UTF-8, the bytes of a multi-byte character at `index`, which continues a word; else 0.
  std::size_t WordCharBytesAt(std::size_t index) const;
  // Whether the byte at `index` belongs to a word.
  bool InWordAt(std::size_t index) const;
  // The delimiter's index when a q'...' string starts at run_, else 0.
  std::size_t QStringDelimiterAt() const;

  void ScanLineEnd();
  void ScanSpaces();
  void ScanLF();
  void ScanCR();
  void ScanSymbol();
  void ScanSymbolEquals();
  void ScanAmpersand();
  void ScanPlus();
  void ScanBar();
  void ScanEqualsGreater();
  void ScanLess();
  void ScanMinus();
  void ScanSlash();
  bool ScanBreakInRange();
  void ScanCommentContinuation();
  void ScanSingleQuoted();
  void ScanQString(std::size_t delimiter);
  void ScanQStringContinuation();
  void ScanQStringBody();
  void ScanDoubleQuoted();
  void ScanNumber();
  void ScanIdentifier();
  void ScanWordRest();
  void ScanVariable();
  void ScanUnknown();

  TVelHighlighterAttributes* commentAttri_ = nullptr;
  TVelHighlighterAttributes* dataTypeAttri_ = nullptr;
  TVelHighlighterAttributes* defaultPackageAttri_ = nullptr;
  TVelHighlighterAttributes* exceptionAttri_ = nullptr;
  TVelHighlighterAttributes* functionAttri_ = nullptr;
  TVelHighlighterAttributes* identifierAttri_ = nullptr;
  TVelHighlighterAttributes* keyAttri_ = nullptr;
  TVelHighlighterAttributes* numberAttri_ = nullptr;
  TVelHighlighterAttributes* plsqlAttri_ = nullptr;
  TVelHighlighterAttributes* spaceAttri_ = nullptr;
  TVelHighlighterAttributes* sqlPlusAttri_ = nullptr;
  TVelHighlighterAttributes* stringAttri_ = nullptr;
  TVelHighlighterAttributes* symbolAttri_ = nullptr;
  TVelHighlighterAttributes* tableNameAttri_ = nullptr;
  TVelHighlighterAttributes* variableAttri_ = nullptr;
  std::array<TVelHighlighterAttributes*, 17> kindAttri_{};

  std::string_view line_;
  std::size_t run_ = 0;       // next byte to scan
  std::size_t tokenPos_ = 0;  // first byte of the current token
  SqlTokenKind tokenId_ = tokLineEnd;
  std::uint8_t range_ = rangeNormal;
  std::uint8_t closer_ = 0;  // of a q'...' string, in rangeQString
  // The code page of the current line; in UTF-8 every multi-byte character is a word character.
  const TCodePage* codePage_ = nullptr;
  bool utf8_ = false;
  // Scratch of the last word lookup.
  std::size_t wordStart_ = 0;
  int wordLength_ = 0;

  TVelKeywordTable keywords_;
  TSQLTableNames tableNames_;
  TSQLDialect dialect_ = sqlStandard;
  std::array<TScanProc, 256> dispatch_{};
};

}  // namespace vel
