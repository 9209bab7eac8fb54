#pragma once
// A running instance that never answers: it holds the single-instance lock
// and listens on the socket, but accepts nothing, so a second start's
// command line is never acknowledged. Close() stops the listening and leaves
// only the lock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace lentiva::test {

class TMuteInstance {
public:
  explicit TMuteInstance(const std::string& SocketPath) : FPath(SocketPath) {
    const std::string lock = SocketPath.substr(0, SocketPath.size() - 5) + ".lock";
    FLock = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    FListener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", SocketPath.c_str());
    FReady = FLock >= 0 && flock(FLock, LOCK_EX | LOCK_NB) == 0 && FListener >= 0 &&
             bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
             listen(FListener, 4) == 0;
  }
  ~TMuteInstance() {
    Close();
    if (FLock >= 0) close(FLock);
  }
  TMuteInstance(const TMuteInstance&) = delete;
  TMuteInstance& operator=(const TMuteInstance&) = delete;

  // The lock is held and the socket listens.
  bool Ready() const { return FReady; }
  void Close() {
    if (FListener < 0) return;
    close(FListener);
    FListener = -1;
    unlink(FPath.c_str());
  }

private:
  std::string FPath;
  int FLock = -1;
  int FListener = -1;
  bool FReady = false;
};

} // namespace lentiva::test
