/*
 * Drives the find dialog with simulated keys and clicks and checks its effect on a live text
 * filter. Each test gets a fresh settings file in a temporary folder and a filter that counts its
 * update callbacks. Restart saves and reloads the settings, as the next start of the program
 * would. The tests show that the filter follows each keystroke and click at once, and that closing
 * by Escape, OK or the window's close button stores the pattern and options under "Options" and
 * empties the filter. They also show that the next dialog restores both.
 */
#include "controls/ufFind.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>

#include "controls/uDButton.h"
#include "framework/uDIniFile.h"
#include "platform/uUnicode.h"
#include "support/TestEnv.h"
#include "support/UiTestApp.h"
#include "util/uTextFilter.h"

namespace lentiva {
namespace {

class FindDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::UiApp();
    Path = FromUtf8(test::MakeTempDir("find") + "Lentiva.ini");
    AppSettings = new TDIniFile(Path);
    // Counts filter updates, so typing "zlut" must give exactly 4, one per key.
    Filter.OnUpdate = [this](TTextFilter&) { ++Updates; };
  }
  void TearDown() override {
    delete AppSettings;
    AppSettings = nullptr;
  }
  // Saves the settings and reads them back, as the next start does.
  void Restart() {
    ASSERT_TRUE(AppSettings->Save());
    delete AppSettings;
    AppSettings = new TDIniFile(Path);
  }
  std::u16string Stored(const std::u16string& Key) {
    // The "<missing>" default tells an absent key apart from a stored "0" or an empty value.
    return AppSettings->ReadString(u"Options", Key, u"<missing>");
  }
  static void Click(QCheckBox* Box) {
    QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(8, Box->height() / 2));
  }

  std::u16string Path;
  TTextFilter Filter;
  int Updates = 0;
};

TEST_F(FindDialogTest, TypingAndClickingDriveTheFilterAtOnce) {
  TfFindDialog d(Filter);
  EXPECT_EQ(d.windowTitle(), "Find Text");
  EXPECT_TRUE(d.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(d.cbWholeWordsOnly->isEnabled());
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  EXPECT_TRUE(d.cbPattern->hasFocus());

  QTest::keyClicks(d.cbPattern->lineEdit(), "zlut");
  EXPECT_EQ(Filter.Pattern(), u"zlut");
  EXPECT_EQ(Updates, 4); // one per key
  // The match needs diacritic and case insensitivity on by default: "zlut" against "Žluť".
  EXPECT_TRUE(Filter.Accept(u"Žluťoučký kůň"));

  Click(d.cbIgnoreDiacriticMarks);
  EXPECT_FALSE(Filter.IgnoreDiacriticMarks());
  EXPECT_FALSE(Filter.Accept(u"Žluťoučký kůň"));
  Click(d.cbIgnoreCaseSensitive);
  Click(d.cbInteligentMode);
  EXPECT_FALSE(Filter.IgnoreCaseSensitive());
  EXPECT_FALSE(Filter.IntelligentMode());
  Click(d.cbWholeWordsOnly); // disabled: nothing happens
  EXPECT_FALSE(Filter.WholeWords());

  // Escape closes; the settings are stored and the filter shows all again.
  QTest::keyClick(d.cbPattern->lineEdit(), Qt::Key_Escape);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), QDialog::Rejected);
  // The filter returns to its defaults while the stored settings keep the unchecked boxes as "0".
  EXPECT_TRUE(Filter.IsEmpty());
  EXPECT_TRUE(Filter.IgnoreDiacriticMarks());
  EXPECT_TRUE(Filter.IntelligentMode());
  EXPECT_EQ(Stored(u"cbPattern"), u"zlut");
  EXPECT_EQ(Stored(u"cbIgnoreCaseSensitive"), u"0");
  EXPECT_EQ(Stored(u"cbIgnoreDiacriticMarks"), u"0");
  EXPECT_EQ(Stored(u"cbWholeWordsOnly"), u"0");
  EXPECT_EQ(Stored(u"cbInteligentMode"), u"0");
  // The window position goes into its own "fFind" section.
  EXPECT_NE(AppSettings->ReadString(u"fFind", u"Left", u"<missing>"), u"<missing>");
}

TEST_F(FindDialogTest, NextOpeningRestoresPatternAndOptions) {
  {
    TfFindDialog d(Filter);
    d.show();
    QTest::keyClicks(d.cbPattern->lineEdit(), "t i m p");
    Click(d.cbIgnoreCaseSensitive);
    d.ButtonOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
  }
  Restart();
  EXPECT_TRUE(Filter.IsEmpty());
  TfFindDialog d(Filter);
  // The stored options reach the filter on creation, the pattern on showing.
  EXPECT_FALSE(Filter.IgnoreCaseSensitive());
  EXPECT_FALSE(d.cbIgnoreCaseSensitive->isChecked());
  EXPECT_TRUE(Filter.IsEmpty());
  d.show();
  EXPECT_EQ(d.cbPattern->currentText(), "t i m p");
  EXPECT_EQ(Filter.Pattern(), u"t i m p");
  EXPECT_TRUE(Filter.Accept(u"this is my pen"));
  // Rejected only because case sensitivity was switched on before the restart.
  EXPECT_FALSE(Filter.Accept(u"This Is My Pen"));
  d.close(); // the window's own close button: stored and cleared as well
  EXPECT_TRUE(Filter.IsEmpty());
  EXPECT_EQ(Stored(u"cbPattern"), u"t i m p");
}

TEST_F(FindDialogTest, ModalRoutineFiltersWhileOpenAndFreesTheWindow) {
  bool seen = false;
  // ShowFindDialog blocks until the dialog closes, so a zero-delay timer acts from inside its
  // modal loop. seen records the open-state check for use after the call returns.
  QTimer::singleShot(0, [&] {
    auto* d = dynamic_cast<TfFindDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    QTest::keyClicks(d->cbPattern->lineEdit(), "my pen");
    seen = Filter.Accept(u"this is my pen") && !Filter.Accept(u"this is a pen");
    QTest::keyClick(d->cbPattern->lineEdit(), Qt::Key_Return);
  });
  ShowFindDialog(Filter);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(Filter.IsEmpty());
  // No modal widget remains once the routine has returned.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(Stored(u"cbPattern"), u"my pen");
}

} // namespace
} // namespace lentiva
