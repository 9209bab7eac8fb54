// The whole program as a user runs it, without a display.
//
// Duty cycle: `lentiva -run -Burn=P -Threads=N -Duration=5` runs to its end;
// its processor time (from the reaped child's usage) over N times the run's
// length is the achieved share, beside `stress-ng --cpu N --cpu-load P` for
// the same case when stress-ng is installed. Idle: the program without a run
// for 10 seconds, ended with SIGTERM; its processor use in per cent of one
// processor (target below 0.2) and its peak memory, beside the peak memory of
// a minimal Qt Widgets program (peers/qt_minimal_window) started and ended the
// same way. Other load on the machine raises the measured shares.
//
// The program is looked up beside the bench folder (the build's lentiva).
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "../tests/support/ProgramEnv.h"

namespace {

struct TResult {
  bool Ok = false;
  double CpuSeconds = 0;
  double WallSeconds = 0;
  long MaxRssKb = 0;
};

std::string BenchDir() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  const std::string self(buf, size_t(n));
  return self.substr(0, self.rfind('/')); // .../bench
}

std::string ProgramPath() {
  const std::string bench = BenchDir();
  return bench.substr(0, bench.rfind('/')) + "/lentiva";
}

// A private settings folder, so that no update check runs and nothing of the
// user's is touched.
std::string PrepareRoot() {
  char tmpl[] = "/tmp/lentiva_bench_XXXXXX";
  const std::string root = std::string(mkdtemp(tmpl)) + "/";
  mkdir((root + "run").c_str(), 0700);
  lentiva::test::WriteQuietSettings(root + "cfg/");
  return root;
}

std::vector<std::string> Environment(const std::string& Root) {
  auto env = lentiva::test::ProgramEnvironment(Root + "cfg", Root + "run");
  env.push_back("QT_QPA_PLATFORM=offscreen");
  return env;
}

// User plus system processor seconds of a running process.
double ProcessCpuSeconds(pid_t Pid) {
  FILE* f = std::fopen(("/proc/" + std::to_string(Pid) + "/stat").c_str(), "r");
  if (!f) return -1;
  char buf[1024];
  const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = 0;
  // Fields after the command's closing parenthesis: state is field 3,
  // utime 14 and stime 15.
  const char* p = std::strrchr(buf, ')');
  if (!p) return -1;
  unsigned long long utime = 0, stime = 0;
  if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) !=
      2)
    return -1;
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Runs Args to its end; with StopAfter, measures the processor time used
// between Settle seconds after the start and Settle + StopAfter, then ends
// it with SIGTERM.
TResult Run(std::vector<std::string> Args, const std::vector<std::string>& Env,
            double StopAfter = 0, double Settle = 2) {
  TResult r;
  std::vector<char*> argv, envp;
  for (auto& a : Args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = Env;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const auto t0 = std::chrono::steady_clock::now();
  const int err = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  if (err != 0) return r;
  double idleCpu = -1;
  if (StopAfter > 0) {
    std::this_thread::sleep_for(std::chrono::duration<double>(Settle));
    const double c0 = ProcessCpuSeconds(pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(StopAfter));
    const double c1 = ProcessCpuSeconds(pid);
    if (c0 >= 0 && c1 >= 0) idleCpu = c1 - c0;
    kill(pid, SIGTERM);
  }
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid) return r;
  r.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.CpuSeconds = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                 double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  r.MaxRssKb = ru.ru_maxrss;
  r.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (StopAfter > 0) {
    r.CpuSeconds = idleCpu;
    r.WallSeconds = StopAfter;
  }
  return r;
}

bool HaveStressNg() {
  return std::system("command -v stress-ng >/dev/null 2>&1") == 0;
}

} // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
  const std::string program = ProgramPath();
  if (access(program.c_str(), X_OK) != 0) {
    std::printf("lentiva not found at %s; build the program first\n", program.c_str());
    return 0;
  }
  const std::string root = PrepareRoot();
  const auto env = Environment(root);
  const bool stress = HaveStressNg();
  const std::string dur = std::to_string(seconds);

  std::printf("Duty cycle through the program, %d s per case (share of N processors, %%)\n",
              seconds);
  std::printf("%8s %8s %10s %10s %10s\n", "burn %", "threads", "lentiva", "stress-ng", "ratio");
  double lError = 0, sError = 0;
  int lCases = 0, sCases = 0;
  for (const int threads : {1, 2})
    for (const int share : {25, 50, 75}) {
      const TResult l = Run({program, "-run", "-Burn=" + std::to_string(share),
                             "-Threads=" + std::to_string(threads), "-Duration=" + dur},
                            env);
      // The run covers the given duration; start-up and shutdown are not burned.
      const double lShare = l.Ok ? 100.0 * l.CpuSeconds / (seconds * threads) : -1;
      if (lShare >= 0) {
        lError += std::fabs(lShare - share);
        ++lCases;
      }
      double sShare = -1;
      if (stress) {
        const TResult s = Run({"stress-ng", "--cpu", std::to_string(threads), "--cpu-load",
                               std::to_string(share), "--timeout", dur + "s", "--quiet"},
                              env);
        if (s.Ok) {
          sShare = 100.0 * s.CpuSeconds / (seconds * threads);
          sError += std::fabs(sShare - share);
          ++sCases;
        }
      }
      std::printf("%8d %8d %10.1f ", share, threads, lShare);
      if (sShare >= 0)
        std::printf("%10.1f %10.2f\n", sShare, sShare > 0 ? lShare / sShare : 0.0);
      else
        std::printf("%10s %10s\n", "n/a", "n/a");
    }
  std::printf("Mean absolute error in points: lentiva %.2f (target at most 0.5), stress-ng ",
              lCases ? lError / lCases : -1.0);
  if (sCases)
    std::printf("%.2f\n", sError / sCases);
  else
    std::printf("n/a\n");

  const TResult idle = Run({program}, env, 10);
  std::printf(
      "\nIdle program over %.0f s after start-up: %.3f %% of one processor (target below 0.2), "
      "peak memory %ld KiB\n",
      idle.WallSeconds, idle.WallSeconds > 0 ? 100.0 * idle.CpuSeconds / idle.WallSeconds : -1,
      idle.MaxRssKb);
  const std::string peer = BenchDir() + "/peers/qt_minimal_window";
  if (access(peer.c_str(), X_OK) == 0) {
    const TResult minimal = Run({peer}, env, 10);
    std::printf("Minimal Qt Widgets program, same start: peak memory %ld KiB; ratio %.2f\n",
                minimal.MaxRssKb,
                minimal.MaxRssKb > 0 ? double(idle.MaxRssKb) / double(minimal.MaxRssKb) : 0.0);
  } else {
    std::printf("Minimal Qt Widgets program not built (%s); no memory ratio\n", peer.c_str());
  }
  const std::string cleanup = "rm -rf '" + root + "'";
  [[maybe_unused]] const int rc = std::system(cleanup.c_str());
  return 0;
}
