// The options dialog with real events: its columns, the "<<" and Apply
// buttons following the typed values, invalid text, the value dialogs,
// templates, Cancel and OK, and the window position in the settings.
#include "windows/ufOptions.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

#include "controls/uDButton.h"
#include "framework/uCommon.h"
#include "framework/uDIniFile.h"
#include "platform/uUnicode.h"
#include "support/TestEnv.h"
#include "support/UiTestApp.h"
#include "support/WindowChecks.h"
#include "toolkit/uQtText.h"

namespace lentiva {
namespace {

// OptionsLayout adds columns while the rows of 32 pixels do not fit the height and another
// 318-pixel column fits the width. With 20 rows and 512 pixels only 16 rows fit, so 2 columns of
// 10. With 40 rows and 320 pixels, 5 columns give 8 rows, but a width of 3 columns caps it at
// ceil(40/3) = 14. The two smallest cases show at least one column and one row even when nothing
// fits.
TEST(OptionsLayout, ColumnsGrowWhileTheRowsDoNotFit) {
  const struct {
    int Count, Height, Width, Columns, Rows;
  } cases[] = {{9, 16 * 32, 2 * 318, 1, 9},
               {20, 16 * 32, 2 * 318, 2, 10},
               {40, 10 * 32, 5 * 318, 5, 8},
               {40, 10 * 32, 3 * 318, 3, 14},
               {3, 10, 10, 1, 3},
               {0, 16 * 32, 2 * 318, 1, 1}};
  for (const auto& c : cases) {
    const TOptionsLayout l = OptionsLayout(c.Count, c.Height, c.Width);
    EXPECT_EQ(l.Columns, c.Columns) << c.Count << " in " << c.Height << "x" << c.Width;
    EXPECT_EQ(l.RowsPerColumn, c.Rows) << c.Count << " in " << c.Height << "x" << c.Width;
  }
  // The label is the name split before each capital letter.
  EXPECT_EQ(OptionLabel(u"CheckForUpdateDaysPeriod"), u"Check For Update Days Period");
}

// The dialog edits the fixture's copy of the global values, and its change callback records each
// applied index in Changes, so the tests can check what Apply and OK stored and reported.
class OptionsDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::UiApp();
    InitGlobalOptions();
    // Copies the values so the tests change Params and never Framework.GlobalParams directly.
    for (int i = 0; i < GlobalOptionCount; ++i) Params[i] = Framework.GlobalParams[i];
  }
  void TearDown() override {
    // The dialog is destroyed first, then the number-dialog hook is cleared, so no later test
    // calls a lambda whose captured locals have gone.
    Dialog.reset();
    WindowsState.OptionDialogs.GetNumber = nullptr;
  }
  TfOptions& Open(const TOption* Options = Framework.GlobalOptions, int Count = GlobalOptionCount,
                  PParams Values = nullptr) {
    // Assigning a new dialog destroys any earlier one; without Values the dialog edits the
    // fixture's Params.
    Dialog = std::make_unique<TfOptions>(
        nullptr, u"Global Options", Options, Count, 0, nullptr,
        [this](int I) { Changes.push_back(I); }, Values ? Values : Params);
    Dialog->show();
    // Waiting for exposure makes the geometries and visibility checked below those of the laid-out
    // window.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Dialog.get()));
    return *Dialog;
  }
  // Valid only for rows whose editor is a line edit; the check-box rows are cast to QCheckBox
  // where they are used.
  QLineEdit* Edit(int Index) { return static_cast<QLineEdit*>(Dialog->Row(Index).Editor); }
  static void Type(QLineEdit* Edit, const char* Text) {
    Edit->setFocus();
    // Ctrl+A selects the current text, so the typed text replaces it instead of being appended.
    QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Edit, Text);
  }
  // Tells whether the row's "<<" button is shown.
  bool DefaultShown(int Index) { return Dialog->Row(Index).Default->isVisible(); }

  TParam Params[GlobalOptionCount];
  std::vector<int> Changes;
  std::unique_ptr<TfOptions> Dialog;
};

TEST_F(OptionsDialogTest, NineOptionsInOneColumnTwentyInTwo) {
  TfOptions& d = Open();
  // The quick-launch option, which Linux cannot do, takes no row.
  EXPECT_EQ(d.Layout().Columns, 1);
  EXPECT_EQ(d.Layout().RowsPerColumn, 8);
  EXPECT_FALSE(d.Row(goQuickLaunchIcon).Editor->isVisible());
  EXPECT_FALSE(d.Row(goQuickLaunchIcon).Label->isVisible());
  const QRect first = d.Row(0).Label->geometry();
  const QRect last = d.Row(8).Label->geometry();
  EXPECT_EQ(first.left(), 8);
  EXPECT_EQ(last.left(), 8);
  // Row 0 and row 8 are seven steps of 32 apart, because the hidden row takes no place between
  // them.
  EXPECT_EQ(last.top() - first.top(), 7 * 32);
  // Every row's editor ends where its buttons start, inside the window;
  // the buttons line up, at 274 or further when a label needs the room.
  const int defaultLeft = d.Row(0).Default->geometry().left();
  EXPECT_GE(defaultLeft, 8 + 274);
  for (int i = 0; i < GlobalOptionCount; ++i) {
    const auto& row = d.Row(i);
    EXPECT_EQ(row.Label->buddy(), row.Editor);
    // No label is cut.
    EXPECT_EQ(FromQString(row.Label->text()), OptionLabel(Framework.GlobalOptions[i].Name)) << i;
    EXPECT_EQ(row.Default->geometry().left(), defaultLeft) << i;
    EXPECT_LE(row.Default->geometry().right(), d.width()) << i;
    // The editor must end before the row's "..." button when it has one, and otherwise before its
    // "<<" button.
    EXPECT_LT(row.Editor->geometry().right(),
              (row.Dialog ? row.Dialog : row.Default)->geometry().left())
        << i;
  }
  EXPECT_EQ(d.Row(8).Editor->objectName(), "CheckForUpdateDaysPeriod");
  EXPECT_EQ(d.Row(8).Label->text(), "Check For Update Days Period");
  // The tooltip gives the default and, for a number, its range in the form "Default: 14 [0..365]".
  EXPECT_EQ(FromQString(d.Row(8).Editor->toolTip()), u"Default: 14 [0..365]");
  EXPECT_EQ(FromQString(d.Row(0).Label->toolTip()), u"Default: true");
  EXPECT_GE(d.ButtonApply->geometry().top(), d.Row(8).Label->geometry().bottom());
  // The OK button keeps a margin of 8 pixels above the bottom of the window.
  EXPECT_EQ(d.height() - d.ButtonOk->geometry().bottom() - 1, 8);
  EXPECT_EQ(d.ComboBoxTemplate->itemText(0), "Previous");
  EXPECT_EQ(d.ComboBoxTemplate->itemText(1), "Default");
  EXPECT_FALSE(d.ButtonAdd->isVisible());
  EXPECT_FALSE(d.ButtonDelete->isEnabled());

  // Twenty numbers with default 5 and range 0..10, given the value 5, so none of their "<<"
  // buttons shows.
  std::vector<TOption> many(20, TOption{u"", vsSpin, 5, 0, 10, u""});
  std::vector<TParam> values(20);
  for (int i = 0; i < 20; ++i) {
    many[size_t(i)].Name = u"Number" + FromUtf8(std::to_string(i));
    values[size_t(i)].Num = 5;
  }
  TfOptions& twenty = Open(many.data(), 20, values.data());
  EXPECT_EQ(twenty.Layout().Columns, 2);
  EXPECT_EQ(twenty.Layout().RowsPerColumn, 10);
  // With 10 rows per column, row 10 opens the second column, 318 pixels to the right and at the
  // height of row 0.
  EXPECT_EQ(twenty.Row(10).Label->geometry().left(), 8 + 318);
  EXPECT_EQ(twenty.Row(10).Label->geometry().top(), twenty.Row(0).Label->geometry().top());
  EXPECT_GE(twenty.width(), 8 + 318 + 274 + 20);
}

// The "<<" and "..." buttons draw symbols that can be told apart and read
// at any scale, and "<<" says what the default is.
TEST_F(OptionsDialogTest, SmallButtonsReadableAndTheDefaultNamed) {
  TfOptions& d = Open();
  Type(Edit(goCheckForUpdateDaysPeriod), "3");
  TDButton* back = d.Row(goCheckForUpdateDaysPeriod).Default;
  TDButton* dialog = d.Row(goCheckForUpdateDaysPeriod).Dialog;
  ASSERT_TRUE(back->isVisible());
  ASSERT_NE(dialog, nullptr);
  for (const qreal ratio : {1.0, 2.0}) {
    const QImage a = test::RenderAt(*back, ratio), b = test::RenderAt(*dialog, ratio);
    // Dark strokes of the symbol, well beyond a dot of a cut caption.
    const auto ink = [](const QImage& I) {
      int n = 0;
      for (int y = 0; y < I.height(); ++y)
        for (int x = 0; x < I.width(); ++x) n += qGray(I.pixel(x, y)) < 96;
      return n;
    };
    // The symbol's area grows with the square of the scale, so the thresholds of dark pixels (grey
    // below 96) do too.
    EXPECT_GE(ink(a), 12 * ratio * ratio) << ratio;
    EXPECT_GE(ink(b), 8 * ratio * ratio) << ratio;
    // Different images prove that the two symbols can be told apart.
    EXPECT_NE(a, b) << ratio;
    if (ratio == 2) {
      EXPECT_GT(test::MixedBlocks(a), 4) << "drawn at the screen's ratio";
    }
    test::SaveScreenshot(a, "options_default_button_" + std::to_string(int(ratio)));
  }
  // Repaints before the check that nothing is cut.
  d.repaint();
  EXPECT_EQ(FromQString(back->toolTip()), u"Default: 14 [0..365]");
  test::ExpectNothingCut(&d, "global options");
}

TEST_F(OptionsDialogTest, DefaultButtonAndApplyFollowTheShownValues) {
  TfOptions& d = Open();
  // Every shown value still equals its stored value, so no "<<" shows and Apply stays disabled.
  for (int i = 0; i < GlobalOptionCount; ++i) EXPECT_FALSE(DefaultShown(i)) << i;
  EXPECT_FALSE(d.ButtonApply->isEnabled());

  Type(Edit(goCheckForUpdateDaysPeriod), "3");
  EXPECT_TRUE(DefaultShown(goCheckForUpdateDaysPeriod));
  EXPECT_TRUE(d.ButtonApply->isEnabled());
  // "<<" puts back the default 14; the value then equals the stored one again, so the button hides
  // and Apply is disabled.
  QTest::mouseClick(d.Row(goCheckForUpdateDaysPeriod).Default, Qt::LeftButton);
  EXPECT_EQ(Edit(goCheckForUpdateDaysPeriod)->text(), "14");
  EXPECT_FALSE(DefaultShown(goCheckForUpdateDaysPeriod));
  EXPECT_FALSE(d.ButtonApply->isEnabled());

  auto* texture = static_cast<QCheckBox*>(d.Row(goWindowBackgroundTexture).Editor);
  // The texture option starts checked, so the click turns it off and makes its "<<" appear.
  QTest::mouseClick(texture, Qt::LeftButton);
  EXPECT_FALSE(texture->isChecked());
  EXPECT_TRUE(DefaultShown(goWindowBackgroundTexture));
  // Clicking the label focuses the editor.
  QTest::mouseClick(d.Row(goDesktopIcon).Label, Qt::LeftButton);
  EXPECT_TRUE(d.Row(goDesktopIcon).Editor->hasFocus());

  // "Default" shows every default; "Previous" the stored values again.
  Params[goDesktopIcon].Num = 0;
  d.ComboBoxTemplate->setCurrentIndex(0);
  // setCurrentIndex does not emit activated, so the signal is emitted by hand. "Previous" shows
  // the stored values: the texture is checked again, the desktop icon's 0 now differs from its
  // default, and Apply is disabled because nothing differs from the store.
  emit d.ComboBoxTemplate->activated(0);
  EXPECT_TRUE(texture->isChecked());
  EXPECT_TRUE(DefaultShown(goDesktopIcon));
  EXPECT_FALSE(d.ButtonApply->isEnabled());
  // "Default" checks the desktop icon, which differs from the stored 0, so Apply becomes enabled.
  emit d.ComboBoxTemplate->activated(1);
  EXPECT_TRUE(static_cast<QCheckBox*>(d.Row(goDesktopIcon).Editor)->isChecked());
  EXPECT_TRUE(d.ButtonApply->isEnabled());
  EXPECT_TRUE(Changes.empty()); // nothing applied yet
}

TEST_F(OptionsDialogTest, OutOfRangeNumberIsMarkedAndApplyStoresTheBound) {
  TfOptions& d = Open();
  QLineEdit* days = Edit(goCheckForUpdateDaysPeriod);
  const QColor validBase = days->palette().color(QPalette::Base);
  // 500 lies above the maximum of 365, so the editor's background changes and its tooltip shows
  // the problem instead of the default.
  Type(days, "500");
  EXPECT_NE(days->palette().color(QPalette::Base), validBase);
  EXPECT_FALSE(days->toolTip().isEmpty());
  EXPECT_FALSE(days->toolTip().startsWith("Default"));
  EXPECT_TRUE(d.ButtonApply->isEnabled());
  QTest::mouseClick(d.ButtonApply, Qt::LeftButton);
  // Apply stores the bound, 365, reports only this option and writes 365 back into the editor,
  // which clears the mark.
  EXPECT_EQ(Params[goCheckForUpdateDaysPeriod].Num, 365);
  EXPECT_EQ(Changes, std::vector<int>{goCheckForUpdateDaysPeriod});
  EXPECT_EQ(days->text(), "365");
  EXPECT_EQ(days->palette().color(QPalette::Base), validBase);
  EXPECT_FALSE(d.ButtonApply->isEnabled());

  // A colour by name or value; other text is marked with the reason.
  QLineEdit* color = Edit(goWindowBackgroundColor);
  EXPECT_EQ(color->text(), "clBtnFace");
  // A colour given as a hex value counts as valid, like a name such as clBtnFace; "reddish" does
  // not, and the tooltip quotes it.
  Type(color, "$000000FF");
  EXPECT_TRUE(d.ButtonApply->isEnabled());
  EXPECT_EQ(color->palette().color(QPalette::Base), validBase);
  Type(color, "reddish");
  EXPECT_NE(color->palette().color(QPalette::Base), validBase);
  EXPECT_NE(color->toolTip().indexOf("reddish"), -1);
}

TEST_F(OptionsDialogTest, ValueDialogGetsTheRangeAndItsChoiceIsShown) {
  std::vector<int32_t> asked;
  // Stands in for the number dialog. It receives the typed 20 rather than the stored 14, along
  // with the range and the default, and answers 30.
  WindowsState.OptionDialogs.GetNumber = [&](const std::u16string& Caption, int32_t& Value,
                                             int32_t MinVal, int32_t DefVal, int32_t MaxVal) {
    EXPECT_EQ(Caption, u"Check For Update Days Period");
    asked = {Value, MinVal, DefVal, MaxVal};
    Value = 30;
    return true;
  };
  TfOptions& d = Open();
  Type(Edit(goCheckForUpdateDaysPeriod), "20");
  QTest::mouseClick(d.Row(goCheckForUpdateDaysPeriod).Dialog, Qt::LeftButton);
  EXPECT_EQ(asked, (std::vector<int32_t>{20, 0, 14, 365}));
  EXPECT_EQ(Edit(goCheckForUpdateDaysPeriod)->text(), "30");
  EXPECT_TRUE(d.ButtonApply->isEnabled());
  // The dialog's choice goes only into the editor until Apply or OK.
  EXPECT_EQ(Params[goCheckForUpdateDaysPeriod].Num, 14); // not applied yet
}

TEST_F(OptionsDialogTest, CancelChangesNothingOkWithoutChangesReportsNothing) {
  // A settings file in a temporary folder, made global through AppSettings so the dialog keeps its
  // window place there.
  auto* settings = new TDIniFile(FromUtf8(test::MakeTempDir("options") + "Lentiva.ini"));
  AppSettings = settings;
  // Writes the current values first, so the stored desktop-icon entry can be compared after
  // Cancel.
  RWOptionValues(Framework.GlobalOptions, GlobalOptionCount, Params, true, u"Global Options",
                 *settings);
  const std::u16string stored = settings->ReadString(u"Global Options", u"DesktopIcon", u"");

  TfOptions& d = Open();
  QTest::mouseClick(d.Row(goDesktopIcon).Editor, Qt::LeftButton);
  Type(Edit(goCheckForUpdateDaysPeriod), "2");
  QTest::mouseClick(d.ButtonCancel, Qt::LeftButton);
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_NE(Params[goDesktopIcon].Num, 0);
  EXPECT_EQ(Params[goCheckForUpdateDaysPeriod].Num, 14);
  EXPECT_TRUE(Changes.empty());
  EXPECT_EQ(settings->ReadString(u"Global Options", u"DesktopIcon", u""), stored);
  // Destroying the dialog saves its position in the "fOptions" section.
  Dialog.reset();
  // The window's place is kept under its name.
  EXPECT_TRUE(settings->ValueExists(u"fOptions", u"Left"));

  // The modal form, closed with OK at once.
  QTimer::singleShot(0, [] {
    auto* d = dynamic_cast<TfOptions*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->ButtonApply->isEnabled());
    QTest::mouseClick(d->ButtonOk, Qt::LeftButton);
  });
  // OK without any change makes ShowOptions return true and call the change callback for nothing.
  EXPECT_TRUE(ShowOptions(
      u"Global Options", Framework.GlobalOptions, GlobalOptionCount, 0, nullptr,
      [this](int I) { Changes.push_back(I); }, Params));
  EXPECT_TRUE(Changes.empty());

  // OK with a change applies it first.
  QTimer::singleShot(0, [this] {
    auto* d = dynamic_cast<TfOptions*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    // Toggling one option before OK makes OK apply it, so exactly this index is reported.
    QTest::mouseClick(d->Row(goRunAfterStartUp).Editor, Qt::LeftButton);
    QTest::mouseClick(d->ButtonOk, Qt::LeftButton);
  });
  EXPECT_TRUE(ShowOptions(
      u"Global Options", Framework.GlobalOptions, GlobalOptionCount, 0, nullptr,
      [this](int I) { Changes.push_back(I); }, Params));
  EXPECT_EQ(Changes, std::vector<int>{goRunAfterStartUp});
  EXPECT_NE(Params[goRunAfterStartUp].Num, 0);
  // The global pointer is cleared before the settings object is deleted.
  AppSettings = nullptr;
  delete settings;
}

} // namespace
} // namespace lentiva
