#pragma once
// TDBitmap: the program's 32-bit off-screen bitmap. Every control and window
// paints into one and copies it to the screen in one piece. The primitives
// work on the pixel rows directly, each combining new colour with the old
// pixels by a TEffect mode and clipped to the bitmap's own cut window; only
// antialiased shapes, the platform's picture formats, the clipboard and the
// save dialog go through the platform port the user interface installs.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/uDrawStyle.h"
#include "components/uGraphics.h"

namespace lentiva {

// One pixel: blue, green, red and a fourth byte. May alias the 32-bit words
// the primitives work on.
struct __attribute__((may_alias)) TPixel {
  uint8_t B, G, R, A;
};
using PPixel = TPixel*;

enum TRasterFontStyle : uint8_t { fs6x8, fs8x8, fs8x16 };
extern const char16_t* const RasterFontStyleNames[3];
enum TQuality : uint8_t { quLow, quHigh };
extern const char16_t* const QualityNames[2];

// Progress of a long operation as (part * 1024 / total, remainder); returns
// true to stop it.
using TInterruptProcedure = std::function<bool(int32_t Part, int32_t Remainder)>;

// A distinct pixel value (all four bytes) and how often it occurs.
struct TColorCount {
  uint32_t Color;
  uint32_t Count;
};

class TDBitmap;

// What only the platform can do for a bitmap; installed by the user interface.
class TBitmapPlatform {
public:
  virtual ~TBitmapPlatform() = default;
  // Antialiased, opaque drawing with real coordinates at pixel centres.
  virtual void DrawLine(TDBitmap& Bitmap, TFloPoint A, TFloPoint B, TColor Color, double Width) = 0;
  virtual void DrawEllipse(TDBitmap& Bitmap, TFloPoint Centre, double RadiusX, double RadiusY,
                           TColor PenColor, TColor FillColor, double Width) = 0;
  // Decodes a picture of the extension's format (lower case) into the bitmap;
  // raises EInvalidGraphic when it cannot.
  virtual void LoadPicture(const std::u16string& Extension, TMemoryStream& Stream,
                           TDBitmap& Bitmap) = 0;
  // Encodes the bitmap; Quality is the JPEG quality 1..100.
  virtual void SavePicture(const std::u16string& Extension, const TDBitmap& Bitmap,
                           int Quality, TMemoryStream& Stream) = 0;
  virtual bool SaveToClipboard(const TDBitmap& Bitmap) = 0;
  // The picture save dialog; true with the chosen name.
  virtual bool SaveDialog(std::u16string& FileName) = 0;
  // Asks for the JPEG quality (1..100); false when the user cancels.
  virtual bool AskJpegQuality(int& Quality) = 0;
};
extern TBitmapPlatform* BitmapPlatform;

class TDBitmap : public TBitmap {
public:
  TDBitmap();
  explicit TDBitmap(const std::u16string& FileName);

  // Pixel block access. Rows run bottom-up: Data is the top row and row y
  // starts y * ByteX bytes before it; GLData is the bottom row, the block start.
  int32_t ByteX() const { return int32_t(RowBytes()); }
  PPixel Data() const;
  PPixel GLData() const;
  size_t DataSize() const { return BitsSize(); }
  PPixel GetPixelAddr(int32_t X, int32_t Y) const {
    return reinterpret_cast<PPixel>(reinterpret_cast<uint8_t*>(Data()) - int64_t(Y) * ByteX() +
                                    4 * int64_t(X));
  }

  // The cut window, inclusive.
  int32_t GraphMinX = 0, GraphMinY = 0, GraphMaxX = -1, GraphMaxY = -1;
  // Pixels hold red first (the order of the 3-D library).
  bool ChangeRB = false;

  void SetSize(int32_t NewWidth, int32_t NewHeight, TColor InitialColor);
  void FreeImage();
  void SetFullRect();
  void SetRect(int32_t XMin, int32_t YMin, int32_t XMax, int32_t YMax);
  TRect CutWindow() const { return TRect{GraphMinX, GraphMinY, GraphMaxX, GraphMaxY}; }
  void SetCutWindow(const TRect& R);
  TRect GetFullRect() const { return TRect{0, 0, Width() - 1, Height() - 1}; }

  // Size and pixels of another bitmap (24 or 32 bits), with its transparency.
  void FromBitmap(const TBitmap& Source);
  // The pixels into another bitmap, which keeps its pixel format.
  void ToBitmap(TBitmap& Target) const;
  std::unique_ptr<TDBitmap> GetBitmap(const TRect& Range) const;

  // Primitives; coordinates inclusive, clipped to the cut window.
  void Bar(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor C, TEffect Effect);
  void Bar(TColor C, TEffect Effect);
  void Bar(const TRect& R, TColor C, TEffect Effect);
  void Pixel(int32_t X, int32_t Y, TColor C, TEffect Effect);
  void LineFast(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor Color, TEffect Effect);
  void Line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor Color, TEffect Effect);
  void Line(TFloPoint A, TFloPoint B, TColor Color, double Width);
  void Ellipse(TFloPoint Centre, double RadiusX, double RadiusY, TColor PenColor, TColor FillColor,
               double Width);
  void Rec(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor C, TEffect Effect);
  void Border(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor C1, TColor C2, int32_t Lines,
              TEffect Effect);
  void Border(TColor C1, TColor C2, int32_t Lines, TEffect Effect);
  void BarBorder(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor C, TEffect Effect);
  void Bmp(int32_t XD, int32_t YD, const TDBitmap& BmpS, int32_t XS1, int32_t YS1, int32_t XS2,
           int32_t YS2, TEffect Effect);
  void Bmp(int32_t XD, int32_t YD, const TDBitmap& BmpS, TEffect Effect);
  void Texture(const TDBitmap& BmpS, TEffect Effect);
  void Texture(const TDBitmap& BmpS, const TRect& Range, TEffect Effect);
  // Area-averaging resize of BmpS (null: the bitmap itself) into this bitmap.
  void Resize(int32_t NewX, int32_t NewY, const TInterruptProcedure& Interrupt = nullptr,
              const TDBitmap* BmpS = nullptr);
  // Generated patterns (kinds 0..16) over the whole bitmap or a rectangle.
  void GenerateRGB(int32_t Func, const TColor Colors[4], const TInterruptProcedure& Interrupt,
                   TEffect Effect, int32_t Phase = 0);
  void GenerateRGBEx(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Func,
                     const TColor Colors[4], const TInterruptProcedure& Interrupt, TEffect Effect,
                     int32_t Phase = 0);
  // The window background: the diagonal gradient from lighter to darker Color.
  void FormBitmap(TColor Color);
  // The source drawn rotated by Angle (1024 per full turn, counter-clockwise)
  // about the centres of both bitmaps; transparent source pixels are skipped.
  void BmpRotate(const TDBitmap& BmpS, int32_t Angle, TEffect Effect);
  void DrawArrow(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Down, bool Hot,
                 int32_t Orient, TEffect ScrollEf);
  int32_t ColorCount(int32_t Limit) const;
  std::vector<TColorCount> Histogram(int32_t Limit) const;

  // Further operations, each clipped to the cut window.
  void Cross(int32_t X, int32_t Y, int32_t Size, TColor C, TEffect Effect);
  void AntiBar(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor C, TEffect Effect);
  void Crop(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void ChangeColor(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor From, TColor To);
  void ChangeBW(TColor C);
  void Rand(TColor C);
  void SwapHorz();
  void SwapVert();
  void SwapUD() { SwapVert(); }
  void SwapRB();
  void Neg();
  void RotateRight();

  // Files.
  bool LoadFromFile(const std::u16string& FileName) { return LoadFromFileEx(FileName); }
  bool LoadFromFileEx(const std::u16string& FileName);
  void SaveToFile(const std::u16string& FileName);
  bool SaveToFileEx(std::u16string& FileName, int& Quality);
  bool SaveToFileDialog(std::u16string& FileName);
  bool SaveToClipboard();
  void LoadFromStream(TMemoryStream& Stream) override;

protected:
  void Changed() override { SetFullRect(); }

private:
  using TBitmap::SetBitmapSize;
  using TBitmap::SetPixelFormat;

  uint32_t* Row(int32_t Y) const {
    return reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(ScanLine(Y)));
  }
  uint32_t PixelOf(TColor C) const { return ColorToPixel(C, ChangeRB); }
  uint32_t TransparentPixel() const { return ColorToPixel(TransparentColor, ChangeRB); }
  // Orders the corners and cuts them to the window; false when nothing is left.
  bool ClipRect(int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2) const;
  void HLine(int32_t X1, int32_t X2, int32_t Y, TColor C, TEffect Effect);
  void VLine(int32_t X, int32_t Y1, int32_t Y2, TColor C, TEffect Effect);
  void LoadPictureStream(const std::u16string& Ext, TMemoryStream& Stream);
};

} // namespace lentiva
