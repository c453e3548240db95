#include "structure/BlockTracker.h"

#include <algorithm>

#include "platform/Strings.h"

namespace vel {
namespace {

bool Covers(const TBlockWord& word, int line, int byte) {
  return word.Line == line && word.Start <= byte && byte < word.End;
}

// An opener of a block: its first word, its IS or AS, or its BEGIN; the one at the point.
template <class T>
const TBlockWord* OpenerAt(const T& block, int line, int byte) {
  for (const TBlockWord* word : {&block.Open, &block.Is, &block.Body})
    if (Covers(*word, line, byte)) return word;
  return nullptr;
}

template <class T>
bool IsOpenerOf(const T& block, const TBlockWord& word) {
  return word.Line >= 0 && (block.Open == word || block.Is == word || block.Body == word);
}

// Collects what a scan reports about one point.
class TMatchSink : public TBlockSink {
 public:
  TMatchSink(int line, int byte) : line_(line), byte_(byte) {}

  void Pair(const TBlockPair& pair) override {
    if (waiting_) {
      if (IsOpenerOf(pair, match.At)) {
        match.Partner = pair.Close;
        match.Body = pair.Body;
        waiting_ = false;
        done = true;
      }
      return;
    }
    if (Covers(pair.Close, line_, byte_)) {
      match = {true, false, pair.Close, pair.Open, pair.Body};
      done = true;
    } else if (const TBlockWord* opener = OpenerAt(pair, line_, byte_)) {
      match = {true, false, *opener, pair.Close, pair.Body};
      done = true;
    }
  }
  void Unclosed(const TBlockPair& pair) override {
    const TBlockWord* opener = waiting_ ? nullptr : OpenerAt(pair, line_, byte_);
    if ((waiting_ && IsOpenerOf(pair, match.At)) || opener) {
      match.Found = true;
      match.Unmatched = true;
      if (opener) match.At = *opener;
      waiting_ = false;
      done = true;
    }
  }
  void UnmatchedEnd(const TBlockWord& word) override {
    if (!waiting_ && Covers(word, line_, byte_)) {
      match = {true, true, word, {}, {}};
      done = true;
    }
  }

  // After the point's line: an opener there whose block is still open waits for its close.
  void WaitFor(const TBlockState& state) {
    for (const TOpenBlock& block : state.Blocks) {
      if (const TBlockWord* opener = OpenerAt(block, line_, byte_)) {
        match = {true, false, *opener, {}, block.Body};
        waiting_ = true;
        return;
      }
    }
  }
  bool Waiting() const { return waiting_; }

  TBlockMatch match;
  bool done = false;

 private:
  int line_;
  int byte_;
  bool waiting_ = false;
};

}  // namespace

TBlockTracker::TBlockTracker(const TStrings& lines) : lines_(lines) {}

void TBlockTracker::LinesChangedFrom(int index) {
  // The checkpoint at a line start holds what the lines before it say.
  const int keep = std::max(0, index) / kSpacing + 1;
  valid_ = std::min(valid_, keep);
}

int TBlockTracker::StartAt(TVelCustomHighlighter& highlighter, int line) {
  const int wanted = std::max(0, line) / kSpacing;
  const int at = std::min(wanted, valid_ - 1);
  if (at < 0) {
    scanner_.Reset();
    highlighter.ClearRange();
    range_ = highlighter.CurrentRange();
    return 0;
  }
  const TCheckpoint& checkpoint = checkpoints_[std::size_t(at)];
  scanner_.Restore(checkpoint.Blocks);
  range_ = checkpoint.Range;
  return at * kSpacing;
}

void TBlockTracker::ScanOne(TVelCustomHighlighter& highlighter, int line, TBlockSink& sink) {
  if (line % kSpacing == 0 && line / kSpacing == valid_) {
    if (checkpoints_.size() <= std::size_t(valid_)) checkpoints_.resize(std::size_t(valid_) + 1);
    checkpoints_[std::size_t(valid_)] = {scanner_.State(), range_};
    ++valid_;
  }
  highlighter.RestoreRange(range_);
  scanner_.ScanLine(highlighter, lines_.Get(line), line, sink);
  range_ = highlighter.CurrentRange();
}

void TBlockTracker::Scan(TVelCustomHighlighter& highlighter, int from, int to, TBlockSink& sink) {
  to = std::min(to, lines_.Count() - 1);
  for (int line = StartAt(highlighter, from); line <= to; ++line) ScanOne(highlighter, line, sink);
}

TBlockMatch TBlockTracker::MatchAt(TVelCustomHighlighter& highlighter, int line, int byte,
                                   int maxLines) {
  const int count = lines_.Count();
  if (line < 0 || line >= count) return {};
  TMatchSink sink(line, byte);
  int next = StartAt(highlighter, line);
  for (; next <= line; ++next) ScanOne(highlighter, next, sink);
  if (sink.done) return sink.match;
  sink.WaitFor(scanner_.State());
  // A closer's name may follow on the next line; an opener's close may come much later.
  const int reach = sink.Waiting() ? maxLines : 1;
  const int last = reach >= count - 1 - line ? count - 1 : line + reach;
  for (; next <= last && !sink.done; ++next) ScanOne(highlighter, next, sink);
  // The end of the text closes what is still open or being read.
  if (!sink.done && next == count) scanner_.Finish(sink);
  if (sink.Waiting() && !sink.done) sink.match.Partner = {};
  return sink.match;
}

}  // namespace vel
