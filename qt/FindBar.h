// The find bar under the text: find as you type, replace, and go to a line. It only lays out
// fields and translates their keys into the editor's search commands.
#pragma once

#include <QWidget>
#include <cstdint>

#include "text/VelEditTypes.h"
#include "search/TextSearch.h"

class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;

namespace vel {

class TCustomVelEdit;

class TFindBar final : public QWidget {
  Q_OBJECT

 public:
  // `editorWidget` takes the focus back when the bar closes.
  TFindBar(TCustomVelEdit& editor, QWidget* editorWidget, QWidget* parent = nullptr);
  ~TFindBar() override;

  // Shows the bar for ecShowFind, ecShowReplace or ecShowGotoLine.
  void Open(TVelEditorCommand command);
  void Close();

  QLineEdit& FindField() { return *find_; }
  QLineEdit& ReplaceField() { return *replace_; }
  QLineEdit& LineField() { return *line_; }
  QToolButton& MatchCaseButton() { return *matchCase_; }
  QToolButton& WholeWordsButton() { return *wholeWords_; }
  QToolButton& RegexButton() { return *regex_; }
  QToolButton& InSelectionButton() { return *inSelection_; }
  // What the bar says: the outcome of the last command, and the count of matches.
  QString Message() const;
  QString CountText() const;
  // Counts on until the count is complete (for tests; the bar counts between events).
  void FinishCount();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SearchAsYouType();
  void RunCommand(TVelEditorCommand command);
  void GoToLine();
  void ShowOutcome(bool forward, bool replacedAll = false);
  // `bad` marks the find field, or with `aboutReplacement` the replacement field.
  void SetMessage(const QString& text, bool bad, bool aboutReplacement = false);
  void UseRange(bool on);
  void RestartCount();
  void CountSlice();
  void ShowCount();
  bool Compile();

  TCustomVelEdit& editor_;
  QWidget* editorWidget_;
  QLabel* findLabel_;
  QLineEdit* find_;
  QToolButton* matchCase_;
  QToolButton* wholeWords_;
  QToolButton* regex_;
  QLabel* replaceLabel_;
  QLineEdit* replace_;
  QToolButton* inSelection_;
  QToolButton* replaceAll_;
  QLabel* lineLabel_;
  QLineEdit* line_;
  QLabel* message_;
  QLabel* count_;
  QTimer* countTimer_;
  TMatchCounter counter_;
  std::uint64_t countedVersion_ = 0;
  // Where find as you type starts: the caret and selection when the bar opened.
  TextPoint origin_;
  TextPoint originBegin_;
  TextPoint originEnd_;
  TextPoint rangeStart_;
  TextPoint rangeEnd_;
};

}  // namespace vel
