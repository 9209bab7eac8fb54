#include "sysinfo/uSysInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "engine/uMath.h"
#include "platform/uClock.h"
#include "platform/uPriority.h"

using namespace lentiva;

TEST(CPUUsage, FirstReadingIsZeroThenTheShareOfBusyTime) {
  TCPUUsageMeter meter;
  int reads = 0;
  TProcessorTimes next;
  auto read = [&](TProcessorTimes& T) {
    ++reads;
    T = next;
    return true;
  };
  // Two processors, times in 100 ns units; the total advances 2 x elapsed.
  next = {1000000, 4000000, 2};
  EXPECT_EQ(meter.Sample(1000000, read), 0);        // the baseline
  next = {1000000 + 1500000, 4000000 + 2000000, 2}; // 1.5 of 2 processors idle
  EXPECT_EQ(meter.Sample(2000000, read), 2500);
  EXPECT_EQ(reads, 2);
  // Within 500 ticks: the same figure, nothing read.
  EXPECT_EQ(meter.Sample(2000499, read), 2500);
  EXPECT_EQ(reads, 2);
  // No time has passed on the counters: keep the figure, do not divide by 0.
  EXPECT_EQ(meter.Sample(3000000, read), 2500);
  next = {next.Idle, next.Total + 1000000, 2}; // fully busy
  EXPECT_EQ(meter.Sample(4000000, read), 10000);
  next = {next.Idle + 900000, next.Total + 600000, 2}; // counted idle beyond the total
  EXPECT_EQ(meter.Sample(5000000, read), 0);           // clamped into 0..10000
  // A failed read gives 0.
  EXPECT_EQ(meter.Sample(6000000, [](TProcessorTimes&) { return false; }), 0);
  // The counter going back starts a fresh 500-tick span from where it is now.
  const int before = reads;
  EXPECT_EQ(meter.Sample(100, read), 0);
  EXPECT_EQ(reads, before);
  meter.Sample(600, read);
  EXPECT_EQ(reads, before + 1);
}

TEST(CPUUsage, RealCountersGiveZeroThenAValueInRange) {
  TCPUUsageMeter meter;
  auto read = [](TProcessorTimes& T) { return ReadProcessorTimes(T); };
  EXPECT_EQ(meter.Sample(PerformanceCounter(), read), 0);
  Sleep(100);
  const int32_t usage = meter.Sample(PerformanceCounter(), read);
  EXPECT_GE(usage, 0);
  EXPECT_LE(usage, 10000);
  const int32_t global = GetCPUUsage(); // the start-up took the first baseline
  EXPECT_GE(global, 0);
  EXPECT_LE(global, 10000);
}

TEST(SysInfo, StartUpFillsTheStaticPart) {
  EXPECT_EQ(SysInfo.CPUStr.size(), 12u);
  EXPECT_GE(SysInfo.LogicalProcessorCount, 1);
  EXPECT_EQ(SysInfo.PerformanceFrequency, 1000000000u);
  EXPECT_EQ(SysInfo.OS.PlatformId, uint32_t(VerPlatformLinux));
  EXPECT_TRUE(IsNT);
#if defined(__x86_64__) || defined(__i386__)
  EXPECT_TRUE(CPUIDAvailable());
  EXPECT_NE(SysInfo.CPUStr, std::string(12, ' '));
  EXPECT_NE(SysInfo.CPU, 0u);
#endif
}

TEST(SysInfo, DynamicPartMeasuresClockAndLeavesNormalPriority) {
  TSysInfo info;
  FillDynamicInfo(info);
  EXPECT_GT(info.MS.TotalPhys, 0u);
  EXPECT_GE(info.CPUUsage, 0);
  EXPECT_LE(info.CPUUsage, 10000);
  EXPECT_EQ(GetProcessPriorityClass(), pcNormal);
#if defined(__x86_64__) || defined(__i386__)
  EXPECT_GT(info.CPUFrequency.load(), 100000000); // any processor of the last decades
  EXPECT_GT(info.CPUPower, 0);
#endif
  // A block of one word (nothing selected in the window's list) still measures.
  SysInfo.MeasureBlockSizeIndex = [] { return -1; };
  MeasureCPUFrequency(info);
  SysInfo.MeasureBlockSizeIndex = nullptr;
#if defined(__x86_64__) || defined(__i386__)
  EXPECT_GT(info.CPUFrequency.load(), 100000000);
#endif
}

// The measurement runs at real-time priority for a moment; afterwards every
// thread runs as before: the class the user chose, a worker one step below.
TEST(SysInfo, ClockMeasurementKeepsEveryThreadsPriority) {
  std::u16string error;
  if (!SetProcessPriorityClass(pcHigh, error)) GTEST_SKIP() << "no high priority here";
  struct TNormalAgain {
    ~TNormalAgain() {
      std::u16string e;
      SetProcessPriorityClass(pcNormal, e);
    }
  } normalAgain;
  std::atomic<pid_t> workerId{0};
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    SetThreadPriorityLower();
    workerId = pid_t(syscall(SYS_gettid));
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (workerId == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::vector<TThreadPriority> before = ReadProcessPriorities();
  TSysInfo info;
  MeasureCPUFrequency(info);
  const std::vector<TThreadPriority> after = ReadProcessPriorities();
  stop = true;
  worker.join();

  EXPECT_EQ(GetProcessPriorityClass(), pcHigh);
  bool workerSeen = false;
  for (const TThreadPriority& b : before)
    for (const TThreadPriority& a : after) {
      if (a.Tid != b.Tid) continue;
      EXPECT_EQ(a.Policy, b.Policy) << "thread " << a.Tid;
      EXPECT_EQ(a.Nice, b.Nice) << "thread " << a.Tid;
      if (a.Tid == workerId) {
        workerSeen = true;
        EXPECT_EQ(a.Nice, -9);
      }
    }
  EXPECT_TRUE(workerSeen);
}

TEST(OSToStr, WindowsNamingRules) {
  struct Case {
    uint32_t Platform, Major, Minor, Build;
    const char16_t* CSD;
    const char16_t* Expected;
  };
  const Case cases[] = {
      {0, 3, 10, 0, u"", u"Win32 (Build 3.10.0 )"},
      {1, 4, 0, 950, u"B", u"Windows 95 (Build 4.0.950 B)"},
      {1, 4, 10, 1998, u"", u"Windows 98 (Build 4.10.1998 )"},
      {2, 4, 0, 1381, u"Service Pack 6", u"Windows NT (Build 4.0.1381 Service Pack 6)"},
      {2, 5, 0, 2195, u"", u"Windows 2000 (Build 5.0.2195 )"},
      {2, 5, 1, 2600, u"Service Pack 3", u"Windows XP (Build 5.1.2600 Service Pack 3)"},
      {2, 6, 0, 6002, u"", u"Windows Vista (Build 6.0.6002 )"},
      {2, 6, 1, 7601, u"Service Pack 1", u"Windows 7 (Build 6.1.7601 Service Pack 1)"},
      {2, 10, 0, 19045, u"", u"Windows Vista (Build 10.0.19045 )"}, // the rules know no later names
      {3, 5, 0, 1, u"", u"Windows CE (Build 5.0.1 )"},
      {4, 1, 0, 0, u"", u"Unknown System 2 (Build 1.0.0 )"},
  };
  for (const Case& c : cases) {
    TOSVersion v;
    v.PlatformId = c.Platform;
    v.MajorVersion = c.Major;
    v.MinorVersion = c.Minor;
    v.BuildNumber = c.Build;
    v.CSDVersion = c.CSD;
    EXPECT_EQ(OSToStr(v), c.Expected);
  }
  TOSVersion onLinux;
  onLinux.PlatformId = VerPlatformLinux;
  onLinux.DistributionName = u"Debian GNU/Linux 12 (bookworm)";
  onLinux.KernelRelease = u"6.1.0-18-amd64";
  onLinux.Machine = u"x86_64";
  EXPECT_EQ(OSToStr(onLinux), u"Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64 x86_64)");
}
