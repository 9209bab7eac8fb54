/*
 * Works out the size, colours and background of one menu item and draws its icon cell into the
 * item's bitmap. A caller picks the icon with MenuIconKind, draws it with DrawMenuIconCell, and
 * passes the width that returns to MenuTextLeft to find where the caption starts.
 * MenuIconCandidates lists the file names to try for an item's icon, and PrepareMenuIcon makes a
 * loaded icon MenuIconSize square. ToolPanelAccepts filters item names by a prefix and a fixed
 * list.
 */
#include "components/uMenuDraw.h"

#include <algorithm>

#include "util/uStrings.h"

namespace lentiva {

namespace {

// Factors of ScaleColor in 16.16 fixed point.
// Only for the positive factors below, where adding a half rounds.
constexpr uint32_t Scale(double F) {
  // Example: Scale(1.125) is 73728.5 before truncation, so 73728; Scale(0.875) is 57344.
  return uint32_t(F * 65536 + 0.5); // NOLINT(bugprone-incorrect-roundings)
}

void Gradient(TDBitmap& B, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, const TColor (&C)[4],
              int Kind = 12) {
  // Reversed corners make an empty area, and nothing is drawn.
  if (X2 < X1 || Y2 < Y1) return;
  B.GenerateRGBEx(X1, Y1, X2, Y2, Kind, C, nullptr, ef16);
}

// The platform's menu check mark: 7 x 7 pixels inside an 11 x 11 square.
constexpr const char* CheckMark[7] = {"......X", ".....XX", "X...XXX", "XX.XXX.",
                                      "XXXXX..", ".XXX...", "..X...."};

} // namespace

TPoint MenuItemSize(bool Popup, bool Separator, int32_t CaptionWidth, int32_t ShortcutWidth,
                    bool HasSubMenu, int32_t TextHeight) {
  // A negative ShortcutWidth means no shortcut. Example: a popup item with caption 60, shortcut 40
  // and a submenu is 22 + 60 + 48 + 8 = 138 wide.
  const int32_t width = (Popup ? 22 : 0) + CaptionWidth +
                        (ShortcutWidth >= 0 ? ShortcutWidth + 8 : 0) + (HasSubMenu ? 8 : 0);
  // A separator is always 11 high; a text item is 5 more than TextHeight, so 21 for a 16-pixel
  // font.
  return TPoint{width, Separator ? 5 + 6 : 5 + TextHeight};
}

void MenuItemColors(const TMenuItemLook& L, TColor& Text, TColor& Shadow) {
  // Disabled is tested first, so a disabled item keeps these colours even when it is selected.
  if (L.Disabled) {
    Text = clBtnShadow;
    Shadow = clBtnHighlight;
  } else if (L.Selected && L.BarItem) {
    Text = clMenuText;
    Shadow = clNone;
  } else if (L.Selected) {
    Text = clHighlightText;
    Shadow = MixColors(clHighlightText, clHighlight);
  } else {
    Text = L.Inactive ? clGrayText : clMenuText;
    // The two weights sum to 65536 in both cases: 8192 + 57344 and 12288 + 53248. A bar item's
    // shadow therefore lies closer to clMenu.
    Shadow = L.BarItem ? MixColorsWeighted(Text, clMenu, Scale(1.0 / 8), Scale(7.0 / 8))
                       : MixColorsWeighted(Text, clMenu, Scale(3.0 / 16), Scale(13.0 / 16));
  }
}

void DrawMenuItemBackground(TDBitmap& B, const TMenuItemLook& L, bool Texture) {
  const int32_t w = B.Width(), h = B.Height();
  if (B.Empty()) return;
  B.SetFullRect();
  if (!Texture) {
    B.Bar(clMenu, ef16);
  } else if (L.BarItem) {
    const TColor c[4] = {clMenu, clMenu, ScaleColor(clMenu, Scale(1.125)),
                         ScaleColor(clMenu, Scale(0.875))};
    Gradient(B, 0, 0, w - 1, h - 1, c, 11);
  } else {
    TColor top = clMenu, bottom = clMenu;
    // Count 0 would divide by zero, so such an item stays flat. Otherwise each item takes its
    // slice of a 1.25 to 0.75 ramp over the whole menu, so neighbouring items join. Example: Count
    // 4, Index 1 gives top 1.125 and bottom 1.0.
    if (L.Count >= 1) {
      top = ScaleColor(clMenu, Scale(1.25 - 0.5 * L.Index / L.Count));
      bottom = ScaleColor(clMenu, Scale(1.25 - 0.5 * (L.Index + 1) / L.Count));
    }
    const TColor c[4] = {ScaleColor(clMenu, Scale(1.25)), ScaleColor(clMenu, Scale(0.75)), top,
                         bottom};
    Gradient(B, 0, 0, w - 1, h - 1, c);
  }
  // A separator draws its two lines at y 4 and 5 and returns before any selection look.
  if (L.Separator) {
    // An etched line: shadow over highlight.
    B.Bar(0, 4, w - 1, 4, clBtnShadow, ef16);
    B.Bar(0, 5, w - 1, 5, clBtnHighlight, ef16);
    return;
  }
  if (!L.Selected) return;
  if (!Texture) {
    B.Bar(clHighlight, ef16);
  } else if (L.BarItem) {
    const TColor c[4] = {ScaleColor(clMenu, Scale(4.0 / 3)), ScaleColor(clMenu, Scale(2.0 / 3)),
                         ScaleColor(clMenu, Scale(4.0 / 3)), ScaleColor(clMenu, Scale(2.0 / 3))};
    // The gradient stays one pixel inside, which leaves room for the raised border drawn next.
    Gradient(B, 1, 1, w - 2, h - 2, c);
    B.Border(0, 0, w - 1, h - 1, clBtnHighlight, clBtnShadow, 1, ef16);
  } else {
    const TColor c[4] = {
        ScaleColor(clHighlight, Scale(4.0 / 3)), ScaleColor(clHighlight, Scale(2.0 / 3)),
        ScaleColor(clHighlight, Scale(4.0 / 3)), ScaleColor(clHighlight, Scale(2.0 / 3))};
    Gradient(B, 0, 0, w - 1, h - 1, c);
  }
}

TMenuIconKind MenuIconKind(const TMenuItemLook& L, bool HasImage, bool HasBitmap) {
  // Separators never get an icon. Pictures count only off the menu bar, and a radio mark wins over
  // a check mark.
  if (L.Separator) return mikNone;
  if (HasImage && !L.BarItem) return mikImageList;
  if (HasBitmap && !L.BarItem) return mikBitmap;
  if (L.Radio) return mikRadio;
  if (L.Checked) return mikCheck;
  return mikNone;
}

int32_t DrawMenuIconCell(TDBitmap& B, const TMenuItemLook& L, TMenuIconKind Kind,
                         const TDBitmap* Picture, TColor TextColor) {
  // This centres the MenuIconCell square vertically; it goes negative when the bitmap is shorter
  // than the cell.
  const int32_t top = (B.Height() - MenuIconCell) / 2;
  int32_t iconWidth = MenuIconSize;
  switch (Kind) {
  case mikImageList:
  case mikBitmap:
    if (Picture && !Picture->Empty()) {
      TDBitmap image;
      image.SetSize(Picture->Width(), Picture->Height(), clNone);
      if (Kind == mikImageList) {
        // Drawn on clMenu, which is also the list's transparent colour.
        image.Bar(clMenu, ef16);
        image.Bmp(0, 0, *Picture, ef16);
        if (L.Disabled) image.Bar(clRed, ef12);
        image.Transparent = true;
        image.TransparentColor = clMenu;
      } else {
        // The copy starts as the picture's transparent colour, so that what
        // the picture leaves out stays out.
        image.Transparent = Picture->Transparent;
        image.TransparentColor = Picture->TransparentColor;
        if (Picture->Transparent) image.Bar(Picture->TransparentColor, ef16);
        image.Bmp(0, 0, *Picture, ef16);
        if (L.Disabled || L.Inactive) image.Bar(clMenu, ef12);
      }
      B.Bmp(1, top + 1, image, ef16);
      // The picture's own width is returned. Without a usable picture, MenuIconSize is returned.
      iconWidth = Picture->Width();
      // Checked items skip this raised border because the sunk frame below covers them.
      if (Kind == mikImageList && L.Selected && !L.Checked)
        B.Border(0, top, MenuIconCell - 1, top + MenuIconCell - 1, clBtnHighlight, clBtnShadow, 1,
                 ef16);
    }
    break;
  case mikCheck:
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 7; ++x)
        if (CheckMark[y][x] == 'X') B.Pixel(4 + 2 + x, top + 3 + 2 + y, TextColor, ef16);
    break;
  default:
    break;
  }
  // The dark inner border and the shadow-topped outer border give a checked item a sunk frame,
  // with or without an icon.
  if (L.Checked && !L.Separator) {
    B.Border(1, top + 1, MenuIconCell - 2, top + MenuIconCell - 2, cl3DDkShadow, cl3DLight, 1,
             ef06);
    B.Border(0, top, MenuIconCell - 1, top + MenuIconCell - 1, clBtnShadow, clBtnHighlight, 1,
             ef16);
  }
  return iconWidth;
}

int32_t MenuTextLeft(const TMenuItemLook& L, TMenuIconKind Kind, int32_t IconWidth) {
  const bool icon = Kind == mikImageList || Kind == mikBitmap;
  // Popup items always leave room for the icon column. Bar items do so only when they show a
  // picture, and otherwise start at 6.
  return icon || !L.BarItem ? IconWidth + 6 : 6;
}

// Example: "FileOpenRecent1" loses its digits and yields "FileOpenRecent", "FileOpen", "File". The
// cut at index 0 empties the name and ends the loop. A name with no capital yields only itself,
// and an empty name yields nothing.
std::vector<std::u16string> MenuIconCandidates(const std::u16string& Name) {
  std::vector<std::u16string> names;
  std::u16string base = DelTrailingDigits(Name);
  while (!base.empty()) {
    names.push_back(base);
    size_t cut = std::u16string::npos;
    for (size_t i = base.size(); i-- > 0;)
      if (base[i] >= u'A' && base[i] <= u'Z') {
        cut = i;
        break;
      }
    if (cut == std::u16string::npos) break;
    base.resize(cut);
  }
  return names;
}

void PrepareMenuIcon(TDBitmap& Icon) {
  if (Icon.Empty()) return;
  // The overlay is added only when ColorCount(16) reports fewer than 16.
  if (Icon.ColorCount(16) < 16) {
    const TColor c[4] = {clWhite, clBlack, clWhite, clBlack};
    Icon.SetFullRect();
    Icon.GenerateRGB(12, c, nullptr, ef06);
  }
  Icon.Resize(MenuIconSize, MenuIconSize);
}

bool ToolPanelAccepts(const std::u16string& Name) {
  static const char16_t* const skipped[] = {
      u"Exit1",           u"Register1",         u"Unregister1",
      u"DeleteFile1",     u"ShowSplashScreen1", u"PrinterSetup1",
      u"FileExtensions1", u"Sounds1",           u"RegisterStartup1"};
  // rfind with position 0 is a prefix test: any name starting with "View" is refused, as is an
  // empty name.
  if (Name.empty() || Name.rfind(u"View", 0) == 0) return false;
  // Only exact, case-sensitive matches are skipped.
  return std::none_of(std::begin(skipped), std::end(skipped),
                      [&](const char16_t* S) { return Name == S; });
}

} // namespace lentiva
