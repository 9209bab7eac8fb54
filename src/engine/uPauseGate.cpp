/*
 * Keeps the gate's state in an atomic, so Pass can read it without the lock. Every change takes
 * the lock and wakes waiters on the condition variable, so no waiter misses a change between its
 * test and its sleep.
 */
#include "engine/uPauseGate.h"

#include <chrono>

#include "platform/uClock.h"

namespace lentiva {

thread_local TPauseGate* CurrentPauseGate = nullptr;

bool TPauseGate::Close() {
  std::lock_guard<std::mutex> lock(FLock);
  if (FState.load() != gsOpen) return false;
  FState.store(gsClosed);
  return true;
}

bool TPauseGate::Open() {
  std::lock_guard<std::mutex> lock(FLock);
  if (FState.load() != gsClosed) return false;
  FState.store(gsOpen);
  FChanged.notify_all();
  return true;
}

void TPauseGate::Cancel() {
  std::lock_guard<std::mutex> lock(FLock);
  FState.store(gsCancelled);
  FChanged.notify_all();
}

bool TPauseGate::PassSlowly() {
  std::unique_lock<std::mutex> lock(FLock);
  FChanged.wait(lock, [&] { return FState.load() != gsClosed; });
  return FState.load() == gsOpen;
}

bool TPauseGate::Sleep(uint32_t Ms) {
  return SleepNanoseconds(int64_t(Ms) * 1000000);
}

bool TPauseGate::SleepNanoseconds(int64_t Ns) {
  if (Ns <= 0) {
    lentiva::Sleep(0);
    return !IsCancelled();
  }
  std::unique_lock<std::mutex> lock(FLock);
  FChanged.wait_for(lock, std::chrono::nanoseconds(Ns),
                    [&] { return FState.load() == gsCancelled; });
  return FState.load() != gsCancelled;
}

} // namespace lentiva
