/*
 * Draws the parts of a menu item into a TDBitmap: its background and selection, the icon cell with
 * its check frame, the check glyph and the submenu arrow, with sizes and colours worked out beside
 * them. Positions are in logical pixels and go through TPixelScale to device pixels, and glyphs
 * are filled one device column at a time by FillColumns so they follow the ratio. A caller picks
 * the icon kind with MenuIconKind, draws the cell, whose returned width feeds MenuTextLeft, and
 * takes text colours from MenuItemColors. The last helpers list icon name candidates, prepare icon
 * pictures and filter tool panel entries.
 */
#include "graphics/uMenuDraw.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "util/uStrings.h"

namespace lentiva {

namespace {

// Factors of ScaleColor in 16.16 fixed point.
// Only for the positive factors below, where adding a half rounds.
constexpr uint32_t Scale(double F) {
  // Scale(1.125) is 73728 and Scale(0.875) is 57344.
  return uint32_t(F * 65536 + 0.5); // NOLINT(bugprone-incorrect-roundings)
}

void Gradient(TDBitmap& B, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, const TColor (&C)[4],
              int Kind = 12) {
  // Empty or inverted rectangles draw nothing.
  if (X2 < X1 || Y2 < Y1) return;
  B.GenerateRGBEx(X1, Y1, X2, Y2, Kind, C, nullptr, ef16);
}

// Fills a shape column by column at the device resolution: for each device
// column of the logical columns X .. X + Count - 1, Span(u) gives the logical
// rows [Top, Bottom) it covers, u being the column's centre in logical
// columns from X (0 .. Count - 1). At ratio 1 u runs through the whole
// numbers, one column each.
template <class TSpan>
void FillColumns(TDBitmap& B, const TPixelScale& S, int32_t X, int32_t Count, TColor C,
                 const TSpan& Span) {
  for (int32_t d = S.Edge(X); d < S.Edge(X + Count); ++d) {
    // Otherwise the device column's centre maps back into logical columns, clamped to the glyph:
    // at ratio 2 with X=0, device column 1 gives u=0.25.
    const double u =
        S.Ratio == 1 ? d - X : std::clamp((d + 0.5) / S.Ratio - 0.5 - X, 0.0, Count - 1.0);
    const auto [top, bottom] = Span(u);
    const int32_t y1 = int32_t(std::lround(top * S.Ratio));
    // Bottom is exclusive, hence the -1; a span whose rounded ends coincide draws nothing.
    const int32_t y2 = int32_t(std::lround(bottom * S.Ratio)) - 1;
    if (y2 >= y1) B.Bar(d, y1, d, y2, C, ef16);
  }
}

} // namespace

TPoint MenuItemSize(bool Popup, bool Separator, int32_t CaptionWidth, int32_t ShortcutWidth,
                    bool HasSubMenu, int32_t TextHeight) {
  // A negative shortcut width means no shortcut and no 8-pixel gap; a popup item with caption 60,
  // shortcut 30 and a submenu is 22+60+38+8 = 128 wide.
  const int32_t width = (Popup ? 22 : 0) + CaptionWidth +
                        (ShortcutWidth >= 0 ? ShortcutWidth + 8 : 0) + (HasSubMenu ? 8 : 0);
  // A separator is 11 high whatever the text height.
  return TPoint{width, Separator ? 5 + 6 : 5 + TextHeight};
}

void MenuItemColors(const TMenuItemLook& L, TColor& Text, TColor& Shadow) {
  // Disabled is tested first, so it wins over Selected.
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
    // The two weights of each pair sum to 65536, so the shadow blends the text colour into clMenu
    // with the smaller share, 1/8 or 3/16, for the text.
    Shadow = L.BarItem ? MixColorsWeighted(Text, clMenu, Scale(1.0 / 8), Scale(7.0 / 8))
                       : MixColorsWeighted(Text, clMenu, Scale(3.0 / 16), Scale(13.0 / 16));
  }
}

void DrawMenuItemBackground(TDBitmap& B, const TMenuItemLook& L, bool Texture,
                            const TPixelScale& S) {
  const int32_t w = B.Width(), h = B.Height();
  // w and h are used only after this check.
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
    // Popup items split one shade across the menu: with Count 4, item 0 runs from 1.25 to 1.125
    // and item 3 from 0.875 to 0.75, so neighbours join. Count 0 keeps flat colours and avoids
    // dividing by zero.
    if (L.Count >= 1) {
      top = ScaleColor(clMenu, Scale(1.25 - 0.5 * L.Index / L.Count));
      bottom = ScaleColor(clMenu, Scale(1.25 - 0.5 * (L.Index + 1) / L.Count));
    }
    const TColor c[4] = {ScaleColor(clMenu, Scale(1.25)), ScaleColor(clMenu, Scale(0.75)), top,
                         bottom};
    Gradient(B, 0, 0, w - 1, h - 1, c);
  }
  if (L.Separator) {
    // An etched line: shadow over highlight, one logical pixel each.
    const TRect shadow = S.Rect(0, 4, 0, 4), light = S.Rect(0, 5, 0, 5);
    B.Bar(0, shadow.Top, w - 1, shadow.Bottom, clBtnShadow, ef16);
    B.Bar(0, light.Top, w - 1, light.Bottom, clBtnHighlight, ef16);
    // Separators never get selection drawing.
    return;
  }
  if (!L.Selected) return;
  if (!Texture) {
    B.Bar(clHighlight, ef16);
  } else if (L.BarItem) {
    const TColor c[4] = {ScaleColor(clMenu, Scale(4.0 / 3)), ScaleColor(clMenu, Scale(2.0 / 3)),
                         ScaleColor(clMenu, Scale(4.0 / 3)), ScaleColor(clMenu, Scale(2.0 / 3))};
    const int32_t frame = S.Thickness();
    // The gradient sits inside the frame that Border draws around it, both frame pixels thick.
    Gradient(B, frame, frame, w - 1 - frame, h - 1 - frame, c);
    B.Border(0, 0, w - 1, h - 1, clBtnHighlight, clBtnShadow, frame, ef16);
  } else {
    const TColor c[4] = {
        ScaleColor(clHighlight, Scale(4.0 / 3)), ScaleColor(clHighlight, Scale(2.0 / 3)),
        ScaleColor(clHighlight, Scale(4.0 / 3)), ScaleColor(clHighlight, Scale(2.0 / 3))};
    Gradient(B, 0, 0, w - 1, h - 1, c);
  }
}

TMenuIconKind MenuIconKind(const TMenuItemLook& L, bool HasImage, bool HasBitmap) {
  // The order sets priority: pictures only for non-bar items, then radio over check.
  if (L.Separator) return mikNone;
  if (HasImage && !L.BarItem) return mikImageList;
  if (HasBitmap && !L.BarItem) return mikBitmap;
  if (L.Radio) return mikRadio;
  if (L.Checked) return mikCheck;
  return mikNone;
}

int32_t DrawMenuIconCell(TDBitmap& B, const TMenuItemLook& L, TMenuIconKind Kind,
                         const TDBitmap* Picture, TColor TextColor, const TPixelScale& S) {
  // Centres the cell vertically, in logical pixels.
  const int32_t top = (S.Logical(B.Height()) - MenuIconCell) / 2;
  const TRect cell = S.Rect(0, top, MenuIconCell - 1, top + MenuIconCell - 1);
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
      // Drawn one logical pixel inside the cell.
      B.Bmp(S.Edge(1), S.Edge(top + 1), image, ef16);
      // With a picture the returned width is its logical width; otherwise it stays MenuIconSize.
      iconWidth = S.Logical(Picture->Width());
      // Only image-list icons get a frame when selected, and not when the check frame below
      // follows.
      if (Kind == mikImageList && L.Selected && !L.Checked)
        B.Border(cell.Left, cell.Top, cell.Right, cell.Bottom, clBtnHighlight, clBtnShadow,
                 S.Thickness(), ef16);
    }
    break;
  case mikCheck:
    // The platform's check mark: 7 x 7 pixels inside an 11 x 11 square at
    // (4, top + 3), each column three pixels high, falling two pixels and
    // rising four.
    FillColumns(B, S, 4 + 2, 7, TextColor, [&](double U) {
      // U=0 gives top+7, U=2 the lowest point top+9, and U=6 top+5.
      const double y = top + 3 + 2 + (U <= 2 ? 2 + U : 6 - U);
      return std::pair(y, y + 3);
    });
    break;
  // mikRadio and mikNone draw no glyph here; the check frame below still follows L.Checked.
  default:
    break;
  }
  // Drawn after the icon, so the frames lie over it.
  if (L.Checked && !L.Separator) {
    const TRect inner = S.Rect(1, top + 1, MenuIconCell - 2, top + MenuIconCell - 2);
    B.Border(inner.Left, inner.Top, inner.Right, inner.Bottom, cl3DDkShadow, cl3DLight,
             S.Thickness(1), ef06);
    B.Border(cell.Left, cell.Top, cell.Right, cell.Bottom, clBtnShadow, clBtnHighlight,
             S.Thickness(), ef16);
  }
  return iconWidth;
}

void DrawMenuSubMenuArrow(TDBitmap& B, TColor Color, const TPixelScale& S) {
  // A triangle pointing right, four pixels wide and seven high at its base,
  // centred in the height.
  const int32_t x = S.Logical(B.Width()) - 9, y = S.Logical(B.Height()) / 2;
  // U=0 spans rows y-3 to y+3 (seven rows), U=3 only row y.
  FillColumns(B, S, x, 4, Color, [&](double U) { return std::pair(y - 3 + U, y + 4 - U); });
}

int32_t MenuTextLeft(const TMenuItemLook& L, TMenuIconKind Kind, int32_t IconWidth) {
  const bool icon = Kind == mikImageList || Kind == mikBitmap;
  // Bar items without a picture start the text at 6, ignoring IconWidth.
  return icon || !L.BarItem ? IconWidth + 6 : 6;
}

std::vector<std::u16string> MenuIconCandidates(const std::u16string& Name) {
  std::vector<std::u16string> names;
  std::u16string base = DelTrailingDigits(Name);
  // Each pass cuts at the last capital: "FileSaveAs" yields "FileSaveAs", "FileSave", "File", and
  // cutting "File" at 0 leaves an empty base that ends the loop.
  while (!base.empty()) {
    names.push_back(base);
    size_t cut = std::u16string::npos;
    for (size_t i = base.size(); i-- > 0;)
      if (base[i] >= u'A' && base[i] <= u'Z') {
        cut = i;
        break;
      }
    // With no capital left, as in "open", the name is already listed and the loop ends.
    if (cut == std::u16string::npos) break;
    base.resize(cut);
  }
  return names;
}

void PrepareMenuIcon(TDBitmap& Icon, int32_t Size) {
  if (Icon.Empty()) return;
  // Icons with ColorCount(16) below 16 get GenerateRGB with white, black, white, black over the
  // whole bitmap at ef06 before resizing.
  if (Icon.ColorCount(16) < 16) {
    const TColor c[4] = {clWhite, clBlack, clWhite, clBlack};
    Icon.SetFullRect();
    Icon.GenerateRGB(12, c, nullptr, ef06);
  }
  // Always square, Size by Size.
  Icon.Resize(Size, Size);
}

bool ToolPanelAccepts(const std::u16string& Name) {
  static const char16_t* const skipped[] = {
      u"Exit1",           u"Register1",         u"Unregister1",
      u"DeleteFile1",     u"ShowSplashScreen1", u"PrinterSetup1",
      u"FileExtensions1", u"Sounds1",           u"RegisterStartup1"};
  // rfind at 0 tests the prefix, so any name starting with "View" is refused; the listed names
  // must match exactly, letter case included.
  if (Name.empty() || Name.rfind(u"View", 0) == 0) return false;
  return std::none_of(std::begin(skipped), std::end(skipped),
                      [&](const char16_t* S) { return Name == S; });
}

} // namespace lentiva
