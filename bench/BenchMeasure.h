#pragma once
// Timing shared by the table-printing benchmarks.
#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "platform/uClock.h"

namespace lentiva::bench {

// Seconds per call, over enough calls to last about half a second.
inline double Measure(const std::function<void()>& Op) {
  using Clock = std::chrono::steady_clock;
  Op();
  int calls = 1;
  for (;;) {
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) Op();
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    if (s > 0.5) return s / calls;
    calls *= 2;
  }
}

// The share of a processor (per cent) one thread gets while spinning flat out
// for Nanoseconds: 100 on an idle machine, less when other work competes.
inline double SpinCapacity(int64_t Nanoseconds = 1000000000) {
  timespec c0, c1;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
  const int64_t wall0 = MonotonicNanoseconds();
  while (MonotonicNanoseconds() - wall0 < Nanoseconds) {
  }
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
  const double cpu = double(c1.tv_sec - c0.tv_sec) + double(c1.tv_nsec - c0.tv_nsec) / 1e9;
  return 100.0 * cpu / (double(MonotonicNanoseconds() - wall0) / 1e9);
}

// Starts `stress-ng --cpu Workers --cpu-load Percent --timeout Seconds`
// with its output discarded; the child's process id, or -1.
inline pid_t SpawnStressNg(int Workers, int Percent, int Seconds) {
  std::string n = std::to_string(Workers), p = std::to_string(Percent),
              t = std::to_string(Seconds) + "s";
  std::string program = "stress-ng", cpu = "--cpu", load = "--cpu-load", timeout = "--timeout";
  char* argv[] = {program.data(), cpu.data(),     n.data(), load.data(),
                  p.data(),       timeout.data(), t.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "stress-ng", &actions, nullptr, argv, environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

} // namespace lentiva::bench
