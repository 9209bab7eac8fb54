#pragma once
// The short-lived threads the program starts for work that must not hold up
// the window: the update check and handing files to the desktop. Each one
// ends by itself when its procedure returns.
//
// Unlike threads that simply free themselves, these are counted, so that the
// shutdown can tell them to stop and wait for them (bounded) before it frees
// the services they use: the messages, the settings, the log. A procedure
// that waits on something slow (the network) polls StopRequested and gives
// up when it is set. One that has not ended within the wait is left to end on
// its own; by then the user-interface port is shut, so it can no longer reach
// a window.
#include <cstdint>
#include <functional>

namespace lentiva {

// Runs Procedure on a new counted thread. An exception leaving Procedure is
// logged, never raised.
void StartThread(std::function<void()> Procedure);

// True once the shutdown has asked the threads to stop.
bool StopRequested();

// Asks every counted thread to stop and waits up to TimeoutMs milliseconds for
// them all to end; true when none is left running, and then the request is
// over. Otherwise it stays, for the threads left and any started afterwards,
// until AllowThreads.
bool StopThreads(int64_t TimeoutMs);

// Clears the stop request (start-up).
void AllowThreads();

// Counted threads still running.
int32_t RunningThreadCount();

// How long the shutdown waits for the threads.
constexpr int64_t ThreadStopWaitMs = 2000;

} // namespace lentiva
