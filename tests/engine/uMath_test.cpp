/*
 * Checks the numeric helpers of uMath against tables of inputs and expected results, along with
 * the timing helpers of uClock. Table-driven tests loop over their cases and stream the inputs
 * into each failure message so that the failing row can be named. The TimeSource test calls
 * InitPerformanceCounter, which sets the shared Timing atomics. The BusyWait test measures its
 * waits in units of Timing.PerformanceFrequency.
 */
#include "engine/uMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/uClock.h"

using namespace lentiva;

TEST(RoundDiv, HalvesAwayFromZeroInBothWidths) {
  struct Case {
    int64_t A, B, Expected;
  };
  const Case cases[] = {
      {15, 10, 2}, {-15, 10, -2}, {14, 10, 1}, {-14, 10, -1}, {0, 7, 0},     {5, 3, 2},
      {-5, 3, -2}, {4, 3, 1},     {1, 2, 1},   {-1, 2, -1},   {15, -10, -1}, // B div 2 keeps the
                                                                             // divisor's sign: the
                                                                             // rule as written
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundDiv(c.A, c.B), c.Expected) << c.A << "/" << c.B;
    // All rows fit in 32 bits, so each case is checked through both the int64_t and the int32_t
    // overloads.
    EXPECT_EQ(RoundDiv(int32_t(c.A), int32_t(c.B)), int32_t(c.Expected)) << c.A << "/" << c.B;
  }
  // Near the ends of the range the sum must not overflow.
  EXPECT_EQ(RoundDiv(INT64_MAX, int64_t(2)), INT64_MAX / 2 + 1);
  // INT32_MIN / 3 is about -715827882.67, so the nearest integer is -715827883.
  EXPECT_EQ(RoundDiv(INT32_MIN, int32_t(3)), -715827883);
  EXPECT_THROW(RoundDiv(int64_t(1), int64_t(0)), std::domain_error);
  // Plain int literals pick the 32-bit overload, so a zero divisor throws in both widths.
  EXPECT_THROW(RoundDiv(1, 0), std::domain_error);
}

TEST(TimeSource, FallsBackToTheTickCountWithoutAUsableCounter) {
  struct Case {
    bool Ok;
    int64_t Queried;
    TTimeSource Source;
    int64_t Frequency;
  };
  // A failed query, or a frequency below 1000 (999 or -5), falls back to the tick count at 1000
  // per second; exactly 1000 keeps the counter.
  const Case cases[] = {
      {true, 1000000000, tsPerformanceCounter, 1000000000},
      {true, 1000, tsPerformanceCounter, 1000},
      {true, 999, tsTickCount, 1000},
      {true, -5, tsTickCount, 1000},
      {false, 1000000000, tsTickCount, 1000},
  };
  for (const Case& c : cases) {
    TTimeSource source;
    int64_t frequency;
    ChooseTimeSource(c.Ok, c.Queried, source, frequency);
    EXPECT_EQ(source, c.Source) << c.Queried;
    EXPECT_EQ(frequency, c.Frequency) << c.Queried;
  }
  // On this machine the real counter is expected to run at one nanosecond per tick.
  InitPerformanceCounter();
  EXPECT_EQ(Timing.TimeSource.load(), tsPerformanceCounter);
  EXPECT_EQ(Timing.PerformanceFrequency.load(), 1000000000);
}

TEST(BusyWait, WaitsAtLeastTheTicksAndNotForNothing) {
  const int64_t f = Timing.PerformanceFrequency.load();
  const int64_t start = PerformanceCounter();
  // f / 50 ticks is 20 ms whatever the frequency.
  BusyWait(f / 50); // 20 ms
  EXPECT_GE(TimeSince(start), f / 50);
  const int64_t again = PerformanceCounter();
  BusyWait(0);
  BusyWait(-f);
  // A whole second is a loose bound: zero and negative tick counts must return at once.
  EXPECT_LT(TimeSince(again), f); // returned without spinning
}

TEST(NumericHelpers, SignsMagnitudesAndRounding) {
  EXPECT_EQ(SignOf(-3.5L), -1);
  EXPECT_EQ(SignOf(0.0L), 0);
  EXPECT_EQ(SignOf(1e-30L), 1);
  // NaN has no sign and gives 0.
  EXPECT_EQ(SignOf(std::numeric_limits<long double>::quiet_NaN()), 0);

  EXPECT_EQ(SmallerMagnitude(3, -2), -2);
  EXPECT_EQ(SmallerMagnitude(-2, 2), 2); // equal magnitudes give B
  // The magnitude of INT32_MIN has no int32_t value, yet the expected result is still B.
  EXPECT_EQ(SmallerMagnitude(INT32_MIN, 5), 5);

  EXPECT_EQ(FloorModulo(5, 3), 2);
  // The result takes the divisor's sign: -5 = -2 * 3 + 1.
  EXPECT_EQ(FloorModulo(-5, 3), 1);
  EXPECT_EQ(FloorModulo(5, -3), -1);
  EXPECT_NEAR(double(FloorModulo(7.5L, 2)), 1.5, 1e-12);

  struct Case {
    long double X;
    int64_t Expected;
  };
  // Ties round away from zero, and values beyond int64_t saturate at its ends.
  const Case rounding[] = {{2.5L, 3},  {-2.5L, -3},        {2.4999L, 2},       {-0.5L, -1},
                           {0.49L, 0}, {1e30L, INT64_MAX}, {-1e30L, INT64_MIN}};
  for (const Case& c : rounding) EXPECT_EQ(RoundHalfAway(c.X), c.Expected) << double(c.X);
  EXPECT_EQ(RoundHalfAway(std::numeric_limits<long double>::quiet_NaN()), 0);

  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  // Unlike RoundHalfAway, which maps NaN to 0, RoundToInt32 maps NaN to INT32_MAX.
  EXPECT_EQ(RoundToInt32(nan), INT32_MAX);
  EXPECT_EQ(RoundToInt32(2147483647.4L), INT32_MAX);
  EXPECT_EQ(RoundToInt32(2147483648.0L), INT32_MAX);
  EXPECT_EQ(RoundToInt32(-2147483649.0L), INT32_MIN);
  EXPECT_EQ(RoundToInt32(-1.5L), -2);
}

TEST(NumericHelpers, IntegerDivisions) {
  uint8_t r8;
  // 1000 = 142 * 7 + 6.
  EXPECT_EQ(DivideWithRemainder(uint16_t(1000), uint8_t(7), r8), 142);
  EXPECT_EQ(r8, 6);
  uint16_t r16;
  EXPECT_EQ(DivideWithRemainder(uint32_t(1000000), uint16_t(1000), r16), 1000);
  EXPECT_EQ(r16, 0);
  uint32_t r32;
  EXPECT_EQ(DivideWithRemainder(uint64_t(10000000000ULL), uint32_t(3), r32), 3333333333u);
  EXPECT_EQ(r32, 1u);
  // The quotient 500 does not fit in uint8_t, so this throws overflow_error, as a zero divisor
  // does.
  EXPECT_THROW(DivideWithRemainder(uint16_t(1000), uint8_t(2), r8), std::overflow_error);
  EXPECT_THROW(DivideWithRemainder(uint32_t(5), uint16_t(0), r16), std::overflow_error);

  EXPECT_EQ(DivRoundUp(7, 2), 4);
  EXPECT_EQ(DivRoundUp(8, 2), 4);
  // -3.5 becomes -4, so rounding up here means away from zero.
  EXPECT_EQ(DivRoundUp(-7, 2), -4);
  EXPECT_EQ(DivRoundUp(0, 5), 0);
  EXPECT_EQ(DivRoundUp(int64_t(10000000001), int64_t(10)), int64_t(1000000001));
  // INT32_MAX / 2 rounded up is 1073741824, reached without overflow.
  EXPECT_EQ(DivRoundUp(INT32_MAX, 2), 1073741824);

  EXPECT_EQ(BytesForBits(0), 0);
  EXPECT_EQ(BytesForBits(1), 1);
  EXPECT_EQ(BytesForBits(8), 1);
  EXPECT_EQ(BytesForBits(9), 2);
  // (2^63 - 1) / 8 rounded up is exactly 2^60.
  EXPECT_EQ(BytesForBits(INT64_MAX), int64_t(1) << 60);

  // Rounded up or down at random, and both happen.
  std::set<int32_t> seen, seenNegative;
  // With 400 draws it is vanishingly unlikely that one of the two roundings never shows.
  for (int i = 0; i < 400; ++i) {
    seen.insert(DivRoundRandom(7, 2));
    seenNegative.insert(DivRoundRandom(-7, 2));
  }
  EXPECT_EQ(seen, (std::set<int32_t>{3, 4}));
  EXPECT_EQ(seenNegative, (std::set<int32_t>{-3, -4}));
  // An exact quotient has nothing to round.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(DivRoundRandom(6, 3), 2); // 6..8 div 3
}

TEST(NumericHelpers, ClampingAndRandomRanges) {
  EXPECT_EQ(ClampValue(1, 0, 3), 1);
  EXPECT_EQ(ClampValue(1, 5, 3), 3);
  EXPECT_EQ(ClampValue(1, 2, 3), 2);
  EXPECT_EQ(ClampValue(5, 4, 1), 5); // the lower bound wins when Min > Max
  EXPECT_EQ(ClampValue(5u, 3u, 1u), 5u);
  EXPECT_EQ(ClampValue(5u, 9u, 1u), 1u);
  EXPECT_EQ(ClampValue(0u, 0xFFFFFFFFu, 7u), 7u);

  std::set<int32_t> seen;
  for (int i = 0; i < 500; ++i) {
    const int32_t v = RandomSymmetric(3);
    ASSERT_GE(v, -3);
    ASSERT_LE(v, 3);
    seen.insert(v);
  }
  // All seven values from -3 to 3 appear, so both ends of the range are inclusive.
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(RandomBelow(0), 0);
}

TEST(NumericHelpers, BlocksOfWordsAndBytes) {
  uint32_t words[5];
  FillWords(words, 5, 0xA5A5A5A5u);
  for (uint32_t w : words) EXPECT_EQ(w, 0xA5A5A5A5u);
  int32_t indexes[4] = {9, 9, 9, 9};
  FillIndexes(indexes, 4);
  EXPECT_EQ(indexes[3], 3);
  uint32_t odd[5] = {1, 2, 3, 4, 5};
  // With an odd count, the middle word stays in place.
  ReverseWords(odd, 5);
  EXPECT_EQ(std::vector<uint32_t>(odd, odd + 5), (std::vector<uint32_t>{5, 4, 3, 2, 1}));

  const char a[] = "abcdefgh", b[] = "abcdefgX";
  EXPECT_TRUE(SameBytes(a, b, 0));
  // Only the eighth byte differs, so a length of 7 compares equal.
  EXPECT_TRUE(SameBytes(a, b, 7));
  EXPECT_FALSE(SameBytes(a, b, 8));
  struct TRect {
    int32_t Left, Top, Right, Bottom;
  };
  EXPECT_TRUE(SameBytes(TRect{1, 2, 3, 4}, TRect{1, 2, 3, 4}));
  EXPECT_FALSE(SameBytes(TRect{1, 2, 3, 4}, TRect{1, 2, 3, 5}));

  std::string s1 = "one", s2 = "two";
  SwapValues(s1, s2);
  EXPECT_EQ(s1, "two");
  double d1 = 1.5, d2 = -2;
  SwapValues(d1, d2);
  EXPECT_EQ(d1, -2);
  char blockA[3] = {1, 2, 3}, blockB[3] = {7, 8, 9};
  SwapValues(blockA, blockB, 3);
  EXPECT_EQ(blockA[2], 9);
  EXPECT_EQ(blockB[0], 1);

  int16_t samples[4] = {7, 7, 7, 7};
  SineTable(samples, 0, 100); // nothing
  EXPECT_EQ(samples[0], 7);
  // A count of zero writes nothing; four samples give the expected values 0, 100, 0 and -100.
  SineTable(samples, 4, 101);
  EXPECT_EQ(std::vector<int16_t>(samples, samples + 4), (std::vector<int16_t>{0, 100, 0, -100}));
}

TEST(NumericHelpers, CapacityAndPictureSizes) {
  const std::pair<uint32_t, int> bits[] = {{0, -1},    {1, 0},     {2, 1},           {3, 2},
                                           {1024, 10}, {1025, 11}, {0x80000001u, 32}};
  // Results are the bit counts ceil(log2 n), so 1025 needs 11; 0 gives -1.
  for (auto [n, k] : bits) EXPECT_EQ(BitsNeeded(n), k) << n;

  struct Grow {
    int32_t Allocated, Wanted;
    bool Result;
    int32_t After;
  };
  // Capacity starts at 8 and doubles past the wanted size: 8 for 100 goes 16, 32, 64, 128. A
  // smaller nonzero want returns false and stays as given.
  const Grow grows[] = {{0, 1, true, 8},  {8, 9, true, 16}, {16, 3, false, 3},
                        {16, 0, true, 0}, {0, 0, false, 0}, {8, 100, true, 128}};
  for (const Grow& g : grows) {
    int32_t wanted = g.Wanted;
    EXPECT_EQ(GrowCapacity(g.Allocated, wanted), g.Result) << g.Allocated << " " << g.Wanted;
    EXPECT_EQ(wanted, g.After) << g.Allocated << " " << g.Wanted;
  }

  struct Size {
    int32_t W, H, MaxW, MaxH;
    bool Result;
    int32_t W2, H2;
  };
  // 1000x500 into 300x300 is halved twice, to 500x250 and then 250x125.
  const Size shrink[] = {{1000, 500, 300, 300, true, 250, 125},
                         {100, 100, 300, 300, false, 100, 100},
                         {0, 5, 1, 1, false, 0, 5},
                         {7, 3, -1, -1, true, 0, 0}}; // a negative bound still ends
  for (const Size& s : shrink) {
    int32_t w = s.W, h = s.H;
    EXPECT_EQ(ShrinkToFit(w, h, s.MaxW, s.MaxH), s.Result) << s.W << "x" << s.H;
    EXPECT_EQ(w, s.W2);
    EXPECT_EQ(h, s.H2);
  }
  const Size fit[] = {{50, 40, 1000, 1000, true, 400, 320},
                      {150, 150, 250, 250, true, 150, 150}, // doubled, then halved back
                      {300, 300, 1000, 1000, false, 300, 300},
                      {4000, 100, 1000, 1000, true, 1000, 25},
                      {-1, 10, 100, 100, false, -1, 10}};
  for (const Size& s : fit) {
    int32_t w = s.W, h = s.H;
    EXPECT_EQ(FitToSize(w, h, s.MaxW, s.MaxH), s.Result) << s.W << "x" << s.H;
    EXPECT_EQ(w, s.W2);
    EXPECT_EQ(h, s.H2);
  }
}
