// The main window with one program as the target instead of the whole
// machine: choosing it in the process list or as a command, its quota in the
// share field, Run, Pause and Stop on its limit, its end, and settings that
// never keep it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

#include "app/uMain.h"
#include "app/uTargetDialog.h"
#include "controls/uDView.h"
#include "engine/uBurn.h"
#include "framework/uDIniFile.h"
#include "framework/uParams.h"
#include "platform/uUnicode.h"
#include "support/AnsweringDialog.h"
#include "support/MainWindowSession.h"
#include "support/Spinner.h"
#include "support/TestEnv.h"
#include "support/UiTestApp.h"
#include "toolkit/uQtText.h"

namespace lentiva {
namespace {

using test::WaitFor;

class TargetWindowTest : public ::testing::Test, protected test::TMainWindowSession {
protected:
  void SetUp() override {
    test::UiApp();
    IniPath = test::MakeTempDir("target") + "Lentiva.ini";
    OpenWindow();
  }
  void TearDown() override { CloseWindow(); }
  // Picks "Program..." with the keyboard, as a user does; Answer runs in the
  // dialog.
  void ChooseProgram(const std::function<void(TfTarget&)>& Answer) {
    bool answered = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = dynamic_cast<TfTarget*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      answered = true;
      Answer(*dialog);
      if (dialog->isVisible()) dialog->reject();
    });
    Form->ComboBoxTarget->setFocus();
    QTest::keyClick(Form->ComboBoxTarget, Qt::Key_Home);
    QTest::keyClick(Form->ComboBoxTarget, Qt::Key_Down);
    ASSERT_TRUE(answered);
  }

  test::TAnsweringDialog Messages;
};

TEST_F(TargetWindowTest, AProcessFromTheListIsSlowedAtTheQuotaTyped) {
  test::TSpinner spinner;
  // A second process that the filter has to hide: in a container the list
  // may hold nothing else.
  const pid_t sleeper = fork();
  if (sleeper == 0) {
    pause();
    _exit(0);
  }
  ASSERT_GT(sleeper, 0);
  const std::unique_ptr<const pid_t, void (*)(const pid_t*)> reap(&sleeper, [](const pid_t* p) {
    kill(*p, SIGKILL);
    waitpid(*p, nullptr, 0);
  });
  ASSERT_EQ(Form->ComboBoxTarget->count(), 2);
  EXPECT_EQ(Form->ComboBoxTarget->currentText(), "Whole machine");
  ChooseProgram([&](TfTarget& d) {
    const int32_t row = d.RowOf(spinner.Pid());
    ASSERT_GE(row, 0);
    // Neither this program nor a kernel thread can be chosen.
    EXPECT_EQ(d.RowOf(getpid()), -1);
    for (pid_t p : AllProcesses()) {
      TProcStat s;
      if (ReadProcStat(p, s) && s.KernelThread()) {
        EXPECT_EQ(d.RowOf(p), -1) << p;
        break;
      }
    }
    EXPECT_GE(d.RowOf(sleeper), 0);
    EXPECT_FALSE(d.ButtonOK->isEnabled());
    // The filter narrows the list as the find dialog does.
    const int32_t all = d.ViewProcesses->FilteredRowCount();
    d.EditFilter->setText(QString::number(spinner.Pid()));
    EXPECT_LT(d.ViewProcesses->FilteredRowCount(), all);
    EXPECT_GE(d.ViewProcesses->Model().PositionOfRow(row), 0);
    d.ViewProcesses->SelectRow(d.ViewProcesses->Model().PositionOfRow(row));
    EXPECT_TRUE(d.ButtonOK->isEnabled()) << d.LabelProblem->text().toStdString();
    d.EditFilter->setText("");
    test::SaveScreenshot(test::Grab(d), "target_dialog");
    d.ButtonOK->click();
  });
  ASSERT_TRUE(Form->TargetMode());
  EXPECT_TRUE(Form->ComboBoxTarget->currentText().contains(QString::number(spinner.Pid())));
  for (QWidget* w : std::initializer_list<QWidget*>{Form->cbIdlePercent, Form->cbIdleTime,
                                                    Form->cbBurnTime, Form->ComboBoxThreads})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  // The share is the program's, in per cent of one processor, up to 100 for
  // each processor it may use.
  const int32_t max = Form->TargetMaxQuota();
  EXPECT_EQ(max, 1000 * ProcessProcessorCount(spinner.Pid()));
  EXPECT_EQ(Form->TrackBarUsed->maximum(), max / 10);
  Type(Form->cbBurnPercent, "99999");
  EXPECT_EQ(Form->TargetQuota(), max);
  EXPECT_TRUE(Form->cbBurnPercent->property("Invalid").toBool());
  Type(Form->cbBurnPercent, "30");
  EXPECT_EQ(Form->TargetQuota(), 300);
  EXPECT_EQ(Form->TrackBarUsed->value(), 30);
  EXPECT_EQ(BurnState.BurnShare.load(), 500); // the machine's share is untouched

  Form->ButtonRun->click();
  ASSERT_TRUE(Form->TargetRunning());
  EXPECT_TRUE(Form->windowTitle().contains("[Running]"));
  EXPECT_FALSE(BurnState.Running.load());
  EXPECT_TRUE(Form->SpeedPanel->isVisibleTo(Form.get()));
  EXPECT_TRUE(Form->lblInfo->text().contains(ToQString(Form->TargetLimit()->MechanismName())));
  // The achieved share shows once the program has been measured.
  ASSERT_TRUE(WaitFor([&] {
    QTest::qWait(200);
    Form->tmr1Timer();
    return !Form->edAchieved->text().isEmpty();
  }));
  EXPECT_NE(Form->TargetStatus().find(u"| Quota 30.0 % by "), std::u16string::npos);
  test::SaveScreenshot(test::Grab(*Form), "main_window_target");
  Form->ButtonPause->click();
  EXPECT_TRUE(Form->windowTitle().contains("[Paused]"));
  Form->ButtonRun->click();
  EXPECT_TRUE(Form->windowTitle().contains("[Running]"));
  Form->ButtonStop->click();
  EXPECT_FALSE(Form->TargetRunning());
  EXPECT_TRUE(Form->windowTitle().contains("[Aborted]"));
  EXPECT_TRUE(test::TSpinner::Runs(spinner.Pid()));

  // Back to the whole machine: the machine's fields as they were.
  Form->ComboBoxTarget->setFocus();
  QTest::keyClick(Form->ComboBoxTarget, Qt::Key_Home);
  EXPECT_FALSE(Form->TargetMode());
  EXPECT_EQ(Form->cbBurnPercent->currentText(), "50.0");
  EXPECT_EQ(Form->TrackBarUsed->maximum(), 100);
  EXPECT_TRUE(Form->cbIdleTime->isEnabled());
  EXPECT_FALSE(Form->SpeedPanel->isVisibleTo(Form.get()));
}

// A command is started, ends the run when it ends, and is offered again;
// neither the target nor its quota reaches the settings, even when the
// window closes with a program as the target.
TEST_F(TargetWindowTest, ACommandEndsItsRunAndOnlyTheCommandIsRemembered) {
  ChooseProgram([&](TfTarget& d) {
    // A process chosen in the list stays chosen, but a refresh does not take
    // the choice of a command back.
    d.ViewProcesses->SelectRow(0);
    EXPECT_TRUE(d.RadioProcess->isChecked());
    d.RadioCommand->setChecked(true);
    d.Refresh();
    EXPECT_TRUE(d.RadioCommand->isChecked());
    d.EditCommand->setText("lentiva-no-such-program");
    EXPECT_FALSE(d.ButtonOK->isEnabled());
    EXPECT_TRUE(d.LabelProblem->text().contains("not found"));
    d.EditCommand->setText("sh -c \"exit 5\"");
    EXPECT_TRUE(d.ButtonOK->isEnabled()) << d.LabelProblem->text().toStdString();
    d.ButtonOK->click();
  });
  ASSERT_TRUE(Form->TargetMode());
  bool ended = false;
  Form->OnTargetEnded = [&] { ended = true; };
  Type(Form->cbBurnPercent, "40");
  Form->ButtonRun->click();
  ASSERT_TRUE(WaitFor([&] {
    QTest::qWait(100);
    Form->tmr1Timer();
    return ended;
  }));
  EXPECT_FALSE(Form->TargetRunning());
  EXPECT_TRUE(Form->windowTitle().contains("[Aborted]"));
  bool told = false;
  TIgnore m;
  for (size_t i = 0; GetMessage(i, m); ++i)
    told = told || m.Text.find(u"the program ended (exit code 5)") != std::u16string::npos;
  EXPECT_TRUE(told);
  CloseWindow();
  {
    TDIniFile ini(FromUtf8(IniPath));
    EXPECT_EQ(ini.ReadString(u"Options", u"cbBurnPercent", u""), u"50.0");
    EXPECT_EQ(ini.ReadString(u"Options", u"Target Command", u""), u"sh -c \"exit 5\"");
  }
  OpenWindow();
  EXPECT_FALSE(Form->TargetMode());
  ChooseProgram([&](TfTarget& d) { EXPECT_EQ(d.EditCommand->text(), "sh -c \"exit 5\""); });
}

} // namespace
} // namespace lentiva
