// Positions, selection modes, options and status changes shared by the editing engine and view.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace vel {

// A position between bytes of a stored line: column c lies before byte c, both counted from 1.
struct TextPoint {
  std::int32_t Char = 1;
  std::int32_t Line = 1;
  friend bool operator==(const TextPoint&, const TextPoint&) = default;
};

// A position in display cells: tabs expanded, wide characters two cells.
struct DisplayPoint {
  std::int32_t Column = 1;
  std::int32_t Row = 1;
  friend bool operator==(const DisplayPoint&, const DisplayPoint&) = default;
};

enum class TVelSelectionMode : std::uint8_t { smNormal, smLine, smColumn };
using enum TVelSelectionMode;

enum class TVelEditCaretType : std::uint8_t { ctVerticalLine, ctHorizontalLine, ctHalfBlock, ctBlock };
using enum TVelEditCaretType;

enum TVelEditorOption : std::uint8_t {
  eoAltSetsColumnMode, eoAutoIndent, eoAutoSizeMaxLeftChar, eoDisableScrollArrows,
  eoDragDropEditing, eoDropFiles, eoEnhanceHomeKey, eoGroupUndo, eoHalfPageScroll,
  eoHideShowScrollbars, eoKeepCaretX, eoNoCaret, eoNoSelection, eoRightMouseMovesCursor,
  eoScrollByOneLess, eoScrollHintFollows, eoScrollPastEof, eoScrollPastEol, eoShowScrollHint,
  eoShowSpecialChars, eoSmartTabDelete, eoSmartTabs, eoSpecialLineDefaultFg, eoTabIndent,
  eoTabsToSpaces, eoTrimTrailingSpaces
};

// A small set over an enumeration, stored as bits (bit n for ordinal n).
template <class E, class Bits>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr explicit TSet(Bits bits) : bits_(bits) {}
  constexpr TSet(std::initializer_list<E> members) {
    for (E m : members) bits_ |= Bits(Bits(1) << unsigned(m));
  }
  constexpr bool Contains(E m) const { return (bits_ >> unsigned(m)) & 1; }
  constexpr void Include(E m) { bits_ |= Bits(Bits(1) << unsigned(m)); }
  constexpr void Exclude(E m) { bits_ &= Bits(~(Bits(1) << unsigned(m))); }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr Bits Value() const { return bits_; }
  constexpr TSet operator|(TSet other) const { return TSet(Bits(bits_ | other.bits_)); }
  constexpr TSet operator&(TSet other) const { return TSet(Bits(bits_ & other.bits_)); }
  constexpr TSet& operator|=(TSet other) { bits_ |= other.bits_; return *this; }
  friend constexpr bool operator==(TSet, TSet) = default;

 private:
  Bits bits_ = 0;
};

using TVelEditorOptions = TSet<TVelEditorOption, std::uint32_t>;
constexpr TVelEditorOptions DefaultOptions{0x03360092u};

enum TVelStatusChange : std::uint8_t {
  scEverything, scCaretColumn, scCaretLine, scFirstVisibleColumn, scTopLine, scInsertMode,
  scModified, scSelection, scReadOnly
};
using TVelStatusChanges = TSet<TVelStatusChange, std::uint16_t>;

enum class TTransientType : std::uint8_t { ttBeforeChange, ttAfterPaint };
using enum TTransientType;

enum class TScrollStyle : std::uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
using enum TScrollStyle;

enum class TBorderStyle : std::uint8_t { bsNone, bsSingle };
using enum TBorderStyle;

enum class TScrollHintFormat : std::uint8_t { shfTopLineOnly, shfTopToBottom };
using enum TScrollHintFormat;

using TVelEditorCommand = std::uint16_t;

}  // namespace vel
