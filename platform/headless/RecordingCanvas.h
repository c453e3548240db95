// A canvas that draws nothing and remembers every call, with the drawing state in force at the
// time, so tests can check what was painted and where each byte landed.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/Graphics.h"

namespace vel {

enum class CanvasCallKind : std::uint8_t {
  SaveDC,
  RestoreDC,
  SelectFont,
  SetTextColor,
  SetBkColor,
  SetTextCharacterExtra,
  ExtTextOut,
  TextOut,
  GetTextExtent,
  SetBrushColor,
  SetPen,
  MoveTo,
  LineTo,
  DrawBitmap,
};

const char* CanvasCallKindName(CanvasCallKind kind);

// The state a canvas draws with; saved and restored as a whole by SaveDC/RestoreDC.
struct CanvasState {
  HFONT Font = 0;
  TColorRef TextColor = RGB(0, 0, 0);
  TColorRef BkColor = RGB(255, 255, 255);
  int CharacterExtra = 0;
  TColorRef BrushColor = RGB(255, 255, 255);
  TColorRef PenColor = RGB(0, 0, 0);
  int PenWidth = 1;
  TPoint PenPosition;
  friend bool operator==(const CanvasState&, const CanvasState&) = default;
};

struct CanvasCall {
  CanvasCallKind Kind = CanvasCallKind::SaveDC;
  // SaveDC: the level returned; RestoreDC: the argument; SetTextCharacterExtra: the new spacing.
  int Value = 0;
  // RestoreDC of a level that was not saved leaves the state alone and fails.
  bool Succeeded = true;
  // Text calls.
  int X = 0, Y = 0;
  unsigned Options = 0;
  bool HasRect = false;
  TRect Rect;
  std::string Text;  // the bytes as passed
  bool HasDx = false;
  std::vector<int> Dx;  // one advance per byte, copied
  // LineTo: the line runs from From to (X, Y), that end excluded.
  TPoint From;
  // DrawBitmap: the bitmap's size and the source part (Rect is the destination).
  int BitmapWidth = 0, BitmapHeight = 0;
  TRect Source;
  // The state after the call (for SelectFont/SetTextColor/... it shows the new value).
  CanvasState State;

  bool IsText() const {
    return Kind == CanvasCallKind::ExtTextOut || Kind == CanvasCallKind::TextOut;
  }
  // The pen x of every byte of a text call, plus the end position as the last element. With
  // per-byte advances these alone move the pen; without them the font engine's advances of the
  // selected font plus the character extra do.
  std::vector<int> BytePositions() const;
};

class RecordingCanvas : public ICanvas {
 public:
  RecordingCanvas() = default;
  explicit RecordingCanvas(const CanvasState& initial) : state_(initial) {}
  RecordingCanvas(const RecordingCanvas&) = delete;
  RecordingCanvas& operator=(const RecordingCanvas&) = delete;

  int SaveDC() override;
  // A positive level restores that saved state and drops it and every later one; a negative
  // one counts back from the most recent save (-1 is the latest).
  void RestoreDC(int savedState) override;
  HFONT SelectFont(HFONT font) override;
  void SetTextColor(TColorRef color) override;
  void SetBkColor(TColorRef color) override;
  int SetTextCharacterExtra(int extra) override;
  void ExtTextOut(int x, int y, unsigned options, const TRect* rect, const char* text, int length,
                  const int* dx) override;
  void TextOut(int x, int y, const char* text, int length) override;
  TSize GetTextExtent(const char* text, int length) override;
  void SetBrushColor(TColorRef color) override;
  void SetPen(TColorRef color, int width) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void DrawBitmap(const TBitmap& bitmap, const TRect& source, const TRect& dest) override;

  // Recorded calls stay where they are until Clear(), so pointers to them stay valid while
  // drawing goes on.
  const std::deque<CanvasCall>& Calls() const { return calls_; }
  std::vector<const CanvasCall*> CallsOf(CanvasCallKind kind) const;
  int Count(CanvasCallKind kind) const;
  // ExtTextOut and TextOut calls, in order.
  std::vector<const CanvasCall*> TextCalls() const;
  // The kinds of all calls in order, e.g. for comparing a call sequence at a glance.
  std::vector<CanvasCallKind> Kinds() const;
  void Clear() { calls_.clear(); }

  const CanvasState& State() const { return state_; }
  int SaveLevel() const { return static_cast<int>(saved_.size()); }

 private:
  CanvasCall& Record(CanvasCallKind kind);

  CanvasState state_;
  std::vector<CanvasState> saved_;
  std::deque<CanvasCall> calls_;
};

}  // namespace vel
