/*
 * Tests the form's background modes by grabbing its pixels: a flat colour, a gradient, a user
 * picture, and the two OpenGL modes, which fall back to the standard mode when no OpenGL context
 * can be had. The real OpenGL drawing is checked by DFormOpenGLChild. That test skips itself
 * unless an environment variable is set, so OpenGLBackgroundsRenderOnAnOpenGLDisplay sets it and
 * runs the child in a copy of the program under a virtual X server. Other tests cover keeping the
 * form inside the work area, Escape reaching the cancel button, and a screenshot of a sample form.
 */
#include "controls/uDForm.h"

#include <gtest/gtest.h>

#include <QOpenGLFunctions_2_0>
#include <QOpenGLVersionFunctionsFactory>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <cstdlib>

#include "controls/uDButton.h"
#include "controls/uDLabel.h"
#include "controls/uDWinControl.h"
#include "support/Restore.h"
#include "support/UiTestApp.h"
#include "toolkit/uQtBitmap.h"

namespace lentiva {
namespace {

class DFormTest : public ::testing::Test {
protected:
  void SetUp() override { test::UiApp(); }
  // The cases below switch BackgroundTexture on the shared Controls object, so each test runs with
  // the global window options held in a TRestore for the life of the fixture.
  const test::TRestore<TWindowOptions> Options{Controls.WindowOptions};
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
    Controls.WindowOptions.BackgroundTexture = c.Texture;
    // Going through baNone first makes each SetBackground(c.Mode) a change of mode. The second and
    // third cases both ask for baGradient and differ only in the texture option.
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
  // Drawing on BackBitmap after switching to baUser paints a red square covering (10,10) to
  // (20,20), so pixel (15,15) falls inside it.
  f.BackBitmap().Bar(10, 10, 20, 20, clRed, ef16);
  EXPECT_EQ(test::Grab(f).pixelColor(15, 15), QColor(255, 0, 0));
  // Changing the colour rebuilds the user picture, so the red square is gone and (15,15) shows the
  // new colour.
  f.SetColor(0x204060);
  EXPECT_EQ(test::Grab(f).pixelColor(15, 15), ToQColor(0x204060));
}

TEST_F(DFormTest, OpenGLModesFallBackWithoutAContext) {
  // UsableBackground passes the non-OpenGL modes through unchanged whatever the availability flag
  // says, while the two OpenGL modes become baStandard when the flag is false.
  for (TBackground b : {baNone, baUser, baStandard, baGradient}) {
    EXPECT_EQ(UsableBackground(b, false), b);
    EXPECT_EQ(UsableBackground(b, true), b);
  }
  for (TBackground b : {baOpenGL, baOpenGLBitmap}) {
    EXPECT_EQ(UsableBackground(b, false), baStandard);
    EXPECT_EQ(UsableBackground(b, true), b);
  }
  // Qt renders no OpenGL widget on the offscreen platform.
  if (QGuiApplication::platformName() == "offscreen") {
    EXPECT_FALSE(OpenGLAvailable());
  }

  const auto savedProbe = Controls.OpenGLProbe;
  // A probe that always fails forces the fallback on any platform; the saved probe is put back at
  // the end of the test.
  Controls.OpenGLProbe = [] { return false; };
  TDForm f(u"fFlat");
  f.resize(60, 40);
  f.SetColor(0x204060);
  for (TBackground b : {baOpenGL, baOpenGLBitmap}) {
    // Starting from baGradient each time makes the OpenGL request a real change, and it must end
    // in baStandard with no rendering context.
    f.SetBackground(baGradient);
    f.SetBackground(b);
    EXPECT_EQ(f.Background(), baStandard);
    EXPECT_EQ(f.RC(), nullptr);
    EXPECT_EQ(test::Grab(f).pixelColor(30, 20), ToQColor(0x204060));
  }
  Controls.OpenGLProbe = savedProbe;
}

// The real OpenGL drawing needs a display whose platform renders OpenGL
// widgets, which the offscreen one does not: the test starts a virtual X
// server where one is installed and runs DFormOpenGLChild in a copy of this
// program on it.
TEST_F(DFormTest, OpenGLBackgroundsRenderOnAnOpenGLDisplay) {
  const QString xvfb = QStandardPaths::findExecutable("Xvfb");
  if (xvfb.isEmpty()) GTEST_SKIP() << "no Xvfb here to give the scene an OpenGL display";
  QProcess server;
  // With -displayfd 1, Xvfb writes its display number on standard output once it is ready; the
  // loop reads until that line ends.
  server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
  ASSERT_TRUE(server.waitForStarted(30000));
  QByteArray display;
  while (!display.contains('\n') && server.waitForReadyRead(60000))
    display += server.readAllStandardOutput();
  ASSERT_TRUE(display.contains('\n')) << "the X server named no display";

  // The child is pointed at the new display as ":<number>" on the xcb platform, and only the
  // DFormOpenGLChild tests run in it.
  test::ExpectChildPasses("DFormOpenGLChild.*",
                          {{"DISPLAY", ":" + QString::fromLatin1(display.trimmed())},
                           {"QT_QPA_PLATFORM", "xcb"},
                           {"LENTIVA_OPENGL_CHILD", "1"}});
  server.terminate();
  server.waitForFinished(30000);
}

// Counts the pixels of R (both edges included) whose summed red, green and blue distance from C is
// below 40. For white, (245,250,250) gives 10+5+5=20 and counts, while (230,230,230) gives 75 and
// does not.
int CountNear(const QImage& Img, const QRect& R, QColor C) {
  int n = 0;
  for (int y = R.top(); y <= R.bottom(); ++y)
    for (int x = R.left(); x <= R.right(); ++x) {
      const QColor p = Img.pixelColor(x, y);
      n += std::abs(p.red() - C.red()) + std::abs(p.green() - C.green()) +
               std::abs(p.blue() - C.blue()) <
           40;
    }
  return n;
}

TEST(DFormOpenGLChild, ScenesRender) {
  if (qgetenv("LENTIVA_OPENGL_CHILD") != "1")
    GTEST_SKIP() << "runs in the copy started by OpenGLBackgroundsRenderOnAnOpenGLDisplay";
  test::UiApp();
  ASSERT_TRUE(OpenGLAvailable());
  TDForm f(u"fScene");
  f.resize(120, 80);
  const TColor color = 0x804020; // red 0x20, blue 0x80: a swap would show
  const QColor shown(0x20, 0x40, 0x80);
  f.SetColor(color);
  int scenes = 0;
  f.OnPaintGL = [&](TDForm& s) {
    ++scenes;
    auto* gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_0>(s.RC());
    gl->glLoadIdentity();
    gl->glColor3f(1, 1, 0);
    // A band as wide as can be at depth 5, 1 high: the perspective of 60
    // degrees keeps it to the middle sixth of the rows.
    gl->glBegin(GL_QUADS);
    gl->glVertex3f(-100, -0.5f, -5);
    gl->glVertex3f(100, -0.5f, -5);
    gl->glVertex3f(100, 0.5f, -5);
    gl->glVertex3f(-100, 0.5f, -5);
    gl->glEnd();
    // Text through the font's display lists, at the bottom left.
    gl->glColor3f(1, 1, 1);
    // glWindowPos2i counts from the bottom left of the window, so the four glyphs land in the
    // lowest rows, which the CountNear check over rows 56 to 79 of the left half looks for.
    gl->glWindowPos2i(4, 4);
    gl->glListBase(s.FontBase);
    gl->glCallLists(4, GL_UNSIGNED_BYTE, "WWWW");
  };
  f.SetBackground(baOpenGL);
  ASSERT_EQ(f.Background(), baOpenGL);
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  QImage img = test::Grab(f);
  test::SaveScreenshot(img, "form_opengl");
  EXPECT_GT(scenes, 0);
  ASSERT_NE(f.RC(), nullptr);
  EXPECT_NE(f.FontBase, 0u);
  // Row 40 is the middle of the 80 rows and lies in the yellow band; rows 20 and 60 lie outside it
  // and show the form colour.
  EXPECT_EQ(img.pixelColor(60, 40), QColor(255, 255, 0));
  EXPECT_EQ(img.pixelColor(60, 20), shown);
  EXPECT_EQ(img.pixelColor(60, 60), shown);
  EXPECT_GT(CountNear(img, QRect(0, 56, 60, 24), Qt::white), 10);

  // The background bitmap as a texture: its top row shows at the top and
  // its colours keep their order.
  f.OnPaintGL = nullptr;
  // The red square covers the top left 30 by 20 pixels of the back bitmap. Red at (5,5) with the
  // form colour at (5,75) shows the texture is not turned upside down.
  f.OnPaint = [](TDForm& s, QPainter&) { s.BackBitmap().Bar(0, 0, 29, 19, clRed, ef16); };
  f.SetBackground(baOpenGLBitmap);
  ASSERT_EQ(f.Background(), baOpenGLBitmap);
  img = test::Grab(f);
  test::SaveScreenshot(img, "form_opengl_bitmap");
  EXPECT_EQ(img.pixelColor(5, 5), QColor(255, 0, 0));
  EXPECT_EQ(img.pixelColor(5, 75), shown);
  EXPECT_EQ(img.pixelColor(100, 40), shown);

  // Back to a flat mode: the OpenGL widget goes.
  f.SetBackground(baStandard);
  EXPECT_EQ(f.RC(), nullptr);
  EXPECT_EQ(test::Grab(f).pixelColor(5, 5), shown);
}

TEST_F(DFormTest, KeptInsideTheWorkAreaAndCentred) {
  TDForm f(u"fPlace");
  f.resize(200, 100);
  const QRect area = f.screen()->availableGeometry();
  // The 200-pixel frame placed 50 pixels from the right edge would overhang by 150; showing the
  // form pulls its right edge back to the work area.
  f.move(area.right() - 50, area.top() + 10);
  f.show();
  EXPECT_EQ(f.frameGeometry().right(), area.right());
  f.Center();
  EXPECT_NEAR(f.frameGeometry().center().x(), area.center().x(), 1);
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
  // Escape clicks the button marked as cancel once and leaves the form open.
  QTest::keyClick(&f, Qt::Key_Escape);
  EXPECT_EQ(cancels, 1);
  EXPECT_TRUE(f.isVisible());
}

TEST_F(DFormTest, SampleFormScreenshot) {
  Controls.WindowOptions.BackgroundTexture = true;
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
  EXPECT_EQ(img.size(), QSize(260, 120));
}

} // namespace
} // namespace lentiva
