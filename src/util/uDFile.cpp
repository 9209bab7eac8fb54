/*
 * Drives a TDFile's periodic save: a timer from the installed factory, or a plain one ticked by
 * hand, calls SaveTimer, which writes the file and registers it with the watch list under its
 * current name.
 */
#include "util/uDFile.h"

#include <exception>

#include "util/uMessages.h"
#include "util/uWatch.h"

namespace lentiva {

namespace {

class TPlainTimer : public TTimerPort {
public:
  void Start(uint32_t) override { FRunning = true; }
  void Stop() override { FRunning = false; }
  void Tick() override {
    if (FRunning) TTimerPort::Tick();
  }

private:
  bool FRunning = false;
};

} // namespace

TDFile::TDFile()
    : FTimer(UtilPorts.TimerPortFactory ? UtilPorts.TimerPortFactory()
                                        : std::make_unique<TPlainTimer>()) {
  FTimer->OnTimer = [this] { SaveTimer(); };
  FTimer->Start(FSaveInterval);
}

void TDFile::SetSaveInterval(uint32_t IntervalMs) {
  FSaveInterval = IntervalMs;
  FTimer->Stop();
  FTimer->Start(FSaveInterval);
}

TDFile::~TDFile() {
  FTimer->Stop();
  // The timer is destroyed first, so no save starts while the object is being torn down.
  FTimer.reset();
  Unwatch();
}

// The name watched may differ from the current one after a rename; its entry
// holds this object and must go with it.
void TDFile::Unwatch() {
  if (FWatched) WatchRemove(FWatchedName);
  FWatched = false;
}

TMessageButton TDFile::AskReload(const TWatchedFile&) {
  return mbYes;
}

void TDFile::SaveTimer() {
  Unwatch();
  try {
    RWAll(true);
  } catch (const std::exception& e) {
    LogException(e, this);
  }
  FWatchedName = FileName();
  FWatched = true;
  WatchAdd(
      FWatchedName, [this](const std::u16string&) { RWAll(false); },
      [this](const TWatchedFile& Entry) { return AskReload(Entry); });
}

} // namespace lentiva
