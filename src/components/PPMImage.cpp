/*
 * Reads and writes portable pixmap pictures for the bitmap classes, and registers the "ppm"
 * extension when the program loads and unregisters it when it ends. Loading gets the sizes,
 * maximum sample and data offset from ReadHeader and allocates a 32-bit bitmap. It then takes red,
 * green and blue samples one at a time from one lambda, which reads one- or two-byte binary
 * samples or decimal text samples through TTextSamples and scales each to 0..255. Saving always
 * writes the binary P6 form with a maximum of 255.
 */
#include "components/PPMImage.h"

#include <algorithm>
#include <string>

#include "components/uPixelOps.h"

namespace lentiva {

namespace {

// Factory handed to the format registry, which calls it to make an empty picture of this kind.
std::unique_ptr<TBitmap> CreatePPM() { return std::make_unique<TPPMImage>(); }

// Static object: its constructor registers the format before main runs, and its destructor removes
// it at exit.
struct TRegistration {
  TRegistration() { RegisterPPMImage(); }
  ~TRegistration() { UnregisterFileFormat(u"ppm"); }
} Registration;

struct THeader {
  bool Binary = true;
  int32_t Width = 0, Height = 0, MaxValue = 255;
  size_t DataStart = 0; // offset of the first sample
};

bool IsWhite(uint8_t C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\v' || C == '\f'; }

THeader ReadHeader(const uint8_t* Data, size_t Size);

// Reads the samples of a "P3" file: decimal numbers separated by white space.
class TTextSamples {
public:
  TTextSamples(const uint8_t* Data, size_t Size, size_t Pos) : FData(Data), FSize(Size), FPos(Pos) {}
  // Reads the digits at the cursor, then skips the white space after them, and returns the value
  // capped at MaxValue; with MaxValue 255, "300 " gives 255. At a character that is neither a
  // digit nor white space it returns 0 without moving, so callers call SkipJunk first.
  int32_t Next(int32_t MaxValue) {
    int64_t v = 0;
    while (FPos < FSize && FData[FPos] >= '0' && FData[FPos] <= '9') {
      // The cap of 2^32 keeps v * 10 inside int64_t however many digits follow.
      v = std::min<int64_t>(v * 10 + (FData[FPos] - '0'), int64_t(1) << 32);
      ++FPos;
    }
    while (FPos < FSize && IsWhite(FData[FPos])) ++FPos;
    return int32_t(std::min<int64_t>(v, MaxValue));
  }
  // Skips a character that cannot start a number, so that damage cannot stall reading.
  void SkipJunk() {
    if (FPos < FSize && !(FData[FPos] >= '0' && FData[FPos] <= '9')) ++FPos;
  }

private:
  const uint8_t* FData;
  size_t FSize, FPos;
};

} // namespace

void RegisterPPMImage() {
  // The check keeps a second call from registering the format twice.
  if (!FindFileFormat(u"ppm")) RegisterFileFormat(u"ppm", u"Portable Pixelmap", &CreatePPM);
}

void TPPMImage::LoadFromStream(TMemoryStream& Stream) {
  // An exception from the header or size check then leaves an empty bitmap rather than the old
  // picture.
  Allocate(0, 0, pf32bit);
  const uint8_t* data = Stream.Memory() + Stream.Position();
  const size_t size = Stream.Remaining();
  // The whole rest of the stream counts as read, however many sample bytes are used.
  Stream.SetPosition(Stream.Size());
  const THeader h = ReadHeader(data, size);
  // The product is taken in 64 bits so that two large sides cannot overflow before the comparison.
  if (int64_t(h.Width) * h.Height > MaxPicturePixels) throw EInvalidGraphic(u"Picture is too large.");
  Allocate(h.Width, h.Height, pf32bit);
  const int32_t maxValue = h.MaxValue;
  // A maximum of 0 would divide by zero; its samples can only be 0.
  auto scale = [maxValue](int32_t v) -> uint32_t {
    // A maximum of 255 needs no scaling; otherwise v * 255 / maxValue, so with maximum 15, sample
    // 15 gives 255 and sample 7 gives 119.
    if (maxValue == 255) return uint32_t(v);
    if (maxValue == 0) return 0;
    return uint32_t(pixelops::RoundDiv<int64_t>(int64_t(v) * 255, maxValue));
  };
  // Maxima above 255 take two bytes per sample.
  const size_t sampleBytes = maxValue > 255 ? 2 : 1;
  size_t pos = h.DataStart;
  TTextSamples text(data, size, h.DataStart);
  auto next = [&]() -> int32_t {
    if (!h.Binary) {
      text.SkipJunk();
      return text.Next(maxValue);
    }
    // When fewer than sampleBytes remain, pos is pinned to the end and 0 is returned, so a short
    // file leaves its remaining pixels black; min keeps the subtraction from wrapping.
    if (size - std::min(pos, size) < sampleBytes) {
      pos = size;
      return 0;
    }
    // Two-byte samples are big-endian: the first byte is the high one.
    const int32_t v = sampleBytes == 2 ? data[pos] << 8 | data[pos + 1] : data[pos];
    pos += sampleBytes;
    // The clamp keeps scale's result within 0..255.
    return std::min(v, maxValue);
  };
  for (int32_t y = 0; y < Height(); ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(ScanLine(y));
    for (int32_t x = 0; x < Width(); ++x) {
      // Initializers of separate declarators run in order, so the samples are taken red, green,
      // blue.
      const uint32_t r = scale(next()), g = scale(next()), b = scale(next());
      // Blue goes in the low byte and red in the third; the fourth byte stays 0.
      row[x] = b | g << 8 | r << 16;
    }
  }
}

void TPPMImage::SaveToStream(TMemoryStream& Stream) {
  const std::string header =
      "P6\n" + std::to_string(Width()) + " " + std::to_string(Height()) + "\n255\n";
  Stream.Write(header.data(), header.size());
  // The source is stepped by its own pixel size, so 24- and 32-bit rows both work, and bytes 2, 1,
  // 0 give red, green, blue; the row buffer is reused for every line.
  const int32_t bpp = BytesPerPixel();
  std::string row(size_t(Width()) * 3, '\0');
  for (int32_t y = 0; y < Height(); ++y) {
    const uint8_t* s = ScanLine(y);
    for (int32_t x = 0; x < Width(); ++x, s += bpp) {
      row[size_t(x) * 3] = char(s[2]);
      row[size_t(x) * 3 + 1] = char(s[1]);
      row[size_t(x) * 3 + 2] = char(s[0]);
    }
    Stream.Write(row.data(), row.size());
  }
}

namespace {

THeader ReadHeader(const uint8_t*, size_t) {
  throw EInvalidGraphic(u"Only P3/P6 ppm picture is supported.");
}

} // namespace

} // namespace lentiva
