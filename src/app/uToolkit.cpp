#include "app/uToolkit.h"

#include "app/uGetInt.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QTimer>

#include "controls/uDButton.h"
#include "controls/uFileDialogs.h"
#include "engine/uProcess.h"
#include "framework/uCommon.h"
#include "framework/uDictionary.h"
#include "graphics/uDBitmap.h"
#include "sound/uSounds.h"
#include "sound/uWave.h"
#include "toolkit/uQtBitmap.h"
#include "toolkit/uQtUIPort.h"
#include "toolkit/uTimer.h"
#include "util/uDFile.h"
#include "util/uWatch.h"
#include "windows/uMsgDlg.h"

namespace lentiva {

namespace {

// The buttons' press and release sounds. A press plays "BDown" and a release
// "BUp", whatever order they were registered in.
void InstallButtonSounds() {
  if (SoundIndex(ButtonSoundEvents[0]) < 0)
    RegisterSounds({ButtonSoundEvents[0], ButtonSoundEvents[1]}, true,
                   {ButtonSoundDescriptions[0], ButtonSoundDescriptions[1]});
  Controls.ButtonSoundHook = [](int32_t Pressed, int32_t Position, int32_t Width) {
    const int32_t event = SoundIndex(ButtonSoundEvents[Pressed ? 0 : 1]);
    if (event >= 0) PlaySoundEvent(event, Position, Width);
  };
}

// The picture save's questions, asked through the program's own dialogs.
TBitmapDialogs BitmapDialogs() {
  TBitmapDialogs d;
  d.SaveName = [](std::u16string& FileName) {
    const std::u16string filter =
        u"Portable Network Graphics (*.png)|*.png|JPEG (*.jpg;*.jpeg;*.jfif)|*.jpg;*.jpeg;*.jfif|"
        u"GIF (*.gif)|*.gif|Bitmap (*.bmp)|*.bmp|Portable Pixelmap (*.ppm)|*.ppm|"
        u"Targa Graphics (*.tga)|*.tga";
    return SelectFile(FileName, TranslateText(u"Save Picture"), filter, true);
  };
  d.JpegQuality = [](int& Quality) {
    int32_t q = 90;
    if (!GetNumber(u"JPEG Quality", q, 1, 90, 100, nullptr)) return false;
    Quality = q;
    return true;
  };
  return d;
}

QMetaObject::Connection ActivationCheck;

// Each time the application becomes active, the files watched for changes by
// other programs are checked. The check may ask a question, so it runs from
// the event loop, after the state change has been handled.
void WatchActivation() {
  QObject::disconnect(ActivationCheck);
  ActivationCheck = QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp,
                                     [](Qt::ApplicationState State) {
                                       if (State == Qt::ApplicationActive)
                                         QTimer::singleShot(0, qApp, [] { CheckWatchedFiles(); });
                                     });
}

} // namespace

void InstallToolkit() {
  InstallQtUIPort();
  InstallQtBitmapPlatform(BitmapDialogs());
  InstallButtonSounds();
  WindowsState.MessageSoundHook = [](const std::u16string& Name) { PlayWindowsSound(Name); };
  BurnState.ProcessDoneSoundHook = [] { PlayWindowsSound(0); };
  // The settings file's periodic save runs on the event loop.
  UtilPorts.TimerPortFactory = NewEventLoopTimer;
  WatchActivation();
}

void RemoveToolkit() {
  QObject::disconnect(ActivationCheck);
  UtilPorts.TimerPortFactory = nullptr;
  Controls.ButtonSoundHook = nullptr;
  WindowsState.MessageSoundHook = nullptr;
  BurnState.ProcessDoneSoundHook = nullptr;
  GraphicsState.BitmapPlatform = nullptr;
  GraphicsState.SystemColorHook = nullptr;
  RemoveQtUIPort();
}

} // namespace lentiva
