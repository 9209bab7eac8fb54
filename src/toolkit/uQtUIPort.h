#pragma once
// The user-interface port on Qt: procedures from other threads are queued to
// the application object and run by the event loop (or ProcessMessages); the
// cursor is the application's override cursor.
#include "platform/uUIPort.h"

namespace lentiva {

// Installs the Qt port (a QApplication must exist; call from its thread).
void InstallQtUIPort();
// Restores the default port; pending callers are released.
void RemoveQtUIPort();

} // namespace lentiva
