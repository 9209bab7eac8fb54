#pragma once
// The picture classes the program's bitmap builds on: a plain 24- or 32-bit
// bitmap with rows stored bottom-up in one block, the invalid-picture error,
// and the registry of picture formats by file extension.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/uDrawStyle.h"
#include "graphics/uStreams.h"
#include "util/uTypes.h"

namespace lentiva {

struct TPoint {
  int32_t X, Y;
};
// Edges inclusive or not as each user states; Right and Bottom follow Left and Top.
struct TRect {
  int32_t Left, Top, Right, Bottom;
  bool operator==(const TRect&) const = default;
};
struct TFloPoint {
  double X, Y;
};

// Raised by picture readers for files they cannot or will not decode.
class EInvalidGraphic : public std::runtime_error {
public:
  explicit EInvalidGraphic(const std::u16string& Message);
  const std::u16string& Message() const { return FMessage; }

private:
  std::u16string FMessage;
};

// The bitmap reader's refusal of a kind it does not decode itself (palettes,
// run-length compression, odd masks); the platform's readers take over.
class EBitmapKindNotSupported : public EInvalidGraphic {
public:
  EBitmapKindNotSupported();
};

// The limit in force is GraphicsState.PictureSizeLimit (at most
// MaxPicturePixels).

// A picture that reads and writes one file format.
class TGraphic : public TObject {
public:
  virtual void LoadFromStream(TMemoryStream& Stream) = 0;
  virtual void SaveToStream(TMemoryStream& Stream) = 0;
};

enum TPixelFormat : uint8_t { pf24bit, pf32bit };

// A device-independent bitmap: pixels blue, green, red (and a fourth byte at
// 32 bits), each row padded to whole 32-bit words, the bottom row first.
// Its own stream format is the Windows bitmap file (24 and 32 bits).
class TBitmap : public TGraphic {
public:
  TBitmap() = default;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  bool Empty() const { return FWidth < 1 || FHeight < 1; }
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  int32_t BytesPerPixel() const { return FPixelFormat == pf32bit ? 4 : 3; }
  int64_t RowBytes() const { return FRowBytes; }
  // Converts the pixels to the new format (a fourth byte of 0 when widened).
  void SetPixelFormat(TPixelFormat Format);
  // A new picture of the size with black pixels; raises EInvalidGraphic when
  // it would exceed PictureSizeLimit.
  void SetBitmapSize(int32_t NewWidth, int32_t NewHeight);
  // Row Y counted from the top.
  uint8_t* ScanLine(int32_t Y) { return FBits.get() + int64_t(FHeight - 1 - Y) * FRowBytes; }
  const uint8_t* ScanLine(int32_t Y) const {
    return FBits.get() + int64_t(FHeight - 1 - Y) * FRowBytes;
  }
  uint8_t* Bits() { return FBits.get(); }
  const uint8_t* Bits() const { return FBits.get(); }
  size_t BitsSize() const { return size_t(FRowBytes) * size_t(FHeight); }
  // Size, format, pixels and transparency of another bitmap.
  void Assign(const TBitmap& Source);

  bool Transparent = false;
  TColor TransparentColor = clNone;

  // Windows bitmap files of 24 or 32 bits without compression (or with the
  // standard 32-bit masks). Raises EInvalidGraphic with "File is not bitmap."
  // or "File is truncated.", and with "Bitmap format not supported." for the
  // other kinds, which the platform's readers handle.
  void LoadFromStream(TMemoryStream& Stream) override;
  void SaveToStream(TMemoryStream& Stream) override;

protected:
  // Replaces the block; the pixels are zero.
  void Allocate(int32_t NewWidth, int32_t NewHeight, TPixelFormat Format);
  virtual void Changed() {}

private:
  std::unique_ptr<uint8_t[]> FBits;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int64_t FRowBytes = 0;
  TPixelFormat FPixelFormat = pf32bit;
};

// A picture format of the registry.
using TGraphicFactory = std::unique_ptr<TBitmap> (*)();
struct TFileFormat {
  std::u16string Extension; // lower case, without the dot
  std::u16string Description;
  TGraphicFactory Create = nullptr;
};

// Registers (or replaces) the format of an extension; removal by extension.
void RegisterFileFormat(const std::u16string& Extension, const std::u16string& Description,
                        TGraphicFactory Create);
void UnregisterFileFormat(const std::u16string& Extension);
// The format of an extension (any case, without the dot), or null.
const TFileFormat* FindFileFormat(const std::u16string& Extension);
std::vector<TFileFormat> RegisteredFileFormats();

// The extension of a file name, lower-cased (ASCII), without the dot.
std::u16string LowerFileExt(const std::u16string& FileName);

} // namespace lentiva
