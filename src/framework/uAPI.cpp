/*
 * Hands a file, folder or address to the desktop by starting xdg-open directly with posix_spawnp,
 * waiting for it and turning the outcome into an error text that is empty on success.
 * ShellExecuteAsync runs that opener, or the installed hook, on a thread of its own and repeats it
 * while the user asks for a retry. A missing opener and a program that is stopping end the
 * attempts without a question.
 */
#include "framework/uAPI.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

#include "framework/uFiles.h"
#include "framework/uNewThread.h"
#include "platform/uSystem.h"
#include "platform/uUnicode.h"
#include "util/uLogger.h"
#include "util/uMessages.h"

// The child gets the program's environment, which xdg-open needs to find the desktop.
extern char** environ;

namespace lentiva {

const char16_t ShellOpenerMissing[] =
    u"The program xdg-open, which hands files and addresses to the desktop's programs, is not "
    u"installed (it comes with the package xdg-utils)";

std::u16string ShellOpen(const std::u16string& Target, const std::u16string&) {
  std::string program = "xdg-open";
  std::string target = ToUtf8(Target);
  // The argument list ends with a null pointer as posix_spawnp requires.
  char* argv[] = {program.data(), target.data(), nullptr};
  pid_t pid;
  const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  // posix_spawnp returns its error instead of setting errno; ENOENT means no xdg-open on the
  // search path.
  if (error == ENOENT) return ShellOpenerMissing;
  if (error != 0) return u"xdg-open: " + FromUtf8(SystemErrorText(error));
  int status = 0;
  // An interrupted wait is repeated; any other failure ends with its text.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return u"xdg-open: " + FromUtf8(SystemErrorText(errno));
  // Only a normal exit with code 0 counts as success; a child ended by a signal reports code -1.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  return u"xdg-open failed with exit code " +
         FromUtf8(std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
}

void ShellExecuteAsync(const std::u16string& FileName, const std::u16string& Params) {
  LogAdd(u"ShellExecute " + FileName + u" " + Params, mlDebug);
  // The handlers are copied: the thread must not see them change under it.
  StartThread([FileName, Params, open = Framework.ShellOpenHook] {
    // Expanded on this thread, once, before the first attempt.
    const std::u16string target = ExpandDir(FileName);
    for (;;) {
      const std::u16string error = open ? open(target, Params) : ShellOpen(target, Params);
      if (error.empty()) return;
      // Nobody is left to answer once the program ends.
      if (StopRequested()) {
        LogAdd(error + u": " + FileName, mlError);
        return;
      }
      // Matched against the exact text ShellOpen returns; a hook that returns the same text is
      // treated alike.
      if (error == ShellOpenerMissing) {
        ErrorMsg(error + u": %1 cannot be opened.", {FileName});
        return;
      }
      // Asked on the user-interface thread; this thread waits for the answer.
      if (!IOErrorRetry(FileName, error)) return;
    }
  });
}

} // namespace lentiva
