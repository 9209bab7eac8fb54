#include "platform/uSpawn.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/uUnicode.h"
#include "support/TestEnv.h"

using namespace lentiva;

TEST(Spawn, FindsTheProgramAsTheShellWouldWithoutOne) {
  const std::string dir = test::MakeTempDir("path");
  test::WriteFileBytes(dir + "tool", "#!/bin/sh\n");
  chmod((dir + "tool").c_str(), 0755);
  test::WriteFileBytes(dir + "plain", "data");
  struct Case {
    std::string Name, Path;
    std::string File;  // empty: refused
    const char* Error; // a part of the reason
  } cases[] = {
      {"tool", "/nonexistent:" + dir, dir + "tool", nullptr},
      {dir + "tool", "", dir + "tool", nullptr},
      {"sh", "", "", nullptr}, // along the default path, wherever this system keeps it
      {"tool", "/nonexistent", "", "is not found"},
      {dir + "plain", "", "", "is not an executable file"},
      {dir + "missing", "", "", "does not exist"},
      {"", "", "", "no program is named"},
  };
  for (Case& c : cases) {
    std::string file;
    std::u16string error;
    const bool ok = ResolveProgram(c.Name, c.Path, file, error);
    if (c.Name == "sh") {
      EXPECT_TRUE(ok);
      EXPECT_EQ(file.substr(file.size() - 3), "/sh");
      continue;
    }
    EXPECT_EQ(ok, c.Error == nullptr) << c.Name;
    if (ok) {
      EXPECT_EQ(file, c.File);
    }
    if (c.Error) {
      EXPECT_NE(ToUtf8(error).find(c.Error), std::string::npos) << ToUtf8(error);
    }
  }
}

// Arguments reach the program as they are, shell syntax included, and the
// program writes its own id to the group's file before it runs.
TEST(Spawn, HandsArgumentsOverLiterallyAndJoinsTheGroupFirst) {
  const std::string dir = test::MakeTempDir("spawn");
  const std::string odd = dir + "a;b $HOME `x` \"q\" *";
  const std::string procs = dir + "cgroup.procs";
  test::WriteFileBytes(procs, "");
  std::u16string error;
  const pid_t pid = SpawnProgram({"touch", odd}, procs, error);
  ASSERT_GT(pid, 0) << ToUtf8(error);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(access(odd.c_str(), F_OK), 0);
  EXPECT_EQ(test::ReadFileBytes(procs), std::to_string(pid));

  // A program that cannot run is reported, and nothing is left running.
  EXPECT_EQ(SpawnProgram({"lentiva-no-such-program"}, "", error), 0);
  EXPECT_NE(ToUtf8(error).find("is not found"), std::string::npos) << ToUtf8(error);
  EXPECT_EQ(SpawnProgram({"/bin/sh"}, dir + "missing/cgroup.procs", error), 0);
  EXPECT_NE(ToUtf8(error).find("cannot start"), std::string::npos) << ToUtf8(error);
}
