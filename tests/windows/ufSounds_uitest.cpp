// The sounds dialog with real events: the list shows the working copy, the
// popup items edit it, Apply hands it to the events, Cancel drops it, and
// the settings keep the events' keys only once a change was applied.
#include "windows/ufSounds.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include "controls/uDButton.h"
#include "controls/uDView.h"
#include "framework/uDIniFile.h"
#include "platform/uSoundPlayer.h"
#include "sound/WaveTestUtil.h"
#include "support/FilesTestEnv.h"
#include "support/Restore.h"
#include "support/UiTestApp.h"
#include "support/WindowChecks.h"

namespace lentiva {
namespace {

using namespace test;

class SoundsDialogTest : public TPathsTest {
protected:
  int32_t Down = -1;
  std::u16string Tone;

  void SetUp() override {
    UiApp();
    TPathsTest::SetUp();
    SoundState.SoundsEnabled = SoundState.MusicEnabled = true;
    SoundState.SoundsChanged = false;
    WriteFileBytes(Prog + "settings.ini", "");
    AppSettings = new TDIniFile(U16(Prog + "settings.ini"));
    if (SoundIndex(u"BDown") < 0)
      RegisterSounds({ButtonSoundEvents[0], ButtonSoundEvents[1]}, true,
                     {ButtonSoundDescriptions[0], ButtonSoundDescriptions[1]});
    Down = SoundIndex(u"BDown");
    ASSERT_GE(Down, 0) << "the buttons register their events";
    Tone = U16(Prog + "tone.wav");
    WriteFileBytes(U8(Tone), Pcm16File(1, 22050, std::string(4410, '\x20'))); // 100 ms
    SoundState.Sounds[size_t(Down)].FileName = Tone;
    LoadSoundSettings();
  }
  void TearDown() override {
    FreeSounds(); // unregisters the handler from the settings
    // The buttons' events again, as the toolkit registers them at start-up:
    // the other tests of this process press buttons.
    RegisterSounds({ButtonSoundEvents[0], ButtonSoundEvents[1]}, true,
                   {ButtonSoundDescriptions[0], ButtonSoundDescriptions[1]});
    delete AppSettings;
    AppSettings = nullptr;
    TPathsTest::TearDown();
  }
  std::u16string Cell(TfSounds& D, int32_t Col, int32_t Row) {
    std::u16string data;
    D.DViewSounds->OnGetData(*D.DViewSounds, data, Col, Row, TRect{0, 0, 0, 0});
    return data;
  }
  // A click on the event's row (the list is not sorted).
  void ClickRow(TfSounds& D, int32_t Row) {
    const int rh = D.DViewSounds->RowHeight();
    QTest::mouseClick(D.DViewSounds, Qt::LeftButton, {}, QPoint(20, (Row + 1) * rh + rh / 2));
  }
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
  EXPECT_EQ(d.DViewSounds->RowCount(), int32_t(SoundState.Sounds.size()));
  EXPECT_EQ(Cell(d, 0, Down), u"BDown");
  EXPECT_EQ(Cell(d, 1, Down), u"A button is pressed");
  EXPECT_EQ(Cell(d, 1, SoundIndex(u"BUp")), u"A button is released");
  EXPECT_EQ(Cell(d, 2, Down), u"No");
  EXPECT_EQ(Cell(d, 3, Down), Tone);
  EXPECT_EQ(Cell(d, 4, Down), u"0.100");
  EXPECT_TRUE(d.ButtonSounds->isHidden());
  EXPECT_TRUE(d.ComboBoxFrequency->isHidden());

  ClickRow(d, Down);
  ASSERT_TRUE(d.DViewSounds->IsSelected(Down));
  emit d.PopupMenuSounds->aboutToShow();
  EXPECT_TRUE(d.Enable1->isEnabled());
  EXPECT_TRUE(d.Disable1->isChecked());
  d.Enable1->trigger();
  EXPECT_EQ(Cell(d, 2, Down), u"Yes");
  EXPECT_FALSE(SoundState.Sounds[size_t(Down)].Enabled) << "only the working copy changed";

  d.SetBeep1->trigger();
  EXPECT_EQ(Cell(d, 3, Down), u"");
  EXPECT_EQ(SoundState.DSounds[size_t(Down)].Length, 0u);
  d.SetDefault1->trigger();
  EXPECT_EQ(Cell(d, 3, Down), u"Sounds/BDown.wav");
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
  EXPECT_FALSE(SoundState.Sounds[size_t(Down)].Enabled);
  EXPECT_FALSE(SoundState.SoundsChanged);
  TOb::RWOptions(true);
  EXPECT_EQ(SoundsKeys(), (std::vector<std::u16string>{u"Enabled", u"Music"}));

  {
    TfSounds d;
    d.show();
    ClickRow(d, Down);
    d.Enable1->trigger();
    QTest::mouseClick(d.ButtonApply, Qt::LeftButton);
    EXPECT_TRUE(SoundState.Sounds[size_t(Down)].Enabled);
    ASSERT_TRUE(SoundState.Sounds[size_t(Down)].Wave) << "Apply reads the event's file";
    QTest::mouseClick(d.ButtonCancel, Qt::LeftButton);
  }
  EXPECT_TRUE(SoundState.Sounds[size_t(Down)].Enabled);
  TOb::RWOptions(true);
  const auto keys = SoundsKeys();
  EXPECT_NE(std::find(keys.begin(), keys.end(), u"BDown Enabled"), keys.end());
  EXPECT_EQ(AppSettings->ReadString(SoundsSection, u"BDown Enabled", u""), u"1");
}

// Every action of the popup menu has its button below the list, for the
// keyboard and for a mouse without a right button.
TEST_F(SoundsDialogTest, EveryActionHasItsButton) {
  TfSounds d;
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  const std::pair<TDButton*, QAction*> pairs[] = {
      {d.ButtonPreview, d.Preview1},       {d.ButtonEnable, d.Enable1},
      {d.ButtonDisable, d.Disable1},       {d.ButtonSelect, d.Select1},
      {d.ButtonSetDefault, d.SetDefault1}, {d.ButtonSetBeep, d.SetBeep1}};
  for (const auto& [button, item] : pairs) {
    EXPECT_TRUE(button->isVisible()) << item->text().toStdString();
    EXPECT_FALSE(QKeySequence::mnemonic(button->text()).isEmpty()) << item->text().toStdString();
  }
  test::ExpectNothingCut(&d, "sounds");
  ClickRow(d, Down);
  d.ButtonEnable->click();
  EXPECT_EQ(Cell(d, 2, Down), u"Yes");
  d.ButtonSetBeep->click();
  EXPECT_EQ(Cell(d, 3, Down), u"");
  d.ButtonDisable->click();
  EXPECT_EQ(Cell(d, 2, Down), u"No");
}

// "Select..." starts at the event's file: the shipped sounds are in the
// program's sounds folder, and a file chosen there keeps the short form.
TEST_F(SoundsDialogTest, SelectStartsInTheSoundsFolder) {
  const std::string sounds = MakeTempDir("sounds");
  WriteFileBytes(sounds + "BUp.wav", Pcm16File(1, 22050, std::string(441, '\x20')));
  WriteFileBytes(sounds + "Other.wav", Pcm16File(1, 22050, std::string(441, '\x20')));
  TRestore<std::u16string> dir(Folders.SoundsDir, U16(sounds));
  TfSounds d;
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  const int32_t up = SoundIndex(u"BUp");
  ClickRow(d, up);
  QString started;
  QTimer::singleShot(0, [&] {
    auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(files, nullptr);
    started = files->directory().absolutePath();
    // Typing a name offers the completion list.
    auto* name = files->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->selectAll();
    QTest::keyClicks(name, "Oth");
    QTest::qWait(100);
    name->setText(QString::fromStdString(sounds + "Other.wav"));
    // The list may still be open when the dialog closes.
    ASSERT_NE(name->completer(), nullptr);
    name->completer()->popup()->show();
    QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
    QTimer::singleShot(500, [] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        ADD_FAILURE() << box->text().toStdString();
        box->reject();
      }
    });
  });
  d.ButtonSelect->click();
  EXPECT_EQ(started + "/", QString::fromStdString(sounds));
  EXPECT_EQ(Cell(d, 3, up), u"Sounds/Other.wav");
  // Nothing of the file dialog stays on the screen (its completion list).
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(w->isVisible() && w->windowType() == Qt::Popup) << w->metaObject()->className();
}

// A preview that cannot be heard says so.
TEST_F(SoundsDialogTest, PreviewWithoutSoundOutputSaysSo) {
  TRestoreEnv driver("SDL_AUDIODRIVER");
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  CloseSoundOutput();
  TfSounds d;
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  EXPECT_FALSE(d.LabelNoOutput->isVisible());
  ClickRow(d, Down);
  d.ButtonPreview->click();
  for (int i = 0; i < 300 && !d.LabelNoOutput->isVisible(); ++i) QTest::qWait(10);
  EXPECT_TRUE(d.LabelNoOutput->isVisible());
  test::ExpectNothingCut(&d, "sounds without output");
  CloseSoundOutput();
}

TEST_F(SoundsDialogTest, ModalDialogWithoutChangesWritesOnlyTheTwoSwitches) {
  bool shown = false;
  QTimer::singleShot(0, [&] {
    auto* d = dynamic_cast<TfSounds*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    shown = true;
    QTest::mouseClick(d->ButtonOK, Qt::LeftButton);
  });
  ShowSoundsDialog();
  EXPECT_TRUE(shown);
  EXPECT_FALSE(SoundState.SoundsChanged);
  FreeSounds(); // what leaving the program does: the settings are saved
  EXPECT_EQ(SoundsKeys(), (std::vector<std::u16string>{u"Enabled", u"Music"}));
  EXPECT_TRUE(AppSettings->GetSection(u"fSounds.DViewSounds")) << "the list's layout is kept";
}

} // namespace
} // namespace lentiva
