#pragma once
// Starting and ending the programs a benchmark measures: each in a process
// group of its own, so that a peer's workers end with it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace lentiva::bench {

using Clock = std::chrono::steady_clock;

inline int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

inline void SleepSeconds(double S) {
  std::this_thread::sleep_for(std::chrono::duration<double>(S));
}

// The folder of the benchmark programs (the build's bench/).
inline std::string BenchDir() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  const std::string self(buf, size_t(n));
  return self.substr(0, self.rfind('/'));
}

inline bool Have(const char* Command) {
  return std::system((std::string("command -v ") + Command + " >/dev/null 2>&1").c_str()) == 0;
}

struct TChild {
  pid_t Pid = -1;
  int Out = -1; // read end of its standard output, when asked for
};

// Starts Args in a process group of its own; standard output goes to a pipe
// when Capture is set, otherwise with standard error to /dev/null.
inline TChild Spawn(std::vector<std::string> Args, const std::vector<std::string>& Env,
                    bool Capture = false) {
  TChild c;
  std::vector<char*> argv, envp;
  for (auto& a : Args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = Env;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  int pipeFds[2] = {-1, -1};
  if (Capture && pipe2(pipeFds, O_CLOEXEC) != 0) return c;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (Capture)
    posix_spawn_file_actions_adddup2(&fa, pipeFds[1], 1);
  else
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  const int err = posix_spawnp(&c.Pid, argv[0], &fa, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  if (Capture) {
    close(pipeFds[1]);
    c.Out = pipeFds[0];
  }
  if (err != 0) {
    c.Pid = -1;
    if (c.Out >= 0) close(c.Out);
    c.Out = -1;
  }
  return c;
}

// Ends the group with SIGTERM (SIGKILL after 10 s) and reaps the leader;
// the leader's largest resident size in KiB, -1 when it did not end well.
inline long Stop(TChild& C) {
  if (C.Pid <= 0) return -1;
  killpg(C.Pid, SIGTERM);
  int status = 0;
  rusage ru{};
  const int64_t until = NowNs() + 10'000'000'000;
  pid_t got = 0;
  while ((got = wait4(C.Pid, &status, WNOHANG, &ru)) == 0 && NowNs() < until) SleepSeconds(0.01);
  if (got == 0) {
    killpg(C.Pid, SIGKILL);
    wait4(C.Pid, &status, 0, &ru);
  }
  // stress-ng's workers end with their leader; reap nothing else.
  if (C.Out >= 0) close(C.Out);
  C = TChild();
  return got == 0 ? -1 : ru.ru_maxrss;
}

} // namespace lentiva::bench
