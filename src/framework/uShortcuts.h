#pragma once
// The program's place on the user's desktop: started when the user logs on,
// and its shortcuts in the applications menu and on the desktop.
//
// Linux desktops have no "Run" registry key and no shell links; their own
// conventions stand in, all of them desktop entries (freedesktop.org's
// Desktop Entry format):
// - Logon: the XDG autostart entry $XDG_CONFIG_HOME/autostart/<internal
//   name>.desktop, whose Exec line is the quoted program path and the
//   parameters. An entry the desktop has switched off (Hidden=true) counts as
//   absent, as the autostart rules say.
// - Applications menu (the "Start menu"): $XDG_DATA_HOME/applications/<app
//   id>.desktop. It carries the installed entry's name, so it takes that
//   entry's place instead of showing the program twice, and the desktop
//   matches the running window to it. Where an installed entry of that name
//   shows already, creating writes nothing; deleting then writes a user
//   entry with Hidden=true, the desktop's way of taking an installed entry
//   off the menu.
// - Desktop: <desktop folder>/<product name>.desktop, the folder from
//   xdg-user-dirs' user-dirs.dirs, else ~/Desktop; made executable, which
//   file managers take as the user's trust in a launcher.
// - Quick launch: Linux desktops have no quick-launch bar. Its test is false,
//   creating and deleting do nothing, and the first attempt to create one is
//   logged.
// Entries name the program file itself (Exec, TryExec), its folder (Path),
// the file description (Comment) and the icon: the installed theme icon by
// name, else the icon file of the graphics folder; they carry the installed
// entry's other keys too (GenericName, Categories, Keywords, startup
// notification), and a key of their own that tells the program's entries
// from the installer's and the user's.
//
// Safety: an entry is written beside its place and renamed onto it, so a
// link found where an entry goes is replaced and the file it points to left
// alone; such a link (or anything but a regular file) counts as no entry of
// the program's. An entry in the user's applications folder that the program
// did not write (the installer's, when the program is installed in the
// user's own folders) is never deleted: it is hidden with Hidden=true and
// shown again.
#include <cstdint>
#include <string>
#include <vector>

namespace lentiva {

enum TRunAction : uint8_t { raQuery, raRegister, raRemove };
// Query: whether the logon entry exists. Register: writes it with Params
// after the program (its folder is made when missing). Remove: deletes an
// existing entry; whether that succeeded. Problems are reported and give false.
bool RunAtStartup(TRunAction Action, const std::u16string& Params = u"-Minimized");
bool IsRegisteredStartup();
bool RegisterStartup(const std::u16string& Params = u"-Minimized");
bool UnregisterStartup();

enum TShortcutKind : uint8_t { skStartMenu, skDesktop, skQuickLaunch };
enum TShortcutAction : uint8_t { saTest, saCreate, saDelete };
// Test: whether the shortcut exists (shows). Create and delete: whether they
// succeeded.
bool ShortcutAction(TShortcutKind Kind, TShortcutAction Action);

// The text of an entry that starts the program with Params, as the logon
// entry (Autostart: without startup notification, the program starts
// minimised there) and the shortcuts are written.
std::u16string DesktopEntryText(const std::u16string& Params, bool Hidden, bool Autostart);

// Where the entries go (empty for quick launch).
std::u16string AutostartFileName();
std::u16string ShortcutFileName(TShortcutKind Kind);
// The user's desktop folder, ending with "/".
std::u16string UserDesktopDir();
// The app id (example.org.Program) of the version block.
std::u16string DesktopAppId();
// The Icon value of the program's entries.
std::u16string DesktopIconValue();

// Desktop Entry text rules.
// A string value: backslash, newline, tab and carriage return escaped, a
// leading blank as \s.
std::u16string DesktopEntryString(const std::u16string& Text);
// One argument of an Exec line before the string escapes: quoted when it
// holds a reserved character (or Force), with ", `, $ and \ escaped inside
// the quotes; every % doubled.
std::u16string DesktopExecArgument(const std::u16string& Argument, bool Force = false);
// Blank-separated words, double quotes grouping (and removed).
std::vector<std::u16string> SplitParams(const std::u16string& Params);
// The Exec value as written: Program always quoted, then each parameter.
std::u16string DesktopExecValue(const std::u16string& Program, const std::u16string& Params);
// The value of Key in the [Desktop Entry] group of the entry's text; empty
// when missing.
std::u16string DesktopEntryKey(const std::string& Text, const std::string& Key);

// What a desktop makes of the entries (the reading side of the rules above).
// A string value with its escapes undone.
std::u16string DesktopEntryStringValue(const std::u16string& Value);
// The arguments of an Exec value (after DesktopEntryStringValue): words
// split at blanks, a double-quoted one with its \", \`, \$ and \\ undone,
// and %% as %.
std::vector<std::u16string> DesktopExecArguments(const std::u16string& Exec);

} // namespace lentiva
