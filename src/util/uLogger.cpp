#include "util/uLogger.h"

#include <chrono>
#include <cstdint>
#include <thread>

namespace lentiva {

namespace {

// Threads inside LogAdd or IsLogged right now. A thread counts itself before it
// reads AppLog, so once ExchangeAppLog has swapped the pointer and seen the
// count at 0, nobody holds the old log any more.
std::atomic<int32_t> LogUsers{0};

class TLogUse {
public:
  TLogUse() {
    LogUsers.fetch_add(1);
    Log = UtilPorts.AppLog.load();
  }
  ~TLogUse() { LogUsers.fetch_sub(1); }
  TLogUse(const TLogUse&) = delete;
  TLogUse& operator=(const TLogUse&) = delete;
  TLogger* Log;
};

// How long ExchangeAppLog waits for the last user of the old log.
constexpr int64_t LogUseWaitMs = 5000;

// Set while this thread writes the log: the file's own debug lines about that
// writing must not come back into the log.
thread_local bool InLogWrite = false;

} // namespace

TLogWriteGuard::TLogWriteGuard() : FOld(InLogWrite) {
  InLogWrite = true;
}
TLogWriteGuard::~TLogWriteGuard() {
  InLogWrite = FOld;
}

void LogAdd(const std::u16string& Line, TMessageLevel MessageLevel) {
  if (InLogWrite) return;
  const TLogUse use;
  if (use.Log) use.Log->Add(Line, MessageLevel);
}

bool IsLogged(TMessageLevel MessageLevel) {
  if (InLogWrite) return false;
  const TLogUse use;
  return use.Log && MessageLevel >= use.Log->LoggingLevel();
}

TLogger* ExchangeAppLog(TLogger* Log) {
  TLogger* old = UtilPorts.AppLog.exchange(Log);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LogUseWaitMs);
  while (LogUsers.load() > 0) {
    if (std::chrono::steady_clock::now() > deadline) return nullptr;
    std::this_thread::yield();
  }
  return old;
}

} // namespace lentiva
