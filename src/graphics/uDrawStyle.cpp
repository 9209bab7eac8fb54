/*
 * Implements the colour helpers on TColor values of the form 0x00BBGGRR. A system colour keeps a
 * scheme index in its low byte and resolves through GraphicsState.SystemColorHook or the built-in
 * scheme; most helpers call ColorToRGB before reading channels. Pixel combining forwards to
 * pixelops::WithOp, with rounding on or off. The HLS model packs a hue of 0..1529 (six steps of
 * 255), the lightness and the saturation into one 32-bit value. ColorToHLS and HLSToColor convert
 * both ways in integer arithmetic, and the lightness, contrast and mixing helpers build on them.
 */
#include "graphics/uDrawStyle.h"

#include <algorithm>
#include <cstdlib>

#include "engine/uMath.h"
#include "graphics/uPixelOps.h"

namespace lentiva {

TGraphicsState GraphicsState;

namespace {

// A light desktop scheme, used until the user interface installs the real one.
constexpr TColor DefaultScheme[SystemColorCount] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x544E43, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xD77800, 0xF0F0F0};

// Red sits in the low byte of a TColor.
int Red(TColor C) {
  return int(C & 0xFF);
}
int Green(TColor C) {
  return int((C >> 8) & 0xFF);
}
int Blue(TColor C) {
  return int((C >> 16) & 0xFF);
}
TColor RGBColor(int R, int G, int B) {
  return TColor(R) | TColor(G) << 8 | TColor(B) << 16;
}

} // namespace

TColor DefaultSystemColor(int Index) {
  // An index outside the scheme gives black.
  return Index >= 0 && Index < SystemColorCount ? DefaultScheme[Index] : clBlack;
}

TColor ColorToRGB(TColor C) {
  if (!IsSystemColor(C)) return C;
  const int index = int(C & 0xFF);
  // The hook's result is masked to 24 bits, so a resolved colour can never read as a system colour
  // again.
  return (GraphicsState.SystemColorHook ? GraphicsState.SystemColorHook(index)
                                        : DefaultSystemColor(index)) &
         0xFFFFFF;
}

const TColor DepthColors[4] = {cl3DDkShadow, clBtnShadow, cl3DLight, clBtnHighlight};

const char16_t* const AlignmentNames[3] = {u"taLeftJustify", u"taRightJustify", u"taCenter"};

const char16_t* const EffectNames[EffectCount] = {
    u"ef00", u"ef01",  u"ef02",  u"ef03",     u"ef04",     u"ef05",  u"ef06",  u"ef07",
    u"ef08", u"ef09",  u"ef10",  u"ef11",     u"ef12",     u"ef13",  u"ef14",  u"ef15",
    u"ef16", u"efAdd", u"efSub", u"efAdd127", u"efSub127", u"efXor", u"efNeg", u"efDif"};

uint32_t ColorToPixel(TColor C, bool ChangeRB) {
  const TColor rgb = ColorToRGB(C) & 0xFFFFFF;
  // Without ChangeRB the red and blue bytes are exchanged to match the pixel layout; clRed
  // 0x0000FF becomes pixel 0xFF0000.
  return ChangeRB ? rgb : SwapRB(rgb);
}

TColor PixelToColor(uint32_t P, bool ChangeRB) {
  return ChangeRB ? P & 0xFFFFFF : SwapRB(P & 0xFFFFFF);
}

uint32_t CombinePixel(uint32_t D, uint32_t S, TEffect Effect) {
  // The result starts as D, which is what comes back if WithOp does not call the callback.
  uint32_t result = D;
  pixelops::WithOp(Effect, true, [&](auto op) { result = op(D, S); });
  return result;
}

uint32_t CombinePixelTrunc(uint32_t D, uint32_t S, TEffect Effect) {
  uint32_t result = D;
  pixelops::WithOp(Effect, false, [&](auto op) { result = op(D, S); });
  return result;
}

uint32_t PackHLS(int H, int L, int S) {
  return uint32_t(H & 0xFFFF) | uint32_t(L & 0xFF) << 16 | uint32_t(S & 0xFF) << 24;
}

THLSColor UnpackHLS(uint32_t HLS) {
  return THLSColor{int16_t(HLS & 0xFFFF), uint8_t(HLS >> 16), uint8_t(HLS >> 24)};
}

uint32_t ColorToHLS(TColor RGB) {
  const int r = Red(RGB), g = Green(RGB), b = Blue(RGB);
  const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const int l = (mx + mn) / 2;
  // Grey has no hue: it gets 0xFFFF and saturation 0.
  if (mx == mn) return PackHLS(0xFFFF, l, 0);
  const int d = mx - mn;
  // Pure red (255, 0, 0) gives lightness 127; since mx + mn is 255, below 256, the saturation is
  // 255 * 255 / 255 = 255.
  const int s =
      mx + mn < 256 ? int(RoundDiv(255 * d, mx + mn)) : int(RoundDiv(255 * d, 510 - mx - mn));
  int h;
  // The green and blue ranges start at 510 and 1020, and a negative red-range hue wraps by 1530.
  if (r == mx)
    h = 255 * (g - b) / d;
  else if (g == mx)
    h = 510 + int(RoundDiv(255 * (b - r), d));
  else
    h = 1020 + int(RoundDiv(255 * (r - g), d));
  if (h < 0) h += 1530;
  return PackHLS(h, l, s);
}

namespace {

// One channel of the HLS construction, scaled by 255 * 255.
int64_t HueRamp(int64_t M1, int64_t M2, int H) {
  H = ((H % 1530) + 1530) % 1530;
  if (H < 255) return M1 * 255 + (M2 - M1) * H;
  if (H < 765) return M2 * 255;
  if (H < 1020) return M1 * 255 + (M2 - M1) * (1020 - H);
  return M1 * 255;
}

int RampToChannel(int64_t V) {
  // Divides out the 255 * 255 scale with rounding and clamps to a channel.
  return std::clamp(int(RoundDiv(V, int64_t(65025))), 0, 255);
}

} // namespace

TColor HLSToColor(uint32_t HLS) {
  const int h = int(HLS & 0xFFFF), l = int((HLS >> 16) & 0xFF), s = int(HLS >> 24);
  if (s == 0 || h == 0xFFFF) return TColor(l) * 0x010101;
  // m1 and m2 are scaled by 255. Red (0, 127, 255) gives m2 = 127 * 510 = 64770 and m1 = 0, so the
  // red ramp yields 64770 * 255 / 65025 = 254, and green and blue yield 0.
  const int64_t m2 = l < 128 ? int64_t(l) * (255 + s) : 255 * int64_t(l + s) - int64_t(l) * s;
  const int64_t m1 = 2 * 255 * int64_t(l) - m2;
  return RGBColor(RampToChannel(HueRamp(m1, m2, h + 510)), RampToChannel(HueRamp(m1, m2, h)),
                  RampToChannel(HueRamp(m1, m2, h - 510)));
}

TColor ScaleColor(TColor C, uint32_t Factor) {
  const TColor rgb = ColorToRGB(C);
  auto scale = [Factor](int v) {
    // A factor of 65536 keeps the channel; 32768 halves it with truncation, so 255 becomes 127.
    return int(std::min<uint64_t>(uint64_t(v) * Factor / 65536, 255));
  };
  return RGBColor(scale(Red(rgb)), scale(Green(rgb)), scale(Blue(rgb)));
}

TColor ShiftLightness(TColor C, int Delta) {
  const uint32_t hls = ColorToHLS(ColorToRGB(C));
  const int l = std::clamp(int((hls >> 16) & 0xFF) + Delta, 0, 255);
  // Only the lightness bits are replaced. Hue and saturation stay, so a grey stays grey.
  return HLSToColor((hls & 0xFF00FFFFu) | uint32_t(l) << 16);
}

TColor LighterColor(TColor C) {
  return ShiftLightness(C, 64);
}
TColor DarkerColor(TColor C) {
  return ShiftLightness(C, -64);
}

TColor ContrastColor(TColor C) {
  return ((ColorToHLS(ColorToRGB(C)) >> 16) & 0xFF) >= 128 ? clBlack : clWhite;
}

TColor MixColors(TColor A, TColor B) {
  // These two frame pairs map to the named system colour between them, so the mix follows the
  // scheme instead of being averaged.
  auto pair = [A, B](TColor X, TColor Y) { return (A == X && B == Y) || (A == Y && B == X); };
  if (pair(clBtnShadow, clBtnHighlight)) return cl3DLight;
  if (pair(cl3DDkShadow, cl3DLight)) return clBtnShadow;
  const TColor a = ColorToRGB(A), b = ColorToRGB(B);
  return RGBColor((Red(a) + Red(b)) / 2, (Green(a) + Green(b)) / 2, (Blue(a) + Blue(b)) / 2);
}

TColor MixColorsWeighted(TColor A, TColor B, uint32_t WA, uint32_t WB) {
  const TColor a = ColorToRGB(A), b = ColorToRGB(B);
  auto mix = [WA, WB](int x, int y) {
    // Weights are in units of 1/65536; the sum is rounded half up and clamped to 255.
    return int(std::min<uint64_t>((uint64_t(WA) * x + uint64_t(WB) * y + 32768) / 65536, 255));
  };
  return RGBColor(mix(Red(a), Red(b)), mix(Green(a), Green(b)), mix(Blue(a), Blue(b)));
}

TColor SwapRB(TColor C) {
  // Exchanges bytes 0 and 2 and keeps bytes 1 and 3.
  return (C & 0xFF00FF00u) | (C & 0xFF) << 16 | ((C >> 16) & 0xFF);
}

TColor SpectrumColor(int H) {
  H = ((H % 1530) + 1530) % 1530;
  // H 300 falls in range 1 with f 45, which gives (210, 255, 0); negative hues wrap first.
  const int f = H % 255;
  switch (H / 255) {
  case 0:
    return RGBColor(255, f, 0);
  case 1:
    return RGBColor(255 - f, 255, 0);
  case 2:
    return RGBColor(0, 255, f);
  case 3:
    return RGBColor(0, 255 - f, 255);
  case 4:
    return RGBColor(f, 0, 255);
  default:
    return RGBColor(255, 0, 255 - f);
  }
}

TColor FireColor(int I) {
  // Runs from black through red and yellow to white over 0..765, clamping the input.
  I = std::clamp(I, 0, 765);
  if (I <= 255) return RGBColor(I, 0, 0);
  if (I <= 510) return RGBColor(255, I - 255, 0);
  return RGBColor(255, 255, I - 510);
}

} // namespace lentiva
