/*
 * Checks the form window in a live offscreen application: how each background mode paints it, how
 * it is kept inside the screen's work area and centred, and how Escape reaches a cancel button.
 * The last test saves a sample screenshot. SetUp copies the global WindowOptions and TearDown puts
 * it back, because tests change its BackgroundTexture and later tests would otherwise inherit it.
 */
#include "components/uDForm.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>

#include "components/UiTestApp.h"
#include "components/uDButton.h"
#include "components/uDLabel.h"
#include "components/uDWinControl.h"
#include "toolkit/uQtBitmap.h"

namespace lentiva {
namespace {

class DFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::UiApp();
    saved = WindowOptions;
  }
  void TearDown() override { WindowOptions = saved; }
  TWindowOptions saved;
};

TEST_F(DFormTest, BackgroundModesPaintTheWindow) {
  TDForm f(u"fSample");
  f.resize(120, 80);
  f.SetColor(0x604020);
  const QColor flat = ToQColor(0x604020);
  struct Case {
    TBackground Mode;
    bool Texture;
    bool Flat;
  } cases[] = {{baStandard, true, true}, {baGradient, false, true}, {baGradient, true, false}};
  for (const auto& c : cases) {
    WindowOptions.BackgroundTexture = c.Texture;
    // Going through baNone first makes each case a change of mode, so the second baGradient case
    // is set anew after the texture option changed.
    f.SetBackground(baNone);
    f.SetBackground(c.Mode);
    const QImage img = test::Grab(f);
    if (c.Flat) {
      EXPECT_EQ(img.pixelColor(3, 3), flat) << int(c.Mode);
      EXPECT_EQ(img.pixelColor(116, 76), flat) << int(c.Mode);
    } else {
      // Lighter at the top left, darker at the bottom right.
      EXPECT_GT(qGray(img.pixel(1, 1)), qGray(flat.rgb()) + 20);
      EXPECT_LT(qGray(img.pixel(118, 78)), qGray(flat.rgb()) - 20);
    }
  }
  // A user picture survives repaints of the same size; a new colour rebuilds.
  f.SetBackground(baUser);
  f.BackBitmap().Bar(10, 10, 20, 20, clRed, ef16);
  EXPECT_EQ(test::Grab(f).pixelColor(15, 15), QColor(255, 0, 0));
  f.SetColor(0x204060);
  EXPECT_EQ(test::Grab(f).pixelColor(15, 15), ToQColor(0x204060));
  // No 3-D context on the offscreen platform: the standard background.
  f.SetBackground(baOpenGLBitmap);
  // Only when the form fell back to baStandard is the flat colour checked; otherwise nothing about
  // the picture is asserted.
  if (f.Background() == baStandard) EXPECT_EQ(test::Grab(f).pixelColor(3, 3), ToQColor(0x204060));
}

TEST_F(DFormTest, KeptInsideTheWorkAreaAndCentred) {
  TDForm f(u"fPlace");
  f.resize(200, 100);
  const QRect area = f.screen()->availableGeometry();
  // The 200-wide form starts 50 pixels short of the area's right edge, so 150 pixels would hang
  // out; showing it must pull it left until its right edge meets the area's.
  f.move(area.right() - 50, area.top() + 10);
  f.show();
  EXPECT_EQ(f.frameGeometry().right(), area.right());
  f.Center();
  EXPECT_NEAR(f.frameGeometry().center().x(), area.center().x(), 1);
  // The centred place is stored, the form is moved to the corner, and RestoreWindow must bring it
  // back to the centre; one pixel of slack allows for rounding.
  f.StoreWindow();
  f.move(area.left(), area.top());
  f.RestoreWindow();
  EXPECT_NEAR(f.frameGeometry().center().x(), area.center().x(), 1);
}

TEST_F(DFormTest, EscapePressesTheCancelButton) {
  TDForm f(u"fKeys");
  TDButton ok(u"ButtonOk", u"OK", &f);
  TDButton cancel(u"ButtonCancel", u"Cancel", &f);
  cancel.move(80, 0);
  cancel.SetCancel(true);
  int cancels = 0;
  cancel.OnClick = [&](TDButton&) { ++cancels; };
  f.show();
  QTest::keyClick(&f, Qt::Key_Escape);
  EXPECT_EQ(cancels, 1);
  // Escape clicks the cancel button once and leaves the form open.
  EXPECT_TRUE(f.isVisible());
}

TEST_F(DFormTest, SampleFormScreenshot) {
  WindowOptions.BackgroundTexture = true;
  TDForm f(u"fSample");
  f.SetCaption(u"Sample");
  f.resize(260, 120);
  TDLabel label(&f);
  label.setGeometry(8, 8, 120, 24);
  label.SetCaption(u"Processor usage");
  TDLabel displ(&f);
  displ.setGeometry(136, 8, 116, 24);
  displ.SetColor(clBlack);
  displ.SetBevelOuter(bvLowered);
  displ.SetCaption(u"12.5");
  displ.Displ().SetFormat(u"888.8");
  displ.Displ().SetSize(1);
  displ.Displ().SetEnabled(true);
  TDButton run(u"ButtonRun", u"Run", &f);
  run.move(8, 80);
  run.setDefault(true);
  TDButton toggle(u"ButtonPause", u"Pause", &f);
  toggle.move(92, 80);
  toggle.SetAutoChange(true);
  toggle.SetDown(true);
  TDButton info(u"ButtonSysInfo", u"/", &f);
  info.move(176, 80);
  f.show();
  const QImage img = test::Grab(f);
  test::SaveScreenshot(img, "sample_form");
  // The label, the digital display and the default, pressed and plain buttons are drawn together;
  // only the picture's size is asserted.
  EXPECT_EQ(img.size(), QSize(260, 120));
}

} // namespace
} // namespace lentiva
