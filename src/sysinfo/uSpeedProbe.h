#pragma once
// The speed left for an ordinary program, in hundredths of a per cent: an
// addition of this program, off unless the user turns it on.
//
// A probe thread at normal priority runs a fixed small workload (about 2 ms
// at full speed) every 0.6 s on average, at random moments so that it
// does not lock onto the burn cycle, and compares its time with a calibration
// taken while no run is active. Its own cost is about 0.35 % of one
// processor. A shorter workload would cost less but tell less: the
// scheduler lets a thread that has slept run ahead for about a time slice
// (1.5 to 3 ms), so a sample much shorter than that sees the machine as
// faster than a program that keeps computing finds it.
//
// The probe runs under the batch policy at nice 0, whatever priority class
// the program itself has: an ordinary program that keeps computing gets no
// boost when it wakes, and a short probe that got one would see the machine
// nearly idle between the burns of every cycle. It re-asserts that priority
// before each sample, because changing the program's class applies to every
// thread of the process.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace lentiva {

// The fixed workload: Rounds of a small integer mix.
uint64_t ProbeWorkload(int64_t Rounds);

// Average and minimum of the speed figures of one run.
class TSpeedStats {
public:
  void Add(int32_t Speed);
  void Reset() { *this = TSpeedStats(); }
  int32_t Count() const { return FCount; }
  // Hundredths of a per cent; -1 without figures.
  int32_t Average() const;
  int32_t Minimum() const { return FCount > 0 ? FMinimum : -1; }

private:
  int64_t FSum = 0;
  int32_t FCount = 0;
  int32_t FMinimum = 0;
};

// The figure from the samples: their mean over the last Window nanoseconds.
class TSpeedWindow {
public:
  static constexpr int64_t Window = 3000000000;
  // Speed of one sample in hundredths: Calibrated / Measured, at most 100 %.
  static int32_t SampleSpeed(int64_t Calibrated, int64_t Measured);
  void Add(int64_t Now, int32_t Speed);
  // Hundredths of a per cent; -1 without samples in the window.
  int32_t Speed(int64_t Now) const;
  void Clear() { FSamples.clear(); }

private:
  std::deque<std::pair<int64_t, int32_t>> FSamples;
};

class TSpeedProbe {
public:
  TSpeedProbe() = default;
  ~TSpeedProbe();
  TSpeedProbe(const TSpeedProbe&) = delete;
  TSpeedProbe& operator=(const TSpeedProbe&) = delete;

  // Sizes the workload and measures its time at full speed (the fastest of
  // a few rounds) on the calling thread; call while no run is active. Takes
  // about 15 ms.
  void Calibrate();
  bool Calibrated() const { return FCalibrated.load() > 0; }
  // Starts and stops the probe thread (calibrating first when that was not
  // done). The figure starts afresh with each start.
  void Start();
  void Stop();
  bool Active() const { return FThread.joinable(); }
  // The speed over the last three seconds, hundredths of a per cent; -1 while
  // there is no sample.
  int32_t Speed() const;
  // The probe's own processor time so far, in nanoseconds.
  int64_t CPUTime() const;
  // Restricts the probe thread to these processors (empty: every one);
  // applies from the next sample on.
  void SetProcessors(const std::vector<int32_t>& CPUs);
  // Milliseconds between samples, on average; for measurements only.
  void SetInterval(int32_t Ms) { FInterval = Ms; }

private:
  void Execute();

  std::thread FThread;
  std::mutex FLock; // guards FWindow, FProcessors, FProcessorsChanged and FStop
  std::condition_variable FWake;
  bool FStop = false;
  TSpeedWindow FWindow;
  std::vector<int32_t> FProcessors;
  bool FProcessorsChanged = false;
  std::atomic<int64_t> FRounds{0};
  std::atomic<int64_t> FCalibrated{0}; // nanoseconds of the workload at full speed
  std::atomic<int64_t> FCPUTime{0};
  std::atomic<int32_t> FInterval{600};
};

} // namespace lentiva
