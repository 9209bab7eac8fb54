#pragma once
// A plain interval timer for windows, driven by the event loop.
#include <QTimer>

#include <cstdint>
#include <functional>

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

} // namespace lentiva
