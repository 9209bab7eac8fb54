/*
 * Defines the single process-wide WindowsState. The file, folder and colour dialogs go to the
 * program's own functions, with their arguments reordered. The splash clock is GetTickCount. The
 * display check fails on Qt's "offscreen" platform. Terminate calls std::_Exit(1).
 */
#include "windows/uWindowsState.h"

#include <QGuiApplication>

#include <cstdlib>

#include "controls/uFileDialogs.h"
#include "controls/uGColor.h"
#include "platform/uClock.h"

namespace lentiva {

TWindowsState WindowsState = {
    {nullptr, nullptr, nullptr,
     [](const std::u16string& Title, std::u16string& FileName) {
       return SelectFile(FileName, Title);
     },
     [](const std::u16string& Name, std::u16string& Dir) { return SelectFolder(Dir, Name); },
     [](const std::u16string& Caption, TColor& Color, TColor Default) {
       return GetColor(Caption, Color, Default);
     }},
    [] { return GetTickCount(); },
    [] { return QGuiApplication::platformName() != QLatin1String("offscreen"); },
    nullptr,
    [] { std::_Exit(1); },
};

} // namespace lentiva
