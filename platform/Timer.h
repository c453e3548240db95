// A repeating timer. The backend that runs it is a process-wide service, so the core can
// create timers without knowing the toolkit; the headless service is ticked by tests.
#pragma once

#include <functional>

namespace vel {

class TTimer;

class ITimerService {
 public:
  virtual ~ITimerService() = default;
  virtual void Start(TTimer& timer, int intervalMs) = 0;
  virtual void Stop(TTimer& timer) = 0;
};

ITimerService& TimerService();
void SetTimerService(ITimerService* service);  // nullptr restores the headless service

class TTimer {
 public:
  TTimer() = default;
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  int Interval() const { return interval_; }
  void SetInterval(int ms);
  // Called by the service at each tick.
  void Tick() {
    if (OnTimer) OnTimer();
  }

  std::function<void()> OnTimer;

 private:
  bool enabled_ = false;  // created stopped
  int interval_ = 1000;
  bool running_ = false;
  void Sync();
};

}  // namespace vel
