// Feeds arbitrary bytes to the TGA reader: it must raise its invalid-picture
// error or produce a picture, never crash, hang or allocate without bound; a
// picture it produced must save and read back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "components/TGAImage.h"

using namespace lentiva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // Hostile headers may ask for the largest picture; keep that cheap here.
  PictureSizeLimit = int64_t(1) << 22;
  TMemoryStream in(std::vector<uint8_t>(Data, Data + Size));
  TTGAImage picture;
  try {
    picture.LoadFromStream(in);
  } catch (const EInvalidGraphic&) {
    return 0;
  }
  TMemoryStream out;
  picture.SaveToStream(out);
  out.SetPosition(0);
  TTGAImage back;
  back.LoadFromStream(out);
  if (back.Width() != picture.Width() || back.Height() != picture.Height()) __builtin_trap();
  return 0;
}
