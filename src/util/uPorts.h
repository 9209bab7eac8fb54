#pragma once
// The ports through which the lowest folders reach what higher ones install
// at start-up: the application log, the translator and the timer that file
// watching ticks on. All in one record, so that installing and removing them
// happens in one place (app/uServices) and a test can see what is installed.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace lentiva {

class TLogger;
class TTranslatePort;
class TTimerPort;

// Replaces the translator for TranslateText while set (tests).
using TTranslateHook = std::u16string (*)(const std::u16string& Text);

struct TUtilPorts {
  // The application log; null until the log is started. Any thread may log,
  // so the pointer is atomic, and whoever replaces it (InitLog, DoneLog, a
  // test's capture) does so through ExchangeAppLog, which returns the
  // previous log only once no thread is still inside it: a worker's late
  // line never reaches a log that is being freed. Reading AppLog directly is
  // for the user-interface thread, which owns the log.
  std::atomic<TLogger*> AppLog{nullptr};
  // The program's translator, used on the user-interface thread; null while
  // there is none (the texts then stay English).
  TTranslatePort* AppTranslator = nullptr;
  TTranslateHook TranslateHook = nullptr;
  // Makes the timer of each TDFile; without one, a plain timer that ticks
  // only when Tick is called.
  std::function<std::unique_ptr<TTimerPort>()> TimerPortFactory;
};
extern TUtilPorts UtilPorts;

} // namespace lentiva
