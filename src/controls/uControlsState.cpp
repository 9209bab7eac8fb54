#include "controls/uControlsState.h"

namespace lentiva {

TControlsState Controls;

} // namespace lentiva
