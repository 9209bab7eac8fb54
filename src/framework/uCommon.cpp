#include "framework/uCommon.h"

#include <atomic>

#include "framework/uAPI.h"
#include "framework/uDIniFile.h"
#include "framework/uDictionary.h"
#include "framework/uFiles.h"
#include "framework/uLog.h"
#include "framework/uNewThread.h"
#include "framework/uParams.h"
#include "framework/uProjectInfo.h"
#include "framework/uShortcuts.h"
#include "framework/uSingleInstance.h"
#include "platform/uUIPort.h"
#include "util/uMessages.h"

namespace lentiva {

const char16_t* const GlobalOptionNames[GlobalOptionCount] = {
    u"goStartMenuIcon",
    u"goDesktopIcon",
    u"goQuickLaunchIcon",
    u"goRunAfterStartUp",
    u"goShowSplashScreenWhenApplicationStarts",
    u"goWindowBackgroundTexture",
    u"goWindowBackgroundColor",
    u"goAutomaticallyCheckForUpdate",
    u"goCheckForUpdateDaysPeriod"};

// Defined here, before the module's start-up below uses it, so that it is
// built first.
TFrameworkState Framework;
TCommonMenu* CommonMenu = nullptr;

namespace {

const std::u16string OptionsSection = u"Options";
const std::u16string GlobalOptionsSection = u"Global Options";
// The system button-face colour as the option's 32-bit value.
constexpr int32_t ButtonFaceColor = -16777201;

std::atomic<bool> UpdateCheckRunning{false};

void InitOldDefaults() {
  static const TOption Table[GlobalOptionCount] = {{u"", vsCheck, 1, 0, 1, u""},
                                                   {u"", vsCheck, 1, 0, 1, u""},
                                                   {u"", vsCheck, 1, 0, 1, u""},
                                                   {u"", vsCheck, 0, 0, 1, u""},
                                                   {u"", vsCheck, 1, 0, 1, u""},
                                                   {u"", vsCheck, 1, 0, 1, u""},
                                                   {u"", vsColor, ButtonFaceColor, 0, 0, u""},
                                                   {u"", vsCheck, 0, 0, 1, u""},
                                                   {u"", vsSpin, 14, 0, 365, u""}};
  for (int i = 0; i < GlobalOptionCount; ++i) Framework.GlobalOptions[i] = Table[i];
  InitOptionNames(GlobalOptionNames, Framework.GlobalOptions, GlobalOptionCount - 1);
  Framework.GlobalOptions[goQuickLaunchIcon].Hint =
      u"Linux desktops have no quick-launch bar: this option makes no shortcut.";
  Framework.GlobalOptions[goQuickLaunchIcon].Hidden = true;
  Framework.GlobalOptions[goAutomaticallyCheckForUpdate].Hint =
      u"Asks the program's web server for the newest version number every few days; "
      u"off until you turn it on.";
}

// The shortcut each of the first three options stands for.
TShortcutKind ShortcutOf(TGlobalOption Option) {
  return Option == goStartMenuIcon ? skStartMenu
         : Option == goDesktopIcon ? skDesktop
                                   : skQuickLaunch;
}

void SetCheck(TGlobalOption Option, bool Value) {
  Framework.GlobalParams[Option].Num = Value ? -1 : 0;
}

// The "Log" parameter. The help lists "Fatal Error", which the log's own
// reading of a level (first letter upper case, the rest lower case) never
// matches: a level name is taken in any letter case and with or without its
// blank. Any other text gives Information, as the log reads it, and is
// reported as a value the parameter cannot use.
void LogParam(const std::u16string& Value) {
  const auto folded = [](const std::u16string& Text) {
    std::u16string f;
    for (char16_t c : Text)
      if (c != u' ') f += c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
    return f;
  };
  const std::u16string value = folded(Value);
  for (int l = 0; l < MessageLevelCount; ++l) {
    if (value != folded(MessageLevelNames[l])) continue;
    if (auto* log = dynamic_cast<TLog*>(UtilPorts.AppLog.load()))
      log->SetLoggingLevel(TMessageLevel(l));
    return;
  }
  LogLevelParam(Value);
  if (Value.empty() || Value.front() == u'0') return;
  std::u16string names;
  for (int l = 0; l < MessageLevelCount; ++l)
    names += (l ? u", " : u"") + std::u16string(MessageLevelNames[l]);
  ParamError(u"no logging level (" + names + u"); the level is Information");
}

// The module's start-up: option names and defaults, and the menu object.
struct TCommonStartup {
  TCommonStartup() {
    InitGlobalOptions();
    static TCommonMenu Menu;
    CommonMenu = &Menu;
  }
} CommonStartup;

void OpenWithShell(const std::u16string& Target) {
  ShellExecuteAsync(Target, u"");
}

std::u16string CurrentLogFileName() {
  // A log that could not open a file has no name of its own.
  if (auto* log = dynamic_cast<TLog*>(UtilPorts.AppLog.load()); log && !log->FileName().empty())
    return log->FileName();
  return Folders.LogFileName;
}

std::u16string FolderOf(const std::u16string& FileName) {
  const size_t slash = FileName.rfind(u'/');
  return slash == std::u16string::npos ? std::u16string() : FileName.substr(0, slash + 1);
}

std::vector<TCommonMenuItem> LoggingLevelItems() {
  std::vector<TCommonMenuItem> items;
  const TLogger* log = UtilPorts.AppLog.load();
  const TMessageLevel current = log ? log->LoggingLevel() : mlNone;
  for (int level = 0; level < MessageLevelCount; ++level) {
    TCommonMenuItem item;
    item.Caption = MessageLevelNames[level];
    std::u16string name;
    for (char16_t c : item.Caption)
      if (c != u' ') name += c;
    item.Name = name + u"21";
    item.Tag = level;
    item.Radio = true;
    item.Checked = level == current;
    item.Action = [level] {
      if (auto* log = dynamic_cast<TLog*>(UtilPorts.AppLog.load()))
        log->SetLoggingLevel(TMessageLevel(level));
    };
    items.push_back(std::move(item));
  }
  return items;
}

TCommonMenuItem Separator() {
  TCommonMenuItem s;
  s.Caption = u"-";
  return s;
}

TCommonMenuItem Entry(const std::u16string& Name, const std::u16string& Caption,
                      std::function<void()> Action) {
  TCommonMenuItem item;
  item.Name = Name;
  item.Caption = Caption;
  item.Action = std::move(Action);
  return item;
}

} // namespace

void InitGlobalOptions() {
  InitOldDefaults();
  DefaultParams(Framework.GlobalOptions, GlobalOptionCount, Framework.GlobalParams);
}

void TCommonMenu::RWCommon(bool Save) {
  TDIniFile& ini = *AppSettings;
  // Older versions kept two of the options in "Options"; their stored
  // choice becomes the default until the new section holds it.
  static const struct {
    const char16_t* Key;
    TGlobalOption Option;
  } OldKeys[] = {{u"ViewSplashScreen", goShowSplashScreenWhenApplicationStarts},
                 {u"AutomaticallyCheckForUpdate", goAutomaticallyCheckForUpdate}};
  for (const auto& old : OldKeys) {
    const std::u16string& key = Framework.GlobalOptions[old.Option].Name;
    if (Save) {
      // The old choice moves over even where it equals the default it gave,
      // since only options that differ from their default are stored anew.
      if (ini.ValueExists(OptionsSection, old.Key) && !ini.ValueExists(GlobalOptionsSection, key))
        ini.WriteNum(GlobalOptionsSection, key, Framework.GlobalParams[old.Option].Num);
      ini.DeleteValue(OptionsSection, old.Key);
    } else if (ini.ValueExists(OptionsSection, old.Key)) {
      Framework.GlobalOptions[old.Option].Default =
          ini.ReadNum(OptionsSection, old.Key, 0, 1, 1) != 0;
    }
  }
  RWStatistics(ini, Save);
  // The shortcut and logon options tell what is on the disk, which is read
  // again at every start: the file need not keep them.
  const int stored = Save ? goShowSplashScreenWhenApplicationStarts : 0;
  for (int o = 0; o < stored; ++o)
    ini.DeleteValue(GlobalOptionsSection, Framework.GlobalOptions[o].Name);
  RWOptionValues(Framework.GlobalOptions + stored, GlobalOptionCount - stored,
                 Framework.GlobalParams + stored, Save, GlobalOptionsSection, ini);
  RWLastUpdate(ini, Save);
}

void TCommonMenu::RWLastUpdate(TDIniFile& Ini, bool Save) {
  if (Save) {
    Ini.RWDateTime(OptionsSection, u"LastUpdate", Framework.LastUpdate, true);
    return;
  }
  // When the check last ran: never in the future (a date there would stop
  // every check until then) and never before the first date. Text that is no
  // date reads as never, quietly: a damaged value is no reason for a message.
  const TDateTime now = Now();
  TDateTime value = 0;
  try {
    const TQuietReports quiet;
    value = Ini.ReadDateTime(OptionsSection, u"LastUpdate", 0);
    // A date past the last one the program can write is a date in the future.
    if (quiet.Any() &&
        ReadSettingsInt(Ini.ReadString(OptionsSection, u"LastUpdate", u""), 0, 0, 10000) > 9999)
      value = now;
    else if (quiet.Any())
      value = 0;
  } catch (const std::exception&) {
    value = 0;
  }
  Framework.LastUpdate = !(value > 0) ? 0 : value > now ? now : value;
}

std::vector<TCommonMenuItem> TCommonMenu::Items(const std::u16string& TopName, bool HasEntries) {
  std::vector<TCommonMenuItem> items;
  if (TopName == u"File1") {
    if (HasEntries) items.push_back(Separator());
    TCommonMenuItem exit = Entry(u"Exit1", u"Exit", [] {
      if (Framework.CommonHooks.CloseMainForm) Framework.CommonHooks.CloseMainForm();
    });
    exit.ShortCuts = {u"Ctrl+Q", u"Alt+F4"};
    items.push_back(std::move(exit));
  } else if (TopName == u"Options1") {
    // The language submenu goes first here, before the separator test.
    if (HasEntries) items.push_back(Separator());
    items.push_back(Entry(u"GlobalOptions1", u"Global Options...", [] {
      if (Framework.CommonHooks.ShowGlobalOptions) Framework.CommonHooks.ShowGlobalOptions();
    }));
    items.push_back(Entry(u"Sounds1", u"Sounds...", [] {
      if (Framework.CommonHooks.ShowSounds) Framework.CommonHooks.ShowSounds();
    }));
    items.push_back(Entry(u"ViewIniFile1", u"View Options File",
                          [] { OpenWithShell(Folders.SettingsFileName); }));
    TCommonMenuItem log = Entry(u"Log1", u"Log", nullptr);
    log.Items.push_back(
        Entry(u"ViewLogFile1", u"View Log File", [] { OpenWithShell(CurrentLogFileName()); }));
    log.Items.push_back(Entry(u"ViewAllLogFiles1", u"View All Log Files",
                              [] { OpenWithShell(FolderOf(Folders.LogFileName)); }));
    TCommonMenuItem level = Entry(u"LoggingLevel1", u"Logging Level", nullptr);
    level.Items = LoggingLevelItems();
    log.Items.push_back(std::move(level));
    items.push_back(std::move(log));
  } else if (TopName == u"Help1") {
    if (HasEntries) items.push_back(Separator());
    items.push_back(
        Entry(u"WebHomepage1", u"Web Homepage", [] { OpenWithShell(GetProjectInfo(piWeb)); }));
    const std::u16string local = Folders.ReadMeDir + u"index.html";
    if (FileExistsEx(local)) {
      TCommonMenuItem help =
          Entry(u"LocalHomepage1", u"Local Homepage", [local] { OpenWithShell(local); });
      help.ShortCuts = {u"F1"};
      items.push_back(std::move(help));
    }
    items.push_back(Entry(u"Messages1", u"View Messages...", [] {
      if (Framework.CommonHooks.ShowMessages) Framework.CommonHooks.ShowMessages();
    }));
    items.push_back(Entry(u"Parameters1", u"View Parameters...", [] { ShowParamsHelp(); }));
    items.push_back(Separator());
    items.push_back(
        Entry(u"CheckForUpdate1", u"Check For Update...", [this] { CheckForUpdateClick(); }));
    items.push_back(Entry(u"About", u"About...", [] {
      if (Framework.CommonHooks.ShowAbout) Framework.CommonHooks.ShowAbout();
    }));
  }
  return items;
}

void TCommonMenu::CheckForUpdateClick() {
  Framework.LastUpdate = Now();
  if (UpdateCheckRunning.exchange(true)) return;
  auto setEnabled = SetCheckForUpdateEnabled;
  RunInThread([setEnabled] {
    // The entry belongs to the user-interface thread; this thread only
    // fetches and compares.
    if (setEnabled) Synchronize([&] { setEnabled(false); });
    try {
      CheckForUpdate(true);
    } catch (const std::exception& e) {
      LogException(e);
    }
    if (setEnabled) Synchronize([&] { setEnabled(true); });
    UpdateCheckRunning = false;
  });
}

bool TCommonMenu::CheckingForUpdate() const {
  return UpdateCheckRunning;
}

void RunInThread(std::function<void()> Procedure) {
  StartThread(std::move(Procedure));
}

bool SplashWanted(bool OptionOn, const std::u16string& CommandLine) {
  return OptionOn && CommandLine.find(u"-Minimized") == std::u16string::npos;
}

namespace {

// The parameters given, without the program's own path: a folder named
// "-Minimized" is no parameter.
std::u16string ArgumentsText() {
  std::vector<std::u16string> args = ProcessArguments();
  if (!args.empty()) args.erase(args.begin());
  return QuoteCommandLine(args);
}

} // namespace

TCommonServices::TCommonServices() = default;
TCommonServices::~TCommonServices() = default;

bool InitCommon(bool Minimal, TCommonServices& Services) {
  AllowThreads();
  if (!Minimal) {
    if (!InitSingleInstance()) return false;
    InitLog();
    AddParam(u"Log", LogParamDescription(), LogParam);
  } else {
    InitPaths();
  }
  Services.Settings = std::make_unique<TDIniFile>(Folders.SettingsFileName);
  AppSettings = Services.Settings.get();
  AppSettings->RegisterRW(CommonMenu, [](bool Save) { CommonMenu->RWCommon(Save); });
  Services.Dictionary = std::make_unique<TDictionary>();
  AppDictionary = Services.Dictionary.get();
  UtilPorts.AppTranslator = AppDictionary;
  if (!Minimal) {
    if (Framework.CommonHooks.ShowSplash &&
        SplashWanted(Framework.GlobalParams[goShowSplashScreenWhenApplicationStarts].Num != 0,
                     ArgumentsText()))
      Framework.CommonHooks.ShowSplash(true);
    double last = Framework.LastUpdate;
    AutomaticUpdateCheck(Framework.GlobalParams[goAutomaticallyCheckForUpdate].Num != 0, last,
                         Framework.GlobalParams[goCheckForUpdateDaysPeriod].Num, Now());
    Framework.LastUpdate = last;
  }
  return true;
}

void InitCommonForm() {
  AddStandardParams();
  ReadArguments(ProcessArguments());
  // After the command line, so that "-Log=Debug" shows where the data came from.
  if (IsLogged(mlDebug))
    LogAdd(u"Program data folders: Graphics " + Folders.GraphicsDir + u", Sounds " +
               Folders.SoundsDir + u", Languages " + Folders.LanguagesDir + u", ReadMe " +
               Folders.ReadMeDir,
           mlDebug);
  // First run for this user: the Start menu shortcut is created and the
  // Global Options dialog opens once these exist. Until then the shortcut
  // options keep their stored values.
  // The main window is ready: the splash fades once it has shown two seconds.
  if (Framework.CommonHooks.HideSplash) Framework.CommonHooks.HideSplash(false);
  InitDesktopOptions();
}

void InitDesktopOptions() {
  if (FirstRun()) ShortcutAction(skStartMenu, saCreate);
  ReadDesktopOptions();
}

bool FirstRun() {
  return !Folders.UserDataExisted;
}

void ReadDesktopOptions() {
  for (TGlobalOption o : {goStartMenuIcon, goDesktopIcon, goQuickLaunchIcon})
    SetCheck(o, ShortcutAction(ShortcutOf(o), saTest));
  SetCheck(goRunAfterStartUp, IsRegisteredStartup());
}

void OptionChanged(int Option) {
  const bool on =
      Option >= 0 && Option < GlobalOptionCount && Framework.GlobalParams[Option].Num != 0;
  switch (Option) {
  case goStartMenuIcon:
  case goDesktopIcon:
  case goQuickLaunchIcon: {
    const TShortcutKind kind = ShortcutOf(TGlobalOption(Option));
    ShortcutAction(kind, on ? saCreate : saDelete);
    SetCheck(TGlobalOption(Option), ShortcutAction(kind, saTest));
    break;
  }
  case goRunAfterStartUp:
    if (on)
      RegisterStartup();
    else
      UnregisterStartup();
    SetCheck(goRunAfterStartUp, IsRegisteredStartup());
    break;
  case goShowSplashScreenWhenApplicationStarts:
    if (!on && Framework.CommonHooks.HideSplash) Framework.CommonHooks.HideSplash(true);
    break;
  case goWindowBackgroundTexture:
  case goWindowBackgroundColor:
    if (Framework.CommonHooks.WindowOptionChanged)
      Framework.CommonHooks.WindowOptionChanged(TGlobalOption(Option));
    break;
  default:
    // The update check's options are read at the next start.
    break;
  }
}

void DoneCommon(TCommonServices& Services, const std::function<void()>& FreeAbove) {
  // The background threads (update check, desktop hand-over) end before the
  // messages, settings and log they use go; a slow one is told to stop.
  StopThreads(ThreadStopWaitMs);
  // A program that ended within the splash's time takes it along.
  if (Framework.CommonHooks.HideSplash) Framework.CommonHooks.HideSplash(true);
  if (AppSettings) {
    AppSettings->UnregisterRW(CommonMenu);
    if (AppDictionary) AppDictionary->UnregisterSettings();
  }
  // The sound events stop and the main window goes here (they sit above the
  // framework, hence the owner's function).
  if (FreeAbove) FreeAbove();
  ClearParams();
  Services.Dictionary.reset();
  AppDictionary = nullptr;
  Services.Settings.reset();
  AppSettings = nullptr;
  DoneSingleInstance();
  DoneLog();
}

} // namespace lentiva
