#include "framework/uAPI.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

#include "framework/uMsg.h"
#include "platform/uUnicode.h"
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
  EXPECT_EQ(ShellOpen(u"x", u""), ShellOpenerMissing);
  setenv("PATH", oldPath.c_str(), 1);
}

// Without xdg-open the error names what is missing (not the file, which is
// there) and offers no retry.
TEST(ShellOpen, AMissingOpenerIsSaidWithoutARetry) {
  const std::string dir = test::MakeTempDir("noopener");
  test::WriteFileBytes(dir + "index.html", "<html></html>");
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (dir + "none").c_str(), 1);
  ClearMessageHistory();
  ShellExecuteAsync(FromUtf8(dir + "index.html"), u"");
  for (int i = 0; i < 3000 && MessageCount() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  setenv("PATH", oldPath.c_str(), 1);
  TIgnore m;
  ASSERT_TRUE(GetMessage(0, m));
  EXPECT_EQ(m.MsgType, mlError);
  EXPECT_FALSE(m.Retry);
  EXPECT_NE(m.Text.find(u"xdg-open"), std::u16string::npos);
  EXPECT_NE(m.Text.find(u"xdg-utils"), std::u16string::npos);
  EXPECT_EQ(m.Param, (std::vector<std::u16string>{FromUtf8(dir + "index.html")}));
  ClearMessageHistory();
}

} // namespace
} // namespace lentiva
