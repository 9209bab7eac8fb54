/*
 * Tests the per-channel pixel combining modes, conversion of colours to pixels including system
 * colours through a hook, the HLS model with its packed form, and helpers that mix, scale and
 * lighten colours or pick them from colour scales. Mode tests use greys so all three channels give
 * the same result, and run a rounding and a truncating combine on the same inputs.
 */
#include "graphics/uDrawStyle.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/uUnicode.h"

using namespace lentiva;

namespace {

// A pixel with the same value in blue, green and red and a marked fourth byte.
uint32_t Grey(int V, uint32_t Fourth = 0x5A) {
  // Puts V in each of the low three bytes and Fourth in the top one; Grey(10) is 0x5A0A0A0A.
  return Fourth << 24 | uint32_t(V) * 0x010101u;
}

// One mode applied to old value D and new value S, with the expected channel from the rounding and
// the truncating combine.
struct TModeCase {
  TEffect Effect;
  int D, S;
  int Rounded, Truncated;
};

} // namespace

TEST(TEffect, ChannelArithmeticOfEveryMode) {
  // Worked values: ef04 on 0 and 255 gives 64 rounded but 63 truncated; efAdd and efSub clamp (100
  // + 200 to 255, 100 - 200 to 0); efAdd127 is D + S - 127 (173, and 0 + 10 - 127 clamps to 0);
  // efSub127 is D - S + 127 (27, and 317 clamps to 255).
  const TModeCase cases[] = {
      {ef00, 10, 200, 10, 10},      {efDif, 10, 200, 10, 10},       {ef08, 0, 255, 127, 127},
      {ef08, 255, 0, 127, 127},     {ef04, 0, 255, 64, 63},         {ef01, 0, 255, 16, 15},
      {ef15, 0, 255, 239, 239},     {ef12, 100, 20, 40, 40},        {ef02, 255, 0, 223, 223},
      {efAdd, 100, 200, 255, 255},  {efAdd, 10, 20, 30, 30},        {efSub, 100, 200, 0, 0},
      {efSub, 200, 50, 150, 150},   {efAdd127, 100, 200, 173, 173}, {efAdd127, 0, 10, 0, 0},
      {efSub127, 100, 200, 27, 27}, {efSub127, 200, 10, 255, 255},  {efNeg, 126, 0, 255, 255},
      {efNeg, 127, 0, 0, 0},
  };
  for (const TModeCase& c : cases) {
    // Names the mode in a failure message.
    SCOPED_TRACE(ToUtf8(EffectNames[c.Effect]));
    // The fourth byte of the old pixel survives every per-channel mode.
    EXPECT_EQ(CombinePixel(Grey(c.D), Grey(c.S, 0), c.Effect), Grey(c.Rounded));
    EXPECT_EQ(CombinePixelTrunc(Grey(c.D), Grey(c.S, 0), c.Effect), Grey(c.Truncated));
  }
  // ef16 copies and efXor combines the whole 32-bit pixel.
  EXPECT_EQ(CombinePixel(0x11223344, 0xAABBCCDD, ef16), 0xAABBCCDDu);
  // 0x11223344 XOR 0xFF00FF00 is 0xEE22CC44, top byte included.
  EXPECT_EQ(CombinePixelTrunc(0x11223344, 0xFF00FF00, efXor), 0xEE22CC44u);
  // Channels are independent.
  EXPECT_EQ(CombinePixel(0x00FF0000, 0x000000FF, ef08), 0x007F007Fu);
}

TEST(TEffect, ColourToPixelResolvesSystemColoursAndOrdersChannels) {
  // The default swaps the red and blue bytes; the true argument keeps the order.
  EXPECT_EQ(ColorToPixel(0x123456), 0x563412u);
  EXPECT_EQ(ColorToPixel(0x123456, true), 0x123456u);
  EXPECT_EQ(ColorToPixel(clBtnFace), SwapRB(DefaultSystemColor(scBtnFace)));
  // The hook overrides system colours while set and is cleared at the end so later tests see the
  // defaults.
  GraphicsState.SystemColorHook = [](int Index) -> TColor {
    return Index == scBtnFace ? 0x010203 : 0;
  };
  EXPECT_EQ(ColorToRGB(clBtnFace), 0x010203u);
  EXPECT_EQ(ColorToRGB(0x00ABCDEF), 0x00ABCDEFu);
  GraphicsState.SystemColorHook = nullptr;
}

TEST(HLS, ConversionTable) {
  struct {
    TColor Color;
    int H, L, S;
  } cases[] = {
      {clRed, 0, 127, 255},
      {clLime, 510, 127, 255},
      {clBlue, 1020, 127, 255},
      {clYellow, 255, 127, 255},
      {clFuchsia, 1275, 127, 255},
      {clAqua, 765, 127, 255},
      {clWhite, -1, 255, 0},
      {clBlack, -1, 0, 0},
      {0x808080, -1, 128, 0},
      // Red largest: 255 * 64 / 128 = 127.5 truncates; blue largest: rounds to 1148.
      {0x4080C0, 127, 128, 129},
      {0xC04080, 1148, 128, 129},
  };
  // Hue runs 0 to 1530 with 255 per sixth of the circle (red 0, yellow 255, green 510), and a grey
  // reports hue -1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Color);
    const THLSColor hls = UnpackHLS(ColorToHLS(c.Color));
    EXPECT_EQ(hls.H, c.H);
    EXPECT_EQ(hls.L, c.L);
    EXPECT_EQ(hls.S, c.S);
  }
  // With saturation 0 the hue does not matter, 0xFFFF or 300, and lightness 77 gives grey
  // 0x4D4D4D.
  EXPECT_EQ(HLSToColor(PackHLS(0xFFFF, 77, 200)), 0x4D4D4Du);
  EXPECT_EQ(HLSToColor(PackHLS(300, 77, 0)), 0x4D4D4Du);
}

TEST(HLS, RoundTripsStayWithinOneStep) {
  int worst = 0;
  // Samples the colour cube in steps of 15, 17 and 13 and keeps the largest per-channel error
  // after a round trip.
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 17)
      for (int b = 0; b < 256; b += 13) {
        const TColor c = TColor(r | g << 8 | b << 16);
        const TColor back = HLSToColor(ColorToHLS(c));
        for (int k = 0; k < 3; ++k)
          worst =
              std::max(worst, std::abs(int((c >> (8 * k)) & 0xFF) - int((back >> (8 * k)) & 0xFF)));
      }
  EXPECT_LE(worst, 2); // lightness and saturation are halved steps
  // Pure hues come back exactly apart from the halved lightness.
  EXPECT_EQ(HLSToColor(ColorToHLS(clRed)), 0x0000FEu);
  // 0x0000FE maps to itself, so a second round trip changes nothing.
  EXPECT_EQ(HLSToColor(ColorToHLS(0x0000FE)), 0x0000FEu);
}

TEST(HLS, LighterDarkerContrast) {
  EXPECT_EQ(LighterColor(0xC8C8C8), clWhite); // lightness 200 + 64 stops at 255
  EXPECT_EQ(DarkerColor(0x1E1E1E), clBlack);  // lightness 30 - 64 stops at 0
  EXPECT_EQ(LighterColor(0x404040), 0x808080u);
  // 0x0000C0 is a red here, red being the low byte, and darkening keeps its hue at 0.
  EXPECT_EQ(UnpackHLS(ColorToHLS(DarkerColor(0x0000C0))).H, 0);
  // Lightness 128 gets black and 127 gets white.
  EXPECT_EQ(ContrastColor(0x808080), clBlack);
  EXPECT_EQ(ContrastColor(0x7F7F7F), clWhite);
  // White's lightness 255 - 64 = 191 = 0xBF.
  EXPECT_EQ(ShiftLightness(clWhite, -64), 0xBFBFBFu);
}

TEST(ColourHelpers, MixingScalingAndScales) {
  EXPECT_EQ(MixColors(clBtnShadow, clBtnHighlight), cl3DLight);
  EXPECT_EQ(MixColors(clBtnHighlight, clBtnShadow), cl3DLight);
  EXPECT_EQ(MixColors(cl3DLight, cl3DDkShadow), clBtnShadow);
  // Each channel is the truncated mean: (1 + 255) / 2 = 128 = 0x80, (255 + 0) / 2 = 127 = 0x7F.
  EXPECT_EQ(MixColors(0x000001, 0x0000FF), 0x000080u);
  EXPECT_EQ(MixColors(clWhite, clBlack), 0x7F7F7Fu);
  // Weights total 65536; equal halves of 255 give 0x80 here where MixColors gave 0x7F.
  EXPECT_EQ(MixColorsWeighted(clWhite, clBlack, 32768, 32768), 0x808080u);
  EXPECT_EQ(MixColorsWeighted(0x0000FF, 0xFF0000, 65536, 0), 0x0000FFu);
  // The factor is 16.16 fixed point: 0x20000 doubles each channel with 0x80 clamped to 0xFF, and
  // 0x8000 halves.
  EXPECT_EQ(ScaleColor(0x804020, 0x20000), 0xFF8040u);
  EXPECT_EQ(ScaleColor(0x804020, 0x8000), 0x402010u);
  EXPECT_EQ(SwapRB(0xAA112233), 0xAA332211u);

  const struct {
    int H;
    TColor C;
  } spectrum[] = {{0, clRed},    {255, clYellow},   {510, clLime},
                  {765, clAqua}, {1020, clBlue},    {1275, clFuchsia},
                  {1530, clRed}, {-255, clFuchsia}, {128, 0x0080FF}};
  // Hue wraps modulo 1530 both ways (1530 is red, -255 fuchsia), and 128 gives full red with green
  // 0x80.
  for (const auto& s : spectrum) EXPECT_EQ(SpectrumColor(s.H), s.C) << s.H;
  // The fire scale runs black, red, yellow, white in steps of 255 and stays white beyond 765.
  EXPECT_EQ(FireColor(0), clBlack);
  EXPECT_EQ(FireColor(255), clRed);
  EXPECT_EQ(FireColor(510), clYellow);
  EXPECT_EQ(FireColor(765), clWhite);
  EXPECT_EQ(FireColor(9999), clWhite);
  EXPECT_EQ(DepthColors[0], cl3DDkShadow);
  EXPECT_EQ(DepthColors[3], clBtnHighlight);
}
