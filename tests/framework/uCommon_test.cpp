#include "framework/uCommon.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "framework/HttpTestServer.h"
#include "framework/uDIniFile.h"
#include "framework/uFiles.h"
#include "framework/uMsg.h"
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
  EXPECT_EQ(GlobalParams[goShowSplashScreenWhenApplicationStarts].Num, 0);
  EXPECT_NE(GlobalParams[goAutomaticallyCheckForUpdate].Num, 0);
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

// The whole start-up before the main window, in a private settings folder,
// against an update server on the loopback: a check is due after more days
// than the period, and it is quiet when the version is current.
TEST(CommonStartup, UpdateCheckRunsWhenThePeriodHasPassed) {
  const struct {
    double DaysAgo;
    int Requests;
  } cases[] = {{8, 1}, {6, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.DaysAgo);
    DonePaths();
    const std::string config = test::MakeTempDir("cfg");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const std::string dir = config + "Mirtola/Lentiva/";
    mkdir((config + "Mirtola").c_str(), 0700);
    mkdir(dir.c_str(), 0700);
    const double last = Now() - c.DaysAgo;
    {
      TDIniFile ini(FromUtf8(dir + "Lentiva.ini"));
      ini.WriteNum(u"Global Options", u"CheckForUpdateDaysPeriod", int32_t(7));
      ini.WriteDateTime(u"Options", u"LastUpdate", last);
    }
    test::THttpTestServer server;
    server.Answer("/Lentiva/version.txt", {200, ToUtf8(GetProjectInfo(piFileVersion)), ""});
    OverrideProjectInfo(piWeb, FromUtf8(server.Base() + "/Lentiva/"));
    test::TAnsweringDialog dialog;
    InitGlobalOptions();

    ASSERT_TRUE(InitCommon(false));
    EXPECT_EQ(server.Requests(), c.Requests);
    if (c.Requests > 0)
      EXPECT_NEAR(LastUpdate, Now(), 1.0 / 24 / 60);
    else
      EXPECT_NEAR(LastUpdate, last, 1.0 / 24 / 60 / 60);
    EXPECT_EQ(MessageCount(), 0u); // nothing said
    DoneCommon();
    OverrideProjectInfo(piWeb, u"");
    DonePaths();
    InitGlobalOptions();
    LastUpdate = 0;
  }
}

} // namespace
} // namespace lentiva
