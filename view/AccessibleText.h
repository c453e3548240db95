// The editor's text as assistive technology reads and edits it, in the offsets of
// TTextOffsets: reading by character, word and line, the caret and the selection, a token's
// attributes, and edits that go through the editor like typing (undoable, refused while
// read-only). The toolkit's accessibility layer only forwards to it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/VelEditTypes.h"
#include "platform/Font.h"

namespace vel {

class TCustomVelEdit;
class TTextOffsets;

enum class TTextBoundary : std::uint8_t { Character, Word, Line, All };

struct TTokenAttributes {
  std::string Kind;  // "comment", "string", "keyword", "identifier", "number", ...
  TFontStyles Style = 0;
};

class TAccessibleText {
 public:
  explicit TAccessibleText(TCustomVelEdit& editor);

  std::int64_t Length();
  // The text of units [start, end) as UTF-8, every line break a "\n".
  std::string Text(std::int64_t start, std::int64_t end);
  // A text point (1-based) from an offset, clamped to the text, and back; a point past a
  // line's end counts as its end.
  TextPoint PointOf(std::int64_t offset);
  std::int64_t OffsetOf(TextPoint point);

  // The piece of text of a boundary kind at an offset, the one before it and the one after
  // it: false when there is none. Words are runs of word characters, runs of blanks, or one
  // other character; a line takes its break.
  bool SegmentAt(std::int64_t offset, TTextBoundary boundary, std::int64_t& start,
                 std::int64_t& end);
  bool SegmentBefore(std::int64_t offset, TTextBoundary boundary, std::int64_t& start,
                     std::int64_t& end);
  bool SegmentAfter(std::int64_t offset, TTextBoundary boundary, std::int64_t& start,
                    std::int64_t& end);

  std::int64_t CaretOffset();
  void SetCaretOffset(std::int64_t offset);
  // The selection's span (a line selection by whole lines); false without a selection.
  bool Selection(std::int64_t& start, std::int64_t& end);
  // Selects [start, end) in the normal mode, the caret at `end`.
  void SetSelection(std::int64_t start, std::int64_t end);
  void RemoveSelection();

  // The token covering an offset as the highlighter colours it; false without one.
  bool TokenAt(std::int64_t offset, TTokenAttributes& attributes, std::int64_t& start,
               std::int64_t& end);

  // Replaces units [start, end) by UTF-8 text as one undoable edit; false while read-only.
  bool Replace(std::int64_t start, std::int64_t end, std::string_view utf8);

 private:
  TTextOffsets& Offsets();
  std::string_view LineText(int index) const;

  TCustomVelEdit& editor_;
};

}  // namespace vel
