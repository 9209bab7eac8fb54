#pragma once
// Installs the toolkit layer's services into the core: the user-interface
// port, the bitmap's platform services and the palette's system colours, and
// the sounds of the buttons and the message dialog.
// Call once, after the QApplication exists, from its thread.
namespace lentiva {

void InstallToolkit();
void RemoveToolkit();

} // namespace lentiva
