// The editor widget as assistive technology sees it (through Qt's accessibility layer, AT-SPI
// on Linux): an editable text whose reading, caret, selection and edits are the core's
// TAccessibleText, in UTF-16 offsets with every line break one "\n".
#pragma once

#include <QAccessibleWidget>
#include <vector>

namespace vel {

class TCustomVelEdit;
class TVelEditWidget;

class TAccessibleEditor final : public QAccessibleWidget,
                                public QAccessibleTextInterface,
                                public QAccessibleEditableTextInterface {
 public:
  explicit TAccessibleEditor(TVelEditWidget* widget);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessible::State state() const override;

  // QAccessibleTextInterface
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                           int* startOffset, int* endOffset) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                          int* startOffset, int* endOffset) const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                       int* endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

  // QAccessibleEditableTextInterface
  void deleteText(int startOffset, int endOffset) override;
  void insertText(int offset, const QString& text) override;
  void replaceText(int startOffset, int endOffset, const QString& text) override;

  using QAccessibleWidget::text;

 private:
  TVelEditWidget& Widget() const;
  TCustomVelEdit& Editor() const;
};

// Makes the editor widgets' accessible objects; installed once by the first widget.
QAccessibleInterface* AccessibleEditorFactory(const QString& className, QObject* object);

struct TTextChange;

// Tell assistive technology of the editor's caret, selection and text changes.
void ReportCaretAndSelection(TVelEditWidget& widget, bool caret, bool selection);
void ReportTextChanges(TVelEditWidget& widget, const std::vector<TTextChange>& changes);

}  // namespace vel
