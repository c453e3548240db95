/*
 * Runs the editor's search from a bar of fields and toggles, which doubles as the prompt for going
 * to a line. Open fills the fields and remembers the caret and selection; after that a change or a
 * command goes through Compile, then the search itself, then ShowOutcome and RestartCount.
 * Pattern, range, replacement and outcome live in the editor's search object, so this class mostly
 * feeds that object and reads it back. Matches are counted in short slices driven by a timer,
 * which keeps typing fluent in a long text.
 */
#include "qt/FindBar.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "editor/VelEditKeyCmds.h"
#include "text/CodePage.h"
#include "view/VelEdit.h"

namespace vel {

namespace {

// Each slice of counting between events stays well under a frame.
constexpr auto kCountSlice = std::chrono::milliseconds(8);

// Fixed to English so that the grouping fits the English messages whatever the user's locale:
// 12345 reads "12,345".
QString Number(std::size_t n) { return QLocale(QLocale::English).toString(qulonglong(n)); }

// The search compares bytes in the active code page, so typed text is converted before it gets
// there and converted back for display. The UTF-8 bytes need a variable of their own because the
// view passed on points into them.
std::string ToCodePage(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return ActiveCodePage().FromUtf8(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

QString FromCodePage(std::string_view bytes) {
  return QString::fromStdString(ActiveCodePage().ToUtf8(bytes));
}

// Clicking a toggle leaves the focus, and so the typing position, in the field. The shortcut
// clicks the button, so key and mouse raise the same signal, and its context limits it to times
// when the focus is inside the bar.
QToolButton* Toggle(const QString& text, const QString& name, const QKeySequence& key,
                    QWidget* parent) {
  auto* button = new QToolButton(parent);  // owned by the bar
  button->setText(text);
  button->setCheckable(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setAccessibleName(name);
  button->setToolTip(name + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) +
                     QStringLiteral(")"));
  auto* shortcut = new QShortcut(key, parent);  // owned by the bar
  shortcut->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(shortcut, &QShortcut::activated, button, &QToolButton::click);
  return button;
}

QLineEdit* Field(const QString& name, QWidget* parent) {
  auto* field = new QLineEdit(parent);  // owned by the bar
  field->setAccessibleName(name);
  // Not a tab stop of the window: Tab in the text still indents; the bar moves between its
  // own fields.
  field->setFocusPolicy(Qt::ClickFocus);
  field->setClearButtonEnabled(true);
  return field;
}

// "line 7", "lines 7 and 9", "lines 7, 9, 12 and 4 more": the lines PCRE2 gave up on.
QString GaveUpLines(const TVelEditSearch& search) {
  const std::vector<int>& lines = search.GaveUpLines;
  if (lines.empty()) return {};
  if (lines.size() == 1) return QStringLiteral("line ") + Number(std::size_t(lines[0]));
  QString text = QStringLiteral("lines ");
  // The list may hold fewer lines than were counted: 7, 9 and 12 with a count of 7 leaves "4
  // more". The count must not be below the list's size, as the unsigned difference would wrap
  // round.
  const std::size_t more = search.GaveUpCount - lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0)
      text += i + 1 == lines.size() && more == 0 ? QStringLiteral(" and ") : QStringLiteral(", ");
    text += Number(std::size_t(lines[i]));
  }
  if (more > 0) text += QStringLiteral(" and ") + Number(more) + QStringLiteral(" more");
  return text;
}

// The selection when it is a match the counter can find: a stream within one line.
std::optional<TTextMatch> SelectedMatch(const TCustomVelEdit& editor) {
  const TextPoint first = editor.SelectionFirst();
  const TextPoint last = editor.SelectionLast();
  if (editor.SelectionMode() != smNormal || first.Line != last.Line) return std::nullopt;
  return TTextMatch{first.Line - 1,
                    {std::size_t(first.Char - 1), std::size_t(last.Char - first.Char)}};
}

}  // namespace

TFindBar::TFindBar(TCustomVelEdit& editor, QWidget* editorWidget, QWidget* parent)
    : QWidget(parent), editor_(editor), editorWidget_(editorWidget) {
  setAccessibleName(QStringLiteral("Find bar"));
  auto* grid = new QGridLayout(this);  // owned by this widget
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(2);

  findLabel_ = new QLabel(QStringLiteral("Find"), this);
  find_ = Field(QStringLiteral("Find"), this);
  findLabel_->setBuddy(find_);
  matchCase_ = Toggle(QStringLiteral("Aa"), QStringLiteral("Match case"),
                      QKeySequence(Qt::ALT | Qt::Key_C), this);
  wholeWords_ = Toggle(QStringLiteral("W"), QStringLiteral("Whole words"),
                       QKeySequence(Qt::ALT | Qt::Key_W), this);
  regex_ = Toggle(QStringLiteral(".*"), QStringLiteral("Regular expression"),
                  QKeySequence(Qt::ALT | Qt::Key_R), this);
  message_ = new QLabel(this);
  message_->setAccessibleName(QStringLiteral("Search message"));
  count_ = new QLabel(this);
  count_->setAccessibleName(QStringLiteral("Matches"));

  replaceLabel_ = new QLabel(QStringLiteral("Replace with"), this);
  replace_ = Field(QStringLiteral("Replace with"), this);
  replaceLabel_->setBuddy(replace_);
  inSelection_ = Toggle(QStringLiteral("In selection"), QStringLiteral("In selection"),
                        QKeySequence(Qt::ALT | Qt::Key_L), this);
  replaceAll_ = new QToolButton(this);
  replaceAll_->setText(QStringLiteral("Replace All"));
  replaceAll_->setFocusPolicy(Qt::NoFocus);
  replaceAll_->setToolTip(QStringLiteral("Replace All (Ctrl+Alt+Enter)"));

  lineLabel_ = new QLabel(QStringLiteral("Go to line"), this);
  line_ = Field(QStringLiteral("Go to line"), this);
  line_->setPlaceholderText(QStringLiteral("line or line:column"));
  lineLabel_->setBuddy(line_);

  grid->addWidget(findLabel_, 0, 0);
  // The label and field for going to a line share their cells with those for finding; Open shows
  // one pair and hides the other.
  grid->addWidget(lineLabel_, 0, 0);
  grid->addWidget(find_, 0, 1);
  grid->addWidget(line_, 0, 1);
  grid->addWidget(matchCase_, 0, 2);
  grid->addWidget(wholeWords_, 0, 3);
  grid->addWidget(regex_, 0, 4);
  grid->addWidget(count_, 0, 5);
  grid->addWidget(message_, 0, 6);
  grid->addWidget(replaceLabel_, 1, 0);
  grid->addWidget(replace_, 1, 1);
  grid->addWidget(inSelection_, 1, 2, 1, 2);
  grid->addWidget(replaceAll_, 1, 4, 1, 2);
  grid->setColumnStretch(1, 3);
  grid->setColumnStretch(6, 2);

  countTimer_ = new QTimer(this);
  // With an interval of 0 the timer fires whenever the event loop has dealt with its pending
  // events, so counting gives way to keys and painting.
  countTimer_->setInterval(0);
  connect(countTimer_, &QTimer::timeout, this, &TFindBar::CountSlice);

  for (QLineEdit* field : {find_, replace_, line_}) field->installEventFilter(this);
  // textEdited reports only the user's typing, so filling the field in Open starts no search. The
  // replacement below uses textChanged instead, so that text set by the program reaches the search
  // too.
  connect(find_, &QLineEdit::textEdited, this, &TFindBar::SearchAsYouType);
  for (QToolButton* option : {matchCase_, wholeWords_, regex_})
    connect(option, &QToolButton::toggled, this, &TFindBar::SearchAsYouType);
  connect(inSelection_, &QToolButton::toggled, this, [this](bool on) {
    UseRange(on);
    editor_.Invalidate();  // the marks keep to the range
    RestartCount();
  });
  connect(replaceAll_, &QToolButton::clicked, this, [this] { RunCommand(ecReplaceAll); });
  connect(replace_, &QLineEdit::textChanged, this,
          [this](const QString& text) { editor_.Search().SetReplacement(ToCodePage(text)); });
  hide();
}

TFindBar::~TFindBar() = default;

void TFindBar::Open(TVelEditorCommand command) {
  const bool goingToLine = command == ecShowGotoLine;
  const bool replacing = command == ecShowReplace;
  for (QWidget* w : std::initializer_list<QWidget*>{findLabel_, find_, matchCase_, wholeWords_,
                                                    regex_, count_})
    w->setVisible(!goingToLine);
  for (QWidget* w : std::initializer_list<QWidget*>{replaceLabel_, replace_, inSelection_,
                                                    replaceAll_})
    w->setVisible(replacing);
  lineLabel_->setVisible(goingToLine);
  line_->setVisible(goingToLine);
  SetMessage({}, false);
  show();
  // Marks would only distract while going to a line, so they are switched on just for finding and
  // replacing.
  editor_.Search().MarkMatches = !goingToLine;
  editor_.Invalidate();
  if (goingToLine) {
    line_->setText(QStringLiteral("%1").arg(editor_.CaretPos().Line));
    line_->selectAll();
    line_->setFocus();
    return;
  }
  // Kept so that typing can search again from the same place, and put the caret and selection back
  // when nothing matches.
  origin_ = editor_.CaretPos();
  originBegin_ = editor_.SelectionBegin();
  originEnd_ = editor_.SelectionEnd();
  const TextPoint first = editor_.SelectionFirst();
  const TextPoint last = editor_.SelectionLast();
  const bool selected = editor_.HasSelection();
  if (selected && first.Line == last.Line && editor_.SelectionMode() == smNormal) {
    find_->setText(FromCodePage(editor_.SelectedText()));
    // Searching from the start of the selection finds the selected text itself first; from a caret
    // at its end, the search would jump to the next match.
    origin_ = first;
  } else {
    find_->setText(FromCodePage(editor_.Search().Text()));
  }
  // A selection over several lines is where Replace All works, until the user says otherwise.
  rangeStart_ = first;
  rangeEnd_ = last;
  const bool range = replacing && selected && first.Line != last.Line;
  inSelection_->setEnabled(range || inSelection_->isChecked());
  {
    // Unblocked, the toggle's handler would restart the count before the new pattern is compiled.
    // The range is set by hand just below instead.
    const QSignalBlocker block(inSelection_);
    inSelection_->setChecked(range);
  }
  UseRange(range);
  find_->selectAll();
  find_->setFocus();
  // Opening compiles and counts but does not search, so the caret stays where it was until the
  // user types or runs a command.
  if (Compile()) RestartCount();
}

void TFindBar::Close() {
  // Stopped first, or the timer would go on counting for a hidden bar. The pattern itself stays in
  // the search object, from which Open can fill the field again.
  countTimer_->stop();
  counter_.Stop();
  UseRange(false);  // F3 without the bar searches the whole text
  editor_.Search().MarkMatches = false;
  editor_.Invalidate();
  hide();
  editorWidget_->setFocus();
}

// Hands the field and the three options to the search, and shows the error with its position if
// the pattern is not valid. On false the callers must stop, as there is no pattern to search with.
bool TFindBar::Compile() {
  TSearchOptions options;
  options.MatchCase = matchCase_->isChecked();
  options.WholeWords = wholeWords_->isChecked();
  options.RegularExpression = regex_->isChecked();
  TVelEditSearch& search = editor_.Search();
  const bool compiled = search.SetText(ToCodePage(find_->text()), options);
  editor_.Invalidate();  // the marks of the matches change with the pattern
  if (compiled) return true;
  const TSearchPattern& pattern = search.Pattern();
  SetMessage(QString::fromStdString(pattern.Error()) +
                 QStringLiteral(" (at %1)").arg(qulonglong(pattern.ErrorOffset())),
             true);
  // The old count belongs to the previous pattern and would mislead beside the error.
  countTimer_->stop();
  counter_.Stop();
  count_->clear();
  return false;
}

void TFindBar::SearchAsYouType() {
  SetMessage({}, false);
  if (!Compile()) return;
  // Emptying the field undoes the search: the caret and selection return to where they were when
  // the bar opened.
  if (editor_.Search().Pattern().Empty()) {
    editor_.PlaceCaretAndSelection(origin_, originBegin_, originEnd_);
    RestartCount();
    return;
  }
  // In a selection, finding as you type starts at its start.
  const TVelEditSearch& search = editor_.Search();
  // Each keystroke searches from the origin, not from the last match. In "set select", typing "se"
  // finds "set" and "sel" moves on to "select"; deleting the "l" goes back to "set".
  const TSearchOutcome outcome =
      editor_.FindFrom(search.HasRange() ? search.RangeStart : origin_, true);
  if (outcome == soNotFound) editor_.PlaceCaretAndSelection(origin_, originBegin_, originEnd_);
  ShowOutcome(true);
  RestartCount();
}

void TFindBar::RunCommand(TVelEditorCommand command) {
  SetMessage({}, false);
  // The field as it stands, also where it was set without typing.
  if (!Compile()) return;
  // The command leaves its result in the search object, where ShowOutcome reads it, so the order
  // of these calls matters.
  editor_.ProcessCommand(command, '\0', nullptr);
  ShowOutcome(command != ecFindPrevious, command == ecReplaceAll);
  RestartCount();
}

void TFindBar::GoToLine() {
  // N or N:C, the column counted in cells from 1 as a line:column display shows it.
  const QStringList parts = line_->text().trimmed().split(QLatin1Char(':'));
  bool lineOk = false;
  // Starts as true because the column may be left out: "120" means column 1. "12:" fails on its
  // empty column, and "1:2:3" on having too many parts.
  bool columnOk = true;
  const int line = parts.value(0).trimmed().toInt(&lineOk);
  const int column = parts.size() > 1 ? parts.value(1).trimmed().toInt(&columnOk) : 1;
  if (parts.size() > 2 || !lineOk || !columnOk || line < 1 || column < 1) {
    SetMessage(QStringLiteral("Not a line number: type a line, or line:column"), true);
    return;
  }
  // The column comes first in a display point, the reverse of what the user types.
  DisplayPoint target{column, line};
  editor_.ProcessCommand(ecGotoLine, '\0', &target);
  Close();
}

// Turns the outcome of the last search into a message. The direction matters only for the text
// about wrapping round, and replacedAll only for a search that gave up, where the replacements
// already made are told as well.
void TFindBar::ShowOutcome(bool forward, bool replacedAll) {
  const TVelEditSearch& search = editor_.Search();
  switch (search.Outcome) {
    case soFound: SetMessage({}, false); break;
    case soWrapped:
      SetMessage(forward ? QStringLiteral("Continued from the top")
                         : QStringLiteral("Continued from the bottom"),
                 false);
      break;
    case soNotFound: SetMessage(QStringLiteral("No match"), true); break;
    case soBadPattern:
      SetMessage(QString::fromStdString(search.Pattern().Error()) +
                     QStringLiteral(" (at %1)").arg(qulonglong(search.Pattern().ErrorOffset())),
                 true);
      break;
    case soReplaced: SetMessage(Number(search.Replaced) + QStringLiteral(" replaced"), false); break;
    case soReadOnly: SetMessage(QStringLiteral("The text is read-only"), true); break;
    case soGaveUp:
      SetMessage((replacedAll ? Number(search.Replaced) + QStringLiteral(" replaced; the")
                              : QStringLiteral("The")) +
                     QStringLiteral(" expression is too complex for ") + GaveUpLines(search),
                 true);
      break;
    case soBadReplacement:
      // The last argument puts the error colour on the replacement field, because the fault is
      // there and not in the pattern.
      SetMessage(QString::fromStdString(search.PreparedReplacement().Error()), true, true);
      break;
    case soNone: break;
  }
}

void TFindBar::SetMessage(const QString& text, bool bad, bool aboutReplacement) {
  message_->setText(text);
  const bool marked = bad && !text.isEmpty();
  for (QLineEdit* field : {find_, line_, replace_}) {
    QPalette palette = field->palette();
    // A field is tinted when the message is bad and concerns its side: the replacement field for a
    // replacement error, the other two otherwise. The rest get the normal colour back, so an empty
    // message clears every mark.
    palette.setColor(QPalette::Base, marked && (field == replace_) == aboutReplacement
                                         ? QColor(0xff, 0xdd, 0xdd)
                                         : this->palette().color(QPalette::Base));
    field->setPalette(palette);
  }
}

void TFindBar::UseRange(bool on) {
  TVelEditSearch& search = editor_.Search();
  // Positions count from 1, so zeros stand for no range. The remembered ends stay in their own
  // members, and the toggle can bring them back.
  search.RangeStart = on ? rangeStart_ : TextPoint{0, 0};
  search.RangeEnd = on ? rangeEnd_ : TextPoint{0, 0};
}

// ---- Counting the matches between events ----

void TFindBar::RestartCount() {
  const TVelEditSearch& search = editor_.Search();
  if (!search.Usable()) {
    countTimer_->stop();
    counter_.Stop();
    count_->clear();
    return;
  }
  // Only after a successful search is the selection taken as a match to number; otherwise any text
  // the user had selected could be counted as one.
  const bool onMatch = search.Outcome == soFound || search.Outcome == soWrapped;
  const std::optional<TTextRange> range = search.Range();
  counter_.Start(search.Pattern(), editor_.Lines(), onMatch ? SelectedMatch(editor_) : std::nullopt,
                 range ? &*range : nullptr);
  countedVersion_ = editor_.TextVersion();
  // The first slice runs at once, so a short text shows its total without waiting for the timer.
  CountSlice();
}

void TFindBar::CountSlice() {
  // After an edit the matches counted so far may have moved or gone, so the count begins again.
  // RestartCount records the new version before it calls back here, which ends the recursion after
  // one step.
  if (editor_.TextVersion() != countedVersion_) {
    RestartCount();
    return;
  }
  if (counter_.Running()) counter_.Run(kCountSlice);
  ShowCount();
  if (counter_.Running())
    countTimer_->start();
  else
    countTimer_->stop();
}

// Counts the rest in one go without returning to the event loop, so on a long text the window does
// not respond until it is done.
void TFindBar::FinishCount() {
  while (counter_.Running()) counter_.Run(kCountSlice);
  countTimer_->stop();
  ShowCount();
}

void TFindBar::ShowCount() {
  // The counter's line is numbered from 0, hence the 1 added for display. An existing message is
  // kept, as it already tells how the last command went.
  if (counter_.GaveUpLine() >= 0) {
    count_->clear();
    if (message_->text().isEmpty())
      SetMessage(QStringLiteral("The expression is too complex for line ") +
                     Number(std::size_t(counter_.GaveUpLine()) + 1),
                 true);
    return;
  }
  // "No match" or "3 replaced" already says it: no "0 matches" beside it.
  if (counter_.Count() == 0 && !message_->text().isEmpty()) {
    count_->clear();
    return;
  }
  // A plus marks a count still under way: "1,200+ matches", or "3 of 1,200+" when the selected
  // match has a number. The singular needs a finished count, since "1+" may yet grow.
  const QString total = Number(counter_.Count()) + (counter_.Complete() ? QString() : "+");
  if (counter_.Ordinal() > 0)
    count_->setText(Number(counter_.Ordinal()) + QStringLiteral(" of ") + total);
  else
    count_->setText(total + (counter_.Count() == 1 && counter_.Complete()
                                 ? QStringLiteral(" match")
                                 : QStringLiteral(" matches")));
}

QString TFindBar::Message() const { return message_->text(); }
QString TFindBar::CountText() const { return count_->text(); }

// ---- Keys of the fields ----

bool TFindBar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  // Keys of the numeric pad carry a modifier of their own, which would make its Enter fail the
  // comparisons below.
  const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  if (key->key() == Qt::Key_Escape) {
    Close();
    return true;
  }
  if (watched == line_) {
    // Other keys, Tab included, go on to the field as usual; returning true would swallow them.
    if (!enter) return false;
    GoToLine();
    return true;
  }
  if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
    // Tab and Shift+Tab do the same, as there are only two fields to move between. With the
    // replacement hidden the key is still consumed, so the focus stays in the bar.
    if (replace_->isVisible()) (watched == find_ ? replace_ : find_)->setFocus();
    return true;
  }
  if (enter && mods == (Qt::ControlModifier | Qt::AltModifier)) {
    if (replace_->isVisible()) RunCommand(ecReplaceAll);
    return true;
  }
  // Must come before the general case below, which would take a plain Enter here as a search for
  // the next match.
  if (enter && watched == replace_ && mods == Qt::NoModifier) {
    RunCommand(ecReplaceNext);
    return true;
  }
  // Enter and F3 search forward, and backward with Shift. In the replacement field this still
  // applies to F3 and Shift+Enter.
  if ((enter || key->key() == Qt::Key_F3) && (mods & ~Qt::ShiftModifier) == 0) {
    RunCommand(mods & Qt::ShiftModifier ? ecFindPrevious : ecFindNext);
    return true;
  }
  return false;
}

}  // namespace vel
