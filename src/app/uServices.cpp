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
  ForwardedCommandLineHook = [] {
    QMetaObject::invokeMethod(
        qApp, [] { ProcessForwardedCommandLines(); }, Qt::QueuedConnection);
  };
  // Without a display there is nothing to bring to the front.
  BringToFrontHook = Headless ? std::function<void()>() : [] {
    if (fMain && !fMain->isMinimized()) {
      fMain->show();
      fMain->raise();
      fMain->activateWindow();
    }
  };
  MinimizeMainWindowHook = [] {
    if (fMain) fMain->showMinimized();
  };
  TerminateApplicationHook = [] {
    if (fMain)
      QMetaObject::invokeMethod(
          fMain, [] { CloseMainForm(); }, Qt::QueuedConnection);
  };
  CommonHooks.CloseMainForm = CloseMainForm;
  CommonHooks.ShowMessages = [] { ShowMessageHistory(); };
  CommonHooks.ShowAbout = [] { ShowAbout(fMain, false); };
  CommonHooks.ShowSounds = ShowSoundsDialog;
  CommonHooks.ShowGlobalOptions = ShowGlobalOptions;
  CommonHooks.WindowOptionChanged = [](TGlobalOption Option) { WindowOptionChanged(Option); };
  // Without a display there is no splash to show.
  if (!Headless) {
    CommonHooks.ShowSplash = [](bool Busy) {
      if (!TerminationRequested()) ShowSplash(Busy);
    };
    CommonHooks.HideSplash = HideSplash;
  }
  if (Headless) {
    InstallTerminalMessages();
    ParamsOutputHook = PrintLine;
    ParamsErrorHook = PrintError;
  } else {
    InstallDialogMessages();
  }
  OptionDialogs.GetNumber = [](const std::u16string& Caption, int32_t& Value, int32_t MinVal,
                               int32_t DefVal, int32_t MaxVal) {
    return GetNumber(Caption, Value, MinVal, DefVal, MaxVal, nullptr);
  };
  OptionDialogs.GetTime = [](const std::u16string& Caption, int32_t& Value, int32_t MinVal,
                             int32_t DefVal, int32_t MaxVal) {
    return GetTime(Caption, Value, MinVal, DefVal, MaxVal, nullptr);
  };
  OptionDialogs.GetStr = [](const std::u16string& Caption, std::u16string& Value,
                            const std::u16string& Default) {
    return GetStr(Caption, Value, Default, 0, false);
  };
  // The image views' "Zoom To..." asks through the integer dialog.
  GetNumberHook = [](const std::u16string& Caption, int64_t& Value,
                     std::function<void(int64_t)> OnApply, int64_t MinVal, int64_t DefVal,
                     int64_t MaxVal) {
    return GetNumber(Caption, Value, std::move(OnApply), MinVal, DefVal, MaxVal);
  };
}

void RemoveHooks() {
  GetNumberHook = nullptr;
  OptionDialogs.GetNumber = nullptr;
  OptionDialogs.GetTime = nullptr;
  OptionDialogs.GetStr = nullptr;
  CommonHooks = {};
  ParamsOutputHook = nullptr;
  ParamsErrorHook = nullptr;
  TerminateApplicationHook = nullptr;
  MinimizeMainWindowHook = nullptr;
  BringToFrontHook = nullptr;
  ForwardedCommandLineHook = nullptr;
  RemoveMessagePresenter();
  RemoveToolkit();
}

TServices::TServices(bool Headless) : FHeadless(Headless) {
  InstallHooks(FHeadless);
}

TServices::~TServices() {
  if (FStage >= stCommon) {
    // The loop has ended: a thread that waits for the user-interface thread
    // now gets "the program is ending" at once, and winds down.
    ShutdownUIPort();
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
  if (!InitCommon(false, FCommon)) return false;
  FStage = stCommon;
  return true;
}

TfMain& TServices::CreateMainForm() {
  FMainForm = std::make_unique<TfMain>();
  FStage = stMainForm;
  return *FMainForm;
}

} // namespace lentiva
