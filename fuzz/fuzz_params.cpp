// Command-line splitting and parameter execution on arbitrary text (the bytes
// read as UTF-8, as the process's arguments and forwarded command lines are):
// the whole line, and the line once more as one token.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzParams.h"
#include "FuzzSupport.h"
#include "platform/uUnicode.h"

using namespace lentiva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzz::RegisterProgramParams();
  const std::u16string text = FromUtf8(std::string_view(reinterpret_cast<const char*>(Data), Size));
  ReadCommandLine(text);
  ExecuteParam(text);
  fuzz::Forget();
  return 0;
}
