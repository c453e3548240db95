// The status line under the text: shows the texts the form works out, one label each, in the
// platform's font.
#pragma once

#include <QStatusBar>

class QLabel;
class QTimer;

namespace vel {

class TFrmMain;

class TStatusBar final : public QStatusBar {
  Q_OBJECT

 public:
  explicit TStatusBar(TFrmMain& form, QWidget* parent = nullptr);

  // Everything the line shows, its parts separated by two blanks (for tests and a quick look).
  QString Text() const;
  // Counts a large selection on to its end (for tests; the bar counts between events).
  void FinishCount();

 private:
  void Show();
  void CountSlice();

  TFrmMain& form_;
  QLabel* position_;
  QLabel* selection_;
  QLabel* note_;
  QLabel* selectionMode_;
  QLabel* insertMode_;
  QLabel* lineBreaks_;
  QLabel* codePage_;
  QTimer* countTimer_;
};

}  // namespace vel
