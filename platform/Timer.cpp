/*
 * Starts and stops timers on a replaceable process-wide service, by default one that does nothing.
 * The setters store the new value, then Sync compares what is wanted with running_ and calls the
 * service only when they differ.
 */
#include "platform/Timer.h"

namespace vel {
namespace {

class THeadlessTimerService final : public ITimerService {
 public:
  void Start(TTimer&, int) override {}
  void Stop(TTimer&) override {}
};

THeadlessTimerService g_headless;
ITimerService* g_service = &g_headless;

}  // namespace

ITimerService& TimerService() { return *g_service; }
void SetTimerService(ITimerService* service) { g_service = service ? service : &g_headless; }

TTimer::~TTimer() {
  if (running_) TimerService().Stop(*this);
}

void TTimer::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  Sync();
}

void TTimer::SetInterval(int ms) {
  if (ms == interval_) return;
  interval_ = ms;
  // Without this stop, Sync would find the timer running and never pass on the new interval.
  if (running_) {
    TimerService().Stop(*this);
    running_ = false;
  }
  Sync();
}

void TTimer::Sync() {
  bool shouldRun = enabled_ && interval_ > 0;
  if (shouldRun && !running_) {
    TimerService().Start(*this, interval_);
    running_ = true;
  } else if (!shouldRun && running_) {
    TimerService().Stop(*this);
    running_ = false;
  }
}

}  // namespace vel
