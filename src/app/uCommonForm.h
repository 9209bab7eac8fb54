#pragma once
// The user-interface half of the framework's start-up: the common menu
// entries as real menu entries, the message dialog and the message history.
#include <functional>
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
// Every open window follows a changed background texture or colour at once.
void WindowOptionChanged(int Option);
// The Global Options dialog; its changes take effect through OptionChanged.
void ShowGlobalOptions();
// The program's icon for every window (the installed theme icon, else the
// pictures of the graphics folder), and the name the desktop matches the
// program's windows to its desktop entry by.
void InstallApplicationIcon();
// The form's main menu (else its first popup menu) gets the common entries
// and is drawn by the program with its pictures; a panel named "PanelTool"
// gets buttons for its items.
void PrepareFormMenu(QWidget* Form);
// InitCommonForm, then PrepareFormMenu, and Form translated; on the first
// run for this user with a display, the Global Options dialog opens once the
// message loop runs, after the main window has appeared.
//
// A window started minimised ("-Minimized", as the logon entry starts the
// program) stays minimised: a dialog over it would bring it back, so the
// first run's dialog waits until the user restores the window.
void InitCommonFormUI(QWidget* Form);
// Runs Action once the message loop runs and Form is not minimised: at once
// then, or when the user first restores it.
void WhenNotMinimized(QWidget* Form, std::function<void()> Action);

// Messages shown in a dialog (with a display) or written to the terminal
// (without); Remove restores plain logging.
void InstallDialogMessages();
void InstallTerminalMessages();
void RemoveMessagePresenter();

// The run's messages in a window.
void ShowMessageHistory();

} // namespace lentiva
