#include "search/SearchPattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/CodePage.h"

namespace vel {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// PCRE2's usual match limit, set here so that a pattern gives up alike with every build of the
// library: under a tenth of a second with the JIT.
constexpr std::uint32_t kMatchLimit = 10'000'000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The bytes that continue an identifier, as the SQL scanner has them.
constexpr std::array<bool, 256> kWordByte = [] {
  std::array<bool, 256> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = t[c - 'a' + 'A'] = true;
  for (int c = '0'; c <= '9'; ++c) t[c] = true;
  t['_'] = t['$'] = t['#'] = true;
  return t;
}();

constexpr std::array<unsigned char, 256> kAsciiLower = [] {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return t;
}();

unsigned char Byte(std::string_view text, std::size_t index) {
  return static_cast<unsigned char>(text[index]);
}

bool IsAsciiLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// An empty view may have no data; PCRE2 wants a pointer all the same.
std::string_view Subject(std::string_view line) {
  return line.data() ? line : std::string_view("");
}

// Whether the `length - 2` bytes after the first equal the needle's (ignoring ASCII case for
// a needle folded to lower case); the first and last bytes are already known to.
template <bool kFold>
bool MiddleEquals(const char* text, const char* needle, std::size_t length) {
  if (length <= 2) return true;
  if constexpr (!kFold) {
    return std::memcmp(text + 1, needle + 1, length - 2) == 0;
  } else {
    for (std::size_t k = 1; k + 1 < length; ++k)
      if (kAsciiLower[static_cast<unsigned char>(text[k])] != static_cast<unsigned char>(needle[k]))
        return false;
    return true;
  }
}

// The first place in [text, text + size) where `needle` occurs, or npos; with kFold, ignoring
// ASCII case for a needle folded to lower case. Sixteen places at a time are tested on their
// first and last bytes; only those where both agree are compared in full.
template <bool kFold>
std::size_t FindBytes(const char* text, std::size_t size, const std::string& needle) {
  const std::size_t n = needle.size();
  if (size < n) return npos;
  const unsigned char first = static_cast<unsigned char>(needle[0]);
  const unsigned char last = static_cast<unsigned char>(needle[n - 1]);
  // OR-ing 0x20 maps exactly the two cases of a letter onto its lower case.
  const unsigned char firstMask = kFold && IsAsciiLetter(first) ? 0x20 : 0;
  const unsigned char lastMask = kFold && IsAsciiLetter(last) ? 0x20 : 0;
  const std::size_t places = size - n + 1;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i f = _mm_set1_epi8(char(first)), l = _mm_set1_epi8(char(last));
  const __m128i fm = _mm_set1_epi8(char(firstMask)), lm = _mm_set1_epi8(char(lastMask));
  for (; i + 16 <= places; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + n - 1));
    const __m128i eq = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, fm), f),
                                     _mm_cmpeq_epi8(_mm_or_si128(b, lm), l));
    unsigned mask = unsigned(_mm_movemask_epi8(eq));
    while (mask) {
      const std::size_t at = i + std::size_t(__builtin_ctz(mask));
      if (MiddleEquals<kFold>(text + at, needle.data(), n)) return at;
      mask &= mask - 1;
    }
  }
#endif
  for (; i < places; ++i) {
    if ((static_cast<unsigned char>(text[i]) | firstMask) != first) continue;
    if ((static_cast<unsigned char>(text[i + n - 1]) | lastMask) != last) continue;
    if (MiddleEquals<kFold>(text + i, needle.data(), n)) return i;
  }
  return npos;
}

struct TCodeFree {
  void operator()(pcre2_code* p) const { pcre2_code_free(p); }
};
struct TMatchDataFree {
  void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
};
struct TMatchContextFree {
  void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
};
struct TJitStackFree {
  void operator()(pcre2_jit_stack* p) const { pcre2_jit_stack_free(p); }
};

// How the bytes of a candidate are found.
enum class TMethod : std::uint8_t { None, Exact, AsciiFold, Pcre };

// Where a double-byte line's characters start, walked forward from the line's start as the
// candidates of one search move on (a byte alone cannot tell a lead from a trail byte).
struct TCharWalk {
  std::size_t Pos = 0;          // a character start
  std::size_t Previous = npos;  // the start of the character before Pos
};

}  // namespace

struct TSearchPattern::TImpl {
  TSearchOptions Options;
  bool Valid = false;
  bool EmptyPattern = true;
  std::string Error;
  std::size_t ErrorOffset = 0;

  TMethod Method = TMethod::None;
  std::string Bytes;  // Exact: the pattern; AsciiFold: the pattern in lower case
  TCodePage::Kind Kind = TCodePage::Kind::SingleByte;
  std::array<bool, 256> Lead{};
  // In UTF-8, a pattern that begins with a continuation byte could match inside a character.
  bool CheckUtf8Start = false;
  // Whether a candidate needs Accept at all: most searches take every one.
  bool Checked = false;

  std::unique_ptr<pcre2_code, TCodeFree> Code;
  std::unique_ptr<pcre2_match_data, TMatchDataFree> Data;
  std::unique_ptr<pcre2_match_context, TMatchContextFree> Context;
  std::unique_ptr<pcre2_jit_stack, TJitStackFree> JitStack;
  bool Jit = false;
  // What the last match left: PCRE2's result, and whether it gave up.
  mutable int Result = 0;
  mutable bool GaveUp = false;

  bool CompilePcre(std::string_view pattern, std::uint32_t flags);
  int Match(std::string_view line, std::size_t from, std::uint32_t flags) const;
  // Appends `replacement` for `match`, its groups from `ov` (the first `groups` pairs).
  static void Append(std::string_view line, const TLineMatch& match,
                     const TReplacement& replacement, const PCRE2_SIZE* ov, int groups,
                     std::string& out);

  bool RawFind(std::string_view line, std::size_t from, std::size_t limit, TLineMatch& m) const;
  bool Accept(std::string_view line, const TLineMatch& m, TCharWalk& walk) const;
  bool Next(std::string_view line, std::size_t from, std::size_t limit, TLineMatch& m,
            TCharWalk& walk) const;
  std::size_t NextChar(std::string_view line, std::size_t p) const;
  std::size_t After(std::string_view line, const TLineMatch& m) const;

  bool CharStartAt(std::string_view line, std::size_t p, TCharWalk& walk) const;
  bool WordBefore(std::string_view line, std::size_t p, const TCharWalk& walk) const;
  bool WordAt(std::string_view line, std::size_t p) const;
};

bool TSearchPattern::TImpl::CompilePcre(std::string_view pattern, std::uint32_t flags) {
  int code = 0;
  PCRE2_SIZE offset = 0;
  Code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags,
                           &code, &offset, nullptr));
  if (!Code) {
    PCRE2_UCHAR message[256];
    if (pcre2_get_error_message(code, message, sizeof message) < 0) message[0] = 0;
    Error = reinterpret_cast<const char*>(message);
    ErrorOffset = offset;
    return false;
  }
  Data.reset(pcre2_match_data_create_from_pattern(Code.get(), nullptr));
  Context.reset(pcre2_match_context_create(nullptr));
  if (Context) pcre2_set_match_limit(Context.get(), kMatchLimit);
  Jit = pcre2_jit_compile(Code.get(), PCRE2_JIT_COMPLETE) == 0;
  if (Jit) {
    // The default 32 KB of machine stack runs out on long lines with repeated groups.
    JitStack.reset(pcre2_jit_stack_create(32 * 1024, 8 * 1024 * 1024, nullptr));
    if (JitStack && Context) pcre2_jit_stack_assign(Context.get(), nullptr, JitStack.get());
  }
  Method = TMethod::Pcre;
  return true;
}

int TSearchPattern::TImpl::Match(std::string_view line, std::size_t from,
                                 std::uint32_t flags) const {
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(line.data());
  // Options outside the JIT's own make pcre2_match use the interpreter.
  Result =
      Jit && flags == 0
          ? pcre2_jit_match(Code.get(), subject, line.size(), from, 0, Data.get(), Context.get())
          : pcre2_match(Code.get(), subject, line.size(), from, flags, Data.get(), Context.get());
  // Any other failure is a limit met (no UTF error can come, as invalid UTF is matched).
  if (Result < 0 && Result != PCRE2_ERROR_NOMATCH && Result != PCRE2_ERROR_PARTIAL) GaveUp = true;
  return Result;
}

bool TSearchPattern::TImpl::RawFind(std::string_view line, std::size_t from, std::size_t limit,
                                    TLineMatch& m) const {
  if (Method == TMethod::Pcre) {
    if (Match(line, from, 0) < 0) return false;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(Data.get());
    m.Start = ov[0];
    m.Length = ov[1] > ov[0] ? ov[1] - ov[0] : 0;
    return true;
  }
  // A plain match starting before `limit` ends before limit + size - 1.
  const std::size_t n = Bytes.size();
  const std::size_t end = limit >= line.size() ? line.size() : std::min(line.size(), limit + n - 1);
  if (from >= end || end - from < n) return false;
  const char* text = line.data() + from;
  const std::size_t at = Method == TMethod::Exact ? FindBytes<false>(text, end - from, Bytes)
                                                  : FindBytes<true>(text, end - from, Bytes);
  if (at == npos) return false;
  m.Start = from + at;
  m.Length = n;
  return true;
}

bool TSearchPattern::TImpl::CharStartAt(std::string_view line, std::size_t p,
                                        TCharWalk& walk) const {
  while (walk.Pos < p) {
    walk.Previous = walk.Pos;
    walk.Pos += Lead[Byte(line, walk.Pos)] && walk.Pos + 1 < line.size() ? 2 : 1;
  }
  return walk.Pos == p;
}

bool TSearchPattern::TImpl::WordBefore(std::string_view line, std::size_t p,
                                       const TCharWalk& walk) const {
  if (p == 0) return false;
  const unsigned char b = Byte(line, p - 1);
  switch (Kind) {
    case TCodePage::Kind::SingleByte:
      return kWordByte[b];
    case TCodePage::Kind::DoubleByte:
      // A double-byte character is no word character, whatever its trail byte.
      return p - walk.Previous == 1 && kWordByte[b];
    case TCodePage::Kind::Utf8: {
      if (b < 0x80) return kWordByte[b];
      std::size_t q = p - 1;
      while (q > 0 && p - q < 4 && (Byte(line, q) & 0xC0) == 0x80) --q;
      const std::size_t length = std::size_t(TCodePage::Utf8().CharLength(line, q));
      return length > 1 && q + length == p;
    }
  }
  return false;
}

bool TSearchPattern::TImpl::WordAt(std::string_view line, std::size_t p) const {
  if (p >= line.size()) return false;
  const unsigned char b = Byte(line, p);
  if (b < 0x80) return kWordByte[b];
  return Kind == TCodePage::Kind::Utf8 && TCodePage::Utf8().CharLength(line, p) > 1;
}

bool TSearchPattern::TImpl::Accept(std::string_view line, const TLineMatch& m,
                                   TCharWalk& walk) const {
  if (Kind == TCodePage::Kind::DoubleByte) {
    if (!CharStartAt(line, m.Start, walk)) return false;
  } else if (CheckUtf8Start &&
             TCodePage::Utf8().ByteType(line, m.Start) == TMbcsByteType::mbTrailByte) {
    return false;
  }
  if (!Options.WholeWords) return true;
  return !WordBefore(line, m.Start, walk) && !WordAt(line, m.Start + m.Length);
}

std::size_t TSearchPattern::TImpl::NextChar(std::string_view line, std::size_t p) const {
  if (p >= line.size()) return p + 1;
  switch (Kind) {
    case TCodePage::Kind::SingleByte:
      return p + 1;
    case TCodePage::Kind::DoubleByte:
      return p + (Lead[Byte(line, p)] && p + 1 < line.size() ? 2 : 1);
    case TCodePage::Kind::Utf8:
      return p + std::size_t(TCodePage::Utf8().CharLength(line, p));
  }
  return p + 1;
}

bool TSearchPattern::TImpl::Next(std::string_view line, std::size_t from, std::size_t limit,
                                 TLineMatch& m, TCharWalk& walk) const {
  if (!Checked) return from <= line.size() && RawFind(line, from, limit, m) && m.Start < limit;
  while (from <= line.size() && RawFind(line, from, limit, m)) {
    if (m.Start >= limit) return false;
    if (Accept(line, m, walk)) return true;
    // A rejected start inside a double-byte character: its trail byte ends that character.
    const bool inside = Kind == TCodePage::Kind::DoubleByte && walk.Pos != m.Start;
    from = inside ? m.Start + 1 : NextChar(line, m.Start);
  }
  return false;
}

std::size_t TSearchPattern::TImpl::After(std::string_view line, const TLineMatch& m) const {
  return m.Length > 0 ? m.Start + m.Length : NextChar(line, m.Start);
}

TSearchPattern::TSearchPattern() : impl_(std::make_unique<TImpl>()) {}
TSearchPattern::~TSearchPattern() = default;

bool TSearchPattern::Compile(std::string_view pattern, const TSearchOptions& options,
                             const TCodePage& codePage) {
  auto impl = std::make_unique<TImpl>();
  impl->Options = options;
  impl->EmptyPattern = pattern.empty();
  impl->Kind = codePage.GetKind();
  for (int b = 0; b < 256; ++b) impl->Lead[b] = codePage.IsLeadByte(static_cast<unsigned char>(b));
  const bool utf8 = impl->Kind == TCodePage::Kind::Utf8;
  const std::uint32_t caseless = options.MatchCase ? 0 : PCRE2_CASELESS;
  bool ok = true;
  if (pattern.empty()) {
    impl->Method = TMethod::None;
  } else if (options.RegularExpression) {
    const std::uint32_t unicode =
        utf8 ? PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_NEVER_BACKSLASH_C : 0;
    ok = impl->CompilePcre(pattern, unicode | caseless);
  } else {
    const bool letters = std::any_of(pattern.begin(), pattern.end(), [](char c) {
      return IsAsciiLetter(static_cast<unsigned char>(c));
    });
    const bool nonAscii = std::any_of(pattern.begin(), pattern.end(),
                                      [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    impl->Method = options.MatchCase || !letters ? TMethod::Exact : TMethod::AsciiFold;
    // Letters outside ASCII fold through PCRE2's Unicode tables; a pattern that is no valid
    // UTF-8 cannot go there and folds its ASCII letters only.
    if (!options.MatchCase && utf8 && nonAscii &&
        !impl->CompilePcre(pattern,
                           PCRE2_LITERAL | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_CASELESS)) {
      impl->Error.clear();
      impl->ErrorOffset = 0;
    }
    if (impl->Method != TMethod::Pcre) {
      impl->Bytes.assign(pattern);
      if (impl->Method == TMethod::AsciiFold)
        for (char& c : impl->Bytes) c = char(kAsciiLower[static_cast<unsigned char>(c)]);
      impl->CheckUtf8Start = utf8 && (static_cast<unsigned char>(pattern[0]) & 0xC0) == 0x80;
    }
  }
  impl->Checked =
      options.WholeWords || impl->Kind == TCodePage::Kind::DoubleByte || impl->CheckUtf8Start;
  impl->Valid = ok;
  impl_ = std::move(impl);
  return ok;
}

bool TSearchPattern::Valid() const { return impl_->Valid; }
bool TSearchPattern::Empty() const { return impl_->EmptyPattern; }
const std::string& TSearchPattern::Error() const { return impl_->Error; }
std::size_t TSearchPattern::ErrorOffset() const { return impl_->ErrorOffset; }
const TSearchOptions& TSearchPattern::Options() const { return impl_->Options; }

std::optional<TLineMatch> TSearchPattern::FindForward(std::string_view line,
                                                      std::size_t from) const {
  impl_->GaveUp = false;
  if (!impl_->Valid || impl_->Method == TMethod::None) return std::nullopt;
  line = Subject(line);
  TLineMatch m;
  if (impl_->Method == TMethod::Pcre && !impl_->Checked) {
    // The matcher alone: on a text of short lines every call counts.
    if (from > line.size() || impl_->Match(line, from, 0) < 0) return std::nullopt;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(impl_->Data.get());
    return TLineMatch{ov[0], ov[1] > ov[0] ? ov[1] - ov[0] : 0};
  }
  TCharWalk walk;
  if (!impl_->Next(line, from, npos, m, walk)) return std::nullopt;
  return m;
}

std::optional<TLineMatch> TSearchPattern::FindForward(std::string_view line, std::size_t from,
                                                      const TLineWindow& window) const {
  std::optional<TLineMatch> m = FindForward(line, std::max(from, window.From));
  if (m && !window.Holds(*m)) return std::nullopt;
  return m;
}

std::optional<TLineMatch> TSearchPattern::FindBackward(std::string_view line,
                                                       std::size_t before) const {
  return FindBackward(line, TLineWindow{.Before = before});
}

std::optional<TLineMatch> TSearchPattern::FindBackward(std::string_view line,
                                                       const TLineWindow& window) const {
  impl_->GaveUp = false;
  if (!impl_->Valid || impl_->Method == TMethod::None) return std::nullopt;
  line = Subject(line);
  // Forward from the window's start, keeping the last: a double-byte line can only be walked
  // that way, and a regular expression's matches depend on where the one before ended.
  const bool regex = impl_->Options.RegularExpression;
  TCharWalk walk;
  TLineMatch m;
  std::optional<TLineMatch> last;
  std::size_t from = window.From;
  while (impl_->Next(line, from, window.Before, m, walk) && m.Start + m.Length <= window.End) {
    last = m;
    from = regex ? impl_->After(line, m) : impl_->NextChar(line, m.Start);
  }
  if (impl_->GaveUp) return std::nullopt;
  return last;
}

std::size_t TSearchPattern::CountInLine(std::string_view line) const {
  return CountInLine(line, TLineWindow{});
}

std::size_t TSearchPattern::CountInLine(std::string_view line, std::size_t before) const {
  return CountInLine(line, TLineWindow{.Before = before});
}

std::size_t TSearchPattern::CountInLine(std::string_view line, const TLineWindow& window) const {
  impl_->GaveUp = false;
  if (!impl_->Valid || impl_->Method == TMethod::None) return 0;
  line = Subject(line);
  std::size_t count = 0;
  if (impl_->Method == TMethod::Pcre && !impl_->Checked) {
    // Most of a text's lines are short: the matcher alone, as nothing needs checking.
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(impl_->Data.get());
    for (std::size_t from = window.From; from <= line.size(); ++count) {
      if (impl_->Match(line, from, 0) < 0 || ov[0] >= window.Before) break;
      const std::size_t end = std::max(ov[0], ov[1]);
      if (end > window.End) break;
      from = end > ov[0] ? end : impl_->NextChar(line, ov[0]);
    }
  } else {
    TCharWalk walk;
    TLineMatch m;
    for (std::size_t from = window.From;
         impl_->Next(line, from, window.Before, m, walk) && m.Start + m.Length <= window.End;
         from = impl_->After(line, m))
      ++count;
  }
  return impl_->GaveUp ? 0 : count;
}

bool TSearchPattern::GaveUp() const { return impl_->GaveUp; }

TReplacement TSearchPattern::PrepareReplacement(std::string_view text) const {
  TReplacement r;
  auto literal = [&r](std::string_view bytes) {
    if (bytes.empty()) return;
    if (!r.pieces_.empty() && r.pieces_.back().Group < 0)
      r.pieces_.back().Length += bytes.size();
    else
      r.pieces_.push_back({r.bytes_.size(), bytes.size(), -1});
    r.bytes_.append(bytes);
  };
  if (!impl_->Options.RegularExpression || !impl_->Code) {
    literal(text);
    return r;
  }
  std::uint32_t groups = 0;
  pcre2_pattern_info(impl_->Code.get(), PCRE2_INFO_CAPTURECOUNT, &groups);
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t dollar = text.find('$', i);
    if (dollar == npos || dollar + 1 == text.size()) {
      literal(text.substr(i));
      break;
    }
    literal(text.substr(i, dollar - i));
    const char next = text[dollar + 1];
    std::string_view reference;
    if (next == '$') {
      literal("$");
      i = dollar + 2;
      continue;
    } else if (IsDigit(next)) {
      // As many digits as follow, as PCRE2 and Perl read them: $10 is group 10.
      std::size_t end = dollar + 1;
      while (end < text.size() && IsDigit(text[end])) ++end;
      reference = text.substr(dollar + 1, end - dollar - 1);
      i = end;
    } else if (next == '{') {
      const std::size_t close = text.find('}', dollar + 2);
      if (close == npos) {
        r.error_ = "A ${ in the replacement has no closing }";
        return r;
      }
      reference = text.substr(dollar + 2, close - dollar - 2);
      i = close + 1;
      if (reference.empty()) {
        r.error_ = "A ${} in the replacement names no group";
        return r;
      }
    } else {
      // Not a reference: Oracle's V$ names and the like keep their dollar.
      literal("$");
      i = dollar + 1;
      continue;
    }
    int group = -1;
    if (std::all_of(reference.begin(), reference.end(), IsDigit)) {
      std::uint32_t n = 0;
      for (char c : reference)
        n = std::min<std::uint32_t>(n * 10 + std::uint32_t(c - '0'), 1u << 20);
      if (n > groups) {
        r.error_ = "There is no group " + std::string(reference) + " in the expression";
        return r;
      }
      group = int(n);
    } else {
      const std::string name(reference);
      group = pcre2_substring_number_from_name(impl_->Code.get(),
                                               reinterpret_cast<PCRE2_SPTR>(name.c_str()));
      if (group == PCRE2_ERROR_NOUNIQUESUBSTRING) {
        r.error_ = "More than one group is named " + name;
        return r;
      }
      if (group < 0) {
        r.error_ = "There is no group named " + name + " in the expression";
        return r;
      }
    }
    r.pieces_.push_back({0, 0, group});
    r.groups_ = true;
  }
  return r;
}

void TSearchPattern::TImpl::Append(std::string_view line, const TLineMatch& match,
                                   const TReplacement& replacement, const PCRE2_SIZE* ov,
                                   int groups, std::string& out) {
  for (const TReplacement::TPiece& piece : replacement.pieces_) {
    if (piece.Group < 0) {
      out.append(replacement.bytes_, piece.Start, piece.Length);
    } else if (groups == 0) {
      // Without the groups of the match only the match itself is known.
      if (piece.Group == 0)
        out.append(line.substr(std::min(match.Start, line.size()), match.Length));
    } else if (piece.Group < groups && ov[2 * piece.Group] != PCRE2_UNSET) {
      // A group that took no part in the match is unset: nothing.
      const PCRE2_SIZE start = ov[2 * piece.Group];
      out.append(line.substr(start, ov[2 * piece.Group + 1] - start));
    }
  }
}

void TSearchPattern::Expand(std::string_view line, const TLineMatch& match,
                            const TReplacement& replacement, std::string& out) const {
  impl_->GaveUp = false;
  if (!replacement.Valid()) return;
  line = Subject(line);
  const PCRE2_SIZE* ov = nullptr;
  int groups = 0;
  if (replacement.groups_ && impl_->Valid && impl_->Code && match.Start <= line.size()) {
    // The match found at its start is the same match, so the JIT serves (anchoring would not).
    const int rc = impl_->Match(line, match.Start, 0);
    ov = pcre2_get_ovector_pointer(impl_->Data.get());
    if (rc > 0 && ov[0] == match.Start && ov[1] == match.Start + match.Length) groups = rc;
  }
  TImpl::Append(line, match, replacement, ov, groups, out);
}

std::string TSearchPattern::Expand(std::string_view line, const TLineMatch& match,
                                   std::string_view replacement) const {
  std::string out;
  Expand(line, match, PrepareReplacement(replacement), out);
  return out;
}

std::size_t TSearchPattern::ReplaceInLine(std::string_view line, const TLineWindow& window,
                                          const TReplacement& replacement, std::string& out) const {
  impl_->GaveUp = false;
  if (!impl_->Valid || impl_->Method == TMethod::None || !replacement.Valid()) return 0;
  line = Subject(line);
  // The match data hold each match's groups as it is found.
  const bool groups = replacement.groups_ && impl_->Method == TMethod::Pcre;
  const PCRE2_SIZE* ov = groups ? pcre2_get_ovector_pointer(impl_->Data.get()) : nullptr;
  std::size_t count = 0;
  std::size_t copied = 0;
  TCharWalk walk;
  TLineMatch m;
  for (std::size_t from = window.From;
       impl_->Next(line, from, window.Before, m, walk) && m.Start + m.Length <= window.End;) {
    if (count++ == 0) out.clear();
    out.append(line.substr(copied, m.Start - copied));
    TImpl::Append(line, m, replacement, ov, groups ? impl_->Result : 0, out);
    copied = from = m.Start + m.Length;
    if (m.Length == 0) {
      // An empty match: the character after it stays, and the search goes on behind it.
      if (from >= line.size()) break;
      const std::size_t next = std::min(impl_->NextChar(line, from), line.size());
      out.append(line.substr(from, next - from));
      copied = from = next;
    }
  }
  if (impl_->GaveUp) return 0;
  if (count > 0) out.append(line.substr(std::min(copied, line.size())));
  return count;
}

}  // namespace vel
