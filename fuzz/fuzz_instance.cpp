// What a later start (or any local client of the same user) sends to the
// running copy: the bytes decoded as a handed-over command line and, when
// accepted, executed as the running copy does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzParams.h"
#include "FuzzSupport.h"
#include "framework/uSingleInstance.h"

using namespace lentiva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzz::RegisterProgramParams();
  std::u16string commandLine;
  const bool accepted = DecodeForwardedCommandLine(
      std::string_view(reinterpret_cast<const char*>(Data), Size), commandLine);
  if (accepted != (Size > 0 && Size <= MaxForwardedCommandLine)) __builtin_trap();
  if (accepted) ReadCommandLine(commandLine);
  fuzz::Forget();
  return 0;
}
