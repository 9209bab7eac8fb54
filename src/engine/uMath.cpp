/*
 * Picks the program's clock once, while this file's statics are initialised, and builds the busy
 * wait on it. The wait reads the clock in a loop, spins a bounded number of empty iterations
 * between readings and passes the calling thread's pause gate each round. The rounding divisions
 * widen their operands to 64 or 128 bits, so adding half or all of the divisor before dividing
 * cannot overflow. Random helpers draw from a generator kept per thread, so threads share no
 * generator state. The rest are small fixed-rule helpers for numbers, memory blocks and picture
 * sizes.
 */
#include "engine/uMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <stdexcept>

#include "engine/uPauseGate.h"
#include "platform/uClock.h"
#include "platform/uProcessor.h"

namespace lentiva {

// ---- Timing ---------------------------------------------------------------

const char16_t* const TimeSourceNames[TimeSourceCount] = {u"TickCount", u"PerformanceCounter",
                                                          u"TimeStampCounter"};

TTiming Timing;

void ChooseTimeSource(bool QuerySucceeded, int64_t QueriedFrequency, TTimeSource& Source,
                      int64_t& Frequency) {
  // The 1000 floor keeps PerformanceFrequency at or above the tick count's rate. A reported 999
  // falls back to the tick count at 1000, and so does any failed query whatever it reported.
  if (QuerySucceeded && QueriedFrequency >= 1000) {
    Source = tsPerformanceCounter;
    Frequency = QueriedFrequency;
  } else {
    Source = tsTickCount;
    Frequency = 1000;
  }
}

void InitPerformanceCounter() {
  int64_t queried = 0;
  const bool ok = QueryMonotonicFrequency(queried);
  TTimeSource source;
  int64_t frequency;
  ChooseTimeSource(ok, queried, source, frequency);
  Timing.PerformanceFrequency.store(frequency);
  Timing.TimeSource.store(source);
}

namespace {
// The helpers' own start-up.
[[maybe_unused]] const bool CounterInitialised = (InitPerformanceCounter(), true);
} // namespace

int64_t SlowPerformanceCounter() {
  // The default case serves the time-stamp counter.
  switch (Timing.TimeSource.load(std::memory_order_relaxed)) {
  case tsPerformanceCounter:
    return MonotonicNanoseconds();
  case tsTickCount:
    return int64_t(GetTickCount());
  default:
    return int64_t(ReadTsc());
  }
}

int64_t TimeSince(int64_t Start) {
  return PerformanceCounter() - Start;
}

void BusyWait(int64_t Ticks) {
  // A zero or negative wait returns without reading the clock.
  if (Ticks <= 0) return;
  // The gate is fetched once. A pause blocks inside Pass while the clock keeps running, so paused
  // time counts toward Ticks and the wait ends soon after the pause lifts. A cancelled gate ends
  // the wait early.
  TPauseGate* gate = CurrentPauseGate;
  const int64_t end = PerformanceCounter() + Ticks;
  while (PerformanceCounter() < end) {
    if (gate && !gate->Pass()) return;
    BusyWaitRound();
  }
}

void BusyWaitRound() {
  int64_t spins = Timing.BusyWaitSpins.load(std::memory_order_relaxed);
  // With BusyWaitSpins at 0 nothing spins, and the caller reads the clock back to back.
  if (spins > 1000) spins = 1000;
  // The empty asm keeps the loop: the compiler cannot see through it.
  for (; spins > 0; --spins) __asm__ volatile("" : "+r"(spins));
}

uint64_t ReadTimeStampCounter(uint64_t& Value) {
  return Value = ReadTsc();
}
uint64_t ReadTimeStampCounter() {
  return ReadTsc();
}

int32_t RoundDiv(int32_t A, int32_t B) {
  return int32_t(RoundDiv(int64_t(A), int64_t(B)));
}

int64_t RoundDiv(int64_t A, int64_t B) {
  if (B == 0) throw std::domain_error("RoundDiv: division by zero");
  // 128 bits: A +- B div 2 never overflows, nor does INT64_MIN div -1.
  const __int128 a = A, half = B / 2;
  // Example: 7 and 2 give (7 + 1) / 2 = 4, and -7 and 2 give (-7 - 1) / 2 = -4.
  return int64_t((A >= 0 ? a + half : a - half) / B);
}

// ---- Numbers --------------------------------------------------------------

int SignOf(long double X) {
  return X > 0 ? 1 : X < 0 ? -1 : 0;
}

int32_t SmallerMagnitude(int32_t A, int32_t B) {
  // Widened to 64 bits so that the absolute value of INT32_MIN does not overflow.
  return std::llabs(int64_t(A)) < std::llabs(int64_t(B)) ? A : B;
}

namespace {

template <typename TWide, typename TNarrow>
TNarrow DivideNarrow(TWide Dividend, TNarrow Divisor, TNarrow& Remainder) {
  if (Divisor == 0) throw std::overflow_error("DivideWithRemainder: division by zero");
  const TWide q = Dividend / Divisor;
  // Example: 1000 by 2 into 8 bits gives 500, which is above 255, so it throws. The remainder is
  // written only after this check, so Remainder is untouched on failure. Being below Divisor, it
  // always fits.
  if (q > std::numeric_limits<TNarrow>::max())
    throw std::overflow_error("DivideWithRemainder: quotient out of range");
  Remainder = TNarrow(Dividend % Divisor);
  return TNarrow(q);
}

std::mt19937& Generator() {
  // Seeded once per thread from the system's random device. No lock is needed, because no thread
  // touches another's generator.
  thread_local std::mt19937 generator{std::random_device{}()};
  return generator;
}

} // namespace

uint8_t DivideWithRemainder(uint16_t Dividend, uint8_t Divisor, uint8_t& Remainder) {
  return DivideNarrow(Dividend, Divisor, Remainder);
}
uint16_t DivideWithRemainder(uint32_t Dividend, uint16_t Divisor, uint16_t& Remainder) {
  return DivideNarrow(Dividend, Divisor, Remainder);
}
uint32_t DivideWithRemainder(uint64_t Dividend, uint32_t Divisor, uint32_t& Remainder) {
  return DivideNarrow(Dividend, Divisor, Remainder);
}

long double FloorModulo(long double X, long double Y) {
  // Example: X = -1 and Y = 3 give -1 - 3 * floor(-0.33) = -1 + 3 = 2.
  return X - Y * std::floor(X / Y);
}

int64_t RoundHalfAway(long double X) {
  if (std::isnan(X)) return 0;
  // 2^63 is exact in long double; anything at or beyond it saturates.
  constexpr long double limit = 9223372036854775808.0L;
  if (X >= limit) return std::numeric_limits<int64_t>::max();
  if (X <= -limit) return std::numeric_limits<int64_t>::min();
  const long double whole = std::trunc(X);
  // Twice the fraction truncates to 1 only at a half or more: 2.5 gives 2 + 1 = 3, 2.4 gives 2 + 0
  // = 2, and -2.5 gives -2 - 1 = -3.
  const int64_t step = int64_t(std::trunc((X - whole) * 2));
  const int64_t base = int64_t(whole);
  // Only the last value below 2^63 can overflow when the half is added.
  if (step > 0 && base == std::numeric_limits<int64_t>::max()) return base;
  return base + step;
}

int32_t RoundToInt32(long double X) {
  if (std::isnan(X) || X > 2147483647.0L) return std::numeric_limits<int32_t>::max();
  if (X < -2147483648.0L) return std::numeric_limits<int32_t>::min();
  // Halves just inside the range would round out of it.
  const int64_t r = RoundHalfAway(X);
  return int32_t(r > INT32_MAX ? INT32_MAX : r < INT32_MIN ? INT32_MIN : r);
}

int32_t DivRoundUp(int32_t A, int32_t B) {
  return int32_t(DivRoundUp(int64_t(A), int64_t(B)));
}

int64_t DivRoundUp(int64_t A, int64_t B) {
  if (B == 0) throw std::domain_error("DivRoundUp: division by zero");
  const __int128 a = A, b = B;
  // For A >= 0 this rounds up: 7 and 2 give 8 / 2 = 4. Below zero it moves away from zero: -7 and
  // 2 give -8 / 2 = -4. The 128-bit sums cannot overflow.
  return int64_t((A >= 0 ? a + b - 1 : a - b + 1) / b);
}

int32_t DivRoundRandom(int32_t A, int32_t B) {
  if (B == 0) throw std::domain_error("DivRoundRandom: division by zero");
  const int64_t span = std::llabs(int64_t(B));
  // The divisor's magnitude is capped so that a divisor of INT32_MIN still gives a valid bound.
  const int64_t r = RandomBelow(int32_t(span > INT32_MAX ? INT32_MAX : span));
  // Adding R rounds up with a chance equal to the remainder's share. For 7 and 4, R = 0 gives 1
  // and R = 1, 2 or 3 gives 2, so 2 comes three times in four, matching 1.75.
  return int32_t((A >= 0 ? int64_t(A) + r : int64_t(A) - r) / B);
}

int32_t ClampValue(int32_t Min, int32_t Value, int32_t Max) {
  return Value < Min ? Min : Value > Max ? Max : Value;
}

uint32_t ClampValue(uint32_t Min, uint32_t Value, uint32_t Max) {
  return Value < Min ? Min : Value > Max ? Max : Value;
}

int32_t RandomBelow(int32_t N) {
  if (N < 1) return 0;
  // N - 1 is at least 0 here, so the distribution's bounds are always ordered.
  return std::uniform_int_distribution<int32_t>(0, N - 1)(Generator());
}

int32_t RandomSymmetric(int32_t A) {
  // The magnitude is taken in 64 bits and capped at INT32_MAX, so A = INT32_MIN draws from
  // -INT32_MAX..INT32_MAX.
  const int64_t a = std::min<int64_t>(std::llabs(int64_t(A)), INT32_MAX);
  return int32_t(std::uniform_int_distribution<int64_t>(-a, a)(Generator()));
}

void SwapValues(void* A, void* B, size_t Size) {
  auto* a = static_cast<unsigned char*>(A);
  auto* b = static_cast<unsigned char*>(B);
  for (size_t i = 0; i < Size; ++i) std::swap(a[i], b[i]);
}

void SineTable(int16_t* Samples, int32_t Count, int32_t Amplitude) {
  if (Count < 1) return;
  const long double pi = 3.14159265358979323846264338327950288L;
  for (int32_t i = 0; i < Count; ++i)
    Samples[i] = int16_t(RoundHalfAway(std::sin(2 * pi * i / Count) * (Amplitude - 1)));
}

void FillWords(uint32_t* Target, int32_t Count, uint32_t Value) {
  for (int32_t i = 0; i < Count; ++i) Target[i] = Value;
}

void FillIndexes(int32_t* Values, int32_t Count) {
  for (int32_t i = 0; i < Count; ++i) Values[i] = i;
}

void ReverseWords(uint32_t* Values, int32_t Count) {
  for (int32_t i = 0, j = Count - 1; i < j; ++i, --j) std::swap(Values[i], Values[j]);
}

bool SameBytes(const void* A, const void* B, size_t Size) {
  // Size 0 returns before memcmp is reached, so A and B may be null when Size is 0.
  return Size == 0 || std::memcmp(A, B, Size) == 0;
}

bool ShrinkToFit(int32_t& W, int32_t& H, int32_t MaxW, int32_t MaxH) {
  if (W < 1 || H < 1) return false;
  bool halved = false;
  // Stops at 0 x 0 as well, so a negative bound cannot halve for ever.
  while ((W > MaxW || H > MaxH) && (W > 0 || H > 0)) {
    // Odd sizes truncate. Example: 800 x 600 into 300 x 300 goes to 400 x 300, then to 200 x 150.
    W /= 2;
    H /= 2;
    halved = true;
  }
  return halved;
}

bool FitToSize(int32_t& W, int32_t& H, int32_t MaxW, int32_t MaxH) {
  if (W <= 0 || H <= 0) return false;
  // Only a size already within the bounds goes on to doubling. Example: 50 x 40 into 640 x 480 is
  // not shrunk. It doubles to 100 x 80 and 200 x 160, and because H is still below 192, once more
  // to 400 x 320, which fits.
  if (ShrinkToFit(W, H, MaxW, MaxH)) return true;
  bool doubled = false;
  // Doubling stops before it would leave the 32-bit range.
  while ((W < 200 || H < 192) && W <= INT32_MAX / 2 && H <= INT32_MAX / 2) {
    W *= 2;
    H *= 2;
    doubled = true;
  }
  // Doubling can overshoot the bounds, so a second shrink brings the size back, possibly below the
  // 200 x 192 floor again.
  if (doubled) ShrinkToFit(W, H, MaxW, MaxH);
  return doubled;
}

int64_t BytesForBits(int64_t Bits) {
  // 128 bits keep Bits + 7 from overflowing near INT64_MAX. Example: 9 bits give 2 bytes.
  return int64_t((__int128(Bits) + 7) / 8);
}

} // namespace lentiva
