#pragma once
// Slowing one program instead of the whole machine: the program gets a quota
// of processor time, in per mille of one processor (400: 0.4 of a processor,
// 1500: one and a half), with its threads and every child it starts included.
// The program is a running process or a command started here.
//
// Mechanisms, the best one available chosen when the limit starts and tried
// in turn until one takes (see ChooseMechanisms):
// - a systemd transient scope with CPUQuota, for a command started here where
//   a systemd user manager runs and has the cpu controller;
// - a child group of the cgroup v2 hierarchy with cpu.max;
// - a child group of the cgroup v1 cpu hierarchy with cpu.cfs_quota_us;
// - signals: the program's processes are stopped (SIGSTOP) once they have
//   used their share of a short period and continued (SIGCONT) when the next
//   one begins. The budget counts the kernel's per-thread processor times of
//   every process of the program (children found as they appear), and what a
//   period overran is taken from the next one.
// The kernel's quota is exact and costs nothing; the signals are the fallback
// for a user the cgroup hierarchies are closed to.
//
// Nothing is left behind: Stop (and the destructor) lift the quota, move the
// processes back to the groups they came from, remove the group and continue
// every stopped process; a guardian process (uGuardian) does the same when
// this program ends without doing it. A command started here keeps running
// after the limit ends, at full speed.
//
// Threads: one worker thread per limit runs the signal method's periods, and
// for every mechanism watches whether the program still runs, the processor
// time it used, and the watchdog: when the user interface handles no message
// for longer than the freeze limit (uBurn), the limit is lifted and ends, as a
// burn run would.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/uProcInfo.h"

namespace lentiva {

enum TLimitMechanism : uint8_t { lmSystemdScope, lmCgroupV2, lmCgroupV1, lmSignals };
constexpr int LimitMechanismCount = 4;
// "systemd scope", "cgroup v2", "cgroup v1", "signals".
extern const char16_t* const LimitMechanismNames[LimitMechanismCount];
// Reads a mechanism's name as above or its short form ("scope", "cgroup2",
// "v2", "cgroup1", "v1", "signals"); -1 when it names none.
int ParseLimitMechanism(const std::string& Name);

// What the machine offers for one program, with the reason each mechanism is
// missing.
struct TLimitFacts {
  bool Command = false;       // the program is a command started here
  bool UserManager = false;   // a systemd user manager runs for this user
  bool ManagerHasCpu = false; // ... and has the cgroup v2 cpu controller
  bool V2 = false;            // a cgroup v2 group with cpu this user may make a child in
  bool V1 = false;            // the same in the cgroup v1 cpu hierarchy
  bool MaySignal = false;     // this user may signal the program
  // A mechanism asked for (the environment's LENTIVA_LIMIT_MECHANISM), -1
  // for the best one.
  int Forced = -1;
  std::u16string ScopeReason, V2Reason, V1Reason, SignalReason;
};

// The mechanisms worth trying, best first: the scope (commands only), cgroup
// v2, cgroup v1, signals, each where the facts allow it; only the forced one
// when one is forced.
std::vector<TLimitMechanism> ChooseMechanisms(const TLimitFacts& Facts);
// Why no mechanism can limit the program, when ChooseMechanisms gives none.
std::u16string RefusalText(const TLimitFacts& Facts);
// The facts of this machine for the process Pid (0 for a command started
// here), under the root folder Root ("" the real one).
TLimitFacts ProbeLimitFacts(pid_t Pid, const std::string& Root = "");

// The systemd-run command that starts Args in a transient user scope named
// Unit with the quota; and the systemctl command that changes the quota of
// the running scope (a negative share lifts it).
std::vector<std::string> ScopeCommand(const std::string& Unit, int32_t PerMille,
                                      const std::vector<std::string>& Args);
std::vector<std::string> ScopeQuotaCommand(const std::string& Unit, int32_t PerMille);
// systemd's CPUQuota value for a share: "40%", "2.5%"; empty for none.
std::string CPUQuotaText(int32_t PerMille);

// Why the process cannot be a target (it does not run, is this program or
// one of the processes that run it, is a kernel thread, or belongs to
// another user); empty when it can.
std::u16string TargetProblem(pid_t Pid);

// A process this program may limit, for the list the user chooses from.
struct TTargetProcess {
  pid_t Pid = 0;
  std::u16string Name, User, CommandLine;
  // Processor time so far, clock ticks (ClockTicksPerSecond a second).
  uint64_t Ticks = 0;
  // Per mille of one processor over the process's life so far.
  int32_t AverageUse = 0;
};
// Every running process TargetProblem has nothing against, ascending by id:
// other users' processes only when this program may signal them, never a
// kernel thread, this program, the processes that run it or its guardian.
std::vector<TTargetProcess> LimitableProcesses();
int64_t ClockTicksPerSecond();

// The processor time of a changing set of processes, from the kernel's
// per-thread counters: each sample adds what every thread present ran since
// it was last seen; a thread seen for the first time after the start counts
// with all it ran.
class TThreadMeter {
public:
  // Starts counting from now for Processes.
  void Start(const std::vector<pid_t>& Processes);
  // Adds what the threads of Processes ran since the last sample; returns
  // the total since the start, nanoseconds.
  int64_t Sample(const std::vector<pid_t>& Processes);
  int64_t Total() const { return FTotal; }

private:
  std::map<pid_t, int64_t> FThreads;
  int64_t FTotal = 0;
};

// The signal method's budget, period by period. A period's allowance is its
// budget (share x period) less what earlier periods overran; a period in
// which the processes were stopped and used less than allowed passes the
// rest on (never more than half a budget), one that was not limited passes
// nothing on. The debt is capped at two seconds of the budget.
class TSignalBudget {
public:
  // PerMille of one processor over PeriodNs.
  void SetShare(int32_t PerMille, int64_t PeriodNs);
  int64_t Budget() const { return FBudget; }
  // What the period beginning now may use (may be 0 or less: stay stopped).
  int64_t Allowance() const { return FBudget - FDebt; }
  // The period ended having used Used; Stopped: the processes were stopped
  // for its rest.
  void EndPeriod(int64_t Used, bool Stopped);
  int64_t Debt() const { return FDebt; }

private:
  int64_t FBudget = 0;
  int64_t FPeriod = 100000000;
  int64_t FDebt = 0;
};

class TCgroupLimit;

class TTargetLimit {
public:
  // The length of the signal method's period and of the worker's checks.
  static constexpr int64_t Period = 100000000;

  TTargetLimit();
  ~TTargetLimit();
  TTargetLimit(const TTargetLimit&) = delete;
  TTargetLimit& operator=(const TTargetLimit&) = delete;

  // Limits the running process Pid and its children to PerMille. False with
  // the reason (nothing is left changed then).
  bool StartProcess(pid_t Pid, int32_t PerMille, std::u16string& Error);
  // Starts the command (Args[0] the program, never through a shell) limited
  // to PerMille.
  bool StartCommand(const std::vector<std::string>& Args, int32_t PerMille, std::u16string& Error);
  // The new share; a negative one lifts the limit until the next call (a
  // paused run).
  void SetQuota(int32_t PerMille);
  // Lifts the limit, moves everything back, continues every stopped
  // process. Logs what it could not undo.
  void Stop();

  bool Active() const { return FActive; }
  TLimitMechanism Mechanism() const { return FMechanism; }
  std::u16string MechanismName() const;
  pid_t Pid() const { return FPid; }
  // Why the mechanisms before the one used were not used; empty when the
  // best one took.
  const std::u16string& Notes() const { return FNotes; }
  // The processes of the program now.
  std::vector<pid_t> Processes() const;
  // Per mille of one processor that the program used since the previous
  // call (the first call: since the start); -1 when not running, or when
  // less than a few periods passed.
  int32_t Achieved();
  // The program's processor time since the start, nanoseconds.
  int64_t UsedTotal() const { return FUsed.load(); }
  // No process of the program is left, or the watchdog ended the limit; the
  // limit has then been undone already (Stop is still allowed).
  bool Ended() const { return FEnded.load(); }
  // Why it ended: "the program ended (exit code 0)", the watchdog's words.
  std::u16string EndReason() const;
  // The watchdog of the burn (freeze limit) also guards this limit.
  bool Watchdog = false;
  // Forces a mechanism (-1: the best one); the environment's
  // LENTIVA_LIMIT_MECHANISM is read when the limit starts otherwise.
  int Forced = -2;

private:
  bool Begin(pid_t Pid, const std::vector<std::string>* Args, int32_t PerMille,
             std::u16string& Error);
  bool TryMechanism(TLimitMechanism M, pid_t Pid, const std::vector<std::string>* Args,
                    int32_t PerMille, std::u16string& Error);
  bool StartGroup(bool V2, pid_t Pid, const std::vector<std::string>* Args, int32_t PerMille,
                  std::u16string& Error);
  bool StartScope(const std::vector<std::string>& Args, int32_t PerMille, std::u16string& Error);
  bool StartSignals(pid_t Pid, const std::vector<std::string>* Args, std::u16string& Error);
  void Work();
  void SignalPeriods();
  void WatchPeriods();
  bool WatchdogExpired();
  void Undo();
  void ContinueAll();
  void StopAll();
  std::vector<pid_t> RefreshMembers();
  void Reap();
  void SetEnded(const std::u16string& Reason);

  bool FActive = false;
  TLimitMechanism FMechanism = lmSignals;
  pid_t FPid = 0;
  pid_t FChild = 0; // the command started here, until collected
  std::u16string FNotes;
  std::unique_ptr<TCgroupLimit> FGroup;
  std::string FUnit;
  std::atomic<int32_t> FQuota{0};
  std::atomic<bool> FStopping{false};
  std::atomic<bool> FEnded{false};
  std::atomic<int64_t> FUsed{0};
  std::thread FWorker;
  mutable std::mutex FLock; // guards what follows
  std::vector<TProcessId> FMembers;
  std::u16string FEndReason;
  bool FStopped = false; // the members are stopped (signals)
  int64_t FLastUsed = 0, FLastTime = 0;
  bool FUndone = true;
};

} // namespace lentiva
