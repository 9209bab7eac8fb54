// How exactly one program is held at its share: a target that spins with one
// thread, with two threads, and one that forks two spinning children, each
// limited to 25, 50 and 75 % of one processor (and 150 % for the two
// threads), by every mechanism lentiva has on this machine (forced with
// LENTIVA_LIMIT_MECHANISM) and by the peer cpulimit (with -m, which follows
// the target's children), one after the other in the same run.
//
// The achieved share is read from the kernel's per-thread counters of every
// process of the target (schedstat), in steady state: after a few seconds to
// settle, over a window of 10 s. The error is the achieved share less the
// quota, in points of one processor; "free" is what the target gets
// unlimited on the machine as it is now, which no limit can exceed.
//
// Usage: bench_target [--short]
//   --short: shorter windows.
//   (internal) --spin-threads N, --spin-children N: the targets.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "../tests/support/ProgramEnv.h"
#include "BenchMeasure.h"
#include "BenchProcess.h"
#include "engine/uTargetLimit.h"
#include "platform/uProcInfo.h"
#include "platform/uUnicode.h"

namespace {

using namespace lentiva;
using namespace lentiva::bench;

[[noreturn]] void SpinForever() {
  static volatile uint64_t sink = 0;
  for (;;) sink = sink + 1;
}

int SpinThreads(int N) {
  for (int i = 1; i < N; ++i) std::thread(SpinForever).detach();
  SpinForever();
}

int SpinChildren(int N) {
  for (int i = 0; i < N; ++i)
    if (fork() == 0) SpinForever();
  for (;;) pause();
}

// Processor time of the target and every process below it, nanoseconds.
int64_t TreeTime(pid_t Pid) {
  int64_t sum = 0;
  for (pid_t p : ProcessTree(Pid))
    for (const auto& [tid, ns] : ThreadTimes(p)) sum += ns;
  return sum;
}

// The share of one processor (per cent) the target used over Seconds.
double ShareOver(pid_t Pid, double Seconds) {
  const int64_t t0 = NowNs(), c0 = TreeTime(Pid);
  SleepSeconds(Seconds);
  const int64_t t1 = NowNs(), c1 = TreeTime(Pid);
  return 100.0 * double(c1 - c0) / double(t1 - t0);
}

struct TTarget {
  const char* Name;
  const char* Mode;
  int Count;
  std::vector<int> Quotas;
};

TChild StartTarget(const TTarget& T) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  TChild c = Spawn({BenchDir() + "/bench_target", T.Mode, std::to_string(T.Count)}, env);
  SleepSeconds(0.2);
  return c;
}

// Ends the target, continuing it first in case a limiter left it stopped.
void StopTarget(TChild& C) {
  for (pid_t p : ProcessTree(C.Pid)) kill(p, SIGCONT);
  Stop(C);
}

TChild StartLimiter(const std::string& Mechanism, pid_t Pid, int Quota, const std::string& Dir) {
  if (Mechanism == "cpulimit") {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    return Spawn({"cpulimit", "-p", std::to_string(Pid), "-l", std::to_string(Quota), "-m", "-q"},
                 env);
  }
  const std::string config = Dir + "config/", runtime = Dir + "run/";
  mkdir(runtime.c_str(), 0700);
  test::WriteQuietSettings(config);
  std::vector<std::string> env = test::ProgramEnvironment(config, runtime);
  env.push_back("LENTIVA_LIMIT_MECHANISM=" + Mechanism);
  return Spawn(
      {BenchDir() + "/../lentiva", "-Pid=" + std::to_string(Pid), "-Burn=" + std::to_string(Quota)},
      env);
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--spin-threads") == 0)
    return SpinThreads(std::atoi(argv[2]));
  if (argc == 3 && std::strcmp(argv[1], "--spin-children") == 0)
    return SpinChildren(std::atoi(argv[2]));
  const bool quick = argc > 1 && std::strcmp(argv[1], "--short") == 0;
  const double settle = quick ? 2 : 3, window = quick ? 4 : 10;

  // The mechanisms this machine offers for a running process.
  const TLimitFacts facts = ProbeLimitFacts(getpid());
  struct TMechanism {
    std::string Param, Name;
    bool Cgroup;
  };
  std::vector<TMechanism> mechanisms;
  if (facts.V2)
    mechanisms.push_back({"cgroup2", "cgroup v2", true});
  else
    std::printf("cgroup v2: not available: %s\n", ToUtf8(facts.V2Reason).c_str());
  if (facts.V1)
    mechanisms.push_back({"cgroup1", "cgroup v1", true});
  else
    std::printf("cgroup v1: not available: %s\n", ToUtf8(facts.V1Reason).c_str());
  mechanisms.push_back({"signals", "signals", false});
  const bool peer = Have("cpulimit");
  if (!peer) std::printf("cpulimit is not installed: the peer is left out\n");

  char dirTemplate[] = "/tmp/lentiva-target-XXXXXX";
  if (!mkdtemp(dirTemplate)) return 1;
  const std::string dir = std::string(dirTemplate) + "/";

  std::printf("Share of one processor (%%) a target achieved, from the kernel's per-thread "
              "counters over %.0f s after %.0f s to settle.\n",
              window, settle);
  std::printf("Other work distorts the figures: the machine leaves a spinning thread %.1f %% of a "
              "processor now; \"free\" is what the target gets unlimited.\n\n",
              SpinCapacity(500000000));
  std::printf("%-18s %5s %6s", "target", "quota", "free");
  for (const TMechanism& m : mechanisms) std::printf(" %10s %6s", m.Name.c_str(), "error");
  if (peer) std::printf(" %10s %6s", "cpulimit", "error");
  std::printf("\n");

  const std::vector<TTarget> targets = {{"1 thread", "--spin-threads", 1, {25, 50, 75}},
                                        {"2 threads", "--spin-threads", 2, {25, 50, 75, 150}},
                                        {"forks 2 children", "--spin-children", 2, {25, 50, 75}}};
  std::map<std::string, double> errorSum;
  int cases = 0, beaten = 0, compared = 0;
  for (const TTarget& t : targets) {
    for (int quota : t.Quotas) {
      TChild free = StartTarget(t);
      SleepSeconds(0.5);
      const double freeShare = ShareOver(free.Pid, 2);
      StopTarget(free);
      std::printf("%-18s %4d%% %6.1f", t.Name, quota, freeShare);
      std::fflush(stdout);
      std::vector<std::pair<std::string, double>> results;
      std::vector<std::string> names;
      for (const TMechanism& m : mechanisms) names.push_back(m.Param);
      if (peer) names.push_back("cpulimit");
      for (const std::string& name : names) {
        TChild target = StartTarget(t);
        TChild limiter = StartLimiter(name, target.Pid, quota, dir);
        SleepSeconds(settle);
        const double share = ShareOver(target.Pid, window);
        Stop(limiter);
        StopTarget(target);
        const double error = share - quota;
        std::printf(" %10.2f %+6.2f", share, error);
        std::fflush(stdout);
        errorSum[name] += std::fabs(error);
        results.emplace_back(name, std::fabs(error));
      }
      if (peer) {
        const double peerError = results.back().second;
        for (size_t i = 0; i + 1 < results.size(); ++i) {
          ++compared;
          if (results[i].second < peerError) ++beaten;
        }
      }
      ++cases;
      std::printf("\n");
    }
  }
  std::printf("\nMean error (points of one processor):");
  for (const TMechanism& m : mechanisms)
    std::printf(" %s %.2f;", m.Name.c_str(), errorSum[m.Param] / cases);
  if (peer) std::printf(" cpulimit %.2f", errorSum["cpulimit"] / cases);
  std::printf("\n");
  if (peer) {
    for (const TMechanism& m : mechanisms)
      std::printf("%s against cpulimit: mean error ratio %.2f\n", m.Name.c_str(),
                  errorSum["cpulimit"] > 0 ? errorSum[m.Param] / errorSum["cpulimit"] : 0.0);
    std::printf("Cases where lentiva's error is below cpulimit's: %d of %d\n", beaten, compared);
  }
  std::printf("Targets: mean error at most 0.5 points with a cgroup, at most 2 with signals, and "
              "below cpulimit's in every case.\n");
  const std::string cleanup = "rm -rf '" + dir + "'";
  if (std::system(cleanup.c_str()) != 0) std::printf("could not remove %s\n", dir.c_str());
  return 0;
}
