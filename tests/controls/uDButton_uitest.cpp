#include "controls/uDButton.h"
#include "framework/uDIniFile.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QEnterEvent>
#include <QTest>

#include <filesystem>

#include "controls/uDWinControl.h"
#include "framework/uFiles.h"
#include "platform/uUnicode.h"
#include "support/TestEnv.h"
#include "support/UiTestApp.h"
#include "toolkit/uQtBitmap.h"
#include "toolkit/uQtText.h"

namespace lentiva {
namespace {

class DButtonTest : public ::testing::Test {
protected:
  void SetUp() override { test::UiApp(); }
};

TEST(ButtonCaptionTest, NamesAndAccelerators) {
  struct Case {
    const char16_t *Name, *Caption, *Shown;
  } cases[] = {{u"ButtonSysInfo", u"/", u"&Sys Info"},
               {u"ButtonOk", u"OK", u"&OK"},
               {u"ButtonRun", u"&Run", u"&Run"},
               {u"DButtonStartStop", u"/", u"&Start Stop"},
               {u"ButtonX", u"", u""}};
  for (const auto& c : cases)
    EXPECT_EQ(ButtonCaption(c.Name, c.Caption), c.Shown) << int(c.Name[0]);
  struct Name {
    const char16_t *In, *Out;
  } names[] = {{u"ComboBoxMode", u"Mode"}, {u"EditValue", u"Value"}, {u"memoText", u"Text"},
               {u"Panel_12", u"Panel"},    {u"Panel12", u"Panel"},   {u"Panel__3", u"Panel_"}};
  for (const auto& n : names) EXPECT_EQ(ControlNameToText(n.In), n.Out);
}

TEST_F(DButtonTest, ToggleFiresOncePerClickAndIgnoresDisabled) {
  QWidget w;
  TDButton b(u"ButtonToggle", u"Toggle", &w);
  b.SetAutoChange(true);
  int clicks = 0;
  bool downSeen = false;
  b.OnClick = [&](TDButton& s) {
    ++clicks;
    downSeen = s.Down();
  };
  w.show();
  QTest::mouseClick(&b, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(b.Down());
  EXPECT_TRUE(downSeen); // the handler sees the new state
  QTest::mouseClick(&b, Qt::LeftButton);
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(b.Down());
  b.setEnabled(false);
  QTest::mouseClick(&b, Qt::LeftButton);
  EXPECT_EQ(clicks, 2);
}

// A shown window that has the keyboard, so that keys go through its shortcuts.
void ShowActive(QWidget& W) {
  W.show();
  W.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&W));
}

TEST_F(DButtonTest, AltLetterPressesTheButton) {
  QWidget w;
  TDButton run(u"ButtonRun", u"Run", &w);
  TDButton info(u"ButtonSysInfo", u"/", &w);
  info.move(80, 0);
  int runs = 0, infos = 0;
  run.OnClick = [&](TDButton&) { ++runs; };
  info.OnClick = [&](TDButton&) { ++infos; };
  ShowActive(w);
  // A button's accelerator shows the press for a moment before it clicks.
  QTest::keyClick(&w, Qt::Key_S, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return infos == 1; }, 10000));
  QTest::keyClick(&w, Qt::Key_R, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 10000));
  EXPECT_EQ(infos, 1);
  EXPECT_EQ(info.Caption(), u"&Sys Info");
}

TEST_F(DButtonTest, EscapePressesALoneCancelButton) {
  QWidget w; // no form around it: the button's own shortcut
  TDButton ok(u"ButtonOk", u"OK", &w);
  TDButton cancel(u"ButtonCancel", u"Cancel", &w);
  TDButton other(u"ButtonStop", u"Stop", &w);
  cancel.move(80, 0);
  other.move(160, 0);
  int cancels = 0, others = 0;
  cancel.OnClick = [&](TDButton&) { ++cancels; };
  other.OnClick = [&](TDButton&) { ++others; };
  cancel.SetCancel(true);
  ShowActive(w);
  QTest::keyClick(&ok, Qt::Key_Escape);
  EXPECT_EQ(cancels, 1);
  // Two cancel buttons: each press still presses the first one.
  other.SetCancel(true);
  QTest::keyClick(&ok, Qt::Key_Escape);
  QTest::keyClick(&ok, Qt::Key_Escape);
  EXPECT_EQ(cancels, 3);
  EXPECT_EQ(others, 0);
  // No longer a cancel button, or disabled: the key passes it by.
  cancel.SetCancel(false);
  QTest::keyClick(&ok, Qt::Key_Escape);
  EXPECT_EQ(others, 1);
  other.setEnabled(false);
  QTest::keyClick(&ok, Qt::Key_Escape);
  EXPECT_EQ(cancels + others, 4);
}

TEST_F(DButtonTest, HoverLightensTheFace) {
  QWidget w;
  w.resize(120, 60);
  TDButton b(u"ButtonHover", u"Hover", &w);
  w.show();
  const QImage before = test::Grab(b);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&b, &enter);
  EXPECT_TRUE(b.IsHighlighted());
  const QImage hot = test::Grab(b);
  // A face pixel away from the text.
  EXPECT_GT(qGray(hot.pixel(8, 12)), qGray(before.pixel(8, 12)));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&b, &leave);
  EXPECT_FALSE(b.IsHighlighted());
  // The gradient is dithered at random: equal within a step or two.
  EXPECT_NEAR(qGray(test::Grab(b).pixel(8, 12)), qGray(before.pixel(8, 12)), 3);
}

TEST_F(DButtonTest, SmallButtonsAreRectangular) {
  QWidget w;
  TDButton b(u"ButtonSmall", u"", &w);
  w.show();
  b.resize(22, 22);
  EXPECT_TRUE(b.IsSmall());
  EXPECT_TRUE(b.mask().isEmpty());
  b.resize(23, 22);
  EXPECT_FALSE(b.IsSmall());
  EXPECT_FALSE(b.mask().isEmpty());
  // The rounded shape leaves the corner out.
  EXPECT_FALSE(b.mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(b.mask().contains(QPoint(11, 11)));
}

TEST_F(DButtonTest, CutCaptionBecomesTheHint) {
  QWidget w;
  TDButton b(u"ButtonLong", u"A caption far too long for this button", &w);
  b.resize(60, 23);
  w.show();
  test::Grab(b);
  EXPECT_EQ(FromQString(b.toolTip()), u"A caption far too long for this button");
  b.resize(400, 23);
  test::Grab(b);
  EXPECT_TRUE(b.toolTip().isEmpty());
  b.SetMargin(-2);
  EXPECT_EQ(b.Margin(), -1);
  // A hint given from outside (a tool panel's picture button) outlives painting.
  TDButton tool(u"ButtonTool", u"", &w);
  tool.resize(24, 24);
  tool.setToolTip(QStringLiteral("Exit"));
  test::Grab(tool);
  EXPECT_EQ(tool.toolTip(), QStringLiteral("Exit"));
}

// The glyph comes once from Images/<name without prefix>.png in the graphics
// folder, scaled down to the button's height - 6 with its aspect kept.
TEST_F(DButtonTest, GlyphFromTheGraphicsFolder) {
  const std::u16string savedDir = Folders.GraphicsDir;
  const std::string dir = test::MakeTempDir("graphics");
  Folders.GraphicsDir = FromUtf8(dir);
  std::filesystem::create_directories(dir + "Images");
  QImage picture(40, 20, QImage::Format_RGB32);
  picture.fill(QColor(0, 200, 0));
  ASSERT_TRUE(picture.save(QString::fromStdString(dir + "Images/Go.png")));

  QWidget w;
  w.resize(200, 60);
  TDButton go(u"ButtonGo", u"Go", &w);
  TDButton missing(u"ButtonNone", u"None", &w);
  missing.move(0, 30);
  w.show();
  test::Grab(go);
  ASSERT_NE(go.Glyph(), nullptr);
  EXPECT_EQ(go.Glyph()->Height(), 19); // 25 - 6
  EXPECT_EQ(go.Glyph()->Width(), 38);
  // Left of the caption, Margin 6 in from the face.
  const QColor shown = test::Grab(go).pixelColor(2 + 6 + 19, 12);
  EXPECT_GT(shown.green(), 150); // green, whatever focus light lies over it
  EXPECT_LT(shown.red(), 80);
  // At ratio 2 it covers the same logical pixels: its right end moves to
  // twice the place.
  const QImage twice = test::RenderAt(go, 2);
  EXPECT_GT(twice.pixelColor(2 * (2 + 6 + 37), 24).green(), 150);
  EXPECT_LT(twice.pixelColor(2 * (2 + 6 + 37), 24).red(), 80);
  // Disabled, the glyph shows at a quarter of its strength.
  go.setEnabled(false);
  const QColor faded = test::Grab(go).pixelColor(2 + 6 + 19, 12);
  EXPECT_GT(faded.red(), 100); // mostly the face
  EXPECT_GT(faded.green(), faded.red() + 10);

  test::Grab(missing);
  EXPECT_TRUE(missing.Glyph() == nullptr || missing.Glyph()->Empty());
  // Looked up once: a file that appears later is not taken.
  ASSERT_TRUE(picture.save(QString::fromStdString(dir + "Images/None.png")));
  missing.resize(80, 25);
  test::Grab(missing);
  EXPECT_TRUE(missing.Glyph() == nullptr || missing.Glyph()->Empty());
  Folders.GraphicsDir = savedDir;
}

// On a scaled screen the face is drawn at the device pixel ratio: text and
// rings have edges one device pixel fine, where a face drawn at ratio 1 and
// scaled up shows blocks of two by two.
TEST_F(DButtonTest, DrawnSharpAtTheDevicePixelRatio) {
  const bool savedTexture = Controls.WindowOptions.BackgroundTexture;
  Controls.WindowOptions.BackgroundTexture = false; // a flat face: only edges can differ
  QWidget w;
  TDButton b(u"ButtonSharp", u"Sharp", &w);
  b.setDefault(true);
  w.show();
  const QImage r1 = test::RenderAt(b, 1), r2 = test::RenderAt(b, 2);
  EXPECT_EQ(b.PixelScale().Ratio, 2);
  EXPECT_EQ(b.Bitmap().Width(), 150);
  ASSERT_EQ(r2.size(), r1.size() * 2);
  const QImage doubled = r1.scaled(r2.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  EXPECT_EQ(test::MixedBlocks(doubled), 0);
  EXPECT_GT(test::MixedBlocks(r2), 40);
  test::SaveScreenshot(r2, "button_ratio2");

  // A fractional ratio covers the whole face too.
  const QImage r15 = test::RenderAt(b, 1.5);
  EXPECT_EQ(b.Bitmap().Width(), 113); // 75 x 1.5, rounded
  int uncovered = 0;
  for (int x = 6; x < r15.width() - 6; ++x)
    uncovered += r15.pixelColor(x, r15.height() / 2) == QColor(Qt::magenta);
  EXPECT_EQ(uncovered, 0);
  Controls.WindowOptions.BackgroundTexture = savedTexture;
}

} // namespace
} // namespace lentiva
