#pragma once
// The frame of the program's life: start-up before the main window exists
// (InitCommon), start-up once it exists (InitCommonForm), shutdown after the
// message loop (DoneCommon); the global options with their storage and what
// a change of one does at once (OptionChanged); and the common menu entries
// every main window gets.
//
// The menu entries are described here without any toolkit: the user
// interface turns each TCommonMenuItem into a real menu entry. Exit takes
// Ctrl+Q besides Alt+F4, and the local help F1, as desktop programs do.
//
// The logon entry and the shortcuts are desktop entries of the Linux desktop
// (framework/uShortcuts.h). The quick-launch option stays in the table, so
// that stored settings keep their keys, but there is no quick-launch bar to
// put a shortcut in: it reads false, and the options dialog does not offer
// it. After a shortcut or the logon entry is created or deleted, the
// option takes the state found on the disk, so that a failed attempt never
// shows as done.
//
// The "Log" parameter takes a level name in any letter case and with or
// without its blank ("fatal error", "FatalError"), since the help lists
// "Fatal Error" and the log's own reading of a level would never match it; a
// value that names no level still gives Information, and is reported as a
// value the parameter cannot use.
//
// The automatic update check is off by default: the program asks the network
// only once the user has turned it on (the first run's Global Options show
// the option with a hint saying what it does). When due at start-up it runs
// in the background instead of holding up the window.
//
// Shutdown first tells the background threads to stop and waits for them (at
// most ThreadStopWaitMs) before anything they use is freed.
// shows as done; since the disk tells them at every start, the settings file
// does not keep these four.
//
// LastUpdate is read as a time in the past: a stored date in the future (or
// beyond the last date the program writes) counts as now, one that is no
// date as never, and neither is reported.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/uFrameworkState.h"
#include "framework/uOptions.h"
#include "util/uDateTime.h"

namespace lentiva {

extern const char16_t* const GlobalOptionNames[GlobalOptionCount];

// The global options, their parameters and LastUpdate are in Framework
// (framework/uFrameworkState).

// One common menu entry. Caption "-" is a separator; an entry with Items is
// a submenu; Radio entries of one submenu form one group.
struct TCommonMenuItem {
  std::u16string Name;
  std::u16string Caption;
  // The keys that choose the entry, the first one shown beside it (for
  // example "Ctrl+Q", "Alt+F4").
  std::vector<std::u16string> ShortCuts;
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
  // LastUpdate alone: read range-checked (never in the future, text that is
  // no date as never).
  void RWLastUpdate(TDIniFile& Ini, bool Save);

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

// What the user interface supplies is Framework.CommonHooks.

// Whether start-up shows the splash: the option is on and the command line's
// parameters (the program's own path left out) do not contain "-Minimized"
// (case-sensitive, anywhere in them).
bool SplashWanted(bool OptionOn, const std::u16string& CommandLine);

class TDictionary;

// The framework's services, created by InitCommon in start-up order and freed
// by DoneCommon in the reverse order. Whoever starts the framework keeps this
// record; AppSettings and AppDictionary only point into it.
struct TCommonServices {
  TCommonServices();
  ~TCommonServices();
  std::unique_ptr<TDIniFile> Settings;
  std::unique_ptr<TDictionary> Dictionary;
};

// Start-up before the main window. False when another instance runs: this
// command line has been handed to it and the program ends with exit code 1.
// Minimal skips the single-instance check, the log and the update check.
bool InitCommon(bool Minimal, TCommonServices& Services);
// Start-up once the main window exists: the command line is executed (its
// handlers may start a run), on the first run for this user the applications
// menu entry is made, and the shortcut and logon options read what exists.
// The caller adds the common menu entries and, on a first run with a
// display, opens the Global Options dialog once the main window shows.
void InitCommonForm();
// The first run for this user: the per-user data folder was new.
bool FirstRun();
// InitCommonForm's part for the desktop: on the first run the applications
// menu entry is made; then ReadDesktopOptions.
void InitDesktopOptions();
// The shortcut and logon options as the disk has them (true as -1).
void ReadDesktopOptions();
// Applies a changed global option (the Global Options dialog calls it for
// each option it changed).
void OptionChanged(int Option);
// Shutdown after the message loop, in the reverse order of start-up.
// FreeAbove frees what the layers above keep (the sound events, the main
// window): after the background threads have stopped and before the
// parameters, the dictionary, the settings and the log go.
void DoneCommon(TCommonServices& Services, const std::function<void()>& FreeAbove = nullptr);

// Runs Procedure on a new thread that ends by itself; the shutdown waits for
// it (framework/uNewThread.h).
void RunInThread(std::function<void()> Procedure);

// Fills the option names and defaults of the global options (the module's
// start-up; calling it again resets the defaults).
void InitGlobalOptions();

} // namespace lentiva
