/*
 * Implements the picture error types, the bottom-up 24/32-bit TBitmap with its Windows bitmap file
 * reader and writer, and a process-wide registry of picture formats keyed by lower-case extension.
 * Every size change of a bitmap goes through Allocate, which checks
 * GraphicsState.PictureSizeLimit, replaces the pixel block and then calls Changed, so subclasses
 * hear of each new block. Because the file keeps rows bottom-up as the block does, reading and
 * writing copy rows or the whole block without reordering pixels.
 */
#include "graphics/uGraphics.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/uUnicode.h"

namespace lentiva {

EInvalidGraphic::EInvalidGraphic(const std::u16string& Message)
    : std::runtime_error(ToUtf8(Message)), FMessage(Message) {}

EBitmapKindNotSupported::EBitmapKindNotSupported()
    : EInvalidGraphic(u"Bitmap format not supported.") {}

void TBitmap::Allocate(int32_t NewWidth, int32_t NewHeight, TPixelFormat Format) {
  // Negative sizes are treated as 0.
  NewWidth = std::max(NewWidth, 0);
  NewHeight = std::max(NewHeight, 0);
  // Checked before anything changes, so on failure the bitmap keeps its old block.
  if (int64_t(NewWidth) * NewHeight > GraphicsState.PictureSizeLimit)
    throw EInvalidGraphic(u"Picture is too large.");
  const int bits = Format == pf32bit ? 32 : 24;
  // Rows round up to whole 4-byte words: 3 pixels at 24 bits are 9 bytes, stored as 12.
  const int64_t rowBytes = (int64_t(NewWidth) * bits + 31) / 32 * 4;
  const size_t size = size_t(rowBytes) * size_t(NewHeight);
  std::unique_ptr<uint8_t[]> bits_;
  // The trailing () zero-fills the block; a size of 0 leaves FBits null.
  if (size > 0) bits_.reset(new uint8_t[size]());
  FBits = std::move(bits_);
  // A zero width or height empties all three, so an empty bitmap never has a width without rows.
  FWidth = size > 0 ? NewWidth : 0;
  FHeight = size > 0 ? NewHeight : 0;
  FRowBytes = size > 0 ? rowBytes : 0;
  FPixelFormat = Format;
  // Changed runs only once the new block and sizes are in place.
  Changed();
}

void TBitmap::SetBitmapSize(int32_t NewWidth, int32_t NewHeight) {
  Allocate(NewWidth, NewHeight, FPixelFormat);
}

void TBitmap::SetPixelFormat(TPixelFormat Format) {
  if (Format == FPixelFormat) return;
  // With no pixels, only the format changes.
  if (Empty()) {
    FPixelFormat = Format;
    return;
  }
  std::unique_ptr<uint8_t[]> old = std::move(FBits);
  const int64_t oldRow = FRowBytes;
  const int oldBpp = BytesPerPixel();
  Allocate(FWidth, FHeight, Format);
  const int newBpp = BytesPerPixel();
  // Copied row by row because the two formats pad rows differently; each pixel moves only its
  // three colour bytes, so widening leaves the zeroed fourth byte and narrowing drops it.
  for (int32_t y = 0; y < FHeight; ++y) {
    const uint8_t* s = old.get() + int64_t(y) * oldRow;
    uint8_t* d = FBits.get() + int64_t(y) * FRowBytes;
    for (int32_t x = 0; x < FWidth; ++x, s += oldBpp, d += newBpp) std::memcpy(d, s, 3);
  }
}

void TBitmap::Assign(const TBitmap& Source) {
  if (&Source == this) return;
  Allocate(Source.FWidth, Source.FHeight, Source.FPixelFormat);
  // The new block has the source's size and format, hence the same row length, so one copy moves
  // everything.
  if (BitsSize() > 0) std::memcpy(FBits.get(), Source.FBits.get(), BitsSize());
  Transparent = Source.Transparent;
  TransparentColor = Source.TransparentColor;
}

namespace {

uint32_t Get32(const uint8_t* P) {
  // Little-endian reads, as the bitmap file stores its fields.
  return P[0] | P[1] << 8 | P[2] << 16 | uint32_t(P[3]) << 24;
}
uint16_t Get16(const uint8_t* P) {
  return uint16_t(P[0] | P[1] << 8);
}
void Put32(uint8_t* P, uint32_t V) {
  for (int i = 0; i < 4; ++i) P[i] = uint8_t(V >> (8 * i));
}
void Put16(uint8_t* P, uint16_t V) {
  P[0] = uint8_t(V);
  P[1] = uint8_t(V >> 8);
}

// The sizes of the standard file header and of the 40-byte info header.
constexpr size_t FileHeaderSize = 14, InfoHeaderSize = 40;

} // namespace

void TBitmap::LoadFromStream(TMemoryStream& Stream) {
  // Reads from the stream's current position, not from its start; the offsets below are relative
  // to it.
  const size_t start = Stream.Position(), total = Stream.Remaining();
  const uint8_t* p = Stream.Memory() + start;
  if (total < 2 || p[0] != 'B' || p[1] != 'M') throw EInvalidGraphic(u"File is not bitmap.");
  if (total < FileHeaderSize + InfoHeaderSize) throw EInvalidGraphic(u"File is truncated.");
  const uint32_t offBits = Get32(p + 10);
  const uint8_t* info = p + FileHeaderSize;
  const uint32_t infoSize = Get32(info);
  const int32_t width = int32_t(Get32(info + 4));
  const int32_t rawHeight = int32_t(Get32(info + 8));
  const uint16_t bitCount = Get16(info + 14);
  const uint32_t compression = Get32(info + 16);
  // INT32_MIN is refused because its negation for height below would not fit in int32_t.
  if (infoSize < InfoHeaderSize || width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN ||
      (bitCount != 24 && bitCount != 32))
    throw EBitmapKindNotSupported();
  // Compression 3 means explicit channel masks, stored right after the 40-byte header.
  if (compression == 3) {
    // Only the masks that describe the plain blue-green-red layout.
    const size_t masksAt = FileHeaderSize + InfoHeaderSize;
    if (bitCount != 32 || total < masksAt + 12) throw EBitmapKindNotSupported();
    if (Get32(p + masksAt) != 0xFF0000 || Get32(p + masksAt + 4) != 0xFF00 ||
        Get32(p + masksAt + 8) != 0xFF)
      throw EBitmapKindNotSupported();
  } else if (compression != 0) {
    throw EBitmapKindNotSupported();
  }
  const int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
  // Checked before the data size test, so a huge header fails before any allocation.
  if (int64_t(width) * height > GraphicsState.PictureSizeLimit)
    throw EInvalidGraphic(u"Picture is too large.");
  const int64_t rowBytes = (int64_t(width) * bitCount + 31) / 32 * 4;
  // offBits is compared first so that total - offBits cannot wrap around.
  if (offBits > total || uint64_t(rowBytes) * uint64_t(height) > total - offBits)
    throw EInvalidGraphic(u"File is truncated.");
  Allocate(width, height, bitCount == 32 ? pf32bit : pf24bit);
  for (int32_t y = 0; y < height; ++y) {
    // The file's rows run bottom-up unless the height is negative.
    const int32_t top = rawHeight > 0 ? height - 1 - y : y;
    std::memcpy(ScanLine(top), p + offBits + int64_t(y) * rowBytes, size_t(rowBytes));
  }
  // Leaves the stream just after the pixel data.
  Stream.SetPosition(start + offBits + size_t(rowBytes) * size_t(height));
}

void TBitmap::SaveToStream(TMemoryStream& Stream) {
  uint8_t header[FileHeaderSize + InfoHeaderSize] = {};
  const uint32_t offBits = sizeof header;
  header[0] = 'B';
  header[1] = 'M';
  // Total file size: the 54 header bytes plus the block.
  Put32(header + 2, uint32_t(offBits + BitsSize()));
  Put32(header + 10, offBits);
  uint8_t* info = header + FileHeaderSize;
  Put32(info, InfoHeaderSize);
  Put32(info + 4, uint32_t(FWidth));
  // A positive height declares bottom-up rows, matching the block, so it is written in one piece.
  Put32(info + 8, uint32_t(FHeight));
  Put16(info + 12, 1);
  Put16(info + 14, uint16_t(BytesPerPixel() * 8));
  // Compression and the colour table counts stay zero from the initialiser.
  Put32(info + 20, uint32_t(BitsSize()));
  Put32(info + 24, 3780); // 96 dots per inch
  Put32(info + 28, 3780);
  Stream.Write(header, sizeof header);
  Stream.Write(FBits.get(), BitsSize());
}

namespace {

std::vector<TFileFormat>& Formats() {
  // Created on first use and shared by all the registry functions below.
  static std::vector<TFileFormat> formats;
  return formats;
}

std::u16string LowerAscii(std::u16string S) {
  for (char16_t& c : S)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return S;
}

} // namespace

void RegisterFileFormat(const std::u16string& Extension, const std::u16string& Description,
                        TGraphicFactory Create) {
  const std::u16string ext = LowerAscii(Extension);
  // Removing first means a re-registered extension replaces its old entry and moves to the end.
  UnregisterFileFormat(ext);
  Formats().push_back(TFileFormat{ext, Description, Create});
}

void UnregisterFileFormat(const std::u16string& Extension) {
  const std::u16string ext = LowerAscii(Extension);
  auto& f = Formats();
  f.erase(
      std::remove_if(f.begin(), f.end(), [&](const TFileFormat& x) { return x.Extension == ext; }),
      f.end());
}

const TFileFormat* FindFileFormat(const std::u16string& Extension) {
  const std::u16string ext = LowerAscii(Extension);
  // The returned pointer points into the registry and is invalidated by any later register or
  // unregister call.
  for (const TFileFormat& f : Formats())
    if (f.Extension == ext) return &f;
  return nullptr;
}

// Returns a copy, which stays valid when the registry changes.
std::vector<TFileFormat> RegisteredFileFormats() {
  return Formats();
}

std::u16string LowerFileExt(const std::u16string& FileName) {
  const size_t slash = FileName.find_last_of(u'/');
  const size_t dot = FileName.find_last_of(u'.');
  // Only '/' counts as a separator; a dot before the last slash, as in "a.b/c", means no
  // extension. "x.PNG" gives "png" and "x." gives "".
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return u"";
  return LowerAscii(FileName.substr(dot + 1));
}

} // namespace lentiva
