// The built program as a user starts it, without a display: a run started
// from the command line that ends by itself, a second start handing its
// command line over, settings coming back, and a terminating signal.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/ProgramEnv.h"
#include "support/TestEnv.h"

namespace lentiva {
namespace {

const std::string Binary = LENTIVA_BINARY_DIR "/lentiva";

struct TChild {
  pid_t Pid = -1;
  std::string Out;
};

class ProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (access(Binary.c_str(), X_OK) != 0)
      GTEST_SKIP() << "the program is not built yet (" << Binary << "); build the lentiva target";
    Config = test::MakeTempDir("cfg");
    Runtime = test::MakeTempDir("run");
    chmod(Runtime.c_str(), 0700);
    Dir = test::WriteQuietSettings(Config);
    Ini = Dir + "Lentiva.ini";
    Log = Dir + "Log/Lentiva.log";
  }

  TChild Start(const std::vector<std::string>& Args) {
    TChild c;
    c.Out = test::MakeTempDir("out") + "stdout.txt";
    std::vector<std::string> env = test::ProgramEnvironment(Config, Runtime);
    std::vector<char*> envp, argv;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> args{Binary};
    args.insert(args.end(), Args.begin(), Args.end());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, c.Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, (c.Out + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    EXPECT_EQ(posix_spawn(&c.Pid, Binary.c_str(), &fa, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
    return c;
  }

  // The exit code, or -1 when the program had to be killed after the
  // (generous) bound.
  static int Wait(TChild& C, int Seconds = 90) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    int status = 0;
    while (waitpid(C.Pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        kill(C.Pid, SIGKILL);
        waitpid(C.Pid, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static bool WaitForOutput(const TChild& C, const std::string& Text, int Seconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    while (test::ReadFileBytes(C.Out).find(Text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

  static std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < Text.size()) {
      size_t end = Text.find('\n', start);
      if (end == std::string::npos) end = Text.size();
      std::string line = Text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines.push_back(line);
      start = end + 1;
    }
    return lines;
  }

  void ExpectFinishedLog() {
    const auto lines = Lines(test::ReadFileBytes(Log));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(test::ReadFileBytes(Log).find("Started Version 1.2.47.24"), std::string::npos);
    EXPECT_NE(lines.back().find("Finished"), std::string::npos) << lines.back();
  }

  std::string Config, Runtime, Dir, Ini, Log;
};

TEST_F(ProgramTest, HeadlessRunEndsByItselfAndLeavesSettingsAndLog) {
  TChild c = Start({"-run", "-Burn=30", "-Threads=2", "-Duration=2"});
  ASSERT_EQ(Wait(c), 0) << test::ReadFileBytes(c.Out + ".err");
  const std::string out = test::ReadFileBytes(c.Out);
  EXPECT_NE(out.find("Lentiva [Running] | Burn 30.0 % | Threads 2"), std::string::npos) << out;
  const std::string ini = test::ReadFileBytes(Ini);
  for (const char* part :
       {"[Options]", "cbIdlePercent=70.0", "cbBurnPercent=30", "cbIdleTime=0.07", "cbBurnTime=0.03",
        "Threads=2", "Freeze Limit=5000", "LastUpdate=", "[Global Options]",
        "CheckForUpdateDaysPeriod=14", "[Statistics]", "[fMain]", "Left="})
    EXPECT_NE(ini.find(part), std::string::npos) << part << "\n" << ini;
  const auto log = Lines(test::ReadFileBytes(Log));
  ASSERT_GE(log.size(), 2u);
  EXPECT_NE(log[1].find("Started Version 1.2.47.24"), std::string::npos) << log[0] << "\n"
                                                                         << log[1];
  ExpectFinishedLog();
}

TEST_F(ProgramTest, SecondStartHandsOverAndEndsWithOne) {
  TChild first = Start({});
  ASSERT_TRUE(WaitForOutput(first, "Lentiva")) << test::ReadFileBytes(first.Out + ".err");
  TChild second = Start({"-Exit"});
  EXPECT_EQ(Wait(second), 1);
  EXPECT_EQ(Wait(first), 0);
  ExpectFinishedLog();
}

TEST_F(ProgramTest, TerminatingSignalClosesNormally) {
  TChild c = Start({"-run", "-Burn=1"});
  ASSERT_TRUE(WaitForOutput(c, "[Running]")) << test::ReadFileBytes(c.Out + ".err");
  kill(c.Pid, SIGTERM);
  EXPECT_EQ(Wait(c), 0);
  ExpectFinishedLog();
  EXPECT_NE(test::ReadFileBytes(Ini).find("cbBurnPercent=1\r"), std::string::npos);
}

TEST_F(ProgramTest, SettingsComeBackAndBadValuesAreReported) {
  TChild a = Start({"-run", "-Burn=20", "-Threads=3", "-Duration=0.5"});
  ASSERT_EQ(Wait(a), 0);
  TChild b = Start({"-run", "-Duration=1.5", "-Threads=0"});
  ASSERT_EQ(Wait(b), 0);
  const std::string out = test::ReadFileBytes(b.Out);
  EXPECT_NE(out.find("Burn 20.0 % | Threads 1"), std::string::npos) << out;
  EXPECT_NE(test::ReadFileBytes(b.Out + ".err").find("ComboBoxThreads"), std::string::npos);
}

} // namespace
} // namespace lentiva
