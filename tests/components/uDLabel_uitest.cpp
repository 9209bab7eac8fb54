#include "components/uDLabel.h"

#include <gtest/gtest.h>

#include "components/UiTestApp.h"
#include "toolkit/uQtBitmap.h"

namespace lentiva {
namespace {

TColor PixelAt(TDBitmap& B, int X, int Y) {
  const TPixel p = *B.GetPixelAddr(X, Y);
  return TColor(p.R) | TColor(p.G) << 8 | TColor(p.B) << 16;
}

int DiffCount(TDBitmap& A, TDBitmap& B) {
  int n = 0;
  for (int y = 0; y < A.Height(); ++y)
    for (int x = 0; x < A.Width(); ++x) n += PixelAt(A, x, y) != PixelAt(B, x, y);
  return n;
}

void SetUpLabel(TDLabel& l) {
  l.resize(80, 24);
  l.SetColor(clNone); // no gradient: the pixels are fixed
  QPalette pal = l.palette();
  pal.setColor(QPalette::WindowText, Qt::white); // text that shows on the unfilled face
  l.setPalette(pal);
  l.SetBevelOuter(bvLowered);
  l.SetBorderStyle(bsSingle);
  l.FillBitmap();
  TDBitmap& b = l.Bitmap();
  EXPECT_EQ(PixelAt(b, 0, 5), ColorToRGB(clBtnShadow));     // the single border, outside
  EXPECT_EQ(PixelAt(b, 1, 5), ColorToRGB(cl3DDkShadow));    // and inside
  EXPECT_EQ(PixelAt(b, 2, 5), ColorToRGB(clBtnShadow));     // the lowered bevel, top-left
  EXPECT_EQ(PixelAt(b, 77, 5), ColorToRGB(clBtnHighlight)); // and bottom-right

  TDBitmap empty;
  empty.FromBitmap(b);
  l.SetCaption(u"Text");
  l.FillBitmap();
  EXPECT_GT(DiffCount(l.Bitmap(), empty), 0);
  TDLabel hidden; // ef00 shows no caption
  SetUpLabel(hidden);
  hidden.SetFontEffect(ef00);
  hidden.SetCaption(u"Text");
  hidden.FillBitmap();
  EXPECT_EQ(DiffCount(hidden.Bitmap(), empty), 0);
}

TEST(DLabelTest, DisplayDrawsTheCaptionAsSegments) {
  test::UiApp();
  TDLabel l;
  l.resize(60, 30);
  l.SetColor(clBlack);
  l.SetBevelOuter(bvNone);
  l.SetCaption(u"88");
  l.Displ().SetFormat(u"88");
  l.Displ().SetColorD(clNone);
  l.Displ().SetEnabled(true);
  l.FillBitmap();
  int red = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) red += PixelAt(l.Bitmap(), x, y) == 0x0000FF;
  EXPECT_GT(red, 20); // both eights lit in ColorA
}

} // namespace
} // namespace lentiva
