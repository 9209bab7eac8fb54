#pragma once
// The burn worker: the shared burn state, the duty rules and the work item
// that keeps one processor busy for the chosen share of each cycle.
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

// Set by Run, cleared by Stop, on close and by the watchdog.
extern std::atomic<bool> Running;
// Per mille, 0..1000.
extern std::atomic<int32_t> BurnShare;
// Milliseconds slept per cycle.
extern std::atomic<int32_t> IdleTime;
// Milliseconds the user interface may go without handling a message before
// the watchdog ends the run.
extern std::atomic<uint32_t> FreezeLimit;
// PerformanceCounter reading of the user interface's last handled message.
extern std::atomic<int64_t> LastMessageTime;
// Workers inside their burn loop.
extern std::atomic<int32_t> ActiveBurners;

// Run in the user-interface thread by the last worker of a run to leave;
// installed by the main window (null: nothing to do).
extern std::function<void()> AbortProcess;

// Idle milliseconds per cycle for burn share B: 0 from 1000 up, 100 at 0 and
// below, otherwise the idle share in whole per cent but at least 5.
int32_t IdleTimeFromShare(int32_t B);
// Burn ticks per cycle: B / 1000 of the cycle with Idle milliseconds of
// sleep, one second for B >= 1000, never more than one second (nor below 0).
int64_t BurnTicks(int32_t B, int32_t Idle, int64_t Frequency);
// The burn time per cycle in seconds as shown to the user (not capped).
long double BurnSeconds(int32_t B, int32_t Idle);

// Stamps LastMessageTime with the current counter reading; the main thread
// calls it for every message it handles and on every tick of its timer.
void StampMessageTime();

// The burn worker. Execute loops while Running: sleep IdleTime, burn, check
// the watchdog. The last worker to leave runs AbortProcess in the
// user-interface thread, however the run ended.
class TMyCommand : public TCommand {
public:
  void Execute() override;

private:
  void Burn();
  void Leave();
};

} // namespace lentiva
