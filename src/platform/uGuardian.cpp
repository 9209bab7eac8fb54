/*
 * Keeps a helper process informed of what must be undone if this program dies, and is that
 * helper's code too. On this side one shared link, guarded by a mutex, holds the socket, the
 * guardian's id and a copy of everything told so far; each message is sent first and applied to
 * that copy only after the send succeeds. When a send fails, the guardian is started again and the
 * copy is replayed ahead of the new message. The guardian applies each complete line to its own
 * state with the same Apply and, once the socket ends, undoes that state.
 */
#include "platform/uGuardian.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>

#include "platform/uSpawn.h"
#include "platform/uSystem.h"
#include "platform/uUnicode.h"

extern char** environ;

namespace lentiva {

const char* const GuardianArgument = "--lentiva-guardian";

namespace {

// ---- Messages ---------------------------------------------------------------
// One message a line, its fields separated by tabs:
//   S pid start           a process that may be stopped
//   G version mount dir fallback enabled-in [pid origin]...
//                         a control group (replaces one with the same dir)
//   U unit                a systemd user unit
//   C                     everything has been undone

bool Plain(const std::string& Text) {
  // Tab and newline separate fields and messages, so a field holding either would split the line.
  return Text.find_first_of("\t\n") == std::string::npos;
}

std::string Line(const std::vector<std::string>& Fields) {
  std::string line;
  // Fields {"S","42","7"} become "S\t42\t7\n".
  for (size_t i = 0; i < Fields.size(); ++i) line += (i ? "\t" : "") + Fields[i];
  return line + "\n";
}

std::string StoppableMessage(const TProcessId& P) {
  return Line({"S", std::to_string(P.Pid), std::to_string(P.StartTime)});
}

std::string GroupMessage(const TCgroupUndo& U) {
  // An empty last field would be lost, since getline yields no trailing empty piece, leaving five
  // fields that Apply rejects; "-" keeps six.
  std::vector<std::string> f = {"G",        U.Version == cgV2 ? "2" : "1",          U.Mount, U.Dir,
                                U.Fallback, U.EnabledIn.empty() ? "-" : U.EnabledIn};
  for (const auto& [pid, origin] : U.Origins) {
    // A path the line cannot carry: the process goes to the fallback.
    if (!Plain(origin)) continue;
    f.push_back(std::to_string(pid));
    f.push_back(origin);
  }
  return Line(f);
}

std::vector<std::string> Fields(const std::string& Line) {
  std::vector<std::string> f;
  std::istringstream in(Line);
  for (std::string x; std::getline(in, x, '\t');) f.push_back(x);
  return f;
}

void Apply(TGuardianState& State, const std::string& Message) {
  const std::vector<std::string> f = Fields(Message);
  if (f.empty()) return;
  if (f[0] == "S" && f.size() == 3) {
    // atol and strtoull give 0 on text that is not a number, so a bad pid fails the check below.
    const TProcessId p{pid_t(std::atol(f[1].c_str())), std::strtoull(f[2].c_str(), nullptr, 10)};
    if (p.Pid > 0 &&
        std::find(State.Stoppable.begin(), State.Stoppable.end(), p) == State.Stoppable.end())
      State.Stoppable.push_back(p);
  } else if (f[0] == "G" && f.size() >= 6) {
    TCgroupUndo u;
    u.Version = f[1] == "2" ? cgV2 : cgV1;
    u.Mount = f[2];
    u.Dir = f[3];
    u.Fallback = f[4];
    u.EnabledIn = f[5] == "-" ? "" : f[5];
    // Fields after the sixth come in pid and origin pairs; an odd last field is ignored.
    for (size_t i = 6; i + 1 < f.size(); i += 2)
      u.Origins[pid_t(std::atol(f[i].c_str()))] = f[i + 1];
    // A group sent again with more origins replaces the earlier entry instead of being kept twice.
    std::erase_if(State.Groups, [&](const TCgroupUndo& g) { return g.Dir == u.Dir; });
    // Only groups this program made: never an arbitrary folder.
    if (u.Dir.size() > u.Mount.size() && u.Dir.compare(0, u.Mount.size(), u.Mount) == 0)
      State.Groups.push_back(u);
  } else if (f[0] == "U" && f.size() == 2) {
    State.Units.push_back(f[1]);
  } else if (f[0] == "C") {
    State = TGuardianState{};
  }
}

// ---- This program's side ------------------------------------------------------

struct TLink {
  std::mutex Lock;
  // Starting this path runs this program's own file again.
  std::string Program = "/proc/self/exe";
  int Fd = -1;
  pid_t Pid = 0;
  TGuardianState State;
};

TLink& Link() {
  // A function-local static is built once, on first call, in a thread-safe way.
  static TLink link;
  return link;
}

bool SendRaw(TLink& L, const std::string& Text) {
  size_t done = 0;
  while (done < Text.size()) {
    // MSG_NOSIGNAL makes a gone guardian an EPIPE error instead of a SIGPIPE that would end this
    // program.
    const ssize_t n = send(L.Fd, Text.data() + done, Text.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A send of 0 bytes counts as failure, so the loop cannot spin forever.
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

std::string StateMessages(const TGuardianState& S) {
  std::string text;
  for (const TProcessId& p : S.Stoppable) text += StoppableMessage(p);
  for (const TCgroupUndo& g : S.Groups) text += GroupMessage(g);
  for (const std::string& u : S.Units) text += Line({"U", u});
  return text;
}

bool StartGuardian(TLink& L, std::u16string& Error) {
  if (L.Fd >= 0) close(L.Fd);
  L.Fd = -1;
  // Reaps the old guardian without blocking if it has already exited.
  if (L.Pid > 0) waitpid(L.Pid, nullptr, WNOHANG);
  L.Pid = StartGuardianProcess(L.Program, L.Fd, Error);
  return L.Pid > 0;
}

// Sends Text, starting the guardian (again) when it is not there; a new
// guardian first gets everything it has to keep.
bool Send(TLink& L, const std::string& Text, std::u16string& Error) {
  if (L.Fd >= 0 && SendRaw(L, Text)) return true;
  if (!StartGuardian(L, Error)) return false;
  // The replayed state goes first; the new message is not yet in L.State, because callers apply it
  // only after Send succeeds.
  if (SendRaw(L, StateMessages(L.State) + Text)) return true;
  Error = u"the guardian cannot be reached: " + FromUtf8(SystemErrorText(errno));
  return false;
}

} // namespace

pid_t StartGuardianProcess(const std::string& Program, int& Fd, std::u16string& Error) {
  int fds[2];
  // Both ends are closed on exec; the dup2 copy made in the child does not carry that flag, so
  // only descriptor 3 survives into the guardian.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    Error = u"the guardian cannot be started: " + FromUtf8(SystemErrorText(errno));
    return 0;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t held;
  sigemptyset(&held);
  // The signals stay blocked in the child until RunGuardian has set them to be ignored, and
  // process group 0 gives it a group of its own.
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, s);
  posix_spawnattr_setsigmask(&attr, &held);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  // What the process list shows: the program's own name, not the link.
  std::string program = Program, arg = GuardianArgument, fd = "3";
  char real[4096];
  // readlink does not end the text with a zero, so its length is used; when Program is no link, it
  // is shown as it is.
  const ssize_t n = readlink(Program.c_str(), real, sizeof real - 1);
  std::string shown = n > 0 ? std::string(real, size_t(n)) : Program;
  char* argv[] = {shown.data(), arg.data(), fd.data(), nullptr};
  pid_t pid = 0;
  const int err = posix_spawn(&pid, program.c_str(), &fa, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  // Only the guardian keeps its end, so once the guardian has gone, sends on fds[0] fail instead
  // of filling a buffer no one reads.
  close(fds[1]);
  if (err != 0) {
    close(fds[0]);
    Error = u"the guardian cannot be started: " + FromUtf8(SystemErrorText(err));
    return 0;
  }
  Fd = fds[0];
  return pid;
}

void UndoGuardianState(const TGuardianState& State) {
  // A process left stopped is the worse harm: it goes first.
  for (const TProcessId& p : State.Stoppable)
    if (ProcessAlive(p)) kill(p.Pid, SIGCONT);
  for (const TCgroupUndo& g : State.Groups) {
    std::u16string error;
    // Errors are dropped: each group is tried regardless of the others.
    UndoCgroup(g, error);
  }
  for (const std::string& unit : State.Units) {
    std::u16string error;
    // An empty CPUQuota= assignment resets the unit's quota; each call is waited for in turn.
    const pid_t pid = SpawnProgram(
        {"systemctl", "--user", "set-property", "--runtime", unit, "CPUQuota="}, "", error);
    if (pid > 0) waitpid(pid, nullptr, 0);
  }
  // Processes stopped while the groups moved cannot be, but a last round
  // costs nothing.
  for (const TProcessId& p : State.Stoppable)
    if (ProcessAlive(p)) kill(p.Pid, SIGCONT);
}

int RunGuardian(int Argc, char** Argv) {
  if (Argc < 3) return 2;
  const int fd = std::atoi(Argv[2]);
  // Ignoring comes before unblocking, so a signal held back since the spawn is discarded rather
  // than delivered.
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU})
    signal(s, SIG_IGN);
  // Held back by the program that started it until now.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Nothing else of the program that started it stays open here.
  syscall(SYS_close_range, unsigned(fd) + 1, ~0u, 0u);
  TGuardianState state;
  std::string pending;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // End of file or an error both mean this program has ended.
    if (n <= 0) break;
    pending.append(buffer, size_t(n));
    size_t end;
    // A partial line waits in pending for its newline; a last line without one is never applied.
    while ((end = pending.find('\n')) != std::string::npos) {
      Apply(state, pending.substr(0, end));
      pending.erase(0, end + 1);
    }
  }
  UndoGuardianState(state);
  return 0;
}

void TGuardianLink::SetProgram(const std::string& File) {
  TLink& l = Link();
  std::lock_guard<std::mutex> lock(l.Lock);
  l.Program = File;
}

bool TGuardianLink::AddStoppable(const std::vector<TProcessId>& Processes, std::u16string& Error) {
  TLink& l = Link();
  std::lock_guard<std::mutex> lock(l.Lock);
  std::string text;
  for (const TProcessId& p : Processes) {
    if (std::find(l.State.Stoppable.begin(), l.State.Stoppable.end(), p) != l.State.Stoppable.end())
      continue;
    text += StoppableMessage(p);
  }
  // With nothing new and a guardian running, nothing is sent; without a running guardian, even
  // empty text goes through Send, which starts one.
  if (text.empty() && l.Fd >= 0) return true;
  if (!Send(l, text, Error)) return false;
  // Apply skips pids already held, so repeated processes are stored once.
  for (const TProcessId& p : Processes) Apply(l.State, StoppableMessage(p));
  return true;
}

bool TGuardianLink::SetGroup(const TCgroupUndo& Undo, std::u16string& Error) {
  TLink& l = Link();
  std::lock_guard<std::mutex> lock(l.Lock);
  // Origins are not checked here: GroupMessage drops those that cannot be carried.
  if (!Plain(Undo.Dir) || !Plain(Undo.Mount) || !Plain(Undo.Fallback) || !Plain(Undo.EnabledIn)) {
    Error = u"the control group's path cannot be handed to the guardian";
    return false;
  }
  const std::string message = GroupMessage(Undo);
  if (!Send(l, message, Error)) return false;
  Apply(l.State, message);
  return true;
}

bool TGuardianLink::AddUnit(const std::string& Unit, std::u16string& Error) {
  TLink& l = Link();
  std::lock_guard<std::mutex> lock(l.Lock);
  if (!Plain(Unit)) {
    Error = u"the unit's name cannot be handed to the guardian";
    return false;
  }
  const std::string message = Line({"U", Unit});
  if (!Send(l, message, Error)) return false;
  Apply(l.State, message);
  return true;
}

void TGuardianLink::Clear() {
  TLink& l = Link();
  std::lock_guard<std::mutex> lock(l.Lock);
  // The copy is emptied first, so a later guardian is never told of things already undone, even
  // when "C" cannot be sent.
  l.State = TGuardianState{};
  if (l.Fd >= 0 && !SendRaw(l, Line({"C"}))) {
    // A guardian that is gone has nothing to keep.
    close(l.Fd);
    l.Fd = -1;
  }
}

pid_t TGuardianLink::GuardianPid() {
  TLink& l = Link();
  std::lock_guard<std::mutex> lock(l.Lock);
  // The id counts only while the socket is open.
  return l.Fd >= 0 ? l.Pid : 0;
}

} // namespace lentiva
