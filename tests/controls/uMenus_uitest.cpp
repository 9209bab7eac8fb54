// Menus drawn by the program: measured sizes and pixels against a stored
// reference picture, keyboard use, icon lookup, the tool panel and copying
// item trees.
#include "controls/uMenus.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include <cstdlib>
#include <filesystem>

#include "controls/uDButton.h"
#include "controls/uDWinControl.h"
#include "framework/uFiles.h"
#include "graphics/BitmapTestUtil.h"
#include "platform/uUnicode.h"
#include "support/Restore.h"
#include "support/TestEnv.h"
#include "support/UiTestApp.h"
#include "support/XServer.h"
#include "toolkit/uQtBitmap.h"
#include "toolkit/uQtText.h"

namespace lentiva {
namespace {

class MenusTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::UiApp();
    // No icons unless a test puts some there.
    Folders.GraphicsDir = FromUtf8(test::MakeTempDir("graphics"));
  }
  const test::TRestore<bool> FTexture{Controls.WindowOptions.BackgroundTexture};
  const test::TRestore<std::u16string> FGraphics{Folders.GraphicsDir};
};

std::shared_ptr<TDBitmap> Square(TColor C) {
  auto b = std::make_shared<TDBitmap>();
  b->SetSize(16, 16, C);
  b->Rec(0, 0, 15, 15, clBlack, ef16);
  return b;
}

// One item in every state the drawing distinguishes.
struct TSampleMenu {
  QMenu Menu;
  QAction *Selected, *Normal, *Disabled, *Checked, *RadioOn, *RadioOff, *Separator, *Shortcut, *Sub,
      *Icon, *Default;
  QMenu SubMenu;

  TSampleMenu() {
    Menu.setFont(test::ReferenceFont(12));
    Selected = Menu.addAction("&Selected");
    Normal = Menu.addAction("&Normal");
    Disabled = Menu.addAction("&Disabled");
    Disabled->setEnabled(false);
    Checked = Menu.addAction("C&hecked");
    Checked->setCheckable(true);
    Checked->setChecked(true);
    auto* group = new QActionGroup(&Menu);
    RadioOn = group->addAction("Radio &on");
    RadioOff = group->addAction("Radio o&ff");
    for (QAction* a : {RadioOn, RadioOff}) {
      a->setCheckable(true);
      Menu.addAction(a);
    }
    RadioOn->setChecked(true);
    Separator = Menu.addSeparator();
    Shortcut = Menu.addAction("Sho&rtcut");
    Shortcut->setShortcut(QKeySequence("Ctrl+S"));
    SubMenu.setTitle("S&ub");
    SubMenu.addAction("Inner");
    Sub = Menu.addMenu(&SubMenu);
    Icon = Menu.addAction("&Icon");
    SetMenuItemBitmap(Icon, Square(clRed));
    Default = Menu.addAction("Defaul&t");
    Menu.setDefaultAction(Default);
    OwnerDrawMenu(&Menu);
  }

  // Shows the menu away from the pointer and selects the first item with
  // the keyboard.
  void Open() {
    // What earlier windows left on the way (an activation, a deferred
    // deletion) arrives first: arriving later it would close the popup.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    Menu.popup(QPoint(300, 300));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&Menu));
    QTest::keyClick(&Menu, Qt::Key_Down);
    EXPECT_EQ(Menu.activeAction(), Selected);
  }
};

TEST_F(MenusTest, ItemsAreMeasuredByTheirContent) {
  TSampleMenu m;
  m.Menu.ensurePolished();
  const QFont font = m.Menu.font();
  const int textHeight = QFontMetrics(font).height();
  const QSize normal = MeasureMenuItem(m.Normal, font, true);
  EXPECT_EQ(normal.height(), 5 + textHeight);
  EXPECT_EQ(normal.width(), 22 + QFontMetrics(font).horizontalAdvance("Normal"));
  EXPECT_EQ(MeasureMenuItem(m.Separator, font, true).height(), 11);
  EXPECT_EQ(MeasureMenuItem(m.Shortcut, font, true).width(),
            22 + QFontMetrics(font).horizontalAdvance("Shortcut") +
                QFontMetrics(font).horizontalAdvance(m.Shortcut->shortcut().toString()) + 8);
  EXPECT_EQ(MeasureMenuItem(m.Sub, font, true).width(),
            22 + QFontMetrics(font).horizontalAdvance("Sub") + 8);
  EXPECT_EQ(MeasureMenuItem(m.Normal, font, false).width(),
            QFontMetrics(font).horizontalAdvance("Normal"));
  // The popup lays its items out at those heights, every item as wide as the widest.
  m.Open();
  int widest = 0;
  for (QAction* a : m.Menu.actions()) {
    EXPECT_EQ(m.Menu.actionGeometry(a).height(), MeasureMenuItem(a, font, true).height())
        << a->text().toStdString();
    widest = std::max(widest, MeasureMenuItem(a, font, true).width());
  }
  EXPECT_GE(m.Menu.actionGeometry(m.Normal).width(), widest);
  m.Menu.close();
}

TEST_F(MenusTest, DrawnItemsMatchTheReferencePicture) {
  Controls.WindowOptions.BackgroundTexture = false; // plain backgrounds: nothing random in it
  // Every text in the shipped font, drawn the same on any machine: the
  // radio marks too, which the menu draws in a font of their own.
  const test::TRestore<std::u16string> marks(Controls.MenuMarkFontFamily,
                                             FromQString(test::ReferenceFontFamily()));
  const test::TReferenceRendering rendering;
  TSampleMenu m;
  m.Open();
  const QImage rendered = test::Grab(m.Menu);
  m.Menu.close();
  EXPECT_EQ(test::DifferingFromReference(
                rendered, QStringLiteral(LENTIVA_SOURCE_DIR "/tests/controls/data/menu.png")),
            0);

  // The states where the picture shows them: the selected item on the
  // highlight, the others on the menu colour, the icon's red in its cell.
  // Y counts from the top of the item's icon cell.
  const auto at = [&](QAction* A, int X, int Y) {
    const QRect r = m.Menu.actionGeometry(A);
    return FromQColor(rendered.pixelColor(r.x() + X, r.y() + (r.height() - 18) / 2 + Y));
  };
  EXPECT_EQ(at(m.Selected, 1, 9), ColorToRGB(clHighlight));
  EXPECT_EQ(at(m.Normal, 1, 9), ColorToRGB(clMenu));
  EXPECT_EQ(at(m.Icon, 8, 9), ColorToRGB(clRed));
  EXPECT_EQ(at(m.Checked, 0, 0), ColorToRGB(clBtnShadow)); // the sunken cell's top edge
}

TEST_F(MenusTest, ItemsAreDrawnAtTheDevicePixelRatio) {
  Controls.WindowOptions.BackgroundTexture = false;
  TSampleMenu m;
  // The icon's large picture, a checkerboard of single device pixels.
  auto large = std::make_shared<TDBitmap>();
  large->SetSize(32, 32, clYellow);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if ((x + y) % 2) large->Pixel(x, y, clBlue, ef16);
  SetMenuItemLargeBitmap(m.Icon, large);
  m.Open();
  const QImage one = test::RenderAt(m.Menu, 1), two = test::RenderAt(m.Menu, 2);
  m.Menu.close();
  const auto item = [&](QAction* A, qreal Ratio) {
    const QRect r = m.Menu.actionGeometry(A);
    return QRect(r.topLeft() * Ratio, r.size() * Ratio);
  };
  // Texts, marks and arrows have edges finer than a logical pixel.
  for (QAction* a : {m.Normal, m.Checked, m.RadioOn, m.Shortcut, m.Sub, m.Default})
    EXPECT_GT(test::MixedBlocks(two.copy(item(a, 2))), 10) << a->text().toStdString();
  // The icon shows its large picture, a device pixel for each of its pixels;
  // at ratio 1 its small one.
  const QRect icon = item(m.Icon, 2);
  const QPoint at(icon.x() + 2, icon.y() + 2 * ((icon.height() / 2 - 18) / 2 + 1));
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(FromQColor(two.pixelColor(at + QPoint(x, y))), (x + y) % 2 ? clBlue : clYellow)
          << x << "," << y;
  const QRect small = item(m.Icon, 1);
  EXPECT_EQ(FromQColor(one.pixelColor(small.x() + 9, small.y() + (small.height() - 18) / 2 + 9)),
            ColorToRGB(clRed));
  // The separator's etched line: two device rows of shadow, two of light.
  const QRect line = item(m.Separator, 2);
  for (int y = 0; y < 4; ++y)
    EXPECT_EQ(FromQColor(two.pixelColor(line.x() + 20, line.y() + 8 + y)),
              ColorToRGB(y < 2 ? clBtnShadow : clBtnHighlight))
        << y;
}

TEST_F(MenusTest, KeyboardMnemonicsAndAccessibilityStay) {
  TSampleMenu m;
  int normal = 0, shortcut = 0;
  QObject::connect(m.Normal, &QAction::triggered, [&] { ++normal; });
  QObject::connect(m.Shortcut, &QAction::triggered, [&] { ++shortcut; });
  m.Open();
  QTest::keyClick(&m.Menu, Qt::Key_N); // the accelerator of "&Normal"
  EXPECT_EQ(normal, 1);
  m.Open();
  // Down past the disabled item and the two radio items to "Shortcut".
  QTest::keyClick(&m.Menu, Qt::Key_R);
  EXPECT_EQ(shortcut, 1);
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&m.Menu);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->childCount(), m.Menu.actions().size());
  EXPECT_EQ(a->child(1)->text(QAccessible::Name), QStringLiteral("&Normal").remove('&'));
}

TEST_F(MenusTest, IconsAreLookedUpByShorterNames) {
  const std::filesystem::path images =
      std::filesystem::path(ToUtf8(Folders.GraphicsDir)) / "Images";
  std::filesystem::create_directories(images);
  const auto write = [&](const char* Name, QColor C) {
    QImage img(24, 24, QImage::Format_RGB32);
    img.fill(C);
    ASSERT_TRUE(img.save(QString::fromStdString((images / Name).string())));
  };
  write("View.png", Qt::blue);
  write("ViewLog.png", Qt::red);
  QMenu menu;
  QAction* first = menu.addAction("View Log File");
  first->setObjectName("ViewLogFile1");
  ASSERT_TRUE(LoadMenuIcon(first));
  const TDBitmap* icon = MenuItemBitmap(first);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->Width(), 16);
  const TColor middle = PixelToColor(test::Px(*icon, 8, 8));
  EXPECT_GT(middle & 0xFF, (middle >> 16) & 0xFF); // red: ViewLog.png
  std::filesystem::remove(images / "ViewLog.png");
  QAction* second = menu.addAction("View Log File");
  second->setObjectName("ViewLogFile2");
  ASSERT_TRUE(LoadMenuIcon(second));
  const TColor blue = PixelToColor(test::Px(*MenuItemBitmap(second), 8, 8));
  EXPECT_GT((blue >> 16) & 0xFF, blue & 0xFF); // blue: View.png
  // An exact name comes first; without any file the item keeps no picture.
  write("ViewLogFile.png", Qt::green);
  QAction* third = menu.addAction("x");
  third->setObjectName("ViewLogFile3");
  ASSERT_TRUE(LoadMenuIcon(third));
  const TColor green = PixelToColor(test::Px(*MenuItemBitmap(third), 8, 8));
  EXPECT_GT((green >> 8) & 0xFF, green & 0xFF);
  QAction* none = menu.addAction("Exit");
  none->setObjectName("Exit1");
  EXPECT_FALSE(LoadMenuIcon(none));
  EXPECT_EQ(MenuItemBitmap(none), nullptr);
  // OwnerDrawMenu loads icons only for items that have none.
  QAction* kept = menu.addAction("Kept");
  kept->setObjectName("ViewLogFile4");
  SetMenuItemBitmap(kept, Square(clYellow));
  const TDBitmap* before = MenuItemBitmap(kept);
  OwnerDrawMenu(&menu);
  EXPECT_EQ(MenuItemBitmap(kept), before);
  // The version for twice the resolution goes with the name found, made
  // 32 x 32; a new picture drops it.
  QImage large(40, 40, QImage::Format_RGB32);
  large.fill(Qt::blue);
  ASSERT_TRUE(large.save(QString::fromStdString((images / "View@2x.png").string())));
  QAction* shorter = menu.addAction("View Log File");
  shorter->setObjectName("ViewLog1");
  ASSERT_TRUE(LoadMenuIcon(shorter));
  const TDBitmap* big = MenuItemLargeBitmap(shorter);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->Width(), 32);
  EXPECT_EQ(big->Height(), 32);
  ASSERT_TRUE(LoadMenuIcon(third));
  EXPECT_EQ(MenuItemLargeBitmap(third), nullptr); // ViewLogFile.png has none
  SetMenuItemBitmap(shorter, Square(clYellow));
  EXPECT_EQ(MenuItemLargeBitmap(shorter), nullptr);
}

TEST_F(MenusTest, ToolPanelGetsButtonsForSuitableItems) {
  QMenuBar bar;
  int runs = 0;
  const auto add = [&](QMenu* Menu, const char* Name, const char* Caption, bool Picture,
                       bool Handler = true) {
    QAction* a = Menu->addAction(Caption);
    a->setObjectName(Name);
    a->setData(7);
    if (Picture) SetMenuItemBitmap(a, Square(clBlue));
    if (Handler) QObject::connect(a, &QAction::triggered, [&] { ++runs; });
    return a;
  };
  QMenu* file = bar.addMenu("&File");
  file->setObjectName("File1");
  add(file, "Open1", "&Open", true);
  add(file, "Exit1", "E&xit", true);
  QMenu* options = bar.addMenu("&Options");
  options->setObjectName("Options1");
  QAction* global = add(options, "GlobalOptions1", "&Global Options...", true);
  global->setShortcut(QKeySequence("Ctrl+G"));
  add(options, "NoPicture1", "No Picture", false);
  add(options, "NoHandler1", "No Handler", true, false);
  add(options, "Hidden1", "Hidden", true)->setVisible(false);
  add(options, "ViewLogFile1", "View Log File", true);
  QMenu* sub = options->addMenu("Sub");
  sub->setObjectName("Sub1");
  add(sub, "Deep1", "Deep", true);
  QMenu* help = bar.addMenu("&Help");
  help->setObjectName("Help1");
  add(help, "About", "About...", true);

  QWidget panel;
  panel.setObjectName("PanelTool");
  new QHBoxLayout(&panel);
  FillToolPanel(&bar, &panel);
  QStringList names;
  for (QWidget* w : panel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    names << w->objectName();
  EXPECT_EQ(names,
            QStringList({"Open1I", "Options1Bevel", "GlobalOptions1I", "Sub1Bevel", "Deep1I"}));
  auto* button = panel.findChild<TDButton*>("GlobalOptions1I");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->toolTip(), QStringLiteral("Global Options... (Ctrl+G)"));
  EXPECT_EQ(button->size(), QSize(22, 22));
  EXPECT_EQ(button->Highlight(), hlNone);
  EXPECT_EQ(button->property("Tag").toInt(), 7);
  ASSERT_NE(button->Glyph(), nullptr);
  EXPECT_EQ(button->Glyph()->Width(), 16);
  panel.show();
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(runs, 1);
}

TEST_F(MenusTest, CopiedItemsRunTheSourceAndFollowIt) {
  QMenu source;
  int runs = 0;
  QAction* a = source.addAction("&Alpha");
  a->setObjectName("Alpha");
  a->setCheckable(true);
  a->setShortcut(QKeySequence("Ctrl+Q"));
  a->setData(3);
  QObject::connect(a, &QAction::triggered, [&] { ++runs; });
  source.addSeparator();
  QMenu* sub = source.addMenu("Sub");
  sub->setObjectName("Sub");
  QAction* b = sub->addAction("Beta");
  b->setObjectName("Beta");
  source.setDefaultAction(a);

  QMenu target;
  CopyMenuItems(&source, &target);
  const QList<QAction*> copies = target.actions();
  ASSERT_EQ(copies.size(), 3);
  EXPECT_EQ(copies[0]->objectName(), QStringLiteral("Alpha1"));
  EXPECT_EQ(copies[0]->shortcut(), QKeySequence("Ctrl+Q"));
  EXPECT_EQ(copies[0]->data().toInt(), 3);
  EXPECT_EQ(target.defaultAction(), copies[0]);
  EXPECT_TRUE(copies[1]->isSeparator());
  ASSERT_NE(copies[2]->menu(), nullptr);
  EXPECT_EQ(copies[2]->menu()->actions().at(0)->objectName(), QStringLiteral("Beta1"));
  copies[0]->trigger();
  EXPECT_EQ(runs, 1);

  a->setText("Changed");
  a->setChecked(true);
  b->setEnabled(false);
  SyncMenuItems(&source, &target);
  EXPECT_EQ(copies[0]->text(), QStringLiteral("Changed"));
  EXPECT_TRUE(copies[0]->isChecked());
  EXPECT_FALSE(copies[2]->menu()->actions().at(0)->isEnabled());
  // Pairs run from the last item backwards: a longer target keeps its head.
  QMenu longer;
  QAction* extra = longer.addAction("Extra");
  CopyMenuItems(&source, &longer);
  SyncMenuItems(&source, &longer);
  EXPECT_EQ(extra->text(), QStringLiteral("Extra"));
  EXPECT_EQ(longer.actions().at(1)->text(), QStringLiteral("Changed"));
}

// The shipped pictures on a real X display, at scale factors 1 and 2: where a
// picture is transparent the menu shows through.
TEST(MenusOnX, ShippedIconsShowTheMenuBehindThem) {
  test::TXServer x;
  if (x.Missing()) GTEST_SKIP() << "no Xvfb here";
  ASSERT_FALSE(x.Display().isEmpty()) << "the X server named no display";
  for (const char* scale : {"1", "2"})
    test::ExpectChildPasses("MenusOnXChild.*", {{"DISPLAY", x.Display()},
                                                {"QT_QPA_PLATFORM", "xcb"},
                                                {"QT_SCALE_FACTOR", scale},
                                                {"LENTIVA_MENUS_X_CHILD", "1"}});
}

TEST(MenusOnXChild, ShippedIconsShowTheMenuBehindThem) {
  if (!std::getenv("LENTIVA_MENUS_X_CHILD")) GTEST_SKIP() << "run by the test above";
  test::UiApp();
  const test::TRestore<bool> texture(Controls.WindowOptions.BackgroundTexture, false);
  const QString images = QStringLiteral(LENTIVA_SOURCE_DIR "/data/Graphics/Images/");
  QMenu menu;
  for (const char* name : {"Exit", "About", "Sounds", "GlobalOptions"})
    menu.addAction(name)->setObjectName(QString(name) + "1");
  {
    const test::TRestore<std::u16string> graphics(Folders.GraphicsDir,
                                                  u"" LENTIVA_SOURCE_DIR "/data/Graphics/");
    OwnerDrawMenu(&menu);
  }
  menu.popup(QPoint(40, 40));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  QTest::qWait(200);
  const qreal ratio = menu.devicePixelRatioF();
  // What the X server shows, in device pixels.
  const QImage shown =
      menu.screen()->grabWindow(menu.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.width(), qRound(menu.width() * ratio));
  for (QAction* a : menu.actions()) {
    const QString name = a->objectName().chopped(1);
    const QImage file(images + name + (ratio > 1 ? "@2x.png" : ".png"));
    ASSERT_FALSE(file.isNull()) << name.toStdString();
    const QRect r = menu.actionGeometry(a);
    const QPoint at = QPoint(r.x() + 1, r.y() + (r.height() - 18) / 2 + 1) * ratio;
    int clear = 0;
    for (int y = 0; y < file.height(); ++y)
      for (int x = 0; x < file.width(); ++x) {
        if (qAlpha(file.pixel(x, y)) != 0) continue;
        ++clear;
        ASSERT_EQ(FromQColor(shown.pixelColor(at + QPoint(x, y))), ColorToRGB(clMenu))
            << name.toStdString() << " at " << x << "," << y;
      }
    EXPECT_GT(clear, 0) << name.toStdString();
  }
  menu.close();
}

TEST_F(MenusTest, Screenshot) {
  Controls.WindowOptions.BackgroundTexture = true;
  TSampleMenu m;
  m.Open();
  test::SaveScreenshot(test::Grab(m.Menu), "menu");
  m.Menu.close();
}

} // namespace
} // namespace lentiva
