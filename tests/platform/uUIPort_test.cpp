/*
 * Exercises the user-interface port. Synchronize runs a procedure in the thread that called
 * InitUIPort: directly when the caller is already that thread, and otherwise as a posted message
 * that waits until that thread pumps it, with any exception handed back to the caller.
 * ShutdownUIPort makes waiting and later callers return false. SetUp and TearDown both call
 * InitUIPort, so every test starts with an open port.
 */
#include "platform/uUIPort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/uClock.h"

using namespace lentiva;

namespace {
class UIPortTest : public ::testing::Test {
protected:
  void SetUp() override { InitUIPort(); }
  void TearDown() override { InitUIPort(); } // reopen after a shutdown
};
} // namespace

TEST_F(UIPortTest, SynchronizeRunsInTheUserInterfaceThread) {
  const auto ui = std::this_thread::get_id();
  std::thread::id ranIn;
  EXPECT_TRUE(Synchronize([&] { ranIn = std::this_thread::get_id(); }));
  EXPECT_EQ(ranIn, ui); // directly, from the user-interface thread itself

  // done is shared with the thrower below, so it must be atomic; the main thread has to pump
  // meanwhile, or the worker's Synchronize would wait forever.
  std::atomic<bool> done{false};
  bool result = false;
  std::thread worker([&] {
    EXPECT_FALSE(IsUIThread());
    result = Synchronize([&] { ranIn = std::this_thread::get_id(); });
    done = true;
  });
  // Cleared so the check below proves that the worker's call ran the procedure, in the
  // user-interface thread.
  ranIn = std::thread::id();
  ASSERT_TRUE(PumpMessagesUntil([&] { return done.load(); }, 10000));
  worker.join();
  EXPECT_TRUE(result);
  EXPECT_EQ(ranIn, ui);

  // An exception of the procedure reaches the thread that asked for it.
  bool caught = false;
  std::thread thrower([&] {
    try {
      Synchronize([] { throw std::runtime_error("in the user interface"); });
    } catch (const std::runtime_error&) {
      caught = true;
    }
    // done is flipped back to false as the thrower's finishing signal, reusing the flag the worker
    // set.
    done = false;
  });
  ASSERT_TRUE(PumpMessagesUntil([&] { return !done.load(); }, 10000));
  thrower.join();
  EXPECT_TRUE(caught);
}

// The first caller posts and blocks with nobody pumping; shutdown must release it with false. A
// call made after shutdown is refused at once. Pumping afterwards must not run the dropped
// procedure, so ran stays false.
TEST_F(UIPortTest, ShutdownReleasesWaitingCallersAndRefusesNewOnes) {
  std::atomic<int> finished{0};
  std::atomic<int> refused{0};
  bool ran = false;
  auto ask = [&] {
    if (!Synchronize([&] { ran = true; })) refused.fetch_add(1);
    finished.fetch_add(1);
  };
  std::thread waiting(ask);
  while (PendingMessageCount() == 0) Sleep(1); // posted, and nobody pumps
  ShutdownUIPort();
  waiting.join();
  std::thread late(ask);
  late.join();
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(refused, 2);
  ProcessMessages();
  EXPECT_FALSE(ran);
}
