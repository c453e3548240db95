#include "structure/BlockScanner.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include "highlight/VelHighlighterSQLWords.h"

namespace vel {
namespace {

// What is being read.
enum TMode : std::uint8_t {
  mStart,          // a statement or declaration starts here
  mStatement,      // inside one
  mHeader,         // a unit header (state.Head), up to its IS or AS
  mOpaque,         // Java source: nothing but a '/' line counts
  mSqlPlusGoesOn,  // the last line was a SQL*Plus command ending in '-'
};

enum THead : std::uint8_t {
  hNone, hCreate, hProcedure, hFunction, hPackage, hPackageBody, hType, hTypeBody, hTrigger,
  hCursor, hTiming
};

// Where in a header: PACKAGE or TYPE before a possible BODY, the name and its dotted parts,
// and the rest up to IS or AS.
enum TPhase : std::uint8_t { phLead, phName, phInName, phDot, phRest };

// A top-level statement's name: its leading words, the object's name and its dotted parts.
enum TNamePhase : std::uint8_t { npNone, npLead, npInName, npDot, npSetWord };

enum TStateFlag : std::uint16_t {
  sfConfirmDeclarations = 1,  // a unit header met in code: its IS closes back to declarations
  sfConfirmAll = 2,           // a header that can only stand at the top: its IS closes all
  sfSelf = 4,                 // the last header word was SELF (RETURN SELF AS RESULT)
  sfLocal = 8,                // a TYPE declared in a declare section: no outline entry
  sfUnitFresh = 16,           // just after a unit's IS: LANGUAGE or EXTERNAL undo it
  sfSkipTrigger = 32,         // after COMPOUND: the TRIGGER word
  sfLabel = 128,              // inside << >>
  sfNameDml = 256,            // the statement being named is DML
  sfJava = 512,               // the statement being named has said JAVA
};
constexpr std::uint16_t kHeaderFlags = sfConfirmDeclarations | sfConfirmAll | sfSelf | sfLocal;

enum TBlockFlag : std::uint8_t {
  bfWaitLoop = 1,       // WHILE or FOR before its LOOP
  bfCaseStatement = 2,  // a CASE where a statement starts
  bfCompound = 4,       // a compound trigger: timing points inside
};

enum TContext : std::uint8_t { cxTop, cxDeclarations, cxCode, cxExpression };

// How the scan loop may take the next token without the full reading.
enum TFast : std::uint8_t {
  fsNone,
  fsStatement,  // inside a plain statement
  fsStart,      // where a statement starts inside a block
  fsParens,     // inside a header's parentheses
};

enum TCloser : std::uint8_t { ckBare, ckIf, ckLoop, ckCase };

// The words up to wException are the only ones that count inside a plain statement.
enum TWord : std::uint8_t {
  wNone, wBegin, wDeclare, wEnd, wIf, wLoop, wCase, wWhile, wFor, wThen, wElse, wException,
  wIs, wAs, wCreate, wProcedure, wFunction, wPackage, wType, wTrigger, wCursor, wBody, wSelf,
  wLanguage, wExternal, wUsing, wCall, wCompound, wBefore, wAfter, wInstead, wOf, wEach, wRow,
  wStatement, wSet, wTransaction, wRole, wConstraint, wJava, wSource, wOther
};

enum TTrait : std::uint16_t {
  trName = 1,         // may be a name (after END, in a header)
  trCreateMod = 2,    // CREATE OR REPLACE EDITIONABLE ...
  trDeclPrefix = 4,   // MEMBER, STATIC ... before a type body's FUNCTION
  trSqlPlus = 8,      // starts a SQL*Plus command
  trSqlPlusTop = 16,  // starts one only outside blocks, being PL/SQL inside them
  trLeadDml = 32,     // a statement named up to its table
  trLeadDdl = 64,     // a statement named up to its object
  trContDml = 128,    // goes on a DML statement's name
  trContDdl = 256,    // goes on a DDL statement's name
  trTerminal = 512,   // ends a statement's name (ALTER SESSION)
};

struct TKeyword {
  const char* Text;
  TWord Word;
  std::uint16_t Traits;
};

constexpr std::uint16_t kSoftDdl = trName | trContDdl;
constexpr std::uint16_t kMod = trName | trCreateMod | trContDdl;
constexpr std::uint16_t kPrefix = trName | trDeclPrefix;
constexpr std::uint16_t kPlus = trName | trSqlPlus;

// Upper case, at most 15 bytes.
constexpr TKeyword kKeywords[] = {
    {"BEGIN", wBegin, 0}, {"DECLARE", wDeclare, 0}, {"END", wEnd, 0}, {"IF", wIf, trContDdl},
    {"LOOP", wLoop, 0}, {"CASE", wCase, 0}, {"WHILE", wWhile, 0}, {"FOR", wFor, 0},
    {"THEN", wThen, 0}, {"ELSE", wElse, 0}, {"ELSIF", wOther, 0}, {"WHEN", wOther, 0},
    {"EXCEPTION", wException, 0}, {"IS", wIs, 0}, {"AS", wAs, 0}, {"CREATE", wCreate, 0},
    {"PROCEDURE", wProcedure, trContDdl}, {"FUNCTION", wFunction, trContDdl},
    {"PACKAGE", wPackage, trContDdl}, {"TYPE", wType, trContDdl},
    {"TRIGGER", wTrigger, trContDdl}, {"CURSOR", wCursor, 0}, {"BODY", wBody, kSoftDdl},
    {"SELF", wSelf, trName}, {"LANGUAGE", wLanguage, trName}, {"EXTERNAL", wExternal, trName},
    {"USING", wUsing, 0}, {"CALL", wCall, trName}, {"COMPOUND", wCompound, trName},
    {"BEFORE", wBefore, trName}, {"AFTER", wAfter, trName}, {"INSTEAD", wInstead, trName},
    {"OF", wOf, 0}, {"EACH", wEach, trName}, {"ROW", wRow, trName},
    {"STATEMENT", wStatement, trName},
    // Before PROCEDURE or FUNCTION in an object type's body.
    {"MEMBER", wOther, kPrefix}, {"STATIC", wOther, kPrefix}, {"CONSTRUCTOR", wOther, kPrefix},
    {"MAP", wOther, kPrefix}, {"ORDER", wOther, kPrefix}, {"OVERRIDING", wOther, kPrefix},
    {"FINAL", wOther, kPrefix}, {"INSTANTIABLE", wOther, kPrefix},
    {"NOT", wOther, trDeclPrefix | trContDdl},
    // CREATE's modifiers, and the words that lead up to an object's name.
    {"OR", wOther, trCreateMod | trContDdl}, {"REPLACE", wOther, kMod},
    {"EDITIONABLE", wOther, kMod}, {"NONEDITIONABLE", wOther, kMod},
    {"EDITIONING", wOther, kMod}, {"FORCE", wOther, kMod}, {"NOFORCE", wOther, kMod},
    {"AND", wOther, trContDdl}, {"RESOLVE", wOther, kSoftDdl}, {"COMPILE", wOther, kSoftDdl},
    {"NAMED", wOther, kSoftDdl}, {"JAVA", wJava, kSoftDdl}, {"SOURCE", wSource, kSoftDdl},
    {"NO", wOther, kSoftDdl}, {"GLOBAL", wOther, kSoftDdl}, {"PRIVATE", wOther, kSoftDdl},
    {"TEMPORARY", wOther, kSoftDdl}, {"UNIQUE", wOther, kSoftDdl}, {"BITMAP", wOther, kSoftDdl},
    {"PUBLIC", wOther, kSoftDdl}, {"MATERIALIZED", wOther, kSoftDdl},
    {"TABLE", wOther, kSoftDdl}, {"VIEW", wOther, kSoftDdl}, {"INDEX", wOther, kSoftDdl},
    {"SEQUENCE", wOther, kSoftDdl}, {"SYNONYM", wOther, kSoftDdl},
    {"TABLESPACE", wOther, kSoftDdl}, {"DIRECTORY", wOther, kSoftDdl},
    {"DATABASE", wOther, kSoftDdl}, {"LINK", wOther, kSoftDdl}, {"SHARED", wOther, kSoftDdl},
    {"CLUSTER", wOther, kSoftDdl}, {"LIBRARY", wOther, kSoftDdl}, {"CLASS", wOther, kSoftDdl},
    {"RESOURCE", wOther, kSoftDdl}, {"EXISTS", wOther, kSoftDdl}, {"USER", wOther, kSoftDdl},
    {"PROFILE", wOther, kSoftDdl}, {"CONTEXT", wOther, kSoftDdl},
    {"INTO", wOther, trContDml | trContDdl}, {"FROM", wOther, trContDml | trContDdl},
    {"ON", wOther, trContDdl}, {"ALL", wOther, trContDml},
    {"SESSION", wOther, kSoftDdl | trTerminal}, {"SYSTEM", wOther, kSoftDdl | trTerminal},
    {"INSERT", wOther, trLeadDml}, {"UPDATE", wOther, trLeadDml},
    {"DELETE", wOther, trLeadDml}, {"MERGE", wOther, trLeadDml}, {"ALTER", wOther, trLeadDdl},
    {"DROP", wOther, trLeadDdl}, {"TRUNCATE", wOther, trLeadDdl},
    {"COMMENT", wOther, trLeadDdl}, {"RENAME", wOther, trLeadDdl}, {"LOCK", wOther, trLeadDdl},
    {"ANALYZE", wOther, trLeadDdl}, {"FLASHBACK", wOther, trLeadDdl},
    {"PURGE", wOther, trLeadDdl},
    // SQL*Plus. SET is SQL before TRANSACTION, ROLE or CONSTRAINT(S).
    {"SET", wSet, kPlus}, {"TRANSACTION", wTransaction, trName}, {"ROLE", wRole, kSoftDdl},
    {"CONSTRAINT", wConstraint, trName}, {"CONSTRAINTS", wConstraint, trName},
    {"PROMPT", wOther, kPlus}, {"SPOOL", wOther, kPlus}, {"SHOW", wOther, kPlus},
    {"WHENEVER", wOther, kPlus}, {"DEFINE", wOther, kPlus}, {"UNDEFINE", wOther, kPlus},
    {"COLUMN", wOther, kPlus | trContDdl}, {"CONNECT", wOther, kPlus},
    {"DISCONNECT", wOther, kPlus}, {"ACCEPT", wOther, kPlus}, {"VARIABLE", wOther, kPlus},
    {"VAR", wOther, kPlus}, {"PRINT", wOther, kPlus}, {"DESCRIBE", wOther, kPlus},
    {"DESC", wOther, kPlus}, {"HOST", wOther, kPlus}, {"PAUSE", wOther, kPlus},
    {"CLEAR", wOther, kPlus}, {"BREAK", wOther, kPlus}, {"COMPUTE", wOther, kPlus},
    {"TTITLE", wOther, kPlus}, {"BTITLE", wOther, kPlus}, {"TIMING", wOther, kPlus},
    {"START", wOther, kPlus}, {"QUIT", wOther, kPlus},
    // PL/SQL statements too (EXECUTE IMMEDIATE, EXIT WHEN).
    {"EXEC", wOther, trName | trSqlPlusTop}, {"EXECUTE", wOther, trName | trSqlPlusTop},
    {"EXIT", wOther, trName | trSqlPlusTop},
};

// The keywords in an open-addressed table keyed by their bytes packed into two words, so
// that a lookup folds the word once and compares two integers.
class TKeywordTable {
 public:
  struct TSlot {
    std::uint64_t Lo = 0;
    std::uint64_t Hi = 0;
    TWord Word = wNone;
    std::uint16_t Traits = 0;
  };

  TKeywordTable() {
    for (unsigned c = 0; c < 256; ++c)
      letters_[c] = std::uint8_t((c | 0x20u) - 'a' < 26u ? (c | 0x20u) - 'a' : c == '_' ? 26 : 27);
    for (const TKeyword& keyword : kKeywords) {
      std::uint64_t lo = 0, hi = 0;
      Pack(keyword.Text, lo, hi);
      std::size_t i = Hash(lo, hi);
      while (slots_[i].Word != wNone) i = (i + 1) & (kSlots - 1);
      slots_[i] = {lo, hi, keyword.Word, keyword.Traits};
      const std::string_view text = keyword.Text;
      const std::size_t shape = text.size() * 32 + Letter(text.front());
      shapes_[shape] |= 1u << Letter(text.back());
      if (keyword.Word <= wException) blockShapes_[shape] |= 1u << Letter(text.back());
      if (keyword.Word <= wException || (keyword.Word >= wCreate && keyword.Word <= wCursor) ||
          keyword.Word == wBefore || keyword.Word == wAfter || keyword.Word == wInstead ||
          (keyword.Traits & (trDeclPrefix | trSqlPlus | trSqlPlusTop)))
        startShapes_[shape] |= 1u << Letter(text.back());
    }
  }

  // False when the word is surely none of those that matter where a statement starts inside
  // a block: the block words, a unit's, cursor's or timing point's, CREATE, the prefixes of
  // a type body's methods, and SQL*Plus commands.
  bool MayBeStartWord(std::string_view word) const {
    const std::size_t n = word.size();
    return n >= 2 && n <= 15 &&
           (startShapes_[n * 32 + Letter(word.front())] >> Letter(word.back()) & 1u) != 0;
  }

  // False when the word is surely none of BEGIN ... EXCEPTION, the words that matter inside
  // a statement.
  bool MayBeBlockWord(std::string_view word) const {
    const std::size_t n = word.size();
    return n >= 2 && n <= 15 &&
           (blockShapes_[n * 32 + Letter(word.front())] >> Letter(word.back()) & 1u) != 0;
  }

  // False when the word is surely no keyword: most words are none by their length and first
  // and last letters alone.
  bool MayBeKeyword(std::string_view word) const {
    const std::size_t n = word.size();
    return n >= 2 && n <= 15 &&
           (shapes_[n * 32 + Letter(word.front())] >> Letter(word.back()) & 1u) != 0;
  }

  // The keyword `word` is, if any; `room` bytes from its start may be read (at least its
  // size: the rest of its line).
  const TSlot* Find(std::string_view word, std::size_t room) const {
    const std::size_t n = word.size();
    if (!MayBeKeyword(word)) return nullptr;
    // Keywords are letters: clearing bit 5 of each byte folds a word's letters to upper case,
    // and turns no other byte into a letter (nor into '_', which no keyword holds).
    std::uint64_t lo = 0, hi = 0;
    if (std::endian::native == std::endian::little && room >= 16) {
      // Sixteen bytes of the line at once, those after the word cut off.
      std::memcpy(&lo, word.data(), 8);
      std::memcpy(&hi, word.data() + 8, 8);
      if (n < 8) lo &= ~0ull >> (64 - 8 * n);
      hi = n <= 8 ? 0 : n < 16 ? hi & ~0ull >> (128 - 8 * n) : hi;
    } else {
      Pack(word, lo, hi);
    }
    lo &= 0xDFDFDFDFDFDFDFDFull;
    hi &= 0xDFDFDFDFDFDFDFDFull;
    for (std::size_t i = Hash(lo, hi);; i = (i + 1) & (kSlots - 1)) {
      const TSlot& slot = slots_[i];
      if (slot.Word == wNone) return nullptr;
      if (slot.Lo == lo && slot.Hi == hi) return &slot;
    }
  }

 private:
  static constexpr std::size_t kSlots = 256;
  // 0-25 for a letter of either case, 26 for '_', 27 (no keyword's) for anything else.
  unsigned Letter(char c) const { return letters_[static_cast<unsigned char>(c)]; }
  // Byte i at bits 8 * i of the two words, as a little-endian load puts it.
  static void Pack(std::string_view text, std::uint64_t& lo, std::uint64_t& hi) {
    for (std::size_t i = 0; i < text.size(); ++i)
      (i < 8 ? lo : hi) |= std::uint64_t(static_cast<unsigned char>(text[i])) << (8 * (i & 7));
  }
  static std::size_t Hash(std::uint64_t lo, std::uint64_t hi) {
    return std::size_t((lo * 0x9E3779B97F4A7C15ull ^ hi * 0xC2B2AE3D27D4EB4Full) >> 56);
  }
  TSlot slots_[kSlots];
  std::uint8_t letters_[256];
  // [length * 32 + first letter]: a bit per last letter, for all keywords and the block words.
  std::uint32_t shapes_[16 * 32] = {};
  std::uint32_t blockShapes_[16 * 32] = {};
  std::uint32_t startShapes_[16 * 32] = {};
};

const TKeywordTable& Keywords() {
  static const TKeywordTable table;
  return table;
}

constexpr std::uint32_t kWordKinds =
    1u << unsigned(tokDataType) | 1u << unsigned(tokDefaultPackage) |
    1u << unsigned(tokException) | 1u << unsigned(tokFunction) | 1u << unsigned(tokIdentifier) |
    1u << unsigned(tokReservedWord) | 1u << unsigned(tokPLSQLWord) |
    1u << unsigned(tokSQLPlusCommand) | 1u << unsigned(tokTableName);

bool IsWordKind(std::uint8_t kind) { return kind < 32 && (kWordKinds >> kind & 1u) != 0; }

// A name as an END repeats it: a quoted name exactly, any other in ASCII upper case.
std::uint32_t HashName(std::string_view name) {
  std::uint32_t h = 2166136261u;
  if (!name.empty() && name.front() == '"') {
    name.remove_prefix(1);
    if (!name.empty() && name.back() == '"') name.remove_suffix(1);
    for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
  }
  for (const char c : name) {
    unsigned u = static_cast<unsigned char>(c);
    if (u - 'a' < 26u) u -= 32;
    h = (h ^ u) * 16777619u;
  }
  return h;
}

TOutlineKind OutlineKindOf(std::uint8_t head) {
  switch (head) {
    case hPackage:
      return TOutlineKind::okPackage;
    case hPackageBody:
      return TOutlineKind::okPackageBody;
    case hType:
      return TOutlineKind::okType;
    case hTypeBody:
      return TOutlineKind::okTypeBody;
    case hProcedure:
      return TOutlineKind::okProcedure;
    case hFunction:
      return TOutlineKind::okFunction;
    case hTrigger:
      return TOutlineKind::okTrigger;
    case hCursor:
      return TOutlineKind::okCursor;
    default:
      return TOutlineKind::okStatement;
  }
}

}  // namespace

void TOutlineName::Append(std::string_view text) {
  if (Cut) return;
  std::size_t n = text.size();
  if (Size + n > kCapacity) {
    n = kCapacity - Size;
    // Not inside a UTF-8 character.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    Cut = true;
  }
  for (std::size_t i = 0; i < n; ++i) Bytes[Size + i] = text[i];
  Size = std::uint8_t(Size + n);
}

TBlockScanner::TBlockScanner() { state_.Blocks.reserve(32); }

void TBlockScanner::Restore(const TBlockState& state) { state_ = state; }

void TBlockScanner::Reset() {
  std::vector<TOpenBlock> blocks = std::move(state_.Blocks);
  blocks.clear();
  state_ = TBlockState{};
  state_.Blocks = std::move(blocks);
}

std::string_view TBlockScanner::Text(const TToken& token) const {
  return text_.substr(std::size_t(token.Start), std::size_t(token.End - token.Start));
}

TBlockWord TBlockScanner::WordOf(const TToken& token) const {
  return {line_, token.Start, token.End};
}

inline bool TBlockScanner::TopIsCaseExpression() const {
  const TBlockState& s = state_;
  return s.Deeper == 0 && !s.Blocks.empty() && s.Blocks.back().Kind == TBlockKind::bkCase &&
         !(s.Blocks.back().Flags & bfCaseStatement);
}

// How the scan loop may take the next token: only when nothing is pending that a token
// could settle.
inline void TBlockScanner::Recheck() {
  const TBlockState& s = state_;
  fast_ = fsNone;
  if (sqlPlus_ || haveSlash_ || haveCandidate_ || s.End.Active || s.NamePhase != npNone ||
      (s.Flags & (sfUnitFresh | sfSkipTrigger | sfLabel | sfSelf)))
    return;
  switch (s.Mode) {
    case mStatement:
      fast_ = fsStatement;
      return;
    case mStart:
      // Outside every block a statement's first word names it.
      if (s.Deeper > 0 || (!s.Blocks.empty() && !TopIsCaseExpression())) fast_ = fsStart;
      return;
    case mHeader:
      if (s.Phase == phRest && s.Parens > 0) fast_ = fsParens;
      return;
    default:
      return;
  }
}

void TBlockScanner::ScanLine(TVelCustomHighlighter& highlighter, std::string_view text, int line,
                             TBlockSink& sink) {
  const TKeywordTable& keywords = Keywords();
  text_ = text;
  line_ = line;
  sink_ = &sink;
  lineStart_ = true;
  sqlPlus_ = state_.Mode == mSqlPlusGoesOn;
  lastDash_ = false;
  haveSlash_ = false;
  haveCandidate_ = false;
  Recheck();
  const int size = int(text.size());
  // Kept small: most tokens change nothing or only a count, and are taken here. Inside a
  // plain statement that is all but its block words, ';', '<<' and '>>' (most words, numbers,
  // strings, comments, operators, and parentheses, which are counted); where a statement
  // starts in a block, a word that starts nothing there; inside a header's parentheses, all
  // but parentheses and ';'. A line's first '/' or '.' always goes the long way.
  for (highlighter.StartLine(text, line); !highlighter.AtLineEnd(); highlighter.NextToken()) {
    const auto kind = std::uint8_t(highlighter.TokenKind());
    if (kind == std::uint8_t(tokSpace)) continue;
    const bool word = IsWordKind(kind);
    const bool symbol = kind == std::uint8_t(tokSymbol);
    if (fast_ != fsNone) {
      if (!word && !symbol) {
        // A string, number, bind variable or comment: where a statement starts, all but a
        // comment start it.
        if (fast_ == fsStart && kind != std::uint8_t(tokComment)) {
          state_.Mode = mStatement;
          fast_ = fsStatement;
        }
        lineStart_ = false;
        continue;
      } else {
        const std::string_view t = highlighter.TokenText();
        if (t.empty()) continue;
        const char c = t.front();
        switch (fast_) {
          case fsStatement:
            if (word) {
              if (keywords.MayBeBlockWord(t)) break;
            } else if (c == '(') {
              if (state_.Parens < 255) ++state_.Parens;
            } else if (c == ')') {
              if (state_.Parens > 0) --state_.Parens;
            } else if (c == ';' && !TopIsCaseExpression()) {
              state_.Parens = 0;
              state_.Mode = mStart;
              Recheck();
            } else if (c == ';' || ((c == '<' || c == '>') && t.size() == 2 && t[1] == c) ||
                       (lineStart_ && (c == '/' || c == '.'))) {
              break;
            }
            lineStart_ = false;
            continue;
          case fsStart:
            if (!word || keywords.MayBeStartWord(t)) break;
            state_.Mode = mStatement;
            fast_ = fsStatement;
            lineStart_ = false;
            continue;
          default:  // fsParens
            if (symbol &&
                (c == '(' || c == ')' || c == ';' || (lineStart_ && (c == '/' || c == '.'))))
              break;
            lineStart_ = false;
            continue;
        }
      }
    }
    TToken token;
    token.Kind = kind;
    token.Start = std::min(highlighter.TokenStart(), size);
    token.End = std::min(token.Start + int(highlighter.TokenText().size()), size);
    if (token.End <= token.Start) continue;  // an empty token says nothing
    SlowToken(token);
  }
  if (haveCandidate_ || haveSlash_ || sqlPlus_ || state_.NamePhase == npInName ||
      state_.Mode == mHeader)
    EndLine();
  sink_ = nullptr;
}

void TBlockScanner::SlowToken(TToken& token) {
  if (token.Kind == std::uint8_t(tokComment)) {
    // A comment after a lone '/' makes it a division after all.
    if (haveSlash_) {
      haveSlash_ = false;
      Dispatch(slash_);
    }
    lineStart_ = false;
    lastDash_ = false;  // a SQL*Plus command goes on only after a '-' that ends its line
  } else {
    if (IsWordKind(token.Kind)) {
      const std::size_t room = text_.size() - std::size_t(token.Start);
      if (const auto* slot = Keywords().Find(Text(token), room)) {
        token.Word = slot->Word;
        token.Traits = slot->Traits;
      }
    }
    Feed(token);
  }
  Recheck();
}

void TBlockScanner::Finish(TBlockSink& sink) {
  sink_ = &sink;
  ResetAll();
  sink_ = nullptr;
}

bool TBlockScanner::IsSymbol(const TToken& token, char c) const {
  return token.Kind == std::uint8_t(tokSymbol) && token.End - token.Start == 1 &&
         text_[std::size_t(token.Start)] == c;
}

bool TBlockScanner::IsQuoted(const TToken& token) const {
  return token.Kind == std::uint8_t(tokString) && token.End > token.Start &&
         text_[std::size_t(token.Start)] == '"';
}

bool TBlockScanner::IsName(const TToken& token) const {
  return (IsWordKind(token.Kind) && (token.Word == wNone || (token.Traits & trName) != 0)) ||
         IsQuoted(token);
}

void TBlockScanner::Feed(const TToken& token) {
  if (sqlPlus_) {
    lastDash_ = IsSymbol(token, '-');
    return;
  }
  if (lineStart_) {
    lineStart_ = false;
    if (IsSymbol(token, '/') || IsSymbol(token, '.')) {
      haveSlash_ = true;
      slash_ = token;
      return;
    }
    if (state_.Mode == mStart && SqlPlusStart(token)) return;
  } else {
    if (haveSlash_) {
      haveSlash_ = false;
      Dispatch(slash_);
    }
    if (haveCandidate_) {
      haveCandidate_ = false;
      if (SqlPlusAfter(token)) {
        EnterSqlPlus();
        lastDash_ = IsSymbol(token, '-');
        return;
      }
      Dispatch(candidate_);
    }
  }
  Dispatch(token);
}

void TBlockScanner::Dispatch(const TToken& token) {
  TBlockState& s = state_;
  if (s.Flags & (sfUnitFresh | sfSkipTrigger)) {
    const std::uint16_t flags = s.Flags;
    s.Flags &= std::uint16_t(~(sfUnitFresh | sfSkipTrigger));
    if ((flags & sfUnitFresh) && (token.Word == wLanguage || token.Word == wExternal)) {
      // A unit that calls out to C or Java: it has no body and no END.
      DropTop();
      s.Mode = mStatement;
      return;
    }
    if ((flags & sfSkipTrigger) && token.Word == wTrigger) return;
  }
  if (s.End.Active && EndStep(token)) return;
  if (s.NamePhase != npNone) NameStep(token);
  switch (s.Mode) {
    case mHeader:
      HeaderToken(token);
      return;
    case mOpaque:
    case mSqlPlusGoesOn:
      return;
    default:
      StatementToken(token);
  }
}

void TBlockScanner::StatementToken(const TToken& token) {
  TBlockState& s = state_;
  if (s.Flags & sfLabel) {
    if (token.Kind == std::uint8_t(tokSymbol) && Text(token) == ">>") {
      s.Flags &= std::uint16_t(~sfLabel);
      s.Mode = mStart;
    }
    return;
  }
  const bool atStart = s.Mode == mStart;
  s.Mode = mStatement;
  if (token.Kind == std::uint8_t(tokSymbol)) {
    const std::string_view symbol = Text(token);
    if (symbol == ";") {
      Semicolon();
    } else if (symbol == "(") {
      if (s.Parens < 255) ++s.Parens;
    } else if (symbol == ")") {
      if (s.Parens > 0) --s.Parens;
    } else if (symbol == "<<") {
      s.Flags |= sfLabel;
    } else if (symbol == ">>") {
      s.Mode = mStart;
    }
    return;
  }
  if (!IsWordKind(token.Kind)) return;
  switch (Context()) {
    case cxTop:
      if (atStart)
        TopStart(token);
      else if (token.Word == wCase)
        Push(TBlockKind::bkCase, WordOf(token));
      else if (token.Word == wEnd)
        StartEnd(token);
      return;
    case cxExpression:
      if (token.Word == wCase)
        Push(TBlockKind::bkCase, WordOf(token));
      else if (token.Word == wEnd)
        StartEnd(token);
      return;
    case cxDeclarations:
      DeclarationToken(token, atStart);
      return;
    default:
      CodeToken(token, atStart);
  }
}

// A statement starting outside every block. PL/SQL statements (IF, LOOP ...) are taken as a
// fragment of code: no SQL statement starts with them.
void TBlockScanner::TopStart(const TToken& token) {
  TBlockState& s = state_;
  switch (token.Word) {
    case wCreate:
      StartCreate(token);
      return;
    case wDeclare:
    case wBegin:
      sink_->Header({TOutlineKind::okStatement, std::string(Text(token)), line_, 0});
      Push(token.Word == wBegin ? TBlockKind::bkBegin : TBlockKind::bkDeclare, WordOf(token));
      s.Mode = mStart;
      return;
    case wProcedure:
      StartHeader(hProcedure, token, 0);
      return;
    case wFunction:
      StartHeader(hFunction, token, 0);
      return;
    case wPackage:
      StartHeader(hPackage, token, 0);
      return;
    case wType:
      StartHeader(hType, token, 0);
      return;
    case wTrigger:
      StartHeader(hTrigger, token, 0);
      return;
    case wIf:
      Push(TBlockKind::bkIf, WordOf(token));
      return;
    case wLoop:
      Push(TBlockKind::bkLoop, WordOf(token));
      s.Mode = mStart;
      return;
    case wWhile:
    case wFor:
      Push(TBlockKind::bkLoop, WordOf(token), bfWaitLoop);
      return;
    case wCase:
      Push(TBlockKind::bkCase, WordOf(token), bfCaseStatement);
      return;
    case wEnd:
      StartEnd(token);
      return;
    default:
      StartNaming(token);
  }
}

void TBlockScanner::DeclarationToken(const TToken& token, bool atStart) {
  TBlockState& s = state_;
  switch (token.Word) {
    case wBegin:
      // Also after a declaration that lacks its ';'.
      if (s.Parens == 0) {
        SetBody(token);
        s.Mode = mStart;
      }
      return;
    case wEnd:
      StartEnd(token);
      return;
    case wCase:
      Push(TBlockKind::bkCase, WordOf(token));
      return;
    default:
      break;
  }
  if (!atStart) return;
  switch (token.Word) {
    case wProcedure:
      StartHeader(hProcedure, token, 0);
      return;
    case wFunction:
      StartHeader(hFunction, token, 0);
      return;
    case wCursor:
      StartHeader(hCursor, token, 0);
      return;
    case wType:
      StartHeader(hType, token, sfLocal);
      return;
    case wPackage:
      StartHeader(hPackage, token, sfConfirmAll);
      return;
    case wTrigger:
      StartHeader(hTrigger, token, sfConfirmAll);
      return;
    case wCreate:
      // No CREATE inside a unit: its END is missing.
      CloseAll();
      TopStart(token);
      return;
    case wBefore:
    case wAfter:
    case wInstead:
      if (s.Blocks.back().Flags & bfCompound) {
        StartHeader(hTiming, token, 0);
        s.Phase = phRest;
        s.NameHash = HashName(Text(token));
      }
      return;
    default:
      if (token.Traits & trDeclPrefix) s.Mode = mStart;
  }
}

void TBlockScanner::CodeToken(const TToken& token, bool atStart) {
  TBlockState& s = state_;
  if (atStart) {
    switch (token.Word) {
      case wIf:
        Push(TBlockKind::bkIf, WordOf(token));
        return;
      case wCase:
        Push(TBlockKind::bkCase, WordOf(token), bfCaseStatement);
        return;
      case wLoop:
        Push(TBlockKind::bkLoop, WordOf(token));
        s.Mode = mStart;
        return;
      case wWhile:
      case wFor:
        Push(TBlockKind::bkLoop, WordOf(token), bfWaitLoop);
        return;
      case wBegin:
        Push(TBlockKind::bkBegin, WordOf(token));
        s.Mode = mStart;
        return;
      case wDeclare:
        Push(TBlockKind::bkDeclare, WordOf(token));
        s.Mode = mStart;
        return;
      case wEnd:
        StartEnd(token);
        return;
      // No unit starts among statements: the END of the one around is missing.
      case wProcedure:
        StartHeader(hProcedure, token, sfConfirmDeclarations);
        return;
      case wFunction:
        StartHeader(hFunction, token, sfConfirmDeclarations);
        return;
      case wPackage:
        StartHeader(hPackage, token, sfConfirmAll);
        return;
      case wTrigger:
        StartHeader(hTrigger, token, sfConfirmAll);
        return;
      case wCreate:
        CloseAll();
        TopStart(token);
        return;
      case wException:
      case wThen:
      case wElse:
        s.Mode = mStart;
        return;
      default:
        return;
    }
  }
  // Inside a statement: FOR (FOR UPDATE, OPEN c FOR) and DECLARE open nothing here; LOOP, IF,
  // WHILE and BEGIN still do, after a statement that lacks its ';'.
  switch (token.Word) {
    case wLoop:
      if (s.Parens != 0) return;
      if (s.Deeper == 0 && !s.Blocks.empty() && s.Blocks.back().Kind == TBlockKind::bkLoop &&
          (s.Blocks.back().Flags & bfWaitLoop))
        s.Blocks.back().Flags &= std::uint8_t(~bfWaitLoop);
      else
        Push(TBlockKind::bkLoop, WordOf(token));
      s.Mode = mStart;
      return;
    case wIf:
      if (s.Parens == 0) Push(TBlockKind::bkIf, WordOf(token));
      return;
    case wWhile:
      if (s.Parens == 0) Push(TBlockKind::bkLoop, WordOf(token), bfWaitLoop);
      return;
    case wCase:
      Push(TBlockKind::bkCase, WordOf(token));
      return;
    case wEnd:
      StartEnd(token);
      return;
    case wBegin:
      if (s.Parens == 0) {
        Push(TBlockKind::bkBegin, WordOf(token));
        s.Mode = mStart;
      }
      return;
    case wThen:
    case wElse:
    case wException:
      s.Mode = mStart;
      return;
    default:
      return;
  }
}

void TBlockScanner::Semicolon() {
  TBlockState& s = state_;
  PopCaseExpressions();
  s.Parens = 0;
  s.Mode = mStart;
}

// The first token of a line where a statement starts. SQL*Plus reads a command only at a
// line's start; inside a block it would take the line as PL/SQL, so a command there means the
// block's END or '/' is missing, and the command ends the blocks.
bool TBlockScanner::SqlPlusStart(const TToken& token) {
  if (state_.Flags & sfLabel) return false;
  if (IsSymbol(token, '@')) {
    EnterSqlPlus();
    return true;
  }
  // "show BOOLEAN;" declares a variable.
  if (Context() == cxDeclarations) return false;
  if ((token.Traits & trSqlPlus) || ((token.Traits & trSqlPlusTop) && Depth() == 0)) {
    haveCandidate_ = true;
    candidate_ = token;
    return true;
  }
  return false;
}

// Whether the SQL*Plus word in candidate_ starts a command, given the token after it.
bool TBlockScanner::SqlPlusAfter(const TToken& next) const {
  if (candidate_.Word == wSet &&
      (next.Word == wTransaction || next.Word == wRole || next.Word == wConstraint))
    return false;
  if (Depth() == 0) return true;
  // In a block, an assignment to a variable of that name, or a call.
  if (next.Kind == std::uint8_t(tokVariable)) return false;
  if (next.Kind == std::uint8_t(tokSymbol)) {
    const char c = text_[std::size_t(next.Start)];
    if (c == '.' || c == '(' || c == ';' || c == '%' || c == '=' || c == ',') return false;
  }
  return true;
}

void TBlockScanner::EnterSqlPlus() {
  ResetAll();
  sqlPlus_ = true;
}

void TBlockScanner::ResetAll() {
  TBlockState& s = state_;
  if (s.End.Active) ResolveEnd();
  if (s.NamePhase != npNone) ReportName();
  CloseAll();
  s.Mode = mStart;
  s.Head = hNone;
  s.Phase = 0;
  s.Parens = 0;
  s.Flags = 0;
  s.NameHash = 0;
  s.HeadOpen = {};
  s.Name.Clear();
}

void TBlockScanner::EndLine() {
  TBlockState& s = state_;
  if (haveCandidate_) {
    // A SQL*Plus word alone on its line.
    haveCandidate_ = false;
    EnterSqlPlus();
  }
  if (haveSlash_) {
    haveSlash_ = false;
    ResetAll();
  }
  if (sqlPlus_) s.Mode = lastDash_ ? mSqlPlusGoesOn : mStart;
  // A name that ends its line is complete: the entry belongs to this line.
  if (s.NamePhase == npInName) ReportName();
  if (s.Mode == mHeader && s.Head != hCreate && s.Phase == phInName) CompleteName();
}

void TBlockScanner::StartEnd(const TToken& token) {
  TPendingEnd& e = state_.End;
  e = {};
  e.Active = true;
  e.Word = WordOf(token);
  state_.Mode = mStatement;
}

// The closer takes in a word that follows on END's line.
void TBlockScanner::ExtendEnd(const TToken& token) {
  if (state_.End.Word.Line == line_) state_.End.Word.End = token.End;
}

// The word after END: IF, LOOP or CASE, a unit's or a label's name, or a timing point's words
// (END BEFORE STATEMENT). Returns whether the END took the token.
bool TBlockScanner::EndStep(const TToken& token) {
  TPendingEnd& e = state_.End;
  switch (e.Step) {
    case 0:
      if (token.Word == wIf) {
        e.Closer = ckIf;
        ExtendEnd(token);
        ResolveEnd();
        return true;
      }
      if (token.Word == wLoop || token.Word == wCase) {
        e.Closer = token.Word == wLoop ? ckLoop : ckCase;
        ExtendEnd(token);
        e.Step = 1;
        return true;
      }
      if (IsName(token)) {
        const std::uint32_t hash = HashName(Text(token));
        if (UnitNamed(hash)) {
          e.Named = true;
          e.Hash = hash;
          ExtendEnd(token);
          if (token.Word == wBefore || token.Word == wAfter || token.Word == wInstead) {
            e.Step = 2;
            return true;
          }
          ResolveEnd();
          return true;
        }
        // A CASE expression's END, and its alias after it.
        if (state_.Deeper == 0 && !state_.Blocks.empty() &&
            state_.Blocks.back().Kind == TBlockKind::bkCase) {
          ResolveEnd();
          return false;
        }
        // A label's name.
        ExtendEnd(token);
        ResolveEnd();
        return true;
      }
      ResolveEnd();
      return false;
    case 1:
      // END LOOP and END CASE may repeat a label.
      if (IsWordKind(token.Kind) && token.Word == wNone) {
        ExtendEnd(token);
        ResolveEnd();
        return true;
      }
      ResolveEnd();
      return false;
    default:
      if (token.Word == wStatement || token.Word == wEach || token.Word == wRow ||
          token.Word == wOf) {
        ExtendEnd(token);
        return true;
      }
      ResolveEnd();
      return false;
  }
}

void TBlockScanner::ResolveEnd() {
  TPendingEnd e = state_.End;
  state_.End = {};
  Close(e.Closer, e.Named, e.Hash, e.Word);
}

bool TBlockScanner::UnitNamed(std::uint32_t hash) const {
  for (const TOpenBlock& block : state_.Blocks)
    if (block.Kind == TBlockKind::bkUnit && block.NameHash == hash) return true;
  return false;
}

// END IF, END LOOP and END CASE close the innermost such block inside the nearest BEGIN,
// DECLARE or unit, never one of those. A bare END closes the innermost CASE, BEGIN, DECLARE or
// unit; END name the unit of that name. What stands inside the closed block was left open.
void TBlockScanner::Close(std::uint8_t closer, bool named, std::uint32_t hash,
                          const TBlockWord& word) {
  TBlockState& s = state_;
  if (s.Deeper > 0) {
    --s.Deeper;
    return;
  }
  std::vector<TOpenBlock>& blocks = s.Blocks;
  std::ptrdiff_t found = -1;
  if (closer != ckBare) {
    const TBlockKind wanted = closer == ckIf     ? TBlockKind::bkIf
                              : closer == ckLoop ? TBlockKind::bkLoop
                                                 : TBlockKind::bkCase;
    for (std::ptrdiff_t i = std::ptrdiff_t(blocks.size()) - 1; i >= 0; --i) {
      const TBlockKind kind = blocks[std::size_t(i)].Kind;
      if (kind == wanted) {
        found = i;
        break;
      }
      if (kind == TBlockKind::bkBegin || kind == TBlockKind::bkDeclare ||
          kind == TBlockKind::bkUnit)
        break;
    }
  } else {
    if (named) {
      for (std::ptrdiff_t i = std::ptrdiff_t(blocks.size()) - 1; i >= 0 && found < 0; --i)
        if (blocks[std::size_t(i)].Kind == TBlockKind::bkUnit &&
            blocks[std::size_t(i)].NameHash == hash)
          found = i;
    }
    for (std::ptrdiff_t i = std::ptrdiff_t(blocks.size()) - 1; i >= 0 && found < 0; --i) {
      const TBlockKind kind = blocks[std::size_t(i)].Kind;
      if (kind != TBlockKind::bkIf && kind != TBlockKind::bkLoop) found = i;
    }
  }
  if (found < 0) {
    sink_->UnmatchedEnd(word);
    return;
  }
  PopUnclosed(std::size_t(found) + 1);
  TBlockPair pair = PairOf(blocks.back());
  if (pair.Kind == TBlockKind::bkCase || pair.Kind == TBlockKind::bkCaseExpression)
    pair.Kind = closer == ckCase ? TBlockKind::bkCase : TBlockKind::bkCaseExpression;
  pair.Close = word;
  blocks.pop_back();
  sink_->Pair(pair);
}

void TBlockScanner::StartCreate(const TToken& token) {
  TBlockState& s = state_;
  s.Mode = mHeader;
  s.Head = hCreate;
  s.Phase = phLead;
  s.Flags &= std::uint16_t(~kHeaderFlags);
  s.HeadOpen = WordOf(token);
  s.Name.Clear();
  s.Name.Append(Text(token));
}

void TBlockScanner::StartHeader(std::uint8_t head, const TToken& token, std::uint16_t flags) {
  TBlockState& s = state_;
  s.Mode = mHeader;
  s.Head = head;
  s.Phase = head == hPackage || head == hType ? phLead : phName;
  s.Flags = std::uint16_t((s.Flags & ~kHeaderFlags) | flags);
  s.HeadOpen = WordOf(token);
  s.NameHash = 0;
  s.Parens = 0;
  s.Name.Clear();
}

void TBlockScanner::HeaderToken(const TToken& token) {
  TBlockState& s = state_;
  if (s.Head == hCreate) {
    if (token.Traits & trCreateMod) {
      AppendWord(token);
      return;
    }
    std::uint8_t head = hNone;
    switch (token.Word) {
      case wProcedure:
        head = hProcedure;
        break;
      case wFunction:
        head = hFunction;
        break;
      case wPackage:
        head = hPackage;
        break;
      case wType:
        head = hType;
        break;
      case wTrigger:
        head = hTrigger;
        break;
      default:
        break;
    }
    if (head != hNone) {
      s.Head = head;
      s.Phase = head == hPackage || head == hType ? phLead : phName;
      s.Name.Clear();
      return;
    }
    // Another kind of object: a statement, named by its first words.
    s.Head = hNone;
    s.Mode = mStatement;
    s.NamePhase = npLead;
    s.Flags &= std::uint16_t(~sfNameDml);
    NameStep(token);
    if (s.Mode == mStatement) StatementToken(token);
    return;
  }
  switch (s.Phase) {
    case phLead:
      if (token.Word == wBody) {
        s.Head = s.Head == hPackage ? hPackageBody : hTypeBody;
        // A type body where declarations are: only at the top.
        if (s.Flags & sfLocal) s.Flags = std::uint16_t((s.Flags & ~sfLocal) | sfConfirmAll);
        s.Phase = phName;
        return;
      }
      s.Phase = phName;
      [[fallthrough]];
    case phName:
      if (IsName(token)) {
        s.Name.Append(Text(token));
        s.NameHash = HashName(Text(token));
        s.Phase = phInName;
        return;
      }
      AbortHeader(token);
      return;
    case phInName:
      if (IsSymbol(token, '.')) {
        s.Name.Append(".");
        s.Phase = phDot;
        return;
      }
      CompleteName();
      RestToken(token);
      return;
    case phDot:
      if (IsName(token)) {
        s.Name.Append(Text(token));
        s.NameHash = HashName(Text(token));
        s.Phase = phInName;
        return;
      }
      CompleteName();
      RestToken(token);
      return;
    default:
      RestToken(token);
  }
}

// A header after its name, up to the IS or AS that opens the unit (a TYPE's or CURSOR's
// opens nothing), a ';' that makes it a forward declaration, or a trigger's body.
void TBlockScanner::RestToken(const TToken& token) {
  TBlockState& s = state_;
  const bool self = (s.Flags & sfSelf) != 0;
  s.Flags &= std::uint16_t(~sfSelf);
  if (token.Kind == std::uint8_t(tokSymbol)) {
    const std::string_view symbol = Text(token);
    if (symbol == ";") {
      EndHeader();
      StatementToken(token);
    } else if (symbol == "(") {
      if (s.Parens < 255) ++s.Parens;
    } else if (symbol == ")") {
      if (s.Parens > 0) --s.Parens;
    }
    return;
  }
  if (s.Parens > 0 || !IsWordKind(token.Kind)) return;
  switch (token.Word) {
    case wSelf:
      s.Flags |= sfSelf;
      return;
    case wIs:
    case wAs:
      if (token.Word == wAs && self) return;  // RETURN SELF AS RESULT
      switch (s.Head) {
        case hTrigger:
          return;  // REFERENCING NEW AS n
        case hType:
        case hCursor:
          EndHeader();
          s.Mode = mStatement;
          return;
        default:
          OpenUnit(0);
          if (state_.Deeper == 0 && !state_.Blocks.empty())
            state_.Blocks.back().Is = WordOf(token);
          return;
      }
    case wLanguage:
    case wExternal:
    case wUsing:
      // One that calls out to C or Java, or an aggregate: no body.
      if (s.Head == hProcedure || s.Head == hFunction) {
        EndHeader();
        s.Mode = mStatement;
      }
      return;
    case wDeclare:
    case wBegin:
      if (s.Head != hTrigger) break;
      OpenUnit(0);
      if (token.Word == wBegin) SetBody(token);
      return;
    case wCompound:
      if (s.Head == hTrigger) {
        OpenUnit(bfCompound);
        s.Flags |= sfSkipTrigger;
      }
      return;
    case wCall:
      if (s.Head == hTrigger) {
        EndHeader();
        s.Mode = mStatement;
      }
      return;
    case wEnd:
    case wCreate:
    case wProcedure:
    case wFunction:
    case wPackage:
    case wIf:
    case wLoop:
    case wWhile:
    case wCase:
    case wCursor:
      break;
    default:
      return;
  }
  // No header holds these: it was none, or it lost its IS.
  AbortHeader(token);
}

void TBlockScanner::CompleteName() {
  TBlockState& s = state_;
  s.Phase = phRest;
  if (!(s.Flags & (sfConfirmDeclarations | sfConfirmAll | sfLocal)) && s.Head != hTiming)
    ReportUnit();
}

void TBlockScanner::AbortHeader(const TToken& token) {
  EndHeader();
  state_.Mode = mStart;
  StatementToken(token);
}

void TBlockScanner::EndHeader() {
  TBlockState& s = state_;
  s.Head = hNone;
  s.Phase = 0;
  s.Parens = 0;
  s.Flags &= std::uint16_t(~kHeaderFlags);
  s.NameHash = 0;
  s.HeadOpen = {};
  s.Name.Clear();
}

void TBlockScanner::OpenUnit(std::uint8_t blockFlags) {
  TBlockState& s = state_;
  const std::uint16_t flags = s.Flags;
  if (flags & sfConfirmDeclarations)
    PopToDeclarations();
  else if (flags & sfConfirmAll)
    CloseAll();
  if (flags & (sfConfirmDeclarations | sfConfirmAll)) ReportUnit();
  const bool mayCallOut = s.Head == hProcedure || s.Head == hFunction;
  Push(TBlockKind::bkUnit, s.HeadOpen, blockFlags, s.NameHash);
  EndHeader();
  s.Mode = mStart;
  if (mayCallOut) s.Flags |= sfUnitFresh;
}

void TBlockScanner::ReportUnit() {
  const TBlockState& s = state_;
  sink_->Header({OutlineKindOf(s.Head), std::string(s.Name.View()), s.HeadOpen.Line, Depth()});
}

void TBlockScanner::SetBody(const TToken& token) {
  TBlockState& s = state_;
  if (s.Deeper > 0 || s.Blocks.empty()) return;
  TOpenBlock& top = s.Blocks.back();
  if ((top.Kind == TBlockKind::bkUnit || top.Kind == TBlockKind::bkDeclare) && top.Body.Line < 0)
    top.Body = WordOf(token);
}

void TBlockScanner::AppendWord(const TToken& token) {
  if (state_.Name.Size > 0) state_.Name.Append(" ");
  state_.Name.Append(Text(token));
}

void TBlockScanner::StartNaming(const TToken& token) {
  TBlockState& s = state_;
  s.Name.Clear();
  s.Name.Append(Text(token));
  s.HeadOpen = WordOf(token);
  if (token.Word == wSet) {
    s.NamePhase = npSetWord;
  } else if (token.Traits & trLeadDml) {
    s.NamePhase = npLead;
    s.Flags |= sfNameDml;
  } else if (token.Traits & trLeadDdl) {
    s.NamePhase = npLead;
    s.Flags &= std::uint16_t(~sfNameDml);
  } else {
    ReportName();
  }
}

void TBlockScanner::NameStep(const TToken& token) {
  TBlockState& s = state_;
  switch (s.NamePhase) {
    case npSetWord:
      if (IsWordKind(token.Kind)) AppendWord(token);
      ReportName();
      return;
    case npLead:
      if (IsWordKind(token.Kind)) {
        const std::uint16_t goesOn = (s.Flags & sfNameDml) ? trContDml : trContDdl;
        if (token.Traits & goesOn) {
          AppendWord(token);
          if (token.Word == wJava)
            s.Flags |= sfJava;
          else if (token.Word == wSource && (s.Flags & sfJava))
            s.Mode = mOpaque;  // its ';' are Java's: only '/' ends it
          if (token.Traits & trTerminal) ReportName();
          return;
        }
      }
      if (IsName(token) || IsWordKind(token.Kind)) {
        AppendWord(token);
        s.NamePhase = npInName;
        return;
      }
      ReportName();
      return;
    case npInName:
      if (IsSymbol(token, '.')) {
        s.Name.Append(".");
        s.NamePhase = npDot;
        return;
      }
      ReportName();
      return;
    case npDot:
      if (IsName(token)) {
        s.Name.Append(Text(token));
        s.NamePhase = npInName;
        return;
      }
      ReportName();
      return;
    default:
      return;
  }
}

void TBlockScanner::ReportName() {
  TBlockState& s = state_;
  sink_->Header({TOutlineKind::okStatement, std::string(s.Name.View()), s.HeadOpen.Line, 0});
  s.NamePhase = npNone;
  s.Flags &= std::uint16_t(~(sfNameDml | sfJava));
  s.HeadOpen = {};
  s.Name.Clear();
}

std::uint8_t TBlockScanner::Context() const {
  const TBlockState& s = state_;
  if (s.Deeper > 0) return cxCode;
  if (s.Blocks.empty()) return cxTop;
  const TOpenBlock& top = s.Blocks.back();
  switch (top.Kind) {
    case TBlockKind::bkCase:
      return (top.Flags & bfCaseStatement) ? cxCode : cxExpression;
    case TBlockKind::bkUnit:
    case TBlockKind::bkDeclare:
      return top.Body.Line < 0 ? cxDeclarations : cxCode;
    default:
      return cxCode;
  }
}

void TBlockScanner::Push(TBlockKind kind, const TBlockWord& open, std::uint8_t flags,
                         std::uint32_t hash) {
  TBlockState& s = state_;
  if (s.Blocks.size() >= TBlockState::kMaxDepth || s.Deeper > 0) {
    ++s.Deeper;
    return;
  }
  TOpenBlock block;
  block.Kind = kind;
  block.Flags = flags;
  block.NameHash = hash;
  block.Open = open;
  s.Blocks.push_back(block);
}

void TBlockScanner::DropTop() {
  TBlockState& s = state_;
  if (s.Deeper > 0)
    --s.Deeper;
  else if (!s.Blocks.empty())
    s.Blocks.pop_back();
}

TBlockPair TBlockScanner::PairOf(const TOpenBlock& block) const {
  TBlockPair pair;
  pair.Kind = block.Kind == TBlockKind::bkCase && !(block.Flags & bfCaseStatement)
                  ? TBlockKind::bkCaseExpression
                  : block.Kind;
  pair.Open = block.Open;
  pair.Body = block.Body;
  pair.Is = block.Is;
  return pair;
}

void TBlockScanner::PopUnclosed(std::size_t keep) {
  std::vector<TOpenBlock>& blocks = state_.Blocks;
  while (blocks.size() > keep) {
    const TBlockPair pair = PairOf(blocks.back());
    blocks.pop_back();
    sink_->Unclosed(pair);
  }
}

void TBlockScanner::CloseAll() {
  state_.Deeper = 0;
  PopUnclosed(0);
}

void TBlockScanner::PopToDeclarations() {
  TBlockState& s = state_;
  s.Deeper = 0;
  for (std::size_t i = s.Blocks.size(); i-- > 0;) {
    const TOpenBlock& block = s.Blocks[i];
    if ((block.Kind == TBlockKind::bkUnit || block.Kind == TBlockKind::bkDeclare) &&
        block.Body.Line < 0) {
      PopUnclosed(i + 1);
      return;
    }
  }
  PopUnclosed(0);
}

// No CASE expression holds a ';'.
void TBlockScanner::PopCaseExpressions() {
  TBlockState& s = state_;
  while (TopIsCaseExpression()) {
    const TBlockPair pair = PairOf(s.Blocks.back());
    s.Blocks.pop_back();
    sink_->Unclosed(pair);
  }
}

}  // namespace vel
