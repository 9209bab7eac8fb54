/*
 * Computes the colour dialog's values on packed 0x00BBGGRR colours, where channel K (0 red, 1
 * green, 2 blue) sits at bits 8K and three small helpers read, replace or map those bytes. The
 * red, green and blue bars use their enum value directly as that channel index, while the hue,
 * lightness and saturation bars go through UnpackHLS, PackHLS and HLSToColor with hue running over
 * 1530 steps. ColorBarColumn paints a bar, ColorBarMark places the current value on it and
 * ColorBarValue turns a press back into a value, so the three must agree on each bar's width. One
 * table of names serves both ColorToString and StringToColor.
 */
#include "graphics/uGColorModel.h"

#include <algorithm>
#include <cstdlib>

#include "engine/uMath.h"

namespace lentiva {

namespace {

int Channel(TColor C, int K) {
  // Shifts byte K down; K=1 of 0x00336699 gives 0x66.
  return int((C >> (8 * K)) & 0xFF);
}

TColor WithChannel(TColor C, int K, int V) {
  // Clears byte K and ORs in the low eight bits of V, leaving the other bytes, the top one
  // included, untouched.
  return (C & ~(TColor(0xFF) << (8 * K))) | TColor(V & 0xFF) << (8 * K);
}

// Maps red, green and blue through Op, each result cut to eight bits; the top byte of the result
// is always 0.
template <class F> TColor PerChannel(TColor C, F Op) {
  TColor r = 0;
  for (int k = 0; k < 3; ++k) r |= TColor(Op(Channel(C, k)) & 0xFF) << (8 * k);
  return r;
}

} // namespace

TColor BasicColor(int I) {
  // Out-of-range indices fall back to black rather than reading past the tint table.
  if (I < 0 || I >= BasicColorCount) return clBlack;
  // Spectrum positions step by 127.5, truncated: I=1 gives 127, I=2 gives 255, I=11 gives 1402.
  if (I < 12) return SpectrumColor(I * 255 / 2);
  // Each channel of swatch I-12 is halved, rounding up, so 255 becomes 128 and 1 stays 1.
  if (I < 24) return PerChannel(BasicColor(I - 12), [](int c) { return (c + 1) / 2; });
  if (I == 24) return clBlack;
  if (I < 32) {
    // I=25 gives 64, I=30 gives 224 and I=31 gives 256, capped to 255, so the last grey is white.
    const int g = std::min((I - 23) * 32, 255);
    // Multiplying by 0x010101 copies g into all three channel bytes.
    return TColor(g) * 0x010101;
  }
  static const TColor tints[4] = {0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0};
  return tints[I - 32];
}

const TColor Palette16[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                              0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                              0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

const int BitDepths[BitDepthCount] = {1, 4, 15, 18, 24, 32};

TColor ReduceColor(TColor RGB, int Bits) {
  switch (Bits) {
  case 1:
    // Black or white only: white when ContrastColor picks black for RGB, black otherwise.
    return ContrastColor(RGB) == clBlack ? clWhite : clBlack;
  case 4: {
    TColor best = Palette16[0];
    int bestSum = -1;
    // Nearest of the 16 entries by the sum of absolute channel differences; the top byte of RGB
    // plays no part.
    for (TColor p : Palette16) {
      int sum = 0;
      for (int k = 0; k < 3; ++k) sum += std::abs(Channel(RGB, k) - Channel(p, k));
      // On equal distances the later palette entry wins.
      if (bestSum < 0 || sum <= bestSum) {
        best = p;
        bestSum = sum;
      }
    }
    return best;
  }
  case 15:
    // Five bits are kept and stretched back over 0..255: 200 becomes 25, then 25*255/31 = 205.
    return PerChannel(RGB, [](int c) { return (c >> 3) * 255 / 31; });
  case 18:
    // Six bits: 200 becomes 50, then 50*255/63 = 202.
    return PerChannel(RGB, [](int c) { return (c >> 2) * 255 / 63; });
  case 24:
    // Drops the top byte, so a system colour index does not survive.
    return RGB & 0xFFFFFF;
  default:
    // 32 bits and any unlisted depth return RGB unchanged.
    return RGB;
  }
}

int ColorBarWidth(TColorBar Bar) {
  // 306 columns give the hue bar five of its 1530 steps per column.
  return Bar == cbHue ? 306 : 256;
}

TColor ColorBarColumn(TColorBar Bar, int X, int Width, TColor RGB, uint32_t HLS) {
  const THLSColor hls = UnpackHLS(HLS);
  // Dividing by Width-1 puts 0 in the first column and 255 in the last; the max keeps a one-column
  // bar from dividing by zero.
  const int span = std::max(Width - 1, 1);
  const int v = RoundDiv(int32_t(X * 255), int32_t(span));
  switch (Bar) {
  case cbRed:
  case cbGreen:
  case cbBlue:
    // cbRed..cbBlue equal 0..2, so the bar tag doubles as the channel index; the top byte is
    // dropped first.
    return WithChannel(RGB & 0xFFFFFF, int(Bar), v);
  case cbHue: {
    // A grey (saturation 0) gets hue -1 in every column; otherwise the last column, X equal to
    // span, reaches 1529.
    const int h = hls.S != 0 ? RoundDiv(int32_t(X * 1529), int32_t(span)) : -1;
    return HLSToColor(PackHLS(h, hls.L, hls.S));
  }
  case cbLightness:
    return HLSToColor(PackHLS(hls.H, v, hls.S));
  case cbSaturation:
    return HLSToColor(PackHLS(hls.H, hls.L, v));
  }
  // Reached only for a tag outside the enum.
  return RGB;
}

int ColorBarMark(TColorBar Bar, int Width, TColor RGB, uint32_t HLS) {
  const THLSColor hls = UnpackHLS(HLS);
  int value;
  switch (Bar) {
  case cbHue:
    // A grey's hue is negative, so the hue bar shows no mark.
    if (hls.H < 0) return -1;
    // H=765 on a 306-wide bar gives column 153.
    return RoundDiv(int32_t(hls.H * Width), int32_t(1530));
  case cbLightness:
    value = hls.L;
    break;
  case cbSaturation:
    value = hls.S;
    break;
  default:
    value = Channel(RGB, int(Bar));
  }
  // Maps 0..255 onto columns 0..Width-1: 255 on a 256-wide bar gives column 255, as in
  // ColorBarColumn.
  return RoundDiv(int32_t(value * (Width - 1)), int32_t(255));
}

int ColorBarValue(TColorBar Bar, int X, int Width) {
  // A bar narrower than one column picks 0 and avoids dividing by zero.
  if (Width < 1) return 0;
  X = std::clamp(X, 0, Width - 1);
  // X=153 of 306 gives hue 765, the inverse of ColorBarMark's example.
  if (Bar == cbHue) return RoundDiv(int32_t(X * 1530), int32_t(Width));
  // Splits the bar into 256 slices; on a wide bar X=1023 of 1024 gives 255.75 before rounding,
  // which the min holds at 255.
  return std::min(int(RoundDiv(int32_t(X * 256), int32_t(Width))), 255);
}

const TSystemColorItem SystemColorMenu[SystemColorMenuCount] = {
    {u"ScrollBar", 0},      {u"Background", 1},
    {u"ActiveCaption", 2},  {u"InactiveCaption", 3},
    {u"Menu", 4},           {u"Window", 5},
    {u"WindowFrame", 6},    {u"MenuText", 7},
    {u"WindowText", 8},     {u"CaptionText", 9},
    {u"ActiveBorder", 10},  {u"InactiveBorder", 11},
    {u"AppWorkSpace", 12},  {u"Highlight", 13},
    {u"HighlightText", 14}, {u"BtnFace", 15},
    {u"BtnShadow", 16},     {u"GrayText", 17},
    {u"BtnText", 18},       {u"InactiveCaptionText", 19},
    {u"BtnHighlight", 20},  {u"3DDkShadow", 21},
    {u"3DLight", 22},       {u"InfoText", 23},
    {u"InfoBk", 24},        {u"None", -1}};

TColor SystemColorOfTag(int Tag) {
  // Negative tags (the "None" item) give clNone; the rest are offsets from SystemColorBase.
  return Tag < 0 ? clNone : SystemColorBase + TColor(Tag);
}

namespace {

struct TColorName {
  TColor Color;
  const char16_t* Name;
};

// Searched front to back by both conversions, so if two entries share a colour ColorToString
// returns the first name.
const TColorName ColorNames[] = {{clBlack, u"clBlack"},
                                 {clMaroon, u"clMaroon"},
                                 {clGreen, u"clGreen"},
                                 {clOlive, u"clOlive"},
                                 {clNavy, u"clNavy"},
                                 {clPurple, u"clPurple"},
                                 {clTeal, u"clTeal"},
                                 {clGray, u"clGray"},
                                 {clSilver, u"clSilver"},
                                 {clRed, u"clRed"},
                                 {clLime, u"clLime"},
                                 {clYellow, u"clYellow"},
                                 {clBlue, u"clBlue"},
                                 {clFuchsia, u"clFuchsia"},
                                 {clAqua, u"clAqua"},
                                 {clWhite, u"clWhite"},
                                 {0xC0DCC0, u"clMoneyGreen"},
                                 {0xF0CAA6, u"clSkyBlue"},
                                 {0xF0FBFF, u"clCream"},
                                 {0xA4A0A0, u"clMedGray"},
                                 {clNone, u"clNone"},
                                 {clDefault, u"clDefault"},
                                 {clScrollBar, u"clScrollBar"},
                                 {clBackground, u"clBackground"},
                                 {clActiveCaption, u"clActiveCaption"},
                                 {clInactiveCaption, u"clInactiveCaption"},
                                 {clMenu, u"clMenu"},
                                 {clWindow, u"clWindow"},
                                 {clWindowFrame, u"clWindowFrame"},
                                 {clMenuText, u"clMenuText"},
                                 {clWindowText, u"clWindowText"},
                                 {clCaptionText, u"clCaptionText"},
                                 {clActiveBorder, u"clActiveBorder"},
                                 {clInactiveBorder, u"clInactiveBorder"},
                                 {clAppWorkSpace, u"clAppWorkSpace"},
                                 {clHighlight, u"clHighlight"},
                                 {clHighlightText, u"clHighlightText"},
                                 {clBtnFace, u"clBtnFace"},
                                 {clBtnShadow, u"clBtnShadow"},
                                 {clGrayText, u"clGrayText"},
                                 {clBtnText, u"clBtnText"},
                                 {clInactiveCaptionText, u"clInactiveCaptionText"},
                                 {clBtnHighlight, u"clBtnHighlight"},
                                 {cl3DDkShadow, u"cl3DDkShadow"},
                                 {cl3DLight, u"cl3DLight"},
                                 {clInfoText, u"clInfoText"},
                                 {clInfoBk, u"clInfoBk"},
                                 {clHotLight, u"clHotLight"},
                                 {clGradientActiveCaption, u"clGradientActiveCaption"},
                                 {clGradientInactiveCaption, u"clGradientInactiveCaption"},
                                 {clMenuHighlight, u"clMenuHighlight"},
                                 {clMenuBar, u"clMenuBar"}};

// Folds only A..Z, so names compare case-insensitively in ASCII only.
char16_t LowerAscii(char16_t C) {
  return C >= u'A' && C <= u'Z' ? char16_t(C - u'A' + u'a') : C;
}

} // namespace

std::u16string ColorToString(TColor Color) {
  for (const auto& n : ColorNames)
    if (n.Color == Color) return n.Name;
  static const char16_t digits[] = u"0123456789ABCDEF";
  std::u16string text = u"$";
  // Eight nibbles from the most significant: 0x00123456 becomes "$00123456".
  for (int shift = 28; shift >= 0; shift -= 4) text += digits[(Color >> shift) & 0xF];
  return text;
}

bool StringToColor(const std::u16string& Text, TColor& Color) {
  // Only spaces are trimmed; tabs and other blanks stay and make the text fail to match.
  size_t b = 0, e = Text.size();
  while (b < e && Text[b] == u' ') ++b;
  while (e > b && Text[e - 1] == u' ') --e;
  const std::u16string t = Text.substr(b, e - b);
  for (const auto& n : ColorNames) {
    const std::u16string_view name = n.Name;
    bool same = name.size() == t.size();
    // Whole-length comparison with letter case folded on both sides: "CLRED" matches clRed.
    for (size_t i = 0; same && i < t.size(); ++i) same = LowerAscii(name[i]) == LowerAscii(t[i]);
    if (same) {
      Color = n.Color;
      return true;
    }
  }
  // "$" and up to eight hexadecimal digits, or a decimal 32-bit number.
  const bool hex = !t.empty() && t[0] == u'$';
  size_t i = hex ? 1 : 0;
  const bool negative = !hex && i < t.size() && t[i] == u'-';
  if (negative) ++i;
  // Rejects an empty text and "$" or "-" alone, which would otherwise yield 0.
  if (i >= t.size()) return false;
  uint64_t value = 0;
  for (; i < t.size(); ++i) {
    const char16_t c = LowerAscii(t[i]);
    int digit;
    // Any other character, including "+", an inner space, or "-" after "$", ends the parse with
    // false and leaves Color untouched.
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (hex && c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else
      return false;
    value = value * (hex ? 16 : 10) + uint64_t(digit);
    // Checked after every digit, so the value never grows past what 64 bits hold; a negative
    // number may reach 2^31.
    if (value > (negative ? 0x80000000ull : 0xFFFFFFFFull)) return false;
  }
  // Negatives wrap into 32 bits: "-1" becomes 0xFFFFFFFF and "-2147483648" becomes 0x80000000.
  Color = negative ? TColor(uint32_t(-int64_t(value))) : TColor(uint32_t(value));
  return true;
}

} // namespace lentiva
