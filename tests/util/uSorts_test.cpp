/*
 * Tests the sorts against the standard library. SortS4 and SortU4 sort signed and unsigned 32-bit
 * keys together with an index array, stable or not and optionally reversed. SortByCompare sorts an
 * index through a compare callback and keeps a merge buffer between calls. FindS4 searches a
 * sorted range, and SortStrings orders string indexes. Keys come from fixed seeds, so each failure
 * can be repeated.
 */
#include "util/uSorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

using namespace lentiva;

namespace {

// Index array 0, 1, ..., N-1, naming each item at its original place.
std::vector<TIndex> Identity(size_t N) {
  std::vector<TIndex> v(N);
  std::iota(v.begin(), v.end(), 0);
  return v;
}

// N keys from a seeded Mersenne Twister. Range 0 means the full 32-bit range, otherwise values run
// from 0 to Range-1, so small ranges force many equal keys.
template <class K> std::vector<K> RandomKeys(size_t N, uint32_t Range, uint32_t Seed) {
  std::mt19937 rng(Seed);
  std::vector<K> keys(N);
  for (K& k : keys) k = K(Range ? rng() % Range : rng());
  return keys;
}

// The stable result is unique: std::stable_sort on (key, index) pairs gives it.
template <class K>
void ExpectStable(const std::vector<K>& Original, const std::vector<TIndex>& Index,
                  const std::vector<K>& Keys, bool Reverse) {
  // Stable order by key, then reversed as a whole: that is what a reversed stable sort must give,
  // with equal keys in reverse original order.
  std::vector<TIndex> expected = Identity(Original.size());
  std::stable_sort(expected.begin(), expected.end(),
                   [&](TIndex a, TIndex b) { return Original[a] < Original[b]; });
  if (Reverse) std::reverse(expected.begin(), expected.end());
  ASSERT_EQ(Index, expected);
  // The keys are sorted in place alongside the index; an empty Keys vector skips this check for
  // SortByCompare.
  for (size_t k = 0; k < Keys.size(); ++k) ASSERT_EQ(Keys[k], Original[Index[k]]);
}

} // namespace

TEST(Sorts, StableSmallCases) {
  std::vector<int32_t> keys = {3, 1, 3, 2};
  std::vector<TIndex> index = Identity(4);
  // Stable ascending: the two 3s keep their order, index 0 before 2.
  SortS4(true, false, index.data(), 4, keys.data());
  EXPECT_EQ(keys, (std::vector<int32_t>{1, 2, 3, 3}));
  EXPECT_EQ(index, (std::vector<TIndex>{1, 3, 0, 2}));
  keys = {3, 1, 3, 2};
  index = Identity(4);
  // Stable reversed puts the later 3 (index 2) first, exactly the ascending result backwards.
  SortS4(true, true, index.data(), 4, keys.data());
  EXPECT_EQ(keys, (std::vector<int32_t>{3, 3, 2, 1}));
  EXPECT_EQ(index, (std::vector<TIndex>{2, 0, 3, 1}));

  std::vector<uint32_t> ukeys = {4294967295u, 1};
  index = Identity(2);
  // Unsigned compare: 4294967295 is the largest key, not -1.
  SortU4(false, false, index.data(), 2, ukeys.data());
  EXPECT_EQ(ukeys, (std::vector<uint32_t>{1, 4294967295u}));
  keys = {1, -1};
  index = Identity(2);
  SortS4(false, false, index.data(), 2, keys.data());
  EXPECT_EQ(keys, (std::vector<int32_t>{-1, 1}));

  // Empty input and a single item (reversed alone) are handled.
  SortS4(true, true, nullptr, 0, nullptr);
  keys = {5};
  index = {7};
  SortS4(false, true, index.data(), 1, keys.data());
  EXPECT_EQ(index, std::vector<TIndex>{7});
}

TEST(Sorts, StableAgainstStdStableSort) {
  // 71 and 72 straddle the insertion and merge paths; all-equal keys must keep order.
  for (size_t n : {2u, 3u, 70u, 71u, 72u, 73u, 1000u, 20000u})
    for (uint32_t range : {1u, 5u, 0u})
      for (bool reverse : {false, true}) {
        SCOPED_TRACE(testing::Message() << n << " " << range << " " << reverse);
        // Seeds are derived from n and range, so the signed and unsigned runs use different but
        // fixed keys.
        const auto s = RandomKeys<int32_t>(n, range, uint32_t(n + range));
        auto keys = s;
        auto index = Identity(n);
        SortS4(true, reverse, index.data(), int32_t(n), keys.data());
        ExpectStable(s, index, keys, reverse);
        const auto u = RandomKeys<uint32_t>(n, range, uint32_t(n * 3 + range));
        auto ukeys = u;
        index = Identity(n);
        SortU4(true, reverse, index.data(), int32_t(n), ukeys.data());
        ExpectStable(u, index, ukeys, reverse);
      }
}

TEST(Sorts, QuickSortAgainstStdSort) {
  for (size_t n : {2u, 3u, 4u, 5u, 17u, 1000u, 50000u})
    for (uint32_t range : {1u, 3u, 1000u, 0u}) {
      SCOPED_TRACE(testing::Message() << n << " " << range);
      const auto original = RandomKeys<int32_t>(n, range, uint32_t(n ^ range));
      auto keys = original;
      auto index = Identity(n);
      // Unstable path: only the key order is checked against std::sort, and the index must be a
      // permutation that still matches each key.
      SortS4(false, false, index.data(), int32_t(n), keys.data());
      auto expected = original;
      std::sort(expected.begin(), expected.end());
      ASSERT_EQ(keys, expected);
      // Every item once, each index still naming its own key.
      for (size_t k = 0; k < n; ++k) ASSERT_EQ(original[index[k]], keys[k]);
      auto seen = index;
      std::sort(seen.begin(), seen.end());
      ASSERT_EQ(seen, Identity(n));
    }
  // Presorted, reversed and organ-pipe keys do not degrade into deep recursion.
  const int32_t n = 100000;
  std::vector<int32_t> pipe(n);
  // Organ pipe: keys rise to n/2, then fall.
  for (int32_t i = 0; i < n; ++i) pipe[i] = i < n / 2 ? i : n - i;
  const std::vector<int32_t> up = Identity(n), down(up.rbegin(), up.rend());
  for (auto keys : {up, down, pipe}) {
    auto index = Identity(n);
    SortS4(false, false, index.data(), n, keys.data());
    ASSERT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  }
}

TEST(Sorts, SortByCompareIsStableAndKeepsItsBuffer) {
  for (size_t n : {0u, 1u, 2u, 50u, 5000u})
    for (bool reverse : {false, true}) {
      const auto keys = RandomKeys<int32_t>(n, 7, uint32_t(n));
      auto index = Identity(n);
      // Keys lie in 0 to 6, so their difference gives the sign of the comparison.
      SortByCompare(
          index.data(), int32_t(n), [&](TIndex a, TIndex b) { return keys[a] - keys[b]; }, reverse);
      ExpectStable(keys, index, std::vector<int32_t>(), reverse);
    }
  // The buffer used for the 5000-item sort stays allocated after the call.
  EXPECT_GE(MergeBufferCapacity(), 5001u);
  // A sort beyond 262,144 items releases the buffer afterwards.
  const size_t big = 0x40001;
  const auto keys = RandomKeys<int32_t>(big, 0, 9);
  auto index = Identity(big);
  SortByCompare(
      index.data(), int32_t(big),
      [&](TIndex a, TIndex b) { return keys[a] < keys[b] ? -1 : keys[a] > keys[b]; }, false);
  ExpectStable(keys, index, std::vector<int32_t>(), false);
  EXPECT_EQ(MergeBufferCapacity(), 0u);
}

TEST(Sorts, SortByCompareFromInsideACompare) {
  // A compare routine that sorts again must not disturb the outer merge.
  const auto keys = RandomKeys<int32_t>(300, 10, 4);
  auto index = Identity(300);
  SortByCompare(
      index.data(), 300,
      [&](TIndex a, TIndex b) {
        // This nested sort runs inside every compare call of the outer sort.
        std::vector<TIndex> inner = {2, 1, 0};
        SortByCompare(
            inner.data(), 3, [](TIndex x, TIndex y) { return x - y; }, false);
        return keys[a] - keys[b];
      },
      false);
  ExpectStable(keys, index, std::vector<int32_t>(), false);
}

TEST(Sorts, FindS4) {
  const std::vector<int32_t> v = {10, 20, 20, 20, 30};
  struct Case {
    int32_t Value;
    bool FindAll, Found;
    int32_t Lo, Hi;
  };
  // With FindAll, a hit widens Lo and Hi to the whole run of equal keys (20 at 1 to 3). A miss
  // leaves Lo at the insertion point and Hi one below it: 25 gives 4 and 3, 5 gives 0 and -1, 35
  // gives 5 and 4.
  const Case cases[] = {{20, true, true, 1, 3},   {25, true, false, 4, 3}, {5, false, false, 0, -1},
                        {35, false, false, 5, 4}, {10, true, true, 0, 0},  {30, false, true, 4, 4}};
  for (const Case& c : cases) {
    int32_t lo = 0, hi = 4;
    EXPECT_EQ(FindS4(v.data(), lo, hi, c.FindAll, c.Value), c.Found) << c.Value;
    EXPECT_EQ(lo, c.Lo) << c.Value;
    EXPECT_EQ(hi, c.Hi) << c.Value;
  }
  int32_t lo = 0, hi = 4;
  // Without FindAll a hit may stop on any of the equal keys, so only its value and Lo == Hi are
  // checked.
  ASSERT_TRUE(FindS4(v.data(), lo, hi, false, 20));
  EXPECT_EQ(v[lo], 20);
  EXPECT_EQ(lo, hi);
  // An empty range reports the insertion point with Hi one below.
  lo = 0, hi = -1;
  EXPECT_FALSE(FindS4(v.data(), lo, hi, true, 3));
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, -1);
  // Extreme keys do not overflow the interpolation.
  const std::vector<int32_t> wide = {INT32_MIN, -5, 0, 7, INT32_MAX};
  // Values at both ends and next to close neighbours; Lo must still match std::lower_bound.
  for (int32_t x : {INT32_MIN, INT32_MAX, 1, -6}) {
    lo = 0, hi = 4;
    const bool found = FindS4(wide.data(), lo, hi, true, x);
    const auto at = std::lower_bound(wide.begin(), wide.end(), x) - wide.begin();
    EXPECT_EQ(found, std::binary_search(wide.begin(), wide.end(), x)) << x;
    EXPECT_EQ(lo, at) << x;
  }
}

TEST(Sorts, FindS4AgainstEqualRange) {
  std::mt19937 rng(3);
  for (int round = 0; round < 200; ++round) {
    auto v = RandomKeys<int32_t>(1 + rng() % 60, 40, rng());
    std::sort(v.begin(), v.end());
    // Targets from -2 to 41 fall below, inside and above the keys 0 to 39.
    const int32_t x = int32_t(rng() % 44) - 2;
    int32_t lo = 0, hi = int32_t(v.size()) - 1;
    const bool found = FindS4(v.data(), lo, hi, true, x);
    const auto [first, last] = std::equal_range(v.begin(), v.end(), x);
    ASSERT_EQ(found, first != last);
    ASSERT_EQ(lo, first - v.begin());
    // Hi is the last equal key on a hit, or one below the insertion point on a miss.
    ASSERT_EQ(hi, (found ? last : first) - v.begin() - 1);
  }
}

TEST(Sorts, SortStrings) {
  const std::vector<std::u16string> s = {u"pear", u"apple", u"fig", u"apple", u"banana"};
  auto index = Identity(s.size());
  // Ascending: the two 'apple' entries keep their order, 1 before 3.
  SortStrings(index.data(), s.data(), int32_t(s.size()), false);
  EXPECT_EQ(index, (std::vector<TIndex>{1, 3, 4, 2, 0}));
  index = Identity(s.size());
  SortStrings(index.data(), s.data(), int32_t(s.size()), true);
  // Descending is the ascending order backwards, so the later 'apple' (3) comes before 1.
  EXPECT_EQ(index, (std::vector<TIndex>{0, 2, 4, 3, 1}));
  std::vector<TIndex> one = {0};
  SortStrings(one.data(), s.data(), 1, true);
  EXPECT_EQ(one, std::vector<TIndex>{0});
  // A subset of items, named out of order, with characters beyond the BMP.
  const std::vector<std::u16string> t = {u"zz", u"b\U0001F600", u"unused", u"a"};
  std::vector<TIndex> some = {1, 3, 0};
  // Only the three named indexes are sorted and 'unused' is never read; the string with a
  // character beyond the BMP still sorts between 'a' and 'zz'.
  SortStrings(some.data(), t.data(), 3, false);
  EXPECT_EQ(some, (std::vector<TIndex>{3, 1, 0}));
}
