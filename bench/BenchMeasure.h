#pragma once
// Timing shared by the table-printing benchmarks.
#include <chrono>
#include <functional>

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

} // namespace lentiva::bench
