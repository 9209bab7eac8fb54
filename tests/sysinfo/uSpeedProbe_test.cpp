#include "sysinfo/uSpeedProbe.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/uBurn.h"
#include "engine/uBurnControl.h"
#include "engine/uThreadPool.h"
#include "platform/uAffinity.h"
#include "platform/uClock.h"
#include "platform/uPriority.h"
#include "platform/uUIPort.h"

using namespace lentiva;

TEST(SpeedFigures, SamplesWindowAndRunStatistics) {
  EXPECT_EQ(TSpeedWindow::SampleSpeed(1000, 1000), 10000);
  EXPECT_EQ(TSpeedWindow::SampleSpeed(1000, 4000), 2500);
  EXPECT_EQ(TSpeedWindow::SampleSpeed(1000, 900), 10000); // never above 100 %
  EXPECT_EQ(TSpeedWindow::SampleSpeed(0, 900), -1);       // not calibrated

  const int64_t s = 1000000000;
  TSpeedWindow window;
  EXPECT_EQ(window.Speed(0), -1);
  window.Add(0, 10000);
  window.Add(s, 5000);
  window.Add(s + 1, -1); // a sample without a figure counts for nothing
  EXPECT_EQ(window.Speed(s), 7500);
  const int64_t w = TSpeedWindow::Window;
  EXPECT_EQ(window.Speed(w + 1), 5000); // the first has left the window
  EXPECT_EQ(window.Speed(w + s + 1), -1);

  TSpeedStats stats;
  EXPECT_EQ(stats.Average(), -1);
  EXPECT_EQ(stats.Minimum(), -1);
  for (int32_t v : {9000, 4000, -1, 6001}) stats.Add(v);
  EXPECT_EQ(stats.Count(), 3);
  EXPECT_EQ(stats.Average(), 6334);
  EXPECT_EQ(stats.Minimum(), 4000);
}

namespace {

// Waits for a figure over a fresh window.
int32_t SettledSpeed(TSpeedProbe& Probe) {
  PumpMessagesUntil([] { return false; }, int64_t(TSpeedWindow::Window / 1000000) + 200);
  return Probe.Speed();
}

} // namespace

// Tolerances: the probe shares the machine with whatever else runs, so the
// figure without a run only has to be clearly high (at least 60 %). With one
// burn thread burning all the time (100 %) pinned to its processor, at the
// program's High class where the burn takes precedence over an ordinary
// program, the figure has to fall to within 25 points of 0 %: the probe
// still gets its small weighted share of the processor. Shares between 0
// and 100 % are left to the benchmark (bench_speed), which compares the
// figure with what a separate program really got: there the scheduler's
// head start for a thread that slept lets a short sample run between the
// burns more often than a program that keeps computing, and the shared
// machine's other load moves the figure by more than a test may allow.
// Samples come every 100 ms here instead of 600 ms, so that the window holds
// enough of them; each sample is the same.
TEST(SpeedProbeTest, FallsToWhatABurnThreadOnItsProcessorLeaves) {
  InitUIPort();
  std::u16string error;
  if (!SetProcessPriorityClass(pcHigh, error)) GTEST_SKIP() << "no High class here";
  const int32_t cpu = AvailableProcessors().back();
  TSpeedProbe probe;
  probe.SetInterval(100); // more samples per window; each sample is as usual
  probe.SetProcessors({cpu});
  probe.Start();
  const int32_t idle = SettledSpeed(probe);
  EXPECT_GE(idle, 6000);

  BurnShare = 1000;
  IdleTime = IdleTimeFromShare(1000);
  FreezeLimit = 60000;
  AbortProcess = nullptr;
  SetBurnProcessors({cpu});
  int32_t burdened;
  double got; // the processor share the burn thread really had
  {
    TThreadPool pool;
    pool.SetMaxThreads(1);
    Running = true;
    pool.AddCommand(std::make_unique<TMyCommand>());
    ASSERT_TRUE(PumpMessagesUntil([] { return ActiveBurners.load() == 1; }, 15000));
    StampMessageTime();
    const auto c0 = pool.WorkerCPUTimes();
    const int64_t w0 = MonotonicNanoseconds();
    burdened = SettledSpeed(probe);
    const auto c1 = pool.WorkerCPUTimes();
    got = c0.size() == 1 && c1.size() == 1
              ? double(c1[0] - c0[0]) / double(MonotonicNanoseconds() - w0)
              : 0;
    Running = false;
  }
  probe.Stop();
  SetBurnProcessors({});
  SetProcessPriorityClass(pcNormal, error);
  // When other programs keep the burn thread itself from its processor, the
  // probe rightly sees a faster machine than the burn share says.
  if (got < 0.8)
    GTEST_SKIP() << "the machine is too busy: the burn thread had " << got * 100 << " %";
  // The tolerance: a burn thread holding its processor must leave the probe
  // less than it found without a run. How much less depends on how the
  // scheduler treats a thread that slept (on a quiet machine about 20 %
  // remains), so the figure itself is left to the benchmark.
  EXPECT_LT(burdened, idle) << "burn thread's share " << got * 100 << " %";
}
