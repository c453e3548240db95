/*
 * Keeps a row of labels in step with the form's status texts. The constructor hooks Show to the
 * form's OnStatusLineChange, so each change refreshes every label. Show also runs a timer while
 * the form's count is incomplete, and each tick has the form count further.
 */
#include "qt/StatusBar.h"

#include <QLabel>
#include <QTimer>

#include "app/Main.h"

namespace vel {

namespace {

// Permanent labels sit at the right and stay visible during a temporary message, which hides the
// others.
QLabel* AddLabel(QStatusBar& bar, const QString& name, bool permanent) {
  auto* label = new QLabel(&bar);  // owned by the bar
  label->setAccessibleName(name);
  label->setContentsMargins(4, 0, 4, 0);
  if (permanent)
    bar.addPermanentWidget(label);
  else
    bar.addWidget(label);
  return label;
}

// An empty text hides its label, so its margins take no room.
void SetText(QLabel& label, const std::string& text) {
  label.setText(QString::fromStdString(text));
  label.setVisible(!text.empty());
}

}  // namespace

TStatusBar::TStatusBar(TFrmMain& form, QWidget* parent) : QStatusBar(parent), form_(form) {
  setAccessibleName(QStringLiteral("Status"));
  setSizeGripEnabled(false);
  position_ = AddLabel(*this, QStringLiteral("Position"), false);
  selection_ = AddLabel(*this, QStringLiteral("Selection"), false);
  note_ = AddLabel(*this, QStringLiteral("File"), false);
  selectionMode_ = AddLabel(*this, QStringLiteral("Selection mode"), true);
  insertMode_ = AddLabel(*this, QStringLiteral("Insert mode"), true);
  lineBreaks_ = AddLabel(*this, QStringLiteral("Line breaks"), true);
  codePage_ = AddLabel(*this, QStringLiteral("Encoding"), true);
  countTimer_ = new QTimer(this);  // owned by the bar
  countTimer_->setInterval(0);
  connect(countTimer_, &QTimer::timeout, this, &TStatusBar::CountSlice);
  form_.OnStatusLineChange = [this] { Show(); };
  // Must come last: it uses every label and the timer.
  Show();
}

void TStatusBar::Show() {
  const TStatusTexts& texts = form_.StatusLine().Texts();
  SetText(*position_, texts.Position);
  SetText(*selection_, texts.Selection);
  SetText(*note_, form_.NewFile() ? "New file" : "");
  SetText(*selectionMode_, texts.SelectionMode);
  SetText(*insertMode_, texts.InsertMode);
  SetText(*lineBreaks_, texts.LineBreaks);
  SetText(*codePage_, texts.CodePage);
  // What is left of a large selection is counted between events.
  if (!form_.StatusLine().Complete())
    countTimer_->start();
  else
    countTimer_->stop();
}

// The result can be ignored: only Show stops the timer, so the count's end has to arrive through
// OnStatusLineChange.
void TStatusBar::CountSlice() {
  form_.CountStatus();
}

void TStatusBar::FinishCount() {
  while (!form_.CountStatus()) {
  }
}

// Reads the labels' texts, not their visibility, so it also works before the bar is on screen.
QString TStatusBar::Text() const {
  QStringList parts;
  for (const QLabel* label :
       {position_, selection_, note_, selectionMode_, insertMode_, lineBreaks_, codePage_})
    if (!label->text().isEmpty()) parts << label->text();
  return parts.join(QStringLiteral("  "));
}

}  // namespace vel
