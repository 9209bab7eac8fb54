#pragma once
// Additions around the burn workers, each off unless the user turns it on:
// the processors the burn threads are pinned to, the share the burn threads
// really got, and the controller that holds the machine's total load.
//
// None of them changes the burn cycle itself: pinning happens once when a
// worker takes its item, the achieved share is read from the workers'
// processor-time clocks from outside, and the controller only moves
// BurnShare, which the workers read each cycle anyway.
#include <cstdint>
#include <string>
#include <vector>

namespace lentiva {

// The processors the burn threads run on; empty (the default): wherever the
// system puts them. Takes effect for the workers of the next run.
void SetBurnProcessors(const std::vector<int32_t>& CPUs);
std::vector<int32_t> BurnProcessors();

// Called by a burn worker when it takes its item: restricts the calling
// thread to the chosen processors, or gives it every available one back when
// an earlier run had restricted it. Does nothing while no choice was ever
// made. A refusal is kept for BurnAffinityFailure.
void PinBurnThread();
// Why the system last refused to pin a burn thread, then forgotten; empty
// when it did not.
std::u16string BurnAffinityFailure();

// The share the burn threads got from successive samples of their processor
// times: per mille of one processor per burning thread.
class TShareMeter {
public:
  // Times are the workers' processor times in nanoseconds (one entry per
  // worker thread, as the pool lists them), Now a monotonic time in
  // nanoseconds, Burners the workers burning. Returns the share since the
  // previous sample, or -1 when there is none to compare with (first sample,
  // a worker came or went, nothing burning).
  int32_t Sample(const std::vector<int64_t>& Times, int64_t Now, int32_t Burners);
  void Reset();

private:
  std::vector<int64_t> FTimes;
  int64_t FNow = 0;
};

// Holds the machine's total load at a target by moving the burn share, once
// a second from the measured processor usage.
//
// The burn part of the load is Share x Burners / Processors; the step moves
// the share by a fraction of what the measured error asks, so a one-second
// lag between a change and its measurement neither overshoots nor swings.
class THoldController {
public:
  // Target and the result in per mille of the whole machine and per mille
  // burn share; Usage in hundredths of a per cent (0..10000).
  int32_t Step(int32_t Target, int32_t Usage, int32_t Share, int32_t Burners, int32_t Processors);
  // Fraction of the error corrected per step.
  static constexpr double Gain = 0.5;
};

} // namespace lentiva
