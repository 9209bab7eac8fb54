// The value dialogs: integer, duration and text.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <climits>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/uGetInt.h"
#include "app/uGetStr.h"
#include "app/uGetTime.h"
#include "components/uDBitmap.h"
#include "platform/uUnicode.h"
#include "support/TestEnv.h"
#include "toolkit/uQtText.h"

namespace lentiva {
namespace {

// Runs Check on the open modal dialog once the event loop has it, then
// presses the button Finish returns.
template <class D> void WhileOpen(D* (*Dialog)(), std::function<QPushButton*(D&)> Check) {
  QTimer::singleShot(0, [Dialog, Check] {
    D* d = Dialog();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->isVisible());
    QPushButton* finish = Check(*d);
    QTest::mouseClick(finish, Qt::LeftButton);
  });
}

QString EditText(const QLineEdit* E) {
  return E->text();
}

TEST(GetTimeDialog, FreezeLimitOpensAtFiveSecondsWithTheHourBarUpTo596) {
  int32_t value = 5000;
  WhileOpen<TfGetTime>(GetTimeDialog, [](TfGetTime& d) {
    EXPECT_EQ(d.windowTitle(), "Freeze Limit");
    EXPECT_EQ(EditText(d.EditInput), "0:05");
    EXPECT_FALSE(d.ButtonDef->isEnabled());
    EXPECT_FALSE(d.ButtonCur->isEnabled());
    EXPECT_TRUE(d.ButtonMin->isEnabled());
    EXPECT_EQ(d.TrackBarH->minimum(), 0);
    EXPECT_EQ(d.TrackBarH->maximum(), 596);
    EXPECT_EQ(d.TrackBarH->tickPosition(), QSlider::NoTicks);
    EXPECT_FALSE(d.ButtonApply->isVisible());
    // Typing 59 s and stepping one second up carries into the minutes.
    d.EditInput->selectAll();
    QTest::keyClicks(d.EditInput, "59");
    EXPECT_EQ(d.NowVal, 59000);
    QTest::mouseClick(d.SpinButtonS->Up, Qt::LeftButton);
    EXPECT_EQ(d.NowVal, 60000);
    EXPECT_EQ(EditText(d.EditInput), "1:00");
    EXPECT_EQ(d.TrackBarM->value(), 1);
    EXPECT_EQ(d.TrackBarS->value(), 0);
    EXPECT_EQ(d.LabelM->text(), "1");
    return d.ButtonOk;
  });
  EXPECT_TRUE(GetTime(u"&Freeze Limit", value, 0, 5000, INT32_MAX, nullptr));
  EXPECT_EQ(value, 60000);
}

TEST(GetTimeDialog, ShortMaximumShowsHoursAndTypedProblemsAreListed) {
  int64_t value = 12000;
  WhileOpen<TfGetTime>(GetTimeDialog, [](TfGetTime& d) {
    EXPECT_EQ(EditText(d.EditInput), "0:00:12");
    EXPECT_EQ(d.TrackBarD->maximum(), 1000);
    EXPECT_EQ(d.TrackBarS->maximum(), 30);
    d.EditInput->selectAll();
    QTest::keyClicks(d.EditInput, "45");
    EXPECT_EQ(d.NowVal, 30000); // clamped
    EXPECT_FALSE(d.EditError->toPlainText().isEmpty());
    EXPECT_FALSE(d.ButtonMax->isEnabled());
    return d.ButtonCancel;
  });
  EXPECT_FALSE(GetTime(u"Short", value, nullptr, 0, 1000, 30000));
  EXPECT_EQ(value, 12000);
}

TEST(GetTimeDialog, CancelAfterLiveChangesAppliesTheStartingValueOnce) {
  std::vector<int64_t> applied;
  int64_t value = 2000;
  EXPECT_TRUE(GetTime(
      u"Live", value, [&](int64_t V) { applied.push_back(V); }, 0, 0, 100000));
  TfGetTime* d = GetTimeDialog();
  ASSERT_TRUE(d->isVisible());
  EXPECT_TRUE(d->ButtonApply->isEnabled());
  QTest::mouseClick(d->SpinButtonS->Up, Qt::LeftButton);
  QTest::mouseClick(d->SpinButtonD->Up, Qt::LeftButton);
  EXPECT_EQ(applied, (std::vector<int64_t>{3000, 3100}));
  QTest::mouseClick(d->ButtonCancel, Qt::LeftButton);
  EXPECT_EQ(applied, (std::vector<int64_t>{3000, 3100, 2000}));
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(value, 2000);
}

TEST(GetIntDialog, TypedExpressionAndBounds) {
  int32_t value = 7;
  WhileOpen<TfGetInt>(GetIntDialog, [](TfGetInt& d) {
    EXPECT_EQ(d.LabelMin->text(), "0");
    EXPECT_EQ(d.LabelMax->text(), "1000");
    EXPECT_EQ(d.TrackBar->pageStep(), 50);
    d.EditInput->selectAll();
    QTest::keyClicks(d.EditInput, "2*60");
    EXPECT_EQ(d.NowVal, 120);
    EXPECT_EQ(d.LabelNow->text(), "120");
    EXPECT_EQ(d.TrackBar->value(), 120);
    EXPECT_TRUE(d.EditError->toPlainText().isEmpty());
    return d.ButtonOk;
  });
  EXPECT_TRUE(GetNumber(u"Number", value, 0, 10, 1000, nullptr));
  EXPECT_EQ(value, 120);

  int64_t big = 5;
  WhileOpen<TfGetInt>(GetIntDialog, [](TfGetInt& d) {
    // The maximum below the minimum is raised to it; the up-down stops there.
    EXPECT_EQ(d.TMaxVal, 5);
    EXPECT_FALSE(d.ButtonMax->isEnabled());
    QTest::mouseClick(d.UpDown->Up, Qt::LeftButton);
    EXPECT_EQ(d.NowVal, 5);
    d.EditInput->selectAll();
    QTest::keyClicks(d.EditInput, "x+");
    EXPECT_EQ(d.NowVal, 5); // no value: the current one stays
    EXPECT_FALSE(d.EditError->toPlainText().isEmpty());
    return d.ButtonOk;
  });
  EXPECT_TRUE(GetNumber(u"Fixed", big, nullptr, 5, 5, 1));
  EXPECT_EQ(big, 5);
}

// Saving a JPEG with a positive quality asks through the integer dialog; a
// cancelled question saves nothing.
TEST(GetIntDialog, JpegQualityIsAskedWhenSaving) {
  TDBitmap b;
  b.SetSize(8, 8, 0x336699);
  const std::u16string dir = FromUtf8(test::MakeTempDir("jpeg"));
  std::u16string name = dir + u"asked.jpg";
  int quality = 1;
  WhileOpen<TfGetInt>(GetIntDialog, [](TfGetInt& d) {
    EXPECT_EQ(d.windowTitle(), "JPEG Quality");
    EXPECT_EQ(d.LabelMin->text(), "1");
    EXPECT_EQ(d.LabelMax->text(), "100");
    EXPECT_EQ(d.NowVal, 90);
    d.EditInput->selectAll();
    QTest::keyClicks(d.EditInput, "75");
    return d.ButtonOk;
  });
  ASSERT_TRUE(b.SaveToFileEx(name, quality));
  EXPECT_EQ(quality, 75);
  EXPECT_TRUE(std::filesystem::exists(ToUtf8(name)));

  name = dir + u"cancelled.jpg";
  quality = 1;
  WhileOpen<TfGetInt>(GetIntDialog, [](TfGetInt& d) { return d.ButtonCancel; });
  EXPECT_FALSE(b.SaveToFileEx(name, quality));
  EXPECT_FALSE(std::filesystem::exists(ToUtf8(name)));
}

TEST(GetStrDialog, PasswordAndButtons) {
  std::u16string value = u"secret";
  WhileOpen<TfGetStr>(GetStrDialog, [](TfGetStr& d) {
    EXPECT_EQ(d.EditInput->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(d.ButtonCur->isEnabled());
    EXPECT_FALSE(d.ButtonDef->isEnabled());
    d.EditInput->selectAll();
    QTest::keyClicks(d.EditInput, "other");
    EXPECT_TRUE(d.ButtonCur->isEnabled());
    QTest::mouseClick(d.ButtonDef, Qt::LeftButton);
    EXPECT_EQ(d.EditInput->text(), "secret");
    d.EditInput->selectAll();
    QTest::keyClicks(d.EditInput, "new");
    return d.ButtonOK;
  });
  EXPECT_TRUE(GetStr(u"&Password", value, u"secret", 0, true));
  EXPECT_EQ(value, u"new");

  WhileOpen<TfGetStr>(GetStrDialog, [](TfGetStr& d) {
    EXPECT_EQ(d.EditInput->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(d.EditInput->maxLength(), 4);
    return d.ButtonCancel;
  });
  EXPECT_FALSE(GetStr(u"Name", value, u"", 4, false));
  EXPECT_EQ(value, u"new");
}

} // namespace
} // namespace lentiva
