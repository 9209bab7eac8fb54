#pragma once
// The body of the registry picture targets: the extension chosen by the first
// byte, the rest loaded as a picture file of that extension. Arbitrary bytes
// must give a picture within the size limit or a refusal, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "graphics/PPMImage.h"
#include "graphics/TGAImage.h"
#include "graphics/uDBitmap.h"
#include "graphics/uGraphics.h"

namespace lentiva::fuzz {

inline int FuzzRegistryPicture(const char16_t* const* Extensions, size_t Count, const uint8_t* Data,
                               size_t Size) {
  if (Size == 0) return 0;
  static const bool registered = [] {
    RegisterPPMImage();
    RegisterTGAImage();
    // Hostile headers may ask for the largest picture; keep that cheap here.
    GraphicsState.PictureSizeLimit = int64_t(1) << 22;
    return true;
  }();
  (void)registered;
  const std::u16string ext = Extensions[Data[0] % Count];
  const std::u16string name =
      WriteInput("picture." + std::string(ext.begin(), ext.end()), Data + 1, Size - 1);
  TDBitmap bitmap;
  if (!bitmap.LoadFromFileEx(name)) {
    Forget();
    return 0;
  }
  if (int64_t(bitmap.Width()) * bitmap.Height() > GraphicsState.PictureSizeLimit) __builtin_trap();
  Forget();
  return 0;
}

} // namespace lentiva::fuzz
