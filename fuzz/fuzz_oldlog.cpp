// A log left by an older version in the program folder, from arbitrary bytes,
// taken over by the log's start. A file the program can decode is taken over
// (rewritten or moved) and leaves the program folder; one it cannot decode
// stays there untouched.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "framework/uFiles.h"
#include "framework/uLog.h"
#include "platform/uUnicode.h"
#include "util/uFile.h"

using namespace lentiva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string folder = fuzz::Folder();
  std::filesystem::create_directories(folder + "prog");
  Folders.ProgramDir = FromUtf8(folder + "prog/");
  Folders.LogFileName = FromUtf8(folder + "Log/Lentiva.log");
  const std::string old = folder + "prog/" + ToUtf8(ProgramInternalName()) + ".log";
  const std::string bytes(reinterpret_cast<const char*>(Data), Size);
  fuzz::WriteInput("prog/" + ToUtf8(ProgramInternalName()) + ".log", Data, Size);
  InitLog();
  DoneLog();

  int markLength;
  const TFileCharset charset = CharsetOfMark(bytes, fcAnsi, markLength);
  std::u16string text;
  const bool decodable =
      DecodeText(std::string_view(bytes).substr(size_t(markLength)), charset, text);
  FILE* f = std::fopen(old.c_str(), "rb");
  if (decodable == (f != nullptr)) __builtin_trap();
  if (f) {
    std::string back;
    for (int c; (c = std::fgetc(f)) != EOF;) back += char(c);
    std::fclose(f);
    if (back != bytes) __builtin_trap();
    std::remove(old.c_str());
  }
  std::filesystem::remove_all(folder + "Log");
  fuzz::Forget();
  return 0;
}
