// How closely the burn workers hold the requested share of processor time.
//
// For each share and thread count the real pool runs real burn workers for a
// while; each worker's processor time (from the operating system's thread
// clock) over the wall time is its achieved share. When stress-ng is
// installed, `stress-ng --cpu N --cpu-load P` runs the same case right after
// and its processor time (from the reaped child's usage) is compared the same
// way. Other load on the machine lowers both figures.
//
// Usage: bench_engine_duty [seconds per case, default 5]
#include <sys/resource.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchMeasure.h"
#include "engine/uBurn.h"
#include "engine/uMath.h"
#include "engine/uThreadPool.h"
#include "platform/uClock.h"
#include "platform/uUIPort.h"
#include "sysinfo/uSysInfo.h"

extern char** environ;

using namespace lentiva;

namespace {

double Seconds(int64_t Nanoseconds) {
  return double(Nanoseconds) / 1e9;
}

// Achieved share in per cent of each worker over Duration seconds.
std::vector<double> RunOurs(int Threads, int Percent, double Duration) {
  BurnState.BurnShare = Percent * 10;
  BurnState.IdleTime = IdleTimeFromShare(Percent * 10);
  BurnState.FreezeLimit = 600000;
  StampMessageTime();
  TThreadPool pool;
  pool.SetMaxThreads(Threads);
  BurnState.Running = true;
  for (int i = 0; i < Threads; ++i) pool.AddCommand(std::make_unique<TMyCommand>());
  PumpMessagesUntil([&] { return BurnState.ActiveBurners.load() == Threads; }, 10000);
  // The workers have just begun their first cycle: whole cycles fit the window.
  const std::vector<int64_t> cpu0 = pool.WorkerCPUTimes();
  const int64_t wall0 = MonotonicNanoseconds();
  const int64_t until = wall0 + int64_t(Duration * 1e9);
  PumpMessagesUntil([&] { return MonotonicNanoseconds() >= until; },
                    int64_t(Duration * 1000) + 1000);
  const std::vector<int64_t> cpu1 = pool.WorkerCPUTimes();
  const int64_t wall1 = MonotonicNanoseconds();
  BurnState.Running = false;
  PumpMessagesUntil([] { return BurnState.ActiveBurners.load() == 0; }, 10000);
  std::vector<double> shares;
  for (size_t i = 0; i < cpu0.size() && i < cpu1.size(); ++i)
    shares.push_back(100.0 * Seconds(cpu1[i] - cpu0[i]) / Seconds(wall1 - wall0));
  return shares;
}

bool StressNgInstalled() {
  return std::system("command -v stress-ng >/dev/null 2>&1") == 0;
}

double ChildrenCPUSeconds() {
  rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

// stress-ng's achieved share per worker in per cent; negative when it failed.
double RunStressNg(int Threads, int Percent, double Duration) {
  // A timeout of 0 would let stress-ng run for ever.
  const int seconds = Duration < 1 ? 1 : int(Duration);
  const double before = ChildrenCPUSeconds();
  const pid_t pid = bench::SpawnStressNg(Threads, Percent, seconds);
  if (pid < 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  // Its workers burn for the timeout; start-up and reporting add a little.
  return 100.0 * (ChildrenCPUSeconds() - before) / (Threads * double(seconds));
}

} // namespace

int main(int argc, char** argv) {
  const double duration = argc > 1 ? std::atof(argv[1]) : 5.0;
  InitUIPort();
  InitPerformanceCounter();
  MeasureCPUFrequency(SysInfo);
  const bool peer = StressNgInstalled();
  const int shares[] = {10, 30, 50, 70, 90, 99};
  std::printf("%.0f s per case; processor clock %.2f GHz; peer: %s\n", duration,
              double(SysInfo.CPUFrequency.load()) / 1e9, peer ? "stress-ng" : "none");
  std::printf("a thread spinning flat out gets %.0f%% of a processor now\n", bench::SpinCapacity());
  std::printf("%7s %9s  %-21s %9s  %11s %9s\n", "threads", "requested", "achieved per thread",
              "error", "stress-ng", "error");
  double oursSum = 0, peerSum = 0;
  int cases = 0, peerCases = 0;
  for (int threads : {1, 2}) {
    for (int percent : shares) {
      const std::vector<double> achieved = RunOurs(threads, percent, duration);
      double mean = 0;
      std::string perThread;
      for (double a : achieved) {
        mean += a / achieved.size();
        char cell[16];
        std::snprintf(cell, sizeof cell, "%.2f ", a);
        perThread += cell;
      }
      const double error = mean - percent;
      oursSum += std::fabs(error);
      ++cases;
      std::printf("%7d %8d%%  %-21s %+9.2f", threads, percent, perThread.c_str(), error);
      if (peer) {
        const double theirs = RunStressNg(threads, percent, duration);
        if (theirs >= 0) {
          peerSum += std::fabs(theirs - percent);
          ++peerCases;
          std::printf("  %10.2f%% %+9.2f", theirs, theirs - percent);
        } else {
          std::printf("  %11s", "failed");
        }
      }
      std::printf("\n");
      std::fflush(stdout);
    }
  }
  std::printf("mean absolute error: ours %.2f points", oursSum / cases);
  if (peerCases) std::printf(", stress-ng %.2f points", peerSum / peerCases);
  std::printf(" (target: ours <= 0.5 and below stress-ng)\n");
  std::printf("a thread spinning flat out gets %.0f%% of a processor now (below 100: the "
              "machine is busy and every figure above is distorted)\n",
              bench::SpinCapacity());
  return 0;
}
