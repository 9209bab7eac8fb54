#pragma once
// A clock for the event timers that only moves when a test moves it, so that
// windows driven by event timers step exactly as often as the test says,
// however fast the machine is.
#include "graphics/uDTimer.h"

namespace lentiva::test {

class TimerTestClock : public TTimerClock {
public:
  static constexpr int64_t Freq = 1000000; // ticks per second
  int64_t Now = 1000000000;

  TimerTestClock() { SetTimerClock(this); }
  ~TimerTestClock() override { SetTimerClock(nullptr); }

  int64_t Counter() override { return Now; }
  int64_t Frequency() override { return Freq; }
  void Sleep(uint32_t) override {}

  // Moves the time on and lets every due timer fire once.
  void Step(double Ms) {
    Now += int64_t(Ms * Freq / 1000);
    bool done = false;
    ApplicationIdle(done);
  }
};

} // namespace lentiva::test
