#include "framework/uNewThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/uUnicode.h"
#include "util/uLogger.h"
#include "util/uMessages.h"

namespace lentiva {

namespace {

// Never destroyed: a thread left running past the shutdown's wait still
// counts itself out here while the process ends.
struct TThreads {
  std::mutex Lock;
  std::condition_variable Ended;
  int32_t Running = 0;
  std::atomic<bool> Stop{false};
};

TThreads& Threads() {
  static TThreads* threads = new TThreads;
  return *threads;
}

} // namespace

void StartThread(std::function<void()> Procedure) {
  TThreads& t = Threads();
  {
    std::lock_guard<std::mutex> lock(t.Lock);
    ++t.Running;
  }
  try {
    std::thread([&t, procedure = std::move(Procedure)] {
      try {
        procedure();
      } catch (const std::exception& e) {
        LogException(e);
      } catch (...) {
        LogAdd(u"A background thread ended by an unknown exception", mlError);
      }
      std::lock_guard<std::mutex> lock(t.Lock);
      --t.Running;
      t.Ended.notify_all();
    }).detach();
  } catch (...) {
    std::lock_guard<std::mutex> lock(t.Lock);
    --t.Running;
    throw;
  }
}

bool StopRequested() {
  return Threads().Stop.load();
}

bool StopThreads(int64_t TimeoutMs) {
  TThreads& t = Threads();
  t.Stop.store(true);
  std::unique_lock<std::mutex> lock(t.Lock);
  const bool ended =
      t.Ended.wait_for(lock, std::chrono::milliseconds(TimeoutMs), [&] { return t.Running == 0; });
  const int32_t left = t.Running;
  lock.unlock();
  // With none left the request has done its work: threads started later run
  // as usual. One still running keeps it.
  if (ended) {
    t.Stop.store(false);
    return true;
  }
  LogAdd(FromUtf8(std::to_string(left)) +
             u" background threads still busy at shutdown; they end on their own",
         mlWarning);
  return false;
}

void AllowThreads() {
  Threads().Stop.store(false);
}

int32_t RunningThreadCount() {
  TThreads& t = Threads();
  std::lock_guard<std::mutex> lock(t.Lock);
  return t.Running;
}

} // namespace lentiva
