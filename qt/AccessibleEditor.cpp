/*
 * Answers Qt's accessibility queries for the editor widget and tells assistive technology when its
 * caret, selection or text changes. A query goes from the accessible object through its widget to
 * the editor, over which a TAccessibleText is built for that one call, so no text or offset is
 * kept here between calls. Offsets are 64-bit in the core and int in Qt, so they are clamped on
 * the way out. The reporting functions work the other way round and keep the last selection in the
 * widget, to tell a real change from a mere caret move.
 */
#include "qt/AccessibleEditor.h"

#include <QAccessible>
#include <QScrollBar>
#include <algorithm>
#include <climits>

#include "qt/VelEditWidget.h"
#include "view/AccessibleText.h"
#include "view/TextChanges.h"
#include "view/VelEdit.h"

namespace vel {

namespace {

// A type not named here falls back to Line instead of failing, so a reader that asks by paragraph
// still gets text.
TTextBoundary BoundaryOf(QAccessible::TextBoundaryType type) {
  switch (type) {
    case QAccessible::CharBoundary: return TTextBoundary::Character;
    case QAccessible::WordBoundary: return TTextBoundary::Word;
    case QAccessible::NoBoundary: return TTextBoundary::All;
    default: return TTextBoundary::Line;  // sentences and paragraphs are lines of a script
  }
}

// Limits before narrowing, since a plain cast could turn a large offset negative: 3000000000
// becomes 2147483647, and -5 becomes 0. A -1 that means "nothing there" must therefore be written
// without this function, as Segment does.
int Clamped(std::int64_t offset) { return int(std::clamp<std::int64_t>(offset, 0, INT_MAX)); }

// Shared ending of the three text-by-boundary queries. Both offset pointers are written on either
// path, so they must not be null; -1 in both with an empty string means there is no such segment.
QString Segment(TAccessibleText& text, bool found, std::int64_t start, std::int64_t end,
                int* startOffset, int* endOffset) {
  if (!found) {
    *startOffset = *endOffset = -1;
    return {};
  }
  *startOffset = Clamped(start);
  *endOffset = Clamped(end);
  // The text is fetched with the unclamped ends; clamping touches only the offsets reported to Qt.
  return QString::fromStdString(text.Text(start, end));
}

}  // namespace

TAccessibleEditor::TAccessibleEditor(TVelEditWidget* widget)
    : QAccessibleWidget(widget, QAccessible::EditableText) {
  // Qt builds this object when something asks for the widget's accessible side, so its
  // construction is the moment to tell the widget.
  widget->TellAssistiveTechnology();
}

// The cast holds because the constructor accepts no other widget type. The result is a reference,
// so the widget must still exist when a query comes in.
TVelEditWidget& TAccessibleEditor::Widget() const {
  return *static_cast<TVelEditWidget*>(widget());
}

TCustomVelEdit& TAccessibleEditor::Editor() const { return Widget().Editor(); }

// Each cast names the exact base before the pointer becomes void*. With several base classes their
// addresses inside the object differ, so returning plain "this" would hand Qt a pointer to the
// wrong part.
void* TAccessibleEditor::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (type == QAccessible::EditableTextInterface)
    return static_cast<QAccessibleEditableTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TAccessibleEditor::state() const {
  // Worked out afresh for each query, so a switch of the read-only mode shows in the next answer.
  QAccessible::State state = QAccessibleWidget::state();
  state.editable = !Editor().GetReadOnly();
  state.readOnly = Editor().GetReadOnly();
  state.multiLine = true;
  state.selectableText = true;
  state.focusable = true;
  return state;
}

void TAccessibleEditor::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  std::int64_t start = 0, end = 0;
  // The editor has at most one selection, number 0. Another index, or no selection at all, leaves
  // the 0 and 0 set above.
  if (selectionIndex != 0 || !TAccessibleText(Editor()).Selection(start, end)) return;
  *startOffset = Clamped(start);
  *endOffset = Clamped(end);
}

int TAccessibleEditor::selectionCount() const {
  std::int64_t start = 0, end = 0;
  return TAccessibleText(Editor()).Selection(start, end) ? 1 : 0;
}

// With a single selection there is nothing to add to, so the new range takes the place of the
// present one.
void TAccessibleEditor::addSelection(int startOffset, int endOffset) {
  setSelection(0, startOffset, endOffset);
}

void TAccessibleEditor::removeSelection(int selectionIndex) {
  if (selectionIndex == 0) TAccessibleText(Editor()).RemoveSelection();
}

void TAccessibleEditor::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex == 0) TAccessibleText(Editor()).SetSelection(startOffset, endOffset);
}

int TAccessibleEditor::cursorPosition() const {
  return Clamped(TAccessibleText(Editor()).CaretOffset());
}

void TAccessibleEditor::setCursorPosition(int position) {
  TAccessibleText(Editor()).SetCaretOffset(position);
}

QString TAccessibleEditor::text(int startOffset, int endOffset) const {
  return QString::fromStdString(TAccessibleText(Editor()).Text(startOffset, endOffset));
}

QString TAccessibleEditor::textBeforeOffset(int offset, QAccessible::TextBoundaryType type,
                                            int* startOffset, int* endOffset) const {
  TAccessibleText text(Editor());
  std::int64_t start = 0, end = 0;
  const bool found = text.SegmentBefore(offset, BoundaryOf(type), start, end);
  return Segment(text, found, start, end, startOffset, endOffset);
}

QString TAccessibleEditor::textAfterOffset(int offset, QAccessible::TextBoundaryType type,
                                           int* startOffset, int* endOffset) const {
  TAccessibleText text(Editor());
  std::int64_t start = 0, end = 0;
  const bool found = text.SegmentAfter(offset, BoundaryOf(type), start, end);
  return Segment(text, found, start, end, startOffset, endOffset);
}

QString TAccessibleEditor::textAtOffset(int offset, QAccessible::TextBoundaryType type,
                                        int* startOffset, int* endOffset) const {
  TAccessibleText text(Editor());
  const TTextBoundary boundary = BoundaryOf(type);
  // At the end of the text a line is still the last one.
  const std::int64_t length = text.Length();
  std::int64_t at = offset;
  // In "ab\ncd", of length 5, offset 5 is looked up as 4 and so finds the line "cd". Character
  // keeps 5, since no character stands there, and an empty text is not stepped back to -1.
  if (at == length && length > 0 && boundary != TTextBoundary::Character) --at;
  std::int64_t start = 0, end = 0;
  const bool found = text.SegmentAt(at, boundary, start, end);
  return Segment(text, found, start, end, startOffset, endOffset);
}

int TAccessibleEditor::characterCount() const {
  return Clamped(TAccessibleText(Editor()).Length());
}

// The rectangle is one character cell in screen coordinates, whatever stands at the offset. The
// mapping starts from the viewport because the editor's pixels are counted from its corner, not
// from that of the framed widget.
QRect TAccessibleEditor::characterRect(int offset) const {
  TCustomVelEdit& editor = Editor();
  const TPoint at = editor.TextPointToPixel(TAccessibleText(editor).PointOf(offset));
  const QPoint global = Widget().viewport()->mapToGlobal(QPoint(at.X, at.Y));
  return QRect(global, QSize(editor.CharWidth(), editor.LineHeight()));
}

int TAccessibleEditor::offsetAtPoint(const QPoint& point) const {
  TCustomVelEdit& editor = Editor();
  const QPoint local = Widget().viewport()->mapFromGlobal(point);
  // The test comes before the lookup, so a point outside the text area gives -1 and not the offset
  // of some nearby character.
  if (!Widget().viewport()->rect().contains(local)) return -1;
  return Clamped(TAccessibleText(editor).OffsetOf(editor.PixelToTextPoint(local.x(), local.y())));
}

void TAccessibleEditor::scrollToSubstring(int startIndex, int endIndex) {
  TCustomVelEdit& editor = Editor();
  TAccessibleText text(editor);
  const TextPoint start = text.PointOf(startIndex);
  // An end before the start counts as the start, which leaves a range of one position.
  const TextPoint end = text.PointOf(std::max(startIndex, endIndex));
  if (start.Line < editor.TopLine() || end.Line >= editor.TopLine() + editor.VisibleLineCount())
    editor.SetTopLine(start.Line - editor.VisibleLineCount() / 2);
  // Measured in display columns, as the horizontal scroll position is. Only the start of the range
  // is brought into view sideways, and the new first column is kept at 1 or more.
  const int column = editor.TextToDisplay(start).Column;
  if (column < editor.FirstVisibleColumn() ||
      column >= editor.FirstVisibleColumn() + editor.VisibleColumnCount())
    editor.SetFirstVisibleColumn(std::max(1, column - editor.VisibleColumnCount() / 2));
}

QString TAccessibleEditor::attributes(int offset, int* startOffset, int* endOffset) const {
  TAccessibleText text(Editor());
  TTokenAttributes token;
  std::int64_t start = 0, end = 0;
  // Where there is no token, the answer is an empty string and an empty range at the offset asked
  // for.
  if (!text.TokenAt(offset, token, start, end)) {
    *startOffset = *endOffset = offset;
    return {};
  }
  *startOffset = Clamped(start);
  *endOffset = Clamped(end);
  // The result is a run of "name:value;" pairs, so whatever is appended below needs its own
  // closing semicolon.
  QString out = QStringLiteral("font-weight:%1;font-style:%2;")
                    .arg(token.Style & fsBold ? QStringLiteral("bold") : QStringLiteral("normal"),
                         token.Style & fsItalic ? QStringLiteral("italic")
                                                : QStringLiteral("normal"));
  if (token.Style & fsUnderline) out += QStringLiteral("text-underline-style:single;");
  out += QStringLiteral("token-kind:%1;").arg(QString::fromStdString(token.Kind));
  return out;
}

// The three edits share one core call: deleting replaces a range with nothing, inserting replaces
// an empty range.
void TAccessibleEditor::deleteText(int startOffset, int endOffset) {
  TAccessibleText(Editor()).Replace(startOffset, endOffset, {});
}

void TAccessibleEditor::insertText(int offset, const QString& text) {
  TAccessibleText(Editor()).Replace(offset, offset, text.toStdString());
}

void TAccessibleEditor::replaceText(int startOffset, int endOffset, const QString& text) {
  TAccessibleText(Editor()).Replace(startOffset, endOffset, text.toStdString());
}

QAccessibleInterface* AccessibleEditorFactory(const QString& className, QObject* object) {
  // The name must match the class name in Qt's meta-object, namespace included; renaming or moving
  // the class without changing this string would lose the accessible text. A null result leaves
  // the object to Qt's other factories.
  if (className == QLatin1String("vel::TVelEditWidget") && object && object->isWidgetType())
    return new TAccessibleEditor(static_cast<TVelEditWidget*>(object));  // Qt's cache owns it
  return nullptr;
}

// Both are set up only once something asked for the widget's accessible object.
void ReportCaretAndSelection(TVelEditWidget& widget, bool caret, bool selection) {
  TAccessibleText text(widget.Editor());
  const int cursor = Clamped(text.CaretOffset());
  if (selection) {
    // Both ends begin at the caret, so if the call below finds no selection and leaves them alone,
    // the range is empty there.
    std::int64_t start = cursor, end = cursor;
    text.Selection(start, end);
    // A caret moving without a selection is no news of one.
    const std::pair<int, int> now{Clamped(start), Clamped(end)};
    const std::pair<int, int> before = widget.ReportedSelection();
    // Going from 5..5 to 6..6 sends nothing, while 5..9 to 9..9 is sent, because the listener has
    // to learn that the selection is gone.
    if (now != before && (now.first != now.second || before.first != before.second)) {
      QAccessibleTextSelectionEvent event(&widget, now.first, now.second);
      // The caret may stand at either end of the selection, which the two offsets alone do not
      // tell.
      event.setCursorPosition(cursor);
      QAccessible::updateAccessibility(&event);
    }
    // Stored even when no event was sent, so that the next comparison is with the latest state.
    widget.SetReportedSelection(now);
  }
  if (caret) {
    QAccessibleTextCursorEvent event(&widget, cursor);
    QAccessible::updateAccessibility(&event);
  }
}

void ReportTextChanges(TVelEditWidget& widget, const std::vector<TTextChange>& changes) {
  for (const TTextChange& change : changes) {
    const int position = Clamped(change.Position);
    const QString inserted = QString::fromStdString(change.Inserted);
    // A change of many lines gives only the size of what went: Qt's own text widgets then
    // tell as many blanks.
    const QString removed = change.Removed.empty() && change.RemovedUnits > 0
                                ? QString(Clamped(change.RemovedUnits), QLatin1Char(' '))
                                : QString::fromStdString(change.Removed);
    // Which side is empty picks the event. The test uses the blanks made above, so a large
    // deletion whose text was not kept still counts as a removal or an update, not as an
    // insertion.
    if (removed.isEmpty()) {
      QAccessibleTextInsertEvent event(&widget, position, inserted);
      QAccessible::updateAccessibility(&event);
    } else if (inserted.isEmpty()) {
      QAccessibleTextRemoveEvent event(&widget, position, removed);
      QAccessible::updateAccessibility(&event);
    } else {
      QAccessibleTextUpdateEvent event(&widget, position, removed, inserted);
      QAccessible::updateAccessibility(&event);
    }
  }
}

}  // namespace vel
