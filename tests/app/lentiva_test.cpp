// The built program as a user starts it, without a display: a run started
// from the command line that ends by itself, a second start handing its
// command line over, settings coming back, a terminating signal, the
// terminal's forms (help, version, unknown parameters), a display that
// cannot be opened and a single-instance guard that cannot work.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "framework/uSingleInstance.h"
#include "platform/uUnicode.h"
#include "support/MuteInstance.h"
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

  using TEnvEdit = std::function<void(std::vector<std::string>&)>;

  TChild Start(const std::vector<std::string>& Args, const TEnvEdit& EditEnv = nullptr) {
    TChild c;
    c.Out = test::MakeTempDir("out") + "stdout.txt";
    std::vector<std::string> env = test::ProgramEnvironment(Config, Runtime);
    if (EditEnv) EditEnv(env);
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

  static std::string Err(const TChild& C) { return test::ReadFileBytes(C.Out + ".err"); }
  // Standard error without the marks of the main window's fields ("cbBurnTime:
  // [Error] ..."), which report the fields' own values, not the terminal use.
  static std::string ErrWithoutFieldMarks(const TChild& C) {
    static const std::regex mark(R"([A-Za-z]+: \[(Error|Warning|Information)\] .*)");
    std::string kept;
    for (const std::string& line : Lines(Err(C)))
      if (!std::regex_match(line, mark)) kept += line + "\n";
    return kept;
  }

  // Removes Name from the environment and, unless Value is null, sets it.
  static void SetVar(std::vector<std::string>& Env, const std::string& Name, const char* Value) {
    std::erase_if(Env, [&](const std::string& v) { return v.rfind(Name + "=", 0) == 0; });
    if (Value) Env.push_back(Name + "=" + Value);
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
  EXPECT_EQ(Err(second), "Command line handed over to the running Lentiva\n");
  EXPECT_EQ(Wait(first), 0);
  ExpectFinishedLog();
}

// A copy that holds the lock and the socket but never answers: the second
// start says so and ends with 3 instead of claiming a hand-over.
TEST_F(ProgramTest, SecondStartWithoutAcknowledgementEndsWithThree) {
  char real[PATH_MAX];
  ASSERT_NE(realpath(Binary.c_str(), real), nullptr);
  const std::string saved = std::getenv("XDG_RUNTIME_DIR");
  setenv("XDG_RUNTIME_DIR", Runtime.c_str(), 1);
  const std::string path = InstanceSocketPath(FromUtf8(real));
  setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  ASSERT_EQ(path.rfind(Runtime, 0), 0u) << path;
  test::TMuteInstance mute(path);
  ASSERT_TRUE(mute.Ready());

  TChild second = Start({"-Exit"});
  EXPECT_EQ(Wait(second), 3);
  EXPECT_EQ(Err(second), "The running Lentiva did not acknowledge the command line\n");
}

TEST_F(ProgramTest, TerminalFormsPrintTheirTextAndEnd) {
  const std::string help = "Parameter\tDescription\n" + std::string(78, '-') + "\nLog\t\t";
  const struct {
    std::vector<std::string> Args;
    int Code;
    std::string Out, Err; // expected parts; an empty Err means nothing on standard error
  } cases[] = {
      {{"-Help"}, 0, help, ""},
      {{"--help"}, 0, "\nrun\t\tSlowdown processor\n", ""},
      {{"-h"}, 0, "\n--version\t\tDisplays the product name and version\n.\n", ""},
      {{"--version"}, 0, "Lentiva 1.2.47.24\n", ""},
      {{"-Help", "--version"}, 0, "\n.\nLentiva 1.2.47.24\n", ""},
      {{"-bogus"}, 2, "", "Warning: Illegal 'bogus' command line parameter.\n"},
      {{"-bogus", "-Help"}, 2, help, "Illegal 'bogus'"},
      // Something else asked: the program runs as asked.
      {{"-bogus", "-run", "-Duration=0.5"}, 0, "[Running]", "Illegal 'bogus'"},
  };
  for (const auto& c : cases) {
    TChild child = Start(c.Args);
    const std::string name = c.Args[0] + (c.Args.size() > 1 ? " " + c.Args[1] : "");
    EXPECT_EQ(Wait(child), c.Code) << name;
    const std::string out = test::ReadFileBytes(child.Out), err = ErrWithoutFieldMarks(child);
    EXPECT_NE(out.find(c.Out), std::string::npos) << name << "\n" << out;
    if (c.Err.empty())
      EXPECT_EQ(err, "") << name;
    else
      EXPECT_NE(err.find(c.Err), std::string::npos) << name << "\n" << err;
  }
}

// A display named in the environment that cannot be opened: one line says so
// and the run goes on without a display; Qt's own complaints stay in the log.
TEST_F(ProgramTest, UnusableDisplayRunsWithoutOne) {
  TChild c = Start({"-run", "-Duration=1"}, [](std::vector<std::string>& Env) {
    SetVar(Env, "DISPLAY", ":55");
    SetVar(Env, "QT_QPA_PLATFORM", nullptr);
  });
  ASSERT_EQ(Wait(c), 0) << Err(c);
  EXPECT_EQ(ErrWithoutFieldMarks(c),
            "The display \":55\" cannot be opened; running without a display\n");
  EXPECT_NE(test::ReadFileBytes(c.Out).find("Lentiva [Running]"), std::string::npos);
  EXPECT_NE(test::ReadFileBytes(Log).find("cannot be opened"), std::string::npos);
}

// Without XDG_RUNTIME_DIR the guard's folder lies under TMPDIR; when it
// belongs to another user (or is open to others) the program runs unguarded
// and says so on the terminal and in the log.
TEST_F(ProgramTest, RefusedSocketFolderIsReported) {
  const std::string tmp = test::MakeTempDir("tmp");
  const std::string dir = tmp + "Lentiva-" + std::to_string(geteuid()) + "/";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  if (geteuid() == 0)
    ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
  else
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  TChild c = Start({"-run", "-Duration=0.5"}, [&](std::vector<std::string>& Env) {
    SetVar(Env, "XDG_RUNTIME_DIR", nullptr);
    SetVar(Env, "TMPDIR", tmp.c_str());
  });
  ASSERT_EQ(Wait(c), 0) << Err(c);
  const std::string refusal = "The folder " + dir + " for the single-instance socket is refused";
  EXPECT_NE(Err(c).find(refusal), std::string::npos) << Err(c);
  EXPECT_NE(test::ReadFileBytes(Log).find(refusal), std::string::npos);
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
