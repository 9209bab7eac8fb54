/*
 * Tests the screen mode list: reading the offered modes with the one in use, dropping low depths,
 * merging repeats and sorting, choosing the nearest mode, the text of a mode, and refusing to
 * switch.
 */
#include "graphics/uScreen.h"

#include <gtest/gtest.h>

namespace lentiva {
namespace {

TEST(ScreenTest, ModesAreSortedAndTheNearestIsChosen) {
  // The second argument is the mode in use.
  ReadScreenModes({{1280, 1024, 32, 60},
                   {800, 600, 32, 60},
                   {1024, 768, 32, 75},
                   {1024, 768, 32, 60},
                   {640, 480, 4, 60},
                   {1024, 768, 16, 60}},
                  {1280, 1024, 32, 60});
  const auto& m = ScreenModes();
  ASSERT_EQ(m.size(), 4u); // the 4-bit mode is left out, repeats merged
  EXPECT_EQ(m[0].Width, 800u);
  EXPECT_EQ(m[3].Width, 1280u);
  // m[1] is 1024 × 768 at 32 bits, with both of its refresh rates in one list.
  EXPECT_EQ(m[1].RefreshRateList, (std::vector<uint32_t>{60, 75}));
  TScreenMode c;
  ASSERT_TRUE(NearestScreenMode({1000, 700, 0, 0}, c));
  EXPECT_EQ(c.Width, 1024u);
  EXPECT_EQ(c.Height, 768u);
  EXPECT_EQ(c.Bits, 16u);                                // no depth asked: the last one collected
  ASSERT_TRUE(NearestScreenMode({1020, 768, 24, 0}, c)); // 24 bits: 32 costs 8, 16 costs 32
  EXPECT_EQ(c.Bits, 32u);
  // Depth and refresh appear only when nonzero.
  EXPECT_EQ(ScreenModeText({1024, 768, 32, 60}), u"1024×768×32 bit/60 Hz");
  EXPECT_EQ(ScreenModeText({800, 600, 0, 0}), u"800×600");
}

TEST(ScreenTest, SwitchingIsRefusedAndTheModeKept) {
  ReadScreenModes({{800, 600, 32, 60}}, {1280, 1024, 32, 60});
  // Asking for the mode in use succeeds; any other mode returns false and CurrentMode stays at
  // 1280 wide.
  EXPECT_TRUE(SetScreenMode({1280, 1024, 32, 0}, false)); // the mode in use
  EXPECT_FALSE(SetScreenMode({800, 600, 32, 0}, false));
  EXPECT_EQ(CurrentMode().Width, 1280u);
}

} // namespace
} // namespace lentiva
