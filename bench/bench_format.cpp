// Formatting and sorting speed against the standard library, measured in the
// same run: NumToText and RealToText against std::to_chars, and the index sort
// SortS4 against std::sort on one million random 32-bit keys.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

#include "expr/uOutputFormat.h"
#include "util/uSorts.h"

using namespace lentiva;

namespace {

// Each measured loop adds its total here, so the formatting and sorting work is not optimised
// away.
volatile size_t Sink = 0;

// The best of several runs, in nanoseconds per item.
template <class F> double BestNs(size_t Items, int Runs, F&& Run) {
  // The timing of the fastest run is divided by Items, giving nanoseconds per item.
  double best = 1e300;
  for (int r = 0; r < Runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    Run();
    const auto stop = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::nano>(stop - start).count() / Items);
  }
  return best;
}

// The ratio is ours over the peer's, so a value above 1 means ours was slower.
void Row(const char* What, double Ours, const char* Peer, double Theirs) {
  std::printf("%-34s %8.1f ns   %-34s %8.1f ns   ratio %5.2f\n", What, Ours, Peer, Theirs,
              Ours / Theirs);
}

} // namespace

int main() {
  // A fixed seed makes every run format and sort the same values.
  std::mt19937_64 rng(42);
  const size_t n = 1000000;

  // Integers of every length, both signs.
  std::vector<int64_t> ints(n);
  for (auto& v : ints) {
    // The digit count is 1 to 18, and x is below 10^18. Dividing by 10 once for each digit short
    // of 18 leaves at most that many digits. For example, digits = 5 divides 13 times.
    const int digits = int(rng() % 18) + 1;
    int64_t x = int64_t(rng() % 1000000000000000000ull);
    for (int d = digits; d < 18; ++d) x /= 10;
    // A separate random bit picks the sign, so both signs occur at every length.
    v = rng() & 1 ? -x : x;
  }
  const double numOurs = BestNs(n, 5, [&] {
    size_t total = 0;
    for (int64_t v : ints) total += NumToText(v, 0, ofIO).size();
    Sink = Sink + total;
  });
  const double numPeer = BestNs(n, 5, [&] {
    size_t total = 0;
    char buf[32];
    for (int64_t v : ints) total += size_t(std::to_chars(buf, buf + 32, v).ptr - buf);
    Sink = Sink + total;
  });
  // Adds building a u16string from the digits, a peer that also ends in a string.
  const double numPeerString = BestNs(n, 5, [&] {
    size_t total = 0;
    char buf[32];
    for (int64_t v : ints) {
      const char* end = std::to_chars(buf, buf + 32, v).ptr;
      total += std::u16string(static_cast<const char*>(buf), end).size();
    }
    Sink = Sink + total;
  });
  const double groupedOurs = BestNs(n, 5, [&] {
    size_t total = 0;
    for (int64_t v : ints) total += NumToText(v, 0, ofGrouped).size();
    Sink = Sink + total;
  });

  // Reals with a few decimals, as settings and messages hold them.
  std::vector<long double> reals(n);
  // rng() % 20000000 minus 10^7 spans -10^7 to 9999999. Divided by 1000, that gives -10000 to
  // 9999.999 with three decimals.
  for (auto& v : reals) v = (long double)(int64_t(rng() % 20000000) - 10000000) / 1000.0L;
  const double realOurs = BestNs(n, 3, [&] {
    size_t total = 0;
    for (long double v : reals) total += RealToText(v, ofIO).size();
    Sink = Sink + total;
  });
  const double realPeer = BestNs(n, 3, [&] {
    size_t total = 0;
    char buf[64];
    for (long double v : reals) total += size_t(std::to_chars(buf, buf + 64, v).ptr - buf);
    Sink = Sink + total;
  });

  std::printf("Formatting (%zu values, per value)\n", n);
  Row("NumToText(v, 0, ofIO)", numOurs, "std::to_chars(int64)", numPeer);
  Row("NumToText(v, 0, ofIO)", numOurs, "to_chars + u16string", numPeerString);
  Row("NumToText(v, 0, ofGrouped)", groupedOurs, "std::to_chars(int64)", numPeer);
  Row("RealToText(v, ofIO)", realOurs, "std::to_chars(long double)", realPeer);

  // One million random 32-bit keys.
  std::vector<int32_t> keys(n);
  // Casting from uint32_t makes about half of the keys negative.
  for (auto& k : keys) k = int32_t(uint32_t(rng()));
  const int runs = 5;
  double sortOurs = 1e300, sortPairs = 1e300, sortKeys = 1e300, stableOurs = 1e300,
         stablePeer = 1e300;
  // Each round sorts in place, so keys and index are restored before every call. BestNs therefore
  // runs once, and this loop supplies the best of 5.
  for (int r = 0; r < runs; ++r) {
    std::vector<int32_t> k = keys;
    std::vector<TIndex> index(n);
    std::iota(index.begin(), index.end(), 0);
    // The first argument to SortS4 is false here and true in the run labelled stable.
    sortOurs = std::min(
        sortOurs, BestNs(n, 1, [&] { SortS4(false, false, index.data(), int32_t(n), k.data()); }));
    k = keys;
    std::iota(index.begin(), index.end(), 0);
    stableOurs = std::min(
        stableOurs, BestNs(n, 1, [&] { SortS4(true, false, index.data(), int32_t(n), k.data()); }));
    // Pairs carry each key's position, matching SortS4's keys plus index. The comparators look at
    // the key only, so stable_sort keeps index order among equal keys.
    std::vector<std::pair<int32_t, TIndex>> pairs(n);
    for (size_t i = 0; i < n; ++i) pairs[i] = {keys[i], TIndex(i)};
    // A separate copy is needed, because the unstable sort below leaves pairs already sorted.
    auto pairs2 = pairs;
    sortPairs = std::min(sortPairs, BestNs(n, 1, [&] {
                           std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
                             return a.first < b.first;
                           });
                         }));
    stablePeer =
        std::min(stablePeer, BestNs(n, 1, [&] {
                   std::stable_sort(pairs2.begin(), pairs2.end(),
                                    [](const auto& a, const auto& b) { return a.first < b.first; });
                 }));
    k = keys;
    // Sorting bare keys gives a lower bound without any index to carry.
    sortKeys = std::min(sortKeys, BestNs(n, 1, [&] { std::sort(k.begin(), k.end()); }));
  }
  std::printf("\nSorting %zu random 32-bit keys (per key)\n", n);
  Row("SortS4(unstable) keys + index", sortOurs, "std::sort (key, index) pairs", sortPairs);
  Row("SortS4(unstable) keys + index", sortOurs, "std::sort keys alone", sortKeys);
  Row("SortS4(stable) keys + index", stableOurs, "std::stable_sort pairs", stablePeer);
  return 0;
}
