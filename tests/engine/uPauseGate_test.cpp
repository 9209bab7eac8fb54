#include "engine/uPauseGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace lentiva {
namespace {

using namespace std::chrono_literals;

TEST(PauseGate, CloseAndOpenDoNotNest) {
  TPauseGate gate;
  EXPECT_FALSE(gate.Open());
  EXPECT_TRUE(gate.Close());
  EXPECT_FALSE(gate.Close());
  EXPECT_TRUE(gate.IsClosed());
  // One Open undoes any number of Close calls.
  EXPECT_TRUE(gate.Open());
  EXPECT_FALSE(gate.IsClosed());
  EXPECT_TRUE(gate.Pass());
}

TEST(PauseGate, HoldsAThreadWhileClosedAndLetsItOnWhenOpened) {
  TPauseGate gate;
  gate.Close();
  std::atomic<int> passed{-1};
  std::thread t([&] { passed = gate.Pass() ? 1 : 0; });
  // Still held after a while; this can only fail if the gate lets it through.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(passed.load(), -1);
  gate.Open();
  t.join();
  EXPECT_EQ(passed.load(), 1);
}

TEST(PauseGate, CancelReleasesHeldAndSleepingThreadsForGood) {
  TPauseGate gate;
  gate.Close();
  std::atomic<int> held{-1}, slept{-1};
  std::thread a([&] { held = gate.Pass() ? 1 : 0; });
  std::thread b([&] { slept = gate.Sleep(3600 * 1000) ? 1 : 0; });
  std::this_thread::sleep_for(20ms);
  gate.Cancel();
  a.join();
  b.join();
  EXPECT_EQ(held.load(), 0);
  EXPECT_EQ(slept.load(), 0);
  // Cancelled is final: the gate is open, and closing it holds nobody.
  EXPECT_TRUE(gate.IsCancelled());
  EXPECT_FALSE(gate.IsClosed());
  gate.Close();
  EXPECT_FALSE(gate.Pass());
  EXPECT_FALSE(gate.Sleep(0));
}

TEST(PauseGate, APauseDoesNotLengthenASleep) {
  TPauseGate gate;
  EXPECT_TRUE(gate.Sleep(0));
  gate.Close();
  // Returns after its time although the gate is closed; the hold comes at
  // the next Pass.
  EXPECT_TRUE(gate.Sleep(1));
  gate.Open();
}

TEST(PauseGate, TheThreadsOwnGateIsPassedOnlyWhereThereIsOne) {
  EXPECT_EQ(CurrentPauseGate, nullptr);
  EXPECT_TRUE(PassPauseGate());
  TPauseGate gate;
  gate.Cancel();
  CurrentPauseGate = &gate;
  EXPECT_FALSE(PassPauseGate());
  CurrentPauseGate = nullptr;
}

} // namespace
} // namespace lentiva
