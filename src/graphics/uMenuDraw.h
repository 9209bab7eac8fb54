#pragma once
// The look of the program's menu items without any window: an item's size,
// its colours, background, separator, icon cell and check marks drawn into
// the shared item bitmap, the names under which an item's icon is looked
// for, how an icon is prepared, and which items the tool panel shows. The
// item's texts are drawn by the menus on top.
//
// On a scaled screen the item bitmap holds device pixels: the functions take
// the positions in logical pixels and the scale that maps them, so that lines,
// frames and marks come out at the screen's resolution.
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/uDBitmap.h"
#include "graphics/uPixelScale.h"

namespace lentiva {

// One item as it is drawn.
struct TMenuItemLook {
  bool BarItem = false; // directly on a menu bar; otherwise a popup item
  bool Separator = false;
  bool Selected = false;
  bool Disabled = false;
  bool Checked = false;
  bool Radio = false;
  bool Default = false;
  bool Inactive = false; // the menu bar of an inactive window
  // Position k of n items in its popup, for the background's gradient.
  int Index = 0;
  int Count = 0;
};

// The icon cell's square and the size of an item's picture, in logical pixels.
constexpr int32_t MenuIconCell = 18;
constexpr int32_t MenuIconSize = 16;
// The name's ending of a picture drawn for twice the resolution
// ("Exit@2x.png" beside "Exit.png"), which scaled screens show.
constexpr char16_t MenuIconLargeSuffix[] = u"@2x";

// Width and height of an item: a popup item reserves 22 pixels for its icon
// cell, a shortcut takes its width and 8 more, a sub-menu arrow 8.
// ShortcutWidth < 0 means no shortcut.
TPoint MenuItemSize(bool Popup, bool Separator, int32_t CaptionWidth, int32_t ShortcutWidth,
                    bool HasSubMenu, int32_t TextHeight);

// The text colour and the colour of its one-pixel shadow (clNone for none).
void MenuItemColors(const TMenuItemLook& Look, TColor& Text, TColor& Shadow);

// The background of the item (Bitmap sized to the item): plain clMenu, or
// with Texture the gradients that run once over a whole popup; for a
// separator its etched line; for a selected item its highlight.
void DrawMenuItemBackground(TDBitmap& Bitmap, const TMenuItemLook& Look, bool Texture,
                            const TPixelScale& Scale = {});

// What the icon cell shows.
enum TMenuIconKind : uint8_t { mikNone, mikImageList, mikBitmap, mikRadio, mikCheck };
TMenuIconKind MenuIconKind(const TMenuItemLook& Look, bool HasImage, bool HasBitmap);
// Draws the icon cell (the picture of an image list or of the item, or the
// check mark; the radio mark is text and drawn by the caller), then the
// frames of a checked item. Picture holds device pixels: the picture's
// logical size times the ratio. Returns the icon width W in logical pixels
// that the text starts after (W + 6).
int32_t DrawMenuIconCell(TDBitmap& Bitmap, const TMenuItemLook& Look, TMenuIconKind Kind,
                         const TDBitmap* Picture, TColor TextColor, const TPixelScale& Scale = {});
// The arrow of an item with a sub-menu, in the 8 pixels at its right.
void DrawMenuSubMenuArrow(TDBitmap& Bitmap, TColor Color, const TPixelScale& Scale = {});
// Where the text starts: after the icon for a popup item or a drawn icon.
int32_t MenuTextLeft(const TMenuItemLook& Look, TMenuIconKind Kind, int32_t IconWidth);

// The file names (without ".png") an item named Name takes its icon from,
// in the order they are tried: the name without trailing digits, then cut
// before its last capital letter again and again ("ViewLogFile1": ViewLogFile,
// ViewLog, View).
std::vector<std::u16string> MenuIconCandidates(const std::u16string& Name);
// A loaded icon made ready: a picture of few colours gets a white-to-black
// shading, then every icon is resized to Size x Size (16 x 16, or 32 x 32
// for its version of twice the resolution).
void PrepareMenuIcon(TDBitmap& Icon, int32_t Size = MenuIconSize);

// Whether an item of this name may get a tool-panel button (its other
// conditions aside).
bool ToolPanelAccepts(const std::u16string& Name);

} // namespace lentiva
