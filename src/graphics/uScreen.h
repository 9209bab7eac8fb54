#pragma once
// Display modes: the list of modes the display reports, the choice of the
// nearest mode for a request, and the mode texts. This platform does not
// switch the display's mode: a request is reported as failed and the display
// keeps its mode.
#include <cstdint>
#include <string>
#include <vector>

namespace lentiva {

struct TScreenMode {
  uint32_t Width = 0, Height = 0, Bits = 0, RefreshRate = 0;
  bool operator==(const TScreenMode&) const = default;
};

struct TScreenModeEx {
  uint32_t Width = 0, Height = 0, Bits = 0, RefreshRate = 0;
  std::vector<uint32_t> RefreshRateList; // ascending
  int32_t RefreshRateListCount = 0;
};

// The modes as the user interface reads them from the display, and the mode
// in use. The list keeps modes above 4 bits once each, ascending by pixels.
void ReadScreenModes(const std::vector<TScreenMode>& Reported, const TScreenMode& Current);
const std::vector<TScreenModeEx>& ScreenModes();
const std::vector<uint32_t>& ScreenDepths();
const TScreenMode& StartMode();
const TScreenMode& CurrentMode();

// "1024×768", then "×32 bit" when the depth is given and "/60 Hz" when the
// rate is.
std::u16string ScreenModeText(const TScreenMode& Mode);
// The available mode nearest to the request (width rounded down to a multiple
// of 8 and bounded first; depth the nearest available, a shortfall counting
// four times an excess); false when there is no mode at all.
bool NearestScreenMode(const TScreenMode& Request, TScreenMode& Chosen);
// Chooses the nearest mode (warning when it differs from the request) and
// switches to it; reports "Can not change screen mode to %1." and keeps the
// mode where the display cannot be switched. True on success.
bool SetScreenMode(const TScreenMode& Request, bool Confirm);
// Back to the mode in use at start.
void RestoreStartMode();

} // namespace lentiva
