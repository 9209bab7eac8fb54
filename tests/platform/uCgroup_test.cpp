#include "platform/uCgroup.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/uUnicode.h"
#include "support/Privileges.h"
#include "support/Spinner.h"
#include "support/TestEnv.h"

using namespace lentiva;

namespace {

// A folder laid out like /proc and a cgroup v2 mount: the root group, a
// delegated slice that hands cpu down, and a scope with the program in it.
struct TFakeV2 {
  std::string Root = test::MakeTempDir("cg");
  std::string Mount = Root + "sys/fs/cgroup";
  TFakeV2() {
    std::filesystem::create_directories(Root + "proc/self");
    std::filesystem::create_directories(Root + "proc/4242");
    std::filesystem::create_directories(Mount + "/user.slice/app.scope");
    test::WriteFileBytes(Root + "proc/self/mountinfo",
                         "22 1 0:20 / /proc rw - proc proc rw\n"
                         "31 22 0:28 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n");
    test::WriteFileBytes(Root + "proc/4242/cgroup", "0::/user.slice/app.scope\n");
    Group("", "cpuset cpu io memory pids\n", "", "1\n");
    Group("/user.slice", "cpu memory pids\n", "memory pids\n", "");
    Group("/user.slice/app.scope", "cpu memory pids\n", "", "4242\n");
  }
  void Group(const std::string& Path, const std::string& Controllers, const std::string& Subtree,
             const std::string& Procs) {
    test::WriteFileBytes(Mount + Path + "/cgroup.controllers", Controllers);
    test::WriteFileBytes(Mount + Path + "/cgroup.subtree_control", Subtree);
    test::WriteFileBytes(Mount + Path + "/cgroup.procs", Procs);
  }
  // What the kernel puts into a new group.
  void Populate(const std::string& Dir) {
    for (const char* f : {"cgroup.procs", "cpu.max", "cpu.weight"})
      test::WriteFileBytes(Dir + "/" + f, "");
    test::WriteFileBytes(Dir + "/cpu.stat", "usage_usec 1500\nuser_usec 1000\n");
  }
  std::string Root_() const { return Root.substr(0, Root.size() - 1); }
};

} // namespace

TEST(Cgroup, ReadsMountsAndGroupsAsTheKernelWritesThem) {
  const auto mounts =
      ParseMountInfo("32 31 0:29 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
                     "33 31 0:30 / /sys/fs/cgroup/cpu,cpuacct rw,relatime shared:9 - cgroup cgroup "
                     "rw,cpuacct,cpu\n"
                     "41 31 0:38 / /mnt/with\\040blank rw,relatime - cgroup2 cgroup2 rw\n"
                     "garbage\n");
  ASSERT_EQ(mounts.size(), 3u);
  EXPECT_EQ(mounts[0].MountPoint, "/sys/fs/cgroup/cpu");
  EXPECT_EQ(mounts[0].SuperOptions, "rw,cpu");
  EXPECT_EQ(mounts[1].FsType, "cgroup");
  EXPECT_EQ(mounts[2].MountPoint, "/mnt/with blank");
  EXPECT_EQ(mounts[2].FsType, "cgroup2");

  const auto groups = ParseProcCgroup("9:name=systemd:/\n2:cpu,cpuacct:/a/b\n0::/user.slice/x\n");
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[1].Controllers, "cpu,cpuacct");
  EXPECT_EQ(groups[1].Path, "/a/b");
  EXPECT_EQ(groups[2].Controllers, "");
  EXPECT_EQ(groups[2].Path, "/user.slice/x");
}

TEST(Cgroup, QuotaFollowsTheShareWithinTheKernelsBounds) {
  struct Case {
    int32_t PerMille;
    const char* CpuMax;
  } cases[] = {{400, "40000 100000"}, {1500, "150000 100000"}, {250, "25000 100000"},
               {10, "1000 100000"},   {5, "5000 1000000"},     {0, "1000 1000000"},
               {-1, "max 100000"}};
  for (const Case& c : cases) EXPECT_EQ(CpuMaxText(c.PerMille), c.CpuMax) << c.PerMille;
}

TEST(Cgroup, V2ProtocolInAFolderLaidOutLikeTheFileSystem) {
  TFakeV2 fake;
  TCgroupHierarchy h;
  std::u16string reason;
  ASSERT_TRUE(FindCgroupV2(fake.Root_(), h, reason)) << ToUtf8(reason);
  EXPECT_EQ(h.Mount, fake.Mount);
  EXPECT_EQ(GroupOfProcess(h, 4242), "/user.slice/app.scope");

  // The scope holds the program and hands nothing down: the slice above it,
  // which has no processes of its own, takes the child group.
  std::string parent;
  ASSERT_TRUE(FindParentGroup(h, {"/user.slice/app.scope"}, parent, reason)) << ToUtf8(reason);
  EXPECT_EQ(parent, "/user.slice");

  TCgroupLimit limit;
  ASSERT_TRUE(limit.Create(h, parent, "lentiva-1-1", "/user.slice/app.scope", reason))
      << ToUtf8(reason);
  const std::string dir = fake.Mount + "/user.slice/lentiva-1-1";
  EXPECT_EQ(limit.Dir(), dir);
  // The slice hands the cpu controller down now.
  EXPECT_EQ(test::ReadFileBytes(fake.Mount + "/user.slice/cgroup.subtree_control"), "+cpu");
  fake.Populate(dir);
  ASSERT_TRUE(limit.SetQuota(400, reason)) << ToUtf8(reason);
  EXPECT_EQ(test::ReadFileBytes(dir + "/cpu.max"), "40000 100000");
  // Weighed as three ordinary threads among the slice's other groups.
  ASSERT_TRUE(limit.SetWeight(3, reason)) << ToUtf8(reason);
  EXPECT_EQ(test::ReadFileBytes(dir + "/cpu.weight"), "300");
  ASSERT_TRUE(limit.Move(4242, reason)) << ToUtf8(reason);
  EXPECT_EQ(test::ReadFileBytes(dir + "/cgroup.procs"), "4242");
  EXPECT_EQ(limit.Processes(), std::vector<pid_t>{4242});
  EXPECT_EQ(limit.Usage(), 1500000);
  EXPECT_EQ(limit.UndoRecord().Origins.at(4242), fake.Mount + "/user.slice/app.scope");

  // Undoing lifts the quota, moves the process back where it came from and
  // hands the controller back. (The folder holds ordinary files, so it
  // cannot be removed as a real group would be.)
  test::WriteFileBytes(fake.Mount + "/user.slice/app.scope/cgroup.procs", "");
  std::u16string error;
  EXPECT_FALSE(limit.Undo(error));
  EXPECT_EQ(test::ReadFileBytes(dir + "/cpu.max"), "max");
  EXPECT_EQ(test::ReadFileBytes(fake.Mount + "/user.slice/app.scope/cgroup.procs"), "4242");
  EXPECT_EQ(test::ReadFileBytes(fake.Mount + "/user.slice/cgroup.subtree_control"), "-cpu");
  EXPECT_NE(error.find(u"cannot be removed"), std::u16string::npos) << ToUtf8(error);
  EXPECT_FALSE(limit.Created());
}

TEST(Cgroup, V2RefusesWhatTheKernelWouldRefuse) {
  // The cpu controller bound elsewhere: nothing to use.
  {
    TFakeV2 fake;
    fake.Group("", "memory pids\n", "", "1\n");
    TCgroupHierarchy h;
    std::u16string reason;
    EXPECT_FALSE(FindCgroupV2(fake.Root_(), h, reason));
    EXPECT_NE(reason.find(u"cpu controller is not available"), std::u16string::npos);
  }
  // Not handed to this user's groups: the message says what is missing.
  {
    TFakeV2 fake;
    fake.Group("/user.slice", "memory pids\n", "memory\n", "");
    fake.Group("/user.slice/app.scope", "memory\n", "", "4242\n");
    // The root group is the system's, as on a real machine; the user may
    // walk to it.
    for (const std::string& d : {test::TestRoot(), test::TestRoot() + "tmp/"})
      chmod(d.c_str(), 0711);
    for (const char* f : {"/cgroup.procs", "/cgroup.subtree_control"})
      chmod((fake.Mount + f).c_str(), 0444);
    chmod(fake.Mount.c_str(), 0555);
    TCgroupHierarchy h;
    std::u16string reason;
    ASSERT_TRUE(FindCgroupV2(fake.Root_(), h, reason));
    std::string parent;
    {
      // Run as root, the test asks as an ordinary user.
      test::TRestricted user({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}, {}, 65534);
      EXPECT_FALSE(FindParentGroup(h, {"/user.slice/app.scope"}, parent, reason));
    }
    chmod(fake.Mount.c_str(), 0755);
    EXPECT_EQ(ToUtf8(reason), "the cpu controller is not delegated to this user; run with "
                              "systemd-run --user or as root");
  }
  // A group with processes that hands nothing down is never a parent, but
  // the root is.
  {
    TFakeV2 fake;
    fake.Group("/user.slice", "cpu\n", "", "77\n");
    TCgroupHierarchy h;
    std::u16string reason;
    ASSERT_TRUE(FindCgroupV2(fake.Root_(), h, reason));
    std::string parent;
    ASSERT_TRUE(FindParentGroup(h, {"/user.slice/app.scope"}, parent, reason)) << ToUtf8(reason);
    EXPECT_EQ(parent, "/");
  }
}

// The real cgroup v1 cpu hierarchy of this machine: as root a group is made,
// the quota holds the process, and undoing leaves nothing; an ordinary user
// is refused with the reason.
TEST(Cgroup, V1OnThisMachine) {
  TCgroupHierarchy h;
  std::u16string reason;
  if (!FindCgroupV1("", h, reason)) GTEST_SKIP() << ToUtf8(reason);
  const std::string own = GroupOfProcess(h, getpid());
  std::string parent;
  {
    test::TRestricted user({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}, {}, 65534);
    if (geteuid() != 0) {
      EXPECT_FALSE(FindParentGroup(h, {own}, parent, reason));
      EXPECT_NE(reason.find(u"run as root"), std::u16string::npos) << ToUtf8(reason);
    }
  }
  if (!FindParentGroup(h, {own}, parent, reason)) GTEST_SKIP() << ToUtf8(reason);

  test::TSpinner spinner;
  const std::string name = "lentiva-test-" + std::to_string(getpid());
  TCgroupLimit limit;
  ASSERT_TRUE(limit.Create(h, parent, name, own, reason)) << ToUtf8(reason);
  ASSERT_TRUE(limit.SetQuota(100, reason)) << ToUtf8(reason);
  EXPECT_EQ(test::ReadFileBytes(limit.Dir() + "/cpu.cfs_quota_us"), "10000\n");
  EXPECT_EQ(test::ReadFileBytes(limit.Dir() + "/cpu.cfs_period_us"), "100000\n");
  ASSERT_TRUE(limit.SetWeight(2, reason)) << ToUtf8(reason);
  EXPECT_EQ(test::ReadFileBytes(limit.Dir() + "/cpu.shares"), "2048\n");
  const std::string before = GroupOfProcess(h, spinner.Pid());
  ASSERT_TRUE(limit.Move(spinner.Pid(), reason)) << ToUtf8(reason);
  EXPECT_EQ(limit.Processes(), std::vector<pid_t>{spinner.Pid()});
  EXPECT_EQ(GroupOfProcess(h, spinner.Pid()), parent == "/" ? "/" + name : parent + "/" + name);
  // Held to a tenth of a processor (a loose bound: the machine may be busy).
  const int64_t used0 = test::TSpinner::Used(spinner.Pid());
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_LT(test::TSpinner::Used(spinner.Pid()) - used0, 400000000);

  std::u16string error;
  const std::string dir = limit.Dir();
  EXPECT_TRUE(limit.Undo(error)) << ToUtf8(error);
  EXPECT_EQ(GroupOfProcess(h, spinner.Pid()), before);
  EXPECT_NE(access(dir.c_str(), F_OK), 0);
  EXPECT_TRUE(test::TSpinner::Runs(spinner.Pid()));
}
