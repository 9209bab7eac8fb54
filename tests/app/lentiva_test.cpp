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
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "framework/uSingleInstance.h"
#include "platform/uUnicode.h"
#include "support/MuteInstance.h"
#include "support/ProgramEnv.h"
#include "support/Restore.h"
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
    env.insert(env.end(), ExtraEnv.begin(), ExtraEnv.end());
    if (EditEnv) EditEnv(env);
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

  std::string Config, Runtime, Dir, Ini, Log;
  // Further environment entries for the program.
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
       {"[Options]", "cbIdleTime=10", "Threads=1", "Freeze Limit=5000",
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
  TChild c = Start({"-bogus", "-run", "-Duration=1"}, [&](std::vector<std::string>& Env) {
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
// taken alike: clamped, with the field's out-of-range message and the cap's
// warning, whether written in digits or as an expression. The cap follows
// the process limit, lowered here so that few threads start.
TEST_F(ProgramTest, TheStatusLineShowsTheThreadsThatRun) {
  for (const char* threads : {"99999999999", "2^40", "1048577"}) {
    SCOPED_TRACE(threads);
    TChild c = Start({"-run", "-Burn=1", "-Duration=1", std::string("-Threads=") + threads},
                     nullptr, {"prlimit", "--nproc=40"});
    ASSERT_EQ(Wait(c), 0) << Err(c);
    const std::string err = Err(c);
    EXPECT_NE(err.find("out of range 1..1048576"), std::string::npos) << err;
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
  TChild a = Start({"-Threads=0", "-run", "-Burn=150", "-Duration=1.5"});
  ASSERT_EQ(Wait(a), 0);
  EXPECT_NE(test::ReadFileBytes(a.Out).find("Burn 100.0 % | Threads 1"), std::string::npos)
      << test::ReadFileBytes(a.Out);
  // Both bad values were reported on that run ...
  const std::string errors = test::ReadFileBytes(a.Out + ".err");
  EXPECT_NE(errors.find("ComboBoxThreads"), std::string::npos) << errors;
  EXPECT_NE(errors.find("cbBurnPercent"), std::string::npos) << errors;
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

TEST_F(ProgramTest, AnUnusableDurationEndsWithTwo) {
  for (const char* duration : {"-5", "1e308", "soon"}) {
    SCOPED_TRACE(duration);
    TChild c = Start({"-run", std::string("-Duration=") + duration});
    EXPECT_EQ(Wait(c, 30), 2);
    EXPECT_NE(test::ReadFileBytes(c.Out + ".err").find("duration"), std::string::npos)
        << test::ReadFileBytes(c.Out + ".err");
    EXPECT_EQ(test::ReadFileBytes(c.Out).find("[Running]"), std::string::npos);
  }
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
  TChild c = Start({"-run", "-Threads=99999999", "-Burn=1", "-Duration=3"}, nullptr, prefix);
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

} // namespace
} // namespace lentiva
