#include "graphics/uDBitmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>
#include <thread>

#include "graphics/BitmapTestUtil.h"
#include "platform/uUnicode.h"
#include "support/TestEnv.h"

using namespace lentiva;
using lentiva::test::Map;
using lentiva::test::Px;
using lentiva::test::SetPx;

namespace {

using TMap = std::vector<std::string>;
constexpr uint32_t PBlack = 0, PWhite = 0xFFFFFF;

} // namespace

TEST(TDBitmap, SizeLayoutAndCutWindow) {
  TDBitmap b;
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Data(), nullptr);
  b.SetSize(3, 2, 0x0000FF);
  EXPECT_EQ(b.ByteX(), 12);
  EXPECT_EQ(b.DataSize(), 24u);
  EXPECT_EQ(Px(b, 2, 1), 0xFF0000u);
  // Rows run bottom-up: the block starts with the bottom row.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(b.GLData()), reinterpret_cast<uint8_t*>(b.Data()) - 12);
  EXPECT_EQ(b.GetPixelAddr(1, 1), b.GLData() + 1);
  EXPECT_EQ(b.CutWindow(), (TRect{0, 0, 2, 1}));

  // The same size keeps the picture even with another colour.
  b.SetSize(3, 2, 0x00FF00);
  EXPECT_EQ(Px(b, 0, 0), 0xFF0000u);
  b.SetRect(-5, 1, 99, -3);
  EXPECT_EQ(b.CutWindow(), (TRect{0, 1, 2, 1}));
  b.SetSize(-4, 5, clNone);
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Height(), 0);
  // A size beyond the pixel limit leaves an empty bitmap instead of failing later.
  TDBitmap huge;
  huge.SetSize(0x20000000, 0x40000000, clNone);
  EXPECT_TRUE(huge.Empty());
}

TEST(TDBitmap, BarOrdersCornersClipsAndKeepsTransparentPixels) {
  TDBitmap a, b;
  a.SetSize(8, 8, clBlack);
  b.SetSize(8, 8, clBlack);
  a.Bar(5, 5, 2, 2, clWhite, ef16);
  b.Bar(2, 2, 5, 5, clWhite, ef16);
  EXPECT_EQ(Map(a, {{'.', PBlack}, {'#', PWhite}}), Map(b, {{'.', PBlack}, {'#', PWhite}}));

  TDBitmap c;
  c.SetSize(6, 4, clBlack);
  c.SetRect(1, 1, 4, 2);
  c.Bar(-10, -10, -1, -1, clWhite, ef16); // wholly outside
  c.Bar(3, 0, 9, 9, clWhite, ef16);
  c.Bar(0, 0, 9, 9, clNone, ef16);
  c.Bar(0, 0, 9, 9, clWhite, ef00);
  EXPECT_EQ(Map(c, {{'.', PBlack}, {'#', PWhite}}), (TMap{"......", "...##.", "...##.", "......"}));

  // Transparent pixels keep their colour; the fill truncates (63 where a single pixel gives 64).
  TDBitmap t;
  t.SetSize(3, 1, clBlack);
  SetPx(t, 1, 0, 0x00FF00);
  t.Transparent = true;
  t.TransparentColor = clLime;
  t.Bar(clWhite, ef04);
  EXPECT_EQ(Px(t, 0, 0), 0x3F3F3Fu);
  EXPECT_EQ(Px(t, 1, 0), 0x00FF00u);
  t.Transparent = false;
  SetPx(t, 2, 0, PBlack);
  t.LineFast(2, 0, 2, 0, clWhite, ef04);
  EXPECT_EQ(Px(t, 2, 0), 0x404040u);
}

TEST(TDBitmap, RecBorderAndBarBorderOutlines) {
  const uint32_t red = 0xFF0000, blue = 0x0000FF, mid = 0x7F007F;
  const std::vector<std::pair<char, uint32_t>> legend = {
      {'.', 0x808080}, {'a', red},    {'b', blue},    {'m', mid},
      {'#', PWhite},   {'k', PBlack}, {'o', 0x404040}};
  TDBitmap b;
  b.SetSize(5, 5, clGray);
  b.Rec(3, 3, 0, 0, clRed, ef16);
  b.Rec(1, 1, 1, 4, clBlue, ef16); // X1 = X2 draws nothing
  EXPECT_EQ(Map(b, legend), (TMap{"aaaa.", "a..a.", "a..a.", "aaaa.", "....."}));

  b.SetSize(7, 6, clGray);
  b.Border(0, 0, 6, 5, clRed, clBlue, 2, ef16);
  EXPECT_EQ(Map(b, legend),
            (TMap{"aaaaaam", "aaaaamb", "aa...bb", "aa...bb", "ambbbbb", "mbbbbbb"}));
  b.Bar(clGray, ef16);
  b.Border(clRed, clBlue, 6, ef16); // as many lines as the height: nothing
  EXPECT_EQ(Map(b, legend)[0], ".......");

  b.SetSize(5, 4, clGray);
  b.BarBorder(0, 0, 4, 3, clBlack, ef16); // frame with ef08 over grey
  EXPECT_EQ(Map(b, legend), (TMap{"oooo?", "okkk?", "okkk?", "?????"}));
  EXPECT_EQ(Px(b, 4, 3), 0xBFBFBFu); // (128 + 255) / 2
}

TEST(TDBitmap, BmpClipsBothWindowsAndSkipsTransparentSource) {
  TDBitmap s;
  s.SetSize(4, 3, clNone);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) SetPx(s, x, y, uint32_t(0x10 * (y + 1) + x));
  TDBitmap d;
  d.SetSize(5, 4, clBlack);
  d.SetRect(1, 0, 4, 2);
  s.SetRect(1, 0, 3, 2);
  d.Bmp(-1, 1, s, 0, 0, 3, 2, ef16);
  // Source column 0 is outside its window: the copy starts at source x 1 and
  // target x 0, which the target window cuts again to x 1 (source x 2).
  EXPECT_EQ(Px(d, 0, 1), 0u);
  EXPECT_EQ(Px(d, 1, 1), 0x12u);
  EXPECT_EQ(Px(d, 2, 1), 0x13u);
  EXPECT_EQ(Px(d, 1, 2), 0x22u);
  EXPECT_EQ(Px(d, 1, 3), 0u); // below the target window

  // Whole-pixel copies carry the fourth byte; transparent source pixels are skipped.
  TDBitmap t;
  t.SetSize(2, 1, clNone);
  SetPx(t, 0, 0, 0xAA00FF00);
  SetPx(t, 1, 0, 0xAA102030);
  t.Transparent = true;
  t.TransparentColor = clLime;
  TDBitmap u;
  u.SetSize(2, 1, clWhite);
  u.Bmp(0, 0, t, ef16);
  EXPECT_EQ(Px(u, 0, 0), PWhite);
  EXPECT_EQ(Px(u, 1, 0), 0xAA102030u);
  u.Bar(clWhite, ef16);
  u.Bmp(0, 0, t, ef08); // per channel; the target keeps its fourth byte
  EXPECT_EQ(Px(u, 1, 0), 0x00878F97u);

  // Copying within one bitmap reads the pixels as they were.
  TDBitmap r;
  r.SetSize(4, 1, clNone);
  for (int x = 0; x < 4; ++x) SetPx(r, x, 0, uint32_t(x + 1));
  r.Bmp(1, 0, r, 0, 0, 2, 0, ef16);
  EXPECT_EQ(Px(r, 1, 0), 1u);
  EXPECT_EQ(Px(r, 2, 0), 2u);
  EXPECT_EQ(Px(r, 3, 0), 3u);
}

TEST(TDBitmap, ResizeAveragesAreas) {
  TDBitmap b;
  b.SetSize(2, 2, clBlack);
  SetPx(b, 1, 0, PWhite);
  SetPx(b, 0, 1, PWhite);
  b.Resize(1, 1);
  EXPECT_EQ(Px(b, 0, 0), 0x808080u);

  // Three columns onto two: the middle column is shared 1 : 2 and 2 : 1.
  TDBitmap s;
  s.SetSize(3, 1, clNone);
  SetPx(s, 0, 0, 0);
  SetPx(s, 1, 0, 90);
  SetPx(s, 2, 0, 180);
  TDBitmap t;
  t.Resize(2, 1, nullptr, &s);
  EXPECT_EQ(Px(t, 0, 0), 30u);
  EXPECT_EQ(Px(t, 1, 0), 150u);
  t.Resize(4, 2, nullptr, &s); // enlarging repeats and blends
  EXPECT_EQ(Px(t, 0, 1), 0u);
  EXPECT_EQ(Px(t, 1, 0), 60u); // (1 * 0 + 2 * 90) / 3
  t.Resize(0, 5);
  EXPECT_EQ(t.Width(), 4);

  // Half or more transparent gives the transparent colour; the flag is kept.
  TDBitmap k;
  k.SetSize(4, 1, clNone);
  SetPx(k, 0, 0, 0x00FF00);
  SetPx(k, 1, 0, 0x000010);
  SetPx(k, 2, 0, 0x00FF00);
  SetPx(k, 3, 0, 0x000030);
  k.Transparent = true;
  k.TransparentColor = clLime;
  TDBitmap m;
  m.Resize(2, 1, nullptr, &k);
  EXPECT_TRUE(m.Transparent);
  EXPECT_EQ(Px(m, 0, 0), 0x00FF00u);
  k.Resize(1, 1);
  EXPECT_EQ(Px(k, 0, 0), 0x00FF00u);

  // An interrupt before the first row leaves the bitmap as it was.
  TDBitmap i;
  i.SetSize(4, 4, clWhite);
  int calls = 0;
  i.Resize(2, 2, [&](int32_t, int32_t) { return ++calls == 1; });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(i.Width(), 4);
}

TEST(TDBitmap, GeneratedPatterns) {
  const TColor colors[4] = {0x7F102030, 0x00FFFFFF, 0x000000, 0x0000FF};
  TDBitmap b;
  b.SetSize(4, 3, clBlack);
  b.GenerateRGB(16, colors, nullptr, ef16);
  EXPECT_EQ(Px(b, 3, 2), 0x7F302010u); // the fourth byte comes with the colour

  // Kind 13: ((w - 1 - x) * c1 / w) + ((h - 1 - y) * c0 / h) per channel.
  b.GenerateRGB(13, colors, nullptr, ef16);
  // Blue 3 * 255 / 4 + 2 * 0x10 / 3, green ... + 2 * 0x20 / 3, red ... + 2 * 0x30 / 3.
  EXPECT_EQ(Px(b, 0, 0), uint32_t(223 << 16 | 212 << 8 | 201));
  EXPECT_EQ(Px(b, 3, 2), 0u);

  // Kind 0 runs through the spectrum from blue at the left; kind 10 blends c0
  // to c1 (exact steps here, where the dithering adds less than one).
  b.GenerateRGB(0, colors, nullptr, ef16);
  EXPECT_EQ(Px(b, 0, 1), 0x0000FFu);
  EXPECT_EQ(Px(b, 2, 1), 0xFFFF00u); // o = 768: blue S(768) 0, green S(1792) 255, red S(1280) 255
  TDBitmap g;
  g.SetSize(256, 1, clBlack);
  const TColor ramp[4] = {clBlack, clWhite, clBlack, clBlack};
  g.GenerateRGB(10, ramp, nullptr, ef16);
  EXPECT_EQ(Px(g, 0, 0), 0u);
  EXPECT_EQ(Px(g, 255, 0), PWhite);
  for (int x = 0; x < 256; ++x) EXPECT_EQ(Px(g, x, 0), uint32_t(x) * 0x010101u) << x;

  // Only the given rectangle, clipped to the window, and transparent pixels stay.
  TDBitmap r;
  r.SetSize(4, 2, clBlack);
  SetPx(r, 2, 1, 0x00FF00);
  r.Transparent = true;
  r.TransparentColor = clLime;
  const TColor white[4] = {clWhite, clWhite, clWhite, clWhite};
  r.GenerateRGBEx(2, 0, 9, 1, 16, white, nullptr, ef16);
  EXPECT_EQ(Map(r, {{'.', PBlack}, {'#', PWhite}, {'t', 0x00FF00}}), (TMap{"..##", "..t#"}));
}

// Every kind of pattern pixel for pixel, against the figures the generator
// gave when each kind was last checked by eye. The noise kinds draw from a
// generator that starts afresh on each thread, so they run on a new one.
TEST(TDBitmap, EveryPatternKindStaysAsItWas) {
  constexpr uint64_t expected[17] = {
      0x852e3c89700a1a18ull, 0xd6d80fb362ba4dd8ull, 0xbeabb6a127f4491dull, 0x710f0daad8fcff1dull,
      0xb58f628f58339f4full, 0x83b821f3855cf143ull, 0x7d4421c13781dc22ull, 0xb29cf92ca98de58cull,
      0x16696b6a865d7cc9ull, 0xa08af3d58305f302ull, 0x2bffbc1d27d66baull,  0xd063e23bd38e8b38ull,
      0x5e9f8b5a81022f86ull, 0x887bbf59065e6a95ull, 0xf4b297c9f12db440ull, 0x1fbb2f2d1728638eull,
      0x40bbab8e95ed6aa7ull};
  const TColor colors[4] = {0x00102030, 0x00F0E0D0, 0x00336699, 0x00CC8844};
  uint64_t hashes[17] = {};
  std::thread([&] {
    for (int kind = 0; kind < 17; ++kind) {
      TDBitmap b;
      b.SetSize(37, 23, 0x404040);
      b.GenerateRGBEx(-3, 2, 40, 30, kind, colors, nullptr, ef16, 5);
      uint64_t h = 14695981039346656037ull;
      for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) h = (h ^ Px(b, x, y)) * 1099511628211ull;
      hashes[kind] = h;
    }
  }).join();
  for (int kind = 0; kind < 17; ++kind)
    EXPECT_EQ(hashes[kind], expected[kind])
        << "kind " << kind << ": 0x" << std::hex << hashes[kind];
}

// The glow kinds go below zero in blue towards the far corner; the channel is
// clamped like every other, so the corner is drawn, not left as it was.
TEST(TDBitmap, GlowKindsClampTheFarCornerInsteadOfSkippingIt) {
  const TColor colors[4] = {clBlack, clBlack, clBlack, clBlack};
  for (int kind : {2, 3}) {
    TDBitmap b;
    b.SetSize(64, 64, 0x404040);
    b.GenerateRGB(kind, colors, nullptr, ef16);
    EXPECT_EQ(Px(b, 63, 63) & 0xFF, 0u) << "kind " << kind;
  }
}

TEST(TDBitmap, ArrowsPointEachWay) {
  // The arrow's pixels for each orientation, compared as shapes.
  auto arrow = [](int32_t Orient) {
    TDBitmap b;
    b.SetSize(15, 15, clBlack);
    b.DrawArrow(0, 0, 14, 14, false, false, Orient, ef16);
    TMap m = Map(b, {{'x', ColorToPixel(0x85614D)}});
    for (std::string& row : m)
      for (char& c : row)
        if (c != 'x') c = '.';
    return m;
  };
  const TMap up = arrow(0), left = arrow(1), down = arrow(2), right = arrow(3);
  EXPECT_NE(up, down);
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 15; ++x) {
      EXPECT_EQ(up[y][x], down[14 - y][x]) << x << "," << y;
      EXPECT_EQ(up[y][x], left[x][y]) << x << "," << y;
      EXPECT_EQ(left[y][x], right[y][14 - x]) << x << "," << y;
    }
  // The tip of the up arrow: (w / 2, h / 4) in the box from (3, 3).
  EXPECT_EQ(up[3 + 9 / 4][3 + 9 / 2], 'x');
  EXPECT_EQ(up[3 + 9 / 4 - 1][3 + 9 / 2], '.');

  TDBitmap frame;
  frame.SetSize(6, 6, clBlack);
  frame.DrawArrow(0, 0, 5, 5, true, false, 0, ef16);
  EXPECT_EQ(Px(frame, 1, 1), 0xC0C0C0u); // pressed frame; too small for an arrow
}

// In a wide box (one half of an up-down pair) the arrow keeps its shape,
// centred, instead of being stretched flat across the box.
TEST(TDBitmap, ArrowInAWideBoxKeepsItsShape) {
  for (const int32_t orient : {0, 1}) {
    const bool across = orient == 1;
    TDBitmap b;
    const int32_t w = across ? 16 : 44, h = across ? 44 : 16;
    b.SetSize(w, h, clBlack);
    b.DrawArrow(0, 0, w - 1, h - 1, false, false, orient, ef16);
    int32_t left = w, right = -1, top = h, bottom = -1;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (Px(b, x, y) == (ColorToPixel(0x85614D) & 0xFFFFFF)) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, left) << orient;
    const int32_t along = across ? bottom - top + 1 : right - left + 1;
    const int32_t depth = across ? right - left + 1 : bottom - top + 1;
    EXPECT_LE(along, 3 * depth) << orient;
    EXPECT_NEAR((left + right) / 2.0, (w - 1) / 2.0, 1.5) << orient;
  }
}

TEST(TDBitmap, ColourCountAndHistogram) {
  TDBitmap b;
  b.SetSize(4, 2, clBlack);
  SetPx(b, 0, 0, 5);
  SetPx(b, 1, 0, 5);
  SetPx(b, 2, 0, 0xFF000005); // the fourth byte makes it distinct
  const std::vector<TColorCount> h = b.Histogram(16);
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(h[0].Color, 0u);
  EXPECT_EQ(h[0].Count, 5u);
  EXPECT_EQ(h[1].Color, 5u);
  EXPECT_EQ(h[1].Count, 2u);
  EXPECT_EQ(b.ColorCount(16), 3);
  EXPECT_EQ(b.ColorCount(1), 2); // stops once more than the limit are found

  TDBitmap many;
  many.SetSize(100, 30, clNone);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 100; ++x) SetPx(many, x, y, uint32_t((y * 100 + x) % 2000));
  const std::vector<TColorCount> hm = many.Histogram(100000);
  ASSERT_EQ(hm.size(), 2000u);
  EXPECT_EQ(hm[999].Color, 999u);
  EXPECT_EQ(hm[999].Count, 2u);
  EXPECT_EQ(hm[1999].Count, 1u);
  EXPECT_EQ(many.ColorCount(1500), 1501);
}

// The straightforward walk over every point of the line, clipped pixel by
// pixel: what the drawn line must match.
std::set<std::pair<int64_t, int64_t>> WalkedLine(int64_t X1, int64_t Y1, int64_t X2, int64_t Y2,
                                                 const TRect& W) {
  std::set<std::pair<int64_t, int64_t>> pixels;
  const int64_t dx = std::abs(X2 - X1), dy = -std::abs(Y2 - Y1);
  const int sx = X1 < X2 ? 1 : -1, sy = Y1 < Y2 ? 1 : -1;
  int64_t err = dx + dy, x = X1, y = Y1;
  for (;;) {
    if (x >= W.Left && x <= W.Right && y >= W.Top && y <= W.Bottom) pixels.insert({x, y});
    if (x == X2 && y == Y2) break;
    const int64_t e2 = 2 * err;
    if (e2 >= dy) err += dy, x += sx;
    if (e2 <= dx) err += dx, y += sy;
  }
  return pixels;
}

TEST(TDBitmap, LineFastMatchesTheFullWalkAndSkipsFarEnds) {
  TDBitmap b;
  b.SetSize(30, 20, clBlack);
  std::mt19937 rnd(7);
  auto coord = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rnd); };
  for (int n = 0; n < 3000; ++n) {
    const TRect w{coord(0, 29), coord(0, 19), coord(0, 29), coord(0, 19)};
    b.SetFullRect();
    b.Bar(clBlack, ef16);
    b.SetRect(w.Left, w.Top, w.Right, w.Bottom);
    const TRect cut = b.CutWindow();
    const int x1 = coord(-60, 90), y1 = coord(-60, 80), x2 = coord(-60, 90), y2 = coord(-60, 80);
    b.LineFast(x1, y1, x2, y2, clWhite, ef16);
    std::set<std::pair<int64_t, int64_t>> drawn;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x)
        if (Px(b, x, y) == PWhite) drawn.insert({x, y});
    ASSERT_EQ(drawn, WalkedLine(x1, y1, x2, y2, cut))
        << x1 << "," << y1 << " - " << x2 << "," << y2;
  }
  // End points at the far ends of the coordinate range draw at once and land
  // where the full walk would.
  b.SetFullRect();
  b.Bar(clBlack, ef16);
  b.LineFast(INT32_MIN, 5, INT32_MAX, 5, clWhite, ef16);
  b.LineFast(-1000000000, -1000000000, 1000000000, 1000000000, clWhite, ef16);
  b.LineFast(INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, clWhite, ef16);
  for (int x = 0; x < 30; ++x) EXPECT_EQ(Px(b, x, 5), PWhite);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Px(b, i, i), PWhite);
  // The anti-diagonal through the whole range passes (x, -1 - x).
  EXPECT_EQ(b.ColorCount(4), 2);
  int onDiagonals = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x)
      if (Px(b, x, y) == PWhite) onDiagonals += (y == 5 || x == y) ? 1 : 0;
  EXPECT_EQ(onDiagonals, 30 + 20 - 1);
}

TEST(TDBitmap, FurtherOperations) {
  TDBitmap b;
  b.SetSize(3, 2, clNone);
  for (int i = 0; i < 6; ++i) SetPx(b, i % 3, i / 3, uint32_t(i));
  b.SwapHorz();
  EXPECT_EQ(Px(b, 0, 0), 2u);
  b.SwapVert();
  EXPECT_EQ(Px(b, 0, 0), 5u);
  b.RotateRight();
  EXPECT_EQ(b.Width(), 2);
  EXPECT_EQ(b.Height(), 3);
  EXPECT_EQ(Px(b, 0, 0), 2u);
  EXPECT_EQ(Px(b, 1, 0), 5u);
  b.Crop(0, 1, 1, 2);
  EXPECT_EQ(b.Height(), 2);
  EXPECT_EQ(Px(b, 1, 0), 4u);
  std::unique_ptr<TDBitmap> part = b.GetBitmap(TRect{1, 1, 5, 5});
  EXPECT_EQ(part->Width(), 1);
  EXPECT_EQ(Px(*part, 0, 0), 3u);

  TDBitmap a;
  a.SetSize(4, 4, clBlack);
  a.AntiBar(1, 1, 2, 2, clWhite, ef16);
  EXPECT_EQ(Map(a, {{'.', PBlack}, {'#', PWhite}}), (TMap{"####", "#..#", "#..#", "####"}));
  a.ChangeColor(0, 0, 3, 1, clWhite, clRed);
  EXPECT_EQ(Px(a, 0, 0), 0xFF0000u);
  EXPECT_EQ(Px(a, 0, 3), PWhite);
}

TEST(TDBitmapFiles, OwnFormatsRoundTripByExtension) {
  EXPECT_NE(FindFileFormat(u"PPM"), nullptr);
  EXPECT_EQ(FindFileFormat(u"tga")->Description, u"Targa Graphics");
  EXPECT_EQ(FindFileFormat(u"ppm")->Description, u"Portable Pixelmap");
  const std::u16string dir = FromUtf8(test::MakeTempDir("pictures"));
  TDBitmap b;
  b.SetSize(5, 3, clNone);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) SetPx(b, x, y, uint32_t(x * 40 + y * 0x1100 + 0x070000));
  for (const char16_t* ext : {u"ppm", u"tga", u"bmp", u"TGA"}) {
    SCOPED_TRACE(ToUtf8(ext));
    std::u16string name = dir + u"picture." + ext;
    int quality = -90;
    ASSERT_TRUE(b.SaveToFileEx(name, quality));
    TDBitmap back(name);
    ASSERT_EQ(back.Width(), 5);
    ASSERT_EQ(back.Height(), 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(Px(back, x, y), Px(b, x, y));
  }
  // A bitmap that keeps red first gets its channels exchanged after loading.
  TDBitmap rb;
  rb.ChangeRB = true;
  ASSERT_TRUE(rb.LoadFromFile(dir + u"picture.ppm"));
  EXPECT_EQ(Px(rb, 1, 0), SwapRB(Px(b, 1, 0)));
}

TEST(TDBitmapFiles, FailuresAreLoggedAndReturnFalse) {
  test::TLogCapture log;
  const std::u16string dir = FromUtf8(test::MakeTempDir("bad"));
  TDBitmap b;
  b.SetSize(2, 2, clWhite);
  EXPECT_FALSE(b.LoadFromFileEx(dir + u"missing.png"));
  EXPECT_TRUE(b.Empty());

  test::WriteFileBytes(ToUtf8(dir) + "picture.xyz", "whatever");
  EXPECT_FALSE(b.LoadFromFileEx(dir + u"picture.xyz"));
  EXPECT_TRUE(log.Contains(u"Picture format not supported."));

  test::WriteFileBytes(ToUtf8(dir) + "not.bmp", "PNG....");
  EXPECT_FALSE(b.LoadFromFileEx(dir + u"not.bmp"));
  EXPECT_TRUE(log.Contains(u"File is not bitmap."));
  test::WriteFileBytes(ToUtf8(dir) + "short.bmp", "BM\x10\x00");
  EXPECT_FALSE(b.LoadFromFileEx(dir + u"short.bmp"));
  EXPECT_TRUE(log.Contains(u"File is truncated."));

  test::WriteFileBytes(ToUtf8(dir) + "bad.tga", "tiny");
  EXPECT_FALSE(b.LoadFromFileEx(dir + u"bad.tga"));
  EXPECT_TRUE(b.Empty());

  b.SetSize(2, 2, clWhite);
  std::u16string name = dir + u"out.xyz";
  int quality = 0;
  log.Clear();
  EXPECT_FALSE(b.SaveToFileEx(name, quality));
  EXPECT_TRUE(log.Contains(u"Picture format not supported."));
  name = dir + u"no-such-folder/out.ppm";
  EXPECT_FALSE(b.SaveToFileEx(name, quality));
}
