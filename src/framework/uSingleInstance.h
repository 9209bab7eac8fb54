#pragma once
// One running instance per program file. The first start listens on an
// owner-only Unix-domain socket named after the program file's path; a second
// start hands its command line to it and ends. The first instance executes the
// forwarded command line on the user-interface thread with ReadCommandLine.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace lentiva {

// Longest forwarded command line accepted, in UTF-8 bytes; longer ones are
// refused and logged.
constexpr size_t MaxForwardedCommandLine = 32768;

// The command line in the bytes a later start sent (UTF-8); false for none
// and for more than MaxForwardedCommandLine bytes.
bool DecodeForwardedCommandLine(std::string_view Bytes, std::u16string& CommandLine);

// The program file's path (symbolic links resolved).
std::u16string InstanceName();
// The socket that the instance of InstanceName listens on, in XDG_RUNTIME_DIR,
// else in a private folder under /tmp; empty when no private folder is at hand.
std::string InstanceSocketPath(const std::u16string& InstanceName);

// False when another instance runs: this process's command line has then been
// handed to it, and the caller ends with exit code 1. True otherwise: this
// process is the instance and listens for later starts.
bool InitSingleInstance();
bool InitSingleInstance(const std::u16string& InstanceName, const std::u16string& CommandLine);
// Stops listening and removes the socket (program end).
void DoneSingleInstance();

// Runs, on the calling (user-interface) thread, every command line forwarded
// since the last call; returns how many ran.
int ProcessForwardedCommandLines();

// Ports installed by the user interface. ForwardedCommandLineHook is called on
// the listening thread after a command line was queued: it must make the
// user-interface thread call ProcessForwardedCommandLines. BringToFrontHook is
// called on the user-interface thread before a forwarded command line runs: it
// shows the main window, or brings it to the front, unless it is minimised.
extern std::function<void()> ForwardedCommandLineHook;
extern std::function<void()> BringToFrontHook;

} // namespace lentiva
