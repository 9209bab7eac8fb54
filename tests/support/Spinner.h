#pragma once
// Programs that keep a processor busy, for the tests of limiting one program:
// a process forked from the test that spins, optionally with more spinning
// threads' worth of children forked after a delay. Each spinner leads a
// process group of its own; the object kills the group and collects the
// leader when it goes.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/uProcInfo.h"

namespace lentiva::test {

class TSpinner {
public:
  // Children: processes the spinner forks after Delay milliseconds, each
  // spinning too. AsUser: the spinner runs as that user (the test runs as
  // root), 0: as the test.
  explicit TSpinner(int Children = 0, int Delay = 0, uid_t AsUser = 0) {
    FPid = fork();
    if (FPid == 0) {
      setpgid(0, 0);
      if (AsUser != 0 &&
          (setresgid(AsUser, AsUser, AsUser) != 0 || setresuid(AsUser, AsUser, AsUser) != 0))
        _exit(3);
      if (Children > 0) {
        timespec t{Delay / 1000, long(Delay % 1000) * 1000000};
        nanosleep(&t, nullptr);
        for (int i = 0; i < Children; ++i)
          if (fork() == 0) SpinForever();
      }
      SpinForever();
    }
    if (FPid > 0) setpgid(FPid, FPid);
  }
  ~TSpinner() {
    if (FPid <= 0) return;
    kill(-FPid, SIGKILL);
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
  }
  TSpinner(const TSpinner&) = delete;
  TSpinner& operator=(const TSpinner&) = delete;

  pid_t Pid() const { return FPid; }

  // The process's state letter ('R', 'S', 'T' ...), '?' when gone.
  static char State(pid_t Pid) {
    TProcStat s;
    return ReadProcStat(Pid, s) ? s.State : '?';
  }
  // The process's processor time in nanoseconds, from its threads.
  static int64_t Used(pid_t Pid) {
    int64_t sum = 0;
    for (const auto& [tid, ns] : ThreadTimes(Pid)) sum += ns;
    return sum;
  }
  // Waits up to Ms milliseconds for Test to hold.
  template <class F> static bool WaitFor(F Test, int Ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    while (!Test()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // The process runs: not stopped, and its processor time grows.
  static bool Runs(pid_t Pid, int WithinMs = 1000) {
    const int64_t before = Used(Pid);
    return WaitFor([&] { return State(Pid) != 'T' && Used(Pid) > before + 2000000; }, WithinMs);
  }

private:
  // In the forked child nothing but spinning: the test process has threads.
  [[noreturn]] static void SpinForever() {
    static volatile uint64_t sink = 0;
    for (;;) sink = sink + 1;
  }

  pid_t FPid = -1;
};

} // namespace lentiva::test
