#pragma once
// What the colour dialog computes, without any window: the basic colour
// swatches, the reduction of a colour to a bit depth, the colours and marks
// of the six colour bars and the value a click on a bar picks, the system
// colour menu, and colours as text.
#include <cstdint>
#include <string>

#include "graphics/uDrawStyle.h"

namespace lentiva {

constexpr int BasicColorCount = 36;
// Swatch I (0..35): twelve hues, the same at half strength, black, seven
// greys and four light tints.
TColor BasicColor(int I);

extern const TColor Palette16[16];
// The bit depths offered, in menu order; the last (32) is the default.
constexpr int BitDepthCount = 6;
extern const int BitDepths[BitDepthCount];
// The plain colour (0x00BBGGRR) as it shows at Bits bits per pixel.
TColor ReduceColor(TColor RGB, int Bits);

// The colour bars, by tag: red, green, blue, hue, lightness, saturation.
enum TColorBar : uint8_t { cbRed, cbGreen, cbBlue, cbHue, cbLightness, cbSaturation };
constexpr int ColorBarCount = 6;
// A bar's width: the hue bar is longer so that its 1530 steps spread out.
int ColorBarWidth(TColorBar Bar);
// The colour of column X of a bar Width wide: the current colour (RGB and
// its HLS) with the bar's component replaced by the column's value.
TColor ColorBarColumn(TColorBar Bar, int X, int Width, TColor RGB, uint32_t HLS);
// The column that marks the current value; -1 for none (the hue of a grey).
int ColorBarMark(TColorBar Bar, int Width, TColor RGB, uint32_t HLS);
// The component value a press at column X picks (X is clamped into the bar).
int ColorBarValue(TColorBar Bar, int X, int Width);

// The system colour menu: 25 scheme colours (tag = the system colour
// index) and "None" (tag -1, clNone).
constexpr int SystemColorMenuCount = 26;
struct TSystemColorItem {
  const char16_t* Caption;
  int Tag;
};
extern const TSystemColorItem SystemColorMenu[SystemColorMenuCount];
// The colour a system colour menu item stands for.
TColor SystemColorOfTag(int Tag);

// A colour as the platform writes it: the name of a known colour ("clNone",
// "clBtnFace", "clRed", ...), otherwise "$" and eight hexadecimal digits.
std::u16string ColorToString(TColor Color);
// The colour of such a text (names in any letter case), or of a decimal
// 32-bit number; false for any other text.
bool StringToColor(const std::u16string& Text, TColor& Color);

} // namespace lentiva
