#pragma once
// The burn worker: the shared burn state, the duty rules and the work item
// that keeps one processor busy for the chosen share of each cycle.
//
// Exactness: the cycle is idle sleep, then burn, as the duty rules give them,
// but two things the system does are made up for, so that the share holds
// with a burn thread on every processor and other work beside it. A sleep
// ends later than asked (the system's timer and scheduling latency); the
// cycles run on a schedule, and the next sleep ends the idle time after the
// planned end of the previous burn, so the lateness shortens that sleep
// instead of lengthening every cycle (lateness beyond one idle time is
// forgiven, as after a pause). And the burn counts the thread's own
// processor time, not the time that passed, so that time the system gives to
// other work in the middle of a burn is burned afterwards; a burn never takes
// more than twice its time, nor more than one second unless it is asked for
// one second. That count starts where the previous burn ended, so the
// processor time that going to sleep and waking up costs the thread is part
// of the cycle's burn instead of coming on top of it.
//
// The user-interface thread writes the shared values at any time; every
// worker reads them afresh each cycle, so a change takes effect from the next
// cycle on. Relaxed atomics suffice: a worker may see a change one cycle late
// but never a torn value.
#include <atomic>
#include <cstdint>
#include <functional>

#include "engine/uThreadPool.h"

namespace lentiva {

// The engine's process-wide state: what the user-interface thread shares
// with the burn workers, and the hooks the application installs.
struct TBurnState {
  // Set by Run, cleared by Stop, on close and by the watchdog; the watchdog's
  // stop is logged as a warning with how long the user interface was frozen.
  std::atomic<bool> Running{false};
  // Per mille, 0..1000.
  std::atomic<int32_t> BurnShare{0};
  // Milliseconds slept per cycle.
  std::atomic<int32_t> IdleTime{0};
  // Milliseconds the user interface may go without handling a message before
  // the watchdog ends the run.
  std::atomic<uint32_t> FreezeLimit{5000};
  // PerformanceCounter reading of the user interface's last handled message.
  std::atomic<int64_t> LastMessageTime{0};
  // Workers inside their burn loop.
  std::atomic<int32_t> ActiveBurners{0};
  // Run in the user-interface thread by the last worker of a run to leave;
  // installed by the main window (null: nothing to do).
  std::function<void()> AbortProcess;
  // The system's sound at the end of a process's run (uProcess); the sounds
  // sit above this layer, so the application installs it (until then a run
  // ends silently).
  std::function<void()> ProcessDoneSoundHook;
};
extern TBurnState BurnState;

// Idle milliseconds per cycle for burn share B: 0 from 1000 up, 100 at 0 and
// below, otherwise the idle share in whole per cent but at least 5.
int32_t IdleTimeFromShare(int32_t B);
// Burn ticks per cycle: B / 1000 of the cycle with Idle milliseconds of
// sleep, one second for B >= 1000, never more than one second (nor below 0).
int64_t BurnTicks(int32_t B, int32_t Idle, int64_t Frequency);
// The burn time per cycle in seconds as shown to the user (not capped).
long double BurnSeconds(int32_t B, int32_t Idle);

// Where a worker's cycle should be: the planned end of its last burn, in
// PerformanceCounter ticks.
class TDutySchedule {
public:
  explicit TDutySchedule(int64_t Now) : FPlanned(Now) {}
  // The ticks to sleep at Now so that the sleep ends IdleTicks after the
  // planned end of the last burn: IdleTicks on time, less when late, 0 when
  // later than IdleTicks (the rest is forgiven).
  int64_t SleepBefore(int64_t Now, int64_t IdleTicks);
  // The burn that follows the sleep is planned to last BurnTicks.
  void Burned(int64_t BurnTicks) { FPlanned += BurnTicks; }

private:
  int64_t FPlanned;
};

// Spins until the calling thread has used Ticks of processor time since its
// processor clock read Since (a ThreadProcessorNanoseconds reading; now when
// negative), or twice Ticks of time have passed (but no more than
// max(Ticks, one second)). The clock is read between rounds of at most 1000
// empty iterations, as in BusyWait, and a pool thread's pause holds it there.
void BurnProcessorTime(int64_t Ticks, int64_t Since = -1);

// Stamps LastMessageTime with the current counter reading; the main thread
// calls it for every message it handles and on every tick of its timer.
void StampMessageTime();

// The burn worker. Execute loops while Running: sleep IdleTime, burn, check
// the watchdog. The last worker to leave runs AbortProcess in the
// user-interface thread, however the run ended.
//
// Each worker knows its number within the run, which decides the processor
// it is pinned to (see uBurnControl.h); at the top of each cycle it follows
// a change of the processors the burn may use. When the watchdog ends the
// run, the worker that noticed logs it with the time the user interface
// went without handling a message.
class TMyCommand : public TCommand {
public:
  // Index: the worker's number within its run, 0-based.
  explicit TMyCommand(int32_t Index = 0) : FIndex(Index) {}
  void Execute() override;

private:
  void Burn();
  void Leave();
  int32_t FIndex;
};

} // namespace lentiva
