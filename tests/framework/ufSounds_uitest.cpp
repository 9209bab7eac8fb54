// The sounds dialog with real events: the list shows the working copy, the
// popup items edit it, Apply hands it to the events, Cancel drops it, and
// the settings keep the events' keys only once a change was applied.
#include "framework/ufSounds.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include "components/uDButton.h"
#include "components/uDView.h"
#include "framework/uDIniFile.h"
#include "sound/WaveTestUtil.h"
#include "support/FilesTestEnv.h"
#include "support/UiTestApp.h"

namespace lentiva {
namespace {

using namespace test;

// Fixture for the sounds dialog: each test starts from an empty settings file, both switches on,
// nothing marked changed, and the BDown event pointing at a freshly written tone file, so every
// cell the dialog shows has a known value.
class SoundsDialogTest : public TPathsTest {
protected:
  // Index of the BDown event in Sounds, looked up in SetUp; -1 until then.
  int32_t Down = -1;
  std::u16string Tone;

  void SetUp() override {
    UiApp();
    TPathsTest::SetUp();
    SoundsEnabled = MusicEnabled = true;
    SoundsChanged = false;
    WriteFileBytes(Prog + "settings.ini", "");
    AppSettings = new TDIniFile(U16(Prog + "settings.ini"));
    // The events are registered only when BDown is missing, so a process in which they are already
    // registered keeps its existing entries.
    if (SoundIndex(u"BDown") < 0) RegisterSounds({u"BDown", u"BUp"}, true);
    Down = SoundIndex(u"BDown");
    ASSERT_GE(Down, 0) << "the buttons register their events";
    Tone = U16(Prog + "tone.wav");
    // 4410 bytes of 16-bit mono samples are 2205 samples, and 2205 at 22050 a second last 0.1 s,
    // which the length column shows as 0.100.
    WriteFileBytes(U8(Tone), Pcm16File(1, 22050, std::string(4410, '\x20'))); // 100 ms
    // The file name is set before the settings are loaded from the still empty settings file.
    Sounds[size_t(Down)].FileName = Tone;
    LoadSoundSettings();
  }
  void TearDown() override {
    // This runs while AppSettings still exists; the settings object is deleted only afterwards.
    FreeSounds(); // unregisters the handler from the settings
    // The buttons' events, as the toolkit registered them for the process.
    RegisterSounds({u"BDown", u"BUp"}, true);
    delete AppSettings;
    AppSettings = nullptr;
    TPathsTest::TearDown();
  }
  // Asks the list's own OnGetData handler for a cell's text; the rectangle is empty because
  // nothing is drawn. Column 0 holds the name, 1 the switch, 2 the file and 3 the length in
  // seconds.
  std::u16string Cell(TfSounds& D, int32_t Col, int32_t Row) {
    std::u16string data;
    D.DViewSounds->OnGetData(*D.DViewSounds, data, Col, Row, TRect{0, 0, 0, 0});
    return data;
  }
  // A click on the event's row (the list is not sorted).
  void ClickRow(TfSounds& D, int32_t Row) {
    // Row + 1 skips the list's first row, and rh / 2 lands mid-row: with a row height of 20, row 2
    // is clicked at y 70.
    const int rh = D.DViewSounds->RowHeight();
    QTest::mouseClick(D.DViewSounds, Qt::LeftButton, {}, QPoint(20, (Row + 1) * rh + rh / 2));
  }
  // Key names of the sounds section in stored order; empty when the section does not exist.
  std::vector<std::u16string> SoundsKeys() {
    std::vector<std::u16string> keys;
    if (const PIniSection s = AppSettings->GetSection(SoundsSection))
      for (const auto& k : s->Keys) keys.push_back(k.Name);
    return keys;
  }
};

TEST_F(SoundsDialogTest, ListsTheWorkingCopyAndEditsTheSelectedRows) {
  TfSounds d;
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  EXPECT_EQ(d.DViewSounds->RowCount(), int32_t(Sounds.size()));
  EXPECT_EQ(Cell(d, 0, Down), u"BDown");
  EXPECT_EQ(Cell(d, 1, Down), u"No");
  EXPECT_EQ(Cell(d, 2, Down), Tone);
  EXPECT_EQ(Cell(d, 3, Down), u"0.100");
  EXPECT_TRUE(d.ButtonSounds->isHidden());
  EXPECT_TRUE(d.ComboBoxFrequency->isHidden());

  ClickRow(d, Down);
  ASSERT_TRUE(d.DViewSounds->IsSelected(Down));
  // Emitting aboutToShow sets the items' states from the selection without opening the menu.
  emit d.PopupMenuSounds->aboutToShow();
  EXPECT_TRUE(d.Enable1->isEnabled());
  EXPECT_TRUE(d.Disable1->isChecked());
  d.Enable1->trigger();
  EXPECT_EQ(Cell(d, 1, Down), u"Yes");
  EXPECT_FALSE(Sounds[size_t(Down)].Enabled) << "only the working copy changed";

  d.SetBeep1->trigger();
  EXPECT_EQ(Cell(d, 2, Down), u"");
  // The working copy's length drops to 0 along with the file name.
  EXPECT_EQ(DSounds[size_t(Down)].Length, 0u);
  d.SetDefault1->trigger();
  EXPECT_EQ(Cell(d, 2, Down), u"Sounds/BDown.wav");
  test::Grab(d); // paints the struck-out and plain cells
}

TEST_F(SoundsDialogTest, CancelChangesNothingAndApplyThenCancelKeepsTheChange) {
  {
    TfSounds d;
    d.show();
    ClickRow(d, Down);
    d.Enable1->trigger();
    QTest::mouseClick(d.ButtonCancel, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Rejected);
  }
  EXPECT_FALSE(Sounds[size_t(Down)].Enabled);
  EXPECT_FALSE(SoundsChanged);
  // The options are written so the settings hold exactly what a save would keep.
  TOb::RWOptions(true);
  EXPECT_EQ(SoundsKeys(), (std::vector<std::u16string>{u"Enabled", u"Music"}));

  {
    TfSounds d;
    d.show();
    ClickRow(d, Down);
    d.Enable1->trigger();
    QTest::mouseClick(d.ButtonApply, Qt::LeftButton);
    EXPECT_TRUE(Sounds[size_t(Down)].Enabled);
    ASSERT_TRUE(Sounds[size_t(Down)].Wave) << "Apply reads the event's file";
    QTest::mouseClick(d.ButtonCancel, Qt::LeftButton);
  }
  EXPECT_TRUE(Sounds[size_t(Down)].Enabled);
  TOb::RWOptions(true);
  const auto keys = SoundsKeys();
  EXPECT_NE(std::find(keys.begin(), keys.end(), u"BDown Enabled"), keys.end());
  EXPECT_EQ(AppSettings->ReadString(SoundsSection, u"BDown Enabled", u""), u"1");
}

TEST_F(SoundsDialogTest, ModalDialogWithoutChangesWritesOnlyTheTwoSwitches) {
  bool shown = false;
  // ShowSoundsDialog blocks until the dialog closes, so the click has to come from a zero-delay
  // timer that fires inside the dialog's own event loop.
  QTimer::singleShot(0, [&] {
    auto* d = dynamic_cast<TfSounds*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    shown = true;
    QTest::mouseClick(d->ButtonOK, Qt::LeftButton);
  });
  ShowSoundsDialog();
  // Shown proves the timer callback found the dialog and pressed OK.
  EXPECT_TRUE(shown);
  EXPECT_FALSE(SoundsChanged);
  FreeSounds(); // what leaving the program does: the settings are saved
  EXPECT_EQ(SoundsKeys(), (std::vector<std::u16string>{u"Enabled", u"Music"}));
  EXPECT_TRUE(AppSettings->GetSection(u"fSounds.DViewSounds")) << "the list's layout is kept";
}

} // namespace
} // namespace lentiva
