/*
 * Tests the splash window: a table check of the sizing helper, then a fixture that swaps the clock
 * and display hooks in WindowsState so the fade can be stepped by hand. The tests call ShowSplash
 * and HideSplash, move Now through Tick, which runs Timer1Timer directly, and read State, Elapsed
 * and the window opacity. GraphicsDir points at a folder that does not exist, so the picture is
 * generated rather than loaded. TearDown hides the splash at once, flushes deferred deletions and
 * restores the hooks and the folder, so each test starts with no splash.
 */
#include "windows/uSplash.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cmath>

#include "framework/uFiles.h"
#include "framework/uProjectInfo.h"
#include "support/UiTestApp.h"
#include "toolkit/uQtBitmap.h"

namespace lentiva {
namespace {

class SplashTest : public ::testing::Test {
protected:
  uint32_t Now = 0xFFFFF000; // near the wrap of the tick count
  std::u16string SavedGraphics;
  void SetUp() override {
    test::UiApp();
    // Kept so TearDown can put the real folder back for the other tests of this process.
    SavedGraphics = Folders.GraphicsDir;
    Folders.GraphicsDir = u"/nonexistent/";
    // The splash reads the time through this hook, so only Tick and direct changes to Now decide
    // how much time has passed.
    WindowsState.SplashTickCount = [this] { return Now; };
    // Reports a display, so ShowSplash builds the window under the offscreen platform too;
    // NeverWithoutADisplay replaces this to see the other case.
    WindowsState.SplashDisplayCheck = [] { return true; };
  }
  void TearDown() override {
    HideSplash(true);
    // Deletes any widget queued with deleteLater now, so a splash closed by HideSplash is gone
    // before the hooks are reset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WindowsState.SplashTickCount = [] { return uint32_t(0); };
    WindowsState.SplashDisplayCheck = [] { return false; };
    Folders.GraphicsDir = SavedGraphics;
  }
  // Moves the time on and runs one step of the splash's timer.
  void Tick(uint32_t Ms) {
    Now += Ms;
    // Runs the timer's slot directly instead of waiting for it; once the fade has ended Splash()
    // is null and the step is skipped.
    if (Splash()) Splash()->Timer1Timer();
  }
  // Converts the 0..1 opacity to 0..255 with rounding: 240/255 ≈ 0.941 gives back 240.
  int Opacity() const { return int(std::lround(Splash()->windowOpacity() * 255)); }
};

TEST(SplashPicture, FitsThreeQuartersOfTheWorkArea) {
  const struct {
    int W, H, AreaW, AreaH, ExpectW, ExpectH;
  } cases[] = {{512, 384, 1920, 1080, 512, 384},
               {512, 384, 683, 512, 512, 384},
               {512, 384, 682, 1000, 511, 383},
               {512, 384, 800, 400, 400, 300},
               {2000, 1000, 800, 800, 600, 300}};
  for (const auto& c : cases) {
    int w = c.W, h = c.H;
    // w and h go in by reference and come back with the fitted size.
    FitSplashSize(w, h, c.AreaW, c.AreaH);
    EXPECT_EQ(w, c.ExpectW) << c.AreaW << "x" << c.AreaH;
    EXPECT_EQ(h, c.ExpectH) << c.AreaW << "x" << c.AreaH;
  }
}

TEST_F(SplashTest, WithoutALogoAGeneratedPictureWithTheTexts) {
  ShowSplash(true);
  ASSERT_NE(Splash(), nullptr);
  EXPECT_TRUE(Splash()->isVisible());
  EXPECT_EQ(Splash()->size(), QSize(512, 384));
  // 240 is the resting opacity, the same value FadeOpacity returns at the start of the fade.
  EXPECT_EQ(Opacity(), 240);
  EXPECT_TRUE(Splash()->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(Splash()->windowFlags() & Qt::WindowStaysOnTopHint);
  // The white border, blended half in.
  const QImage shot = test::Grab(*Splash());
  // The corner lies on the border, so each channel is at least 128 when white is blended half over
  // the picture.
  const QRgb corner = shot.pixel(0, 0);
  EXPECT_GE(qRed(corner), 128);
  EXPECT_GE(qGreen(corner), 128);
  EXPECT_GE(qBlue(corner), 128);
  test::SaveScreenshot(shot, "splash");
  // Painted once, the window lets its picture go; a repaint builds it again
  // (the same but for the patterns' dithering).
  const QImage again = test::Grab(*Splash());
  ASSERT_EQ(again.size(), shot.size());
  // A pixel counts only when its three channel differences add up to more than 48, which is the
  // margin left for dithering.
  int differing = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb p = shot.pixel(x, y), q = again.pixel(x, y);
      differing += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                       std::abs(qBlue(p) - qBlue(q)) >
                   48;
    }
  EXPECT_EQ(differing, 0);
  // One splash at a time.
  TfSplash* first = Splash();
  ShowSplash(true);
  EXPECT_EQ(Splash(), first);
}

// Pixels of the rectangle where two pictures differ by more than the
// patterns' dithering.
int Differing(const TDBitmap& A, const TDBitmap& B, QRect R) {
  // The loops include both R.bottom() and R.right(), so QRect(16, 150, 480, 84) covers x 16..495
  // and y 150..233.
  const QImage a = BitmapToImage(A), b = BitmapToImage(B);
  int n = 0;
  for (int y = R.top(); y <= R.bottom(); ++y)
    for (int x = R.left(); x <= R.right(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      n += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
               std::abs(qBlue(p) - qBlue(q)) >
           48;
    }
  return n;
}

TEST_F(SplashTest, NameVersionAndReleaseDateAreDrawnOnThePicture) {
  const auto with = BuildSplashPicture(1920, 1080);
  // Replacing the three texts with a space leaves every other part of the picture the same, so the
  // compared regions differ only where the texts are drawn.
  OverrideProjectInfo(piProductName, u" ");
  OverrideProjectInfo(piProductVersion, u" ");
  OverrideProjectInfo(piRelease, u" ");
  const auto without = BuildSplashPicture(1920, 1080);
  OverrideProjectInfo(piProductName, u"");
  OverrideProjectInfo(piProductVersion, u"");
  OverrideProjectInfo(piRelease, u"");
  ASSERT_EQ(with->Width(), 512);
  EXPECT_GT(Differing(*with, *without, QRect(16, 150, 480, 84)), 300); // the title
  EXPECT_GT(Differing(*with, *without, QRect(9, 340, 100, 35)), 50);   // the date
  // Nothing is written in the top-left region, so the two pictures must match there.
  EXPECT_EQ(Differing(*with, *without, QRect(8, 8, 200, 100)), 0);     // elsewhere
}

TEST_F(SplashTest, StaysTwoSecondsThenFadesAndCloses) {
  ShowSplash(true);
  ASSERT_NE(Splash(), nullptr);
  // The main window is ready after one second: the splash stays.
  Tick(1000);
  // HideSplash arrives 1000 ms after the start, so the splash keeps waiting until it has been
  // shown for 2000 ms in all.
  HideSplash(false);
  EXPECT_EQ(Splash()->State, TfSplash::stWait);
  Tick(999);
  EXPECT_EQ(Splash()->State, TfSplash::stWait);
  // This brings the total to 2000 ms: the wait ends and the fade begins at full opacity.
  Tick(1);
  EXPECT_EQ(Splash()->State, TfSplash::stClosing);
  EXPECT_EQ(Opacity(), 240);
  Tick(750);
  // The fade is linear over 1500 ms: after 750 ms, 240 × 750/1500 = 120.
  EXPECT_EQ(Opacity(), 120);
  Tick(749);
  ASSERT_NE(Splash(), nullptr);
  // At 1499 ms the opacity is 240 × 1/1500 ≈ 0.16, which rounds to 0, but the window still exists.
  EXPECT_LE(Opacity(), 1);
  Tick(1);
  // The step that reaches 1500 ms closes the splash, and Splash() becomes null.
  EXPECT_EQ(Splash(), nullptr);
}

TEST_F(SplashTest, MainWindowReadyAfterTwoSecondsFadesAtOnce) {
  ShowSplash(false);
  ASSERT_NE(Splash(), nullptr);
  // Now moves without Tick, so HideSplash itself sees the 2500 ms and starts the fade, with
  // Elapsed counted from that moment.
  Now += 2500; // the timer did not run: the start-up kept the thread busy
  HideSplash(false);
  EXPECT_EQ(Splash()->State, TfSplash::stClosing);
  EXPECT_EQ(Splash()->Elapsed(), 0u);
}

TEST_F(SplashTest, ClickMovingOrClosingStartsTheFade) {
  EXPECT_EQ(TfSplash::FadeOpacity(0), 240);
  EXPECT_EQ(TfSplash::FadeOpacity(1500), 0);
  // Past the end of the fade the opacity stays at 0.
  EXPECT_EQ(TfSplash::FadeOpacity(5000), 0);

  ShowSplash(true);
  ASSERT_NE(Splash(), nullptr);
  QTest::mouseClick(Splash(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(Splash()->State, TfSplash::stClosing);
  // HideSplash(true) removes the window at once, even in the middle of its fade.
  HideSplash(true);
  EXPECT_EQ(Splash(), nullptr);

  ShowSplash(true);
  ASSERT_NE(Splash(), nullptr);
  QTest::mouseMove(Splash(), QPoint(100, 100));
  QTest::mouseMove(Splash(), QPoint(110, 110)); // 200 of 256
  EXPECT_EQ(Splash()->State, TfSplash::stWait);
  // Distance is measured from the first position: (100,100) to (110,110) is 10² + 10² = 200, and
  // to (116,100) it is 16² = 256, which reaches the limit.
  QTest::mouseMove(Splash(), QPoint(116, 100)); // 256
  EXPECT_EQ(Splash()->State, TfSplash::stClosing);
  HideSplash(true);

  // A request to close (Alt+F4) fades instead of closing abruptly.
  ShowSplash(true);
  ASSERT_NE(Splash(), nullptr);
  Tick(500);
  // close() returns false because the close is refused; the fade starts instead, with Elapsed
  // counted from 0 although 500 ms had passed.
  EXPECT_FALSE(Splash()->close());
  EXPECT_TRUE(Splash()->isVisible());
  EXPECT_EQ(Splash()->State, TfSplash::stClosing);
  EXPECT_EQ(Splash()->Elapsed(), 0u);
}

TEST_F(SplashTest, NeverWithoutADisplay) {
  // The check fails under the offscreen platform, so ShowSplash creates no window and leaves no
  // override cursor set.
  WindowsState.SplashDisplayCheck = [] { return QGuiApplication::platformName() != "offscreen"; };
  ShowSplash(true);
  EXPECT_EQ(Splash(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
} // namespace lentiva
