#include "toolkit/uTimer.h"

namespace lentiva {

TTimer::TTimer() {
  QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] {
    if (OnTimer) OnTimer();
  });
  Update();
}

void TTimer::SetInterval(int32_t Milliseconds) {
  FInterval = Milliseconds < 0 ? 0 : Milliseconds;
  Update();
}

void TTimer::SetEnabled(bool Enabled) {
  FEnabled = Enabled;
  Update();
}

void TTimer::Update() {
  if (FEnabled && FInterval > 0)
    FTimer.start(FInterval);
  else
    FTimer.stop();
}

} // namespace lentiva
