// Pictures through the program's picture registry with Qt's readers behind
// it, as the program loads a picture file: the first byte chooses the
// extension (BMP, PNG, JPEG, GIF, icons through Qt, PPM and TGA through the
// program's own readers). The program's code is instrumented; Qt is the
// system's, as the program runs with it.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>

#include "../FuzzPictures.h"
#include "toolkit/uQtPicture.h"

namespace {

// Only the loading of the Qt services is reached from here.
class TFuzzQtPictures : public lentiva::TBitmapPlatform {
public:
  void DrawLine(lentiva::TDBitmap&, lentiva::TFloPoint, lentiva::TFloPoint, lentiva::TColor,
                double) override {}
  void DrawEllipse(lentiva::TDBitmap&, lentiva::TFloPoint, double, double, lentiva::TColor,
                   lentiva::TColor, double) override {}
  void LoadPicture(const std::u16string& Extension, lentiva::TMemoryStream& Stream,
                   lentiva::TDBitmap& Bitmap) override {
    lentiva::LoadQtPicture(Extension, Stream, Bitmap);
  }
  void SavePicture(const std::u16string&, const lentiva::TDBitmap&, int,
                   lentiva::TMemoryStream&) override {
    throw std::logic_error("not used");
  }
  bool SaveToClipboard(const lentiva::TDBitmap&) override { return false; }
  bool SaveDialog(std::u16string&) override { return false; }
  bool AskJpegQuality(int&) override { return false; }
};

const char16_t* const Extensions[] = {u"bmp", u"png", u"jpg", u"gif", u"ico", u"ppm", u"tga"};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static TFuzzQtPictures platform;
  lentiva::GraphicsState.BitmapPlatform = &platform;
  // Qt loads its image plugins and caches at the first picture of a kind;
  // that happens here, so that it is not taken for a leak of an input.
  for (uint8_t kind = 0; kind < std::size(Extensions); ++kind) {
    const uint8_t input[] = {kind, 0};
    lentiva::fuzz::FuzzRegistryPicture(Extensions, std::size(Extensions), input, sizeof input);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  return lentiva::fuzz::FuzzRegistryPicture(Extensions, std::size(Extensions), Data, Size);
}
