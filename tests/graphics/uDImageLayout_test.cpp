#include "graphics/uDImageLayout.h"

#include <gtest/gtest.h>

#include "graphics/BitmapTestUtil.h"

using namespace lentiva;
using lentiva::test::Px;
using lentiva::test::SetPx;

namespace {

TScrollLayout Layout(int32_t CW, int32_t CH, int32_t UW, int32_t UH) {
  TScrollLayout l;
  l.ControlWidth = CW;
  l.ControlHeight = CH;
  l.UserWidth = UW;
  l.UserHeight = UH;
  l.BarVWidth = 16;
  l.BarHHeight = 16;
  l.Arrange();
  return l;
}

} // namespace

TEST(ScrollLayout, BarsAndVisibleArea) {
  const struct {
    int32_t UW, UH;
    bool H, V;
  } cases[] = {
      {100, 100, false, false},
      {300, 100, true, false},
      {100, 300, false, true},
      {300, 300, true, true},
      // As wide as the control less a vertical bar: a horizontal bar comes
      // only with a vertical one.
      {184, 300, true, true},
      {184, 150, false, false},
      {190, 190, false, false}, // both undecided: neither
      {210, 190, true, true},   // needed horizontally, so the undecided vertical one shows
  };
  for (const auto& c : cases) {
    const TScrollLayout l = Layout(200, 200, c.UW, c.UH);
    EXPECT_EQ(l.HShown, c.H) << c.UW << "x" << c.UH;
    EXPECT_EQ(l.VShown, c.V) << c.UW << "x" << c.UH;
    EXPECT_EQ(l.NowMaxWidth, c.V ? 184 : 200);
    EXPECT_EQ(l.NowMaxHeight, c.H ? 184 : 200);
    EXPECT_EQ(l.MaxOfsX, std::max(0, c.UW - l.NowMaxWidth));
  }
  // A bar too short for its two buttons is not drawn.
  const TScrollLayout tiny = Layout(30, 200, 300, 100);
  EXPECT_TRUE(tiny.HShown);
  EXPECT_EQ(tiny.ScrollBarHWidth, 0);
}

TEST(ScrollLayout, SlidersAndHitTest) {
  TScrollLayout l = Layout(200, 200, 400, 1000);
  // Horizontal: track 184 - 32 = 152; slider 184 * 152 / 400 = 69.
  l.PlaceSliders(0, 0);
  EXPECT_EQ(l.SliderHX1, 16);
  EXPECT_EQ(l.SliderHX2, 16 + 69 - 1);
  l.PlaceSliders(l.MaxOfsX, l.MaxOfsY);
  EXPECT_EQ(l.SliderHX2, 184 - 16 - 1); // ends at the right button
  EXPECT_EQ(l.SliderVY2, 184 - 16 - 1);
  l.PlaceSliders(108, 408); // half way
  const int32_t mid = (l.SliderHX1 + l.SliderHX2) / 2;
  const struct {
    int32_t X, Y;
    TMouseAction Part;
  } cases[] = {{50, 50, mwScroll},      {5, 190, mwScrollHD},   {180, 190, mwScrollHU},
               {mid, 190, mwScrollH},   {17, 190, mwScrollHD2}, {166, 190, mwScrollHU2},
               {190, 5, mwScrollVD},    {190, 180, mwScrollVU}, {190, 17, mwScrollVD2},
               {190, 166, mwScrollVU2}, {190, 190, mwNone},     {-1, 5, mwNone},
               {200, 5, mwNone}};
  for (const auto& c : cases)
    EXPECT_EQ(l.HitTest(c.X, c.Y), c.Part) << c.X << "," << c.Y << " part " << int(c.Part);
  EXPECT_EQ(l.HitTest(190, (l.SliderVY1 + l.SliderVY2) / 2), mwScrollV);
}

TEST(ImageZoom, OffsetKeepsTheCentreAndFitModes) {
  // Centre of a 100-pixel view at offset 50 is content point 100; at double
  // zoom that point is 200, so the offset becomes 150.
  EXPECT_EQ(RescaleOffset(50, 100, 1, 2), 150);
  EXPECT_EQ(RescaleOffset(150, 100, 2, 1), 50);
  EXPECT_EQ(ClampZoom(1000), MaxZoom);
  EXPECT_EQ(ClampZoom(0), 1);
  EXPECT_EQ(ClampZoom(0.001), 0.001); // the smallest "Zoom To..." gives
  EXPECT_EQ(ClampZoom(0.0001), SmallestZoom);

  const TScrollLayout l = Layout(200, 100, 0, 0);
  EXPECT_DOUBLE_EQ(FitZoom(dmFitImage, l, 400, 100), 0.5);
  EXPECT_DOUBLE_EQ(FitZoom(dmFitImage, l, 100, 400), 0.25);
  EXPECT_DOUBLE_EQ(FitZoom(dmFitWidth, l, 400, 100), 0.5);
  // Fitting the height makes the picture wider than the view: room is left
  // for the horizontal bar.
  EXPECT_DOUBLE_EQ(FitZoom(dmFitHeight, l, 400, 100), 0.84);
  EXPECT_DOUBLE_EQ(FitZoom(dmFitWidth, l, 100, 400), 1.84);
  EXPECT_EQ(FitZoom(dmFitImage, l, 0, 100), 0);
  EXPECT_EQ(FitZoom(dmCustom, l, 400, 100), 0);
}

TEST(ImageZoom, StretchedCopyAndGrate) {
  TDBitmap source;
  source.SetSize(2, 2, clNone);
  SetPx(source, 0, 0, 0x000001);
  SetPx(source, 1, 0, 0x000002);
  SetPx(source, 0, 1, 0x000003);
  SetPx(source, 1, 1, 0x000004);
  TDBitmap target;
  target.SetSize(5, 4, clBlack);
  // Zoom 3 from offset 1: columns 1, 2 show source x 0, then 3, 4, 5 show x 1.
  DrawZoomed(target, 1, 0, 4, 4, source, 3, 1, 1);
  const std::vector<std::string> expected = {".1122", ".1122", ".3344", ".3344"};
  EXPECT_EQ(test::Map(target, {{'.', 0}, {'1', 1}, {'2', 2}, {'3', 3}, {'4', 4}}), expected);

  // The grid runs along the first row and column of every source pixel;
  // where its lines cross, the pixel is combined once.
  TDBitmap grid;
  grid.SetSize(6, 6, clBlack);
  DrawGrate(grid, 0, 0, 6, 6, 3, 0, 0, clWhite, ef08);
  const std::vector<std::string> lines = {"######", "#..#..", "#..#..",
                                          "######", "#..#..", "#..#.."};
  EXPECT_EQ(test::Map(grid, {{'.', 0}, {'#', 0x7F7F7F}}), lines);
}

TEST(ScrollBars, DrawnPartsFollowTheState) {
  TScrollLayout l = Layout(120, 120, 400, 400);
  l.PlaceSliders(0, 0);
  TDBitmap b;
  b.SetSize(120, 120, clNone);
  b.Bar(clAppWorkSpace, ef16);
  DrawScrollBars(b, l, TScrollBarState{});
  // The content area is untouched, the bars are drawn.
  const uint32_t ws = ColorToPixel(clAppWorkSpace);
  EXPECT_EQ(Px(b, 50, 50) & 0xFFFFFF, ws);
  EXPECT_NE(Px(b, 50, 112) & 0xFFFFFF, ws);
  EXPECT_NE(Px(b, 112, 50) & 0xFFFFFF, ws);
  // A running page repeat shows its track in the highlight colour.
  TDBitmap pressed;
  pressed.SetSize(120, 120, clNone);
  pressed.Bar(clAppWorkSpace, ef16);
  TScrollBarState st;
  st.Repeating = mwScrollHU2;
  DrawScrollBars(pressed, l, st);
  const int32_t x = l.SliderHX2 + 5, y = l.NowMaxHeight + l.BarHHeight / 2;
  EXPECT_NE(Px(pressed, x, y), Px(b, x, y));
  EXPECT_EQ(Px(pressed, x, y) & 0xFFFFFF,
            CombinePixelTrunc(ws, ColorToPixel(clHighlight), ef12) & 0xFFFFFF);
}
