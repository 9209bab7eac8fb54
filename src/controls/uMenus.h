#pragma once
// The program's menus: items drawn by the program (gradient backgrounds, an
// icon cell, a stepped text shadow, the shortcut right-aligned) with icons
// looked up by the item's name in the graphics folder, a tool panel of small
// buttons built from a menu, and copying and synchronising item trees.
//
// On Qt a menu is a QMenu (a popup, or the sub-menu of an item) or a
// QMenuBar (a main menu); its items are its actions, and an item with
// sub-items is an action with a menu. An item's name is its objectName (or,
// when that is empty, its sub-menu's), its tag the action's data. The items
// are drawn through a style installed on each popup, so that QMenu keeps its
// keyboard navigation, mnemonics and accessibility; the items directly on a
// menu bar keep the platform's look. A "system check mark" is the program's
// own, as the platform has no bitmap for it, and each popup item is a check
// mark's width wider than measured, as the platform makes items drawn by
// their owner, which keeps a caption clear of its shortcut.
//
// On a scaled screen an item is drawn at the screen's resolution, so that its
// text, frames and marks are as sharp as the rest of the desktop, and an icon
// shows its picture drawn for twice the resolution where the "Images" folder
// has one beside it (the name ending in "@2x", "Exit@2x.png" beside
// "Exit.png"); other pictures are enlarged. Where a picture is transparent
// the item's background shows through.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/uControlsState.h"

class QAction;
class QFont;
class QMenu;
class QSize;
class QWidget;

namespace lentiva {

class TDBitmap;

// An item's name: its objectName, or that of its sub-menu when it has none.
std::u16string MenuItemName(const QAction* Item);

// The picture of an item; null when it has none. Setting it drops the
// item's large picture.
TDBitmap* MenuItemBitmap(const QAction* Item);
void SetMenuItemBitmap(QAction* Item, const std::shared_ptr<TDBitmap>& Bitmap);
// The item's picture drawn for twice the resolution, which a scaled screen
// shows in place of the enlarged picture; null when it has none.
TDBitmap* MenuItemLargeBitmap(const QAction* Item);
void SetMenuItemLargeBitmap(QAction* Item, const std::shared_ptr<TDBitmap>& Bitmap);

// A menu's image list: pictures its items show by index. BeforeDraw runs
// before each item of the menu is drawn, so a list can paint its picture
// for that item.
struct TMenuImageList {
  std::vector<std::shared_ptr<TDBitmap>> Images;
  std::function<void(QAction* Item)> BeforeDraw;
};
void SetMenuImages(QMenu* Menu, const std::shared_ptr<TMenuImageList>& Images);
TMenuImageList* MenuImages(const QMenu* Menu);
// The item's index into its menu's image list; -1 for none.
int MenuItemImageIndex(const QAction* Item);
void SetMenuItemImageIndex(QAction* Item, int Index);

// The font family the marks of radio items are drawn in is
// Controls.MenuMarkFontFamily.

// The measured size of an item of a popup (Popup) or of a bar, in Font.
QSize MeasureMenuItem(const QAction* Item, const QFont& Font, bool Popup);

// Makes a popup menu, or every popup below a menu bar, drawn by the program
// and loads the icons of items that have neither a picture nor an image.
// Menus added later are not affected.
void OwnerDrawMenu(QWidget* MenuOrBar);
// Looks for the item's icon in the "Images" folder of the graphics folder
// under the names MenuIconCandidates gives, and for its large version under
// the same name with MenuIconLargeSuffix; true when one was found.
bool LoadMenuIcon(QAction* Item);

// Adds a small button for every suitable item below MenuOrBar to Panel
// (through its layout when it has one, else side by side); a separator
// bevel goes before the first button of each further menu level.
void FillToolPanel(QWidget* MenuOrBar, QWidget* Panel);

// New items in Target for every item of Source (a QMenu or QMenuBar),
// named the source's name + "1", with its default, group, radio, tag,
// shortcut, hint and a click that runs the source's; sub-items recursively.
void CopyMenuItems(QWidget* Source, QWidget* Target);
// Copies caption, checked, enabled and visible from Source's items to
// Target's, pairing them from the last one backwards.
void SyncMenuItems(QWidget* Source, QWidget* Target);

} // namespace lentiva
