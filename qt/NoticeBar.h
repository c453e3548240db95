// A bar above the text for what the user should know but need not answer (no journal can be
// kept, another window keeps it): it never takes the focus, so typing goes on into the text.
#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

namespace vel {

class TNoticeBar final : public QFrame {
  Q_OBJECT

 public:
  explicit TNoticeBar(QWidget* parent = nullptr);

  // Shows the bar with `text`, or hides it for an empty one.
  void Show(const QString& text);
  QString Text() const;
  QToolButton& CloseButton() { return *close_; }

 private:
  QLabel* label_;
  QToolButton* close_;
};

}  // namespace vel
