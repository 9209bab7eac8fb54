#pragma once
// TDTimer: the program's own timer. It is not driven by timer messages: every
// timer of the process is stepped from the application's idle handler by one
// shared driver, TDIdleTimer, measuring time in the ticks of the timing
// helpers. A timer steps at a fixed interval, at a fixed rate or at a share of
// processor time, catches up after a lag by skipping the missed steps (never
// by firing them in a burst), can pause while the application is inactive, and
// keeps measured figures its handler can read.
//
// The application object reaches the timers through two small ports: the
// clock (the timing helpers unless a test installs its own) and the
// application (where the idle handler is installed and whether the
// application is active). The user interface calls ApplicationActivated when
// the application becomes active or inactive.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "graphics/uGraphicsState.h"
#include "util/uTypes.h"

namespace lentiva {

// What Interval means.
enum TEventStep : uint8_t { esInterval, esFrequency, esCPU };
constexpr int EventStepCount = 3;
extern const char16_t* const EventStepNames[EventStepCount];

class TDTimer;
using TDTimerEvent = std::function<void(TDTimer& Sender)>;
using TNotifyEvent = std::function<void(TObject& Sender)>;

// The time base of the timers.
class TTimerClock {
public:
  virtual ~TTimerClock() = default;
  virtual int64_t Counter() = 0;
  virtual int64_t Frequency() = 0;
  virtual void Sleep(uint32_t Ms) = 0;
};
// Installs Clock (not owned); null restores the timing helpers.
void SetTimerClock(TTimerClock* Clock);
TTimerClock& TimerClock();

// The idle handler's done flag tells the message loop to wait for the next
// message (true) or to call the handler again at once (false).
using TIdleHandler = std::function<void(bool& Done)>;

// The application object as the timers need it.
class TTimerApplication {
public:
  virtual ~TTimerApplication() = default;
  // Installs the idle handler; an empty one removes it.
  virtual void SetIdleHandler(TIdleHandler Handler) = 0;
  virtual bool Active() const = 0;
};
// Installs App (not owned; null: no application, which counts as active). An
// existing driver moves its idle handler to it.
void SetTimerApplication(TTimerApplication* App);
bool ApplicationIsActive();
// Tells every timer that the application became active or inactive.
void ApplicationActivated(bool Active);

// GraphicsState.TimerNow: the counter value read by the most recent timer
// step.

class TDTimer : public TObject {
public:
  // Loading: the timer waits for Loaded before it starts (a window still
  // being built); otherwise it starts at once when enabled.
  explicit TDTimer(bool Loading = false);
  ~TDTimer() override;
  TDTimer(const TDTimer&) = delete;
  TDTimer& operator=(const TDTimer&) = delete;

  // The owner finished loading: an enabled timer starts.
  void Loaded();

  bool ActiveOnly() const { return FActiveOnly; }
  void SetActiveOnly(bool Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  uint32_t Interval() const { return FInterval; }
  void SetInterval(uint32_t Value);
  TEventStep EventStep() const { return FEventStep; }
  void SetEventStep(TEventStep Value);
  // Achieved events per second in thousandths, updated about once a second.
  int32_t FrameRate() const { return FFrameRate; }
  // The current step length in counter ticks.
  int64_t StepLength() const { return FInterval12; }
  bool Suspended() const { return FSuspended; }
  bool Started() const { return FInitialized; }

  TDTimerEvent OnTimer;
  TNotifyEvent OnActivate, OnDeactivate;

  // Clears the measured figures.
  void Reset();

  // Measured figures, readable by the handler.
  uint32_t TimerCount = 0;             // events since the last reset
  int64_t Clock = 0;                   // animation clock in counter ticks
  int64_t ElapsedTime = 0;             // during the handler: ticks since the previous event began
  uint32_t LagCount = 0;               // steps covered by the current event (1 when on time)
  uint32_t LagCount2 = 0;              // missed steps in the last completed second
  int64_t TimLeave = 0;                // counter when the last handler returned
  int64_t TimSleep = 0;                // ticks from the end of the last handler to this step
  int64_t TimWork = 0;                 // ticks the last handler took
  int64_t CPUUsage = 0;                // per mille of time in the last handler
  int64_t TimWork2 = 0, TimSleep2 = 0; // sums over the current second
  int64_t CPUUsage2 = 0;               // per mille of handler time over the last second

protected:
  virtual void DoActivate();
  virtual void DoDeactivate();
  // Runs OnTimer; a standard exception it raises is logged, not passed on.
  virtual void DoTimer();

private:
  friend void ApplicationIdle(bool& Done);
  friend void ApplicationActivated(bool Active);
  bool FActiveOnly = false;
  bool FEnabled = true;
  bool FSuspended = false;
  int32_t FFrameRate = 0;
  bool FInitialized = false;
  bool FLoading;
  bool FInHandler = false;
  // Cleared by the destructor, so that a step whose handler freed the timer
  // does not touch it afterwards.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  TEventStep FEventStep = esInterval;
  uint32_t FInterval = 1000;
  int64_t FInterval12 = 1;
  int32_t FNowFrameRate = 0;
  int64_t FOldTime = 0;
  int64_t FOldTime2 = 0;
  int64_t FLastLeaveTime = 0;
  uint32_t TotalLags = 0;

  void InitInterval12();
  void Start();
  void Stop();
  void Suspend() { FSuspended = true; }
  void Resume();
  void ActivationChanged(bool Active);
  // One step from the idle driver; lowers Nearest to the ticks until this
  // timer is due.
  void TimerStep(int64_t& Nearest);
};

// The shared driver: exists while at least one timer exists.
class TDIdleTimer : public TObject {
public:
  TDIdleTimer();
  ~TDIdleTimer() override;
  // The registered timers, in creation order.
  std::vector<TDTimer*> Timers;
};
// The driver, or null when no timer exists.
TDIdleTimer* IdleTimer();
// The application's idle handler: steps every timer, then tells the loop to
// wait for messages (no timer running) or sleeps up to half of the time until
// the nearest timer is due, at most 40 ms.
void ApplicationIdle(bool& Done);

} // namespace lentiva
