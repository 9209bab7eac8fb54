#pragma once
// The body of the picture-reader fuzz targets: arbitrary bytes must give the
// reader's invalid-picture error or a picture, never a crash, a hang or
// unbounded memory; a picture it produced must save and read back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/uGraphics.h"

template <class TPicture> int FuzzPicture(const uint8_t* Data, size_t Size) {
  using namespace lentiva;
  // Hostile headers may ask for the largest picture; keep that cheap here.
  GraphicsState.PictureSizeLimit = int64_t(1) << 22;
  TMemoryStream in(std::vector<uint8_t>(Data, Data + Size));
  TPicture picture;
  try {
    picture.LoadFromStream(in);
  } catch (const EInvalidGraphic&) {
    return 0;
  }
  TMemoryStream out;
  picture.SaveToStream(out);
  out.SetPosition(0);
  TPicture back;
  back.LoadFromStream(out);
  if (back.Width() != picture.Width() || back.Height() != picture.Height()) __builtin_trap();
  return 0;
}
