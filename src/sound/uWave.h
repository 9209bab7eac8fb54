#pragma once
// Wave sounds. For now only the system sound events, which are logged and not
// yet played.
#include <cstdint>

namespace lentiva {

// Plays the system sound scheme's event number Event (0 is "SystemAsterisk").
void PlayWindowsSound(int32_t Event);

} // namespace lentiva
