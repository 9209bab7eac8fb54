#include "framework/uSingleInstance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <poll.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "framework/uParams.h"
#include "framework/uProjectInfo.h"
#include "platform/uUnicode.h"
#include "support/LogCapture.h"
#include "support/MuteInstance.h"
#include "support/Restore.h"
#include "support/TestEnv.h"

namespace lentiva {
namespace {

using namespace std::chrono_literals;

std::u16string UniqueName(const char* Folder) {
  static int counter = 0;
  return FromUtf8(std::string("/opt/") + Folder + std::to_string(getpid()) + "_" +
                  std::to_string(counter++) + "/lentiva");
}

int ExitCode(pid_t Pid) {
  int status = 0;
  if (waitpid(Pid, &status, 0) != Pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Hands Text to the instance at Path as a second start would, without the
// sender's own checks; true when the instance acknowledged it.
bool SendRaw(const std::string& Path, const std::string& Text) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", Path.c_str());
  bool acknowledged = false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      send(fd, Text.data(), Text.size(), MSG_NOSIGNAL) == ssize_t(Text.size())) {
    shutdown(fd, SHUT_WR);
    char ack;
    acknowledged = recv(fd, &ack, 1, 0) == 1;
  }
  close(fd);
  return acknowledged;
}

// Runs Body in a child process and returns its exit code.
template <class F> pid_t Spawn(F Body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(Body());
  return pid;
}

// Waits until a forwarded command line ran or the generous limit passed.
template <class F> bool RunForwardedUntil(F Done) {
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (!Done() && std::chrono::steady_clock::now() < end) {
    ProcessForwardedCommandLines();
    std::this_thread::sleep_for(10ms);
  }
  return Done();
}

// A first instance in a child process, serving connections with the given
// deadline: it runs forwarded command lines until one says Exit, then ends
// with 0 when "run" came with RunValue (or not at all when RunValue is
// empty), else 12.
pid_t StartInstance(const std::u16string& Name, int MessageMs,
                    const std::u16string& RunValue = u"") {
  int ready[2];
  EXPECT_EQ(pipe(ready), 0);
  const pid_t pid = Spawn([&] {
    close(ready[0]);
    Framework.InstanceTimeouts.MessageMs = MessageMs;
    ClearParams();
    std::u16string runValue;
    bool exitSeen = false;
    AddParam(u"run", u"", [&](const std::u16string& v) { runValue = v; });
    AddStandardParams();
    Framework.TerminateApplicationHook = [&] { exitSeen = true; };
    if (CheckSingleInstance(Name, u"lentiva") != icFirst) return 10;
    if (write(ready[1], "r", 1) != 1) return 11;
    const bool done = RunForwardedUntil([&] { return exitSeen; });
    DoneSingleInstance();
    return done && runValue == RunValue ? 0 : 12;
  });
  close(ready[1]);
  char c;
  EXPECT_EQ(read(ready[0], &c, 1), 1) << "first instance did not start";
  close(ready[0]);
  return pid;
}

int Connect(const std::string& Path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", Path.c_str());
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

// Restores the time limits after a test changed them.
struct TTimeoutsGuard {
  ~TTimeoutsGuard() { Framework.InstanceTimeouts = {}; }
};

TEST(SingleInstance, SecondStartHandsItsCommandLineToTheFirstAndEndsWithCode1) {
  test::TestRoot();
  const std::u16string name = UniqueName("one");
  const pid_t first = StartInstance(name, 1000, u"fast");

  // A copy of the program in another folder is an instance of its own.
  const pid_t other = Spawn([&] {
    const bool alone = CheckSingleInstance(UniqueName("two"), u"lentiva") == icFirst;
    DoneSingleInstance();
    return alone ? 0 : 1;
  });
  EXPECT_EQ(ExitCode(other), 0);

  const pid_t second = Spawn([&] {
    return CheckSingleInstance(name, u"/opt/lentiva -run=\"fast\" Exit") == icHandedOver ? 1 : 0;
  });
  EXPECT_EQ(ExitCode(second), 1);
  EXPECT_EQ(ExitCode(first), 0);
}

TEST(SingleInstance, StaleSocketOfACrashedInstanceDoesNotBlockStarting) {
  test::TestRoot();
  const std::u16string name = UniqueName("stale");
  const std::string path = InstanceSocketPath(name);
  ASSERT_FALSE(path.empty());
  // A crashed instance leaves its socket file behind, with nobody listening.
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);

  EXPECT_EQ(CheckSingleInstance(name, u"lentiva"), icFirst);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  DoneSingleInstance();
  EXPECT_NE(stat(path.c_str(), &st), 0) << "socket left behind at program end";
}

TEST(SingleInstance, SocketIsNamedAfterTheProgramFileInAPrivateFolder) {
  test::TestRoot();
  const std::string a = InstanceSocketPath(u"/opt/a/lentiva");
  EXPECT_EQ(a, InstanceSocketPath(u"/opt/a/lentiva"));
  EXPECT_NE(a, InstanceSocketPath(u"/opt/b/lentiva"));
  EXPECT_EQ(a.rfind(test::TestRoot() + "run/", 0), 0u);
  EXPECT_FALSE(InstanceName().empty());
}

// Another user's command line is refused and logged. Needs root to act as
// another user: the child takes that user's identity for the connection but
// keeps root's file-system identity to reach the owner-only folder.
TEST(SingleInstance, CommandLineFromAnotherUserIsRefusedAndLogged) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  test::TestRoot();
  test::TLogCapture log;
  ClearParams();
  bool exitSeen = false;
  AddStandardParams();
  Framework.TerminateApplicationHook = [&] { exitSeen = true; };
  const std::u16string name = UniqueName("peer");
  ASSERT_EQ(CheckSingleInstance(name, u"lentiva"), icFirst);
  const std::string path = InstanceSocketPath(name);
  const pid_t intruder = Spawn([&] {
    if (seteuid(65534) != 0) return 20;
    setfsuid(0);
    return SendRaw(path, "lentiva Exit") ? 21 : 0;
  });
  EXPECT_EQ(ExitCode(intruder), 0);
  EXPECT_TRUE(RunForwardedUntil([&] { return log.Contains(u"Refused"); }));
  EXPECT_EQ(ProcessForwardedCommandLines(), 0);
  EXPECT_FALSE(exitSeen);

  // The same user is still heard, and an oversized text is refused.
  EXPECT_FALSE(SendRaw(path, "lentiva Exit" + std::string(MaxForwardedCommandLine, 'x')));
  EXPECT_TRUE(log.Contains(u"longer than"));
  EXPECT_FALSE(exitSeen);
  EXPECT_TRUE(SendRaw(path, "lentiva Exit"));
  EXPECT_TRUE(RunForwardedUntil([&] { return exitSeen; }));
  DoneSingleInstance();
  ClearParams();
  Framework.TerminateApplicationHook = nullptr;
}

// Clients that connect and say nothing are served side by side with a
// second start: its hand-over goes through while they are all still
// connected (they stay until the test lets them go), instead of waiting for
// each to time out in turn.
TEST(SingleInstance, SilentClientsDoNotHoldUpAHandOver) {
  test::TestRoot();
  TTimeoutsGuard restore;
  const std::u16string name = UniqueName("silent");
  const pid_t first = StartInstance(name, 600000);
  std::vector<int> silent;
  for (int i = 0; i < 12; ++i) silent.push_back(Connect(InstanceSocketPath(name)));
  Framework.InstanceTimeouts.HandOverMs = 120000;
  EXPECT_EQ(CheckSingleInstance(name, u"lentiva -Exit"), icHandedOver);
  for (const int fd : silent) {
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0) << "a silent client was dropped before the hand-over";
    close(fd);
  }
  EXPECT_EQ(ExitCode(first), 0);
}

// The deadline covers the whole message: a client dripping one byte at a
// time, well within any per-read limit, is still dropped, unacknowledged.
TEST(SingleInstance, AClientMustDeliverItsWholeMessageWithinTheDeadline) {
  test::TestRoot();
  const std::u16string name = UniqueName("drip");
  const pid_t first = StartInstance(name, 1000);
  const int fd = Connect(InstanceSocketPath(name));
  const auto end = std::chrono::steady_clock::now() + 60s;
  bool dropped = false;
  while (!dropped && std::chrono::steady_clock::now() < end) {
    if (send(fd, "x", 1, MSG_NOSIGNAL) != 1) {
      dropped = true;
      break;
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 200) > 0) {
      char c;
      const ssize_t n = recv(fd, &c, 1, 0);
      EXPECT_NE(n, 1) << "a dripped message was acknowledged";
      dropped = n <= 0;
    }
  }
  close(fd);
  EXPECT_TRUE(dropped);
  EXPECT_EQ(CheckSingleInstance(name, u"lentiva -Exit"), icHandedOver);
  EXPECT_EQ(ExitCode(first), 0);
}

// An instance that holds the lock but never acknowledges, or does not even
// listen: the second start gives up and says so instead of claiming success.
TEST(SingleInstance, NoAcknowledgementIsNotAHandOver) {
  test::TestRoot();
  TTimeoutsGuard restore;
  Framework.InstanceTimeouts.HandOverMs = 300;
  const std::u16string name = UniqueName("mute");
  test::TMuteInstance mute(InstanceSocketPath(name));
  ASSERT_TRUE(mute.Ready());
  EXPECT_EQ(CheckSingleInstance(name, u"lentiva -Exit"), icNotAcknowledged);
  EXPECT_EQ(LastInstanceCheck(), icNotAcknowledged);

  mute.Close();
  EXPECT_EQ(CheckSingleInstance(name, u"lentiva -Exit"), icNotAcknowledged);
  EXPECT_FALSE(SingleInstanceProblem().empty());
}

TEST(SingleInstance, DecodesOnlyWholeTextMessages) {
  const struct {
    std::string Bytes;
    bool Accepted;
  } cases[] = {
      {"lentiva -run \xC3\xA9", true},
      {std::string(MaxForwardedCommandLine, 'x'), true},
      {"", false},
      {std::string(MaxForwardedCommandLine + 1, 'x'), false},
      {std::string("lentiva\0-Exit", 13), false},
      {"lentiva \xC3", false},
  };
  for (const auto& c : cases) {
    const TInstanceMessage m = DecodeInstanceMessage(c.Bytes);
    EXPECT_EQ(m.Accepted, c.Accepted) << c.Bytes.substr(0, 20);
    EXPECT_EQ(m.Refusal.empty(), c.Accepted);
    if (c.Accepted) {
      EXPECT_EQ(m.CommandLine, FromUtf8(c.Bytes));
    }
  }
}

// Without XDG_RUNTIME_DIR the socket's folder lies under TMPDIR, where
// another local user may make it first. Such a folder is never used: the
// guard moves to the user's cache folder and stays on, and the refusal is
// kept for the log. Only when that folder cannot be had either does the
// program run unguarded, with both reasons.
TEST(SingleInstance, ASocketFolderOfAnotherUserIsReplacedByAPrivateOne) {
  const std::string user = std::to_string(geteuid());
  const std::string folder = ToUtf8(GetProjectInfo(piInternalName)) + "-" + user + "/";
  const bool root = geteuid() == 0;
  for (const bool cacheUsable : {true, false}) {
    SCOPED_TRACE(cacheUsable ? "cache folder usable" : "cache folder refused too");
    const std::string base = test::MakeTempDir("tmp"), cache = test::MakeTempDir("cache");
    const std::string shared = base + folder, own = cache + folder;
    // As root, the folder of another user; otherwise one open to others.
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    if (root)
      ASSERT_EQ(chown(shared.c_str(), 65534, 65534), 0);
    else
      ASSERT_EQ(chmod(shared.c_str(), 0755), 0);
    // A link is no private folder, even to one.
    if (!cacheUsable) {
      const std::string target = test::MakeTempDir("target");
      ASSERT_EQ(symlink(target.c_str(), own.substr(0, own.size() - 1).c_str()), 0);
    }
    const test::TRestoreEnv runtime("XDG_RUNTIME_DIR"), tmp("TMPDIR", base),
        cacheHome("XDG_CACHE_HOME", cache);
    unsetenv("XDG_RUNTIME_DIR");
    const std::u16string name = UniqueName("refused");
    EXPECT_EQ(CheckSingleInstance(name, u"lentiva"), icFirst);
    const std::string problem = ToUtf8(SingleInstanceProblem());
    const std::string notice = ToUtf8(SingleInstanceNotice());
    const std::string socket = InstanceSocketPath(name);
    DoneSingleInstance();
    const std::string reason = root ? "belongs to user id 65534" : "other users have rights";
    const std::string& told = cacheUsable ? notice : problem;
    EXPECT_NE(told.find(shared), std::string::npos) << told;
    EXPECT_NE(told.find(reason), std::string::npos) << told;
    if (cacheUsable) {
      EXPECT_EQ(problem, "");
      EXPECT_EQ(socket.rfind(own, 0), 0u) << socket;
      struct stat st;
      ASSERT_EQ(lstat(own.c_str(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_EQ(st.st_mode & 0777, 0700u);
      EXPECT_EQ(st.st_uid, geteuid());
    } else {
      EXPECT_EQ(notice, "");
      EXPECT_NE(problem.find(own + " (it is no folder)"), std::string::npos) << problem;
      EXPECT_EQ(socket, "");
    }
  }
}

} // namespace
} // namespace lentiva
