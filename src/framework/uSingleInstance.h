#pragma once
// One running instance per program file. The first start listens on an
// owner-only Unix-domain socket named after the program file's path; a second
// start hands its command line to it, waits for the acknowledgement and ends.
// The first instance executes the forwarded command line on the
// user-interface thread with ReadCommandLine.
//
// The listener serves every connection at once (non-blocking), each with a
// deadline for its whole message, so a silent or dripping local client never
// holds up another start. A second start that gets no acknowledgement within
// a few seconds says so (icNotAcknowledged) instead of claiming a hand-over.
// Without XDG_RUNTIME_DIR the socket lies in a folder of its own under TMPDIR
// (else /tmp), made with mode 0700 and used only when it is a folder of this
// user's that nobody else may enter. Since anybody may make that folder first
// in a shared temporary folder, a refused one is replaced by a folder of the
// same name in the user's cache folder (XDG_CACHE_HOME, else ~/.cache), so
// that the guard stays on (SingleInstanceNotice tells what was refused). Only
// when that fails too does the program run unguarded, and
// SingleInstanceProblem tells why. A second start hands its command line only
// to an instance of the same user.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "framework/uFrameworkState.h"

namespace lentiva {

// Longest forwarded command line accepted, in UTF-8 bytes; longer ones are
// refused and logged.
constexpr size_t MaxForwardedCommandLine = 32768;

// The time limits are Framework.InstanceTimeouts.

// What a start found.
enum TInstanceCheck {
  icFirst,          // this process is the instance (or runs unguarded)
  icHandedOver,     // another instance took the command line
  icNotAcknowledged // another instance runs but did not acknowledge it
};

// A message received by the instance: the command line, or why it was refused.
struct TInstanceMessage {
  bool Accepted = false;
  std::u16string CommandLine;
  std::u16string Refusal;
};
// Decodes the bytes of one connection: UTF-8 text of 1 to
// MaxForwardedCommandLine bytes without NUL.
TInstanceMessage DecodeInstanceMessage(std::string_view Bytes);

// The program file's path (symbolic links resolved).
std::u16string InstanceName();
// The socket that the instance of InstanceName listens on, in XDG_RUNTIME_DIR,
// else in a private folder under TMPDIR or /tmp, else in the user's cache
// folder; empty when no private folder is at hand (SingleInstanceProblem
// then says why).
std::string InstanceSocketPath(const std::u16string& InstanceName);

// False when another instance runs: this process's command line has then been
// offered to it (LastInstanceCheck tells whether it was acknowledged) and the
// caller ends. True otherwise: this process is the instance and listens for
// later starts.
bool InitSingleInstance();
TInstanceCheck CheckSingleInstance(const std::u16string& InstanceName,
                                   const std::u16string& CommandLine);
// The result of the last check.
TInstanceCheck LastInstanceCheck();
// Why the last check could not guard or could not hand over; empty when
// nothing went wrong.
std::u16string SingleInstanceProblem();
// What the last check refused on its way to a private folder; empty when
// nothing was refused.
std::u16string SingleInstanceNotice();
// Stops listening and removes the socket (program end).
void DoneSingleInstance();

// Runs, on the calling (user-interface) thread, every command line forwarded
// since the last call; returns how many ran.
int ProcessForwardedCommandLines();

// The ports installed by the user interface are in Framework.

} // namespace lentiva
