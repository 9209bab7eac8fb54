// Pictures through the program's picture registry, as a picture file is
// loaded: the first byte chooses the extension (the program's own BMP, PPM
// and TGA readers), the rest is the file.
#include "FuzzPictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const char16_t* const extensions[] = {u"bmp", u"ppm", u"tga"};
  return lentiva::fuzz::FuzzRegistryPicture(extensions, 3, Data, Size);
}
