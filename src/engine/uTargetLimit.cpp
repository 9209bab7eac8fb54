/*
 * Limits one program's processor use. Probing decides which mechanisms the machine allows, Begin
 * tries them best first through TryMechanism, and the first that takes starts a worker thread. For
 * a kernel quota (group or scope) the worker runs WatchPeriods, which applies quota changes,
 * tracks the time used in FUsed and notices the program's end. For signals it runs SignalPeriods,
 * which stops and continues the processes against a TSignalBudget each Period. The caller's thread
 * and the worker share the atomics FQuota, FUsed, FStopping and FEnded, plus the members, end
 * reason and undone flag under FLock; Stop joins the worker before undoing.
 */
#include "engine/uTargetLimit.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>

#include "engine/uBurn.h"
#include "engine/uMath.h"
#include "platform/uAffinity.h"
#include "platform/uCgroup.h"
#include "platform/uClock.h"
#include "platform/uGuardian.h"
#include "platform/uSpawn.h"
#include "platform/uSystem.h"
#include "platform/uUnicode.h"
#include "util/uLogger.h"

namespace lentiva {

// The order must match TLimitMechanism, because the enum value indexes this table in RefusalText,
// MechanismName and Begin's notes.
const char16_t* const LimitMechanismNames[LimitMechanismCount] = {u"systemd scope", u"cgroup v2",
                                                                  u"cgroup v1", u"signals"};

namespace {

std::u16string U(const std::string& Text) {
  return FromUtf8(Text);
}

std::u16string Number(int64_t N) {
  return U(std::to_string(N));
}

// Names of the groups and units this program makes: its process id and a
// serial, so that two limits of one run never meet.
std::string NewName(const char* Kind) {
  // The serial is shared by every thread and every limit in the process, so no two calls give the
  // same name; for process 4242 the first call with Kind ".scope" gives lentiva-4242-1.scope.
  static std::atomic<int> serial{0};
  return std::string("lentiva-") + std::to_string(getpid()) + "-" + std::to_string(++serial) + Kind;
}

// Sleeps until Deadline (a MonotonicNanoseconds value) or until Stopping is
// set, checking it at least every 20 ms; false when stopping.
bool SleepUntil(int64_t Deadline, const std::atomic<bool>& Stopping) {
  // Sleeping in slices of at most 20 ms keeps Stop's wait for the worker short. With the deadline
  // 95 ms away it sleeps 20, 20, 20, 20 and then 15 ms, checking Stopping before each slice.
  for (;;) {
    if (Stopping.load()) return false;
    const int64_t left = Deadline - MonotonicNanoseconds();
    if (left <= 0) return true;
    SleepNanoseconds(std::min<int64_t>(left, 20000000));
  }
}

} // namespace

// Spaces, hyphens and underscores are dropped and the rest is lowercased before matching, so
// "cgroup v2", "CGroup-V2" and "cgroup_v2" all give lmCgroupV2; an empty or unknown name gives -1.
int ParseLimitMechanism(const std::string& Name) {
  std::string n;
  for (char c : Name)
    if (c != ' ' && c != '-' && c != '_') n += char(std::tolower(static_cast<unsigned char>(c)));
  if (n == "systemdscope" || n == "scope" || n == "systemd") return lmSystemdScope;
  if (n == "cgroupv2" || n == "cgroup2" || n == "v2") return lmCgroupV2;
  if (n == "cgroupv1" || n == "cgroup1" || n == "v1") return lmCgroupV1;
  if (n == "signals" || n == "signal") return lmSignals;
  return -1;
}

std::vector<TLimitMechanism> ChooseMechanisms(const TLimitFacts& Facts) {
  std::vector<TLimitMechanism> list;
  // Without the right to signal the program, no group may take it either
  // (the kernel checks the same ownership when a process is moved).
  if (!Facts.MaySignal) return list;
  // The scope needs a command because systemd-run starts the program itself inside the unit; an
  // existing process is never offered it.
  if (Facts.Command && Facts.UserManager && Facts.ManagerHasCpu) list.push_back(lmSystemdScope);
  if (Facts.V2) list.push_back(lmCgroupV2);
  if (Facts.V1) list.push_back(lmCgroupV1);
  // Signals are always appended here, so before forcing, the list is never empty once signalling
  // is allowed.
  list.push_back(lmSignals);
  // A forced mechanism replaces the list: it stays alone if the facts allowed it, otherwise the
  // list ends empty and RefusalText explains. A number that names no mechanism empties the list
  // too.
  if (Facts.Forced >= 0) {
    const bool has =
        std::find(list.begin(), list.end(), TLimitMechanism(Facts.Forced)) != list.end();
    list.clear();
    if (has) list.push_back(TLimitMechanism(Facts.Forced));
  }
  return list;
}

std::u16string RefusalText(const TLimitFacts& Facts) {
  // Checked first to match ChooseMechanisms, which refuses everything without the right to signal.
  if (!Facts.MaySignal) return Facts.SignalReason;
  // Without a valid forced mechanism there is nothing further to explain, so the text is empty.
  if (Facts.Forced < 0 || Facts.Forced >= LimitMechanismCount) return {};
  // Indexed by mechanism number, in TLimitMechanism's order.
  const std::u16string* reasons[LimitMechanismCount] = {&Facts.ScopeReason, &Facts.V2Reason,
                                                        &Facts.V1Reason, &Facts.SignalReason};
  std::u16string why = *reasons[Facts.Forced];
  // For a process target, the scope's probe reason does not name the real obstacle, so it is
  // replaced.
  if (Facts.Forced == lmSystemdScope && !Facts.Command)
    why = u"a systemd scope can only take a command that this program starts";
  // Forced 2 with an empty V1Reason gives "the mechanism cgroup v1 is not available"; a non-empty
  // reason is appended after a colon.
  return u"the mechanism " + std::u16string(LimitMechanismNames[Facts.Forced]) +
         u" is not available" + (why.empty() ? u"" : u": " + why);
}

// Root is passed to the hierarchy finders and prefixed to the socket path, while the ids and the
// environment still come from the running process.
TLimitFacts ProbeLimitFacts(pid_t Pid, const std::string& Root) {
  TLimitFacts f;
  // Pid 0 stands for a command not yet started, which this program will start and may therefore
  // always signal.
  f.Command = Pid == 0;
  f.MaySignal = f.Command || MaySignal(Pid);
  if (!f.MaySignal) f.SignalReason = TargetProblem(Pid);
  // An empty variable counts as unset. An unknown name parses to -1, the same as asking for the
  // best mechanism.
  if (const char* forced = std::getenv("LENTIVA_LIMIT_MECHANISM"); forced && *forced)
    f.Forced = ParseLimitMechanism(forced);

  TCgroupHierarchy v2;
  const bool haveV2 = FindCgroupV2(Root, v2, f.V2Reason);
  std::vector<std::string> starts;
  if (haveV2) {
    // The groups passed to FindParentGroup are the target's (for a process target only) and this
    // program's own.
    if (!f.Command) starts.push_back(GroupOfProcess(v2, Pid));
    starts.push_back(GroupOfProcess(v2, getpid()));
    std::string parent;
    // Only whether a parent exists and the reason are kept; StartGroup searches again when the
    // limit really starts.
    f.V2 = FindParentGroup(v2, starts, parent, f.V2Reason);
  }
  // systemd's user manager: its private socket in the runtime folder, and
  // the group of its service, which the own group lies below.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  // The user manager counts as running only when its private socket exists and really is a socket.
  f.UserManager = runtime && *runtime &&
                  stat((Root + runtime + "/systemd/private").c_str(), &st) == 0 &&
                  S_ISSOCK(st.st_mode);
  if (!f.UserManager) {
    f.ScopeReason = u"no systemd user manager runs for this user";
  } else if (!haveV2) {
    f.ScopeReason = f.V2Reason;
  } else {
    const std::string own = GroupOfProcess(v2, getpid());
    const std::string service = "/user@" + std::to_string(getuid()) + ".service";
    const size_t at = own.find(service);
    std::string controllers;
    // When the own group is not below the manager's service, nothing is read, controllers stays
    // empty and ManagerHasCpu ends false.
    if (at != std::string::npos)
      ReadSystemFile((v2.Dir(own.substr(0, at + service.size())) + "/cgroup.controllers").c_str(),
                     controllers);
    std::replace(controllers.begin(), controllers.end(), '\n', ' ');
    // Padding with spaces and searching for " cpu " matches the controller as a whole word, so
    // "cpuset" alone does not count.
    f.ManagerHasCpu = (" " + controllers + " ").find(" cpu ") != std::string::npos;
    if (!f.ManagerHasCpu)
      f.ScopeReason = u"the cpu controller is not delegated to this user; run with systemd-run "
                      u"--user or as root";
  }

  TCgroupHierarchy v1;
  if (FindCgroupV1(Root, v1, f.V1Reason)) {
    // The starts are rebuilt with group paths of the v1 hierarchy.
    starts.clear();
    if (!f.Command) starts.push_back(GroupOfProcess(v1, Pid));
    starts.push_back(GroupOfProcess(v1, getpid()));
    std::string parent;
    f.V1 = FindParentGroup(v1, starts, parent, f.V1Reason);
  }
  return f;
}

// Per mille of one processor becomes systemd's percentage of one processor: 400 gives "40%", 25
// gives "2.5%", 1500 gives "150%"; a negative share gives an empty value.
std::string CPUQuotaText(int32_t PerMille) {
  if (PerMille < 0) return {};
  const std::string whole = std::to_string(PerMille / 10);
  return PerMille % 10 == 0 ? whole + "%" : whole + "." + std::to_string(PerMille % 10) + "%";
}

std::vector<std::string> ScopeCommand(const std::string& Unit, int32_t PerMille,
                                      const std::vector<std::string>& Args) {
  // The share is clamped to 0 first, so the property always carries a number. "--" keeps the
  // command's own options from being read as systemd-run's.
  std::vector<std::string> cmd = {
      "systemd-run", "--user",         "--scope",
      "--quiet",     "--unit=" + Unit, "--property=CPUQuota=" + CPUQuotaText(std::max(PerMille, 0)),
      "--"};
  cmd.insert(cmd.end(), Args.begin(), Args.end());
  return cmd;
}

// A negative share gives "CPUQuota=" with an empty value, which systemd takes as resetting the
// quota; --runtime keeps the change from being saved as persistent configuration.
std::vector<std::string> ScopeQuotaCommand(const std::string& Unit, int32_t PerMille) {
  return {"systemctl", "--user", "set-property",
          "--runtime", Unit,     "CPUQuota=" + CPUQuotaText(PerMille)};
}

// The checks run in order and the first one that applies is reported, so an ended process is never
// described as another user's.
std::u16string TargetProblem(pid_t Pid) {
  const std::u16string id = u"process " + Number(Pid);
  TProcStat s;
  if (Pid <= 0 || !ReadProcStat(Pid, s)) return u"no " + id + u" is running";
  const std::u16string named = id + u" (" + U(s.Name) + u")";
  if (s.Ended()) return named + u" has ended";
  if (s.KernelThread()) return named + u" is a kernel thread";
  if (!MaySignal(Pid))
    return named + u" belongs to user " + U(UserName(ProcessUserId(Pid))) +
           u"; only that user or root may limit it";
  // This covers the target being this program, or a process this program descends from (such as
  // the shell that started it); limiting that would slow this program too.
  if (Pid == getpid() || IsDescendantOf(getpid(), Pid))
    return named + u" is this program or runs it; limiting it would limit this program as well";
  if (Pid == TGuardianLink::GuardianPid()) return named + u" is this program's guardian";
  return {};
}

// Applies TargetProblem's rules inline, so the processes that run this program are gathered once
// instead of walked again for every process.
std::vector<TTargetProcess> LimitableProcesses() {
  // This program and the processes that run it, once.
  std::set<pid_t> own = {getpid(), TGuardianLink::GuardianPid()};
  // Walks parent links up from this program; a failed read or a process that is its own parent
  // ends the walk. Process 1 is added afterwards in any case.
  for (pid_t p = getpid(); p > 1;) {
    TProcStat s;
    if (!ReadProcStat(p, s) || s.Parent == p) break;
    p = s.Parent;
    own.insert(p);
  }
  own.insert(1);
  // The system's age in clock ticks, for each process's average use.
  std::string uptime;
  ReadSystemFile("/proc/uptime", uptime);
  // /proc/uptime begins with seconds since boot; multiplied by the tick rate, it is in the same
  // unit as StartTime, which counts ticks since boot.
  const double now = std::strtod(uptime.c_str(), nullptr) * double(ClockTicksPerSecond());
  std::vector<TTargetProcess> list;
  std::map<int64_t, std::u16string> users;
  for (pid_t pid : AllProcesses()) {
    TProcStat s;
    if (own.count(pid) || !ReadProcStat(pid, s) || s.Ended() || s.KernelThread() || !MaySignal(pid))
      continue;
    TTargetProcess t;
    t.Pid = pid;
    t.Name = U(s.Name);
    t.Ticks = s.Ticks;
    const double age = now - double(s.StartTime);
    // 500 ticks of processor time over an age of 1000 ticks gives 500 per mille, half a processor
    // on average. An age of 0 gives 0 instead of a division by zero.
    t.AverageUse = age > 0 ? int32_t(std::lround(double(s.Ticks) * 1000.0 / age)) : 0;
    const int64_t uid = ProcessUserId(pid);
    auto user = users.find(uid);
    // Each uid's name is looked up once and reused for that user's other processes.
    if (user == users.end()) user = users.emplace(uid, U(UserName(uid))).first;
    t.User = user->second;
    t.CommandLine = U(ProcessCommandLine(pid));
    list.push_back(std::move(t));
  }
  return list;
}

int64_t ClockTicksPerSecond() {
  const long hz = sysconf(_SC_CLK_TCK);
  // Falls back to 100 when sysconf reports no value.
  return hz > 0 ? hz : 100;
}

// ---- The meter and the budget --------------------------------------------------------

void TThreadMeter::Start(const std::vector<pid_t>& Processes) {
  // Threads present now are recorded at their current times, so only what they run from here on
  // counts.
  FThreads.clear();
  FTotal = 0;
  for (pid_t p : Processes)
    for (const auto& [tid, ns] : ThreadTimes(p)) FThreads[tid] = ns;
}

// A thread missing from FThreads counts from 0, so a thread that appeared since the last sample
// adds everything it ran. A counter that went down adds nothing and the larger value is kept. The
// swap forgets threads that were not seen this time.
int64_t TThreadMeter::Sample(const std::vector<pid_t>& Processes) {
  std::map<pid_t, int64_t> seen;
  for (pid_t p : Processes) {
    for (const auto& [tid, ns] : ThreadTimes(p)) {
      const auto last = FThreads.find(tid);
      const int64_t before = last == FThreads.end() ? 0 : last->second;
      if (ns > before) FTotal += ns - before;
      seen[tid] = std::max(ns, before);
    }
  }
  FThreads.swap(seen);
  return FTotal;
}

void TSignalBudget::SetShare(int32_t PerMille, int64_t PeriodNs) {
  FPeriod = PeriodNs;
  // 400 per mille over a 100 ms period gives a budget of 40 ms (40000000 ns); a negative share
  // gives 0.
  FBudget = int64_t(std::max(PerMille, 0)) * PeriodNs / 1000;
  // Existing debt is cut to the new cap of 20 budgets, which is two seconds of budget at the 100
  // ms period.
  FDebt = std::min(FDebt, 20 * FBudget);
}

void TSignalBudget::EndPeriod(int64_t Used, bool Stopped) {
  // With a 40 ms budget and no debt: using 55 ms leaves 15 ms of debt. Using 30 ms while stopped
  // leaves -10 ms, a credit that raises the next allowance to 50 ms (the credit is capped at -20
  // ms). Using 30 ms without being stopped clears the debt.
  const int64_t over = Used - Allowance();
  if (over > 0)
    FDebt = std::min(over, 20 * FBudget);
  else if (Stopped)
    FDebt = std::max(over, -FBudget / 2);
  else
    FDebt = 0;
}

// ---- The limit ------------------------------------------------------------------------

TTargetLimit::TTargetLimit() = default;

TTargetLimit::~TTargetLimit() {
  // Stop returns at once when nothing runs, so destroying an idle limit does nothing.
  Stop();
}

std::u16string TTargetLimit::MechanismName() const {
  // FMechanism indexes the name table; before any start it holds lmSignals.
  return LimitMechanismNames[FMechanism];
}

std::u16string TTargetLimit::EndReason() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FEndReason;
}

bool TTargetLimit::StartProcess(pid_t Pid, int32_t PerMille, std::u16string& Error) {
  // Any earlier limit is undone first, so one object limits one program at a time.
  Stop();
  Error = TargetProblem(Pid);
  if (!Error.empty()) return false;
  return Begin(Pid, nullptr, PerMille, Error);
}

bool TTargetLimit::StartCommand(const std::vector<std::string>& Args, int32_t PerMille,
                                std::u16string& Error) {
  Stop();
  // Checked before anything is made, so that a wrong name leaves nothing.
  std::string file;
  const char* path = std::getenv("PATH");
  // The resolved path in file is not kept; only the check's success matters here.
  if (!ResolveProgram(Args.empty() ? std::string() : Args[0], path ? path : "", file, Error))
    return false;
  return Begin(0, &Args, PerMille, Error);
}

bool TTargetLimit::Begin(pid_t Pid, const std::vector<std::string>* Args, int32_t PerMille,
                         std::u16string& Error) {
  TLimitFacts facts = ProbeLimitFacts(Pid);
  // The default of -2 keeps the probe's reading of the environment; -1 or a mechanism number
  // overrides it.
  if (Forced >= -1) facts.Forced = Forced;
  const std::vector<TLimitMechanism> list = ChooseMechanisms(facts);
  if (list.empty()) {
    Error = RefusalText(facts);
    return false;
  }
  FNotes.clear();
  const std::u16string* reasons[LimitMechanismCount] = {&facts.ScopeReason, &facts.V2Reason,
                                                        &facts.V1Reason, &facts.SignalReason};
  // With the best mechanism chosen, the notes explain each better mechanism that was skipped. The
  // scope is left out for a process target, where it never applies; for a command where only
  // cgroup v1 takes, there are notes for the scope and cgroup v2.
  if (facts.Forced < 0)
    for (int m = 0; m < list.front(); ++m)
      if (m != lmSystemdScope || facts.Command)
        FNotes += std::u16string(FNotes.empty() ? u"" : u"; ") + LimitMechanismNames[m] + u": " +
                  *reasons[m];
  // These are shared with the worker and are reset before it starts; setting FUndone to false arms
  // Undo for this start.
  FQuota = PerMille;
  FEnded = false;
  FStopping = false;
  FUsed = 0;
  {
    std::lock_guard<std::mutex> lock(FLock);
    FEndReason.clear();
    FUndone = false;
  }
  // Mechanisms are tried in order. The first that takes gets the worker, and FLastTime and
  // FLastUsed mark the start for Achieved.
  for (TLimitMechanism m : list) {
    std::u16string why;
    if (TryMechanism(m, Pid, Args, PerMille, why)) {
      FMechanism = m;
      FActive = true;
      FLastTime = MonotonicNanoseconds();
      FLastUsed = 0;
      // The thread captures this, so the worker must be joined (Stop, also run by the destructor)
      // before the object goes away.
      FWorker = std::thread([this] { Work(); });
      return true;
    }
    FNotes += std::u16string(FNotes.empty() ? u"" : u"; ") + LimitMechanismNames[m] + u": " + why;
    Error = why;
    // What the failed mechanism told the guardian is undone already.
    TGuardianLink::Clear();
    // A command that started is not started again by the next mechanism.
    if (FChild > 0) break;
  }
  // Reached when every mechanism failed or a started command ended the search; Error holds the
  // last mechanism's reason.
  TGuardianLink::Clear();
  return false;
}

bool TTargetLimit::TryMechanism(TLimitMechanism M, pid_t Pid, const std::vector<std::string>* Args,
                                int32_t PerMille, std::u16string& Error) {
  switch (M) {
  case lmSystemdScope:
    // Without Args the scope fails and leaves Error untouched.
    return Args && StartScope(*Args, PerMille, Error);
  case lmCgroupV2:
  case lmCgroupV1:
    return StartGroup(M == lmCgroupV2, Pid, Args, PerMille, Error);
  case lmSignals:
    return StartSignals(Pid, Args, Error);
  }
  return false;
}

bool TTargetLimit::StartGroup(bool V2, pid_t Pid, const std::vector<std::string>* Args,
                              int32_t PerMille, std::u16string& Error) {
  TCgroupHierarchy h;
  // The hierarchy is looked up again at the real root, so a change since the probe shows up as
  // this failure.
  if (!(V2 ? FindCgroupV2("", h, Error) : FindCgroupV1("", h, Error))) return false;
  const std::string own = GroupOfProcess(h, getpid());
  // A command starts in this program's own group. A process target's home is the group it is in
  // now, which Create receives, with the own group as the fallback when that is unknown.
  const std::string home = Args ? own : GroupOfProcess(h, Pid);
  std::string parent;
  // For a command the target's start is empty, so only the own group's line is searched.
  if (!FindParentGroup(h, {Args ? std::string() : home, own}, parent, Error)) return false;
  auto group = std::make_unique<TCgroupLimit>();
  if (!group->Create(h, parent, NewName(""), home.empty() ? own : home, Error)) return false;
  // The guardian receives the group's undo record before any process enters the group; it receives
  // it again after the moves below.
  if (!group->SetQuota(PerMille, Error) || !TGuardianLink::SetGroup(group->UndoRecord(), Error))
    return false;
  if (Args) {
    // The group's procs file is given to SpawnProgram, so the command is placed in the group when
    // it starts rather than moved there afterwards.
    FChild = SpawnProgram(*Args, group->ProcsFile(), Error);
    if (FChild <= 0) {
      FChild = 0;
      return false;
    }
    FPid = FChild;
  } else {
    // Two rounds: a child forked while its parent moved stayed behind.
    for (int round = 0; round < 2; ++round) {
      for (pid_t p : ProcessTree(Pid)) {
        // The group's members are reread for each candidate, so a process that is already in the
        // group is skipped, not moved again.
        const std::vector<pid_t> in = group->Processes();
        if (std::find(in.begin(), in.end(), p) != in.end()) continue;
        std::u16string why;
        // A process that ended meanwhile is no failure.
        if (!group->Move(p, why) && ProcessAlive(p)) {
          Error = why;
          return false;
        }
      }
    }
    // Sent again after the moves, so the record the guardian holds covers the processes now in the
    // group.
    if (!TGuardianLink::SetGroup(group->UndoRecord(), Error)) return false;
    FPid = Pid;
  }
  FGroup = std::move(group);
  return true;
}

bool TTargetLimit::StartScope(const std::vector<std::string>& Args, int32_t PerMille,
                              std::u16string& Error) {
  const std::string unit = NewName(".scope");
  // The guardian learns the unit name before systemd-run starts it.
  if (!TGuardianLink::AddUnit(unit, Error)) return false;
  FChild = SpawnProgram(ScopeCommand(unit, PerMille, Args), "", Error);
  if (FChild <= 0) {
    FChild = 0;
    return false;
  }
  // FPid is systemd-run's process; with --scope it runs the command itself inside the scope, whose
  // group the worker reads.
  FPid = FChild;
  FUnit = unit;
  return true;
}

bool TTargetLimit::StartSignals(pid_t Pid, const std::vector<std::string>* Args,
                                std::u16string& Error) {
  if (Args) {
    FChild = SpawnProgram(*Args, "", Error);
    if (FChild <= 0) {
      FChild = 0;
      return false;
    }
    Pid = FChild;
  }
  std::vector<TProcessId> members;
  // A command that ended at once still started: its end is reported as any.
  if (Args)
    members.push_back(ProcessIdOf(Pid));
  else
    for (pid_t p : ProcessTree(Pid))
      if (TProcessId id = ProcessIdOf(p); id.Pid > 0) members.push_back(id);
  // ProcessIdOf gives a Pid of 0 or less for a process it could not read; those are dropped, so an
  // empty list means the target ended.
  std::erase_if(members, [](const TProcessId& m) { return m.Pid <= 0; });
  if (members.empty()) {
    Error = u"process " + Number(Pid) + u" has ended";
    return false;
  }
  // The guardian knows every process before any is stopped.
  if (!TGuardianLink::AddStoppable(members, Error)) return false;
  // Published under the lock because Processes and Undo read the members from other threads.
  std::lock_guard<std::mutex> lock(FLock);
  FMembers = members;
  FPid = Pid;
  return true;
}

void TTargetLimit::SetQuota(int32_t PerMille) {
  // Only stored here; the worker compares it each period with the value it last applied and makes
  // the change.
  FQuota = PerMille;
}

std::vector<pid_t> TTargetLimit::Processes() const {
  std::lock_guard<std::mutex> lock(FLock);
  // With a group, its own process list is used; otherwise the signal method's members, a list that
  // stays empty for the scope.
  if (FGroup) return FGroup->Processes();
  std::vector<pid_t> pids;
  for (const TProcessId& m : FMembers) pids.push_back(m.Pid);
  return pids;
}

int32_t TTargetLimit::Achieved() {
  if (!FActive || FEnded) return -1;
  const int64_t now = MonotonicNanoseconds();
  const int64_t used = FUsed.load();
  const int64_t span = now - FLastTime;
  // Too short a time says nothing yet (the first call right after the start).
  if (span < Period * 3) return -1;
  // 120 ms more processor time over 300 ms gives 400 per mille. A span under three periods returns
  // -1 above without moving the mark, so the next call covers the longer span.
  const int32_t share = int32_t(std::llround(double(used - FLastUsed) * 1000.0 / double(span)));
  FLastTime = now;
  FLastUsed = used;
  return std::max(share, 0);
}

void TTargetLimit::Stop() {
  // Returns when nothing was started; a worker that finished on its own is still joinable and gets
  // joined.
  if (!FActive && !FWorker.joinable()) return;
  FStopping = true;
  // The worker is joined before Undo, so no period can stop processes after Undo continued them.
  if (FWorker.joinable()) FWorker.join();
  Undo();
  if (FChild > 0) {
    // The command goes on at full speed; whoever ends first, it is collected.
    const pid_t child = FChild;
    // Collected at once if it has ended; otherwise a detached thread waits for it, so it does not
    // stay a zombie.
    if (waitpid(child, nullptr, WNOHANG) == 0)
      std::thread([child] { waitpid(child, nullptr, 0); }).detach();
    FChild = 0;
  }
  FActive = false;
  FGroup.reset();
  FUnit.clear();
  std::lock_guard<std::mutex> lock(FLock);
  FMembers.clear();
}

// ---- The worker --------------------------------------------------------------------------

void TTargetLimit::Work() {
  UsePreciseSleeps();
  // The budget is kept best at a priority above the program's; an ordinary
  // user may not raise it, which only costs precision.
  setpriority(PRIO_PROCESS, 0, -10);
  // FMechanism is set before the thread starts, so the choice holds for the worker's whole life.
  if (FMechanism == lmSignals)
    SignalPeriods();
  else
    WatchPeriods();
}

void TTargetLimit::Reap() {
  // Only a command started here is this program's child; a process target has nothing to collect.
  if (FChild <= 0) return;
  int status = 0;
  if (waitpid(FChild, &status, WNOHANG) != FChild) return;
  FChild = 0;
  std::lock_guard<std::mutex> lock(FLock);
  // In the workers Reap runs before SetEnded, so the exit code set here wins over SetEnded's
  // plainer text.
  if (WIFEXITED(status))
    FEndReason = u"the program ended (exit code " + Number(WEXITSTATUS(status)) + u")";
  else if (WIFSIGNALED(status))
    FEndReason = u"the program ended by signal " + Number(WTERMSIG(status));
}

void TTargetLimit::SetEnded(const std::u16string& Reason) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    // The first reason stays, except a freeze reason, which replaces whatever is there.
    if (FEndReason.empty() || Reason.find(u"freeze") != std::u16string::npos) FEndReason = Reason;
  }
  // Undo runs before FEnded is set, so a caller that sees Ended finds the limit already undone.
  Undo();
  FEnded = true;
}

bool TTargetLimit::WatchdogExpired() {
  if (!Watchdog) return false;
  const int64_t frequency = Timing.PerformanceFrequency.load(std::memory_order_relaxed);
  // FreezeLimit is in milliseconds and is converted to TimeSince's units: 2000 ms at a frequency
  // of 1000000 gives 2000000.
  const int64_t limit =
      int64_t(BurnState.FreezeLimit.load(std::memory_order_relaxed)) * frequency / 1000;
  const int64_t frozen = TimeSince(BurnState.LastMessageTime.load(std::memory_order_relaxed));
  if (frozen <= limit) return false;
  LogAdd(u"The user interface handled no message for " + Number(frozen * 1000 / frequency) +
             u" ms, longer than the freeze limit of " + Number(BurnState.FreezeLimit.load()) +
             u" ms: the program's limit is lifted",
         mlWarning);
  SetEnded(u"the freeze limit passed without the user interface handling a message");
  return true;
}

void TTargetLimit::WatchPeriods() {
  // applied starts at the quota the mechanism started with, so only later changes are sent.
  int32_t applied = FQuota.load();
  int32_t weight = 1;
  // The group's counter is read once here, so FUsed counts from the start. When no counter is
  // available, -1 makes the per-thread meter count instead.
  const int64_t usage0 = FGroup ? FGroup->Usage() : -1;
  TThreadMeter meter;
  std::vector<pid_t> pids = Processes();
  if (FUnit.empty()) meter.Start(pids);
  int64_t next = MonotonicNanoseconds();
  while (!FStopping) {
    next += Period;
    if (!SleepUntil(next, FStopping)) break;
    Reap();
    const int32_t quota = FQuota.load();
    if (quota != applied) {
      applied = quota;
      std::u16string error;
      if (FGroup) {
        if (!FGroup->SetQuota(quota, error)) LogAdd(error, mlWarning);
      } else if (!FUnit.empty()) {
        // systemctl runs as a child and is waited for, so quota changes apply in order. A failure
        // is logged and not retried, because applied already holds the new value.
        const pid_t p = SpawnProgram(ScopeQuotaCommand(FUnit, quota), "", error);
        if (p > 0)
          waitpid(p, nullptr, 0);
        else
          LogAdd(error, mlWarning);
      }
    }
    if (!FUnit.empty()) {
      // The scope's own group counts what it used.
      TCgroupHierarchy h;
      std::u16string ignored;
      if (FPid > 0 && FindCgroupV2("", h, ignored)) {
        const std::string group = GroupOfProcess(h, FPid);
        std::string text;
        if (!group.empty() && ReadSystemFile((h.Dir(group) + "/cpu.stat").c_str(), text)) {
          // cpu.stat gives usage_usec in microseconds, the total since the scope began. The 11
          // skips "usage_usec " and the value becomes nanoseconds.
          const size_t at = text.find("usage_usec ");
          if (at != std::string::npos)
            FUsed = std::strtoll(text.c_str() + at + 11, nullptr, 10) * 1000;
        }
      }
      Reap();
      // FChild is 0 once Reap collected systemd-run; the scope's process is then checked as well.
      if (FChild == 0 && !ProcessAlive(FPid)) {
        SetEnded(u"the program ended");
        return;
      }
    } else {
      pids = Processes();
      // The scheduler weighs a group as one thread and balances its threads
      // over the processors as one: on a busy machine a program with two
      // threads in a group of ordinary weight got one processor, not the
      // one and a half it got outside it (measured on two processors, the
      // quota never reached). Weighed as the threads it has ready to run on
      // every processor, its threads spread as they would outside the
      // group, and the quota is what limits them.
      int32_t runnable = 0;
      for (pid_t p : pids) runnable += RunnableThreads(p);
      // 3 runnable threads with four entries in ProcessProcessorsNow give a weight of 12. With
      // none runnable, the weight is still at least the processor count.
      runnable =
          std::max(runnable, 1) * std::max<int32_t>(int32_t(ProcessProcessorsNow().size()), 1);
      if (runnable != weight) {
        std::u16string error;
        std::lock_guard<std::mutex> lock(FLock);
        // weight changes only when the write succeeds, so a failed write is tried again next
        // period.
        if (FGroup && FGroup->SetWeight(runnable, error)) weight = runnable;
      }
      if (usage0 >= 0)
        FUsed = std::max<int64_t>(FGroup->Usage() - usage0, 0);
      else
        FUsed = meter.Sample(pids);
      // An empty process list means every process of the program ended.
      if (pids.empty()) {
        Reap();
        SetEnded(u"the program ended");
        return;
      }
    }
    if (WatchdogExpired()) return;
  }
}

// Keeps the members that live, adds their new descendants, and stops the new ones while the
// members stand stopped, so a child born in a stopped stretch does not run free.
std::vector<pid_t> TTargetLimit::RefreshMembers() {
  std::vector<TProcessId> alive;
  std::vector<pid_t> pids;
  // The lock is dropped while descendants are read and the guardian is told, then taken again to
  // publish the new list.
  bool stopped;
  {
    std::lock_guard<std::mutex> lock(FLock);
    stopped = FStopped;
    for (const TProcessId& m : FMembers)
      if (ProcessAlive(m)) {
        alive.push_back(m);
        pids.push_back(m.Pid);
      }
  }
  std::vector<TProcessId> fresh;
  if (!pids.empty())
    for (pid_t p : Descendants(pids))
      if (std::find(pids.begin(), pids.end(), p) == pids.end())
        if (TProcessId id = ProcessIdOf(p); id.Pid > 0) fresh.push_back(id);
  if (!fresh.empty()) {
    std::u16string error;
    if (!TGuardianLink::AddStoppable(fresh, error)) {
      // Never stop what the guardian would not continue.
      LogAdd(u"New processes of the program are not limited: " + error, mlWarning);
      fresh.clear();
    }
    for (const TProcessId& id : fresh) {
      if (stopped) kill(id.Pid, SIGSTOP);
      alive.push_back(id);
      pids.push_back(id.Pid);
    }
  }
  std::lock_guard<std::mutex> lock(FLock);
  FMembers = alive;
  return pids;
}

void TTargetLimit::StopAll() {
  std::lock_guard<std::mutex> lock(FLock);
  for (const TProcessId& m : FMembers) kill(m.Pid, SIGSTOP);
  // FStopped records the state so that ContinueAll and RefreshMembers can follow it.
  FStopped = true;
}

void TTargetLimit::ContinueAll() {
  std::lock_guard<std::mutex> lock(FLock);
  // Returning when not stopped avoids sending a signal to every member each period.
  if (!FStopped) return;
  for (const TProcessId& m : FMembers)
    if (ProcessAlive(m)) kill(m.Pid, SIGCONT);
  FStopped = false;
}

// Each Period: the members are refreshed and the allowance read. The processes then either stay
// stopped, or run until the allowance, less what stopping takes, is used up, and stay stopped
// until the period ends.
void TTargetLimit::SignalPeriods() {
  TThreadMeter meter;
  TSignalBudget budget;
  std::vector<pid_t> pids = RefreshMembers();
  meter.Start(pids);
  int32_t share = FQuota.load();
  budget.SetShare(share, Period);
  // Processors the program used while it ran, as last measured.
  double rate = 1.0;
  // What it takes between deciding to stop and the processes standing.
  constexpr int64_t Latency = 300000;
  int64_t periodStart = MonotonicNanoseconds();
  while (!FStopping) {
    const int64_t periodEnd = periodStart + Period;
    Reap();
    pids = RefreshMembers();
    if (pids.empty()) {
      Reap();
      SetEnded(u"the program ended");
      return;
    }
    const int32_t quota = FQuota.load();
    if (quota != share) {
      share = quota;
      budget.SetShare(std::max(quota, 0), Period);
    }
    int64_t used0 = meter.Sample(pids);
    FUsed = used0;
    const int64_t allowance = budget.Allowance();
    bool stoppedNow = false;
    // A negative quota leaves the processes running for the whole period and never touches the
    // budget.
    if (quota >= 0 && allowance <= 0) {
      StopAll();
      stoppedNow = true;
    } else {
      ContinueAll();
      int64_t lastTime = MonotonicNanoseconds(), lastUsed = used0;
      while (quota >= 0) {
        const int64_t now = MonotonicNanoseconds();
        const int64_t remaining = allowance - (lastUsed - used0);
        // rate times Latency is what the processes still use while being stopped: at 1.5
        // processors that is 450 microseconds, so they are stopped once 450 microseconds or less
        // remain.
        if (double(remaining) <= rate * double(Latency)) {
          StopAll();
          stoppedNow = true;
          break;
        }
        if (now >= periodEnd || FStopping) break;
        // 10 ms remaining at 2 processors gives 5 ms less 0.3 ms, a wait of 4.7 ms. Waits are held
        // between 0.2 and 10 ms and never pass the period's end; the 0.05 floor keeps the division
        // finite.
        int64_t wait = int64_t(double(remaining) / std::max(rate, 0.05)) - Latency;
        wait = std::clamp<int64_t>(wait, 200000, 10000000);
        wait = std::min(wait, periodEnd - now);
        SleepNanoseconds(wait);
        const int64_t total = meter.Sample(pids);
        const int64_t t = MonotonicNanoseconds();
        // The rate is updated only when time passed and usage grew, and never drops below 0.01
        // processors.
        if (t > lastTime && total > lastUsed)
          rate = std::max(double(total - lastUsed) / double(t - lastTime), 0.01);
        lastTime = t;
        lastUsed = total;
      }
    }
    if (!SleepUntil(periodEnd, FStopping)) break;
    const int64_t used = meter.Sample(pids);
    FUsed = used;
    // used - used0 is what this period consumed, including what ran during the stop's latency.
    if (quota >= 0) budget.EndPeriod(used - used0, stoppedNow);
    periodStart = periodEnd;
    // A machine too busy to wake this thread in time: no period is made up.
    if (MonotonicNanoseconds() - periodStart > Period) periodStart = MonotonicNanoseconds();
    if (WatchdogExpired()) return;
  }
  // Reached when Stop ends the loop; the processes are left running.
  ContinueAll();
}

// Runs once per start, from SetEnded on the worker or from Stop: the first call sets FUndone and
// later calls return.
void TTargetLimit::Undo() {
  std::u16string error;
  {
    std::lock_guard<std::mutex> lock(FLock);
    if (FUndone) return;
    FUndone = true;
    // The group is undone and the members continued under the lock, so Processes and Stop do not
    // see a half-undone state.
    if (FGroup && FGroup->Created() && !FGroup->Undo(error)) LogAdd(error, mlWarning);
    for (const TProcessId& m : FMembers)
      if (ProcessAlive(m)) kill(m.Pid, SIGCONT);
    FStopped = false;
  }
  if (!FUnit.empty()) {
    // A negative share sends an empty CPUQuota, lifting the scope's quota while the command keeps
    // running in it.
    const pid_t p = SpawnProgram(ScopeQuotaCommand(FUnit, -1), "", error);
    if (p > 0) waitpid(p, nullptr, 0);
  }
  // The guardian's records are cleared last, after the changes they describe were undone.
  TGuardianLink::Clear();
}

} // namespace lentiva
