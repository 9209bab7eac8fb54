#include "app/uToolkit.h"

#include "components/uDBitmap.h"
#include "components/uDButton.h"
#include "framework/uCommon.h"
#include "framework/uMsgDlg.h"
#include "sound/uSounds.h"
#include "toolkit/uQtBitmap.h"
#include "toolkit/uQtUIPort.h"

namespace lentiva {

namespace {

// The buttons' press and release sounds. A press plays "BDown" and a release
// "BUp", whatever order they were registered in.
void InstallButtonSounds() {
  if (SoundIndex(ButtonSoundEvents[0]) < 0)
    RegisterSounds({ButtonSoundEvents[0], ButtonSoundEvents[1]}, true);
  ButtonSoundHook = [](int32_t Pressed, int32_t Position, int32_t Width) {
    const int32_t event = SoundIndex(ButtonSoundEvents[Pressed ? 0 : 1]);
    if (event >= 0) PlaySoundEvent(event, Position, Width);
  };
}

} // namespace

void InstallToolkit() {
  InstallQtUIPort();
  InstallQtBitmapPlatform();
  InstallButtonSounds();
  MessageSoundHook = [](const std::u16string& Name) { PlayWindowsSound(Name); };
  CommonHooks.FreeSounds = FreeSounds;
}

void RemoveToolkit() {
  ButtonSoundHook = nullptr;
  MessageSoundHook = nullptr;
  CommonHooks.FreeSounds = nullptr;
  BitmapPlatform = nullptr;
  SystemColorHook = nullptr;
  RemoveQtUIPort();
}

} // namespace lentiva
