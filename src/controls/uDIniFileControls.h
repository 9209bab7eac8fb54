#pragma once
// The settings file's read-or-write helpers for controls, menu items and
// windows. Each takes the settings object first, then the arguments of the
// settings file's own RW operations; Save true stores the control's state,
// Save false loads it. While a value is loaded the control's signals are
// blocked, so loading never runs a change handler.
//
// Keys: a control's key is its objectName through ControlNameToText
// (ComboBoxThreads gives Threads); a menu item's key is its objectName (or,
// when empty, that of its sub-menu) through MenuItemNameToText only. Windows,
// list views and list boxes use their objectName as the section.
//
// Windows on Qt:
// - A window is resizable when the user can change its size: its minimum and
//   maximum sizes differ (setFixedSize, or a layout with the SetFixedSize
//   constraint, makes it fixed).
// - Qt has no position rule of its own: a window shows where it was moved to.
//   Every window is therefore taken as placed "as designed", the rule that
//   loading sets anyway, so Left and Top are always kept, and Width and
//   Height whenever the window is resizable. Coordinates are those of Qt's
//   virtual desktop, which spans every monitor, so no monitor placement is
//   needed either.
// - Left and Top are the window's frame origin (what move() takes), Width and
//   Height its client size (what resize() takes), so stored values come back
//   exactly.
#include <cstdint>
#include <string>
#include <type_traits>

#include "framework/uDIniFile.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QTreeView;
class QWidget;

namespace lentiva {

class TDButton;

enum TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };
extern const char16_t* const WindowStateNames[3];
extern const TEnumTypeInfo WindowStateTypeInfo;

// The state a window is stored with: a minimised window counts as normal.
TWindowState StoredWindowState(const QWidget* Form);
void ApplyWindowState(QWidget* Form, TWindowState State);
bool IsResizable(const QWidget* Form);

// Window state ("WindowState", resizable windows only), Left and Top, and for
// resizable windows Width and Height. A maximised window being stored keeps
// the bounds stored before, its normal ones; a first load centres the window
// (over the active window for a TDForm, else in its screen's work area).
void RWFormPos(TDIniFile& Ini, QWidget* Form, bool Save);
// RWFormPos, then the visibility under "Visible" (default true), applied.
void RWFormPosV(TDIniFile& Ini, QWidget* Form, bool Save);

// A drop-down list (not editable) keeps its item index, an editable combo
// box its text.
void RWComboBox(TDIniFile& Ini, const std::u16string& Section, QComboBox* ComboBox, bool Save);
void RWEdit(TDIniFile& Ini, const std::u16string& Section, QLineEdit* Edit, bool Save);
// The button's down state.
void RWButton(TDIniFile& Ini, const std::u16string& Section, TDButton* Button, bool Save);
void RWCheckBox(TDIniFile& Ini, const std::u16string& Section, QCheckBox* CheckBox, bool Save);

// Section: the view's name. Width0, Width1, ...: the width of the column at
// each position; when the header's sections are movable, Index0, Index1,
// ...: the column (logical index) at each position. QTreeWidget is a
// QTreeView.
void RWListView(TDIniFile& Ini, QTreeView* ListView, bool Save);
// Section: the list's name. Index0, Index1, ...: each item's selected state.
void RWListBox(TDIniFile& Ini, QListWidget* ListBox, bool Save);

// The menu item's checked state. Checking an item makes it checkable; a
// sub-menu is the action's menu, its sub-items that menu's actions
// (separators count, as positions).
void RWMenuItem(TDIniFile& Ini, const std::u16string& Section, QAction* MenuItem, bool Save);
void RWBoolM(TDIniFile& Ini, const std::u16string& Section, QAction* MenuItem, bool Save);
// Value under the item's key; loading also shows it: with SubMenu the
// sub-item at position Value (0 or 1) is checked, otherwise the item itself
// is checked as Value says.
void RWBoolM(TDIniFile& Ini, const std::u16string& Section, QAction* MenuItem, bool& Value,
             bool Save, bool SubMenu);

std::u16string MenuItemKey(const QAction* MenuItem);
// Checks the sub-item at Position when the item has a sub-menu with such a position.
void CheckSubItem(QAction* MenuItem, int64_t Position);

// A number under the item's key, in any of the seven integer widths of
// RWNum; loading with SubMenu checks the sub-item at that position.
template <class T>
void RWNumM(TDIniFile& Ini, const std::u16string& Section, QAction* MenuItem, T& Value, bool Save,
            bool SubMenu) {
  static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) <= 8,
                "RWNumM takes the integer widths of RWNum");
  Ini.RWNum(Section, MenuItemKey(MenuItem), Value, Save);
  if (!Save && SubMenu) CheckSubItem(MenuItem, int64_t(Value));
}

// An enumeration by identifier under the item's key (not the type's name);
// loading checks the sub-item at its position.
void RWEnumM(TDIniFile& Ini, const std::u16string& Section, QAction* MenuItem,
             const TEnumTypeInfo& TypeInfo, uint8_t& Value, bool Save);
template <class E>
void RWEnumM(TDIniFile& Ini, const std::u16string& Section, QAction* MenuItem,
             const TEnumTypeInfo& TypeInfo, E& Value, bool Save) {
  static_assert(sizeof(E) == 1, "RWEnumM takes enumerations held in one byte");
  uint8_t v = uint8_t(Value);
  RWEnumM(Ini, Section, MenuItem, TypeInfo, v, Save);
  Value = E(v);
}

} // namespace lentiva
