/*
 * Applies a priority class to each thread of the process, with threads found by listing
 * /proc/self/task. It reads every thread's policy, real-time priority and nice, and builds a
 * target that keeps how far a thread's nice lies above the main thread's. It then writes the
 * targets back, main thread first, and puts back every thread already changed when one is refused.
 * The session's autogroup nice is saved once in file-scope state, raised for High and Real Time,
 * and given back for Normal or at exit through an atexit handler. RestoreProcessPriorities replays
 * a snapshot from ReadProcessPriorities and classes threads started since.
 */
#include "platform/uPriority.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/uSystem.h"
#include "platform/uUnicode.h"

namespace lentiva {

// Indexed by TPriorityClass, so the order must follow the enum.
const char16_t* const PriorityClassNames[PriorityClassCount] = {u"Normal", u"High", u"Real Time"};

namespace {

constexpr int HighNice = -10;
// Low real-time priorities: the kernel's own real-time threads keep precedence.
constexpr int RealTimePriority = 2;

pid_t CurrentThreadId() {
  // The kernel's thread id, as listed in /proc/self/task; given to sched_setscheduler and
  // setpriority it acts on that one thread.
  return pid_t(syscall(SYS_gettid));
}

bool ReadPriority(pid_t Tid, TThreadPriority& P) {
  P.Tid = Tid;
  P.Policy = sched_getscheduler(Tid);
  if (P.Policy < 0) return false;
  sched_param param{};
  if (sched_getparam(Tid, &param) != 0) return false;
  P.RealTime = param.sched_priority;
  // getpriority may return -1 as a real nice value, so errno is cleared before and checked after
  // to tell a failure apart.
  errno = 0;
  P.Nice = getpriority(PRIO_PROCESS, id_t(Tid));
  return errno == 0;
}

// Sets policy first when leaving real time (nice is kept meanwhile by the
// kernel), nice first when entering it. Returns the errno of a refusal, else 0.
int ApplyPriority(const TThreadPriority& P) {
  sched_param param{};
  // The real-time policies need a priority from 1 up; the other policies take only 0.
  param.sched_priority = P.Policy == SCHED_RR || P.Policy == SCHED_FIFO ? P.RealTime : 0;
  if (sched_setscheduler(P.Tid, P.Policy, &param) != 0) return errno;
  if (setpriority(PRIO_PROCESS, id_t(P.Tid), P.Nice) != 0) return errno;
  return 0;
}

// One step below a thread at Nice.
int NiceBelow(int Nice) {
  // A higher nice is a lower priority; 19 is the weakest, so a thread already there stays at 19.
  return Nice < 19 ? Nice + 1 : 19;
}

std::vector<pid_t> ProcessThreads() {
  std::vector<pid_t> ids;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
      ids.push_back(pid_t(std::strtol(entry->d_name, nullptr, 10)));
    }
    closedir(dir);
  }
  return ids;
}

TThreadPriority Target(TPriorityClass Class, const TThreadPriority& Current, int MainNice) {
  // Example: main at nice 0 and a thread at 1 gives offset 1, so High makes it -10 + 1 = -9 and
  // Real Time gives it priority 2 - 1 = 1. A thread at or below the main thread gets offset 0.
  const int offset = Current.Nice > MainNice ? Current.Nice - MainNice : 0;
  TThreadPriority p = Current;
  switch (Class) {
  case pcRealTime:
    p.Policy = SCHED_RR;
    p.RealTime = RealTimePriority - (offset > 0 ? 1 : 0);
    break;
  case pcHigh:
  case pcNormal:
    p.Policy = SCHED_OTHER;
    p.RealTime = 0;
    p.Nice = (Class == pcHigh ? HighNice : 0) + offset;
    break;
  }
  return p;
}

std::u16string RefusalText(TPriorityClass Class, int Error) {
  return u"The system refused the priority class \"" + std::u16string(PriorityClassNames[Class]) +
         u"\": Error Code " + FromUtf8(std::to_string(Error)) + u" - " +
         FromUtf8(SystemErrorText(Error));
}

// With the scheduler's automatic session groups, nice orders threads only
// within a session: programs of other sessions (another terminal, the
// desktop's programs) share each processor group against group. So the
// session's group takes the class's nice too, and the burn threads take
// precedence over the programs of other sessions as they do over their own.
// What the group had is given back when the program ends normally.
constexpr const char* AutogroupFile = "/proc/self/autogroup";

bool ReadAutogroupNice(int& Nice) {
  FILE* f = std::fopen(AutogroupFile, "re");
  if (!f) return false;
  char text[128] = {};
  const bool read = std::fgets(text, sizeof text, f) != nullptr;
  std::fclose(f);
  // The number follows the six characters of " nice "; without that marker the reading fails.
  const char* nice = read ? std::strstr(text, " nice ") : nullptr;
  if (!nice) return false;
  Nice = int(std::strtol(nice + 6, nullptr, 10));
  return true;
}

bool WriteAutogroupNice(int Nice) {
  FILE* f = std::fopen(AutogroupFile, "we");
  if (!f) return false;
  const bool written = std::fprintf(f, "%d", Nice) > 0;
  // fprintf only buffers, so a write the kernel refuses shows in fclose's result, which is checked
  // too.
  return std::fclose(f) == 0 && written;
}

// The group's nice as found before the first change, kept for RestoreRestore and for a later
// Normal; AutogroupChanged makes sure it is saved and the exit handler registered only once.
int OriginalAutogroupNice = 0;
bool AutogroupChanged = false;

void RestoreAutogroup() {
  int nice;
  // Writes only when the group has moved away from the saved value.
  if (AutogroupChanged && ReadAutogroupNice(nice) && nice != OriginalAutogroupNice)
    WriteAutogroupNice(OriginalAutogroupNice);
}

void SetAutogroupNice(int Nice) {
  int current;
  // Nothing happens when the file cannot be read or already holds Nice; a failed write is not
  // reported.
  if (!ReadAutogroupNice(current) || current == Nice) return;
  if (!AutogroupChanged) {
    OriginalAutogroupNice = current;
    AutogroupChanged = true;
    std::atexit(RestoreAutogroup);
  }
  WriteAutogroupNice(Nice);
}

} // namespace

bool SetProcessPriorityClass(TPriorityClass Class, std::u16string& Error) {
  Error.clear();
  // An out-of-range class is taken as Normal, which also keeps the PriorityClassNames index in
  // range.
  if (Class > pcRealTime) Class = pcNormal;
  const pid_t mainId = getpid();
  TThreadPriority main;
  if (!ReadPriority(mainId, main)) {
    Error = RefusalText(Class, errno);
    return false;
  }
  // The state of each thread before any change: both the input to Target and the record for
  // rolling back.
  std::vector<TThreadPriority> before;
  before.push_back(main);
  for (pid_t tid : ProcessThreads()) {
    TThreadPriority p;
    // A thread that ended meanwhile needs nothing.
    if (tid != mainId && ReadPriority(tid, p)) before.push_back(p);
  }
  // The main thread goes first: when it is refused, nothing has changed yet.
  for (size_t i = 0; i < before.size(); ++i) {
    const int error = ApplyPriority(Target(Class, before[i], main.Nice));
    // ESRCH means the thread ended after it was read, which is not a refusal.
    if (error == 0 || error == ESRCH) continue;
    // Puts back every thread up to and including the refused one, in the same order; their own
    // errors are ignored.
    for (size_t j = 0; j <= i; ++j) ApplyPriority(before[j]);
    Error = RefusalText(Class, error);
    return false;
  }
  // Reached only when every thread took its target. Real Time gives the group HighNice as well;
  // Normal returns the saved value only if an earlier call changed it.
  if (Class != pcNormal)
    SetAutogroupNice(HighNice);
  else if (AutogroupChanged)
    SetAutogroupNice(OriginalAutogroupNice);
  return true;
}

TPriorityClass GetProcessPriorityClass() {
  TThreadPriority main;
  // A main thread that cannot be read counts as Normal.
  if (!ReadPriority(getpid(), main)) return pcNormal;
  if (main.Policy == SCHED_RR || main.Policy == SCHED_FIFO) return pcRealTime;
  return main.Nice < 0 ? pcHigh : pcNormal;
}

std::vector<TThreadPriority> ReadProcessPriorities() {
  std::vector<TThreadPriority> threads;
  const pid_t mainId = getpid();
  TThreadPriority p;
  if (ReadPriority(mainId, p)) threads.push_back(p);
  for (pid_t tid : ProcessThreads())
    if (tid != mainId && ReadPriority(tid, p)) threads.push_back(p);
  return threads;
}

bool RestoreProcessPriorities(const std::vector<TThreadPriority>& Saved, std::u16string& Error) {
  Error.clear();
  TPriorityClass mainClass = pcNormal;
  int mainNice = 0;
  std::vector<pid_t> known;
  for (const TThreadPriority& p : Saved) {
    known.push_back(p.Tid);
    // A snapshot from ReadProcessPriorities holds the main thread first, so the class used for
    // error text and for late threads is known before the others are applied.
    if (p.Tid == getpid()) {
      mainClass = p.Policy == SCHED_RR || p.Policy == SCHED_FIFO ? pcRealTime
                  : p.Nice < 0                                   ? pcHigh
                                                                 : pcNormal;
      mainNice = p.Nice;
    }
    const int error = ApplyPriority(p);
    // Goes on after a refusal so that as many threads as possible return; only the first error is
    // kept.
    if (error != 0 && error != ESRCH && Error.empty()) Error = RefusalText(mainClass, error);
  }
  for (pid_t tid : ProcessThreads()) {
    TThreadPriority current;
    // Threads missing from Saved started after the snapshot and are put in the restored class
    // relative to the saved main nice.
    if (std::find(known.begin(), known.end(), tid) != known.end() || !ReadPriority(tid, current))
      continue;
    const int error = ApplyPriority(Target(mainClass, current, mainNice));
    if (error != 0 && error != ESRCH && Error.empty()) Error = RefusalText(mainClass, error);
  }
  return Error.empty();
}

bool SetThreadPriorityLower() {
  TThreadPriority main, self;
  if (!ReadPriority(getpid(), main) || !ReadPriority(CurrentThreadId(), self)) return false;
  TThreadPriority lower = self;
  if (self.Policy == SCHED_RR || self.Policy == SCHED_FIFO) {
    // Under real time the step is one priority below the main thread, never below 1, the lowest
    // real-time priority.
    lower.RealTime = main.RealTime > 1 ? main.RealTime - 1 : 1;
    lower.Policy = self.Policy;
  }
  // Under SCHED_OTHER this is the whole step: main at -10 gives -9.
  lower.Nice = NiceBelow(main.Nice);
  return ApplyPriority(lower) == 0;
}

int LowerThreadNice() {
  TThreadPriority main;
  // When the main thread cannot be read it is taken as nice 0, which gives 1.
  return NiceBelow(ReadPriority(getpid(), main) ? main.Nice : 0);
}

} // namespace lentiva
