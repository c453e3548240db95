// Construction, properties, the update lock, cell metrics and invalidation of the editor control.
#include "view/VelEdit.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "editor/VelEditMarks.h"
#include "structure/BlockTracker.h"
#include "view/CaretMarks.h"
#include "view/TextChanges.h"
#include "view/TextOffsets.h"
#include "text/VelEditMiscProcs.h"
#include "view/VelInternalImage.h"
#include "highlight/VelEditHighlighter.h"
#include "view/VelTextDrawer.h"

namespace vel {

// Builds the owned parts and wires their events to the editor's handlers. The font and the drawer
// must exist before the first FontChanged(), which measures the character cell through them.
TCustomVelEdit::TCustomVelEdit() {
  // The order matters: each step may rely on the ones before it.
  lines_ = std::make_unique<TVelEditStringList>();
  lines_->OnUpdateBegin = [this](TVelEditStringList&) { ListUpdateBegin(); };
  lines_->OnLinesChanging = [this](int index, int count, bool removing) {
    // The tracker is told before the store changes, because it reads the old text of the lines
    // from the store itself.
    if (changeTracker_) changeTracker_->LinesChanging(index, count, removing);
    if (count == 1 && !removing) ListLineChanging(index);
  };
  lines_->OnUpdateEnd = [this](TVelEditStringList&) { ListUpdateEnd(); };
  lines_->OnLineAdded = [this](int index, std::string_view text) { ListLineAdded(index, text); };
  lines_->OnLinesLoaded = [this](int index, int count) { ListLinesLoaded(index, count); };
  lines_->OnListCleared = [this](TVelEditStringList&) { ListCleared(); };
  lines_->OnLineDeleted = [this](int index) { ListLineDeleted(index); };
  lines_->OnLineInserted = [this](int index, std::string_view text) {
    ListLineInserted(index, text);
  };
  lines_->OnLineEdited = [this](int index, std::size_t offset, std::size_t removed,
                                std::size_t inserted) {
    longLines_.LineEdited(index, offset, removed, inserted);
    lineEditedInPlace_ = index;
  };
  lines_->OnLineReplaced = [this](int index, std::string_view text) {
    ListLineReplaced(index, text);
  };

  internalFont_ = std::make_unique<TFont>();

  undoList_ = std::make_unique<TVelEditUndoList>();
  // Both histories report to one handler, which tells them apart by the sender's address.
  undoList_->OnRecordAdded = [this](TVelEditUndoList& sender) { HistoryRecordAdded(sender); };
  redoList_ = std::make_unique<TVelEditUndoList>();
  redoList_->OnRecordAdded = [this](TVelEditUndoList& sender) { HistoryRecordAdded(sender); };

  selectedColor_ = std::make_unique<TVelSelectedColor>();
  selectedColor_->OnChange = [this] { Invalidate(); };
  bookMarkOptions_ = std::make_unique<TVelBookMarkOpt>();
  bookMarkOptions_->OnChange = [this] { GutterChanged(); };  // glyphs may need room

  rightEdge_ = 80;

  gutter_ = std::make_unique<TVelGutter>();
  gutter_->OnChange = [this] { GutterChanged(); };
  gutterWidth_ = gutter_->Width();
  // The text starts two pixels right of the gutter; SetFirstVisibleColumn() uses the same formula
  // and shifts it left as the view scrolls.
  textOffset_ = gutterWidth_ + 2;

  height_ = 150;
  width_ = 200;
  cursor_ = crIBeam;
  color_ = clWindow;

  internalFont_->SetName("Courier New");
  internalFont_->SetSize(10);
  internalFont_->SetCharset(DEFAULT_CHARSET);
  showSpecialChars_ = false;

  textDrawer_ = std::make_unique<TTextDrawer>(fsBold, internalFont_.get());

  font_ = std::make_unique<TFont>();
  font_->Assign(*internalFont_);
  // Attached only after Assign(), so the copy above cannot reach FontChanged(); the explicit call
  // below does the first measuring.
  font_->OnChange = [this] { FontChanged(); };
  FontChanged();

  parentFont_ = false;
  parentColor_ = false;
  tabStop_ = true;

  insertMode_ = true;
  maxLeftChar_ = 1024;
  scrollBars_ = ssBoth;
  borderStyle_ = bsSingle;
  insertCaret_ = ctVerticalLine;
  overwriteCaret_ = ctBlock;
  selectionMode_ = smNormal;

  keystrokes_ = std::make_unique<TVelEditKeyStrokes>();
  marks_ = std::make_unique<TVelEditMarkList>(this);
  search_ = std::make_unique<TVelEditSearch>();
  marks_->OnChange = [this] { InvalidateGutter(); };
  keystrokes_->LoadDefaultBindings();

  rightEdgeColor_ = clSilver;
  wantTabs_ = false;
  tabWidth_ = 8;
  firstVisibleColumn_ = 1;
  topLine_ = 1;
  caretPos_ = {1, 1};
  rememberedColumn_ = 1;
  selectionBegin_ = selectionEnd_ = {1, 1};

  options_ = DefaultOptions;  // directly: no drop registration, no repaint

  blocks_ = std::make_unique<TBlockTracker>(*lines_);
  caretMarks_ = std::make_unique<TCaretMarks>(*this);
  scrollTimer_ = std::make_unique<TTimer>();
  scrollTimer_->SetEnabled(false);
  scrollTimer_->SetInterval(100);
  scrollTimer_->OnTimer = [this] { DragScrollStep(); };

  scrollHintColor_ = clInfoBk;
  scrollHintFormat_ = shfTopLineOnly;
  altSetsColumnModeRemoved_ = false;
  pasting_ = false;
}

// Takes the editor apart while its members are still there to be called. The handlers captured
// `this`, so the store's events are emptied before the store itself goes; otherwise a late event
// could reach parts that are already gone.
TCustomVelEdit::~TCustomVelEdit() {
  destroying_ = true;
  Clipboard().WithdrawSelection(this);  // its text can no longer be had
  SetHighlighter(nullptr);
  // Owned parts go in a fixed order; the line store last, since others report into it.
  caretMarks_.reset();
  scrollTimer_.reset();
  marks_.reset();
  detachedMarks_.clear();
  bookMarkOptions_.reset();
  keystrokes_.reset();
  selectedColor_.reset();
  undoList_.reset();
  redoList_.reset();
  gutter_.reset();
  textDrawer_.reset();
  internalImage_.reset();
  internalFont_.reset();
  font_.reset();
  lines_->OnUpdateBegin = nullptr;
  lines_->OnLinesChanging = nullptr;
  lines_->OnUpdateEnd = nullptr;
  lines_->OnLineAdded = nullptr;
  lines_->OnLinesLoaded = nullptr;
  lines_->OnListCleared = nullptr;
  lines_->OnLineDeleted = nullptr;
  lines_->OnLineInserted = nullptr;
  lines_->OnLineReplaced = nullptr;
  lines_->OnLineEdited = nullptr;
  lines_.reset();
}

// Takes the window the editor lives in. Without an allocated handle only the pointer is kept, and
// the visible area is worked out later, through Resized() for example.
void TCustomVelEdit::SetHost(IWindowHost* host) {
  host_ = host;
  if (!HandleAllocated()) return;
  // A window made after eoDropFiles was set registers itself.
  if (options_.Contains(eoDropFiles)) host_->DragAcceptFiles(true);
  RecalcVisibleArea(false);
}

void TCustomVelEdit::Loaded() {
  GutterChanged();
  UpdateScrollBars();
}

void TCustomVelEdit::Resized() { RecalcVisibleArea(false); }

// ---- Fonts and cell metrics ----

void TCustomVelEdit::SetFont(const TFont& value) {
  // A proportional font would break the cell grid: use Courier New with its size and style.
  IFontEngine& engine = FontEngine();
  HFONT handle = engine.CreateFontIndirect(value.LogFont());
  TTextMetric metric;
  bool measured = handle && engine.GetTextMetrics(handle, metric);
  if (handle) engine.DeleteObject(handle);
  // Equal average and maximum widths are taken to mean a fixed-pitch font. A font that could not
  // be measured is accepted as it is.
  if (measured && metric.tmAveCharWidth != metric.tmMaxCharWidth) {
    // The name is not copied, so internalFont_ keeps the face given in the constructor and takes
    // over only the colour, height and style.
    internalFont_->SetColor(value.Color());
    internalFont_->SetHeight(value.Height());
    internalFont_->SetStyle(value.Style());
    internalFont_->SetPitch(TFontPitch::fpFixed);
    font_->Assign(*internalFont_);
  } else {
    font_->Assign(value);
  }
  if (gutter_->ShowLineNumbers()) GutterChanged();
}

void TCustomVelEdit::FontChanged() {
  MeasureCharacterCell();
  RecalcVisibleArea(true);
}

// Works out lineHeight_ and charWidth_ from the styles in use: those of all the highlighter's
// attributes together, or the font's own when there is no highlighter. Height is measured with
// italic and width with bold, so one cell size serves every token.
void TCustomVelEdit::MeasureCharacterCell() {
  textDrawer_->SetBaseFont(font_.get());
  // Italic faces are taller, bold ones wider: the cell must hold both when they are used.
  TFontStyles styles = 0;
  if (highlighter_) {
    for (int i = 0; i < highlighter_->AttributeCount(); ++i)
      styles |= highlighter_->Attribute(i)->Style();
  } else {
    styles = font_->Style();
  }
  textDrawer_->SetMeasureStyle((styles & fsItalic) ? fsItalic : 0);
  // Extra spacing may be negative; the height is kept at 1 or more because RecalcVisibleArea()
  // divides by it.
  lineHeight_ = std::max(1, textDrawer_->CellHeight() + extraLineSpacing_);
  textDrawer_->SetMeasureStyle((styles & fsBold) ? fsBold : 0);
  charWidth_ = textDrawer_->CellWidth();
}

// Recounts the whole columns and lines that fit, then brings what depends on them up to date. With
// a client width of 800, a gutter of 40 and cells of 8, (800 - 40 - 2) / 8 gives 94 columns; the 6
// pixels left over are the part cell PartCellVisible() reports.
void TCustomVelEdit::RecalcVisibleArea(bool fontChanged) {
  if (!HandleAllocated() || charWidth_ == 0) return;
  visibleColumnCount_ = (ClientWidth() - gutterWidth_ - 2) / charWidth_;
  visibleLineCount_ = ClientHeight() / lineHeight_;
  if (fontChanged) {
    if (gutter_->ShowLineNumbers())
      GutterChanged();
    else
      UpdateScrollBars();
    RecreateCaret();
    SetState(sfCaretChanged, false);
    Invalidate();
  } else {
    UpdateScrollBars();
  }
  SetState(sfScrollbarChanged, false);
  // Setting the present values again is not idle: the setters clamp against the new counts, so a
  // larger window pulls the view back from beyond the text.
  if (!options_.Contains(eoScrollPastEol)) SetFirstVisibleColumn(firstVisibleColumn_);
  if (!options_.Contains(eoScrollPastEof)) SetTopLine(topLine_);
}

void TCustomVelEdit::RecreateWindow() {
  if (!HandleAllocated()) return;
  host_->RecreateWindow();
  // Registration for dropped files belongs to the old window and must be made again for the new
  // one.
  if (options_.Contains(eoDropFiles)) host_->DragAcceptFiles(true);
  RecalcVisibleArea(false);
  Invalidate();
}

// ---- Properties ----

void TCustomVelEdit::SetKeystrokes(const TVelEditKeyStrokes* value) {
  if (!value)
    keystrokes_->Clear();
  else
    keystrokes_->Assign(*value);
}

void TCustomVelEdit::SetBorderStyle(TBorderStyle value) {
  if (value == borderStyle_) return;
  borderStyle_ = value;
  RecreateWindow();
}

void TCustomVelEdit::SetExtraLineSpacing(int value) {
  extraLineSpacing_ = value;
  FontChanged();
}

void TCustomVelEdit::SetHideSelection(bool value) {
  if (value == hideSelection_) return;
  hideSelection_ = value;
  Invalidate();
}

void TCustomVelEdit::SetInsertCaret(TVelEditCaretType value) {
  if (value == insertCaret_) return;
  insertCaret_ = value;
  RecreateCaret();
}

void TCustomVelEdit::SetOverwriteCaret(TVelEditCaretType value) {
  if (value == overwriteCaret_) return;
  overwriteCaret_ = value;
  RecreateCaret();
}

void TCustomVelEdit::SetInsertMode(bool value) {
  if (value == insertMode_) return;
  insertMode_ = value;
  RecreateCaret();
  StatusChanged({scInsertMode});
}

void TCustomVelEdit::SetMaxLeftChar(int value) {
  // Clamped before the comparison, so an out-of-range value that ends up at the present limit
  // causes no repaint.
  value = ClampValue(value, 1, 32767);
  if (value == maxLeftChar_) return;
  maxLeftChar_ = value;
  Invalidate();
}

void TCustomVelEdit::SetOptions(TVelEditorOptions value) {
  if (value == options_) return;
  TVelEditorOptions old = options_;
  if (!old.Contains(eoScrollPastEol)) SetFirstVisibleColumn(firstVisibleColumn_);
  if (!old.Contains(eoScrollPastEof)) SetTopLine(topLine_);
  options_ = value;
  if (!value.Contains(eoScrollPastEol)) SetCaretColumn(caretPos_.Char);
  if (value.Contains(eoDropFiles) != old.Contains(eoDropFiles) && HandleAllocated())
    host_->DragAcceptFiles(value.Contains(eoDropFiles));
  // showSpecialChars_ is a copy of this option, so the two must change together; the repaint is
  // made at once and only when the option really changed.
  bool special = value.Contains(eoShowSpecialChars);
  if (special != showSpecialChars_) {
    showSpecialChars_ = special;
    PaintNow();
  }
}

void TCustomVelEdit::SetReadOnly(bool value) {
  if (value == readOnly_) return;
  readOnly_ = value;
  StatusChanged({scReadOnly});
}

void TCustomVelEdit::SetRightEdge(int value) {
  if (value == rightEdge_) return;
  rightEdge_ = value;
  Invalidate();
}

void TCustomVelEdit::SetRightEdgeColor(TColor value) {
  if (value == rightEdgeColor_) return;
  rightEdgeColor_ = value;
  if (HandleAllocated()) {
    // Only a narrow strip around the edge needs painting: column 80 with 8-pixel cells and a text
    // offset of 42 puts x at 682, and the strip runs from 681 to 683.
    int x = rightEdge_ * charWidth_ + textOffset_;
    InvalidateRect({x - 1, 0, x + 1, ClientHeight()});
  }
}

void TCustomVelEdit::SetScrollBars(TScrollStyle value) {
  if (value == scrollBars_) return;
  scrollBars_ = value;
  RecreateWindow();
  UpdateScrollBars();
  Invalidate();
}

void TCustomVelEdit::SetSelectionMode(TVelSelectionMode value) {
  if (value == selectionMode_) return;
  selectionMode_ = value;
  if (HasSelection()) Invalidate();
  StatusChanged({scSelection});
}

void TCustomVelEdit::SetTabWidth(int value) {
  value = ClampValue(value, 1, 256);
  if (value == tabWidth_) return;
  tabWidth_ = value;
  // The line store has a tab width of its own, which must follow the editor's or the two would
  // disagree about display columns.
  lines_->SetStoreTabWidth(value);
  Invalidate();
}

void TCustomVelEdit::SetIndentWidth(int value) { indentWidth_ = ClampValue(value, 0, 16); }

void TCustomVelEdit::SetColor(TColor value) {
  if (value == color_) return;
  color_ = value;
  Invalidate();
}

void TCustomVelEdit::SetMaxUndo(int value) {
  if (value < 0) return;
  undoList_->SetMaxRecords(value);
  redoList_->SetMaxRecords(value);
}

void TCustomVelEdit::SetEditorModified(bool value) {
  if (value == modified_) return;
  modified_ = value;
  StatusChanged({scModified});
}

// Names the present text by the step number of the newest real undo record. Group breaks change no
// text and are skipped, so records with steps 4, 5 and then a break give 5. With no real record
// left the result is 0 for the starting text, or kUndoPositionLost when older records were
// dropped.
std::int32_t TCustomVelEdit::UndoPosition() const {
  for (int i = undoList_->RecordCount() - 1; i >= 0; --i) {
    const TVelEditUndoItem& record = undoList_->Record(i);
    if (record.Reason != urGroupBreak) return record.StepNumber;
  }
  return undoList_->RecordsDropped() ? kUndoPositionLost : 0;
}

// Remembers the present undo position as that of the saved text; HistoryRecordAdded() compares
// later positions with it to set the modified flag. The group boundary keeps later edits from
// joining the step that was saved.
void TCustomVelEdit::MarkSaved() {
  savePoint_ = UndoPosition();
  undoList_->MarkGroupBoundary();
  SetEditorModified(false);
}

void TCustomVelEdit::ForgetSavePoint() {
  savePoint_ = kNoSavePoint;
  SetEditorModified(true);
}

// Every record added to either history is a change of the text the owner hears about.
void TCustomVelEdit::HistoryRecordAdded(TVelEditUndoList& sender) {
  // A redo from a history that lost records may give back part of a step under its number:
  // the saved text is no longer known by its position.
  if (redoInProgress_ && &sender == undoList_.get() && redoList_->RecordsDropped())
    savePoint_ = kNoSavePoint;
  // Every text whose records were all dropped has the same position: none is the saved one.
  const std::int32_t position = UndoPosition();
  // The lost position counts as modified even when it equals savePoint_, because it can stand for
  // many different texts.
  SetEditorModified(position != savePoint_ || position == kUndoPositionLost);
  // A fresh edit makes the redo history useless. A redo also adds records to the undo list, but
  // must keep the steps still waiting to be redone, and a bare group break discards nothing.
  if (&sender == undoList_.get() && !redoInProgress_) {
    const TVelEditUndoItem* newest = undoList_->LastRecord();
    if (newest && newest->Reason != urGroupBreak) redoList_->DiscardAll();
  }
  if (OnChange) OnChange(*this);
}

// ---- Update lock and status ----

void TCustomVelEdit::TellTextChanges() {
  // Nothing is told while the store is still inside an update. Take() empties the tracker before
  // the handler runs, so edits made by the handler are gathered anew.
  if (!changeTracker_ || lines_->UpdateCount() > 0) return;
  const std::vector<TTextChange> changes = changeTracker_->Take();
  if (!changes.empty() && OnTextChanges) OnTextChanges(changes);
}

// Leaves one level of the lock; at the outermost level it passes on what gathered meanwhile. An
// unmatched call does not take the count below zero. Without a window, the scroll bar, caret and
// status work stays pending.
void TCustomVelEdit::UnlockUpdates() {
  if (updateLockCount_ > 0) {
    // Lowered before the store lets its changes go, so that a ListUpdateEnd() arriving from there
    // sees the new lock level.
    --updateLockCount_;
    lines_->ReleaseChanges();
  }
  if (updateLockCount_ == 0) {
    TellTextChanges();
    if (caretMarks_) caretMarks_->Refresh();
  }
  if (updateLockCount_ != 0 || !HandleAllocated()) return;
  if (HasState(sfScrollbarChanged)) UpdateScrollBars();
  if (HasState(sfCaretChanged)) UpdateCaret();
  if (primarySelectionStale_) OfferPrimarySelection();
  if (!pendingStatusChanges_.Empty()) DoOnStatusChange(pendingStatusChanges_);
}

// Adds to the pending changes and reports them at once unless updates are locked; in that case
// UnlockUpdates() reports the whole set together. The primary selection is only marked stale here
// while locked, so a command that moves the selection many times offers it once.
void TCustomVelEdit::StatusChanged(TVelStatusChanges changes) {
  pendingStatusChanges_ |= changes;
  if (changes.Contains(scSelection) || changes.Contains(scEverything))
    primarySelectionStale_ = true;
  if (updateLockCount_ != 0) return;
  if (caretMarks_) caretMarks_->Refresh();
  if (primarySelectionStale_ && HandleAllocated()) OfferPrimarySelection();
  DoOnStatusChange(pendingStatusChanges_);
}

void TCustomVelEdit::DoOnStatusChange(TVelStatusChanges changes) {
  if (OnStatusReport) OnStatusReport(changes);
  if (!OnStatusChange) return;  // unreported kinds stay pending
  OnStatusChange(*this, changes);
  pendingStatusChanges_ = {};
}

// The background of the highlighter's whitespace attribute wins over the editor's own colour, but
// only when it is actually set.
TColor TCustomVelEdit::EditorBackground() const {
  if (highlighter_) {
    if (TVelHighlighterAttributes* space = highlighter_->StandardAttribute(saWhitespace))
      if (space->Background() != clNone) return space->Background();
  }
  return color_;
}

// Goes straight to the host, past InvalidateRect(), so the repaint is not held back while the line
// store is changing.
void TCustomVelEdit::PaintNow() {
  if (HandleAllocated()) {
    host_->Invalidate();
    host_->Update();
  }
}

// The owner draws its temporary marks with the caret out of the way. Outside a paint this
// platform has no canvas to lend, so the handler gets none.
void TCustomVelEdit::DoOnPaintTransientEx(TTransientType transientType, bool lock,
                                          ICanvas* canvas) {
  bool fire;
  // Locked calls come in pairs, and only the outermost pair fires. For before, before, after,
  // after the counter runs 0, 1, 2, 1, 0, and the first and last calls fire. An unlocked call
  // fires only outside such a pair. The counter moves even when there is no handler, which keeps
  // the pairs balanced.
  if (!lock) {
    fire = paintTransientLock_ == 0;
  } else if (transientType == ttBeforeChange) {
    fire = paintTransientLock_ == 0;
    ++paintTransientLock_;
  } else {
    fire = paintTransientLock_ == 1;
    --paintTransientLock_;
  }
  if (!fire || !OnPaintTransient) return;
  if (canvas) {
    canvas->SelectFont(textDrawer_->CurrentFont());
    canvas->SetBrushColor(ColorToRGB(color_));
  }
  HideCaretIfShown();
  try {
    OnPaintTransient(*this, canvas, transientType);
  } catch (...) {
    // The caret must come back even when the handler throws.
    ShowCaretIfAllowed();
    throw;
  }
  ShowCaretIfAllowed();
}

// ---- View ----

void TCustomVelEdit::SetTopLine(int value) {
  int upper = options_.Contains(eoScrollPastEof) ? LineCount()
                                                 : LineCount() - visibleLineCount_ + 1;
  value = std::max(std::min(value, upper), 1);
  if (value == topLine_) return;
  int delta = topLine_ - value;
  topLine_ = value;
  UpdateScrollBars();
  if (std::abs(delta) < visibleLineCount_) {
    if (HandleAllocated()) host_->ScrollWindow(0, delta * lineHeight_);
    // Lines invalidated during a change of the line store are still to be sent to the
    // window: they name the lines where they stood before this scroll.
    MovePendingInvalidRect(delta * lineHeight_);
  } else {
    Invalidate();
  }
  StatusChanged({scTopLine});
}

int TCustomVelEdit::HorizontalScrollLimit() {
  if (!options_.Contains(eoScrollPastEol)) return lines_->LongestLineLength();
  // The caret may stand beyond MaxLeftChar in a long line, and must still be seen there.
  return std::max(maxLeftChar_, TextToDisplay(caretPos_).Column);
}

void TCustomVelEdit::SetFirstVisibleColumn(int value) {
  const int upper = HorizontalScrollLimit();
  // With a limit of 1024 and 94 visible columns, the first column can be at most 931, which shows
  // columns 931 to 1024.
  value = std::max(std::min(value, upper - visibleColumnCount_ + 1), 1);
  if (value == firstVisibleColumn_) return;
  firstVisibleColumn_ = value;
  // Column 1 may lie left of the window: with a gutter of 40, cells of 8 and first column 11, the
  // offset is 42 - 80 = -38, which puts column 11 at x 42.
  textOffset_ = gutterWidth_ + 2 - (value - 1) * charWidth_;
  UpdateScrollBars();
  // The gutter does not move sideways, so only the text area is repainted.
  InvalidateTextLines(-1, -1);
  StatusChanged({scFirstVisibleColumn});
}

// Scrolls as little as needed to show the caret, or puts its line near the middle when
// forceToMiddle is set and the line is out of view. The lock joins the status reports of both
// scrolls into one, and is released on an exception too.
void TCustomVelEdit::EnsureCaretVisible(bool forceToMiddle) {
  LockUpdates();
  try {
    // The caret's position counts characters in the text, while scrolling works in display
    // columns.
    int x = TextToDisplay(caretPos_).Column;
    // The caret may stand in the partly visible cell right of the last whole one, but
    // only where there is such a cell: with whole cells up to the edge it would be unseen.
    const int lastCaretColumn =
        firstVisibleColumn_ + visibleColumnCount_ - (PartCellVisible() ? 0 : 1);
    if (x < firstVisibleColumn_)
      SetFirstVisibleColumn(x);
    else if (x > lastCaretColumn)
      SetFirstVisibleColumn(x - visibleColumnCount_ + 1);
    else
      SetFirstVisibleColumn(firstVisibleColumn_);

    int y = caretPos_.Line;
    int h = visibleLineCount_;
    if (forceToMiddle) {
      if (y < topLine_ - 1) {
        int v = y - h / 2;
        SetTopLine(v < 0 ? 1 : v + 1);
      } else if (y > topLine_ + h - 2) {
        SetTopLine(y - (h - 1) + h / 2);
      }
    } else if (y < topLine_) {
      SetTopLine(y);
    } else if (y > topLine_ + std::max(1, h) - 1) {
      SetTopLine(y - (h - 1));
    } else {
      SetTopLine(topLine_);
    }
  } catch (...) {
    UnlockUpdates();
    throw;
  }
  UnlockUpdates();
}

bool TCustomVelEdit::PartCellVisible() const {
  return ClientWidth() - gutterWidth_ - 2 > visibleColumnCount_ * charWidth_;
}

// ---- Invalidation ----

void TCustomVelEdit::MovePendingInvalidRect(int dy) {
  TRect& p = pendingInvalidRect_;
  if (p.IsEmpty()) return;
  // Whatever is shifted out of the client area is dropped; a rectangle left without height becomes
  // empty again.
  p.Top = std::clamp(p.Top + dy, 0, ClientHeight());
  p.Bottom = std::clamp(p.Bottom + dy, 0, ClientHeight());
  if (p.Top >= p.Bottom) p = {};
}

// While the line store is changing, rectangles are joined into one that encloses them all, and
// ListUpdateEnd() sends it. It may cover more than was asked for, but never less.
void TCustomVelEdit::InvalidateRect(const TRect& rect) {
  if (rect.IsEmpty()) return;
  if (HasState(sfLinesChanging)) {
    TRect& p = pendingInvalidRect_;
    if (p.IsEmpty()) {
      p = rect;
    } else {
      p.Left = std::min(p.Left, rect.Left);
      p.Top = std::min(p.Top, rect.Top);
      p.Right = std::max(p.Right, rect.Right);
      p.Bottom = std::max(p.Bottom, rect.Bottom);
    }
    return;
  }
  if (HandleAllocated()) host_->InvalidateRect(rect);
}

void TCustomVelEdit::Invalidate() {
  if (HandleAllocated()) InvalidateRect({0, 0, ClientWidth(), ClientHeight()});
}

namespace {

// The band of client rows that lines first..last occupy, or the whole height for (-1, -1).
bool LineBand(int first, int last, int topLine, int visibleLines, int lineHeight,
              int clientHeight, int& top, int& bottom) {
  if (first == -1 && last == -1) {
    top = 0;
    bottom = clientHeight;
    return true;
  }
  // The ends may come in either order, as a selection's do.
  if (last < first) std::swap(first, last);
  first = std::max(first, topLine);
  last = std::min(last, topLine + visibleLines);
  // Nothing of the range is on screen; top and bottom are left unset, so callers must check the
  // result.
  if (last < first) return false;
  top = (first - topLine) * lineHeight;
  bottom = (last - topLine + 1) * lineHeight;
  return true;
}

}  // namespace

void TCustomVelEdit::InvalidateTextLines(int first, int last) {
  if (!HandleAllocated()) return;
  int top, bottom;
  if (LineBand(first, last, topLine_, visibleLineCount_, lineHeight_, ClientHeight(), top,
               bottom))
    InvalidateRect({gutterWidth_, top, ClientWidth(), bottom});
}

void TCustomVelEdit::InvalidateGutterLines(int first, int last) {
  if (!HandleAllocated()) return;
  int top, bottom;
  if (LineBand(first, last, topLine_, visibleLineCount_, lineHeight_, ClientHeight(), top,
               bottom))
    InvalidateRect({0, top, gutterWidth_, bottom});
}

// Repaints one line across both gutter and text. The partly visible bottom line counts as shown;
// lines outside the view or past the text are ignored.
void TCustomVelEdit::InvalidateLine(int line) {
  if (!HandleAllocated()) return;
  if (line < topLine_ || line > topLine_ + visibleLineCount_ || line > LineCount()) return;
  int top = (line - topLine_) * lineHeight_;
  InvalidateRect({0, top, ClientWidth(), top + lineHeight_});
}

// Turning tracking on twice keeps the changes gathered so far; turning it off drops them.
void TCustomVelEdit::TrackTextChanges(bool on) {
  if (!on)
    changeTracker_.reset();
  else if (!changeTracker_)
    changeTracker_ = std::make_unique<TTextChangeTracker>(*this);
}

// Made on first use. Edits before that need no notice, since a new object has no line starts
// worked out yet.
TTextOffsets& TCustomVelEdit::TextOffsets() {
  if (!textOffsets_) textOffsets_ = std::make_unique<TTextOffsets>(*lines_);
  return *textOffsets_;
}

// ---- Line store events ----

void TCustomVelEdit::ListUpdateBegin() {
  SetState(sfLinesChanging, true);
  ++textVersion_;
}

void TCustomVelEdit::ListUpdateEnd() {
  // Cleared first, so that the steps below invalidate the window directly instead of adding to the
  // pending rectangle.
  SetState(sfLinesChanging, false);
  // Inside a command the changes gather until it ends: a paste is told once.
  if (updateLockCount_ == 0) TellTextChanges();
  if (!HandleAllocated()) return;
  UpdateScrollBars();
  SetSelectionBegin(caretPos_);
  if (!pendingInvalidRect_.IsEmpty()) {
    host_->InvalidateRect(pendingInvalidRect_);
    pendingInvalidRect_ = {};
  }
  if (gutter_->ShowLineNumbers()) gutter_->AutoSizeDigitCount(LineCount());
  // Lines may have gone, so the top line is clamped again; this comes after the pending rectangle
  // was sent, which names rows as they stood before the scroll.
  if (!options_.Contains(eoScrollPastEof)) SetTopLine(topLine_);
}

// Puts everything derived from the old text back to its starting state: offsets, blocks,
// highlighter states, both histories, selection and view.
void TCustomVelEdit::ListCleared() {
  ++textVersion_;
  if (textOffsets_) textOffsets_->Reset();
  blocks_->Clear();
  longLines_.Clear();
  rangesValid_ = 0;
  rangeStates_.Reset(0);
  ForgetStatesAfter(-1);
  trackedLineCount_ = 0;
  // The records describe places in text that no longer exists. Discarding them before the save
  // point is set to 0 matches the position UndoPosition() gives for an untouched history.
  undoList_->DiscardAll();
  redoList_->DiscardAll();
  savePoint_ = 0;  // a load: the text is the file's
  SetEditorModified(false);
  // The old rectangle is replaced by the whole client area, which also lets the view fields below
  // be set directly without scrolling any pixels.
  pendingInvalidRect_ = {};
  Invalidate();
  selectionBegin_ = selectionEnd_ = {1, 1};
  primarySelectionStale_ = true;
  SetCaretPos({1, 1});
  topLine_ = 1;
  firstVisibleColumn_ = 1;
  textOffset_ = gutterWidth_ + 2;
  // Only marked as pending here; the next StatusChanged() or final UnlockUpdates() reports it.
  pendingStatusChanges_ |= TVelStatusChanges{scEverything};
}

}  // namespace vel
