#include "framework/uSingleInstance.h"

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

#include "framework/uFiles.h"
#include "framework/uLog.h"
#include "framework/uParams.h"
#include "framework/uProjectInfo.h"
#include "platform/uUnicode.h"

namespace lentiva {

std::function<void()> ForwardedCommandLineHook;
std::function<void()> BringToFrontHook;

namespace {

// How long a second start keeps trying to reach a first instance that holds
// the lock but may not listen yet, and how long either side waits for the other.
constexpr int ConnectAttempts = 50;
constexpr int ConnectRetryMs = 100;
constexpr int TransferTimeoutSeconds = 5;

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

std::u16string ErrnoText(int Code) {
  return FromUtf8(std::strerror(Code));
}

void CloseFd(int& Fd) {
  if (Fd >= 0) close(Fd);
  Fd = -1;
}

// A folder only this user can enter: no link, owned by the user, no rights
// for group or others.
bool IsPrivateDir(const std::string& Dir) {
  struct stat st;
  if (lstat(Dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  return (st.st_mode & 077) == 0;
}

std::string PrivateRuntimeDir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime == '/') {
    std::string dir = runtime;
    if (dir.back() != '/') dir += '/';
    if (IsPrivateDir(dir)) return dir;
  }
  const std::string dir =
      "/tmp/" + ToUtf8(GetProjectInfo(piInternalName)) + "-" + std::to_string(geteuid()) + "/";
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateDir(dir) ? dir : std::string();
}

void SetTimeouts(int Fd) {
  timeval tv{TransferTimeoutSeconds, 0};
  setsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(Fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool MakeAddress(const std::string& Path, sockaddr_un& Address) {
  std::memset(&Address, 0, sizeof Address);
  Address.sun_family = AF_UNIX;
  if (Path.size() >= sizeof Address.sun_path) return false;
  std::memcpy(Address.sun_path, Path.c_str(), Path.size() + 1);
  return true;
}

bool WriteAll(int Fd, const std::string& Bytes) {
  size_t done = 0;
  while (done < Bytes.size()) {
    const ssize_t n = send(Fd, Bytes.data() + done, Bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// The second start: hand the command line to the running instance.
void Forward(const std::string& SocketPath, const std::u16string& CommandLine) {
  const std::string bytes = ToUtf8(CommandLine);
  if (bytes.size() > MaxForwardedCommandLine) {
    LogAdd(u"Command line too long to hand to the running instance", mlError);
    return;
  }
  sockaddr_un address;
  if (!MakeAddress(SocketPath, address)) return;
  for (int attempt = 0; attempt < ConnectAttempts; ++attempt) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      SetTimeouts(fd);
      if (WriteAll(fd, bytes)) {
        shutdown(fd, SHUT_WR);
        char ack;
        while (recv(fd, &ack, 1, 0) < 0 && errno == EINTR) {
        }
      }
      close(fd);
      return;
    }
    close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(ConnectRetryMs));
  }
}

} // namespace

bool DecodeForwardedCommandLine(std::string_view Bytes, std::u16string& CommandLine) {
  CommandLine.clear();
  if (Bytes.empty() || Bytes.size() > MaxForwardedCommandLine) return false;
  CommandLine = FromUtf8(Bytes);
  return true;
}

namespace {

// One connection to the instance: accepted only from this user and only up to
// the length limit.
void Receive(TInstance* Self, int Fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(Fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
    LogAdd(u"Refused a command line handed over by user id " + FromUtf8(std::to_string(peer.uid)) +
               u" (process " + FromUtf8(std::to_string(peer.pid)) + u")",
           mlWarning);
    return;
  }
  SetTimeouts(Fd);
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = recv(Fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      LogAdd(u"Receiving a handed-over command line failed: " + ErrnoText(errno), mlError);
      return;
    }
    if (n == 0) break;
    bytes.append(buffer, size_t(n));
    if (bytes.size() > MaxForwardedCommandLine) {
      LogAdd(u"Refused a handed-over command line longer than " +
                 FromUtf8(std::to_string(MaxForwardedCommandLine)) + u" bytes",
             mlError);
      return;
    }
  }
  std::u16string commandLine;
  if (!DecodeForwardedCommandLine(bytes, commandLine)) return;
  {
    std::lock_guard<std::mutex> lock(Self->Mutex);
    Self->Pending.push_back(std::move(commandLine));
  }
  WriteAll(Fd, "1");
  if (ForwardedCommandLineHook) ForwardedCommandLineHook();
}

void Listen(TInstance* Self) {
  for (;;) {
    pollfd fds[2] = {{Self->ListenFd, POLLIN, 0}, {Self->WakeFds[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (fds[0].revents & POLLIN) {
      const int fd = accept4(Self->ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      Receive(Self, fd);
      close(fd);
    }
  }
}

// The first start: listen on the socket, replacing one that a crashed
// instance left behind (the lock tells that it no longer runs).
bool StartListening(TInstance& Self) {
  sockaddr_un address;
  if (!MakeAddress(Self.SocketPath, address)) return false;
  unlink(Self.SocketPath.c_str());
  Self.ListenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (Self.ListenFd < 0) return false;
  const mode_t oldMask = umask(0177);
  const int bound = bind(Self.ListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  umask(oldMask);
  if (bound != 0 || chmod(Self.SocketPath.c_str(), 0600) != 0 || listen(Self.ListenFd, 8) != 0)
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
  return RealPath(ExeFileName);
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

bool InitSingleInstance() {
  return InitSingleInstance(InstanceName(), ProcessCommandLine());
}

bool InitSingleInstance(const std::u16string& Name, const std::u16string& CommandLine) {
  if (Instance) return true;
  const std::string socketPath = InstanceSocketPath(Name);
  if (socketPath.empty()) {
    LogAdd(u"No private folder for the single-instance socket; running unguarded", mlWarning);
    return true;
  }
  auto* self = new TInstance;
  self->SocketPath = socketPath;
  const std::string lockPath = socketPath.substr(0, socketPath.size() - 5) + ".lock";
  self->LockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (self->LockFd < 0) {
    LogAdd(u"Single-instance lock " + FromUtf8(lockPath) + u": " + ErrnoText(errno), mlWarning);
    FreeInstance(self, false);
    return true;
  }
  if (flock(self->LockFd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    FreeInstance(self, false);
    if (error != EWOULDBLOCK) return true;
    Forward(socketPath, CommandLine);
    return false;
  }
  if (!StartListening(*self)) {
    LogAdd(u"Single-instance socket " + FromUtf8(socketPath) + u": " + ErrnoText(errno), mlWarning);
    FreeInstance(self, true);
    return true;
  }
  Instance = self;
  return true;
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
    if (BringToFrontHook) BringToFrontHook();
    ReadCommandLine(line);
  }
  return int(lines.size());
}

} // namespace lentiva
