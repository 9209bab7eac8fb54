#include "engine/uBurnControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <memory>
#include <sched.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <atomic>
#include <thread>

#include "engine/uBurn.h"
#include "engine/uThreadPool.h"
#include "platform/uAffinity.h"
#include "platform/uClock.h"
#include "platform/uPriority.h"
#include "platform/uUIPort.h"
#include "platform/uUnicode.h"

using namespace lentiva;

namespace {

// The processors each thread of this process may run on, by thread id.
std::vector<std::vector<int32_t>> ThreadMasks() {
  std::vector<std::vector<int32_t>> masks;
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return masks;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(pid_t(std::atoi(entry->d_name)), sizeof set, &set) != 0) continue;
    std::vector<int32_t> cpus;
    for (int32_t i = 0; i < CPU_SETSIZE; ++i)
      if (CPU_ISSET(i, &set)) cpus.push_back(i);
    masks.push_back(cpus);
  }
  closedir(dir);
  return masks;
}

int ThreadsWithMask(const std::vector<int32_t>& Mask) {
  const auto masks = ThreadMasks();
  return int(std::count(masks.begin(), masks.end(), Mask));
}

class BurnProcessorsTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitUIPort();
    BurnState.AbortProcess = nullptr;
    BurnState.BurnShare = 100;
    BurnState.IdleTime = IdleTimeFromShare(100);
    BurnState.FreezeLimit = 60000;
    StampMessageTime();
  }
  void TearDown() override {
    BurnState.Running = false;
    SetBurnProcessors({});
  }
  static void Run(TThreadPool& Pool, int N) {
    Pool.SetMaxThreads(N);
    BurnState.Running = true;
    for (int i = 0; i < N; ++i) Pool.AddCommand(std::make_unique<TMyCommand>(i));
    ASSERT_TRUE(PumpMessagesUntil([&] { return BurnState.ActiveBurners.load() == N; }, 15000));
  }
  static void Stop() {
    BurnState.Running = false;
    ASSERT_TRUE(PumpMessagesUntil([] { return BurnState.ActiveBurners.load() == 0; }, 15000));
  }
};

} // namespace

TEST(BurnPlacement, SpreadsThreadsEvenlyOverTheProcessorsTheBurnMayUse) {
  struct Case {
    std::vector<int32_t> Process, Chosen;
    int32_t Threads;
    std::vector<int32_t> Expected; // the processor of each thread
  };
  const Case cases[] = {
      {{0, 1}, {}, 2, {0, 1}},
      {{0, 1}, {}, 1, {0}},
      {{0, 1, 2, 3}, {}, 6, {0, 1, 2, 3, 0, 1}},
      {{0, 1, 2, 3}, {}, 8, {0, 1, 2, 3, 0, 1, 2, 3}},
      {{0, 1, 2, 3}, {1, 3}, 4, {1, 3, 1, 3}},
      {{0, 2, 5}, {}, 3, {0, 2, 5}},
      // Chosen processors the process may no longer use are left out; with
      // none left, every processor of the process.
      {{0, 1, 2}, {2, 7}, 2, {2, 2}},
      {{0, 1}, {5, 6}, 2, {0, 1}},
      {{3}, {}, 3, {3, 3, 3}},
  };
  for (const Case& c : cases) {
    const std::vector<int32_t> allowed = BurnAllowedProcessors(c.Process, c.Chosen);
    std::vector<int32_t> placed;
    for (int32_t i = 0; i < c.Threads; ++i) placed.push_back(BurnProcessorOf(allowed, i));
    EXPECT_EQ(placed, c.Expected) << c.Threads << " threads";
  }
  EXPECT_EQ(BurnProcessorOf({}, 0), -1);

  EXPECT_EQ(ToUtf8(PlacementText({0, 1}, 2)), "2 burn threads pinned one per processor to "
                                              "processors 0-1");
  EXPECT_EQ(ToUtf8(PlacementText({0, 1, 2, 3}, 8)), "8 burn threads pinned 2 per processor to "
                                                    "processors 0-3");
  EXPECT_EQ(ToUtf8(PlacementText({0, 1, 2, 3}, 6)),
            "6 burn threads pinned to processors 0-3: 2 on each of 0-1, 1 on the others");
  EXPECT_EQ(ToUtf8(PlacementText({0, 1, 2, 3}, 1)),
            "1 burn thread pinned one per processor to processors 0 of 0-3");
}

TEST_F(BurnProcessorsTest, EachWorkerIsPinnedToItsOwnProcessorAndFollowsTheProcessChoice) {
  const std::vector<int32_t> available = ProcessProcessorsNow();
  if (available.size() < 2) GTEST_SKIP() << "one processor";
  std::vector<int> before;
  for (int32_t cpu : available) before.push_back(ThreadsWithMask({cpu}));
  TThreadPool pool;
  Run(pool, int(available.size()));
  ASSERT_TRUE(PumpMessagesUntil(
      [&] {
        for (size_t i = 0; i < available.size(); ++i)
          if (ThreadsWithMask({available[i]}) != before[i] + 1) return false;
        const auto times = BurnThreadTimes();
        return std::all_of(times.begin(), times.end(),
                           [](const TBurnThreadTime& t) { return t.Processor >= 0; });
      },
      5000))
      << "every processor gets exactly one burn thread" << [&] {
           std::string t;
           for (auto& m : ThreadMasks()) {
             t += "[";
             for (int c : m) t += std::to_string(c) + " ";
             t += "]";
           }
           for (auto& b : BurnThreadTimes()) t += " p" + std::to_string(b.Processor);
           return t;
         }();
  for (const TBurnThreadTime& t : BurnThreadTimes())
    EXPECT_NE(std::find(available.begin(), available.end(), t.Processor), available.end());

  // A processor taken from the process while the run goes on (a taskset on
  // it): every burn thread moves to the processors left at its next cycle.
  const int32_t kept = available.back();
  cpu_set_t set, original;
  CPU_ZERO(&set);
  CPU_SET(kept, &set);
  ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
  ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
  const bool moved = PumpMessagesUntil(
      [&] {
        const auto times = BurnThreadTimes();
        return std::all_of(times.begin(), times.end(),
                           [&](const TBurnThreadTime& t) { return t.Processor == kept; });
      },
      5000);
  const int onKept = ThreadsWithMask({kept});
  ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
  EXPECT_TRUE(moved);
  // The burn threads, and this thread, which the taskset tied there too.
  EXPECT_GE(onKept, int(available.size()));
  Stop();
  // A pool thread taking other work afterwards is not tied to one processor.
  for (size_t i = 0; i < available.size(); ++i)
    EXPECT_EQ(ThreadsWithMask({available[i]}), before[i]) << "processor " << available[i];
}

TEST_F(BurnProcessorsTest, ChosenProcessorsTakeTheBurnThreads) {
  const std::vector<int32_t> available = ProcessProcessorsNow();
  if (available.size() < 2) GTEST_SKIP() << "one processor";
  const std::vector<int32_t> chosen = {available.back()};
  const int before = ThreadsWithMask(chosen);
  TThreadPool pool;
  SetBurnProcessors(chosen);
  Run(pool, 2);
  EXPECT_TRUE(PumpMessagesUntil([&] { return ThreadsWithMask(chosen) == before + 2; }, 5000));
  Stop();
  EXPECT_TRUE(BurnAffinityFailure().empty());
}

TEST_F(BurnProcessorsTest, TheBurnThreadOfABusyProcessorStaysThereAndBurns) {
  const std::vector<int32_t> available = ProcessProcessorsNow();
  if (available.size() < 2) GTEST_SKIP() << "one processor";
  const int32_t busy = available.front();
  // Another program keeps the processor busy: a spinner pinned there, at the
  // lowest priority, so that the burn thread beside it can take its share
  // at any priority class the test runs at.
  // Where permitted, the burn takes precedence over the other tests that
  // may run at the same time, as it does in the program.
  std::u16string error;
  const bool high = SetProcessPriorityClass(pcHigh, error);
  std::atomic<bool> spin{true};
  std::atomic<double> alone{0};
  std::thread spinner([&] {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(busy, &set);
    sched_setaffinity(0, sizeof set, &set);
    const int64_t c0 = ThreadProcessorNanoseconds(), w0 = MonotonicNanoseconds();
    while (MonotonicNanoseconds() - w0 < 300000000) {
    }
    alone = double(ThreadProcessorNanoseconds() - c0) / double(MonotonicNanoseconds() - w0);
    setpriority(PRIO_PROCESS, 0, 19);
    while (spin.load()) {
    }
  });
  while (alone.load() == 0) SleepNanoseconds(10000000);
  if (alone.load() < 0.8) {
    spin = false;
    spinner.join();
    if (high) SetProcessPriorityClass(pcNormal, error);
    GTEST_SKIP() << "the machine is too busy to judge: a spinner alone got " << alone.load();
  }
  BurnState.BurnShare = 500;
  BurnState.IdleTime = IdleTimeFromShare(500);
  TThreadPool pool;
  Run(pool, int(available.size()));
  TBurnMeter meter;
  // The start, then the steady state.
  PumpMessagesUntil([] { return false; }, 1000);
  meter.Sample(BurnThreadTimes(), MonotonicNanoseconds());
  PumpMessagesUntil([] { return false; }, 2000);
  meter.Sample(BurnThreadTimes(), MonotonicNanoseconds());
  const std::map<int32_t, int32_t> shares = meter.ProcessorShares();
  spin = false;
  spinner.join();
  Stop();
  if (high) SetProcessPriorityClass(pcNormal, error);
  ASSERT_EQ(shares.count(busy), 1u) << "no burn thread on the busy processor";
  // It burned there; how close it came to its share is the fidelity
  // benchmark's to judge, not a test's on a machine of unknown load.
  EXPECT_GT(shares.at(busy), 0);
}

TEST(BurnMeter, SharesPerThreadAndPerProcessorFromTheThreadsClocks) {
  TBurnMeter meter;
  const int64_t s = 1000000000;
  meter.Sample({{1, 0, 0}, {2, 1, 0}}, 10 * s);
  EXPECT_EQ(meter.Achieved(), -1); // nothing to compare with
  EXPECT_TRUE(meter.ProcessorShares().empty());
  // 1 s later: 0.5 s and 0.3 s of processor time: 40 % per thread.
  meter.Sample({{1, 0, s / 2}, {2, 1, 3 * s / 10}}, 11 * s);
  EXPECT_EQ(meter.Achieved(), 400);
  EXPECT_EQ(meter.ProcessorShares(), (std::map<int32_t, int32_t>{{0, 500}, {1, 300}}));
  // A third thread joins processor 0: it counts from its first sample on.
  meter.Sample({{1, 0, s}, {2, 1, 6 * s / 10}, {3, 0, 0}}, 12 * s);
  meter.Sample({{1, 0, 3 * s / 2}, {2, 1, 9 * s / 10}, {3, 0, s / 4}}, 13 * s);
  EXPECT_EQ(meter.ProcessorShares(), (std::map<int32_t, int32_t>{{0, 750}, {1, 300}}));
  EXPECT_EQ(meter.ProcessorThreads(), (std::map<int32_t, int32_t>{{0, 2}, {1, 1}}));
  EXPECT_EQ(meter.Achieved(), (500 + 300 + 250) / 3);
  EXPECT_EQ(meter.Covered(), 3 * s);
  // The window keeps its last five seconds.
  for (int64_t t = 14; t <= 30; ++t) meter.Sample({{2, 1, t * s / 10}}, t * s);
  EXPECT_EQ(meter.Covered(), TBurnMeter::Window);
  EXPECT_EQ(meter.ProcessorShares(), (std::map<int32_t, int32_t>{{1, 100}}));
  // A shorter span looks at the last samples only: thread 2 then went at
  // 40 % for the last two seconds.
  meter.Sample({{2, 1, 3 * s + 4 * s / 10}}, 31 * s);
  meter.Sample({{2, 1, 3 * s + 8 * s / 10}}, 32 * s);
  EXPECT_EQ(meter.ProcessorShares(2 * s), (std::map<int32_t, int32_t>{{1, 400}}));
  EXPECT_LT(meter.ProcessorShares()[1], 400);
  meter.Reset();
  EXPECT_EQ(meter.Covered(), 0);
}

namespace {

// A machine of Processors processors with an outside load stepping up and
// down. Usage is measured over the second after each step of the
// controller; Lag mixes in the share of the second before (the usage and
// the control step are not in phase).
struct TSimulation {
  int32_t Processors, Burners, Target;
  double Lag;
  std::vector<int32_t> Outside; // per mille of the machine, one per second
  std::vector<int32_t> Totals;  // what the machine's load was, per second
  std::vector<int32_t> Shares;

  void Run() {
    THoldController controller;
    int32_t share = Target, previous = Target;
    for (int32_t outside : Outside) {
      const auto burn = [&](int32_t s) {
        return double(s) * std::min(Burners, Processors) / Processors;
      };
      const double total =
          std::min(1000.0, outside + (1 - Lag) * burn(share) + Lag * burn(previous));
      Totals.push_back(int32_t(total));
      previous = share;
      share = controller.Step(Target, int32_t(total * 10), share, Burners, Processors);
      Shares.push_back(share);
    }
  }
};

std::vector<int32_t> Steps(std::initializer_list<std::pair<int, int32_t>> Parts) {
  std::vector<int32_t> load;
  for (auto [seconds, value] : Parts) load.insert(load.end(), seconds, value);
  return load;
}

} // namespace

TEST(HoldController, SettlesWithin5SecondsWithoutOvershootWhenOutsideLoadSteps) {
  // Outside load: none, up to 30 %, down to 10 %, up to 45 %.
  const auto outside = Steps({{10, 0}, {10, 300}, {10, 100}, {10, 450}});
  for (double lag : {0.0, 0.5}) {
    for (auto [processors, burners] : {std::pair{4, 4}, {4, 2}, {2, 1}, {2, 4}}) {
      TSimulation sim{processors, burners, 500, lag, outside, {}, {}};
      sim.Run();
      for (size_t step = 0; step < outside.size(); step += 10) {
        const std::string where = "step at " + std::to_string(step) + " s, lag " +
                                  std::to_string(lag) + ", " + std::to_string(processors) + "/" +
                                  std::to_string(burners);
        // The step itself moves the total away from the target; on its way
        // back the total never passes the target by more than 5 points.
        const int32_t side = sim.Totals[step] >= 500 ? 1 : -1;
        for (size_t t = step; t < step + 10; ++t) {
          EXPECT_LE(-side * (sim.Totals[t] - 500), 50) << where << ", second " << t;
          // From 5 seconds after the step on, it is held within 2 points.
          if (t >= step + 5) {
            EXPECT_NEAR(sim.Totals[t], 500, 20) << where << ", second " << t;
          }
        }
      }
    }
  }
}

TEST(HoldController, GivesWayWhenTheOutsideLoadAloneExceedsTheTarget) {
  TSimulation sim{2, 2, 300, 0, Steps({{5, 0}, {8, 600}, {8, 0}}), {}, {}};
  sim.Run();
  EXPECT_EQ(sim.Shares[12], 0);
  EXPECT_NEAR(sim.Totals.back(), 300, 20); // and takes the load back after it
  for (int32_t s : sim.Shares) {
    EXPECT_GE(s, 0);
    EXPECT_LE(s, 1000);
  }
  THoldController controller;
  EXPECT_EQ(controller.Step(500, 0, 700, 0, 4), 700); // nothing burning: no change
}
