// The desktop's entries for the program, from arbitrary bytes: the first line
// is the program's path, the rest the parameters of the logon entry. Each
// entry (the logon entry, a shortcut, a hidden one) is written as the program
// writes it and read back as a desktop reads it: the command it runs must be
// the program with exactly those parameters, the entry must try that
// program, and its key lines must stay lines of their own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "framework/uFiles.h"
#include "framework/uShortcuts.h"
#include "platform/uUnicode.h"

using namespace lentiva;

namespace {

// What a desktop runs for an entry's text, and the program it tries.
std::vector<std::u16string> DesktopFuzzCommand(const std::u16string& Text,
                                               std::u16string& TryExec) {
  const std::string bytes = ToUtf8(Text);
  TryExec = DesktopEntryStringValue(DesktopEntryKey(bytes, "TryExec"));
  return DesktopExecArguments(DesktopEntryStringValue(DesktopEntryKey(bytes, "Exec")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string bytes(reinterpret_cast<const char*>(Data), Size);
  // No argument of a real command line holds a NUL character.
  if (bytes.find('\0') != std::string::npos) return 0;
  const size_t end = bytes.find('\n');
  const std::u16string program = FromUtf8("/" + bytes.substr(0, end));
  const std::u16string params = end == std::string::npos ? u"" : FromUtf8(bytes.substr(end + 1));
  const std::u16string savedExe = Folders.ExeFileName, savedDir = Folders.ProgramDir;
  Folders.ExeFileName = program;
  Folders.ProgramDir = program.substr(0, program.rfind(u'/') + 1);

  std::vector<std::u16string> expected{program};
  for (const std::u16string& p : SplitParams(params)) expected.push_back(p);
  std::u16string tried;
  const std::u16string logon = DesktopEntryText(params, false, true);
  if (DesktopFuzzCommand(logon, tried) != expected || tried != program) __builtin_trap();
  const std::u16string shortcut = DesktopEntryText(u"", true, false);
  if (DesktopFuzzCommand(shortcut, tried) != std::vector<std::u16string>{program} ||
      tried != program)
    __builtin_trap();
  // Whatever the path and parameters hold, they add no line (no key) of
  // their own: the hidden entry is hidden, the logon entry is not.
  if (DesktopEntryKey(ToUtf8(shortcut), "Hidden") != u"true" ||
      !DesktopEntryKey(ToUtf8(logon), "Hidden").empty() ||
      DesktopEntryStringValue(DesktopEntryKey(ToUtf8(logon), "Path")) != Folders.ProgramDir)
    __builtin_trap();

  Folders.ExeFileName = savedExe;
  Folders.ProgramDir = savedDir;
  fuzz::Forget();
  return 0;
}
