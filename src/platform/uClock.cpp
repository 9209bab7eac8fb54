#include "platform/uClock.h"

#include <cerrno>
#include <ctime>

#include <sched.h>
#include <sys/prctl.h>

namespace lentiva {

namespace {

int64_t Nanoseconds(const timespec& T) {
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
  return uint32_t(uint64_t(MonotonicNanoseconds() / 1000000));
}

void Sleep(uint32_t Ms) {
  if (Ms == 0) {
    sched_yield();
    return;
  }
  timespec wait{time_t(Ms / 1000), long(Ms % 1000) * 1000000};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

void UsePreciseSleeps() {
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

} // namespace lentiva
