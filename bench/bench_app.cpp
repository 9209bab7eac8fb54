// The whole program as a user runs it, measured in its steady state against
// named peers in the same run.
//
// Duty cycle: `lentiva -run -Burn=P -Threads=N` without a display and
// `stress-ng --cpu N --cpu-load P`, each in a process group of its own. Once
// N threads of the group burn, the processor time of every thread of the
// group (from the kernel's nanosecond counters in /proc/<pid>/task/*/schedstat)
// is taken over a window of wall time; start-up and shut-down stay outside.
// Shares 10, 30, 50, 70, 90 and 99 with one thread, 25, 50, 75 and 100 with
// as many threads as processors.
//
// Idle: the program without a run and peers/qt_minimal_window (with and
// without its once-a-second field), one after the other, each one's processor
// time over 30 s once its start-up (with the splash) is over; without a
// display and, when Xvfb is installed, with one. Peak memory: the largest
// resident size of each over its life.
//
// Start-up: from exec to the main window shown on an Xvfb display (the
// window's map, seen as an X client) and to the first status line without a
// display, beside the minimal window doing the same; the median of several.
//
// Other work on the machine distorts every figure: between the cases a
// spinning thread measures what share of a processor the machine leaves, and
// the processor time of every other process during each window is counted;
// both are printed, with a warning when the machine was busy.
//
// Usage: bench_app [--short] [duty|idle|startup]
//   --short: fewer cases and shorter windows; a part's name: that part only.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef LENTIVA_BENCH_XCB
#include <xcb/xcb.h>
#endif

#include "../tests/support/ProgramEnv.h"
#include "BenchMeasure.h"
#include "BenchProcess.h"

namespace {

using namespace lentiva::bench;

std::vector<pid_t> GroupMembers(pid_t Group) {
  std::vector<pid_t> pids;
  DIR* proc = opendir("/proc");
  if (!proc) return pids;
  while (dirent* e = readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    const pid_t pid = pid_t(std::atoi(e->d_name));
    if (getpgid(pid) == Group) pids.push_back(pid);
  }
  closedir(proc);
  return pids;
}

// Processor nanoseconds of every thread of every process in the group.
std::map<pid_t, int64_t> ThreadTimes(pid_t Group) {
  std::map<pid_t, int64_t> times;
  for (const pid_t pid : GroupMembers(Group)) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) continue;
    while (dirent* e = readdir(dir)) {
      if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
      std::ifstream f(tasks + "/" + e->d_name + "/schedstat");
      long long ns = 0;
      if (f >> ns) times[pid_t(std::atoi(e->d_name))] = ns;
    }
    closedir(dir);
  }
  return times;
}

int64_t Sum(const std::map<pid_t, int64_t>& Times) {
  int64_t s = 0;
  for (const auto& [tid, ns] : Times) s += ns;
  return s;
}

// Waits until at least N threads of the group use the processor; false after
// 15 s.
bool WaitForBurners(pid_t Group, int N) {
  const int64_t until = NowNs() + 15'000'000'000;
  while (NowNs() < until) {
    const auto t0 = ThreadTimes(Group);
    SleepSeconds(0.3);
    const auto t1 = ThreadTimes(Group);
    int burning = 0;
    for (const auto& [tid, ns] : t1) {
      const auto before = t0.find(tid);
      // A tenth of a share of 10 % over the probe is far above any idle thread.
      if (before != t0.end() && ns - before->second > 2'000'000) ++burning;
    }
    if (burning >= N) return true;
  }
  return false;
}

// ---- The machine ----------------------------------------------------------------

// Busy processor time of the whole machine in nanoseconds (from /proc/stat).
int64_t MachineBusyNs() {
  std::ifstream f("/proc/stat");
  std::string cpu;
  long long v[8] = {};
  f >> cpu;
  for (long long& x : v) f >> x;
  const long long busy = v[0] + v[1] + v[2] + v[5] + v[6] + v[7];
  return int64_t(busy) * (1'000'000'000 / sysconf(_SC_CLK_TCK));
}

std::string LoadAverage() {
  std::ifstream f("/proc/loadavg");
  std::string a, b, c;
  f >> a >> b >> c;
  return a + " " + b + " " + c;
}

struct TMachineWatch {
  double MinSpin = 100;
  double MaxOther = 0; // per cent of one processor, during a window
  void Probe() { MinSpin = std::min(MinSpin, lentiva::bench::SpinCapacity(500000000)); }
};
TMachineWatch Machine;

// ---- Steady-state duty ----------------------------------------------------------

struct TShare {
  double Achieved = -1; // per cent of N processors
  double Other = 0;     // what every other process used meanwhile, per cent of one processor
};

TShare MeasureShare(std::vector<std::string> Args, const std::vector<std::string>& Env, int Threads,
                    double Window) {
  TShare r;
  Machine.Probe();
  TChild c = Spawn(std::move(Args), Env);
  if (c.Pid <= 0) return r;
  if (WaitForBurners(c.Pid, Threads)) {
    SleepSeconds(1); // a few whole cycles past the first
    const int64_t g0 = Sum(ThreadTimes(c.Pid)), m0 = MachineBusyNs(), w0 = NowNs();
    SleepSeconds(Window);
    const int64_t g1 = Sum(ThreadTimes(c.Pid)), m1 = MachineBusyNs(), w1 = NowNs();
    const double wall = double(w1 - w0);
    r.Achieved = 100.0 * double(g1 - g0) / wall / Threads;
    r.Other = std::max(0.0, 100.0 * double((m1 - m0) - (g1 - g0)) / wall);
    Machine.MaxOther = std::max(Machine.MaxOther, r.Other);
  }
  Stop(c);
  return r;
}

struct TErrors {
  double Sum = 0, Worst = 0;
  int Count = 0;
  void Add(double E) {
    Sum += std::fabs(E);
    Worst = std::max(Worst, std::fabs(E));
    ++Count;
  }
  double Mean() const { return Count ? Sum / Count : NAN; }
};

// The share of N processors that N threads spinning flat out get over
// Seconds, per cent.
double SpinEveryProcessor(int N, double Seconds) {
  std::vector<double> shares(static_cast<size_t>(N), 0.0);
  std::vector<std::thread> spinners;
  for (int i = 0; i < N; ++i)
    spinners.emplace_back([&shares, i, Seconds] {
      shares[size_t(i)] = lentiva::bench::SpinCapacity(int64_t(Seconds * 1e9));
    });
  for (std::thread& t : spinners) t.join();
  double sum = 0;
  for (double s : shares) sum += s;
  return sum / N;
}

void DutyCycle(const std::string& Program, const std::vector<std::string>& Env, bool Short) {
  const int processors = int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
  const bool stress = Have("stress-ng");
  const double window = 10;
  struct TCase {
    int Threads, Share;
  };
  std::vector<TCase> cases;
  for (int s : Short ? std::vector<int>{10, 90} : std::vector<int>{10, 30, 50, 70, 90, 99})
    cases.push_back({1, s});
  for (int s : Short ? std::vector<int>{50, 100} : std::vector<int>{25, 50, 75, 100})
    cases.push_back({processors, s});
  std::printf("Duty cycle in steady state: processor time of every thread over %.0f s once "
              "the workers burn (per cent of N processors; error in points; other: what the "
              "rest of the machine used meanwhile, per cent of one processor)\n",
              window);
  std::printf("%7s %7s | %9s %7s %6s | %9s %7s %6s\n", "threads", "burn %", "lentiva", "error",
              "other", "stress-ng", "error", "other");
  TErrors ours[2], theirs[2];
  double fullOurs = NAN, fullTheirs = NAN; // the case of every processor at 100 %
  for (const TCase& c : cases) {
    const std::string n = std::to_string(c.Threads), p = std::to_string(c.Share);
    const TShare l =
        MeasureShare({Program, "-run", "-Burn=" + p, "-Threads=" + n}, Env, c.Threads, window);
    TShare s;
    if (stress)
      s = MeasureShare({"stress-ng", "--cpu", n, "--cpu-load", p, "--quiet"}, Env, c.Threads,
                       window);
    const int group = c.Threads == 1 ? 0 : 1;
    if (c.Threads == processors && c.Share == 100) fullOurs = l.Achieved, fullTheirs = s.Achieved;
    std::printf("%7d %7d | ", c.Threads, c.Share);
    if (l.Achieved >= 0) {
      ours[group].Add(l.Achieved - c.Share);
      std::printf("%9.2f %+7.2f %6.2f | ", l.Achieved, l.Achieved - c.Share, l.Other);
    } else {
      std::printf("%9s %7s %6s | ", "failed", "", "");
    }
    if (s.Achieved >= 0) {
      theirs[group].Add(s.Achieved - c.Share);
      std::printf("%9.2f %+7.2f %6.2f\n", s.Achieved, s.Achieved - c.Share, s.Other);
    } else {
      std::printf("%9s\n", stress ? "failed" : "n/a");
    }
    std::fflush(stdout);
  }
  for (int g = 0; g < 2; ++g) {
    std::printf("Mean absolute error, %s: lentiva %.3f (worst %.2f), stress-ng %.3f (worst "
                "%.2f)\n",
                g == 0 ? "1 thread" : (std::to_string(processors) + " threads").c_str(),
                ours[g].Mean(), ours[g].Worst, theirs[g].Mean(), theirs[g].Worst);
  }
  std::printf("Target: lentiva's mean at or below stress-ng's for both, no case worse than "
              "0.15 points.\n");
  if (!std::isnan(fullOurs)) {
    // No burner gets more than the kernel's own threads and the rest of the
    // machine leave when every processor is asked for all of its time.
    const double ceiling = SpinEveryProcessor(processors, window);
    std::printf("Every processor at 100 %%: %d threads spinning flat out in this benchmark got "
                "%.2f %% over the same window; against that ceiling lentiva %+.2f, stress-ng "
                "%+.2f points.\n",
                processors, ceiling, fullOurs - ceiling, fullTheirs - ceiling);
  }
}

// ---- Idle cost and memory -------------------------------------------------------

struct TIdle {
  std::string Name;
  std::vector<std::string> Args;
  double Share = -1; // per cent of one processor
  long PeakKb = -1;
};

// Starts every program together, lets them settle, and measures them side by
// side over the same Window.
void MeasureIdle(std::vector<TIdle>& Programs, const std::vector<std::string>& Env, double Window) {
  // One program at a time: side by side, each wake-up of one lands now and
  // then just after the other's and pays for it (the display server is
  // still busy with the other's picture, the caches hold the other's data),
  // which moved the ratio between 0.7 and 1.6 from run to run.
  for (TIdle& p : Programs) {
    TChild child = Spawn(p.Args, Env);
    if (child.Pid <= 0) continue;
    // Start-up is over when the splash has gone: shown for two seconds
    // after the window is ready, then faded out over one and a half.
    SleepSeconds(6);
    const int64_t c0 = Sum(ThreadTimes(child.Pid)), w0 = NowNs();
    SleepSeconds(Window);
    const int64_t c1 = Sum(ThreadTimes(child.Pid)), w1 = NowNs();
    p.Share = 100.0 * double(c1 - c0) / double(w1 - w0);
    p.PeakKb = Stop(child);
  }
}

void IdleAndMemory(const std::string& Program, const std::string& Peer,
                   const std::vector<std::string>& Env, const std::vector<std::string>& DisplayEnv,
                   bool Short) {
  const double window = Short ? 10 : 30;
  for (const bool display : {false, true}) {
    if (display && DisplayEnv.empty()) {
      std::printf("\nNo Xvfb: the idle cost with a display is not measured\n");
      continue;
    }
    std::vector<TIdle> programs = {
        {"lentiva, no run", {Program}},
        {"minimal window, field refreshed each second", {Peer, "--refresh"}},
        {"minimal window, nothing refreshed", {Peer}}};
    MeasureIdle(programs, display ? DisplayEnv : Env, window);
    std::printf("\nIdle %s, one after the other over %.0f s each after start-up (per cent "
                "of one processor; peak memory over the whole life)\n",
                display ? "on an Xvfb display" : "without a display", window);
    for (const TIdle& p : programs)
      std::printf("%-46s %8.4f %%  %8ld KiB\n", p.Name.c_str(), p.Share, p.PeakKb);
    const TIdle &l = programs[0], &refresh = programs[1], &minimal = programs[2];
    if (l.Share >= 0 && refresh.Share > 0)
      std::printf("Idle cost ratio to the refreshing window: %.2f (target at most 1)\n",
                  l.Share / refresh.Share);
    if (l.PeakKb > 0 && minimal.PeakKb > 0)
      std::printf("Peak memory ratio to the minimal window: %.2f (target at most 1.3)\n",
                  double(l.PeakKb) / double(minimal.PeakKb));
  }
}

// ---- Start-up -------------------------------------------------------------------

// Seconds from exec to the first line on standard output; negative on failure.
double TimeToFirstLine(const std::vector<std::string>& Args, const std::vector<std::string>& Env) {
  const int64_t t0 = NowNs();
  TChild c = Spawn(Args, Env, true);
  double seconds = -1;
  if (c.Pid > 0) {
    char ch;
    pollfd pfd{c.Out, POLLIN, 0};
    while (poll(&pfd, 1, 20000) == 1 && read(c.Out, &ch, 1) == 1)
      if (ch == '\n') {
        seconds = double(NowNs() - t0) / 1e9;
        break;
      }
  }
  Stop(c);
  return seconds;
}

#ifdef LENTIVA_BENCH_XCB
// Sees the top-level windows of an X display being mapped.
class TMapWatch {
public:
  explicit TMapWatch(const std::string& Display) {
    FConnection = xcb_connect(Display.c_str(), nullptr);
    if (xcb_connection_has_error(FConnection)) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(FConnection, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(FConnection);
    FOk = true;
  }
  ~TMapWatch() { xcb_disconnect(FConnection); }
  bool Ok() const { return FOk; }
  // Waits for a window that is not a pop-up to be mapped; its time, or -1.
  int64_t WaitForMap(double Timeout) {
    const int64_t until = NowNs() + int64_t(Timeout * 1e9);
    pollfd pfd{xcb_get_file_descriptor(FConnection), POLLIN, 0};
    while (NowNs() < until) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(FConnection)) {
        const bool map = (e->response_type & 0x7F) == XCB_MAP_NOTIFY &&
                         !reinterpret_cast<xcb_map_notify_event_t*>(e)->override_redirect;
        std::free(e);
        if (map) return NowNs();
      }
      if (xcb_connection_has_error(FConnection)) return -1;
      poll(&pfd, 1, 100);
    }
    return -1;
  }

private:
  xcb_connection_t* FConnection = nullptr;
  bool FOk = false;
};

double TimeToWindow(const std::vector<std::string>& Args, const std::vector<std::string>& Env,
                    const std::string& Display) {
  TMapWatch watch(Display);
  if (!watch.Ok()) return -1;
  const int64_t t0 = NowNs();
  TChild c = Spawn(Args, Env);
  const int64_t shown = c.Pid > 0 ? watch.WaitForMap(20) : -1;
  Stop(c);
  return shown < 0 ? -1 : double(shown - t0) / 1e9;
}
#endif

double Median(std::vector<double> V) {
  V.erase(std::remove_if(V.begin(), V.end(), [](double x) { return x < 0; }), V.end());
  if (V.empty()) return -1;
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

void StartUp(const std::string& Program, const std::string& Peer,
             const std::vector<std::string>& Env, const std::vector<std::string>& DisplayEnv,
             const std::string& Display, bool Short) {
  const int runs = Short ? 3 : 7;
  std::printf("\nStart-up, median of %d (seconds; target: lentiva at most 1.5 times the minimal "
              "window)\n",
              runs);
  struct TMode {
    const char* Name;
    std::function<double(const std::vector<std::string>&)> Time;
  };
  std::vector<TMode> modes = {
      {"exec to the first status line without a display",
       [&](const std::vector<std::string>& Args) { return TimeToFirstLine(Args, Env); }}};
#ifdef LENTIVA_BENCH_XCB
  if (!DisplayEnv.empty())
    modes.push_back(
        {"exec to the main window shown on Xvfb", [&](const std::vector<std::string>& Args) {
           return TimeToWindow(Args, DisplayEnv, Display);
         }});
#else
  (void)DisplayEnv;
  (void)Display;
  std::printf("(built without xcb: the time to the window shown is not measured)\n");
#endif
  for (const TMode& m : modes) {
    const std::vector<std::string> ours = {Program}, peer = {Peer, "--refresh"};
    // One untimed start each brings the files into the cache.
    m.Time(ours);
    m.Time(peer);
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
      a.push_back(m.Time(ours));
      b.push_back(m.Time(peer));
    }
    const double ma = Median(a), mb = Median(b);
    std::printf("%-50s lentiva %.3f  minimal window %.3f  ratio %.2f\n", m.Name, ma, mb,
                ma > 0 && mb > 0 ? ma / mb : NAN);
  }
}

// ---- Set-up ---------------------------------------------------------------------

// Starts Xvfb on a free display; its child and the display's name, or no child.
TChild StartXvfb(std::string& Display, const std::vector<std::string>& Env) {
  int fds[2];
  if (!Have("Xvfb") || pipe(fds) != 0) return {};
  // -noreset: otherwise the server resets whenever its last client leaves, and
  // a client connecting meanwhile (the next start-up's watcher) is refused.
  TChild x = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-noreset",
                    "-screen", "0", "1280x1024x24"},
                   Env);
  close(fds[1]);
  std::string number;
  char ch;
  pollfd pfd{fds[0], POLLIN, 0};
  while (poll(&pfd, 1, 10000) == 1 && read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
  close(fds[0]);
  if (number.empty()) {
    Stop(x);
    return {};
  }
  Display = ":" + number;
  return x;
}

} // namespace

int main(int argc, char** argv) {
  bool shortSet = false;
  std::string part;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--short") == 0)
      shortSet = true;
    else
      part = argv[i];
  }
  const auto runs = [&part](const char* Name) { return part.empty() || part == Name; };
  const std::string bench = BenchDir();
  const std::string program = bench.substr(0, bench.rfind('/')) + "/lentiva";
  const std::string peer = bench + "/peers/qt_minimal_window";
  if (access(program.c_str(), X_OK) != 0 || access(peer.c_str(), X_OK) != 0) {
    std::printf("lentiva or the minimal window not built (%s, %s)\n", program.c_str(),
                peer.c_str());
    return 0;
  }
  // Private folders: no update check runs and nothing of the user's is touched.
  char tmpl[] = "/tmp/lentiva_bench_XXXXXX";
  const std::string root = std::string(mkdtemp(tmpl)) + "/";
  mkdir((root + "run").c_str(), 0700);
  lentiva::test::WriteQuietSettings(root + "cfg/");
  const auto base = lentiva::test::ProgramEnvironment(root + "cfg", root + "run");
  auto env = base;
  env.push_back("QT_QPA_PLATFORM=offscreen");
  std::string display;
  TChild xvfb = StartXvfb(display, base);
  std::vector<std::string> displayEnv;
  if (xvfb.Pid > 0) {
    displayEnv = base;
    displayEnv.push_back("DISPLAY=" + display);
  }

  std::printf("%s set; load average at the start %s\n", shortSet ? "Short" : "Full",
              LoadAverage().c_str());
  std::fflush(stdout);
  if (runs("duty")) DutyCycle(program, env, shortSet);
  if (runs("idle")) IdleAndMemory(program, peer, env, displayEnv, shortSet);
  if (runs("startup")) StartUp(program, peer, env, displayEnv, display, shortSet);
  Machine.Probe();
  Stop(xvfb);

  std::printf("\nLoad average at the end %s; a spinning thread got at least %.1f %% of a "
              "processor between the cases; other processes used up to %.1f %% of one "
              "processor during a duty window\n",
              LoadAverage().c_str(), Machine.MinSpin, Machine.MaxOther);
  if (Machine.MinSpin < 98 || Machine.MaxOther > 5)
    std::printf("THE MACHINE WAS BUSY during the run: the figures above are distorted.\n");
  const std::string cleanup = "rm -rf '" + root + "'";
  [[maybe_unused]] const int rc = std::system(cleanup.c_str());
  return 0;
}
