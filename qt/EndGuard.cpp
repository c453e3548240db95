#include "qt/EndGuard.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "recovery/RecoveryJournal.h"

namespace vel {
namespace {

int signalPipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// Only what is safe in a handler: the signal's number goes to the event loop.
void OnSignal(int number) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  if (::write(signalPipe[1], &byte, 1) < 0) {
  }
  errno = saved;
}

[[noreturn]] void EndNow(int status) {
  TRecoveryJournal::SyncAll();
  std::_Exit(status);
}

// The X server's DestroyNotify, as xcb hands it over.
struct TDestroyNotify {
  std::uint8_t responseType;
  std::uint8_t pad;
  std::uint16_t sequence;
  std::uint32_t event;
  std::uint32_t window;
};
constexpr std::uint8_t kDestroyNotify = 17;

}  // namespace

TEndGuard::TEndGuard() {
  // Qt ends the process with exit() when the X connection breaks.
  std::atexit([] { TRecoveryJournal::SyncAll(); });
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : kSignals) ::sigaction(number, &action, nullptr);
  notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { SignalArrived(); });
  QCoreApplication::instance()->installNativeEventFilter(this);
}

TEndGuard::~TEndGuard() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  for (int number : kSignals) ::sigaction(number, &action, nullptr);
}

void TEndGuard::Watch(QWidget& window) { window_ = &window; }

void TEndGuard::SignalArrived() {
  unsigned char number = 0;
  if (::read(signalPipe[0], &number, 1) != 1) return;
  EndNow(128 + number);
}

bool TEndGuard::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (!window_ || eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const TDestroyNotify*>(message);
  // Qt destroys its window only once it is hidden; a visible one went from outside.
  if ((event->responseType & 0x7F) == kDestroyNotify && window_->isVisible() &&
      event->window == window_->winId())
    EndNow(1);
  return false;
}

}  // namespace vel
