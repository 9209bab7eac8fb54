#include "windows/uMsgDlg.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/uUnicode.h"
#include "support/UiTestApp.h"
#include "toolkit/uQtText.h"

namespace lentiva {
namespace {

const std::vector<std::u16string> RetryIgnore = {u"&Retry", u"&Ignore"};

// Runs F on the dialog once it shows (F runs inside its modal loop).
void OnDialog(std::function<void(TfMsgDlg&)> F) {
  auto* t = new QTimer;
  t->setInterval(5);
  QObject::connect(t, &QTimer::timeout, [t, F] {
    TfMsgDlg* d = MessageDialog();
    if (!d || !d->isVisible()) return;
    t->stop();
    t->deleteLater();
    F(*d);
  });
  t->start();
}

class MsgDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::UiApp();
    ClearMessageHistory();
    InstallMessageDialog();
  }
  void TearDown() override {
    RemoveMessageDialog();
    ClearMessageHistory();
  }
};

TEST(MessageHtmlTest, ParametersAreHighlightedWithoutQuotes) {
  test::UiApp();
  const QString h = MessageToHtml(u"Command line file %1 not found.", {u"x.txt"}, clBlack);
  EXPECT_TRUE(h.startsWith("Command line file <b><span style=\"color:#")) << h.toStdString();
  EXPECT_TRUE(h.contains(">x.txt</span></b> not found.")) << h.toStdString();
  // Only the last occurrence of a mark is highlighted; unknown marks lose
  // their number; a per cent sign without a number stays as it is.
  const QString r = MessageToHtml(u"%1 and %1, %3 at 100% load", {u"a"}, clBlack);
  EXPECT_TRUE(r.startsWith("'a' and <b>")) << r.toStdString();
  EXPECT_TRUE(r.endsWith(", % at 100% load")) << r.toStdString();
  EXPECT_EQ(MessageToHtml(u"a < b\nc", {}, clBlack), "a &lt; b<br>c");
}

TEST_F(MsgDlgTest, CountdownClosesUnanswered) {
  int shownCount = 0;
  OnDialog([&](TfMsgDlg& d) {
    ++shownCount;
    EXPECT_EQ(FromQString(d.windowTitle()), u"Confirmation");
    EXPECT_FALSE(d.PanelTimeLeft->Caption().empty());
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(DoMessage(u"Go on?", {}, 1, {u"&Yes", u"&No"}, mlConfirmation, false), -1);
  EXPECT_EQ(shownCount, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(MessageDialog(), nullptr);
}

// A message closed by its countdown stays answered with nothing: answering a
// later, unrelated message closes the dialog instead of bringing it back.
TEST_F(MsgDlgTest, MessageClosedByItsCountdownDoesNotComeBack) {
  EXPECT_EQ(DoMessage(u"Could not resolve host", {}, 1, {u"OK"}, mlWarning, false), -1);
  std::vector<std::u16string> shown;
  OnDialog([&](TfMsgDlg& d) {
    TIgnore m;
    GetMessage(d.ActItem, m);
    shown.push_back(m.Text);
    QTest::mouseClick(d.FButtons[0], Qt::LeftButton);
    // Still open: the old warning came back.
    if (d.isVisible()) {
      GetMessage(d.ActItem, m);
      shown.push_back(m.Text);
      d.reject();
    }
  });
  EXPECT_EQ(DoMessage(u"Later", {}, 15, {u"OK"}, mlInformation, false), 0);
  EXPECT_EQ(shown, std::vector<std::u16string>{u"Later"});
}

TEST_F(MsgDlgTest, AnswerForAllSuppressesTheSameQuestion) {
  OnDialog([](TfMsgDlg& d) {
    QTest::mouseClick(d.ButtonAll, Qt::LeftButton);
    EXPECT_TRUE(d.ButtonAll->Down());
    QTest::mouseClick(d.FButtons[1], Qt::LeftButton); // Ignore
  });
  EXPECT_EQ(DoMessage(u"Disk full.", {}, 15, RetryIgnore, mlError, true), 1);
  EXPECT_EQ(IgnoreState(), iaSame);
  // The same question again: answered at once, no dialog.
  bool shown = false;
  OnDialog([&](TfMsgDlg& d) {
    shown = true;
    QTest::mouseClick(d.FButtons[0], Qt::LeftButton);
  });
  EXPECT_EQ(DoMessage(u"Disk full.", {}, 15, RetryIgnore, mlError, true), 1);
  EXPECT_FALSE(shown);
  // Another text is still asked.
  EXPECT_EQ(DoMessage(u"Disk gone.", {}, 15, RetryIgnore, mlError, true), 0);
  EXPECT_TRUE(shown);
}

TEST_F(MsgDlgTest, QueuedMessagesAreShownOneAfterTheOther) {
  std::vector<size_t> shown;
  OnDialog([&](TfMsgDlg& d) {
    // Raised while the dialog shows: queued, no answer for their callers.
    EXPECT_EQ(DoMessage(u"Second", {}, 15, {u"OK"}, mlWarning, false), -1);
    EXPECT_EQ(DoMessage(u"Third %1", {u"3"}, 15, {u"OK"}, mlInformation, false), -1);
    for (int i = 0; i < 3; ++i) {
      shown.push_back(d.ActItem);
      QTest::mouseClick(d.FButtons[0], Qt::LeftButton);
    }
  });
  EXPECT_EQ(DoMessage(u"First", {}, 15, {u"OK"}, mlInformation, false), 0);
  EXPECT_EQ(shown, (std::vector<size_t>{0, 1, 2}));
  TIgnore m;
  ASSERT_TRUE(GetMessage(2, m));
  EXPECT_EQ(m.Res, 0);
}

// A sound that reports its own failure as a message once made the dialog
// open a dialog for that message before showing itself, whose sound failed
// again, until the stack ran out. The report waits in the history instead,
// and the dialog shows it after the message it was opened for.
TEST_F(MsgDlgTest, AMessageRaisedByTheSoundWaitsForTheDialog) {
  auto savedHook = WindowsState.MessageSoundHook;
  int depth = 0, deepest = 0, sounds = 0;
  WindowsState.MessageSoundHook = [&](const std::u16string&) {
    ++sounds;
    deepest = std::max(deepest, ++depth);
    // Bounded, so that the old fault fails this test instead of the process.
    if (depth < 4) DoMessage(u"The sound cannot be played.", {}, 1, {u"OK"}, mlError, false);
    --depth;
  };
  std::vector<size_t> shown;
  OnDialog([&](TfMsgDlg& d) {
    for (int i = 0; i < 2 && d.isVisible(); ++i) {
      shown.push_back(d.ActItem);
      QTest::mouseClick(d.FButtons[0], Qt::LeftButton);
    }
  });
  // Nested dialogs of the old fault are closed, so that it fails in time.
  QTimer rescue;
  QObject::connect(&rescue, &QTimer::timeout, [&] {
    if (TfMsgDlg* d = MessageDialog(); d && deepest > 1) d->reject();
  });
  rescue.start(100);
  EXPECT_EQ(DoMessage(u"Log folder unusable.", {}, 15, {u"OK"}, mlError, false), 0);
  rescue.stop();
  WindowsState.MessageSoundHook = savedHook;
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(sounds, 1);
  EXPECT_EQ(shown, (std::vector<size_t>{0, 1}));
  EXPECT_EQ(MessageCount(), 2u);
}

TEST_F(MsgDlgTest, ShiftTurnsTheButtonsIntoNeverShowAndTerminate) {
  int terminated = 0;
  auto savedHook = WindowsState.TerminateProcessHook;
  WindowsState.TerminateProcessHook = [&] { ++terminated; };
  OnDialog([&](TfMsgDlg& d) {
    EXPECT_EQ(d.ButtonAll->Caption(), u"&Use Answer for All");
    QTest::keyPress(&d, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(d.ButtonAll->Caption(), u"&Never Show");
    EXPECT_EQ(d.ButtonExit->Caption(), u"&Terminate");
    QTest::mouseClick(d.ButtonExit, Qt::LeftButton);
    EXPECT_EQ(terminated, 1);
    QTest::mouseClick(d.ButtonAll, Qt::LeftButton);
    QTest::mouseClick(d.FButtons[0], Qt::LeftButton);
  });
  EXPECT_EQ(DoMessage(u"Retry?", {}, 15, RetryIgnore, mlError, true), 0);
  WindowsState.TerminateProcessHook = savedHook;
  EXPECT_EQ(IgnoreState(), iaAll);
  // Nothing is shown any more in this run (a dialog would wait for its
  // countdown); questions get no answer and are kept.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(AskErrorRetry(u"Another question"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(MessageCount(), 2u);
}

TEST_F(MsgDlgTest, ShowMessagesReviewsTheAnsweredLastMessage) {
  OnDialog([](TfMsgDlg& d) { QTest::mouseClick(d.FButtons[1], Qt::LeftButton); });
  DoMessage(u"Keep %1?", {u"file.txt"}, 15, {u"&Yes", u"&No"}, mlConfirmation, false);
  bool checked = false;
  OnDialog([&](TfMsgDlg& d) {
    checked = true;
    EXPECT_TRUE(d.FButtons[1]->Down());
    EXPECT_FALSE(d.FButtons[0]->isEnabled());
    EXPECT_FALSE(d.ButtonAll->isEnabled());
    test::SaveScreenshot(test::Grab(d), "message_dialog");
    d.reject();
  });
  ShowMessages();
  EXPECT_TRUE(checked);
}

TEST_F(MsgDlgTest, MessageFromAnotherThreadWaitsForTheAnswer) {
  std::atomic<int32_t> answer{-2};
  OnDialog([](TfMsgDlg& d) { QTest::mouseClick(d.FButtons[0], Qt::LeftButton); });
  std::thread t([&] { answer = DoMessage(u"From a thread", {}, 15, RetryIgnore, mlError, true); });
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (answer != -2) loop.quit();
  });
  poll.start(5);
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);
  loop.exec();
  t.join();
  EXPECT_EQ(answer, 0);
}

// Hard line breaks only: a text that fits on one line stays on one, bold
// parameters included; tabs line the columns up; labels keep apart from their
// panels.
TEST_F(MsgDlgTest, TextKeepsItsLinesAndColumns) {
  struct Case {
    std::u16string Text;
    TParams Params;
  };
  const Case cases[] = {
      {u"Go on?", {}},
      {u"A message whose text fits on one line and ends in a word.", {}},
      {u"The parameter file %1 could not be read, the defaults stay.", {u"/tmp/some/longer.ini"}},
      {u"Parameter\tDescription\nLog\t\tLogging level\nMinimized\t\tMinimizes application", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.Text));
    OnDialog([&](TfMsgDlg& d) {
      int lines = 0;
      for (QTextBlock b = d.MemoMsg->document()->begin(); b.isValid(); b = b.next())
        lines += b.layout()->lineCount();
      EXPECT_EQ(lines, int(std::count(c.Text.begin(), c.Text.end(), u'\n')) + 1);
      EXPECT_NE(d.PanelTimeLeft->Caption(), u"0:00"); // the countdown has just begun
      for (const auto& [label, panel] :
           {std::pair<QLabel*, TDLabel*>{d.LabelTimeLeft, d.PanelTimeLeft},
            {d.LabelCreated, d.PanelCreated}}) {
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width());
        EXPECT_GE(panel->x() - label->geometry().right() - 1, 4) << label->text().toStdString();
      }
      QTest::mouseClick(d.FButtons[0], Qt::LeftButton);
    });
    DoMessage(c.Text, c.Params, 15, {u"OK"}, mlInformation, false);
  }

  OnDialog([](TfMsgDlg& d) {
    test::SaveScreenshot(test::Grab(d), "message_dialog_columns");
    // Where a word starts.
    const auto left = [&](const QString& Word) {
      QTextCursor c = d.MemoMsg->document()->find(Word);
      c.setPosition(c.selectionStart());
      return d.MemoMsg->cursorRect(c).left();
    };
    EXPECT_EQ(left("Description"), left("Logging"));
    EXPECT_EQ(left("Logging"), left("Minimizes"));
    EXPECT_GT(left("Logging"), left("Minimized") + 40);
    QTest::mouseClick(d.FButtons[0], Qt::LeftButton);
  });
  DoMessage(cases[3].Text, {}, 15, {u"OK"}, mlInformation, false);
}

// With the screen scaled by 2 a copy of this program shows the same message
// (MsgDlgScaledChild): the dialog keeps the size it has here, in logical
// pixels, though that is wider than the scaled screen, and its buttons are
// drawn at the scale.
TEST_F(MsgDlgTest, KeepsItsDesignedSizeOnAScaledScreen) {
  QSize designed;
  OnDialog([&](TfMsgDlg& d) {
    designed = d.size();
    QTest::mouseClick(d.FButtons[0], Qt::LeftButton);
  });
  DoMessage(u"Scaled.", {}, 15, {u"OK"}, mlInformation, false);
  ASSERT_TRUE(designed.isValid());

  test::ExpectChildPasses(
      "MsgDlgScaledChild.*",
      {{"QT_QPA_PLATFORM", "offscreen"},
       {"QT_SCALE_FACTOR", "2"},
       {"LENTIVA_SCALED_CHILD", QString("%1x%2").arg(designed.width()).arg(designed.height())}});
}

TEST(MsgDlgScaledChild, DesignedSizeTimesTheScale) {
  const QByteArray expected = qgetenv("LENTIVA_SCALED_CHILD");
  if (expected.isEmpty())
    GTEST_SKIP() << "runs in the copy started by KeepsItsDesignedSizeOnAScaledScreen";
  test::UiApp();
  const QList<QByteArray> wh = expected.split('x');
  const QSize designed(wh[0].toInt(), wh[1].toInt());
  InstallMessageDialog();
  bool shown = false;
  OnDialog([&](TfMsgDlg& d) {
    shown = true;
    ASSERT_EQ(d.devicePixelRatio(), 2);
    EXPECT_EQ(d.size(), designed);
    EXPECT_GT(d.width(), d.screen()->availableGeometry().width());
    const QImage shot = test::Grab(d);
    EXPECT_EQ(shot.size(), designed * 2);
    test::SaveScreenshot(shot, "message_dialog_scale2");
    TDButton& ok = *d.FButtons[0];
    EXPECT_EQ(ok.PixelScale().Ratio, 2);
    EXPECT_EQ(ok.Bitmap().Width(), ok.width() * 2);
    QTest::mouseClick(&ok, Qt::LeftButton);
  });
  DoMessage(u"Scaled.", {}, 15, {u"OK"}, mlInformation, false);
  EXPECT_TRUE(shown);
  RemoveMessageDialog();
}

} // namespace
} // namespace lentiva
