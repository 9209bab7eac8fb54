#pragma once
// The abstract logger and the process-wide log every part writes to. Only
// the interface lives here, below every other folder; the log file itself
// (framework/uLog) installs itself as AppLog at start-up.
#include <atomic>
#include <string>

#include "util/uPorts.h"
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

// The application log is UtilPorts.AppLog (util/uPorts).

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
