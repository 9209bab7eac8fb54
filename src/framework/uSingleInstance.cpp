#include "framework/uSingleInstance.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "framework/uFiles.h"
#include "framework/uParams.h"
#include "platform/uSystem.h"
#include "platform/uUnicode.h"
#include "util/uLogger.h"
#include "util/uVersionInfo.h"

namespace lentiva {

namespace {

// How often a second start tries to reach a first instance that holds the
// lock but may not listen yet, and how many connections are served at once
// (more wait in the backlog until one ends, at the latest at its deadline).
constexpr int ConnectRetryMs = 100;
constexpr size_t MaxConnections = 32;

using TClock = std::chrono::steady_clock;

struct TConnection {
  int Fd = -1;
  TClock::time_point Deadline;
  std::string Bytes;
};

struct TInstance {
  int LockFd = -1;
  int ListenFd = -1;
  int WakeFds[2] = {-1, -1};
  std::string SocketPath;
  std::thread Listener;
  std::mutex Mutex;
  std::deque<std::u16string> Pending;
};

TInstance* Instance = nullptr;
TInstanceCheck LastCheck = icFirst;
std::u16string Problem, Notice;

std::u16string ErrnoText(int Code) {
  return FromUtf8(SystemErrorText(Code));
}

std::u16string Number(long long Value) {
  return FromUtf8(std::to_string(Value));
}

void CloseFd(int& Fd) {
  if (Fd >= 0) close(Fd);
  Fd = -1;
}

// Why Dir is no folder only this user can enter (no link, owned by the user,
// no rights for group or others); empty when it is one.
std::u16string NotPrivate(const std::string& Dir) {
  // Without its trailing slash, so that a link is seen as a link.
  std::string path = Dir;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return ErrnoText(errno);
  if (!S_ISDIR(st.st_mode)) return u"it is no folder";
  if (st.st_uid != geteuid()) return u"it belongs to user id " + Number(st.st_uid);
  if ((st.st_mode & 077) != 0) return u"other users have rights on it";
  return {};
}

// Makes Dir (mode 0700) unless it exists; empty when it is then this user's
// private folder, else why not.
std::u16string MakePrivateDir(const std::string& Dir) {
  if (mkdir(Dir.c_str(), 0700) != 0 && errno != EEXIST) return ErrnoText(errno);
  return NotPrivate(Dir);
}

std::string WithSlash(std::string Dir) {
  if (Dir.empty() || Dir.back() != '/') Dir += '/';
  return Dir;
}

// The user's own cache folder, from XDG_CACHE_HOME or HOME; empty when
// neither names an absolute folder.
std::string CacheHome() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && *cache == '/') return WithSlash(cache);
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return WithSlash(home) + ".cache/";
  return {};
}

std::string PrivateRuntimeDir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime == '/') {
    std::string dir = WithSlash(runtime);
    if (NotPrivate(dir).empty()) return dir;
  }
  const std::string name = ToUtf8(GetProjectInfo(piInternalName)) + "-" + std::to_string(geteuid());
  const char* tmp = std::getenv("TMPDIR");
  std::string shared = WithSlash(tmp && *tmp == '/' ? tmp : "/tmp") + name + "/";
  const std::u16string why = MakePrivateDir(shared);
  if (why.empty()) return shared;
  // Another local user may have made the folder first (the temporary folder
  // is everybody's): the guard then lives in this user's own cache folder,
  // where nobody else can make anything.
  Notice = u"The folder " + FromUtf8(shared) + u" for the single-instance socket is refused (" +
           why + u")";
  const std::string cache = CacheHome();
  if (!cache.empty()) {
    mkdir(cache.c_str(), 0700);
    std::string own = cache + name + "/";
    const std::u16string ownWhy = MakePrivateDir(own);
    if (ownWhy.empty()) {
      Notice += u"; it is made in " + FromUtf8(own) + u" instead";
      return own;
    }
    Problem = Notice + u", and so is " + FromUtf8(own) + u" (" + ownWhy + u")";
  } else {
    Problem = Notice;
  }
  Notice.clear();
  return {};
}

bool MakeAddress(const std::string& Path, sockaddr_un& Address) {
  std::memset(&Address, 0, sizeof Address);
  Address.sun_family = AF_UNIX;
  if (Path.size() >= sizeof Address.sun_path) return false;
  std::memcpy(Address.sun_path, Path.c_str(), Path.size() + 1);
  return true;
}

int MsUntil(TClock::time_point Deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now()).count();
  return left <= 0 ? 0 : int(left);
}

// Waits until Fd is ready for Events or Deadline passes.
bool WaitFor(int Fd, short Events, TClock::time_point Deadline) {
  for (;;) {
    pollfd p{Fd, Events, 0};
    const int n = poll(&p, 1, MsUntil(Deadline));
    if (n > 0) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

// The second start: hand the command line to the running instance and wait
// for its acknowledgement, all before the deadline.
TInstanceCheck Forward(const std::string& SocketPath, const std::u16string& CommandLine) {
  const auto deadline =
      TClock::now() + std::chrono::milliseconds(Framework.InstanceTimeouts.HandOverMs);
  const std::string bytes = ToUtf8(CommandLine);
  if (bytes.size() > MaxForwardedCommandLine) {
    Problem = u"The command line is longer than " + Number(MaxForwardedCommandLine) + u" bytes";
    return icNotAcknowledged;
  }
  sockaddr_un address;
  if (!MakeAddress(SocketPath, address)) return icNotAcknowledged;
  int fd = -1;
  for (;;) {
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return icNotAcknowledged;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
    // Not listening yet, or its backlog is full: try again shortly.
    Problem = ErrnoText(errno);
    CloseFd(fd);
    if (MsUntil(deadline) == 0) return icNotAcknowledged;
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::min(ConnectRetryMs, MsUntil(deadline))));
  }
  Problem.clear();
  // Only this user's own instance gets the command line.
  ucred peer{};
  socklen_t peerSize = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 || peer.uid != geteuid()) {
    Problem = u"The single-instance socket " + FromUtf8(SocketPath) + u" is served by user id " +
              Number(peer.uid);
    close(fd);
    return icNotAcknowledged;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += size_t(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!WaitFor(fd, POLLOUT, deadline)) break;
    } else {
      break;
    }
  }
  char ack = 0;
  bool acknowledged = false;
  if (done == bytes.size() && shutdown(fd, SHUT_WR) == 0) {
    while (WaitFor(fd, POLLIN, deadline)) {
      const ssize_t n = recv(fd, &ack, 1, 0);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      acknowledged = n == 1 && ack == '1';
      break;
    }
  }
  close(fd);
  return acknowledged ? icHandedOver : icNotAcknowledged;
}

void Finish(TInstance* Self, TConnection& C) {
  const TInstanceMessage message = DecodeInstanceMessage(C.Bytes);
  if (!message.Accepted) {
    LogAdd(u"Refused a handed-over command line: " + message.Refusal, mlWarning);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(Self->Mutex);
    Self->Pending.push_back(message.CommandLine);
  }
  // The socket's buffer is empty, so one byte always fits at once.
  send(C.Fd, "1", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (Framework.ForwardedCommandLineHook) Framework.ForwardedCommandLineHook();
}

// Reads what the connection has; true when it is done with (finished,
// refused or broken).
bool Serve(TInstance* Self, TConnection& C) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = recv(C.Fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      C.Bytes.append(buffer, size_t(n));
      if (C.Bytes.size() > MaxForwardedCommandLine) {
        LogAdd(u"Refused a handed-over command line longer than " +
                   Number(MaxForwardedCommandLine) + u" bytes",
               mlWarning);
        return true;
      }
      continue;
    }
    if (n == 0) {
      Finish(Self, C);
      return true;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
    LogAdd(u"Receiving a handed-over command line failed: " + ErrnoText(errno), mlError);
    return true;
  }
}

// A connection from another user is refused at once.
bool FromThisUser(int Fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(Fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid())
    return true;
  LogAdd(u"Refused a command line handed over by user id " + Number(peer.uid) + u" (process " +
             Number(peer.pid) + u")",
         mlWarning);
  return false;
}

void Listen(TInstance* Self) {
  std::vector<TConnection> connections;
  std::vector<pollfd> fds;
  for (;;) {
    const bool accepting = connections.size() < MaxConnections;
    fds.assign({{Self->WakeFds[0], POLLIN, 0}, {accepting ? Self->ListenFd : -1, POLLIN, 0}});
    int timeout = -1;
    for (const auto& c : connections) {
      fds.push_back({c.Fd, POLLIN, 0});
      const int left = MsUntil(c.Deadline);
      timeout = timeout < 0 ? left : std::min(timeout, left);
    }
    if (poll(fds.data(), fds.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) break;
    // Serve before accepting, so that the poll entries still match.
    for (size_t i = connections.size(); i-- > 0;) {
      TConnection& c = connections[i];
      bool done = fds[2 + i].revents != 0 && Serve(Self, c);
      if (!done && MsUntil(c.Deadline) == 0) {
        LogAdd(u"Gave up on a local client that did not deliver a command line within " +
                   Number(Framework.InstanceTimeouts.MessageMs) + u" ms",
               mlWarning);
        done = true;
      }
      if (done) {
        close(c.Fd);
        connections.erase(connections.begin() + std::ptrdiff_t(i));
      }
    }
    if (!accepting || !(fds[1].revents & POLLIN)) continue;
    while (connections.size() < MaxConnections) {
      const int fd = accept4(Self->ListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) break;
      if (!FromThisUser(fd)) {
        close(fd);
        continue;
      }
      connections.push_back(
          {fd,
           TClock::now() + std::chrono::milliseconds(Framework.InstanceTimeouts.MessageMs),
           {}});
    }
  }
  for (auto& c : connections) close(c.Fd);
}

// The first start: listen on the socket, replacing one that a crashed
// instance left behind (the lock tells that it no longer runs).
bool StartListening(TInstance& Self) {
  sockaddr_un address;
  if (!MakeAddress(Self.SocketPath, address)) return false;
  unlink(Self.SocketPath.c_str());
  Self.ListenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (Self.ListenFd < 0) return false;
  const mode_t oldMask = umask(0177);
  const int bound = bind(Self.ListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  umask(oldMask);
  if (bound != 0 || chmod(Self.SocketPath.c_str(), 0600) != 0 || listen(Self.ListenFd, 64) != 0)
    return false;
  if (pipe2(Self.WakeFds, O_CLOEXEC) != 0) return false;
  Self.Listener = std::thread(Listen, &Self);
  return true;
}

void FreeInstance(TInstance* Self, bool RemoveSocket) {
  if (Self->Listener.joinable()) {
    const char wake = 0;
    while (write(Self->WakeFds[1], &wake, 1) < 0 && errno == EINTR) {
    }
    Self->Listener.join();
  }
  CloseFd(Self->ListenFd);
  CloseFd(Self->WakeFds[0]);
  CloseFd(Self->WakeFds[1]);
  if (RemoveSocket) unlink(Self->SocketPath.c_str());
  // The lock file stays: removing it could let a start that opened it before
  // the removal run next to one that creates a new one.
  CloseFd(Self->LockFd);
  delete Self;
}

uint64_t Fnv1a(const std::string& Bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : Bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

} // namespace

std::u16string InstanceName() {
  InitPaths(); // once per run; later calls change nothing
  return RealPath(Folders.ExeFileName);
}

std::string InstanceSocketPath(const std::u16string& Name) {
  const std::string dir = PrivateRuntimeDir();
  if (dir.empty()) return {};
  static const char digits[] = "0123456789abcdef";
  uint64_t hash = Fnv1a(ToUtf8(Name));
  std::string hex(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) hex[size_t(i)] = digits[hash & 15];
  return dir + ToUtf8(GetProjectInfo(piInternalName)) + "-" + hex + ".sock";
}

TInstanceMessage DecodeInstanceMessage(std::string_view Bytes) {
  TInstanceMessage m;
  if (Bytes.empty())
    m.Refusal = u"empty";
  else if (Bytes.size() > MaxForwardedCommandLine)
    m.Refusal = u"longer than " + Number(MaxForwardedCommandLine) + u" bytes";
  else if (Bytes.find('\0') != std::string_view::npos)
    m.Refusal = u"it holds a NUL character";
  else if (!IsValidUtf8(Bytes))
    m.Refusal = u"it is no UTF-8 text";
  else {
    m.Accepted = true;
    m.CommandLine = FromUtf8(Bytes);
  }
  return m;
}

bool InitSingleInstance() {
  return CheckSingleInstance(InstanceName(), ProcessCommandLine()) == icFirst;
}

TInstanceCheck CheckSingleInstance(const std::u16string& Name, const std::u16string& CommandLine) {
  Problem.clear();
  Notice.clear();
  LastCheck = icFirst;
  if (Instance) return LastCheck;
  const std::string socketPath = InstanceSocketPath(Name);
  if (socketPath.empty()) return LastCheck;
  auto* self = new TInstance;
  self->SocketPath = socketPath;
  const std::string lockPath = socketPath.substr(0, socketPath.size() - 5) + ".lock";
  self->LockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (self->LockFd < 0) {
    Problem = u"The single-instance lock " + FromUtf8(lockPath) + u" cannot be opened (" +
              ErrnoText(errno) + u")";
    FreeInstance(self, false);
    return LastCheck;
  }
  if (flock(self->LockFd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    FreeInstance(self, false);
    if (error != EWOULDBLOCK) {
      Problem = u"The single-instance lock " + FromUtf8(lockPath) + u" cannot be taken (" +
                ErrnoText(error) + u")";
      return LastCheck;
    }
    LastCheck = Forward(socketPath, CommandLine);
    return LastCheck;
  }
  if (!StartListening(*self)) {
    Problem = u"The single-instance socket " + FromUtf8(socketPath) + u" cannot be opened (" +
              ErrnoText(errno) + u")";
    FreeInstance(self, true);
    return LastCheck;
  }
  Instance = self;
  return LastCheck;
}

TInstanceCheck LastInstanceCheck() {
  return LastCheck;
}

std::u16string SingleInstanceProblem() {
  return Problem;
}

std::u16string SingleInstanceNotice() {
  return Notice;
}

void DoneSingleInstance() {
  if (!Instance) return;
  TInstance* self = Instance;
  Instance = nullptr;
  FreeInstance(self, true);
}

int ProcessForwardedCommandLines() {
  if (!Instance) return 0;
  std::deque<std::u16string> lines;
  {
    std::lock_guard<std::mutex> lock(Instance->Mutex);
    lines.swap(Instance->Pending);
  }
  for (const auto& line : lines) {
    if (Framework.BringToFrontHook) Framework.BringToFrontHook();
    ReadCommandLine(line);
  }
  return int(lines.size());
}

} // namespace lentiva
