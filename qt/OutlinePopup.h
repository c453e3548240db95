// Ctrl+Shift+O: the script's packages, procedures, functions, types, triggers, cursors and
// top-level statements in a list over the text, filtered by the letters typed (in order, as
// "go to symbol" does elsewhere). The chosen entry is shown as the list moves; Enter stays
// there, Esc (or a click elsewhere) goes back to where the caret was. A large script's outline
// is built in slices between events, so the window answers keys meanwhile.
#pragma once

#include <QFrame>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "structure/Outline.h"
#include "text/VelEditTypes.h"

class QLabel;
class QLineEdit;
class QListView;
class QTimer;

namespace vel {

class TCustomVelEdit;

class TOutlinePopup final : public QFrame {
  Q_OBJECT

 public:
  // `editorWidget` shows the text and takes the focus back when the list closes.
  TOutlinePopup(TCustomVelEdit& editor, QWidget* editorWidget);
  ~TOutlinePopup() override;

  // Lists the text as it is now, over the top of the editor.
  void Open();

  QLineEdit& FilterField() { return *filter_; }
  QListView& List() { return *list_; }
  // The rows' texts as shown (for tests).
  QStringList Rows() const;
  QString StateText() const;
  bool Building() const;
  // Builds the rest at once (for tests; the list builds between events).
  void FinishBuilding();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Slice();
  // The entries that hold the filter's letters, best first; the chosen one stays chosen.
  void Refill();
  void ShowChosen();
  void Accept();
  // How many entries the list shows of how many there are.
  void ShowCount();
  int CurrentRow() const;
  void SetCurrentRow(int row);

  TCustomVelEdit& editor_;
  QWidget* editorWidget_;
  QLineEdit* filter_;
  QListView* list_;
  class TRowsModel;
  TRowsModel* model_;
  QLabel* state_;
  QTimer* slices_;
  std::unique_ptr<TOutlineBuilder> builder_;
  std::size_t listed_ = 0;  // entries the list was filled from
  // While building, the list is filled again at most this often.
  std::chrono::steady_clock::time_point lastFill_;
  std::vector<int> rows_;   // the entry of each row
  std::string shownQuery_;  // the filter the rows were chosen by
  int shownEntry_ = -1;     // the entry the text was last moved to
  // Where the caret was when the list opened.
  TextPoint caret_, selBegin_, selEnd_;
  int topLine_ = 1;
  bool accepted_ = false;
};

}  // namespace vel
