#pragma once
// Other processes as the kernel shows them in /proc: their state, parent,
// start time, user, command line, processor time per thread, children, and
// whether this program may signal them. Every reader takes the folder that
// stands for /proc, so that tests can lay one out.
//
// A process id alone names a process only until it ends: the kernel hands the
// number out again. A process is therefore remembered with its start time
// (TProcessId), and a remembered one is only acted on while both still match.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lentiva {

// The usual /proc.
extern const char* const ProcRoot;

// A process as remembered: its id and its start time (clock ticks after boot).
struct TProcessId {
  pid_t Pid = 0;
  uint64_t StartTime = 0;
  bool operator==(const TProcessId& Other) const = default;
  bool operator<(const TProcessId& Other) const {
    return Pid != Other.Pid ? Pid < Other.Pid : StartTime < Other.StartTime;
  }
};

// What /proc/<pid>/stat says of a process.
struct TProcStat {
  pid_t Pid = 0;
  std::string Name; // the kernel's short name (comm), at most 15 bytes
  char State = '?'; // R, S, D, T (stopped), t, Z (zombie), X, I ...
  pid_t Parent = 0;
  uint64_t Flags = 0;
  uint64_t Ticks = 0; // user and system time, clock ticks
  uint64_t StartTime = 0;
  bool KernelThread() const { return (Flags & 0x00200000u) != 0; }
  // Ended but not yet collected by its parent, or gone.
  bool Ended() const { return State == 'Z' || State == 'X' || State == 'x'; }
};

// Parses the text of a stat file; false when it is not one.
bool ParseProcStat(const std::string& Text, TProcStat& Stat);
bool ReadProcStat(pid_t Pid, TProcStat& Stat, const std::string& Root = ProcRoot);

// The process is there and has not ended (a zombie has ended).
bool ProcessAlive(pid_t Pid, const std::string& Root = ProcRoot);
// The remembered process is still the one running under its id.
bool ProcessAlive(const TProcessId& Id, const std::string& Root = ProcRoot);
// The process's id with its start time; Pid 0 when there is none.
TProcessId ProcessIdOf(pid_t Pid, const std::string& Root = ProcRoot);

// Every process id in Root, ascending.
std::vector<pid_t> AllProcesses(const std::string& Root = ProcRoot);
// The processes whose parent is one of Parents (not Parents themselves), from
// the threads' children files where the kernel has them, else from a scan of
// every process.
std::vector<pid_t> ChildProcesses(const std::vector<pid_t>& Parents,
                                  const std::string& Root = ProcRoot);
// Every process below Roots (not Roots themselves), ascending.
std::vector<pid_t> Descendants(const std::vector<pid_t>& Roots, const std::string& Root = ProcRoot);
// Pid and every process below it (empty when Pid does not run).
std::vector<pid_t> ProcessTree(pid_t Pid, const std::string& Root = ProcRoot);
// Pid is Ancestor or lies below it.
bool IsDescendantOf(pid_t Pid, pid_t Ancestor, const std::string& Root = ProcRoot);

// Every thread of the process with the processor time it has run, in
// nanoseconds (the scheduler's own count, from schedstat; where the kernel
// keeps none, the thread's clock ticks converted). Empty when the process
// is gone.
std::vector<std::pair<pid_t, int64_t>> ThreadTimes(pid_t Pid, const std::string& Root = ProcRoot);

// The threads of the process that run or wait for a processor (state R).
int32_t RunnableThreads(pid_t Pid, const std::string& Root = ProcRoot);

// The real user id of the process; -1 when it cannot be read.
int64_t ProcessUserId(pid_t Pid, const std::string& Root = ProcRoot);
// The user's login name, or the number when the system knows no name.
std::string UserName(int64_t Uid);
// The command line with its arguments separated by blanks; empty for a
// kernel thread or a process that is gone.
std::string ProcessCommandLine(pid_t Pid, const std::string& Root = ProcRoot);
// The number of processors the process may run on; 0 when it cannot be read.
int32_t ProcessProcessorCount(pid_t Pid);

// This program may send signals to the process: it runs as the process's
// user, or as root. A process that is gone gives false.
bool MaySignal(pid_t Pid);

} // namespace lentiva
