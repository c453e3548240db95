/*
 * Turns drawing calls into a list of records instead of pixels. The setters change state_ first
 * and then call Record, which appends an entry holding a copy of that state; the method then fills
 * in the arguments. SaveDC and RestoreDC keep a stack of whole states next to the list. Text
 * positions are not stored but worked out on request by BytePositions, through whichever font
 * engine is current at that moment, so the selected font must still be live there.
 */
#include "platform/headless/RecordingCanvas.h"

#include "platform/Bitmap.h"

namespace vel {

const char* CanvasCallKindName(CanvasCallKind kind) {
  switch (kind) {
    case CanvasCallKind::SaveDC:
      return "SaveDC";
    case CanvasCallKind::RestoreDC:
      return "RestoreDC";
    case CanvasCallKind::SelectFont:
      return "SelectFont";
    case CanvasCallKind::SetTextColor:
      return "SetTextColor";
    case CanvasCallKind::SetBkColor:
      return "SetBkColor";
    case CanvasCallKind::SetTextCharacterExtra:
      return "SetTextCharacterExtra";
    case CanvasCallKind::ExtTextOut:
      return "ExtTextOut";
    case CanvasCallKind::TextOut:
      return "TextOut";
    case CanvasCallKind::GetTextExtent:
      return "GetTextExtent";
    case CanvasCallKind::SetBrushColor:
      return "SetBrushColor";
    case CanvasCallKind::SetPen:
      return "SetPen";
    case CanvasCallKind::MoveTo:
      return "MoveTo";
    case CanvasCallKind::LineTo:
      return "LineTo";
    case CanvasCallKind::DrawBitmap:
      return "DrawBitmap";
  }
  // Reached only by a value outside the enumerators. The switch has no default, which lets
  // compilers warn when a new kind lacks a name.
  return "?";
}

std::vector<int> CanvasCall::BytePositions() const {
  std::vector<int> positions;
  if (!IsText()) return positions;
  positions.reserve(Text.size() + 1);
  int x = X;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    positions.push_back(x);
    if (HasDx) {
      // Dx has one entry per byte here because ExtTextOut copies exactly length of them. X = 10
      // with "ab" and advances {7, 5} gives 10, 17, 22.
      x += Dx[i];
    } else {
      TABC abc;
      unsigned code = static_cast<unsigned char>(Text[i]);
      if (FontEngine().GetCharABCWidths(State.Font, code, abc)) {
        // A and C can be negative, so B is cast to int to keep the sum signed.
        x += abc.abcA + static_cast<int>(abc.abcB) + abc.abcC;
      } else {
        TTextMetric tm;
        // Used when the font gives no ABC widths. If the metrics fail too, as for a handle that is
        // not live, only the character extra moves the pen.
        if (FontEngine().GetTextMetrics(State.Font, tm)) x += tm.tmAveCharWidth;
      }
      x += State.CharacterExtra;
    }
  }
  positions.push_back(x);
  return positions;
}

// Growing the deque at its end leaves existing elements in place, so the returned reference and
// pointers handed out earlier stay valid. The state is copied here, so it must be changed before
// this call.
CanvasCall& RecordingCanvas::Record(CanvasCallKind kind) {
  CanvasCall& call = calls_.emplace_back();
  call.Kind = kind;
  call.State = state_;
  return call;
}

int RecordingCanvas::SaveDC() {
  saved_.push_back(state_);
  int level = SaveLevel();
  Record(CanvasCallKind::SaveDC).Value = level;
  return level;
}

void RecordingCanvas::RestoreDC(int savedState) {
  int level = SaveLevel();
  // With three saved states, -1 means 3 + -1 + 1 = 3, the latest, and -3 means 1, the oldest.
  int target = savedState < 0 ? level + savedState + 1 : savedState;
  bool ok = savedState != 0 && target >= 1 && target <= level;
  if (ok) {
    // Levels count from 1 and the vector from 0. The state must be copied out before the resize
    // drops it together with the later ones.
    state_ = saved_[target - 1];
    saved_.resize(target - 1);
  }
  CanvasCall& call = Record(CanvasCallKind::RestoreDC);
  call.Value = savedState;
  call.Succeeded = ok;
}

HFONT RecordingCanvas::SelectFont(HFONT font) {
  HFONT previous = state_.Font;
  state_.Font = font;
  Record(CanvasCallKind::SelectFont);
  return previous;
}

void RecordingCanvas::SetTextColor(TColorRef color) {
  state_.TextColor = color;
  Record(CanvasCallKind::SetTextColor);
}

void RecordingCanvas::SetBkColor(TColorRef color) {
  state_.BkColor = color;
  Record(CanvasCallKind::SetBkColor);
}

int RecordingCanvas::SetTextCharacterExtra(int extra) {
  int previous = state_.CharacterExtra;
  state_.CharacterExtra = extra;
  Record(CanvasCallKind::SetTextCharacterExtra).Value = extra;
  return previous;
}

void RecordingCanvas::ExtTextOut(int x, int y, unsigned options, const TRect* rect,
                                 const char* text, int length, const int* dx) {
  CanvasCall& call = Record(CanvasCallKind::ExtTextOut);
  call.X = x;
  call.Y = y;
  call.Options = options;
  if (rect) {
    call.HasRect = true;
    call.Rect = *rect;
  }
  if (text && length > 0) {
    // Text and advances are copied, so the caller's buffers may change or go away after the call.
    call.Text.assign(text, static_cast<std::size_t>(length));
    if (dx) {
      call.HasDx = true;
      call.Dx.assign(dx, dx + length);
    }
  } else {
    // Without text there is no length to copy by, so only the presence of dx is noted and Dx stays
    // empty.
    call.HasDx = dx != nullptr;
  }
}

void RecordingCanvas::TextOut(int x, int y, const char* text, int length) {
  CanvasCall& call = Record(CanvasCallKind::TextOut);
  call.X = x;
  call.Y = y;
  if (text && length > 0) call.Text.assign(text, static_cast<std::size_t>(length));
}

TSize RecordingCanvas::GetTextExtent(const char* text, int length) {
  CanvasCall& call = Record(CanvasCallKind::GetTextExtent);
  if (text && length > 0) call.Text.assign(text, static_cast<std::size_t>(length));
  // Measured as a text call at x = 0 with the font's own advances.
  CanvasCall probe = call;
  // BytePositions returns an empty list for other kinds, and back() on that would be undefined. As
  // a text call it has at least the start, so empty text measures 0.
  probe.Kind = CanvasCallKind::TextOut;
  TSize size{probe.BytePositions().back(), 0};
  TTextMetric tm;
  if (FontEngine().GetTextMetrics(state_.Font, tm)) size.cy = tm.tmHeight;
  // The width includes the character extra after the last byte: two bytes of 5 with an extra of 1
  // measure 12.
  call.Value = size.cx;
  return size;
}

void RecordingCanvas::SetBrushColor(TColorRef color) {
  state_.BrushColor = color;
  Record(CanvasCallKind::SetBrushColor);
}

void RecordingCanvas::SetPen(TColorRef color, int width) {
  state_.PenColor = color;
  state_.PenWidth = width;
  Record(CanvasCallKind::SetPen).Value = width;
}

void RecordingCanvas::MoveTo(int x, int y) {
  state_.PenPosition = {x, y};
  CanvasCall& call = Record(CanvasCallKind::MoveTo);
  call.X = x;
  call.Y = y;
}

void RecordingCanvas::LineTo(int x, int y) {
  // The old position must be read before it is overwritten; the recorded state already shows the
  // line's end, so From alone keeps the start.
  TPoint from = state_.PenPosition;
  state_.PenPosition = {x, y};
  CanvasCall& call = Record(CanvasCallKind::LineTo);
  call.From = from;
  call.X = x;
  call.Y = y;
}

void RecordingCanvas::DrawBitmap(const TBitmap& bitmap, const TRect& source, const TRect& dest) {
  CanvasCall& call = Record(CanvasCallKind::DrawBitmap);
  // Only the bitmap's size is kept, not its pixels or address, so the bitmap need not outlive the
  // call.
  call.BitmapWidth = bitmap.Width;
  call.BitmapHeight = bitmap.Height;
  call.Source = source;
  call.HasRect = true;
  call.Rect = dest;
}

std::vector<const CanvasCall*> RecordingCanvas::CallsOf(CanvasCallKind kind) const {
  std::vector<const CanvasCall*> result;
  // Iterating by reference matters: the pointers must lead into calls_, not to a loop copy.
  for (const CanvasCall& call : calls_)
    if (call.Kind == kind) result.push_back(&call);
  return result;
}

int RecordingCanvas::Count(CanvasCallKind kind) const {
  int n = 0;
  for (const CanvasCall& call : calls_)
    if (call.Kind == kind) ++n;
  return n;
}

std::vector<const CanvasCall*> RecordingCanvas::TextCalls() const {
  std::vector<const CanvasCall*> result;
  for (const CanvasCall& call : calls_)
    if (call.IsText()) result.push_back(&call);
  return result;
}

std::vector<CanvasCallKind> RecordingCanvas::Kinds() const {
  std::vector<CanvasCallKind> result;
  result.reserve(calls_.size());
  for (const CanvasCall& call : calls_) result.push_back(call.Kind);
  return result;
}

}  // namespace vel
