// The SQL scanner on arbitrary bytes: no crash and no read outside a line (each line is a
// buffer of its own size), tokens that cover each line, each line scanned alone from its start
// state giving the same tokens and end state (the state holds all a line needs, a q-string's
// closer among it), and the states an editor stores, before and after an edit of its lines,
// equal to a scan from the first line. The block scanner on the same lines: scans that start
// at some lines from the state saved there report what one scan from the first line reports
// from there on, and every word it reports lies inside its line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/VelHighlighterSQL.h"
#include "platform/headless/HeadlessWindowHost.h"
#include "structure/BlockScanner.h"
#include "text/CodePage.h"
#include "view/LongLines.h"
#include "view/VelEdit.h"

namespace {

struct Token {
  std::size_t Start;
  std::size_t Length;
  int Kind;
  bool operator==(const Token&) const = default;
};

// The tokens of a line scanned from `state`; returns the state at its end.
std::int32_t Scan(vel::TSQLHighlighter& scanner, std::string_view line, std::int32_t state,
                  std::vector<Token>& tokens) {
  scanner.RestoreRange(state);
  scanner.StartLine(line, 0);
  while (!scanner.AtLineEnd()) {
    tokens.push_back(
        {std::size_t(scanner.TokenStart()), scanner.TokenText().size(), scanner.TokenKind()});
    scanner.NextToken();
  }
  return std::int32_t(scanner.CurrentRange());
}

// The state at the start of each line, by a scan from the first line. `alone` scans each line
// again from its start state only, last line first.
std::vector<std::int32_t> ScanStates(vel::TSQLHighlighter& scanner, vel::TSQLHighlighter& alone,
                                     const std::vector<std::string_view>& lines) {
  std::vector<std::int32_t> states;
  std::vector<std::vector<Token>> tokens(lines.size());
  scanner.ClearRange();
  std::int32_t state = std::int32_t(scanner.CurrentRange());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    states.push_back(state);
    state = Scan(scanner, lines[i], state, tokens[i]);
    // The tokens cover the line, in order, without gaps.
    std::size_t at = 0;
    for (const Token& token : tokens[i]) {
      if (token.Start != at) std::abort();
      at += token.Length;
    }
    if (at != lines[i].size()) std::abort();
  }
  states.push_back(state);
  std::vector<Token> again;
  for (std::size_t i = lines.size(); i-- > 0;) {
    // A stored state comes back unchanged, and is never the mark of an unscanned line.
    alone.RestoreRange(states[i]);
    if (states[i] == -1 || alone.CurrentRange() != states[i]) std::abort();
    again.clear();
    if (Scan(alone, lines[i], states[i], again) != states[i + 1] || again != tokens[i]) {
      std::fprintf(stderr, "line %zu scanned alone from state %d differs\n", i, int(states[i]));
      std::abort();
    }
  }
  states.pop_back();
  return states;
}

void CheckStoredStates(vel::TVelEdit& editor, vel::TSQLHighlighter& scanner,
                       vel::TSQLHighlighter& alone, const std::vector<std::string_view>& lines) {
  const std::vector<std::int32_t> states = ScanStates(scanner, alone, lines);
  editor.EnsureRangesThrough(editor.Lines().Count() - 1);
  if (editor.Lines().Count() != int(lines.size())) std::abort();
  if (editor.RangeStates().LineCount() != editor.Lines().Count()) std::abort();
  for (int i = 0; i < editor.Lines().Count(); ++i) {
    const vel::TRangeStates::TCheckpoint checkpoint = editor.RangeStates().AtOrBefore(i);
    const std::int32_t state = checkpoint.line == i ? checkpoint.state
                                                    : std::int32_t(editor.LineStartState(i));
    if (state != states[std::size_t(i)]) {
      std::fprintf(stderr, "stored state of line %d is %d, a scan gives %d\n", i, int(state),
                   int(states[std::size_t(i)]));
      std::abort();
    }
  }
}

// What the block scanner reports, with the line being scanned; aborts on a word outside its
// line.
class BlockRecorder : public vel::TBlockSink {
 public:
  struct Event {
    int scanLine;
    int type;
    vel::TBlockPair pair;
    vel::TOutlineEntry entry;
    bool operator==(const Event&) const = default;
  };

  explicit BlockRecorder(const std::vector<std::string_view>& lines) : lines_(lines) {}

  void Pair(const vel::TBlockPair& pair) override {
    CheckPair(pair, true);
    events.push_back({scanLine, 0, pair, {}});
  }
  void Unclosed(const vel::TBlockPair& pair) override {
    CheckPair(pair, false);
    events.push_back({scanLine, 1, pair, {}});
  }
  void UnmatchedEnd(const vel::TBlockWord& word) override {
    CheckWord(word);
    events.push_back({scanLine, 2, {vel::TBlockKind::bkBegin, word, {}, {}, {}}, {}});
  }
  void Header(const vel::TOutlineEntry& entry) override {
    if (entry.Line < 0 || entry.Line > scanLine || entry.Depth < 0 || entry.Name.size() > 60)
      std::abort();
    events.push_back({scanLine, 3, {}, entry});
  }

  int scanLine = 0;
  std::vector<Event> events;

 private:
  void CheckWord(const vel::TBlockWord& word) const {
    if (word.Line < 0 || word.Line >= int(lines_.size()) || word.Line > scanLine ||
        word.Start < 0 || word.Start >= word.End ||
        std::size_t(word.End) > lines_[std::size_t(word.Line)].size())
      std::abort();
  }
  static bool Before(const vel::TBlockWord& a, const vel::TBlockWord& b) {
    return a.Line < b.Line || (a.Line == b.Line && a.End <= b.Start);
  }
  void CheckPair(const vel::TBlockPair& pair, bool closed) const {
    CheckWord(pair.Open);
    if (pair.Body.Line >= 0) {
      CheckWord(pair.Body);
      if (!Before(pair.Open, pair.Body)) std::abort();
    }
    if (closed != (pair.Close.Line >= 0)) std::abort();
    if (closed) {
      CheckWord(pair.Close);
      if (!Before(pair.Open, pair.Close)) std::abort();
      if (pair.Body.Line >= 0 && !Before(pair.Body, pair.Close)) std::abort();
    }
  }
  const std::vector<std::string_view>& lines_;
};

// Scans lines [from, end) with the block scanner from `state` and `range`; records the states
// and ranges at each line start when asked.
void ScanBlocks(vel::TSQLHighlighter& highlighter, const std::vector<std::string_view>& lines,
                int from, const vel::TBlockState& state, std::int32_t range,
                BlockRecorder& recorder, std::vector<vel::TBlockState>* states,
                std::vector<std::int32_t>* ranges) {
  vel::TBlockScanner blocks;
  blocks.Restore(state);
  for (int i = from; i < int(lines.size()); ++i) {
    if (states) states->push_back(blocks.State());
    if (ranges) ranges->push_back(range);
    recorder.scanLine = i;
    highlighter.RestoreRange(range);
    blocks.ScanLine(highlighter, lines[std::size_t(i)], i, recorder);
    range = std::int32_t(highlighter.CurrentRange());
  }
  recorder.scanLine = int(lines.size());
  blocks.Finish(recorder);
}

void CheckBlocks(vel::TSQLHighlighter& highlighter, const std::vector<std::string_view>& lines,
                 const std::uint8_t* cuts, std::size_t cutCount) {
  BlockRecorder whole(lines);
  std::vector<vel::TBlockState> states;
  std::vector<std::int32_t> ranges;
  ScanBlocks(highlighter, lines, 0, {}, 0, whole, &states, &ranges);
  for (std::size_t c = 0; c < cutCount; ++c) {
    const int from = cuts[c] % int(lines.size());
    BlockRecorder resumed(lines);
    std::vector<vel::TBlockState> resumedStates;
    ScanBlocks(highlighter, lines, from, states[std::size_t(from)], ranges[std::size_t(from)],
               resumed, &resumedStates, nullptr);
    std::vector<BlockRecorder::Event> expected;
    for (const auto& event : whole.events)
      if (event.scanLine >= from) expected.push_back(event);
    if (resumed.events != expected ||
        !std::equal(resumedStates.begin(), resumedStates.end(), states.begin() + from)) {
      std::fprintf(stderr, "block scan from line %d differs from one scan\n", from);
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  static const vel::TSQLDialect kDialects[] = {vel::sqlOracle, vel::sqlStandard, vel::sqlMySQL,
                                               vel::sqlMSSQL2K};
  const vel::TSQLDialect dialect = kDialects[data[0] % std::size(kDialects)];
  const int editAt = data[1];
  // (Exchange is left out: it swaps records, stored states with them, and raises no line
  // event an editor could follow.)
  const int editKind = data[2] % 4;
  // Half the inputs take every line of a few bytes for a long one, with marks along it.
  struct Marks {
    int minLength = vel::TLongLines::minLength, step = vel::TLongLines::step;
    ~Marks() {
      vel::TLongLines::minLength = minLength;
      vel::TLongLines::step = step;
    }
  } marks;
  if (data[2] & 0x40) {
    vel::TLongLines::minLength = 8;
    vel::TLongLines::step = 1 + data[2] % 7;
  }
  const std::string text(reinterpret_cast<const char*>(data) + 3, size - 3);
  vel::TCodePageScope codePage(data[0] & 0x80 ? vel::TCodePage::Utf8()
                                              : vel::TCodePage::SingleByte());

  // The lines as the line store splits them, each in a buffer of exactly its size.
  std::vector<std::unique_ptr<char[]>> buffers;
  std::vector<std::string_view> lines;
  for (std::size_t p = 0; p <= text.size();) {
    std::size_t end = text.find_first_of("\r\n", p);
    if (end == std::string::npos) end = text.size();
    buffers.push_back(std::make_unique<char[]>(end - p));
    std::copy(text.begin() + std::ptrdiff_t(p), text.begin() + std::ptrdiff_t(end),
              buffers.back().get());
    lines.emplace_back(buffers.back().get(), end - p);
    if (end == text.size()) break;
    p = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }

  vel::TSQLHighlighter scanner;
  scanner.SetSQLDialect(dialect);
  vel::TSQLHighlighter alone;
  alone.SetSQLDialect(dialect);
  vel::HeadlessWindowHost host(640, 480);
  vel::TVelEdit editor;
  editor.SetHost(&host);
  vel::TSQLHighlighter highlighter;
  highlighter.SetSQLDialect(dialect);
  editor.SetHighlighter(&highlighter);
  editor.Lines().BeginUpdate();
  for (std::string_view line : lines) editor.Lines().Add(line);
  editor.Lines().EndUpdate();
  CheckStoredStates(editor, scanner, alone, lines);
  // Block scans restarted at lines a few of the bytes choose.
  const std::uint8_t cuts[] = {data[1], std::uint8_t(data[2] ^ 0x5A), data[size - 1]};
  CheckBlocks(alone, lines, cuts, std::size(cuts));

  // One edit of the lines; the states stored after it must still be a scan's.
  const int count = int(lines.size());
  const int at = editAt % count;
  switch (editKind) {
    case 0:
      editor.Lines().Delete(at);
      lines.erase(lines.begin() + at);
      break;
    case 1:
      editor.Lines().Insert(at, lines[std::size_t(count - 1 - at)]);
      lines.insert(lines.begin() + at, lines[std::size_t(count - 1 - at)]);
      break;
    case 2:
      editor.Lines().Put(at, lines[std::size_t(count - 1 - at)]);
      lines[std::size_t(at)] = lines[std::size_t(count - 1 - at)];
      break;
    default: {
      // Bytes of a line replaced in place, as typing does, after its marks were made.
      const std::string_view old = lines[std::size_t(at)];
      const std::size_t offset = old.empty() ? 0 : std::size_t(editAt) % (old.size() + 1);
      const std::size_t removed = std::min<std::size_t>(old.size() - offset, data[2] % 3);
      const std::string_view inserted = "'/*";
      std::string edited(old);
      edited.replace(offset, removed, inserted.substr(0, std::size_t(data[0] % 4)));
      editor.Lines().EditLine(at, offset, removed, inserted.substr(0, std::size_t(data[0] % 4)));
      buffers.push_back(std::make_unique<char[]>(edited.size()));
      std::copy(edited.begin(), edited.end(), buffers.back().get());
      lines[std::size_t(at)] = std::string_view(buffers.back().get(), edited.size());
      break;
    }
  }
  CheckStoredStates(editor, scanner, alone, lines);
  editor.SetHighlighter(nullptr);
  editor.SetHost(nullptr);
  return 0;
}
