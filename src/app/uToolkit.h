#pragma once
// Installs the toolkit layer's services into the core: the user-interface
// port, the bitmap's platform services and the palette's system colours, and
// the sounds of the buttons, the message dialog and a run's end, and the
// dialogs a picture save asks through; the event loop's timer for the
// settings file's periodic save, and the check of the watched files each time
// the application becomes active.
// Call once, after the QApplication exists, from its thread.
namespace lentiva {

void InstallToolkit();
void RemoveToolkit();

} // namespace lentiva
