/*
 * Routes work from any thread to the user-interface thread through a replaceable port. The default
 * port keeps a queue of pointers to the posting callers' stack records, all under one mutex. A
 * caller queues its record, signals FPostedSignal and waits on FDoneSignal. It is released when
 * the user-interface thread runs the procedure in ProcessMessages and marks the record done, or
 * when Shutdown marks every queued record done without running it. The free functions forward to
 * the installed port, or to the default port when none is installed.
 */
#include "platform/uUIPort.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace lentiva {

const char16_t* const ScreenCursorNames[ScreenCursorCount] = {u"Default", u"AppStart",
                                                              u"HourGlass"};

namespace {

// A procedure waiting for the user-interface thread; lives on the caller's stack.
struct TPosted {
  const TProcedure* Proc = nullptr;
  bool Done = false;
  bool Ran = false;
  std::exception_ptr Error;
};

class TDefaultUIPort final : public TUIPort {
public:
  bool Synchronize(const TProcedure& Proc) override {
    // Running directly on the user-interface thread avoids waiting for a pump that only this
    // thread could run.
    if (IsUIThread()) {
      Proc();
      return true;
    }
    TPosted posted;
    posted.Proc = &Proc;
    std::unique_lock<std::mutex> lock(FLock);
    if (FClosed) return false;
    // Queuing a pointer to a stack record works because this call does not return until Done is
    // set under FLock, by ProcessMessages or Shutdown, and by then the record has left the queue.
    FQueue.push_back(&posted);
    FPostedSignal.notify_all();
    FDoneSignal.wait(lock, [&] { return posted.Done; });
    if (posted.Error) std::rethrow_exception(posted.Error);
    return posted.Ran;
  }

  void ProcessMessages() override {
    if (!IsUIThread()) return;
    for (;;) {
      TPosted* next;
      {
        std::lock_guard<std::mutex> lock(FLock);
        if (FQueue.empty()) return;
        next = FQueue.front();
        FQueue.pop_front();
      }
      std::exception_ptr error;
      // The procedure runs without the lock, so other threads can keep posting meanwhile; any
      // exception is caught and handed to the waiting caller.
      try {
        (*next->Proc)();
      } catch (...) {
        error = std::current_exception();
      }
      std::lock_guard<std::mutex> lock(FLock);
      next->Error = error;
      next->Ran = true;
      next->Done = true;
      // notify_all is needed because several callers may wait, each checking only its own record's
      // Done flag.
      FDoneSignal.notify_all();
    }
  }

  void SetScreenCursor(TScreenCursor Cursor) override { FCursor.store(Cursor); }
  TScreenCursor ScreenCursor() const override { return FCursor.load(); }

  void Shutdown() override {
    std::lock_guard<std::mutex> lock(FLock);
    FClosed = true;
    // These records are marked done but not run, so Synchronize returns false for their callers.
    for (TPosted* p : FQueue) p->Done = true;
    FQueue.clear();
    FDoneSignal.notify_all();
  }

  bool IsUIThread() const override {
    const std::thread::id ui = FUIThread.load();
    // Before Init, the main thread is recognised by its kernel thread id being equal to the
    // process id.
    if (ui == std::thread::id()) return syscall(SYS_gettid) == getpid();
    return ui == std::this_thread::get_id();
  }

  void Init() {
    FUIThread.store(std::this_thread::get_id());
    std::lock_guard<std::mutex> lock(FLock);
    FClosed = false;
  }

  // Waits until something is posted or Ms milliseconds pass.
  void WaitForPosted(int64_t Ms) {
    std::unique_lock<std::mutex> lock(FLock);
    FPostedSignal.wait_for(lock, std::chrono::milliseconds(Ms),
                           [&] { return !FQueue.empty() || FClosed; });
  }

  int32_t PendingCount() {
    std::lock_guard<std::mutex> lock(FLock);
    return int32_t(FQueue.size());
  }

private:
  std::mutex FLock;
  std::condition_variable FPostedSignal, FDoneSignal;
  std::deque<TPosted*> FQueue;
  bool FClosed = false;
  std::atomic<std::thread::id> FUIThread{};
  std::atomic<TScreenCursor> FCursor{crDefault};
};

// Never destroyed: worker threads may still reach it while the process exits.
TDefaultUIPort& DefaultPort() {
  static TDefaultUIPort* port = new TDefaultUIPort;
  return *port;
}

std::atomic<TUIPort*> InstalledPort{nullptr};

} // namespace

void SetUIPort(TUIPort* Port) {
  InstalledPort.store(Port);
}

TUIPort& UIPort() {
  TUIPort* port = InstalledPort.load();
  return port ? *port : DefaultPort();
}

void InitUIPort() {
  DefaultPort().Init();
}

bool IsUIThread() {
  return UIPort().IsUIThread();
}
bool Synchronize(const TProcedure& Proc) {
  return UIPort().Synchronize(Proc);
}
void ProcessMessages() {
  UIPort().ProcessMessages();
}
void SetScreenCursor(TScreenCursor Cursor) {
  UIPort().SetScreenCursor(Cursor);
}
TScreenCursor ScreenCursor() {
  return UIPort().ScreenCursor();
}
void ShutdownUIPort() {
  UIPort().Shutdown();
}

bool PumpMessagesUntil(const std::function<bool()>& Done, int64_t TimeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  for (;;) {
    ProcessMessages();
    // Done is tested before the deadline, so a zero timeout still checks it once.
    if (Done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The default port wakes as soon as something is posted; an installed port gives no such
    // signal, so the loop polls every millisecond.
    if (InstalledPort.load())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    else
      DefaultPort().WaitForPosted(1);
  }
}

int32_t PendingMessageCount() {
  return DefaultPort().PendingCount();
}

} // namespace lentiva
