// Fuzzes the PPM reader (see FuzzPicture.h).
#include "FuzzPicture.h"
#include "graphics/PPMImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  return FuzzPicture<lentiva::TPPMImage>(Data, Size);
}
