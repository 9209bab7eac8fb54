#pragma once
// Translating windows through the application's dictionary, while a
// language is chosen: a window's caption (not the main window's, which shows
// the run's status) and the texts of everything it owns: hints, labels,
// buttons and check boxes, group titles, combo box items (the selection
// kept), list column captions and menus.
//
// - Each window is translated once: TDForm translates a window just before
//   it first appears; the framework's start-up translates the main window.
// - Texts a window has already put through the dictionary itself (a message
//   text, a dialog caption) are left as they are, never translated twice.
// - The dictionary drops keyboard accelerators. A caption that had one gets
//   one again: the first letter of its translation, word starts first, that
//   no other control of its window, or item of its menu, uses yet.
// - A label or check box that no layout sizes is widened when its
//   translation needs more room, so no caption is cut.
// - The arrow captions of the program's buttons ("Left", "Right", "Up",
//   "Down") draw arrows and stay as they are.
class QMenu;
class QObject;
class QWidget;

namespace lentiva {

void TranslateForm(QWidget* Form);
void TranslateComponent(QObject* Component);
// Every item of the menu and its submenus.
void TranslateMenu(QMenu* Menu);

} // namespace lentiva
