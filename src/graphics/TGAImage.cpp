/*
 * Reads and writes true-colour Targa pictures and registers "tga" with the picture registry for
 * the program's lifetime. Loading checks the 18-byte header, skips the ID field and then either
 * copies the pixel data in one read, when the file already has the bitmap's layout, or decodes it
 * row by row from the stream's memory. Uncompressed and run-length packets are decoded the same
 * way, three bytes per pixel. Saving writes an uncompressed header and the rows bottom-up in the
 * bitmap's own bytes.
 */
#include "graphics/TGAImage.h"

#include <algorithm>
#include <cstring>

namespace lentiva {

namespace {

constexpr size_t HeaderSize = 18;
const char16_t* const Unsupported = u"Only 24/32 bit color uncompressed tga image is supported.";

std::unique_ptr<TBitmap> CreateTGA() {
  return std::make_unique<TTGAImage>();
}

// Registered while the program runs, removed at its end.
struct TRegistration {
  TRegistration() { RegisterTGAImage(); }
  ~TRegistration() { UnregisterFileFormat(u"tga"); }
} Registration;

} // namespace

void RegisterTGAImage() {
  if (!FindFileFormat(u"tga")) RegisterFileFormat(u"tga", u"Targa Graphics", &CreateTGA);
}

void TTGAImage::LoadFromStream(TMemoryStream& Stream) {
  Allocate(0, 0, pf32bit);
  uint8_t h[HeaderSize];
  // A file shorter than the header is refused before any field is read.
  if (Stream.Read(h, HeaderSize) < HeaderSize) throw EInvalidGraphic(u"File is truncated.");
  const uint8_t idLength = h[0], colorMapType = h[1], imageType = h[2];
  // Width and height are 16-bit little-endian fields, so neither exceeds 65535.
  const int32_t width = h[12] | h[13] << 8, height = h[14] | h[15] << 8;
  const uint8_t depth = h[16], descriptor = h[17];
  // Only image type 2 (uncompressed) and 10 (run-length encoded) true colour are read, with no
  // colour map and at least 24 bits per pixel.
  if ((imageType != 2 && imageType != 10) || colorMapType != 0 || depth < 24)
    throw EInvalidGraphic(Unsupported);
  // The ID field is skipped; a length beyond the data is treated as a truncated file.
  if (Stream.Remaining() < idLength) throw EInvalidGraphic(u"File is truncated.");
  Stream.SetPosition(Stream.Position() + idLength);
  Allocate(width, height, pf32bit);
  const size_t remaining = Stream.Remaining();

  // The fast path needs exactly four bytes per pixel, a descriptor of 0 and no compression; a 2 by
  // 2 picture thus needs exactly 16 remaining bytes.
  if (uint64_t(width) * uint64_t(height) * 4 == remaining && descriptor == 0 && imageType == 2) {
    // The file's layout is the bitmap's: bottom row first, four bytes a pixel.
    Stream.Read(Bits(), remaining);
    return;
  }
  const uint8_t* data = Stream.Memory() + Stream.Position();
  const uint8_t* const end = data + remaining;
  Stream.SetPosition(Stream.Size());
  // Bytes per pixel in the file, rounded up: 24 bits give 3 and 32 give 4. Only the first three
  // bytes are copied, so the bitmap's fourth byte keeps what Allocate gave it.
  const size_t bpp = (depth + 7u) / 8u;
  auto put = [](uint8_t* d, const uint8_t* s) { std::memcpy(d, s, 3); };
  for (int32_t r = 0; r < height; ++r) {
    // Only a descriptor of exactly 32 puts file row r at scanline r; any other value is read
    // bottom row first.
    uint8_t* row = ScanLine(descriptor == 32 ? r : height - 1 - r);
    int32_t x = 0;
    if (imageType == 2) {
      for (; x < width && size_t(end - data) >= bpp; ++x, data += bpp) put(row + 4 * x, data);
      if (x < width) return; // the data ends here; the rest stays black
      continue;
    }
    while (x < width) {
      if (data >= end) return;
      // A packet header's low seven bits hold the count minus one, so 0x83 with its high bit set
      // repeats one pixel four times, while a clear high bit announces that many raw pixels.
      const uint8_t packet = *data++;
      const int32_t count = (packet & 0x7F) + 1;
      if (packet & 0x80) {
        if (size_t(end - data) < bpp) return;
        // A run never spills into the next row.
        for (int32_t i = 0; i < count && x < width; ++i, ++x) put(row + 4 * x, data);
        data += bpp;
      } else {
        for (int32_t i = 0; i < count; ++i) {
          if (size_t(end - data) < bpp) return;
          // Values past the row's end belong to a packet cut at the row; they are dropped.
          if (x < width) put(row + 4 * x++, data);
          data += bpp;
        }
      }
    }
  }
}

void TTGAImage::SaveToStream(TMemoryStream& Stream) {
  // The header's 16-bit size fields cannot hold larger sizes.
  if (Width() > 0xFFFF || Height() > 0xFFFF)
    throw EInvalidGraphic(u"Picture is too large for the Targa format.");
  const int32_t bpp = BytesPerPixel();
  uint8_t h[HeaderSize] = {};
  h[2] = 2;
  h[12] = uint8_t(Width());
  h[13] = uint8_t(Width() >> 8);
  h[14] = uint8_t(Height());
  h[15] = uint8_t(Height() >> 8);
  // A 32-bit bitmap gets depth 32 and a 24-bit one 24, matching the raw rows written below.
  h[16] = uint8_t(bpp * 8);
  Stream.Write(h, HeaderSize);
  // Bottom row first matches descriptor 0, the orientation the loader assumes for it.
  for (int32_t y = Height() - 1; y >= 0; --y) Stream.Write(ScanLine(y), size_t(Width()) * bpp);
}

} // namespace lentiva
