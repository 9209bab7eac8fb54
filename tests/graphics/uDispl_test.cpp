/*
 * Tests a segment display renderer: the font that maps characters to segment bit masks, drawing
 * text right-aligned to a format into a bitmap, measuring without a bitmap, and settings that fire
 * OnChange. Each drawing test clears a 40 x 20 black bitmap, draws, then reads back the red
 * channel at the middle of every segment, where 255 means lit and 128 unlit.
 */
#include "graphics/uDispl.h"

#include <gtest/gtest.h>

#include "graphics/uDBitmap.h"

namespace lentiva {
namespace {

// Sets bit k for each listed index; for example {0, 3} gives 1 + 8 = 9.
uint16_t Segments(std::initializer_list<int> List) {
  uint16_t s = 0;
  for (int k : List) s |= uint16_t(1u << k);
  return s;
}

TEST(DisplTest, FontLightsTheListedSegments) {
  // In LitAt's order, '5' lights top, upper left, middle, lower right and bottom; with the second
  // argument true the minus uses bits 13 and 14 instead of bit 3, so the two flag values select
  // different segment sets.
  EXPECT_EQ(TDispl::LitSegments(u'5', false), Segments({0, 1, 3, 5, 6}));
  EXPECT_EQ(TDispl::LitSegments(u'-', false), Segments({3}));
  EXPECT_EQ(TDispl::LitSegments(u'-', true), Segments({13, 14}));
  EXPECT_EQ(TDispl::LitSegments(u'k', true), TDispl::LitSegments(u'K', true));
  EXPECT_EQ(TDispl::LitSegments(u'?', true), 0);
  EXPECT_EQ(TDispl::LitSegments(u'X', true), Segments({7, 9, 10, 12}));
}

// The colour at the middle of each of the seven segments of the position
// starting at X (default sizes: positions 8 pixels wide, 14 high).
std::vector<bool> LitAt(const TDBitmap& B, int X) {
  // Columns 1 and 6 hit the left and right bars and column 3 the centre; rows 1, 7 and 12 hit the
  // horizontal bars, rows 4 and 10 the upper and lower halves of the vertical ones.
  const int xl = X + 1, xr = X + 6, xc = X + 3;
  const int pts[7][2] = {{xc, 1}, {xl, 4}, {xr, 4}, {xc, 7}, {xl, 10}, {xr, 10}, {xc, 12}};
  std::vector<bool> lit;
  for (auto& p : pts) {
    const TPixel px = *B.GetPixelAddr(p[0], p[1]);
    // Any other red value means the sample missed a segment, so it fails rather than being read as
    // unlit.
    EXPECT_TRUE(px.R == 255 || px.R == 128) << p[0] << "," << p[1];
    lit.push_back(px.R == 255);
  }
  return lit;
}

TEST(DisplTest, TextIsAlignedToTheRightEndOfTheFormat) {
  TDispl d;
  TDBitmap b;
  int32_t w, h;
  struct Case {
    std::u16string Format, Text;
    std::vector<std::vector<bool>> Lit;
    int32_t Width;
  } cases[] = {
      {u"88", u"5", {{0, 0, 0, 0, 0, 0, 0}, {1, 1, 0, 1, 0, 1, 1}}, 16},
      {u"88", u"-5", {{0, 0, 0, 1, 0, 0, 0}, {1, 1, 0, 1, 0, 1, 1}}, 16},
  };
  // Each case starts from a cleared bitmap so segments from the previous case cannot remain.
  for (const auto& c : cases) {
    b.SetSize(40, 20, clBlack);
    b.Bar(clBlack, ef16);
    d.SetFormat(c.Format);
    d.Draw(&b, 0, 0, c.Text, w, h);
    // Width is two 8-pixel positions from the format "88" even when the text has one character;
    // the first position stays dark, which shows the right alignment.
    EXPECT_EQ(w, c.Width);
    EXPECT_EQ(h, 13); // the bottom bar lies in the middle of the lowest gap
    for (size_t i = 0; i < c.Lit.size(); ++i) {
      const auto lit = LitAt(b, int(i) * 8);
      for (int k = 0; k < 7; ++k)
        EXPECT_EQ(lit[k], c.Lit[i][k]) << "position " << i << " seg " << k;
    }
  }
}

TEST(DisplTest, DotIsLitOnlyWhenTheTextHasOne) {
  TDispl d;
  TDBitmap b;
  int32_t w, h;
  d.SetFormat(u"8.88");
  for (auto [text, dotLit, digit] : {std::tuple{u"3.14", true, u'1'}, {u"314", false, u'3'}}) {
    b.SetSize(40, 20, clBlack);
    b.Bar(clBlack, ef16);
    d.Draw(&b, 0, 0, text, w, h);
    // The dot in the format adds a 3-pixel column between the first and second positions: 8 + 3 +
    // 8 + 8 = 27.
    EXPECT_EQ(w, 8 + 3 + 8 + 8);
    // Pixel (9, 12) lies in that dot column on the bottom row.
    EXPECT_EQ(b.GetPixelAddr(9, 12)->R, dotLit ? 255 : 128);
    // The position after the dot shows the digit the text puts there.
    const auto lit = LitAt(b, 11);
    // Without a dot the position at x = 11 holds '3', not '1', so where the characters land
    // depends on whether the text has a dot.
    const uint16_t expect = TDispl::LitSegments(digit, false);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(lit[k], bool((expect >> k) & 1)) << k;
  }
  // Measuring alone draws nothing and gives the same size.
  int32_t mw, mh;
  // A null bitmap still fills the width and height out-parameters.
  d.Draw(nullptr, 0, 0, u"3.14", mw, mh);
  EXPECT_EQ(mw, w);
  EXPECT_EQ(mh, h);
}

TEST(DisplTest, SettingsNotifyAndPresets) {
  TDispl d;
  int changes = 0;
  d.OnChange = [&] { ++changes; };
  // SetFormat notifies only when the value changes, so repeating "88" adds no call.
  d.SetSizeX(6); // disabled: no notification
  EXPECT_EQ(changes, 0);
  d.SetFormat(u"88");
  d.SetFormat(u"88");
  EXPECT_EQ(changes, 1);
  d.SetEnabled(true);
  // SetSize acts as a preset that also sets thickness, spacing and the per-axis sizes checked
  // below; with SetEnabled it brings the count to 3.
  d.SetSize(4);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(d.SizeT(), 4);
  EXPECT_EQ(d.Spacing(), 4);
  EXPECT_EQ(d.SizeX(), 10);
  EXPECT_EQ(d.SizeY(), 10);
  EXPECT_EQ(d.SpaceSX(), 3);
  EXPECT_EQ(d.SpaceSY(), 3);
  TDispl copy;
  // Assign copies the sizes, the format and the enabled flag.
  copy.Assign(d);
  EXPECT_EQ(copy.SizeX(), 10);
  EXPECT_EQ(copy.Format(), u"88");
  EXPECT_TRUE(copy.Enabled());
}

} // namespace
} // namespace lentiva
