/*
 * Tests the colour-picker model: the indexed basic colour table, reducing a colour to what a bit
 * depth can show, the picker's colour bars with their mark positions and click-to-value mapping,
 * and the system colour menu with colour names.
 */
#include "graphics/uGColorModel.h"

#include <gtest/gtest.h>

#include "platform/uUnicode.h"

using namespace lentiva;

TEST(GColorModel, BasicColors) {
  const struct {
    int I;
    TColor Color;
  } cases[] = {{0, 0x0000FF},  {3, 0x00FF80},  {6, 0xFFFF00},  {12, 0x000080}, {15, 0x008040},
               {24, 0x000000}, {25, 0x404040}, {30, 0xE0E0E0}, {31, 0xFFFFFF}, {32, 0xC0DCC0},
               {33, 0xF0CAA6}, {34, 0xF0FBFF}, {35, 0xA4A0A0}};
  for (const auto& c : cases) EXPECT_EQ(BasicColor(c.I), c.Color) << c.I;
}

TEST(GColorModel, ReductionToBitDepths) {
  const struct {
    TColor In;
    int Bits;
    TColor Out;
  } cases[] = {{0xC0C0C0, 1, clWhite},      {0x303030, 1, clBlack},
               {0x7F7F7F, 4, 0x808080}, // nearest palette entry
               {0x404040, 4, 0x808080}, // eight entries tie at 192: the last of them wins
               {0x00FE10, 4, 0x00FF00},     {0x1F3F7F, 15, 0x18397B},
               {0x1F3F7F, 18, 0x1C3C7D},    {0xFF123456, 24, 0x123456},
               {0xFF123456, 32, 0xFF123456}};
  // At 15 bits each channel keeps its top 5 bits and repeats their top bits below: 0x7F becomes
  // 0x78 | 0x03 = 0x7B; at 18 bits 6 bits are kept, giving 0x7D; 24 bits drops the top byte and 32
  // keeps it.
  for (const auto& c : cases)
    EXPECT_EQ(ReduceColor(c.In, c.Bits), c.Out) << std::hex << c.In << " at " << std::dec << c.Bits;
}

TEST(GColorModel, BarColumnsMarksAndClicks) {
  const TColor rgb = 0x204060;
  const uint32_t hls = ColorToHLS(rgb);
  // The red bar runs from no red to full red with the rest kept.
  EXPECT_EQ(ColorBarColumn(cbRed, 0, 256, rgb, hls), 0x204000u);
  EXPECT_EQ(ColorBarColumn(cbRed, 255, 256, rgb, hls), 0x2040FFu);
  EXPECT_EQ(ColorBarMark(cbRed, 256, rgb, hls), 0x60);
  EXPECT_EQ(ColorBarMark(cbBlue, 256, rgb, hls), 0x20);
  // A grey has no hue: a flat bar without a mark.
  const uint32_t grey = ColorToHLS(0x808080);
  EXPECT_EQ(ColorBarColumn(cbHue, 0, 306, 0x808080, grey),
            ColorBarColumn(cbHue, 305, 306, 0x808080, grey));
  EXPECT_EQ(ColorBarMark(cbHue, 306, 0x808080, grey), -1);
  // Hue 510 of 1530 across 306 columns: 510 × 306 / 1530 = 102.
  EXPECT_EQ(ColorBarMark(cbHue, 306, 0x00FF00, ColorToHLS(0x00FF00)), 102); // hue 510

  const struct {
    TColorBar Bar;
    int X, Width, Value;
  } clicks[] = {{cbRed, 100, 256, 100},  {cbRed, 255, 256, 255},       {cbRed, 300, 256, 255},
                {cbRed, -5, 256, 0},     {cbGreen, 127, 200, 163},     {cbHue, 153, 306, 765},
                {cbHue, 305, 306, 1525}, {cbSaturation, 199, 200, 255}};
  // Clicks outside the bar clamp to its ends; colour channels and saturation map the last column
  // to 255 (127 of 200 gives 163), while hue scales by the full width, so 153 of 306 gives 765 and
  // the last column 1525.
  for (const auto& c : clicks) EXPECT_EQ(ColorBarValue(c.Bar, c.X, c.Width), c.Value) << c.X;
}

TEST(GColorModel, SystemColorMenuAndNames) {
  // 25 system colours followed by clNone at index 25.
  ASSERT_EQ(SystemColorMenuCount, 26);
  EXPECT_EQ(std::u16string(SystemColorMenu[13].Caption), u"Highlight");
  EXPECT_EQ(SystemColorOfTag(SystemColorMenu[15].Tag), clBtnFace);
  EXPECT_EQ(SystemColorOfTag(SystemColorMenu[25].Tag), clNone);
  for (int i = 0; i < 25; ++i)
    EXPECT_EQ(ColorToString(SystemColorOfTag(SystemColorMenu[i].Tag)),
              u"cl" + std::u16string(SystemColorMenu[i].Caption));
  EXPECT_EQ(ColorToString(clNone), u"clNone");
  EXPECT_EQ(ColorToString(clRed), u"clRed");
  EXPECT_EQ(ColorToString(0xC0DCC0), u"clMoneyGreen");
  // Colours without a name print as $ and eight hex digits, top byte included.
  EXPECT_EQ(ColorToString(0x123456), u"$00123456");
  EXPECT_EQ(ColorToString(0xFF0000AB), u"$FF0000AB");
}
