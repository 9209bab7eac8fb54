#pragma once
// Handing files, folders and web addresses to the desktop: each request runs
// on a short-lived thread of its own, so that a slow handler never blocks the
// window.
#include <functional>
#include <string>

#include "framework/uFrameworkState.h"

namespace lentiva {

// Opens Target with the desktop's handler: Framework.ShellOpenHook, or
// ShellOpen where the user interface installed none.

// The default handler: xdg-open with Target as its one argument, never
// through a shell. xdg-open takes no further arguments, so Params is unused.
// Without xdg-open the answer is ShellOpenerMissing.
std::u16string ShellOpen(const std::u16string& Target, const std::u16string& Params);
extern const char16_t ShellOpenerMissing[];

// Opens FileName (environment variables in percent signs expanded) on its own
// thread; retries while the retry question says so. When the desktop has no
// opener at all the error says what is missing, without offering a retry
// that could not help.
void ShellExecuteAsync(const std::u16string& FileName, const std::u16string& Params);

} // namespace lentiva
