#pragma once
// A plain interval timer for windows, driven by the event loop, and the same
// as the timer the periodic save of a mirrored file asks for.
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

#include "util/uDFile.h"

namespace lentiva {

class TTimer {
public:
  TTimer();
  // Milliseconds; 0 stops the timer, as does Enabled false.
  void SetInterval(int32_t Milliseconds);
  int32_t Interval() const { return FInterval; }
  void SetEnabled(bool Enabled);
  bool Enabled() const { return FEnabled; }
  std::function<void()> OnTimer;

private:
  void Update();
  QTimer FTimer;
  int32_t FInterval = 1000;
  bool FEnabled = true;
};

// A timer on the event loop for TDFile's periodic save (its TimerPortFactory).
// Coarse: a save a little early or late does not matter, and the timer may
// share its wake-ups with others.
std::unique_ptr<TTimerPort> NewEventLoopTimer();

} // namespace lentiva
