// The sounds the user interface plays: the buttons' press and release events
// and the message dialog's scheme sounds, through the hooks the toolkit
// installs at start-up.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "controls/uDButton.h"
#include "platform/uSoundPlayer.h"
#include "platform/uUnicode.h"
#include "sound/WaveTestUtil.h"
#include "sound/uSounds.h"
#include "support/LogCapture.h"
#include "support/TestEnv.h"
#include "support/UiTestApp.h"
#include "windows/uMsgDlg.h"

namespace lentiva {
namespace {

// SoundState is global and shared with other tests, so the test first checks that the button
// events start disabled and puts them back at the end.
TEST(SoundHooksTest, PressPlaysBDownAndReleasePlaysBUp) {
  test::UiApp();
  const int32_t down = SoundIndex(u"BDown"), up = SoundIndex(u"BUp");
  ASSERT_GE(down, 0);
  ASSERT_GE(up, 0);
  EXPECT_FALSE(SoundState.Sounds[size_t(down)].Enabled);
  EXPECT_FALSE(SoundState.Sounds[size_t(up)].Enabled);
  const std::string file = test::MakeTempDir("hooks") + "tone.wav";
  test::WriteFileBytes(file, test::Pcm16File(1, 22050, std::string(2000, '\x40')));
  for (int32_t e : {down, up}) SoundState.Sounds[size_t(e)].FileName = FromUtf8(file);
  // Both events use the same tone, but only BDown is enabled, so the press cannot load BUp; BUp is
  // enabled just before the release.
  SoundState.Sounds[size_t(down)].Enabled = true;

  QWidget w;
  TDButton b(u"ButtonX", u"X", &w);
  b.resize(80, 24);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QTest::mousePress(&b, Qt::LeftButton);
  b.repaint();
  // An event's wave is set on its first play, so a set wave shows the event was played.
  EXPECT_TRUE(SoundState.Sounds[size_t(down)].Wave) << "the press played BDown";
  EXPECT_FALSE(SoundState.Sounds[size_t(up)].Wave);
  SoundState.Sounds[size_t(up)].Enabled = true;
  QTest::mouseRelease(&b, Qt::LeftButton);
  b.repaint();
  EXPECT_TRUE(SoundState.Sounds[size_t(up)].Wave) << "the release played BUp";

  // Disabled events without waves leave SoundState as the next test expects; then the output is
  // stopped and closed.
  for (int32_t e : {down, up}) {
    SoundState.Sounds[size_t(e)].Enabled = false;
    SoundState.Sounds[size_t(e)].Wave.reset();
  }
  StopSound();
  CloseSoundOutput();
}

TEST(SoundHooksTest, MessageDialogPlaysTheSchemeSound) {
  test::UiApp();
  test::TLogCapture log;
  // UiApp installs the message dialog's sound hook; called with a scheme name, it logs that sound
  // at debug level.
  ASSERT_TRUE(WindowsState.MessageSoundHook);
  WindowsState.MessageSoundHook(u"SystemHand");
  EXPECT_TRUE(log.Has(u"Play windows sound SystemHand.", mlDebug));
}

} // namespace
} // namespace lentiva
