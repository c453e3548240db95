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
                                      bool forward, bool wrap) {
  const int count = lines.Count();
  if (count == 0 || pattern.Empty() || !pattern.Valid()) return std::nullopt;
  if (line < 0) {
    line = 0;
    column = 0;
  } else if (line >= count) {
    line = count - 1;
    column = npos;
  }
  if (forward) {
    for (int i = line; i < count; ++i)
      if (auto m = pattern.FindForward(lines.Get(i), i == line ? column : 0))
        return Found(i, *m, false);
    if (!wrap) return std::nullopt;
    for (int i = 0; i <= line; ++i)
      if (auto m = pattern.FindForward(lines.Get(i), 0); m && (i < line || m->Start < column))
        return Found(i, *m, true);
  } else {
    for (int i = line; i >= 0; --i)
      if (auto m = pattern.FindBackward(lines.Get(i), i == line ? column : npos))
        return Found(i, *m, false);
    if (!wrap) return std::nullopt;
    for (int i = count - 1; i >= line; --i)
      if (auto m = pattern.FindBackward(lines.Get(i)); m && (i > line || m->Start >= column))
        return Found(i, *m, true);
  }
  return std::nullopt;
}

void TMatchCounter::Start(const TSearchPattern& pattern, const TVelEditStringList& lines,
                          std::optional<TTextMatch> current) {
  pattern_ = &pattern;
  lines_ = &lines;
  current_ = current;
  nextLine_ = 0;
  count_ = 0;
  ordinal_ = 0;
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
  int lines = 0;
  std::size_t bytes = 0;
  bool first = true;
  while (nextLine_ < lines_->Count()) {
    const std::string_view text = lines_->Get(nextLine_);
    if (current_ && current_->Line == nextLine_)
      ordinal_ = count_ + pattern_->CountInLine(text, current_->Bytes.Start) + 1;
    count_ += pattern_->CountInLine(text);
    ++nextLine_;
    bytes += text.size();
    if (first || ++lines >= kLinesPerCheck || bytes >= kBytesPerCheck) {
      first = false;
      lines = 0;
      bytes = 0;
      if (std::chrono::steady_clock::now() >= deadline) break;
    }
  }
  complete_ = nextLine_ >= lines_->Count();
  return complete_;
}

bool TMatchCounter::Running() const { return pattern_ != nullptr && !complete_; }
bool TMatchCounter::Complete() const { return complete_; }
std::size_t TMatchCounter::Count() const { return count_; }
std::size_t TMatchCounter::Ordinal() const { return ordinal_; }

}  // namespace vel
