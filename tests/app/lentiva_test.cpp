// The built program as a user starts it, without a display: a run started
// from the command line that ends by itself, a second start handing its
// command line over, settings coming back, terminating signals (also with a
// message open), the terminal's forms (help, version, bad command lines), a
// display that cannot be opened, a guard folder made by another user and a
// program folder whose name looks like parameters.
#include <gtest/gtest.h>

#include <sstream>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "framework/uSingleInstance.h"
#include "platform/uCgroup.h"
#include "platform/uUnicode.h"
#include "support/MuteInstance.h"
#include "support/ProgramEnv.h"
#include "support/Restore.h"
#include "support/Spinner.h"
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

  // An environment edit that replaces or adds the given NAME=value entries.
  static TEnvEdit Vars(std::vector<std::string> Entries) {
    return [Entries = std::move(Entries)](std::vector<std::string>& Env) {
      for (const std::string& e : Entries) {
        const std::string name = e.substr(0, e.find('=') + 1);
        std::erase_if(Env, [&](const std::string& v) { return v.rfind(name, 0) == 0; });
        Env.push_back(e);
      }
    };
  }

  // Starts the program with Args; EditEnv may change its environment; Prefix,
  // when given, is a command (found on the PATH) that runs the program, such
  // as prlimit.
  TChild Start(const std::vector<std::string>& Args, const TEnvEdit& EditEnv = nullptr,
               const std::vector<std::string>& Prefix = {}) {
    TChild c;
    c.Out = test::MakeTempDir("out") + "stdout.txt";
    std::vector<std::string> env = test::ProgramEnvironment(Config, Runtime);
    Vars(ExtraEnv)(env);
    if (EditEnv) EditEnv(env);
    std::vector<char*> envp, argv;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = Prefix;
    args.push_back(Program);
    args.insert(args.end(), Args.begin(), Args.end());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, c.Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, (c.Out + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    EXPECT_EQ(posix_spawnp(&c.Pid, argv[0], &fa, nullptr, argv.data(), envp.data()), 0);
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

  // Waits until the log holds Text.
  bool WaitForLog(const std::string& Text, int Seconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    while (test::ReadFileBytes(Log).find(Text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

  // As root, the program is to run as the ordinary user User: its folders
  // become that user's, and the command that runs it so is returned (empty
  // when the test already runs as an ordinary user, or null when setpriv is
  // missing).
  std::optional<std::vector<std::string>> AsOrdinaryUser(uid_t User) {
    if (geteuid() != 0) return std::vector<std::string>{};
    if (access("/usr/bin/setpriv", X_OK) != 0) return std::nullopt;
    // The user must reach its folders.
    chmod(test::TestRoot().c_str(), 0711);
    chmod((test::TestRoot() + "tmp").c_str(), 0711);
    for (const std::string& dir : {Config, Config + "Mirtola", Dir, Runtime, Ini})
      if (chown(dir.c_str(), User, User) != 0) return std::nullopt;
    ExtraEnv = {"HOME=" + Config, "XDG_CACHE_HOME=" + Config + "cache/", "XDG_DATA_HOME=" + Config,
                "TMPDIR=" + Config};
    return std::vector<std::string>{"/usr/bin/setpriv", "--reuid=" + std::to_string(User),
                                    "--regid=" + std::to_string(User), "--clear-groups", "--"};
  }

  std::string Config, Runtime, Dir, Ini, Log;
  // The program file started, and further environment entries for it.
  std::string Program = Binary;
  std::vector<std::string> ExtraEnv;
};

TEST_F(ProgramTest, HeadlessRunEndsByItselfAndLeavesSettingsAndLog) {
  TChild c = Start({"-run", "-Burn=30", "-Threads=2", "-Duration=2"});
  ASSERT_EQ(Wait(c), 0) << test::ReadFileBytes(c.Out + ".err");
  const std::string out = test::ReadFileBytes(c.Out);
  EXPECT_NE(out.find("Lentiva [Running] | Burn 30.0 % | Threads 2"), std::string::npos) << out;
  // The command line's values were for this run, and the offscreen window
  // has no place of its own: neither is stored.
  const std::string ini = test::ReadFileBytes(Ini);
  for (const char* part :
       {"[Options]", "cbIdleTime=0.05", "Threads=1", "Freeze Limit=5000",
        "LastUpdate=", "[Global Options]", "AutomaticallyCheckForUpdate=0", "[Statistics]"})
    EXPECT_NE(ini.find(part), std::string::npos) << part << "\n" << ini;
  for (const char* part : {"cbBurnPercent=30", "Threads=2", "[fMain]"})
    EXPECT_EQ(ini.find(part), std::string::npos) << part << "\n" << ini;
  const auto log = Lines(test::ReadFileBytes(Log));
  ASSERT_GE(log.size(), 2u);
  EXPECT_NE(log[1].find("Started Version 1.2.47.24"), std::string::npos) << log[0] << "\n"
                                                                         << log[1];
  ExpectFinishedLog();
}

// The settings file keeps what the user set and what the program must
// remember, not every default: a first run that changed nothing once stored
// all nine global options.
TEST_F(ProgramTest, AFirstRunStoresNoDefaultsOfTheGlobalOptions) {
  std::filesystem::remove_all(Config);
  Config = test::MakeTempDir("first");
  TChild c = Start({"-run", "-Burn=1", "-Duration=0.3"},
                   Vars({"http_proxy=http://127.0.0.1:9", "no_proxy=", "NO_PROXY="}));
  ASSERT_EQ(Wait(c), 0) << Err(c);
  const std::string ini = test::ReadFileBytes(Config + "Mirtola/Lentiva/Lentiva.ini");
  ASSERT_NE(ini.find("[Statistics]"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("[Global Options]"), std::string::npos) << ini;
  for (const char* key : {"StartMenuIcon", "DesktopIcon", "QuickLaunchIcon", "RunAfterStartUp",
                          "ShowSplashScreen", "WindowBackground", "CheckForUpdate"})
    EXPECT_EQ(ini.find(key), std::string::npos) << key << "\n" << ini;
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
  const std::string path = [&] {
    const test::TRestoreEnv runtime("XDG_RUNTIME_DIR", Runtime);
    return InstanceSocketPath(FromUtf8(real));
  }();
  ASSERT_EQ(path.rfind(Runtime, 0), 0u) << path;
  test::TMuteInstance mute(path);
  ASSERT_TRUE(mute.Ready());

  TChild second = Start({"-Exit"});
  EXPECT_EQ(Wait(second), 3);
  EXPECT_EQ(Err(second), "The running Lentiva did not acknowledge the command line\n");
}

// What a terminal user meets: the texts asked for on standard output and
// nothing else there, each problem once on standard error naming the
// parameter as typed, and the exit code. A line with a problem starts
// nothing.
TEST_F(ProgramTest, CommandLinesGiveTheirExitCodeAndTexts) {
  TChild h = Start({"--help"});
  ASSERT_EQ(Wait(h), 0) << Err(h);
  const std::string help = test::ReadFileBytes(h.Out);
  ASSERT_EQ(help.rfind("Parameter   Description\n-----", 0), 0u) << help;
  for (const char* row : {"\n-Log        Logging level: Log[", "\n-run        Slowdown processor\n",
                          "\n-Help       Lists the parameters\n",
                          "\n--version   Displays the product name and version\n"})
    EXPECT_NE(help.find(row), std::string::npos) << row << "\n" << help;
  // The list is the last thing printed.
  const std::string last = "\n--version   Displays the product name and version\n";
  EXPECT_EQ(help.substr(help.size() - std::min(help.size(), last.size())), last) << help;
  EXPECT_EQ(help.find("dialog"), std::string::npos) << help;

  const std::string version = "Lentiva 1.2.47.24\n";
  const std::string illegal = "Illegal 'bogus' command line parameter.\n";
  const struct {
    std::vector<std::string> Args;
    int Code;
    std::string Out, Err; // exact, except an Err ending in "*": its beginning
  } cases[] = {
      {{"--version"}, 0, version, ""},
      {{"-h"}, 0, help, ""},
      {{"-Help", "--version"}, 0, help + version, ""},
      {{"-bogus"}, 2, "", illegal},
      {{"-bogus", "-Help"}, 2, help, illegal},
      {{"-bogus", "-run", "-Duration=0.5"}, 2, "", illegal},
      {{"-run", "-Burn=150", "-Duration=1"}, 2, "", "-Burn=150: Value 150 out of range 0..100\n"},
      {{"-run", "-Burn=abc", "-Duration=1"}, 2, "", "-Burn=abc: Undeclared identifier 'abc'\n"},
      {{"-Threads=0", "-run"}, 2, "", "-Threads=0: Value 0 out of range 1..1048576\n"},
      {{"-run", "-Duration=abc"},
       2,
       "",
       "-Duration=abc: Expression expected but 'abc' found; Line too long, unused chars\n"},
      {{"-run", "-Duration=-5"}, 2, "", "-Duration=-5: *"},
      {{"-run", "-Duration=1e308"}, 2, "", "-Duration=1e308: *"},
      {{"-Duration=2"}, 2, "", "-Duration=2: a duration needs -run on the same command line\n"},
      {{"-run", "-CPUs=99999"}, 2, "", "-CPUs=99999: *"},
      {{"-Log=bogus", "-run", "-Duration=1"}, 2, "", "-Log=bogus: no logging level *"},
  };
  for (const auto& c : cases) {
    std::string name;
    for (const auto& a : c.Args) name += a + " ";
    SCOPED_TRACE(name);
    TChild child = Start(c.Args);
    EXPECT_EQ(Wait(child, 30), c.Code);
    EXPECT_EQ(test::ReadFileBytes(child.Out), c.Out);
    if (!c.Err.empty() && c.Err.back() == '*') {
      const std::string err = Err(child), start = c.Err.substr(0, c.Err.size() - 1);
      EXPECT_EQ(err.rfind(start, 0), 0u) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    } else {
      EXPECT_EQ(Err(child), c.Err);
    }
  }
  // A level name as the help lists it, and values that fit, run as asked.
  TChild ok = Start({"-run", "-Burn=30", "-Duration=0.5", "-Log=Fatal Error"});
  EXPECT_EQ(Wait(ok), 0);
  EXPECT_NE(test::ReadFileBytes(ok.Out).find("Lentiva [Running] | Burn 30.0 %"), std::string::npos)
      << test::ReadFileBytes(ok.Out);
  EXPECT_EQ(Err(ok), "");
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

// Without XDG_RUNTIME_DIR the guard's folder lies in the shared temporary
// folder, where another local user may make it first (here root, or, for a
// test run as an ordinary user, a folder open to everybody). The program,
// run as an ordinary user, never uses that folder and keeps its guard in a
// private one: a second start still hands its command line over.
TEST_F(ProgramTest, ASocketFolderMadeByAnotherUserKeepsTheGuardOn) {
  constexpr uid_t User = 65534;
  const auto prefix = AsOrdinaryUser(User);
  if (!prefix) GTEST_SKIP() << "setpriv is needed to run as an ordinary user";
  const uid_t user = geteuid() == 0 ? User : geteuid();
  const std::string shared = test::MakeTempDir("shared");
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string squatted = shared + "Lentiva-" + std::to_string(user) + "/";
  ASSERT_EQ(mkdir(squatted.c_str(), 0777), 0);
  ASSERT_EQ(chmod(squatted.c_str(), 0777), 0);
  const TEnvEdit env = [&](std::vector<std::string>& Env) {
    SetVar(Env, "XDG_RUNTIME_DIR", nullptr);
    SetVar(Env, "TMPDIR", shared.c_str());
  };
  TChild first = Start({}, env, *prefix);
  ASSERT_TRUE(WaitForOutput(first, "Lentiva")) << Err(first);
  TChild second = Start({"-Exit"}, env, *prefix);
  EXPECT_EQ(Wait(second), 1) << Err(second);
  EXPECT_EQ(Wait(first), 0);
  EXPECT_EQ(ErrWithoutFieldMarks(first), "");
  EXPECT_NE(test::ReadFileBytes(Log).find("The folder " + squatted +
                                          " for the single-instance socket is refused"),
            std::string::npos)
      << test::ReadFileBytes(Log);
  // Nothing of the program's went into the other user's folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(squatted),
                          std::filesystem::directory_iterator()),
            0);
}

// The program's folder may hold blanks, quotes and what looks like
// parameters: none of it is ever read as one, neither at a start nor in the
// command line a second start hands over.
TEST_F(ProgramTest, AFolderNameIsNeverReadAsParameters) {
  const std::string dir = test::MakeTempDir("prog") + "a -run -Duration=3 \"b -bogus/";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  Program = dir + "lentiva";
  ASSERT_EQ(symlink(Binary.c_str(), Program.c_str()), 0);
  TChild help = Start({"-Help"});
  EXPECT_EQ(Wait(help), 0);
  EXPECT_EQ(Err(help), "");
  EXPECT_EQ(test::ReadFileBytes(help.Out).find("[Running]"), std::string::npos);

  TChild first = Start({});
  ASSERT_TRUE(WaitForOutput(first, "Lentiva")) << Err(first);
  TChild second = Start({"-Exit"});
  EXPECT_EQ(Wait(second), 1) << Err(second);
  EXPECT_EQ(Wait(first), 0);
  EXPECT_EQ(test::ReadFileBytes(first.Out).find("[Running]"), std::string::npos);
  EXPECT_EQ(Err(first), "");
  EXPECT_EQ(test::ReadFileBytes(Log).find("Illegal"), std::string::npos);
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
  // The parameter that got the expression says why it was not taken.
  const std::string err = test::ReadFileBytes(first.Out + ".err");
  EXPECT_NE(err.find("-Burn=EloDif(0 1 4-3mod o(3 1mod: "), std::string::npos) << err;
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

  TChild c = Start({"-run", "-Burn=1", "-Duration=1"}, Vars(env), prefix);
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

// With a display the message dialog plays its level's sound. A theme sound
// that could not be played was reported as an error message, whose dialog
// played the error sound again, until the stack ran out; a named pipe as the
// warning sound held the program for ever in opening it. Without a display
// no dialog shows, so the toolkit's minimal platform stands in for one; each
// dialog here closes by its countdown.
TEST_F(ProgramTest, UnplayableDialogSoundsLeaveTheProgramRunning) {
  const std::string data = test::MakeTempDir("data"), tmp = test::MakeTempDir("tmp");
  const std::string sounds = data + "sounds/freedesktop/stereo/";
  std::filesystem::create_directories(sounds);
  test::WriteFileBytes(sounds + "dialog-error.wav", "");
  ASSERT_EQ(mkfifo((sounds + "dialog-warning.wav").c_str(), 0600), 0);
  // An error before the log runs: the program's temporary folder is a link.
  ASSERT_EQ(symlink("/nonexistent", (tmp + "_Lentiva_" + std::to_string(geteuid())).c_str()), 0);
  // A warning: a stored thread count that is no number.
  test::WriteFileBytes(Ini, "[Options]\nThreads=many\n");
  TChild c = Start({"-run", "-Duration=1"}, [&](std::vector<std::string>& Env) {
    SetVar(Env, "XDG_DATA_HOME", data.c_str());
    SetVar(Env, "TMPDIR", tmp.c_str());
    SetVar(Env, "QT_QPA_PLATFORM", "minimal");
    SetVar(Env, "DISPLAY", ":199");
    SetVar(Env, "WAYLAND_DISPLAY", nullptr);
  });
  // Two dialogs of 15 seconds, then the run of one second.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  bool ran = false;
  while (!ran && std::chrono::steady_clock::now() < end) {
    int status;
    ASSERT_EQ(waitpid(c.Pid, &status, WNOHANG), 0)
        << "the program ended: " << (WIFSIGNALED(status) ? "signal " : "exit code ")
        << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
    ran = test::ReadFileBytes(Log).find("Run duration elapsed") != std::string::npos;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  kill(c.Pid, SIGTERM);
  EXPECT_EQ(Wait(c), 0);
  ASSERT_TRUE(ran) << test::ReadFileBytes(Log);
  ExpectFinishedLog();
  const std::string log = test::ReadFileBytes(Log);
  const size_t first = log.find("cannot be played");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("cannot be played", first + 1), std::string::npos) << log;
  EXPECT_NE(log.find("dialog-warning.wav cannot be played: not a regular file"), std::string::npos)
      << log;
}

// Every name the log tried and every line it wrote once asked its own
// question: nine to eleven error messages per start.
TEST_F(ProgramTest, ALogFolderThatIsAFileIsReportedOnce) {
  test::WriteFileBytes(Dir + "Log", "a file where the log folder goes");
  TChild c = Start({"-run", "-Duration=1"});
  ASSERT_EQ(Wait(c), 0) << Err(c);
  const std::string err = ErrWithoutFieldMarks(c);
  EXPECT_EQ(Lines(err).size(), 1u) << err;
  EXPECT_NE(err.find("cannot be written"), std::string::npos) << err;
  EXPECT_NE(test::ReadFileBytes(c.Out).find("[Running]"), std::string::npos);
}

// What the settings file holds for Key in Section; "(none)" without the key.
std::string StoredValue(const std::string& Ini, const std::string& Section,
                        const std::string& Key) {
  const size_t start = Ini.find("[" + Section + "]\r\n");
  if (start == std::string::npos) return "(none)";
  const size_t end = Ini.find("\r\n[", start + 1);
  const std::string body = "\r\n" + Ini.substr(start, end - start) + "\r\n";
  const size_t at = body.find("\r\n" + Key + "=");
  if (at == std::string::npos) return "(none)";
  const size_t from = at + Key.size() + 3;
  return body.substr(from, body.find("\r\n", from) - from);
}

// Every stored value with absurd content: a number far outside its range, a
// negative one where none can be, text that is no number, and values within
// the range, which come back exactly. Written back is what was read (the
// main window's fields keep the text the user typed, and show what they took
// from it); once -1 stopped the watchdog for 49 days, a negative run count
// became 0 after the run was counted, a negative run time stayed negative,
// a huge check period became 0 (a check at every start) and a huge date
// vanished.
TEST_F(ProgramTest, StoredValuesAreReadWithinTheirRangesAndWrittenBackSo) {
  const std::string nines(400, '9');
  const std::string now = [] {
    char year[8];
    const std::time_t t = std::time(nullptr);
    std::strftime(year, sizeof year, "%Y-", std::localtime(&t));
    return std::string(year);
  }();
  // Expected values: exact, or "now" (this year's date), or "small" (a count
  // that only this run added to).
  const struct {
    const char* Section;
    const char* Key;
    std::vector<std::string> Stored, Written;
  } rows[] = {
      {"Options",
       "Freeze Limit",
       {"-1", nines, "abc", "7000"},
       {"0", "2147483647", "5000", "7000"}},
      {"Options",
       "LastUpdate",
       {"99999999-01-01", "9999-12-31 23:59:59.999", "abc", "2020-01-02 03:04:05"},
       {"now", "now", "", "2020-01-02 03:04:05"}},
      {"Options", "cbIdleTime", {"-5", nines, "abc", "0"}, {"-5", nines, "abc", "0"}},
      {"Options", "cbBurnTime", {"-5", nines, "abc", "0"}, {"-5", nines, "abc", "0"}},
      {"Options", "cbIdlePercent", {"", "", "", "0.0"}, {"0.0", "50.0", "50.0", "0.0"}},
      {"Options", "cbBurnPercent", {"", "", "", "100.0"}, {"100.0", "50.0", "50.0", "100.0"}},
      {"Options", "Threads", {"-5", nines, "abc", "2"}, {"-5", nines, "abc", "2"}},
      {"Global Options",
       "ShowSplashScreenWhenApplicationStarts",
       {"-2", nines, "abc", "0"},
       {"0", "1", "1", "0"}},
      {"Global Options",
       "WindowBackgroundColor",
       {"-" + nines, nines, "abc", "255"},
       {"-2147483648", "2147483647", "-16777201", "255"}},
      {"Global Options",
       "CheckForUpdateDaysPeriod",
       {"-5", nines, "abc", "7"},
       {"0", "365", "14", "7"}},
      {"Global Options", "AutomaticallyCheckForUpdate", {"0", "0", "0", "0"}, {"0", "0", "0", "0"}},
      {"Statistics", "RunCount", {"-1", nines, "abc", "41"}, {"1", "4294967295", "1", "42"}},
      {"Statistics",
       "RunTime",
       {"-9223372036854775808", nines, "abc", "1000"},
       {"small", "9223372036854775806", "small", "small"}},
      {"Statistics",
       "ReadBytes",
       {"-1", nines, "abc", "0"},
       {"small", "9223372036854775806", "small", "small"}},
      {"Statistics",
       "WriteCount",
       {"-1", nines, "abc", "0"},
       {"small", "4294967295", "small", "small"}},
  };
  for (size_t v = 0; v < 4; ++v) {
    SCOPED_TRACE("values " + std::to_string(v));
    std::map<std::string, std::string> sections;
    for (const auto& r : rows)
      sections[r.Section] += std::string(r.Key) + "=" + r.Stored[v] + "\r\n";
    std::string text = "\xEF\xBB\xBF";
    for (const auto& [name, keys] : sections) text += "[" + name + "]\r\n" + keys + "\r\n";
    test::WriteFileBytes(Ini, text);
    TChild c = Start({"-run", "-Burn=1", "-Threads=1", "-Duration=0.3"});
    ASSERT_EQ(Wait(c), 0) << Err(c);
    const std::string ini = test::ReadFileBytes(Ini);
    for (const auto& r : rows) {
      const std::string written = StoredValue(ini, r.Section, r.Key);
      const std::string& expected = r.Written[v];
      if (expected == "now") {
        EXPECT_EQ(written.rfind(now, 0), 0u) << r.Key << "=" << written;
      } else if (expected == "small") {
        EXPECT_TRUE(!written.empty() &&
                    written.find_first_not_of("0123456789") == std::string::npos &&
                    written.size() < 10)
            << r.Key << "=" << written;
      } else {
        EXPECT_EQ(written, expected) << r.Key;
      }
    }
  }
}

// The status line named the thread count asked for ("Threads 1048576")
// while the machine's cap let 128 run; and every count beyond the range is
// taken alike, with the field's out-of-range message and no run, whether
// written in digits or as an expression. The cap follows the process limit,
// lowered here so that few threads start.
TEST_F(ProgramTest, TheStatusLineShowsTheThreadsThatRun) {
  for (const char* threads : {"99999999999", "2^40", "1048577"}) {
    SCOPED_TRACE(threads);
    TChild c = Start({"-run", "-Burn=1", "-Duration=1", std::string("-Threads=") + threads});
    EXPECT_EQ(Wait(c), 2) << Err(c);
    EXPECT_NE(Err(c).find("out of range 1..1048576"), std::string::npos) << Err(c);
  }
  {
    TChild c = Start({"-run", "-Burn=1", "-Duration=1", "-Threads=1048576"}, nullptr,
                     {"prlimit", "--nproc=40"});
    ASSERT_EQ(Wait(c), 0) << Err(c);
    const std::string err = Err(c);
    const std::smatch started = [&] {
      std::smatch m;
      std::regex_search(err, m, std::regex("starts '([0-9]+)' burn threads instead of '1048576'"));
      return m;
    }();
    ASSERT_FALSE(started.empty()) << err;
    const std::string out = test::ReadFileBytes(c.Out);
    EXPECT_NE(out.find("[Running] | Burn 1.0 % | Threads " + started[1].str() + " |"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Threads 1048576"), std::string::npos) << out;
  }
}

TEST_F(ProgramTest, TerminatingSignalClosesNormally) {
  TChild c = Start({"-run", "-Burn=1"});
  ASSERT_TRUE(WaitForOutput(c, "[Running]")) << test::ReadFileBytes(c.Out + ".err");
  kill(c.Pid, SIGTERM);
  EXPECT_EQ(Wait(c), 0);
  ExpectFinishedLog();
}

// A termination signal while a message waits for its answer, with a display
// (Qt's minimal platform stands in for one): the message closes unanswered
// and the program ends normally at once, not after the message's countdown.
// Once while start-up shows a message about the command line, before the
// window and the message loop; once with a message in the running loop.
TEST_F(ProgramTest, TerminatingSignalClosesAnOpenMessage) {
  const TEnvEdit display = [](std::vector<std::string>& Env) {
    SetVar(Env, "DISPLAY", ":55");
    SetVar(Env, "QT_QPA_PLATFORM", "minimal");
  };
  const struct {
    std::vector<std::string> Args;
    std::string Settings, Message;
  } cases[] = {
      {{"-bogus"}, "", "Illegal 'bogus' command line parameter."},
      {{}, "[Options]\r\ncbIdleTime=abc\r\n", "Stored settings that cannot be used"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    test::WriteFileBytes(Ini, "\xEF\xBB\xBF[Global Options]\r\nAutomaticallyCheckForUpdate=0\r\n" +
                                  c.Settings);
    std::remove(Log.c_str());
    TChild child = Start(c.Args, display);
    ASSERT_TRUE(WaitForLog(c.Message)) << Err(child);
    // The message is shown after it has been logged.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(child.Pid, SIGTERM);
    // Well within the message's 15 seconds.
    EXPECT_EQ(Wait(child, 8), 0);
    ExpectFinishedLog();
    // The settings were stored.
    EXPECT_NE(test::ReadFileBytes(Ini).find("[Statistics]"), std::string::npos);
  }
}

// The sound output, the sound decoder, the HTTP client and the numerical
// library are loaded when first needed: a running program that has played,
// downloaded and calculated nothing has none of them (nor what they need)
// in its memory.
TEST_F(ProgramTest, OptionalLibrariesAreNotLoadedUntilNeeded) {
  TChild c = Start({"-run", "-Burn=1"});
  ASSERT_TRUE(WaitForOutput(c, "[Running]")) << Err(c);
  const std::string maps = test::ReadFileBytes("/proc/" + std::to_string(c.Pid) + "/maps");
  kill(c.Pid, SIGTERM);
  EXPECT_EQ(Wait(c), 0);
  ASSERT_NE(maps.find("libQt6Core"), std::string::npos) << maps;
  for (const char* library : {"libSDL2", "libsndfile", "libcurl", "libalglib"})
    EXPECT_EQ(maps.find(library), std::string::npos) << library;
}

TEST_F(ProgramTest, CommandLineValuesApplyToTheirRunOnly) {
  test::WriteFileBytes(Ini, "\xEF\xBB\xBF[Global Options]\r\nAutomaticallyCheckForUpdate=0\r\n"
                            "[Options]\r\ncbIdleTime=0.3\r\ncbBurnTime=0.1\r\nThreads=2\r\n");
  TChild a = Start({"-Threads=3", "-run", "-Burn=40", "-Duration=1.5"});
  ASSERT_EQ(Wait(a), 0) << Err(a);
  EXPECT_NE(test::ReadFileBytes(a.Out).find("Burn 40.0 % | Threads 3"), std::string::npos)
      << test::ReadFileBytes(a.Out);
  const std::string ini = test::ReadFileBytes(Ini);
  for (const char* part : {"cbIdleTime=0.3\r", "cbBurnTime=0.1\r", "Threads=2\r"})
    EXPECT_NE(ini.find(part), std::string::npos) << part << "\n" << ini;
  // ... and a later plain start runs as the user had set it, without errors.
  TChild b = Start({"-run", "-Duration=1.5"});
  ASSERT_EQ(Wait(b), 0);
  EXPECT_NE(test::ReadFileBytes(b.Out).find("Burn 25.0 % | Threads 2"), std::string::npos)
      << test::ReadFileBytes(b.Out);
  EXPECT_EQ(test::ReadFileBytes(b.Out + ".err"), "");
}

// The record of a headless run: one line a second, each written as it is
// made, parsed back; a file that cannot be written ends the line with two.
TEST_F(ProgramTest, RecordWritesALineEverySecondAndABadPathEndsWithTwo) {
  const std::string record = Dir + "run.csv";
  TChild c = Start({"-run", "-Burn=20", "-Threads=2", "-Duration=3.5", "-Record=" + record});
  ASSERT_EQ(Wait(c), 0) << test::ReadFileBytes(c.Out + ".err");
  const auto lines = Lines(test::ReadFileBytes(record));
  ASSERT_GE(lines.size(), 4u) << test::ReadFileBytes(record);
  EXPECT_EQ(lines[0], "Time (s),Requested (%),Achieved (%),Total Usage (%),Speed Left (%),"
                      "Burn Threads,Priority");
  double previous = -1;
  bool burned = false;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> fields;
    std::stringstream line(lines[i]);
    for (std::string f; std::getline(line, f, ',');) fields.push_back(f);
    if (lines[i].back() == ',') fields.push_back("");
    ASSERT_EQ(fields.size(), 7u) << lines[i];
    const double time = std::stod(fields[0]);
    EXPECT_GT(time, previous) << lines[i];
    previous = time;
    EXPECT_TRUE(fields[1].empty() || fields[1] == "20.0") << lines[i];
    if (!fields[2].empty()) {
      burned = true;
      EXPECT_GE(std::stod(fields[2]), 0) << lines[i];
      EXPECT_LE(std::stod(fields[2]), 100) << lines[i];
    }
    EXPECT_TRUE(fields[5] == "0" || fields[5] == "1" || fields[5] == "2") << lines[i];
    EXPECT_TRUE(fields[6] == "Normal" || fields[6] == "High") << lines[i];
  }
  EXPECT_TRUE(burned);
  // The log tells where the burn threads went.
  EXPECT_NE(test::ReadFileBytes(Log).find("2 burn threads pinned"), std::string::npos);

  TChild bad = Start({"-run", "-Duration=1", "-Record=" + Dir + "no/such/folder/run.csv"});
  EXPECT_EQ(Wait(bad, 30), 2);
  const std::string err = test::ReadFileBytes(bad.Out + ".err");
  EXPECT_NE(err.find("Cannot write the record"), std::string::npos) << err;
  EXPECT_EQ(test::ReadFileBytes(bad.Out).find("[Running]"), std::string::npos);
}

// An ordinary user with a tight process limit asks for an absurd number of
// threads. Other processes of that user already use up half the limit, so the
// system refuses threads below the program's own cap: the program must still
// report its state, end on time and warn once.
TEST_F(ProgramTest, AHugeThreadCountUnderAProcessLimitStaysResponsive) {
  // A user of its own, so that no other test's processes count against it.
  constexpr uid_t User = 64721;
  constexpr int Limit = 40;
  std::vector<std::string> asUser;
  if (getuid() == 0) {
    asUser = {"setpriv", "--reuid=" + std::to_string(User), "--regid=" + std::to_string(User),
              "--clear-groups"};
    // The user must reach its folders.
    chmod(test::TestRoot().c_str(), 0711);
    chmod((test::TestRoot() + "tmp").c_str(), 0711);
    for (const std::string& dir : {Config, Config + "Mirtola", Dir, Runtime})
      ASSERT_EQ(chown(dir.c_str(), User, User), 0) << dir;
    ASSERT_EQ(chown(Ini.c_str(), User, User), 0);
    ExtraEnv = {"HOME=" + Config, "XDG_CACHE_HOME=" + Config, "XDG_DATA_HOME=" + Config,
                "TMPDIR=" + Config};
  }
  std::vector<pid_t> sleepers;
  for (int i = 0; i < Limit / 2; ++i) {
    std::vector<std::string> args = asUser;
    args.insert(args.end(), {"sleep", "120"});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    ASSERT_EQ(posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    sleepers.push_back(pid);
  }
  std::vector<std::string> prefix = {"prlimit", "--nproc=" + std::to_string(Limit)};
  prefix.insert(prefix.end(), asUser.begin(), asUser.end());
  TChild c = Start({"-run", "-Threads=1048576", "-Burn=1", "-Duration=3"}, nullptr, prefix);
  const int code = Wait(c);
  for (pid_t pid : sleepers) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  const std::string errors = test::ReadFileBytes(c.Out + ".err");
  ASSERT_EQ(code, 0) << errors;
  EXPECT_NE(test::ReadFileBytes(c.Out).find("Lentiva [Running] |"), std::string::npos) << errors;
  // The cap was announced; the refusal was warned about once, if at all.
  EXPECT_NE(errors.find("instead of"), std::string::npos) << errors;
  const std::string log = test::ReadFileBytes(Log);
  const auto count = [](const std::string& Text, const std::string& Part) {
    size_t n = 0;
    for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(log, "Cannot start a worker thread"), 1u) << log;
  EXPECT_LE(count(errors, "Cannot start a worker thread"), 1u) << errors;
  ExpectFinishedLog();
}

// ---- Slowing one program -------------------------------------------------------------

// The mechanisms this machine offers the test's user: the signals always,
// cgroup v1 where its cpu hierarchy may be written.
std::vector<std::string> Mechanisms() {
  std::vector<std::string> list = {"signals"};
  TCgroupHierarchy h;
  std::u16string reason;
  std::string parent;
  if (FindCgroupV1("", h, reason) &&
      FindParentGroup(h, {GroupOfProcess(h, getpid())}, parent, reason))
    list.push_back("cgroup1");
  return list;
}

// The groups a program with this id made in the cgroup v1 cpu hierarchy
// and left there.
std::vector<std::string> LeftGroups(pid_t Program) {
  std::vector<std::string> left;
  TCgroupHierarchy h;
  std::u16string reason;
  if (!FindCgroupV1("", h, reason)) return left;
  const std::string mine = "lentiva-" + std::to_string(Program) + "-";
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(h.Mount, ec))
    if (e.is_directory() && e.path().filename().string().rfind(mine, 0) == 0)
      left.push_back(e.path().string());
  return left;
}

// A process chosen by its id and a command started by the program are each
// held at their share by every mechanism, shown with the achieved share on
// the status line, and left running at full speed with nothing left behind.
TEST_F(ProgramTest, SlowsOneProgramByEachMechanismAndLeavesNothing) {
  for (const std::string& mechanism : Mechanisms()) {
    SCOPED_TRACE(mechanism);
    test::TSpinner spinner;
    TChild c = Start({"-Pid=" + std::to_string(spinner.Pid()), "-Burn=20", "-Duration=3.5"},
                     Vars({"LENTIVA_LIMIT_MECHANISM=" + mechanism}));
    ASSERT_EQ(Wait(c), 0) << Err(c);
    const std::string out = test::ReadFileBytes(c.Out);
    const std::string shown = mechanism == "signals" ? "signals" : "cgroup v1";
    EXPECT_NE(out.find("Lentiva [Running] | Target "), std::string::npos) << out;
    EXPECT_NE(out.find("(" + std::to_string(spinner.Pid()) + ") | Quota 20.0 % by " + shown +
                       " | Achieved "),
              std::string::npos)
        << out;
    EXPECT_EQ(ErrWithoutFieldMarks(c), "");
    EXPECT_TRUE(test::TSpinner::Runs(spinner.Pid()));
    EXPECT_EQ(LeftGroups(c.Pid), std::vector<std::string>());
    // Neither the program nor its share is stored.
    const std::string ini = test::ReadFileBytes(Ini);
    EXPECT_EQ(ini.find("cbBurnPercent=20"), std::string::npos) << ini;
    EXPECT_EQ(ini.find(std::to_string(spinner.Pid())), std::string::npos) << ini;
  }
  // A command with more than one processor's share; the last one started
  // is remembered.
  TChild c = Start({"-Exec=sh -c \"sleep 1; exit 4\"", "-Burn=150"});
  ASSERT_EQ(Wait(c), 0) << Err(c);
  EXPECT_NE(test::ReadFileBytes(c.Out).find("| Target sh -c \"sleep 1; exit 4\" | Quota 150.0 %"),
            std::string::npos)
      << test::ReadFileBytes(c.Out);
  // A program that ends ends the run, and the program without a display.
  EXPECT_EQ(ErrWithoutFieldMarks(c), "Information: The run ends (sh -c \"sleep 1; exit 4\"): the "
                                     "program ended (exit code 4).\n");
  EXPECT_NE(test::ReadFileBytes(Ini).find("Target Command=sh -c \"sleep 1; exit 4\""),
            std::string::npos)
      << test::ReadFileBytes(Ini);
}

// An ordinary user gets the signals (the cgroup hierarchies are closed to it)
// and the reason is logged; another user's program is refused.
TEST_F(ProgramTest, AnOrdinaryUserSlowsItsOwnProgramBySignals) {
  constexpr uid_t User = 65534;
  const auto prefix = AsOrdinaryUser(User);
  if (!prefix) GTEST_SKIP() << "setpriv is needed to run as an ordinary user";
  test::TSpinner own(0, 0, geteuid() == 0 ? User : 0);
  TChild c =
      Start({"-Pid=" + std::to_string(own.Pid()), "-Burn=30", "-Duration=2.5"}, nullptr, *prefix);
  ASSERT_EQ(Wait(c), 0) << Err(c);
  EXPECT_NE(test::ReadFileBytes(c.Out).find("| Quota 30.0 % by signals | Achieved "),
            std::string::npos)
      << test::ReadFileBytes(c.Out);
  EXPECT_NE(test::ReadFileBytes(Log).find("Mechanisms not used: "), std::string::npos)
      << test::ReadFileBytes(Log);
  EXPECT_TRUE(test::TSpinner::Runs(own.Pid()));

  TChild other = Start({"-Pid=1", "-Burn=30"}, nullptr, *prefix);
  EXPECT_EQ(Wait(other), 2);
  EXPECT_NE(Err(other).find("-Pid=1: process 1 ("), std::string::npos) << Err(other);
  EXPECT_NE(Err(other).find("belongs to user"), std::string::npos) << Err(other);
}

// Killed outright, the program leaves the guardian to undo its limit: the
// program slowed runs again within a second.
TEST_F(ProgramTest, AProgramSlowedRunsAgainWithinASecondOfASigkill) {
  for (const std::string& mechanism : Mechanisms()) {
    SCOPED_TRACE(mechanism);
    test::TSpinner spinner;
    TChild c = Start({"-Pid=" + std::to_string(spinner.Pid()), "-Burn=5"},
                     Vars({"LENTIVA_LIMIT_MECHANISM=" + mechanism}));
    ASSERT_TRUE(WaitForOutput(c, "| Achieved ")) << Err(c);
    if (mechanism == "signals")
      EXPECT_TRUE(test::TSpinner::WaitFor(
          [&] { return test::TSpinner::State(spinner.Pid()) == 'T'; }, 2000));
    else
      EXPECT_EQ(LeftGroups(c.Pid).size(), 1u);
    kill(c.Pid, SIGKILL);
    waitpid(c.Pid, nullptr, 0);
    EXPECT_TRUE(test::TSpinner::Runs(spinner.Pid(), 1000));
    EXPECT_TRUE(test::TSpinner::WaitFor([&] { return LeftGroups(c.Pid).empty(); }, 1000));
  }
}

// A command line naming a program that cannot be slowed says why, ends with
// 2 without a display and starts nothing.
TEST_F(ProgramTest, AProgramThatCannotBeSlowedEndsWithTwo) {
  const struct {
    std::vector<std::string> Args;
    std::string Err;
  } cases[] = {
      {{"-Pid=999999999"}, "-Pid=999999999: no process 999999999 is running\n"},
      {{"-Pid=abc", "-Burn=10"}, "-Pid=abc: a process id is a whole number above 0\n"},
      {{"-Exec=lentiva-no-such-program --x"},
       "-Exec=lentiva-no-such-program --x: the program lentiva-no-such-program is not found\n"},
      {{"-Exec="}, "-Exec=: no command is given\n"},
      {{"-Burn=5000", "-Exec=sleep 5"}, "-Burn=5000: Value 5000 out of range 0..*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.front());
    TChild child = Start(c.Args);
    EXPECT_EQ(Wait(child, 30), 2);
    const std::string err = ErrWithoutFieldMarks(child);
    if (c.Err.back() == '*')
      EXPECT_EQ(err.rfind(c.Err.substr(0, c.Err.size() - 1), 0), 0u) << err;
    else
      EXPECT_EQ(err, c.Err);
    EXPECT_EQ(test::ReadFileBytes(Log).find("Slowing "), std::string::npos);
    EXPECT_EQ(LeftGroups(child.Pid), std::vector<std::string>());
  }
}

} // namespace
} // namespace lentiva
