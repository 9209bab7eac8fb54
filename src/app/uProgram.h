#pragma once
// The program from start to end: the application object, the framework's
// start-up, the main window, the message loop and the shutdown. Without a
// display it runs on Qt's offscreen platform and reports its state to the
// terminal once a second; SIGINT and SIGTERM close the main window normally.

namespace lentiva {

// True when no display is at hand (no DISPLAY and no WAYLAND_DISPLAY) or the
// offscreen platform is asked for.
bool NoDisplay();

// The exit code: 0 normally, 1 when another instance took over the command
// line, 2 when, without a display, the command line's "Duration" cannot be used.
int RunProgram(int argc, char** argv);

} // namespace lentiva
