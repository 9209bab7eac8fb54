#pragma once
// The user-interface half of the framework's start-up: the common menu
// entries as real menu entries, the message dialog and the message history.
#include <string>

class QMenuBar;
class QWidget;

namespace lentiva {

// Adds the common entries to the top-level menus named File1, Options1 and
// Help1; Options1 gets the language submenu first when language files exist.
// Choosing a language there says that it takes full effect at the next start
// (the windows already open keep their language).
void CreateCommonMenu(QMenuBar* Menu);
// The forms and drawn controls follow the global options read from the
// settings (background texture and colour); call before creating windows.
void ApplyWindowOptions();
// The form's main menu (else its first popup menu) gets the common entries
// and is drawn by the program with its pictures; a panel named "PanelTool"
// gets buttons for its items.
void PrepareFormMenu(QWidget* Form);
// InitCommonForm, then PrepareFormMenu, and Form translated.
void InitCommonFormUI(QWidget* Form);

// Messages shown in a dialog (with a display) or written to the terminal
// (without); Remove restores plain logging.
void InstallDialogMessages();
void InstallTerminalMessages();
void RemoveMessagePresenter();

// The run's messages in a window.
void ShowMessageHistory();

} // namespace lentiva
