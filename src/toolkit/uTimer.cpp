/*
 * Two timers on Qt's event loop: TTimer, which a window controls through its interval and enabled
 * flag, and TEventLoopTimer, which calls TTimerPort::Tick for a periodic save.
 */
#include "toolkit/uTimer.h"

#include <chrono>

namespace lentiva {

TTimer::TTimer() {
  QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] {
    if (OnTimer) OnTimer();
  });
  // With the defaults of 1000 ms and enabled, the timer runs from construction.
  Update();
}

void TTimer::SetInterval(int32_t Milliseconds) {
  // A negative interval counts as 0, which stops the timer.
  FInterval = Milliseconds < 0 ? 0 : Milliseconds;
  Update();
}

void TTimer::SetEnabled(bool Enabled) {
  FEnabled = Enabled;
  Update();
}

void TTimer::Update() {
  if (FEnabled && FInterval > 0)
    FTimer.start(FInterval);
  else
    FTimer.stop();
}

namespace {

class TEventLoopTimer final : public TTimerPort {
public:
  TEventLoopTimer() {
    QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] { Tick(); });
  }
  void Start(uint32_t IntervalMs) override {
    // Whole seconds are close enough for intervals of many seconds.
    FTimer.setTimerType(IntervalMs >= 10000 ? Qt::VeryCoarseTimer : Qt::CoarseTimer);
    // Starting a running timer restarts the count from now.
    FTimer.start(std::chrono::milliseconds(IntervalMs));
  }
  void Stop() override { FTimer.stop(); }

private:
  QTimer FTimer;
};

} // namespace

std::unique_ptr<TTimerPort> NewEventLoopTimer() {
  return std::make_unique<TEventLoopTimer>();
}

} // namespace lentiva
