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
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  const TInstanceMessage message = DecodeInstanceMessage(bytes);
  // Only a message of the allowed length without NUL may be taken.
  if (message.Accepted &&
      (Size == 0 || Size > MaxForwardedCommandLine || bytes.find('\0') != std::string_view::npos))
    __builtin_trap();
  if (message.Accepted != message.Refusal.empty()) __builtin_trap();
  if (message.Accepted) ReadCommandLine(message.CommandLine);
  fuzz::Forget();
  return 0;
}
