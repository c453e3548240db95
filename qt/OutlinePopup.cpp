/*
 * Lists the outline of the editor's text in a popup and moves the editor to the chosen entry while
 * the popup is still open. Open remembers the caret, selection and top line and starts a builder,
 * which Slice drives in short steps from a timer. Refill filters the entries found so far into
 * rows_, indexes into the builder's entries, which the model reads through pointers. A change of
 * the current row goes to ShowChosen, which moves the editor; hideEvent ends the build and undoes
 * the move unless Accept confirmed it.
 */
#include "qt/OutlinePopup.h"

#include <QHideEvent>
#include <QKeyEvent>
#include <QAbstractListModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "editor/VelEditKeyCmds.h"
#include "view/VelEdit.h"

namespace vel {
namespace {

// A slice of building between events; the rest of the time the window is the user's.
constexpr auto kSlice = std::chrono::milliseconds(5);
// A list still growing is shown again this often, not after every slice.
constexpr auto kFillEvery = std::chrono::milliseconds(150);

QString KindText(TOutlineKind kind) {
  switch (kind) {
    case TOutlineKind::okPackage: return QStringLiteral("package");
    case TOutlineKind::okPackageBody: return QStringLiteral("package body");
    case TOutlineKind::okType: return QStringLiteral("type");
    case TOutlineKind::okTypeBody: return QStringLiteral("type body");
    case TOutlineKind::okProcedure: return QStringLiteral("procedure");
    case TOutlineKind::okFunction: return QStringLiteral("function");
    case TOutlineKind::okTrigger: return QStringLiteral("trigger");
    case TOutlineKind::okCursor: return QStringLiteral("cursor");
    case TOutlineKind::okStatement: break;
  }
  // Reached for okStatement and for a value outside the enumeration.
  return QStringLiteral("statement");
}

}  // namespace

// The rows as the filter leaves them: texts made when shown, so that a list of a hundred
// thousand entries costs no items.
class TOutlinePopup::TRowsModel final : public QAbstractListModel {
 public:
  explicit TRowsModel(QObject* parent) : QAbstractListModel(parent) {}

  // Keeps pointers, not copies: both vectors must outlive their use here, and a change to either
  // needs another Reset so that the view reads the rows anew.
  void Reset(const std::vector<TOutlineEntry>* entries, const std::vector<int>* rows) {
    beginResetModel();
    entries_ = entries;
    rows_ = rows;
    endResetModel();
  }
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() || !rows_ ? 0 : int(rows_->size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !rows_ || index.row() < 0 || index.row() >= int(rows_->size()))
      return {};
    return Text(index.row());
  }
  QString Text(int row) const {
    const TOutlineEntry& entry = (*entries_)[std::size_t((*rows_)[std::size_t(row)])];
    const QString indent(std::min(entry.Depth, 8) * 2, QLatin1Char(' '));
    return QStringLiteral("%1%2   %3, line %4")
        .arg(indent, QString::fromLocal8Bit(entry.Name), KindText(entry.Kind))
        .arg(entry.Line + 1);
  }

 private:
  const std::vector<TOutlineEntry>* entries_ = nullptr;
  const std::vector<int>* rows_ = nullptr;
};

TOutlinePopup::TOutlinePopup(TCustomVelEdit& editor, QWidget* editorWidget)
    : QFrame(editorWidget, Qt::Popup),
      editor_(editor),
      editorWidget_(editorWidget),
      filter_(new QLineEdit(this)),
      list_(new QListView(this)),
      model_(new TRowsModel(this)),
      state_(new QLabel(this)),
      slices_(new QTimer(this)) {
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setAccessibleName(QStringLiteral("Outline"));
  auto* layout = new QVBoxLayout(this);  // owned by this widget
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(2);
  filter_->setPlaceholderText(QStringLiteral("Type letters of a name"));
  filter_->setAccessibleName(QStringLiteral("Filter"));
  list_->setAccessibleName(QStringLiteral("Procedures and statements"));
  list_->setFocusPolicy(Qt::NoFocus);  // the keys stay in the filter field
  list_->setModel(model_);
  // Lets the view measure one row and take its height for the rest, which matters for a very long
  // list.
  list_->setUniformItemSizes(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(filter_);
  layout->addWidget(list_);
  layout->addWidget(state_);
  filter_->installEventFilter(this);
  connect(filter_, &QLineEdit::textChanged, this, [this] { Refill(); });
  connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { ShowChosen(); });
  connect(list_, &QListView::activated, this, [this] { Accept(); });
  // An interval of 0 fires as soon as the event loop has nothing else waiting, so the build goes
  // on between keys and repaints.
  slices_->setInterval(0);
  connect(slices_, &QTimer::timeout, this, [this] { Slice(); });
}

TOutlinePopup::~TOutlinePopup() = default;

void TOutlinePopup::Open() {
  // Taken before any row can be chosen, since the first choice already moves the caret.
  caret_ = editor_.CaretPos();
  selBegin_ = editor_.SelectionBegin();
  selEnd_ = editor_.SelectionEnd();
  topLine_ = editor_.TopLine();
  accepted_ = false;
  shownEntry_ = -1;
  listed_ = 0;
  rows_.clear();
  model_->Reset(nullptr, nullptr);
  // After a close there is no builder yet, so the Refill this may set off returns at once.
  filter_->clear();
  builder_ = std::make_unique<TOutlineBuilder>(editor_.Lines());
  // Half the editor's width but at least 360, kept within the editor, and never below 200: 1000
  // wide gives 500, 600 gives 360, 150 gives 200.
  const int width = std::min(editorWidget_->width() - 16, std::max(360, editorWidget_->width() / 2));
  const int height = std::min(editorWidget_->height() - 16, 420);
  resize(std::max(width, 200), std::max(height, 120));
  // Centring uses the popup's own width, so the resize has to come first.
  move(editorWidget_->mapToGlobal(QPoint((editorWidget_->width() - this->width()) / 2, 8)));
  show();
  filter_->setFocus();
  // The first slice runs at once; a short text can be fully listed before Open returns.
  Slice();
}

bool TOutlinePopup::Building() const { return builder_ && !builder_->Done(); }

QString TOutlinePopup::StateText() const { return state_->text(); }

// Builds without a time limit; the closing Slice then finds the builder done, fills the list and
// stops the timer.
void TOutlinePopup::FinishBuilding() {
  while (Building()) builder_->Step(1 << 20);
  Slice();
}

void TOutlinePopup::Slice() {
  if (!builder_) return;
  const auto now = std::chrono::steady_clock::now();
  const bool done = builder_->StepUntil(now + kSlice);
  // The end of the build always refills. Before it, a refill needs both new entries and 150 ms
  // since the last one, because each one filters the whole list again.
  if (done || (builder_->Entries().size() != listed_ && now - lastFill_ >= kFillEvery)) Refill();
  if (done) {
    slices_->stop();
    ShowCount();
  } else {
    const int lines = std::max(editor_.Lines().Count(), 1);
    // The product is taken in 64 bits, as 30 million lines times 100 would overflow an int. The
    // count is at least 1, so an empty text does not divide by zero.
    state_->setText(QStringLiteral("Listing\u2026 %1%")
                        .arg(int(std::int64_t(builder_->LinesScanned()) * 100 / lines)));
    if (!slices_->isActive()) slices_->start();
  }
}

void TOutlinePopup::Refill() {
  if (!builder_) return;
  lastFill_ = std::chrono::steady_clock::now();
  const std::vector<TOutlineEntry>& entries = builder_->Entries();
  listed_ = entries.size();
  const int current = CurrentRow();
  // Read from the old rows_ before the filter replaces them. The entry's index is kept, not its
  // row: with rows {2, 5} and row 1 chosen, entry 5 is found again at row 2 of {2, 3, 5}.
  const int chosen = current >= 0 && current < int(rows_.size()) ? rows_[std::size_t(current)] : -1;
  const std::string query = filter_->text().toStdString();
  rows_ = FilterOutline(entries, query);
  int row = -1;
  if (chosen >= 0 && query == shownQuery_) {
    // A list growing keeps the chosen entry.
    const auto at = std::find(rows_.begin(), rows_.end(), chosen);
    if (at != rows_.end()) row = int(at - rows_.begin());
  } else if (!query.empty() && !rows_.empty()) {
    row = 0;  // the letters typed choose the best entry
  }
  shownQuery_ = query;
  if (builder_->Done()) ShowCount();
  {
    // Resetting the model and choosing the row again would otherwise report passing states to
    // ShowChosen; it is called once below, when rows and current row agree.
    QSignalBlocker quiet(list_->selectionModel());
    model_->Reset(&entries, &rows_);
    SetCurrentRow(row);
  }
  ShowChosen();
}

void TOutlinePopup::ShowCount() {
  const int count = int(builder_->Entries().size());
  const int shown = int(rows_.size());
  state_->setText(count == 0      ? QStringLiteral("No procedures or statements")
                  : shown < count ? QStringLiteral("%1 of %2 entries").arg(shown).arg(count)
                                  : QStringLiteral("%1 entries").arg(count));
}

int TOutlinePopup::CurrentRow() const {
  const QModelIndex index = list_->currentIndex();
  return index.isValid() ? index.row() : -1;
}

void TOutlinePopup::SetCurrentRow(int row) {
  if (row < 0) {
    list_->setCurrentIndex(QModelIndex());
    return;
  }
  const QModelIndex index = model_->index(row);
  list_->setCurrentIndex(index);
  list_->scrollTo(index);
}

QStringList TOutlinePopup::Rows() const {
  QStringList rows;
  for (int i = 0; i < model_->rowCount(); ++i) rows << model_->Text(i);
  return rows;
}

void TOutlinePopup::ShowChosen() {
  const int row = CurrentRow();
  if (!builder_ || row < 0 || row >= int(rows_.size())) return;
  const int entry = rows_[std::size_t(row)];
  // A refill that keeps the same entry must not move the editor again.
  if (entry == shownEntry_) return;
  shownEntry_ = entry;
  DisplayPoint target{1, builder_->Entries()[std::size_t(entry)].Line + 1};
  editor_.ProcessCommand(ecGotoLine, '\0', &target);
}

void TOutlinePopup::Accept() {
  ShowChosen();
  // Set before hide, because hideEvent reads it to decide whether the caret goes back. With no
  // entry shown there is nothing to confirm.
  accepted_ = shownEntry_ >= 0;
  hide();
}

bool TOutlinePopup::eventFilter(QObject* watched, QEvent* event) {
  if (watched == filter_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown: {
        const int count = model_->rowCount();
        // With no rows the upper bound below would be -1, under the lower one, which std::clamp
        // does not allow.
        if (count == 0) return true;
        // One row less than fits, so that a page overlaps the last: 300 pixels at 18 a row hold 16
        // and move 15.
        const int page = std::max(1, list_->viewport()->height() /
                                         std::max(1, list_->sizeHintForRow(0)) - 1);
        const int step = key->key() == Qt::Key_Up       ? -1
                         : key->key() == Qt::Key_Down   ? 1
                         : key->key() == Qt::Key_PageUp ? -page
                                                        : page;
        // No current row counts as -1, so Down goes to row 0, and Up is clamped to it as well.
        SetCurrentRow(std::clamp(CurrentRow() + step, 0, count - 1));
        return true;
      }
      case Qt::Key_Return:
      case Qt::Key_Enter:
        Accept();
        return true;
      case Qt::Key_Escape:
        hide();
        return true;
      default:
        break;
    }
  }
  return QFrame::eventFilter(watched, event);
}

// However the list closes without a choice (Esc, a click elsewhere), the caret goes back.
void TOutlinePopup::hideEvent(QHideEvent* event) {
  slices_->stop();
  // From here until the next Open, Slice, Refill and ShowChosen return at once.
  builder_.reset();
  if (!accepted_ && shownEntry_ >= 0) {
    editor_.SetTopLine(topLine_);
    editor_.PlaceCaretAndSelection(caret_, selBegin_, selEnd_);
    // Repeated in case placing the caret scrolled the text.
    editor_.SetTopLine(topLine_);
  }
  shownEntry_ = -1;
  editorWidget_->setFocus();
  QFrame::hideEvent(event);
}

}  // namespace vel
