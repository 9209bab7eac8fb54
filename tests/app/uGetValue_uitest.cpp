// The value dialogs: integer, duration and text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/uGetInt.h"
#include "app/uGetStr.h"
#include "app/uGetTime.h"
#include "graphics/uDBitmap.h"
#include "platform/uUnicode.h"
#include "support/TestEnv.h"
#include "support/UiTestApp.h"
#include "toolkit/uQtText.h"

namespace lentiva {
namespace {

// Runs Act on the modal dialog once it shows (a dialog made for the first
// time may let the event loop run before it does); Act must close it.
template <class D> void WhileOpenDo(D* (*Dialog)(), std::function<void(D&)> Act) {
  auto* poll = new QTimer;
  poll->setInterval(1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  QObject::connect(poll, &QTimer::timeout, [poll, Dialog, Act, deadline] {
    D* d = Dialog();
    // Acted on once it is the active window, as a user would.
    const bool open = d && d->isVisible() && d->isActiveWindow();
    if (!open && std::chrono::steady_clock::now() < deadline) return;
    poll->stop();
    poll->deleteLater();
    if (!open) {
      ADD_FAILURE() << "the dialog did not show";
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
      return;
    }
    Act(*d);
    // A dialog Act failed to close would keep the test waiting for ever.
    if (d->isVisible()) {
      ADD_FAILURE() << "the dialog is still open";
      static_cast<QDialog*>(d)->reject();
    }
  });
  poll->start();
}

// Runs Check on the open modal dialog, then clicks the button it returns.
template <class D> void WhileOpen(D* (*Dialog)(), std::function<QPushButton*(D&)> Check) {
  WhileOpenDo<D>(Dialog, [Check](D& d) { QTest::mouseClick(Check(d), Qt::LeftButton); });
}

// The names of the controls Tab visits from the focused one, in order, until
// it comes back.
std::vector<std::string> TabCycle(QWidget& Window) {
  std::vector<std::string> names;
  QWidget* start = QApplication::focusWidget();
  for (int i = 0; i < 20; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* now = QApplication::focusWidget();
    if (!now || now == start || now->window() != &Window) break;
    names.push_back(now->objectName().toStdString());
  }
  return names;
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
    EXPECT_EQ(d.LabelM->Caption(), u"1");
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
    EXPECT_EQ(d.LabelMin->Caption(), u"0");
    EXPECT_EQ(d.LabelMax->Caption(), u"1000");
    EXPECT_EQ(d.TrackBar->pageStep(), 50);
    d.EditInput->selectAll();
    QTest::keyClicks(d.EditInput, "2*60");
    EXPECT_EQ(d.NowVal, 120);
    EXPECT_EQ(d.LabelNow->Caption(), u"120");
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
    EXPECT_EQ(d.LabelMin->Caption(), u"1");
    EXPECT_EQ(d.LabelMax->Caption(), u"100");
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

// The dialogs are program forms: the gradient background, the program's
// drawn buttons at their places with OK the default and Cancel the cancel
// button, the focus in the edit and Tab through the controls in order.
TEST(ValueDialogs, AreProgramFormsWithDrawnButtons) {
  int32_t value = 5000;
  WhileOpen<TfGetTime>(GetTimeDialog, [](TfGetTime& d) {
    EXPECT_EQ(d.Background(), baGradient);
    EXPECT_EQ(d.size(), QSize(362, 283));
    EXPECT_EQ(d.ButtonOk->geometry(), QRect(362 - 168, 283 - 32, 76, 24));
    EXPECT_EQ(d.ButtonCancel->geometry(), QRect(362 - 84, 283 - 32, 76, 24));
    EXPECT_TRUE(d.ButtonOk->isDefault());
    EXPECT_TRUE(d.ButtonCancel->Cancel());
    EXPECT_EQ(d.ButtonOk->Caption(), u"&OK");
    EXPECT_EQ(d.ButtonMin->Caption(), u"&Min");
    const QImage shot = test::Grab(d);
    test::SaveScreenshot(shot, "value_dialog_time");
    test::SaveScreenshot(test::RenderAt(*d.SpinButtonS, 2), "updown_2");
    // Lighter at the top left than at the bottom right, where no control lies.
    EXPECT_GT(qGray(shot.pixel(2, 2)), qGray(shot.pixel(358, 280)));
    EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
    EXPECT_EQ(QApplication::focusWidget(), d.EditInput);
    // Cur and Def are disabled at the starting default; the up-down buttons
    // take no focus.
    EXPECT_EQ(TabCycle(d), (std::vector<std::string>{"ButtonMin", "ButtonMax", "EditError",
                                                     "TrackBarH", "TrackBarM", "TrackBarS",
                                                     "TrackBarD", "ButtonOk", "ButtonCancel"}));
    return d.ButtonOk;
  });
  EXPECT_TRUE(GetTime(u"Freeze Limit", value, 0, 5000, INT32_MAX, nullptr));
  EXPECT_EQ(value, 5000);

  int32_t number = 7;
  WhileOpen<TfGetInt>(GetIntDialog, [](TfGetInt& d) {
    EXPECT_EQ(d.Background(), baGradient);
    EXPECT_EQ(d.size(), QSize(335, 193));
    EXPECT_EQ(d.ButtonOk->geometry(), QRect(335 - 168, 193 - 32, 76, 24));
    test::SaveScreenshot(test::Grab(d), "value_dialog_int");
    EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
    EXPECT_EQ(TabCycle(d),
              (std::vector<std::string>{"ButtonMin", "ButtonDef", "ButtonMax", "EditError",
                                        "TrackBar", "ButtonOk", "ButtonCancel"}));
    return d.ButtonCancel;
  });
  EXPECT_FALSE(GetNumber(u"Number", number, 0, 10, 1000, nullptr));

  std::u16string text = u"name";
  WhileOpen<TfGetStr>(GetStrDialog, [](TfGetStr& d) {
    EXPECT_EQ(d.Background(), baGradient);
    EXPECT_EQ(d.size(), QSize(266, 105));
    EXPECT_TRUE(d.ButtonOK->isDefault());
    EXPECT_TRUE(d.ButtonCancel->Cancel());
    test::SaveScreenshot(test::Grab(d), "value_dialog_str");
    return d.ButtonCancel;
  });
  EXPECT_FALSE(GetStr(u"Name", text, u"", 0, false));
}

// Min, Max, Def and Cur jump to their values with real clicks, each disabled
// while the value equals it; Return closes with OK, Escape cancels.
TEST(ValueDialogs, JumpButtonsAndKeys) {
  struct Case {
    int Key;
    bool Result;
    int64_t Value;
  };
  for (const Case& c : {Case{Qt::Key_Return, true, 1000}, Case{Qt::Key_Escape, false, 300}}) {
    int64_t value = 300;
    WhileOpenDo<TfGetTime>(GetTimeDialog, [c](TfGetTime& d) {
      const struct {
        TDButton* Button;
        int64_t Value;
        const char* Text;
      } jumps[] = {{d.ButtonMax, 60000, "0:01:00"},
                   {d.ButtonMin, 100, "0:00:00.1"},
                   {d.ButtonDef, 1000, "0:00:01"},
                   {d.ButtonCur, 300, "0:00:00.3"},
                   {d.ButtonDef, 1000, "0:00:01"}};
      for (const auto& j : jumps) {
        QTest::mouseClick(j.Button, Qt::LeftButton);
        EXPECT_EQ(d.NowVal, j.Value) << j.Text;
        EXPECT_EQ(d.EditInput->text(), j.Text);
        EXPECT_FALSE(j.Button->isEnabled()) << j.Text;
      }
      // The key typed in the field, where the focus is when one types.
      d.EditInput->setFocus();
      QTest::keyClick(d.EditInput, Qt::Key(c.Key));
    });
    EXPECT_EQ(GetTime(u"Time", value, nullptr, 100, 1000, 60000), c.Result);
    EXPECT_EQ(value, c.Value);
    EXPECT_FALSE(GetTimeDialog()->isVisible());
  }
}

} // namespace
} // namespace lentiva
