#pragma once
// The program from start to end: the application object, the framework's
// start-up, the main window, the message loop and the shutdown. Without a
// display it runs on Qt's offscreen platform and reports its state to the
// terminal once a second.
//
// SIGINT and SIGTERM end the program normally (settings stored, log
// finished) whenever they come: during start-up, which then stops at its next
// step and shuts down, and with any dialog open, which closes unanswered
// before the main window closes; no message dialog shows after them.
//
// Terminal habits: without a display, a command line made only of "Help"
// (or --help, -h) and "--version" ends after printing; a problem of the
// command line (an unknown parameter, a value a parameter cannot use, a
// duration without a run) is written to standard error naming the parameter
// as typed, and the program ends with exit code 2 without starting anything.
// A command line of "--version" alone is answered at once, before anything
// starts. A display named in the environment that cannot be opened is
// reported in one line and the program runs as without a display. Qt's own
// messages go to the log, not to the terminal (critical ones to both).

namespace lentiva {

// True when no display is at hand (no DISPLAY and no WAYLAND_DISPLAY) or the
// offscreen platform is asked for.
bool NoDisplay();

// The exit codes of the program.
enum TExitCode {
  ecNormal = 0,
  ecHandedOver = 1,     // the command line was handed over to a running copy
  ecBadCommandLine = 2, // without a display: a command line with a problem
  ecNotAcknowledged = 3 // a running copy did not acknowledge the hand-over
};

int RunProgram(int argc, char** argv);

} // namespace lentiva
