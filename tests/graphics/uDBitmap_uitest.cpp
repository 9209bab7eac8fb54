// The bitmap with the Qt services: picture formats, antialiased shapes and a
// rendering compared with a stored reference picture.
#include "graphics/uDBitmap.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QImageWriter>

#include <cstdio>
#include <cstdlib>

#include "graphics/BitmapTestUtil.h"
#include "platform/uUnicode.h"
#include "support/TestEnv.h"
#include "support/UiTestApp.h"
#include "toolkit/uQtBitmap.h"
#include "toolkit/uQtText.h"

using namespace lentiva;
using lentiva::test::Px;
using lentiva::test::SetPx;

namespace {

std::u16string TempDir() {
  return FromUtf8(test::MakeTempDir("qtpictures"));
}

// A picture of a few flat colours.
void Fill(TDBitmap& B) {
  // The picture is 16 by 12 on white, with a red top-left block, a blue bottom-right block, a
  // green bottom-left block and a white top-right one. The flat areas are what the JPEG check
  // below samples.
  B.SetSize(16, 12, clWhite);
  B.Bar(0, 0, 7, 5, clRed, ef16);
  B.Bar(8, 6, 15, 11, clBlue, ef16);
  B.Bar(0, 6, 7, 11, 0x00C000, ef16);
}

// Compares the low three bytes of each pixel one channel at a time, shifting by 0, 8 and 16, and
// returns the largest absolute difference. For example, 0xFF0000 against 0xFE0002 gives max(0, 2,
// 1) = 2. It loops over A's size, so B must be at least as large.
int MaxDifference(const TDBitmap& A, const TDBitmap& B) {
  int worst = 0;
  for (int y = 0; y < A.Height(); ++y)
    for (int x = 0; x < A.Width(); ++x)
      for (int k = 0; k < 3; ++k)
        worst = std::max(worst, std::abs(int((Px(A, x, y) >> (8 * k)) & 0xFF) -
                                         int((Px(B, x, y) >> (8 * k)) & 0xFF)));
  return worst;
}

// Renders the primitives of the reference picture; nothing random in it.
void RenderPrimitives(TDBitmap& B) {
  // Every size, colour and coordinate here is fixed, so the output is deterministic. Changing any
  // of these calls changes the pixels compared with the stored primitives.png.
  B.SetSize(64, 48, 0x202020);
  const TColor corners[4] = {0x4080FF, 0xFF8040, 0x40FF80, 0x8040FF};
  B.GenerateRGBEx(2, 2, 61, 21, 15, corners, nullptr, ef16);
  B.Border(2, 2, 61, 21, clWhite, clBlack, 2, ef16);
  B.Bar(4, 26, 27, 45, clYellow, ef08);
  B.Rec(30, 26, 45, 45, clAqua, ef16);
  B.BarBorder(48, 26, 61, 45, 0x8080FF, ef16);
  B.LineFast(4, 45, 27, 26, clRed, ef16);
  B.Line(31, 44, 44, 27, clWhite, ef16); // antialiased
  B.Ellipse(TFloPoint{54.5, 35.5}, 4, 6, clNone, clLime, 1);
}

} // namespace

TEST(TDBitmapQt, PngJpegGifTiffThroughTheRegistry) {
  const std::u16string dir = TempDir();
  TDBitmap b;
  Fill(b);
  for (const char16_t* ext : {u"png", u"gif", u"jpg", u"bmp"}) {
    SCOPED_TRACE(ToUtf8(ext));
    std::u16string name = dir + u"picture." + ext;
    // It is a variable passed by reference and declared inside the loop, so each format starts
    // from the same value.
    int quality = -95;
    ASSERT_TRUE(b.SaveToFileEx(name, quality));
    TDBitmap back;
    ASSERT_TRUE(back.LoadFromFileEx(name));
    ASSERT_EQ(back.Width(), 16);
    ASSERT_EQ(back.Height(), 12);
    // Lossless formats come back exactly; JPEG close inside the flat areas.
    if (std::u16string(ext) != u"jpg") {
      EXPECT_EQ(MaxDifference(b, back), 0);
    } else {
      // These points lie well inside the red, blue, green and white areas, away from the block
      // edges where JPEG smears colours. Each channel may differ by up to 24.
      for (const auto& [x, y] : {std::pair{2, 2}, {12, 9}, {3, 9}, {12, 2}})
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(int((Px(back, x, y) >> (8 * k)) & 0xFF), int((Px(b, x, y) >> (8 * k)) & 0xFF),
                      24);
    }
    EXPECT_FALSE(back.Transparent);
  }
  const std::string png = test::ReadFileBytes(ToUtf8(dir) + "picture.png");
  // A PNG signature starts with one non-text byte and then "PNG", hence the offset of 1.
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(test::ReadFileBytes(ToUtf8(dir) + "picture.gif").substr(0, 3), "GIF");

  // A picture whose name tells another format is still read.
  ASSERT_EQ(std::rename(ToUtf8(dir + u"picture.gif").c_str(), ToUtf8(dir + u"gif.png").c_str()), 0);
  TDBitmap misnamed;
  ASSERT_TRUE(misnamed.LoadFromFileEx(dir + u"gif.png"));
  EXPECT_EQ(MaxDifference(b, misnamed), 0);

  // TIFF is read through the image-format plugins.
  ASSERT_TRUE(QImageWriter(ToQString(dir + u"picture.tif"), "tiff").write(BitmapToImage(b)));
  TDBitmap tiff;
  ASSERT_TRUE(tiff.LoadFromFileEx(dir + u"picture.tif"));
  EXPECT_EQ(MaxDifference(b, tiff), 0);
}

TEST(TDBitmapQt, TransparencyOfIconsGifAndPng) {
  const std::u16string dir = TempDir();
  QImage image(8, 8, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  for (int y = 2; y < 6; ++y)
    for (int x = 2; x < 6; ++x) image.setPixel(x, y, qRgb(200, 10, 20));
  // The 8 by 8 picture is fully transparent except an opaque 4 by 4 square at 2..5. qRgb(200, 10,
  // 20) is 0xC80A14.
  ASSERT_TRUE(image.save(ToQString(dir + u"icon.ico"), "ico"));
  ASSERT_TRUE(image.save(ToQString(dir + u"alpha.png"), "png"));
  for (const char16_t* file : {u"icon.ico", u"alpha.png"}) {
    SCOPED_TRACE(ToUtf8(file));
    TDBitmap b;
    ASSERT_TRUE(b.LoadFromFileEx(dir + file));
    EXPECT_TRUE(b.Transparent);
    // Transparent areas are expected to load as exactly this key colour, in the field and in the
    // pixels.
    EXPECT_EQ(b.TransparentColor, 0x818283u);
    EXPECT_EQ(Px(b, 0, 0), ColorToPixel(0x818283));
    EXPECT_EQ(Px(b, 3, 3), 0xC80A14u);
  }
  // A transparent bitmap saved as GIF comes back transparent.
  TDBitmap t;
  Fill(t);
  t.Transparent = true;
  t.TransparentColor = clWhite;
  std::u16string name = dir + u"key.gif";
  int quality = 0;
  ASSERT_TRUE(t.SaveToFileEx(name, quality));
  TDBitmap back;
  ASSERT_TRUE(back.LoadFromFileEx(name));
  EXPECT_TRUE(back.Transparent);
  EXPECT_EQ(Px(back, 0, 0), 0xFF0000u);
  // The top-right corner was white, the key colour on saving, so it must come back as the loaded
  // key colour.
  EXPECT_EQ(Px(back, 15, 0), ColorToPixel(back.TransparentColor));
}

TEST(TDBitmapQt, DamagedPicturesFailCleanly) {
  test::TLogCapture log;
  const std::u16string dir = TempDir();
  for (const char* file : {"broken.png", "broken.jpg", "broken.gif", "broken.tif"}) {
    // Every file gets the same PNG signature followed by junk. Each load must fail, leave the
    // bitmap empty and write at least one log line.
    test::WriteFileBytes(ToUtf8(dir) + file, "\x89PNG\r\n\x1a\n garbage");
    TDBitmap b;
    EXPECT_FALSE(b.LoadFromFileEx(dir + FromUtf8(file))) << file;
    EXPECT_TRUE(b.Empty());
  }
  EXPECT_FALSE(log.Lines().empty());
}

TEST(TDBitmapQt, AntialiasedLinesStayInTheCutWindow) {
  TDBitmap b;
  b.SetSize(20, 20, clBlack);
  // This limits drawing to columns 0..9; the loop below counts any lit pixel beyond column 9 as a
  // failure.
  b.SetRect(0, 0, 9, 19);
  b.Line(0, 0, 19, 19, clWhite, ef16);
  int partial = 0, outside = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      // Only the low byte is read, which is enough because the line is white on black.
      const uint32_t g = Px(b, x, y) & 0xFF;
      if (x > 9 && g) ++outside;
      if (g > 0 && g < 255) ++partial;
    }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(partial, 0);               // smoothed edges
  EXPECT_GT(Px(b, 5, 5) & 0xFF, 200u); // the line runs through the pixel centres
  EXPECT_EQ(Px(b, 5, 0) & 0xFFFFFF, 0u);
  // Horizontal lines keep the mode and exact pixels.
  b.Line(0, 10, 19, 10, clWhite, ef08);
  // A horizontal line drawn with ef08 is expected at exactly 0x7F in each channel, with no
  // smoothing.
  EXPECT_EQ(Px(b, 2, 10) & 0xFFFFFF, 0x7F7F7Fu);
}

TEST(TDBitmapQt, RenderingMatchesTheReferencePicture) {
  TDBitmap b;
  RenderPrimitives(b);
  // The comparison with the reference picture in the source tree must report zero differing
  // pixels.
  EXPECT_EQ(test::DifferingFromReference(
                BitmapToImage(b),
                QStringLiteral(LENTIVA_SOURCE_DIR "/tests/graphics/data/primitives.png")),
            0);
}
