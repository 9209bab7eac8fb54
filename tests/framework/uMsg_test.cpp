/*
 * Checks the message layer without a real dialog. Messages are logged through a log capture and
 * added to a history read back with GetMessage and MessageCount. Questions are answered by a
 * TScriptedPresenter, whose Script gives the button index and flags for each dialog it shows and
 * which records what it was shown. The fixture empties the history around each test, and Last
 * returns the newest entry.
 */
#include "framework/uMsg.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "support/FilesTestEnv.h"

namespace lentiva {
namespace {

class MsgTest : public ::testing::Test {
protected:
  // Collects every logged line for Has checks during the test.
  test::TLogCapture Log;
  void SetUp() override { ClearMessageHistory(); }
  void TearDown() override { ClearMessageHistory(); }
  static TIgnore Last() {
    TIgnore m;
    // On an empty history the index wraps around, GetMessage fails, and the test records a
    // failure.
    EXPECT_TRUE(GetMessage(MessageCount() - 1, m));
    return m;
  }
};

TEST_F(MsgTest, ReplaceParams) {
  const struct {
    std::u16string Text;
    TParams Params;
    std::u16string Out;
  } cases[] = {
      {u"File %1 not found.", {u"x"}, u"File 'x' not found."},
      {u"%2 and %1 and %1", {u"a", u"b"}, u"'b' and 'a' and 'a'"},
      {u"%1 %3", {u"a"}, u"'a' %3"},
      {u"%1", {u"%2"}, u"'%2'"}, // a value is not scanned again
      {u"100%", {u"a"}, u"100%"},
  };
  // A value is quoted with single quotes, a mark with no matching value is left as written, and a
  // per cent sign without a digit stays.
  for (const auto& c : cases) EXPECT_EQ(ReplaceParams(c.Text, c.Params), c.Out);
}

TEST_F(MsgTest, MessagesAreLoggedAndKeptWithoutADialog) {
  Warning(u"Command line file %1 not found.", {u"x"});
  EXPECT_TRUE(Log.Has(u"Command line file 'x' not found.", mlWarning));
  // The history keeps the raw text and the values separately. Res of -1 means no answer.
  const TIgnore m = Last();
  EXPECT_EQ(m.MsgType, mlWarning);
  EXPECT_EQ(m.Text, u"Command line file %1 not found.");
  EXPECT_EQ(m.Param, TParams{u"x"});
  EXPECT_EQ(m.Buttons, std::vector<std::u16string>{u"OK"});
  EXPECT_EQ(m.Res, -1);
  EXPECT_EQ(m.TimeLeft, MessageCountdown);
  EXPECT_GT(m.DateTime, 40000);

  Information(u"info");
  ErrorMsg(u"err %1", {u"p"});
  EXPECT_TRUE(Log.Has(u"info", mlInformation));
  EXPECT_TRUE(Log.Has(u"err 'p'", mlError));
  // Code 0 adds no entry: the three messages above are still all there is.
  ErrorMsg(0);
  EXPECT_EQ(MessageCount(), 3u);
  ErrorMsg(2);
  // A non-zero code is turned into the system's description of that error.
  EXPECT_EQ(Last().Text, u"Error Code 2 - No such file or directory");

  // Questions without a dialog get no answer.
  EXPECT_EQ(Confirmation(u"Sure?", {mbYes, mbNo}), mbCancel);
  EXPECT_FALSE(Log.Has(u"Sure?", mlConfirmation)); // not logged beforehand
  EXPECT_FALSE(AskErrorRetry(u"Try again?"));
  EXPECT_TRUE(Log.Has(u"Try again?", mlError));
  // The stored text keeps %1 in place of the path. That is what lets the same question for another
  // file match later.
  EXPECT_FALSE(IOErrorRetry(u"/a/file", 13));
  EXPECT_TRUE(Log.Has(u"Error Code 13 - Permission denied: /a/file", mlError));
  const TIgnore io = Last();
  EXPECT_TRUE(io.Retry);
  EXPECT_EQ(io.Text, u"Error Code 13 - Permission denied\n%1");
  EXPECT_EQ(io.Buttons, (std::vector<std::u16string>{u"&Retry", u"&Ignore"}));
}

// Gives LogException a class name to report.
struct TFailing : TObject {};

TEST_F(MsgTest, LogExceptionLogsOnly) {
  TFailing sender;
  LogException(std::runtime_error("boom"), &sender);
  LogException(std::runtime_error("bare"));
  EXPECT_TRUE(Log.Has(u"boom in class 'TFailing'", mlFatalError));
  EXPECT_TRUE(Log.Has(u"bare", mlFatalError));
  // Exceptions are logged at fatal level only and never enter the history.
  EXPECT_EQ(MessageCount(), 0u);
}

TEST_F(MsgTest, AnswersMapToButtons) {
  test::TScriptedPresenter dialog;
  // First answer index 1, then 0. The third dialog has no script entry, so its countdown closes it
  // unanswered.
  dialog.Script = {{1}, {0}};
  EXPECT_EQ(Confirmation(u"Delete?", {mbNo, mbDelete, mbCancel}), mbNo); // enumeration order
  EXPECT_EQ(dialog.Shown.back().Buttons,
            (std::vector<std::u16string>{u"&Delete", u"&No", u"Cancel"}));
  EXPECT_TRUE(IOErrorRetry(u"f", 5));
  EXPECT_EQ(Confirmation(u"Unanswered", {mbYes, mbNo}), mbCancel); // closed by its countdown
  EXPECT_EQ(dialog.Shown.size(), 3u);
}

TEST_F(MsgTest, AnswerForTheSameQuestion) {
  test::TScriptedPresenter dialog;
  dialog.Script = {{0, true}}; // Retry, "Use Answer for All"
  EXPECT_TRUE(IOErrorRetry(u"a", 5));
  EXPECT_EQ(IgnoreState(), iaSame);
  const size_t count = MessageCount();
  // The same question (text, level, retry flag), even for another file: no dialog.
  EXPECT_TRUE(IOErrorRetry(u"b", 5));
  EXPECT_EQ(dialog.Shown.size(), 1u);
  EXPECT_EQ(MessageCount(), count);
  // Another text is still shown.
  EXPECT_FALSE(IOErrorRetry(u"a", 28));
  EXPECT_EQ(dialog.Shown.size(), 2u);
}

TEST_F(MsgTest, NeverShowSuppressesEveryLaterDialog) {
  test::TScriptedPresenter dialog;
  // The flags of the first entry set both answer-for-all and never-show.
  dialog.Script = {{1, true, true}, {0}};
  EXPECT_FALSE(AskErrorRetry(u"first"));
  EXPECT_EQ(IgnoreState(), iaAll);
  EXPECT_FALSE(AskErrorRetry(u"second"));
  Information(u"still kept");
  EXPECT_EQ(dialog.Shown.size(), 1u);
  EXPECT_EQ(Last().Text, u"still kept");
  // The state never goes back.
  AnswerMessage(0, 0, true, false);
  EXPECT_EQ(IgnoreState(), iaAll);
}

TEST_F(MsgTest, MessagesRaisedWhileTheDialogIsOpenWait) {
  test::TScriptedPresenter dialog;
  // A visible dialog makes new questions wait in the history, and their callers get mbCancel.
  dialog.FVisible = true;
  EXPECT_EQ(Confirmation(u"one", {mbYes}), mbCancel);
  EXPECT_EQ(Confirmation(u"two", {mbYes}), mbCancel);
  EXPECT_TRUE(dialog.Shown.empty());
  // The open dialog answers them in turn: the next unanswered one follows.
  EXPECT_EQ(AnswerMessage(0, 0, false, false), 1);
  EXPECT_EQ(AnswerMessage(1, 0, false, false), -1);
}

TEST_F(MsgTest, OtherThreadsAreShownThroughTheUIThread) {
  test::TScriptedPresenter dialog;
  dialog.Script = {{0}};
  bool retry = false;
  std::thread t([&] { retry = AskErrorRetry(u"from a thread"); });
  t.join();
  EXPECT_TRUE(retry);
  // The worker's question was handed over to the UI thread once.
  EXPECT_EQ(dialog.HandOvers, 1);

  // Many threads at once keep the history whole.
  dialog.FVisible = true;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([] {
      for (int k = 0; k < 50; ++k) Warning(u"w");
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(MessageCount(), 201u);
}

TEST_F(MsgTest, SoundsOfTheLevels) {
  EXPECT_EQ(MessageSoundName(mlConfirmation), u"SystemQuestion");
  EXPECT_EQ(MessageSoundName(mlWarning), u"SystemExclamation");
  EXPECT_EQ(MessageSoundName(mlFatalError), u"SystemHand");
  // mlNone has no sound.
  EXPECT_EQ(MessageSoundName(mlNone), u"");
}

} // namespace
} // namespace lentiva
