/*
 * Implements TDBitmap, a 32-bit picture with a clip window (GraphMinX..GraphMaxY) that most
 * drawing calls clip to, and an optional transparent key compared on each pixel's low 24 bits.
 * Drawing combines each target pixel with a source value through the effect operation WithOp
 * selects; slanted lines and ellipses go to the platform painter in GraphicsState when one is
 * installed, and other lines are walked here. It also resamples by area averaging, fills generated
 * patterns, counts colours and loads and saves pictures by extension, trying the format registry,
 * the built-in bmp reader and the platform. Loading swaps red and blue when ChangeRB is set.
 */
#include "graphics/uDBitmap.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>
#include <unordered_map>

#include "engine/uMath.h"
#include "framework/uFiles.h"
#include "graphics/PPMImage.h"
#include "graphics/TGAImage.h"
#include "graphics/uPixelOps.h"
#include "platform/uUnicode.h"
#include "util/uLogger.h"
#include "util/uMessages.h"
#include "util/uSorts.h"

namespace lentiva {

using namespace pixelops;

const char16_t* const RasterFontStyleNames[3] = {u"fs6x8", u"fs8x8", u"fs8x16"};
const char16_t* const QualityNames[2] = {u"quLow", u"quHigh"};

namespace {

// A fast generator for dithering and noise; quality is not a concern here.
uint32_t NextRandom() {
  // Each thread keeps its own xorshift state; starting from a nonzero value it never becomes zero.
  static thread_local uint32_t state = 0x9E3779B9u;
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}
// 0 .. N - 1 (0 for N below 2).
int32_t Random(int32_t N) {
  // Random(1) and Random(0) both return 0, so a zero step or strength adds nothing.
  return N > 1 ? int32_t(NextRandom() % uint32_t(N)) : 0;
}

int Chan(TColor C, int K) {
  // K selects a byte: 0 is the lowest.
  return int((C >> (8 * K)) & 0xFF);
}

// Applies Op to Count pixels from P with the source value S.
template <class Op> inline void FillRun(uint32_t* P, int32_t Count, uint32_t S, Op op) {
  // Mixing prepares the source once with SetSource and applies Fixed per pixel; copying becomes a
  // plain fill; any other effect is called per pixel.
  if constexpr (std::is_same_v<Op, OpMix>) {
    op.SetSource(S);
    for (int32_t i = 0; i < Count; ++i) P[i] = op.Fixed(P[i]);
  } else if constexpr (std::is_same_v<Op, OpCopy>) {
    std::fill(P, P + Count, S);
  } else {
    for (int32_t i = 0; i < Count; ++i) P[i] = op(P[i], S);
  }
}

template <class Op>
inline void FillRunTransparent(uint32_t* P, int32_t Count, uint32_t S, uint32_t Key, Op op) {
  if constexpr (std::is_same_v<Op, OpMix>) op.SetSource(S);
  for (int32_t i = 0; i < Count; ++i) {
    if ((P[i] & 0xFFFFFF) == Key) continue;
    if constexpr (std::is_same_v<Op, OpMix>)
      P[i] = op.Fixed(P[i]);
    else
      P[i] = op(P[i], S);
  }
}

} // namespace

void RegisterOwnPictureFormats() {
  RegisterPPMImage();
  RegisterTGAImage();
}

TDBitmap::TDBitmap() {
  // Every bitmap registers the PPM and TGA formats; the registration functions skip formats
  // already present, so repeated constructions cost only a lookup.
  RegisterOwnPictureFormats();
}

TDBitmap::TDBitmap(const std::u16string& FileName) : TDBitmap() {
  LoadFromFileEx(FileName);
}

PPixel TDBitmap::Data() const {
  // Rows lie bottom-up in memory, so Data points at the top row (ScanLine(0)) and GLData at the
  // block's start, the bottom row; both are null for an empty bitmap.
  return Empty() ? nullptr : reinterpret_cast<PPixel>(const_cast<uint8_t*>(ScanLine(0)));
}

PPixel TDBitmap::GLData() const {
  return Empty() ? nullptr : reinterpret_cast<PPixel>(const_cast<uint8_t*>(Bits()));
}

void TDBitmap::SetSize(int32_t NewWidth, int32_t NewHeight, TColor InitialColor) {
  // Sizes are clamped to the same limits the PPM reader uses; negative sizes become 0.
  NewWidth = std::clamp(NewWidth, 0, 0x20000000);
  NewHeight = std::clamp(NewHeight, 0, 0x40000000);
  // An unchanged size returns at once, leaving the pixels as they were and ignoring InitialColor.
  if (NewWidth == Width() && NewHeight == Height()) return;
  try {
    Allocate(NewWidth, NewHeight, pf32bit);
  } catch (const std::exception& e) {
    // Leave a usable empty bitmap rather than one whose size lies.
    LogException(e, this);
    Allocate(0, 0, pf32bit);
    return;
  }
  // Rows are contiguous, so one fill over the whole block colours every pixel.
  if (InitialColor != clNone && !Empty()) {
    const uint32_t p = PixelOf(InitialColor);
    uint32_t* block = reinterpret_cast<uint32_t*>(Bits());
    std::fill(block, block + int64_t(Width()) * Height(), p);
  }
}

void TDBitmap::FreeImage() {
  Allocate(0, 0, pf32bit);
}

void TDBitmap::SetFullRect() {
  // On an empty bitmap the maximums become -1, which makes ClipRect refuse all drawing.
  GraphMinX = 0;
  GraphMinY = 0;
  GraphMaxX = Width() - 1;
  GraphMaxY = Height() - 1;
}

void TDBitmap::SetRect(int32_t XMin, int32_t YMin, int32_t XMax, int32_t YMax) {
  // Each bound is clamped into the bitmap and each maximum kept at or above its minimum; an empty
  // bitmap gets 0 for all four.
  GraphMinX = std::clamp(XMin, 0, std::max(Width() - 1, 0));
  GraphMinY = std::clamp(YMin, 0, std::max(Height() - 1, 0));
  GraphMaxX = std::max(std::clamp(XMax, 0, std::max(Width() - 1, 0)), GraphMinX);
  GraphMaxY = std::max(std::clamp(YMax, 0, std::max(Height() - 1, 0)), GraphMinY);
}

void TDBitmap::SetCutWindow(const TRect& R) {
  // Taken as given, without clamping; the drawing calls clamp the window to the bitmap themselves.
  GraphMinX = R.Left;
  GraphMinY = R.Top;
  GraphMaxX = R.Right;
  GraphMaxY = R.Bottom;
}

void TDBitmap::FromBitmap(const TBitmap& Source) {
  if (&Source == this) return;
  // Emptying first makes the next SetSize allocate anew even when the size is unchanged.
  SetSize(0, 0, clNone);
  SetSize(Source.Width(), Source.Height(), clNone);
  // A failed allocation leaves this bitmap empty, and nothing is copied.
  if (Width() != Source.Width() || Height() != Source.Height()) return;
  const int bpp = Source.BytesPerPixel();
  for (int32_t y = 0; y < Height(); ++y) {
    if (bpp == 4) {
      std::memcpy(Row(y), Source.ScanLine(y), size_t(Width()) * 4);
      continue;
    }
    const uint8_t* s = Source.ScanLine(y);
    uint32_t* d = Row(y);
    // A 24-bit source is widened to four bytes per pixel with a fourth byte of 0.
    for (int32_t x = 0; x < Width(); ++x, s += 3) d[x] = s[0] | s[1] << 8 | uint32_t(s[2]) << 16;
  }
  Transparent = Source.Transparent;
  TransparentColor = Source.TransparentColor;
}

void TDBitmap::ToBitmap(TBitmap& Target) const {
  if (&Target == this) return;
  const TPixelFormat format = Target.PixelFormat();
  // A 24-bit target receives only the first three bytes of each pixel.
  Target.SetBitmapSize(Width(), Height());
  const int bpp = Target.BytesPerPixel();
  for (int32_t y = 0; y < Height(); ++y) {
    const uint8_t* s = ScanLine(y);
    uint8_t* d = Target.ScanLine(y);
    if (bpp == 4) {
      std::memcpy(d, s, size_t(Width()) * 4);
      continue;
    }
    for (int32_t x = 0; x < Width(); ++x, s += 4, d += 3) std::memcpy(d, s, 3);
  }
  (void)format;
  Target.Transparent = Transparent;
  Target.TransparentColor = TransparentColor;
}

const TDBitmap* TDBitmap::Unaliased(const TDBitmap& Source, std::unique_ptr<TDBitmap>& Copy) const {
  // When the source is this bitmap, a full copy owned by Copy is returned so that reading never
  // sees pixels already overwritten.
  if (&Source != this) return &Source;
  Copy = GetBitmap(GetFullRect());
  return Copy.get();
}

std::unique_ptr<TDBitmap> TDBitmap::GetBitmap(const TRect& Range) const {
  auto result = std::make_unique<TDBitmap>();
  // Corners may come in any order and are clipped to the bitmap, not to the clip window: Range
  // {-5, 2, 3, 10} on a 4 by 4 bitmap gives columns 0..3 and rows 2..3.
  int32_t x1 = std::max(std::min(Range.Left, Range.Right), 0);
  int32_t y1 = std::max(std::min(Range.Top, Range.Bottom), 0);
  int32_t x2 = std::min(std::max(Range.Left, Range.Right), Width() - 1);
  int32_t y2 = std::min(std::max(Range.Top, Range.Bottom), Height() - 1);
  if (x2 < x1 || y2 < y1) return result;
  result->SetSize(x2 - x1 + 1, y2 - y1 + 1, clNone);
  if (result->Empty()) return result;
  for (int32_t y = y1; y <= y2; ++y)
    std::memcpy(result->Row(y - y1), Row(y) + x1, size_t(x2 - x1 + 1) * 4);
  result->ChangeRB = ChangeRB;
  result->Transparent = Transparent;
  result->TransparentColor = TransparentColor;
  return result;
}

bool TDBitmap::ClipRect(int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2) const {
  // Corners are ordered, then cut to both the window and the bitmap; with a window 0..99 on a
  // bitmap 50 wide, X 40..200 becomes 40..49. False means nothing is left.
  if (Empty()) return false;
  if (X1 > X2) std::swap(X1, X2);
  if (Y1 > Y2) std::swap(Y1, Y2);
  const int32_t minX = std::max(GraphMinX, 0), minY = std::max(GraphMinY, 0);
  const int32_t maxX = std::min(GraphMaxX, Width() - 1), maxY = std::min(GraphMaxY, Height() - 1);
  if (X2 < minX || X1 > maxX || Y2 < minY || Y1 > maxY) return false;
  X1 = std::max(X1, minX);
  Y1 = std::max(Y1, minY);
  X2 = std::min(X2, maxX);
  Y2 = std::min(Y2, maxY);
  return X1 <= X2 && Y1 <= Y2;
}

void TDBitmap::Bar(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor C, TEffect Effect) {
  // clNone draws nothing.
  if (C == clNone || !ClipRect(X1, Y1, X2, Y2)) return;
  const uint32_t s = PixelOf(C);
  const int32_t n = X2 - X1 + 1;
  const bool transparent = Transparent;
  const uint32_t key = TransparentPixel();
  WithOp(Effect, false, [&](auto op) {
    for (int32_t y = Y1; y <= Y2; ++y) {
      if (transparent)
        FillRunTransparent(Row(y) + X1, n, s, key, op);
      else
        FillRun(Row(y) + X1, n, s, op);
    }
  });
}

void TDBitmap::Bar(TColor C, TEffect Effect) {
  Bar(0, 0, Width() - 1, Height() - 1, C, Effect);
}

void TDBitmap::Bar(const TRect& R, TColor C, TEffect Effect) {
  Bar(R.Left, R.Top, R.Right, R.Bottom, C, Effect);
}

void TDBitmap::Pixel(int32_t X, int32_t Y, TColor C, TEffect Effect) {
  // The window is checked as well as the bitmap, because SetCutWindow may set a window that
  // reaches outside the bitmap.
  if (C == clNone || X < GraphMinX || X > GraphMaxX || Y < GraphMinY || Y > GraphMaxY || X < 0 ||
      Y < 0 || X >= Width() || Y >= Height())
    return;
  uint32_t& p = Row(Y)[X];
  p = CombinePixel(p, PixelOf(C), Effect);
}

void TDBitmap::LineFast(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor Color,
                        TEffect Effect) {
  // Nothing is drawn for ef00 and efDif.
  if (Color == clNone || Empty() || Effect == ef00 || Effect == efDif) return;
  const uint32_t s = PixelOf(Color);
  const int32_t minX = std::max(GraphMinX, 0), minY = std::max(GraphMinY, 0);
  const int32_t maxX = std::min(GraphMaxX, Width() - 1), maxY = std::min(GraphMaxY, Height() - 1);
  if (minX > maxX || minY > maxY) return;
  // Differences are taken in 64 bits, since two int32_t ends can lie more than INT32_MAX apart.
  const int64_t adx = std::abs(int64_t(X2) - X1), ady = std::abs(int64_t(Y2) - Y1);
  const int sx = X1 < X2 ? 1 : -1, sy = Y1 < Y2 ? 1 : -1;
  // Steps along the longer axis that fall inside the window; the rest of the
  // line is never walked, so far-away end points cost nothing.
  const bool xMajor = adx >= ady;
  const int64_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
  const int64_t from = xMajor ? X1 : Y1;
  const int s1 = xMajor ? sx : sy;
  const int64_t lo = xMajor ? minX : minY, hi = xMajor ? maxX : maxY;
  // first and last bound the major-axis steps inside the window. From X1 = -100 to X2 = 50 with
  // window columns 0..9, first = 100 and last = 109, so only ten steps are walked.
  const int64_t first = std::max<int64_t>(0, s1 > 0 ? lo - from : from - hi);
  const int64_t last = std::min<int64_t>(major, s1 > 0 ? hi - from : from - lo);
  if (first > last) return;
  // The walk below is the all-octant Bresenham line; after i steps along the
  // longer axis it has taken round-half-down(i * minor / major) steps along
  // the other, which gives its exact state at the first step inside.
  const int64_t k =
      major == 0 ? 0 : int64_t((__int128(2) * first * minor + major) / (__int128(2) * major));
  const int64_t steps = last - first;
  WithOp(Effect, true, [&](auto op) {
    const int64_t dx = adx, dy = -ady;
    int64_t x = X1 + int64_t(sx) * (xMajor ? first : k);
    int64_t y = Y1 + int64_t(sy) * (xMajor ? k : first);
    const int64_t xSteps = xMajor ? first : k, ySteps = xMajor ? k : first;
    // The error term starts at dx + dy and gains dy for each x step and dx for each y step, so
    // after xSteps and ySteps it has this value without walking to it.
    int64_t err = int64_t(__int128(dx) + dy + __int128(xSteps) * dy + __int128(ySteps) * dx);
    for (int64_t n = 0;; ++n) {
      // Steps inside the window on the major axis can still leave it on the other axis, so each
      // point is checked.
      if (x >= minX && x <= maxX && y >= minY && y <= maxY) {
        uint32_t& p = Row(int32_t(y))[x];
        p = op(p, s);
      }
      if (n == steps) break;
      const int64_t e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y += sy;
      }
    }
  });
}

void TDBitmap::Line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor Color, TEffect Effect) {
  // Axis-parallel lines, and every line without a platform painter, are walked here; other lines
  // go to the painter through the pixel centres with width 1.
  if (X1 == X2 || Y1 == Y2 || !GraphicsState.BitmapPlatform) {
    LineFast(X1, Y1, X2, Y2, Color, Effect);
    return;
  }
  if (Color == clNone || Effect == ef00 || Empty()) return;
  GraphicsState.BitmapPlatform->DrawLine(*this, TFloPoint{X1 + 0.5, Y1 + 0.5},
                                         TFloPoint{X2 + 0.5, Y2 + 0.5}, Color, 1.0);
}

void TDBitmap::Line(TFloPoint A, TFloPoint B, TColor Color, double Width_) {
  if (Color == clNone || Empty()) return;
  if (GraphicsState.BitmapPlatform)
    GraphicsState.BitmapPlatform->DrawLine(*this, A, B, Color, Width_);
  else
    LineFast(int32_t(std::floor(A.X)), int32_t(std::floor(A.Y)), int32_t(std::floor(B.X)),
             int32_t(std::floor(B.Y)), Color, ef16);
}

void TDBitmap::Ellipse(TFloPoint Centre, double RadiusX, double RadiusY, TColor PenColor,
                       TColor FillColor, double Width_) {
  // Ellipses exist only through the platform painter; without one nothing is drawn.
  if (Empty() || !GraphicsState.BitmapPlatform) return;
  GraphicsState.BitmapPlatform->DrawEllipse(*this, Centre, RadiusX, RadiusY, PenColor, FillColor,
                                            Width_);
}

void TDBitmap::HLine(int32_t X1, int32_t X2, int32_t Y, TColor C, TEffect Effect) {
  // X2 below X1 draws nothing rather than a reversed line.
  if (X2 >= X1) LineFast(X1, Y, X2, Y, C, Effect);
}

void TDBitmap::VLine(int32_t X, int32_t Y1, int32_t Y2, TColor C, TEffect Effect) {
  if (Y2 >= Y1) LineFast(X, Y1, X, Y2, C, Effect);
}

void TDBitmap::Rec(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor C, TEffect Effect) {
  // A rectangle with zero width or height is not drawn at all.
  if (X1 == X2 || Y1 == Y2) return;
  if (X1 > X2) std::swap(X1, X2);
  if (Y1 > Y2) std::swap(Y1, Y2);
  // Each side stops one pixel short of the next, so each corner is drawn exactly once; with a
  // mixing effect a corner drawn twice would come out different.
  HLine(X1, X2 - 1, Y1, C, Effect);
  VLine(X1, Y1 + 1, Y2, C, Effect);
  HLine(X1 + 1, X2, Y2, C, Effect);
  VLine(X2, Y1, Y2 - 1, C, Effect);
}

void TDBitmap::Border(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor C1, TColor C2,
                      int32_t Lines, TEffect Effect) {
  if (X1 > X2) std::swap(X1, X2);
  if (Y1 > Y2) std::swap(Y1, Y2);
  // The corner colour is the channel average: black and white give 127 in each channel. If either
  // colour is clNone, corners stay clNone and Pixel skips them.
  TColor mid = clNone;
  if (C1 != clNone && C2 != clNone) {
    const TColor a = ColorToRGB(C1), b = ColorToRGB(C2);
    mid = 0;
    for (int k = 0; k < 3; ++k) mid |= TColor((Chan(a, k) + Chan(b, k)) / 2) << (8 * k);
  }
  // Each line is one ring further in, C1 on top and left, C2 on bottom and right, the middle
  // colour at bottom-left and top-right; rings stop once they would cross.
  for (int32_t k = 0; k < Lines; ++k) {
    const int32_t l = X1 + k, t = Y1 + k, r = X2 - k, b = Y2 - k;
    if (l > r || t > b) break;
    HLine(l, r - 1, t, C1, Effect);
    VLine(l, t + 1, b - 1, C1, Effect);
    HLine(l + 1, r, b, C2, Effect);
    VLine(r, t + 1, b - 1, C2, Effect);
    Pixel(l, b, mid, Effect);
    // A one-pixel ring has both corners on the same pixel, which is then drawn once.
    if (r != l || t != b) Pixel(r, t, mid, Effect);
  }
}

void TDBitmap::Border(TColor C1, TColor C2, int32_t Lines, TEffect Effect) {
  // Drawn only when the bitmap is wider and taller than the number of lines.
  if (Lines < Width() && Lines < Height())
    Border(0, 0, Width() - 1, Height() - 1, C1, C2, Lines, Effect);
}

void TDBitmap::BarBorder(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor C, TEffect Effect) {
  if (X1 > X2) std::swap(X1, X2);
  if (Y1 > Y2) std::swap(Y1, Y2);
  // The inside is filled only when at least one pixel lies between the border lines; the border,
  // black and white, uses the effect value halved.
  if (X2 - X1 >= 2 && Y2 - Y1 >= 2) Bar(X1 + 1, Y1 + 1, X2 - 1, Y2 - 1, C, Effect);
  Border(X1, Y1, X2, Y2, clBlack, clWhite, 1, TEffect(Effect / 2));
}

void TDBitmap::Bmp(int32_t XD, int32_t YD, const TDBitmap& BmpS, int32_t XS1, int32_t YS1,
                   int32_t XS2, int32_t YS2, TEffect Effect) {
  if (Empty() || BmpS.Empty()) return;
  // Source corners may come in any order.
  if (XS1 > XS2) std::swap(XS1, XS2);
  if (YS1 > YS2) std::swap(YS1, YS2);
  // The source part, cut to the source's window; the target moves along.
  const int32_t sMinX = std::max(BmpS.GraphMinX, 0), sMinY = std::max(BmpS.GraphMinY, 0);
  const int32_t sMaxX = std::min(BmpS.GraphMaxX, BmpS.Width() - 1);
  const int32_t sMaxY = std::min(BmpS.GraphMaxY, BmpS.Height() - 1);
  int64_t xs1 = XS1, ys1 = YS1, xs2 = XS2, ys2 = YS2, xd = XD, yd = YD;
  // Cutting the source's start moves the target by the same amount: XS1 = -3 with a source window
  // from 0 reads from column 0 and draws 3 columns further right.
  if (xs1 < sMinX) xd += sMinX - xs1, xs1 = sMinX;
  if (ys1 < sMinY) yd += sMinY - ys1, ys1 = sMinY;
  xs2 = std::min<int64_t>(xs2, sMaxX);
  ys2 = std::min<int64_t>(ys2, sMaxY);
  if (xs2 < xs1 || ys2 < ys1) return;
  // Then the target part, cut to this window.
  const int32_t dMinX = std::max(GraphMinX, 0), dMinY = std::max(GraphMinY, 0);
  const int32_t dMaxX = std::min(GraphMaxX, Width() - 1), dMaxY = std::min(GraphMaxY, Height() - 1);
  // Cutting the target's start moves the source start by the same amount, so pixels stay aligned.
  if (xd < dMinX) xs1 += dMinX - xd, xd = dMinX;
  if (yd < dMinY) ys1 += dMinY - yd, yd = dMinY;
  const int64_t w = std::min(xs2 - xs1 + 1, dMaxX - xd + 1);
  const int64_t h = std::min(ys2 - ys1 + 1, dMaxY - yd + 1);
  if (w <= 0 || h <= 0) return;

  // A copy within one bitmap reads from a snapshot of the source rows.
  std::vector<uint32_t> snapshot;
  // Copying within one bitmap snapshots the source rows first so that overlapping parts never read
  // pixels already written.
  if (&BmpS == this) {
    snapshot.resize(size_t(w * h));
    for (int64_t y = 0; y < h; ++y)
      std::memcpy(&snapshot[size_t(y * w)], Row(int32_t(ys1 + y)) + xs1, size_t(w) * 4);
  }
  auto source = [&](int64_t y) -> const uint32_t* {
    return snapshot.empty() ? BmpS.Row(int32_t(ys1 + y)) + xs1 : &snapshot[size_t(y * w)];
  };
  const bool transparent = BmpS.Transparent;
  const uint32_t key = BmpS.TransparentPixel();
  WithOp(Effect, false, [&](auto op) {
    // Bottom row first: rows lie bottom-up, and memory in its own order
    // copies about twice as fast.
    for (int64_t y = h - 1; y >= 0; --y) {
      const uint32_t* s = source(y);
      uint32_t* d = Row(int32_t(yd + y)) + xd;
      if (!transparent) {
        // A plain copy without a transparent key moves whole rows with memcpy.
        if constexpr (std::is_same_v<decltype(op), OpCopy>)
          std::memcpy(d, s, size_t(w) * 4);
        else
          for (int64_t x = 0; x < w; ++x) d[x] = op(d[x], s[x]);
      } else {
        for (int64_t x = 0; x < w; ++x)
          if ((s[x] & 0xFFFFFF) != key) d[x] = op(d[x], s[x]);
      }
    }
  });
}

void TDBitmap::Bmp(int32_t XD, int32_t YD, const TDBitmap& BmpS, TEffect Effect) {
  Bmp(XD, YD, BmpS, 0, 0, BmpS.Width() - 1, BmpS.Height() - 1, Effect);
}

void TDBitmap::Texture(const TDBitmap& BmpS, TEffect Effect) {
  // Tiling from itself is refused.
  if (Empty() || BmpS.Empty() || &BmpS == this) return;
  const int32_t minY = std::max(GraphMinY, 0), maxY = std::min(GraphMaxY, Height() - 1);
  const int32_t minX = std::max(GraphMinX, 0), maxX = std::min(GraphMaxX, Width() - 1);
  // Tiles start at the tile-size multiple at or before the window's start: a window from column 25
  // with tiles 10 wide starts at 20, and Bmp clips each tile.
  for (int32_t y = minY / BmpS.Height() * BmpS.Height(); y <= maxY; y += BmpS.Height())
    for (int32_t x = minX / BmpS.Width() * BmpS.Width(); x <= maxX; x += BmpS.Width())
      Bmp(x, y, BmpS, Effect);
}

void TDBitmap::Texture(const TDBitmap& BmpS, const TRect& Range, TEffect Effect) {
  const TRect saved = CutWindow();
  // The range is intersected with the current window for the call only; the saved window is put
  // back afterwards.
  GraphMinX = std::max(GraphMinX, std::min(Range.Left, Range.Right));
  GraphMinY = std::max(GraphMinY, std::min(Range.Top, Range.Bottom));
  GraphMaxX = std::min(GraphMaxX, std::max(Range.Left, Range.Right));
  GraphMaxY = std::min(GraphMaxY, std::max(Range.Top, Range.Bottom));
  if (GraphMinX <= GraphMaxX && GraphMinY <= GraphMaxY) Texture(BmpS, Effect);
  SetCutWindow(saved);
}

namespace {

// The source pixels a target pixel covers along one axis, with their overlap
// on the grid of Source x Target sub-units.
struct TSpan {
  int32_t First;
  std::vector<int64_t> Weights;
};

std::vector<TSpan> AreaSpans(int32_t Source, int32_t Target) {
  // With Source 3 and Target 2, target 0 covers sub-units 0..3 and gets First 0 and Weights {2,
  // 1}; target 1 gets First 1 and Weights {1, 2}. Each target's weights add up to Source.
  std::vector<TSpan> spans(static_cast<size_t>(Target));
  for (int32_t t = 0; t < Target; ++t) {
    const int64_t from = int64_t(t) * Source, to = from + Source; // in sub-units
    const int32_t first = int32_t(from / Target), last = int32_t((to - 1) / Target);
    spans[size_t(t)].First = first;
    for (int32_t s = first; s <= last; ++s) {
      const int64_t a = std::max<int64_t>(from, int64_t(s) * Target);
      const int64_t b = std::min<int64_t>(to, int64_t(s + 1) * Target);
      spans[size_t(t)].Weights.push_back(b - a);
    }
  }
  return spans;
}

} // namespace

void TDBitmap::Resize(int32_t NewX, int32_t NewY, const TInterruptProcedure& Interrupt,
                      const TDBitmap* BmpS) {
  // Zero or negative sizes leave the bitmap unchanged.
  if (NewX <= 0 || NewY <= 0) return;
  const TDBitmap& src = BmpS ? *BmpS : *this;
  // Same size: a different source is copied and the window reset; the bitmap itself is left as it
  // is.
  if (src.Width() == NewX && src.Height() == NewY) {
    if (&src != this) {
      FromBitmap(src);
      SetFullRect();
    }
    return;
  }
  // An empty source gives a bitmap of the new size whose pixels are not set.
  if (src.Empty()) {
    SetSize(NewX, NewY, clNone);
    return;
  }
  TDBitmap target;
  target.SetSize(NewX, NewY, clNone);
  if (target.Empty()) return;
  const std::vector<TSpan> xs = AreaSpans(src.Width(), NewX), ys = AreaSpans(src.Height(), NewY);
  const bool transparent = src.Transparent;
  const uint32_t key = src.TransparentPixel();
  // The x weights add up to the source width and the y weights to its height, so a target pixel's
  // weights add up to this area.
  const int64_t area = int64_t(src.Width()) * src.Height();
  for (int32_t ty = 0; ty < NewY; ++ty) {
    // Progress goes in 1024ths of the rows with the remainder as second value; true abandons the
    // work and leaves this bitmap unchanged.
    if (Interrupt &&
        Interrupt(int32_t(int64_t(ty) * 1024 / NewY), int32_t(int64_t(ty) * 1024 % NewY)))
      return;
    const TSpan& sy = ys[size_t(ty)];
    uint32_t* out = target.Row(ty);
    for (int32_t tx = 0; tx < NewX; ++tx) {
      const TSpan& sx = xs[size_t(tx)];
      int64_t sum[4] = {0, 0, 0, 0}, opaque = 0;
      for (size_t j = 0; j < sy.Weights.size(); ++j) {
        const uint32_t* row = src.Row(sy.First + int32_t(j)) + sx.First;
        for (size_t i = 0; i < sx.Weights.size(); ++i) {
          const uint32_t p = row[i];
          if (transparent && (p & 0xFFFFFF) == key) continue;
          const int64_t w = sy.Weights[j] * sx.Weights[i];
          opaque += w;
          // Each of the four bytes, the fourth included, is averaged by weight.
          for (int k = 0; k < 4; ++k) sum[k] += w * ((p >> (8 * k)) & 0xFF);
        }
      }
      // A target pixel becomes the key when transparent pixels cover half or more of its area;
      // otherwise only the opaque part is averaged, so key pixels never tint their neighbours.
      if (transparent && opaque * 2 <= area) {
        out[tx] = key;
        continue;
      }
      uint32_t p = 0;
      for (int k = 0; k < 4; ++k) p |= uint32_t(RoundDiv(sum[k], opaque)) << (8 * k);
      out[tx] = p;
    }
  }
  const bool changeRB = ChangeRB;
  // The resized copy replaces this bitmap; ChangeRB is kept across FromBitmap, and transparency is
  // taken from the source.
  FromBitmap(target);
  ChangeRB = changeRB;
  Transparent = src.Transparent;
  TransparentColor = src.TransparentColor;
}

namespace {

// The tables of the spectrum and wave patterns.
struct TPatternTables {
  int S[2560];
  int T[512];
  TPatternTables() {
    // S holds plateaus at 255 and 0 joined by ramps; Spectrum reads it at offsets 0, 512 and 1024
    // apart, so the three channels rise and fall out of step as the offset runs 0..1535. The
    // highest index read, 1535 + 1024, is 2559.
    for (int i = 0; i < 2560; ++i)
      S[i] = i < 256    ? 255
             : i < 512  ? 511 - i
             : i < 1024 ? 0
             : i < 1280 ? i - 1024
             : i < 1792 ? 255
             : i < 2048 ? 2047 - i
                        : 0;
    // T is a triangle: 0 rising to 255 and back over 512 entries.
    for (int j = 0; j < 512; ++j) T[j] = j < 256 ? j : 511 - j;
  }
};

const TPatternTables& Tables() {
  static const TPatternTables tables;
  return tables;
}

int Dither(int64_t A, int32_t N) {
  // Adding a random 0..N-1 before dividing rounds up with the probability of the remainder: 301
  // over 4 gives 76 one time in four and 75 otherwise.
  return int((A + Random(N)) / N);
}

// The blend of one channel from A to B at step I of N, dithered.
int Blend(int A, int B, int32_t I, int32_t N) {
  // I = 0 gives A and I = N gives exactly B.
  return Dither(int64_t(N - I) * A + int64_t(I) * B, N);
}

// What a pattern kind reads: the filled area's size, the four colours as
// channels (blue, green, red), the tables, the blends made once per column and
// per row, and the random walk that goes on from pixel to pixel.
struct TPattern {
  // W1 and H1 are the size minus one, but at least 1, so Blend never divides by zero on a
  // one-pixel area.
  int32_t w, h, W1, H1;
  int c[4][3];
  const TPatternTables& tb;
  std::vector<int> colBlend, rowBlend;
  // The random walk's state persists from pixel to pixel across rows; each channel starts at 127.
  int walk[3] = {127, 127, 127};
};

// One pixel of the pattern: its place (phase applied) and the reverse ramps.
struct TPatternAt {
  int32_t x, y;
  // Rx and Ry run from about 256 down to 0 across and down the area.
  int Rx, Ry;
};

// A kind's channel values (blue, green, red) for one pixel, before clamping.
using TPatternPixel = void (*)(TPattern& P, const TPatternAt& A, int v[3]);

void Spectrum(const TPattern& P, int o, int v[3]) {
  v[0] = P.tb.S[o];
  v[1] = P.tb.S[o + 1024];
  v[2] = P.tb.S[o + 512];
}
void SpectrumAcross(TPattern& P, const TPatternAt& A, int v[3]) {
  // x < w keeps the offset below 1536.
  Spectrum(P, int(int64_t(A.x) * 1536 / P.w), v);
}
void SpectrumDown(TPattern& P, const TPatternAt& A, int v[3]) {
  Spectrum(P, int(int64_t(A.y) * 1536 / P.h), v);
}
void GlowAcross(TPattern& P, const TPatternAt& A, int v[3]) {
  v[0] = 355 - int(int64_t(A.x) * 256 / P.w) - int(int64_t(A.y) * 256 / P.h);
  v[1] = 320 - A.Ry - int((std::abs(2 * int64_t(A.x) - P.W1) * 128) / P.w);
  v[2] = 355 - A.Rx - int(int64_t(A.y) * 256 / P.h);
}
void GlowDown(TPattern& P, const TPatternAt& A, int v[3]) {
  v[0] = 355 - int(int64_t(A.x) * 256 / P.w) - int(int64_t(A.y) * 256 / P.h);
  v[1] = 320 - A.Rx - int((std::abs(int64_t(A.y) - P.H1 / 2) * 256) / P.h);
  v[2] = 355 - A.Ry - int(int64_t(A.x) * 256 / P.w);
}
int Wave(const TPattern& P, int32_t V) {
  // x and y are never negative here, so the modulo gives 0..511: the wave repeats every 64 pixels
  // and peaks at 32.
  return P.tb.T[(8 * int64_t(V)) % 512];
}
void WavesDown(TPattern& P, const TPatternAt& A, int v[3]) {
  v[0] = Wave(P, A.y);
  v[1] = Wave(P, A.x);
  v[2] = A.Ry;
}
void WavesAcross(TPattern& P, const TPatternAt& A, int v[3]) {
  v[0] = Wave(P, A.x);
  v[1] = Wave(P, A.y);
  v[2] = A.Rx;
}
void TintedWaves(const TPattern& P, int First, int Second, int Ramp, int v[3]) {
  for (int k = 0; k < 3; ++k)
    v[k] = P.c[0][k] * First / 256 + P.c[1][k] * Second / 256 + P.c[2][k] * Ramp / 256;
}
void TintedWavesDown(TPattern& P, const TPatternAt& A, int v[3]) {
  TintedWaves(P, Wave(P, A.y), Wave(P, A.x), A.Ry, v);
}
void TintedWavesAcross(TPattern& P, const TPatternAt& A, int v[3]) {
  TintedWaves(P, Wave(P, A.x), Wave(P, A.y), A.Rx, v);
}
void RandomWalk(TPattern& P, const TPatternAt&, int v[3]) {
  for (int k = 0; k < 3; ++k) {
    // The first colour's channel is the step size: each pixel moves its channel by -step..+step,
    // held within 0..255.
    const int step = P.c[0][k];
    P.walk[k] = std::clamp(P.walk[k] + step - Random(2 * step + 1), 0, 255);
    v[k] = P.walk[k];
  }
}
void Noise(TPattern& P, const TPatternAt&, int v[3]) {
  // Each channel is random in 0..the first colour's channel.
  for (int k = 0; k < 3; ++k) v[k] = Random(P.c[0][k] + 1);
}
void BlendAcross(TPattern& P, const TPatternAt& A, int v[3]) {
  for (int k = 0; k < 3; ++k) v[k] = P.colBlend[size_t(A.x) * 3 + k];
}
void BlendDown(TPattern& P, const TPatternAt& A, int v[3]) {
  for (int k = 0; k < 3; ++k) v[k] = P.rowBlend[size_t(A.y) * 3 + k];
}
void BlendDiagonal(TPattern& P, const TPatternAt& A, int v[3]) {
  // The average of the column blend (first to second colour) and the row blend (third to fourth).
  for (int k = 0; k < 3; ++k)
    v[k] = (P.colBlend[size_t(A.x) * 3 + k] + P.rowBlend[size_t(A.y) * 3 + k]) / 2;
}
void FadeFromTopLeft(TPattern& P, const TPatternAt& A, int v[3]) {
  // Sums of two ramps can exceed 255; the caller clamps every channel.
  for (int k = 0; k < 3; ++k)
    v[k] = int(int64_t(P.w - 1 - A.x) * P.c[1][k] / P.w + int64_t(P.h - 1 - A.y) * P.c[0][k] / P.h);
}
void FadeToBottomRight(TPattern& P, const TPatternAt& A, int v[3]) {
  for (int k = 0; k < 3; ++k)
    v[k] = int(int64_t(A.x + 1) * P.c[3][k] / P.w + int64_t(A.y + 1) * P.c[2][k] / P.h);
}
void FourCorners(TPattern& P, const TPatternAt& A, int v[3]) {
  // Blends the second colour on the left into the fourth on the right, plus the first at the top
  // into the third at the bottom.
  for (int k = 0; k < 3; ++k)
    v[k] = int((int64_t(P.w - 1 - A.x) * P.c[1][k] + int64_t(A.x + 1) * P.c[3][k]) / P.w +
               (int64_t(P.h - 1 - A.y) * P.c[0][k] + int64_t(A.y + 1) * P.c[2][k]) / P.h);
}

// The kinds by number; 16, the solid colour, keeps its fourth byte and is
// drawn without a pixel function.
constexpr TPatternPixel PatternKinds[16] = {
    SpectrumAcross,  SpectrumDown,      GlowAcross,        GlowDown,   WavesDown,   WavesAcross,
    TintedWavesDown, TintedWavesAcross, RandomWalk,        Noise,      BlendAcross, BlendDown,
    BlendDiagonal,   FadeFromTopLeft,   FadeToBottomRight, FourCorners};
constexpr int32_t SolidKind = 16;

} // namespace

void TDBitmap::GenerateRGB(int32_t Func, const TColor Colors[4],
                           const TInterruptProcedure& Interrupt, TEffect Effect, int32_t Phase) {
  // The pattern spans the whole bitmap; the clip window still limits what is drawn.
  GenerateRGBEx(0, 0, Width() - 1, Height() - 1, Func, Colors, Interrupt, Effect, Phase);
}

void TDBitmap::GenerateRGBEx(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Func,
                             const TColor Colors[4], const TInterruptProcedure& Interrupt,
                             TEffect Effect, int32_t Phase) {
  if (Func < 0 || Func > SolidKind) return;
  if (Effect == ef00 || Effect == efDif || Empty()) return;
  if (X1 > X2) std::swap(X1, X2);
  if (Y1 > Y2) std::swap(Y1, Y2);
  // The pattern is sized by the whole requested rectangle, not its clipped part, so clipping never
  // shifts or squeezes it.
  const int32_t w = X2 - X1 + 1, h = Y2 - Y1 + 1;
  int32_t cx1 = X1, cy1 = Y1, cx2 = X2, cy2 = Y2;
  if (!ClipRect(cx1, cy1, cx2, cy2)) return;
  TPattern p{w, h, std::max(w - 1, 1), std::max(h - 1, 1), {}, Tables(), {}, {}};
  TColor c[4];
  for (int i = 0; i < 4; ++i) {
    c[i] = ColorToRGB(Colors[i]);
    // k = 0 takes byte 2 and k = 2 byte 0, giving the blue, green, red order TPattern's comment
    // gives.
    for (int k = 0; k < 3; ++k) p.c[i][k] = Chan(c[i], 2 - k);
  }
  const TPatternPixel pixel = Func == SolidKind ? nullptr : PatternKinds[Func];
  // The blends are made once per column and once per row, so every row shares the same dithered
  // column values.
  if (pixel == BlendAcross || pixel == BlendDiagonal) {
    p.colBlend.resize(size_t(w) * 3);
    for (int32_t x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k)
        p.colBlend[size_t(x) * 3 + k] = Blend(p.c[0][k], p.c[1][k], x, p.W1);
  }
  if (pixel == BlendDown || pixel == BlendDiagonal) {
    p.rowBlend.resize(size_t(h) * 3);
    for (int32_t y = 0; y < h; ++y)
      for (int k = 0; k < 3; ++k)
        p.rowBlend[size_t(y) * 3 + k] = Blend(p.c[2][k], p.c[3][k], y, p.H1);
  }
  const int phase = Phase;
  // Phase shifts the pattern and wraps it into 0..w-1, even when negative: with w = 10 and Phase =
  // -13 the first column reads place 7.
  auto px = [&](int32_t col) { return int32_t((int64_t(col - X1) + phase % w + w) % w); };
  auto py = [&](int32_t row) { return int32_t((int64_t(row - Y1) + phase % h + h) % h); };
  const bool transparent = Transparent;
  const uint32_t key = TransparentPixel();
  // The solid colour keeps the first colour's fourth byte unless it is a system colour, and is
  // turned into pixel byte order, swapped back when ChangeRB is set.
  uint32_t solid =
      (IsSystemColor(Colors[0]) ? 0 : Colors[0] & 0xFF000000u) | ::lentiva::SwapRB(c[0]);
  if (ChangeRB) solid = ::lentiva::SwapRB(solid);
  const bool changeRB = ChangeRB;
  WithOp(Effect, true, [&](auto op) {
    for (int32_t row = cy1; row <= cy2; ++row) {
      // Progress is measured over the clipped rows; true stops drawing, leaving the rows already
      // drawn.
      if (Interrupt && Interrupt(int32_t(int64_t(row - cy1) * 1024 / (cy2 - cy1 + 1)),
                                 int32_t(int64_t(row - cy1) * 1024 % (cy2 - cy1 + 1))))
        return;
      TPatternAt at{0, py(row), 0, 0};
      at.Ry = int((int64_t(p.H1 - at.y) * 256) / h);
      uint32_t* out = Row(row);
      for (int32_t col = cx1; col <= cx2; ++col) {
        uint32_t s = solid;
        if (pixel) {
          at.x = px(col);
          at.Rx = int((int64_t(p.W1 - at.x) * 256) / w);
          int v[3];
          pixel(p, at, v);
          const int b = Clamp255(v[0]), g = Clamp255(v[1]), r = Clamp255(v[2]);
          s = changeRB ? uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16
                       : uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16;
        }
        uint32_t& d = out[col];
        // Target pixels equal to the key are left untouched, so transparent areas stay
        // transparent.
        if (transparent && (d & 0xFFFFFF) == key) continue;
        d = op(d, s);
      }
    }
  });
}

void TDBitmap::FormBitmap(TColor Color) {
  const TColor a = LighterColor(Color), b = DarkerColor(Color);
  const TColor colors[4] = {a, b, a, b};
  // Kind 12 is BlendDiagonal: light to dark across and down again.
  GenerateRGB(12, colors, nullptr, ef16);
}

void TDBitmap::BmpRotate(const TDBitmap& BmpS, int32_t Angle, TEffect Effect) {
  if (Empty() || BmpS.Empty()) return;
  int32_t x1 = 0, y1 = 0, x2 = Width() - 1, y2 = Height() - 1;
  if (!ClipRect(x1, y1, x2, y2)) return;
  // Angle counts 1024ths of a full turn, so 256 is a quarter turn.
  const double a = Angle * (2 * std::numbers::pi / 1024.0), cs = std::cos(a), sn = std::sin(a);
  const double tcx = (Width() - 1) / 2.0, tcy = (Height() - 1) / 2.0;
  const double scx = (BmpS.Width() - 1) / 2.0, scy = (BmpS.Height() - 1) / 2.0;
  std::unique_ptr<TDBitmap> copy;
  const TDBitmap* src = Unaliased(BmpS, copy);
  const bool transparent = src->Transparent;
  const uint32_t key = src->TransparentPixel();
  WithOp(Effect, false, [&](auto op) {
    for (int32_t y = y1; y <= y2; ++y) {
      uint32_t* d = Row(y);
      for (int32_t x = x1; x <= x2; ++x) {
        // Each target pixel is turned back about both centres into the source and takes the
        // nearest source pixel; places outside the source are left as they are.
        const double dx = x - tcx, dy = y - tcy;
        const long sx = std::lround(scx + dx * cs - dy * sn);
        const long sy = std::lround(scy + dx * sn + dy * cs);
        if (sx < 0 || sy < 0 || sx >= src->Width() || sy >= src->Height()) continue;
        const uint32_t s = src->Row(int32_t(sy))[sx];
        if (transparent && (s & 0xFFFFFF) == key) continue;
        d[x] = op(d[x], s);
      }
    }
  });
}

void TDBitmap::DrawArrow(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Down, bool Hot,
                         int32_t Orient, TEffect ScrollEf) {
  if (X1 > X2) std::swap(X1, X2);
  if (Y1 > Y2) std::swap(Y1, Y2);
  // The frame, face and arrow shift by one pixel when pressed.
  const TColor frame = Down ? 0xC0C0C0 : clWhite;
  HLine(X1 + 1, X2 - 1, Y1 + 1, frame, ScrollEf);
  HLine(X1 + 2, X2 - 2, Y2 - 1, frame, ScrollEf);
  VLine(X1 + 1, Y1 + 1, Y2 - 2, frame, ScrollEf);
  VLine(X2 - 1, Y1 + 1, Y2 - 2, frame, ScrollEf);
  const TColor a = Hot ? 0xFFFFFD : 0xFFE6D6, b = Hot ? 0xFBDAB9 : 0xF1C3AE;
  const TColor face[4] = {a, b, a, b};
  if (X2 - 2 >= X1 + 2 && Y2 - 2 >= Y1 + 2)
    GenerateRGBEx(X1 + 2, Y1 + 2, X2 - 2, Y2 - 2, 12, face, nullptr, ScrollEf);
  if (Down) ++X1, ++Y1, ++X2, ++Y2;
  // Boxes under 7 pixels on a side get no arrow.
  if (X2 - X1 + 1 < 7 || Y2 - Y1 + 1 < 7) return;
  int32_t bx = X1 + 3, by = Y1 + 3;
  int32_t W = X2 - 3 - bx + 1, H = Y2 - 3 - by + 1;
  const bool across = Orient == 1 || Orient == 3;
  // The arrow keeps its shape in a wide box (half of an up-down pair): it
  // is never more than 6/5 of its height wide, centred.
  if (!across && W > H * 6 / 5) {
    bx += (W - H * 6 / 5) / 2;
    W = H * 6 / 5;
  } else if (across && H > W * 6 / 5) {
    by += (H - W * 6 / 5) / 2;
    H = W * 6 / 5;
  }
  const int32_t w = across ? H : W, h = across ? W : H;
  const int32_t n = std::max(w / 2, h / 2);
  if (n < 1) return;
  auto place = [&](int32_t x, int32_t y) -> TPoint {
    // Orient 0 and any unlisted value point up, 1 left, 2 down and 3 right, by swapping and
    // mirroring the up arrow's coordinates.
    switch (Orient) {
    case 1:
      return TPoint{bx + y, by + x};
    case 2:
      return TPoint{bx + x, by + H - 1 - y};
    case 3:
      return TPoint{bx + W - 1 - y, by + H - 1 - x};
    default:
      return TPoint{bx + x, by + y};
    }
  };
  constexpr TColor arrow = 0x85614D;
  // n nested chevrons, each starting lower and ending further in, fill the arrow's body.
  for (int32_t i = 0; i < n; ++i) {
    const TPoint tip = place(w / 2, h / 4 + h * i / (3 * n));
    const int32_t ey = h - 1 - h / 4 - h * i / (6 * n);
    const TPoint left = place(w / 12 + w * i / (6 * n), ey);
    const TPoint right = place(w - 1 - w / 12 - w * i / (6 * n), ey);
    LineFast(tip.X, tip.Y, left.X, left.Y, arrow, ScrollEf);
    LineFast(tip.X, tip.Y, right.X, right.Y, arrow, ScrollEf);
  }
}

std::vector<TColorCount> TDBitmap::Histogram(int32_t Limit) const {
  // A sorted list searched by interpolation while it is short; beyond 1024
  // values a hash table counts the rest and the list is sorted once at the
  // end. Keys have the top bit flipped so that signed order is colour order.
  constexpr int32_t ShortList = 1024;
  std::vector<int32_t> keys;
  std::vector<uint32_t> counts;
  std::unordered_map<uint32_t, uint32_t> many;
  auto keyOf = [](uint32_t Color) { return int32_t(Color ^ 0x80000000u); };
  const int64_t total = int64_t(Width()) * Height();
  const uint32_t* p = Empty() ? nullptr : reinterpret_cast<const uint32_t*>(Bits());
  std::vector<TColorCount> list;
  for (int64_t i = 0; i < total; ++i) {
    const uint32_t v = p[i];
    if (many.empty()) {
      int32_t lo = 0, hi = int32_t(keys.size()) - 1;
      // A miss leaves lo at the place where the new key keeps the list sorted.
      if (FindS4(keys.data(), lo, hi, false, keyOf(v))) {
        ++counts[size_t(lo)];
        continue;
      }
      keys.insert(keys.begin() + lo, keyOf(v));
      counts.insert(counts.begin() + lo, 1);
      // Counting stops once there are more than Limit distinct colours, so the result then holds
      // Limit + 1 entries and ColorCount reports Limit + 1 for "more than Limit".
      if (int64_t(keys.size()) > Limit) break;
      if (int32_t(keys.size()) > ShortList) {
        for (size_t k = 0; k < keys.size(); ++k)
          many.emplace(uint32_t(keys[k]) ^ 0x80000000u, counts[k]);
        keys.clear();
        counts.clear();
      }
      continue;
    }
    // The full 32-bit value is counted, so colours differing only in the fourth byte count apart.
    auto [it, added] = many.try_emplace(v, 0);
    ++it->second;
    if (added && int64_t(many.size()) > Limit) break;
  }
  for (size_t k = 0; k < keys.size(); ++k)
    list.push_back(TColorCount{uint32_t(keys[k]) ^ 0x80000000u, counts[k]});
  if (!many.empty()) {
    for (const auto& [color, count] : many) list.push_back(TColorCount{color, count});
    // The list needs sorting only after the table was used; the short list is already in colour
    // order.
    std::sort(list.begin(), list.end(),
              [](const TColorCount& a, const TColorCount& b) { return a.Color < b.Color; });
  }
  return list;
}

int32_t TDBitmap::ColorCount(int32_t Limit) const {
  return int32_t(Histogram(Limit).size());
}

void TDBitmap::Cross(int32_t X, int32_t Y, int32_t Size, TColor C, TEffect Effect) {
  LineFast(X - Size, Y, X + Size, Y, C, Effect);
  if (Size > 0) {
    // The vertical arm is drawn in two halves around the centre, so the centre pixel is drawn only
    // once.
    LineFast(X, Y - Size, X, Y - 1, C, Effect);
    LineFast(X, Y + 1, X, Y + Size, C, Effect);
  }
}

void TDBitmap::AntiBar(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor C, TEffect Effect) {
  if (X1 > X2) std::swap(X1, X2);
  if (Y1 > Y2) std::swap(Y1, Y2);
  const int32_t W = Width() - 1, H = Height() - 1;
  // Fills everything outside the rectangle in four strips: above, below, left and right; Bar drops
  // strips that are empty or lie outside.
  Bar(0, 0, W, Y1 - 1, C, Effect);
  Bar(0, Y2 + 1, W, H, C, Effect);
  Bar(0, std::max(Y1, 0), X1 - 1, std::min(Y2, H), C, Effect);
  Bar(X2 + 1, std::max(Y1, 0), W, std::min(Y2, H), C, Effect);
}

void TDBitmap::Crop(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  // The part is cut to the bitmap, not the window; its transparency replaces this bitmap's while
  // ChangeRB is kept.
  std::unique_ptr<TDBitmap> part = GetBitmap(TRect{X1, Y1, X2, Y2});
  const bool changeRB = ChangeRB;
  FromBitmap(*part);
  ChangeRB = changeRB;
}

void TDBitmap::ChangeColor(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor From, TColor To) {
  if (From == clNone || To == clNone || !ClipRect(X1, Y1, X2, Y2)) return;
  const uint32_t f = PixelOf(From), t = PixelOf(To);
  for (int32_t y = Y1; y <= Y2; ++y) {
    uint32_t* r = Row(y);
    for (int32_t x = X1; x <= X2; ++x)
      if ((r[x] & 0xFFFFFF) == f) r[x] = (r[x] & 0xFF000000u) | t;
  }
}

void TDBitmap::ChangeBW(TColor C) {
  int32_t x1 = 0, y1 = 0, x2 = Width() - 1, y2 = Height() - 1;
  if (C == clNone || !ClipRect(x1, y1, x2, y2)) return;
  const uint32_t c = PixelOf(C);
  for (int32_t y = y1; y <= y2; ++y) {
    uint32_t* r = Row(y);
    for (int32_t x = x1; x <= x2; ++x) {
      const uint32_t p = r[x];
      const uint32_t b = p & 0xFF;
      // Only grey pixels, with three equal channels, are tinted: grey 128 with a colour channel of
      // 200 becomes 100.
      if (((p >> 8) & 0xFF) != b || ((p >> 16) & 0xFF) != b) continue;
      r[x] = PerChannel(p, c, [b](int, int s) { return int(b) * s / 256; });
    }
  }
}

void TDBitmap::Rand(TColor C) {
  int32_t x1 = 0, y1 = 0, x2 = Width() - 1, y2 = Height() - 1;
  if (C == clNone || !ClipRect(x1, y1, x2, y2)) return;
  const uint32_t c = PixelOf(C), key = TransparentPixel();
  for (int32_t y = y1; y <= y2; ++y) {
    uint32_t* r = Row(y);
    for (int32_t x = x1; x <= x2; ++x) {
      // Each channel gains a random 0..the colour's channel, capped at 255; key pixels are
      // skipped.
      if (Transparent && (r[x] & 0xFFFFFF) == key) continue;
      r[x] = PerChannel(r[x], c, [](int d, int s) { return std::min(d + Random(s + 1), 255); });
    }
  }
}

void TDBitmap::SwapHorz() {
  // Mirrors the whole bitmap and ignores the clip window.
  for (int32_t y = 0; y < Height(); ++y) std::reverse(Row(y), Row(y) + Width());
}

void TDBitmap::SwapVert() {
  // With an odd height the middle row stays in place.
  for (int32_t y = 0; y < Height() / 2; ++y)
    std::swap_ranges(Row(y), Row(y) + Width(), Row(Height() - 1 - y));
}

void TDBitmap::SwapRB() {
  uint32_t* p = Empty() ? nullptr : reinterpret_cast<uint32_t*>(Bits());
  // Works on the whole block, ignoring the window.
  for (int64_t i = 0, n = int64_t(Width()) * Height(); i < n; ++i) p[i] = ::lentiva::SwapRB(p[i]);
}

void TDBitmap::Neg() {
  int32_t x1 = 0, y1 = 0, x2 = Width() - 1, y2 = Height() - 1;
  if (!ClipRect(x1, y1, x2, y2)) return;
  for (int32_t y = y1; y <= y2; ++y)
    for (int32_t x = x1; x <= x2; ++x) Row(y)[x] ^= 0xFFFFFF;
}

void TDBitmap::RotateRight() {
  std::unique_ptr<TDBitmap> old = GetBitmap(GetFullRect());
  const bool changeRB = ChangeRB;
  SetSize(0, 0, clNone);
  SetSize(old->Height(), old->Width(), clNone);
  for (int32_t y = 0; y < Height(); ++y)
    for (int32_t x = 0; x < Width(); ++x) Row(y)[x] = old->Row(old->Height() - 1 - x)[y];
  ChangeRB = changeRB;
  Transparent = old->Transparent;
  TransparentColor = old->TransparentColor;
}

// Files

namespace {

bool FileExists(const std::u16string& FileName) {
  struct stat st;
  // Only regular files count; a folder of that name does not.
  return ::stat(ToUtf8(FileName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

const char16_t* const NotSupported = u"Picture format not supported.";

bool IsPlatformPicture(const std::u16string& Ext) {
  for (const char16_t* e :
       {u"jpg", u"jpeg", u"jfif", u"gif", u"png", u"tif", u"tiff", u"ico", u"bmp"})
    if (Ext == e) return true;
  return false;
}

} // namespace

void TDBitmap::LoadFromStream(TMemoryStream& Stream) {
  TBitmap plain;
  plain.LoadFromStream(Stream);
  FromBitmap(plain);
}

void TDBitmap::LoadPictureStream(const std::u16string& Ext, TMemoryStream& Stream) {
  // The registry is tried first, then the platform for the listed extensions; anything else is
  // refused. Red and blue are swapped after every successful load when ChangeRB is set.
  if (const TFileFormat* format = FindFileFormat(Ext)) {
    std::unique_ptr<TBitmap> picture = format->Create();
    picture->LoadFromStream(Stream);
    FromBitmap(*picture);
  } else if (IsPlatformPicture(Ext) && GraphicsState.BitmapPlatform) {
    GraphicsState.BitmapPlatform->LoadPicture(Ext, Stream, *this);
  } else {
    throw EInvalidGraphic(NotSupported);
  }
  if (ChangeRB) SwapRB();
}

bool TDBitmap::LoadFromFileEx(const std::u16string& FileName) {
  FreeImage();
  // The user may be asked to retry as long as the file is missing; refusing ends the load with
  // false.
  while (!FileExists(FileName))
    if (!IOErrorRetry(FileName, ErrorCodeText(ENOENT))) return false;
  const std::u16string ext = LowerFileExt(FileName);
  try {
    TMemoryStream stream;
    if (!ReadStreamFromFile(FileName, stream)) return false; // the file class has reported it
    if (ext == u"bmp") {
      try {
        LoadFromStream(stream);
        // A bmp the built-in reader refuses is read again from the start through the registry or
        // the platform.
        return true;
      } catch (const EBitmapKindNotSupported&) {
        stream.SetPosition(0);
      }
    }
    LoadPictureStream(ext, stream);
    return true;
  } catch (const std::exception& e) {
    // Any failure leaves the bitmap empty, logs the exception and returns false.
    FreeImage();
    LogException(e, this);
    return false;
  }
}

void TDBitmap::SaveToFile(const std::u16string& FileName) {
  std::u16string name = FileName;
  // A negative quality is used as is, so this saves JPEG at 90 without asking.
  int quality = -90;
  SaveToFileEx(name, quality);
}

bool TDBitmap::SaveToFileEx(std::u16string& FileName, int& Quality) {
  const std::u16string ext = LowerFileExt(FileName);
  try {
    TMemoryStream stream;
    if (ext == u"bmp") {
      TBitmap::SaveToStream(stream);
    } else if (const TFileFormat* format = FindFileFormat(ext)) {
      std::unique_ptr<TBitmap> picture = format->Create();
      picture->Assign(*this);
      picture->SaveToStream(stream);
    } else if (ext == u"jpg" || ext == u"jpeg" || ext == u"jfif" || ext == u"gif" ||
               ext == u"png") {
      if (!GraphicsState.BitmapPlatform) throw EInvalidGraphic(NotSupported);
      int quality = 90;
      // Quality 0 is taken as -90. A negative value is used after clamping, so -75 gives 75; a
      // positive one asks for a JPEG quality starting at 90 and stores the choice in Quality,
      // while GIF and PNG use 90.
      if (Quality == 0) Quality = -90;
      if (Quality < 0) {
        quality = std::clamp(-Quality, 1, 100);
      } else if (ext != u"gif" && ext != u"png") {
        quality = 90;
        if (!GraphicsState.BitmapPlatform->AskJpegQuality(quality)) return false;
        quality = std::clamp(quality, 1, 100);
        Quality = quality;
      }
      GraphicsState.BitmapPlatform->SavePicture(ext, *this, quality, stream);
    } else {
      IOError(FileName, NotSupported);
      return false;
    }
    return WriteStreamToFile(FileName, stream); // the file class reports failures
  } catch (const std::exception& e) {
    LogException(e, this);
    return false;
  }
}

bool TDBitmap::SaveToFileDialog(std::u16string& FileName) {
  if (!GraphicsState.BitmapPlatform || !GraphicsState.BitmapPlatform->SaveDialog(FileName))
    return false;
  // A positive quality makes a JPEG save ask the user.
  int quality = 90;
  return SaveToFileEx(FileName, quality);
}

bool TDBitmap::SaveToClipboard() {
  // Without a platform painter the clipboard cannot be used, and the result is false.
  return GraphicsState.BitmapPlatform && GraphicsState.BitmapPlatform->SaveToClipboard(*this);
}

} // namespace lentiva
