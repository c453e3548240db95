// The lines of a run of bytes: LF, CR LF and a lone CR each end one; every other byte, NUL
// included, is text. Both break bytes are looked for at once, 64 bytes at a time, so a load
// passes over its bytes once and pays a few instructions a line.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vel {

class TLineBreaks {
 public:
  // A line: its text is [start, end); the next line starts at `next`. A line without a break
  // (the last) has end == next == the end of the bytes.
  struct TLine {
    std::size_t end;
    std::size_t next;
  };

  // The lines of bytes [from, to).
  TLineBreaks(const char* bytes, std::size_t from, std::size_t to)
      : bytes_(bytes), to_(to), base_(from), mask_(from < to ? MaskAt(from) : 0) {}

  // The line starting at `start`. Lines must be asked for in order, each at or after the
  // previous one's `next`.
  TLine LineFrom(std::size_t start) {
    const std::size_t end = NextBreak(start);
    if (end == to_) return {to_, to_};
    if (bytes_[end] == '\r' && end + 1 < to_ && bytes_[end + 1] == '\n') return {end, end + 2};
    return {end, end + 1};
  }

 private:
  std::size_t NextBreak(std::size_t from) {
    for (;;) {
      while (mask_ != 0) {
        const std::size_t at = base_ + std::size_t(std::countr_zero(mask_));
        mask_ &= mask_ - 1;
        if (at >= from) return at;
      }
      base_ += 64;
      if (base_ >= to_) return to_;
      mask_ = MaskAt(base_);
    }
  }

  // Bit i is set where byte base + i is a break byte.
  std::uint64_t MaskAt(std::size_t base) const {
    const char* p = bytes_ + base;
    if (to_ - base < 64) {
      std::uint64_t mask = 0;
      for (std::size_t i = 0; i < to_ - base; ++i)
        if (p[i] == '\n' || p[i] == '\r') mask |= std::uint64_t(1) << i;
      return mask;
    }
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr));
      mask |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(hit))) << (16 * i);
    }
    return mask;
#else
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < 64; ++i)
      if (p[i] == '\n' || p[i] == '\r') mask |= std::uint64_t(1) << i;
    return mask;
#endif
  }

  const char* bytes_;
  std::size_t to_;
  std::size_t base_;    // the first byte of the 64 that mask_ covers
  std::uint64_t mask_;  // the break bytes among them not yet passed
};

// The pieces of a text between its line breaks: one more than it has breaks.
inline std::vector<std::string_view> SplitAtBreaks(std::string_view text) {
  std::vector<std::string_view> pieces;
  TLineBreaks breaks(text.data(), 0, text.size());
  for (std::size_t start = 0;;) {
    const TLineBreaks::TLine line = breaks.LineFrom(start);
    pieces.push_back(text.substr(start, line.end - start));
    if (line.next == line.end) return pieces;
    start = line.next;
  }
}

}  // namespace vel
