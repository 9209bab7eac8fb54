/*
 * Exercises the file watcher on real files in a temporary directory, setting their modification
 * times with utimensat so no test depends on the clock. The fixture registers files through
 * WatchAdd with two callbacks: one records each reloaded name, and the other asks a question
 * through a scripted dialog. Tests then call CheckWatchedFiles and count the questions asked and
 * the files reloaded. TearDown calls WatchClear so the shared watch list does not carry over into
 * the next test.
 */
#include "util/uWatch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/uUnicode.h"
#include "support/AnsweringDialog.h"
#include "support/TestEnv.h"

namespace lentiva {
namespace {

// Sets access and modification times to whole seconds, and fails the test at once if the call
// fails.
void SetModified(const std::string& Path, time_t Seconds) {
  const timespec times[2] = {{Seconds, 0}, {Seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Path.c_str(), times, 0), 0);
}

class WatchTest : public ::testing::Test {
protected:
  void SetUp() override {
    Dir = test::MakeTempDir("watch");
    // Each question is answered by OnQuestion when it is set, otherwise by the fixed Answer, so a
    // test can act while the question is open.
    Dialog.OnQuestion = [this](const std::u16string&) {
      return OnQuestion ? OnQuestion() : Answer;
    };
  }
  void TearDown() override { WatchClear(); }
  std::string File(const char* Name, time_t Modified) {
    const std::string path = Dir + Name;
    test::WriteFileBytes(path, "x");
    SetModified(path, Modified);
    return path;
  }
  void Watch(const std::string& Path) {
    WatchAdd(
        FromUtf8(Path), [this](const std::u16string& Name) { Reloaded.push_back(ToUtf8(Name)); },
        [](const TWatchedFile& Entry) {
          return Confirmation(Entry.FileName + u" changed", {mbYes, mbYesToAll, mbNo, mbNoToAll});
        });
  }

  std::string Dir;
  test::TAnsweringDialog Dialog;
  std::vector<std::u16string>& Questions = Dialog.Questions;
  std::vector<std::string> Reloaded;
  TMessageButton Answer = mbYes;
  std::function<TMessageButton()> OnQuestion;
};

// Two time changes between checks give one question and one reload, and the stored time then keeps
// a third check silent.
TEST_F(WatchTest, TwoChangesBetweenActivationsGiveOneQuestion) {
  const std::string a = File("a.ini", 1000000);
  Watch(a);
  CheckWatchedFiles();
  EXPECT_TRUE(Questions.empty());
  SetModified(a, 1000100);
  SetModified(a, 1000200);
  CheckWatchedFiles();
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Questions[0], FromUtf8(a) + u" changed");
  EXPECT_EQ(Reloaded, std::vector<std::string>{a});
  CheckWatchedFiles(); // the new time was recorded
  EXPECT_EQ(Questions.size(), 1u);
}

// A file missing at WatchAdd has its first time recorded without a question; only a later change
// asks.
TEST_F(WatchTest, FileCreatedAfterAddingIsRecordedSilently) {
  const std::string late = Dir + "late.ini";
  Watch(late);
  CheckWatchedFiles();
  File("late.ini", 2000000);
  CheckWatchedFiles();
  EXPECT_TRUE(Questions.empty());
  SetModified(late, 2000100);
  CheckWatchedFiles();
  EXPECT_EQ(Questions.size(), 1u);
}

TEST_F(WatchTest, AnswersForAllFiles) {
  const std::string a = File("a.ini", 1000000), b = File("b.ini", 1000000);
  Watch(a);
  Watch(b);
  SetModified(a, 1000100);
  SetModified(b, 1000100);
  // Yes to all asks once and reloads both files; no to all then asks once more and reloads
  // neither.
  Answer = mbYesToAll;
  CheckWatchedFiles();
  EXPECT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Reloaded, (std::vector<std::string>{a, b}));

  SetModified(a, 1000200);
  SetModified(b, 1000200);
  Answer = mbNoToAll;
  CheckWatchedFiles();
  EXPECT_EQ(Questions.size(), 2u);
  EXPECT_EQ(Reloaded.size(), 2u);

  // An unanswered question leaves the file unread; the next file is asked.
  SetModified(a, 1000300);
  SetModified(b, 1000300);
  Answer = mbCancel;
  CheckWatchedFiles();
  EXPECT_EQ(Questions.size(), 4u);
  EXPECT_EQ(Reloaded.size(), 2u);
  // Removing one watch leaves the other watched.
  WatchRemove(FromUtf8(a));
  EXPECT_EQ(WatchCount(), 1);
}

// Checks made while a question is open do not run there; any number of them only queue one more
// pass. That pass sees the newer time and asks a second time, and mbNo keeps both answers from
// reloading.
TEST_F(WatchTest, ActivationsDuringTheQuestionRepeatTheCheckOnce) {
  const std::string a = File("a.ini", 1000000);
  Watch(a);
  SetModified(a, 1000100);
  OnQuestion = [&] {
    if (Questions.size() == 1) {
      SetModified(a, 1000200);
      CheckWatchedFiles(); // nested activations only ask for one more pass
      CheckWatchedFiles();
      EXPECT_EQ(Questions.size(), 1u);
    }
    return mbNo;
  };
  CheckWatchedFiles();
  EXPECT_EQ(Questions.size(), 2u);
  EXPECT_TRUE(Reloaded.empty());
}

// A throwing reload for a does not stop the pass, so b is still reloaded.
TEST_F(WatchTest, FailingReloadIsReportedAndThePassGoesOn) {
  const std::string a = File("a.ini", 1000000), b = File("b.ini", 1000000);
  WatchAdd(
      FromUtf8(a), [](const std::u16string&) { throw std::runtime_error("bad file"); },
      [](const TWatchedFile&) { return mbYes; });
  Watch(b);
  SetModified(a, 1000100);
  SetModified(b, 1000100);
  CheckWatchedFiles();
  EXPECT_EQ(Reloaded, std::vector<std::string>{b});
}

} // namespace
} // namespace lentiva
