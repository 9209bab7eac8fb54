/*
 * Drives the modal message dialog from tests. OnDialog arms a polling timer before the blocking
 * call. Once MessageDialog() reports a visible dialog, the timer runs a callback inside the
 * dialog's modal loop, so the callback can inspect the dialog or click its buttons while DoMessage
 * waits for the answer. The fixture creates the test application, empties the message history and
 * installs the dialog before each test, and removes it again afterwards.
 */
#include "framework/uMsgDlg.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include "components/UiTestApp.h"
#include "toolkit/uQtText.h"

namespace lentiva {
namespace {

// Captions for the error questions: an answer of 0 means Retry and 1 means Ignore.
const std::vector<std::u16string> RetryIgnore = {u"&Retry", u"&Ignore"};

// Runs F on the dialog once it shows (F runs inside its modal loop).
void OnDialog(std::function<void(TfMsgDlg&)> F) {
  // The timer is allocated on the heap because it must outlive OnDialog, which returns before the
  // dialog opens. It releases itself with deleteLater.
  auto* t = new QTimer;
  t->setInterval(5);
  QObject::connect(t, &QTimer::timeout, [t, F] {
    TfMsgDlg* d = MessageDialog();
    // Ticks come every 5 ms. Ticks before the dialog exists or while it is hidden do nothing.
    if (!d || !d->isVisible()) return;
    // Stopping before F runs keeps F from being called again while F itself lets events run, for
    // example through a nested DoMessage.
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
    // Every test starts from an empty history with a freshly installed dialog.
    InstallMessageDialog();
  }
  void TearDown() override {
    RemoveMessageDialog();
    ClearMessageHistory();
  }
};

TEST(MessageHtmlTest, ParametersAreHighlightedWithoutQuotes) {
  test::UiApp();
  // A parameter is rendered in bold inside a coloured span, without the quotes ReplaceParams would
  // add.
  const QString h = MessageToHtml(u"Command line file %1 not found.", {u"x.txt"}, clBlack);
  EXPECT_TRUE(h.startsWith("Command line file <b><span style=\"color:#")) << h.toStdString();
  EXPECT_TRUE(h.contains(">x.txt</span></b> not found.")) << h.toStdString();
  // Only the last occurrence of a mark is highlighted; unknown marks lose
  // their number; a per cent sign without a number stays as it is.
  const QString r = MessageToHtml(u"%1 and %1, %3 at 100% load", {u"a"}, clBlack);
  // The first %1 keeps the plain quoted form.
  EXPECT_TRUE(r.startsWith("'a' and <b>")) << r.toStdString();
  EXPECT_TRUE(r.endsWith(", % at 100% load")) << r.toStdString();
  // The text is HTML-escaped, and a newline becomes <br>.
  EXPECT_EQ(MessageToHtml(u"a < b\nc", {}, clBlack), "a &lt; b<br>c");
}

TEST_F(MsgDlgTest, CountdownClosesUnanswered) {
  int shownCount = 0;
  // No button is clicked here, so only the countdown of 1 can close the dialog.
  OnDialog([&](TfMsgDlg& d) {
    ++shownCount;
    EXPECT_EQ(FromQString(d.windowTitle()), u"Confirmation");
    EXPECT_FALSE(d.PanelTimeLeft->Caption().empty());
  });
  const auto start = std::chrono::steady_clock::now();
  // An answer of -1 means the dialog closed without an answer.
  EXPECT_EQ(DoMessage(u"Go on?", {}, 1, {u"&Yes", u"&No"}, mlConfirmation, false), -1);
  EXPECT_EQ(shownCount, 1);
  // The 30-second bound catches a countdown that never ends.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(MessageDialog(), nullptr);
}

TEST_F(MsgDlgTest, AnswerForAllSuppressesTheSameQuestion) {
  OnDialog([](TfMsgDlg& d) {
    // ButtonAll toggles and stays down, marking the answer for all questions before Ignore is
    // chosen.
    QTest::mouseClick(d.ButtonAll, Qt::LeftButton);
    EXPECT_TRUE(d.ButtonAll->Down());
    QTest::mouseClick(d.FButtons[1], Qt::LeftButton); // Ignore
  });
  EXPECT_EQ(DoMessage(u"Disk full.", {}, 15, RetryIgnore, mlError, true), 1);
  EXPECT_EQ(IgnoreState(), iaSame);
  // The same question again: answered at once, no dialog.
  bool shown = false;
  // This timer stays armed through the suppressed call. It fires for the next dialog shown and
  // clicks Retry, which is why the question with another text returns 0.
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
  // These calls come from the UI thread while the dialog is already open.
  OnDialog([&](TfMsgDlg& d) {
    // Raised while the dialog shows: queued, no answer for their callers.
    EXPECT_EQ(DoMessage(u"Second", {}, 15, {u"OK"}, mlWarning, false), -1);
    EXPECT_EQ(DoMessage(u"Third %1", {u"3"}, 15, {u"OK"}, mlInformation, false), -1);
    // Each OK click answers the current entry, and the dialog moves on to the next unanswered one.
    // ActItem therefore walks the history indices 0, 1, 2.
    for (int i = 0; i < 3; ++i) {
      shown.push_back(d.ActItem);
      QTest::mouseClick(d.FButtons[0], Qt::LeftButton);
    }
  });
  EXPECT_EQ(DoMessage(u"First", {}, 15, {u"OK"}, mlInformation, false), 0);
  EXPECT_EQ(shown, (std::vector<size_t>{0, 1, 2}));
  TIgnore m;
  // The queued third message keeps its answer in the history, even though its caller got -1.
  ASSERT_TRUE(GetMessage(2, m));
  EXPECT_EQ(m.Res, 0);
}

TEST_F(MsgDlgTest, ShiftTurnsTheButtonsIntoNeverShowAndTerminate) {
  int terminated = 0;
  // The hook is swapped so that Terminate only counts instead of ending the test process. It is
  // restored after DoMessage returns.
  auto savedHook = TerminateProcessHook;
  TerminateProcessHook = [&] { ++terminated; };
  OnDialog([&](TfMsgDlg& d) {
    EXPECT_EQ(d.ButtonAll->Caption(), u"&Use Answer for All");
    QTest::keyPress(&d, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(d.ButtonAll->Caption(), u"&Never Show");
    EXPECT_EQ(d.ButtonExit->Caption(), u"&Terminate");
    // The dialog stays open after Terminate, so the clicks that follow still reach it.
    QTest::mouseClick(d.ButtonExit, Qt::LeftButton);
    EXPECT_EQ(terminated, 1);
    // With Shift held this is Never Show. Retry then answers the question and moves the state to
    // iaAll.
    QTest::mouseClick(d.ButtonAll, Qt::LeftButton);
    QTest::mouseClick(d.FButtons[0], Qt::LeftButton);
  });
  EXPECT_EQ(DoMessage(u"Retry?", {}, 15, RetryIgnore, mlError, true), 0);
  TerminateProcessHook = savedHook;
  EXPECT_EQ(IgnoreState(), iaAll);
  // Nothing is shown any more in this run (a dialog would wait for its
  // countdown); questions get no answer and are kept.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(AskErrorRetry(u"Another question"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // The two entries are the first question and the unanswered one.
  EXPECT_EQ(MessageCount(), 2u);
}

TEST_F(MsgDlgTest, ShowMessagesReviewsTheAnsweredLastMessage) {
  // Answers No, so the history holds an entry whose result is 1.
  OnDialog([](TfMsgDlg& d) { QTest::mouseClick(d.FButtons[1], Qt::LeftButton); });
  DoMessage(u"Keep %1?", {u"file.txt"}, 15, {u"&Yes", u"&No"}, mlConfirmation, false);
  bool checked = false;
  // ShowMessages reopens the dialog on the history. The answered entry shows its chosen button
  // pressed and disables the others, so it cannot be answered again.
  OnDialog([&](TfMsgDlg& d) {
    checked = true;
    EXPECT_TRUE(d.FButtons[1]->Down());
    EXPECT_FALSE(d.FButtons[0]->isEnabled());
    EXPECT_FALSE(d.ButtonAll->isEnabled());
    test::SaveScreenshot(test::Grab(d), "message_dialog");
    // Rejecting closes the review so that ShowMessages returns.
    d.reject();
  });
  ShowMessages();
  EXPECT_TRUE(checked);
}

TEST_F(MsgDlgTest, MessageFromAnotherThreadWaitsForTheAnswer) {
  // The value -2 differs from every answer, including -1 for unanswered.
  std::atomic<int32_t> answer{-2};
  OnDialog([](TfMsgDlg& d) { QTest::mouseClick(d.FButtons[0], Qt::LeftButton); });
  std::thread t([&] { answer = DoMessage(u"From a thread", {}, 15, RetryIgnore, mlError, true); });
  // The main thread must run events so the dialog can show. The loop quits when the answer
  // arrives, or after 30 seconds.
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (answer != -2) loop.quit();
  });
  poll.start(5);
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);
  loop.exec();
  // Joining only after the loop matters: the worker waits on the UI thread, so joining first would
  // block both threads.
  t.join();
  EXPECT_EQ(answer, 0);
}

} // namespace
} // namespace lentiva
