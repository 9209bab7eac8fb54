#include "framework/uAPI.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "support/TestEnv.h"

namespace lentiva {
namespace {

// The default handler passes the address to xdg-open as one argument: blanks,
// semicolons and quotes in it reach no shell.
TEST(ShellOpen, HandsTheTargetToXdgOpenAsOneArgument) {
  const std::string dir = test::MakeTempDir("bin");
  const std::string record = dir + "args.txt";
  test::WriteFileBytes(dir + "xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + record +
                                             "'\n[ \"$1\" != fail ] \n");
  chmod((dir + "xdg-open").c_str(), 0700);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (dir + ":" + oldPath).c_str(), 1);

  const std::u16string target = u"http://host/a b;touch '" + std::u16string(u"pwned") + u"'";
  EXPECT_EQ(ShellOpen(target, u"ignored"), u"");
  EXPECT_EQ(test::ReadFileBytes(record), "1|http://host/a b;touch 'pwned'");
  EXPECT_EQ(ShellOpen(u"fail", u""), u"xdg-open failed with exit code 1");

  setenv("PATH", (dir + "none").c_str(), 1);
  EXPECT_NE(ShellOpen(u"x", u""), u"");
  setenv("PATH", oldPath.c_str(), 1);
}

} // namespace
} // namespace lentiva
