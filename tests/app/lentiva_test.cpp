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

  // Prefix runs the program through another one (for example to drop rights);
  // Env replaces or adds environment entries.
  TChild Start(const std::vector<std::string>& Args, const std::vector<std::string>& Prefix = {},
               const std::vector<std::string>& Env = {}) {
    TChild c;
    c.Out = test::MakeTempDir("out") + "stdout.txt";
    std::vector<std::string> env = test::ProgramEnvironment(Config, Runtime);
    for (const std::string& e : Env) {
      const std::string name = e.substr(0, e.find('=') + 1);
      std::erase_if(env, [&](const std::string& v) { return v.rfind(name, 0) == 0; });
      env.push_back(e);
    }
    std::vector<char*> envp, argv;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = Prefix;
    args.push_back(Binary);
    args.insert(args.end(), Args.begin(), Args.end());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, c.Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, (c.Out + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    EXPECT_EQ(posix_spawn(&c.Pid, args[0].c_str(), &fa, nullptr, argv.data(), envp.data()), 0);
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

// A value that is no number once reached the rating table as an index far out
// of bounds and killed the copy that read it.
TEST_F(ProgramTest, ExpressionWithoutAValueHandedOverLeavesTheRunningCopyAlive) {
  TChild first = Start({});
  ASSERT_TRUE(WaitForOutput(first, "Lentiva")) << test::ReadFileBytes(first.Out + ".err");
  TChild second = Start({"-Burn=EloDif(0 1 4-3mod o(3 1mod"});
  EXPECT_EQ(Wait(second), 1);
  TChild third = Start({"-Exit"});
  EXPECT_EQ(Wait(third), 1);
  EXPECT_EQ(Wait(first), 0);
  // The field that got the expression says why it was not taken.
  const std::string err = test::ReadFileBytes(first.Out + ".err");
  EXPECT_NE(err.find("cbBurnPercent"), std::string::npos) << err;
  EXPECT_NE(err.find("Invalid floating point operation"), std::string::npos) << err;
  ExpectFinishedLog();
}

// With a settings file it may not read, the program once reported the failure
// at every lookup and at the end replaced the file with its own keys, losing
// the user's other sections. Root reads any file, so the program runs as an
// ordinary user here.
TEST_F(ProgramTest, UnreadableSettingsFileIsReportedOnceAndKeepsItsBytes) {
  std::vector<std::string> prefix;
  const std::string setpriv = "/usr/bin/setpriv";
  if (geteuid() == 0) {
    if (access(setpriv.c_str(), X_OK) != 0) GTEST_SKIP() << "setpriv is needed to drop root";
    prefix = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  }
  // Folders the ordinary user owns, reachable through the test's own root.
  const std::string home = test::MakeTempDir("home");
  chmod(test::TestRoot().c_str(), 0711);
  chmod((test::TestRoot() + "tmp/").c_str(), 0711);
  std::vector<std::string> env;
  if (geteuid() == 0) {
    Config = home + "cfg/";
    Runtime = home + "run/";
    for (const std::string& d : {home, Runtime, home + "tmp/"}) {
      mkdir(d.c_str(), 0700);
      ASSERT_EQ(chown(d.c_str(), 65534, 65534), 0) << d;
    }
    Dir = test::WriteQuietSettings(Config);
    for (const std::string& d : {Config, Config + "Mirtola", Dir, Dir + "Lentiva.ini"})
      ASSERT_EQ(chown(d.c_str(), 65534, 65534), 0) << d;
    Ini = Dir + "Lentiva.ini";
    Log = Dir + "Log/Lentiva.log";
    env = {"HOME=" + home, "TMPDIR=" + home + "tmp/", "XDG_DATA_HOME=" + home + "data/",
           "XDG_CACHE_HOME=" + home + "cache/"};
  }
  // The settings that switch the update check off cannot be read: its
  // request goes to a closed port on this machine instead of the network.
  env.insert(env.end(), {"http_proxy=http://127.0.0.1:9", "no_proxy=", "NO_PROXY="});
  const std::string bytes = "\xEF\xBB\xBF[Global Options]\r\nAutomaticallyCheckForUpdate=0\r\n\r\n"
                            "[My Own]\r\nKeep=this\r\n";
  test::WriteFileBytes(Ini, bytes);
  chmod(Ini.c_str(), 0);

  TChild c = Start({"-run", "-Burn=1", "-Duration=1"}, prefix, env);
  EXPECT_EQ(Wait(c), 0) << test::ReadFileBytes(c.Out + ".err");
  chmod(Ini.c_str(), 0600);
  EXPECT_EQ(test::ReadFileBytes(Ini), bytes);
  const std::string err = test::ReadFileBytes(c.Out + ".err");
  const auto count = [&](const std::string& Text) {
    size_t n = 0;
    for (size_t at = err.find(Text); at != std::string::npos; at = err.find(Text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Permission denied"), 1u) << err;
  EXPECT_EQ(count("cannot be read"), 1u) << err;
  EXPECT_EQ(count("settings are not saved"), 1u) << err;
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
