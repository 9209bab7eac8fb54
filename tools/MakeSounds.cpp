// Writes the program's own sounds: lentiva_make_sounds [folder], by default
// the source tree's data/Sounds/. Run it after changing MakeSounds.h and
// commit the files it writes.
#include <cstdio>
#include <string>

#include "MakeSounds.h"
#include "framework/uFiles.h"
#include "platform/uUnicode.h"

int main(int argc, char** argv) {
  using namespace lentiva;
  std::string folder = argc > 1 ? argv[1] : LENTIVA_SOURCE_DIR "/data/Sounds/";
  if (folder.empty() || folder.back() != '/') folder += '/';
  if (!CreateDirs(FromUtf8(folder)) || !tools::WriteDefaultSounds(FromUtf8(folder))) {
    std::fprintf(stderr, "lentiva_make_sounds: cannot write the sounds to %s\n", folder.c_str());
    return 1;
  }
  std::printf("%s\n", folder.c_str());
  return 0;
}
