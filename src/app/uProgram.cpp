#include "app/uProgram.h"

#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "app/uCommonForm.h"
#include "app/uMain.h"
#include "app/uServices.h"
#include "engine/uBurn.h"
#include "expr/uOutputFormat.h"
#include "framework/uCommon.h"
#include "framework/uLog.h"
#include "framework/uMsg.h"
#include "framework/uParams.h"
#include "framework/uProjectInfo.h"
#include "framework/uSingleInstance.h"
#include "platform/uTermination.h"
#include "platform/uUIPort.h"
#include "platform/uUnicode.h"
#include "sysinfo/uSysInfo.h"
#include "toolkit/uQtText.h"
#include "windows/uAbout.h"
#include "windows/uSplash.h"
#include "windows/ufSounds.h"

namespace lentiva {

namespace {

// The main loop runs (after start-up, before shutdown).
bool LoopRunning = false;

// A termination signal: every dialog closes unanswered, later messages are
// only logged, and the main window closes normally, which ends the loops.
// During start-up the start-up itself looks at the request and shuts down.
void Terminate(bool Headless) {
  LogAdd(u"Termination requested", mlInformation);
  if (!Headless) SetMessagePresenter(nullptr);
  for (int i = 0; i < 16 && QApplication::activePopupWidget(); ++i)
    QApplication::activePopupWidget()->close();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(w);
    if (dialog && dialog != fMain && dialog->isVisible()) dialog->done(QDialog::Rejected);
  }
  if (Framework.CommonHooks.HideSplash) Framework.CommonHooks.HideSplash(true);
  if (!LoopRunning) return;
  if (fMain) fMain->close();
  QCoreApplication::quit();
}

void WatchTerminationSignals(bool Headless) {
  if (!InstallTerminationSignals()) return;
  auto* notifier = new QSocketNotifier(TerminationFd(), QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [Headless] {
    DrainTerminationFd();
    Terminate(Headless);
  });
  // A signal that came before the notifier existed.
  if (TerminationRequested()) Terminate(Headless);
}

std::u16string StatusLine() {
  // The caption ends with a blank when the run has no state tag.
  const std::u16string slowed =
      fMain->TargetMode() ? fMain->TargetStatus()
                          : u" | Burn " + IntToText(BurnState.BurnShare.load(), 1, ofDisplay) +
                                u" % | Threads " + IntToText(fMain->BurnThreads(), ofDisplay);
  return FromQString(fMain->windowTitle().trimmed()) + slowed + u" | CPU Usage " +
         IntToText(SysInfo.CPUUsage, 2, ofDisplay) + u" %" + fMain->ExtraStatus();
}

// Qt's menu bar asks the style for the icon of its overflow button, which
// Qt's styles load from a picture file; finding that file's format loads every
// image format plugin with its libraries, more than a megabyte, at start-up.
// This style draws that icon (two chevrons) instead; pictures of other formats
// still load their plugin when one is first read.
class TLeanStyle : public QProxyStyle {
public:
  QIcon standardIcon(StandardPixmap Icon, const QStyleOption* Option,
                     const QWidget* Widget) const override {
    if (Icon != SP_ToolBarHorizontalExtensionButton && Icon != SP_ToolBarVerticalExtensionButton)
      return QProxyStyle::standardIcon(Icon, Option, Widget);
    const bool vertical = Icon == SP_ToolBarVerticalExtensionButton;
    const qreal ratio = Widget ? Widget->devicePixelRatioF() : qApp->devicePixelRatio();
    QPixmap pixmap(QSize(8, 8) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(qApp->palette().color(QPalette::ButtonText), 1.2));
    if (vertical) p.translate(8, 0), p.rotate(90);
    for (const qreal x : {1.0, 4.5}) {
      const QPointF chevron[] = {{x, 1}, {x + 2.5, 4}, {x, 7}};
      p.drawPolyline(chevron, 3);
    }
    return QIcon(pixmap);
  }
};

bool IsSet(const char* Name) {
  const char* v = std::getenv(Name);
  return v && *v;
}

// Qt's own messages belong in the log; until the log runs they wait here
// (a bounded number). Critical and fatal ones also go to standard error.
std::mutex QtMessagesLock;
bool LogRunning = false;
std::vector<std::pair<TMessageLevel, std::u16string>> EarlyLines;
constexpr size_t MaxEarlyLines = 64;

void KeepForLog(TMessageLevel Level, const std::u16string& Line) {
  {
    std::lock_guard<std::mutex> lock(QtMessagesLock);
    if (!LogRunning) {
      if (EarlyLines.size() < MaxEarlyLines) EarlyLines.emplace_back(Level, Line);
      return;
    }
  }
  LogAdd(Line, Level);
}

void QtMessage(QtMsgType Type, const QMessageLogContext&, const QString& Text) {
  const bool serious = Type == QtCriticalMsg || Type == QtFatalMsg;
  if (serious) PrintError(FromQString(Text));
  KeepForLog(Type == QtDebugMsg || Type == QtInfoMsg ? mlDebug : mlWarning,
             u"Qt: " + FromQString(Text));
}

void StartLogging() {
  std::vector<std::pair<TMessageLevel, std::u16string>> lines;
  {
    std::lock_guard<std::mutex> lock(QtMessagesLock);
    LogRunning = true;
    lines.swap(EarlyLines);
  }
  for (const auto& [level, line] : lines) LogAdd(line, level);
}

// Shown at once and logged once the log runs.
void Report(const std::u16string& Text) {
  PrintError(Text);
  KeepForLog(mlWarning, Text);
}

// With a display named in the environment, Qt gets the offscreen platform as
// its last choice, so that a display that cannot be opened does not end the
// program. Returns the display's name, empty when none is named.
std::string ChoosePlatform(std::string& Previous) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  Previous = platform ? platform : "";
  if (NoDisplay()) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return {};
  }
  std::string list = Previous;
  if (list.empty()) {
    // Qt's own preference: Wayland in a Wayland session, then X11.
    if (IsSet("WAYLAND_DISPLAY") ||
        (IsSet("XDG_SESSION_TYPE") && std::strcmp(std::getenv("XDG_SESSION_TYPE"), "wayland") == 0))
      list = "wayland";
    if (IsSet("DISPLAY")) list += list.empty() ? "xcb" : ";xcb";
  }
  if (list.find("offscreen") == std::string::npos)
    list += list.empty() ? "offscreen" : ";offscreen";
  setenv("QT_QPA_PLATFORM", list.c_str(), 1);
  return IsSet("DISPLAY") ? std::getenv("DISPLAY") : std::getenv("WAYLAND_DISPLAY");
}

// Programs started from here get the platform the user had.
void RestorePlatform(const std::string& Previous) {
  if (Previous.empty())
    unsetenv("QT_QPA_PLATFORM");
  else
    setenv("QT_QPA_PLATFORM", Previous.c_str(), 1);
}

int HandOverEnd() {
  const std::u16string product = GetProjectInfo(piProductName);
  if (LastInstanceCheck() == icHandedOver) {
    PrintError(u"Command line handed over to the running " + product);
    return ecHandedOver;
  }
  const std::u16string why = SingleInstanceProblem();
  PrintError(u"The running " + product + u" did not acknowledge the command line" +
             (why.empty() ? u"" : u" (" + why + u")"));
  return ecNotAcknowledged;
}

// Without a display, a command line with a problem ends with 2, and one that
// only printed has nothing left to do: its exit code, or -1 to run on.
int TerminalOnlyExitCode() {
  const TCommandLineRequests asked = LastCommandLineRequests();
  if (asked.Problems() > 0) return ecBadCommandLine;
  if (asked.Actions > 0 || asked.Printing == 0) return -1;
  return ecNormal;
}

// Shutdown of the program that has started: the services go in the reverse
// order of their start, then Qt's messages go to Qt again.
int ShutDown(int ExitCode, std::unique_ptr<TServices>& Services) {
  Services.reset();
  qInstallMessageHandler(nullptr);
  return ExitCode;
}

} // namespace

bool NoDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && std::strcmp(platform, "offscreen") == 0) return true;
  return !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY");
}

int RunProgram(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    PrintLine(VersionText());
    return ecNormal;
  }
  std::string previousPlatform;
  const std::string display = ChoosePlatform(previousPlatform);
  qInstallMessageHandler(QtMessage);
  QApplication app(argc, argv);
  RestorePlatform(previousPlatform);
  const bool headless = QGuiApplication::platformName() == QLatin1String("offscreen");
  // From here on a termination signal ends the program normally, in
  // start-up too.
  WatchTerminationSignals(headless);
  if (headless && !display.empty())
    Report(u"The display \"" + FromUtf8(display) +
           u"\" cannot be opened; running without a display");
  QApplication::setApplicationName(ToQString(GetProjectInfo(piProductName)));
  QApplication::setStyle(new TLeanStyle);
  auto services = std::make_unique<TServices>(headless);

  if (!services->StartCommon()) {
    services.reset();
    qInstallMessageHandler(nullptr);
    return HandOverEnd();
  }
  StartLogging();
  if (TerminationRequested()) return ShutDown(ecNormal, services);
  // Without a display no window shows an icon.
  if (!headless) InstallApplicationIcon();
  if (const std::u16string problem = SingleInstanceProblem(); !problem.empty())
    Report(problem + u"; running without the single-instance guard");
  if (const std::u16string notice = SingleInstanceNotice(); !notice.empty())
    LogAdd(notice, mlWarning);
  ApplyWindowOptions();
  TfMain* form = &services->CreateMainForm();
  if (headless) {
    // Nobody sees a window without a display: it is never painted.
    form->setUpdatesEnabled(false);
    form->StorePosition = false;
    form->OnDurationElapsed = [] {
      if (fMain) fMain->close();
    };
    // A program that ended (or could not be slowed) leaves nothing to do.
    form->OnTargetEnded = [] {
      if (fMain)
        QMetaObject::invokeMethod(
            fMain,
            [] {
              if (fMain) fMain->close();
            },
            Qt::QueuedConnection);
    };
  }
  InitCommonFormUI(form);
  int exitCode = headless ? TerminalOnlyExitCode() : -1;
  if (TerminationRequested()) {
    form->close();
    exitCode = ecNormal;
  }
  if (exitCode < 0) {
    if (headless) {
      // The first status line comes as soon as the loop runs, after the run
      // the command line asked for has started, with a usage measured since
      // start; the following ones with each tick of the window's one-second
      // timer, right after it has measured the usage, so that one wake-up
      // serves both.
      QTimer::singleShot(0, form, [form] {
        if (fMain != form) return;
        form->tmr1Timer();
        PrintLine(StatusLine());
        QObject::connect(form->tmr1, &QTimer::timeout, form, [] {
          if (fMain) PrintLine(StatusLine());
        });
      });
    }
    form->show();
    LoopRunning = true;
    app.exec();
    LoopRunning = false;
    exitCode = ecNormal;
  }
  return ShutDown(exitCode, services);
}

} // namespace lentiva
