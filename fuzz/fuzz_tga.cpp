// Fuzzes the TGA reader (see FuzzPicture.h).
#include "FuzzPicture.h"
#include "graphics/TGAImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  return FuzzPicture<lentiva::TTGAImage>(Data, Size);
}
