#pragma once
// The operating system's clocks and sleeping, as the timing helpers need them.
#include <cstdint>

namespace lentiva {

// Ticks per second of MonotonicNanoseconds.
constexpr int64_t MonotonicFrequency = 1000000000;

// A steady counter in nanoseconds that never goes back.
int64_t MonotonicNanoseconds();

// The frequency of the steady counter; false when the system has no usable
// steady clock.
bool QueryMonotonicFrequency(int64_t& Frequency);

// Milliseconds of the steady clock as a 32-bit value that wraps after about
// 49.7 days, like the tick counts the program compares by difference.
uint32_t GetTickCount();

// Sleeps Ms milliseconds; 0 only gives up the rest of the time slice.
void Sleep(uint32_t Ms);
// The same in nanoseconds; 0 or less only gives up the rest of the time slice.
void SleepNanoseconds(int64_t Ns);

// Processor time the calling thread has used, in nanoseconds: the time it
// ran, not the time that passed.
int64_t ThreadProcessorNanoseconds();

// Lets the calling thread's sleeps end as close to their time as the system
// can, instead of within the default 50 microseconds of slack.
void UsePreciseSleeps();
// The calling thread's timer slack in nanoseconds.
uint64_t TimerSlack();

} // namespace lentiva
