#pragma once
// A pool of worker threads running work items in the order they were added.
//
// The queue is touched only in the user-interface thread: AddCommand, Clear,
// Stop, RandomizeCommands and SortCommands are called there, and a worker
// takes its next item through Synchronize. Idle workers wait without using
// the processor until the pool wakes them.
//
// Pause and Resume hold and release every worker at its next safe point (the
// top of its loop, or between two clock readings of a busy wait), within a
// few milliseconds even in the middle of a long burn; a held worker uses no
// processor time. They do not nest: pausing a paused pool or resuming a
// running one changes nothing, and adding items does not lift a pause.
//
// The threads a pool starts are capped at what the machine can bear
// (ThreadLimit), whatever MaxThreads says: thousands of threads only exhaust
// the system's process table and memory, and every other program's fork then
// fails. When the system refuses a thread, the pool starts no further one
// until AllowThreadStarts: retrying on every added item would only repeat the
// refusal. The pool reports neither; its owner reads StartFailure and tells
// the user.
//
// Destruction ends the workers instead of leaving them suspended: it destroys
// the waiting items, tells every worker to leave (a held one is released, a
// busy wait ends early, an idle one wakes) and waits for them while it handles
// the user interface's pending messages, so that a worker's last Synchronize
// can complete. Procedures that reach the user-interface thread from this
// pool's items check TCommand::Terminated first and do nothing once the
// pool's destruction has begun (the burn workers' AbortProcess does this). A
// worker whose item ignores the request and is still busy after a few seconds
// is left to finish on its own: it only touches state it shares ownership of,
// never the destroyed pool.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/uQueue.h"
#include "platform/uUIPort.h"
#include "util/uTypes.h"

namespace lentiva {

class TOneThread;
struct TPoolCore;

// A work item. The pool owns it while it waits, the worker while it runs; the
// worker destroys it after Execute returns or raises.
class TCommand : public TObject {
public:
  // The worker running the item; null until it is taken, and for an item run
  // outside a pool.
  TOneThread* Thread = nullptr;
  virtual void Execute() = 0;

  // True once the pool running this item is being destroyed.
  bool Terminated() const;
  // Runs Proc in the user-interface thread and waits; false when the user
  // interface is no longer there to run it.
  bool Synchronize(const TProcedure& Proc);
};

class TThreadPool : public TObject {
public:
  // No threads yet; MaxThreads is the number of logical processors.
  TThreadPool();
  ~TThreadPool() override;
  TThreadPool(const TThreadPool&) = delete;
  TThreadPool& operator=(const TThreadPool&) = delete;

  // Appends the item (the pool owns it from now on) and wakes the pool.
  void AddCommand(std::unique_ptr<TCommand> Command);
  // Shuffles the waiting items.
  void RandomizeCommands();
  // Reorders the last A.size() waiting items by the keys in A, ascending; A
  // is sorted along with them.
  void SortCommands(std::vector<int32_t>& A);
  // Destroys every waiting item; running items are not affected.
  void Clear();
  void Pause();
  void Resume();
  void Stop() { Clear(); }

  int32_t MaxThreads() const;
  void SetMaxThreads(int32_t Value);

  // The most threads this pool ever runs at once, fixed at creation.
  int32_t ThreadLimit() const { return FThreadLimit; }
  // Why the system refused the last thread the pool tried to start; empty
  // while none was refused since creation or the last AllowThreadStarts.
  const std::u16string& StartFailure() const { return FStartFailure; }
  // Lets the pool try to start threads again after a refusal.
  void AllowThreadStarts() { FStartFailure.clear(); }

  bool Paused() const;
  // Workers that exist, workers running an item, items waiting.
  int32_t RunThreads() const;
  int32_t Working() const;
  int32_t QueueCount() const { return FQueue->Count(); }
  const TQueue& Queue() const { return *FQueue; }
  // Whether the worker numbered Id exists.
  bool HasThread(int32_t Id) const;
  // Processor time in nanoseconds used so far by each existing worker.
  std::vector<int64_t> WorkerCPUTimes() const;

private:
  friend class TOneThread;
  void WakeUp();
  void StartThreads(int32_t N);
  std::unique_ptr<TCommand> TakeFirst();

  std::shared_ptr<TPoolCore> FCore;
  std::unique_ptr<TQueue> FQueue;
  int32_t FThreadLimit;
  std::u16string FStartFailure;
};

// The number of threads a pool may run without endangering the machine: 64
// per logical processor, and at most half of the user's process limit and a
// quarter of the system's thread and process-number limits. At least 1.
int32_t BearableThreadCount();

// One worker thread of a pool. It frees itself when it ends.
class TOneThread {
public:
  int32_t Id() const { return FId; }
  bool Terminated() const;
  bool Synchronize(const TProcedure& Proc);

private:
  friend class TThreadPool;
  friend struct TPoolCore;
  TOneThread(std::shared_ptr<TPoolCore> Core, int32_t Id);
  void Execute();
  void TakeCommand();

  int32_t FId;
  std::unique_ptr<TCommand> Command;
  std::shared_ptr<TPoolCore> FCore;
};

} // namespace lentiva
