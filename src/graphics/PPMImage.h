#pragma once
// The portable pixmap picture format: binary "P6" and text "P3".
#include "graphics/uGraphics.h"

namespace lentiva {

class TPPMImage : public TBitmap {
public:
  // Raises EInvalidGraphic for other magics and pictures above PictureSizeLimit.
  void LoadFromStream(TMemoryStream& Stream) override;
  // Always "P6" with the maximum value 255.
  void SaveToStream(TMemoryStream& Stream) override;
};

// Registers "ppm" ("Portable Pixelmap") with the picture registry; repeatable.
void RegisterPPMImage();

} // namespace lentiva
