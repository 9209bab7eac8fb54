#pragma once
// What the program's windows keep for the whole process, in one record: the
// value dialogs the options window calls, and the ports the application
// installs or tests replace (the message sounds, the end of the process, the
// splash's clock and display check).
#include <cstdint>
#include <functional>
#include <string>

#include "graphics/uDrawStyle.h"

namespace lentiva {

// The value dialogs behind the options window's "..." buttons; each returns
// true when confirmed, with the value changed. The file, folder and colour
// dialogs are the program's own from the start; the number, duration and
// text dialogs live above this module and are installed by the program.
struct TOptionDialogs {
  using TNumberDialog = std::function<bool(const std::u16string& Caption, int32_t& Value,
                                           int32_t MinVal, int32_t DefVal, int32_t MaxVal)>;
  TNumberDialog GetNumber;
  TNumberDialog GetTime; // milliseconds
  std::function<bool(const std::u16string& Caption, std::u16string& Value,
                     const std::u16string& Default)>
      GetStr;
  std::function<bool(const std::u16string& Title, std::u16string& FileName)> SelectFile;
  std::function<bool(const std::u16string& Name, std::u16string& Dir)> SelectFolder;
  std::function<bool(const std::u16string& Caption, TColor& Color, TColor Default)> GetColor;
};

struct TWindowsState {
  TOptionDialogs OptionDialogs;
  // The millisecond tick count the splash measures with; tests replace it.
  std::function<uint32_t()> SplashTickCount;
  // Whether a display is at hand for the splash; tests replace it (they run
  // without one).
  std::function<bool()> SplashDisplayCheck;
  // Plays the system sound of a message's level; nothing until the sounds
  // are there.
  std::function<void(const std::u16string& SoundName)> MessageSoundHook;
  // Ends the process at once with exit code 1 (a message's "Terminate").
  std::function<void()> TerminateProcessHook;
};
extern TWindowsState WindowsState;

} // namespace lentiva
