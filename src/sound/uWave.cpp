#include "sound/uWave.h"

#include <string>

#include "framework/uLog.h"
#include "platform/uUnicode.h"

namespace lentiva {

void PlayWindowsSound(int32_t Event) {
  if (IsLogged(mlDebug))
    LogAdd(u"System sound event " + FromUtf8(std::to_string(Event)) + u" (not played)", mlDebug);
}

} // namespace lentiva
