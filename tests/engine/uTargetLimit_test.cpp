#include "engine/uTargetLimit.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/uCgroup.h"
#include "platform/uUnicode.h"
#include "support/Privileges.h"
#include "support/Spinner.h"
#include "support/TestEnv.h"

using namespace lentiva;

namespace {

const std::vector<std::string> SpinCommand = {"sh", "-c", "while :; do :; done"};

// The groups this test process made and left in a hierarchy (none is the
// right answer).
std::vector<std::string> LeftGroups(bool V2) {
  TCgroupHierarchy h;
  std::u16string reason;
  std::vector<std::string> left;
  if (!(V2 ? FindCgroupV2("", h, reason) : FindCgroupV1("", h, reason))) return left;
  const std::string mine = "lentiva-" + std::to_string(getpid()) + "-";
  const std::string own = GroupOfProcess(h, getpid());
  for (std::string g = own;; g = g.substr(0, std::max<size_t>(g.rfind('/'), 1))) {
    if (DIR* d = opendir(h.Dir(g).c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name).rfind(mine, 0) == 0) left.push_back(h.Dir(g) + "/" + e->d_name);
      closedir(d);
    }
    if (g == "/") break;
  }
  return left;
}

// Processor time the processes used over Ms milliseconds, in per mille of
// one processor.
int64_t ShareOver(const std::vector<pid_t>& Pids, int Ms) {
  int64_t before = 0, after = 0;
  for (pid_t p : Pids) before += test::TSpinner::Used(p);
  std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
  for (pid_t p : Pids) after += test::TSpinner::Used(p);
  return (after - before) / 1000 / Ms;
}

} // namespace

TEST(TargetLimit, MechanismFollowsWhatTheMachineOffers) {
  const auto S = lmSystemdScope, V2 = lmCgroupV2, V1 = lmCgroupV1, Sig = lmSignals;
  struct Case {
    bool Command, Manager, ManagerCpu, V2, V1, MaySignal;
    int Forced;
    std::vector<TLimitMechanism> Expected;
  } cases[] = {
      // command, manager, manager has cpu, v2, v1, may signal, forced
      {true, true, true, true, true, true, -1, {S, V2, V1, Sig}},
      {false, true, true, true, true, true, -1, {V2, V1, Sig}},
      {true, true, false, true, false, true, -1, {V2, Sig}},
      {true, false, true, false, true, true, -1, {V1, Sig}},
      {false, false, false, false, false, true, -1, {Sig}},
      {false, false, false, true, true, false, -1, {}},
      {false, false, false, true, true, true, V1, {V1}},
      {false, false, false, false, false, true, V2, {}},
      {false, true, true, true, false, true, S, {}},
      {true, true, true, false, false, true, Sig, {Sig}},
  };
  for (const Case& c : cases) {
    TLimitFacts f;
    f.Command = c.Command;
    f.UserManager = c.Manager;
    f.ManagerHasCpu = c.ManagerCpu;
    f.V2 = c.V2;
    f.V1 = c.V1;
    f.MaySignal = c.MaySignal;
    f.Forced = c.Forced;
    EXPECT_EQ(ChooseMechanisms(f), c.Expected)
        << c.Command << c.Manager << c.ManagerCpu << c.V2 << c.V1 << c.MaySignal << c.Forced;
  }
  TLimitFacts f;
  f.MaySignal = true;
  f.Forced = lmCgroupV2;
  f.V2Reason = u"the cpu controller is not delegated to this user; run with systemd-run --user or "
               u"as root";
  EXPECT_EQ(ToUtf8(RefusalText(f)),
            "the mechanism cgroup v2 is not available: the cpu controller is not delegated to this "
            "user; run with systemd-run --user or as root");
  f.MaySignal = false;
  f.SignalReason = u"process 1 (init) belongs to user root; only that user or root may limit it";
  EXPECT_EQ(RefusalText(f), f.SignalReason);
  EXPECT_EQ(ParseLimitMechanism("cgroup1"), lmCgroupV1);
  EXPECT_EQ(ParseLimitMechanism("Cgroup v2"), lmCgroupV2);
  EXPECT_EQ(ParseLimitMechanism("signals"), lmSignals);
  EXPECT_EQ(ParseLimitMechanism("systemd scope"), lmSystemdScope);
  EXPECT_EQ(ParseLimitMechanism("bogus"), -1);
}

TEST(TargetLimit, SystemdCommandsCarryTheQuotaAndTheCommandUntouched) {
  EXPECT_EQ(CPUQuotaText(400), "40%");
  EXPECT_EQ(CPUQuotaText(1500), "150%");
  EXPECT_EQ(CPUQuotaText(25), "2.5%");
  EXPECT_EQ(CPUQuotaText(-1), "");
  EXPECT_EQ(ScopeCommand("lentiva-1-1.scope", 400, {"make", "-j", "a b;c"}),
            (std::vector<std::string>{"systemd-run", "--user", "--scope", "--quiet",
                                      "--unit=lentiva-1-1.scope", "--property=CPUQuota=40%", "--",
                                      "make", "-j", "a b;c"}));
  EXPECT_EQ(ScopeQuotaCommand("u.scope", 1500),
            (std::vector<std::string>{"systemctl", "--user", "set-property", "--runtime", "u.scope",
                                      "CPUQuota=150%"}));
  EXPECT_EQ(ScopeQuotaCommand("u.scope", -1).back(), "CPUQuota=");
}

TEST(TargetLimit, BudgetCarriesDebtAndOnlyTheCreditOfALimitedPeriod) {
  constexpr int64_t Ms = 1000000;
  TSignalBudget b;
  b.SetShare(250, 100 * Ms);
  EXPECT_EQ(b.Budget(), 25 * Ms);
  EXPECT_EQ(b.Allowance(), 25 * Ms);
  b.EndPeriod(30 * Ms, true); // overran by 5
  EXPECT_EQ(b.Allowance(), 20 * Ms);
  b.EndPeriod(18 * Ms, true); // stopped 2 early: passed on
  EXPECT_EQ(b.Allowance(), 27 * Ms);
  b.EndPeriod(3 * Ms, false); // the program did not want more: nothing passed on
  EXPECT_EQ(b.Allowance(), 25 * Ms);
  b.EndPeriod(0, true); // a credit is at most half a budget
  EXPECT_EQ(b.Allowance(), 25 * Ms + 25 * Ms / 2);
  b.EndPeriod(10000 * Ms, true); // a debt at most two seconds of budget
  EXPECT_EQ(b.Debt(), 20 * 25 * Ms);
  EXPECT_LE(b.Allowance(), 0);
  b.SetShare(1500, 100 * Ms);
  EXPECT_EQ(b.Budget(), 150 * Ms);
}

TEST(TargetLimit, RefusesWhatItMustNotLimitAndLeavesNothing) {
  TTargetLimit limit;
  std::u16string error;
  EXPECT_FALSE(limit.StartProcess(999999999, 500, error));
  EXPECT_EQ(ToUtf8(error), "no process 999999999 is running");
  EXPECT_FALSE(limit.StartProcess(getpid(), 500, error));
  EXPECT_NE(ToUtf8(error).find("is this program or runs it"), std::string::npos) << ToUtf8(error);
  EXPECT_FALSE(limit.StartProcess(1, 500, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(limit.StartCommand({"lentiva-no-such-program", "x"}, 500, error));
  EXPECT_EQ(ToUtf8(error), "the program lentiva-no-such-program is not found");
  EXPECT_FALSE(limit.Active());
  EXPECT_EQ(LeftGroups(false), std::vector<std::string>());
  {
    // An ordinary user may not limit another user's program, and finds the
    // cgroup v1 hierarchy closed.
    test::TSpinner rootsSpinner;
    test::TRestricted user({CAP_KILL, CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}, {},
                           65534);
    if (geteuid() != 0) {
      const TLimitFacts facts = ProbeLimitFacts(rootsSpinner.Pid());
      EXPECT_FALSE(facts.MaySignal);
      EXPECT_TRUE(ChooseMechanisms(facts).empty());
      EXPECT_NE(ToUtf8(RefusalText(facts)).find("belongs to user"), std::string::npos)
          << ToUtf8(RefusalText(facts));
      EXPECT_FALSE(facts.V1);
      EXPECT_FALSE(facts.V1Reason.empty());
    }
  }
}

// The signal method on this machine: the spinner and the child it forks
// after the limit began are held near the share together, and continue at
// full speed once the limit stops.
TEST(TargetLimit, SignalsHoldTheTreeIncludingLaterChildren) {
  test::TSpinner spinner(1, 300);
  TTargetLimit limit;
  limit.Forced = lmSignals;
  std::u16string error;
  ASSERT_TRUE(limit.StartProcess(spinner.Pid(), 200, error)) << ToUtf8(error);
  EXPECT_EQ(limit.Mechanism(), lmSignals);
  EXPECT_EQ(limit.MechanismName(), u"signals");
  ASSERT_TRUE(test::TSpinner::WaitFor([&] { return limit.Processes().size() == 2; }, 5000));
  const std::vector<pid_t> pids = limit.Processes();
  // Two spinners unlimited would use two processors; a loose bound, as the
  // machine may be busy.
  EXPECT_LT(ShareOver(pids, 1000), 500);
  EXPECT_TRUE(test::TSpinner::WaitFor([&] { return test::TSpinner::State(pids[1]) == 'T'; }, 2000));
  const int32_t achieved = limit.Achieved();
  EXPECT_GE(achieved, 0);
  EXPECT_LT(achieved, 500);
  limit.Stop();
  for (pid_t p : pids) EXPECT_TRUE(test::TSpinner::Runs(p)) << p;
}

// cgroup v1 on this machine (as root): a command starts in the group, a
// change of quota takes, and at the end the group is gone while the command
// runs on.
TEST(TargetLimit, CgroupV1TakesACommandFromItsFirstInstruction) {
  TLimitFacts facts = ProbeLimitFacts(0);
  if (!facts.V1) GTEST_SKIP() << ToUtf8(facts.V1Reason);
  TTargetLimit limit;
  limit.Forced = lmCgroupV1;
  std::u16string error;
  ASSERT_TRUE(limit.StartCommand(SpinCommand, 300, error)) << ToUtf8(error);
  const pid_t pid = limit.Pid();
  EXPECT_EQ(limit.Processes(), std::vector<pid_t>{pid});
  EXPECT_EQ(LeftGroups(false).size(), 1u);
  EXPECT_LT(ShareOver({pid}, 1000), 600);
  TCgroupHierarchy h;
  std::u16string reason;
  ASSERT_TRUE(FindCgroupV1("", h, reason));
  const std::string quota = h.Dir(GroupOfProcess(h, pid)) + "/cpu.cfs_quota_us";
  EXPECT_EQ(test::ReadFileBytes(quota), "30000\n");
  limit.SetQuota(-1);
  EXPECT_TRUE(test::TSpinner::WaitFor([&] { return test::ReadFileBytes(quota) == "-1\n"; }, 3000));
  limit.Stop();
  EXPECT_EQ(LeftGroups(false), std::vector<std::string>());
  EXPECT_TRUE(test::TSpinner::Runs(pid));
  kill(pid, SIGKILL);
}

// A program that exits ends the limit by itself, with its exit code.
TEST(TargetLimit, AProgramThatEndsEndsTheLimit) {
  for (int forced : {int(lmSignals), -1}) {
    TTargetLimit limit;
    limit.Forced = forced;
    std::u16string error;
    ASSERT_TRUE(limit.StartCommand({"sh", "-c", "exit 3"}, 500, error)) << ToUtf8(error);
    EXPECT_TRUE(test::TSpinner::WaitFor([&] { return limit.Ended(); }, 5000)) << forced;
    EXPECT_EQ(ToUtf8(limit.EndReason()), "the program ended (exit code 3)") << forced;
    EXPECT_EQ(limit.Achieved(), -1);
    limit.Stop();
  }
  EXPECT_EQ(LeftGroups(false), std::vector<std::string>());
}
