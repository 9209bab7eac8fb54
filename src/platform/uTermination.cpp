/*
 * Turns SIGINT and SIGTERM into an atomic flag plus one byte in a non-blocking self-pipe whose
 * read end an event loop can watch. Install the handlers once, then poll the flag or watch the
 * descriptor, and drain it after waking.
 */
#include "platform/uTermination.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace lentiva {

namespace {

std::atomic<bool> Requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set in a signal handler");
int Pipe[2] = {-1, -1};

void OnSignal(int) {
  RequestTermination();
}

} // namespace

bool InstallTerminationSignals() {
  if (Pipe[0] >= 0) return true;
  // Because the pipe is non-blocking, the handler's write never stalls on a full pipe, and the
  // drain loop ends once the pipe is empty.
  if (pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    Pipe[0] = Pipe[1] = -1;
    return false;
  }
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  return true;
}

int TerminationFd() {
  return Pipe[0];
}

void DrainTerminationFd() {
  if (Pipe[0] < 0) return;
  char buffer[16];
  while (read(Pipe[0], buffer, sizeof buffer) > 0) {
  }
}

bool TerminationRequested() {
  return Requested.load();
}

void RequestTermination() {
  // errno is saved because the handler's write could change it under the interrupted code.
  const int saved = errno;
  Requested.store(true);
  if (Pipe[1] >= 0) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = write(Pipe[1], &c, 1);
  }
  errno = saved;
}

void ResetTermination() {
  Requested.store(false);
  DrainTerminationFd();
}

} // namespace lentiva
