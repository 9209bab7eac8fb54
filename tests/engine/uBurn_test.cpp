#include "engine/uBurn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#include <pthread.h>
#include <sched.h>

#include "engine/uMath.h"
#include "engine/uThreadPool.h"
#include "platform/uClock.h"
#include "platform/uUIPort.h"
#include "platform/uUnicode.h"
#include "support/LogCapture.h"

using namespace lentiva;

TEST(DutyRules, IdleAndBurnPerCycle) {
  struct Case {
    int32_t Share, Idle;
    int64_t BurnMicroseconds; // at a nanosecond counter
  };
  const Case cases[] = {
      {500, 50, 50000},  {100, 90, 10000},  {950, 5, 95000},    {995, 5, 995000},
      {996, 5, 1000000}, {999, 5, 1000000}, {1000, 0, 1000000}, {1200, 0, 1000000},
      {0, 100, 0},       {-7, 100, 0},      {900, 10, 90000},   {949, 5, 93039},
  };
  const int64_t f = 1000000000;
  for (const Case& c : cases) {
    EXPECT_EQ(IdleTimeFromShare(c.Share), c.Idle) << c.Share;
    EXPECT_NEAR(double(BurnTicks(c.Share, c.Idle, f)), double(c.BurnMicroseconds) * 1000, 500)
        << c.Share;
  }
  // A share of 1: about 0.1 ms, rounded to the nearest tick.
  EXPECT_EQ(BurnTicks(1, 99, f), RoundDiv(int64_t(99) * f, int64_t(999000)));
  EXPECT_EQ(BurnTicks(1, 99, 1000), 0);
  EXPECT_EQ(BurnTicks(100, 90, 1000), 10);
  EXPECT_EQ(BurnTicks(999, 5, 1000), 1000); // the cap follows the frequency

  // The displayed burn time is not capped.
  EXPECT_EQ(BurnSeconds(1000, 0), 1.0L);
  EXPECT_NEAR(double(BurnSeconds(999, 5)), 4.995, 1e-12);
  EXPECT_NEAR(double(BurnSeconds(500, 50)), 0.05, 1e-15);
  EXPECT_EQ(BurnSeconds(0, 100), 0.0L);
}

TEST(DutySchedule, ALateWakeShortensTheNextSleepOnly) {
  struct Step {
    int64_t Now, Idle, Sleep, Burn;
  };
  // Times in ticks. The plan starts at 0: idle 50, burn 50 per cycle.
  const Step steps[] = {
      {0, 50, 50, 50},   // on time: the whole idle time
      {103, 50, 47, 50}, // woke 3 late, burn ended there: 3 less sleep
      {200, 50, 50, 50}, // back on the plan
      {380, 50, 0, 50},  // 80 late, beyond one idle time: no sleep, the rest forgiven
      {430, 50, 50, 50}, // on the new plan
      {530, 0, 0, 1000}, // no idle time: the sleep only yields
      {1540, 20, 10, 0}, // 10 late with a new idle time
      {1540, 20, 20, 0}, // nothing burned: the plan is now
  };
  TDutySchedule schedule(0);
  for (const Step& s : steps) {
    EXPECT_EQ(schedule.SleepBefore(s.Now, s.Idle), s.Sleep) << "at " << s.Now;
    schedule.Burned(s.Burn);
  }
}

TEST(BurnProcessorTime, CountsTheThreadsOwnTimeNotThePassingTime) {
  InitPerformanceCounter();
  // A spinner shares the burning thread's processor, so that the burn gets
  // about half of the time that passes.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  std::atomic<bool> spin{true};
  std::thread rival([&] {
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
    while (spin.load(std::memory_order_relaxed)) {
    }
  });
  int64_t cpu = 0, wall = 0;
  const int64_t ticks = Timing.PerformanceFrequency.load() / 20; // 50 ms
  std::thread burner([&] {
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
    const int64_t c0 = ThreadProcessorNanoseconds(), w0 = PerformanceCounter();
    BurnProcessorTime(ticks);
    cpu = ThreadProcessorNanoseconds() - c0;
    wall = PerformanceCounter() - w0;
  });
  burner.join();
  spin = false;
  rival.join();
  // Either all of its processor time, or it gave up after twice the time.
  EXPECT_TRUE(cpu >= 50000000 || wall >= 2 * ticks) << cpu << " ns in " << wall << " ticks";
}

// The processor time a thread used since an earlier reading (in the burn
// loop: going to sleep and waking up) is part of the burn, not extra.
TEST(BurnProcessorTime, CountsFromTheGivenReading) {
  InitPerformanceCounter();
  const int64_t ticks = Timing.PerformanceFrequency.load() / 50; // 20 ms
  const int64_t start = ThreadProcessorNanoseconds();
  while (ThreadProcessorNanoseconds() - start < 15000000) {
  }
  BurnProcessorTime(ticks, start);
  const int64_t used = ThreadProcessorNanoseconds() - start;
  // Never the 35 ms that counting from the call would give; less than 20 ms
  // only when the burn gave up after twice its time on a crowded machine.
  EXPECT_LT(used, 25000000);
}

namespace {

class BurnTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitUIPort();
    Aborts = 0;
    BurnState.AbortProcess = [this] { ++Aborts; };
    BurnState.BurnShare = 100;
    BurnState.IdleTime = IdleTimeFromShare(100);
    BurnState.FreezeLimit = 60000;
    StampMessageTime();
  }
  void TearDown() override {
    BurnState.Running = false;
    BurnState.AbortProcess = nullptr;
  }
  static void Await(const std::function<bool()>& Done) {
    ASSERT_TRUE(PumpMessagesUntil(Done, 15000));
  }
  // Queues N burn workers into Pool and waits until all of them burn.
  static void StartBurners(TThreadPool& Pool, int N) {
    Pool.SetMaxThreads(N);
    BurnState.Running = true;
    for (int i = 0; i < N; ++i) Pool.AddCommand(std::make_unique<TMyCommand>());
    Await([&] { return BurnState.ActiveBurners.load() == N; });
  }
  static int64_t Sum(const std::vector<int64_t>& Times) {
    int64_t s = 0;
    for (int64_t t : Times) s += t;
    return s;
  }
  int Aborts = 0; // touched only in this (the user-interface) thread
};

} // namespace

TEST_F(BurnTest, WorkersSleepWithoutTimerSlack) {
  // A burn of 0 %: the workers only sleep, and report their slack.
  BurnState.BurnShare = 0;
  BurnState.IdleTime = 1;
  TThreadPool pool;
  std::atomic<int> reported{0};
  std::atomic<uint64_t> slack{0};
  struct TReport : TCommand {
    std::atomic<int>* Reported;
    std::atomic<uint64_t>* Slack;
    void Execute() override {
      Slack->store(TimerSlack());
      Reported->fetch_add(1);
    }
  };
  auto item = std::make_unique<TReport>();
  item->Reported = &reported;
  item->Slack = &slack;
  pool.AddCommand(std::move(item));
  Await([&] { return reported.load() == 1; });
  EXPECT_EQ(slack.load(), 1u);
}

TEST_F(BurnTest, AWorkerTakenAfterTheRunEndedLeavesAtOnceAndReports) {
  BurnState.Running = false;
  TMyCommand late;
  late.Execute();
  EXPECT_EQ(BurnState.ActiveBurners.load(), 0);
  EXPECT_EQ(Aborts, 1);
}

TEST_F(BurnTest, StoppingSeveralWorkersReportsTheEndOnce) {
  TThreadPool pool;
  StartBurners(pool, 3);
  PumpMessagesUntil([] { return false; }, 150);
  BurnState.Running = false;
  Await([&] { return BurnState.ActiveBurners.load() == 0 && Aborts > 0; });
  PumpMessagesUntil([] { return false; }, 100);
  EXPECT_EQ(Aborts, 1);
}

TEST_F(BurnTest, WatchdogEndsTheRunWhenMessagesStopAndHonoursANewLimit) {
  TThreadPool pool;
  StartBurners(pool, 2);
  // Nobody stamps the message time from here on; the 60 s limit holds.
  PumpMessagesUntil([] { return false; }, 400);
  EXPECT_TRUE(BurnState.Running.load());
  EXPECT_EQ(Aborts, 0);
  // Lowered during the run, the limit applies from the next cycle on.
  test::TLogCapture log;
  BurnState.FreezeLimit = 200;
  Await([&] {
    return !BurnState.Running.load() && BurnState.ActiveBurners.load() == 0 && Aborts == 1;
  });
  // Once, by the worker that stopped it, with the time the window was frozen.
  const auto warnings = log.At(mlWarning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(u"watchdog stopped the run"), std::u16string::npos);
  EXPECT_NE(warnings[0].find(u"freeze limit of 0:00.200"), std::u16string::npos)
      << ToUtf8(warnings[0]);
}

TEST_F(BurnTest, APausedPoolUsesNoProcessorTime) {
  auto pool = std::make_unique<TThreadPool>();
  BurnState.BurnShare = 1000; // one-second burns: a pause must hold them mid-burn
  BurnState.IdleTime = 0;
  StartBurners(*pool, 2);
  Await([&] { return Sum(pool->WorkerCPUTimes()) > 50000000; });

  pool->Pause();
  PumpMessagesUntil([] { return false; }, 50); // let the workers reach their gate
  const int64_t before = Sum(pool->WorkerCPUTimes());
  PumpMessagesUntil([] { return false; }, 500);
  const int64_t paused = Sum(pool->WorkerCPUTimes()) - before;
  // Two burning threads would use up to a second here.
  EXPECT_LT(paused, 100000000) << paused;
  EXPECT_EQ(Aborts, 0);

  pool->Resume();
  const int64_t resumed = Sum(pool->WorkerCPUTimes());
  Await([&] { return Sum(pool->WorkerCPUTimes()) - resumed > 50000000; });

  // Destroying a paused pool in the middle of a burn ends its workers; the
  // window that would show the end is going too, so nothing is reported.
  pool->Pause();
  pool.reset();
  EXPECT_EQ(BurnState.ActiveBurners.load(), 0);
  EXPECT_EQ(Aborts, 0);
}
