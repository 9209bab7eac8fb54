/*
 * Prints lines to standard output and standard error, and installs the callbacks through which the
 * framework, the option dialogs and the image controls reach the windows, dialogs, splash and
 * message presentation; without a display the splash and bring-to-front hooks stay empty and
 * messages and parameter output go to the terminal. TServices ties these hooks to its lifetime:
 * the constructor installs them, StartCommon starts the framework, CreateMainForm creates and owns
 * the main window. The destructor undoes only the stages that were reached, finishing the
 * framework before removing the hooks.
 */
#include "app/uServices.h"

#include <QApplication>
#include <QMetaObject>

#include <cstdio>
#include <functional>

#include "app/uCommonForm.h"
#include "app/uGetInt.h"
#include "app/uGetStr.h"
#include "app/uGetTime.h"
#include "app/uMain.h"
#include "app/uToolkit.h"
#include "controls/uDImage.h"
#include "framework/uParams.h"
#include "framework/uSingleInstance.h"
#include "platform/uTermination.h"
#include "platform/uUIPort.h"
#include "platform/uUnicode.h"
#include "sound/uSounds.h"
#include "windows/uAbout.h"
#include "windows/uSplash.h"
#include "windows/ufOptions.h"
#include "windows/ufSounds.h"

namespace lentiva {

void PrintLine(const std::u16string& Text) {
  // Flushing at once keeps status lines visible line by line even when standard output is piped.
  std::printf("%s\n", ToUtf8(Text).c_str());
  std::fflush(stdout);
}

void PrintError(const std::u16string& Text) {
  std::fprintf(stderr, "%s\n", ToUtf8(Text).c_str());
  std::fflush(stderr);
}

namespace {

void CloseMainForm() {
  if (fMain) fMain->close();
}

} // namespace

void InstallHooks(bool Headless) {
  InstallToolkit();
  // The queued call runs the forwarded command lines later on the application object's thread,
  // from the event loop, rather than inside the caller.
  Framework.ForwardedCommandLineHook = [] {
    QMetaObject::invokeMethod(
        qApp, [] { ProcessForwardedCommandLines(); }, Qt::QueuedConnection);
  };
  // Without a display there is nothing to bring to the front.
  Framework.BringToFrontHook = Headless ? std::function<void()>() : [] {
    if (fMain && !fMain->isMinimized()) {
      fMain->show();
      fMain->raise();
      fMain->activateWindow();
    }
  };
  Framework.MinimizeMainWindowHook = [] {
    if (fMain) fMain->showMinimized();
  };
  // Closing is queued on the main window, so a request from another thread or from deep inside a
  // handler closes the window only once the loop gets to it.
  Framework.TerminateApplicationHook = [] {
    if (fMain)
      QMetaObject::invokeMethod(
          fMain, [] { CloseMainForm(); }, Qt::QueuedConnection);
  };
  Framework.CommonHooks.CloseMainForm = CloseMainForm;
  Framework.CommonHooks.ShowMessages = [] { ShowMessageHistory(); };
  Framework.CommonHooks.ShowAbout = [] { ShowAbout(fMain, false); };
  Framework.CommonHooks.ShowSounds = ShowSoundsDialog;
  Framework.CommonHooks.ShowGlobalOptions = ShowGlobalOptions;
  Framework.CommonHooks.WindowOptionChanged = [](TGlobalOption Option) {
    WindowOptionChanged(Option);
  };
  // Without a display there is no splash to show.
  if (!Headless) {
    Framework.CommonHooks.ShowSplash = [](bool Busy) {
      // Once termination is requested no splash appears, since the shutdown would only hide it
      // again.
      if (!TerminationRequested()) ShowSplash(Busy);
    };
    Framework.CommonHooks.HideSplash = HideSplash;
  }
  if (Headless) {
    InstallTerminalMessages();
    Framework.ParamsOutputHook = PrintLine;
    Framework.ParamsErrorHook = PrintError;
  } else {
    InstallDialogMessages();
  }
  WindowsState.OptionDialogs.GetNumber = [](const std::u16string& Caption, int32_t& Value,
                                            int32_t MinVal, int32_t DefVal, int32_t MaxVal) {
    // Option dialogs pass no apply callback, so the value is only taken when the dialog is
    // confirmed.
    return GetNumber(Caption, Value, MinVal, DefVal, MaxVal, nullptr);
  };
  WindowsState.OptionDialogs.GetTime = [](const std::u16string& Caption, int32_t& Value,
                                          int32_t MinVal, int32_t DefVal, int32_t MaxVal) {
    return GetTime(Caption, Value, MinVal, DefVal, MaxVal, nullptr);
  };
  WindowsState.OptionDialogs.GetStr = [](const std::u16string& Caption, std::u16string& Value,
                                         const std::u16string& Default) {
    return GetStr(Caption, Value, Default, 0, false);
  };
  // The image views' "Zoom To..." asks through the integer dialog.
  Controls.GetNumberHook = [](const std::u16string& Caption, int64_t& Value,
                              std::function<void(int64_t)> OnApply, int64_t MinVal, int64_t DefVal,
                              int64_t MaxVal) {
    return GetNumber(Caption, Value, std::move(OnApply), MinVal, DefVal, MaxVal);
  };
}

void RemoveHooks() {
  Controls.GetNumberHook = nullptr;
  WindowsState.OptionDialogs.GetNumber = nullptr;
  WindowsState.OptionDialogs.GetTime = nullptr;
  WindowsState.OptionDialogs.GetStr = nullptr;
  // Resetting the whole structure clears every common hook at once, the splash hooks included
  // whether or not they were set.
  Framework.CommonHooks = {};
  Framework.ParamsOutputHook = nullptr;
  Framework.ParamsErrorHook = nullptr;
  Framework.TerminateApplicationHook = nullptr;
  Framework.MinimizeMainWindowHook = nullptr;
  Framework.BringToFrontHook = nullptr;
  Framework.ForwardedCommandLineHook = nullptr;
  // The message presenter and the toolkit go last, the reverse of InstallHooks, which installs the
  // toolkit first.
  RemoveMessagePresenter();
  RemoveToolkit();
}

TServices::TServices(bool Headless) : FHeadless(Headless) {
  InstallHooks(FHeadless);
}

TServices::~TServices() {
  // Only a started framework is finished; when InitCommon failed the stage stays unchanged and
  // only the hooks are removed.
  if (FStage >= stCommon) {
    // The loop has ended: a thread that waits for the user-interface thread
    // now gets "the program is ending" at once, and winds down.
    ShutdownUIPort();
    // The callback frees the sounds and then destroys the main window while the framework is being
    // finished, so the window goes away before the hooks it uses are removed.
    DoneCommon(FCommon, [this] {
      // The sound events stop before the window that plays them goes.
      FreeSounds();
      FMainForm.reset();
    });
  }
  RemoveHooks();
  // The port the toolkit leaves behind is shut as well.
  if (FStage >= stCommon) ShutdownUIPort();
}

bool TServices::StartCommon() {
  // On failure the stage stays where it was, and the caller ends the program without a main
  // window.
  if (!InitCommon(false, FCommon)) return false;
  FStage = stCommon;
  return true;
}

TfMain& TServices::CreateMainForm() {
  // The window is owned here and lives until the destructor, so the returned reference stays valid
  // for the whole loop.
  FMainForm = std::make_unique<TfMain>();
  FStage = stMainForm;
  return *FMainForm;
}

} // namespace lentiva
