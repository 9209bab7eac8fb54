#include "graphics/uMenuDraw.h"

#include <gtest/gtest.h>

#include "graphics/BitmapTestUtil.h"
#include "platform/uUnicode.h"

using namespace lentiva;
using lentiva::test::Px;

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
  EXPECT_EQ(colors(bar), std::pair(clMenuText, clNone));
  popup.Selected = true;
  EXPECT_EQ(colors(popup), std::pair(clHighlightText, MixColors(clHighlightText, clHighlight)));
  popup.Disabled = true;
  EXPECT_EQ(colors(popup), std::pair(clBtnShadow, clBtnHighlight));
  popup.Selected = false;
  EXPECT_EQ(colors(popup), std::pair(clBtnShadow, clBtnHighlight));
}

TEST(MenuDraw, IconCellByKind) {
  TMenuItemLook look;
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
  constexpr TColor Key = 0x818283;
  B.SetSize(Size, Size, Key);
  B.Bar(Size / 4, Size / 4, 3 * Size / 4 - 1, 3 * Size / 4 - 1, clRed, ef16);
  B.Transparent = true;
  B.TransparentColor = Key;
}

uint32_t Rgb(const TDBitmap& B, int32_t X, int32_t Y) {
  return Px(B, X, Y) & 0xFFFFFF;
}

// Of the aligned 2 x 2 blocks in the rectangle, how many hold Color in some
// of their pixels but not in all: none where a shape was drawn at ratio 1 and
// doubled.
int MixedBlocks(const TDBitmap& B, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor Color) {
  int n = 0;
  for (int32_t y = Y1; y + 1 <= Y2; y += 2)
    for (int32_t x = X1; x + 1 <= X2; x += 2) {
      const int in =
          (Rgb(B, x, y) == ColorToPixel(Color)) + (Rgb(B, x + 1, y) == ColorToPixel(Color)) +
          (Rgb(B, x, y + 1) == ColorToPixel(Color)) + (Rgb(B, x + 1, y + 1) == ColorToPixel(Color));
      n += in > 0 && in < 4;
    }
  return n;
}

int Count(const TDBitmap& B, TColor Color) {
  int n = 0;
  for (int32_t y = 0; y < B.Height(); ++y)
    for (int32_t x = 0; x < B.Width(); ++x) n += Rgb(B, x, y) == ColorToPixel(Color);
  return n;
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
    const int32_t top = (22 - 18) / 2 + 1;
    for (const auto& [x, y] : {std::pair(1, top), std::pair(16, top + 15), std::pair(4, top + 8)})
      EXPECT_EQ(Rgb(b, x, y), ColorToPixel(clMenu)) << x << "," << y << " disabled " << disabled;
    if (!disabled) {
      EXPECT_EQ(Rgb(b, 1 + 8, top + 8), ColorToPixel(clRed));
    }
  }
}

TEST(MenuDraw, CellsAtTwiceTheResolution) {
  const TPixelScale two{2};
  // An item of 60 x 22 logical pixels: the picture of 32 x 32 device pixels
  // sits at logical (1, top + 1), each of its pixels on one device pixel.
  TDBitmap b;
  b.SetSize(120, 44, clMenu);
  TMenuItemLook look;
  look.Checked = true;
  TDBitmap picture;
  HoledPicture(picture, 32);
  *reinterpret_cast<uint32_t*>(picture.GetPixelAddr(16, 16)) = ColorToPixel(clBlue);
  EXPECT_EQ(DrawMenuIconCell(b, look, mikBitmap, &picture, clBlack, two), 16);
  const int32_t top = (22 - 18) / 2;
  const int32_t px = 2, py = 2 * (top + 1);
  EXPECT_EQ(Rgb(b, px + 16, py + 16), ColorToPixel(clBlue));
  EXPECT_EQ(Rgb(b, px + 15, py + 16), ColorToPixel(clRed));
  EXPECT_EQ(Rgb(b, px + 4, py + 4), ColorToPixel(clMenu));
  // The checked cell's outer frame is a logical pixel thick: two device rows.
  EXPECT_EQ(Rgb(b, 10, 2 * top), ColorToPixel(clBtnShadow));
  EXPECT_EQ(Rgb(b, 10, 2 * top + 1), ColorToPixel(clBtnShadow));
  EXPECT_EQ(Rgb(b, 10, 2 * top + 35), ColorToPixel(clBtnHighlight));

  // A separator's etched line: two device rows of shadow over two of light.
  TDBitmap separator;
  separator.SetSize(120, 22, clNone);
  TMenuItemLook line;
  line.Separator = true;
  DrawMenuItemBackground(separator, line, false, two);
  const TColor rows[] = {clMenu, clBtnShadow, clBtnShadow, clBtnHighlight, clBtnHighlight, clMenu};
  for (int32_t y = 7; y <= 12; ++y)
    EXPECT_EQ(Rgb(separator, 50, y), ColorToPixel(rows[y - 7])) << y;
}

TEST(MenuDraw, MarksFollowTheFinerPixels) {
  // The check mark and the sub-menu arrow at ratio 2: four times the pixels,
  // with slanted edges stepping by single device pixels, not doubled ones.
  constexpr TColor Mark = 0x00C000;
  const auto draw = [](TDBitmap& b, const TPixelScale& S) {
    b.SetSize(S.Edge(60), S.Edge(22), clMenu);
    TMenuItemLook look;
    look.Checked = true;
    DrawMenuIconCell(b, look, mikCheck, nullptr, Mark, S);
    DrawMenuSubMenuArrow(b, clBlue, S);
  };
  TDBitmap one, two;
  draw(one, TPixelScale{});
  draw(two, TPixelScale{2});
  EXPECT_EQ(Count(one, Mark), 21);   // seven columns of three
  EXPECT_EQ(Count(one, clBlue), 16); // columns of 7, 5, 3 and 1
  EXPECT_NEAR(Count(two, Mark), 4 * 21, 8);
  EXPECT_NEAR(Count(two, clBlue), 4 * 16, 8);
  EXPECT_GT(MixedBlocks(two, 0, 0, 37, 43, Mark), 6);
  EXPECT_GT(MixedBlocks(two, 100, 0, 119, 43, clBlue), 4);
}
