// The editor control: owns the document and everything that edits and shows it.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/VelEditKeyCmds.h"
#include "editor/VelEditSearch.h"
#include "search/TextSearch.h"
#include "text/VelEditTypes.h"
#include "platform/Actions.h"
#include "platform/Clipboard.h"
#include "platform/Colors.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "platform/Timer.h"
#include "platform/WindowHost.h"
#include "text/VelEditTextBuffer.h"
#include "text/VelEditMiscProcs.h"
#include "text/VelEditUndo.h"
#include "highlight/RangeStates.h"
#include "view/LongLines.h"
#include "view/VelEditMiscClasses.h"

namespace vel {

class TTextDrawer;
class TVelCustomHighlighter;
class TVelHighlighterAttributes;
class TVelEditMark;
class TVelEditMarkList;
class TVelInternalImage;

constexpr int crDefault = 0, crIBeam = -4;
class TCustomVelEdit;
class TCaretMarks;
class TBlockTracker;
struct TBlockMatch;

// A failed clipboard exchange of the editor.
class EVelEditError : public Exception {
  using Exception::Exception;
};

// The private clipboard format: the selection mode byte, the text, a 0 byte.
extern const TClipboardFormat BlockClipboardFormat;
// The block of a text copied in `mode`.
std::string ClipboardBlock(TVelSelectionMode mode, std::string_view text);
// Reads a block: its mode byte and its text, which runs to the block's end (less the closing 0
// byte), not to its first 0 byte. False for a block without even a mode byte.
bool ReadClipboardBlock(std::string_view block, int& mode, std::string_view& text);

using TNotifyEvent = std::function<void(TCustomVelEdit& sender)>;
using TStatusChangeEvent = std::function<void(TCustomVelEdit& sender, TVelStatusChanges changes)>;
using TPaintEvent = std::function<void(TCustomVelEdit& sender, ICanvas& canvas)>;
using TPaintTransient =
    std::function<void(TCustomVelEdit& sender, ICanvas* canvas, TTransientType transientType)>;
using TSpecialLineColorsEvent = std::function<void(TCustomVelEdit& sender, int line,
                                                   bool& special, TColor& fg, TColor& bg)>;
enum class TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };
using enum TMouseButton;
// Where a drag is: coming in, going out, or moving over the control.
enum class TDragState : std::uint8_t { dsDragEnter, dsDragLeave, dsDragMove };
using enum TDragState;
// What became of dropped text: copied, moved (its source deletes it) or nothing.
enum class TDropEffect : std::uint8_t { deNone, deCopy, deMove };
using enum TDropEffect;

using TMouseEvent = std::function<void(TCustomVelEdit& sender, TMouseButton button,
                                       std::uint8_t shift, int x, int y)>;
using TMouseMoveEvent =
    std::function<void(TCustomVelEdit& sender, std::uint8_t shift, int x, int y)>;
using TDropFilesEvent = std::function<void(TCustomVelEdit& sender, int x, int y,
                                           const std::vector<std::string>& files)>;
// A popup menu the platform shows on a right click.
class TPopupMenu {
 public:
  virtual ~TPopupMenu() = default;
  virtual void Popup(int screenX, int screenY) = 0;
};

// A click in the gutter: the pixel, the line under it and the mark clicked (or none).
using TGutterClickEvent = std::function<void(TCustomVelEdit& sender, int x, int y, int line,
                                             TVelEditMark* mark)>;

// A bookmark's new mark, handed over with its ownership: the handler may replace it or drop
// it (none: nothing is stored).
using TPlaceMarkEvent =
    std::function<void(TCustomVelEdit& sender, std::unique_ptr<TVelEditMark>& mark)>;
// The slot of a bookmark about to be cleared: the mark it points at afterwards is the one
// removed and destroyed (none keeps every mark).
using TClearMarkEvent = std::function<void(TCustomVelEdit& sender, TVelEditMark*& mark)>;

// Scroll bar request codes of the platform's scroll messages.
enum TScrollCode : int {
  SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2,
  SB_PAGELEFT = 2, SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5,
  SB_TOP = 6, SB_LEFT = 6, SB_BOTTOM = 7, SB_RIGHT = 7, SB_ENDSCROLL = 8
};

// Bits of the control's state set.
enum TVelStateFlag : std::uint16_t {
  sfCaretChanged = 1 << 0,       // caret update pending
  sfScrollbarChanged = 1 << 1,   // scroll bar update pending
  sfLinesChanging = 1 << 2,      // the line store is inside an update
  sfIgnoreNextChar = 1 << 3,
  sfCaretVisible = 1 << 4,
  sfDblClicked = 1 << 5,
  sfGutterClicked = 1 << 6,
  sfWaitForDragging = 1 << 7,
};

class TTextOffsets;
class TTextChangeTracker;
struct TTextChange;

class TCustomVelEdit {
 public:
  TCustomVelEdit();
  virtual ~TCustomVelEdit();
  TCustomVelEdit(const TCustomVelEdit&) = delete;
  TCustomVelEdit& operator=(const TCustomVelEdit&) = delete;

  // The platform window the control draws into; none until the backend attaches one.
  void SetHost(IWindowHost* host);
  IWindowHost* Host() const { return host_; }
  bool HandleAllocated() const { return host_ && host_->HandleAllocated(); }
  int ClientWidth() const { return host_ ? host_->ClientWidth() : 0; }
  int ClientHeight() const { return host_ ? host_->ClientHeight() : 0; }
  // The platform reports that the form description has been read.
  virtual void Loaded();
  // The window's client size changed.
  void Resized();

  // Owned parts.
  TVelEditUndoList& UndoList() { return *undoList_; }
  TVelEditUndoList& RedoList() { return *redoList_; }
  TVelEditStringList& Lines() { return *lines_; }
  const TVelEditStringList& Lines() const { return *lines_; }
  void SetLines(const TStrings& value) { lines_->Assign(value); }
  TFont& Font() { return *font_; }
  void SetFont(const TFont& value);
  TVelGutter& Gutter() { return *gutter_; }
  void SetGutter(const TVelGutter& value) { gutter_->Assign(value); }
  TVelSelectedColor& SelectedColor() { return *selectedColor_; }
  TVelBookMarkOpt& BookMarkOptions() { return *bookMarkOptions_; }
  TVelEditKeyStrokes& Keystrokes() { return *keystrokes_; }
  const TVelEditKeyStrokes& Keystrokes() const { return *keystrokes_; }
  void SetKeystrokes(const TVelEditKeyStrokes* value);
  TTextDrawer& TextDrawer() { return *textDrawer_; }
  TTimer& ScrollTimer() { return *scrollTimer_; }
  TVelEditMarkList& Marks() { return *marks_; }
  const TVelEditMarkList& Marks() const { return *marks_; }

  // Published properties.
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle value);
  int ExtraLineSpacing() const { return extraLineSpacing_; }
  void SetExtraLineSpacing(int value);
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool value);
  TVelEditCaretType InsertCaret() const { return insertCaret_; }
  void SetInsertCaret(TVelEditCaretType value);
  bool InsertMode() const { return insertMode_; }
  void SetInsertMode(bool value);
  int MaxLeftChar() const { return maxLeftChar_; }
  // The last column the caret or a block may reach past the end of a line of `length` bytes:
  // MaxLeftChar, but never short of a long line's end and some room after it, where blanks
  // typed and trimmed still leave the caret after them.
  int LastColumnPast(int length) const { return std::max(maxLeftChar_, length + kRoomPastLongLine); }
  static constexpr int kRoomPastLongLine = 256;
  void SetMaxLeftChar(int value);
  TVelEditorOptions Options() const { return options_; }
  void SetOptions(TVelEditorOptions value);
  TVelEditCaretType OverwriteCaret() const { return overwriteCaret_; }
  void SetOverwriteCaret(TVelEditCaretType value);
  virtual bool GetReadOnly() const { return readOnly_; }
  virtual void SetReadOnly(bool value);
  int RightEdge() const { return rightEdge_; }
  void SetRightEdge(int value);
  TColor RightEdgeColor() const { return rightEdgeColor_; }
  void SetRightEdgeColor(TColor value);
  TColor ScrollHintColor() const { return scrollHintColor_; }
  void SetScrollHintColor(TColor value) { scrollHintColor_ = value; }
  TScrollHintFormat ScrollHintFormat() const { return scrollHintFormat_; }
  void SetScrollHintFormat(TScrollHintFormat value) { scrollHintFormat_ = value; }
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle value);
  TVelSelectionMode SelectionMode() const { return selectionMode_; }
  void SetSelectionMode(TVelSelectionMode value);
  int TabWidth() const { return tabWidth_; }
  void SetTabWidth(int value);
  // What Tab, Shift+Tab and block indentation step by: the tab width (0, the default, as
  // the options say: tabs or spaces), or another width in blanks (PL/SQL's 2 or 4).
  int IndentWidth() const { return indentWidth_ > 0 ? indentWidth_ : tabWidth_; }
  void SetIndentWidth(int value);
  bool WantTabs() const { return wantTabs_; }
  void SetWantTabs(bool value) { wantTabs_ = value; }
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  int Cursor() const { return cursor_; }
  void SetCursor(int value) { cursor_ = value; }
  // The text differs from the one at the save point (the last load or save): undo and redo
  // back to it make the text unmodified again.
  bool Modified() const { return modified_; }
  void SetEditorModified(bool value);
  // Where the undo history stands: the step of its newest change, 0 with none, or
  // kUndoPositionLost once records were dropped and none is left. Undo and redo keep the
  // steps' numbers and a new change takes a new one, so a position names one text.
  static constexpr std::int32_t kUndoPositionLost = -1;
  std::int32_t UndoPosition() const;
  // The text as it is now is the one on disk: the save point. Changes typed next are undone
  // back to it, not past it with the changes before it.
  void MarkSaved();
  // No text in the history is the one on disk (the text was replaced without a record).
  void ForgetSavePoint();
  int MaxUndo() const { return undoList_->MaxRecords(); }
  void SetMaxUndo(int value);

  // View geometry.
  int CharWidth() const { return charWidth_; }
  int LineHeight() const { return lineHeight_; }
  int GutterWidth() const { return gutterWidth_; }
  int TextOffset() const { return textOffset_; }
  int VisibleLineCount() const { return visibleLineCount_; }
  int VisibleColumnCount() const { return visibleColumnCount_; }
  int TopLine() const { return topLine_; }
  void SetTopLine(int value);
  int FirstVisibleColumn() const { return firstVisibleColumn_; }
  void SetFirstVisibleColumn(int value);
  // The last display column the view may scroll to.
  int HorizontalScrollLimit();
  void EnsureCaretVisible(bool forceToMiddle = false);
  void MeasureCharacterCell();
  void RecalcVisibleArea(bool fontChanged);
  virtual void UpdateScrollBars();
  virtual void UpdateCaret();

  // Positions and selection.
  TextPoint CaretPos() const { return caretPos_; }
  void SetCaretPos(TextPoint value) { PlaceCaret(value, true); }
  virtual void PlaceCaret(TextPoint value, bool scrollIntoView);
  void SetCaretColumn(int column) { SetCaretPos({column, caretPos_.Line}); }
  void SetCaretLine(int line) { SetCaretPos({caretPos_.Char, line}); }
  int RememberedColumn() const { return rememberedColumn_; }
  bool CaretNudged() const { return caretNudged_; }
  std::string CaretLineText() const;
  void SetCaretLineText(std::string_view text);
  TextPoint SelectionBegin() const { return selectionBegin_; }
  void SetSelectionBegin(TextPoint value);
  TextPoint SelectionEnd() const { return selectionEnd_; }
  void SetSelectionEnd(TextPoint value);
  TextPoint SelectionFirst() const;
  TextPoint SelectionLast() const;
  bool HasSelection() const;
  bool SelectionSpansLines() const;
  bool SelectionIsWholeLines() const;
  bool IsInSelection(TextPoint point) const;
  void SelectAll();
  // Caret and both selection ends in one update lock.
  void PlaceCaretAndSelection(TextPoint caret, TextPoint selBegin, TextPoint selEnd);

  // Coordinate conversions.
  DisplayPoint TextToDisplay(TextPoint point) const;
  TextPoint DisplayToText(DisplayPoint point) const;
  TextPoint PixelToTextPoint(int x, int y) const;
  TPoint TextPointToPixel(TextPoint point) const;
  int CaretPixelX() const;
  int CaretPixelY() const;
  void PlaceCaretAtPixel(int x, int y);

  // Update lock and status reports.
  void LockUpdates() {
    ++updateLockCount_;
    lines_->HoldChanges();  // a command's changes reach the store's observer as one
  }
  void UnlockUpdates();
  int UpdateLockCount() const { return updateLockCount_; }
  void StatusChanged(TVelStatusChanges changes);
  TVelStatusChanges PendingStatusChanges() const { return pendingStatusChanges_; }
  std::uint16_t StateFlags() const { return stateFlags_; }

  // Invalidation; collected into one rectangle while the line store is changing.
  void InvalidateTextLines(int first, int last);
  void InvalidateGutterLines(int first, int last);
  void InvalidateGutter() { InvalidateGutterLines(-1, -1); }
  void InvalidateLine(int line);
  void Invalidate();
  TRect PendingInvalidRect() const { return pendingInvalidRect_; }

  // Gutter: a new width moves the text area; a click (press and release over the gutter)
  // reports the line and the mark under it.
  void ApplyGutterWidth(int width);
  virtual void GutterClicked(int x, int y);

  // Transient painting notifications (with nesting control, or without).
  void DoOnPaintTransientEx(TTransientType transientType, bool lock, ICanvas* canvas = nullptr);
  void DoOnPaintTransient(TTransientType transientType, ICanvas* canvas = nullptr) {
    DoOnPaintTransientEx(transientType, false, canvas);
  }

  // The attached highlighter (not owned) and the range states kept for it.
  TVelCustomHighlighter* Highlighter() const { return highlighter_; }
  void SetHighlighter(TVelCustomHighlighter* value);
  // Rescans from line index i until a stored state agrees; returns the last line whose state
  // may have changed. The highlighter must hold line i's state.
  int RescanFrom(int index);
  void RescanAll();
  // Works out the stored states up to line index (0-based) where a load left them open.
  void EnsureRangesThrough(int index);
  // The highlighter's state at the start of line index (0-based), from the checkpoint before
  // it; the highlighter is left holding it. 0 without a highlighter.
  TRangeState LineStartState(int index);
  // A caller that scanned line index - 1 from LineStartState to its end hands on the state,
  // so that the next line's start needs no second scan (painting line after line).
  void LineStartStateFound(int index, TRangeState state) {
    if (index < rangesValid_) RememberState(index, state);
  }
  // The stored checkpoints (tests).
  const TRangeStates& RangeStates() const { return rangeStates_; }
  // Scans line index from the state the highlighter holds to its end; a very long line from
  // its marks.
  void ScanLine(int index);
  // Whether lines past the stored states are left to work out (after a load).
  bool RangesPending() const;
  // Works out stored states past the valid prefix for about `budget`, a few thousand lines at
  // a time; true when none is left. Run between events, it makes the end of a large script
  // ready before it is asked for.
  bool ScanAhead(std::chrono::microseconds budget);
  // The marks along very long lines (cells and scanner states), kept as lines change.
  TLongLines& LongLines() const { return longLines_; }

  // Painting: the whole control for a clip rectangle (the backend's paint entry point).
  void Paint(ICanvas& canvas, const TRect& clip);
  // The background of the text area: the highlighter's whitespace background, or Color.
  TColor EditorBackground() const;

  // Scroll messages and the mouse wheel (the backend's entry points).
  void WMHScroll(int code, int position);
  void WMVScroll(int code, int position);
  // delta in wheel units (120 a notch); ctrl for Ctrl held; linesPerNotch from the system.
  void WMMouseWheel(int delta, bool ctrl, int linesPerNotch);
  void ShowScrollHint();

  // -- commands: public members of command execution --
  // A command on its way through the processor: the owner may change the command and the
  // character, or set the command to ecNone to cancel it.
  using TProcessCommandEvent = std::function<void(TCustomVelEdit& sender,
                                                  TVelEditorCommand& command, char& ch,
                                                  void* data)>;
  using TContextHelpEvent = std::function<void(TCustomVelEdit& sender, const std::string& word)>;
  // The single entry point of every command (keys, input method, the owner's code).
  virtual void ProcessCommand(TVelEditorCommand command, char ch, void* data);
  // Executes one command below ecUserFirst under one update lock.
  virtual void RunCommand(TVelEditorCommand command, char ch, void* data);
  virtual void NotifyProcessCommand(TVelEditorCommand& command, char& ch, void* data);
  virtual void NotifyCommandProcessed(TVelEditorCommand command, char ch, void* data);
  // Movement primitives.
  void MoveCaretWithSelection(TextPoint from, TextPoint to, bool select);
  void StepCaretColumns(int count, bool select);
  void StepCaretLines(int count, bool select);
  // Word positions around the caret, and the word under it.
  virtual TextPoint NextWordStart();
  virtual TextPoint PreviousWordStart();
  virtual TextPoint WordStartAtCaret();
  virtual TextPoint WordEndAtCaret();
  std::string WordAtCaret();
  // The token covering a point of the text as the highlighter scans its line: its text,
  // kind, start column and attribute. False without a highlighter or outside the line.
  bool TokenAt(TextPoint point, std::string& token, int& kind, int& start,
               TVelHighlighterAttributes*& attribute);
  // Whether an identifier token (not a keyword, string or comment) of `length` bytes starts at
  // the point.
  bool IsIdentifierAt(TextPoint point, int length);
  // Bracket matching; (0, 0) when the point has no partner. Brackets in strings and comments
  // do not count; each line is scanned at most once per search.
  virtual TextPoint MatchingBracketAt(TextPoint point);
  // The same within maxLines lines of the point; `unmatched` (if given) tells a bracket that
  // has no partner in the whole text from one whose partner is beyond the lines searched.
  TextPoint MatchingBracketWithin(TextPoint point, int maxLines, bool* unmatched);
  virtual TextPoint MatchingBracketOfCaret();
  // Goes to the matching bracket, or to the other end of the PL/SQL block whose keyword the
  // caret is on.
  virtual void GoToMatchingBracket();
  // The block keyword at or just before the point and its partner, looked for at most
  // `maxLines` lines away (editor/BlockMatching.cpp).
  TBlockMatch BlockMatchAt(TextPoint point, int maxLines);

  // -- search: finding, replacing and going to a line (the find bar's commands) --
  TVelEditSearch& Search() { return *search_; }

  // -- the current line, the bracket at the caret and the word under it, marked --
  TCaretMarks& CaretMarks() { return *caretMarks_; }
  const TCaretMarks& CaretMarks() const { return *caretMarks_; }
  // Goes up with every change of the lines: what was worked out from them (a count of
  // matches) is stale once it differs.
  std::uint64_t TextVersion() const { return textVersion_; }
  const TVelEditSearch& Search() const { return *search_; }
  // Selects the first match at or after `from` (forward) or the last one before it, going on
  // from the other end of the text; Search().Outcome tells how it went. Without a match the
  // caret and the selection stay.
  TSearchOutcome FindFrom(TextPoint from, bool forward);
  // From the selection's end (forward) or start, else from the caret.
  TSearchOutcome FindNext(bool forward);
  // Replaces the selected match and selects the next one; a selection that is no match is
  // only followed by the next match.
  TSearchOutcome ReplaceNext();
  // Every match, in the search's range or the whole text: one undo step.
  std::size_t ReplaceAll();
  // The caret to a line and a column counted in cells (tabs expanded), both clamped; the line
  // near the middle of the view, the selection collapsed.
  void GoToLine(DisplayPoint target);

  // -- zoom: the text's size for the window's life --
  // Steps the text font's height by `steps` pixels, between kMinZoom and kMaxZoom; 0 goes back
  // to the height the editor had before its first zoom. The gutter's font follows in
  // proportion, and the caret's line stays where it is on the screen.
  void Zoom(int steps);
  int FontPixels() const;
  // Ctrl with the wheel: a step per notch (120 units); finer wheels add up to one.
  void ZoomByWheel(int delta);
  static constexpr int kMinZoom = 6;
  static constexpr int kMaxZoom = 72;

  // -- offsets as other programs count them (accessibility) --
  // Made on first use; kept up to date from the line store's changes.
  TTextOffsets& TextOffsets();
  // Changes of the text told to the front end (assistive technology) at the end of each
  // update of the lines, once tracking is on; and every status change, beside the owner's
  // OnStatusChange.
  void TrackTextChanges(bool on);
  std::function<void(const std::vector<TTextChange>& changes)> OnTextChanges;
  std::function<void(TVelStatusChanges changes)> OnStatusReport;

  // -- line comments --
  // Puts "-- " at the common indent of the caret's line or of every line the selection
  // touches; when each of those lines that is not blank already starts with "--", takes it
  // away instead. One undo step; blank lines stay as they are.
  void ToggleComment();

  // -- the case of words (editor/WordCase.cpp) --
  enum class TWordCase : std::uint8_t { wcUpperKeywords, wcLowerKeywords, wcLowerIdentifiers };
  // Puts the keywords (or the identifiers) wholly inside the selection, or of the whole text
  // without one, in the case asked for: only ASCII letters of tokens the highlighter calls
  // keywords or identifiers, never strings, q-quotes, comments or quoted identifiers. One undo
  // step; the caret and the selection stay.
  void ChangeWordCase(TWordCase wordCase);

  TProcessCommandEvent OnProcessCommand;
  TProcessCommandEvent OnProcessUserCommand;
  TProcessCommandEvent OnCommandProcessed;
  TContextHelpEvent OnContextHelp;
  // -- keyboard: public members of keyboard input --
  // A key went down (virtual-key code, modifiers): the owner's handlers see it, then a bound
  // key runs its command and becomes 0 so the platform treats it as handled.
  void KeyDown(std::uint16_t& key, TShiftState shift);
  // A character message: typed characters that no key binding consumed become ecChar.
  void KeyPress(char& key);
  // A typed character of several bytes in the code page: entered as one composed string.
  void KeyPressString(std::string_view bytes);
  // Looks a key up in Keystrokes, keeping the first key of a two-key sequence.
  TVelKeyCommand CommandForKey(std::uint16_t key, TShiftState shift);
  std::uint16_t PreviousKey() const { return keySequence_.PreviousKey(); }
  TShiftState PreviousShift() const { return keySequence_.PreviousShift(); }
  bool IgnoreNextChar() const { return HasState(sfIgnoreNextChar); }
  // Tab and Shift+Tab move the focus instead of reaching the editor.
  bool TabMovesFocus(TShiftState shift) const { return !WantTabs() && !(shift & ssCtrl); }
  TVelEditKbdHandler& KbdHandler() { return *kbdHandler_; }
  TKeyEvent OnKeyDown() const;
  void SetOnKeyDown(TKeyEvent handler);
  TKeyPressEvent OnKeyPress() const;
  void SetOnKeyPress(TKeyPressEvent handler);
  // -- caret: public members of the caret, focus and input method --
  // The backend's entry points: the focus gained and lost; the mouse at client point (x, y)
  // asking for its cursor; a composed string (bytes in the code page) ready from the input
  // method; the input method opened or closed.
  void WMSetFocus();
  void WMKillFocus();
  void WMSetCursor(int x, int y);
  void WMImeComposition(std::string_view result);
  void WMImeNotifyOpenStatus();
  // Where the caret rectangle starts relative to the top-left corner of the caret's cell.
  TPoint CaretOffset() const { return caretOffset_; }
  // Character messages still to drop: they repeat a composed string already inserted.
  int PendingCompositionChars() const { return pendingCompositionChars_; }
  void SetPendingCompositionChars(int value) { pendingCompositionChars_ = value; }

  // -- typing: public members of typing, deleting and line breaks --
  // Leading blank bytes (1..32) of text, a tab counting TabWidth when tabsAsWidth; 0 without
  // eoAutoIndent.
  int LeadingBlankCount(std::string_view text, bool tabsAsWidth) const;
  // Blanks that indent by width columns: tabs and spaces when allowTabs and tabs are kept.
  std::string IndentText(int width, bool allowTabs) const;

  // -- undo: public members of undo and redo --
  // One step back or forward: an undo block, and with eoGroupUndo the run of records of the
  // same reason that follows it. Nothing while read-only.
  void PerformUndo();
  void PerformRedo();
  bool UndoAvailable() const;
  bool RedoAvailable() const;
  // Records made between these calls form one step.
  void OpenUndoBlock() { undoList_->OpenBlock(); }
  void CloseUndoBlock() { undoList_->CloseBlock(); }
  void SuspendUndo();
  void ResumeUndo();
  void ClearUndoHistories();
  bool RedoInProgress() const { return redoInProgress_; }
  // -- replace: public members of selection replacement --
  // The bytes the selection covers; lines and column rows are joined by CR LF.
  std::string SelectedText() const;
  // The selected bytes; column rows short of the block are padded with spaces only when
  // asked (the clipboard's block is rectangular; the history keeps exactly what went).
  // In column mode `rowColumns` receives the column each row begins at.
  std::string SelectedBytes(bool padColumns, std::vector<int>* rowColumns = nullptr) const;
  // The breaks of the lines the selected text joins (BreakLetter each); none in column mode.
  std::string SelectedBreaks() const;
  // Stores line `index` (0-based), without trailing spaces under eoTrimTrailingSpaces.
  void SetLineTrimmed(int index, std::string_view text);
  // Stores head + middle + tail as line `index` after an edit: middle is what the edit put
  // in (nothing for a deletion), head and tail what stayed of the old text, and
  // headEndedLine whether the head was all of the old line.
  void StoreEditedLine(int index, std::string_view head, std::string_view middle,
                       std::string_view tail, bool headEndedLine);
  // Deletes the selection as SelectionMode says, then inserts `text` (every byte of it) as
  // pasteMode says. Only column rows are recorded, and only when recordPieces. The text's
  // new lines end with `breaks` (BreakLetter each) when it names one for each; otherwise
  // they take the break of the line they go into.
  void ReplaceSelectionPrimitive(TVelSelectionMode pasteMode, std::string_view text,
                                 bool recordPieces, std::string_view breaks = {});
  // The same for a text that is no view of this editor's lines, which saves copying it.
  void ReplaceSelectionWith(TVelSelectionMode pasteMode, std::string_view insert,
                            bool recordPieces, std::string_view breaks = {});
  // The primitive in SelectionMode, recording column rows; nothing while read-only.
  void ReplaceSelectionRaw(std::string_view text);
  // The replacement as one undo block: the deleted selection and the inserted text.
  void ReplaceSelection(std::string_view text);
  // The whole text replaced by `bytes` as a load reads them, each line with its break, as one
  // undo step; the caret goes to `caret` as far as the new text reaches (by default it stays
  // on its line and column), and the undo puts it back where it was, nothing selected.
  // Nothing while read-only.
  void ReplaceAllText(std::string_view bytes, TextPoint caret);
  void ReplaceAllText(std::string_view bytes) { ReplaceAllText(bytes, caretPos_); }
  // Replaces the column rectangle blockStart..blockEnd by `text`, leaving column mode on.
  void InsertColumnBlock(TextPoint blockStart, TextPoint blockEnd, std::string_view text,
                         bool recordPieces);
  // Records the deletion of the selection (remembering the caret's side) and deletes it.
  void DeleteSelectionRecorded();
  // -- clipboard: public members of clipboard exchange --
  // Replaces the clipboard's content by text, as plain text and as a block that keeps the
  // selection mode; the empty text leaves the clipboard alone.
  void PutTextOnClipboard(std::string_view text);
  void ClipboardCopy();
  void ClipboardCut();
  // The private block first, plain text second; one undo step.
  void ClipboardPaste();
  bool PasteAvailable() const;
  // Clipboard messages other programs send to the window; each answers 1.
  int WMCopy();
  int WMCut();
  int WMPaste();
  // The standard edit actions: true when the editor carried out or updated the action.
  virtual bool ExecuteAction(TBasicAction& action);
  virtual bool UpdateAction(TBasicAction& action);
  // A middle click at client point (x, y): the primary selection's text goes in there as one
  // undo step; the editor's own selection is not replaced.
  void PastePrimarySelection(int x, int y);
  // -- mouse: public members of mouse input and drag-and-drop --
  // The backend's entry points for a button pressed, the mouse moved, a button released (x, y
  // in client pixels; shift with the buttons held and ssDouble for a double click's second
  // press), a double click, and the capture lost.
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  void MouseMove(TShiftState shift, int x, int y);
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  void DblClick();
  // The third press of a triple click: selects the line under the pixel, its break included;
  // moving with the button held extends the selection by whole lines until it is released.
  void TripleClick(int x, int y);
  void WMCaptureChanged();
  // One auto-scroll step while the mouse is held outside the text area (the timer's tick).
  void DragScrollStep();
  int DragScrollDeltaX() const { return scrollDeltaX_; }
  int DragScrollDeltaY() const { return scrollDeltaY_; }
  // Selects the word at p: letters and digits (the highlighter's identifier characters).
  void SelectWordAt(TextPoint p);
  // Text dragged over the editor: whether it is taken; the caret shows the drop point, and
  // goes back to where it was when the drag leaves.
  bool DragOver(TDragState state, int x, int y);
  // Text dropped at (x, y): this editor's own selection (fromSelf) or text from elsewhere,
  // which goes in as textMode says (a block's selection mode; -1 for this editor's mode).
  // Within the editor a drop moves the text (Ctrl copies); text from elsewhere is copied
  // (Shift moves: its source then deletes it). One undo step.
  TDropEffect DragDrop(bool fromSelf, std::string_view text, TShiftState shift, int x, int y,
                       int textMode = -1);
  // This editor's drag ended; text moved to another editor leaves here as one undo step.
  void EndDrag(TDropEffect effect, bool droppedHere);
  // Files dropped from a file manager: reported when eoDropFiles is set.
  void DropFiles(int x, int y, const std::vector<std::string>& files);
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* menu) { popupMenu_ = menu; }
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnDblClick;
  TDropFilesEvent OnDropFiles;
  // Marks follow removed and inserted lines: lines line+1 .. line+count went away, or count
  // lines were inserted at line (1-based).
  void NotifyLinesDeleted(int line, int count);
  void NotifyLinesInserted(int line, int count);

  // Shift the selected lines right or left by one indentation unit; one undo step each.
  void BlockIndent();
  void BlockUnindent();

  // Bookmarks 0 to 9: marks the user sets, toggles and jumps to. Numbers out of range and
  // lines outside the text are ignored.
  static constexpr int kBookmarkCount = 10;
  void SetBookmark(int number, int column, int line);
  void ClearBookmark(int number);
  void GoToBookmark(int number);
  // The mark of a bookmark, or none when it is not set.
  TVelEditMark* Bookmark(int number) const;
  TPlaceMarkEvent OnPlaceBookmark;
  TClearMarkEvent OnClearBookmark;

  // Events.
  TNotifyEvent OnChange;
  TStatusChangeEvent OnStatusChange;
  TPaintEvent OnPaint;
  TPaintTransient OnPaintTransient;
  TSpecialLineColorsEvent OnSpecialLineColors;
  TGutterClickEvent OnGutterClick;

 protected:
  virtual void DoOnStatusChange(TVelStatusChanges changes);
  virtual void DoOnPaint(ICanvas& canvas);
  virtual void DoOnSpecialLineColors(int line, bool& special, TColor& fg, TColor& bg);
  // The gutter for rectangle r (right edge at most GutterWidth) and lines first..last.
  virtual void PaintGutter(ICanvas& canvas, const TRect& r, int firstLine, int lastLine);
  virtual void DoOnGutterClick(int x, int y, int line, TVelEditMark* mark);
  // The text lines first..last, display columns firstColumn..lastColumn, in rectangle r.
  virtual void PaintTextLines(ICanvas& canvas, TRect r, int firstLine, int lastLine,
                              int firstColumn, int lastColumn);
  // Caret visibility around painting.
  void HideCaretIfShown();
  void ShowCaretIfAllowed();
  // Painting of the text area and the gutter comes with the view; the hook lets a backend
  // repaint at once when an option asks for it.
  virtual void PaintNow();

  // Line store events.
  void ListUpdateBegin();
  void ListUpdateEnd();
  void ListCleared();
  void ListLineAdded(int index, std::string_view text);
  void ListLinesLoaded(int index, int count);
  void ListLineDeleted(int index);
  void ListLineInserted(int index, std::string_view text);
  void ListLineReplaced(int index, std::string_view text);

 private:
  // -- commands: private members of command execution --
  // Targets of the commands executed by the editing, undo, clipboard and bookmark parts.
  // RunCommand has already applied the read-only and EnableKeys tests.
  virtual void ExecuteEditCommand(TVelEditorCommand command, char ch, void* data);
  virtual void ExecuteUndoCommand(TVelEditorCommand command);
  virtual void ExecuteClipboardCommand(TVelEditorCommand command);
  virtual void ExecuteBookmarkCommand(TVelEditorCommand command, void* data);
  void RunMovementCommand(TVelEditorCommand command, bool select, void* data);
  int HomeColumn() const;
  void ScrollCommand(TVelEditorCommand command);
  void RepaintNow();
  // -- keyboard: private members of keyboard input --
  friend class TVelEditKbdHandler;
  // The platform-level key slots; they always hold the keyboard handler's dispatchers.
  TKeyEvent keyDownSlot_;
  TKeyPressEvent keyPressSlot_;
  TVelKeySequence keySequence_;
  TVelEditKbdHandlerPtr kbdHandler_ = MakeKbdHandler(*this);  // after the slots it fills
  // -- caret: private members of the caret, focus and input method --
  TPoint caretOffset_{-1, 0};
  int pendingCompositionChars_ = 0;
  // -- typing: private members of typing, deleting and line breaks --
  void TypeCharacter(char ch);
  // -- tabs: private members of tabs and block indentation --
  void InsertTab();
  void RemoveTab();
  // The text BlockIndent puts in front of each line.
  std::string BlockIndentUnit() const;
  // The blanks Tab puts in at the caret.
  std::string TabBlanks() const;
  // Cells from the caret to the next word of the nearest long enough line above; 0: none.
  int SmartTabCells(int caretCells) const;
  void ReplaceSelectionTyped(std::string_view text);
  void TypeString(std::string_view text);
  void ScrollRightAfterTyping();
  void DeleteLastCharacter();
  void DeleteCharacter();
  void DeleteForward(TVelEditorCommand command);
  void DeleteBackward(TVelEditorCommand command);
  void DeleteCaretLine();
  void ClearAllText();
  void BreakLine(bool moveCaret);
  void ChangeCase(TVelEditorCommand command);
  void ToggleCase();
  // -- undo: private members of undo and redo --
  void PerformStep(TVelEditUndoList& from, TVelEditUndoList& to,
                   void (TCustomVelEdit::*oneRecord)());
  // Takes back or replays the newest record of the undo or redo history.
  void UndoOneRecord();
  // Puts back the lines a urReplaceLines record holds, recording the ones it replaces in `to`.
  void SwapReplacedLines(const TVelEditUndoItem& record, TVelEditUndoList& to);
  void RunSearchCommand(TVelEditorCommand command, void* data);
  // Selects `match` as a normal selection with the caret at its end, scrolled into view (near
  // the middle when its line was off screen).
  void SelectMatch(const TTextMatch& match);
  void BringLineIntoView(int line);
  void RedoOneRecord();
  // Gives the line of a urBreakStyle record the break it holds, recording the one it had in
  // `to`.
  void SwapBreakStyle(const TVelEditUndoItem& record, TVelEditUndoList& to);
  // Puts the rows of a deleted column block back, each at its own byte column.
  void PutBackRows(int firstLine, std::string_view rows, const std::vector<int>& columns);
  // -- replace: private members of selection replacement --
  // Stores head + middle + tail as line `index`, in place where they allow.
  void StoreLineParts(int index, std::string_view head, std::string_view middle,
                      std::string_view tail);
  // Deletes the covered text of first..last in SelectionMode; returns where the caret goes.
  TextPoint DeleteSelectedText(TextPoint first, TextPoint last);
  // Inserts text at the caret as `mode` says and places the caret after it.
  void AddLineRecorded(const std::string& text, bool record);
  // The column moved out of the middle of a character, as edits take whole characters;
  // the history's replays work on exactly the bytes they recorded.
  int CharacterColumn(std::string_view line, int column) const {
    return exactColumns_ ? column : ColumnOnCharacter(line, column);
  }
  bool exactColumns_ = false;
  // Records a change whose text is the selection, with its lines' breaks.
  void RecordSelected(TVelEditUndoList& list, TUndoReason reason, TextPoint start, TextPoint end,
                      TVelSelectionMode mode, TextPoint overwrittenEnd = {0, 0});
  // The letter of the break that ends `line` (1-based).
  char BreakLetterOf(int line) const { return BreakLetter(lines_->LineBreak(line - 1)); }
  // Gives a text of no lines its first, empty line; recorded, an undo takes it away again.
  void AddFirstLine(bool record);
  void RecordPaddingBefore(TextPoint start, TVelSelectionMode insertMode);
  // -- clipboard: private members of clipboard exchange --
  // Deletes the selection and inserts text as pasteMode says (nothing for an unknown mode),
  // recording both so that an undo takes back exactly what went in.
  // `breaks` gives the new lines' breaks (BreakLetter each), as InsertTextAtCaret takes them.
  void PasteRecorded(int pasteMode, std::string_view text, bool fromBlock,
                     TUndoReason reason = urPasteInsert, std::string_view breaks = {});
  // -- mouse: private members of mouse input and drag-and-drop --
  TPopupMenu* popupMenu_ = nullptr;  // not owned
  TPoint mouseDown_;                 // where a press inside the selection began
  TextPoint caretBeforeDrag_{1, 1};  // where the caret was when a drag came in
  int scrollDeltaX_ = 0;
  int scrollDeltaY_ = 0;
  int lineDragAnchor_ = 0;  // the triple-clicked line while a drag extends by lines; else 0
  // Selects whole lines from lineDragAnchor_ to `line`, breaks included; the caret at the end
  // that moves.
  void SelectLinesTo(int line);
  int zoomWheel_ = 0;       // wheel units of Ctrl+wheel not yet a zoom step
  // Records the selection's deletion (its text given) so that an undo gives it back selected
  // with the caret where it was, then deletes it.
  void DeleteSelectionKeepingEnd();
  // Offers the selection as the primary selection, or withdraws it when there is none.
  void OfferPrimarySelection();
  bool primarySelectionStale_ = false;
  void ClampSelectionToText();
  void InsertTextAtCaret(TVelSelectionMode mode, std::string_view text, bool recordPieces,
                         std::string_view breaks = {});
  void FontChanged();
  void GutterChanged();
  void HistoryRecordAdded(TVelEditUndoList& sender);
  void HighlighterChanged(void* sender);
  void HighlighterDestroyed();
  // Brings the stored states up to date after lines were added, deleted or inserted at index.
  void RescanAfterLineChange(int index);
  // The state at the start of `line`, at most rangesValid_, from the checkpoint before it or
  // the cached state; the highlighter is left holding it.
  TRangeState StateAt(int line);
  // Keeps `state` as line's start state, in place of the least recently used one.
  void RememberState(int line, TRangeState state);
  // Forgets the cached states of lines after `line`.
  void ForgetStatesAfter(int line);
  void ListLineChanging(int index);
  // Whether line `index` as stored ends inside a literal the highlighter carries on to the
  // next line; false without a highlighter.
  bool LineEndsInLiteral(int index);
  void ShiftValidRanges(int index, int added, int removed);
  // The columns from..to (inclusive) of line `line` holding `open` or `partner` outside strings
  // and comments, in order. `carried`: the highlighter already holds the line's start state;
  // afterwards it holds the next line's.
  void BracketCandidates(int line, int from, int to, char open, char partner, bool carried,
                         std::vector<int>& found);
  // Gives the highlighter line `line` (1-based) to scan from a token start at or before `byte`.
  void StartScanNear(int line, std::string_view text, int byte);
  std::vector<int> bracketCandidates_;  // reused by every line of a search
  void GrowMaxLeftCharFor(std::string_view text);
  void InvalidateRect(const TRect& rect);
  // Moves the rectangle collected during a line store change along with a window scroll.
  void MovePendingInvalidRect(int dy);
  // Whether a partly visible cell follows the last whole column.
  bool PartCellVisible() const;
  void RecreateWindow();
  void RecreateCaret();
  void SetState(std::uint16_t flag, bool on) {
    stateFlags_ = on ? std::uint16_t(stateFlags_ | flag) : std::uint16_t(stateFlags_ & ~flag);
  }
  bool HasState(std::uint16_t flag) const { return (stateFlags_ & flag) != 0; }
  int LineCount() const { return lines_->Count(); }
  void RefreshRememberedColumn();

  IWindowHost* host_ = nullptr;  // the backend's window; not owned
  TVelCustomHighlighter* highlighter_ = nullptr;  // not owned; tells us when it goes
  int rangesValid_ = 0;        // lines whose range states are up to date
  TRangeStates rangeStates_;
  // The last states worked out between checkpoints, so that painting line after line, or
  // typing on one line, scans each line once; the least recently used goes. line -1: none.
  struct TStateCache {
    int line = -1;
    TRangeState state = 0;
    unsigned used = 0;
  };
  std::array<TStateCache, 4> stateCaches_;
  unsigned stateUses_ = 0;
  // The kept start state of `line`, or nullptr.
  const TStateCache* KeptState(int line) const;
  // The line a replacement is changing and the state after its old text: when the new text
  // ends in the same state, nothing after it changes. -1: none.
  int replacedLine_ = -1;
  TRangeState replacedLineEnd_ = 0;
  // Marks along the very long lines in use; -1 or the line an in-place edit just changed.
  mutable TLongLines longLines_;
  int lineEditedInPlace_ = -1;
  int trackedLineCount_ = 0;   // the line count the line events were last seen with

  // Owned parts, in creation order.
  std::unique_ptr<TVelEditStringList> lines_;
  std::unique_ptr<TFont> internalFont_;
  std::unique_ptr<TVelEditUndoList> undoList_;
  std::unique_ptr<TVelEditUndoList> redoList_;
  std::unique_ptr<TVelSelectedColor> selectedColor_;
  std::unique_ptr<TVelBookMarkOpt> bookMarkOptions_;
  std::unique_ptr<TVelGutter> gutter_;
  std::unique_ptr<TTextDrawer> textDrawer_;
  std::unique_ptr<TFont> font_;
  std::unique_ptr<TVelEditKeyStrokes> keystrokes_;
  std::unique_ptr<TTimer> scrollTimer_;
  std::unique_ptr<TVelEditMarkList> marks_;
  std::unique_ptr<TVelEditSearch> search_;
  std::unique_ptr<TCaretMarks> caretMarks_;
  std::unique_ptr<TBlockTracker> blocks_;  // the PL/SQL blocks, worked out on demand
  std::unique_ptr<TTextOffsets> textOffsets_;  // none until asked for
  std::unique_ptr<TTextChangeTracker> changeTracker_;  // none while not tracking
  // Tells the changes gathered so far, once neither the lines nor the control are locked.
  void TellTextChanges();
  // The text and gutter font heights before the first zoom (0: never zoomed).
  int unzoomedHeight_ = 0;
  int unzoomedGutterHeight_ = 0;
  std::uint64_t textVersion_ = 0;
  std::array<TVelEditMark*, kBookmarkCount> bookmarks_{};
  // Marks that clearing the text took out of the list: bookmark slots may still refer to them.
  std::vector<std::unique_ptr<TVelEditMark>> detachedMarks_;
  std::unique_ptr<TVelInternalImage> internalImage_;  // made by the first paint that needs it

  // Positions.
  TextPoint caretPos_{1, 1};
  TextPoint selectionBegin_{1, 1};
  TextPoint selectionEnd_{1, 1};
  int rememberedColumn_ = 1;
  bool caretNudged_ = false;
  TVelSelectionMode selectionMode_ = smNormal;

  // View.
  int topLine_ = 1;
  int firstVisibleColumn_ = 1;
  int visibleLineCount_ = 0;
  int visibleColumnCount_ = 0;
  int charWidth_ = 0;
  int lineHeight_ = 0;
  int gutterWidth_ = 30;
  int textOffset_ = 32;
  int width_ = 200;
  int height_ = 150;

  // Properties.
  TBorderStyle borderStyle_ = bsSingle;
  int extraLineSpacing_ = 0;
  bool hideSelection_ = false;
  TVelEditCaretType insertCaret_ = ctVerticalLine;
  TVelEditCaretType overwriteCaret_ = ctBlock;
  bool insertMode_ = true;
  int maxLeftChar_ = 1024;
  TVelEditorOptions options_ = DefaultOptions;
  bool readOnly_ = false;
  int rightEdge_ = 80;
  TColor rightEdgeColor_ = clSilver;
  TColor scrollHintColor_ = clInfoBk;
  TScrollHintFormat scrollHintFormat_ = shfTopLineOnly;
  TScrollStyle scrollBars_ = ssBoth;
  int tabWidth_ = 8;
  int indentWidth_ = 0;  // 0: the tab width
  // Indentation in blanks of IndentWidth, not by the tab width's rules.
  bool IndentsByWidth() const { return indentWidth_ > 0 && indentWidth_ != tabWidth_; }
  bool wantTabs_ = false;
  TColor color_ = clWindow;
  int cursor_ = 0;
  bool parentFont_ = false;
  bool parentColor_ = false;
  bool tabStop_ = true;

  // Bookkeeping.
  int updateLockCount_ = 0;
  TVelStatusChanges pendingStatusChanges_;
  std::uint16_t stateFlags_ = 0;
  TRect pendingInvalidRect_;
  bool showSpecialChars_ = false;
  bool modified_ = false;
  std::int32_t savePoint_ = 0;  // the UndoPosition of the text on disk
  static constexpr std::int32_t kNoSavePoint = -2;
  bool redoInProgress_ = false;
  int paintTransientLock_ = 0;
  int wheelRemainder_ = 0;
  bool destroying_ = false;
  bool altSetsColumnModeRemoved_ = false;
  bool pasting_ = false;
};

// The control as a form describes it: every property published.
class TVelEdit : public TCustomVelEdit {};

}  // namespace vel
