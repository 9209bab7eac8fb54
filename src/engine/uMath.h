#pragma once
// Timing and numeric helpers shared by the whole program.
//
// Every time measurement in the program uses the ticks of PerformanceCounter,
// PerformanceFrequency of them per second. "div" below is integer division
// truncating toward zero.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <type_traits>
#include <utility>

#include "util/uGrowth.h"

namespace lentiva {

// ---- Timing ---------------------------------------------------------------

// The clock PerformanceCounter reads.
enum TTimeSource : uint8_t { tsTickCount, tsPerformanceCounter, tsTimeStampCounter };
constexpr int TimeSourceCount = 3;
extern const char16_t* const TimeSourceNames[TimeSourceCount];

// The clock's settings, chosen once at start-up and read by every thread.
struct TTiming {
  std::atomic<TTimeSource> TimeSource{tsTickCount};
  // Ticks of the chosen clock per second; never below 1000.
  std::atomic<int64_t> PerformanceFrequency{1000};
  // About a fortieth of the processor's clock in hertz, set by the system
  // information whenever it measures the clock; 0, reading the clock without
  // pause, until then.
  std::atomic<int64_t> BusyWaitSpins{0};
};
extern TTiming Timing;

// PerformanceCounter for the clocks other than the high-resolution counter.
int64_t SlowPerformanceCounter();

// Chooses TimeSource and PerformanceFrequency; running it again gives the same.
void InitPerformanceCounter();
// The rule behind it: a usable high-resolution counter (the query succeeded
// with at least 1000 ticks per second) is chosen, else the millisecond tick
// count with 1000.
void ChooseTimeSource(bool QuerySucceeded, int64_t QueriedFrequency, TTimeSource& Source,
                      int64_t& Frequency);

// The current reading of the chosen clock. Inline: the burn loop and every
// measurement read it, and it should cost no more than the clock itself.
inline int64_t PerformanceCounter() {
  if (Timing.TimeSource.load(std::memory_order_relaxed) == tsPerformanceCounter) {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
  }
  return SlowPerformanceCounter();
}
// PerformanceCounter() - Start.
int64_t TimeSince(int64_t Start);
// Returns after at least Ticks ticks, keeping the thread on the processor all
// the time. A pool thread's pause holds it between clock readings, and the
// pool's shutdown ends the wait early.
void BusyWait(int64_t Ticks);
// The spinning between two clock readings of a busy wait (and of the burn):
// BusyWaitSpins empty iterations, at most 1000.
void BusyWaitRound();
// The processor's time-stamp counter (0 where there is none).
uint64_t ReadTimeStampCounter(uint64_t& Value);
uint64_t ReadTimeStampCounter();

// Division rounded to the nearest integer, halves away from zero for a
// positive divisor: (A + B div 2) div B for A >= 0, (A - B div 2) div B below.
// A zero divisor raises std::domain_error.
int32_t RoundDiv(int32_t A, int32_t B);
int64_t RoundDiv(int64_t A, int64_t B);

// ---- Numbers --------------------------------------------------------------

// -1, 0 or 1; 0 also for a value that is not a number.
int SignOf(long double X);
// The one with the smaller absolute value; B when both are equal in magnitude.
int32_t SmallerMagnitude(int32_t A, int32_t B);
// Unsigned division giving quotient and remainder of the narrower width. A
// zero divisor or a quotient that does not fit raises std::overflow_error.
uint8_t DivideWithRemainder(uint16_t Dividend, uint8_t Divisor, uint8_t& Remainder);
uint16_t DivideWithRemainder(uint32_t Dividend, uint16_t Divisor, uint16_t& Remainder);
uint32_t DivideWithRemainder(uint64_t Dividend, uint32_t Divisor, uint32_t& Remainder);
// X - Y * floor(X / Y): the result takes the sign of Y.
long double FloorModulo(long double X, long double Y);
// Trunc(X) + Trunc(Frac(X) * 2): halves round away from zero. Values beyond
// the 64-bit range saturate; not a number gives 0.
int64_t RoundHalfAway(long double X);
// RoundHalfAway into 32 bits: above the range or not a number gives the
// maximum, below it the minimum.
int32_t RoundToInt32(long double X);
// (A + B - 1) div B for A >= 0, (A - B + 1) div B below.
int32_t DivRoundUp(int32_t A, int32_t B);
int64_t DivRoundUp(int64_t A, int64_t B);
// (A + R) div B for A >= 0, (A - R) div B below, R uniform in 0..B - 1.
int32_t DivRoundRandom(int32_t A, int32_t B);
// Min when Value < Min, else Max when Value > Max, else Value.
int32_t ClampValue(int32_t Min, int32_t Value, int32_t Max);
uint32_t ClampValue(uint32_t Min, uint32_t Value, uint32_t Max);
// A uniform random integer in 0..N - 1 (0 when N < 1).
int32_t RandomBelow(int32_t N);
// A uniform random integer in -A..A.
int32_t RandomSymmetric(int32_t A);

// Exchange two variables of any copyable type (objects by reference).
template <typename T> void SwapValues(T& A, T& B) {
  T t = std::move(A);
  A = std::move(B);
  B = std::move(t);
}
// Exchange two blocks of Size bytes.
void SwapValues(void* A, void* B, size_t Size);

// Samples[i] := RoundHalfAway(sin(2 pi i / Count) * (Amplitude - 1)).
void SineTable(int16_t* Samples, int32_t Count, int32_t Amplitude);
void FillWords(uint32_t* Target, int32_t Count, uint32_t Value);
void FillIndexes(int32_t* Values, int32_t Count);
void ReverseWords(uint32_t* Values, int32_t Count);
// True when the Size bytes at A and B are equal (true for Size 0).
bool SameBytes(const void* A, const void* B, size_t Size);
// The 16-byte form, for two rectangles.
template <typename T>
requires(sizeof(T) == 16 && std::is_trivially_copyable_v<T>) bool SameBytes(const T& A,
                                                                            const T& B) {
  return std::memcmp(&A, &B, 16) == 0;
}

// Halves W and H together until both fit MaxW x MaxH; false at once when W or
// H is below 1; true when anything was halved.
bool ShrinkToFit(int32_t& W, int32_t& H, int32_t MaxW, int32_t MaxH);
// Shrinks to fit; when that changes nothing, doubles both while W < 200 or
// H < 192 and shrinks again. False at once for W or H of 0 or below; true when
// anything was halved or doubled.
bool FitToSize(int32_t& W, int32_t& H, int32_t MaxW, int32_t MaxH);

// (Bits + 7) div 8.
int64_t BytesForBits(int64_t Bits);

} // namespace lentiva
