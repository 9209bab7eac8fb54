#pragma once
// The guardian: a small process that undoes a program limit when this program
// ends without undoing it itself (a crash, SIGKILL). It is this program's own
// file started again with an internal first argument, which main() hands to
// RunGuardian before anything else starts. It reads a socket whose other end
// only this program holds (the end is closed on every exec, so no program
// started from here keeps it open); when the socket reaches its end, this
// program has ended, and the guardian continues every process it was told
// may be stopped (the same process: its start time is checked), lifts the
// quota of every control group it was told of and moves their processes
// back, resets the quota of every systemd unit it was told of, and ends.
//
// The guardian runs in a process group of its own and ignores the terminal's
// and the usual termination signals: a Ctrl+C in the terminal, or a SIGTERM to
// the program's processes by name, must not end it before it has done its
// work. This program tells it when it has undone everything itself.
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/uCgroup.h"
#include "platform/uProcInfo.h"

namespace lentiva {

// The first argument that makes the program the guardian.
extern const char* const GuardianArgument;

// The guardian's main: Argv[2] is the number of the socket's descriptor.
int RunGuardian(int Argc, char** Argv);

// What the guardian undoes when this program ends: the messages' content.
struct TGuardianState {
  std::vector<TProcessId> Stoppable;
  std::vector<TCgroupUndo> Groups;
  std::vector<std::string> Units;
};

// Undoes everything in State (what the guardian does at the end).
void UndoGuardianState(const TGuardianState& State);

// Starts Program as a guardian and returns its id with Fd the socket's end
// to write to; 0 with the reason when it cannot. The guardian starts in a
// process group of its own with the termination signals held back until it
// ignores them, so that a Ctrl+C in the terminal never reaches it.
pid_t StartGuardianProcess(const std::string& Program, int& Fd, std::u16string& Error);

// This program's side: the guardian is started on first use and kept until
// the program ends. Every call is safe from any thread. Each call returns
// false with the reason when the guardian cannot be started or reached; the
// caller must not then stop or limit anything.
class TGuardianLink {
public:
  // The program file started as guardian (default: this program's own).
  static void SetProgram(const std::string& File);
  // Processes that may be stopped from now on.
  static bool AddStoppable(const std::vector<TProcessId>& Processes, std::u16string& Error);
  // A control group to undo, with the origins known so far (sent again
  // whenever more are known).
  static bool SetGroup(const TCgroupUndo& Undo, std::u16string& Error);
  // A systemd unit whose quota is to be reset ("--user" units).
  static bool AddUnit(const std::string& Unit, std::u16string& Error);
  // Everything this program had the guardian keep has been undone.
  static void Clear();
  // The guardian's process id; 0 when none runs.
  static pid_t GuardianPid();
};

} // namespace lentiva
