#pragma once
// The speed left for an ordinary program, in hundredths of a per cent: an
// addition of this program, off unless the user turns it on.
//
// A probe at normal priority samples the speed about every 0.6 s, at random
// moments so that it does not lock onto the burn cycle, and compares the
// work of its fixed small workload with a calibration taken while no run is
// active; the figure is the mean of the samples of the last three seconds.
// Its own cost stays at about 0.35 % of one processor: when samples cost
// more (on a shared processor they last longer), they come farther apart.
//
// What a sample measures is the share a program that keeps computing gets,
// not how soon a thread that slept gets to run: the scheduler lets such a
// thread run ahead for a time slice and more (until its next tick), which a
// short timed workload mistakes for a free processor. So each sample runs on
// a new thread, which starts owing and owed nothing, and first gives way:
// - nothing else ready: a window of about 1.5 ms of the workload, ended early
//   when another thread comes and has its turn;
// - another thread ready: the probe has its turns until it is back from the
//   next of theirs, where it is owed nothing again; from its start to that
//   moment it had exactly its fair share.
// A wait of more than a time slice before the sample first runs means the
// processor was held by something that takes precedence, and counts.
//
// The sample threads take the probe's processors in turn, so that a sample
// meets each processor's burn threads alike.
//
// The probe runs under the batch policy at nice 0, whatever priority class
// the program itself has: an ordinary program that keeps computing gets no
// boost when it wakes. It re-asserts that priority before each sample,
// because changing the program's class applies to every thread of the
// process, and its sample threads inherit it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace lentiva {

// The fixed workload: Rounds of a small integer mix.
uint64_t ProbeWorkload(int64_t Rounds);
// One sample: the rounds of the workload Done in Elapsed nanoseconds.
struct TProbeSample {
  int64_t Done = 0;
  int64_t Elapsed = 0;
};
// Runs the workload in chunks of Chunk rounds (ChunkTime nanoseconds at full
// speed) from Began and measures from Start. It ends after the first chunk
// that was kept from the processor (counted to the moment the probe is back
// from the other threads' turn), or at End.
TProbeSample ProbeSample(int64_t Start, int64_t Began, int64_t End, int64_t Chunk,
                         int64_t ChunkTime);

// The share of a processor, in hundredths of a per cent, that an ordinary
// program that keeps computing gets beside a burn thread burning Share per
// mille of it. The burn thread makes up for time it lost, so the program
// gets what the burn leaves, 100 % - Share, unless the scheduler's fair share
// for it is more: by the weights of nice 0 against BurnNice, or nothing
// against a RealTime burn thread.
int32_t ShareBesideBurn(int32_t Share, int BurnNice, bool RealTime);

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

// The speed left for a program that keeps computing while burn threads run,
// in hundredths of a per cent: the mean over Processors (those a program may
// use) of what each leaves. BurnShares: per mille of each processor the burn
// threads there used, as their clocks tell; Asked: per mille they asked for
// there.
// - Where the burn threads got clearly less than they asked (Shortfall),
//   other work kept them from it, and what that work got is what the burn
//   left.
// - Where they got their share, a program beside them would get what the
//   burn leaves, since a burn thread makes up afterwards for time the program
//   took from it; unless its turns beside a burn thread give it more: then
//   the mean of what the held-back processors left, as measured there; or,
//   without such a processor, what the probe's samples got that ran wholly
//   beside a burning burn thread (Contended; -1 when there were none). Both
//   happen only when the burn threads run at no higher priority than the
//   program.
// - A processor without burn threads leaves all of it.
//
// Measured, not predicted: what the burn threads got comes from the
// kernel's per-thread counters, what a program gets beside them from other
// programs' processors or the probe's own samples. The probe's samples are
// short; beside a burn thread one nice step below them they see the first
// turns, not the share that the scheduler's weights give a program that
// keeps computing, so a held-back processor is the better witness.
int32_t SpeedLeft(const std::vector<int32_t>& Processors,
                  const std::map<int32_t, int32_t>& BurnShares,
                  const std::map<int32_t, int32_t>& Asked, int32_t Contended);
// Per mille of its asked share a burn thread may miss before its processor
// counts as held back by other work.
constexpr int32_t Shortfall = 20;

// The figure from the samples: their mean over the last Window nanoseconds.
class TSpeedWindow {
public:
  static constexpr int64_t DefaultWindow = 3000000000;
  explicit TSpeedWindow(int64_t Window = DefaultWindow) : Window(Window) {}
  const int64_t Window;
  // Speed of one sample in hundredths: its rate against the calibration
  // (Rounds in Calibrated nanoseconds), at most 100 %.
  static int32_t SampleSpeed(const TProbeSample& Sample, int64_t Rounds, int64_t Calibrated);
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
  // The speed over the last three seconds, hundredths of a per cent; -1
  // while there is no sample. What a program that keeps computing gets
  // beside burn threads is SpeedLeft's: a short sample cannot see it, as a
  // burn thread makes up for the time such a program takes from it only when
  // the program keeps computing.
  int32_t Speed() const;
  // The mean of the samples of the last 15 seconds that ran wholly beside
  // a burn thread in its burn phase on their processor (which the burn
  // tells, BurningOn); -1 while there is none. A burn that takes precedence
  // keeps samples from starting until it sleeps: then there are none.
  int32_t ContendedSpeed() const;
  // Starts the figures afresh (the load changed: a run began or ended).
  void ForgetSamples();
  // The probe's own processor time so far, in nanoseconds.
  int64_t CPUTime() const;
  // Restricts the probe thread to these processors (empty: every one);
  // applies from the next sample on.
  void SetProcessors(const std::vector<int32_t>& CPUs);
  // Milliseconds between samples, on average, whatever they cost; for
  // measurements only (0: at least 600, farther apart when samples cost more).
  void SetInterval(int32_t Ms) { FInterval = Ms; }

private:
  void Execute();

  std::thread FThread;
  std::mutex FLock; // guards FWindow, FProcessors, FProcessorsChanged and FStop
  std::condition_variable FWake;
  bool FStop = false;
  TSpeedWindow FWindow;
  TSpeedWindow FContended{15000000000};
  std::vector<int32_t> FProcessors;
  bool FProcessorsChanged = false;
  std::atomic<int64_t> FRounds{0};
  std::atomic<int64_t> FCalibrated{0}; // nanoseconds of the workload at full speed
  std::atomic<int64_t> FCPUTime{0};
  std::atomic<int32_t> FInterval{0};
};

} // namespace lentiva
