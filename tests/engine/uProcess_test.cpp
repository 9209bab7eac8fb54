#include "engine/uProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/uMath.h"
#include "framework/uProjectInfo.h"
#include "platform/uClock.h"
#include "platform/uUIPort.h"

using namespace lentiva;

namespace {

struct TCaptions : TCaptionPort {
  void SetCaption(const std::u16string& Caption) override { Seen.push_back(Caption); }
  std::vector<std::u16string> Seen;
};

// Posts a procedure from another thread and waits until it is queued, so the
// test can tell whether the next step handled messages.
class TPostedProbe {
public:
  TPostedProbe() {
    Poster = std::thread([this] { Synchronize([this] { Ran = true; }); });
    while (PendingMessageCount() == 0) Sleep(1);
  }
  ~TPostedProbe() {
    PumpMessagesUntil([this] { return Ran.load(); }, 10000);
    Poster.join();
  }
  std::atomic<bool> Ran{false};
  std::thread Poster;
};

class ProcessTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitUIPort();
    SetScreenCursor(crDefault);
  }
  const std::u16string Product = GetProjectInfo(piProductName);
};

} // namespace

TEST_F(ProcessTest, StatusTransitionsShowInTheCaption) {
  TCaptions form;
  TProcess p(&form);
  ASSERT_EQ(form.Seen.size(), 1u);
  EXPECT_EQ(form.Seen.back(), Product + u" "); // the blank stays with no tag

  EXPECT_TRUE(p.NotRun());
  EXPECT_EQ(p.ProcessStatus(), psRun);
  EXPECT_EQ(ScreenCursor(), crAppStart);
  EXPECT_EQ(form.Seen.back(), Product + u" [Running]");
  EXPECT_TRUE(p.Run());

  p.Pause();
  EXPECT_EQ(form.Seen.back(), Product + u" [Paused]");
  EXPECT_TRUE(p.Run());
  EXPECT_FALSE(p.NotRun()); // from paused: running again, but no new start
  EXPECT_EQ(p.ProcessStatus(), psRun);

  p.Abort();
  EXPECT_EQ(form.Seen.back(), Product + u" [Aborted]");
  const size_t captions = form.Seen.size();
  p.Pause();
  p.Abort();
  EXPECT_FALSE(p.NotRun());
  EXPECT_EQ(p.ProcessStatus(), psAborted);
  EXPECT_EQ(form.Seen.size(), captions);

  p.Done();
  EXPECT_EQ(p.ProcessStatus(), psIdle);
  EXPECT_EQ(ScreenCursor(), crDefault);
  EXPECT_EQ(form.Seen.back(), Product + u" ");
  p.Pause();
  p.Abort();
  EXPECT_EQ(p.ProcessStatus(), psIdle);
}

TEST_F(ProcessTest, OnlyABoundWindowsRealChangeHandlesMessages) {
  {
    TProcess unbound(nullptr);
    TPostedProbe probe;
    unbound.SetProcessStatus(psRun);
    EXPECT_FALSE(probe.Ran);
  }
  TCaptions form;
  TProcess bound(&form);
  {
    TPostedProbe probe;
    bound.SetProcessStatus(psIdle); // the current value
    EXPECT_FALSE(probe.Ran);
    bound.SetProcessStatus(psRun);
    EXPECT_TRUE(probe.Ran);
  }
}

TEST_F(ProcessTest, AbortedWaitsOutAPauseAndLeavesItOutOfTheTime) {
  TProcess p(nullptr);
  p.SetProcessStatus(psPaused);
  p.ResetTime();
  const int64_t start = PerformanceCounter();
  // Another thread's message resumes the operation after a while.
  std::thread resumer([&] {
    Sleep(300);
    Synchronize([&] { p.Pause(); });
  });
  EXPECT_FALSE(p.Aborted()); // running again
  resumer.join();
  const int64_t f = Timing.PerformanceFrequency.load();
  EXPECT_GE(TimeSince(start), f / 4);
  EXPECT_LT(p.GetTime(), f / 10); // the paused span is not counted

  p.Abort();
  EXPECT_TRUE(p.Aborted());
  p.SetProcessStatus(psIdle);
  EXPECT_TRUE(p.Aborted()); // idle counts as stopped as well
}

TEST_F(ProcessTest, InterruptFiresAtMostTwentyFiveTimesASecond) {
  TProcess p(nullptr);
  EXPECT_TRUE(p.Interrupt()); // the first call after creation
  EXPECT_FALSE(p.Interrupt());
  int fired = 0;
  const int64_t f = Timing.PerformanceFrequency.load();
  const int64_t start = PerformanceCounter();
  while (TimeSince(start) < f * 4 / 10)
    if (p.Interrupt()) ++fired;
  EXPECT_LE(fired, 11);
  EXPECT_GE(fired, 3);
}
