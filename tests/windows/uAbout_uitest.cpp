#include "windows/uAbout.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTest>

#include <QTimer>
#include <algorithm>
#include <cstdlib>

#include "controls/uDView.h"
#include "controls/uDWinControl.h"
#include "framework/uFiles.h"
#include "graphics/TimerTestClock.h"
#include "platform/uUnicode.h"
#include "support/Restore.h"
#include "support/TestEnv.h"
#include "support/UiTestApp.h"
#include "toolkit/uQtText.h"
#include "windows/ufSysInfo.h"

namespace lentiva {
namespace {

class AboutTest : public ::testing::Test {
protected:
  std::u16string SavedGraphics;
  std::string Dir;
  void SetUp() override {
    test::UiApp();
    SavedGraphics = Folders.GraphicsDir;
    Dir = test::MakeTempDir("about");
    Folders.GraphicsDir = FromUtf8(Dir);
  }
  void TearDown() override {
    if (AboutWindow()) AboutWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Folders.GraphicsDir = SavedGraphics;
  }
  // Opens the window and makes sure its timer runs (the application counts
  // as active once the window is).
  TfAbout* Open() {
    ShowAbout(nullptr, false);
    TfAbout* a = AboutWindow();
    if (a && !QTest::qWaitForWindowActive(a, 1000)) ApplicationActivated(true);
    return a;
  }
  void Picture(const char* Name, int W, int H) {
    QImage image(W, H, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(QString::fromStdString(Dir + Name)));
  }
};

TEST(AboutHelpers, KeyCaptionsAndPictureStrength) {
  EXPECT_EQ(KeyToCaption(u"FileVersion"), u"File Version");
  EXPECT_EQ(KeyToCaption(u"OriginalFilename"), u"Original Filename");
  EXPECT_EQ(KeyToCaption(u"EMail"), u"EMail");
  EXPECT_EQ(KeyToCaption(u"Web"), u"Web");
  // 32 steps a second: fading in over the first second, full for almost
  // two, fading out, dark for the last three steps of the 128.
  const struct {
    double Seconds;
    int32_t Strength;
  } cases[] = {{0, 0},           {10 / 32.0, 5},  {1, 16},         {2.5, 16},
               {100 / 32.0, 12}, {124 / 32.0, 0}, {126 / 32.0, 0}, {4 + 2 / 32.0, 1}};
  for (const auto& c : cases) EXPECT_EQ(AboutPictureStrength(c.Seconds), c.Strength) << c.Seconds;
}

TEST_F(AboutTest, OpensAnimatesAndListsTheVersionEntriesAndStatistics) {
  test::TimerTestClock clock;
  TfAbout* a = Open();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->windowTitle(), "About");
  EXPECT_GE(a->width(), 344);
  EXPECT_GE(a->height(), 451);
  EXPECT_EQ(a->ImageAbout->size(), QSize(320, 180));
  EXPECT_FALSE(a->ButtonMemoryStatus->isVisible());
  EXPECT_TRUE(a->Timer1->Enabled());
  EXPECT_EQ(a->Timer1->StepLength(), test::TimerTestClock::Freq / 25);

  // Two steps of the timer, two different frames.
  const QImage before = test::Grab(*a->ImageAbout);
  clock.Step(40);
  EXPECT_EQ(a->Timer1->TimerCount, 1u);
  const QImage after = test::Grab(*a->ImageAbout);
  EXPECT_NE(before, after);
  test::SaveScreenshot(test::Grab(*a), "about");

  // The version entries that are not empty, keys as captions.
  EXPECT_EQ(a->ViewInfo(), 0);
  EXPECT_TRUE(a->ButtonVersionInfo->Down());
  ASSERT_GT(a->UsedValueCount(), 5);
  EXPECT_EQ(a->ViewRowCount(), a->UsedValueCount());
  EXPECT_EQ(a->CellText(0, 0), u"File Version");
  EXPECT_EQ(a->CellText(1, 0), GetProjectInfo(piFileVersion));
  std::vector<std::u16string> names;
  for (int r = 0; r < a->ViewRowCount(); ++r) names.push_back(a->CellText(0, r));
  EXPECT_NE(std::find(names.begin(), names.end(), u"Product Name"), names.end());
  // The data view shows them: two columns, one row per entry, none selected.
  TDView& view = *a->DViewAbout;
  ASSERT_EQ(view.ColumnCount(), 2);
  EXPECT_EQ(view.Columns()[0].Caption, u"Item Name");
  EXPECT_EQ(view.Columns()[1].Caption, u"Value");
  EXPECT_LT(view.Columns()[0].Width, view.width() / 2);
  EXPECT_EQ(view.RowCount(), a->UsedValueCount());
  EXPECT_EQ(view.SelCount(), 0);

  // The statistics: seven rows.
  QTest::mouseClick(a->ButtonStatistics, Qt::LeftButton);
  EXPECT_EQ(a->ViewInfo(), 1);
  EXPECT_TRUE(a->ButtonStatistics->Down());
  EXPECT_FALSE(a->ButtonVersionInfo->Down());
  ASSERT_EQ(a->ViewRowCount(), 7);
  EXPECT_EQ(view.RowCount(), 7);
  EXPECT_EQ(a->CellText(0, 0), u"Run Count");
  EXPECT_EQ(a->CellText(0, 6), u"I/O Write Bytes");
  EXPECT_FALSE(a->CellText(1, 2).empty());

  // Clicks on the picture step through the patterns.
  const int32_t typ = a->Typ;
  QTest::mouseClick(a->ImageAbout, Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_EQ(a->Typ, (typ + 1) % 15);
  QTest::mouseClick(a->ImageAbout, Qt::RightButton, {}, QPoint(50, 50));
  QTest::mouseClick(a->ImageAbout, Qt::RightButton, {}, QPoint(50, 50));
  EXPECT_EQ(a->Typ, (typ + 14) % 15);
  // A particle appears at the mouse and falls.
  QTest::mouseMove(a->ImageAbout, QPoint(60, 40));
  clock.Step(40);
  ASSERT_FALSE(a->Particles.empty());
  test::Grab(*a->ImageAbout);
  EXPECT_GT(a->Particles.back().Y, 40);

  // OK closes the window, which goes.
  QTest::mouseClick(a->ButtonOk, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(AboutWindow(), nullptr);
}

TEST_F(AboutTest, SystemInfoButtonOpensThatWindowRefreshedEverySecond) {
  test::TimerTestClock clock;
  TfAbout* a = Open();
  ASSERT_NE(a, nullptr);
  bool shown = false;
  auto* t = new QTimer;
  t->setInterval(5);
  QObject::connect(t, &QTimer::timeout, [&, t] {
    TfSysInfo* w = SysInfoWindow();
    if (!w || !w->isVisible()) return;
    t->stop();
    t->deleteLater();
    shown = true;
    EXPECT_FALSE(w->EditCPU->text().isEmpty());
    // The first step refreshes it, the next ones once a second.
    w->EditCPUUsage->setText("?");
    clock.Step(40);
    EXPECT_NE(w->EditCPUUsage->text(), "?");
    w->EditCPUUsage->setText("?");
    clock.Step(500);
    EXPECT_EQ(w->EditCPUUsage->text(), "?");
    clock.Step(520);
    EXPECT_NE(w->EditCPUUsage->text(), "?");
    w->ButtonOk->click();
  });
  t->start();
  QTest::mouseClick(a->ButtonSysInfo, Qt::LeftButton);
  EXPECT_TRUE(shown);
}

// Every entry shows whole: no value is cut, no row half hidden, and the
// chosen view's button shows pressed from the start.
TEST_F(AboutTest, EntriesShowWholeAndTheChosenViewPressed) {
  test::TRestore<bool> texture(Controls.WindowOptions.BackgroundTexture, true);
  TfAbout* a = Open();
  ASSERT_NE(a, nullptr);
  QTest::qWait(50);
  TDView* view = a->DViewAbout;
  EXPECT_GE(view->height(), view->IdealHeight()) << "every row of the list shows";
  const QFontMetrics fm(view->font());
  int longest = 0;
  for (int32_t r = 0; r < a->ViewRowCount(); ++r)
    longest = std::max(longest, fm.horizontalAdvance(ToQString(a->CellText(1, r))));
  EXPECT_GE(view->Columns()[1].Width, longest) << "no value is cut";
  EXPECT_TRUE(a->ButtonVersionInfo->Down());
  EXPECT_FALSE(a->ButtonStatistics->Down());
  // Down looks sunk: its face is darker at the top left than the other's.
  const QImage down = test::Grab(*a->ButtonVersionInfo), up = test::Grab(*a->ButtonStatistics);
  const QPoint p(6, 5);
  EXPECT_NE(down.pixel(p), up.pixel(p));
  if (qGray(up.pixel(p)) > 24) {
    EXPECT_LT(qGray(down.pixel(p)) + 12, qGray(up.pixel(p)));
  }
  test::SaveScreenshot(test::Grab(*a), "about_whole");
}

// Pure grey: the title's silver, white and black (the patterns have none).
bool Grey(QRgb P) {
  return qRed(P) == qGreen(P) && qGreen(P) == qBlue(P);
}

// The first and last rows of the picture, inside its borders, that hold grey
// pixels; -1 for none. Ratio is the picture's device pixel ratio.
std::pair<int, int> TitleRows(const QImage& Picture, int Ratio) {
  int first = -1, last = -1;
  for (int y = 3 * Ratio; y < Picture.height() - 3 * Ratio; ++y)
    for (int x = 3 * Ratio; x < Picture.width() - 3 * Ratio; ++x) {
      if (!Grey(Picture.pixel(x, y))) continue;
      if (first < 0) first = y;
      last = y;
      break;
    }
  return {first, last};
}

// The picture's grey pixels white, the others black.
QImage GreyMask(const QImage& Picture) {
  QImage mask(Picture.size(), QImage::Format_RGB32);
  for (int y = 0; y < Picture.height(); ++y)
    for (int x = 0; x < Picture.width(); ++x)
      mask.setPixel(x, y, Grey(Picture.pixel(x, y)) ? 0xFFFFFFFF : 0xFF000000);
  return mask;
}

// The first frame of a fresh About window, its time standing still.
QImage FirstFrame(TfAbout& About) {
  About.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&About));
  About.ImageAbout->Invalidate();
  return test::Grab(*About.ImageAbout);
}

// The picture's title keeps its logical size and is drawn at the screen's
// resolution: at scale factor 2 twice as high in device pixels as at 1.
TEST_F(AboutTest, TitleKeepsItsSizeAtScaleFactorTwo) {
  test::TimerTestClock clock;
  TfAbout about;
  const auto [top, bottom] = TitleRows(FirstFrame(about), 1);
  ASSERT_GT(bottom - top, 10) << "no title found";
  test::ExpectChildPasses(
      "AboutScaledChild.*",
      {{"QT_SCALE_FACTOR", "2"}, {"LENTIVA_ABOUT_TITLE_ROWS", QString::number(bottom - top + 1)}});
}

class AboutScaledChild : public AboutTest {};

TEST_F(AboutScaledChild, TitleIsTwiceAsHighInDevicePixels) {
  const char* rows = std::getenv("LENTIVA_ABOUT_TITLE_ROWS");
  if (!rows) GTEST_SKIP() << "run by the test above";
  test::TimerTestClock clock;
  TfAbout about;
  ASSERT_EQ(about.devicePixelRatioF(), 2);
  const QImage frame = FirstFrame(about);
  ASSERT_EQ(frame.size(), QSize(640, 360));
  const auto [top, bottom] = TitleRows(frame, 2);
  EXPECT_NEAR(bottom - top + 1, 2 * std::atoi(rows), 4);
  // Its edges are finer than a logical pixel.
  EXPECT_GT(test::MixedBlocks(GreyMask(frame)), 100);
}

TEST_F(AboutTest, PictureSizes) {
  Picture("small.png", 100, 60);
  Picture("large.png", 1000, 600);
  Picture("fits.png", 200, 100);
  TfAbout a;
  const struct {
    const char* File;
    int W, H;
  } cases[] = {{"small.png", 200, 120},
               {"large.png", 500, 300},
               {"fits.png", 200, 100},
               {"missing.png", 64, 64}};
  for (const auto& c : cases) {
    a.LoadFile(FromUtf8(Dir + c.File));
    EXPECT_EQ(a.BmpAbout.Width(), c.W) << c.File;
    EXPECT_EQ(a.BmpAbout.Height(), c.H) << c.File;
  }
  // The logo is found first, then a picture named after the program.
  EXPECT_EQ(AboutFileName(), u"");
  Picture((ToUtf8(GetProjectInfo(piInternalName)) + ".png").c_str(), 10, 10);
  EXPECT_EQ(AboutFileName(), Folders.GraphicsDir + GetProjectInfo(piInternalName) + u".png");
  Picture("Logo.jpg", 10, 10);
  EXPECT_EQ(AboutFileName(), Folders.GraphicsDir + u"Logo.jpg");
}

} // namespace
} // namespace lentiva
