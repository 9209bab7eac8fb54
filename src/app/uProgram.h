#pragma once
// The program from start to end: the application object, the framework's
// start-up, the main window, the message loop and the shutdown. Without a
// display it runs on Qt's offscreen platform and reports its state to the
// terminal once a second; SIGINT and SIGTERM close the main window normally.
//
// Terminal habits: without a display, a command line made only of "Help"
// (or --help, -h), "--version" and unknown parameters ends after printing;
// a command line of "--version" alone is answered at once, before anything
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
  ecBadCommandLine = 2, // without a display: an unknown parameter and nothing else asked,
                        // or a "Duration" that cannot be used
  ecNotAcknowledged = 3 // a running copy did not acknowledge the hand-over
};

int RunProgram(int argc, char** argv);

} // namespace lentiva
