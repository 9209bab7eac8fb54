// The logon entry and the shortcuts as desktop entries, in a private home:
// where they go, what they say, that the desktop's validator accepts them,
// and how they meet an installed entry or one the desktop switched off.
#include "framework/uShortcuts.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "framework/uCommon.h"
#include "framework/uProjectInfo.h"
#include "support/FilesTestEnv.h"
#include "support/LogCapture.h"

extern char** environ;

namespace lentiva {
namespace {

using test::U16;
using test::U8;

// The validator's verdict on a desktop entry (its exit code).
int Validate(const std::u16string& FileName) {
  std::string path = U8(FileName);
  char tool[] = "desktop-file-validate";
  char* argv[] = {tool, path.data(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, tool, nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Read(const std::u16string& FileName) {
  return test::ReadFileBytes(U8(FileName));
}

// A home of its own per test, with no installed entries to find.
class ShortcutsTest : public test::TPathsTest {
protected:
  void SetUp() override {
    test::TPathsTest::SetUp();
    Home = test::MakeTempDir("home");
    Installed = test::MakeTempDir("share");
    Config = std::getenv("XDG_CONFIG_HOME"); // the program's fresh one
    for (const auto& [name, value] : {std::pair<const char*, std::string>{"HOME", Home},
                                      {"XDG_DATA_HOME", Home + ".local/share/"},
                                      {"XDG_DATA_DIRS", Installed}}) {
      const char* old = std::getenv(name);
      Saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      setenv(name, value.c_str(), 1);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : Saved)
      value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    test::TPathsTest::TearDown();
  }
  std::string Home, Config, Installed;
  std::vector<std::pair<const char*, std::optional<std::string>>> Saved;
};

TEST(DesktopEntryText, ExecArgumentsAndStringsFollowTheQuotingRules) {
  const struct {
    std::u16string Argument;
    std::u16string Quoted;
  } cases[] = {{u"-Minimized", u"-Minimized"}, {u"", u"\"\""},
               {u"a b", u"\"a b\""},           {u"say \"hi\"", u"\"say \\\"hi\\\"\""},
               {u"$HOME", u"\"\\$HOME\""},     {u"`x`", u"\"\\`x\\`\""},
               {u"a\\b", u"\"a\\\\b\""},       {u"50%", u"50%%"},
               {u"-Log=Debug", u"-Log=Debug"}};
  for (const auto& c : cases) {
    EXPECT_EQ(DesktopExecArgument(c.Argument), c.Quoted);
    // What a desktop reads back.
    EXPECT_EQ(DesktopExecArguments(u"\"/opt/p\" " + DesktopEntryStringValue(DesktopEntryString(
                                                        DesktopExecArgument(c.Argument)))),
              (std::vector<std::u16string>{u"/opt/p", c.Argument}));
  }
  EXPECT_EQ(DesktopExecArgument(u"/usr/bin/lentiva", true), u"\"/usr/bin/lentiva\"");
  EXPECT_EQ(SplitParams(u" -Minimized  \"-Log=a b\" x"),
            (std::vector<std::u16string>{u"-Minimized", u"-Log=a b", u"x"}));
  EXPECT_EQ(DesktopExecValue(u"/opt/My Apps/lentiva", u"-Minimized -run"),
            u"\"/opt/My Apps/lentiva\" -Minimized -run");
  // The string escapes come on top of the quoting: a backslash in a quoted
  // argument is four in the file.
  EXPECT_EQ(DesktopEntryString(DesktopExecArgument(u"a\\b")), u"\"a\\\\\\\\b\"");
  EXPECT_EQ(DesktopEntryString(u" two\nlines\t"), u"\\stwo\\nlines\\t");
  EXPECT_EQ(DesktopEntryStringValue(u"\\stwo\\nlines\\t\\\\"), u" two\nlines\t\\");
  EXPECT_EQ(
      DesktopEntryKey("[Other]\nHidden=true\n[Desktop Entry]\r\nHidden = false\r\n", "Hidden"),
      u"false");
}

TEST_F(ShortcutsTest, DesktopFolderComesFromUserDirs) {
  EXPECT_EQ(UserDesktopDir(), U16(Home + "Desktop/"));
  test::WriteFileBytes(Config + "user-dirs.dirs",
                       "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                       "XDG_DESKTOP_DIR=\"$HOME/Schreib\\\"tisch\"\n");
  EXPECT_EQ(UserDesktopDir(), U16(Home + "Schreib\"tisch/"));
  test::WriteFileBytes(Config + "user-dirs.dirs", "XDG_DESKTOP_DIR=\"/srv/desk\"\n");
  EXPECT_EQ(UserDesktopDir(), u"/srv/desk/");
}

TEST_F(ShortcutsTest, LogonEntryIsRegisteredQueriedAndRemoved) {
  const std::u16string file = AutostartFileName();
  EXPECT_EQ(file, U16(Config + "autostart/Lentiva.desktop"));
  EXPECT_FALSE(IsRegisteredStartup());
  EXPECT_FALSE(UnregisterStartup()); // nothing to remove
  ASSERT_TRUE(RegisterStartup());
  EXPECT_TRUE(IsRegisteredStartup());
  const std::string text = Read(file);
  EXPECT_EQ(DesktopEntryKey(text, "Exec"), u"\"" + Folders.ExeFileName + u"\" -Minimized");
  EXPECT_EQ(DesktopEntryKey(text, "Type"), u"Application");
  EXPECT_EQ(DesktopEntryKey(text, "Name"), GetProjectInfo(piProductName));
  EXPECT_EQ(Validate(file), 0) << text;
  // The desktop's own switch turns it off without deleting it.
  test::WriteFileBytes(U8(file), text + "Hidden=true\n");
  EXPECT_FALSE(IsRegisteredStartup());
  ASSERT_TRUE(UnregisterStartup());
  EXPECT_FALSE(FileExistsEx(file));
}

TEST_F(ShortcutsTest, MenuAndDesktopEntries) {
  Folders.GraphicsDir = U16(LENTIVA_SOURCE_DIR "/data/Graphics/");
  const std::u16string menu = ShortcutFileName(skStartMenu);
  EXPECT_EQ(menu, U16(Home + ".local/share/applications/") + DesktopAppId() + u".desktop");
  EXPECT_FALSE(ShortcutAction(skStartMenu, saTest));
  ASSERT_TRUE(ShortcutAction(skStartMenu, saCreate));
  EXPECT_TRUE(ShortcutAction(skStartMenu, saTest));
  const std::string text = Read(menu);
  EXPECT_EQ(DesktopEntryKey(text, "Exec"), u"\"" + Folders.ExeFileName + u"\"");
  EXPECT_EQ(DesktopEntryKey(text, "Path"), Folders.ProgramDir);
  EXPECT_EQ(DesktopEntryKey(text, "Comment"), GetProjectInfo(piFileDescription));
  // Not installed: the icon is the picture of the graphics folder.
  EXPECT_EQ(DesktopEntryKey(text, "Icon"), Folders.GraphicsDir + u"Icons/Lentiva.svg");
  EXPECT_EQ(Validate(menu), 0) << text;

  const std::u16string desk = ShortcutFileName(skDesktop);
  EXPECT_EQ(desk, U16(Home + "Desktop/Lentiva.desktop"));
  ASSERT_TRUE(ShortcutAction(skDesktop, saCreate)); // the folder is made
  EXPECT_TRUE(ShortcutAction(skDesktop, saTest));
  struct stat st {};
  ASSERT_EQ(stat(U8(desk).c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR); // trusted as a launcher
  EXPECT_EQ(Validate(desk), 0);

  for (TShortcutKind kind : {skStartMenu, skDesktop}) {
    EXPECT_TRUE(ShortcutAction(kind, saDelete));
    EXPECT_FALSE(ShortcutAction(kind, saTest));
  }
  EXPECT_FALSE(FileExistsEx(menu));
}

TEST_F(ShortcutsTest, InstalledMenuEntryIsHiddenAndShownAgain) {
  const std::string installed = Installed + "applications/" + U8(DesktopAppId()) + ".desktop";
  mkdir((Installed + "applications").c_str(), 0700);
  test::WriteFileBytes(installed,
                       "[Desktop Entry]\nType=Application\nName=Lentiva\nExec=lentiva\n");
  // The installed entry shows: creating writes nothing of its own.
  EXPECT_TRUE(ShortcutAction(skStartMenu, saTest));
  EXPECT_TRUE(ShortcutAction(skStartMenu, saCreate));
  const std::u16string user = ShortcutFileName(skStartMenu);
  EXPECT_FALSE(FileExistsEx(user));
  // Deleting hides it with an entry of the user's.
  ASSERT_TRUE(ShortcutAction(skStartMenu, saDelete));
  EXPECT_FALSE(ShortcutAction(skStartMenu, saTest));
  EXPECT_EQ(DesktopEntryKey(Read(user), "Hidden"), u"true");
  EXPECT_EQ(Validate(user), 0);
  ASSERT_TRUE(ShortcutAction(skStartMenu, saCreate));
  EXPECT_FALSE(FileExistsEx(user));
  EXPECT_TRUE(ShortcutAction(skStartMenu, saTest));
}

// The entries once followed a link found in their place: the logon entry
// went into the user's file the link named and made it executable.
TEST_F(ShortcutsTest, ALinkWhereAnEntryGoesIsReplacedNeverWrittenThrough) {
  const struct {
    const char* Name;
    std::function<std::u16string()> Place;
    std::function<bool()> Present;
    std::function<bool()> Make;
  } entries[] = {
      {"logon", [] { return AutostartFileName(); }, [] { return IsRegisteredStartup(); },
       [] { return RegisterStartup(); }},
      {"desktop", [] { return ShortcutFileName(skDesktop); },
       [] { return ShortcutAction(skDesktop, saTest); },
       [] { return ShortcutAction(skDesktop, saCreate); }},
      {"menu", [] { return ShortcutFileName(skStartMenu); },
       [] { return ShortcutAction(skStartMenu, saTest); },
       [] { return ShortcutAction(skStartMenu, saCreate); }},
  };
  enum TTarget { ttFile, ttMissing, ttFolder };
  for (const auto& e : entries)
    for (TTarget target : {ttFile, ttMissing, ttFolder}) {
      SCOPED_TRACE(std::string(e.Name) + " " + std::to_string(target));
      const std::string place = U8(e.Place());
      std::filesystem::create_directories(place.substr(0, place.rfind('/')));
      const std::string mine = test::MakeTempDir("mine") + "notes.txt";
      if (target == ttFile) {
        test::WriteFileBytes(mine, "[Desktop Entry]\nName=My own notes\n");
        chmod(mine.c_str(), 0600);
      } else if (target == ttFolder) {
        mkdir(mine.c_str(), 0700);
      }
      ASSERT_EQ(symlink(mine.c_str(), place.c_str()), 0);
      EXPECT_FALSE(e.Present()) << "a link is no entry of ours";

      ASSERT_TRUE(e.Make());
      struct stat st {};
      ASSERT_EQ(lstat(place.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link itself was replaced";
      EXPECT_EQ(DesktopEntryKey(Read(U16(place)), "Name"), GetProjectInfo(piProductName));
      EXPECT_TRUE(e.Present());
      ASSERT_EQ(lstat(mine.c_str(), &st), target == ttMissing ? -1 : 0);
      if (target == ttFile) {
        EXPECT_EQ(test::ReadFileBytes(mine), "[Desktop Entry]\nName=My own notes\n");
        EXPECT_EQ(st.st_mode & 07777, 0600u);
      } else if (target == ttFolder) {
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_TRUE(std::filesystem::is_empty(mine));
      }
      unlink(place.c_str());
    }
  // A link is not removed as an entry of ours either.
  const std::string mine = test::MakeTempDir("mine") + "keep.desktop";
  test::WriteFileBytes(mine, "[Desktop Entry]\nName=Keep\n");
  ASSERT_EQ(symlink(mine.c_str(), U8(AutostartFileName()).c_str()), 0);
  EXPECT_FALSE(UnregisterStartup());
  EXPECT_EQ(ShortcutAction(skDesktop, saDelete), true); // nothing of ours there
  struct stat st {};
  EXPECT_EQ(lstat(U8(AutostartFileName()).c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(test::ReadFileBytes(mine), "[Desktop Entry]\nName=Keep\n");
}

// The entry the installer writes, as it is installed.
std::string InstalledEntryText() {
  std::string text = test::ReadFileBytes(LENTIVA_SOURCE_DIR "/packaging/lentiva.desktop.in");
  const std::pair<std::string, std::string> values[] = {
      {"@LENTIVA_PRODUCT_NAME@", U8(GetProjectInfo(piProductName))},
      {"@LENTIVA_EXECUTABLE_NAME@", "lentiva"},
      {"@LENTIVA_APP_ID@", U8(DesktopAppId())}};
  for (const auto& [name, value] : values)
    for (size_t at; (at = text.find(name)) != std::string::npos;)
      text.replace(at, name.size(), value);
  return text;
}

// Installed in the user's own folders (make install PREFIX=~/.local), the
// installer's menu entry is where the program writes its own: unticking the
// option deleted it, and ticking it again wrote a poorer one.
TEST_F(ShortcutsTest, AnInstallersEntryInTheUsersFolderIsHiddenNeverDeleted) {
  const std::u16string user = ShortcutFileName(skStartMenu);
  const std::string installed = InstalledEntryText();
  std::filesystem::create_directories(Home + ".local/share/applications");
  test::WriteFileBytes(U8(user), installed);
  EXPECT_TRUE(ShortcutAction(skStartMenu, saTest));
  EXPECT_TRUE(ShortcutAction(skStartMenu, saCreate));
  EXPECT_EQ(Read(user), installed);

  ASSERT_TRUE(ShortcutAction(skStartMenu, saDelete));
  EXPECT_FALSE(ShortcutAction(skStartMenu, saTest));
  const std::string hidden = Read(user);
  EXPECT_EQ(DesktopEntryKey(hidden, "Hidden"), u"true");
  EXPECT_EQ(DesktopEntryKey(hidden, "Exec"), u"lentiva") << "the installer's entry is kept";
  EXPECT_EQ(Validate(user), 0) << hidden;

  ASSERT_TRUE(ShortcutAction(skStartMenu, saCreate));
  EXPECT_TRUE(ShortcutAction(skStartMenu, saTest));
  EXPECT_EQ(Read(user), installed) << "shown again as the installer wrote it";
}

// Where the program writes an entry of its own, it carries every key of the
// installer's, with the same values where they are not the program's place.
TEST_F(ShortcutsTest, TheProgramsEntryIsAsFullAsTheInstallers) {
  ASSERT_TRUE(ShortcutAction(skStartMenu, saCreate));
  const std::string own = Read(ShortcutFileName(skStartMenu));
  const std::string installed = InstalledEntryText();
  for (const char* key :
       {"Type", "Name", "GenericName", "Comment", "Exec", "TryExec", "Icon", "Terminal",
        "Categories", "Keywords", "StartupNotify", "StartupWMClass"}) {
    SCOPED_TRACE(key);
    ASSERT_FALSE(DesktopEntryKey(installed, key).empty()) << "the installer's entry changed";
    EXPECT_FALSE(DesktopEntryKey(own, key).empty());
  }
  for (const char* key :
       {"Type", "Name", "GenericName", "Terminal", "Categories", "Keywords", "StartupNotify"})
    EXPECT_EQ(DesktopEntryKey(own, key), DesktopEntryKey(installed, key)) << key;
  EXPECT_EQ(DesktopEntryStringValue(DesktopEntryKey(own, "TryExec")), Folders.ExeFileName);
  EXPECT_EQ(Validate(ShortcutFileName(skStartMenu)), 0) << own;
  // The program's own entry goes when the option is unticked.
  ASSERT_TRUE(ShortcutAction(skStartMenu, saDelete));
  EXPECT_FALSE(FileExistsEx(ShortcutFileName(skStartMenu)));
}

TEST_F(ShortcutsTest, NoQuickLaunchBar) {
  test::TLogCapture log;
  EXPECT_FALSE(ShortcutAction(skQuickLaunch, saCreate));
  EXPECT_FALSE(ShortcutAction(skQuickLaunch, saCreate));
  EXPECT_FALSE(ShortcutAction(skQuickLaunch, saTest));
  EXPECT_FALSE(ShortcutAction(skQuickLaunch, saDelete));
  EXPECT_LE(log.At(mlInformation).size(), 1u); // once per run
}

TEST_F(ShortcutsTest, FirstRunMakesTheMenuEntryALaterRunFindsIt) {
  ASSERT_TRUE(FirstRun());
  InitDesktopOptions();
  EXPECT_TRUE(FileExistsEx(ShortcutFileName(skStartMenu)));
  const int32_t expected[] = {-1, 0, 0, 0}; // menu, desktop, quick launch, logon
  for (int o = goStartMenuIcon; o <= goRunAfterStartUp; ++o)
    EXPECT_EQ(Framework.GlobalParams[o].Num, expected[o]) << o;

  Reinit(); // the next start of the same user
  ASSERT_FALSE(FirstRun());
  InitDesktopOptions();
  EXPECT_EQ(Framework.GlobalParams[goStartMenuIcon].Num, -1);
  // A later run never makes it again: the user's removal stands.
  DeleteFileEx(ShortcutFileName(skStartMenu));
  InitDesktopOptions();
  EXPECT_EQ(Framework.GlobalParams[goStartMenuIcon].Num, 0);
  EXPECT_FALSE(FileExistsEx(ShortcutFileName(skStartMenu)));
  InitGlobalOptions();
}

TEST_F(ShortcutsTest, ChangedOptionsMakeAndRemoveEntries) {
  Framework.GlobalParams[goRunAfterStartUp].Num = -1;
  OptionChanged(goRunAfterStartUp);
  EXPECT_EQ(DesktopEntryKey(Read(AutostartFileName()), "Exec"),
            u"\"" + Folders.ExeFileName + u"\" -Minimized");
  Framework.GlobalParams[goDesktopIcon].Num = -1;
  OptionChanged(goDesktopIcon);
  EXPECT_TRUE(FileExistsEx(ShortcutFileName(skDesktop)));
  // What could not be made reads as it is.
  Framework.GlobalParams[goQuickLaunchIcon].Num = -1;
  OptionChanged(goQuickLaunchIcon);
  EXPECT_EQ(Framework.GlobalParams[goQuickLaunchIcon].Num, 0);

  Framework.GlobalParams[goRunAfterStartUp].Num = 0;
  OptionChanged(goRunAfterStartUp);
  EXPECT_FALSE(FileExistsEx(AutostartFileName()));
  Framework.GlobalParams[goDesktopIcon].Num = 0;
  OptionChanged(goDesktopIcon);
  EXPECT_FALSE(FileExistsEx(ShortcutFileName(skDesktop)));
  InitGlobalOptions();
}

} // namespace
} // namespace lentiva
