#include "framework/uCommon.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "framework/HttpTestServer.h"
#include "framework/uDIniFile.h"
#include "framework/uFiles.h"
#include "framework/uMsg.h"
#include "framework/uNewThread.h"
#include "framework/uProjectInfo.h"
#include "platform/uUnicode.h"
#include "support/AnsweringDialog.h"
#include "support/TestEnv.h"
#include "util/uDateTime.h"

namespace lentiva {
namespace {

const std::string Bom = "\xEF\xBB\xBF";

std::vector<std::u16string> Names(const std::vector<TCommonMenuItem>& Items) {
  std::vector<std::u16string> n;
  for (const auto& i : Items) n.push_back(i.Caption == u"-" ? u"-" : i.Name);
  return n;
}

TEST(CommonSettings, OlderKeyMovesToGlobalOptions) {
  const std::string path = test::MakeTempDir("common") + "Lentiva.ini";
  test::WriteFileBytes(path, Bom + "[Options]\r\nViewSplashScreen=0\r\nLastUpdate=\r\n");
  InitGlobalOptions();
  AppSettings = new TDIniFile(FromUtf8(path));
  AppSettings->RegisterRW(CommonMenu, [](bool Save) { CommonMenu->RWCommon(Save); });
  EXPECT_EQ(Framework.GlobalParams[goShowSplashScreenWhenApplicationStarts].Num, 0);
  // Off until the user turns it on.
  EXPECT_EQ(Framework.GlobalParams[goAutomaticallyCheckForUpdate].Num, 0);
  AppSettings->UnregisterRW(CommonMenu);
  EXPECT_FALSE(AppSettings->ValueExists(u"Options", u"ViewSplashScreen"));
  EXPECT_EQ(
      AppSettings->ReadString(u"Global Options", u"ShowSplashScreenWhenApplicationStarts", u""),
      u"0");
  EXPECT_TRUE(AppSettings->SectionExists(u"Statistics"));
  EXPECT_TRUE(AppSettings->ValueExists(u"Options", u"LastUpdate"));
  delete AppSettings;
  AppSettings = nullptr;
  InitGlobalOptions();
}

TEST(CommonMenu, EntriesPerTopItem) {
  // A File item without entries gets Exit without a separator.
  EXPECT_EQ(Names(CommonMenu->Items(u"File1", false)), (std::vector<std::u16string>{u"Exit1"}));
  EXPECT_EQ(Names(CommonMenu->Items(u"File1", true)),
            (std::vector<std::u16string>{u"-", u"Exit1"}));
  const auto options = CommonMenu->Items(u"Options1", true);
  ASSERT_EQ(Names(options), (std::vector<std::u16string>{u"-", u"GlobalOptions1", u"Sounds1",
                                                         u"ViewIniFile1", u"Log1"}));
  const auto& log = options[4].Items;
  ASSERT_EQ(Names(log),
            (std::vector<std::u16string>{u"ViewLogFile1", u"ViewAllLogFiles1", u"LoggingLevel1"}));
  const auto& levels = log[2].Items;
  ASSERT_EQ(levels.size(), 7u);
  EXPECT_EQ(levels[5].Name, u"FatalError21");
  EXPECT_EQ(levels[5].Tag, 5);
  EXPECT_TRUE(levels[5].Radio);
  const auto help = Names(CommonMenu->Items(u"Help1", false));
  EXPECT_EQ(help.front(), u"WebHomepage1");
  ASSERT_GE(help.size(), 2u);
  EXPECT_EQ(help[help.size() - 2], u"CheckForUpdate1");
  EXPECT_EQ(help.back(), u"About");
  EXPECT_TRUE(CommonMenu->Items(u"Edit1", true).empty());
}

TEST(CommonStartup, SplashOnlyWithTheOptionAndWithoutMinimized) {
  const struct {
    bool Option;
    const char16_t* CommandLine;
    bool Wanted;
  } cases[] = {{true, u"/usr/bin/lentiva", true},
               {false, u"/usr/bin/lentiva", false},
               {true, u"/usr/bin/lentiva -Minimized", false},
               {true, u"/usr/bin/lentiva run=50 -Minimized=1", false},
               {true, u"/usr/bin/lentiva -minimized", true}}; // case-sensitive
  for (const auto& c : cases)
    EXPECT_EQ(SplashWanted(c.Option, c.CommandLine), c.Wanted) << ToUtf8(c.CommandLine);
}

TEST(CommonStartup, AutomaticUpdateCheckIsOffUntilTurnedOn) {
  InitGlobalOptions();
  EXPECT_EQ(Framework.GlobalParams[goAutomaticallyCheckForUpdate].Num, 0);
  EXPECT_EQ(Framework.GlobalOptions[goAutomaticallyCheckForUpdate].Default, 0);
  EXPECT_FALSE(Framework.GlobalOptions[goAutomaticallyCheckForUpdate].Hint.empty());
}

// Waits (generously) until the background threads have ended.
bool WaitForThreads() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (RunningThreadCount() > 0) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The start-up and shutdown around the main window, in a private settings
// folder, against an update server on the loopback.
class CommonLifeTest : public ::testing::Test {
protected:
  void SetUp() override {
    DonePaths();
    const std::string config = test::MakeTempDir("cfg");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    Dir = config + "Mirtola/Lentiva/";
    mkdir((config + "Mirtola").c_str(), 0700);
    mkdir(Dir.c_str(), 0700);
    OverrideProjectInfo(piWeb, FromUtf8(Server.Base() + "/Lentiva/"));
    InitGlobalOptions();
  }
  void TearDown() override {
    OverrideProjectInfo(piWeb, u"");
    DonePaths();
    InitGlobalOptions();
    Framework.LastUpdate = 0;
  }
  // The settings the start-up reads: the automatic check on, every Period
  // days, last run DaysAgo days ago.
  void WriteSettings(int32_t Period, double DaysAgo) {
    TDIniFile ini(FromUtf8(Dir + "Lentiva.ini"));
    ini.WriteNum(u"Global Options", u"AutomaticallyCheckForUpdate", int32_t(1));
    ini.WriteNum(u"Global Options", u"CheckForUpdateDaysPeriod", Period);
    ini.WriteDateTime(u"Options", u"LastUpdate", Now() - DaysAgo);
  }

  std::string Dir;
  test::THttpTestServer Server;
  test::TAnsweringDialog Dialog;
  TCommonServices Services;
};

// A check is due after more days than the period; it runs in the background,
// so the start-up does not wait for a slow server, and it is quiet when the
// version is current.
TEST_F(CommonLifeTest, UpdateCheckRunsInTheBackgroundWhenThePeriodHasPassed) {
  const struct {
    double DaysAgo;
    int Requests;
  } cases[] = {{8, 1}, {6, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.DaysAgo);
    WriteSettings(7, c.DaysAgo);
    Server.Answer("/Lentiva/version.txt", {200, ToUtf8(GetProjectInfo(piFileVersion)), "", 1500});
    const int before = Server.Requests();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(InitCommon(false, Services));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    if (c.Requests > 0)
      EXPECT_NEAR(Framework.LastUpdate, Now(), 1.0 / 24 / 60);
    else
      EXPECT_NEAR(Framework.LastUpdate, Now() - c.DaysAgo, 1.0 / 24 / 60 / 60);
    ASSERT_TRUE(WaitForThreads());
    EXPECT_EQ(Server.Requests() - before, c.Requests);
    EXPECT_EQ(MessageCount(), 0u); // nothing said
    DoneCommon(Services);
  }
}

// A check from the menu still waiting for a server that answers late when
// the program ends: the shutdown tells it to stop and does not wait for the
// server, and nothing is shown or freed under it.
TEST_F(CommonLifeTest, ShutdownEndsAnUpdateCheckStillWaiting) {
  Server.Answer("/Lentiva/version.txt", {200, "9.9.9.9", "", 5000});
  ASSERT_TRUE(InitCommon(false, Services));
  CommonMenu->CheckForUpdateClick();
  const auto asked = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Server.Requests() == 0 && std::chrono::steady_clock::now() < asked)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(Server.Requests(), 1);
  EXPECT_TRUE(CommonMenu->CheckingForUpdate());
  const auto start = std::chrono::steady_clock::now();
  DoneCommon(Services);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(RunningThreadCount(), 0);
  EXPECT_FALSE(CommonMenu->CheckingForUpdate());
  EXPECT_EQ(MessageCount(), 0u);
}

} // namespace
} // namespace lentiva
