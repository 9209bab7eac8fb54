#include "engine/uBurn.h"

#include <algorithm>
#include <string>

#include "engine/uBurnControl.h"
#include "engine/uMath.h"
#include "engine/uPauseGate.h"
#include "expr/uOutputFormat.h"
#include "platform/uAffinity.h"
#include "platform/uClock.h"
#include "util/uLogger.h"

namespace lentiva {

TBurnState BurnState;

int32_t IdleTimeFromShare(int32_t B) {
  if (B >= 1000) return 0;
  if (B <= 0) return 100;
  const int32_t idle = (1000 - B) / 10;
  return idle > 5 ? idle : 5;
}

int64_t BurnTicks(int32_t B, int32_t Idle, int64_t Frequency) {
  int64_t ticks = Frequency;
  if (B < 1000) ticks = RoundDiv(int64_t(B) * Idle * Frequency, (1000 - int64_t(B)) * 1000);
  return ticks > Frequency ? Frequency : ticks < 0 ? 0 : ticks;
}

long double BurnSeconds(int32_t B, int32_t Idle) {
  if (B >= 1000) return 1;
  return B * 0.001L * Idle / (1000 - B);
}

int64_t TDutySchedule::SleepBefore(int64_t Now, int64_t IdleTicks) {
  if (IdleTicks < 0) IdleTicks = 0;
  // A clock that went back, or a burn that ended before its plan (a coarse
  // clock), starts the plan afresh; so does lateness beyond one idle time.
  FPlanned = std::clamp(FPlanned, Now - IdleTicks, Now) + IdleTicks;
  return FPlanned - Now;
}

namespace {

int64_t TicksToNanoseconds(int64_t Ticks, int64_t Frequency) {
  return int64_t(__int128(Ticks) * 1000000000 / Frequency);
}

} // namespace

void BurnProcessorTime(int64_t Ticks, int64_t Since) {
  if (Ticks <= 0) return;
  const int64_t frequency = Timing.PerformanceFrequency.load(std::memory_order_relaxed);
  const int64_t longest = std::max(Ticks, std::min(2 * Ticks, frequency));
  if (Since < 0) Since = ThreadProcessorNanoseconds();
  const int64_t cpuEnd = Since + TicksToNanoseconds(Ticks, frequency);
  const int64_t wallEnd = PerformanceCounter() + longest;
  TPauseGate* gate = CurrentPauseGate;
  while (ThreadProcessorNanoseconds() < cpuEnd && PerformanceCounter() < wallEnd) {
    if (gate && !gate->Pass()) return;
    BusyWaitRound();
  }
}

void StampMessageTime() {
  BurnState.LastMessageTime.store(PerformanceCounter(), std::memory_order_relaxed);
}

void TMyCommand::Execute() {
  BurnState.ActiveBurners.fetch_add(1);
  try {
    Burn();
  } catch (...) {
    Leave();
    throw;
  }
  Leave();
}

void TMyCommand::Burn() {
  constexpr auto relaxed = std::memory_order_relaxed;
  TBurnThreadScope registered;
  TBurnPinner pinner(FIndex);
  TDutySchedule schedule(PerformanceCounter());
  int64_t cycleStart = ThreadProcessorNanoseconds();
  // A pool being destroyed ends its workers too, whatever Running says.
  while (BurnState.Running.load(relaxed) && !Terminated()) {
    if (!PassPauseGate()) break;
    const int32_t pinned = pinner.Processor();
    // One worker tells of a change for all of them.
    if (pinner.Follow() && FIndex == 0)
      LogAdd(u"The processors the burn may use changed to " + ProcessorListText(pinner.Allowed()) +
                 u"; the burn threads follow",
             mlInformation);
    if (pinner.Processor() != pinned) registered.SetProcessor(pinner.Processor());
    const int64_t frequency = Timing.PerformanceFrequency.load(relaxed);
    const int32_t idle = BurnState.IdleTime.load(relaxed);
    const int64_t idleTicks = idle > 0 ? int64_t(idle) * frequency / 1000 : 0;
    const int64_t sleep =
        TicksToNanoseconds(schedule.SleepBefore(PerformanceCounter(), idleTicks), frequency);
    if (CurrentPauseGate) {
      if (!CurrentPauseGate->SleepNanoseconds(sleep)) break;
    } else {
      SleepNanoseconds(sleep);
    }
    const int64_t burn =
        BurnTicks(BurnState.BurnShare.load(relaxed), BurnState.IdleTime.load(relaxed), frequency);
    schedule.Burned(burn);
    const int32_t cpu = pinner.Processor();
    BurnPhaseBegins(cpu);
    BurnProcessorTime(burn, cycleStart);
    BurnPhaseEnds(cpu);
    cycleStart = ThreadProcessorNanoseconds();
    const uint32_t limitMs = BurnState.FreezeLimit.load(relaxed);
    const int64_t frozen = TimeSince(BurnState.LastMessageTime.load(relaxed));
    // The worker that ends the run says so; the others see it ended.
    if (frozen > int64_t(limitMs) * frequency / 1000 && BurnState.Running.exchange(false, relaxed))
      LogAdd(u"The watchdog stopped the run: the user interface did not respond for " +
                 MsToText(frozen * 1000 / frequency, tdOptionalHours, 3, false, ofIO) +
                 u", more than the freeze limit of " +
                 MsToText(limitMs, tdOptionalHours, 3, false, ofIO) + u".",
             mlWarning);
  }
}

void TMyCommand::Leave() {
  // The value returned by the decrement decides, so exactly one worker of a
  // run reports its end.
  if (BurnState.ActiveBurners.fetch_sub(1) != 1) return;
  Synchronize([this] {
    // Once the pool is being destroyed, so is the window that would show it.
    if (!Terminated() && BurnState.AbortProcess) BurnState.AbortProcess();
  });
}

} // namespace lentiva
