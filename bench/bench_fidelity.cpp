// What the slowdown leaves another program, measured from that program's
// side: a separate CPU-bound program, pinned in turn to each processor, runs
// a fixed workload while the burn goes on. Its speed is the share of its
// processor it got, from the kernel's nanosecond counter of its thread over
// the window; beside it ("by rate") its work rate then divided by its rate
// on the idle machine (measured on the same processor just before and just
// after the case), which also moves with the processor's clock and the
// caches the burn shares. The ideal is 100 - share.
//
// Cases: burn shares 25, 50 and 75 % with as many burn threads as
// processors, in the Normal, High and (where permitted) Real Time classes,
// for `lentiva -run -Burn=P -Threads=N -Priority=C` without a display and
// for `stress-ng --cpu N --cpu-load P` started at the same class (through
// nice and chrt), one after the other in the same run.
//
// For lentiva the speed figure it shows (from its record, -Record) is
// compared with what the separate program got on each processor, over the
// same window less the figure's first FigureLag seconds: the figure looks two
// seconds back, so it follows the program's arrival that late. The worst
// difference over the processors is printed.
// At the Normal class the burn threads run one nice step below an ordinary
// program, which then gets more than the burn leaves: the table also shows
// what a program at the burn threads' own nice gets, and what the
// scheduler's weights predict.
//
// Usage: bench_fidelity [--short]
//   --short: shorter windows.
//   (internal) --spin CPU NICE SECONDS: the separate program; prints its
//   work rate and its processor share over the last SECONDS - 1 seconds.
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../tests/support/ProgramEnv.h"
#include "BenchMeasure.h"
#include "BenchProcess.h"
#include "platform/uAffinity.h"
#include "platform/uClock.h"
#include "sysinfo/uSpeedProbe.h"

namespace {

using namespace lentiva;
using namespace lentiva::bench;

// ---- The separate program ---------------------------------------------------------

// Pinned to Cpu at Nice, it computes for Seconds and prints the rounds of its
// workload per second and the per cent of the time it had the processor,
// after the first second (which the burn threads' making up for lost time
// needs to settle).
int Spin(int Cpu, int Nice, double Seconds) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(Cpu, &set);
  if (sched_setaffinity(0, sizeof set, &set) != 0) return 1;
  setpriority(PRIO_PROCESS, 0, Nice);
  const int64_t start = MonotonicNanoseconds();
  const int64_t from = start + 1000000000;
  const int64_t end = start + int64_t(Seconds * 1e9);
  static std::atomic<uint64_t> sink;
  int64_t rounds = 0, counting = -1, cpuFrom = 0;
  for (;;) {
    sink.store(ProbeWorkload(20000), std::memory_order_relaxed);
    const int64_t now = MonotonicNanoseconds();
    if (now >= from) {
      if (counting < 0) {
        counting = now;
        cpuFrom = ThreadProcessorNanoseconds();
      } else {
        rounds += 20000;
      }
    }
    if (now >= end) {
      const double wall = double(now - counting);
      std::printf("%.6f %.6f\n", double(rounds) / (wall / 1e9),
                  100.0 * double(ThreadProcessorNanoseconds() - cpuFrom) / wall);
      return 0;
    }
  }
}

struct TSpin {
  double Rate = 0;  // rounds per second
  double Share = 0; // per cent of the processor
};

// Starts the separate program and returns what it did.
TSpin SpinRate(int Cpu, int Nice, double Seconds) {
  TChild c = Spawn({BenchDir() + "/bench_fidelity", "--spin", std::to_string(Cpu),
                    std::to_string(Nice), std::to_string(Seconds)},
                   {}, true);
  if (c.Pid <= 0) return {};
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(c.Out, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  int status = 0;
  waitpid(c.Pid, &status, 0);
  close(c.Out);
  TSpin r;
  if (std::sscanf(out.c_str(), "%lf %lf", &r.Rate, &r.Share) != 2) return {};
  return r;
}

// ---- The burn -------------------------------------------------------------------

enum TClass { clNormal, clHigh, clRealTime };
const char* const ClassNames[] = {"Normal", "High", "Real Time"};
const char* const ClassParams[] = {"Normal", "High", "RealTime"};

struct TPeer {
  TChild Child;
  std::string Record; // lentiva's record file; empty for stress-ng
};

TPeer StartLentiva(TClass Class, int Share, int Threads, const std::string& Dir) {
  const std::string config = Dir + "config/", runtime = Dir + "run/";
  mkdir(runtime.c_str(), 0700);
  test::WriteQuietSettings(config);
  TPeer p;
  p.Record = Dir + "record.csv";
  std::remove(p.Record.c_str());
  p.Child = Spawn({BenchDir() + "/../lentiva", "-run", "-Burn=" + std::to_string(Share),
                   "-Threads=" + std::to_string(Threads),
                   "-Priority=" + std::string(ClassParams[Class]), "-Record=" + p.Record},
                  test::ProgramEnvironment(config, runtime));
  return p;
}

TPeer StartStressNg(TClass Class, int Share, int Threads) {
  std::vector<std::string> args;
  if (Class == clHigh) args = {"nice", "-n", "-10"};
  if (Class == clRealTime) args = {"chrt", "--rr", "1"};
  for (const std::string& a :
       {std::string("stress-ng"), std::string("--cpu"), std::to_string(Threads),
        std::string("--cpu-load"), std::to_string(Share), std::string("--quiet")})
    args.push_back(a);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  TPeer p;
  p.Child = Spawn(args, env);
  return p;
}

// How many of the record's lines (one a second) the figure needs to follow a
// program that starts.
constexpr size_t FigureLag = 2;

// The speed figures lentiva recorded after the first Skip lines, up to
// line Upto, in hundredths; their mean, or -1 without any. Lines: how many
// the record holds.
double RecordedSpeed(const std::string& File, size_t Skip, size_t& Lines, size_t Upto = SIZE_MAX) {
  std::ifstream f(File);
  std::string line;
  size_t n = 0;
  double sum = 0;
  int count = 0;
  while (std::getline(f, line)) {
    if (n++ <= Skip || n - 1 > Upto) continue; // the header, lines outside the window
    std::vector<std::string> fields;
    std::stringstream s(line);
    for (std::string x; std::getline(s, x, ',');) fields.push_back(x);
    if (fields.size() >= 5 && !fields[4].empty()) {
      sum += std::atof(fields[4].c_str()) * 100;
      ++count;
    }
  }
  Lines = n > 0 ? n - 1 : 0;
  return count > 0 ? sum / count : -1;
}

bool RealTimePermitted() {
  sched_param p{};
  p.sched_priority = 1;
  std::atomic<bool> ok{false};
  std::thread t([&] { ok = pthread_setschedparam(pthread_self(), SCHED_RR, &p) == 0; });
  t.join();
  return ok && Have("chrt");
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--spin") == 0)
    return Spin(std::atoi(argv[2]), std::atoi(argv[3]), std::atof(argv[4]));
  const bool quick = argc > 1 && std::strcmp(argv[1], "--short") == 0;
  const double window = quick ? 3.5 : 6, baseline = quick ? 2 : 2.5, settle = quick ? 2 : 3;
  const std::vector<int32_t> cpus = ProcessProcessorsNow();
  const int n = int(cpus.size());
  const bool stress = Have("stress-ng");
  std::vector<TClass> classes = {clNormal, clHigh};
  if (RealTimePermitted()) classes.push_back(clRealTime);
  char dirTemplate[] = "/tmp/lentiva-fidelity-XXXXXX";
  if (!mkdtemp(dirTemplate)) return 1;
  const std::string dir = std::string(dirTemplate) + "/";

  std::printf("Speed of a separate CPU-bound program pinned to each processor: the per cent of the "
              "processor it got (kernel counters); by rate: the worst of its work rate against "
              "the idle machine; %d burn threads on %d processors.\n",
              n, n);
  std::printf("Other work distorts the figures: the machine leaves a spinning thread %.1f %% of a "
              "processor now.\n\n",
              SpinCapacity(500000000));
  std::printf("%-9s %5s %-9s", "class", "share", "peer");
  for (int32_t c : cpus) std::printf("  cpu%-3d", c);
  std::printf(" %7s %7s %8s %8s %7s\n", "ideal", "worst", "by rate", "shown", "shown-");
  double worstLentiva[3] = {0, 0, 0}, worstStress[3] = {0, 0, 0};
  double worstShown = 0;
  for (TClass cls : classes) {
    for (int share : {25, 50, 75}) {
      for (int peer = 0; peer < (stress ? 2 : 1); ++peer) {
        std::vector<double> before(static_cast<size_t>(n)), speed(before), sameNice(before),
            rate(before);
        for (int i = 0; i < n; ++i) before[size_t(i)] = SpinRate(cpus[size_t(i)], 0, baseline).Rate;
        TPeer p = peer == 0 ? StartLentiva(cls, share, n, dir) : StartStressNg(cls, share, n);
        SleepSeconds(settle);
        std::vector<double> shown(static_cast<size_t>(n), -1);
        for (int i = 0; i < n; ++i) {
          size_t first = 0, last = 0;
          if (peer == 0) RecordedSpeed(p.Record, 0, first);
          const TSpin r = SpinRate(cpus[size_t(i)], 0, window);
          speed[size_t(i)] = r.Share;
          rate[size_t(i)] = r.Rate;
          if (peer == 0) {
            RecordedSpeed(p.Record, 0, last);
            const double figure = RecordedSpeed(p.Record, first + FigureLag, last, last);
            shown[size_t(i)] = figure >= 0 ? figure / 100 : -1;
          }
        }
        // A program at the burn threads' own nice (one step below normal).
        if (cls == clNormal && peer == 0)
          for (int i = 0; i < n; ++i)
            sameNice[size_t(i)] = SpinRate(cpus[size_t(i)], 1, window).Share;
        Stop(p.Child);
        std::printf("%-9s %4d%% %-9s", ClassNames[cls], share, peer == 0 ? "lentiva" : "stress-ng");
        double worst = 0, worstRate = 0, shownMean = 0, shownWorst = 0;
        bool shownAll = peer == 0;
        for (int i = 0; i < n; ++i) {
          const double after = SpinRate(cpus[size_t(i)], 0, baseline).Rate;
          const double idle = (before[size_t(i)] + after) / 2;
          const double s = speed[size_t(i)];
          if (shown[size_t(i)] < 0) shownAll = false;
          shownMean += shown[size_t(i)] / n;
          if (std::fabs(shown[size_t(i)] - s) > std::fabs(shownWorst))
            shownWorst = shown[size_t(i)] - s;
          const double error = s - (100 - share);
          if (std::fabs(error) > std::fabs(worst)) worst = error;
          const double byRate = (idle > 0 ? 100 * rate[size_t(i)] / idle : 0) - (100 - share);
          if (std::fabs(byRate) > std::fabs(worstRate)) worstRate = byRate;
          std::printf("  %6.1f", s);
        }
        std::printf(" %7d %+7.1f %+8.1f", 100 - share, worst, worstRate);
        if (shownAll) {
          std::printf(" %8.1f %+7.1f", shownMean, shownWorst);
          // The figure is compared where it is promised: a settled run.
          worstShown = std::max(worstShown, std::fabs(shownWorst));
        }
        std::printf("\n");
        if (cls == clNormal && peer == 0) {
          std::printf("%-9s %5s %-9s", "", "", " nice 1");
          for (int i = 0; i < n; ++i) std::printf("  %6.1f", sameNice[size_t(i)]);
          std::printf("   (a program at the burn threads' nice; the weights predict %.1f for nice "
                      "0)\n",
                      ShareBesideBurn(share * 10, 1, false) / 100.0);
        }
        double& w = (peer == 0 ? worstLentiva : worstStress)[cls];
        if (std::fabs(worst) > std::fabs(w)) w = worst;
      }
    }
  }
  std::printf("\nWorst error against the ideal:");
  for (TClass cls : classes) {
    std::printf(" %s: lentiva %+.1f", ClassNames[cls], worstLentiva[cls]);
    if (stress) std::printf(", stress-ng %+.1f", worstStress[cls]);
    std::printf(";");
  }
  std::printf("\nWorst difference between the speed shown and the speed measured: %.1f points\n",
              worstShown);
  std::printf("Targets: within 1 point of the ideal at High and Real Time on every processor; the "
              "speed shown within 2 points of the speed measured.\n");
  const std::string cleanup = "rm -rf '" + dir + "'";
  if (std::system(cleanup.c_str()) != 0) std::printf("could not remove %s\n", dir.c_str());
  return 0;
}
