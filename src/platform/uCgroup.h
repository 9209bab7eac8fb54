#pragma once
// The kernel's control groups as far as limiting one program's processor time
// needs them: where the hierarchy with the cpu controller is mounted (the
// unified cgroup v2 one, or the cgroup v1 "cpu" one), which group this
// program may make a child group in, and the file protocol of such a child
// group: make it, set its quota, move processes in, read what they used,
// and at the end set the quota back, move every process back to the group it
// came from and remove the group.
//
// Every path starts at a root folder given by the caller ("" for the real
// file system), under which /proc and the mount points are looked up, so
// that tests can run everything against a folder laid out like them.
//
// cgroup v2 allows processes only in groups that do not hand a controller to
// their children (the root group excepted), so a child group with the cpu
// controller can only be made below a group that has no processes of its
// own, or already hands the cpu controller down, or is the root. The walk
// for such a group starts at the group of the program to be limited, then at
// this program's own group, and goes up to the root.
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lentiva {

enum TCgroupVersion : uint8_t { cgV1, cgV2 };

// One line of /proc/<pid>/mountinfo.
struct TMountEntry {
  std::string MountPoint;
  std::string FsType;
  std::string SuperOptions;
};
std::vector<TMountEntry> ParseMountInfo(const std::string& Text);

// One line of /proc/<pid>/cgroup: the v1 controllers ("cpu,cpuacct"; empty
// for the unified hierarchy) and the group's path ("/a/b").
struct TCgroupEntry {
  std::string Controllers;
  std::string Path;
};
std::vector<TCgroupEntry> ParseProcCgroup(const std::string& Text);

// A mounted hierarchy that holds the cpu controller.
struct TCgroupHierarchy {
  TCgroupVersion Version = cgV2;
  // The mount point under the root folder, without a closing "/".
  std::string Mount;
  // The root folder everything is looked up under.
  std::string Root;
  // v1: cpuacct is mounted with cpu, so a group reports its usage.
  bool Accounting = false;
  std::string ProcDir() const { return Root + "/proc"; }
  // The full path of a group ("/a/b" or "/").
  std::string Dir(const std::string& Group) const {
    return Group == "/" || Group.empty() ? Mount : Mount + Group;
  }
};

// The unified hierarchy when the cpu controller is available in it; false
// with the reason otherwise.
bool FindCgroupV2(const std::string& Root, TCgroupHierarchy& H, std::u16string& Reason);
// The cgroup v1 hierarchy with the cpu controller; false with the reason.
bool FindCgroupV1(const std::string& Root, TCgroupHierarchy& H, std::u16string& Reason);

// The group of a process in the hierarchy ("/a/b"); empty when unknown.
std::string GroupOfProcess(const TCgroupHierarchy& H, pid_t Pid);

// The first group, walking up from each of Starts in turn, below which this
// program may make a child group that gets the cpu controller; false with
// the reason when there is none.
bool FindParentGroup(const TCgroupHierarchy& H, const std::vector<std::string>& Starts,
                     std::string& Parent, std::u16string& Reason);

// The period and quota in microseconds for a share in per mille of one
// processor: a period of 100 ms, or of one second where the quota would
// fall below the kernel's smallest (1 ms); 0 gives the smallest quota.
void QuotaForShare(int32_t PerMille, int64_t& QuotaUs, int64_t& PeriodUs);
// What cpu.max holds for the share ("40000 100000"); "max 100000" for none
// (a negative share).
std::string CpuMaxText(int32_t PerMille);

// What undoing a child group needs; also what the guardian is told.
struct TCgroupUndo {
  TCgroupVersion Version = cgV2;
  std::string Mount; // the hierarchy's mount point (under the root folder)
  std::string Dir;   // the child group's full path
  // Where a process goes back to when the group it came from is not known
  // (a child started after the limit began): a full path.
  std::string Fallback;
  // Where each process moved in came from: full paths.
  std::map<pid_t, std::string> Origins;
  // The parent's subtree_control got "+cpu" from this program.
  std::string EnabledIn;
};

// Quota off, every process back where it came from (else to the fallback,
// else up the parents of either), the group removed, and the cpu controller
// handed back where it was enabled for it. False with the reason when the
// group could not be removed; what could be done is done.
bool UndoCgroup(const TCgroupUndo& Undo, std::u16string& Error);

// A child group made for one limit.
class TCgroupLimit {
public:
  TCgroupLimit() = default;
  ~TCgroupLimit();
  TCgroupLimit(const TCgroupLimit&) = delete;
  TCgroupLimit& operator=(const TCgroupLimit&) = delete;

  // Makes the group Name below Parent (a group path of H), enabling the cpu
  // controller there when needed. Fallback: the group a process goes back to
  // when its own is not known (a group path). False with the reason.
  bool Create(const TCgroupHierarchy& H, const std::string& Parent, const std::string& Name,
              const std::string& Fallback, std::u16string& Error);
  bool Created() const { return !FUndo.Dir.empty(); }
  // Per mille of one processor; negative: no limit.
  bool SetQuota(int32_t PerMille, std::u16string& Error);
  // The group's weight among its siblings: that of Threads ordinary threads
  // (cpu.shares 1024 each in v1, cpu.weight 100 each in v2).
  bool SetWeight(int32_t Threads, std::u16string& Error);
  // Moves the whole process (every thread) into the group, remembering where
  // it was.
  bool Move(pid_t Pid, std::u16string& Error);
  // The processes in the group now.
  std::vector<pid_t> Processes() const;
  // Processor time the group's processes used so far, nanoseconds; -1 when
  // the hierarchy does not count it.
  int64_t Usage() const;
  // See UndoCgroup; afterwards the object holds no group.
  bool Undo(std::u16string& Error);
  const TCgroupUndo& UndoRecord() const { return FUndo; }
  // The group's full path and its cgroup.procs file.
  const std::string& Dir() const { return FUndo.Dir; }
  std::string ProcsFile() const { return FUndo.Dir + "/cgroup.procs"; }

private:
  TCgroupHierarchy FH;
  TCgroupUndo FUndo;
};

} // namespace lentiva
