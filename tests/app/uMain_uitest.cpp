#include "app/uMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

#include "app/uCommonForm.h"
#include "app/uGetProcessors.h"
#include "app/uRunGraph.h"
#include "controls/uDIniFileControls.h"
#include "engine/uBurn.h"
#include "engine/uBurnControl.h"
#include "engine/uMath.h"
#include "engine/uThreadPool.h"
#include "expr/uOutputFormat.h"
#include "framework/uCommon.h"
#include "framework/uDIniFile.h"
#include "framework/uMsg.h"
#include "framework/uParams.h"
#include "platform/uAffinity.h"
#include "platform/uPriority.h"
#include "platform/uUnicode.h"
#include "support/MainWindowSession.h"
#include "support/Privileges.h"
#include "support/TestEnv.h"
#include "support/UiTestApp.h"
#include "toolkit/uQtText.h"

namespace lentiva {
namespace {

using test::WaitFor;

std::u16string Text(QComboBox* Field) {
  return FromQString(Field->currentText());
}

// The run's messages so far whose text holds Part.
std::vector<std::u16string> MessagesWith(const std::u16string& Part) {
  std::vector<std::u16string> found;
  TIgnore m;
  for (size_t i = 0; GetMessage(i, m); ++i)
    if (m.Text.find(Part) != std::u16string::npos) found.push_back(m.Text);
  return found;
}

// Processor time used so far by the window's burn workers.
int64_t WorkerTime(TfMain& Form) {
  int64_t sum = 0;
  for (int64_t t : Form.ThreadPool().WorkerCPUTimes()) sum += t;
  return sum;
}

class MainWindowTest : public ::testing::Test, protected test::TMainWindowSession {
protected:
  void SetUp() override {
    IniPath = test::MakeTempDir("main") + "Lentiva.ini";
    OpenWindow();
  }
  void TearDown() override {
    CloseWindow();
    MainState.RealTimeWarned = false;
  }
  static bool Invalid(QComboBox* Field) { return Field->property("Invalid").toBool(); }
  // A slow burn, so that runs in tests take little processor time.
  void LowBurn() {
    Form->TrackBarUsed->setFocus();
    QTest::keyClick(Form->TrackBarUsed, Qt::Key_Home);
    QTest::keyClick(Form->TrackBarUsed, Qt::Key_Right);
  }
};

TEST_F(MainWindowTest, FirstStartShowsTimesInsideTheirRangeAndStartsAtHalf) {
  // The fields' first texts are values their own range accepts: nothing is
  // marked in error on a first start.
  EXPECT_EQ(Text(Form->cbIdleTime), u"0.05");
  EXPECT_EQ(Text(Form->cbBurnTime), u"0.05");
  for (QComboBox* field : {Form->cbIdleTime, Form->cbBurnTime, Form->cbIdlePercent,
                           Form->cbBurnPercent, Form->ComboBoxThreads}) {
    EXPECT_FALSE(Invalid(field)) << field->objectName().toStdString();
    EXPECT_TRUE(field->toolTip().isEmpty()) << field->objectName().toStdString();
  }
  EXPECT_EQ(BurnState.IdleTime.load(), 50);
  EXPECT_EQ(MainState.BurnTime, 50);
  EXPECT_EQ(BurnState.BurnShare.load(), 500);
  EXPECT_EQ(Text(Form->cbBurnPercent), u"50.0");
  EXPECT_EQ(Form->TrackBarUsed->value(), 50);
  EXPECT_EQ(BurnState.FreezeLimit.load(), 5000u);
  EXPECT_EQ(MainState.ThreadCount, 1);
}

TEST_F(MainWindowTest, FixedGradientFormPlacedWhereStored) {
  EXPECT_EQ(Form->Background(), baGradient);
  EXPECT_FALSE(IsResizable(Form.get()));
  EXPECT_EQ(Form->findChild<QMenuBar*>()->objectName(), "MainMenu1");
  test::SaveScreenshot(test::Grab(*Form), "main_window");
  // A first start centres the window in the work area (up to its frame,
  // which is known only once the window shows).
  const QRect area = Form->screen()->availableGeometry();
  const QPoint centre = area.center() - QRect(QPoint(), Form->frameGeometry().size()).center();
  const QPoint first = Form->pos();
  EXPECT_NEAR(first.x(), centre.x(), 10);
  EXPECT_NEAR(first.y(), centre.y(), 10);
  // Escape leaves the main window open.
  QTest::keyClick(Form.get(), Qt::Key_Escape);
  EXPECT_TRUE(Form->isVisible());
  CloseWindow();
  {
    TDIniFile ini(FromUtf8(IniPath));
    EXPECT_EQ(ini.ReadNum(u"fMain", u"Left", int32_t(-1)), first.x());
    // A fixed window keeps only its place, in the keys it always had.
    EXPECT_FALSE(ini.ValueExists(u"fMain", u"WindowState"));
    EXPECT_FALSE(ini.ValueExists(u"fMain", u"Width"));
    ini.WriteNum(u"fMain", u"Left", int32_t(37));
    ini.WriteNum(u"fMain", u"Top", int32_t(41));
  }
  OpenWindow();
  EXPECT_EQ(Form->pos(), QPoint(37, 41));
}

// The window's background follows the global options read at start-up.
TEST_F(MainWindowTest, BackgroundFollowsTheGlobalOptions) {
  const QImage textured = test::Grab(*Form);
  const TParam savedTexture = Framework.GlobalParams[goWindowBackgroundTexture];
  const TParam savedColor = Framework.GlobalParams[goWindowBackgroundColor];
  Framework.GlobalParams[goWindowBackgroundTexture].Num = 0;
  Framework.GlobalParams[goWindowBackgroundColor].Num = 0x336699; // red 0x99, blue 0x33
  // The open window follows at once, as when the Global Options apply them.
  WindowOptionChanged(goWindowBackgroundTexture);
  WindowOptionChanged(goWindowBackgroundColor);
  const QImage changed = test::Grab(*Form);
  CloseWindow();
  OpenWindow(); // and a new one starts so
  const QImage reopened = test::Grab(*Form);
  Framework.GlobalParams[goWindowBackgroundTexture] = savedTexture;
  Framework.GlobalParams[goWindowBackgroundColor] = savedColor;
  // Every window kept open in this process (the value dialogs are kept for
  // reuse) takes the options back.
  WindowOptionChanged(goWindowBackgroundTexture);
  WindowOptionChanged(goWindowBackgroundColor);
  for (const QImage& plain : {changed, reopened}) {
    const QPoint corner(plain.width() - 3, plain.height() - 3);
    EXPECT_EQ(plain.pixel(corner) & 0xFFFFFF, 0x996633u);
    EXPECT_EQ(plain.pixel(QPoint(3, plain.height() / 2)) & 0xFFFFFF, 0x996633u);
  }
  // With the texture on, the default background is a gradient, not one colour.
  EXPECT_NE(textured.pixel(QPoint(3, textured.height() - 3)),
            textured.pixel(QPoint(textured.width() - 3, 30)));
}

TEST_F(MainWindowTest, TrackBarToThirty) {
  Type(Form->cbIdleTime, "10");
  ASSERT_TRUE(Invalid(Form->cbIdleTime));
  Form->TrackBarUsed->setFocus();
  QTest::keyClick(Form->TrackBarUsed, Qt::Key_Home);
  for (int i = 0; i < 3; ++i) QTest::keyClick(Form->TrackBarUsed, Qt::Key_PageUp);
  ASSERT_EQ(Form->TrackBarUsed->value(), 30);
  EXPECT_EQ(BurnState.BurnShare.load(), 300);
  EXPECT_EQ(BurnState.IdleTime.load(), 70);
  EXPECT_EQ(Text(Form->cbIdleTime), u"0.07");
  EXPECT_EQ(Text(Form->cbBurnTime), u"0.03");
  EXPECT_EQ(Text(Form->cbIdlePercent), u"70.0");
  EXPECT_EQ(Text(Form->cbBurnPercent), u"30.0");
  // The window's own writes clear the marking a typed value left.
  EXPECT_FALSE(Invalid(Form->cbIdleTime));
}

TEST_F(MainWindowTest, TypedPercentages) {
  struct Case {
    bool Burn;
    QString Keys;
    int32_t Share;
    std::u16string Partner;
    bool Invalid;
  };
  const Case cases[] = {
      {true, "25", 250, u"75.0", false},
      {false, "2*20", 600, u"60.0", false},
      {true, "150", 1000, u"0.0", true},
      {false, "-5", 1000, u"100.0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys.toStdString());
    QComboBox* field = c.Burn ? Form->cbBurnPercent : Form->cbIdlePercent;
    QComboBox* partner = c.Burn ? Form->cbIdlePercent : Form->cbBurnPercent;
    Type(field, c.Keys);
    EXPECT_EQ(BurnState.BurnShare.load(), c.Share);
    EXPECT_EQ(Text(partner), c.Partner);
    EXPECT_EQ(Form->TrackBarUsed->value(), (c.Share + 5) / 10);
    EXPECT_EQ(Invalid(field), c.Invalid);
    EXPECT_EQ(field->toolTip().isEmpty(), !c.Invalid);
    EXPECT_EQ(Text(field), FromQString(c.Keys)); // the typed text stays
  }
}

TEST_F(MainWindowTest, TimesDecideTheShare) {
  Type(Form->cbIdleTime, "0.2");
  Type(Form->cbBurnTime, "0.05");
  EXPECT_EQ(BurnState.BurnShare.load(), 200);
  EXPECT_EQ(BurnState.IdleTime.load(), 200);
  EXPECT_EQ(Text(Form->cbIdlePercent), u"80.0");
  EXPECT_EQ(Text(Form->cbBurnPercent), u"20.0");
  EXPECT_EQ(Form->TrackBarUsed->value(), 20);

  // No time to sleep is all burn: shown (and so stored) as 100 %, where
  // empty fields once lost the stored percentages.
  Type(Form->cbIdleTime, "0");
  Type(Form->cbBurnTime, "0");
  EXPECT_EQ(BurnState.BurnShare.load(), 1000);
  EXPECT_EQ(Text(Form->cbIdlePercent), u"0.0");
  EXPECT_EQ(Text(Form->cbBurnPercent), u"100.0");
  EXPECT_EQ(Form->TrackBarUsed->value(), 100);
  EXPECT_FALSE(Invalid(Form->cbBurnTime));
}

TEST_F(MainWindowTest, ThreadCountIsClampedToOne) {
  Type(Form->ComboBoxThreads, "4");
  EXPECT_EQ(MainState.ThreadCount, 4);
  EXPECT_EQ(Form->ThreadPool().MaxThreads(), 4);
  Type(Form->ComboBoxThreads, "0");
  EXPECT_EQ(MainState.ThreadCount, 1);
  EXPECT_TRUE(Invalid(Form->ComboBoxThreads));
  Type(Form->ComboBoxThreads, "");
  EXPECT_EQ(MainState.ThreadCount, 1);
}

TEST_F(MainWindowTest, RunTwiceStartsOneSetAndStopGivesOneAbortedTag) {
  LowBurn();
  Type(Form->ComboBoxThreads, "4");
  QSignalSpy titles(Form.get(), &QWidget::windowTitleChanged);
  QTest::mouseClick(Form->ButtonRun, Qt::LeftButton);
  EXPECT_TRUE(Form->windowTitle().contains("[Running]"));
  QTest::mouseClick(Form->ButtonRun, Qt::LeftButton);
  EXPECT_EQ(MainState.StartedThreads, 4);
  EXPECT_LE(Form->ThreadPool().QueueCount() + Form->ThreadPool().Working(), 4);
  ASSERT_TRUE(WaitFor([] { return BurnState.ActiveBurners.load() == 4; }));
  QTest::mouseClick(Form->ButtonStop, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return Form->windowTitle().contains("[Aborted]"); }));
  // Let any late report arrive before counting.
  QTest::qWait(300);
  int aborted = 0;
  for (const auto& args : titles)
    if (args.at(0).toString().contains("[Aborted]")) ++aborted;
  EXPECT_EQ(aborted, 1);
  EXPECT_EQ(BurnState.ActiveBurners.load(), 0);
}

TEST_F(MainWindowTest, PauseHoldsTheRunAndResumes) {
  LowBurn();
  QTest::mouseClick(Form->ButtonRun, Qt::LeftButton);
  QTest::mouseClick(Form->ButtonPause, Qt::LeftButton);
  EXPECT_EQ(Form->Process().ProcessStatus(), psPaused);
  EXPECT_TRUE(Form->ThreadPool().Paused());
  QTest::mouseClick(Form->ButtonPause, Qt::LeftButton);
  EXPECT_EQ(Form->Process().ProcessStatus(), psRun);
  EXPECT_FALSE(Form->ThreadPool().Paused());
  QTest::mouseClick(Form->ButtonStop, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return Form->Process().ProcessStatus() == psAborted; }));
}

TEST_F(MainWindowTest, RealTimeWarnsOnlyOnce) {
  const auto warnings = [] {
    int n = 0;
    TIgnore m;
    for (size_t i = 0; GetMessage(i, m); ++i)
      if (m.Text.rfind(u"This option is dangerous.", 0) == 0) {
        ++n;
        EXPECT_NE(m.Text.find(u"freeze limit (0:05)."), std::u16string::npos);
      }
    return n;
  };
  const int before = warnings();
  Form->RealTime1->trigger();
  Form->RealTime1->trigger();
  EXPECT_EQ(warnings() - before, 1);
  EXPECT_TRUE(Form->RealTime1->isChecked());
  Form->Normal1->trigger();
  EXPECT_TRUE(Form->Normal1->isChecked());
  EXPECT_FALSE(Form->RealTime1->isChecked());
}

TEST_F(MainWindowTest, SettingsComeBackAndRunParameterStartsARun) {
  Type(Form->cbIdleTime, "0.3");
  Type(Form->cbBurnTime, "0.1");
  Type(Form->ComboBoxThreads, "2");
  BurnState.FreezeLimit = 7000;
  CloseWindow();
  {
    TDIniFile ini(FromUtf8(IniPath));
    EXPECT_EQ(ini.ReadString(u"Options", u"cbIdleTime", u""), u"0.3");
    EXPECT_EQ(ini.ReadString(u"Options", u"Threads", u""), u"2");
    EXPECT_EQ(ini.ReadString(u"Options", u"Freeze Limit", u""), u"7000");
    EXPECT_TRUE(ini.ValueExists(u"fMain", u"Left"));
  }
  OpenWindow();
  EXPECT_EQ(BurnState.BurnShare.load(), 250);
  EXPECT_EQ(MainState.ThreadCount, 2);
  EXPECT_EQ(BurnState.FreezeLimit.load(), 7000u);
  EXPECT_FALSE(Invalid(Form->cbIdleTime));

  // Burn, Threads and Duration read as the fields read; the run starts once
  // the whole command line has been read.
  bool elapsed = false;
  Form->OnDurationElapsed = [&] { elapsed = true; };
  ReadCommandLine(u"lentiva -run -Burn=1 -Threads=3 -Duration=0.3");
  EXPECT_FALSE(BurnState.Running.load());
  ASSERT_TRUE(WaitFor([] { return BurnState.Running.load(); }));
  EXPECT_EQ(BurnState.BurnShare.load(), 10);
  EXPECT_EQ(MainState.StartedThreads, 3);
  EXPECT_EQ(Form->RunDuration(), 300);
  ASSERT_TRUE(WaitFor([&] { return elapsed; }));
  EXPECT_FALSE(BurnState.Running.load());
  EXPECT_EQ(Form->Process().ProcessStatus(), psAborted);

  // The values of the command line were for that run: the settings keep what
  // the user had set in the window.
  CloseWindow();
  {
    TDIniFile ini(FromUtf8(IniPath));
    EXPECT_EQ(ini.ReadString(u"Options", u"cbBurnTime", u""), u"0.1");
    EXPECT_EQ(ini.ReadString(u"Options", u"cbBurnPercent", u""), u"25.0");
    EXPECT_EQ(ini.ReadString(u"Options", u"Threads", u""), u"2");
  }
  // A field the user edits after the command line holds the user's value;
  // the others still keep theirs.
  OpenWindow();
  ReadCommandLine(u"lentiva -Threads=5 -Burn=70");
  EXPECT_EQ(MainState.ThreadCount, 5);
  Type(Form->ComboBoxThreads, "4");
  CloseWindow();
  TDIniFile ini(FromUtf8(IniPath));
  EXPECT_EQ(ini.ReadString(u"Options", u"Threads", u""), u"4");
  EXPECT_EQ(ini.ReadString(u"Options", u"cbBurnPercent", u""), u"25.0");
}

// With a display, a line with a value its parameter cannot use (or a
// duration without a run) says so in one message naming the parameter as
// typed, and its run does not start; the next line starts afresh.
TEST_F(MainWindowTest, ALineWithABadValueStartsNoRun) {
  const struct {
    const char16_t* Line;
    const char16_t* Message; // its beginning
  } cases[] = {
      {u"-run -Duration=-5", u"-Duration=-5: "},
      {u"-run -Duration=1e308", u"-Duration=1e308: "},
      {u"-run -Duration=x", u"-Duration=x: "},
      {u"-run -Burn=150", u"-Burn=150: Value 150 out of range 0..100"},
      {u"-run -Burn=abc", u"-Burn=abc: "},
      // The field already holds the text: it is read again all the same.
      {u"-run -Burn=abc", u"-Burn=abc: "},
      {u"-Threads=0 -run", u"-Threads=0: Value 0 out of range 1..1048576"},
      {u"-Duration=2", u"-Duration=2: a duration needs -run on the same command line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.Line));
    const size_t before = MessageCount();
    ReadCommandLine(u"lentiva " + std::u16string(c.Line));
    QTest::qWait(50);
    EXPECT_FALSE(BurnState.Running.load());
    EXPECT_FALSE(Form->DurationRejected());
    ASSERT_EQ(MessageCount(), before + 1);
    TIgnore m;
    ASSERT_TRUE(GetMessage(before, m));
    EXPECT_EQ(m.MsgType, mlWarning);
    EXPECT_EQ(m.Text.rfind(c.Message, 0), 0u) << ToUtf8(m.Text);
  }
  ReadCommandLine(u"lentiva -run -Burn=20 -Duration=0.2");
  ASSERT_TRUE(WaitFor([] { return BurnState.Running.load(); }));
  EXPECT_EQ(BurnState.BurnShare.load(), 200);
}

TEST_F(MainWindowTest, StoredValuesThatCannotBeUsedAreReportedOnce) {
  CloseWindow();
  {
    TDIniFile ini(FromUtf8(IniPath));
    ini.WriteString(u"Options", u"cbIdleTime", u"0.07");
    ini.WriteString(u"Options", u"cbBurnTime", std::u16string(1000000, u'x'));
  }
  const size_t before = MessagesWith(u"cbBurnTime=").size();
  OpenWindow();
  ASSERT_TRUE(WaitFor([&] { return MessagesWith(u"cbBurnTime=").size() > before; }));
  QTest::qWait(50);
  const auto reports = MessagesWith(u"cbBurnTime=");
  ASSERT_EQ(reports.size(), before + 1);
  EXPECT_LT(reports.back().size(), 1000u);
  EXPECT_EQ(reports.back().find(u"cbIdleTime"), std::u16string::npos);
  EXPECT_EQ(BurnState.BurnShare.load(), 417); // the burn time's default, 50 ms, against 70 ms idle
}

TEST_F(MainWindowTest, PauseWithoutARunDoesNothingAndRunReleasesHeldWorkers) {
  LowBurn();
  Type(Form->ComboBoxThreads, "2");
  QTest::mouseClick(Form->ButtonPause, Qt::LeftButton);
  EXPECT_EQ(Form->Process().ProcessStatus(), psIdle);
  EXPECT_FALSE(Form->ThreadPool().Paused());
  // The run that follows burns: its workers are not held.
  QTest::mouseClick(Form->ButtonRun, Qt::LeftButton);
  EXPECT_TRUE(Form->windowTitle().contains("[Running]"));
  ASSERT_TRUE(WaitFor([] { return BurnState.ActiveBurners.load() == 2; }));
  // Run on a paused run resumes it rather than calling held workers running.
  QTest::mouseClick(Form->ButtonPause, Qt::LeftButton);
  ASSERT_TRUE(Form->ThreadPool().Paused());
  QTest::mouseClick(Form->ButtonRun, Qt::LeftButton);
  EXPECT_EQ(Form->Process().ProcessStatus(), psRun);
  EXPECT_FALSE(Form->ThreadPool().Paused());
  const int64_t burnt = WorkerTime(*Form);
  EXPECT_TRUE(WaitFor([&] { return WorkerTime(*Form) > burnt; }));
  QTest::mouseClick(Form->ButtonStop, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return Form->Process().ProcessStatus() == psAborted; }));
  // Pause while no run is going leaves the ended run's state alone.
  QTest::mouseClick(Form->ButtonPause, Qt::LeftButton);
  EXPECT_EQ(Form->Process().ProcessStatus(), psAborted);
  EXPECT_FALSE(Form->ThreadPool().Paused());
}

TEST_F(MainWindowTest, StopEndsAPausedRunAtOnce) {
  LowBurn();
  Type(Form->ComboBoxThreads, "2");
  QTest::mouseClick(Form->ButtonRun, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([] { return BurnState.ActiveBurners.load() == 2; }));
  QTest::mouseClick(Form->ButtonPause, Qt::LeftButton);
  ASSERT_TRUE(Form->windowTitle().contains("[Paused]"));
  QTest::mouseClick(Form->ButtonStop, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return Form->windowTitle().contains("[Aborted]"); }));
  EXPECT_EQ(BurnState.ActiveBurners.load(), 0);
  EXPECT_FALSE(Form->ThreadPool().Paused());
}

TEST_F(MainWindowTest, PriorityMenuShowsWhatTheSystemGranted) {
  std::u16string error;
  // Going back to normal is never refused.
  ASSERT_TRUE(SetProcessPriorityClass(pcNormal, error)) << ToUtf8(error);
  test::TRestricted user({CAP_SYS_NICE}, {{RLIMIT_NICE, 0}, {RLIMIT_RTPRIO, 0}});
  if (SetProcessPriorityClass(pcHigh, error)) {
    SetProcessPriorityClass(pcNormal, error);
    GTEST_SKIP() << "this system grants a high priority to anybody";
  }
  // Every showing asks for High, which is refused here.
  CloseWindow();
  OpenWindow();
  EXPECT_TRUE(Form->Normal1->isChecked());
  EXPECT_FALSE(Form->High1->isChecked());
  // Chosen through the menu with the keyboard, as a user does.
  const size_t before = MessagesWith(u"refused").size();
  QTest::keyClick(Form.get(), Qt::Key_O, Qt::AltModifier);
  ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
  QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_P);
  ASSERT_TRUE(WaitFor([&] { return QApplication::activePopupWidget() == Form->Prioroty1; }));
  QTest::keyClick(Form->Prioroty1, Qt::Key_H);
  ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
  EXPECT_TRUE(Form->Normal1->isChecked());
  EXPECT_EQ(GetProcessPriorityClass(), pcNormal);
  const auto refusals = MessagesWith(u"refused");
  ASSERT_EQ(refusals.size(), before + 1);
  // One sentence that says it once.
  const std::u16string& text = refusals.back();
  EXPECT_EQ(text.find(u"refused"), text.rfind(u"refused")) << ToUtf8(text);
  EXPECT_NE(text.find(u"High"), std::u16string::npos) << ToUtf8(text);
}

TEST_F(MainWindowTest, PriorityMenuFollowsAChangeMadeElsewhere) {
  std::u16string error;
  ASSERT_TRUE(SetProcessPriorityClass(pcNormal, error)) << ToUtf8(error);
  Form->Normal1->setChecked(true);
  if (!SetProcessPriorityClass(pcHigh, error)) GTEST_SKIP() << "no high priority here";
  // Opening the menu shows the class the process runs at now.
  Form->Options1->popup(Form->mapToGlobal(QPoint(0, 0)));
  Form->Prioroty1->popup(Form->mapToGlobal(QPoint(0, 0)));
  EXPECT_TRUE(Form->High1->isChecked());
  Form->Prioroty1->close();
  Form->Options1->close();
  SetProcessPriorityClass(pcNormal, error);
}

TEST_F(MainWindowTest, TabReachesEveryControlInLayoutOrder) {
  // Read-only fields are no stops.
  for (TDEdit* field : {Form->edCPUUsage, Form->edSpeed, Form->edAchieved})
    EXPECT_EQ(field->focusPolicy(), Qt::ClickFocus) << field->objectName().toStdString();
  QWidget* const order[] = {Form->TrackBarUsed,   Form->cbIdlePercent, Form->cbBurnPercent,
                            Form->cbIdleTime,     Form->cbBurnTime,    Form->ComboBoxThreads,
                            Form->ComboBoxTarget, Form->ButtonRun,     Form->ButtonPause,
                            Form->ButtonStop,     Form->TrackBarUsed};
  Form->activateWindow();
  Form->TrackBarUsed->setFocus();
  ASSERT_TRUE(WaitFor([&] { return Form->TrackBarUsed->hasFocus(); }));
  for (QWidget* expected : order) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && (focus == expected || expected->isAncestorOf(focus)))
        << expected->objectName().toStdString() << " expected, "
        << (focus ? focus->objectName().toStdString() : "nothing") << " has the focus";
    QTest::keyClick(focus, Qt::Key_Tab);
  }
}

TEST_F(MainWindowTest, TimeFieldsShowOneColourToTheirFrame) {
  // A time out of range marks the field: the error colour must reach the
  // frame at both ends, with no stripe of another colour at the right.
  Type(Form->cbIdleTime, "10");
  ASSERT_TRUE(Form->cbIdleTime->property("Invalid").toBool());
  const QImage field = test::Grab(*Form->cbIdleTime);
  test::SaveScreenshot(field, "main_time_field");
  // A row above the text, from just inside the left border to just inside
  // the right one.
  const int y = 3;
  const QRgb inside = field.pixel(1, y);
  EXPECT_EQ(inside & 0xFFFFFF, 0xC0C0C0u);
  for (int x = 1; x < field.width() - 1; ++x)
    ASSERT_EQ(field.pixel(x, y), inside) << "at x " << x << " of " << field.width();
}

// Records where the widgets of one window paint, in that window's coordinates.
class TPaintRecorder : public QObject {
public:
  explicit TPaintRecorder(QWidget* Window) : FWindow(Window) { qApp->installEventFilter(this); }
  ~TPaintRecorder() override { qApp->removeEventFilter(this); }
  std::vector<QRect> Painted;

protected:
  bool eventFilter(QObject* Receiver, QEvent* Event) override {
    auto* widget = qobject_cast<QWidget*>(Receiver);
    if (Event->type() == QEvent::Paint && widget &&
        (widget == FWindow || FWindow->isAncestorOf(widget))) {
      const QRect r = static_cast<QPaintEvent*>(Event)->rect();
      Painted.emplace_back(widget->mapTo(FWindow, r.topLeft()), r.size());
    }
    return false;
  }

private:
  QWidget* FWindow;
};

TEST_F(MainWindowTest, UsageRefreshRepaintsItsFieldOnly) {
  Form->edCPUUsage->setText("x");
  QTest::qWait(50);
  TPaintRecorder paints(Form.get());
  Form->tmr1Timer();
  ASSERT_NE(Form->edCPUUsage->text(), "x");
  ASSERT_TRUE(WaitFor([&] { return !paints.Painted.empty(); }));
  QTest::qWait(50);
  const QRect field(Form->edCPUUsage->mapTo(Form.get(), QPoint(0, 0)), Form->edCPUUsage->size());
  for (const QRect& r : paints.Painted)
    EXPECT_TRUE(field.contains(r))
        << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

TEST_F(MainWindowTest, HiddenOrMinimisedWindowRefreshesNothing) {
  for (const bool minimised : {false, true}) {
    SCOPED_TRACE(minimised ? "minimised" : "hidden");
    if (minimised)
      Form->showMinimized();
    else
      Form->hide();
    Form->edCPUUsage->setText("x");
    BurnState.LastMessageTime = 0;
    Form->tmr1Timer();
    EXPECT_EQ(Form->edCPUUsage->text(), "x");
    // The watchdog's stamp goes on.
    EXPECT_NE(BurnState.LastMessageTime.load(), 0);
    Form->showNormal();
    Form->tmr1Timer();
    EXPECT_NE(Form->edCPUUsage->text(), "x");
  }
}

// ---- Additions: each off until turned on ----------------------------------------

TEST_F(MainWindowTest, AdditionsAreOffAndLeaveWindowAndSettingsAlone) {
  EXPECT_FALSE(Form->ShowSpeed1->isChecked());
  EXPECT_FALSE(Form->HoldTotalLoad1->isChecked());
  EXPECT_FALSE(Form->SpeedPanel->isVisible());
  EXPECT_EQ(Form->findChild<QWidget*>("ClientArea")->size(), QSize(272, 185));
  EXPECT_TRUE(BurnProcessors().empty());
  CloseWindow();
  TDIniFile ini(FromUtf8(IniPath));
  for (const char16_t* key : {u"Show Speed", u"Hold Total Load", u"CPUs"})
    EXPECT_FALSE(ini.ValueExists(u"Options", key)) << ToUtf8(key);
}

TEST_F(MainWindowTest, CPUsParameterChoosesTheBurnProcessorsForItsLineOnly) {
  const std::vector<int32_t> available = AvailableProcessors();
  const std::u16string last = ProcessorListText({available.back()});
  ReadCommandLine(u"lentiva -CPUs=" + last);
  EXPECT_FALSE(Form->DurationRejected());
  EXPECT_EQ(BurnProcessors(), std::vector<int32_t>{available.back()});
  QTest::qWait(20);

  // A processor that is not there: said clearly, and the line's run does not
  // start on other processors than asked.
  const auto reasons = [] { return MessagesWith(u"-CPUs=0,4096: "); };
  const size_t before = reasons().size();
  ReadCommandLine(u"lentiva -run -CPUs=0,4096");
  const auto said = reasons();
  ASSERT_EQ(said.size(), before + 1);
  EXPECT_NE(said.back().find(u"processor 4096 does not exist"), std::u16string::npos)
      << ToUtf8(said.back());
  QTest::qWait(50);
  EXPECT_FALSE(BurnState.Running.load());
  EXPECT_EQ(BurnProcessors(), std::vector<int32_t>{available.back()});

  CloseWindow();
  TDIniFile ini(FromUtf8(IniPath));
  EXPECT_FALSE(ini.ValueExists(u"Options", u"CPUs"));
  SetBurnProcessors({});
}

TEST_F(MainWindowTest, ShowSpeedShowsTheSpeedAndTheAchievedShareDuringARun) {
  const QSize before = Form->size();
  Form->ShowSpeed1->trigger();
  EXPECT_TRUE(Form->SpeedPanel->isVisible());
  EXPECT_GT(Form->height(), before.height()); // the window grows for the row
  ASSERT_NE(Form->SpeedProbe(), nullptr);
  EXPECT_TRUE(Form->SpeedProbe()->Active());
  LowBurn();
  Form->ButtonRunClick();
  ASSERT_TRUE(WaitFor(
      [&] { return !Form->edSpeed->text().isEmpty() && !Form->edAchieved->text().isEmpty(); }));
  EXPECT_GE(Form->AchievedShare(), 0);
  EXPECT_LE(Form->AchievedShare(), 1000);
  EXPECT_NE(Form->ExtraStatus().find(u" | Achieved "), std::u16string::npos);
  EXPECT_NE(Form->ExtraStatus().find(u" | Speed "), std::u16string::npos);
  Form->ButtonStopClick();
  ASSERT_TRUE(WaitFor([&] { return Form->Process().ProcessStatus() == psAborted; }));
  EXPECT_TRUE(Form->edAchieved->text().isEmpty()); // no run, nothing achieved
  EXPECT_EQ(Form->ExtraStatus().find(u"Achieved"), std::u16string::npos);

  Form->ShowSpeed1->trigger();
  EXPECT_FALSE(Form->SpeedProbe()->Active());
  EXPECT_TRUE(Form->ExtraStatus().empty());
  Form->ShowSpeed1->trigger();
  CloseWindow();
  {
    TDIniFile ini(FromUtf8(IniPath));
    EXPECT_TRUE(ini.ReadBool(u"Options", u"Show Speed", false));
  }
  OpenWindow();
  EXPECT_TRUE(Form->ShowSpeed1->isChecked());
  EXPECT_TRUE(Form->SpeedPanel->isVisible());
}

TEST_F(MainWindowTest, ShowGraphAddsTheGraphAndFeedsItEverySecond) {
  const int before = Form->height();
  Form->ShowGraph1->trigger();
  EXPECT_TRUE(Form->RunGraph->isVisible());
  EXPECT_GT(Form->height(), before + 100);
  LowBurn();
  Form->ButtonRunClick();
  ASSERT_TRUE(WaitFor([] { return BurnState.ActiveBurners.load() == 1; }));
  for (int i = 0; i < 3; ++i) {
    QTest::qWait(100);
    Form->tmr1Timer();
  }
  ASSERT_GE(Form->History().Items().size(), 3u);
  Form->ShowSpeed1->trigger();
  Form->tmr1Timer();
  test::SaveScreenshot(test::Grab(*Form), "main_window_graph");
  const TRunFigures& last = Form->History().Items().back();
  EXPECT_EQ(last.Requested, 10);
  EXPECT_EQ(last.Threads, 1);
  EXPECT_GE(last.Usage, 0);
  Form->ButtonStopClick();
  ASSERT_TRUE(WaitFor([&] { return Form->Process().ProcessStatus() == psAborted; }));
  Form->tmr1Timer();
  EXPECT_EQ(Form->History().Items().back().Requested, -1); // no run, nothing asked
  CloseWindow();
  {
    TDIniFile ini(FromUtf8(IniPath));
    EXPECT_TRUE(ini.ReadBool(u"Options", u"Show Graph", false));
  }
  OpenWindow();
  EXPECT_TRUE(Form->ShowGraph1->isChecked());
  EXPECT_TRUE(Form->RunGraph->isVisible());
}

TEST_F(MainWindowTest, RecordWritesTheFiguresOfEachTickAndStops) {
  const std::string dir = test::MakeTempDir("record");
  ASSERT_TRUE(Form->StartRecord(FromUtf8(dir + "run.csv")));
  EXPECT_EQ(Form->Record1->text(), "Stop Re&cording");
  EXPECT_TRUE(Form->lblInfo->isVisibleTo(Form.get()));
  LowBurn();
  Form->ButtonRunClick();
  for (int i = 0; i < 3; ++i) {
    QTest::qWait(100);
    Form->tmr1Timer();
  }
  // The record goes on while the window is minimised.
  Form->showMinimized();
  Form->tmr1Timer();
  Form->Record1->trigger(); // stops
  EXPECT_FALSE(Form->Recording());
  Form->ButtonStopClick();
  const std::string text = test::ReadFileBytes(dir + "run.csv");
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 5u) << text; // the header and four ticks
  EXPECT_NE(text.find("\n"), std::string::npos);
  EXPECT_NE(text.find(",1.0,"), std::string::npos) << text;

  // A file that cannot be written: said, and nothing recorded.
  ClearMessageHistory();
  EXPECT_FALSE(Form->StartRecord(FromUtf8(dir + "no/such/folder/run.csv")));
  EXPECT_FALSE(Form->Recording());
  EXPECT_EQ(MessagesWith(u"Cannot write the record").size(), 1u);
  // From a command line, the line's run does not start unrecorded.
  EXPECT_EQ(
      ReadCommandLine(FromUtf8("lentiva -run -Record=" + dir + "no/such/folder/run.csv")).BadValues,
      1);
  QTest::qWait(50);
  EXPECT_FALSE(BurnState.Running.load());
}

TEST_F(MainWindowTest, ProcessorsDialogExplainsTheListAndTheChoiceShows) {
  const std::vector<int32_t> available = AvailableProcessors();
  bool answered = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = dynamic_cast<TfGetProcessors*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(
        dialog->LabelAvailable->text().toStdString().find(ToUtf8(ProcessorListText(available))),
        std::string::npos);
    dialog->EditList->setText("0,4096");
    EXPECT_FALSE(dialog->ButtonOK->isEnabled());
    EXPECT_TRUE(dialog->LabelProblem->text().contains("4096"));
    dialog->EditList->setText(ToQString(ProcessorListText({available.back()})));
    EXPECT_TRUE(dialog->ButtonOK->isEnabled());
    EXPECT_TRUE(dialog->LabelProblem->text().isEmpty());
    answered = true;
    dialog->ButtonOK->click();
  });
  Form->Processors1->trigger();
  ASSERT_TRUE(answered);
  EXPECT_EQ(BurnProcessors(), std::vector<int32_t>{available.back()});
  EXPECT_TRUE(Form->lblInfo->isVisibleTo(Form.get()));
  EXPECT_TRUE(Form->lblInfo->text().contains(ToQString(ProcessorListText({available.back()}))));
  CloseWindow();
  TDIniFile ini(FromUtf8(IniPath));
  EXPECT_EQ(ini.ReadString(u"Options", u"CPUs", u""), ProcessorListText({available.back()}));
  SetBurnProcessors({});
}

TEST_F(MainWindowTest, HoldTotalLoadKeepsTheUsersFieldsAndGivesTheTargetBack) {
  LowBurn(); // 1 %: the target
  const std::u16string idleTime = Text(Form->cbIdleTime), burnTime = Text(Form->cbBurnTime);
  Form->HoldTotalLoad1->trigger();
  Form->ButtonRunClick();
  ASSERT_TRUE(WaitFor([] { return BurnState.ActiveBurners.load() == 1; }));
  // The first tick takes the target, the next ones move the share.
  for (int i = 0; i < 4; ++i) {
    QTest::qWait(150);
    Form->tmr1Timer();
  }
  EXPECT_EQ(Form->HoldTarget(), 10);
  // Whatever the machine's load, the fields keep the user's target; the
  // share in use shows in the information row and the status.
  EXPECT_EQ(Text(Form->cbBurnPercent), u"1.0");
  EXPECT_EQ(Form->TrackBarUsed->value(), 1);
  EXPECT_EQ(Text(Form->cbIdleTime), idleTime);
  EXPECT_EQ(Text(Form->cbBurnTime), burnTime);
  EXPECT_EQ(BurnState.IdleTime.load(), IdleTimeFromShare(BurnState.BurnShare.load()));
  EXPECT_TRUE(Form->lblInfo->isVisibleTo(Form.get()));
  EXPECT_NE(
      FromQString(Form->lblInfo->text()).find(IntToText(BurnState.BurnShare.load(), 1, ofDisplay)),
      std::u16string::npos);
  EXPECT_NE(Form->ExtraStatus().find(u"Total load held at 1.0 %"), std::u16string::npos);
  Form->ButtonStopClick();
  ASSERT_TRUE(WaitFor([&] { return Form->Process().ProcessStatus() == psAborted; }));
  EXPECT_EQ(Form->HoldTarget(), -1);
  EXPECT_EQ(BurnState.BurnShare.load(), 10);
  EXPECT_EQ(Text(Form->cbBurnPercent), u"1.0");
  CloseWindow();
  TDIniFile ini(FromUtf8(IniPath));
  EXPECT_EQ(ini.ReadString(u"Options", u"cbBurnPercent", u""), u"1.0");
  EXPECT_TRUE(ini.ReadBool(u"Options", u"Hold Total Load", false));
}

} // namespace
} // namespace lentiva
