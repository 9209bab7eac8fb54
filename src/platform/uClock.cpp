/*
 * Wraps the POSIX monotonic and thread processor-time clocks, nanosleep and the prctl timer slack,
 * reporting times as 64-bit nanoseconds or 32-bit milliseconds.
 */
#include "platform/uClock.h"

#include <cerrno>
#include <ctime>

#include <sched.h>
#include <sys/prctl.h>

namespace lentiva {

namespace {

int64_t Nanoseconds(const timespec& T) {
  // Seconds are widened before scaling: 2 s and 500000000 ns give 2*1000000000+500000000 =
  // 2500000000.
  return int64_t(T.tv_sec) * 1000000000 + T.tv_nsec;
}

} // namespace

int64_t MonotonicNanoseconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return Nanoseconds(t);
}

bool QueryMonotonicFrequency(int64_t& Frequency) {
  timespec resolution;
  if (clock_getres(CLOCK_MONOTONIC, &resolution) != 0) {
    Frequency = 0;
    return false;
  }
  // The counter counts nanoseconds whatever the clock's real granularity is.
  Frequency = MonotonicFrequency;
  return true;
}

uint32_t GetTickCount() {
  // The cast keeps only the low 32 bits, so the count wraps to 0 after 4294967296 ms.
  return uint32_t(uint64_t(MonotonicNanoseconds() / 1000000));
}

void Sleep(uint32_t Ms) {
  SleepNanoseconds(int64_t(Ms) * 1000000);
}

void SleepNanoseconds(int64_t Ns) {
  if (Ns <= 0) {
    sched_yield();
    return;
  }
  timespec wait{time_t(Ns / 1000000000), long(Ns % 1000000000)};
  // On a signal, nanosleep writes the time still left into wait, so the retry sleeps only the
  // remainder.
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

int64_t ThreadProcessorNanoseconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return Nanoseconds(t);
}

void UsePreciseSleeps() {
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

uint64_t TimerSlack() {
  const int slack = prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL);
  return slack < 0 ? 0 : uint64_t(slack);
}

} // namespace lentiva
