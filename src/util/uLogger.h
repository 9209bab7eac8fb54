#pragma once
// The abstract logger and the process-wide log every part writes to. Only
// the interface lives here, below every other folder; the log file itself
// (framework/uLog) installs itself as AppLog at start-up.
#include <atomic>
#include <string>

#include "util/uTypes.h"

namespace lentiva {

class TLogger : public TObject {
public:
  // Adds the line with the current local date-time.
  virtual void Add(const std::u16string& Line, TMessageLevel MessageLevel) = 0;
  virtual void Add(double MessageDateTime, const std::u16string& Line,
                   TMessageLevel MessageLevel) = 0;
  // Lines below this level are dropped.
  virtual TMessageLevel LoggingLevel() const = 0;
};

// The application log; null until the log is started. Any thread may log,
// so the pointer is atomic, and whoever replaces it (InitLog, DoneLog, a test's
// capture) does so through ExchangeAppLog, which returns the previous log only
// once no thread is still inside it: a worker's late line never reaches a log
// that is being freed. Reading AppLog directly is for the user-interface
// thread, which owns the log.
extern std::atomic<TLogger*> AppLog;

// Installs Log and returns the previous one once no LogAdd or IsLogged is
// using it any more (the caller may then free it). Should a thread stay inside
// the old log for seconds, null is returned and the old log is left alone, as
// freeing it could crash that thread.
TLogger* ExchangeAppLog(TLogger* Log);

// Both do nothing while AppLog does not exist, and while this thread is
// writing the log itself (see TLogWriteGuard).
void LogAdd(const std::u16string& Line, TMessageLevel MessageLevel);
bool IsLogged(TMessageLevel MessageLevel);

// Held by a logger while it writes: the file's own debug lines about that
// writing must not come back into the log.
class TLogWriteGuard {
public:
  TLogWriteGuard();
  ~TLogWriteGuard();
  TLogWriteGuard(const TLogWriteGuard&) = delete;
  TLogWriteGuard& operator=(const TLogWriteGuard&) = delete;

private:
  bool FOld;
};

} // namespace lentiva
