/*
 * Reads process data from a /proc-style tree whose root is passed in, so each reader works on the
 * real /proc or on a laid-out folder alike. Files are read whole through ReadText, and stat files
 * are decoded by ParseProcStat into TProcStat, which most readers build on. Child lookup prefers
 * each thread's children file and falls back to a scan of every process's parent field;
 * Descendants walks these level by level. Per-thread processor time comes from schedstat or,
 * failing that, from stat ticks converted with a tick length cached at first use.
 */
#include "platform/uProcInfo.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

namespace lentiva {

const char* const ProcRoot = "/proc";

namespace {

std::string ProcPath(const std::string& Root, pid_t Pid, const char* Rest) {
  // Example: "/proc", 42 and "/stat" give "/proc/42/stat".
  return Root + "/" + std::to_string(Pid) + Rest;
}

// Without the C library's buffering: the signal method reads these files
// many times a second.
bool ReadText(const std::string& Path, std::string& Text) {
  Text.clear();
  const int fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // A read cut short by a signal is retried; an error returns false, and end of file returns
    // true.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return n == 0;
    }
    Text.append(buffer, size_t(n));
  }
}

// The numeric entries of a folder.
std::vector<pid_t> NumericEntries(const std::string& Dir) {
  std::vector<pid_t> ids;
  DIR* d = opendir(Dir.c_str());
  if (!d) return ids;
  while (dirent* e = readdir(d)) {
    const char* n = e->d_name;
    // Only names starting with 1 to 9 can be ids, which skips dot entries; strtol must then
    // consume the whole name.
    if (*n < '1' || *n > '9') continue;
    char* end = nullptr;
    const long v = std::strtol(n, &end, 10);
    if (*end == '\0' && v > 0) ids.push_back(pid_t(v));
  }
  closedir(d);
  // readdir gives no particular order, so the ids are sorted.
  std::sort(ids.begin(), ids.end());
  return ids;
}

int64_t NanosecondsPerTick() {
  static const int64_t perTick = [] {
    const long hz = sysconf(_SC_CLK_TCK);
    // Falls back to 100 ticks a second when sysconf gives none; at 100 Hz one tick is 10,000,000
    // ns.
    return int64_t(1000000000 / (hz > 0 ? hz : 100));
  }();
  return perTick;
}

} // namespace

bool ParseProcStat(const std::string& Text, TProcStat& Stat) {
  // The name stands in parentheses and may itself hold blanks and
  // parentheses: it ends at the last closing one.
  const size_t open = Text.find('(');
  const size_t close = Text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  TProcStat s;
  // atol reads the leading pid and stops at the blank before the name.
  s.Pid = pid_t(std::atol(Text.c_str()));
  s.Name = Text.substr(open + 1, close - open - 1);
  // Reading starts after the last ')', so a name such as "a) b" cannot shift the fields.
  std::istringstream rest(Text.substr(close + 1));
  // Fields from the third on: state, ppid, pgrp, session, tty, tpgid, flags,
  // minflt, cminflt, majflt, cmajflt, utime, stime, cutime, cstime,
  // priority, nice, num_threads, itrealvalue, starttime.
  std::string state;
  int64_t f[19] = {};
  // The state and all 19 numbers after it must parse, else the text is rejected.
  if (!(rest >> state) || state.empty()) return false;
  for (int64_t& v : f)
    if (!(rest >> v)) return false;
  s.State = state[0];
  s.Parent = pid_t(f[0]);
  s.Flags = uint64_t(f[5]);
  // utime plus stime only; the children's times are not counted.
  s.Ticks = uint64_t(f[10] + f[11]);
  s.StartTime = uint64_t(f[18]);
  // A pid of 0, or a text not starting with a number, is rejected only after the fields have
  // parsed.
  if (s.Pid <= 0) return false;
  Stat = s;
  return true;
}

bool ReadProcStat(pid_t Pid, TProcStat& Stat, const std::string& Root) {
  std::string text;
  return Pid > 0 && ReadText(ProcPath(Root, Pid, "/stat"), text) && ParseProcStat(text, Stat);
}

bool ProcessAlive(pid_t Pid, const std::string& Root) {
  TProcStat s;
  return ReadProcStat(Pid, s, Root) && !s.Ended();
}

bool ProcessAlive(const TProcessId& Id, const std::string& Root) {
  TProcStat s;
  // The start time must match too, so a new process that got the same pid counts as not alive.
  return ReadProcStat(Id.Pid, s, Root) && !s.Ended() && s.StartTime == Id.StartTime;
}

TProcessId ProcessIdOf(pid_t Pid, const std::string& Root) {
  TProcStat s;
  // A pid whose stat cannot be read gives the default {0, 0}.
  if (!ReadProcStat(Pid, s, Root)) return {};
  return {Pid, s.StartTime};
}

std::vector<pid_t> AllProcesses(const std::string& Root) {
  return NumericEntries(Root);
}

std::vector<pid_t> ChildProcesses(const std::vector<pid_t>& Parents, const std::string& Root) {
  std::set<pid_t> found;
  // Turns false at the first thread whose children file cannot be read; then whatever the files
  // gave is dropped and the scan decides alone.
  bool fromFiles = true;
  for (pid_t parent : Parents) {
    for (pid_t tid : NumericEntries(ProcPath(Root, parent, "/task"))) {
      std::string text;
      if (!ReadText(ProcPath(Root, parent, "/task/") + std::to_string(tid) + "/children", text)) {
        // The kernel keeps no children files (or the process is gone): the
        // scan below decides.
        fromFiles = false;
        break;
      }
      std::istringstream in(text);
      for (long child; in >> child;) found.insert(pid_t(child));
    }
    if (!fromFiles) break;
  }
  if (!fromFiles) {
    found.clear();
    const std::set<pid_t> parents(Parents.begin(), Parents.end());
    for (pid_t pid : AllProcesses(Root)) {
      TProcStat s;
      // A child that is itself one of Parents is left out.
      if (ReadProcStat(pid, s, Root) && parents.count(s.Parent) && !parents.count(pid))
        found.insert(pid);
    }
  }
  // Removes parents that turned up as children of other parents.
  for (pid_t parent : Parents) found.erase(parent);
  return {found.begin(), found.end()};
}

std::vector<pid_t> Descendants(const std::vector<pid_t>& Roots, const std::string& Root) {
  std::set<pid_t> found;
  std::vector<pid_t> level = Roots;
  // Without children files, one scan of every process gives all parents at
  // once; with them, each level is read from its parents.
  const bool files =
      !Roots.empty() && access((Root + "/" + std::to_string(Roots.front()) + "/task/" +
                                std::to_string(Roots.front()) + "/children")
                                   .c_str(),
                               R_OK) == 0;
  if (!files) {
    std::multimap<pid_t, pid_t> children;
    for (pid_t pid : AllProcesses(Root)) {
      TProcStat s;
      // Ended processes are left out of the map, so a zombie is never found.
      if (ReadProcStat(pid, s, Root) && !s.Ended()) children.emplace(s.Parent, pid);
    }
    while (!level.empty()) {
      std::vector<pid_t> next;
      for (pid_t parent : level) {
        const auto [from, to] = children.equal_range(parent);
        for (auto it = from; it != to; ++it)
          if (found.insert(it->second).second) next.push_back(it->second);
      }
      level = std::move(next);
    }
  } else {
    // The walk stops after 4096 levels at most.
    for (int depth = 0; depth < 4096 && !level.empty(); ++depth) {
      std::vector<pid_t> next;
      for (pid_t child : ChildProcesses(level, Root))
        if (found.insert(child).second) next.push_back(child);
      level = std::move(next);
    }
  }
  for (pid_t r : Roots) found.erase(r);
  return {found.begin(), found.end()};
}

std::vector<pid_t> ProcessTree(pid_t Pid, const std::string& Root) {
  std::vector<pid_t> tree;
  if (!ProcessAlive(Pid, Root)) return tree;
  tree.push_back(Pid);
  for (pid_t p : Descendants({Pid}, Root)) tree.push_back(p);
  return tree;
}

bool IsDescendantOf(pid_t Pid, pid_t Ancestor, const std::string& Root) {
  for (int depth = 0; depth < 4096 && Pid > 0; ++depth) {
    if (Pid == Ancestor) return true;
    TProcStat s;
    if (!ReadProcStat(Pid, s, Root)) return false;
    // Stops at a process naming itself as parent; a parent of 0, as the first process has, ends
    // the loop through Pid > 0.
    if (s.Parent == Pid) return false;
    Pid = s.Parent;
  }
  return false;
}

std::vector<std::pair<pid_t, int64_t>> ThreadTimes(pid_t Pid, const std::string& Root) {
  std::vector<std::pair<pid_t, int64_t>> times;
  const std::string task = ProcPath(Root, Pid, "/task/");
  for (pid_t tid : NumericEntries(task)) {
    const std::string dir = task + std::to_string(tid);
    std::string text;
    if (ReadText(dir + "/schedstat", text)) {
      // schedstat's first number is the time the thread has run on a processor, in nanoseconds.
      times.emplace_back(tid, int64_t(std::strtoll(text.c_str(), nullptr, 10)));
      continue;
    }
    TProcStat s;
    if (ReadText(dir + "/stat", text) && ParseProcStat(text, s))
      times.emplace_back(tid, int64_t(s.Ticks) * NanosecondsPerTick());
  }
  return times;
}

int32_t RunnableThreads(pid_t Pid, const std::string& Root) {
  int32_t n = 0;
  const std::string task = ProcPath(Root, Pid, "/task/");
  for (pid_t tid : NumericEntries(task)) {
    std::string text;
    TProcStat s;
    // Each thread is read from its own stat; one that ended meanwhile is not counted.
    if (ReadText(task + std::to_string(tid) + "/stat", text) && ParseProcStat(text, s) &&
        s.State == 'R')
      ++n;
  }
  return n;
}

int64_t ProcessUserId(pid_t Pid, const std::string& Root) {
  std::string text;
  if (!ReadText(ProcPath(Root, Pid, "/status"), text)) return -1;
  const size_t at = text.find("\nUid:");
  if (at == std::string::npos) return -1;
  // Skips the five characters of "\nUid:"; strtoll passes the tab and reads the first id listed,
  // the real one.
  return std::strtoll(text.c_str() + at + 5, nullptr, 10);
}

std::string UserName(int64_t Uid) {
  if (Uid < 0) return {};
  passwd pw{};
  passwd* found = nullptr;
  std::vector<char> buf(16384);
  // When the lookup fails, for any reason including a buffer too small for the entry, the number
  // is returned as text.
  if (getpwuid_r(uid_t(Uid), &pw, buf.data(), buf.size(), &found) == 0 && found && pw.pw_name)
    return pw.pw_name;
  return std::to_string(Uid);
}

std::string ProcessCommandLine(pid_t Pid, const std::string& Root) {
  std::string text;
  if (!ReadText(ProcPath(Root, Pid, "/cmdline"), text)) return {};
  while (!text.empty() && text.back() == '\0') text.pop_back();
  std::replace(text.begin(), text.end(), '\0', ' ');
  return text;
}

int32_t ProcessProcessorCount(pid_t Pid) {
  cpu_set_t set;
  CPU_ZERO(&set);
  // A pid that is gone, or any other failure, gives 0.
  if (sched_getaffinity(Pid, sizeof set, &set) != 0) return 0;
  return int32_t(CPU_COUNT(&set));
}

bool MaySignal(pid_t Pid) {
  // Signal 0 sends nothing; it only checks that the process exists and that this program may
  // signal it.
  return Pid > 0 && kill(Pid, 0) == 0;
}

} // namespace lentiva
