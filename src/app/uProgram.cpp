#include "app/uProgram.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "app/uCommonForm.h"
#include "app/uMain.h"
#include "engine/uBurn.h"
#include "expr/uOutputFormat.h"
#include "framework/uCommon.h"
#include "framework/uParams.h"
#include "framework/uProjectInfo.h"
#include "framework/uSingleInstance.h"
#include "platform/uUnicode.h"
#include "sysinfo/uSysInfo.h"
#include "toolkit/uQtText.h"
#include "toolkit/uToolkit.h"

namespace lentiva {

namespace {

// The self-pipe: the signal handler only writes one byte; the event loop
// reads it and closes the main window.
int SignalPipe[2] = {-1, -1};

void OnSignal(int) {
  const int saved = errno;
  const char c = 1;
  [[maybe_unused]] const ssize_t n = write(SignalPipe[1], &c, 1);
  errno = saved;
}

void InstallSignalHandlers(QObject* Owner) {
  if (pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, Owner);
  QObject::connect(notifier, &QSocketNotifier::activated, Owner, [] {
    char buffer[16];
    while (read(SignalPipe[0], buffer, sizeof buffer) > 0) {
    }
    if (fMain) fMain->close();
  });
}

void PrintLine(const std::u16string& Text) {
  std::printf("%s\n", ToUtf8(Text).c_str());
  std::fflush(stdout);
}

std::u16string StatusLine() {
  return FromQString(fMain->windowTitle()) + u" | Burn " +
         IntToText(BurnShare.load(), 1, ofDisplay) + u" % | Threads " +
         IntToText(ThreadCount, ofDisplay) + u" | CPU Usage " +
         IntToText(SysInfo.CPUUsage, 2, ofDisplay) + u" %";
}

} // namespace

bool NoDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && std::strcmp(platform, "offscreen") == 0) return true;
  const auto unset = [](const char* Name) {
    const char* v = std::getenv(Name);
    return !v || !*v;
  };
  return unset("DISPLAY") && unset("WAYLAND_DISPLAY");
}

int RunProgram(int argc, char** argv) {
  const bool headless = NoDisplay();
  if (headless) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QApplication::setApplicationName(ToQString(GetProjectInfo(piProductName)));
  InstallToolkit();
  ForwardedCommandLineHook = [] {
    QMetaObject::invokeMethod(
        qApp, [] { ProcessForwardedCommandLines(); }, Qt::QueuedConnection);
  };
  BringToFrontHook = [] {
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
          fMain,
          [] {
            if (fMain) fMain->close();
          },
          Qt::QueuedConnection);
  };
  CommonHooks.CloseMainForm = [] {
    if (fMain) fMain->close();
  };
  CommonHooks.ShowMessages = [] { ShowMessageHistory(); };
  if (headless) {
    InstallTerminalMessages();
    FieldMessagesHook = [](const std::u16string& Field, const std::u16string& Text) {
      std::fprintf(stderr, "%s: %s\n", ToUtf8(Field).c_str(), ToUtf8(Text).c_str());
      std::fflush(stderr);
    };
  } else {
    InstallDialogMessages();
  }

  if (!InitCommon(false)) {
    RemoveMessagePresenter();
    RemoveToolkit();
    return 1;
  }
  ApplyWindowOptions();
  auto* form = new TfMain;
  CommonHooks.DestroyMainForm = [] { delete fMain; };
  if (headless) {
    form->StorePosition = false;
    form->OnDurationElapsed = [] {
      if (fMain) fMain->close();
    };
    InstallSignalHandlers(form);
    auto* status = new QTimer(form);
    QObject::connect(status, &QTimer::timeout, form, [] {
      if (fMain) PrintLine(StatusLine());
    });
    status->start(1000);
  } else {
    InstallSignalHandlers(form);
  }
  InitCommonFormUI(form);
  int code = 0;
  // Without a display nobody could stop a run whose duration was unusable.
  if (headless && form->DurationRejected()) {
    code = 2;
    form->close();
  } else {
    form->show();
    app.exec();
  }
  DoneCommon();
  CommonHooks = {};
  FieldMessagesHook = nullptr;
  RemoveMessagePresenter();
  RemoveToolkit();
  return code;
}

} // namespace lentiva
