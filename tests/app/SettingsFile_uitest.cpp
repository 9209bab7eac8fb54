// The settings file while the program runs, with the services the program
// installs at start-up: the periodic save on the event loop's timer, and the
// question when another program changed the file, asked when the
// application becomes active.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>

#include "framework/uDIniFile.h"
#include "platform/uUnicode.h"
#include "support/AnsweringDialog.h"
#include "support/TestEnv.h"
#include "support/UiTestApp.h"
#include "util/uWatch.h"

namespace lentiva {
namespace {

int64_t ModificationTime(const std::string& Path) {
  struct stat st {};
  if (stat(Path.c_str(), &st) != 0) return 0;
  return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Writes the file as another program would, a second later than its last
// write (file times may be coarser than the test is fast).
void WriteFromOutside(const std::string& Path, const std::string& Text) {
  const int64_t before = ModificationTime(Path);
  test::WriteFileBytes(Path, Text);
  const timespec times[2] = {{0, UTIME_OMIT},
                             {time_t(before / 1000000000 + 1), long(before % 1000000000)}};
  utimensat(AT_FDCWD, Path.c_str(), times, 0);
}

// The user switches to another program and back: the platform reports the
// application inactive, then active again. (The offscreen platform keeps
// the focus in the application, so the test reports the change as a window
// system does.)
void SwitchAwayAndBack() {
  emit qApp->applicationStateChanged(Qt::ApplicationInactive);
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
}

class SettingsFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::UiApp();
    Path = test::MakeTempDir("settings") + "Lentiva.ini";
    Ini = std::make_unique<TDIniFile>(FromUtf8(Path));
    Ini->RegisterRW(this, [this](bool Save) {
      ++Calls;
      Ini->RWNum(u"Test", u"Value", Value, Save);
    });
  }
  void TearDown() override {
    Ini->UnregisterRW(this);
    Ini.reset();
  }
  // Lets the event loop run until Count more periodic saves have been made.
  bool Saves(int Count) {
    const int until = Calls + Count;
    return QTest::qWaitFor([&] { return Calls >= until; }, 10000);
  }
  std::string Text() const { return test::ReadFileBytes(Path); }

  std::string Path;
  std::unique_ptr<TDIniFile> Ini;
  int32_t Value = 1;
  int Calls = 0;
};

TEST_F(SettingsFileTest, PeriodicSaveWritesChangesAndLeavesAnUnchangedFileAlone) {
  EXPECT_EQ(Ini->SaveInterval(), 60000u);
  Ini->SetSaveInterval(20);
  Value = 5;
  ASSERT_TRUE(Saves(1));
  EXPECT_NE(Text().find("Value=5"), std::string::npos) << Text();
  const int64_t written = ModificationTime(Path);
  ASSERT_NE(written, 0);
  ASSERT_TRUE(Saves(3));
  EXPECT_EQ(ModificationTime(Path), written);
}

TEST_F(SettingsFileTest, OutsideChangeIsOfferedForReloadWhenTheApplicationBecomesActive) {
  test::TAnsweringDialog dialog;
  // The file is watched from its first periodic save on.
  Ini->SetSaveInterval(20);
  ASSERT_TRUE(Saves(1));
  Ini->SetSaveInterval(60000);
  ASSERT_GT(WatchCount(), 0);

  WriteFromOutside(Path, "\xEF\xBB\xBF[Test]\r\nValue=9\r\n");
  dialog.Answer = mbYes;
  SwitchAwayAndBack();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.Questions.empty(); }, 5000));
  EXPECT_NE(dialog.Questions[0].find(FromUtf8(Path) + u"\nhas been modified "),
            std::u16string::npos);
  EXPECT_NE(dialog.Questions[0].find(u" outside of the application\nReload it?"),
            std::u16string::npos);
  EXPECT_EQ(Value, 9);

  // No keeps the program's values; the next save writes them.
  WriteFromOutside(Path, "\xEF\xBB\xBF[Test]\r\nValue=11\r\n");
  dialog.Answer = mbNo;
  SwitchAwayAndBack();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.Questions.size() == 2; }, 5000));
  EXPECT_EQ(Value, 9);
  Ini->SetSaveInterval(20);
  ASSERT_TRUE(Saves(1));
  EXPECT_NE(Text().find("Value=9"), std::string::npos) << Text();

  // An activation without a change asks nothing.
  Ini->SetSaveInterval(60000);
  SwitchAwayAndBack();
  QTest::qWait(50);
  EXPECT_EQ(dialog.Questions.size(), 2u);
}

} // namespace
} // namespace lentiva
