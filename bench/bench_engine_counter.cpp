// Cost of one PerformanceCounter reading against a bare clock_gettime call on
// the same clock. Target: a ratio of at most 1.2.
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "engine/uMath.h"

using namespace lentiva;

namespace {

constexpr int Calls = 2000000;
constexpr int Rounds = 15;

int64_t Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Nanoseconds per call of Read in one round.
template <typename F> double PerCall(F Read) {
  int64_t sink = 0;
  const int64_t start = Now();
  for (int i = 0; i < Calls; ++i) sink += Read();
  const double ns = double(Now() - start) / Calls;
  __asm__ volatile("" : : "r"(sink));
  return ns;
}

} // namespace

int main() {
  InitPerformanceCounter();
  // Rounds alternate between the two, so a change of machine load hits both;
  // the best round of each counts.
  double ours = 1e30, bare = 1e30;
  for (int r = 0; r < Rounds; ++r) {
    const double o = PerCall([] { return PerformanceCounter(); });
    const double b = PerCall(Now);
    if (o < ours) ours = o;
    if (b < bare) bare = b;
  }
  std::printf("%-32s %10s\n", "reading", "ns/call");
  std::printf("%-32s %10.2f\n", "PerformanceCounter", ours);
  std::printf("%-32s %10.2f\n", "clock_gettime(CLOCK_MONOTONIC)", bare);
  std::printf("ratio PerformanceCounter / clock_gettime: %.3f (target <= 1.2)\n", ours / bare);
  return 0;
}
