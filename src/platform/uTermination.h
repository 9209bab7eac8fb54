#pragma once
// A termination the user asked for with SIGTERM or SIGINT (Ctrl+C). The
// signal handler only records it and writes one byte into a pipe, so that
// the user-interface thread wakes up in whatever loop it runs (the main loop
// or a dialog's) and shuts the program down normally. Long work on the
// user-interface thread, such as reading a big file at start-up, may poll
// TerminationRequested and give up early.
namespace lentiva {

// Installs the handlers of SIGTERM and SIGINT (once); false when the pipe
// cannot be made, and the signals then keep their default action.
bool InstallTerminationSignals();
// The pipe's end that becomes readable when a termination is requested; -1
// before InstallTerminationSignals.
int TerminationFd();
// Empties the pipe (after its reader woke up).
void DrainTerminationFd();

bool TerminationRequested();
// What the signal handler does; safe inside a signal handler.
void RequestTermination();
// Forgets a request (tests).
void ResetTermination();

} // namespace lentiva
