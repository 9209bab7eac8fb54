#pragma once
// Shared by the fuzz targets whose readers take files: a private folder for
// the input written as a file, and messages kept from piling up (without a
// user interface every report only lands in the message history).
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/uMsg.h"
#include "platform/uUnicode.h"

namespace lentiva::fuzz {

// The target's own folder (ends with "/"), removed when the target ends.
inline const std::string& Folder() {
  // Never destroyed, so that the clean-up at exit can still read it.
  static const std::string* const folder = [] {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/lentiva-fuzz-XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    auto* name = new std::string(tmpl + "/");
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Folder(), ec);
    });
    return name;
  }();
  return *folder;
}

// Writes the bytes to Name in the folder and returns the file's name.
inline std::u16string WriteInput(const std::string& Name, const uint8_t* Data, size_t Size) {
  const std::string path = Folder() + Name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (Size > 0 && std::fwrite(Data, 1, Size, f) != Size) std::abort();
  std::fclose(f);
  return FromUtf8(path);
}

// Called at the end of each input.
inline void Forget() {
  ClearMessageHistory();
}

} // namespace lentiva::fuzz
