// The bar above the text when another program changed the file under a modified text:
// "FILE was changed on disk." with Reload and Keep mine.
#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

namespace vel {

class TFrmMain;

class TDiskChangeBar final : public QFrame {
  Q_OBJECT

 public:
  explicit TDiskChangeBar(TFrmMain& form, QWidget* parent = nullptr);

  // Shows the bar with `text`, or hides it for an empty one.
  void Show(const QString& text);
  QString Text() const;
  QPushButton& ReloadButton() { return *reload_; }
  QPushButton& KeepButton() { return *keep_; }

 private:
  QLabel* label_;
  QPushButton* reload_;
  QPushButton* keep_;
};

}  // namespace vel
