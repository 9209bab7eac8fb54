#include "controls/uDLabel.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "support/UiTestApp.h"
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

// White text, so that it shows on any face.
void WhiteText(TDLabel& L) {
  QPalette pal = L.palette();
  pal.setColor(QPalette::WindowText, Qt::white);
  L.setPalette(pal);
}

void FramedLabel(TDLabel& L) {
  L.resize(80, 24);
  L.SetColor(clNone); // no gradient: the pixels are fixed
  WhiteText(L);
  L.SetBevelOuter(bvLowered);
  L.SetBorderStyle(bsSingle);
}

TEST(DLabelTest, FramesAndCaption) {
  test::UiApp();
  TDLabel l;
  FramedLabel(l);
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
  FramedLabel(hidden);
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

// The text's ink, counted by quadrant about the centre, and its extent.
struct TInk {
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
  int Quadrant[4] = {}; // top-left, top-right, bottom-left, bottom-right
};

TInk InkOf(TDBitmap& B) {
  TInk ink;
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x) {
      const TColor c = PixelAt(B, x, y);
      if ((c & 0xFF) < 200 || (c >> 8 & 0xFF) < 200 || (c >> 16) < 200) continue;
      ink.Left = std::min(ink.Left, x);
      ink.Right = std::max(ink.Right, x);
      ink.Top = std::min(ink.Top, y);
      ink.Bottom = std::max(ink.Bottom, y);
      ++ink.Quadrant[(y >= B.Height() / 2) * 2 + (x >= B.Width() / 2)];
    }
  return ink;
}

TEST(DLabelTest, RotatedTextLiesInTheTurnedDirection) {
  test::UiApp();
  TDLabel l;
  l.resize(100, 100);
  l.SetColor(clBlack);
  l.SetBevelOuter(bvNone);
  l.SetAlignment(taCenter);
  WhiteText(l);
  QFont f = l.font();
  f.setPixelSize(16);
  l.setFont(f);
  l.SetCaption(u"MMMMMMM");

  l.FillBitmap();
  TInk ink = InkOf(l.Bitmap());
  ASSERT_GE(ink.Right, 0) << "no text drawn";
  EXPECT_GT(ink.Right - ink.Left, 3 * (ink.Bottom - ink.Top)); // along the rows

  l.SetFontAngle(256); // a quarter turn
  l.FillBitmap();
  ink = InkOf(l.Bitmap());
  ASSERT_GE(ink.Right, 0);
  EXPECT_GT(ink.Bottom - ink.Top, 3 * (ink.Right - ink.Left)); // along the columns

  l.SetFontAngle(128); // an eighth, counter-clockwise: bottom left to top right
  l.FillBitmap();
  ink = InkOf(l.Bitmap());
  EXPECT_GT(ink.Quadrant[1] + ink.Quadrant[2], 4 * (ink.Quadrant[0] + ink.Quadrant[3]));
}

TEST(DLabelTest, AcceleratorFocusesItsControl) {
  test::UiApp();
  QWidget w;
  w.resize(200, 80);
  TDLabel label(&w);
  label.resize(60, 20);
  label.SetCaption(u"&Name");
  QLineEdit name(&w), other(&w);
  name.move(70, 0);
  other.move(70, 40);
  label.SetFocusControl(&name);
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

  struct Case {
    bool LabelEnabled, ControlEnabled, Focused;
  } cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
  for (const Case& c : cases) {
    label.setEnabled(c.LabelEnabled);
    name.setEnabled(c.ControlEnabled);
    other.clear();
    other.setFocus();
    QTest::keyClick(&other, Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(name.hasFocus(), c.Focused) << c.LabelEnabled << c.ControlEnabled;
  }
  // The key is consumed: the field that had the focus got no "n".
  EXPECT_TRUE(other.text().isEmpty());
  EXPECT_TRUE(name.text().isEmpty());
}

// At a device pixel ratio of 2 every logical pixel of a frame is two device
// pixels wide and the caption is drawn at the full resolution.
TEST(DLabelTest, FramesAndTextAtTheDevicePixelRatio) {
  test::UiApp();
  TDLabel l;
  FramedLabel(l);
  l.SetCaption(u"Sharp text");
  const QImage r1 = test::RenderAt(l, 1), r2 = test::RenderAt(l, 2);
  TDBitmap& b = l.Bitmap();
  ASSERT_EQ(b.Width(), 160);
  const TColor expected[6] = {clBtnShadow,  clBtnShadow, cl3DDkShadow,
                              cl3DDkShadow, clBtnShadow, clBtnShadow};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(PixelAt(b, x, 10), ColorToRGB(expected[x])) << x;
  EXPECT_EQ(PixelAt(b, 155, 10), ColorToRGB(clBtnHighlight)); // the bevel's far side
  const QImage doubled = r1.scaled(r2.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  EXPECT_EQ(test::MixedBlocks(doubled), 0);
  EXPECT_GT(test::MixedBlocks(r2), 20);
  // A fractional ratio leaves no pixel of the control undrawn.
  const QImage r15 = test::RenderAt(l, 1.5);
  EXPECT_EQ(r15.size(), QSize(120, 36));
  int uncovered = 0;
  for (int y = 0; y < r15.height(); ++y)
    for (int x = 0; x < r15.width(); ++x) uncovered += r15.pixelColor(x, y) == QColor(Qt::magenta);
  EXPECT_EQ(uncovered, 0);
}

} // namespace
} // namespace lentiva
