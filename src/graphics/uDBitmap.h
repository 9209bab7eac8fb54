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

#include "graphics/uDrawStyle.h"
#include "graphics/uGraphics.h"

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

// Channel selection of TDBitmap::Colors.
enum TChannel : uint8_t { chBlue = 1, chGreen = 2, chRed = 4, chAll = 7 };

// A filled area as several windows draw it: a generated pattern, an optional
// tiled texture over it, and an optional frame.
struct TDrawStyle {
  int32_t Kind = 16; // generated-pattern kind 0..16
  TColor Colors[4] = {clBtnFace, clBtnFace, clBtnFace, clBtnFace};
  TEffect Effect = ef16;
  const TDBitmap* Texture = nullptr; // tiled from (0, 0) when set
  TEffect TextureEffect = ef04;
  int32_t BorderLines = 0; // frame width; 0 for none
  TColor BorderLight = clBtnHighlight, BorderDark = clBtnShadow;
  TEffect BorderEffect = ef16;
};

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
  virtual void SavePicture(const std::u16string& Extension, const TDBitmap& Bitmap, int Quality,
                           TMemoryStream& Stream) = 0;
  virtual bool SaveToClipboard(const TDBitmap& Bitmap) = 0;
  // The picture save dialog; true with the chosen name.
  virtual bool SaveDialog(std::u16string& FileName) = 0;
  // Asks for the JPEG quality (1..100); false when the user cancels.
  virtual bool AskJpegQuality(int& Quality) = 0;
};
// Installed as GraphicsState.BitmapPlatform.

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

  // Narrows the cut window to its overlap with the rectangle (corners in any
  // order); false, and a window that draws nothing, when they do not overlap.
  bool Clip(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  // Combines To with every pixel of the rectangle whose blue, green and red
  // each lie between those of Low and High (inclusive), e.g. a colour with a
  // tolerance. Transparent pixels are kept.
  void ChangeColor2(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor Low, TColor High,
                    TColor To, TEffect Effect);
  // Rotates the whole bitmap by Quarters quarter turns, clockwise for positive
  // values; the size swaps for odd counts and the cut window becomes the whole.
  void RotateX(int32_t Quarters);
  // A seamless tile: the bitmap doubled in both directions, the original top
  // left, mirrored left-right at the top right, mirrored top-bottom at the
  // bottom left and mirrored both ways at the bottom right.
  void Texturize();
  // The same at Size x Size (Size rounded down to even; below 2 nothing
  // happens): the picture is first resized by area averaging to half that in
  // each direction.
  void Texturize(int32_t Size);
  // Colour correction inside the cut window, combined by Effect; transparent
  // pixels are kept. In this order: black-and-white (luma 77:150:29 of 256),
  // Contrast in per cent around 128 (100 keeps), Brightness added (-255..255),
  // Gamma (1 keeps; above 1 lightens), then channels not in Channels (TChannel
  // bits) become 0. False, with the bitmap unchanged, when interrupted.
  bool Colors(int32_t Brightness, int32_t Contrast, double Gamma, bool BW, uint8_t Channels,
              TEffect Effect, const TInterruptProcedure& Interrupt = nullptr);
  // Blurs work on the part inside the cut window only: pixels outside it are
  // neither read nor changed. Each pixel becomes the average of its
  // neighbourhood inside that part (so a constant picture stays constant),
  // combined with the old pixel by Effect; transparent pixels are kept and the
  // fourth byte stays. Radius 0 or below changes nothing. Running sums keep the
  // cost per pixel independent of the radius. False, with the bitmap unchanged,
  // when interrupted.
  //
  // BoxBlur: the (2 Radius + 1) square.
  bool BoxBlur(int32_t Radius, TEffect Effect = ef16,
               const TInterruptProcedure& Interrupt = nullptr);
  // GBlur: a Gaussian of standard deviation Radius, approximated by three box
  // blurs in each direction.
  bool GBlur(int32_t Radius, TEffect Effect = ef16, const TInterruptProcedure& Interrupt = nullptr);
  // GBlurTo: the same blur of this bitmap combined into Target at the same
  // coordinates, clipped to Target's cut window; this bitmap is unchanged. An
  // empty Target first becomes a copy of this bitmap.
  bool GBlurTo(TDBitmap& Target, int32_t Radius, TEffect Effect = ef16,
               const TInterruptProcedure& Interrupt = nullptr) const;
  // Motion blur: the average of 2 Radius + 1 pixels along the digital line
  // through each pixel at Angle (1024 per full turn, counter-clockwise, 0
  // pointing right), Radius counted along the line's main axis.
  bool DirectionalBlur(int32_t Angle, int32_t Radius, TEffect Effect = ef16,
                       const TInterruptProcedure& Interrupt = nullptr);
  // A motion blur whose direction and strength vary per pixel: the pixel of
  // Directions at the same position gives the angle as its blue value x 4 and
  // the radius as Radius x green / 255; pixels outside Directions stay. As
  // each pixel has its own line, the cost grows with the radius (linearly).
  bool ApplyDirectionBitmap(const TDBitmap& Directions, int32_t Radius, TEffect Effect = ef16,
                            const TInterruptProcedure& Interrupt = nullptr);
  // A magnifying glass of the given radius centred on (X, Y): magnified by
  // Zoom per cent at the centre, falling smoothly to 100 at the rim.
  void Lens(int32_t X, int32_t Y, int32_t Radius, int32_t Zoom, TEffect Effect = ef16);
  // A line from (X1, Y1) to (X2, Y2) with a head of two strokes of HeadSize
  // pixels at 30 degrees each side at (X2, Y2); every pixel combined once.
  void Arrow(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t HeadSize, TColor C,
             TEffect Effect);
  // A clock hand from (X, Y): a kite with its tip Length pixels away at Angle
  // (1024 per full turn, 0 pointing up, clockwise), HalfWidth pixels wide each
  // side at the centre and ending HalfWidth behind it; every pixel combined once.
  void DrawHand(int32_t X, int32_t Y, int32_t Angle, int32_t Length, int32_t HalfWidth, TColor C,
                TEffect Effect);
  // The pattern, then the texture (tiled from the bitmap's origin), then the frame.
  void DrawStyle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, const TDrawStyle& Style);
  // Raster text with its top left at (X, Y). Glyphs come from the picture
  // "Font6x8", "Font8x8" or "Font8x16" in GraphicsDir with any extension the
  // program reads: 16 x 16 cells of the glyph size, character code c in column
  // c mod 16 and row c div 16, ink where a pixel's lightness is at least 128.
  // Ink is combined with FontColor, the rest of each cell with BackColor
  // (clNone: left alone). A line feed starts a new line below X; characters
  // above 255 draw as "?". Without the font picture nothing is drawn (logged
  // once per font and folder). Returns the width of the widest line.
  int32_t FTextOut(int32_t X, int32_t Y, TRasterFontStyle Font, TColor FontColor, TColor BackColor,
                   const std::u16string& Text, TEffect Effect = ef16);
  // The colour at a real position, pixel centres at whole coordinates,
  // interpolated bilinearly between the four nearest pixels (positions beyond
  // the edges take the edge); clNone for an empty bitmap.
  TColor GetMixedColor(double X, double Y) const;
  // The shape of BmpS drawn in one colour at (XD, YD): every source pixel that
  // is not its transparent colour (black when the source is not transparent)
  // combines C with the target pixel.
  void BmpColorIn(int32_t XD, int32_t YD, const TDBitmap& BmpS, TColor C, TEffect Effect);
  // Whether (X, Y) lies on the bitmap and inside the cut window, i.e. whether
  // drawing a pixel there shows.
  bool PixelOnBitmap(int32_t X, int32_t Y) const;
  // BmpS stretched by nearest-neighbour sampling onto the rectangle (corners
  // in any order), clipped to the cut window; transparent source pixels skipped.
  void Sample(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, const TDBitmap& BmpS, TEffect Effect);
  // The fourth byte of the pixels inside the cut window := Alpha; with the
  // Transparent flag set, pixels of the transparent colour get 0.
  void SetAlpha(uint8_t Alpha);
  // When the four corner pixels share one colour, it becomes the transparent
  // colour and Transparent is set; returns whether that happened.
  bool TryTransparent();
  // Resizes (area averaging) so that each side is a power of two, rounded up
  // and at most MaxSize, as texture-mapping libraries want; false when the
  // size stays.
  bool GLSetSize(int32_t MaxSize = 4096);
  // What changed against Previous: Range becomes the smallest rectangle
  // holding every differing pixel (the whole bitmap when the sizes differ) and
  // the result holds those pixels; the result is empty and Range {0, 0, -1, -1}
  // when nothing differs.
  std::unique_ptr<TDBitmap> GetDirtyImage(const TDBitmap& Previous, TRect& Range) const;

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
  // The part of the bitmap inside the cut window; false when nothing is.
  bool CutArea(int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2) const {
    X1 = 0, Y1 = 0, X2 = Width() - 1, Y2 = Height() - 1;
    return ClipRect(X1, Y1, X2, Y2);
  }
  // Combines Pixels (W x H, row by row) with the area at (X, Y) by Effect,
  // keeping transparent target pixels and the fourth byte of each pixel.
  void CombineArea(int32_t X, int32_t Y, int32_t W, int32_t H, const uint32_t* Pixels,
                   TEffect Effect);
  // Draws each point once, clipped to the cut window.
  void PlotOnce(std::vector<TPoint>& Points, TColor C, TEffect Effect);
  // Source itself, or a copy of it when it is this bitmap, which the caller
  // is about to draw on.
  const TDBitmap* Unaliased(const TDBitmap& Source, std::unique_ptr<TDBitmap>& Copy) const;
  enum TBlurKind : uint8_t { bkBox, bkGauss, bkDirection };
  // Blurs this bitmap's part inside its cut window into Target (this bitmap
  // or another) at the same coordinates.
  bool BlurInto(TDBitmap& Target, TBlurKind Kind, int32_t Radius, int32_t Angle, TEffect Effect,
                const TInterruptProcedure& Interrupt) const;
  void HLine(int32_t X1, int32_t X2, int32_t Y, TColor C, TEffect Effect);
  void VLine(int32_t X, int32_t Y1, int32_t Y2, TColor C, TEffect Effect);
  void LoadPictureStream(const std::u16string& Ext, TMemoryStream& Stream);
};

} // namespace lentiva
