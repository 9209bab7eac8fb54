#include "framework/uSingleInstance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "framework/uParams.h"
#include "platform/uUnicode.h"
#include "support/LogCapture.h"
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

TEST(SingleInstance, SecondStartHandsItsCommandLineToTheFirstAndEndsWithCode1) {
  test::TestRoot();
  const std::u16string name = UniqueName("one");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t first = Spawn([&] {
    close(ready[0]);
    ClearParams();
    std::u16string runValue;
    bool exitSeen = false;
    AddParam(u"run", u"", [&](const std::u16string& v) { runValue = v; });
    AddStandardParams();
    TerminateApplicationHook = [&] { exitSeen = true; };
    if (!InitSingleInstance(name, u"lentiva")) return 10;
    if (write(ready[1], "r", 1) != 1) return 11;
    const bool done = RunForwardedUntil([&] { return exitSeen; });
    DoneSingleInstance();
    return done && runValue == u"fast" ? 0 : 12;
  });
  close(ready[1]);
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1) << "first instance did not start";
  close(ready[0]);

  // A copy of the program in another folder is an instance of its own.
  const pid_t other = Spawn([&] {
    const bool alone = InitSingleInstance(UniqueName("two"), u"lentiva");
    DoneSingleInstance();
    return alone ? 0 : 1;
  });
  EXPECT_EQ(ExitCode(other), 0);

  const pid_t second =
      Spawn([&] { return InitSingleInstance(name, u"/opt/lentiva -run=\"fast\" Exit") ? 0 : 1; });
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

  EXPECT_TRUE(InitSingleInstance(name, u"lentiva"));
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
  TerminateApplicationHook = [&] { exitSeen = true; };
  const std::u16string name = UniqueName("peer");
  ASSERT_TRUE(InitSingleInstance(name, u"lentiva"));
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
  TerminateApplicationHook = nullptr;
}

} // namespace
} // namespace lentiva
