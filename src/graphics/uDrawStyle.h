#pragma once
// Colours and pixel combining shared by every control that paints: the combine
// modes of the drawing primitives, the frame colour table, system colours and
// the program's own HLS colour model (hue in 1530 steps).
#include <cstdint>

#include "graphics/uGraphicsState.h"

namespace lentiva {

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// System colours: the low byte is the index into the current colour scheme.
constexpr TColor SystemColorBase = 0xFF000000;
enum TSystemColorIndex : uint8_t {
  scScrollBar,
  scBackground,
  scActiveCaption,
  scInactiveCaption,
  scMenu,
  scWindow,
  scWindowFrame,
  scMenuText,
  scWindowText,
  scCaptionText,
  scActiveBorder,
  scInactiveBorder,
  scAppWorkSpace,
  scHighlight,
  scHighlightText,
  scBtnFace,
  scBtnShadow,
  scGrayText,
  scBtnText,
  scInactiveCaptionText,
  scBtnHighlight,
  sc3DDkShadow,
  sc3DLight,
  scInfoText,
  scInfoBk,
  scUnused25,
  scHotLight,
  scGradientActiveCaption,
  scGradientInactiveCaption,
  scMenuHighlight,
  scMenuBar
};
constexpr int SystemColorCount = 31;

constexpr TColor clScrollBar = SystemColorBase | scScrollBar;
constexpr TColor clBackground = SystemColorBase | scBackground;
constexpr TColor clActiveCaption = SystemColorBase | scActiveCaption;
constexpr TColor clInactiveCaption = SystemColorBase | scInactiveCaption;
constexpr TColor clMenu = SystemColorBase | scMenu;
constexpr TColor clWindow = SystemColorBase | scWindow;
constexpr TColor clWindowFrame = SystemColorBase | scWindowFrame;
constexpr TColor clMenuText = SystemColorBase | scMenuText;
constexpr TColor clWindowText = SystemColorBase | scWindowText;
constexpr TColor clCaptionText = SystemColorBase | scCaptionText;
constexpr TColor clActiveBorder = SystemColorBase | scActiveBorder;
constexpr TColor clInactiveBorder = SystemColorBase | scInactiveBorder;
constexpr TColor clAppWorkSpace = SystemColorBase | scAppWorkSpace;
constexpr TColor clHighlight = SystemColorBase | scHighlight;
constexpr TColor clHighlightText = SystemColorBase | scHighlightText;
constexpr TColor clBtnFace = SystemColorBase | scBtnFace;
constexpr TColor clBtnShadow = SystemColorBase | scBtnShadow;
constexpr TColor clGrayText = SystemColorBase | scGrayText;
constexpr TColor clBtnText = SystemColorBase | scBtnText;
constexpr TColor clInactiveCaptionText = SystemColorBase | scInactiveCaptionText;
constexpr TColor clBtnHighlight = SystemColorBase | scBtnHighlight;
constexpr TColor cl3DDkShadow = SystemColorBase | sc3DDkShadow;
constexpr TColor cl3DLight = SystemColorBase | sc3DLight;
constexpr TColor clInfoText = SystemColorBase | scInfoText;
constexpr TColor clInfoBk = SystemColorBase | scInfoBk;
constexpr TColor clHotLight = SystemColorBase | scHotLight;
constexpr TColor clGradientActiveCaption = SystemColorBase | scGradientActiveCaption;
constexpr TColor clGradientInactiveCaption = SystemColorBase | scGradientInactiveCaption;
constexpr TColor clMenuHighlight = SystemColorBase | scMenuHighlight;
constexpr TColor clMenuBar = SystemColorBase | scMenuBar;

inline bool IsSystemColor(TColor C) {
  return (C & 0xFF000000u) == SystemColorBase;
}

// The colour scheme behind the system colours is GraphicsState.SystemColorHook.
TColor DefaultSystemColor(int Index);
// A plain 0x00BBGGRR value; system colours are resolved, others pass unchanged.
TColor ColorToRGB(TColor C);

// How a text sits across its rectangle; shared by the drawn controls and the
// data view's columns, which the core keeps.
enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
extern const char16_t* const AlignmentNames[3];

// The three-dimensional frame colours, darkest first.
extern const TColor DepthColors[4];

// How a drawing primitive combines a new colour S with an old pixel D.
enum TEffect : uint8_t {
  ef00,
  ef01,
  ef02,
  ef03,
  ef04,
  ef05,
  ef06,
  ef07,
  ef08,
  ef09,
  ef10,
  ef11,
  ef12,
  ef13,
  ef14,
  ef15,
  ef16,
  efAdd,
  efSub,
  efAdd127,
  efSub127,
  efXor,
  efNeg,
  efDif
};
constexpr int EffectCount = 24;
extern const char16_t* const EffectNames[EffectCount];

// Pixels are 32-bit values 0xAARRGGBB (bytes blue, green, red, fourth in memory).
// The colour as it is written into pixels: system colours resolved, the fourth
// byte 0, blue in the low byte unless the bitmap keeps red first.
uint32_t ColorToPixel(TColor C, bool ChangeRB = false);
// The colour a pixel shows (0x00BBGGRR): the inverse of ColorToPixel.
TColor PixelToColor(uint32_t P, bool ChangeRB = false);

// One pixel combined by a mode. CombinePixel rounds the weighted modes half up
// (ef08 truncates); CombinePixelTrunc truncates like the rectangle fill and
// the bitmap copy.
uint32_t CombinePixel(uint32_t D, uint32_t S, TEffect Effect);
uint32_t CombinePixelTrunc(uint32_t D, uint32_t S, TEffect Effect);

// Packed HLS: hue in the low 16 bits (0..1529, 0xFFFF for grey), lightness in
// bits 16-23, saturation in bits 24-31.
struct THLSColor {
  int16_t H;
  uint8_t L;
  uint8_t S;
};
uint32_t PackHLS(int H, int L, int S);
THLSColor UnpackHLS(uint32_t HLS);

uint32_t ColorToHLS(TColor RGB);
TColor HLSToColor(uint32_t HLS);
TColor ScaleColor(TColor C, uint32_t Factor);
TColor LighterColor(TColor C);
TColor DarkerColor(TColor C);
TColor ContrastColor(TColor C);
TColor MixColors(TColor A, TColor B);
TColor MixColorsWeighted(TColor A, TColor B, uint32_t WA, uint32_t WB);
TColor SwapRB(TColor C);
TColor SpectrumColor(int H);
TColor FireColor(int I);
// The colour with its lightness moved by Delta, clamped to 0..255.
TColor ShiftLightness(TColor C, int Delta);

} // namespace lentiva
