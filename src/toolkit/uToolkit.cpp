/*
 * Installs the Qt user-interface port and bitmap services, and removes them again: hooks first,
 * port last.
 */
#include "toolkit/uToolkit.h"

#include "components/uDBitmap.h"
#include "toolkit/uQtBitmap.h"
#include "toolkit/uQtUIPort.h"

namespace lentiva {

void InstallToolkit() {
  InstallQtUIPort();
  InstallQtBitmapPlatform();
}

void RemoveToolkit() {
  BitmapPlatform = nullptr;
  SystemColorHook = nullptr;
  RemoveQtUIPort();
}

} // namespace lentiva
