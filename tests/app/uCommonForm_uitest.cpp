// The main window's menu after start-up: the common entries drawn by the
// program with the pictures of the graphics folder.
#include "app/uCommonForm.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include "components/UiTestApp.h"
#include "components/uDBitmap.h"
#include "components/uMenus.h"
#include "framework/uFiles.h"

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
  const std::u16string saved = GraphicsDir;
  GraphicsDir = u"" LENTIVA_SOURCE_DIR "/data/Graphics/";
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
  GraphicsDir = saved;

  for (const char* name :
       {"Exit1", "ViewIniFile1", "ViewLogFile1", "ViewAllLogFiles1", "Log1", "LoggingLevel1",
        "WebHomepage1", "Messages1", "Parameters1", "CheckForUpdate1", "FreezeLimit1"}) {
    QAction* item = Find(bar, name);
    ASSERT_NE(item, nullptr) << name;
    const TDBitmap* picture = MenuItemBitmap(item);
    ASSERT_NE(picture, nullptr) << name;
    EXPECT_EQ(picture->Width(), 16) << name;
  }
  // The logging levels are radio items: they keep their marks.
  EXPECT_EQ(MenuItemBitmap(Find(bar, "Debug21")), nullptr);
  // The popups are drawn by the program: an item is as high as its text and 5.
  QMenu* file = bar->actions().at(0)->menu();
  file->ensurePolished();
  EXPECT_EQ(file->actionGeometry(file->actions().at(0)).height(),
            QFontMetrics(file->font()).height() + 5);
  // The one item the tool panel takes here.
  EXPECT_NE(panel->findChild<QWidget*>("FreezeLimit1I"), nullptr);
  EXPECT_EQ(panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 1);
}

} // namespace
} // namespace lentiva
