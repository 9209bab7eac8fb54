#include "graphics/uDTimer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "framework/uLog.h"
#include "platform/uUnicode.h"
#include "support/LogCapture.h"

namespace lentiva {
namespace {

constexpr int64_t Freq = 1000000; // ticks per second of the fake clock

class FakeClock : public TTimerClock {
public:
  int64_t Now = 5000000;
  std::vector<uint32_t> Sleeps;
  int64_t Counter() override { return Now; }
  int64_t Frequency() override { return Freq; }
  // Only recorded, so that each test moves the time itself.
  void Sleep(uint32_t Ms) override { Sleeps.push_back(Ms); }
  void AdvanceMs(double Ms) { Now += int64_t(Ms * Freq / 1000); }
};

class FakeApp : public TTimerApplication {
public:
  TIdleHandler Handler;
  bool IsActive = true;
  void SetIdleHandler(TIdleHandler H) override { Handler = std::move(H); }
  bool Active() const override { return IsActive; }
};

class DTimerTest : public ::testing::Test {
protected:
  FakeClock C;
  FakeApp A;
  void SetUp() override {
    SetTimerClock(&C);
    SetTimerApplication(&A);
  }
  void TearDown() override {
    SetTimerApplication(nullptr);
    SetTimerClock(nullptr);
  }
  // One pass of the idle handler; returns the done flag.
  bool Idle() {
    bool done = false;
    ApplicationIdle(done);
    return done;
  }
};

TEST_F(DTimerTest, StepLengthFollowsModeAndInterval) {
  TDTimer t;
  EXPECT_EQ(t.Interval(), 1000u);
  EXPECT_EQ(t.StepLength(), Freq);
  struct Case {
    TEventStep Step;
    uint32_t Interval;
    int64_t Ticks;
  } cases[] = {{esInterval, 40, 40000},  {esInterval, 1, 1000},     {esFrequency, 25, 40000},
               {esFrequency, 3, 333333}, {esFrequency, 3000000, 1}, {esCPU, 50, 50}};
  for (const auto& c : cases) {
    t.SetEventStep(c.Step);
    t.SetInterval(c.Interval);
    EXPECT_EQ(t.StepLength(), c.Ticks) << int(c.Step) << " " << c.Interval;
  }
  t.SetInterval(0);
  EXPECT_EQ(t.Interval(), 1u);
}

TEST_F(DTimerTest, FiresWithinOneFiftiethOfASecondOfItsDueTime) {
  TDTimer t;
  int events = 0;
  t.OnTimer = [&](TDTimer&) { ++events; };
  C.AdvanceMs(979);
  Idle();
  EXPECT_EQ(events, 0);
  C.AdvanceMs(1);
  Idle();
  EXPECT_EQ(events, 1);
  EXPECT_EQ(t.LagCount, 1u);
  // The schedule stays on its grid: the next one is due at 2000 ms, not 1980.
  C.AdvanceMs(999);
  Idle();
  EXPECT_EQ(events, 1);
  C.AdvanceMs(1);
  Idle();
  EXPECT_EQ(events, 2);
}

TEST_F(DTimerTest, StallIsCaughtUpWithOneEventOnTheSameGrid) {
  TDTimer t;
  t.SetInterval(100);
  std::vector<uint32_t> lags;
  t.OnTimer = [&](TDTimer& s) { lags.push_back(s.LagCount); };
  C.AdvanceMs(350); // a stall of 3.5 steps
  Idle();
  Idle();
  ASSERT_EQ(lags.size(), 1u);
  EXPECT_EQ(lags[0], 3u);
  // The schedule moved to 300 ms, so the next event is due at 400 ms and may
  // fire from 380 ms on.
  C.AdvanceMs(29);
  Idle();
  EXPECT_EQ(lags.size(), 1u);
  C.AdvanceMs(1);
  Idle();
  ASSERT_EQ(lags.size(), 2u);
  EXPECT_EQ(lags[1], 1u);
  for (int i = 0; i < 7; ++i) {
    C.AdvanceMs(100);
    Idle();
  }
  EXPECT_EQ(t.LagCount2, 2u); // the two missed steps, in the summary of the stall's second
  EXPECT_EQ(t.TimerCount, 9u);
}

TEST_F(DTimerTest, CpuModeFollowsTheHandlerDuration) {
  TDTimer t;
  t.SetEventStep(esCPU);
  t.SetInterval(25); // the handler may take 25 % of the time
  t.OnTimer = [&](TDTimer&) { C.AdvanceMs(10); };
  C.AdvanceMs(1);
  Idle();
  EXPECT_EQ(t.TimWork, 10000);
  C.AdvanceMs(1);
  Idle(); // step length (100 * 10000 + 12) / 25 = 40000 ticks: not yet due
  EXPECT_EQ(t.StepLength(), 40000);
  EXPECT_EQ(t.TimerCount, 1u);
}

TEST_F(DTimerTest, IdleHandlerWaitsOrSleepsHalfTheRemainingTime) {
  // No timer: the loop may block.
  EXPECT_FALSE(A.Handler);
  EXPECT_TRUE(Idle());
  {
    TDTimer t;
    ASSERT_TRUE(A.Handler);
    t.SetInterval(60);
    C.Sleeps.clear();
    EXPECT_FALSE(Idle());
    EXPECT_EQ(C.Sleeps, std::vector<uint32_t>{30});
    t.SetInterval(1000);
    C.Sleeps.clear();
    Idle();
    EXPECT_EQ(C.Sleeps, std::vector<uint32_t>{40}); // never more than 40 ms
    t.SetEnabled(false);
    EXPECT_TRUE(Idle());
  }
  // Freeing the last timer removes the handler; a new timer installs it again.
  EXPECT_FALSE(A.Handler);
  EXPECT_EQ(IdleTimer(), nullptr);
  TDTimer t2;
  EXPECT_TRUE(A.Handler);
  EXPECT_EQ(IdleTimer()->Timers.size(), 1u);
}

TEST_F(DTimerTest, ActiveOnlyPausesWhileInactiveAndRestartsWithoutBurst) {
  TDTimer t;
  t.SetInterval(100);
  t.SetActiveOnly(true);
  int events = 0, deactivations = 0;
  t.OnTimer = [&](TDTimer&) { ++events; };
  t.OnDeactivate = [&](TObject&) { ++deactivations; };
  A.IsActive = false;
  ApplicationActivated(false);
  EXPECT_EQ(deactivations, 1);
  C.AdvanceMs(5000);
  EXPECT_TRUE(Idle()); // a paused timer takes no part in the due time
  EXPECT_EQ(events, 0);
  A.IsActive = true;
  ApplicationActivated(true);
  C.AdvanceMs(50);
  Idle();
  EXPECT_EQ(events, 0); // the schedule restarted at the activation
  C.AdvanceMs(50);
  Idle();
  EXPECT_EQ(events, 1);
  EXPECT_EQ(t.LagCount, 1u);
}

TEST_F(DTimerTest, TimerCreatedWhileInactiveWaitsForActivation) {
  A.IsActive = false;
  TDTimer t(true);
  t.SetActiveOnly(true);
  t.Loaded();
  int events = 0;
  t.OnTimer = [&](TDTimer&) { ++events; };
  C.AdvanceMs(3000);
  Idle();
  EXPECT_EQ(events, 0);
}

TEST_F(DTimerTest, HandlerExceptionIsLoggedAndTheTimerKeepsRunning) {
  test::TLogCapture log;
  TDTimer t;
  t.SetInterval(10);
  t.OnTimer = [](TDTimer&) { throw std::runtime_error("Broken"); };
  C.AdvanceMs(10);
  Idle();
  C.AdvanceMs(10);
  Idle();
  EXPECT_EQ(t.TimerCount, 2u);
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Text, u"Broken in class 'TDTimer'");
  EXPECT_EQ(lines[0].Level, mlFatalError);
}

TEST_F(DTimerTest, HandlerMayFreeItsOwnTimer) {
  auto t = std::make_unique<TDTimer>();
  TDTimer other;
  int otherEvents = 0;
  other.OnTimer = [&](TDTimer&) { ++otherEvents; };
  t->OnTimer = [&](TDTimer&) { t.reset(); };
  C.AdvanceMs(1000);
  Idle();
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(otherEvents, 1);
}

} // namespace
} // namespace lentiva
