// The image view with real events: wheel zoom, fit modes, the zoom menu,
// dragging, the repeating scroll buttons, keys, painting and its settings.
#include "controls/uDImage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <stdexcept>

#include "controls/uDLabel.h"
#include "controls/uGColor.h"
#include "framework/uDIniFile.h"
#include "graphics/BitmapTestUtil.h"
#include "platform/uUnicode.h"
#include "support/TestEnv.h"
#include "support/UiTestApp.h"
#include "toolkit/uQtBitmap.h"

namespace lentiva {
namespace {

class DImageTest : public ::testing::Test {
protected:
  void SetUp() override { test::UiApp(); }
  void TearDown() override { Controls.GetNumberHook = nullptr; }
};

// A picture whose every pixel tells its position: red = x, green = y.
void Positions(TDBitmap& B, int W, int H) {
  B.SetSize(W, H, clNone);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) test::SetPx(B, x, y, uint32_t(x & 0xFF) << 16 | (y & 0xFF) << 8);
}

void Wheel(QWidget& W, int Delta, Qt::KeyboardModifiers Mods, QPoint At = QPoint(10, 10)) {
  QWheelEvent e(At, W.mapToGlobal(At), QPoint(), QPoint(0, Delta), Qt::NoButton, Mods,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(&W, &e);
}

void Mouse(QWidget& W, QEvent::Type Type, QPoint At, Qt::MouseButton Button,
           Qt::MouseButtons Buttons, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
  QMouseEvent e(Type, At, W.mapToGlobal(At), Button, Buttons, Mods);
  QApplication::sendEvent(&W, &e);
}

// A view of the given size, shown, of a Positions picture; by default 200 x
// 150 of 800 x 600, room to scroll both ways.
template <class TView = TDImage> struct TPictureView {
  TView V;
  TDBitmap Pic;
  explicit TPictureView(QSize View = QSize(200, 150), QSize Picture = QSize(800, 600)) {
    V.resize(View);
    Positions(Pic, Picture.width(), Picture.height());
    V.SetUserBitmap(&Pic);
    V.show();
  }
};

TEST_F(DImageTest, CtrlWheelZoomsByTheFourthRootOfTwo) {
  TPictureView<> view;
  TDImage& v = view.V;
  v.CreateZoom();
  int changes = 0;
  v.OnZoomChange = [&](TDImage&) { ++changes; };
  Wheel(v, 120, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(v.Zoom(), 1.189207115002721066);
  for (int i = 0; i < 3; ++i) Wheel(v, 120, Qt::ControlModifier);
  EXPECT_NEAR(v.Zoom(), 2, 1e-12);
  EXPECT_EQ(changes, 4);
  for (int i = 0; i < 4; ++i) Wheel(v, -120, Qt::ControlModifier);
  EXPECT_NEAR(v.Zoom(), 1, 1e-12);
  v.LockZoom = true;
  Wheel(v, 120, Qt::ControlModifier);
  EXPECT_NEAR(v.Zoom(), 1, 1e-12);
  Wheel(v, 120, Qt::AltModifier);
  EXPECT_EQ(v.OffsetY(), 0);
  // Without Ctrl the wheel scrolls: lines of 24 pixels, or a page with Shift.
  Wheel(v, -120, Qt::NoModifier);
  EXPECT_EQ(v.OffsetY(), 24 * QApplication::wheelScrollLines());
  Wheel(v, -120, Qt::ShiftModifier);
  EXPECT_EQ(v.OffsetY(), 24 * QApplication::wheelScrollLines() + v.NowMaxHeight());
}

TEST_F(DImageTest, FitModesFollowTheControl) {
  TPictureView<> view(QSize(200, 100), QSize(400, 100));
  TDImage& v = view.V;
  v.SetDisplayMode(dmFitImage);
  EXPECT_DOUBLE_EQ(v.Zoom(), 0.5);
  // The picture, 200 x 50, shows centred: background above, picture in the middle.
  const QImage shot = test::Grab(v);
  EXPECT_EQ(FromQColor(shot.pixelColor(100, 10)), ColorToRGB(clAppWorkSpace));
  EXPECT_EQ(shot.pixelColor(100, 30).green(), 11); // rows 10 and 11 averaged, rounded
  v.SetDisplayMode(dmFitWidth);
  EXPECT_DOUBLE_EQ(v.Zoom(), 0.5);
  v.SetDisplayMode(dmFitHeight);
  // The height fits only with the horizontal bar below it.
  EXPECT_DOUBLE_EQ(v.Zoom(), double(100 - v.ScrollBarHHeight) / 100);
  v.SetDisplayMode(dmFitImage);
  v.resize(400, 200);
  test::Grab(v); // a paint applies the mode to the new size
  EXPECT_DOUBLE_EQ(v.Zoom(), 1);
  // A manual zoom ends the fit mode.
  Wheel(v, 120, Qt::ControlModifier);
  EXPECT_EQ(v.DisplayMode(), dmFitImage); // the wheel needs zooming enabled
  v.SetEnableZoom(true);
  Wheel(v, 120, Qt::ControlModifier);
  EXPECT_EQ(v.DisplayMode(), dmCustom);
}

TEST_F(DImageTest, ZoomMenuStateAndActions) {
  TPictureView<> view(QSize(200, 150), QSize(64, 64));
  TDImage& v = view.V;
  QMenu outside;
  v.CreateZoom(&outside);
  QAction* in = v.ZoomItem(0);
  QAction* out = v.ZoomItem(1);
  QAction* one = v.ZoomItem(3);
  EXPECT_EQ(in->objectName(), QStringLiteral("InZoom"));
  EXPECT_EQ(v.ZoomItem(5)->objectName(), QStringLiteral("FitImage"));
  EXPECT_EQ(v.ZoomItem(8)->objectName(), QStringLiteral("ZoomTo"));
  // At 1:1 that item is checked and disabled, and so is its copy.
  EXPECT_TRUE(one->isChecked());
  EXPECT_FALSE(one->isEnabled());
  QAction* oneCopy = outside.actions().at(4);
  EXPECT_EQ(oneCopy->objectName(), QStringLiteral("111"));
  EXPECT_FALSE(oneCopy->isEnabled());
  v.SetZoom(256);
  EXPECT_FALSE(in->isEnabled());
  EXPECT_TRUE(one->isEnabled());
  v.SetZoom(1.0 / 256);
  EXPECT_FALSE(out->isEnabled());
  EXPECT_TRUE(in->isEnabled());
  // The copies in the outside menu run the view's actions.
  outside.actions().at(0)->trigger(); // Zoom In
  EXPECT_DOUBLE_EQ(v.Zoom(), 2.0 / 256);
  v.ZoomItem(4)->trigger(); // 2:1
  EXPECT_DOUBLE_EQ(v.Zoom(), 2);
  EXPECT_TRUE(v.ZoomItem(4)->isChecked());
  v.ZoomItem(9)->trigger(); // Center
  EXPECT_FALSE(v.Center);
  EXPECT_FALSE(v.ZoomItem(9)->isChecked());

  // Zoom To asks for the zoom x 1000 and applies every change at once.
  v.SetDisplayMode(dmFitWidth);
  const int64_t asked = std::llround(v.Zoom() * 1000);
  std::u16string caption;
  int64_t lo = 0, def = 0, hi = 0;
  Controls.GetNumberHook = [&](const std::u16string& Caption, int64_t& Value,
                               std::function<void(int64_t)> Apply, int64_t Min, int64_t Def,
                               int64_t Max) {
    caption = Caption;
    lo = Min, def = Def, hi = Max;
    EXPECT_EQ(Value, asked);
    // Every value of the range applies, the smallest one too.
    Apply(1);
    EXPECT_DOUBLE_EQ(v.Zoom(), 0.001);
    Apply(2500);
    return true;
  };
  v.ZoomItem(8)->trigger();
  EXPECT_EQ(caption, u"Zoom To (\u00D71000)");
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(def, 1000);
  EXPECT_EQ(hi, 256000);
  EXPECT_DOUBLE_EQ(v.Zoom(), 2.5);
  EXPECT_EQ(v.DisplayMode(), dmCustom);
}

TEST_F(DImageTest, GrateColorGoesThroughTheColourDialog) {
  TDImage v;
  v.resize(100, 100);
  v.CreateZoom();
  v.ZoomItem(11)->trigger();
  TfGColor* dialog = ColorDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->NowColor(), clWhite);
  QTest::mouseClick(dialog->PanelColor[0], Qt::LeftButton); // red
  EXPECT_EQ(v.GrateColor, clRed);
  dialog->close();
}

TEST_F(DImageTest, DraggingStartsAfterEightPixels) {
  TPictureView<> view;
  TDImage& v = view.V;
  v.SetHandScroll(true);
  Mouse(v, QEvent::MouseButtonPress, QPoint(100, 80), Qt::LeftButton, Qt::LeftButton);
  Mouse(v, QEvent::MouseMove, QPoint(95, 76), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(v.OffsetX(), 0);
  EXPECT_TRUE(v.SmallMovement);
  Mouse(v, QEvent::MouseMove, QPoint(80, 70), Qt::NoButton, Qt::LeftButton);
  EXPECT_FALSE(v.SmallMovement);
  EXPECT_EQ(v.OffsetX(), 20);
  EXPECT_EQ(v.OffsetY(), 10);
  Mouse(v, QEvent::MouseButtonRelease, QPoint(80, 70), Qt::LeftButton, Qt::NoButton);
  // Without hand scrolling only Shift drags.
  v.SetHandScroll(false);
  Mouse(v, QEvent::MouseButtonPress, QPoint(100, 80), Qt::LeftButton, Qt::LeftButton);
  Mouse(v, QEvent::MouseMove, QPoint(50, 80), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(v.OffsetX(), 20);
  Mouse(v, QEvent::MouseButtonRelease, QPoint(50, 80), Qt::LeftButton, Qt::NoButton);
  Mouse(v, QEvent::MouseButtonPress, QPoint(100, 80), Qt::LeftButton, Qt::LeftButton,
        Qt::ShiftModifier);
  Mouse(v, QEvent::MouseMove, QPoint(50, 80), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(v.OffsetX(), 70);
}

TEST_F(DImageTest, ScrollButtonsRepeatWhileHeld) {
  TPictureView<> view;
  TDImage& v = view.V;
  test::Grab(v);
  // The bottom button of the vertical bar.
  const QPoint down(200 - v.ScrollBarVWidth / 2, v.NowMaxHeight() - v.ScrollBarHHeight / 2);
  Mouse(v, QEvent::MouseButtonPress, down, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(v.OffsetY(), 24); // one step at once
  EXPECT_EQ(v.MouseAction, mwScrollVU);
  QTRY_VERIFY_WITH_TIMEOUT(v.OffsetY() >= 72, 5000); // then it repeats
  Mouse(v, QEvent::MouseButtonRelease, down, Qt::LeftButton, Qt::NoButton);
  const int32_t stopped = v.OffsetY();
  QTest::qWait(150);
  EXPECT_EQ(v.OffsetY(), stopped);
  // A press on the track pages; Shift on the track jumps there.
  const QPoint track(200 - v.ScrollBarVWidth / 2, v.NowMaxHeight() - v.ScrollBarHHeight - 3);
  Mouse(v, QEvent::MouseButtonPress, track, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(v.OffsetY(), stopped + v.NowMaxHeight());
  Mouse(v, QEvent::MouseButtonRelease, track, Qt::LeftButton, Qt::NoButton);
  Mouse(v, QEvent::MouseButtonPress, QPoint(track.x(), v.ScrollBarHHeight), Qt::LeftButton,
        Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(v.OffsetY(), 0);
  Mouse(v, QEvent::MouseButtonRelease, track, Qt::LeftButton, Qt::NoButton);
}

TEST_F(DImageTest, KeysScrollAndCopy) {
  TPictureView<> view;
  TDImage& v = view.V;
  v.setFocus();
  QTest::keyClick(&v, Qt::Key_PageDown);
  EXPECT_EQ(v.OffsetY(), v.NowMaxHeight());
  QTest::keyClick(&v, Qt::Key_End);
  EXPECT_EQ(v.OffsetY(), v.MaxOfsY);
  QTest::keyClick(&v, Qt::Key_Home);
  EXPECT_EQ(v.OffsetY(), 0);
  QTest::keyClick(&v, Qt::Key_Down);
  QTest::keyClick(&v, Qt::Key_Right);
  EXPECT_EQ(v.OffsetY(), 24);
  EXPECT_EQ(v.OffsetX(), 24);
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(&v, Qt::Key_C, Qt::ControlModifier);
  const QImage copied = QGuiApplication::clipboard()->image();
  EXPECT_EQ(copied.size(), QSize(200, 150));
  // OffsetOnRect leaves a visible rectangle alone and scrolls the least otherwise.
  v.OffsetOnRect(TRect{30, 30, 60, 60});
  EXPECT_EQ(v.OffsetX(), 24);
  v.OffsetOnRect(TRect{500, 40, 520, 60});
  EXPECT_EQ(v.OffsetX(), 520 - v.NowMaxWidth() + 1);
  EXPECT_EQ(v.OffsetY(), 24);
}

TEST_F(DImageTest, ZoomedPicturePixelsAndGrid) {
  TPictureView<> view(QSize(100, 100), QSize(4, 4));
  TDImage& v = view.V;
  v.SetZoom(4);
  // 16 x 16 centred in 100 x 100: it starts at 42.
  QImage shot = test::Grab(v);
  EXPECT_EQ(FromQColor(shot.pixelColor(41, 50)), ColorToRGB(clAppWorkSpace));
  EXPECT_EQ(shot.pixelColor(42, 42), QColor(0, 0, 0));
  EXPECT_EQ(shot.pixelColor(45, 45), QColor(0, 0, 0));
  EXPECT_EQ(shot.pixelColor(46, 42), QColor(1, 0, 0));
  EXPECT_EQ(shot.pixelColor(57, 57), QColor(3, 3, 0));
  EXPECT_FALSE(v.Grating);
  v.Grate = true;
  v.GrateColor = clWhite;
  v.Invalidate();
  shot = test::Grab(v);
  EXPECT_TRUE(v.Grating);
  EXPECT_EQ(shot.pixelColor(46, 43), QColor(191, 191, 191)); // ef12 of white over 1, 0, 0
  EXPECT_EQ(shot.pixelColor(47, 43), QColor(1, 0, 0));
  // The pointer over the picture in user coordinates.
  v.SetEnableZoom(true);
  Mouse(v, QEvent::MouseMove, QPoint(51, 47), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(v.UserMouse.X, 2);
  EXPECT_EQ(v.UserMouse.Y, 1);
}

// A view on a screen with two device pixels per widget pixel.
class TSharpImage : public TDImage {
protected:
  double PixelRatio() const override { return 2; }
};

TEST_F(DImageTest, DrawsAtTheDevicePixelRatio) {
  TPictureView<TSharpImage> view(QSize(100, 60), QSize(300, 300));
  TSharpImage& v = view.V;
  v.SetEnableZoom(true);
  test::Grab(v);
  EXPECT_EQ(v.Bitmap().Width(), 200);
  EXPECT_EQ(v.Bitmap().Height(), 120);
  EXPECT_EQ(v.ScrollBarVWidth % 2, 0);
  // Widget point (10, 20) is device pixel (20, 40): picture pixel (20, 40) at zoom 1.
  Mouse(v, QEvent::MouseMove, QPoint(10, 20), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(v.UserMouse.X, 20);
  EXPECT_EQ(v.UserMouse.Y, 40);
  EXPECT_EQ(test::Px(v.Bitmap(), 20, 40) & 0xFFFFFF, 20u << 16 | 40u << 8);
}

TEST_F(DImageTest, FillHandlerAndSettings) {
  TDImage v;
  v.setObjectName("ImageTest");
  v.resize(120, 100);
  v.SetUserArea(TRect{0, 0, 1000, 1000});
  int fills = 0;
  v.OnFill = [&](TDImage& Sender) {
    ++fills;
    Sender.Bitmap().Bar(0, 0, 9, 9, clRed, ef16);
    throw std::runtime_error("drawing failed");
  };
  test::TLogCapture log;
  const QImage shot = test::Grab(v);
  EXPECT_EQ(fills, 1);
  EXPECT_EQ(FromQColor(shot.pixelColor(5, 5)), clRed);
  EXPECT_NE(FromQColor(shot.pixelColor(110, 5)), ColorToRGB(clAppWorkSpace)); // the bars follow
  EXPECT_FALSE(log.Lines().empty());

  const std::u16string file = FromUtf8(test::MakeTempDir("image")) + u"view.ini";
  {
    TDIniFile ini(file);
    v.SetZoom(2);
    v.ScrollTo(40, 50);
    v.Grate = true;
    v.GrateColor = 0x123456;
    v.Serialize(ini, true);
    EXPECT_EQ(ini.ReadString(u"ImageTest", u"DisplayMode", u""), u"dmCustom");
  }
  TDIniFile ini(file);
  TDImage w;
  w.setObjectName("ImageTest");
  w.resize(120, 100);
  w.SetUserArea(TRect{0, 0, 1000, 1000});
  w.Serialize(ini, false);
  EXPECT_DOUBLE_EQ(w.Zoom(), 2);
  EXPECT_EQ(w.OffsetX(), 40);
  EXPECT_EQ(w.OffsetY(), 50);
  EXPECT_TRUE(w.Grate);
  EXPECT_EQ(w.GrateColor, 0x123456u);
}

// A damaged place of a view reads as where a view starts (a zoom that is no
// number once threw out of the reading), and a view that was never moved
// stores no place at all.
TEST_F(DImageTest, AStoredPlaceIsRangeCheckedAndADefaultOneNotStored) {
  const std::string file = test::MakeTempDir("image") + "view.ini";
  test::WriteFileBytes(file, "[ImageTest]\nZoom=abc\nOffsetX=-5\nOffsetY=" + std::string(400, '9') +
                                 "\n");
  TDIniFile ini(FromUtf8(file));
  TDImage v;
  v.setObjectName("ImageTest");
  v.resize(120, 100);
  ASSERT_NO_THROW(v.Serialize(ini, false));
  EXPECT_DOUBLE_EQ(v.Zoom(), 1);
  EXPECT_EQ(v.OffsetX(), 0);
  EXPECT_GE(v.OffsetY(), 0);

  ini.DeleteSection(u"ImageTest");
  TDImage fresh;
  fresh.setObjectName("ImageTest");
  fresh.Serialize(ini, true);
  for (const char16_t* key : {u"Zoom", u"OffsetX", u"OffsetY"})
    EXPECT_FALSE(ini.ValueExists(u"ImageTest", key)) << ToUtf8(key);
}

TEST_F(DImageTest, Screenshot) {
  TDImage v;
  v.resize(320, 220);
  TDBitmap pic;
  pic.SetSize(400, 300, clNone);
  const TColor unused[4] = {};
  pic.GenerateRGB(0, unused, nullptr, ef16); // the spectrum across
  for (int i = 0; i < 300; i += 30) pic.Bar(0, i, 399, i + 14, clBlack, ef04);
  v.SetUserBitmap(&pic);
  v.CreateZoom();
  v.SetZoom(1.5);
  v.SetDrawFPS(true);
  v.show();
  Mouse(v, QEvent::MouseMove, QPoint(319 - v.ScrollBarVWidth / 2, 100), Qt::NoButton, Qt::NoButton);
  test::SaveScreenshot(test::Grab(v), "image-view");
}

} // namespace
} // namespace lentiva
