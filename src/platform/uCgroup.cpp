/*
 * Finds the cgroup hierarchy that carries the cpu controller, picks a parent group in which this
 * user may make a child, and manages that child group. The child group caps and weights the CPU
 * time of the processes moved into it. Every path is prefixed with a root folder, so the same code
 * can also read a folder laid out like the system's. TCgroupLimit::Create makes the group, on
 * cgroup v2 first handing the cpu controller down in the parent, and keeps an undo record of what
 * it changed. SetQuota, SetWeight and Move then write the group's control files, and Move also
 * notes where each process came from. Undo, which the destructor also runs, lifts the quota, moves
 * the processes back and removes the group.
 */
#include "platform/uCgroup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "platform/uClock.h"
#include "platform/uSystem.h"
#include "platform/uUnicode.h"

namespace lentiva {

namespace {

std::u16string U(const std::string& Text) {
  return FromUtf8(Text);
}

std::u16string SystemReason(int Code) {
  return U(SystemErrorText(Code));
}

bool ReadText(const std::string& Path, std::string& Text) {
  return ReadSystemFile(Path.c_str(), Text);
}

// Writes Text to a control file in one write, as the kernel expects; false
// with errno set when it refuses. (Truncating means nothing to the kernel's
// files; a folder laid out like them then holds the last value written.)
bool WriteControl(const std::string& Path, const std::string& Text) {
  const int fd = open(Path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t n;
  // A write interrupted by a signal is retried. errno is saved around close, so the caller's
  // message reports the write's failure. Success needs every byte written.
  do n = write(fd, Text.data(), Text.size());
  while (n < 0 && errno == EINTR);
  const int err = errno;
  close(fd);
  errno = err;
  return n == ssize_t(Text.size());
}

// mountinfo escapes blanks and a few other bytes as \ooo.
std::string Unescape(const std::string& Text) {
  std::string out;
  for (size_t i = 0; i < Text.size(); ++i) {
    // A backslash with a digit and three characters after it is an octal escape: "\040" becomes a
    // blank.
    if (Text[i] == '\\' && i + 3 < Text.size() &&
        std::isdigit(static_cast<unsigned char>(Text[i + 1]))) {
      out += char(std::strtol(Text.substr(i + 1, 3).c_str(), nullptr, 8));
      i += 3;
    } else {
      out += Text[i];
    }
  }
  return out;
}

// Splits List at Separator and compares whole words, so "cpu" does not match "cpuacct".
bool HasWord(const std::string& List, const std::string& Word, char Separator) {
  std::istringstream in(List);
  for (std::string w; std::getline(in, w, Separator);)
    if (w == Word) return true;
  return false;
}

std::string Parent(const std::string& Group) {
  // Parent("/a/b") is "/a", Parent("/a") is "/", and the root is its own parent.
  if (Group.empty() || Group == "/") return "/";
  const size_t slash = Group.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : Group.substr(0, slash);
}

bool Writable(const std::string& Path) {
  return faccessat(AT_FDCWD, Path.c_str(), W_OK, AT_EACCESS) == 0;
}

// A file that cannot be read counts as not empty.
bool Empty(const std::string& ProcsFile) {
  std::string text;
  if (!ReadText(ProcsFile, text)) return false;
  return text.find_first_not_of(" \n") == std::string::npos;
}

std::vector<pid_t> ReadProcs(const std::string& Dir) {
  std::vector<pid_t> pids;
  std::string text;
  if (!ReadText(Dir + "/cgroup.procs", text)) return pids;
  std::istringstream in(text);
  for (long p; in >> p;) pids.push_back(pid_t(p));
  return pids;
}

// A control file's words, line breaks counting as blanks.
std::string ReadWords(const std::string& Path) {
  std::string text;
  ReadText(Path, text);
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// The cgroup v2 group's child may get the cpu controller; why not otherwise.
bool V2Suitable(const TCgroupHierarchy& H, const std::string& Group, std::u16string& Why) {
  const std::string dir = H.Dir(Group);
  // The checks run in order: the controller is offered to the group, then the group and its procs
  // file are writable; a group that already hands cpu down needs nothing more.
  if (!HasWord(ReadWords(dir + "/cgroup.controllers"), "cpu", ' ')) {
    Why = u"the cpu controller is not delegated to this user";
    return false;
  }
  if (!Writable(dir) || !Writable(dir + "/cgroup.procs")) {
    Why = u"this user may not write the group " + U(Group);
    return false;
  }
  if (HasWord(ReadWords(dir + "/cgroup.subtree_control"), "cpu", ' ')) return true;
  if (!Writable(dir + "/cgroup.subtree_control")) {
    Why = u"this user may not hand the cpu controller down in " + U(Group);
    return false;
  }
  // Only a group without processes of its own (or the root) may hand a
  // controller down.
  if (Group != "/" && !Empty(dir + "/cgroup.procs")) {
    Why = u"the group " + U(Group) + u" holds processes";
    return false;
  }
  return true;
}

bool V1Suitable(const TCgroupHierarchy& H, const std::string& Group, std::u16string& Why) {
  const std::string dir = H.Dir(Group);
  struct stat st {};
  // On cgroup v1 the group only has to exist as a folder that this user may write.
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    Why = u"the group " + U(Group) + u" is missing";
    return false;
  }
  if (!Writable(dir)) {
    Why = u"this user may not write the cgroup v1 cpu hierarchy; run as root";
    return false;
  }
  return true;
}

} // namespace

std::vector<TMountEntry> ParseMountInfo(const std::string& Text) {
  std::vector<TMountEntry> mounts;
  std::istringstream in(Text);
  for (std::string line; std::getline(in, line);) {
    // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
    const size_t dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    std::istringstream head(line.substr(0, dash)), tail(line.substr(dash + 3));
    std::string id, parent, dev, root, point, fstype, source, super;
    // Lines that lack a field are skipped; the super options may be absent and then stay empty.
    if (!(head >> id >> parent >> dev >> root >> point)) continue;
    if (!(tail >> fstype >> source)) continue;
    tail >> super;
    // Only the mount point (unescaped), the file system type and the super options are kept.
    mounts.push_back({Unescape(point), fstype, super});
  }
  return mounts;
}

std::vector<TCgroupEntry> ParseProcCgroup(const std::string& Text) {
  std::vector<TCgroupEntry> entries;
  std::istringstream in(Text);
  for (std::string line; std::getline(in, line);) {
    // Lines read "id:controllers:path". The path is everything after the second colon, so a colon
    // inside it is kept. A cgroup v2 line such as "0::/a" has empty controllers.
    const size_t first = line.find(':');
    if (first == std::string::npos) continue;
    const size_t second = line.find(':', first + 1);
    if (second == std::string::npos) continue;
    entries.push_back({line.substr(first + 1, second - first - 1), line.substr(second + 1)});
  }
  return entries;
}

bool FindCgroupV2(const std::string& Root, TCgroupHierarchy& H, std::u16string& Reason) {
  std::string text;
  if (!ReadText(Root + "/proc/self/mountinfo", text)) {
    Reason = u"the mounted file systems cannot be read";
    return false;
  }
  for (const TMountEntry& m : ParseMountInfo(text)) {
    // The first cgroup2 mount decides: when its root does not offer the cpu controller, no other
    // mount is tried.
    if (m.FsType != "cgroup2") continue;
    H = TCgroupHierarchy{cgV2, Root + m.MountPoint, Root, false};
    // A trailing slash is dropped so that appending "/file" gives a single slash.
    if (!H.Mount.empty() && H.Mount.back() == '/') H.Mount.pop_back();
    if (HasWord(ReadWords(H.Mount + "/cgroup.controllers"), "cpu", ' ')) return true;
    Reason = u"the cpu controller is not available in the cgroup v2 hierarchy (it is bound to "
             u"cgroup v1 or switched off)";
    return false;
  }
  Reason = u"no cgroup v2 hierarchy is mounted";
  return false;
}

bool FindCgroupV1(const std::string& Root, TCgroupHierarchy& H, std::u16string& Reason) {
  std::string text;
  if (!ReadText(Root + "/proc/self/mountinfo", text)) {
    Reason = u"the mounted file systems cannot be read";
    return false;
  }
  for (const TMountEntry& m : ParseMountInfo(text)) {
    // A v1 mount qualifies when its super options name cpu; cpuacct beside it enables Usage.
    if (m.FsType != "cgroup" || !HasWord(m.SuperOptions, "cpu", ',')) continue;
    H = TCgroupHierarchy{cgV1, Root + m.MountPoint, Root, HasWord(m.SuperOptions, "cpuacct", ',')};
    if (!H.Mount.empty() && H.Mount.back() == '/') H.Mount.pop_back();
    return true;
  }
  Reason = u"no cgroup v1 hierarchy with the cpu controller is mounted";
  return false;
}

std::string GroupOfProcess(const TCgroupHierarchy& H, pid_t Pid) {
  std::string text;
  if (!ReadText(H.ProcDir() + "/" + std::to_string(Pid) + "/cgroup", text)) return {};
  for (const TCgroupEntry& e : ParseProcCgroup(text)) {
    // On v2 the process's entry is the one without controllers; on v1 it is the one whose
    // controller list includes cpu. When no entry matches, the result is empty.
    const bool match =
        H.Version == cgV2 ? e.Controllers.empty() : HasWord(e.Controllers, "cpu", ',');
    if (!match) continue;
    // A group removed while the process was in it.
    std::string path = e.Path;
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() &&
        path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
      path.erase(path.size() - deleted.size());
    // The root group comes back as "/".
    return path.empty() ? "/" : path;
  }
  return {};
}

bool FindParentGroup(const TCgroupHierarchy& H, const std::vector<std::string>& Starts,
                     std::string& Parent, std::u16string& Reason) {
  std::u16string first;
  for (const std::string& start : Starts) {
    if (start.empty()) continue;
    // Each start is tried from itself up to the root, and the first suitable group wins: "/a/b"
    // tries "/a/b", then "/a", then "/". The reason reported is the first failure met.
    for (std::string g = start;; g = lentiva::Parent(g)) {
      std::u16string why;
      const bool ok = H.Version == cgV2 ? V2Suitable(H, g, why) : V1Suitable(H, g, why);
      if (ok) {
        Parent = g;
        return true;
      }
      if (first.empty()) first = why;
      if (g == "/") break;
    }
  }
  Reason = first.empty() ? u"the group of the program is not known" : first;
  // When the controller is not delegated, a hint on how to run the program is added.
  if (H.Version == cgV2 && Reason.find(u"delegated") != std::u16string::npos)
    Reason += u"; run with systemd-run --user or as root";
  return false;
}

void QuotaForShare(int32_t PerMille, int64_t& QuotaUs, int64_t& PeriodUs) {
  // The period is 100 ms; a quota under 1 ms is spread over a 1 s period instead. For example 500
  // per mille gives 50000 of 100000 µs, 5 gives 5000 of 1000000, and 0 gives the floor of 1000 of
  // 1000000. Above 1000 the quota exceeds the period, which allows more than one processor.
  constexpr int64_t Smallest = 1000;
  PeriodUs = 100000;
  QuotaUs = int64_t(std::max(PerMille, 0)) * PeriodUs / 1000;
  if (QuotaUs < Smallest) {
    PeriodUs = 1000000;
    QuotaUs = std::max<int64_t>(int64_t(std::max(PerMille, 0)) * PeriodUs / 1000, Smallest);
  }
}

std::string CpuMaxText(int32_t PerMille) {
  // A negative share means no limit.
  if (PerMille < 0) return "max 100000";
  int64_t quota = 0, period = 0;
  QuotaForShare(PerMille, quota, period);
  return std::to_string(quota) + " " + std::to_string(period);
}

bool UndoCgroup(const TCgroupUndo& Undo, std::u16string& Error) {
  if (Undo.Dir.empty()) return true;
  // The quota is lifted before the processes are moved out.
  if (Undo.Version == cgV2)
    WriteControl(Undo.Dir + "/cpu.max", "max");
  else
    WriteControl(Undo.Dir + "/cpu.cfs_quota_us", "-1");
  // A process forked while the others move lands in the group: a few rounds.
  bool removed = false;
  int err = 0;
  // Up to 20 rounds, 5 ms apart. Each round moves every listed process to the group Move recorded,
  // or else to Fallback, and then tries rmdir. A folder that is already gone counts as removed.
  for (int round = 0; round < 20 && !removed; ++round) {
    for (pid_t pid : ReadProcs(Undo.Dir)) {
      const std::string id = std::to_string(pid);
      auto origin = Undo.Origins.find(pid);
      std::vector<std::string> places;
      if (origin != Undo.Origins.end()) places.push_back(origin->second);
      places.push_back(Undo.Fallback);
      bool moved = false;
      for (std::string place : places) {
        // A group that is gone: its nearest parent still there.
        while (!moved && place.size() >= Undo.Mount.size() && !place.empty()) {
          if (place != Undo.Dir && WriteControl(place + "/cgroup.procs", id)) moved = true;
          if (moved || place == Undo.Mount) break;
          place = place.substr(0, place.rfind('/'));
        }
        if (moved) break;
      }
    }
    removed = rmdir(Undo.Dir.c_str()) == 0 || errno == ENOENT;
    if (!removed) {
      // The errno of the last failed rmdir is kept for the message.
      err = errno;
      SleepNanoseconds(5000000);
    }
  }
  // The cpu controller is withdrawn from the parent only when Create handed it down, and this
  // happens even when the group could not be removed.
  if (!Undo.EnabledIn.empty()) WriteControl(Undo.EnabledIn + "/cgroup.subtree_control", "-cpu");
  if (removed) return true;
  Error = u"the control group " + U(Undo.Dir) + u" cannot be removed: " + SystemReason(err);
  return false;
}

// The destructor undoes the group and drops any error.
TCgroupLimit::~TCgroupLimit() {
  std::u16string error;
  Undo(error);
}

bool TCgroupLimit::Create(const TCgroupHierarchy& H, const std::string& Parent,
                          const std::string& Name, const std::string& Fallback,
                          std::u16string& Error) {
  std::u16string ignored;
  // A group made earlier is undone first, so one object holds at most one group.
  Undo(ignored);
  FH = H;
  const std::string parentDir = H.Dir(Parent);
  const std::string dir = parentDir + "/" + Name;
  std::string enabledIn;
  if (H.Version == cgV2) {
    // On v2, a parent that does not yet hand cpu down gets it switched on here. The parent is
    // remembered in enabledIn so that undoing switches it off again.
    if (!HasWord(ReadWords(parentDir + "/cgroup.subtree_control"), "cpu", ' ')) {
      if (!WriteControl(parentDir + "/cgroup.subtree_control", "+cpu")) {
        Error = u"the cpu controller cannot be handed down in " + U(Parent) + u": " +
                SystemReason(errno);
        return false;
      }
      enabledIn = parentDir;
    }
  }
  // When the folder cannot be made, the controller switched on above is withdrawn again.
  if (mkdir(dir.c_str(), 0755) != 0) {
    Error = u"the control group " + U(dir) + u" cannot be made: " + SystemReason(errno);
    if (!enabledIn.empty()) WriteControl(enabledIn + "/cgroup.subtree_control", "-cpu");
    return false;
  }
  // The undo record is filled only once the folder exists. Fallback is where processes go back to
  // when their origin is not known.
  FUndo = TCgroupUndo{};
  FUndo.Version = H.Version;
  FUndo.Mount = H.Mount;
  FUndo.Dir = dir;
  FUndo.Fallback = H.Dir(Fallback);
  FUndo.EnabledIn = enabledIn;
  return true;
}

bool TCgroupLimit::SetQuota(int32_t PerMille, std::u16string& Error) {
  if (!Created()) return false;
  bool ok;
  if (FH.Version == cgV2) {
    ok = WriteControl(FUndo.Dir + "/cpu.max", CpuMaxText(PerMille));
  } else {
    // -1 is cgroup v1's value for no quota.
    int64_t quota = -1, period = 100000;
    if (PerMille >= 0) QuotaForShare(PerMille, quota, period);
    // The kernel checks the pair on each write: a quota that is lifted goes
    // first, and a period change comes before the quota that needs it.
    ok = WriteControl(FUndo.Dir + "/cpu.cfs_quota_us", "-1") &&
         WriteControl(FUndo.Dir + "/cpu.cfs_period_us", std::to_string(period)) &&
         WriteControl(FUndo.Dir + "/cpu.cfs_quota_us", std::to_string(quota));
  }
  if (!ok) Error = u"the quota of " + U(FUndo.Dir) + u" cannot be set: " + SystemReason(errno);
  return ok;
}

bool TCgroupLimit::SetWeight(int32_t Threads, std::u16string& Error) {
  if (!Created()) return false;
  // The weight grows with the thread count, which is at least 1. v2 takes 100 per thread up to
  // 10000, v1 takes 1024 per thread up to 262144; for example 4 threads give 400 or 4096.
  const int64_t n = std::max(Threads, 1);
  const bool ok = FH.Version == cgV2
                      ? WriteControl(FUndo.Dir + "/cpu.weight",
                                     std::to_string(std::min<int64_t>(100 * n, 10000)))
                      : WriteControl(FUndo.Dir + "/cpu.shares",
                                     std::to_string(std::min<int64_t>(1024 * n, 262144)));
  if (!ok) Error = u"the weight of " + U(FUndo.Dir) + u" cannot be set: " + SystemReason(errno);
  return ok;
}

bool TCgroupLimit::Move(pid_t Pid, std::u16string& Error) {
  if (!Created()) return false;
  // The origin is read before the move; after it, the process's group is this one.
  const std::string from = GroupOfProcess(FH, Pid);
  if (!WriteControl(ProcsFile(), std::to_string(Pid))) {
    Error = u"process " + U(std::to_string(Pid)) + u" cannot be moved into the control group: " +
            SystemReason(errno);
    return false;
  }
  // Only an origin outside this group is recorded, so that UndoCgroup returns the process there.
  if (!from.empty() && FH.Dir(from) != FUndo.Dir) FUndo.Origins[Pid] = FH.Dir(from);
  return true;
}

std::vector<pid_t> TCgroupLimit::Processes() const {
  return Created() ? ReadProcs(FUndo.Dir) : std::vector<pid_t>();
}

int64_t TCgroupLimit::Usage() const {
  if (!Created()) return -1;
  std::string text;
  if (FH.Version == cgV2) {
    if (!ReadText(FUndo.Dir + "/cpu.stat", text)) return -1;
    const size_t at = text.find("usage_usec ");
    if (at == std::string::npos) return -1;
    // "usage_usec " is 11 characters long; the microseconds are multiplied by 1000 to give
    // nanoseconds, the unit of v1's cpuacct.usage.
    return std::strtoll(text.c_str() + at + 11, nullptr, 10) * 1000;
  }
  // v1 gives usage only when cpuacct is mounted together with cpu; otherwise, and on any read
  // failure, the result is -1.
  if (!FH.Accounting || !ReadText(FUndo.Dir + "/cpuacct.usage", text)) return -1;
  return std::strtoll(text.c_str(), nullptr, 10);
}

bool TCgroupLimit::Undo(std::u16string& Error) {
  if (!Created()) return true;
  const bool ok = UndoCgroup(FUndo, Error);
  // The record is cleared even when removal failed.
  FUndo = TCgroupUndo{};
  return ok;
}

} // namespace lentiva
