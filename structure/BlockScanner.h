// The PL/SQL block structure of a script, line by line on the SQL highlighter's tokens: which
// BEGIN, DECLARE, IF, LOOP, CASE and program unit ends where, and the outline's headers. Words
// inside strings, q-quotes and comments are never seen, since those are single tokens. The
// whole state at a line start is a small value, so that an editor can keep it at checkpoints
// and scan again from any of them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "highlight/VelEditHighlighter.h"
#include "structure/Outline.h"

namespace vel {

enum class TBlockKind : std::uint8_t {
  bkBegin, bkDeclare, bkUnit, bkIf, bkLoop, bkCase, bkCaseExpression
};

// Keywords of a block in the text: 0-based line, bytes [Start, End) of the line. A close covers
// the whole closer: "END", "END IF", "END LOOP", "END CASE", "END name".
struct TBlockWord {
  std::int32_t Line = -1;
  std::int32_t Start = 0;
  std::int32_t End = 0;
  friend bool operator==(const TBlockWord&, const TBlockWord&) = default;
};

struct TBlockPair {
  TBlockKind Kind = TBlockKind::bkBegin;
  // BEGIN, DECLARE, IF, CASE, LOOP, the WHILE or FOR of such a loop, a unit's PROCEDURE,
  // FUNCTION, PACKAGE, TYPE or TRIGGER word (BEFORE, AFTER or INSTEAD for a timing point of
  // a compound trigger), or CREATE when the unit's statement starts with it.
  TBlockWord Open;
  TBlockWord Body;   // Line -1 unless a unit or DECLARE block has its BEGIN: that BEGIN
  TBlockWord Close;  // Line -1 when the block was never closed
  TBlockWord Is;     // Line -1 unless a unit opened at an IS or AS: that word
  friend bool operator==(const TBlockPair&, const TBlockPair&) = default;
};

class TBlockSink {
 public:
  virtual ~TBlockSink() = default;
  // A block, when its close is read.
  virtual void Pair(const TBlockPair&) {}
  // A block ended by a SQL*Plus line, at the end of the text, or forced out by a closer that
  // belongs to a block around it (Close.Line == -1).
  virtual void Unclosed(const TBlockPair&) {}
  // A closer with no block it could close.
  virtual void UnmatchedEnd(const TBlockWord&) {}
  virtual void Header(const TOutlineEntry&) {}
};

// One open block as the scanner keeps it.
struct TOpenBlock {
  TBlockKind Kind = TBlockKind::bkBegin;
  std::uint8_t Flags = 0;      // the scanner's own marks
  std::uint32_t NameHash = 0;  // of a unit's name, for an END that names it
  TBlockWord Open;
  TBlockWord Body;
  TBlockWord Is;
  friend bool operator==(const TOpenBlock&, const TOpenBlock&) = default;
};

// The name of a header or statement being read, which may run over lines; cut at 60 bytes on a
// character boundary.
struct TOutlineName {
  static constexpr std::size_t kCapacity = 60;
  std::uint8_t Size = 0;
  bool Cut = false;
  std::array<char, kCapacity> Bytes{};

  void Clear() {
    Size = 0;
    Cut = false;
  }
  void Append(std::string_view text);
  std::string_view View() const { return {Bytes.data(), Size}; }
  friend bool operator==(const TOutlineName& a, const TOutlineName& b) {
    return a.Cut == b.Cut && a.View() == b.View();
  }
};

// A closer being read: END and the word after it, which may come on a later line.
struct TPendingEnd {
  bool Active = false;
  std::uint8_t Closer = 0;
  std::uint8_t Step = 0;
  bool Named = false;
  std::uint32_t Hash = 0;
  TBlockWord Word;  // END and what follows it on its line
  friend bool operator==(const TPendingEnd&, const TPendingEnd&) = default;
};

// The scanner's whole state at a line start: the open blocks with their words and what is
// being read (a header, a statement's name, a SQL*Plus command going on). Copyable and
// comparable; the fields are the scanner's business.
struct TBlockState {
  static constexpr std::size_t kMaxDepth = 200;
  std::vector<TOpenBlock> Blocks;  // innermost last
  std::uint32_t Deeper = 0;        // blocks nested beyond kMaxDepth: only counted
  std::uint8_t Mode = 0;
  std::uint8_t Head = 0;
  std::uint8_t Phase = 0;
  std::uint8_t NamePhase = 0;
  std::uint8_t Parens = 0;
  std::uint16_t Flags = 0;
  std::uint32_t NameHash = 0;
  TBlockWord HeadOpen;
  TOutlineName Name;
  TPendingEnd End;
  friend bool operator==(const TBlockState&, const TBlockState&) = default;
};

class TBlockScanner {
 public:
  TBlockScanner();

  const TBlockState& State() const { return state_; }
  void Restore(const TBlockState& state);
  void Reset();

  // Scans line `line` (0-based) of `text`; the caller has already given the highlighter the
  // line's start range (RestoreRange). Reads the tokens to the line's end, so that
  // CurrentRange() afterwards is the next line's start range. Reads nothing beyond `text`.
  void ScanLine(TVelCustomHighlighter& highlighter, std::string_view text, int line,
                TBlockSink& sink);
  // The end of the text: reports a statement name still being read and every open block as
  // unclosed, and starts afresh.
  void Finish(TBlockSink& sink);

  // Blocks open now.
  int Depth() const { return int(state_.Blocks.size() + state_.Deeper); }

 private:
  // A token as the scanner reads it: its kind (SqlTokenKind), its keyword (0 for none) with
  // the keyword's traits, and its bytes.
  struct TToken {
    std::uint8_t Kind = 0;
    std::uint8_t Word = 0;
    std::uint16_t Traits = 0;
    std::int32_t Start = 0;
    std::int32_t End = 0;
  };
  std::string_view Text(const TToken& token) const;
  TBlockWord WordOf(const TToken& token) const;
  bool IsSymbol(const TToken& token, char c) const;
  bool IsQuoted(const TToken& token) const;
  bool IsName(const TToken& token) const;

  void Recheck();
  bool TopIsCaseExpression() const;
  void SlowToken(TToken& token);
  void Feed(const TToken& token);
  void Dispatch(const TToken& token);
  void StatementToken(const TToken& token);
  void TopStart(const TToken& token);
  void DeclarationToken(const TToken& token, bool atStart);
  void CodeToken(const TToken& token, bool atStart);
  void Semicolon();

  bool SqlPlusStart(const TToken& token);
  bool SqlPlusAfter(const TToken& next) const;
  void EnterSqlPlus();
  void ResetAll();
  void EndLine();

  void StartEnd(const TToken& token);
  bool EndStep(const TToken& token);
  void ExtendEnd(const TToken& token);
  void ResolveEnd();
  bool UnitNamed(std::uint32_t hash) const;
  void Close(std::uint8_t closer, bool named, std::uint32_t hash, const TBlockWord& word);

  void StartCreate(const TToken& token);
  void StartHeader(std::uint8_t head, const TToken& token, std::uint16_t flags);
  void HeaderToken(const TToken& token);
  void RestToken(const TToken& token);
  void CompleteName();
  void AbortHeader(const TToken& token);
  void EndHeader();
  void OpenUnit(std::uint8_t blockFlags);
  void ReportUnit();
  void SetBody(const TToken& token);

  void AppendWord(const TToken& token);
  void StartNaming(const TToken& token);
  void NameStep(const TToken& token);
  void ReportName();

  std::uint8_t Context() const;
  void Push(TBlockKind kind, const TBlockWord& open, std::uint8_t flags = 0,
            std::uint32_t hash = 0);
  void DropTop();
  TBlockPair PairOf(const TOpenBlock& block) const;
  void PopUnclosed(std::size_t keep);
  void CloseAll();
  void PopToDeclarations();
  void PopCaseExpressions();

  TBlockState state_;
  // The line being scanned.
  std::string_view text_;
  int line_ = 0;
  TBlockSink* sink_ = nullptr;
  std::uint8_t fast_ = 0;  // how the scan loop may take the next token
  bool lineStart_ = true;  // no token but blanks read yet
  bool sqlPlus_ = false;   // the rest of the line is a SQL*Plus command
  bool lastDash_ = false;  // its last token so far is '-': the command goes on
  bool haveSlash_ = false;
  bool haveCandidate_ = false;
  TToken slash_;
  TToken candidate_;
};

}  // namespace vel
