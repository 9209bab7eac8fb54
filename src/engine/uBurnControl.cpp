/*
 * Keeps the processor choice for burn threads and the bookkeeping around them. A chosen list, set
 * from outside, is intersected with the process's processors to give each pinner a sorted set; the
 * pinner places worker Index on it round-robin, and a pinning failure is stored until it is read
 * once. Burn threads register their CPU-time clocks while they run. BurnThreadTimes samples those
 * clocks under the registry lock, and TBurnMeter turns successive samples into achieved shares,
 * overall and per processor. THoldController nudges the burn share toward a target machine usage,
 * and per-processor counters tell whether a burn phase is running on a processor.
 */
#include "engine/uBurnControl.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <mutex>

#include <pthread.h>

#include "platform/uAffinity.h"

namespace lentiva {

namespace {
std::mutex ChoiceLock; // guards Chosen and Failure
std::vector<int32_t> Chosen;
std::u16string Failure;

// Writes a whole number in decimal. Negating in unsigned arithmetic avoids overflow at the most
// negative value. For -205, v is 205, the digits are prepended as 5, 0, 2, and the result is
// u"-205".
std::u16string Num(int64_t Value) {
  std::u16string text;
  const bool negative = Value < 0;
  uint64_t v = negative ? uint64_t(0) - uint64_t(Value) : uint64_t(Value);
  do {
    text.insert(text.begin(), char16_t(u'0' + v % 10));
    v /= 10;
  } while (v > 0);
  return negative ? u"-" + text : text;
}

// The registered burn threads.
struct TRegistered {
  // Serials come from NextSerial and are not reused, so a scope finds its own entry even after
  // other entries are erased.
  uint64_t Serial;
  // The thread's CPU-time clock, from pthread_getcpuclockid.
  clockid_t Clock;
  // -1 until SetProcessor records a pinned processor; the per-processor figures skip -1.
  int32_t Processor;
};
std::mutex RegistryLock; // guards Registry and NextSerial
std::vector<TRegistered> Registry;
uint64_t NextSerial = 1;
} // namespace

void SetBurnProcessors(const std::vector<int32_t>& CPUs) {
  std::lock_guard<std::mutex> lock(ChoiceLock);
  Chosen = CPUs;
}

std::vector<int32_t> BurnProcessors() {
  std::lock_guard<std::mutex> lock(ChoiceLock);
  return Chosen;
}

// Keeps the chosen processors the process may run on. When none remain, or nothing was chosen, all
// the process's processors are used. Sorting and removing duplicates lets Follow compare two
// results directly. For example, Process {0,1,2,3} with Chosen {3,1,3,7} gives {1,3}, and Chosen
// {7} gives {0,1,2,3}.
std::vector<int32_t> BurnAllowedProcessors(const std::vector<int32_t>& Process,
                                           const std::vector<int32_t>& Chosen) {
  std::vector<int32_t> allowed;
  for (int32_t cpu : Chosen)
    if (std::find(Process.begin(), Process.end(), cpu) != Process.end()) allowed.push_back(cpu);
  if (allowed.empty()) allowed = Process;
  std::sort(allowed.begin(), allowed.end());
  allowed.erase(std::unique(allowed.begin(), allowed.end()), allowed.end());
  return allowed;
}

// Round-robin: with Allowed {1,3}, Index 0, 1 and 2 give 1, 3 and 1. -1 means no processor.
int32_t BurnProcessorOf(const std::vector<int32_t>& Allowed, int32_t Index) {
  if (Allowed.empty() || Index < 0) return -1;
  return Allowed[size_t(Index) % Allowed.size()];
}

// Describes where BurnProcessorOf's round-robin puts Threads workers. Fewer threads than
// processors use the first processors; otherwise the first extra processors carry one more thread.
// For example, Allowed {0,1,2} with 7 threads gives each 2 and extra 1: 3 on processor 0 and 2 on
// the others.
std::u16string PlacementText(const std::vector<int32_t>& Allowed, int32_t Threads) {
  if (Allowed.empty() || Threads <= 0) return u"No burn thread is pinned";
  const int64_t n = int64_t(Allowed.size());
  const std::u16string where = ProcessorListText(Allowed);
  const std::u16string threads = Num(Threads) + (Threads == 1 ? u" burn thread" : u" burn threads");
  if (Threads < n) {
    std::vector<int32_t> used(Allowed.begin(), Allowed.begin() + Threads);
    return threads + u" pinned one per processor to processors " + ProcessorListText(used) +
           u" of " + where;
  }
  const int64_t each = Threads / n, extra = Threads % n;
  if (extra == 0)
    return threads + u" pinned " + (each == 1 ? std::u16string(u"one") : Num(each)) +
           u" per processor to processors " + where;
  return threads + u" pinned to processors " + where + u": " + Num(each + 1) + u" on each of " +
         ProcessorListText(std::vector<int32_t>(Allowed.begin(), Allowed.begin() + extra)) + u", " +
         Num(each) + u" on the others";
}

// ---- TBurnPinner --------------------------------------------------------------

TBurnPinner::TBurnPinner(int32_t Index) : FIndex(Index) {
  CPU_ZERO(&FOwnMask);
  // The thread's affinity before pinning is saved for the destructor. If the read fails,
  // FHasOwnMask stays false and the mask is never applied.
  FHasOwnMask = pthread_getaffinity_np(pthread_self(), sizeof FOwnMask, &FOwnMask) == 0;
}

TBurnPinner::~TBurnPinner() {
  // Restores the saved affinity only if the thread ends up pinned and the saved mask is known.
  if (FProcessor >= 0 && FHasOwnMask)
    pthread_setaffinity_np(pthread_self(), sizeof FOwnMask, &FOwnMask);
}

// Recomputes the allowed set on each call. It repins only when the set changed or the thread is
// not pinned, so a failed pin is retried on every call. It reports true only for a change after
// the first call, so the initial pinning is not reported. A failure sets the processor to -1 and
// keeps the error for BurnAffinityFailure; a later failure overwrites one that was not read.
bool TBurnPinner::Follow() {
  std::vector<int32_t> allowed = BurnAllowedProcessors(ProcessProcessorsNow(), BurnProcessors());
  const bool changed = allowed != FAllowed;
  const bool report = changed && !FFirst;
  FFirst = false;
  if (!changed && FProcessor >= 0) return false;
  FAllowed = std::move(allowed);
  const int32_t cpu = BurnProcessorOf(FAllowed, FIndex);
  if (cpu < 0) return report;
  std::u16string error;
  if (SetThreadAffinity(pthread_self(), {cpu}, error)) {
    FProcessor = cpu;
  } else {
    FProcessor = -1;
    std::lock_guard<std::mutex> lock(ChoiceLock);
    Failure = error;
  }
  return report;
}

namespace {
// One counter per processor, counting threads in their burn phase. Processors outside
// 0..CPU_SETSIZE-1 are not counted, and BurningOn reports false for them.
std::atomic<int32_t> Burning[CPU_SETSIZE];
bool KnownProcessor(int32_t Processor) {
  return Processor >= 0 && Processor < CPU_SETSIZE;
}
} // namespace

void BurnPhaseBegins(int32_t Processor) {
  if (KnownProcessor(Processor)) Burning[Processor].fetch_add(1, std::memory_order_relaxed);
}

void BurnPhaseEnds(int32_t Processor) {
  if (KnownProcessor(Processor)) Burning[Processor].fetch_sub(1, std::memory_order_relaxed);
}

bool BurningOn(int32_t Processor) {
  return KnownProcessor(Processor) && Burning[Processor].load(std::memory_order_relaxed) > 0;
}

std::u16string BurnAffinityFailure() {
  std::lock_guard<std::mutex> lock(ChoiceLock);
  std::u16string failure;
  // The swap hands out the stored message and leaves it empty, so each failure is reported once.
  failure.swap(Failure);
  return failure;
}

// ---- Registered burn threads -------------------------------------------------

TBurnThreadScope::TBurnThreadScope() {
  clockid_t clock;
  // The clock is fetched before taking the lock. A thread without a clock still gets a serial but
  // is not registered, so BurnThreadTimes never lists it and SetProcessor finds nothing for it.
  const bool hasClock = pthread_getcpuclockid(pthread_self(), &clock) == 0;
  std::lock_guard<std::mutex> lock(RegistryLock);
  FSerial = NextSerial++;
  if (hasClock) Registry.push_back({FSerial, clock, -1});
}

TBurnThreadScope::~TBurnThreadScope() {
  // Under the lock, so that no reader uses the clock of a thread that ended.
  std::lock_guard<std::mutex> lock(RegistryLock);
  Registry.erase(std::remove_if(Registry.begin(), Registry.end(),
                                [this](const TRegistered& R) { return R.Serial == FSerial; }),
                 Registry.end());
}

void TBurnThreadScope::SetProcessor(int32_t Processor) {
  std::lock_guard<std::mutex> lock(RegistryLock);
  for (TRegistered& r : Registry)
    if (r.Serial == FSerial) r.Processor = Processor;
}

std::vector<TBurnThreadTime> BurnThreadTimes() {
  std::vector<TBurnThreadTime> times;
  std::lock_guard<std::mutex> lock(RegistryLock);
  times.reserve(Registry.size());
  for (const TRegistered& r : Registry) {
    timespec t;
    // A clock that cannot be read is skipped for this sample only. CPUTime is in nanoseconds.
    if (clock_gettime(r.Clock, &t) != 0) continue;
    times.push_back({r.Serial, r.Processor, int64_t(t.tv_sec) * 1000000000 + t.tv_nsec});
  }
  return times;
}

// ---- TBurnMeter ---------------------------------------------------------------

void TBurnMeter::Sample(const std::vector<TBurnThreadTime>& Threads, int64_t Now) {
  // Recomputed on every sample; it stays -1 when no thread appears in both this snapshot and the
  // previous one.
  FAchieved = -1;
  if (!FSnapshots.empty() && Now > FSnapshots.back().Now) {
    const TSnapshot& previous = FSnapshots.back();
    int64_t used = 0, count = 0;
    for (const TBurnThreadTime& t : Threads)
      for (const TBurnThreadTime& p : previous.Threads)
        if (p.Serial == t.Serial && t.CPUTime >= p.CPUTime) {
          used += t.CPUTime - p.CPUTime;
          ++count;
        }
    if (count > 0) {
      // The mean share of the matched threads, per mille; it is only a share if Now is in the same
      // unit as CPUTime. For example, two threads that each used 300 over an elapsed 1000 give
      // 1000*600/(1000*2) = 300.
      const double share = 1000.0 * double(used) / (double(Now - previous.Now) * double(count));
      FAchieved = int32_t(std::lround(std::clamp(share, 0.0, 1000.0)));
    }
  } else if (!FSnapshots.empty()) {
    // An equal reading also clears the history, and the new snapshot starts it afresh.
    FSnapshots.clear(); // a clock that went back starts afresh
  }
  FSnapshots.push_back({Now, Threads});
  // One snapshot at or beyond the window's start is kept, so the window is
  // always covered.
  while (FSnapshots.size() > 2 && FSnapshots[1].Now <= Now - Window) FSnapshots.pop_front();
}

// For each processor in the last snapshot, sums its threads' rates. Each rate is a thread's
// processor time since the oldest snapshot within Span that holds it, divided by the time between.
// Two threads at 0.6 each on one processor give 1.2, clamped to 1000.
std::map<int32_t, int32_t> TBurnMeter::ProcessorShares(int64_t Span) const {
  std::map<int32_t, int32_t> shares;
  if (FSnapshots.size() < 2) return shares;
  const TSnapshot& last = FSnapshots.back();
  // The first snapshot within the span, but never the last one itself.
  size_t from = 0;
  while (from + 2 < FSnapshots.size() && FSnapshots[from].Now < last.Now - Span) ++from;
  std::map<int32_t, double> rates;
  for (const TBurnThreadTime& t : last.Threads) {
    if (t.Processor < 0) continue;
    // A processor appears with share 0 even when none of its threads can be measured. A thread
    // whose time went back adds nothing.
    rates.emplace(t.Processor, 0.0);
    for (size_t i = from; i + 1 < FSnapshots.size(); ++i) {
      const TSnapshot& s = FSnapshots[i];
      const auto first =
          std::find_if(s.Threads.begin(), s.Threads.end(),
                       [&](const TBurnThreadTime& p) { return p.Serial == t.Serial; });
      if (first == s.Threads.end()) continue;
      if (t.CPUTime >= first->CPUTime && last.Now > s.Now)
        rates[t.Processor] += double(t.CPUTime - first->CPUTime) / double(last.Now - s.Now);
      break;
    }
  }
  for (const auto& [cpu, rate] : rates)
    shares[cpu] = int32_t(std::lround(std::clamp(rate * 1000.0, 0.0, 1000.0)));
  return shares;
}

std::map<int32_t, int32_t> TBurnMeter::ProcessorThreads() const {
  std::map<int32_t, int32_t> threads;
  if (FSnapshots.empty()) return threads;
  for (const TBurnThreadTime& t : FSnapshots.back().Threads)
    if (t.Processor >= 0) ++threads[t.Processor];
  return threads;
}

int64_t TBurnMeter::Covered() const {
  // Because the trim keeps one snapshot at or before the window's start, this can exceed Window by
  // up to one sample interval.
  return FSnapshots.size() < 2 ? 0 : FSnapshots.back().Now - FSnapshots.front().Now;
}

void TBurnMeter::Reset() {
  FSnapshots.clear();
  FAchieved = -1;
}

// ---- THoldController ----------------------------------------------------------

int32_t THoldController::Step(int32_t Target, int32_t Usage, int32_t Share, int32_t Burners,
                              int32_t Processors) {
  // With no burners or no processors nothing can be steered, so the share is only clamped.
  if (Burners <= 0 || Processors <= 0) return std::clamp(Share, 0, 1000);
  // The error in per mille of the machine, turned into per mille of the
  // burning threads' share.
  const double error = double(Target) - Usage / 10.0;
  // Dividing by the burners that can run at once scales the step. For example, Target 500, Usage
  // 2500 (250 after dividing by ten), Gain 0.5, 8 processors and 2 burners give an error of 250
  // and a step of 0.5*250*8/2 = 500.
  const double step = Gain * error * Processors / std::min(Burners, Processors);
  return int32_t(std::lround(std::clamp(Share + step, 0.0, 1000.0)));
}

} // namespace lentiva
