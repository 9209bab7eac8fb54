#include "platform/uProcInfo.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "support/Spinner.h"

using namespace lentiva;

TEST(ProcInfo, ReadsTheStatLineWhateverTheNameHolds) {
  TProcStat s;
  ASSERT_TRUE(ParseProcStat("4242 (a) (b c)) T 17 4242 4242 0 -1 4194560 10 0 0 0 250 50 0 0 20 "
                            "0 3 0 98765 1000 200\n",
                            s));
  EXPECT_EQ(s.Pid, 4242);
  EXPECT_EQ(s.Name, "a) (b c)");
  EXPECT_EQ(s.State, 'T');
  EXPECT_EQ(s.Parent, 17);
  EXPECT_EQ(s.Ticks, 300u);
  EXPECT_EQ(s.StartTime, 98765u);
  EXPECT_FALSE(s.KernelThread());
  EXPECT_FALSE(ParseProcStat("4242 no name here", s));
  EXPECT_FALSE(ParseProcStat("", s));
}

// A child forked after the tree was first read belongs to it at the next
// read; a process remembered with another start time is not the same one.
TEST(ProcInfo, TreeFollowsChildrenAndIdsKeepTheirStartTime) {
  test::TSpinner spinner(2, 200);
  ASSERT_GT(spinner.Pid(), 0);
  EXPECT_EQ(ProcessTree(spinner.Pid()), std::vector<pid_t>{spinner.Pid()});
  ASSERT_TRUE(
      test::TSpinner::WaitFor([&] { return ProcessTree(spinner.Pid()).size() == 3; }, 5000));
  const std::vector<pid_t> children = Descendants({spinner.Pid()});
  ASSERT_EQ(children.size(), 2u);
  for (pid_t c : children) EXPECT_TRUE(IsDescendantOf(c, spinner.Pid()));
  EXPECT_TRUE(IsDescendantOf(getpid(), 1));
  EXPECT_FALSE(IsDescendantOf(getpid(), spinner.Pid()));

  const TProcessId id = ProcessIdOf(spinner.Pid());
  EXPECT_TRUE(ProcessAlive(id));
  EXPECT_FALSE(ProcessAlive(TProcessId{id.Pid, id.StartTime + 1}));
  // A spinning process's threads count processor time in nanoseconds.
  const int64_t before = test::TSpinner::Used(spinner.Pid());
  EXPECT_TRUE(test::TSpinner::WaitFor(
      [&] { return test::TSpinner::Used(spinner.Pid()) > before + 20000000; }, 5000));
  EXPECT_TRUE(MaySignal(spinner.Pid()));
  EXPECT_FALSE(ProcessAlive(pid_t(0)));
  EXPECT_GE(ProcessProcessorCount(getpid()), 1);
  EXPECT_EQ(ProcessUserId(getpid()), int64_t(getuid()));
}
