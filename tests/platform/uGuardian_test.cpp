#include "platform/uGuardian.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/uUnicode.h"
#include "support/Spinner.h"

extern char** environ;

using namespace lentiva;

namespace {

// The guardian as the program starts it: this test program with the
// internal argument, reading the socket's other end as descriptor 3.
struct TGuardianProcess {
  pid_t Pid = -1;
  int Fd = -1;
  TGuardianProcess() {
    std::u16string error;
    Pid = StartGuardianProcess("/proc/self/exe", Fd, error);
  }
  void Send(const std::string& Text) {
    ASSERT_EQ(write(Fd, Text.data(), Text.size()), ssize_t(Text.size()));
  }
  // The program ends: the guardian reads the end of the socket.
  int End() {
    close(Fd);
    int status = -1;
    waitpid(Pid, &status, 0);
    return status;
  }
};

} // namespace

// The guardian continues the processes it was told of once the program
// ends, but never a process that only has the same id, nor after being told
// that everything was undone; and the terminal's signals do not end it.
TEST(Guardian, ContinuesStoppedProcessesWhenTheProgramEnds) {
  test::TSpinner a, b, c;
  const TProcessId ida = ProcessIdOf(a.Pid()), idb = ProcessIdOf(b.Pid()),
                   idc = ProcessIdOf(c.Pid());
  TGuardianProcess g;
  ASSERT_GT(g.Pid, 0);
  g.Send("S\t" + std::to_string(ida.Pid) + "\t" + std::to_string(ida.StartTime) + "\n");
  g.Send("S\t" + std::to_string(idb.Pid) + "\t" + std::to_string(idb.StartTime + 1) + "\n");
  g.Send("S\t" + std::to_string(idc.Pid) + "\t" + std::to_string(idc.StartTime) + "\nC\n");
  g.Send("S\t" + std::to_string(ida.Pid) + "\t" + std::to_string(ida.StartTime) + "\n");
  for (pid_t p : {a.Pid(), b.Pid(), c.Pid()}) kill(p, SIGSTOP);
  ASSERT_TRUE(test::TSpinner::WaitFor([&] { return test::TSpinner::State(a.Pid()) == 'T'; }, 2000));
  kill(g.Pid, SIGINT);
  kill(g.Pid, SIGTERM);
  kill(g.Pid, SIGHUP);
  const int status = g.End();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(test::TSpinner::Runs(a.Pid()));
  EXPECT_EQ(test::TSpinner::State(b.Pid()), 'T');
  EXPECT_EQ(test::TSpinner::State(c.Pid()), 'T');
}

// A control group the guardian was told of is undone: quota lifted, the
// process back in its group, the group gone (cgroup v1 of this machine, as
// root).
TEST(Guardian, UndoesAControlGroup) {
  TCgroupHierarchy h;
  std::u16string reason;
  std::string parent;
  if (!FindCgroupV1("", h, reason)) GTEST_SKIP() << ToUtf8(reason);
  const std::string own = GroupOfProcess(h, getpid());
  if (!FindParentGroup(h, {own}, parent, reason)) GTEST_SKIP() << ToUtf8(reason);
  test::TSpinner spinner;
  TCgroupLimit limit;
  ASSERT_TRUE(limit.Create(h, parent, "lentiva-guard-" + std::to_string(getpid()), own, reason));
  ASSERT_TRUE(limit.SetQuota(50, reason));
  ASSERT_TRUE(limit.Move(spinner.Pid(), reason));
  const TCgroupUndo undo = limit.UndoRecord();
  TGuardianProcess g;
  g.Send("G\t1\t" + undo.Mount + "\t" + undo.Dir + "\t" + undo.Fallback + "\t-\n");
  g.End();
  EXPECT_NE(access(undo.Dir.c_str(), F_OK), 0);
  EXPECT_EQ(GroupOfProcess(h, spinner.Pid()), own);
  std::u16string error;
  EXPECT_TRUE(limit.Undo(error)) << ToUtf8(error);
}
