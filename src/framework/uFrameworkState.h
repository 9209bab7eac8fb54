#pragma once
// What the framework keeps for the whole process, in one record: the global
// options, the run statistics, the single-instance time limits, and the ports
// through which it reaches the user interface and the desktop (app/uServices
// installs them all in one function and removes them in one; unset ports do
// nothing, or take the default named with each).
#include <cstdint>
#include <functional>
#include <string>

#include "framework/uOptions.h"
#include "util/uDateTime.h"

namespace lentiva {

enum TGlobalOption : uint8_t {
  goStartMenuIcon,
  goDesktopIcon,
  goQuickLaunchIcon,
  goRunAfterStartUp,
  goShowSplashScreenWhenApplicationStarts,
  goWindowBackgroundTexture,
  goWindowBackgroundColor,
  goAutomaticallyCheckForUpdate,
  goCheckForUpdateDaysPeriod
};
constexpr int GlobalOptionCount = 9;

// What the user interface supplies to the framework's common menu.
struct TCommonHooks {
  std::function<void()> CloseMainForm;
  std::function<void()> ShowMessages;
  // The "Global Options..." dialog.
  std::function<void()> ShowGlobalOptions;
  // The window background's texture or colour changed: every open window
  // follows at once.
  std::function<void(TGlobalOption Option)> WindowOptionChanged;
  // The sound settings dialog ("Sounds...").
  std::function<void()> ShowSounds;
  // The splash window: shown at start-up (Busy: with the busy cursor),
  // handed over to its own closing once the main window is ready (AtOnce
  // false) or closed at once. Not installed without a display.
  std::function<void(bool Busy)> ShowSplash;
  std::function<void(bool AtOnce)> HideSplash;
  // The About window over the main window.
  std::function<void()> ShowAbout;
};

// Run statistics, kept in the settings section "Statistics" with the file
// class's transfer counters (FileStatistics). Counts and the run time are
// never negative: stored ones are read clamped to 0 up to their largest
// value (the 64-bit ones one short of it, which the formatting writes as out
// of range), and adding stops there.
struct TRunStatistics {
  uint32_t RunCount = 0;
  int64_t RunTimeBase = 0; // milliseconds stored at the last read
  uint32_t StartTick = 0;  // millisecond tick count at program start
};

// The single-instance time limits, in milliseconds. Tests may change them.
struct TInstanceTimeouts {
  // A connection must deliver its whole message within this, from accepting.
  int MessageMs = 1000;
  // A second start gives the running instance this long, from its first
  // connection attempt, to take the command line and acknowledge it.
  int HandOverMs = 5000;
};

// Opens Target with the desktop's handler and returns an empty text, or the
// reason it failed.
using TShellOpen =
    std::function<std::u16string(const std::u16string& Target, const std::u16string& Params)>;

struct TFrameworkState {
  TOption GlobalOptions[GlobalOptionCount];
  TParam GlobalParams[GlobalOptionCount];
  // When the update check last ran.
  TDateTime LastUpdate = 0;
  TCommonHooks CommonHooks;
  TRunStatistics RunStatistics;
  TInstanceTimeouts InstanceTimeouts;

  // Called on the single-instance listening thread after a forwarded command
  // line was queued: it must make the user-interface thread call
  // ProcessForwardedCommandLines.
  std::function<void()> ForwardedCommandLineHook;
  // Called on the user-interface thread before a forwarded command line
  // runs: it shows the main window, or brings it to the front, unless it is
  // minimised.
  std::function<void()> BringToFrontHook;
  // "-Minimized" minimises the main window when one exists; "Exit" ends the
  // message loop.
  std::function<void()> MinimizeMainWindowHook;
  std::function<void()> TerminateApplicationHook;
  // Where the help and the version texts go; unset, they are shown as an
  // information message. Without a display the program prints them to
  // standard output.
  std::function<void(const std::u16string& Text)> ParamsOutputHook;
  // Where the problems of a command line go (unknown parameters, bad
  // values), each a complete text, after it has been logged as a warning;
  // unset, each is shown as a warning message. Without a display the program
  // prints them to standard error.
  std::function<void(const std::u16string& Text)> ParamsErrorHook;
  // The user interface may install its own opener (for example Qt's URL
  // opener); unset, ShellOpen runs xdg-open.
  TShellOpen ShellOpenHook;
};
// Defined in uCommon, whose start-up fills the global options.
extern TFrameworkState Framework;

} // namespace lentiva
