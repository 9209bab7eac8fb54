// The main window's menu after start-up: the common entries drawn by the
// program with the pictures of the graphics folder.
#include "app/uCommonForm.h"

#include <gtest/gtest.h>

#include <optional>

#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>

#include "controls/uMenus.h"
#include "framework/uCommon.h"
#include "framework/uFiles.h"
#include "graphics/uDBitmap.h"
#include "platform/uUnicode.h"
#include "support/Restore.h"
#include "support/TestEnv.h"
#include "support/UiTestApp.h"

namespace lentiva {
namespace {

QAction* Find(QWidget* Menu, const char* Name) {
  for (QAction* a : Menu->actions()) {
    if (a->objectName() == QLatin1String(Name)) return a;
    if (a->menu())
      if (QAction* found = Find(a->menu(), Name)) return found;
  }
  return nullptr;
}

TEST(CommonFormMenu, CommonEntriesGetTheShippedPictures) {
  test::UiApp();
  std::optional<test::TRestore<std::u16string>> graphics;
  graphics.emplace(Folders.GraphicsDir, u"" LENTIVA_SOURCE_DIR "/data/Graphics/");
  QWidget form;
  auto* bar = new QMenuBar(&form);
  for (const char* name : {"File1", "Options1", "Help1"}) bar->addMenu(name)->setObjectName(name);
  QMenu* options = bar->actions().at(1)->menu();
  QAction* freeze = options->addAction("&Freeze Limit...");
  freeze->setObjectName("FreezeLimit1");
  QObject::connect(freeze, &QAction::triggered, [] {});
  auto* panel = new QWidget(&form);
  panel->setObjectName("PanelTool");
  new QHBoxLayout(panel);
  PrepareFormMenu(&form);
  graphics.reset();

  for (const char* name : {"Exit1", "GlobalOptions1", "Sounds1", "ViewIniFile1", "ViewLogFile1",
                           "ViewAllLogFiles1", "Log1", "LoggingLevel1", "WebHomepage1", "Messages1",
                           "Parameters1", "CheckForUpdate1", "About", "FreezeLimit1"}) {
    QAction* item = Find(bar, name);
    ASSERT_NE(item, nullptr) << name;
    const TDBitmap* picture = MenuItemBitmap(item);
    ASSERT_NE(picture, nullptr) << name;
    EXPECT_EQ(picture->Width(), 16) << name;
    // Scaled screens show the version drawn for twice the resolution.
    const TDBitmap* large = MenuItemLargeBitmap(item);
    ASSERT_NE(large, nullptr) << name;
    EXPECT_EQ(large->Width(), 32) << name;
  }
  // The logging levels are radio items: they keep their marks.
  EXPECT_EQ(MenuItemBitmap(Find(bar, "Debug21")), nullptr);
  // The popups are drawn by the program: an item is as high as its text and 5.
  QMenu* file = bar->actions().at(0)->menu();
  file->ensurePolished();
  EXPECT_EQ(file->actionGeometry(file->actions().at(0)).height(),
            QFontMetrics(file->font()).height() + 5);
  // The items of the Options menu with pictures; Help's stay off the panel.
  for (const char* name : {"FreezeLimit1I", "GlobalOptions1I"})
    EXPECT_NE(panel->findChild<QWidget*>(name), nullptr) << name;
  for (const char* name : {"Sounds1I", "AboutI", "CheckForUpdate1I"})
    EXPECT_EQ(panel->findChild<QWidget*>(name), nullptr) << name;
}

// The first run's dialog over a window started minimised ("-Minimized", as
// the logon entry starts the program) would bring the window back: it waits
// until the user restores the window.
TEST(CommonFormMenu, FirstRunDialogWaitsWhileTheWindowIsMinimised) {
  test::UiApp();
  QWidget form;
  form.showMinimized();
  int calls = 0;
  WhenNotMinimized(&form, [&] { ++calls; });
  QTest::qWait(50);
  EXPECT_EQ(calls, 0);
  form.showNormal();
  QTest::qWait(50);
  EXPECT_EQ(calls, 1);
  form.showMinimized();
  form.showNormal();
  QTest::qWait(50);
  EXPECT_EQ(calls, 1);
  // A window that shows normally gets it once the message loop runs.
  QWidget other;
  other.show();
  WhenNotMinimized(&other, [&] { ++calls; });
  EXPECT_EQ(calls, 1);
  QTest::qWait(50);
  EXPECT_EQ(calls, 2);
}

// Desktop keys: Ctrl+Q ends the program besides Alt+F4, F1 opens the local help.
TEST(CommonFormMenu, ExitAndLocalHelpTakeTheDesktopKeys) {
  test::UiApp();
  const std::string readMe = test::MakeTempDir("readme");
  test::WriteFileBytes(readMe + "index.html", "<html></html>");
  test::TRestore<std::u16string> dir(Folders.ReadMeDir, FromUtf8(readMe));
  test::TRestore<TCommonHooks> hooks(Framework.CommonHooks);
  int closes = 0;
  Framework.CommonHooks.CloseMainForm = [&] { ++closes; };
  QWidget form;
  auto* bar = new QMenuBar(&form);
  for (const char* name : {"File1", "Options1", "Help1"}) bar->addMenu(name)->setObjectName(name);
  PrepareFormMenu(&form);
  QAction* exit = Find(bar, "Exit1");
  QAction* help = Find(bar, "LocalHomepage1");
  ASSERT_NE(exit, nullptr);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(exit->shortcuts(),
            (QList<QKeySequence>{QKeySequence("Ctrl+Q"), QKeySequence("Alt+F4")}));
  EXPECT_EQ(help->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::Key_F1)});
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTest::keyClick(&form, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(closes, 1);
}

} // namespace
} // namespace lentiva
