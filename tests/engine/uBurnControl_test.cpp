#include "engine/uBurnControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <memory>
#include <sched.h>
#include <sys/types.h>

#include "engine/uBurn.h"
#include "engine/uThreadPool.h"
#include "platform/uAffinity.h"
#include "platform/uUIPort.h"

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
    AbortProcess = nullptr;
    BurnShare = 100;
    IdleTime = IdleTimeFromShare(100);
    FreezeLimit = 60000;
    StampMessageTime();
  }
  void TearDown() override {
    Running = false;
    SetBurnProcessors({});
  }
  static void Run(TThreadPool& Pool, int N) {
    Pool.SetMaxThreads(N);
    Running = true;
    for (int i = 0; i < N; ++i) Pool.AddCommand(std::make_unique<TMyCommand>());
    ASSERT_TRUE(PumpMessagesUntil([&] { return ActiveBurners.load() == N; }, 15000));
  }
  static void Stop() {
    Running = false;
    ASSERT_TRUE(PumpMessagesUntil([] { return ActiveBurners.load() == 0; }, 15000));
  }
};

} // namespace

TEST_F(BurnProcessorsTest, WorkersRunOnTheChosenProcessorsAndGetAllBackWithoutAChoice) {
  const std::vector<int32_t> available = AvailableProcessors();
  const std::vector<int32_t> chosen = {available.back()};
  // On a one-processor machine the choice is the whole mask: nothing to see.
  if (available.size() < 2) GTEST_SKIP() << "one processor";
  const int before = ThreadsWithMask(chosen);
  TThreadPool pool;
  SetBurnProcessors(chosen);
  Run(pool, 2);
  EXPECT_EQ(ThreadsWithMask(chosen), before + 2);
  Stop();
  EXPECT_TRUE(BurnAffinityFailure().empty());

  // The same pool threads, the next run without a choice: every processor.
  SetBurnProcessors({});
  Run(pool, 2);
  EXPECT_EQ(ThreadsWithMask(chosen), before);
  Stop();
}

TEST(ShareMeter, SharePerBurningThreadSinceThePreviousSample) {
  TShareMeter meter;
  EXPECT_EQ(meter.Sample({0, 0}, 1000, 2), -1); // nothing to compare with
  // 1 s later: 0.5 s and 0.3 s of processor time, two burners: 40 %.
  EXPECT_EQ(meter.Sample({500000000, 300000000}, 1000001000, 2), 400);
  // A worker came: no comparison this time, the next one works again.
  EXPECT_EQ(meter.Sample({600000000, 400000000, 0}, 2000001000, 2), -1);
  EXPECT_EQ(meter.Sample({1600000000, 1400000000, 0}, 3000001000, 2), 1000);
  // Nothing burning, or a clock that went back: no share.
  EXPECT_EQ(meter.Sample({1700000000, 1400000000, 0}, 4000001000, 0), -1);
  EXPECT_EQ(meter.Sample({1700000000, 1400000000, 0}, 4000001000, 1), -1);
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
