/*
 * Checks the plain helpers that size, colour and paint menu items, and how an item's name leads to
 * icon names. Most tests feed a helper a table of cases. The drawing tests paint into a TDBitmap
 * filled with clMenu and read pixels back through Px, masking off the top byte. Only the RGB part
 * of each pixel is compared.
 */
#include "components/uMenuDraw.h"

#include <gtest/gtest.h>

#include "components/BitmapTestUtil.h"
#include "platform/uUnicode.h"

using namespace lentiva;
using lentiva::test::Px;

// As the cases show, trailing digits go, and an underscore before them goes too. The name is then
// cut back before each capital from the end: "xLog1" gives "xLog" and then "x". A name of only
// digits, or an empty one, gives no candidates.
TEST(MenuDraw, IconNamesAreShortenedAtCapitals) {
  const struct {
    const char16_t* Name;
    std::vector<std::u16string> Names;
  } cases[] = {{u"ViewLogFile1", {u"ViewLogFile", u"ViewLog", u"View"}},
               {u"Sound_2", {u"Sound"}},
               {u"About", {u"About"}},
               {u"exit", {u"exit"}},
               {u"xLog1", {u"xLog", u"x"}},
               {u"12", {}},
               {u"", {}}};
  for (const auto& c : cases) EXPECT_EQ(MenuIconCandidates(c.Name), c.Names) << ToUtf8(c.Name);
}

// Worked from the rows: a popup adds 22 to a 50 caption, making 72. A 30 shortcut makes 110, that
// is 72 + 30 + 8. A sub-menu adds 8, making 80. A separator is 22 by 11, and every other item is
// 18 high. A Shortcut of -1 adds nothing.
TEST(MenuDraw, ItemSizes) {
  // Popup items reserve the icon cell; shortcuts and sub-menus add room.
  const struct {
    bool Popup, Separator;
    int32_t Caption, Shortcut;
    bool Sub;
    int32_t W, H;
  } cases[] = {{true, false, 50, -1, false, 72, 18},
               {false, false, 50, -1, false, 50, 18},
               {true, false, 50, 30, false, 110, 18},
               {true, false, 50, -1, true, 80, 18},
               {true, true, 0, -1, false, 22, 11}};
  for (const auto& c : cases) {
    const TPoint s = MenuItemSize(c.Popup, c.Separator, c.Caption, c.Shortcut, c.Sub, 13);
    EXPECT_EQ(s.X, c.W);
    EXPECT_EQ(s.Y, c.H);
  }
}

TEST(MenuDraw, TextAndShadowColours) {
  const auto colors = [](TMenuItemLook L) {
    TColor text, shadow;
    MenuItemColors(L, text, shadow);
    return std::pair{text, shadow};
  };
  TMenuItemLook popup;
  EXPECT_EQ(colors(popup),
            std::pair(clMenuText, MixColorsWeighted(clMenuText, clMenu, 12288, 53248)));
  TMenuItemLook bar;
  bar.BarItem = true;
  EXPECT_EQ(colors(bar), std::pair(clMenuText, MixColorsWeighted(clMenuText, clMenu, 8192, 57344)));
  bar.Inactive = true;
  EXPECT_EQ(colors(bar).first, clGrayText);
  bar.Selected = true;
  bar.Inactive = false;
  // A selected bar item gets no shadow at all.
  EXPECT_EQ(colors(bar), std::pair(clMenuText, clNone));
  popup.Selected = true;
  EXPECT_EQ(colors(popup), std::pair(clHighlightText, MixColors(clHighlightText, clHighlight)));
  // Disabled outranks selected: the pair is the same with or without Selected.
  popup.Disabled = true;
  EXPECT_EQ(colors(popup), std::pair(clBtnShadow, clBtnHighlight));
  popup.Selected = false;
  EXPECT_EQ(colors(popup), std::pair(clBtnShadow, clBtnHighlight));
}

TEST(MenuDraw, IconCellByKind) {
  TMenuItemLook look;
  // As the calls show, a true third argument replaces the radio mark with mikBitmap. A true second
  // argument as well gives mikImageList. Bar items keep mikCheck whatever both say.
  EXPECT_EQ(MenuIconKind(look, false, false), mikNone);
  look.Radio = true;
  EXPECT_EQ(MenuIconKind(look, false, false), mikRadio);
  EXPECT_EQ(MenuIconKind(look, false, true), mikBitmap); // a picture wins over the mark
  EXPECT_EQ(MenuIconKind(look, true, true), mikImageList);
  look.Radio = false;
  look.Checked = true;
  EXPECT_EQ(MenuIconKind(look, false, false), mikCheck);
  look.BarItem = true;
  EXPECT_EQ(MenuIconKind(look, true, true), mikCheck); // bar items show no pictures
  // The text starts after the icon for popup items and drawn pictures only.
  EXPECT_EQ(MenuTextLeft(look, mikCheck, 16), 6);
  look.BarItem = false;
  EXPECT_EQ(MenuTextLeft(look, mikNone, 16), 22);
  EXPECT_EQ(MenuTextLeft(look, mikBitmap, 20), 26);

  // A checked item: the mark inside two sunken frames around the 18 x 18 cell.
  TDBitmap b;
  b.SetSize(60, 22, clMenu);
  look.Checked = true;
  // The cell is 18 high, centred in 22, so top = 2. Its outer frame shows clBtnShadow at (0, 2)
  // and clBtnHighlight at (17, 19). The mark is drawn in the clBlack passed, and x 30 lies outside
  // the cell and stays clMenu.
  EXPECT_EQ(DrawMenuIconCell(b, look, mikCheck, nullptr, clBlack), 16);
  const int top = (22 - 18) / 2;
  EXPECT_EQ(Px(b, 0, top) & 0xFFFFFF, ColorToPixel(clBtnShadow));
  EXPECT_EQ(Px(b, 17, top + 17) & 0xFFFFFF, ColorToPixel(clBtnHighlight));
  EXPECT_EQ(Px(b, 4 + 2 + 6, top + 5) & 0xFFFFFF, 0u); // the tip of the mark
  EXPECT_EQ(Px(b, 30, 10) & 0xFFFFFF, ColorToPixel(clMenu));
}

TEST(MenuDraw, IconsArePreparedTo16Pixels) {
  // Two colours: shaded by the white-to-black gradient (bright top left,
  // dark bottom right), then resized.
  TDBitmap flat;
  flat.SetSize(32, 32, 0x808080);
  // A 32 x 32 flat grey comes out 16 x 16, lighter than 0x80 at the top left and darker at the
  // bottom right.
  PrepareMenuIcon(flat);
  ASSERT_EQ(flat.Width(), 16);
  ASSERT_EQ(flat.Height(), 16);
  EXPECT_GT(Px(flat, 0, 0) & 0xFF, 0x80u);
  EXPECT_LT(Px(flat, 15, 15) & 0xFF, 0x80u);
  // A picture of many colours keeps them; it is only resized.
  TDBitmap photo;
  photo.SetSize(16, 16, clNone);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) test::SetPx(photo, x, y, uint32_t(x * 16 + y) * 0x010203u);
  TDBitmap copy;
  copy.SetSize(16, 16, clNone);
  // The copy is taken before PrepareMenuIcon, so the loop below proves that a many-coloured 16 x
  // 16 picture is left unchanged.
  copy.Bmp(0, 0, photo, ef16);
  PrepareMenuIcon(photo);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(Px(photo, x, y), Px(copy, x, y));
}

TEST(MenuDraw, ToolPanelLeavesOutSomeItems) {
  for (const char16_t* name :
       {u"Exit1", u"Sounds1", u"RegisterStartup1", u"ViewLogFile1", u"View", u""})
    EXPECT_FALSE(ToolPanelAccepts(name)) << ToUtf8(name);
  for (const char16_t* name : {u"GlobalOptions1", u"Exit2", u"Review1"})
    EXPECT_TRUE(ToolPanelAccepts(name)) << ToUtf8(name);
}

namespace {

// A square picture transparent but for a red square in its middle.
void HoledPicture(TDBitmap& B, int32_t Size) {
  // The same colour fills the picture and is its TransparentColor, so only the bar stays opaque.
  // For Size 16 the bar covers pixels 4 to 11, an 8 x 8 red square.
  constexpr TColor Key = 0x818283;
  B.SetSize(Size, Size, Key);
  B.Bar(Size / 4, Size / 4, 3 * Size / 4 - 1, 3 * Size / 4 - 1, clRed, ef16);
  B.Transparent = true;
  B.TransparentColor = Key;
}

uint32_t Rgb(const TDBitmap& B, int32_t X, int32_t Y) {
  return Px(B, X, Y) & 0xFFFFFF;
}

} // namespace

TEST(MenuDraw, PicturesShowTheBackgroundWhereTheyAreTransparent) {
  for (const bool disabled : {false, true}) {
    TDBitmap b;
    b.SetSize(60, 22, clMenu);
    TMenuItemLook look;
    look.Disabled = disabled;
    TDBitmap picture;
    HoledPicture(picture, 16);
    EXPECT_EQ(DrawMenuIconCell(b, look, mikBitmap, &picture, clBlack), 16);
    // The picture sits one pixel inside the 18 x 18 cell: top = 2 + 1 = 3, and its left edge is at
    // x 1. So (1, 3) and (16, 18) are its corners, and (4, 11) lies in its transparent margin.
    const int32_t top = (22 - 18) / 2 + 1;
    for (const auto& [x, y] : {std::pair(1, top), std::pair(16, top + 15), std::pair(4, top + 8)})
      EXPECT_EQ(Rgb(b, x, y), ColorToPixel(clMenu)) << x << "," << y << " disabled " << disabled;
    if (!disabled) {
      // Picture pixel (8, 8) is inside the red square. It is checked only when enabled, because
      // the disabled drawing need not keep red.
      EXPECT_EQ(Rgb(b, 1 + 8, top + 8), ColorToPixel(clRed));
    }
  }
}
