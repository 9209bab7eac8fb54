#pragma once
// What happens around the burn workers without changing their cycle: where
// each burn thread runs, the processor time the burn threads really got, and
// the controller that holds the machine's total load.
//
// Placement. Every burn thread is pinned to a processor of its own, spread
// evenly over the processors the burn may use (all the process may use, or
// the chosen ones among them). Linux balances load by moving threads: when
// another program keeps one processor busy, the scheduler moves unpinned burn
// threads off it and stacks them on the others, where they make up their
// share among themselves, and that program escapes the slowdown (measured on
// two processors: at a 75 % burn share it kept two thirds of its speed
// instead of a quarter). Pinned, each burn thread takes its share of its own
// processor whatever else runs there. With more threads than processors each
// processor gets the same number, as far as it divides. A burn thread checks
// at the top of each cycle whether the processors the process may use have
// changed (a taskset, a cpuset, a processor going offline or coming back) and
// moves to its place among the new ones.
//
// The figures are read from outside: each burn thread registers its
// processor-time clock and the processor it is pinned to, and the meter
// reads them once a second. The hold controller only moves BurnShare, which
// the workers read each cycle anyway.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include <sched.h>

namespace lentiva {

// The processors the burn threads run on; empty (the default): every
// processor the process may use. Takes effect at the burn threads' next
// cycle.
void SetBurnProcessors(const std::vector<int32_t>& CPUs);
std::vector<int32_t> BurnProcessors();

// The processors the burn may use: the chosen ones the process may still use,
// or every one it may use when none was chosen or none of the chosen is left.
std::vector<int32_t> BurnAllowedProcessors(const std::vector<int32_t>& Process,
                                           const std::vector<int32_t>& Chosen);
// The processor of burn thread Index (0-based) among Allowed: thread i runs
// on Allowed[i mod n], so every processor gets the same number of threads as
// far as it divides. -1 for an empty list.
int32_t BurnProcessorOf(const std::vector<int32_t>& Allowed, int32_t Index);
// How Threads burn threads are placed on Allowed, for the log.
std::u16string PlacementText(const std::vector<int32_t>& Allowed, int32_t Threads);

// Keeps the calling burn thread on its processor. The thread's own mask is
// given back when the pinner ends, so that a pool thread taking other work
// afterwards is not tied to one processor.
class TBurnPinner {
public:
  explicit TBurnPinner(int32_t Index);
  ~TBurnPinner();
  TBurnPinner(const TBurnPinner&) = delete;
  TBurnPinner& operator=(const TBurnPinner&) = delete;
  // Called at the top of each cycle: pins the thread when it is not yet
  // pinned or the processors the burn may use have changed. True when they
  // changed since the previous call (not on the first).
  bool Follow();
  // The processor the thread is pinned to; -1 before the first Follow or
  // when the system refused.
  int32_t Processor() const { return FProcessor; }
  // The processors the burn may use, as last read.
  const std::vector<int32_t>& Allowed() const { return FAllowed; }

private:
  int32_t FIndex;
  int32_t FProcessor = -1;
  bool FFirst = true;
  std::vector<int32_t> FAllowed;
  cpu_set_t FOwnMask;
  bool FHasOwnMask = false;
};

// The burn threads in their burn phase (not their sleep) on each processor,
// for a measurement that must know whether it met a burn: a burn thread
// tells when its burn begins and ends.
void BurnPhaseBegins(int32_t Processor);
void BurnPhaseEnds(int32_t Processor);
bool BurningOn(int32_t Processor);

// Why the system last refused to pin a burn thread, then forgotten; empty
// when it did not.
std::u16string BurnAffinityFailure();

// One burn thread as seen from outside.
struct TBurnThreadTime {
  uint64_t Serial = 0;    // unique for every registration
  int32_t Processor = -1; // where it is pinned; -1 not (yet) pinned
  int64_t CPUTime = 0;    // processor time used, nanoseconds
};

// Registers the calling thread as a burn thread for the scope's life.
class TBurnThreadScope {
public:
  TBurnThreadScope();
  ~TBurnThreadScope();
  TBurnThreadScope(const TBurnThreadScope&) = delete;
  TBurnThreadScope& operator=(const TBurnThreadScope&) = delete;
  void SetProcessor(int32_t Processor);

private:
  uint64_t FSerial;
};

// Every registered burn thread with its processor time now.
std::vector<TBurnThreadTime> BurnThreadTimes();

// The share the burn threads got, from successive samples of their clocks.
class TBurnMeter {
public:
  // How far back the shares per processor look, nanoseconds.
  static constexpr int64_t Window = 5000000000;
  // Now: a monotonic time in nanoseconds; samples come about once a second.
  void Sample(const std::vector<TBurnThreadTime>& Threads, int64_t Now);
  // Per mille of one processor per burn thread since the previous sample,
  // over the threads present in both; -1 when there is nothing to compare.
  int32_t Achieved() const { return FAchieved; }
  // Per mille of each processor that has a burn thread, used by the burn
  // threads there over the last Span nanoseconds, at most Window (a
  // thread's rate from its first sample in that span on, so that a new
  // thread counts at once); empty before two samples.
  std::map<int32_t, int32_t> ProcessorShares(int64_t Span = Window) const;
  // The number of burn threads on each processor at the last sample.
  std::map<int32_t, int32_t> ProcessorThreads() const;
  // Nanoseconds the window covers now (0 before two samples).
  int64_t Covered() const;
  void Reset();

private:
  struct TSnapshot {
    int64_t Now;
    std::vector<TBurnThreadTime> Threads;
  };
  std::deque<TSnapshot> FSnapshots;
  int32_t FAchieved = -1;
};

// Holds the machine's total load at a target by moving the burn share, once
// a second from the measured processor usage.
//
// The burn part of the load is Share x Burners / Processors; the step moves
// the share by a fraction of what the measured error asks, so a one-second
// lag between a change and its measurement neither overshoots nor swings.
class THoldController {
public:
  // Target and the result in per mille of the whole machine and per mille
  // burn share; Usage in hundredths of a per cent (0..10000).
  int32_t Step(int32_t Target, int32_t Usage, int32_t Share, int32_t Burners, int32_t Processors);
  // Fraction of the error corrected per step.
  static constexpr double Gain = 0.5;
};

} // namespace lentiva
