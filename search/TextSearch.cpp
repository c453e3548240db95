/*
 * Both searches go line by line, giving the pattern each line together with the window of the
 * range that falls on it, so a match never spans lines. FindInText keeps nothing between calls,
 * while TMatchCounter carries its place from one Run to the next. The counter holds plain pointers
 * to the pattern and the lines, which must stay alive until Stop or the next Start. After each
 * line GaveUp() is asked before the next search, since it tells only of the latest call.
 */
#include "search/TextSearch.h"

#include <algorithm>
#include <string_view>

#include "text/VelEditTextBuffer.h"

namespace vel {
namespace {

constexpr std::size_t npos = std::string_view::npos;

std::optional<TFindResult> Found(int line, const TLineMatch& match, bool wrapped) {
  return TFindResult{TTextMatch{line, match}, wrapped};
}

}  // namespace

std::optional<TFindResult> FindInText(const TSearchPattern& pattern,
                                      const TVelEditStringList& lines, int line, std::size_t column,
                                      bool forward, bool wrap, const TTextRange* range) {
  const int count = lines.Count();
  if (count == 0 || pattern.Empty() || !pattern.Valid()) return std::nullopt;
  TTextRange r{0, 0, count - 1, npos};
  if (range) {
    r = *range;
    r.FirstLine = std::max(r.FirstLine, 0);
    // EndByte was measured in a line past the text's end, so it can't bound the last real line;
    // npos takes that line whole.
    if (r.LastLine >= count) r = {r.FirstLine, r.FirstByte, count - 1, npos};
    if (r.FirstLine > r.LastLine) return std::nullopt;
  }
  // A position outside the range moves to the nearer end; going forward from the far end then
  // usually finds something only by wrapping.
  if (line < r.FirstLine || (line == r.FirstLine && column < r.FirstByte)) {
    line = r.FirstLine;
    column = r.FirstByte;
  } else if (line > r.LastLine || (line == r.LastLine && column > r.EndByte)) {
    line = r.LastLine;
    column = r.EndByte;
  }
  auto gaveUp = [](int i, bool wrapped) {
    return std::optional<TFindResult>{TFindResult{TTextMatch{i, {}}, wrapped, true}};
  };
  if (forward) {
    for (int i = line; i <= r.LastLine; ++i) {
      if (auto m = pattern.FindForward(lines.Get(i), i == line ? column : 0, r.Window(i)))
        return Found(i, *m, false);
      if (pattern.GaveUp()) return gaveUp(i, false);
    }
    if (!wrap) return std::nullopt;
    // The starting line is searched again for the part before `column`: with column 5 and a lone
    // match at byte 2, the first pass misses it and this one returns it as wrapped.
    for (int i = r.FirstLine; i <= line; ++i) {
      const std::optional<TLineMatch> m = pattern.FindForward(lines.Get(i), 0, r.Window(i));
      if (m && (i < line || m->Start < column)) return Found(i, *m, true);
      if (pattern.GaveUp()) return gaveUp(i, true);
    }
  } else {
    for (int i = line; i >= r.FirstLine; --i) {
      TLineWindow window = r.Window(i);
      if (i == line) window.Before = std::min(window.Before, column);
      if (auto m = pattern.FindBackward(lines.Get(i), window)) return Found(i, *m, false);
      if (pattern.GaveUp()) return gaveUp(i, false);
    }
    if (!wrap) return std::nullopt;
    for (int i = r.LastLine; i >= line; --i) {
      const std::optional<TLineMatch> m = pattern.FindBackward(lines.Get(i), r.Window(i));
      // On the starting line only a match at or after `column` is new, as the first pass covered
      // those before it.
      if (m && (i > line || m->Start >= column)) return Found(i, *m, true);
      if (pattern.GaveUp()) return gaveUp(i, true);
    }
  }
  return std::nullopt;
}

void TMatchCounter::Start(const TSearchPattern& pattern, const TVelEditStringList& lines,
                          std::optional<TTextMatch> current, const TTextRange* range) {
  pattern_ = &pattern;
  lines_ = &lines;
  current_ = current;
  range_.reset();
  if (range) range_ = *range;
  nextLine_ = range ? std::max(range->FirstLine, 0) : 0;
  count_ = 0;
  ordinal_ = 0;
  gaveUpLine_ = -1;
  // A pattern that can match nothing is complete at once with a count of 0, so Run never searches
  // with it.
  complete_ = pattern.Empty() || !pattern.Valid();
}

void TMatchCounter::Stop() {
  pattern_ = nullptr;
  lines_ = nullptr;
}

bool TMatchCounter::Run(std::chrono::steady_clock::duration budget) {
  if (!Running()) return complete_;
  // The clock is read after the first line and then only every so many lines or bytes.
  constexpr int kLinesPerCheck = 64;
  constexpr std::size_t kBytesPerCheck = 64 * 1024;
  const auto deadline = std::chrono::steady_clock::now() + budget;
  const int end = range_ ? std::min(range_->LastLine + 1, lines_->Count()) : lines_->Count();
  int lines = 0;
  std::size_t bytes = 0;
  bool first = true;
  while (nextLine_ < end) {
    const std::string_view text = lines_->Get(nextLine_);
    const TLineWindow window = range_ ? range_->Window(nextLine_) : TLineWindow{};
    bool gaveUp = false;
    if (current_ && current_->Line == nextLine_ && window.Holds(current_->Bytes)) {
      TLineWindow before = window;
      before.Before = current_->Bytes.Start;
      // With 10 matches on earlier lines and matches here at bytes 0, 4 and 9, a current match at
      // 4 gets 10 + 1 + 1 = 12.
      ordinal_ = count_ + pattern_->CountInLine(text, before) + 1;
      gaveUp = pattern_->GaveUp();
    }
    if (!gaveUp) {
      count_ += pattern_->CountInLine(text, window);
      gaveUp = pattern_->GaveUp();
    }
    if (gaveUp) {
      // The count can no longer be told: it stops here rather than meet the limit again.
      gaveUpLine_ = nextLine_;
      // The ordinal may come from an earlier line, yet it is dropped too; count_ keeps what was
      // counted before.
      ordinal_ = 0;
      return false;
    }
    ++nextLine_;
    bytes += text.size();
    if (first || ++lines >= kLinesPerCheck || bytes >= kBytesPerCheck) {
      first = false;
      lines = 0;
      bytes = 0;
      if (std::chrono::steady_clock::now() >= deadline) break;
    }
  }
  // Taken from the position, so running out of time right after the last line still counts as
  // complete.
  complete_ = nextLine_ >= end;
  return complete_;
}

bool TMatchCounter::Running() const { return pattern_ != nullptr && !complete_ && gaveUpLine_ < 0; }
bool TMatchCounter::Complete() const { return complete_; }
std::size_t TMatchCounter::Count() const { return count_; }
std::size_t TMatchCounter::Ordinal() const { return ordinal_; }
int TMatchCounter::GaveUpLine() const { return gaveUpLine_; }

}  // namespace vel
