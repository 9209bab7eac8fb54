/*
 * Tests the project information: the running program's version block and another file without one,
 * numeric comparison of dotted versions, cleaning of a web server's version answer, and run
 * statistics kept in an INI file. They also test the automatic and menu update checks against a
 * local HTTP test server. FreshPaths gives each test its own temporary and program folders.
 * WaitForThreads lets a test read the log only after background checks end. UpdateCheckTest points
 * the web address at the server and sends shell opening to a shared TOpened recorder. Process-wide
 * state such as Framework, the paths and overridden project info is reset by TearDown or by the
 * tests themselves.
 */
#include "framework/uProjectInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <link.h>

#include "framework/HttpTestServer.h"
#include "framework/uAPI.h"
#include "framework/uDIniFile.h"
#include "framework/uFiles.h"
#include "framework/uMsg.h"
#include "framework/uNewThread.h"
#include "platform/uClock.h"
#include "platform/uUnicode.h"
#include "support/AnsweringDialog.h"
#include "support/LogCapture.h"
#include "support/Restore.h"
#include "support/TestEnv.h"
#include "util/uFile.h"

namespace lentiva {
namespace {

// The program's paths with a temporary folder of this test's own.
void FreshPaths() {
  // The old paths are dropped first, so InitPaths builds everything again inside the fresh
  // temporary folders.
  DonePaths();
  setenv("TMPDIR", test::MakeTempDir("tmp").c_str(), 1);
  // MakeTempDir's result ends in a separator, so the program file is "lentiva" inside a new
  // folder.
  InitPaths(FromUtf8(test::MakeTempDir("prog") + "lentiva"));
}

// Waits (generously) until the background threads have ended.
bool WaitForThreads() {
  // The 30-second deadline turns a stuck thread into a failed ASSERT instead of a hung test; the
  // count is polled every 5 ms.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (RunningThreadCount() > 0) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(ProjectInfo, RunningProgramReadsItsVersionBlock) {
  // These values come from the version block built into the test program itself.
  EXPECT_EQ(GetProjectInfo(piFileVersion), u"1.2.47.24");
  EXPECT_EQ(GetProjectInfo(piProductVersion), u"1.2.47.24");
  EXPECT_EQ(GetProjectInfo(piCompanyName), u"Mirtola");
  EXPECT_EQ(GetProjectInfo(piInternalName), u"Lentiva");
  EXPECT_EQ(GetProjectInfo(piProductName), u"Lentiva");
  const std::u16string release = GetProjectInfo(piRelease);
  // The shape is that of a date and time such as YYYY-MM-DD hh:mm:ss, which is 19 characters with
  // '-' at 4, ' ' at 10 and ':' at 13.
  ASSERT_EQ(release.size(), 19u) << ToUtf8(release);
  EXPECT_EQ(release[4], u'-');
  EXPECT_EQ(release[10], u' ');
  EXPECT_EQ(release[13], u':');
  const std::u16string web = GetProjectInfo(piWeb);
  // rfind with position 0 matches only at the start, so this checks that the address begins with
  // "http".
  EXPECT_EQ(web.rfind(u"http", 0), 0u);
  EXPECT_EQ(web.back(), u'/');
}

TEST(ProjectInfo, AnotherFileHasNoBlock) {
  // /usr/bin/true carries no such block, so every name from 0 to ProjectInfoNameCount-1 reads
  // empty.
  const TProjectInfo other(u"/usr/bin/true");
  EXPECT_EQ(other.ApplicationFileName(), u"/usr/bin/true");
  for (int i = 0; i < ProjectInfoNameCount; ++i)
    EXPECT_TRUE(other.GetProjectInfo(TProjectInfoName(i)).empty());
}

TEST(ProjectInfo, CompareVersion) {
  struct TCase {
    const char16_t* A;
    const char16_t* B;
    int Result;
  } cases[] = {
      {u"1.2.48.0", u"1.2.47.24", 1},
      {u"1.10.0.0", u"1.9.9.9", 1}, // numbers, not text
      {u"1.2.47.24", u"1.2.47.24", 0},
      {u"N/A", u"0.0.0.0", 0},
      {u"1.2.47.24", u"1.2.47.25", -1},
      {u"1.2.47.24+build7", u"1.2.47.24", 0},
      {u"1.2", u"1.2.0.0", 0},
      // A field that is no number ends the reading: it and the rest count as 0.
      {u"1.N.9.9", u"1.0.0.0", 0},
      {u"2", u"1.99.99.99", 1},
      // Blanks around a number are allowed; nothing is evaluated.
      {u" 1 . 2 .3.4", u"1.2.3.4", 0},
      {u"1+1.0.0.0", u"2.0.0.0", -1},
      {u"2*3.0.0.0", u"1.0.0.0", -1},
      {u"sqrt(4).0.0.0", u"0.0.0.0", 0},
      {u"99999999999.0.0.0", u"2147483647.9.9.9", -1},
  };
  // Each failure names both strings. The last case expects a field beyond the int range not to
  // read as larger than 2147483647.
  for (const auto& c : cases)
    EXPECT_EQ(CompareVersion(c.A, c.B), c.Result) << ToUtf8(c.A) << " vs " << ToUtf8(c.B);
}

TEST(ProjectInfo, AutomaticCheckSchedule) {
  // Times are days as doubles. A last check 15 days ago with a 14-day period is due, 13 days is
  // not, and a last value of 0 means never checked.
  const double now = 45000.5;
  EXPECT_TRUE(UpdateCheckDue(true, now - 15, 14, now));
  EXPECT_FALSE(UpdateCheckDue(true, now - 13, 14, now));
  EXPECT_TRUE(UpdateCheckDue(true, now - 0.01, 0, now)); // period 0: every start
  EXPECT_TRUE(UpdateCheckDue(true, 0, 14, now));         // never checked
  EXPECT_FALSE(UpdateCheckDue(false, 0, 14, now));

  // Without a server the check, which runs in the background, only logs
  // its warning (nobody asked for it: no dialog), and the date moves all
  // the same.
  test::TLogCapture log;
  test::TAnsweringDialog dialog;
  FreshPaths();
  // Nothing is expected to listen on loopback port 1, so fetching version.txt fails.
  OverrideProjectInfo(piWeb, u"http://127.0.0.1:1/Lentiva/");
  double last = now - 15;
  // last is updated through the reference: the first call starts a check and sets it to now, so a
  // call one day later is not due.
  EXPECT_TRUE(AutomaticUpdateCheck(true, last, 14, now));
  EXPECT_EQ(last, now);
  EXPECT_FALSE(AutomaticUpdateCheck(true, last, 14, now + 1));
  // The warning is written by the background thread, so the log is read only after it ends.
  ASSERT_TRUE(WaitForThreads());
  ASSERT_EQ(log.At(mlWarning).size(), 1u);
  EXPECT_NE(log.At(mlWarning)[0].find(u"can not receive project version from "
                                      u"'http://127.0.0.1:1/Lentiva/version.txt'!"),
            std::u16string::npos);
  // No message is queued for the user, because nobody asked for this check.
  EXPECT_EQ(MessageCount(), 0u);
  // The override is process-wide, so it is cleared for later tests.
  OverrideProjectInfo(piWeb, u"");
  DonePaths();
}

TEST(ProjectInfo, AnswerIsShownWithoutControlCharacters) {
  const struct {
    const char16_t* Answer;
    const char16_t* Shown;
  } cases[] = {
      {u"1.2.48.0\r\n", u"1.2.48.0"},
      {u"\x1b[2J\x1b]0;title\x07\x1b[31m9.9.9.9\r", u"[2J]0;title[31m9.9.9.9"},
      {u"1.2\u009b31m.3", u"1.231m.3"},     // the one-character escape of C1
      {u"1.\u202e2.3\u2066.4", u"1.2.3.4"}, // marks that turn the writing direction
      {u"  1.2.3.4 \t", u"1.2.3.4"},
      {u"\r\n", u""},
  };
  // Control characters, the C1 escape and direction marks are removed and blanks are trimmed,
  // leaving only printable text.
  for (const auto& c : cases) EXPECT_EQ(VersionFromAnswer(c.Answer), c.Shown) << ToUtf8(c.Answer);
  const std::u16string shown = VersionFromAnswer(std::u16string(200, u'7'));
  // Longer answers are cut to MaxShownVersionLength characters and marked with "...".
  EXPECT_EQ(shown, std::u16string(MaxShownVersionLength, u'7') + u"...");
}

// What the shell was asked to open, shared with the opening threads, which
// may outlive a test.
struct TOpened {
  std::mutex Mutex;
  std::condition_variable Changed;
  std::vector<std::u16string> Targets;
  // Each Open call decrements this; while it was positive, the call returns the text "no handler"
  // instead of an empty one.
  int Failures = 0; // the first this many requests fail

  std::u16string Open(const std::u16string& Target) {
    std::lock_guard<std::mutex> lock(Mutex);
    Targets.push_back(Target);
    // Notifying while holding the lock wakes a Wait blocked on the new target count.
    Changed.notify_all();
    return Failures-- > 0 ? u"no handler" : u"";
  }
  std::vector<std::u16string> Wait(size_t Count) {
    std::unique_lock<std::mutex> lock(Mutex);
    // The wait gives up after 30 seconds and returns whatever targets arrived, so callers check
    // the size themselves.
    Changed.wait_for(lock, std::chrono::seconds(30), [&] { return Targets.size() >= Count; });
    return Targets;
  }
};

TEST(ProjectInfo, RunStatisticsContinueFromTheStoredTotals) {
  const std::string path = test::MakeTempDir("stats") + "Lentiva.ini";
  test::WriteFileBytes(path, "[Statistics]\nVersion=1.0.0.0\nRunCount=5\nRunTime=1000\n"
                             "ReadCount=7\nReadBytes=7000\nWriteCount=3\nWriteBytes=30\n");
  // The in-memory counters are reset so that the file's totals are the only starting point.
  RestartRunStatistics(); // earlier tests in this process stored a run
  TDIniFile ini(FromUtf8(path));
  const int owner = 0;
  // Registering reads the file at once: the stored 5 runs plus this one give 6.
  ini.RegisterRW(&owner, [&](bool Save) { RWStatistics(ini, Save); });
  EXPECT_EQ(Framework.RunStatistics.RunCount, 6u);
  EXPECT_EQ(Framework.RunStatistics.RunTimeBase, 1000);
  // Only a lower bound is checked, because this process's own file reads are added to the stored
  // 7.
  EXPECT_GE(FileStatistics.ReadCount.load(), 7u);
  ini.RWAll(false); // reloaded before this run was stored
  EXPECT_EQ(Framework.RunStatistics.RunCount, 6u);

  ini.RWAll(true);
  // Once this run is stored, reloading must not add it or its time again, so the count stays 6 and
  // the base 1000.
  ini.RWAll(false); // reloaded after: neither the run nor its time twice
  EXPECT_EQ(Framework.RunStatistics.RunCount, 6u);
  EXPECT_EQ(Framework.RunStatistics.RunTimeBase, 1000);
  ini.RWAll(true);
  // Saving writes the running program's version over the stored one.
  EXPECT_EQ(ini.ReadString(u"Statistics", u"Version", u""), u"1.2.47.24");
  EXPECT_EQ(ini.ReadNum(u"Statistics", u"RunCount", int64_t(0)), 6);
  EXPECT_GE(ini.ReadNum(u"Statistics", u"RunTime", int64_t(0)), 1000);
  EXPECT_GE(ini.ReadNum(u"Statistics", u"WriteBytes", int64_t(0)), 30);
  ini.UnregisterRW(&owner);

  // Row 0 is the run count, row 1 this run's time, row 2 the total and row 6 the write bytes.
  const auto rows = StatisticsRows();
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0].Name, u"Run Count");
  EXPECT_EQ(rows[0].Value, u"6");
  EXPECT_EQ(rows[6].Name, u"I/O Write Bytes");
}

TEST(ProjectInfo, TotalRunTimeCountsTheRunGoingOn) {
  // The first run, 14 minutes in: nothing stored yet, and the total is the
  // run so far rather than 0.
  RestartRunStatistics();
  // StartTick is moved back 840000 ms (14 minutes), so the current run reads 0:14:00.
  test::TRestore<uint32_t> start(Framework.RunStatistics.StartTick,
                                 GetTickCount() - 14 * 60 * 1000);
  auto rows = StatisticsRows();
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[1].Value, u"0:14:00");
  EXPECT_EQ(rows[2].Name, u"Total Run Time");
  // Only the first 7 characters are compared, because the value may carry more after the time.
  EXPECT_EQ(rows[2].Value.substr(0, 7), u"0:14:00") << ToUtf8(rows[2].Value);
  // Later runs add theirs to the stored total.
  Framework.RunStatistics.RunTimeBase = 60 * 60 * 1000;
  rows = StatisticsRows();
  EXPECT_EQ(rows[2].Value.substr(0, 7), u"1:14:00") << ToUtf8(rows[2].Value);
  RestartRunStatistics();
}

class UpdateCheckTest : public ::testing::Test {
protected:
  void SetUp() override {
    FreshPaths();
    // The checks fetch version.txt and offer Lentiva.zip from this address.
    OverrideProjectInfo(piWeb, FromUtf8(Server.Base() + "/Lentiva/"));
    // The hook holds its own shared_ptr copy, so an opening thread that outlives the fixture still
    // finds a live TOpened.
    Framework.ShellOpenHook = [opened = Opened](const std::u16string& Target,
                                                const std::u16string&) {
      return opened->Open(Target);
    };
    Dialog.Answer = mbYes;
  }
  void TearDown() override {
    OverrideProjectInfo(piWeb, u"");
    Framework.ShellOpenHook = nullptr;
    DonePaths();
  }
  // The third field, a redirect target, is left empty (it is used as the location at 274).
  void Version(const std::string& Text) { Server.Answer("/Lentiva/version.txt", {200, Text, ""}); }

  test::THttpTestServer Server;
  test::TLogCapture Log;
  test::TAnsweringDialog Dialog;
  std::vector<std::u16string>& Questions = Dialog.Questions;
  std::shared_ptr<TOpened> Opened = std::make_shared<TOpened>();
};

TEST_F(UpdateCheckTest, NewerVersionOffersTheDownloadAddress) {
  Version("1.2.48.0\r\n");
  EXPECT_EQ(CheckForUpdate(false), ucWebNewer);
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Questions[0], u"New version 1.2.48.0 is available. Your version is 1.2.47.24. "
                          u"Do you want to download it?");
  // The address is opened on another thread, so the test waits for it.
  const auto opened = Opened->Wait(1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], FromUtf8(Server.Base()) + u"/Lentiva/Lentiva.zip");

  Dialog.Answer = mbNo;
  // Answering No still asks the server again (2 requests) but opens nothing more: Wait(1) returns
  // the single earlier target.
  EXPECT_EQ(CheckForUpdate(false), ucWebNewer);
  EXPECT_EQ(Server.Requests(), 2);
  EXPECT_EQ(Opened->Wait(1).size(), 1u);
}

TEST_F(UpdateCheckTest, OlderAndEqualVersions) {
  Version("1.2.46.0");
  EXPECT_EQ(CheckForUpdate(false), ucLocalNewer);
  EXPECT_EQ(Log.At(mlWarning), std::vector<std::u16string>{u"You are using newer version 1.2.47.24 "
                                                           u"that version 1.2.46.0 on the web!"});
  Version("1.2.47.24");
  EXPECT_EQ(CheckForUpdate(false), ucSame);
  // An equal version logs information only when the check is asked for (true).
  EXPECT_TRUE(Log.At(mlInformation).empty());
  EXPECT_EQ(CheckForUpdate(true), ucSame);
  EXPECT_EQ(Log.At(mlInformation),
            std::vector<std::u16string>{u"You are using the latest version 1.2.47.24."});
  EXPECT_TRUE(Questions.empty());
}

TEST_F(UpdateCheckTest, RedirectIsFollowed) {
  Server.Answer("/Lentiva/version.txt", {302, "", Server.Base() + "/moved/version.txt"});
  Server.Answer("/moved/version.txt", {200, "1.2.47.24", ""});
  // The 302 answer's location is followed to the second path.
  EXPECT_EQ(GetWebVersion(FromUtf8(Server.Base()) + u"/Lentiva/"), u"1.2.47.24");
}

TEST_F(UpdateCheckTest, ServerTextReachesTheQuestionWithoutControlCharacters) {
  // A carriage return and an erase-line sequence would hide the start of
  // the line on a terminal.
  Version("1.2.48.0\r\x1b[2K\x1b]0;owned\x07\r\n");
  Dialog.Answer = mbNo;
  // The server's control characters are removed before the version is put into the question.
  EXPECT_EQ(CheckForUpdate(true), ucWebNewer);
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Questions[0], u"New version 1.2.48.0[2K]0;owned is available. Your version is "
                          u"1.2.47.24. Do you want to download it?");
}

// Asked for from the menu, a failure is shown; the automatic check's only
// goes to the log.
TEST_F(UpdateCheckTest, FailureIsShownOnlyWhenAskedFor) {
  // No answer is registered for version.txt, so the automatic check fails with a log warning only.
  EXPECT_EQ(CheckForUpdate(false), ucFailed);
  EXPECT_EQ(MessageCount(), 0u);
  EXPECT_EQ(Log.At(mlWarning).size(), 1u);
  Version("");
  // An empty body counts as a failure too; asked for, it becomes one queued warning message.
  EXPECT_EQ(CheckForUpdate(true), ucFailed);
  ASSERT_EQ(MessageCount(), 1u);
  TIgnore m;
  ASSERT_TRUE(GetMessage(0, m));
  EXPECT_EQ(m.MsgType, mlWarning);
  EXPECT_EQ(m.Param.at(0), u"the version file is empty");
}

TEST_F(UpdateCheckTest, MissingOrOversizedVersionFileWarns) {
  EXPECT_EQ(CheckForUpdate(true), ucFailed);
  // One byte over MaxVersionFileSize makes GetWebVersion return "?" and log the size limit.
  Version(std::string(MaxVersionFileSize + 1, '9'));
  EXPECT_EQ(GetWebVersion(FromUtf8(Server.Base()) + u"/Lentiva/"), u"?");
  const auto warnings = Log.At(mlWarning);
  ASSERT_EQ(warnings.size(), 2u);
  // The first warning is from the missing file at 306, which the server answered with 404.
  EXPECT_NE(warnings[0].find(u"404"), std::u16string::npos) << ToUtf8(warnings[0]);
  EXPECT_NE(warnings[1].find(u"larger than 65536 bytes"), std::u16string::npos)
      << ToUtf8(warnings[1]);
  EXPECT_TRUE(Questions.empty());
}

// The libraries the test program (linked as the program is) needs at start.
std::vector<std::string> NeededLibraries() {
  // The first pass finds the dynamic string table and the second collects each DT_NEEDED name as
  // an offset into it. Without a table the list stays empty.
  std::vector<std::string> names;
  const char* strings = nullptr;
  for (const ElfW(Dyn)* d = _DYNAMIC; d->d_tag != DT_NULL; ++d)
    if (d->d_tag == DT_STRTAB) strings = reinterpret_cast<const char*>(d->d_un.d_ptr);
  for (const ElfW(Dyn)* d = _DYNAMIC; strings && d->d_tag != DT_NULL; ++d)
    if (d->d_tag == DT_NEEDED) names.push_back(strings + d->d_un.d_val);
  return names;
}

bool Mapped(const char* Library) {
  // A library counts as loaded if its name appears in any line of the process's memory map.
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(Library) != std::string::npos) return true;
  return false;
}

TEST_F(UpdateCheckTest, HttpClientIsLoadedByTheFirstCheckOnly) {
  const auto needed = NeededLibraries();
  // A non-empty list shows that the dynamic section was read, so the libcurl check below means
  // something.
  ASSERT_FALSE(needed.empty());
  for (const std::string& name : needed) EXPECT_EQ(name.find("libcurl"), std::string::npos) << name;
  Version("1.2.47.24");
  EXPECT_EQ(CheckForUpdate(false), ucSame);
  EXPECT_TRUE(Mapped("libcurl"));
}

TEST_F(UpdateCheckTest, ShellFailureIsRetriedWhileTheUserSaysSo) {
  // The first two opens fail and the dialog answers Retry each time, so the third succeeds: 3
  // targets and 2 questions.
  Opened->Failures = 2;
  Dialog.Answer = mbRetry;
  ShellExecuteAsync(u"http://example.invalid/a.zip", u"");
  EXPECT_EQ(Opened->Wait(3), std::vector<std::u16string>(3, u"http://example.invalid/a.zip"));
  EXPECT_EQ(Dialog.Questions.size(), 2u);
}

} // namespace
} // namespace lentiva
