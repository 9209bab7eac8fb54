// Parse-and-evaluate of typical entry-field texts, the way the main window
// reads them, against the C library reading the plain number "50" (strtold)
// as the peer. Target: below 2 microseconds per conversion.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "expr/uFunctionLibrary.h"
#include "expr/uInputFormat.h"
#include "expr/uParserMsg.h"

using namespace lentiva;

namespace {

// Every measured call stores its result here, so the compiler cannot drop the conversions as
// unused work.
volatile long double Sink;

// Best of several rounds, in nanoseconds per call.
double NsPerCall(const std::function<void()>& Call) {
  // Takes the fastest of 7 rounds of 100000 calls, which filters out rounds slowed by other work.
  // For example, a round taking 150 ms gives 1500 ns per call.
  constexpr int Rounds = 7, Calls = 100000;
  double best = 1e30;
  for (int r = 0; r < Rounds; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < Calls; ++i) Call();
    const auto t1 = std::chrono::steady_clock::now();
    const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / Calls;
    if (ns < best) best = ns;
  }
  return best;
}

} // namespace

int main() {
  RegisterAllFunctions();
  TParserMessages messages;
  // The peer is measured first, and every row's ratio is divided by it.
  const double peer = NsPerCall([] { Sink = std::strtold("50", nullptr); });

  struct Row {
    const char* Label;
    std::u16string Text;
    // Selects TextToMs for the row instead of TextToUInt.
    bool Duration;
  };
  const Row rows[] = {{"50", u"50", false},
                      {"2*20", u"2*20", false},
                      {"1.5*60", u"1.5*60", false},
                      {"Avg(10;20;60)", u"Avg(10;20;60)", false},
                      {"1:30 (duration)", u"1:30", true}};
  std::printf("%-18s %12s %14s %8s\n", "text", "ns/convert", "vs strtold(50)", "target");
  std::printf("%-18s %12.1f %14s %8s\n", "strtold peer", peer, "1.0", "");
  bool allMet = true;
  for (const Row& row : rows) {
    const double ns = NsPerCall([&] {
      // Clear runs inside the timed call, so its cost is part of each figure.
      messages.Clear();
      if (row.Duration)
        Sink = TextToMs(row.Text, 0, 0, 86400000, ifDisplay, &messages);
      else
        Sink = TextToUInt(row.Text, ifDisplay, 0, 500, 1000, 10, &messages);
    });
    // 2000 ns is the 2-microsecond target.
    const bool met = ns < 2000;
    allMet = allMet && met;
    // The ratio column is ns over the peer's ns. For example, 300 ns against a 30 ns peer prints
    // 10.0.
    std::printf("%-18s %12.1f %14.1f %8s\n", row.Label, ns, ns / peer, met ? "< 2 us" : "MISSED");
  }
  std::printf("%s\n", allMet ? "all conversions below 2 microseconds" : "target missed");
  // Returns 0 even when a target is missed; the outcome is only printed.
  return 0;
}
