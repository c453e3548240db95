// How the program ends when it is not closed: on SIGTERM, SIGHUP, SIGINT or SIGQUIT, when
// the X connection breaks, or when the window is destroyed from outside, the journal of
// unsaved changes is flushed to disk, the file is left as it is, and the process exits with
// a non-zero status at once, so that a caller waiting for it (SQL*Plus) goes on; the next
// start offers the changes back.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <memory>

class QSocketNotifier;
class QWidget;

namespace vel {

class TEndGuard final : public QObject, public QAbstractNativeEventFilter {
 public:
  // Catches the signals from now on; they are handled in the event loop, not in the handler.
  TEndGuard();
  ~TEndGuard() override;
  // Watches the window for its destruction by another program.
  void Watch(QWidget& window);

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  void SignalArrived();

  std::unique_ptr<QSocketNotifier> notifier_;
  QWidget* window_ = nullptr;
};

}  // namespace vel
