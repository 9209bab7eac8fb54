#include "engine/uThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/uClock.h"
#include "platform/uUIPort.h"
#include "support/Privileges.h"

using namespace lentiva;

namespace {

// What the probes of one test report.
struct TProbeLog {
  std::atomic<int> Started{0};
  std::atomic<int> Destroyed{0};
  std::atomic<bool> Release{false};
};

// An item that runs until released (or its pool goes), optionally throwing.
class TProbe : public TCommand {
public:
  TProbe(TProbeLog& Log, int Tag, bool Throws = false) : Log(Log), Tag(Tag), Throws(Throws) {}
  ~TProbe() override { Log.Destroyed.fetch_add(1); }
  void Execute() override {
    Log.Started.fetch_add(1);
    while (!Log.Release.load() && !Terminated()) Sleep(1);
    if (Throws) throw std::runtime_error("probe failed");
  }
  TProbeLog& Log;
  const int Tag;
  const bool Throws;
};

class ThreadPoolTest : public ::testing::Test {
protected:
  void SetUp() override { InitUIPort(); }
  // Pumps the user-interface side until Done, failing after a generous wait.
  static void Await(const std::function<bool()>& Done) {
    ASSERT_TRUE(PumpMessagesUntil(Done, 10000));
  }
  static std::vector<int> Tags(const TThreadPool& Pool) {
    std::vector<int> tags;
    for (int32_t i = 0; i < Pool.QueueCount(); ++i)
      tags.push_back(static_cast<TProbe*>(Pool.Queue().GetObject(i))->Tag);
    return tags;
  }
  TProbeLog Log;
};

} // namespace

TEST_F(ThreadPoolTest, GrowsOneWorkerPerWaitingItemUpToTheLimit) {
  TThreadPool pool;
  pool.SetMaxThreads(4);
  // Nothing is pumped, so no worker can take an item yet: each new item finds
  // fewer free workers than waiting items and starts one more.
  for (int i = 0; i < 4; ++i) {
    pool.AddCommand(std::make_unique<TProbe>(Log, i));
    EXPECT_EQ(pool.RunThreads(), i + 1);
  }
  pool.AddCommand(std::make_unique<TProbe>(Log, 4));
  EXPECT_EQ(pool.RunThreads(), 4);
  Await([&] { return pool.Working() == 4; });
  EXPECT_EQ(pool.QueueCount(), 1);
  Log.Release = true;
  Await([&] { return Log.Destroyed == 5 && pool.Working() == 0; });
  EXPECT_EQ(pool.RunThreads(), 4); // idle workers stay
}

TEST_F(ThreadPoolTest, AnItemAddedRightAfterAHandOverGetsItsOwnWorker) {
  TThreadPool pool;
  pool.SetMaxThreads(2);
  pool.AddCommand(std::make_unique<TProbe>(Log, 0));
  // Returns as soon as the hand-over has run in this thread, before the
  // worker has had a chance to start the item.
  Await([&] { return pool.QueueCount() == 0; });
  pool.AddCommand(std::make_unique<TProbe>(Log, 1));
  EXPECT_EQ(pool.RunThreads(), 2);
  Await([&] { return Log.Started == 2; });
  Log.Release = true;
  Await([&] { return Log.Destroyed == 2; });
}

TEST_F(ThreadPoolTest, LoweringTheLimitEndsTheHigherWorkersAfterTheirItems) {
  TThreadPool pool;
  pool.SetMaxThreads(4);
  for (int i = 0; i < 4; ++i) pool.AddCommand(std::make_unique<TProbe>(Log, i));
  Await([&] { return Log.Started == 4; });
  pool.SetMaxThreads(1);
  EXPECT_EQ(pool.RunThreads(), 4); // busy workers finish their items first
  Log.Release = true;
  Await([&] { return pool.RunThreads() == 1; });
  EXPECT_TRUE(pool.HasThread(0));
  for (int id = 1; id < 4; ++id) EXPECT_FALSE(pool.HasThread(id));
  // The remaining worker still serves the queue.
  pool.AddCommand(std::make_unique<TProbe>(Log, 9));
  Await([&] { return Log.Destroyed == 5; });
}

TEST_F(ThreadPoolTest, ClearDestroysOnlyTheWaitingItems) {
  TThreadPool pool;
  pool.SetMaxThreads(1);
  for (int i = 0; i < 3; ++i) pool.AddCommand(std::make_unique<TProbe>(Log, i));
  Await([&] { return Log.Started == 1; });
  pool.Clear();
  EXPECT_EQ(Log.Destroyed, 2);
  EXPECT_EQ(pool.QueueCount(), 0);
  EXPECT_EQ(Log.Started, 1);
  Log.Release = true;
  Await([&] { return Log.Destroyed == 3; });
}

TEST_F(ThreadPoolTest, SortsAndShufflesOnlyTheWaitingItems) {
  TThreadPool pool;
  pool.SetMaxThreads(0); // nothing runs: the queue stays as arranged
  pool.RandomizeCommands();
  pool.AddCommand(std::make_unique<TProbe>(Log, 1));
  pool.RandomizeCommands();
  EXPECT_EQ(Tags(pool), (std::vector<int>{1}));
  for (int i = 2; i <= 5; ++i) pool.AddCommand(std::make_unique<TProbe>(Log, i));
  EXPECT_EQ(pool.RunThreads(), 0);

  std::vector<int32_t> keys = {3, 1, 2};
  pool.SortCommands(keys);
  EXPECT_EQ(Tags(pool), (std::vector<int>{1, 2, 4, 5, 3}));
  EXPECT_EQ(keys, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(Log.Destroyed, 0); // the old queue gave its items up

  std::vector<int32_t> tooMany(6, 0);
  pool.SortCommands(tooMany); // would reach items that are not there
  EXPECT_EQ(Tags(pool), (std::vector<int>{1, 2, 4, 5, 3}));

  pool.RandomizeCommands();
  std::vector<int> shuffled = Tags(pool);
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_EQ(shuffled, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(ThreadPoolTest, DestructionEndsWorkersAndDestroysWaitingItems) {
  auto pool = std::make_unique<TThreadPool>();
  pool->SetMaxThreads(1);
  for (int i = 0; i < 3; ++i) pool->AddCommand(std::make_unique<TProbe>(Log, i));
  Await([&] { return Log.Started == 1; });
  pool->Pause(); // a held pool must not keep its threads either
  pool.reset();
  // The running item saw the pool end and was destroyed by its worker; the
  // waiting ones went with the queue.
  EXPECT_EQ(Log.Destroyed, 3);
  EXPECT_EQ(Log.Started, 1);
}

TEST_F(ThreadPoolTest, AnItemThatThrowsEndsOnlyItsWorker) {
  TThreadPool pool;
  pool.SetMaxThreads(2);
  Log.Release = true;
  pool.AddCommand(std::make_unique<TProbe>(Log, 0, true));
  Await([&] { return Log.Destroyed == 1 && pool.RunThreads() == 0; });
  // A later item gets a replacement worker.
  pool.AddCommand(std::make_unique<TProbe>(Log, 1));
  Await([&] { return Log.Destroyed == 2; });
  EXPECT_EQ(pool.RunThreads(), 1);
  EXPECT_TRUE(pool.HasThread(0));
}

TEST_F(ThreadPoolTest, APausedPoolStartsNoItemUntilResumed) {
  TThreadPool pool;
  pool.SetMaxThreads(2);
  pool.Pause();
  pool.Pause(); // pauses do not nest: one Resume lifts them
  EXPECT_TRUE(pool.Paused());
  pool.AddCommand(std::make_unique<TProbe>(Log, 0));
  PumpMessagesUntil([] { return false; }, 100);
  EXPECT_EQ(Log.Started, 0);
  pool.Resume();
  EXPECT_FALSE(pool.Paused());
  Await([&] { return Log.Started == 1; });
  Log.Release = true;
  Await([&] { return Log.Destroyed == 1; });
}

TEST_F(ThreadPoolTest, StartsNoMoreThreadsThanTheMachineCanBear) {
  std::unique_ptr<TThreadPool> pool;
  {
    // Half the process limit, however many threads are asked for.
    test::TRestricted limit({}, {{RLIMIT_NPROC, 6}});
    pool = std::make_unique<TThreadPool>();
  }
  ASSERT_EQ(pool->ThreadLimit(), 3);
  pool->SetMaxThreads(1048576);
  for (int i = 0; i < 5; ++i) pool->AddCommand(std::make_unique<TProbe>(Log, i));
  EXPECT_EQ(pool->RunThreads(), 3);
  Await([&] { return Log.Started == 3; });
  EXPECT_EQ(pool->QueueCount(), 2);
  Log.Release = true;
  Await([&] { return Log.Destroyed == 5; });
}

TEST_F(ThreadPoolTest, ARefusedThreadStopsFurtherStartsUntilAllowed) {
  TThreadPool pool;
  pool.SetMaxThreads(4);
  {
    // The user already runs a process (this thread), so every new thread
    // this thread starts is refused.
    test::TRestricted limit({CAP_SYS_ADMIN, CAP_SYS_RESOURCE}, {{RLIMIT_NPROC, 1}}, 64722);
    pool.AddCommand(std::make_unique<TProbe>(Log, 0));
    EXPECT_EQ(pool.RunThreads(), 0);
    EXPECT_FALSE(pool.StartFailure().empty());
  }
  // The system would allow it now, but the pool does not try again.
  pool.AddCommand(std::make_unique<TProbe>(Log, 1));
  EXPECT_EQ(pool.RunThreads(), 0);
  pool.AllowThreadStarts();
  EXPECT_TRUE(pool.StartFailure().empty());
  pool.AddCommand(std::make_unique<TProbe>(Log, 2));
  EXPECT_EQ(pool.RunThreads(), 3);
  Log.Release = true;
  Await([&] { return Log.Destroyed == 3; });
}
