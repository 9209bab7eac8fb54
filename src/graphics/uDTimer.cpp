/*
 * Drives every timer from one idle handler instead of timer messages. Each TDTimer adds itself to
 * a shared driver that the first timer creates and the last one destroys. ApplicationIdle steps
 * each registered timer. While it does so it collects the fewest ticks until any timer is due, and
 * then either lets the message loop wait or sleeps briefly. A step decides whether its timer is
 * due, skips missed steps, updates rate and load figures and runs the handler. Handlers may
 * destroy timers, so both loops walk a copy of the list and look each timer up again.
 */
#include "graphics/uDTimer.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "engine/uMath.h"
#include "platform/uClock.h"
#include "util/uMessages.h"

namespace lentiva {

// Display names in the order of the TEventStep values.
const char16_t* const EventStepNames[EventStepCount] = {u"Interval", u"Frequency", u"CPU"};

namespace {

// The default clock, which forwards to the timing helpers and reads the frequency without
// ordering.
class THelperClock : public TTimerClock {
public:
  int64_t Counter() override { return PerformanceCounter(); }
  int64_t Frequency() override {
    return Timing.PerformanceFrequency.load(std::memory_order_relaxed);
  }
  void Sleep(uint32_t Ms) override { lentiva::Sleep(Ms); }
};

THelperClock HelperClock;
// SetTimerClock keeps this pointer non-null by falling back to HelperClock.
TTimerClock* TheClock = &HelperClock;
TTimerApplication* App = nullptr;
// Created by the first TDTimer and reset by the destructor of the last one, which also removes the
// idle handler.
std::unique_ptr<TDIdleTimer> Driver;

// An event may fire up to 1/50 s before it is due.
int64_t EarlyTolerance(int64_t Frequency) {
  // Worked example: with a frequency of 10,000,000 ticks per second this gives 200,000 ticks, that
  // is 20 ms.
  return RoundDiv(Frequency * 40, int64_t(2000));
}

} // namespace

void SetTimerClock(TTimerClock* C) {
  TheClock = C ? C : &HelperClock;
}
TTimerClock& TimerClock() {
  return *TheClock;
}

void SetTimerApplication(TTimerApplication* A) {
  // The handler is taken off the old application before switching, so no two applications hold it
  // at once.
  if (App && Driver) App->SetIdleHandler(nullptr);
  App = A;
  if (App && Driver) App->SetIdleHandler(ApplicationIdle);
}

bool ApplicationIsActive() {
  return !App || App->Active();
}

void ApplicationActivated(bool Active) {
  if (!Driver) return;
  // A handler may free timers, so each one is looked up again.
  const std::vector<TDTimer*> timers = Driver->Timers;
  for (TDTimer* t : timers) {
    // A handler that destroyed the last timer has already reset the driver.
    if (!Driver) return;
    if (std::find(Driver->Timers.begin(), Driver->Timers.end(), t) != Driver->Timers.end())
      t->ActivationChanged(Active);
  }
}

TDIdleTimer* IdleTimer() {
  return Driver.get();
}

TDIdleTimer::TDIdleTimer() {
  // Without an application, the handler is installed later by SetTimerApplication.
  if (App) App->SetIdleHandler(ApplicationIdle);
}

TDIdleTimer::~TDIdleTimer() {
  if (App) App->SetIdleHandler(nullptr);
}

void ApplicationIdle(bool& Done) {
  // This value stays at the maximum when no timer took part, which means nothing is scheduled.
  int64_t nearest = std::numeric_limits<int64_t>::max();
  if (Driver) {
    const std::vector<TDTimer*> timers = Driver->Timers;
    for (TDTimer* t : timers) {
      if (!Driver) break;
      auto& list = Driver->Timers;
      if (std::find(list.begin(), list.end(), t) != list.end()) t->TimerStep(nearest);
    }
  }
  if (nearest == std::numeric_limits<int64_t>::max()) {
    Done = true;
    return;
  }
  Done = false;
  // The result is half the wait in milliseconds. For example, 100,000 ticks at 10,000,000 per
  // second gives 5 ms. An overdue timer (zero or negative) or a wait under 2 ms gives no sleep.
  const int64_t ms = 500 * nearest / TheClock->Frequency();
  if (ms >= 2) TheClock->Sleep(uint32_t(std::min<int64_t>(ms, 40)));
}

// ---- TDTimer ----------------------------------------------------------------

TDTimer::TDTimer(bool Loading) : FLoading(Loading) {
  // Setting TimLeave here makes the first TimSleep count from creation.
  if (!Driver) Driver = std::make_unique<TDIdleTimer>();
  Driver->Timers.push_back(this);
  TimLeave = TheClock->Counter();
  InitInterval12();
  if (!FLoading && FEnabled) Start();
}

TDTimer::~TDTimer() {
  *FAlive = false;
  if (Driver) {
    auto& list = Driver->Timers;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    Stop();
    if (list.empty()) Driver.reset();
  }
}

void TDTimer::Loaded() {
  if (!FLoading) return;
  FLoading = false;
  if (FEnabled) Start();
}

void TDTimer::SetActiveOnly(bool Value) {
  if (FActiveOnly == Value) return;
  FActiveOnly = Value;
  // Clearing ActiveOnly needs no resume: TimerStep skips only when the timer is both suspended and
  // active-only.
  if (FActiveOnly && FInitialized && !ApplicationIsActive()) Suspend();
}

void TDTimer::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  if (FLoading) return;
  if (FEnabled)
    Start();
  else
    Stop();
}

void TDTimer::SetInterval(uint32_t Value) {
  // Zero is taken as 1, so the divisions in InitInterval12 and TimerStep never see zero.
  if (Value == 0) Value = 1;
  if (FInterval == Value) return;
  FInterval = Value;
  InitInterval12();
}

void TDTimer::SetEventStep(TEventStep Value) {
  if (FEventStep == Value) return;
  FEventStep = Value;
  InitInterval12();
}

void TDTimer::InitInterval12() {
  const int64_t freq = TheClock->Frequency();
  switch (FEventStep) {
  case esInterval:
    // FInterval is in milliseconds here, so 1000 ms at 10,000,000 ticks per second gives
    // 10,000,000 ticks. For esFrequency it is events per second: 60 gives 166,667 ticks. For esCPU
    // the value is replaced on every step.
    FInterval12 = RoundDiv(int64_t(FInterval) * freq, int64_t(1000));
    break;
  case esFrequency:
    FInterval12 = RoundDiv(freq, int64_t(FInterval));
    break;
  case esCPU:
    FInterval12 = FInterval;
    break;
  }
  if (FInterval12 <= 0) FInterval12 = 1;
}

void TDTimer::Reset() {
  FFrameRate = 0;
  FNowFrameRate = 0;
  FOldTime = 0;
  FOldTime2 = 0;
  TotalLags = 0;
  TimerCount = 0;
  Clock = 0;
  ElapsedTime = 0;
  LagCount = 0;
  LagCount2 = 0;
  TimLeave = 0;
  TimSleep = 0;
  TimWork = 0;
  CPUUsage = 0;
  TimWork2 = 0;
  TimSleep2 = 0;
  CPUUsage2 = 0;
  FLastLeaveTime = TheClock->Counter();
}

void TDTimer::Start() {
  // Restarting clears the figures and starts the schedule again from now.
  Stop();
  Reset();
  // An inactive application keeps an active-only timer paused until it is
  // activated; otherwise it would run from a schedule that never started.
  if (FActiveOnly && !ApplicationIsActive())
    Suspend();
  else
    Resume();
  FInitialized = true;
}

void TDTimer::Stop() {
  if (!FInitialized) return;
  Suspend();
  FInitialized = false;
}

void TDTimer::Resume() {
  // The schedule restarts at the present counter, so time spent suspended is not counted as lag.
  FOldTime = TheClock->Counter();
  FOldTime2 = FOldTime;
  FSuspended = false;
}

void TDTimer::ActivationChanged(bool Active) {
  if (Active) {
    DoActivate();
    // The notification goes out whether or not the timer is active-only; only the pausing depends
    // on ActiveOnly.
    if (FInitialized && FActiveOnly) Resume();
  } else {
    DoDeactivate();
    if (FInitialized && FActiveOnly) Suspend();
  }
}

void TDTimer::DoActivate() {
  if (OnActivate) OnActivate(*this);
}

void TDTimer::DoDeactivate() {
  if (OnDeactivate) OnDeactivate(*this);
}

void TDTimer::DoTimer() {
  if (!OnTimer) return;
  try {
    OnTimer(*this);
  } catch (const std::exception& E) {
    LogException(E, this);
  }
}

void TDTimer::TimerStep(int64_t& Nearest) {
  // A handler that opens a modal window runs the idle loop again; its own
  // timer must not fire inside it.
  if (!FEnabled || !FInitialized || FInHandler || (FSuspended && FActiveOnly)) return;
  const int64_t freq = TheClock->Frequency();
  GraphicsState.TimerNow = TheClock->Counter();
  TimSleep = GraphicsState.TimerNow - TimLeave;
  ElapsedTime = GraphicsState.TimerNow - FOldTime;
  if (FEventStep == esCPU) {
    if (FInterval == 0) FInterval = 1;
    // FInterval acts as a percentage of handler load. With TimWork at 2,000 ticks and FInterval at
    // 25, the step becomes 8,000 ticks, so the handler fills about 25% of each step.
    FInterval12 = std::max<int64_t>(1, (100 * TimWork + FInterval / 2) / FInterval);
  }
  // A step is due once the elapsed ticks plus the early tolerance reach the step length.
  if (ElapsedTime > 0 && ElapsedTime + EarlyTolerance(freq) >= FInterval12) {
    ++FNowFrameRate;
    if (GraphicsState.TimerNow - FOldTime2 >= freq) {
      // Events counted over the last second or more, in thousandths per second. For example, 60
      // events over 10,000,000 ticks at 10,000,000 ticks per second gives 60,000.
      FFrameRate = int32_t(
          RoundDiv(int64_t(FNowFrameRate) * freq * 1000, GraphicsState.TimerNow - FOldTime2));
      FNowFrameRate = 0;
      FOldTime2 = GraphicsState.TimerNow;
    }
    // Whole steps elapsed. With a step of 100 ticks and 350 ticks elapsed, lags is 3: two steps
    // count as missed, and FOldTime moves by 300 so the schedule stays on its grid. An early
    // firing at 95 ticks gives 0, which is raised to 1.
    int64_t lags = ElapsedTime / FInterval12;
    if (lags == 0) lags = 1;
    LagCount = uint32_t(lags);
    if (lags > 1) TotalLags += uint32_t(lags - 1);
    FOldTime += lags * FInterval12;
    Clock += ElapsedTime + lags * FInterval12;
    // From here on, ElapsedTime means the ticks since the previous event began, as the handler
    // sees it.
    ElapsedTime = GraphicsState.TimerNow - FLastLeaveTime;
    FLastLeaveTime = GraphicsState.TimerNow;

    // The local copy keeps the flag alive even if the handler destroys this timer.
    const std::shared_ptr<bool> alive = FAlive;
    FInHandler = true;
    DoTimer();
    if (!*alive) return; // freed by its own handler
    FInHandler = false;

    TimLeave = TheClock->Counter();
    TimWork = TimLeave - GraphicsState.TimerNow;
    GraphicsState.TimerNow = TimLeave;
    // Per mille of the time since the previous handler ended that was spent in this handler.
    if (TimWork + TimSleep > 0) CPUUsage = RoundDiv(1000 * TimWork, TimWork + TimSleep);
    TimWork2 += TimWork;
    TimSleep2 += TimSleep;
    // About once a second, the sums become the second-long figures and start again from zero.
    if (TimWork2 + TimSleep2 >= freq) {
      CPUUsage2 = RoundDiv(1000 * TimWork2, TimWork2 + TimSleep2);
      LagCount2 = TotalLags;
      TotalLags = 0;
      TimWork2 = 0;
      TimSleep2 = 0;
    }
    ++TimerCount;
    // Disabled by its own handler: it takes no part in the due time.
    if (!FEnabled || !FInitialized) return;
  }
  // The value can be zero or negative when the timer is behind; the idle handler then does not
  // sleep.
  const int64_t remaining = FOldTime + FInterval12 - GraphicsState.TimerNow;
  if (remaining < Nearest) Nearest = remaining;
}

} // namespace lentiva
