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
  // A sample's rate against the calibration: 1000 rounds in 1000 ns.
  struct {
    TProbeSample Sample;
    int32_t Speed;
  } samples[] = {
      {{1000, 1000}, 10000}, {{250, 1000}, 2500},
      {{3000, 12000}, 2500}, // a longer sample at the same rate
      {{1000, 900}, 10000},  // never above 100 %
      {{0, 5000}, 0},        // kept from the processor the whole time
      {{1000, 0}, -1},       // no time measured
  };
  for (const auto& c : samples)
    EXPECT_EQ(TSpeedWindow::SampleSpeed(c.Sample, 1000, 1000), c.Speed)
        << c.Sample.Done << " in " << c.Sample.Elapsed;
  EXPECT_EQ(TSpeedWindow::SampleSpeed({1000, 1000}, 1000, 0), -1); // not calibrated

  const int64_t s = 1000000000;
  TSpeedWindow window;
  EXPECT_EQ(window.Speed(0), -1);
  window.Add(0, 10000);
  window.Add(s, 5000);
  window.Add(s + 1, -1); // a sample without a figure counts for nothing
  EXPECT_EQ(window.Speed(s), 7500);
  const int64_t w = TSpeedWindow::DefaultWindow;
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

// What a program that keeps computing gets beside a burn thread: what the
// burn leaves, or its fair share by the weights when that is more.
TEST(SpeedFigures, ShareBesideBurn) {
  struct {
    int32_t Share;
    int Nice;
    bool RealTime;
    int32_t Expected;
  } cases[] = {
      {300, 1, false, 7000},                       // the burn makes up for what the program takes
      {750, 1, false, 5556},                       // 1024 against 819: the fair share is more
      {500, -9, false, 5000},                      // High class
      {1000, -9, false, 1183},                     // 1024 against 7629
      {1000, 0, false, 5000},                      // equal weights
      {1000, 1, true, 0},                          // a real-time burn thread leaves nothing
      {250, 1, true, 7500},    {1200, 1, true, 0}, // shares out of range are clamped
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShareBesideBurn(c.Share, c.Nice, c.RealTime), c.Expected)
        << c.Share << " at nice " << c.Nice;
}

// What a program that keeps computing gets while burn threads run: per
// processor what the burn leaves, or what its turns beside the burn give it
// when that is more (as other programs got it where they held the burn back,
// else as the probe's samples saw it); the mean over the processors it may
// use.
TEST(SpeedFigures, SpeedLeftFromWhatTheBurnThreadsGotAndTheSharedSamples) {
  using TShares = std::map<int32_t, int32_t>;
  const TShares both750 = {{0, 750}, {1, 750}};
  struct {
    std::vector<int32_t> Processors;
    TShares Burn;
    TShares Asked;
    int32_t Contended;
    int32_t Expected;
  } cases[] = {
      {{0, 1}, both750, both750, 1200, 2500}, // a burn above the program's priority
      {{0, 1}, both750, both750, -1, 2500},   // no shared sample yet
      {{0, 1}, both750, both750, 5550, 5550}, // beside a burn at the program's priority
      {{0, 1}, {{0, 250}, {1, 250}}, {{0, 250}, {1, 250}}, 5550, 7500},
      // A program held the burn of processor 0 back to 45 %: it got 55 %, and
      // a program on processor 1 would too, whatever the short samples saw.
      {{0, 1}, {{0, 450}, {1, 750}}, both750, 3800, 5500},
      {{0, 1}, {{0, 450}, {1, 750}}, both750, -1, 5500},
      // Missing less than the margin is not being held back.
      {{0, 1}, {{0, 740}, {1, 750}}, both750, -1, 2550},
      // Two burn threads on one processor ask for both their shares.
      {{0}, {{0, 700}}, {{0, 1000}}, -1, 3000},
      {{0, 1}, {{0, 750}}, {{0, 750}}, 1200, 6250}, // one processor without burn
      {{0, 1, 2, 3}, {{0, 500}, {2, 500}}, {{0, 500}, {2, 500}}, 0, 7500},
      {{0, 1}, {{0, 1000}, {1, 1000}}, {{0, 1000}, {1, 1000}}, 0, 0}, // a real-time burn
      {{0}, {{0, 1200}}, {{0, 1000}}, -1, 0},   // shares out of range are clamped
      {{0}, {{5, 500}}, {{5, 500}}, -1, 10000}, // a burn where no program may go
      {{}, {{0, 500}}, {{0, 500}}, -1, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SpeedLeft(c.Processors, c.Burn, c.Asked, c.Contended), c.Expected)
        << c.Processors.size() << " processors, contended " << c.Contended;
}

namespace {

// Waits for a figure over a fresh window.
int32_t SettledSpeed(TSpeedProbe& Probe) {
  PumpMessagesUntil([] { return false; }, int64_t(TSpeedWindow::DefaultWindow / 1000000) + 200);
  return Probe.Speed();
}

} // namespace

// Tolerances: the probe shares the machine with whatever else runs (other
// tests run beside this one), so the figure without a run has no floor here;
// it only has to be above the figure beside the burn. With one
// burn thread burning all the time (100 %) pinned to its processor, at the
// program's High class where the burn takes precedence over an ordinary
// program, a program that keeps computing gets its fair share by the
// weights, about 12 %; the probe has to find at most 25 %. Shares between 0
// and 100 % are left to the benchmark (bench_speed), which compares the
// figure with what a separate program really got: a single window of
// samples that either meet a burn or do not varies by more than a test may
// allow. Samples come every 100 ms here instead of 600 ms, so that the window
// holds enough of them; each sample is the same.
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

  BurnState.BurnShare = 1000;
  BurnState.IdleTime = IdleTimeFromShare(1000);
  BurnState.FreezeLimit = 60000;
  BurnState.AbortProcess = nullptr;
  SetBurnProcessors({cpu});
  int32_t burdened, contended;
  double got; // the processor share the burn thread really had
  {
    TThreadPool pool;
    pool.SetMaxThreads(1);
    BurnState.Running = true;
    pool.AddCommand(std::make_unique<TMyCommand>());
    ASSERT_TRUE(PumpMessagesUntil([] { return BurnState.ActiveBurners.load() == 1; }, 15000));
    StampMessageTime();
    const auto c0 = pool.WorkerCPUTimes();
    const int64_t w0 = MonotonicNanoseconds();
    burdened = SettledSpeed(probe);
    contended = probe.ContendedSpeed();
    const auto c1 = pool.WorkerCPUTimes();
    got = c0.size() == 1 && c1.size() == 1
              ? double(c1[0] - c0[0]) / double(MonotonicNanoseconds() - w0)
              : 0;
    BurnState.Running = false;
  }
  probe.Stop();
  SetBurnProcessors({});
  SetProcessPriorityClass(pcNormal, error);
  // When other programs keep the burn thread itself from its processor, the
  // probe rightly sees a faster machine than the burn share says.
  if (got < 0.8)
    GTEST_SKIP() << "the machine is too busy: the burn thread had " << got * 100 << " %";
  EXPECT_LE(burdened, 2500) << "burn thread's share " << got * 100 << " %";
  // Every sample shared its processor with the burn thread.
  EXPECT_GE(contended, 0);
  EXPECT_LE(contended, 2500);
  EXPECT_LT(burdened, idle);
}
