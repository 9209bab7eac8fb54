#pragma once
// The frame of the program's life: start-up before the main window exists
// (InitCommon), start-up once it exists (InitCommonForm), shutdown after the
// message loop (DoneCommon); the global options with their storage; and the
// common menu entries every main window gets.
//
// The menu entries are described here without any toolkit: the user
// interface turns each TCommonMenuItem into a real menu entry.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
extern const char16_t* const GlobalOptionNames[GlobalOptionCount];

extern TOption GlobalOptions[GlobalOptionCount];
extern TParam GlobalParams[GlobalOptionCount];
// When the update check last ran.
extern TDateTime LastUpdate;

// One common menu entry. Caption "-" is a separator; an entry with Items is
// a submenu; Radio entries of one submenu form one group.
struct TCommonMenuItem {
  std::u16string Name;
  std::u16string Caption;
  std::u16string ShortCut; // for example "Alt+F4"
  std::function<void()> Action;
  std::vector<TCommonMenuItem> Items;
  int32_t Tag = 0;
  bool Radio = false;
  bool Checked = false;
};

class TCommonMenu {
public:
  // The settings callback: older keys, run statistics, the global options
  // and LastUpdate.
  void RWCommon(bool Save);

  // The entries a top-level menu item named TopName ("File1", "Options1",
  // "Help1") gets; HasEntries says whether it already holds entries (then a
  // separator comes first). Empty for any other name.
  std::vector<TCommonMenuItem> Items(const std::u16string& TopName, bool HasEntries);

  // The user interface's handle on the "Check For Update..." entry.
  std::function<void(bool Enabled)> SetCheckForUpdateEnabled;
  // The menu command: LastUpdate becomes now, the check runs on its own
  // thread and the entry is disabled meanwhile.
  void CheckForUpdateClick();
  // Whether a menu-started check is still running.
  bool CheckingForUpdate() const;
};
extern TCommonMenu* CommonMenu;

// What the user interface supplies to the framework.
struct TCommonHooks {
  std::function<void()> CloseMainForm;
  std::function<void()> ShowMessages;
  std::function<void()> DestroyMainForm;
  // Stops and frees the sound events at shutdown.
  std::function<void()> FreeSounds;
};
extern TCommonHooks CommonHooks;

// Start-up before the main window. False when another instance runs: this
// command line has been handed to it and the program ends with exit code 1.
// Minimal skips the single-instance check, the log and the update check.
bool InitCommon(bool Minimal);
// Start-up once the main window exists: the command line is executed (its
// handlers may start a run) and first-run actions happen. The caller adds
// the common menu entries.
void InitCommonForm();
// Shutdown after the message loop, in the reverse order of start-up.
void DoneCommon();

// Runs Procedure on a new thread that ends by itself.
void RunInThread(std::function<void()> Procedure);

// Fills the option names and defaults of the global options (the module's
// start-up; calling it again resets the defaults).
void InitGlobalOptions();

} // namespace lentiva
