/*
 * Tests TDBitmap's editing operations by building a small bitmap, running one operation and
 * comparing pixels or whole pictures against expected values. The operations covered are clipping,
 * colour replacement, rotation, tiling, colour correction, blurs, the lens, arrows and hands,
 * styled frames, bitmap-font text, interpolation, shape stamping, sampling, alpha, power-of-two
 * sizing and change detection. Helpers in the anonymous namespace turn rows of letters into pixels
 * and back, so expected pictures can be written as strings. A table of blur variants is run
 * through one shared set of checks, including the interrupt callback that stops a blur part way.
 * The font test changes Folders.GraphicsDir and restores it when it ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "framework/uFiles.h"
#include "graphics/BitmapTestUtil.h"
#include "graphics/uDBitmap.h"
#include "platform/uUnicode.h"
#include "support/TestEnv.h"

using namespace lentiva;
using lentiva::test::Map;
using lentiva::test::Px;
using lentiva::test::SetPx;

namespace {

using TMap = std::vector<std::string>;
using TLegend = std::vector<std::pair<char, uint32_t>>;
// Legend for the two-colour pictures: '.' stands for pixel 0 and '#' for pixel 0xFFFFFF.
const TLegend BW = {{'.', 0}, {'#', 0xFFFFFF}};

// A bitmap drawn from rows of letters: each letter's pixel is its code.
TDBitmap& Letters(TDBitmap& B, const TMap& Rows) {
  // The width comes from the first row, so every row should be as long as it.
  B.SetSize(int32_t(Rows[0].size()), int32_t(Rows.size()), clNone);
  for (size_t y = 0; y < Rows.size(); ++y)
    for (size_t x = 0; x < Rows[y].size(); ++x)
      SetPx(B, int32_t(x), int32_t(y), uint8_t(Rows[y][x]));
  return B;
}
TMap Letters(const TDBitmap& B) {
  TMap rows;
  for (int32_t y = 0; y < B.Height(); ++y) {
    rows.emplace_back();
    // Only the low byte is read back, so a letter that a rotation or mirror moves elsewhere still
    // reads as the same letter.
    for (int32_t x = 0; x < B.Width(); ++x) rows.back() += char(Px(B, x, y) & 0xFF);
  }
  return rows;
}

// Sums the low byte only, which is blue in these tests (pixel 0xC86428 is blue 40). For grey
// pictures this measures total brightness.
int64_t Total(const TDBitmap& B) {
  int64_t sum = 0;
  for (int32_t y = 0; y < B.Height(); ++y)
    for (int32_t x = 0; x < B.Width(); ++x) sum += Px(B, x, y) & 0xFF;
  return sum;
}

} // namespace

TEST(TDBitmapOps, ClipNarrowsTheCutWindow) {
  TDBitmap b;
  b.SetSize(6, 4, clBlack);
  b.SetRect(1, 0, 5, 3);
  // The result is the overlap of the window 1..5 × 0..3 with the clip 0..4 × 1..3, which is 1..4 ×
  // 1..3. The call returns true because something is left.
  EXPECT_TRUE(b.Clip(4, 3, 0, 1)); // corners in any order
  b.Bar(clWhite, ef16);
  EXPECT_EQ(Map(b, BW), (TMap{"......", ".####.", ".####.", ".####."}));
  // Column 5, row 0 lies outside the 1..4 × 1..3 window, so nothing is left to draw into. The Bar
  // and the LineFast after it leave row 2 as it was.
  EXPECT_FALSE(b.Clip(5, 0, 5, 0)); // no overlap: nothing draws any more
  b.Bar(clBlack, ef16);
  b.LineFast(0, 2, 5, 2, clBlack, ef16);
  EXPECT_EQ(Map(b, BW)[2], ".####.");
}

TEST(TDBitmapOps, ChangeColor2CombinesPixelsInTheRange) {
  TDBitmap b;
  b.SetSize(5, 1, clNone);
  const uint32_t px[5] = {0x101010, 0x202020, 0x303030, 0x204020, 0x00FF00};
  for (int x = 0; x < 5; ++x) SetPx(b, x, 0, px[x]);
  b.Transparent = true;
  b.TransparentColor = clLime;
  // The range's corners in any channel order; transparent lime is kept.
  b.ChangeColor2(0, 0, 4, 0, 0x303030, 0x001800, clWhite, ef16);
  EXPECT_EQ(Px(b, 0, 0), 0x101010u); // green 0x10 below 0x18
  EXPECT_EQ(Px(b, 1, 0), 0xFFFFFFu);
  EXPECT_EQ(Px(b, 2, 0), 0xFFFFFFu);
  EXPECT_EQ(Px(b, 3, 0), 0x204020u); // green 0x40 above 0x30
  EXPECT_EQ(Px(b, 4, 0), 0x00FF00u);
  b.ChangeColor2(0, 0, 4, 0, 0, 0x303030, 0x000080, ef08); // half of the colour over the pixel
  // Pixel 0x101010 lies in the 0..0x303030 range. TColor 0x000080 puts red 0x80 in the pixel's
  // high byte, so ef08 gives (0x10 + 0x80) / 2 = 0x48 in red and 0x10 / 2 = 0x08 in green and
  // blue.
  EXPECT_EQ(Px(b, 0, 0), 0x480808u);
}

TEST(TDBitmapOps, RotateXTurnsByQuarters) {
  const struct {
    int32_t Quarters;
    TMap Result;
  } cases[] = {
      {0, {"abc", "def"}},     {1, {"da", "eb", "fc"}},  {2, {"fed", "cba"}},
      {3, {"cf", "be", "ad"}}, {-1, {"cf", "be", "ad"}}, {5, {"da", "eb", "fc"}},
  };
  for (const auto& c : cases) {
    TDBitmap b;
    Letters(b, {"abc", "def"});
    // A one-pixel window shows that a turn resets the cut window to the whole bitmap. With 0
    // quarters nothing is done, so that case is not checked.
    b.SetRect(1, 1, 1, 1);
    b.RotateX(c.Quarters);
    EXPECT_EQ(Letters(b), c.Result) << c.Quarters;
    if (c.Quarters != 0) {
      EXPECT_EQ(b.CutWindow(), b.GetFullRect());
    }
  }
  TDBitmap empty;
  // Turning an empty bitmap leaves it empty.
  empty.RotateX(1);
  EXPECT_TRUE(empty.Empty());
}

TEST(TDBitmapOps, TexturizeMirrorsIntoASeamlessTile) {
  TDBitmap b;
  Letters(b, {"abc", "def"});
  b.Texturize();
  // The picture is mirrored to the right and then downward into a 2W × 2H tile. Each edge then
  // meets its own mirror image, so the tile repeats without seams.
  EXPECT_EQ(Letters(b), (TMap{"abccba", "deffed", "deffed", "abccba"}));
  EXPECT_EQ(b.CutWindow(), b.GetFullRect());

  TDBitmap s;
  s.SetSize(6, 3, clGray);
  s.Texturize(9); // rounded down to 8
  EXPECT_EQ(s.Width(), 8);
  EXPECT_EQ(s.Height(), 8);
  EXPECT_EQ(Px(s, 7, 7), 0x808080u);
  // A size of 1 leaves the 8 × 8 bitmap as it was.
  s.Texturize(1);
  EXPECT_EQ(s.Width(), 8);
}

TEST(TDBitmapOps, ColorsCorrectsEachChannel) {
  // Blue 40, green 100, red 200.
  const struct {
    int32_t Brightness, Contrast;
    double Gamma;
    bool BW;
    uint8_t Channels;
    uint32_t Result;
  } cases[] = {
      {0, 100, 1, false, chAll, 0xC86428},   {100, 100, 1, false, chAll, 0xFFC88C},
      {-50, 100, 1, false, chAll, 0x963200}, {0, 200, 1, false, chAll, 0xFF4800},
      {0, 0, 1, false, chAll, 0x808080},     {0, 100, 2, false, chAll, 0xE2A065},
      {0, 100, 1, true, chAll, 0x7B7B7B},    {0, 100, 1, false, chRed | chBlue, 0xC80028},
      {0, 100, 1, true, chGreen, 0x007B00},
  };
  for (const auto& c : cases) {
    TDBitmap b;
    b.SetSize(2, 1, clNone);
    SetPx(b, 0, 0, 0xC86428);
    SetPx(b, 1, 0, 0xAAC86428); // the fourth byte stays
    EXPECT_TRUE(b.Colors(c.Brightness, c.Contrast, c.Gamma, c.BW, c.Channels, ef16));
    EXPECT_EQ(Px(b, 0, 0), c.Result) << c.Brightness << " " << c.Contrast << " " << c.Gamma;
    // The correction leaves the 0xAA in the fourth byte alone.
    EXPECT_EQ(Px(b, 1, 0), 0xAA000000u | c.Result);
  }
  // The cut window, the mode and a red-first bitmap.
  TDBitmap b;
  b.ChangeRB = true;
  b.SetSize(2, 1, 0x2864C8); // red 200 in the first byte
  b.SetRect(1, 0, 1, 0);
  // With ChangeRB set, chRed selects the low byte. The corrected pixel is 0x0000C8, and ef08
  // averages it with the old 0x2864C8 to give 0x14, 0x32 and 0xC8.
  b.Colors(0, 100, 1, false, chRed, ef08);
  EXPECT_EQ(Px(b, 0, 0), 0x2864C8u);
  EXPECT_EQ(Px(b, 1, 0), 0x1432C8u); // only red kept, averaged with the old pixel
}

namespace {

using TBlur = std::function<bool(TDBitmap&, int32_t Radius, const TInterruptProcedure&)>;
// Names one blur variant and adapts its call to (bitmap, radius, interrupt), always with ef16, so
// every variant runs through the same checks.
struct TBlurCase {
  const char* Name;
  TBlur Run;
};

const TBlurCase Blurs[] = {
    {"BoxBlur",
     [](TDBitmap& B, int32_t R, const TInterruptProcedure& I) { return B.BoxBlur(R, ef16, I); }},
    {"GBlur",
     [](TDBitmap& B, int32_t R, const TInterruptProcedure& I) { return B.GBlur(R, ef16, I); }},
    {"DirectionalBlur 0",
     [](TDBitmap& B, int32_t R, const TInterruptProcedure& I) {
       return B.DirectionalBlur(0, R, ef16, I);
     }},
    {"DirectionalBlur 100",
     [](TDBitmap& B, int32_t R, const TInterruptProcedure& I) {
       return B.DirectionalBlur(100, R, ef16, I);
     }},
    {"DirectionalBlur 300",
     [](TDBitmap& B, int32_t R, const TInterruptProcedure& I) {
       return B.DirectionalBlur(300, R, ef16, I);
     }},
    {"ApplyDirectionBitmap",
     [](TDBitmap& B, int32_t R, const TInterruptProcedure& I) {
       TDBitmap dirs; // one slanted direction at full strength
       dirs.SetSize(B.Width(), B.Height(), 0x14FF00);
       return B.ApplyDirectionBitmap(dirs, R, ef16, I);
     }},
    {"GBlurTo itself",
     [](TDBitmap& B, int32_t R, const TInterruptProcedure& I) { return B.GBlurTo(B, R, ef16, I); }},
};

} // namespace

TEST(TDBitmapOps, BlursKeepConstantsTotalsAndTheCutWindow) {
  for (const TBlurCase& blur : Blurs) {
    SCOPED_TRACE(blur.Name);
    // A constant picture stays constant, the fourth byte too.
    TDBitmap flat;
    flat.SetSize(9, 7, 0x336699);
    // Pixel (4, 4) differs only by 0x77 in its fourth byte, and that byte is overwritten after the
    // blur. One colour left afterwards shows every channel stayed at 0x996633 and no neighbour
    // took part of that byte.
    SetPx(flat, 4, 4, 0x77996633);
    blur.Run(flat, 3, nullptr);
    SetPx(flat, 4, 4, 0x996633);
    EXPECT_EQ(flat.ColorCount(4), 1);

    // A spot in the middle spreads out; its total stays within rounding.
    TDBitmap spot;
    spot.SetSize(41, 41, clBlack);
    spot.Bar(19, 19, 21, 21, 0xC8C8C8, ef16);
    // A 3 × 3 spot of 0xC8 gives a total of 9 × 200 = 1800.
    const int64_t before = Total(spot);
    TDBitmap same;
    same.FromBitmap(spot);
    EXPECT_TRUE(blur.Run(spot, 0, nullptr));
    EXPECT_TRUE(blur.Run(spot, -5, nullptr));
    // Radii 0 and -5 leave the picture unchanged, so the total is exactly the same.
    EXPECT_EQ(Total(spot), before);
    EXPECT_TRUE(blur.Run(spot, 2, nullptr));
    int64_t changed = 0;
    for (int32_t y = 0; y < 41; ++y)
      for (int32_t x = 0; x < 41; ++x) changed += Px(spot, x, y) != Px(same, x, y);
    EXPECT_GT(changed, 9);
    // Each changed pixel may gain or lose up to half a unit from rounding, plus one unit overall.
    EXPECT_NEAR(double(Total(spot)), double(before), changed / 2.0 + 1);
    EXPECT_LT(Px(spot, 20, 20) & 0xFF, 0xC8u);

    // Outside the cut window nothing is read or changed.
    TDBitmap win;
    win.SetSize(10, 10, clWhite);
    win.Bar(2, 2, 7, 7, clGray, ef16);
    // The window covers exactly the grey square, so the blur sees only grey, and the white pixels
    // outside are neither read nor changed.
    win.SetRect(2, 2, 7, 7);
    blur.Run(win, 3, nullptr);
    win.SetFullRect();
    EXPECT_EQ(Map(win, {{'.', 0x808080}, {'#', 0xFFFFFF}}),
              (TMap{"##########", "##########", "##......##", "##......##", "##......##",
                    "##......##", "##......##", "##......##", "##########", "##########"}));

    // Huge radii, empty bitmaps and a stop request.
    TDBitmap small;
    small.SetSize(3, 2, clNone);
    SetPx(small, 0, 0, 0x606060);
    // A radius of 0x7FFFFFFF on a 3 × 2 bitmap must still finish and return true.
    EXPECT_TRUE(blur.Run(small, 0x7FFFFFFF, nullptr));
    TDBitmap empty;
    EXPECT_TRUE(blur.Run(empty, 0x7FFFFFFF, nullptr));
    TDBitmap stopped;
    stopped.FromBitmap(same);
    std::vector<int32_t> parts;
    EXPECT_FALSE(blur.Run(stopped, 2, [&](int32_t Part, int32_t) {
      parts.push_back(Part);
      // The callback returns true on its third call. The blur then returns false and leaves the
      // spot untouched, with the same total as before.
      return parts.size() == 3;
    }));
    EXPECT_EQ(parts.front(), 0);
    EXPECT_EQ(Total(stopped), before);
  }
}

TEST(TDBitmapOps, BoxBlurAveragesTheSquare) {
  TDBitmap b;
  b.SetSize(5, 1, clBlack);
  SetPx(b, 2, 0, 0xF0F0F0);
  // A radius of 1 averages 3 pixels at most, so each 0x50 is 0xF0 / 3 = 80.
  b.BoxBlur(1);
  // Three pixels each way at most; the edge pixel averages the two it has.
  EXPECT_EQ(Map(b, {{'.', 0}, {'o', 0x505050}}), (TMap{".ooo."}));
  b.BoxBlur(1);
  EXPECT_EQ(Px(b, 0, 0), 0x282828u); // (0 + 80) / 2
  EXPECT_EQ(Px(b, 1, 0), 0x353535u); // (0 + 80 + 80) / 3
}

TEST(TDBitmapOps, GBlurToCombinesIntoAnotherBitmap) {
  TDBitmap src;
  src.SetSize(9, 9, clBlack);
  SetPx(src, 4, 4, 0xFFFFFF);
  TDBitmap copy, target;
  copy.FromBitmap(src);
  EXPECT_TRUE(src.GBlurTo(target, 2));
  // The empty target ends up the source's size, 9 wide.
  EXPECT_EQ(target.Width(), 9);
  EXPECT_EQ(Total(src), 255); // the source stays
  EXPECT_TRUE(copy.GBlur(2));
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 9; ++x) ASSERT_EQ(Px(target, x, y), Px(copy, x, y));
  // Into a smaller target, clipped to its cut window.
  TDBitmap small;
  small.SetSize(5, 5, clWhite);
  small.SetRect(0, 0, 3, 3);
  // efSub subtracts the blurred value from white, but only inside the target's 0..3 window; (4, 4)
  // outside it stays white.
  src.GBlurTo(small, 2, efSub);
  EXPECT_EQ(Px(small, 3, 3), 0xFFFFFFu - Px(copy, 3, 3));
  EXPECT_EQ(Px(small, 4, 4), 0xFFFFFFu);
}

TEST(TDBitmapOps, DirectionalBlurFollowsTheAngle) {
  const struct {
    int32_t Angle;
    TMap Result;
  } cases[] = {
      {0, {".......", ".......", ".......", ".ooooo.", ".......", ".......", "......."}},
      {256, {".......", "...o...", "...o...", "...o...", "...o...", "...o...", "......."}},
      {128, {".......", ".....o.", "....o..", "...o...", "..o....", ".o.....", "......."}},
      {-128, {".......", ".o.....", "..o....", "...o...", "....o..", ".....o.", "......."}},
  };
  for (const auto& c : cases) {
    // Drawn in the middle of a 9 x 9 picture so that no window meets an edge.
    TDBitmap b;
    b.SetSize(9, 9, clBlack);
    SetPx(b, 4, 4, 0xFFFFFF);
    b.SetRect(0, 0, 8, 8);
    // Angle 0 blurs along x and 256 along y, so a quarter turn is 256 units here. Radius 2 spreads
    // the white pixel over 5 pixels of 0xFF / 5 = 0x33.
    b.DirectionalBlur(c.Angle, 2);
    // The 7 × 7 crop from (1, 1) puts the original (4, 4) at (3, 3).
    std::unique_ptr<TDBitmap> middle = b.GetBitmap(TRect{1, 1, 7, 7});
    EXPECT_EQ(Map(*middle, {{'.', 0}, {'o', 0x333333}}), c.Result) << c.Angle;
    EXPECT_EQ(Total(b), 5 * 0x33);
  }
}

TEST(TDBitmapOps, LensMagnifiesInsideTheCircle) {
  TDBitmap b;
  b.SetSize(21, 21, clNone);
  for (int32_t y = 0; y < 21; ++y)
    for (int32_t x = 0; x < 21; ++x) SetPx(b, x, y, uint32_t(x * 10) | uint32_t(y * 10) << 8);
  TDBitmap copy;
  copy.FromBitmap(b);
  TRect range;
  // A strength of 100 magnifies by nothing, so no pixel changes.
  b.Lens(10, 10, 6, 100);
  EXPECT_TRUE(b.GetDirtyImage(copy, range)->Empty());
  b.Lens(10, 10, 6, 200);
  EXPECT_EQ(Px(b, 10, 10), Px(copy, 10, 10)); // the centre stays
  EXPECT_EQ(Px(b, 12, 10), 0x00646Fu);        // 2 pixels out shows 1.06 out
  EXPECT_EQ(Px(b, 10, 17), Px(copy, 10, 17)); // outside the circle
  b.GetDirtyImage(copy, range);
  // The changed pixels lie within 5..15 on both axes, which is inside the radius-6 circle around
  // (10, 10).
  EXPECT_EQ(range, (TRect{5, 5, 15, 15}));
  b.Lens(10, 10, 0x7FFFFFFF, 300); // huge radius, no overflow
}

TEST(TDBitmapOps, ArrowAndHandDrawEachPixelOnce) {
  const TLegend legend = {{'.', 0}, {'#', 0x010101}};
  TDBitmap b;
  b.SetSize(9, 7, clBlack);
  // With efAdd and 0x010101, a pixel drawn twice would read 2 and fail the '#' legend. The match
  // therefore proves each pixel was drawn only once.
  b.Arrow(0, 3, 8, 3, 3, 0x010101, efAdd);
  EXPECT_EQ(Map(b, legend), (TMap{".........", ".....#...", "......##.", "#########", "......##.",
                                  ".....#...", "........."}));
  b.Bar(clBlack, ef16);
  b.Arrow(4, 3, 4, 3, 3, 0x010101, efAdd); // no direction: just the point
  EXPECT_EQ(Total(b), 1);

  const struct {
    int32_t Angle, HalfWidth;
    TMap Result;
  } hands[] = {
      {0, 0, {"...#...", "...#...", "...#...", "...#...", ".......", "......."}},
      {256, 0, {".......", ".......", ".......", "...####", ".......", "......."}},
      {512, 1, {".......", ".......", "...#...", "..###..", "...#...", "...#..."}},
  };
  for (const auto& h : hands) {
    b.SetSize(7, 6, clNone);
    b.Bar(clBlack, ef16);
    // Angle 0 points up, 256 right and 512 down. At angle 0 a length of 3 covers rows 0..3,
    // counting the centre.
    b.DrawHand(3, 3, h.Angle, 3 - (h.Angle == 512), h.HalfWidth, 0x010101, efAdd);
    EXPECT_EQ(Map(b, legend), h.Result) << h.Angle;
  }
  // Length and half width of 0x7FFFFFFF must be clipped to the bitmap without overflowing; the
  // centre is still drawn.
  b.DrawHand(3, 3, 77, 0x7FFFFFFF, 0x7FFFFFFF, clWhite, ef16); // huge: clipped
  EXPECT_EQ(Px(b, 3, 3), 0xFFFFFFu);
}

TEST(TDBitmapOps, DrawStyleFillsTexturesAndFrames) {
  TDBitmap texture;
  texture.SetSize(2, 1, clNone);
  SetPx(texture, 0, 0, 0x000000);
  SetPx(texture, 1, 0, 0xFF0000);
  texture.Transparent = true;
  texture.TransparentColor = clBlack;
  TDBitmap b;
  b.SetSize(6, 4, clBlack);
  TDrawStyle style;
  style.Colors[0] = clGray;
  style.Texture = &texture;
  style.TextureEffect = ef16;
  style.BorderLines = 1;
  style.BorderLight = clWhite;
  style.BorderDark = clWhite;
  // The texture tiles from the bitmap's origin. Columns 1 and 3 take its red pixel, while column 2
  // takes the transparent black and shows the grey fill. The one-line white border frames the 0..4
  // × 0..3 box.
  b.DrawStyle(0, 0, 4, 3, style);
  EXPECT_EQ(Map(b, {{'.', 0}, {'g', 0x808080}, {'r', 0xFF0000}, {'#', 0xFFFFFF}}),
            (TMap{"#####.", "#rgr#.", "#rgr#.", "#####."}));
}

TEST(TDBitmapOps, FTextOutDrawsGlyphsFromTheFontPicture) {
  const std::string dir = lentiva::test::MakeTempDir("font");
  const std::u16string savedDir = Folders.GraphicsDir;
  Folders.GraphicsDir = FromUtf8(dir);
  // 16 x 16 cells of 6 x 8; "A" (65) is in column 1, row 4 and has ink in its
  // top row and left column; every other cell is empty.
  std::string ppm = "P6\n96 128\n255\n";
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 96; ++x) {
      // 'A' is 65, so it sits in column 65 % 16 = 1 and row 65 / 16 = 4, that is at x 6..11 and y
      // 32..39. Ink pixels are 0xE0 and all others 0x10.
      const bool ink = x >= 6 && x < 12 && y >= 32 && y < 40 && (x == 6 || y == 32);
      ppm += std::string(3, ink ? '\xE0' : '\x10');
    }
  lentiva::test::WriteFileBytes(dir + "Font6x8.ppm", ppm);

  TDBitmap b;
  b.SetSize(14, 10, clBlack);
  b.SetRect(0, 0, 12, 9);
  // Returns 12, the width of the wider line: two 6-pixel cells. The newline moves 8 rows down, so
  // the second line starts at row 9, the last row the window keeps.
  EXPECT_EQ(b.FTextOut(1, 1, fs6x8, clWhite, clGray, u"A\n\u2019A"), 12);
  const TMap glyphs = Map(b, {{'.', 0}, {'#', 0xFFFFFF}, {'-', 0x808080}});
  EXPECT_EQ(TMap(glyphs.begin(), glyphs.begin() + 3), (TMap{
                                                          "..............",
                                                          ".######.......",
                                                          ".#-----.......",
                                                      }));
  // The second line: "?" (an empty cell) for the character above 255, then
  // "A" cut by the window after x 12.
  EXPECT_EQ(glyphs[9], ".------######.");
  EXPECT_EQ(glyphs[8], ".#-----.......");

  {
    lentiva::test::TLogCapture log;
    Folders.GraphicsDir = FromUtf8(lentiva::test::MakeTempDir("nofont"));
    b.Bar(clBlack, ef16);
    // With no Font8x16 file the call still returns 16, two 8-pixel cells, but draws nothing. The
    // two calls log the missing file only once.
    EXPECT_EQ(b.FTextOut(0, 0, fs8x16, clWhite, clGray, u"ab"), 16);
    b.FTextOut(0, 0, fs8x16, clWhite, clGray, u"ab");
    EXPECT_EQ(b.ColorCount(4), 1);
    int logged = 0;
    for (const auto& line : log.Lines())
      logged += line.Text.find(u"Font8x16") != std::u16string::npos;
    EXPECT_EQ(logged, 1);
  }
  Folders.GraphicsDir = savedDir;
}

TEST(TDBitmapOps, GetMixedColorInterpolates) {
  TDBitmap b;
  // An empty bitmap yields clNone.
  EXPECT_EQ(b.GetMixedColor(0, 0), clNone);
  b.SetSize(2, 2, clNone);
  SetPx(b, 0, 0, 0x000000);
  SetPx(b, 1, 0, 0x0000FF); // blue 255
  SetPx(b, 0, 1, 0xFF0000); // red 255
  SetPx(b, 1, 1, 0x00FF00);
  const struct {
    double X, Y;
    TColor Result;
  } cases[] = {
      {0, 0, 0x000000},   {1, 0, 0xFF0000},          {0, 1, 0x0000FF},  {0.5, 0, 0x800000},
      {0, 0.5, 0x000080}, {0.5, 0.5, 0x404040},      {-3, 9, 0x0000FF}, {0.25, 0, 0x400000},
      {NAN, 1, 0x0000FF}, {1e300, -1e300, 0xFF0000},
  };
  for (const auto& c : cases) EXPECT_EQ(b.GetMixedColor(c.X, c.Y), c.Result) << c.X << "," << c.Y;
  // With ChangeRB set, the raw pixel 0xFF0000 at (0, 1) is returned unswapped, where 0x0000FF came
  // back before.
  b.ChangeRB = true; // red-first pixels give the same colours
  EXPECT_EQ(b.GetMixedColor(0, 1), 0xFF0000u);
}

TEST(TDBitmapOps, BmpColorInDrawsTheShapeInOneColour) {
  TDBitmap shape;
  shape.SetSize(3, 2, clNone);
  const uint32_t px[6] = {0x000000, 0x123456, 0x00FF00, 0x010101, 0x00FF00, 0x000000};
  for (int i = 0; i < 6; ++i) SetPx(shape, i % 3, i / 3, px[i]);
  TDBitmap b;
  b.SetSize(5, 3, clBlack);
  b.SetRect(0, 0, 4, 1);
  // At offset 1 the non-black source pixels land at x 2..3 in row 0 and x 1..2 in row 1. Each is
  // drawn white, and row 2 lies outside the window.
  b.BmpColorIn(1, 0, shape, clWhite, ef16); // black is the background
  EXPECT_EQ(Map(b, BW), (TMap{"..##.", ".##..", "....."}));
  shape.Transparent = true;
  shape.TransparentColor = clLime;
  b.Bar(clBlack, ef16);
  // With Transparent set, lime becomes the background instead of black, so the black source pixel
  // at (1, 1) is drawn white.
  b.BmpColorIn(-1, 0, shape, clWhite, ef16);
  EXPECT_EQ(Map(b, BW), (TMap{"#....", ".#...", "....."}));
}

TEST(TDBitmapOps, PixelOnBitmapAndSample) {
  TDBitmap b;
  b.SetSize(4, 3, clBlack);
  b.SetRect(1, 0, 3, 1);
  const struct {
    int32_t X, Y;
    bool On;
  } cases[] = {{1, 0, true},  {3, 1, true},  {0, 0, false},
               {1, 2, false}, {4, 0, false}, {-1, 1, false}};
  // A pixel counts only inside the cut window, so (0, 0) is false even though it is in the bitmap.
  for (const auto& c : cases) EXPECT_EQ(b.PixelOnBitmap(c.X, c.Y), c.On) << c.X << "," << c.Y;
  TDBitmap empty;
  EXPECT_FALSE(empty.PixelOnBitmap(0, 0));

  TDBitmap s;
  Letters(s, {"ab", "cd"});
  TDBitmap d;
  d.SetSize(5, 4, clNone);
  d.Bar(TColor('.') << 16, ef16); // the colour whose pixel is '.'
  d.SetRect(0, 0, 4, 2);
  d.Sample(3, 3, 0, 0, s, ef16); // 2x2 stretched to 4x4, cut at row 2
  EXPECT_EQ(Letters(d), (TMap{"aabb.", "aabb.", "ccdd.", "....."}));
  d.Sample(0, 0, 0, 0, d, ef16); // the bitmap itself, shrunk to one pixel
  // Row 0 keeps "aabb.", the same letters it had before this call.
  EXPECT_EQ(Letters(d)[0], "aabb.");
}

TEST(TDBitmapOps, SetAlphaAndTryTransparent) {
  TDBitmap b;
  EXPECT_FALSE(b.TryTransparent());
  b.SetSize(3, 2, 0x0000FF);
  SetPx(b, 1, 0, 0x11000000);
  // The fourth byte at (1, 0) does not stop the call. The bitmap's red fill becomes the
  // transparent colour.
  EXPECT_TRUE(b.TryTransparent());
  EXPECT_TRUE(b.Transparent);
  EXPECT_EQ(b.TransparentColor, TColor(0x0000FF));
  b.SetRect(1, 0, 2, 1);
  // Only the window 1..2 × 0..1 is affected: black gets 0x80 in its fourth byte, and the
  // transparent red pixel gets 0 there.
  b.SetAlpha(0x80);
  EXPECT_EQ(Px(b, 0, 0), 0xFF0000u); // outside the window
  EXPECT_EQ(Px(b, 1, 0), 0x80000000u);
  EXPECT_EQ(Px(b, 2, 0), 0x00FF0000u); // transparent: 0

  SetPx(b, 2, 1, 0xFF0001);
  b.Transparent = false;
  // After the call fails, Transparent stays false.
  EXPECT_FALSE(b.TryTransparent());
  EXPECT_FALSE(b.Transparent);
}

TEST(TDBitmapOps, GLSetSizeRoundsToPowersOfTwo) {
  TDBitmap b;
  // An empty bitmap returns false.
  EXPECT_FALSE(b.GLSetSize());
  b.SetSize(3, 5, clGray);
  b.SetRect(1, 1, 1, 1);
  // 3 × 5 grows to the next powers of two, 4 × 8. The window is reset, and the added pixel at (3,
  // 7) is grey.
  EXPECT_TRUE(b.GLSetSize());
  EXPECT_EQ(b.Width(), 4);
  EXPECT_EQ(b.Height(), 8);
  EXPECT_EQ(b.CutWindow(), b.GetFullRect());
  EXPECT_EQ(Px(b, 3, 7), 0x808080u);
  // Sides that are already powers of two give false.
  EXPECT_FALSE(b.GLSetSize());
  // A limit of 7 caps each side at 4, the largest power of two not above it.
  EXPECT_TRUE(b.GLSetSize(7)); // at most 4
  EXPECT_EQ(b.Height(), 4);
}

TEST(TDBitmapOps, GetDirtyImageFindsTheChangedRange) {
  TDBitmap a, b;
  a.SetSize(6, 5, clBlack);
  b.FromBitmap(a);
  TRect range{1, 1, 1, 1};
  EXPECT_TRUE(a.GetDirtyImage(b, range)->Empty());
  // Equal bitmaps give an empty image and the range 0, 0, -1, -1.
  EXPECT_EQ(range, (TRect{0, 0, -1, -1}));
  SetPx(a, 4, 1, 0x01000000); // the fourth byte counts
  SetPx(a, 2, 3, 0x000005);
  std::unique_ptr<TDBitmap> dirty = a.GetDirtyImage(b, range);
  // The changes at (4, 1) and (2, 3) bound the range 2..4 × 1..3. (2, 3) becomes pixel (0, 2) of
  // the 3-wide dirty image.
  EXPECT_EQ(range, (TRect{2, 1, 4, 3}));
  ASSERT_EQ(dirty->Width(), 3);
  EXPECT_EQ(Px(*dirty, 0, 2), 5u);
  b.SetSize(2, 2, clBlack);
  // When the sizes differ, the whole of a is returned and the range is its full rectangle.
  EXPECT_EQ(a.GetDirtyImage(b, range)->Width(), 6);
  EXPECT_EQ(range, a.GetFullRect());
}
