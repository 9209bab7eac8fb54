#pragma once
// The one owner of the program's process-wide services. It creates them in
// start-up order and frees them in the reverse order: the hooks and ports the
// lower layers expose, the message presenter, the framework's services (log,
// single-instance guard, settings, dictionary), the main window; at the end
// the sound events and the main window go before the framework's services,
// and the background threads stop before any of them. The globals that name
// these services (AppSettings, AppDictionary, AppLog, fMain) only point into
// what this object keeps.
//
// Every hook of the lower layers is installed by InstallHooks and removed by
// RemoveHooks. A hook that belongs to one window's life (the main window's
// run abort, the System Info window's block size, the sounds dialog's port)
// is set and cleared by that window.
#include <memory>
#include <string>

#include "framework/uCommon.h"

namespace lentiva {

class TfMain;

// A line on standard output or standard error, flushed at once.
void PrintLine(const std::u16string& Text);
void PrintError(const std::u16string& Text);

// Installs every hook and port the lower layers expose: the toolkit's
// (InstallToolkit), the single instance's, the parameters', the framework's
// common hooks, the option dialogs' value questions, the image view's number
// question and the message presenter (a dialog with a display, the terminal
// without). Call once, after the QApplication exists, from its thread.
void InstallHooks(bool Headless);
// Removes them all, in the reverse order; the message presenter last but the
// toolkit's user-interface port.
void RemoveHooks();

class TServices {
public:
  explicit TServices(bool Headless);
  // The shutdown: the user-interface port refuses further work, the
  // background threads stop, the sound events and the main window go, then
  // the framework's services and the hooks.
  ~TServices();
  TServices(const TServices&) = delete;
  TServices& operator=(const TServices&) = delete;

  // The framework's start-up before the main window: false when the command
  // line has been handed over to a running copy (nothing else started then).
  bool StartCommon();
  // The main window, owned here until the shutdown.
  TfMain& CreateMainForm();

private:
  enum TStage { stHooks, stCommon, stMainForm };
  bool FHeadless;
  TStage FStage = stHooks;
  TCommonServices FCommon;
  std::unique_ptr<TfMain> FMainForm;
};

} // namespace lentiva
