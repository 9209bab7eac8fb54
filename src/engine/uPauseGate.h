#pragma once
// The gate at which a pool's threads are held while the pool is paused.
//
// Threads are never suspended from outside: a paused thread could hold a lock
// that the user-interface thread needs. Instead each pool thread passes its
// gate at safe points (the top of its loop, between the clock readings of a
// busy wait) and blocks there without using the processor while the gate is
// closed. Cancelling opens the gate for good and tells the threads to leave.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace lentiva {

class TPauseGate {
public:
  // Close and Open do not nest: closing a closed gate or opening an open one
  // changes nothing. Both return whether they changed the state.
  bool Close();
  bool Open();
  // Opens the gate for good and wakes every waiting thread; Pass and Sleep
  // return false from now on.
  void Cancel();
  bool IsClosed() const { return FState.load(std::memory_order_relaxed) == gsClosed; }
  bool IsCancelled() const { return FState.load(std::memory_order_relaxed) == gsCancelled; }

  // Returns at once while open, blocks while closed; false once cancelled.
  bool Pass() {
    const uint8_t s = FState.load(std::memory_order_acquire);
    return s == gsOpen || PassSlowly();
  }
  // Sleeps Ms milliseconds (0 yields), ended early by Cancel; false once
  // cancelled. A pause does not lengthen the sleep: it holds at the next Pass.
  bool Sleep(uint32_t Ms);
  // The same in nanoseconds (0 or less yields).
  bool SleepNanoseconds(int64_t Ns);

private:
  enum : uint8_t { gsOpen, gsClosed, gsCancelled };
  bool PassSlowly();

  std::atomic<uint8_t> FState{gsOpen};
  std::mutex FLock;
  std::condition_variable FChanged;
};

// The gate of the pool thread running on this thread; null elsewhere.
extern thread_local TPauseGate* CurrentPauseGate;

// Passes the calling thread's gate, if it has one; false when cancelled.
inline bool PassPauseGate() {
  TPauseGate* gate = CurrentPauseGate;
  return !gate || gate->Pass();
}

} // namespace lentiva
