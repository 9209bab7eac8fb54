#include "util/uPorts.h"

namespace lentiva {

TUtilPorts UtilPorts;

} // namespace lentiva
