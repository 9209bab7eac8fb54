#include "framework/uShortcuts.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "framework/uFiles.h"
#include "framework/uLog.h"
#include "framework/uMsg.h"
#include "framework/uProjectInfo.h"
#include "framework/uVersionBlock.h"
#include "platform/uUnicode.h"

namespace lentiva {

namespace {

std::u16string WithSlash(std::u16string Dir) {
  if (!Dir.empty() && Dir.back() != u'/') Dir += u'/';
  return Dir;
}

std::u16string HomeDir() {
  const char* home = std::getenv("HOME");
  if (home && *home) return WithSlash(FromUtf8(home));
  if (const passwd* pw = getpwuid(geteuid())) return WithSlash(FromUtf8(pw->pw_dir));
  return u"/";
}

// An XDG base folder: the variable when it holds an absolute path (the
// rules say to ignore a relative one), else the home folder and Fallback.
std::u16string BaseDir(const char* Variable, const char16_t* Fallback) {
  const char* v = std::getenv(Variable);
  if (v && *v == '/') return WithSlash(FromUtf8(v));
  return HomeDir() + Fallback;
}

std::u16string ConfigHome() {
  return BaseDir("XDG_CONFIG_HOME", u".config/");
}

std::u16string DataHome() {
  return BaseDir("XDG_DATA_HOME", u".local/share/");
}

// XDG_DATA_DIRS, "/usr/local/share/:/usr/share/" when unset.
std::vector<std::u16string> DataDirs() {
  const char* v = std::getenv("XDG_DATA_DIRS");
  const std::string list = v && *v ? v : "/usr/local/share/:/usr/share/";
  std::vector<std::u16string> dirs;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    if (end > start && list[start] == '/')
      dirs.push_back(WithSlash(FromUtf8(list.substr(start, end - start))));
    start = end + 1;
  }
  return dirs;
}

bool ReadEntry(const std::u16string& FileName, std::string& Text) {
  return FileExistsEx(FileName) && ReadBufferFromFile(FileName, Text);
}

// An entry the desktop takes as deleted.
bool HiddenEntry(const std::u16string& FileName) {
  std::string text;
  return ReadEntry(FileName, text) && DesktopEntryKey(text, "Hidden") == u"true";
}

bool ReservedInExec(char16_t C) {
  return std::u16string_view(u" \t\n\"'\\><~|&;$*?#()`").find(C) != std::u16string_view::npos;
}

void Line(std::u16string& Text, const char16_t* Key, const std::u16string& Value) {
  Text += Key;
  Text += u'=';
  Text += Value;
  Text += u'\n';
}

// The entry that starts the program with Params.
std::u16string EntryText(const std::u16string& Params, bool Hidden) {
  std::u16string t = u"[Desktop Entry]\n";
  Line(t, u"Type", u"Application");
  Line(t, u"Name", DesktopEntryString(GetProjectInfo(piProductName)));
  const std::u16string description = GetProjectInfo(piFileDescription);
  if (!description.empty()) Line(t, u"Comment", DesktopEntryString(description));
  Line(t, u"Exec", DesktopEntryString(DesktopExecValue(ExeFileName, Params)));
  if (!ProgramDir.empty()) Line(t, u"Path", DesktopEntryString(ProgramDir));
  Line(t, u"Icon", DesktopEntryString(DesktopIconValue()));
  Line(t, u"Terminal", u"false");
  const size_t slash = ExeFileName.rfind(u'/');
  const std::u16string exe = ExeFileName.substr(slash == std::u16string::npos ? 0 : slash + 1);
  if (!exe.empty()) Line(t, u"StartupWMClass", DesktopEntryString(exe));
  if (Hidden) Line(t, u"Hidden", u"true");
  return t;
}

bool WriteEntry(const std::u16string& FileName, const std::u16string& Text, bool Executable) {
  const size_t slash = FileName.rfind(u'/');
  if (!CreateDirs(FileName.substr(0, slash + 1))) return false;
  if (!WriteBufferToFile(FileName, ToUtf8(Text))) return false;
  if (Executable && chmod(SysPath(FileName).c_str(), 0755) != 0) {
    IOError(FileName, errno);
    return false;
  }
  return true;
}

bool DeleteIfExists(const std::u16string& FileName) {
  return FileExistsEx(FileName) && DeleteFileEx(FileName);
}

// The installed entry of the program's id, where the desktop finds one.
std::u16string InstalledEntry() {
  const std::u16string name = u"applications/" + DesktopAppId() + u".desktop";
  for (const std::u16string& dir : DataDirs())
    if (FileExistsEx(dir + name)) return dir + name;
  return {};
}

bool StartMenuShows() {
  const std::u16string user = ShortcutFileName(skStartMenu);
  if (FileExistsEx(user)) return !HiddenEntry(user);
  const std::u16string installed = InstalledEntry();
  return !installed.empty() && !HiddenEntry(installed);
}

bool StartMenuAction(TShortcutAction Action) {
  const std::u16string user = ShortcutFileName(skStartMenu);
  switch (Action) {
  case saTest:
    return StartMenuShows();
  case saCreate:
    if (HiddenEntry(user) && !DeleteFileEx(user)) return false;
    return StartMenuShows() || WriteEntry(user, EntryText(u"", false), false);
  case saDelete:
    if (!HiddenEntry(user) && FileExistsEx(user) && !DeleteFileEx(user)) return false;
    if (InstalledEntry().empty() || HiddenEntry(user)) return true;
    return WriteEntry(user, EntryText(u"", true), false);
  }
  return false;
}

std::atomic<bool> QuickLaunchLogged{false};

} // namespace

std::u16string DesktopAppId() {
  return VersionBlockAppId;
}

std::u16string DesktopIconValue() {
  std::u16string id = DesktopAppId();
  // The theme icon where the desktop will find it.
  std::vector<std::u16string> dirs = DataDirs();
  dirs.insert(dirs.begin(), DataHome());
  for (const std::u16string& dir : dirs)
    for (const char16_t* file : {u"scalable/apps/", u"48x48/apps/"}) {
      const std::u16string base = dir + u"icons/hicolor/" + file + id;
      if (FileExistsEx(base + u".svg") || FileExistsEx(base + u".png")) return id;
    }
  // Otherwise the picture itself, such as for the program of a build folder.
  const std::u16string icons = GraphicsDir + u"Icons/" + ProgramInternalName();
  for (const char16_t* suffix : {u".svg", u"-256.png", u"-48.png"})
    if (!GraphicsDir.empty() && FileExistsEx(icons + suffix)) return icons + suffix;
  return id;
}

std::u16string DesktopEntryString(const std::u16string& Text) {
  std::u16string out;
  for (size_t i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i];
    if (c == u'\\')
      out += u"\\\\";
    else if (c == u'\n')
      out += u"\\n";
    else if (c == u'\t')
      out += u"\\t";
    else if (c == u'\r')
      out += u"\\r";
    else if (c == u' ' && i == 0)
      out += u"\\s";
    else
      out += c;
  }
  return out;
}

std::u16string DesktopExecArgument(const std::u16string& Argument, bool Force) {
  bool quote = Force || Argument.empty();
  for (char16_t c : Argument) quote = quote || ReservedInExec(c);
  std::u16string out;
  if (quote) out += u'"';
  for (char16_t c : Argument) {
    if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\')) out += u'\\';
    out += c;
    if (c == u'%') out += u'%';
  }
  if (quote) out += u'"';
  return out;
}

std::vector<std::u16string> SplitParams(const std::u16string& Params) {
  std::vector<std::u16string> words;
  std::u16string word;
  bool inWord = false, quoted = false;
  for (char16_t c : Params) {
    if (c == u'"') {
      quoted = !quoted;
      inWord = true;
    } else if ((c == u' ' || c == u'\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

std::u16string DesktopExecValue(const std::u16string& Program, const std::u16string& Params) {
  std::u16string exec = DesktopExecArgument(Program, true);
  for (const std::u16string& p : SplitParams(Params)) exec += u' ' + DesktopExecArgument(p);
  return exec;
}

std::u16string DesktopEntryKey(const std::string& Text, const std::string& Key) {
  bool inGroup = false;
  size_t start = 0;
  while (start < Text.size()) {
    size_t end = Text.find('\n', start);
    if (end == std::string::npos) end = Text.size();
    std::string line = Text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      inGroup = line == "[Desktop Entry]";
      continue;
    }
    if (!inGroup || line.compare(0, Key.size(), Key) != 0) continue;
    size_t i = Key.size();
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size() || line[i] != '=') continue;
    ++i;
    while (i < line.size() && line[i] == ' ') ++i;
    return FromUtf8(line.substr(i));
  }
  return {};
}

std::u16string AutostartFileName() {
  return ConfigHome() + u"autostart/" + ProgramInternalName() + u".desktop";
}

std::u16string UserDesktopDir() {
  const std::u16string home = HomeDir();
  std::string text;
  if (ReadEntry(ConfigHome() + u"user-dirs.dirs", text)) {
    // Shell assignments: XDG_DESKTOP_DIR="$HOME/Desktop" or an absolute path.
    const std::string key = "XDG_DESKTOP_DIR=\"";
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      start = end + 1;
      if (line.compare(0, key.size(), key) != 0) continue;
      std::string value;
      for (size_t i = key.size(); i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        value += line[i];
      }
      if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
        return WithSlash(home + FromUtf8(value.substr(value.size() > 5 ? 6 : 5)));
      if (!value.empty() && value[0] == '/') return WithSlash(FromUtf8(value));
    }
  }
  return home + u"Desktop/";
}

std::u16string ShortcutFileName(TShortcutKind Kind) {
  switch (Kind) {
  case skStartMenu:
    return DataHome() + u"applications/" + DesktopAppId() + u".desktop";
  case skDesktop:
    return UserDesktopDir() + GetProjectInfo(piProductName) + u".desktop";
  case skQuickLaunch:
    break;
  }
  return {};
}

bool ShortcutAction(TShortcutKind Kind, TShortcutAction Action) {
  switch (Kind) {
  case skStartMenu:
    return StartMenuAction(Action);
  case skDesktop: {
    const std::u16string file = ShortcutFileName(skDesktop);
    if (Action == saTest) return FileExistsEx(file);
    if (Action == saCreate) return WriteEntry(file, EntryText(u"", false), true);
    return DeleteIfExists(file);
  }
  case skQuickLaunch:
    if (Action == saCreate && !QuickLaunchLogged.exchange(true))
      LogAdd(u"Linux desktops have no quick-launch bar: no quick-launch shortcut is made.",
             mlInformation);
    return false;
  }
  return false;
}

bool RunAtStartup(TRunAction Action, const std::u16string& Params) {
  const std::u16string file = AutostartFileName();
  switch (Action) {
  case raQuery:
    return FileExistsEx(file) && !HiddenEntry(file);
  case raRegister:
    return WriteEntry(file, EntryText(Params, false), false);
  case raRemove:
    return DeleteIfExists(file);
  }
  return false;
}

bool IsRegisteredStartup() {
  return RunAtStartup(raQuery);
}

bool RegisterStartup(const std::u16string& Params) {
  return RunAtStartup(raRegister, Params);
}

bool UnregisterStartup() {
  return RunAtStartup(raRemove);
}

} // namespace lentiva
