#pragma once
// What the drawn controls keep for the whole process, in one record: the
// main window they belong to, the window options they follow, and the ports
// the application installs (the buttons' sounds, the number dialog) or tests
// replace (the OpenGL probe, the font of the menus' marks).
#include <cstdint>
#include <functional>
#include <string>

#include "graphics/uDrawStyle.h"

class QWidget;

namespace lentiva {

// The two global options the drawn controls and the forms follow. The global
// options keep them current; until then they hold the options' defaults.
struct TWindowOptions {
  bool BackgroundTexture = true;
  TColor BackgroundColor = clBtnFace;
};

// Plays a button's sound event: Event is the new pressed state (0 or 1),
// Position the button's centre across the monitor's work area of width
// Width + 1.
using TButtonSoundHook = std::function<void(int32_t Event, int32_t Position, int32_t Width)>;

// Asks for a whole number with the program's integer dialog.
using TGetNumberHook = std::function<bool(const std::u16string& Caption, int64_t& Value,
                                          std::function<void(int64_t)> OnApply, int64_t MinVal,
                                          int64_t DefVal, int64_t MaxVal)>;

// Whether this display gives widgets an OpenGL context with the
// fixed-function calls the 3-D modes use; probed once per run.
bool OpenGLAvailable();

struct TControlsState {
  // The application's main window, set by it; null while there is none.
  QWidget* MainForm = nullptr;
  TWindowOptions WindowOptions;
  // The font family the marks of radio items are drawn in (tests that
  // compare pictures point it at the font they ship).
  std::u16string MenuMarkFontFamily = u"Courier New";
  // The probe the forms ask whether OpenGL works; tests replace it.
  bool (*OpenGLProbe)() = OpenGLAvailable;
  // Installed by the sound events; without it the buttons are silent.
  TButtonSoundHook ButtonSoundHook;
  // Installed by the application (the dialog lives above the controls).
  // Without it, "Zoom To..." does nothing.
  TGetNumberHook GetNumberHook;
};
extern TControlsState Controls;

} // namespace lentiva
