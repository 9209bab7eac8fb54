#pragma once
// A mirrored file that saves itself once a minute and is watched for changes
// made by other programs between saves.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "util/uPorts.h"
#include "util/uRWFile.h"
#include "util/uWatch.h"

namespace lentiva {

// A repeating timer. The user interface installs a factory for timers that its
// event loop drives; without one, TDFile gets a plain timer that ticks only
// when Tick is called (tests, and programs without an event loop).
class TTimerPort {
public:
  virtual ~TTimerPort() = default;
  virtual void Start(uint32_t IntervalMs) = 0;
  virtual void Stop() = 0;
  // Runs OnTimer when started; the plain timer's way to tick.
  virtual void Tick() {
    if (OnTimer) OnTimer();
  }
  std::function<void()> OnTimer;
};

// Each TDFile gets its timer from UtilPorts.TimerPortFactory (util/uPorts).

class TDFile : public TRWFile {
public:
  TDFile();
  ~TDFile() override;
  uint32_t SaveInterval() const { return FSaveInterval; }
  // Tests only: saves every IntervalMs milliseconds from now on instead of
  // once a minute.
  void SetSaveInterval(uint32_t IntervalMs);
  TTimerPort& Timer() { return *FTimer; }

protected:
  // Asked when another program changed the file since the last save: reload
  // it? Without a question of the file's kind, it is reloaded without asking.
  virtual TMessageButton AskReload(const TWatchedFile& Entry);

  // The periodic save: off the watch list, everything written, then watched
  // again from the new modification time, so that its own writes never count
  // as changes by others.
  void SaveTimer();

private:
  void Unwatch();

  uint32_t FSaveInterval = 60000;
  std::unique_ptr<TTimerPort> FTimer;
  std::u16string FWatchedName;
  bool FWatched = false;
};

} // namespace lentiva
