#pragma once
// The Targa picture format: true colour, uncompressed or run-length encoded.
#include "graphics/uGraphics.h"

namespace lentiva {

class TTGAImage : public TBitmap {
public:
  // Raises EInvalidGraphic for colour maps, other image types, fewer than 24
  // bits per pixel, a truncated header and pictures above PictureSizeLimit.
  void LoadFromStream(TMemoryStream& Stream) override;
  // 32 bits per pixel for a 32-bit bitmap, otherwise 24; rows bottom-up.
  void SaveToStream(TMemoryStream& Stream) override;
};

// Registers "tga" ("Targa Graphics") with the picture registry; repeatable.
void RegisterTGAImage();

} // namespace lentiva
