#include "sysinfo/uSpeedProbe.h"

#include <algorithm>
#include <ctime>
#include <random>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/uAffinity.h"
#include "platform/uClock.h"

namespace lentiva {

namespace {
constexpr int64_t TargetWorkload = 2000000; // nanoseconds at full speed

int64_t ThreadCPUTime() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int64_t TimeWorkload(int64_t Rounds) {
  const int64_t start = MonotonicNanoseconds();
  static std::atomic<uint64_t> sink;
  sink.store(ProbeWorkload(Rounds), std::memory_order_relaxed);
  return MonotonicNanoseconds() - start;
}

// Normal priority under the batch policy (see the header).
void AssertOrdinaryPriority() {
  sched_param param{};
  sched_setscheduler(0, SCHED_BATCH, &param);
  setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 0);
}
} // namespace

uint64_t ProbeWorkload(int64_t Rounds) {
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (int64_t i = 0; i < Rounds; ++i) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    x ^= x >> 29;
  }
  return x;
}

// ---- TSpeedStats --------------------------------------------------------------

void TSpeedStats::Add(int32_t Speed) {
  if (Speed < 0) return;
  FMinimum = FCount == 0 ? Speed : std::min(FMinimum, Speed);
  FSum += Speed;
  ++FCount;
}

int32_t TSpeedStats::Average() const {
  return FCount > 0 ? int32_t((FSum + FCount / 2) / FCount) : -1;
}

// ---- TSpeedWindow -------------------------------------------------------------

int32_t TSpeedWindow::SampleSpeed(int64_t Calibrated, int64_t Measured) {
  if (Calibrated <= 0 || Measured <= 0) return -1;
  return int32_t(std::min<int64_t>(10000, (Calibrated * 10000 + Measured / 2) / Measured));
}

void TSpeedWindow::Add(int64_t Now, int32_t Speed) {
  if (Speed < 0) return;
  FSamples.emplace_back(Now, Speed);
  while (!FSamples.empty() && FSamples.front().first <= Now - Window) FSamples.pop_front();
}

int32_t TSpeedWindow::Speed(int64_t Now) const {
  int64_t sum = 0, count = 0;
  for (const auto& [time, speed] : FSamples)
    if (time > Now - Window) {
      sum += speed;
      ++count;
    }
  return count > 0 ? int32_t((sum + count / 2) / count) : -1;
}

// ---- TSpeedProbe --------------------------------------------------------------

TSpeedProbe::~TSpeedProbe() {
  Stop();
}

void TSpeedProbe::Calibrate() {
  // Sized on a first measurement, then the fastest of a few rounds counts:
  // a round that was interrupted is only slower.
  int64_t rounds = 1 << 16;
  const int64_t first = std::max<int64_t>(TimeWorkload(rounds), 1);
  rounds = std::max<int64_t>(1000, rounds * TargetWorkload / first);
  int64_t best = INT64_MAX;
  for (int i = 0; i < 7; ++i) best = std::min(best, TimeWorkload(rounds));
  FRounds = rounds;
  FCalibrated = std::max<int64_t>(best, 1);
}

void TSpeedProbe::Start() {
  if (Active()) return;
  if (!Calibrated()) Calibrate();
  {
    std::lock_guard<std::mutex> lock(FLock);
    FStop = false;
    FWindow.Clear();
    FProcessorsChanged = true;
  }
  FThread = std::thread([this] { Execute(); });
}

void TSpeedProbe::Stop() {
  if (!Active()) return;
  {
    std::lock_guard<std::mutex> lock(FLock);
    FStop = true;
  }
  FWake.notify_all();
  FThread.join();
}

int32_t TSpeedProbe::Speed() const {
  auto& self = const_cast<TSpeedProbe&>(*this);
  std::lock_guard<std::mutex> lock(self.FLock);
  return FWindow.Speed(MonotonicNanoseconds());
}

int64_t TSpeedProbe::CPUTime() const {
  return FCPUTime.load();
}

void TSpeedProbe::SetProcessors(const std::vector<int32_t>& CPUs) {
  std::lock_guard<std::mutex> lock(FLock);
  FProcessors = CPUs;
  FProcessorsChanged = true;
}

void TSpeedProbe::Execute() {
  std::mt19937 random(std::random_device{}());
  std::unique_lock<std::mutex> lock(FLock);
  while (!FStop) {
    // Uniform in 0.6..1.4 times the interval: the average stays put while
    // the moments wander over the burn cycle.
    const int32_t interval = std::max(FInterval.load(), 1);
    std::uniform_int_distribution<int32_t> wait(interval * 3 / 5, interval * 7 / 5);
    if (FWake.wait_for(lock, std::chrono::milliseconds(wait(random)), [this] { return FStop; }))
      break;
    if (FProcessorsChanged) {
      std::u16string error;
      SetThreadAffinity(pthread_self(), FProcessors, error);
      FProcessorsChanged = false;
    }
    lock.unlock();
    AssertOrdinaryPriority();
    const int32_t speed = TSpeedWindow::SampleSpeed(FCalibrated.load(), TimeWorkload(FRounds));
    FCPUTime = ThreadCPUTime();
    lock.lock();
    FWindow.Add(MonotonicNanoseconds(), speed);
  }
}

} // namespace lentiva
