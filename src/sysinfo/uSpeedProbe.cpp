#include "sysinfo/uSpeedProbe.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <random>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

#include "engine/uBurnControl.h"
#include "platform/uAffinity.h"
#include "platform/uClock.h"

namespace lentiva {

namespace {
constexpr int64_t TargetWorkload = 2000000; // nanoseconds at full speed
// The longest turn the scheduler gives an ordinary thread before another
// ready one runs (0.75 ms times 1 + log2 of up to 8 processors).
constexpr int64_t MaxSlice = 3000000;
// Running longer than this without a break, the probe's sharer has gone:
// more than a slice and the scheduler's tick at 100 Hz.
constexpr int64_t SharedLimit = 15000000;
// Samples come at least this far apart on average, and so much farther
// that they cost at most this share of one processor.
constexpr int64_t DefaultInterval = 600000000;
constexpr double CostBudget = 0.0035;

int64_t TimeWorkload(int64_t Rounds) {
  const int64_t start = MonotonicNanoseconds();
  static std::atomic<uint64_t> sink;
  sink.store(ProbeWorkload(Rounds), std::memory_order_relaxed);
  return MonotonicNanoseconds() - start;
}

// Nanoseconds this thread has spent runnable but waiting for a processor,
// from the kernel's scheduling statistics (the second figure of
// /proc/thread-self/schedstat); -1 when the kernel keeps none.
class TRunDelay {
public:
  TRunDelay() : FFile(open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
  ~TRunDelay() {
    if (FFile >= 0) close(FFile);
  }
  TRunDelay(const TRunDelay&) = delete;
  TRunDelay& operator=(const TRunDelay&) = delete;
  int64_t Read() const {
    if (FFile < 0) return -1;
    char text[96];
    const ssize_t n = pread(FFile, text, sizeof text - 1, 0);
    if (n <= 0) return -1;
    text[n] = 0;
    const char* p = text;
    while (*p >= '0' && *p <= '9') ++p; // the time on a processor
    if (*p != ' ') return -1;
    ++p;
    int64_t delay = 0;
    if (*p < '0' || *p > '9') return -1;
    for (; *p >= '0' && *p <= '9'; ++p) delay = delay * 10 + (*p - '0');
    return delay;
  }

private:
  int FFile;
};

// Normal priority under the batch policy (see the header).
void AssertOrdinaryPriority() {
  sched_param param{};
  sched_setscheduler(0, SCHED_BATCH, &param);
  setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 0);
}
} // namespace

TProbeSample ProbeSample(int64_t Start, int64_t Began, int64_t End, int64_t Chunk,
                         int64_t ChunkTime) {
  static std::atomic<uint64_t> sink;
  TProbeSample sample;
  int64_t now = Began;
  for (;;) {
    const int64_t before = now;
    sink.store(ProbeWorkload(Chunk), std::memory_order_relaxed);
    now = MonotonicNanoseconds();
    sample.Done += Chunk;
    sample.Elapsed = now - Start;
    // A chunk that took far longer than it should was kept from the
    // processor: the probe has had its turn and waited for the others', one
    // whole round of sharing, and is back.
    if (now - before > 4 * ChunkTime + 150000) return sample;
    if (now >= End) return sample;
  }
}

uint64_t ProbeWorkload(int64_t Rounds) {
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (int64_t i = 0; i < Rounds; ++i) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    x ^= x >> 29;
  }
  return x;
}

int32_t ShareBesideBurn(int32_t Share, int BurnNice, bool RealTime) {
  const int32_t left = 10000 - std::clamp(Share, 0, 1000) * 10;
  if (RealTime) return left;
  // The scheduler's weights: 1024 at nice 0, 1.25 times less per step.
  const double burn = 1024.0 * std::pow(1.25, -std::clamp(BurnNice, -20, 19));
  const int32_t fair = int32_t(std::lround(10000.0 * 1024.0 / (1024.0 + burn)));
  return std::max(left, fair);
}

int32_t SpeedLeft(const std::vector<int32_t>& Processors,
                  const std::map<int32_t, int32_t>& BurnShares,
                  const std::map<int32_t, int32_t>& Asked, int32_t Contended) {
  if (Processors.empty()) return -1;
  // What the burn leaves of each processor, and whether other work held it
  // back there; what that work got is what a program gets beside the burn.
  struct TLeft {
    int32_t Left = 10000;
    bool Burned = false, HeldBack = false;
  };
  std::vector<TLeft> lefts(Processors.size());
  int64_t witnessed = 0, witnesses = 0;
  for (size_t i = 0; i < Processors.size(); ++i) {
    const auto burn = BurnShares.find(Processors[i]);
    if (burn == BurnShares.end()) continue;
    const int32_t burned = std::clamp(burn->second, 0, 1000);
    const auto asked = Asked.find(Processors[i]);
    TLeft& l = lefts[i];
    l.Left = 10000 - burned * 10;
    l.Burned = true;
    l.HeldBack = asked != Asked.end() && burned < std::clamp(asked->second, 0, 1000) - Shortfall;
    if (l.HeldBack) {
      witnessed += l.Left;
      ++witnesses;
    }
  }
  const int32_t beside =
      witnesses > 0 ? int32_t((witnessed + witnesses / 2) / witnesses) : std::min(Contended, 10000);
  int64_t sum = 0;
  for (const TLeft& l : lefts) sum += l.Burned && !l.HeldBack ? std::max(l.Left, beside) : l.Left;
  const int64_t n = int64_t(Processors.size());
  return int32_t((sum + n / 2) / n);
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

int32_t TSpeedWindow::SampleSpeed(const TProbeSample& Sample, int64_t Rounds, int64_t Calibrated) {
  if (Rounds <= 0 || Calibrated <= 0 || Sample.Elapsed <= 0) return -1;
  // Done / Elapsed against Rounds / Calibrated, in hundredths.
  const long double speed =
      10000.0L * Sample.Done * Calibrated / ((long double)Rounds * Sample.Elapsed);
  return int32_t(std::min<long double>(10000, speed + 0.5L));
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
    FContended.Clear();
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

int32_t TSpeedProbe::ContendedSpeed() const {
  auto& self = const_cast<TSpeedProbe&>(*this);
  std::lock_guard<std::mutex> lock(self.FLock);
  return FContended.Speed(MonotonicNanoseconds());
}

void TSpeedProbe::ForgetSamples() {
  std::lock_guard<std::mutex> lock(FLock);
  FWindow.Clear();
  FContended.Clear();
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
  auto due = std::chrono::steady_clock::now();
  int64_t sampled = 0; // processor time of the finished samplers
  double cost = 0;     // recent processor time per sample, nanoseconds
  int64_t last = 0;    // the probe's processor time at the previous sample
  size_t turn = 0;     // whose processor the next sample takes
  std::unique_lock<std::mutex> lock(FLock);
  while (!FStop) {
    // Each sample runs on a thread of its own, made with this one's
    // processors and priority.
    if (FProcessorsChanged) {
      std::u16string error;
      SetThreadAffinity(pthread_self(), FProcessors, error);
      FProcessorsChanged = false;
    }
    AssertOrdinaryPriority();
    // Steps uniform in 0.6..1.4 times the interval, from one planned moment
    // to the next rather than from the end of a sample: a sample that met a
    // burn lasts longer, and counting from its end would put the next one
    // more often after the burn. So the moments wander evenly over any
    // cycle. The interval keeps the probe's cost within its budget, from the
    // average cost of recent samples.
    int64_t interval = int64_t(FInterval.load()) * 1000000;
    if (interval <= 0) interval = std::max(DefaultInterval, int64_t(cost / CostBudget));
    std::uniform_int_distribution<int64_t> step(interval * 3 / 5, interval * 7 / 5);
    const auto now = std::chrono::steady_clock::now();
    due += std::chrono::nanoseconds(step(random));
    if (due <= now) due = now + std::chrono::nanoseconds(step(random));
    if (FWake.wait_until(lock, due, [this] { return FStop; })) break;
    const std::vector<int32_t> cpus = FProcessors.empty() ? ProcessProcessorsNow() : FProcessors;
    lock.unlock();
    const int32_t cpu = cpus.empty() ? -1 : cpus[turn++ % cpus.size()];
    const int64_t rounds = FRounds.load(), calibrated = FCalibrated.load();
    int32_t speed = -1;
    bool contended = false;
    int64_t used = 0;
    try {
      std::thread sampler([&] {
        if (cpu >= 0) {
          std::u16string error;
          SetThreadAffinity(pthread_self(), {cpu}, error);
        }
        const TRunDelay delay;
        const int64_t began = MonotonicNanoseconds();
        // A wait of up to a time slice is the rest of another thread's
        // turn; a longer one means the processor was held by something that
        // takes precedence, and counts.
        const int64_t waited = std::max<int64_t>(delay.Read(), 0);
        const int64_t start = began - std::max<int64_t>(0, waited - MaxSlice);
        // Giving way at once tells, at no cost, whether another thread is
        // ready here. Without one the sample is a short window, ended early
        // when one comes and has its turn. With one the probe has its turns
        // until it is back from the next of theirs: a new thread starts
        // owing and owed nothing, and is back just when it is owed again, so
        // what it got from its start to then is its fair share.
        sched_yield();
        const int64_t back = MonotonicNanoseconds();
        const bool shared = back - began > 50000;
        const bool burning = cpu >= 0 && BurningOn(cpu);
        const TProbeSample sample =
            ProbeSample(start, back, shared ? back + SharedLimit : start + calibrated * 3 / 4,
                        std::max<int64_t>(rounds / 100, 1), calibrated / 100);
        speed = TSpeedWindow::SampleSpeed(sample, rounds, calibrated);
        // Beside a burn thread for the whole sample: what a program gets
        // while the burn competes with it.
        contended = shared && burning && BurningOn(cpu);
        used = ThreadProcessorNanoseconds();
      });
      sampler.join();
    } catch (const std::system_error&) {
      // No thread to be had (a process limit): no sample this time.
    }
    sampled += used;
    const int64_t total = ThreadProcessorNanoseconds() + sampled;
    // The cost of a sample: its thread's time and this thread's since the
    // previous one.
    const double spent = double(total - last);
    cost = cost > 0 ? (cost * 7 + spent) / 8 : spent;
    last = total;
    FCPUTime = total;
    lock.lock();
    const int64_t at = MonotonicNanoseconds();
    FWindow.Add(at, speed);
    if (contended) FContended.Add(at, speed);
  }
}

} // namespace lentiva
