/*
 * Builds, reads and edits freedesktop desktop entries for the logon, applications-menu and desktop
 * shortcuts. ShortcutAction and RunAtStartup pick a file through ShortcutFileName or
 * AutostartFileName, classify what stands there with lstat, and then write, hide, unhide or delete
 * it. The entry text comes from DesktopEntryText, which escapes values with DesktopEntryString and
 * builds Exec with DesktopExecValue. Reading relies on DesktopEntryKey over raw UTF-8 text, and
 * WithHidden edits the Hidden key in place. Besides the Folders paths, the only state kept between
 * calls is the quick-launch log flag.
 */
#include "framework/uShortcuts.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "framework/uFiles.h"
#include "platform/uUnicode.h"
#include "util/uLogger.h"
#include "util/uMessages.h"
#include "util/uVersionBlock.h"
#include "util/uVersionInfo.h"

namespace lentiva {

namespace {

// An empty string stays empty and gets no slash; any other string ends with exactly one trailing
// slash added when missing.
std::u16string WithSlash(std::u16string Dir) {
  if (!Dir.empty() && Dir.back() != u'/') Dir += u'/';
  return Dir;
}

// HOME is used whenever it is non-empty, even when relative; the passwd entry of the effective
// user comes next, and "/" is the last resort.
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
  // A relative value is ignored, so XDG_CONFIG_HOME="cfg" with HOME=/home/u gives
  // "/home/u/.config/".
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
  // An empty XDG_DATA_DIRS is treated like an unset one.
  const std::string list = v && *v ? v : "/usr/local/share/:/usr/share/";
  std::vector<std::u16string> dirs;
  size_t start = 0;
  // The `<=` lets the field after the last colon be read too. For "/a::b:/c/" the loop yields
  // "/a/" and "/c/": the empty field and the relative "b" are skipped.
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    if (end > start && list[start] == '/')
      dirs.push_back(WithSlash(FromUtf8(list.substr(start, end - start))));
    // For the last field end equals size, so start becomes size + 1 and the loop stops.
    start = end + 1;
  }
  return dirs;
}

enum TEntryKind : uint8_t { ekNone, ekFile, ekLink, ekOther };

// What stands where an entry goes. A link (to a file of the user's, or to
// nothing) or anything but a regular file is not an entry of ours.
TEntryKind EntryKind(const std::u16string& FileName) {
  struct stat st;
  // lstat classifies a link itself rather than its target. Any failure, whether a missing file or
  // no permission, counts as no entry.
  if (lstat(SysPath(FileName).c_str(), &st) != 0) return ekNone;
  if (S_ISLNK(st.st_mode)) return ekLink;
  return S_ISREG(st.st_mode) ? ekFile : ekOther;
}

// Only regular files are read, so text behind a link is never taken as an entry.
bool ReadEntry(const std::u16string& FileName, std::string& Text) {
  return EntryKind(FileName) == ekFile && ReadBufferFromFile(FileName, Text);
}

// An entry the desktop takes as deleted.
bool HiddenEntry(const std::u16string& FileName) {
  std::string text;
  return ReadEntry(FileName, text) && DesktopEntryKey(text, "Hidden") == u"true";
}

// A regular entry the desktop shows.
bool ShownEntry(const std::u16string& FileName) {
  return EntryKind(FileName) == ekFile && !HiddenEntry(FileName);
}

// The key that marks an entry this program wrote (and may delete again),
// unlike one the installer or the user put there.
std::string OwnMarkKey() {
  // DesktopEntryText writes this same key with the value true, and OwnEntry checks for it.
  return "X-" + ToUtf8(ProgramInternalName()) + "-Shortcut";
}

bool OwnEntry(const std::u16string& FileName) {
  std::string text;
  return ReadEntry(FileName, text) && DesktopEntryKey(text, OwnMarkKey()) == u"true";
}

// The text with Hidden=true added to, or (Hidden false) every Hidden line
// removed from, its [Desktop Entry] group; all else kept as it is.
std::string WithHidden(const std::string& Text, bool Hidden) {
  std::string out;
  bool inGroup = false, added = false;
  size_t start = 0;
  while (start < Text.size()) {
    size_t end = Text.find('\n', start);
    // The range includes the newline, so lines are copied unchanged; a last line that lacks one
    // gets it at the append below.
    end = end == std::string::npos ? Text.size() : end + 1;
    std::string line = Text.substr(start, end - start);
    start = end;
    std::string bare = line;
    while (!bare.empty() && (bare.back() == '\n' || bare.back() == '\r')) bare.pop_back();
    if (!bare.empty() && bare[0] == '[') {
      // A new group header ends [Desktop Entry], so Hidden=true goes in as the last line of that
      // group, before the next header.
      if (inGroup && Hidden && !added) {
        out += "Hidden=true\n";
        added = true;
      }
      inGroup = bare == "[Desktop Entry]";
    } else if (inGroup && bare.rfind("Hidden", 0) == 0 &&
               bare.find_first_not_of(' ', 6) != std::string::npos &&
               bare[bare.find_first_not_of(' ', 6)] == '=') {
      continue;
    }
    if (!line.empty() && line.back() != '\n') line += '\n';
    out += line;
  }
  // When the group runs to the end of the text, the key is appended there. Text without a [Desktop
  // Entry] group never gets Hidden=true.
  if (inGroup && Hidden && !added) out += "Hidden=true\n";
  return out;
}

bool ReservedInExec(char16_t C) {
  // Any of these characters forces DesktopExecArgument to quote the whole argument.
  return std::u16string_view(u" \t\n\"'\\><~|&;$*?#()`").find(C) != std::u16string_view::npos;
}

void Line(std::u16string& Text, const char16_t* Key, const std::u16string& Value) {
  Text += Key;
  Text += u'=';
  Text += Value;
  Text += u'\n';
}

// The keys the installed entry has beyond the program's own, so that an
// entry the program writes is the same as the one the installer writes.
constexpr const char16_t* GenericName = u"Processor Slowdown";
constexpr const char16_t* Categories = u"Development;Profiling;";
constexpr const char16_t* Keywords = u"slow;slowdown;CPU;processor;throttle;load;burn;";

} // namespace

std::u16string DesktopEntryText(const std::u16string& Params, bool Hidden, bool Autostart) {
  std::u16string t = u"[Desktop Entry]\n";
  Line(t, u"Type", u"Application");
  Line(t, u"Name", DesktopEntryString(GetProjectInfo(piProductName)));
  Line(t, u"GenericName", GenericName);
  const std::u16string description = GetProjectInfo(piFileDescription);
  if (!description.empty()) Line(t, u"Comment", DesktopEntryString(description));
  Line(t, u"Exec", DesktopEntryString(DesktopExecValue(Folders.ExeFileName, Params)));
  Line(t, u"TryExec", DesktopEntryString(Folders.ExeFileName));
  if (!Folders.ProgramDir.empty()) Line(t, u"Path", DesktopEntryString(Folders.ProgramDir));
  Line(t, u"Icon", DesktopEntryString(DesktopIconValue()));
  Line(t, u"Terminal", u"false");
  Line(t, u"Categories", Categories);
  Line(t, u"Keywords", Keywords);
  // Autostart entries leave out StartupNotify.
  if (!Autostart) Line(t, u"StartupNotify", u"true");
  // The base name of the executable path becomes StartupWMClass, so "/opt/x/prog" gives "prog".
  const size_t slash = Folders.ExeFileName.rfind(u'/');
  const std::u16string exe =
      Folders.ExeFileName.substr(slash == std::u16string::npos ? 0 : slash + 1);
  if (!exe.empty()) Line(t, u"StartupWMClass", DesktopEntryString(exe));
  // This mark is what later allows StartMenuAction to delete the entry instead of hiding it.
  t += FromUtf8(OwnMarkKey()) + u"=true\n";
  // Hidden comes last so that DesktopEntryKey, which takes the first match, reads it.
  if (Hidden) Line(t, u"Hidden", u"true");
  return t;
}

namespace {

std::u16string EntryText(const std::u16string& Params, bool Hidden, bool Autostart = false) {
  return DesktopEntryText(Params, Hidden, Autostart);
}

// Written beside the place and renamed onto it, so that a link there is
// replaced, never written through.
bool WriteEntry(const std::u16string& FileName, const std::string& Text, bool Executable) {
  // This is the folder part with its slash, so "/h/.local/share/applications/x.desktop" gives
  // "/h/.local/share/applications/".
  const size_t slash = FileName.rfind(u'/');
  if (!CreateDirs(FileName.substr(0, slash + 1))) return false;
  // Desktop launchers get 0755 and all other entries 0644.
  return WriteBufferReplacingLink(FileName, Text, Executable ? 0755 : 0644);
}

bool WriteEntry(const std::u16string& FileName, const std::u16string& Text, bool Executable) {
  return WriteEntry(FileName, ToUtf8(Text), Executable);
}

// Deletes an entry of ours; anything else standing there is left alone.
bool DeleteOwnEntry(const std::u16string& FileName) {
  // A missing file already counts as deleted. A regular file is deleted, while a link or any other
  // kind gives false and is left in place.
  switch (EntryKind(FileName)) {
  case ekNone:
    return true;
  case ekFile:
    return DeleteFileEx(FileName);
  default:
    return false;
  }
}

// Hides a regular entry by adding Hidden=true, keeping all else of it.
bool HideEntry(const std::u16string& FileName) {
  std::string text;
  // This fails when the entry is not a regular file or cannot be read.
  return ReadEntry(FileName, text) && WriteEntry(FileName, WithHidden(text, true), false);
}

// The installed entry of the program's id, where the desktop finds one.
std::u16string InstalledEntry() {
  const std::u16string name = u"applications/" + DesktopAppId() + u".desktop";
  // Only XDG_DATA_DIRS is searched, in its order, and the first folder holding the file wins; the
  // user's data home is not added here.
  for (const std::u16string& dir : DataDirs())
    if (FileExistsEx(dir + name)) return dir + name;
  return {};
}

bool StartMenuShows() {
  const std::u16string user = ShortcutFileName(skStartMenu);
  switch (EntryKind(user)) {
  // With no user entry, the menu shows the program only through an installed entry that is not
  // hidden.
  case ekNone: {
    const std::u16string installed = InstalledEntry();
    return !installed.empty() && !HiddenEntry(installed);
  }
  case ekFile:
    return !HiddenEntry(user);
  default:
    return false; // whatever it shows, it is not ours
  }
}

// The user's entry takes the installed entry's place (same name). An entry
// there that the program did not write (the installer's, with the program
// installed in the user's own folders, or one of the user's) is never
// deleted: it is hidden and shown again.
bool StartMenuAction(TShortcutAction Action) {
  const std::u16string user = ShortcutFileName(skStartMenu);
  const TEntryKind kind = EntryKind(user);
  switch (Action) {
  case saTest:
    return StartMenuShows();
  case saCreate:
    // Suppose a user entry hides an installed entry that is shown elsewhere. Delete writes our
    // hidden entry, and Create then deletes it, so the installed entry shows again without a
    // second copy.
    if (kind == ekFile && HiddenEntry(user)) {
      // Ours, made only to hide an installed entry: going lets that one show.
      if (OwnEntry(user) && !InstalledEntry().empty()) return DeleteFileEx(user);
      std::string text;
      return ReadEntry(user, text) && WriteEntry(user, WithHidden(text, false), false);
    }
    // A visible regular file or a visible installed entry already satisfies the request, so
    // nothing is written.
    if (kind == ekFile || (kind == ekNone && StartMenuShows())) return true;
    // This case covers a link, with or without a target, and it is replaced by our own entry.
    return WriteEntry(user, EntryText(u"", false), false);
  case saDelete:
    if (kind == ekFile) {
      if (HiddenEntry(user)) return true;
      // Our own entry is deleted only when no installed entry would then appear; otherwise it is
      // hidden.
      if (OwnEntry(user) && InstalledEntry().empty()) return DeleteFileEx(user);
      return HideEntry(user);
    }
    // With nothing installed and shown, a link or a missing file needs nothing more. Anything else
    // there gives false.
    if (InstalledEntry().empty() || !StartMenuShows()) return kind == ekNone || kind == ekLink;
    // A hidden user entry of the same name takes the installed one off the menu.
    return WriteEntry(user, EntryText(u"", true), false);
  }
  // Reached only for an action value outside the enum.
  return false;
}

// exchange makes sure the quick-launch notice is logged once, even when several threads call at
// the same time.
std::atomic<bool> QuickLaunchLogged{false};

} // namespace

std::u16string DesktopAppId() {
  return VersionBlockAppId;
}

std::u16string DesktopIconValue() {
  std::u16string id = DesktopAppId();
  // The theme icon where the desktop will find it.
  std::vector<std::u16string> dirs = DataDirs();
  // The user's data home is searched before the system folders, and within each folder scalable
  // comes before 48x48.
  dirs.insert(dirs.begin(), DataHome());
  for (const std::u16string& dir : dirs)
    for (const char16_t* file : {u"scalable/apps/", u"48x48/apps/"}) {
      const std::u16string base = dir + u"icons/hicolor/" + file + id;
      // A theme icon is named by its id, and the desktop resolves that id itself.
      if (FileExistsEx(base + u".svg") || FileExistsEx(base + u".png")) return id;
    }
  // Otherwise the picture itself, such as for the program of a build folder.
  const std::u16string icons = Folders.GraphicsDir + u"Icons/" + ProgramInternalName();
  for (const char16_t* suffix : {u".svg", u"-256.png", u"-48.png"})
    if (!Folders.GraphicsDir.empty() && FileExistsEx(icons + suffix)) return icons + suffix;
  // Without any icon file, the bare id is still written.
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
  // An empty argument is quoted as "" so that it still counts as a word.
  bool quote = Force || Argument.empty();
  for (char16_t c : Argument) quote = quote || ReservedInExec(c);
  std::u16string out;
  if (quote) out += u'"';
  for (char16_t c : Argument) {
    if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\')) out += u'\\';
    out += c;
    // % is doubled inside and outside quotes, so "50%" becomes "50%%" without quotes, since % is
    // not a reserved character.
    if (c == u'%') out += u'%';
  }
  if (quote) out += u'"';
  return out;
}

// Quotes only toggle grouping and nothing is escaped. For instance, -a "b c" "" gives the words
// -a, "b c" and an empty word; an unclosed quote runs to the end of the text.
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
  // The program path is always quoted, so a path with blanks stays a single argument.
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
    // Only the [Desktop Entry] group is searched, and the first matching line wins; "HiddenX=1"
    // does not match the key Hidden.
    if (!inGroup || line.compare(0, Key.size(), Key) != 0) continue;
    size_t i = Key.size();
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size() || line[i] != '=') continue;
    ++i;
    while (i < line.size() && line[i] == ' ') ++i;
    // Blanks before the value are skipped but trailing ones are kept, and escapes are not undone.
    // A missing key and an empty value both give an empty result.
    return FromUtf8(line.substr(i));
  }
  return {};
}

std::u16string DesktopEntryStringValue(const std::u16string& Value) {
  std::u16string out;
  for (size_t i = 0; i < Value.size(); ++i) {
    // A lone backslash at the end is kept as it is.
    if (Value[i] != u'\\' || i + 1 >= Value.size()) {
      out += Value[i];
      continue;
    }
    switch (Value[++i]) {
    case u's':
      out += u' ';
      break;
    case u'n':
      out += u'\n';
      break;
    case u't':
      out += u'\t';
      break;
    case u'r':
      out += u'\r';
      break;
    case u'\\':
      out += u'\\';
      break;
    default:
      // An unknown escape keeps its backslash, so "\q" stays "\q".
      out += u'\\';
      out += Value[i];
    }
  }
  return out;
}

// This is the reverse of DesktopExecValue. For instance, "/opt/a b/prog" -x 50%% gives /opt/a
// b/prog, -x and 50%. Field codes such as %f stay as written.
std::vector<std::u16string> DesktopExecArguments(const std::u16string& Exec) {
  std::vector<std::u16string> args;
  std::u16string arg;
  bool inArg = false, quoted = false;
  for (size_t i = 0; i < Exec.size(); ++i) {
    const char16_t c = Exec[i];
    if (quoted) {
      if (c == u'"') {
        quoted = false;
      } else if (c == u'\\' && i + 1 < Exec.size() &&
                 std::u16string_view(u"\"`$\\").find(Exec[i + 1]) != std::u16string_view::npos) {
        arg += Exec[++i];
      } else {
        arg += c;
        if (c == u'%' && i + 1 < Exec.size() && Exec[i + 1] == u'%') ++i;
      }
    } else if (c == u' ' || c == u'\t' || c == u'\n') {
      if (inArg) args.push_back(arg);
      arg.clear();
      inArg = false;
    } else if (c == u'"') {
      // Setting inArg here lets "" produce an empty argument.
      quoted = inArg = true;
    } else {
      arg += c;
      inArg = true;
      if (c == u'%' && i + 1 < Exec.size() && Exec[i + 1] == u'%') ++i;
    }
  }
  if (inArg) args.push_back(arg);
  return args;
}

std::u16string AutostartFileName() {
  // The autostart file is named after the internal name, not the app id.
  return ConfigHome() + u"autostart/" + ProgramInternalName() + u".desktop";
}

std::u16string UserDesktopDir() {
  const std::u16string home = HomeDir();
  std::string text;
  const std::u16string dirs = ConfigHome() + u"user-dirs.dirs";
  if (FileExistsEx(dirs) && ReadBufferFromFile(dirs, text)) {
    // Shell assignments: XDG_DESKTOP_DIR="$HOME/Desktop" or an absolute path.
    const std::string key = "XDG_DESKTOP_DIR=\"";
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      start = end + 1;
      // A line counts only when it starts with the key itself, with no leading blanks and a double
      // quote right after '='.
      if (line.compare(0, key.size(), key) != 0) continue;
      std::string value;
      for (size_t i = key.size(); i < line.size() && line[i] != '"'; ++i) {
        // A backslash makes the following character literal.
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        value += line[i];
      }
      // XDG_DESKTOP_DIR="$HOME/Arbeit" gives home + "Arbeit/", and a bare "$HOME" gives home
      // itself. Values of any other form are skipped and the scan goes on.
      if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
        return WithSlash(home + FromUtf8(value.substr(value.size() > 5 ? 6 : 5)));
      if (!value.empty() && value[0] == '/') return WithSlash(FromUtf8(value));
    }
  }
  // Used when the file is missing or no usable assignment is found.
  return home + u"Desktop/";
}

std::u16string ShortcutFileName(TShortcutKind Kind) {
  switch (Kind) {
  case skStartMenu:
    // The file name matches the installed entry's, so this entry takes its place.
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
    // Any regular file counts as the shortcut, whether or not the program wrote it.
    if (Action == saTest) return EntryKind(file) == ekFile;
    if (Action == saCreate) return WriteEntry(file, EntryText(u"", false), true);
    return DeleteOwnEntry(file);
  }
  case skQuickLaunch:
    if (Action == saCreate && !QuickLaunchLogged.exchange(true))
      LogAdd(u"Linux desktops have no quick-launch bar: no quick-launch shortcut is made.",
             mlInformation);
    // Every quick-launch action gives false.
    return false;
  }
  return false;
}

bool RunAtStartup(TRunAction Action, const std::u16string& Params) {
  const std::u16string file = AutostartFileName();
  switch (Action) {
  case raQuery:
    // A hidden autostart entry counts as not registered.
    return ShownEntry(file);
  case raRegister:
    // An existing entry is replaced, Params included, and it gets no StartupNotify.
    return WriteEntry(file, EntryText(Params, false, true), false);
  case raRemove:
    // Unlike DeleteOwnEntry, a missing entry gives false here.
    return EntryKind(file) == ekFile && DeleteFileEx(file);
  }
  return false;
}

// These wrappers pass the header's default Params.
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
