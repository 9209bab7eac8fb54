// The Linux services behind the engine: clocks, priorities, processor and
// system figures.
#include <gtest/gtest.h>

#include <fstream>

#include <atomic>
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/uClock.h"
#include "platform/uPriority.h"
#include "platform/uProcessor.h"
#include "platform/uSharedLibrary.h"
#include "platform/uSystem.h"
#include "platform/uUnicode.h"

using namespace lentiva;

// A frequency of 1000000000 means the counter counts nanoseconds. After Sleep(20) the counter must
// have moved at least 20 ms, while the tick count is allowed 19, one less than the time slept.
TEST(Clock, NanosecondCounterTickCountAndSleep) {
  int64_t frequency = 0;
  ASSERT_TRUE(QueryMonotonicFrequency(frequency));
  EXPECT_EQ(frequency, 1000000000);
  const int64_t start = MonotonicNanoseconds();
  const uint32_t ticks = GetTickCount();
  Sleep(20);
  EXPECT_GE(MonotonicNanoseconds() - start, 20000000);
  EXPECT_GE(uint32_t(GetTickCount() - ticks), 19u); // compared by wrapping difference
  Sleep(0);                                         // only yields
}

namespace {

// On Linux each thread has its own nice value, so getpriority with PRIO_PROCESS and a thread id
// reads that thread alone.
int NiceOf(pid_t Tid) {
  return getpriority(PRIO_PROCESS, id_t(Tid));
}

// A helper thread lowered the way pool workers are; reports its nice while alive.
class TLoweredThread {
public:
  // The thread lowers itself first and only then publishes its kernel thread id. The constructor
  // spins until Tid is non-zero, so whoever reads Tid sees a thread that has already been lowered.
  TLoweredThread() {
    Thread = std::thread([this] {
      SetThreadPriorityLower();
      Tid = pid_t(syscall(SYS_gettid));
      while (!Stop) Sleep(1);
    });
    while (Tid == 0) Sleep(1);
  }
  // Stop ends the thread's sleep loop; joining before the members are destroyed keeps the lambda
  // from touching a dead object.
  ~TLoweredThread() {
    Stop = true;
    Thread.join();
  }
  // Atomic because the helper thread writes it while the constructor's wait loop and the test read
  // it.
  std::atomic<pid_t> Tid{0};
  std::atomic<bool> Stop{false};
  std::thread Thread;
};

} // namespace

// The lowered thread must keep one nice step below the process under every class. With the normal
// class the main thread is at nice 0 and the lowered one at 1. High moves them to -10 and -9. Real
// time puts the lowered thread under SCHED_RR too, but with a smaller static priority.
TEST(Priority, ClassesApplyToEveryThreadAndKeepTheLoweredOneBelow) {
  std::u16string error;
  TLoweredThread lowered;
  // getpid is the main thread's id, so this compares the lowered thread with the main thread.
  EXPECT_EQ(NiceOf(lowered.Tid), NiceOf(getpid()) + 1);
  EXPECT_EQ(LowerThreadNice(), NiceOf(lowered.Tid));
  // Raising the priority needs privilege, so without it the rest of the test is skipped.
  if (!SetProcessPriorityClass(pcHigh, error))
    GTEST_SKIP() << "no permission to raise priorities: " << ToUtf8(error);
  EXPECT_EQ(GetProcessPriorityClass(), pcHigh);
  EXPECT_EQ(NiceOf(getpid()), -10);
  EXPECT_EQ(NiceOf(lowered.Tid), -9);
  EXPECT_EQ(LowerThreadNice(), -9);

  // From here on the test needs the high class to have succeeded, so a refusal now is a failure,
  // not a skip.
  ASSERT_TRUE(SetProcessPriorityClass(pcRealTime, error)) << ToUtf8(error);
  EXPECT_EQ(GetProcessPriorityClass(), pcRealTime);
  EXPECT_EQ(sched_getscheduler(lowered.Tid), SCHED_RR);
  sched_param mainParam{}, lowParam{};
  sched_getparam(getpid(), &mainParam);
  sched_getparam(lowered.Tid, &lowParam);
  EXPECT_LT(lowParam.sched_priority, mainParam.sched_priority);

  // Going back to normal must restore SCHED_OTHER and nice 0, and put the lowered thread back at
  // 1.
  ASSERT_TRUE(SetProcessPriorityClass(pcNormal, error)) << ToUtf8(error);
  EXPECT_EQ(GetProcessPriorityClass(), pcNormal);
  EXPECT_EQ(sched_getscheduler(getpid()), SCHED_OTHER);
  EXPECT_EQ(NiceOf(getpid()), 0);
  EXPECT_EQ(NiceOf(lowered.Tid), 1);
}

namespace {
// The nice of this session's scheduling group; false without one.
bool AutogroupNice(int& Nice) {
  // The file holds a group name, the word nice and a number. Without the file, or with any other
  // layout, the function returns false.
  std::ifstream f("/proc/self/autogroup");
  std::string group, word;
  return bool(f >> group >> word >> Nice) && word == "nice";
}
} // namespace

// The high class must also set the session group's nice to -10, and the normal class must restore
// the value read before.
TEST(Priority, TheSessionGroupTakesTheHighClassAndGetsItsNiceBack) {
  int before;
  if (!AutogroupNice(before)) GTEST_SKIP() << "no session scheduling groups here";
  std::u16string error;
  if (!SetProcessPriorityClass(pcHigh, error))
    GTEST_SKIP() << "no permission to raise priorities: " << ToUtf8(error);
  // Starts at 99 so that a read which leaves the value unset fails the equality check.
  int nice = 99;
  EXPECT_TRUE(AutogroupNice(nice));
  EXPECT_EQ(nice, -10);
  ASSERT_TRUE(SetProcessPriorityClass(pcNormal, error)) << ToUtf8(error);
  EXPECT_TRUE(AutogroupNice(nice));
  EXPECT_EQ(nice, before);
}

TEST(Priority, ARefusedClassChangesNothing) {
  // EXPECT_EXIT runs the body in a child process; the threadsafe style runs the test program
  // afresh for it. The child exits with 0 only when both requests were refused, nice and scheduler
  // are unchanged and an error text was set.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // An unprivileged child: raising the priority must be refused cleanly.
  EXPECT_EXIT(
      {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2); // not privileged to drop: skip
        std::u16string error;
        const int niceBefore = getpriority(PRIO_PROCESS, 0);
        const bool ok = SetProcessPriorityClass(pcHigh, error);
        const bool okRealTime = SetProcessPriorityClass(pcRealTime, error);
        const bool unchanged =
            getpriority(PRIO_PROCESS, 0) == niceBefore && sched_getscheduler(0) == SCHED_OTHER;
        _exit(!ok && !okRealTime && unchanged && !error.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// With 100 ticks a second, one tick is 10 ms, or 100000 units of 100 ns. The aggregate cpu line
// gives idle 800 + iowait 45 = 845 and a total of 100+5+50+800+45 = 1000. Processors counts the
// two cpuN lines. Input without the aggregate line, or with too few fields on it, is refused.
TEST(Processor, UsageCountersFromProcStat) {
  const std::string stat = "cpu  100 5 50 800 45 0 0 0 0 0\n"
                           "cpu0 50 5 25 400 20 0 0 0 0 0\n"
                           "cpu1 50 0 25 400 25 0 0 0 0 0\n"
                           "intr 12345\n";
  TProcessorTimes t;
  ASSERT_TRUE(ParseProcessorTimes(stat, 100, t));
  EXPECT_EQ(t.Idle, 845 * 100000); // idle and iowait, in 100 ns units
  EXPECT_EQ(t.Total, 1000 * 100000);
  EXPECT_EQ(t.Processors, 2);
  EXPECT_FALSE(ParseProcessorTimes("intr 1\n", 100, t));
  EXPECT_FALSE(ParseProcessorTimes("cpu 1 2\n", 100, t));

  ASSERT_TRUE(ReadProcessorTimes(t));
  EXPECT_GT(t.Total, 0);
  EXPECT_LE(t.Idle, t.Total);
  EXPECT_EQ(t.Processors, OnlineProcessorCount());
}

// Names are tried in order, and the first that loads is used. When none loads, Problem starts with
// the description and names the first name tried, and Resolve leaves the pointer null.
TEST(SharedLibrary, LoadsTheFirstNameThatLoadsAndTellsWhatIsMissing) {
  TSharedLibrary absent({"liblentiva-absent.so.9", "liblentiva-absent.so"}, "the test library");
  EXPECT_FALSE(absent.Usable());
  EXPECT_EQ(absent.Problem().rfind("the test library cannot be loaded: ", 0), 0u)
      << absent.Problem();
  EXPECT_NE(absent.Problem().find("liblentiva-absent.so.9"), std::string::npos);
  size_t (*length)(const char*) = nullptr;
  absent.Resolve("strlen", length);
  EXPECT_EQ(length, nullptr);

  // The absent first name is skipped and libc.so.6 is loaded. A symbol the library lacks leaves
  // the pointer null and puts its name into Problem.
  TSharedLibrary c({"liblentiva-absent.so.9", "libc.so.6"}, "the C library");
  c.Resolve("strlen", length);
  ASSERT_TRUE(c.Usable()) << c.Problem();
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length("four"), 4u);
  void (*missing)() = nullptr;
  c.Resolve("lentiva_no_such_function", missing);
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(c.Problem(), "the C library lacks the function lentiva_no_such_function");
}

// On x86, CPUID leaf 0 returns the highest standard leaf in EAX, and two back-to-back TSC reads
// must increase. On other processors CPUID is reported as unsupported and ReadTsc returns 0.
TEST(Processor, IdentificationAndTimeStampCounter) {
#if defined(__x86_64__) || defined(__i386__)
  ASSERT_TRUE(CpuIdSupported());
  TCpuIdRegisters r;
  ASSERT_TRUE(CpuId(0, r));
  EXPECT_GE(r.EAX, 1u); // highest leaf
  const uint64_t a = ReadTsc();
  const uint64_t b = ReadTsc();
  EXPECT_GT(b, a);
#else
  EXPECT_FALSE(CpuIdSupported());
  EXPECT_EQ(ReadTsc(), 0u);
#endif
}

// Sizes in kB are multiplied by 1024. The load is 100 - 6000000*100/8000000 = 25. The page file is
// memory plus swap, 9000000 kB, with MemAvailable + SwapFree = 6500000 kB available. The virtual
// space left is the total given, 2^47, minus the used amount, 2^30.
TEST(System, MemoryStatusFromMemInfo) {
  const std::string memInfo = "MemTotal:       8000000 kB\n"
                              "MemFree:         1000000 kB\n"
                              "MemAvailable:    6000000 kB\n"
                              "Buffers:          100000 kB\n"
                              "Cached:          2000000 kB\n"
                              "SwapTotal:       1000000 kB\n"
                              "SwapFree:         500000 kB\n";
  TMemoryStatus s;
  ASSERT_TRUE(ParseMemoryStatus(memInfo, 1ull << 47, 1ull << 30, s));
  EXPECT_EQ(s.TotalPhys, 8000000ull * 1024);
  EXPECT_EQ(s.AvailPhys, 6000000ull * 1024);
  EXPECT_EQ(s.MemoryLoad, 25u);
  EXPECT_EQ(s.TotalPageFile, 9000000ull * 1024);
  EXPECT_EQ(s.AvailPageFile, 6500000ull * 1024);
  EXPECT_EQ(s.AvailVirtual, (1ull << 47) - (1ull << 30));

  // Older kernels without the estimate: free, buffers and cache.
  const std::string old = "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 250 kB\n";
  // Without MemAvailable, free + buffers + cached = 100 + 50 + 250 = 400 kB. With no swap lines
  // the page file equals memory. Text without MemTotal is refused.
  ASSERT_TRUE(ParseMemoryStatus(old, 1000, 0, s));
  EXPECT_EQ(s.AvailPhys, 400ull * 1024);
  EXPECT_EQ(s.TotalPageFile, 1000ull * 1024);
  EXPECT_FALSE(ParseMemoryStatus("SwapTotal: 5 kB\n", 1000, 0, s));

  ASSERT_TRUE(ReadMemoryStatus(s));
  EXPECT_GT(s.TotalPhys, 0u);
  EXPECT_LE(s.AvailPhys, s.TotalPhys);
}

TEST(System, VersionFromKernelReleaseAndOsRelease) {
  struct Case {
    const char* Release;
    uint32_t Major, Minor, Build;
    const char16_t* Rest;
  };
  const Case cases[] = {{"6.18.44-fc-v1607", 6, 18, 44, u"-fc-v1607"},
                        {"5.4", 5, 4, 0, u""},
                        {"4.19.0+", 4, 19, 0, u"+"},
                        {"custom", 0, 0, 0, u"custom"}};
  for (const Case& c : cases) {
    TOSVersion v;
    ParseKernelRelease(c.Release, v);
    EXPECT_EQ(v.MajorVersion, c.Major) << c.Release;
    EXPECT_EQ(v.MinorVersion, c.Minor) << c.Release;
    EXPECT_EQ(v.BuildNumber, c.Build) << c.Release;
    EXPECT_EQ(v.CSDVersion, c.Rest) << c.Release;
  }
  // PRETTY_NAME wins when present. Otherwise NAME and VERSION are joined by a space with single or
  // double quotes removed, and neither field gives an empty name.
  EXPECT_EQ(ParseOSReleaseName("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 "
                               "(bookworm)\"\n"),
            u"Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(ParseOSReleaseName("NAME=Alpine\nVERSION='3.19'\n"), u"Alpine 3.19");
  EXPECT_EQ(ParseOSReleaseName("ID=x\n"), u"");

  // Reads the live kernel release and os-release of this machine.
  TOSVersion v;
  ASSERT_TRUE(ReadOSVersion(v));
  EXPECT_EQ(v.PlatformId, uint32_t(VerPlatformLinux));
  EXPECT_FALSE(v.KernelRelease.empty());
  EXPECT_FALSE(v.DistributionName.empty());
}
