#include "engine/uThreadPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <exception>
#include <mutex>
#include <thread>
#include <typeinfo>

#include <pthread.h>
#include <sys/resource.h>

#include "engine/uMath.h"
#include "engine/uPauseGate.h"
#include "platform/uClock.h"
#include "platform/uPriority.h"
#include "platform/uProcessor.h"
#include "platform/uUnicode.h"
#include "util/uLogger.h"
#include "util/uSorts.h"

namespace lentiva {

namespace {
// How long destruction waits for busy workers before leaving them to finish.
constexpr int64_t ShutdownWaitMs = 5000;
constexpr int64_t ThreadsPerProcessor = 64;

// The first number in a one-line system file; 0 when there is none.
int64_t ReadSystemNumber(const char* Path) {
  int64_t value = 0;
  if (FILE* f = std::fopen(Path, "r")) {
    long long v = 0;
    if (std::fscanf(f, "%lld", &v) == 1 && v > 0) value = v;
    std::fclose(f);
  }
  return value;
}
} // namespace

int32_t BearableThreadCount() {
  const int32_t processors = OnlineProcessorCount();
  int64_t limit = ThreadsPerProcessor * (processors > 0 ? processors : 1);
  const auto lower = [&](int64_t Value, int64_t Divisor) {
    if (Value > 0 && Value / Divisor < limit) limit = Value / Divisor;
  };
  // The process limit counts every process and thread of the user, the
  // others included; half of it leaves room for them.
  rlimit nproc{};
  if (getrlimit(RLIMIT_NPROC, &nproc) == 0 && nproc.rlim_cur != RLIM_INFINITY)
    lower(int64_t(std::min<rlim_t>(nproc.rlim_cur, INT64_MAX)), 2);
  lower(ReadSystemNumber("/proc/sys/kernel/threads-max"), 4);
  lower(ReadSystemNumber("/proc/sys/kernel/pid_max"), 4);
  return limit > 1 ? int32_t(limit) : 1;
}

// What a pool shares with its workers. The workers co-own it, so a worker
// that outlives its pool never touches freed memory.
struct TPoolCore {
  struct TSlot {
    TOneThread* Thread = nullptr;
    clockid_t Clock{};
    bool HasClock = false;
  };

  std::mutex Lock; // guards Slots and WakeGeneration
  std::condition_variable Wake;
  uint64_t WakeGeneration = 0;
  std::vector<TSlot> Slots; // slot i holds the worker numbered i
  std::atomic<int32_t> MaxThreads{1};
  std::atomic<int32_t> RunThreads{0};
  std::atomic<int32_t> Working{0};
  std::atomic<bool> Terminated{false};
  TPauseGate Gate;
  TThreadPool* Pool = nullptr; // read and written in the user-interface thread only

  uint64_t Generation() {
    std::lock_guard<std::mutex> lock(Lock);
    return WakeGeneration;
  }

  // Wakes every idle worker so that it looks at the queue again.
  void WakeIdle() {
    std::lock_guard<std::mutex> lock(Lock);
    ++WakeGeneration;
    Wake.notify_all();
  }

  // An idle worker waits here until the pool wakes it after Seen.
  void WaitForWake(uint64_t Seen) {
    std::unique_lock<std::mutex> lock(Lock);
    Wake.wait(lock, [&] { return WakeGeneration != Seen || Terminated.load(); });
  }

  void Leave(int32_t Id, const TOneThread* Thread) {
    std::lock_guard<std::mutex> lock(Lock);
    if (Id >= 0 && Id < int32_t(Slots.size()) && Slots[Id].Thread == Thread) Slots[Id] = TSlot();
    RunThreads.fetch_sub(1);
  }
};

// ---- TCommand ---------------------------------------------------------------

bool TCommand::Terminated() const {
  return Thread && Thread->Terminated();
}

bool TCommand::Synchronize(const TProcedure& Proc) {
  return Thread ? Thread->Synchronize(Proc) : lentiva::Synchronize(Proc);
}

// ---- TOneThread -------------------------------------------------------------

TOneThread::TOneThread(std::shared_ptr<TPoolCore> Core, int32_t Id)
    : FId(Id), FCore(std::move(Core)) {}

bool TOneThread::Terminated() const {
  return FCore->Terminated.load();
}

bool TOneThread::Synchronize(const TProcedure& Proc) {
  return lentiva::Synchronize(Proc);
}

void TOneThread::TakeCommand() {
  TThreadPool* pool = FCore->Pool;
  Command = pool ? pool->TakeFirst() : nullptr;
  // Counted as working from the hand-over on, so that an item added before
  // this worker resumes finds it busy and gets a worker of its own.
  if (Command) FCore->Working.fetch_add(1);
}

namespace {
// Leaving an item: the worker is no longer counted as working, then the item
// is freed.
class TRunEnd {
public:
  TRunEnd(TPoolCore& Core, std::unique_ptr<TCommand>& Command) : FCore(Core), FCommand(Command) {}
  ~TRunEnd() {
    FCore.Working.fetch_sub(1);
    FCommand.reset();
  }
  TRunEnd(const TRunEnd&) = delete;
  TRunEnd& operator=(const TRunEnd&) = delete;

private:
  TPoolCore& FCore;
  std::unique_ptr<TCommand>& FCommand;
};
} // namespace

void TOneThread::Execute() {
  TPoolCore& core = *FCore;
  CurrentPauseGate = &core.Gate;
  SetThreadPriorityLower();
  // A burn cycle's share rests on its idle sleep ending on time.
  UsePreciseSleeps();
  try {
    while (FId < core.MaxThreads.load() && !core.Terminated.load()) {
      if (!core.Gate.Pass()) break;
      const uint64_t seen = core.Generation();
      Command = nullptr;
      if (!Synchronize([this] { TakeCommand(); })) break; // the user interface is gone
      if (!Command) {
        core.WaitForWake(seen);
        continue;
      }
      Command->Thread = this;
      {
        // However Execute ends, the item is done with and freed here.
        const TRunEnd end(core, Command);
        Command->Execute();
      }
    }
  } catch (const std::exception& e) {
    LogAdd(u"Worker thread " + FromUtf8(std::to_string(FId)) + u" ended by an exception: " +
               FromUtf8(e.what()),
           mlError);
  } catch (...) {
    LogAdd(u"Worker thread " + FromUtf8(std::to_string(FId)) + u" ended by an exception", mlError);
  }
  CurrentPauseGate = nullptr;
  core.Leave(FId, this);
}

// ---- TThreadPool ------------------------------------------------------------

TThreadPool::TThreadPool()
    : FCore(std::make_shared<TPoolCore>()), FQueue(new TQueue),
      FThreadLimit(BearableThreadCount()) {
  FCore->Pool = this;
  const int32_t processors = OnlineProcessorCount();
  FCore->MaxThreads.store(processors > 0 ? processors : 1);
}

TThreadPool::~TThreadPool() {
  TPoolCore& core = *FCore;
  core.Terminated.store(true);
  core.Pool = nullptr;
  core.Gate.Cancel();
  core.WakeIdle();
  FQueue->Clear();
  const auto ended = [&] { return core.RunThreads.load() == 0; };
  bool done;
  if (IsUIThread()) {
    done = PumpMessagesUntil(ended, ShutdownWaitMs);
  } else {
    const int64_t start = MonotonicNanoseconds();
    while (!(done = ended()) && MonotonicNanoseconds() - start < ShutdownWaitMs * 1000000) Sleep(1);
  }
  if (!done)
    LogAdd(FromUtf8(std::to_string(core.RunThreads.load())) +
               u" worker threads still busy when their pool was destroyed; they end on their own",
           mlWarning);
}

void TThreadPool::AddCommand(std::unique_ptr<TCommand> Command) {
  if (!Command) return;
  // The queue holds plain owning pointers; it owns the item once added.
  FQueue->Add(Command.get());
  (void)Command.release();
  WakeUp();
}

void TThreadPool::RandomizeCommands() {
  const int32_t count = FQueue->Count();
  if (count < 2) return;
  for (int32_t i = 0; i < count; ++i) FQueue->Swap(i, RandomBelow(count));
}

void TThreadPool::SortCommands(std::vector<int32_t>& A) {
  const int32_t count = FQueue->Count(), length = int32_t(A.size());
  // More keys than items would refer to items that are not there.
  if (length == 0 || length > count) return;
  std::vector<int32_t> indexes(length);
  FillIndexes(indexes.data(), length);
  SortS4(false, false, indexes.data(), length, A.data());
  const int32_t first = count - length;
  auto sorted = std::make_unique<TQueue>();
  for (int32_t i = 0; i < first; ++i) sorted->Add(FQueue->GetObject(i));
  for (int32_t j : indexes) sorted->Add(FQueue->GetObject(first + j));
  for (int32_t i = 0; i < count; ++i) FQueue->ReplaceObject(i, nullptr);
  FQueue = std::move(sorted);
}

void TThreadPool::Clear() {
  FQueue->Clear();
}

void TThreadPool::Pause() {
  FCore->Gate.Close();
}

void TThreadPool::Resume() {
  FCore->Gate.Open();
}

bool TThreadPool::Paused() const {
  return FCore->Gate.IsClosed();
}

int32_t TThreadPool::MaxThreads() const {
  return FCore->MaxThreads.load();
}

void TThreadPool::SetMaxThreads(int32_t Value) {
  if (Value == FCore->MaxThreads.load()) return;
  FCore->MaxThreads.store(Value);
  WakeUp();
}

int32_t TThreadPool::RunThreads() const {
  return FCore->RunThreads.load();
}

int32_t TThreadPool::Working() const {
  return FCore->Working.load();
}

bool TThreadPool::HasThread(int32_t Id) const {
  std::lock_guard<std::mutex> lock(FCore->Lock);
  return Id >= 0 && Id < int32_t(FCore->Slots.size()) && FCore->Slots[Id].Thread;
}

std::vector<int64_t> TThreadPool::WorkerCPUTimes() const {
  std::vector<int64_t> times;
  // A worker clears its slot under the lock before it ends, so every clock
  // read here belongs to a live thread.
  std::lock_guard<std::mutex> lock(FCore->Lock);
  for (const TPoolCore::TSlot& slot : FCore->Slots) {
    if (!slot.Thread || !slot.HasClock) continue;
    timespec t;
    if (clock_gettime(slot.Clock, &t) == 0)
      times.push_back(int64_t(t.tv_sec) * 1000000000 + t.tv_nsec);
  }
  return times;
}

void TThreadPool::WakeUp() {
  const int32_t working = FCore->Working.load(), running = FCore->RunThreads.load();
  if (working < running) FCore->WakeIdle();
  if (running - working < FQueue->Count()) StartThreads(FQueue->Count() + working);
}

void TThreadPool::StartThreads(int32_t N) {
  TPoolCore& core = *FCore;
  if (!FStartFailure.empty()) return;
  const int32_t max = std::min(core.MaxThreads.load(), FThreadLimit);
  if (N < 1) N = 1;
  if (N > max) N = max;
  std::lock_guard<std::mutex> lock(core.Lock);
  if (core.RunThreads.load() >= N) return;
  // The array only grows: workers above a lowered limit still clear their
  // slots when they end.
  if (int32_t(core.Slots.size()) < N) core.Slots.resize(size_t(N));
  // A new worker takes the lowest free number, so numbers stay unique after a
  // worker has ended by an exception.
  for (int32_t i = 0; i < N && core.RunThreads.load() < N; ++i) {
    if (core.Slots[i].Thread) continue;
    auto* worker = new TOneThread(FCore, i);
    try {
      std::thread thread([worker] {
        worker->Execute();
        delete worker;
      });
      TPoolCore::TSlot& slot = core.Slots[i];
      slot.Thread = worker;
      slot.HasClock = pthread_getcpuclockid(thread.native_handle(), &slot.Clock) == 0;
      core.RunThreads.fetch_add(1);
      thread.detach();
    } catch (const std::system_error& e) {
      delete worker;
      FStartFailure = FromUtf8(e.what());
      return;
    }
  }
}

std::unique_ptr<TCommand> TThreadPool::TakeFirst() {
  std::unique_ptr<TObject> first(FQueue->GetAndDeleteFirst());
  if (!first) return nullptr;
  auto* command = dynamic_cast<TCommand*>(first.get());
  if (!command) throw std::bad_cast();
  (void)first.release();
  return std::unique_ptr<TCommand>(command);
}

} // namespace lentiva
