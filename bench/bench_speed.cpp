// The additions around the burn: holding the machine's total load against a
// step of outside load, the speed probe's own cost, and the probe's figure
// against the speed a separate program really got.
//
// 1. Hold Total Load: the real pool burns with one thread per processor,
//    the controller moves the share once a second from the measured usage
//    (target 50 % of the machine). After a few quiet seconds stress-ng adds
//    an outside load (one worker at 60 %) for a while, then stops. Printed:
//    the total load each second, and for each step the settling time (the
//    first second from which the total stays within 5 points of the target)
//    and the overshoot (how far the total passed the target on the side
//    opposite to where the step pushed it). The same
//    step without holding is the peer: a fixed share, as stress-ng or any
//    fixed burner gives.
// 2. Probe cost: the probe at its ordinary interval for a while; its thread
//    processor time over the wall time, against the budget of 0.5 % of one
//    processor.
// 3. Probe against a program: one burn thread pinned to each of two
//    processors; the probe on the first, a separate process running a fixed
//    loop on the second, timed from outside against its rate on the quiet
//    machine. Three cases: the High class at 50 % (the burn takes precedence
//    over the loop), the Normal class at 30 % (the burn makes up for what
//    the loop takes) and at 75 % (the loop gets its fair share). The probe
//    samples twelve times as often as usual, so that the mean of its figure
//    settles within the run. A fourth case loads each processor with a
//    stress-ng worker at 50 % instead, which makes up for nothing. Target:
//    the two agree within 3 points. (The speed the window shows during a run
//    is measured from the burn threads' clocks as well; bench_fidelity
//    compares that figure.)
//
// Other load on the machine distorts every figure; the busy share of a
// thread spinning flat out is printed first and last.
//
// Usage: bench_speed [seconds per phase, default 6]
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <vector>

#include "BenchMeasure.h"
#include "engine/uBurn.h"
#include "engine/uBurnControl.h"
#include "engine/uMath.h"
#include "engine/uThreadPool.h"
#include "platform/uAffinity.h"
#include "platform/uClock.h"
#include "platform/uPriority.h"
#include "platform/uUIPort.h"
#include "platform/uUnicode.h"
#include "sysinfo/uSpeedProbe.h"
#include "sysinfo/uSysInfo.h"

extern char** environ;

using namespace lentiva;

namespace {

void Wait(int64_t Ms) {
  PumpMessagesUntil([] { return false; }, Ms);
}

pid_t StartStressNg(int Percent, int Seconds) {
  return bench::SpawnStressNg(1, Percent, Seconds);
}

struct TStepResult {
  int Settle = -1; // seconds; -1: never settled
  double Overshoot = 0;
};

// Seconds from Start until the totals stay within 5 points of Target.
TStepResult Evaluate(const std::vector<double>& Totals, size_t Start, size_t End, double Target) {
  TStepResult r;
  // The step moves the total off the target; overshoot is how far the total
  // then passes the target on the other side.
  const double side = Totals[Start] >= Target ? 1 : -1;
  for (size_t t = Start; t < End; ++t)
    r.Overshoot = std::max(r.Overshoot, -side * (Totals[t] - Target));
  for (size_t t = Start; t < End; ++t) {
    bool stays = true;
    for (size_t u = t; u < End; ++u) stays = stays && std::fabs(Totals[u] - Target) <= 5;
    if (stays) {
      r.Settle = int(t - Start) + 1;
      break;
    }
  }
  return r;
}

void HoldTotalLoad(int Phase, bool Hold) {
  const int32_t processors = std::max(GetProcessorCount(), 1);
  const int32_t target = 500;
  BurnState.BurnShare = target;
  BurnState.IdleTime = IdleTimeFromShare(target);
  BurnState.FreezeLimit = 600000;
  TThreadPool pool;
  pool.SetMaxThreads(processors);
  // The watchdog reads the stamp after each burn; a stamp older than the
  // freeze limit would end the run at its first cycle.
  StampMessageTime();
  BurnState.Running = true;
  for (int i = 0; i < processors; ++i) pool.AddCommand(std::make_unique<TMyCommand>());
  PumpMessagesUntil([&] { return BurnState.ActiveBurners.load() == processors; }, 10000);
  THoldController controller;
  std::vector<double> totals;
  GetCPUUsage();
  const int seconds = 3 * Phase;
  pid_t stress = -1;
  for (int s = 0; s < seconds; ++s) {
    if (s == Phase) stress = StartStressNg(60, Phase);
    Wait(1000);
    StampMessageTime();
    const int32_t usage = GetCPUUsage();
    totals.push_back(usage / 100.0);
    if (Hold)
      BurnState.BurnShare =
          controller.Step(target, usage, BurnState.BurnShare.load(), processors, processors);
    BurnState.IdleTime = IdleTimeFromShare(BurnState.BurnShare.load());
  }
  BurnState.Running = false;
  PumpMessagesUntil([] { return BurnState.ActiveBurners.load() == 0; }, 10000);
  if (stress > 0) waitpid(stress, nullptr, 0);
  std::printf("%-12s", Hold ? "held" : "fixed (peer)");
  for (double t : totals) std::printf(" %3.0f", t);
  const TStepResult up = Evaluate(totals, size_t(Phase), size_t(2 * Phase), 50);
  const TStepResult down = Evaluate(totals, size_t(2 * Phase), totals.size(), 50);
  const auto settled = [](const TStepResult& R) {
    return R.Settle < 0 ? std::string("never") : "in " + std::to_string(R.Settle) + " s";
  };
  std::printf("\n%12s step up: settled %s, overshoot %+.0f; step down: settled %s, overshoot "
              "%+.0f points (target: within 5 s, at most 5 points)\n",
              "", settled(up).c_str(), up.Overshoot, settled(down).c_str(), down.Overshoot);
  std::fflush(stdout);
}

void ProbeCost(int Seconds) {
  TSpeedProbe probe;
  probe.Start();
  Wait(500);
  const int64_t cpu0 = probe.CPUTime(), start = MonotonicNanoseconds();
  Wait(Seconds * 1000);
  const double share =
      100.0 * double(probe.CPUTime() - cpu0) / double(MonotonicNanoseconds() - start);
  probe.Stop();
  std::printf("probe cost: %.3f %% of one processor (budget 0.5 %%)\n", share);
}

// Rounds of the probe's workload a pinned nice-0 process gets through in
// Seconds, counted by the process itself and reported through a pipe.
double LoopRate(int32_t CPU, double Seconds) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(CPU, &set);
    sched_setaffinity(0, sizeof set, &set);
    sched_param param{};
    sched_setscheduler(0, SCHED_OTHER, &param);
    setpriority(PRIO_PROCESS, 0, 0);
    timespec t0, t;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    double elapsed = 0, rounds = 0;
    volatile uint64_t sink = 0;
    while (elapsed < Seconds) {
      sink = sink + ProbeWorkload(20000);
      rounds += 20000;
      clock_gettime(CLOCK_MONOTONIC, &t);
      elapsed = (t.tv_sec - t0.tv_sec) + (t.tv_nsec - t0.tv_nsec) / 1e9;
    }
    const double rate = rounds / elapsed;
    [[maybe_unused]] ssize_t n = write(fds[1], &rate, sizeof rate);
    _exit(0);
  }
  close(fds[1]);
  double rate = -1;
  if (read(fds[0], &rate, sizeof rate) != sizeof rate) rate = -1;
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return rate;
}

// Starts `stress-ng --cpu 1 --cpu-load Percent` on one processor only.
pid_t StartPinnedStressNg(int32_t CPU, int Percent, int Seconds) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(CPU, &set);
  sched_setaffinity(0, sizeof set, &set);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  dup2(null, 2);
  std::string p = std::to_string(Percent), t = std::to_string(Seconds) + "s";
  execlp("stress-ng", "stress-ng", "--cpu", "1", "--cpu-load", p.c_str(), "--timeout", t.c_str(),
         static_cast<char*>(nullptr));
  _exit(127);
}

// The probe on the first processor against the loop on the second, each
// processor loaded alike: by a burn thread at Share per mille under Class,
// or by a stress-ng worker at that share (Stress).
void ProbeAgainstLoop(int Seconds, TPriorityClass Class, int32_t Share, bool Stress) {
  const std::vector<int32_t> cpus = AvailableProcessors();
  if (cpus.size() < 2) {
    std::printf("probe against a program: needs two processors\n");
    return;
  }
  const double quiet = LoopRate(cpus[1], 2);
  std::u16string error;
  SetProcessPriorityClass(Stress ? pcNormal : Class, error);
  TSpeedProbe probe;
  probe.SetProcessors({cpus[0]});
  // Samples as usual, twelve times as often, so that their mean settles
  // within the run.
  probe.SetInterval(50);
  probe.Calibrate();
  TThreadPool first, second;
  pid_t loads[2] = {-1, -1};
  if (Stress) {
    for (int i = 0; i < 2; ++i) loads[i] = StartPinnedStressNg(cpus[i], Share / 10, Seconds + 10);
    Wait(1000);
  } else {
    BurnState.BurnShare = Share;
    BurnState.IdleTime = IdleTimeFromShare(Share);
    BurnState.FreezeLimit = 600000;
    StampMessageTime();
    BurnState.Running = true;
    first.SetMaxThreads(1);
    second.SetMaxThreads(1);
    SetBurnProcessors({cpus[0]});
    first.AddCommand(std::make_unique<TMyCommand>());
    PumpMessagesUntil([] { return BurnState.ActiveBurners.load() == 1; }, 10000);
    SetBurnProcessors({cpus[1]});
    second.AddCommand(std::make_unique<TMyCommand>());
    PumpMessagesUntil([] { return BurnState.ActiveBurners.load() == 2; }, 10000);
  }
  probe.Start();
  // The loop runs in a child; the figures are read here meanwhile.
  TSpeedStats sampled;
  double rate = -1;
  {
    int fds[2];
    [[maybe_unused]] int ok = pipe(fds);
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      const double r = LoopRate(cpus[1], Seconds);
      [[maybe_unused]] ssize_t n = write(fds[1], &r, sizeof r);
      _exit(0);
    }
    close(fds[1]);
    for (int s = 0; s < Seconds; ++s) {
      Wait(1000);
      StampMessageTime();
      if (s < 2) continue; // a full window first
      sampled.Add(probe.Speed());
    }
    if (read(fds[0], &rate, sizeof rate) != sizeof rate) rate = -1;
    close(fds[0]);
    waitpid(pid, nullptr, 0);
  }
  probe.Stop();
  if (Stress) {
    for (pid_t load : loads)
      if (load > 0) {
        kill(load, SIGINT);
        waitpid(load, nullptr, 0);
      }
  } else {
    BurnState.Running = false;
    PumpMessagesUntil([] { return BurnState.ActiveBurners.load() == 0; }, 10000);
    SetBurnProcessors({});
  }
  SetProcessPriorityClass(pcNormal, error);
  const double loop = rate > 0 && quiet > 0 ? 100.0 * rate / quiet : -1;
  const double probed = sampled.Average() / 100.0;
  std::string what = Stress ? "stress-ng" : ToUtf8(PriorityClassNames[Class]) + " class, burn";
  std::printf("  %s at %d %% on both processors: probe %.1f %%", what.c_str(), int(Share / 10),
              probed);
  std::printf(", loop %.1f %%, difference %+.1f points\n", loop, probed - loop);
}

} // namespace

int main(int argc, char** argv) {
  const int phase = argc > 1 ? std::max(2, std::atoi(argv[1])) : 6;
  InitUIPort();
  InitPerformanceCounter();
  InitSysInfo();
  MeasureCPUFrequency(SysInfo);
  std::printf("%d s per phase; %d processors; a thread spinning flat out gets %.0f%% now\n", phase,
              SysInfo.LogicalProcessorCount, bench::SpinCapacity(500000000));
  const bool stress = std::system("command -v stress-ng >/dev/null 2>&1") == 0;
  if (stress) {
    std::printf("total load in %% each second (target 50; stress-ng at 60 %% from second %d to "
                "%d):\n",
                phase + 1, 2 * phase);
    HoldTotalLoad(phase, true);
    HoldTotalLoad(phase, false);
  } else {
    std::printf("hold total load: stress-ng is not installed\n");
  }
  ProbeCost(5 * phase);
  std::printf("probe against a program (%d s each; target: within 3 points):\n", 5 * phase);
  ProbeAgainstLoop(5 * phase, pcHigh, 500, false);
  ProbeAgainstLoop(5 * phase, pcNormal, 300, false);
  ProbeAgainstLoop(5 * phase, pcNormal, 750, false);
  if (stress) ProbeAgainstLoop(5 * phase, pcNormal, 500, true);
  std::printf("a thread spinning flat out gets %.0f%% of a processor now\n",
              bench::SpinCapacity(500000000));
  return 0;
}
