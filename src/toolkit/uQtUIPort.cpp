/*
 * Runs procedures from other threads on the Qt application's thread and blocks each caller until
 * its call is done. Synchronize posts a queued lambda to qApp, tracks the call in FPending under
 * FLock and waits on FDone; Run executes it on the user-interface thread, while Shutdown marks
 * pending calls done without running them.
 */
#include "toolkit/uQtUIPort.h"

#include <QApplication>
#include <QCursor>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <set>

namespace lentiva {

namespace {

// One procedure handed to the user-interface thread. Shared with the queued
// call, which may run after a released caller has gone.
struct TCall {
  TProcedure Proc;
  bool Done = false;
  // Ran stays false when a shutdown releases the call, and that is what Synchronize then returns.
  bool Ran = false;
  std::exception_ptr Error;
};

class TQtUIPort final : public TUIPort {
public:
  bool Synchronize(const TProcedure& Proc) override {
    if (IsUIThread()) {
      Proc();
      return true;
    }
    auto call = std::make_shared<TCall>();
    call->Proc = Proc;
    std::unique_lock<std::mutex> lock(FLock);
    // A closed port or a missing application refuses at once, since nothing would ever run the
    // call.
    if (FClosed || !qApp) return false;
    FPending.insert(call);
    QMetaObject::invokeMethod(
        qApp, [this, call] { Run(call); }, Qt::QueuedConnection);
    // Each caller waits for its own call's flag; the lock is released while waiting, so Run and
    // Shutdown can take it.
    FDone.wait(lock, [&] { return call->Done; });
    if (call->Error) std::rethrow_exception(call->Error);
    return call->Ran;
  }

  void ProcessMessages() override {
    if (IsUIThread()) QCoreApplication::processEvents();
  }

  void SetScreenCursor(TScreenCursor Cursor) override {
    if (!IsUIThread()) return;
    if (FCursor != crDefault) QApplication::restoreOverrideCursor();
    FCursor = Cursor;
    if (Cursor == crHourGlass) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    if (Cursor == crAppStart) QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
  }
  TScreenCursor ScreenCursor() const override { return FCursor; }

  void Shutdown() override {
    std::lock_guard<std::mutex> lock(FLock);
    FClosed = true;
    for (const auto& c : FPending) c->Done = true;
    FPending.clear();
    FDone.notify_all();
  }

  void Reopen() {
    std::lock_guard<std::mutex> lock(FLock);
    FClosed = false;
  }

  bool IsUIThread() const override { return qApp && QThread::currentThread() == qApp->thread(); }

private:
  void Run(const std::shared_ptr<TCall>& Call) {
    {
      std::lock_guard<std::mutex> lock(FLock);
      if (Call->Done) return; // released by a shutdown
    }
    std::exception_ptr error;
    // Proc runs outside the lock, so a long procedure does not hold up other threads calling
    // Synchronize; its exception is carried back to the waiting thread and rethrown there.
    try {
      Call->Proc();
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(FLock);
    FPending.erase(Call);
    Call->Error = error;
    Call->Ran = true;
    Call->Done = true;
    // All waiters share FDone, so every one of them wakes and checks its own call.
    FDone.notify_all();
  }

  std::mutex FLock;
  std::condition_variable FDone;
  std::set<std::shared_ptr<TCall>> FPending;
  bool FClosed = false;
  TScreenCursor FCursor = crDefault;
};

// Lives for the whole process: queued calls may still refer to it after removal.
TQtUIPort& Port() {
  static TQtUIPort* port = new TQtUIPort;
  return *port;
}

} // namespace

void InstallQtUIPort() {
  Port().Reopen();
  SetUIPort(&Port());
}

void RemoveQtUIPort() {
  if (&UIPort() != &Port()) return;
  Port().Shutdown();
  SetUIPort(nullptr);
}

} // namespace lentiva
