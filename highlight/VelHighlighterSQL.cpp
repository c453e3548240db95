// The SQL scanner: one procedure per leading byte, dialect rules inside the procedures, and the
// word lists loaded into the keyword table whenever the dialect or the table names change.
#include "highlight/VelHighlighterSQL.h"

#include <utility>

#include "text/CodePage.h"

namespace vel {
namespace {

// Takes an unsigned byte, so bytes from 128 up compare as large values and fail the upper bound.
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The byte that, followed by a quote, closes a q'...' string opened with `delimiter`.
unsigned char QStringCloser(unsigned char delimiter) {
  switch (delimiter) {
    case '[':
      return ']';
    case '{':
      return '}';
    case '(':
      return ')';
    case '<':
      return '>';
    // Any other delimiter closes itself: q'!it's!' ends at the second `!` because a quote follows
    // it, while the quote inside `it's` has no `!` before it.
    default:
      return delimiter;
  }
}

constexpr const char* kInterbaseSample =
    "/* Interbase sample source */\n"
    "SET TERM !! ;\n"
    "\n"
    "CREATE PROCEDURE ORDER_TOTAL (CUST_NO INTEGER)\n"
    "RETURNS (TOTAL NUMERIC(15, 2)) AS\n"
    "BEGIN\n"
    "  SELECT SUM(AMOUNT) FROM ORDERS\n"
    "   WHERE CUST_NO = :CUST_NO AND STATUS <> 'void'\n"
    "    INTO :TOTAL;\n"
    "  SUSPEND;\n"
    "END !!\n"
    "\n"
    "SET TERM ; !!\n";

constexpr const char* kOracleSample =
    "PROMPT Oracle sample source\n"
    "REM Totals of one customer's orders\n"
    "SET SERVEROUTPUT ON\n"
    "DECLARE\n"
    "  v_total NUMBER(12, 2) := 0;\n"
    "BEGIN\n"
    "  /* bind variable from SQL*Plus */\n"
    "  SELECT NVL(SUM(amount), 0) INTO v_total\n"
    "    FROM orders\n"
    "   WHERE customer_id = :cust_id;\n"
    "  DBMS_OUTPUT.PUT_LINE('Total: ' || TO_CHAR(v_total));  -- report it\n"
    "EXCEPTION\n"
    "  WHEN NO_DATA_FOUND THEN\n"
    "    NULL;\n"
    "END;\n"
    "/\n";

std::unique_ptr<TVelCustomHighlighter> CreateSQLHighlighter() {
  return std::make_unique<TSQLHighlighter>();
}

// Runs the registration while the statics of this unit are initialized; the comma expression only
// gives the constant a value to hold.
const bool kRegistered = (RegisterHighlighterClass("TSQLHighlighter", &CreateSQLHighlighter), true);

}  // namespace

// ---- TSQLTableNames

void TSQLTableNames::Put(int index, std::string_view text) {
  // The base call comes first here and in the overrides below, so that the reload started by
  // Changed() reads the list as it is after the edit.
  TStringList::Put(index, text);
  Changed();
}

void TSQLTableNames::PutObject(int index, void* object) {
  TStringList::PutObject(index, object);
  Changed();
}

void TSQLTableNames::Insert(int index, std::string_view text) {
  TStringList::Insert(index, text);
  Changed();
}

void TSQLTableNames::Delete(int index) {
  TStringList::Delete(index);
  Changed();
}

void TSQLTableNames::Clear() {
  // An empty list stays as it is, which spares the owner a full reload of the word lists.
  if (Count() == 0) return;
  TStringList::Clear();
  Changed();
}

void TSQLTableNames::Changed() {
  // During an update only the flag is set. Three inserts inside one update set it three times, and
  // SetUpdateState then calls OnChange once.
  if (UpdateCount() > 0) {
    changedInUpdate_ = true;
    return;
  }
  // Calling an empty std::function throws, so the list has to work without a listener, as it does
  // once the highlighter's destructor has removed its own.
  if (OnChange) OnChange();
}

void TSQLTableNames::SetUpdateState(bool updating) {
  if (updating) {
    changedInUpdate_ = false;
  } else if (changedInUpdate_) {
    // Cleared before the callback runs, so that an update the callback starts itself does not find
    // a stale flag.
    changedInUpdate_ = false;
    if (OnChange) OnChange();
  }
}

// ---- TSQLHighlighter

TSQLHighlighter::TSQLHighlighter() {
  tableNames_.OnChange = [this] { LoadWordLists(); };

  // The attribute's ownership moves into AddAttribute; the members filled below keep plain
  // pointers for quick access and never delete them.
  auto add = [this](const char* name, TFontStyles style) {
    auto attribute = std::make_unique<TVelHighlighterAttributes>(name);
    attribute->SetStyle(style);
    return AddAttribute(std::move(attribute));
  };
  commentAttri_ = add("Comment", fsItalic);
  dataTypeAttri_ = add("Data type", fsBold);
  defaultPackageAttri_ = add("Default packages", fsBold);
  exceptionAttri_ = add("Exception", fsItalic);
  functionAttri_ = add("Function", fsBold);
  identifierAttri_ = add("Identifier", 0);
  keyAttri_ = add("Reserved word", fsBold);
  numberAttri_ = add("Number", 0);
  plsqlAttri_ = add("Reserved word (PL/SQL)", fsBold);
  spaceAttri_ = add("Space", 0);
  sqlPlusAttri_ = add("SQL*Plus command", fsBold);
  stringAttri_ = add("String", 0);
  symbolAttri_ = add("Symbol", 0);
  tableNameAttri_ = add("Table name", 0);
  variableAttri_ = add("Variable", 0);
  SetAttributesOnChange([this](TVelHighlighterAttributes&) { NotifyChange(); });

  // Fills the lookup that TokenAttribute indexes by token kind. A new token kind needs a pair here
  // and, if its value is past 16, a larger kindAttri_.
  const std::pair<SqlTokenKind, TVelHighlighterAttributes*> kinds[] = {
      {tokComment, commentAttri_},
      {tokDataType, dataTypeAttri_},
      {tokDefaultPackage, defaultPackageAttri_},
      {tokException, exceptionAttri_},
      {tokFunction, functionAttri_},
      {tokIdentifier, identifierAttri_},
      {tokReservedWord, keyAttri_},
      {tokNumber, numberAttri_},
      {tokSpace, spaceAttri_},
      {tokPLSQLWord, plsqlAttri_},
      {tokSQLPlusCommand, sqlPlusAttri_},
      {tokString, stringAttri_},
      {tokSymbol, symbolAttri_},
      {tokTableName, tableNameAttri_},
      {tokUnknown, identifierAttri_},
      {tokVariable, variableAttri_}};  // tokLineEnd has none
  for (const auto& [kind, attribute] : kinds) kindAttri_[std::size_t(kind)] = attribute;

  // Gives the character helpers a code page before any line has been started, since they
  // dereference the pointer without a check.
  codePage_ = &ActiveCodePage();
  InitDispatchTable();
  SetDefaultFilter("SQL Files (*.sql)|*.sql");
  range_ = rangeNormal;
  // SetSQLDialect returns early when the dialect does not change. Starting from a different value
  // makes the next call load the word lists; assigning sqlSybase here directly would leave the
  // keyword table empty.
  dialect_ = sqlStandard;
  SetSQLDialect(sqlSybase);
}

// Detaches the callback before the members are destroyed, so that a change of the list during
// destruction cannot start LoadWordLists on a half-destroyed object.
TSQLHighlighter::~TSQLHighlighter() { tableNames_.OnChange = nullptr; }

// The table depends on the leading byte alone and is built once. Dialect differences are settled
// inside the procedures, so a change of dialect does not touch it. The order of the tests matters:
// NUL, LF and CR must be taken out before the general test for bytes up to 32.
void TSQLHighlighter::InitDispatchTable() {
  for (int c = 0; c < 256; ++c) {
    TScanProc proc = &TSQLHighlighter::ScanSymbol;
    // A NUL is a byte of the line like any other; the line's end is found by its length.
    if (c == 0) {
      proc = &TSQLHighlighter::ScanUnknown;
    } else if (c == '\n') {
      proc = &TSQLHighlighter::ScanLF;
    } else if (c == '\r') {
      proc = &TSQLHighlighter::ScanCR;
    } else if (c <= 32) {
      proc = &TSQLHighlighter::ScanSpaces;
    } else if (c >= 127 || c == '#' || c == '$' || c == '\\' || c == '`') {
      // These bytes have no fixed meaning across dialects and encodings: ScanUnknown sorts out
      // MySQL's `#` comments and words that begin with a multi-byte character.
      proc = &TSQLHighlighter::ScanUnknown;
    } else if (IsDigit(std::uint8_t(c))) {
      proc = &TSQLHighlighter::ScanNumber;
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
      proc = &TSQLHighlighter::ScanIdentifier;
    } else {
      switch (c) {
        case '!':
        case '%':
        case '*':
        case '^':
          proc = &TSQLHighlighter::ScanSymbolEquals;
          break;
        case '"':
          proc = &TSQLHighlighter::ScanDoubleQuoted;
          break;
        case '&':
          proc = &TSQLHighlighter::ScanAmpersand;
          break;
        case '\'':
          proc = &TSQLHighlighter::ScanSingleQuoted;
          break;
        case '+':
          proc = &TSQLHighlighter::ScanPlus;
          break;
        case '-':
          proc = &TSQLHighlighter::ScanMinus;
          break;
        case '/':
          proc = &TSQLHighlighter::ScanSlash;
          break;
        case ':':
        case '@':
          proc = &TSQLHighlighter::ScanVariable;
          break;
        case '<':
          proc = &TSQLHighlighter::ScanLess;
          break;
        case '=':
        case '>':
          proc = &TSQLHighlighter::ScanEqualsGreater;
          break;
        case '|':
          proc = &TSQLHighlighter::ScanBar;
          break;
        // Parentheses, brackets, braces, comma, period, semicolon, `?` and `~` keep the ScanSymbol
        // set at the top of the loop, one byte per token.
        default:
          break;
      }
    }
    dispatch_[std::size_t(c)] = proc;
  }
}

TVelHighlighterAttributes* TSQLHighlighter::StandardAttribute(int role) const {
  switch (role) {
    case saComment:
      return commentAttri_;
    case saIdentifier:
      return identifierAttri_;
    case saKeyword:
      return keyAttri_;
    case saString:
      return stringAttri_;
    case saWhitespace:
      return spaceAttri_;
    case saSymbol:
      return symbolAttri_;
    // Roles without a counterpart here give null, so callers must be ready for it.
    default:
      return nullptr;
  }
}

void TSQLHighlighter::SetSQLDialect(TSQLDialect value) {
  if (value == dialect_) return;
  dialect_ = value;
  LoadWordLists();
}

void TSQLHighlighter::LoadWordLists() {
  // The steps depend on their order. The old words go first, since their buckets were computed
  // with the old character tables; the new tables must be selected before a word is added, or
  // lookups would search other buckets. dialect_ must already hold the new value, as IsMSSQL,
  // DialectWordLists and IdentifierChars read it.
  keywords_.Clear();
  keywords_.SelectTables(IsMSSQL() ? AtSignHashTables() : StandardHashTables());
  const TVelKeywordCallback addWord = [this](std::string_view word, int kind) {
    keywords_.AddWord(word, kind);
  };
  for (const TSqlWordList& list : DialectWordLists(dialect_))
    EnumerateKeywords(int(list.Kind), list.Words ? list.Words : "", IdentifierChars(), addWord);
  // Table names come after the dialect's words, so a name that is also a keyword keeps its keyword
  // kind.
  keywords_.AddTableNames(tableNames_);
  NotifyChange();
}

// LoadWordLists splits the word lists by this set; the scan procedures go by the IdentTable of the
// selected hash tables instead.
TCharSet TSQLHighlighter::IdentifierChars() const {
  TCharSet chars;
  for (int c = '0'; c <= '9'; ++c) chars.set(std::size_t(c));
  for (int c = 'A'; c <= 'Z'; ++c) chars.set(std::size_t(c));
  for (int c = 'a'; c <= 'z'; ++c) chars.set(std::size_t(c));
  chars.set('_');
  for (int c = 192; c <= 255; ++c)
    if (c != 215 && c != 247) chars.set(std::size_t(c));
  if (IsMSSQL()) chars.set('@');
  if (dialect_ == sqlOracle) {
    chars.set('#');
    chars.set('$');
  }
  return chars;
}

bool TSQLHighlighter::IsKeyword(std::string_view text) const {
  int length = 0;
  switch (SqlTokenKind(keywords_.LookupWordKind(text, length))) {
    case tokDataType:
    case tokDefaultPackage:
    case tokException:
    case tokFunction:
    case tokReservedWord:
    case tokPLSQLWord:
      return true;
    // Table names and SQL*Plus commands live in the same table but do not count as keywords, nor
    // do plain identifiers.
    default:
      return false;
  }
}

std::string TSQLHighlighter::SampleSource() const {
  switch (dialect_) {
    case sqlInterbase6:
      return kInterbaseSample;
    case sqlOracle:
      return kOracleSample;
    default:
      return {};
  }
}

void TSQLHighlighter::Assign(const TVelCustomHighlighter& source) {
  TVelCustomHighlighter::Assign(source);
  // For a source of another class the cast gives null and the dialect stays. A different dialect
  // reloads the word lists through SetSQLDialect.
  if (const auto* sql = dynamic_cast<const TSQLHighlighter*>(&source))
    SetSQLDialect(sql->SQLDialect());
}

// ---- Scanning

void TSQLHighlighter::StartLine(std::string_view text, int /*lineIndex*/) {
  line_ = text;
  run_ = 0;
  // Fetched anew for each line, so that a change of the active code page takes effect at the next
  // line.
  codePage_ = &ActiveCodePage();
  utf8_ = codePage_->GetKind() == TCodePage::Kind::Utf8;
  NextToken();
}

bool TSQLHighlighter::StartLineAt(std::string_view text, int /*lineIndex*/, std::size_t start) {
  line_ = text;
  // A start past the end is clamped and yields the line end at once. line_ keeps the whole text,
  // so that look-behind such as that of QStringDelimiterAt still sees the bytes before `start`.
  // range_ must be the state at `start`, not at the line's beginning.
  run_ = std::min(start, text.size());
  codePage_ = &ActiveCodePage();
  utf8_ = codePage_->GetKind() == TCodePage::Kind::Utf8;
  NextToken();
  return true;
}

// The range state decides first and the leading byte only when no comment or string is open. At
// the end of the line further calls keep giving tokLineEnd with an empty text.
void TSQLHighlighter::NextToken() {
  tokenPos_ = run_;
  switch (range_) {
    case rangeComment:
      ScanCommentContinuation();
      break;
    case rangeString:
      ScanSingleQuoted();
      break;
    case rangeQString:
      if (dialect_ == sqlOracle) {
        ScanQStringContinuation();
        break;
      }
      [[fallthrough]];
    default:
      if (run_ >= line_.size())
        ScanLineEnd();
      else
        (this->*dispatch_[ByteAt(run_)])();
      break;
  }
}

std::string_view TSQLHighlighter::TokenText() const {
  // A view into the caller's text, not a copy. It is empty at the line end and for the token that
  // ScanUnknown puts before a MySQL `#` comment.
  return line_.substr(tokenPos_, run_ - tokenPos_);
}

TVelHighlighterAttributes* TSQLHighlighter::TokenAttribute() const {
  // Null for tokLineEnd, whose slot is never filled.
  return kindAttri_[std::size_t(tokenId_)];
}

void TSQLHighlighter::ScanLineEnd() { tokenId_ = tokLineEnd; }

void TSQLHighlighter::ScanSpaces() {
  tokenId_ = tokSpace;
  ++run_;
  // ByteAt gives 0 past the line, so the lower bound of 1 ends the loop there as well as at a NUL.
  // Line breaks are left to become tokens of their own.
  for (unsigned char c = ByteAt(run_); c >= 1 && c <= 32 && c != '\n' && c != '\r';
       c = ByteAt(run_))
    ++run_;
}

void TSQLHighlighter::ScanLF() {
  tokenId_ = tokSpace;
  ++run_;
}

void TSQLHighlighter::ScanCR() {
  tokenId_ = tokSpace;
  ++run_;
  // CR LF is one token of two bytes; a lone CR is a token of one.
  if (ByteAt(run_) == '\n') ++run_;
}

void TSQLHighlighter::ScanSymbol() {
  tokenId_ = tokSymbol;
  ++run_;
}

// The operator procedures take their first byte through ScanSymbol and then look ahead. Past the
// line ByteAt gives 0, which matches no operator byte, so no length check is needed.
void TSQLHighlighter::ScanSymbolEquals() {
  ScanSymbol();
  if (ByteAt(run_) == '=') ++run_;
}

void TSQLHighlighter::ScanAmpersand() {
  ScanSymbol();
  if (ByteAt(run_) == '&' || ByteAt(run_) == '=') ++run_;
}

void TSQLHighlighter::ScanPlus() {
  ScanSymbol();
  if (ByteAt(run_) == '+' || ByteAt(run_) == '=') ++run_;
}

void TSQLHighlighter::ScanBar() {
  ScanSymbol();
  if (ByteAt(run_) == '=' || ByteAt(run_) == '|') ++run_;
}

void TSQLHighlighter::ScanEqualsGreater() {
  ScanSymbol();
  if (ByteAt(run_) == '=' || ByteAt(run_) == '>') ++run_;
}

void TSQLHighlighter::ScanLess() {
  ScanSymbol();
  // Takes the longest operator first: `<<=` is one token of three bytes, `<<` and `<=` are tokens
  // of two.
  if (ByteAt(run_) == '<') {
    ++run_;
    if (ByteAt(run_) == '=') ++run_;
  } else if (ByteAt(run_) == '=') {
    ++run_;
  }
}

void TSQLHighlighter::ScanMinus() {
  ++run_;
  if (ByteAt(run_) == '-') {
    // range_ is not touched, so the comment ends with its line.
    tokenId_ = tokComment;
    while (!AtLineEnd(run_)) ++run_;
  } else {
    tokenId_ = tokSymbol;
  }
}

void TSQLHighlighter::ScanSlash() {
  ++run_;
  if (ByteAt(run_) == '*') {
    range_ = rangeComment;
    tokenId_ = tokComment;
    // Starts on the opening `*`, so that `*` cannot close the comment.
    for (;;) {
      ++run_;
      if (ByteAt(run_) == '*' && ByteAt(run_ + 1) == '/') {
        run_ += 2;
        range_ = rangeNormal;
        break;
      }
      if (AtLineEnd(run_)) break;
    }
  } else {
    if (ByteAt(run_) == '=') ++run_;
    tokenId_ = tokSymbol;
  }
}

// A line end or a break inside a comment or string that goes on to the next line is a token
// of its own; true when one was scanned.
bool TSQLHighlighter::ScanBreakInRange() {
  // Once this returns false, run_ stands on a byte that is no line break, so the callers can
  // advance without checking first.
  if (run_ >= line_.size()) {
    ScanLineEnd();
    return true;
  }
  switch (ByteAt(run_)) {
    case '\n':
      ScanLF();
      return true;
    case '\r':
      ScanCR();
      return true;
    default:
      return false;
  }
}

void TSQLHighlighter::ScanCommentContinuation() {
  if (ScanBreakInRange()) return;
  tokenId_ = tokComment;
  if (dialect_ == sqlMySQL && ByteAt(run_) == '#') {
    while (!AtLineEnd(run_)) ++run_;
    range_ = rangeNormal;
    return;
  }
  for (;;) {
    // Tested before the first step, unlike in ScanSlash, because a continued line may begin with
    // the closer.
    if (ByteAt(run_) == '*' && ByteAt(run_ + 1) == '/') {
      run_ += 2;
      range_ = rangeNormal;
      return;
    }
    ++run_;
    if (AtLineEnd(run_)) return;
  }
}

// Serves both the opening quote, through the dispatch table, and the continuation of an open
// string, through NextToken.
void TSQLHighlighter::ScanSingleQuoted() {
  if (run_ >= line_.size()) {
    ScanLineEnd();
    return;
  }
  tokenId_ = tokString;
  const bool mySql = dialect_ == sqlMySQL;
  // A continued string closed by the line's first byte skips the loop.
  if (!(run_ == 0 && range_ == rangeString && ByteAt(run_) == '\'')) {
    // Assumes an open string until the closing quote is reached below; if the line ends first, the
    // state carries over to the next line.
    range_ = rangeString;
    if (mySql) {
      for (;;) {
        // Looks one byte ahead, so that a quote behind a backslash is passed over. In 'a\'b' the
        // quote at index 3 is skipped because index 2 is a backslash; the one at index 5 is found
        // from index 4, and the token is 6 bytes long.
        if (ByteAt(run_) != '\\' && ByteAt(run_ + 1) == '\'') {
          ++run_;
          break;
        }
        ++run_;
        if (AtLineEnd(run_)) break;
      }
    } else {
      for (;;) {
        // Steps before testing, which passes the opening quote. A backslash means nothing here,
        // and a doubled quote simply ends one string token and starts the next: 'it''s' gives 'it'
        // and 's'.
        ++run_;
        if (AtLineEnd(run_) || ByteAt(run_) == '\'') break;
      }
    }
  }
  // False at the end of the line, where ByteAt gives 0 or a line break, so an unclosed string
  // keeps rangeString.
  if (ByteAt(run_) == '\'' && !(mySql && run_ > 0 && ByteAt(run_ - 1) == '\\')) {
    ++run_;
    range_ = rangeNormal;
  }
}

// Oracle's alternative quoting: [n]q'<delimiter>...<closer>' with q starting a word. Without a
// delimiter on this line, or with a space, a control byte or a multi-byte character there,
// `q` is a word and the quote opens an ordinary string (Oracle refuses those delimiters).
std::size_t TSQLHighlighter::QStringDelimiterAt() const {
  std::size_t q = run_;
  if (ByteAt(q) == 'n' || ByteAt(q) == 'N') ++q;
  // Zero can mean "none" because a real delimiter stands at index 2 or later: in nq'[a]' it is at
  // 3.
  if ((ByteAt(q) != 'q' && ByteAt(q) != 'Q') || ByteAt(q + 1) != '\'') return 0;
  const std::size_t delimiter = q + 2;
  // A line that ends after the quote fails here too, since ByteAt then gives 0.
  if (ByteAt(delimiter) <= 32 || CharBytesAt(delimiter) > 1) return 0;
  // A number token stops at a letter, so the `q` of `1q'` arrives here as the start of a token;
  // the digit before it shows that it does not start a word.
  if (run_ > 0 && InWordAt(run_ - 1)) return 0;
  return delimiter;
}

void TSQLHighlighter::ScanQString(std::size_t delimiter) {
  tokenId_ = tokString;
  range_ = rangeQString;
  // Kept in a member because CurrentRange packs it into the range value, from which RestoreRange
  // recovers it for a later line.
  closer_ = QStringCloser(ByteAt(delimiter));
  run_ = delimiter + 1;
  ScanQStringBody();
}

void TSQLHighlighter::ScanQStringContinuation() {
  if (ScanBreakInRange()) return;
  tokenId_ = tokString;
  ScanQStringBody();
}

// To the closer and its quote, or to the line's end. Steps by characters, so that the trail
// byte of a double-byte character cannot close.
void TSQLHighlighter::ScanQStringBody() {
  while (!AtLineEnd(run_)) {
    // In q'[it's]' the body starts at index 3, the quote at 5 does not match `]`, and `]` at 7
    // followed by the quote ends the token at 9.
    if (ByteAt(run_) == closer_ && ByteAt(run_ + 1) == '\'') {
      run_ += 2;
      range_ = rangeNormal;
      return;
    }
    run_ += CharBytesAt(run_);
  }
}

void TSQLHighlighter::ScanDoubleQuoted() {
  tokenId_ = tokString;
  ++run_;
  for (;;) {
    // Leaves range_ as it was: a double-quoted string is not carried over, and the next line scans
    // normally.
    if (AtLineEnd(run_)) return;
    const unsigned char c = ByteAt(run_);
    if (c == '"') {
      ++run_;
      if (ByteAt(run_) != '"') return;
      // A doubled quote: the second one is examined again.
    } else if (c == '\\' && ByteAt(run_ + 1) == '"') {
      run_ += 2;
    } else {
      ++run_;
    }
  }
}

void TSQLHighlighter::ScanNumber() {
  ++run_;
  tokenId_ = tokNumber;
  for (;;) {
    const unsigned char c = ByteAt(run_);
    if (c == '.') {
      // `1..10` becomes the number 1, two `.` symbols and the number 10, while `3.14` stays one
      // token.
      if (ByteAt(run_ + 1) == '.') return;  // a range such as 1..10
    } else if (c != '-' && !IsDigit(c)) {
      return;
    }
    ++run_;
  }
}

void TSQLHighlighter::ScanIdentifier() {
  // Must come before the word lookup, which would take the `q` as a word and leave the quote to
  // open an ordinary string.
  if (dialect_ == sqlOracle)
    if (const std::size_t delimiter = QStringDelimiterAt(); delimiter != 0) {
      ScanQString(delimiter);
      return;
    }
  wordStart_ = run_;
  tokenId_ = SqlTokenKind(keywords_.LookupWordKind(line_.substr(run_), wordLength_));
  // Only a dispatch byte outside the current IdentTable could give an empty word; never stall.
  run_ += wordLength_ > 0 ? std::size_t(wordLength_) : 1;
  // The listed words are ASCII: one that goes on with a letter outside it is none of them.
  if (WordCharBytesAt(run_) > 0) {
    // In UTF-8, `SELECT` followed directly by `é` is first looked up as the keyword, then turned
    // into an identifier that takes in the whole word.
    tokenId_ = tokIdentifier;
    ScanWordRest();
  }
  // A word listed with the comment kind turns the rest of its line into a comment. Tested last,
  // because the step above may have made the word a plain identifier.
  if (tokenId_ == tokComment)
    while (!AtLineEnd(run_)) ++run_;
}

void TSQLHighlighter::ScanWordRest() {
  const auto& ident = keywords_.Tables().IdentTable;
  for (;;) {
    // Past the line ByteAt gives 0, so entry 0 of IdentTable must be false for the loop to end.
    if (ident[ByteAt(run_)]) {
      ++run_;
    } else if (const std::size_t length = WordCharBytesAt(run_); length > 0) {
      run_ += length;
    } else {
      return;
    }
  }
}

void TSQLHighlighter::ScanVariable() {
  const unsigned char c = ByteAt(run_);
  // Names with `@@` go through the keyword lookup, so that listed ones get their own kind; a
  // single `@` goes on to the variable case below.
  if (IsMSSQL() && c == '@' && ByteAt(run_ + 1) == '@') {
    ScanIdentifier();
    return;
  }
  if ((dialect_ == sqlMySQL || dialect_ == sqlOracle) && c == '@') {
    ScanSymbol();
    return;
  }
  // Only Oracle and Ingres take `:name` as a variable. `:cust_id` is one token of 8 bytes there;
  // elsewhere it is the symbol `:` followed by an identifier.
  if (c == ':' && dialect_ != sqlOracle && dialect_ != sqlIngres) {
    ScanSymbol();
    return;
  }
  tokenId_ = tokVariable;
  ++run_;
  ScanWordRest();
}

void TSQLHighlighter::ScanUnknown() {
  if (dialect_ == sqlMySQL && run_ == 0 && ByteAt(run_) == '#') {
    // An empty token; the comment continuation then takes the whole line.
    tokenId_ = tokComment;
    // Makes the next NextToken call go to ScanCommentContinuation, which finds the `#` still
    // unread, takes the line and returns to rangeNormal. Callers must loop until AtLineEnd(), not
    // until an empty token.
    range_ = rangeComment;
    return;
  }
  // A word that begins with a multi-byte character is an identifier without a lookup.
  if (WordCharBytesAt(run_) > 0) {
    tokenId_ = tokIdentifier;
    ScanWordRest();
    return;
  }
  tokenId_ = tokUnknown;
  run_ += CharBytesAt(run_);
}

std::size_t TSQLHighlighter::CharBytesAt(std::size_t index) const {
  // The ASCII shortcut holds for UTF-8 only; in other multi-byte code pages the length is left to
  // CharLength.
  if (!codePage_->IsMultiByte() || (utf8_ && ByteAt(index) < 0x80)) return 1;
  std::size_t length = std::size_t(codePage_->CharLength(line_, index));
  // A line end never belongs to a character.
  for (std::size_t k = 1; k < length; ++k)
    if (AtLineEnd(index + k)) return k;
  // A lead byte that is the last byte of the line has already returned 1 in the loop, even if
  // CharLength reports 2.
  return length;
}

std::size_t TSQLHighlighter::WordCharBytesAt(std::size_t index) const {
  if (!utf8_ || ByteAt(index) < 0x80) return 0;
  const int length = codePage_->CharLength(line_, index);
  // A byte from 0x80 up that CharLength counts as a single one gives 0, and so ends the word.
  return length > 1 ? std::size_t(length) : 0;
}

bool TSQLHighlighter::InWordAt(std::size_t index) const {
  // Part of a multi-byte character belongs to a word in UTF-8 only. In a double-byte code page the
  // byte may have the value of a letter, so IdentTable must not be asked about it.
  if (codePage_->IsMultiByte() && codePage_->ByteType(line_, index) != TMbcsByteType::mbSingleByte)
    return utf8_;
  return keywords_.Tables().IdentTable[ByteAt(index)];
}

}  // namespace vel
