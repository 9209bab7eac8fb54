// The bitmap's less common operations: colour correction, blurs, geometry of
// whole pictures, raster text and small drawing shapes. Kept apart from the
// primitives every control uses so that each file stays readable.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/uMath.h"
#include "framework/uFiles.h"
#include "graphics/uDBitmap.h"
#include "graphics/uPixelOps.h"
#include "util/uLogger.h"

namespace lentiva {

using namespace pixelops;

namespace {

// Reads the whole 32-bit pixel at X, Y through GetPixelAddr with no bounds check, so every caller
// must pass coordinates already inside the bitmap.
uint32_t PixelAt(const TDBitmap& B, int32_t X, int32_t Y) {
  return *reinterpret_cast<const uint32_t*>(B.GetPixelAddr(X, Y));
}

// Byte K of a pixel, lowest first, so K runs 0 to 3; byte 3 is the top byte, which SetAlpha uses
// for alpha.
int Byte(uint32_t P, int K) {
  return int((P >> (8 * K)) & 0xFF);
}

// Progress of a long operation over Total steps.
class TProgress {
public:
  // Total is raised to at least 1 so that the divisions in Step cannot divide by zero; a Total of
  // 0 behaves as 1.
  TProgress(const TInterruptProcedure& Interrupt, int64_t Total)
      : FInterrupt(Interrupt), FTotal(std::max<int64_t>(Total, 1)) {}
  // False when the caller asked to stop.
  bool Step() {
    // With no callback every step continues and nothing is counted. Otherwise the steps done so
    // far are reported in 1024ths with the remainder, e.g. 150 of 300 gives 512 and 0, and a true
    // answer from the callback stops the work.
    if (!FInterrupt) return true;
    const int64_t done = FDone++;
    return !FInterrupt(int32_t(done * 1024 / FTotal), int32_t(done * 1024 % FTotal));
  }

private:
  // Held by reference: the callback must outlive this object, which holds for every use here
  // because each TProgress lives on the stack of the call that received the callback.
  const TInterruptProcedure& FInterrupt;
  int64_t FTotal;
  int64_t FDone = 0;
};

// Blue, green and red of an area, each scaled by 256 so that several passes
// keep their fractions.
struct TPlane {
  // Size of the loaded area; V holds three values per pixel, row by row.
  int32_t W = 0, H = 0;
  std::vector<int32_t> V;
  // Points at the three channel values of X, Y, at index (Y * W + X) * 3; nothing checks the
  // range.
  int32_t* At(int32_t X, int32_t Y) { return &V[(size_t(Y) * size_t(W) + size_t(X)) * 3]; }

  // Corners are inclusive. Each of the low three bytes is shifted up by 8, so 200 becomes 51200;
  // the top byte is not loaded.
  void Load(const TDBitmap& B, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    W = X2 - X1 + 1;
    H = Y2 - Y1 + 1;
    V.resize(size_t(W) * size_t(H) * 3);
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        const uint32_t p = PixelAt(B, X1 + x, Y1 + y);
        int32_t* v = At(x, y);
        for (int k = 0; k < 3; ++k) v[k] = Byte(p, k) << 8;
      }
  }
  // Rounds each value back to a byte with +128 then >> 8 and clamps it, e.g. 51327 gives 51455 >>
  // 8 = 200. The top byte of every returned pixel is zero.
  std::vector<uint32_t> Pixels() const {
    std::vector<uint32_t> out(size_t(W) * size_t(H));
    for (size_t i = 0; i < out.size(); ++i) {
      uint32_t p = 0;
      for (int k = 0; k < 3; ++k) p |= uint32_t(Clamp255((V[i * 3 + k] + 128) >> 8)) << (8 * k);
      out[i] = p;
    }
    return out;
  }
};

// Each channel of N pixels (Stride values apart, three channels each) becomes
// the rounded average over [i - R, i + R] within the line, by a running sum.
void BoxLine(int32_t* P, ptrdiff_t Stride, int32_t N, int32_t R, std::vector<int32_t>& Tmp) {
  // Lines shorter than 2, or radii below 1, are left as they are. The radius is capped at N - 1,
  // so the window never needs more than the whole line.
  if (N < 2 || R < 1) return;
  R = std::min(R, N - 1);
  // The line is copied first because P is overwritten while the running sum still needs the
  // original values.
  Tmp.resize(size_t(N) * 3);
  for (int32_t i = 0; i < N; ++i)
    std::memcpy(&Tmp[size_t(i) * 3], P + i * Stride, 3 * sizeof(int32_t));
  for (int k = 0; k < 3; ++k) {
    // At the ends the window is cut to the line and count follows it. With N = 5 and R = 1, pixel
    // 0 averages pixels 0 and 1 (count 2) and pixel 1 averages 0 to 2 (count 3).
    int64_t sum = 0, count = R + 1;
    for (int32_t i = 0; i <= R; ++i) sum += Tmp[size_t(i) * 3 + k];
    for (int32_t i = 0; i < N; ++i) {
      P[i * Stride + k] = int32_t((sum + count / 2) / count);
      // Prepares the window of i + 1: its new right end enters, and i - R, which falls out of it,
      // leaves.
      if (i + R + 1 < N) sum += Tmp[size_t(i + R + 1) * 3 + k], ++count;
      if (i - R >= 0) sum -= Tmp[size_t(i - R) * 3 + k], --count;
    }
  }
}

// The direction of an angle in 1024 units per turn (counter-clockwise, y
// down) as its main axis and the slope of the other axis along it.
struct TDirection {
  // MajorX is true when the horizontal part of the direction is at least as large as the vertical;
  // Slope is the change of the minor axis per unit step, between -1 and 1.
  bool MajorX;
  double Slope;
};
// Angle 0 points right with slope 0. A negative Angle keeps a negative remainder, which cos and
// sin take as the same turn measured the other way. Since y grows downwards, dy is the negated
// sine.
TDirection DirectionOf(int32_t Angle) {
  const double a = double(Angle % 1024) * (2 * std::numbers::pi / 1024.0);
  const double dx = std::cos(a), dy = -std::sin(a);
  if (std::fabs(dx) >= std::fabs(dy)) return TDirection{true, dy / dx};
  return TDirection{false, dx / dy};
}

// The offset of the minor axis at step I along the main axis.
int32_t MinorOffset(double Slope, int64_t I) {
  // Rounds half up: with slope 0.5, step 1 gives 1 and step -1 gives floor(0) = 0.
  return int32_t(std::floor(double(I) * Slope + 0.5));
}

// One box pass along the parallel digital lines of a direction: every pixel
// lies on exactly one line, so a running sum per line keeps the cost per pixel
// independent of the radius.
bool LinePass(TPlane& Plane, TDirection Dir, int32_t Radius, TProgress& Progress) {
  // For slope 0 the lines are the rows (stride 3) or the columns (stride W * 3). BoxLine copies
  // its input first, so these can be blurred in place.
  const int32_t major = Dir.MajorX ? Plane.W : Plane.H, minor = Dir.MajorX ? Plane.H : Plane.W;
  if (Dir.Slope == 0) { // rows or columns: work in place
    std::vector<int32_t> tmp;
    const ptrdiff_t stride = Dir.MajorX ? 3 : ptrdiff_t(Plane.W) * 3;
    for (int32_t c = 0; c < minor; ++c) {
      if (!Progress.Step()) return false;
      BoxLine(Dir.MajorX ? Plane.At(0, c) : Plane.At(c, 0), stride, major, Radius, tmp);
    }
    return true;
  }
  // Every line is the same offset table shifted by c: it holds pixel i at minor coordinate c +
  // offset[i]. For a 4 by 3 plane with slope 0.5 the offsets are 0, 1, 1, 2 and c runs from -2 to
  // 2, five lines; this range gives every pixel exactly one line.
  std::vector<int32_t> offset(static_cast<size_t>(major));
  for (int32_t i = 0; i < major; ++i) offset[size_t(i)] = MinorOffset(Dir.Slope, i);
  const auto [lo, hi] = std::minmax_element(offset.begin(), offset.end());
  std::vector<int32_t> line, tmp;
  for (int64_t c = -int64_t(*hi); c < int64_t(minor) - *lo; ++c) {
    if (!Progress.Step()) return false;
    line.clear();
    int32_t first = -1;
    // The offsets change monotonically, so the steps whose minor coordinate lies inside the plane
    // form one run that starts at first; the write-back relies on this to map j to first + j.
    for (int32_t i = 0; i < major; ++i) {
      const int64_t m = c + offset[size_t(i)];
      if (m < 0 || m >= minor) continue;
      if (first < 0) first = i;
      const int32_t* v = Dir.MajorX ? Plane.At(i, int32_t(m)) : Plane.At(int32_t(m), i);
      line.insert(line.end(), v, v + 3);
    }
    const int32_t n = int32_t(line.size() / 3);
    // A one-pixel line has nothing to average with.
    if (n < 2) continue;
    BoxLine(line.data(), 3, n, Radius, tmp);
    // The pixels of a line are contiguous along the main axis.
    for (int32_t j = 0; j < n; ++j) {
      const int32_t i = first + j;
      const int32_t m = int32_t(c + offset[size_t(i)]);
      int32_t* v = Dir.MajorX ? Plane.At(i, m) : Plane.At(m, i);
      std::memcpy(v, &line[size_t(j) * 3], 3 * sizeof(int32_t));
    }
  }
  return true;
}

// Line count of a pass, for progress.
int64_t PassLines(const TPlane& Plane, TDirection Dir) {
  // The offsets start at 0 and change monotonically, so the offset at the last step is the whole
  // spread; for the 4 by 3 plane with slope 0.5 this gives 3 + 2 = 5, the count of Step calls
  // LinePass makes.
  const int32_t major = Dir.MajorX ? Plane.W : Plane.H, minor = Dir.MajorX ? Plane.H : Plane.W;
  const int64_t spread = std::abs(int64_t(MinorOffset(Dir.Slope, major - 1)));
  return minor + spread;
}

// Radii of three box blurs whose sequence approximates a Gaussian of
// standard deviation Sigma.
std::array<int32_t, 3> GaussBoxRadii(double Sigma) {
  constexpr int n = 3;
  const double wIdeal = std::sqrt(12 * Sigma * Sigma / n + 1);
  int64_t wl = int64_t(std::floor(wIdeal));
  if (wl % 2 == 0) --wl;
  const int64_t wu = wl + 2;
  const double mIdeal =
      (12 * Sigma * Sigma - double(n * wl * wl) - 4.0 * n * wl - 3.0 * n) / (-4.0 * double(wl) - 4);
  const int64_t m = std::llround(mIdeal);
  std::array<int32_t, 3> radii{};
  // A width of 1 gives radius 0, a pass that BoxLine leaves unchanged; Sigma 1 gives radii 0, 0,
  // 1.
  for (int i = 0; i < n; ++i) radii[size_t(i)] = int32_t(((i < m ? wl : wu) - 1) / 2);
  return radii;
}

// Box passes of the given radii, each horizontally then vertically.
bool BlurPlane(TPlane& Plane, const std::vector<int32_t>& Radii,
               const TInterruptProcedure& Interrupt) {
  // Progress counts every row and every column of every radius.
  const TDirection across{true, 0}, down{false, 0};
  TProgress progress(Interrupt,
                     int64_t(Radii.size()) * (PassLines(Plane, across) + PassLines(Plane, down)));
  for (int32_t r : Radii)
    if (!LinePass(Plane, across, r, progress) || !LinePass(Plane, down, r, progress)) return false;
  return true;
}

// The blur radius is used directly as the Gaussian's standard deviation.
std::vector<int32_t> GaussRadii(int32_t Radius) {
  const std::array<int32_t, 3> r = GaussBoxRadii(Radius);
  return std::vector<int32_t>(r.begin(), r.end());
}

// Bilinear interpolation of all four bytes; positions beyond the edges take the edge.
uint32_t Bilinear(const TDBitmap& B, double X, double Y) {
  if (std::isnan(X)) X = 0;
  if (std::isnan(Y)) Y = 0;
  X = std::clamp(X, 0.0, double(B.Width() - 1));
  Y = std::clamp(Y, 0.0, double(B.Height() - 1));
  const int32_t x0 = int32_t(X), y0 = int32_t(Y);
  const int32_t x1 = std::min(x0 + 1, B.Width() - 1), y1 = std::min(y0 + 1, B.Height() - 1);
  const double fx = X - x0, fy = Y - y0;
  const uint32_t a = PixelAt(B, x0, y0), b = PixelAt(B, x1, y0), c = PixelAt(B, x0, y1),
                 d = PixelAt(B, x1, y1);
  uint32_t p = 0;
  for (int k = 0; k < 4; ++k) {
    const double v = (1 - fy) * ((1 - fx) * Byte(a, k) + fx * Byte(b, k)) +
                     fy * ((1 - fx) * Byte(c, k) + fx * Byte(d, k));
    p |= uint32_t(Clamp255(int(std::floor(v + 0.5)))) << (8 * k);
  }
  return p;
}

// N / D rounded half away from zero, without overflow.
int64_t RoundDivWide(__int128 N, __int128 D) {
  if (D < 0) N = -N, D = -D;
  return int64_t(N >= 0 ? (N + D / 2) / D : -((-N + D / 2) / D));
}

// The points of a line that fall inside the rectangle: one per step along its
// main axis, the other coordinate rounded. Only the steps inside the rectangle
// are visited, so far-away ends cost nothing.
void AppendLine(std::vector<TPoint>& Points, int64_t X1, int64_t Y1, int64_t X2, int64_t Y2,
                const TRect& Inside) {
  // Ties go to the x axis. For (0, 0) to (4, 2) the steps give y = 0, 1, 1, 2, 2, halves rounding
  // away from zero. The ends are int64 and the product is formed in __int128, so distant ends
  // cannot overflow; the last test drops points whose minor coordinate falls outside the
  // rectangle.
  const bool majorX = std::abs(X2 - X1) >= std::abs(Y2 - Y1);
  const int64_t a1 = majorX ? X1 : Y1, a2 = majorX ? X2 : Y2, b1 = majorX ? Y1 : X1;
  const int64_t da = a2 - a1, db = majorX ? Y2 - Y1 : X2 - X1;
  const int64_t from = std::max<int64_t>(std::min(a1, a2), majorX ? Inside.Left : Inside.Top);
  const int64_t to = std::min<int64_t>(std::max(a1, a2), majorX ? Inside.Right : Inside.Bottom);
  for (int64_t a = from; a <= to; ++a) {
    const int64_t b = da == 0 ? b1 : b1 + RoundDivWide(__int128(a - a1) * db, da);
    const int64_t x = majorX ? a : b, y = majorX ? b : a;
    if (x >= Inside.Left && x <= Inside.Right && y >= Inside.Top && y <= Inside.Bottom)
      Points.push_back(TPoint{int32_t(x), int32_t(y)});
  }
}

// Clamping to plus or minus 4e18 keeps the result inside int64. RoundPos rounds halves up, while
// RoundAway rounds them away from zero through llround.
int64_t RoundPos(double V) {
  return int64_t(std::floor(std::clamp(V, -4e18, 4e18) + 0.5));
}
int64_t RoundAway(double V) {
  return std::llround(std::clamp(V, -4e18, 4e18));
}

} // namespace

// Pixels holds W by H values for the unclipped rectangle at X, Y, so a clipped window still reads
// them at offsets from X and Y. Target pixels with the transparent key are not touched, the
// target's top byte is kept, and only the low 24 bits of the source are combined by the effect.
void TDBitmap::CombineArea(int32_t X, int32_t Y, int32_t W, int32_t H, const uint32_t* Pixels,
                           TEffect Effect) {
  int32_t x1 = X, y1 = Y, x2 = X + W - 1, y2 = Y + H - 1;
  if (W < 1 || H < 1 || !ClipRect(x1, y1, x2, y2)) return;
  const bool transparent = Transparent;
  const uint32_t key = TransparentPixel();
  WithOp(Effect, false, [&](auto op) {
    for (int32_t y = y1; y <= y2; ++y) {
      uint32_t* d = Row(y);
      const uint32_t* s = Pixels + size_t(y - Y) * size_t(W);
      for (int32_t x = x1; x <= x2; ++x) {
        if (transparent && (d[x] & 0xFFFFFF) == key) continue;
        d[x] = op(d[x], (d[x] & 0xFF000000u) | (s[x - X] & 0xFFFFFF));
      }
    }
  });
}

// Sorting by row and removing duplicates means a point shared by several strokes is combined with
// the bitmap once, not once per stroke. Points is reordered in place.
void TDBitmap::PlotOnce(std::vector<TPoint>& Points, TColor C, TEffect Effect) {
  if (C == clNone) return;
  std::sort(Points.begin(), Points.end(),
            [](TPoint a, TPoint b) { return a.Y != b.Y ? a.Y < b.Y : a.X < b.X; });
  Points.erase(std::unique(Points.begin(), Points.end(),
                           [](TPoint a, TPoint b) { return a.X == b.X && a.Y == b.Y; }),
               Points.end());
  for (const TPoint& p : Points) Pixel(p.X, p.Y, C, Effect);
}

// Only narrows the current drawing window to its overlap with the normalised rectangle, never
// widens it. The result is CutArea's, which the other methods here read as false when nothing is
// left to work on.
bool TDBitmap::Clip(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  if (X1 > X2) std::swap(X1, X2);
  if (Y1 > Y2) std::swap(Y1, Y2);
  GraphMinX = std::max(GraphMinX, X1);
  GraphMinY = std::max(GraphMinY, Y1);
  GraphMaxX = std::min(GraphMaxX, X2);
  GraphMaxY = std::min(GraphMaxY, Y2);
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  return CutArea(x1, y1, x2, y2);
}

// A pixel matches when each of its three bytes lies between the matching bytes of Low and High, in
// either order, so corners such as 40 and 10 give the same range as 10 and 40. Pixels with the
// transparent key stay as they are.
void TDBitmap::ChangeColor2(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor Low, TColor High,
                            TColor To, TEffect Effect) {
  if (Low == clNone || High == clNone || To == clNone || !ClipRect(X1, Y1, X2, Y2)) return;
  const uint32_t lo = PixelOf(Low), hi = PixelOf(High), s = PixelOf(To), key = TransparentPixel();
  auto inRange = [&](uint32_t p) {
    for (int k = 0; k < 3; ++k) {
      const int v = Byte(p, k), a = Byte(lo, k), b = Byte(hi, k);
      if (v < std::min(a, b) || v > std::max(a, b)) return false;
    }
    return true;
  };
  WithOp(Effect, false, [&](auto op) {
    for (int32_t y = Y1; y <= Y2; ++y) {
      uint32_t* r = Row(y);
      for (int32_t x = X1; x <= X2; ++x)
        if (inRange(r[x]) && !(Transparent && (r[x] & 0xFFFFFF) == key)) r[x] = op(r[x], s);
    }
  });
}

// Quarters is brought into 0 to 3, so -1 acts as 3 and 5 as 1. Two quarters are done by mirroring
// both ways. For three, a copy of the old pixels is read into a bitmap whose width and height are
// swapped; its top-left pixel takes the old top-right one.
void TDBitmap::RotateX(int32_t Quarters) {
  const int32_t q = ((Quarters % 4) + 4) % 4;
  if (q == 0 || Empty()) return;
  if (q == 1) {
    RotateRight();
  } else if (q == 2) {
    SwapHorz();
    SwapVert();
  } else {
    std::unique_ptr<TDBitmap> old = GetBitmap(GetFullRect());
    // ChangeRB is saved before the resizes and restored after them, so the byte order flag ends as
    // it was.
    const bool changeRB = ChangeRB;
    SetSize(0, 0, clNone);
    SetSize(old->Height(), old->Width(), clNone);
    for (int32_t y = 0; y < Height(); ++y)
      for (int32_t x = 0; x < Width(); ++x) Row(y)[x] = old->Row(x)[old->Width() - 1 - y];
    ChangeRB = changeRB;
  }
  SetFullRect();
}

// The 2w by 2h tile keeps the picture at the top left, mirrors it to the right, and mirrors the
// top half into the bottom, so copies placed side by side meet without seams; row ABC becomes
// ABCCBA. A doubled side above the limits asks for size 0, and the size check then leaves the
// picture alone.
void TDBitmap::Texturize() {
  if (Empty()) return;
  const int32_t w = Width(), h = Height();
  TDBitmap tile;
  tile.SetSize(2 * int64_t(w) > 0x20000000 ? 0 : 2 * w, 2 * int64_t(h) > 0x40000000 ? 0 : 2 * h,
               clNone);
  if (tile.Width() != 2 * w || tile.Height() != 2 * h) return; // too big: keep the picture
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* s = Row(y);
    uint32_t* top = tile.Row(y);
    uint32_t* bottom = tile.Row(2 * h - 1 - y);
    std::memcpy(top, s, size_t(w) * 4);
    std::reverse_copy(s, s + w, top + w);
    std::memcpy(bottom, top, size_t(2 * w) * 4);
  }
  const bool changeRB = ChangeRB;
  FromBitmap(tile);
  ChangeRB = changeRB;
  SetFullRect();
}

// The picture is resized to half of Size and then doubled, so an odd Size loses one: 5 becomes 2
// and then 4.
void TDBitmap::Texturize(int32_t Size) {
  if (Size < 2 || Empty()) return;
  Resize(Size / 2, Size / 2);
  Texturize();
}

// Contrast scales the distance from 128 in percent, so 100 leaves it; Brightness, capped at plus
// or minus 255, is added; then gamma applies. For v = 200, Contrast 50, Brightness 10: 36 + 128 +
// 10 = 174, and Gamma 2 gives 255 * sqrt(174 / 255), about 211.
bool TDBitmap::Colors(int32_t Brightness, int32_t Contrast, double Gamma, bool BW, uint8_t Channels,
                      TEffect Effect, const TInterruptProcedure& Interrupt) {
  int32_t x1, y1, x2, y2;
  if (!CutArea(x1, y1, x2, y2)) return true;
  uint8_t lut[256];
  // A gamma that is not finite, not positive, or exactly 1 is skipped.
  const bool gamma = std::isfinite(Gamma) && Gamma > 0 && Gamma != 1;
  for (int v = 0; v < 256; ++v) {
    int c = Clamp255(int(RoundDiv(int64_t(v - 128) * Contrast, int64_t(100))) + 128 +
                     std::clamp(Brightness, -255, 255));
    if (gamma) c = Clamp255(int(std::floor(255 * std::pow(c / 255.0, 1 / Gamma) + 0.5)));
    lut[v] = uint8_t(c);
  }
  // Byte k of a pixel holds blue, green, red, or red first with ChangeRB.
  const int red = ChangeRB ? 0 : 2, blue = ChangeRB ? 2 : 0;
  int weight[3];
  // The weights add up to 256, so the shift by 8 keeps grey within 0 to 255.
  weight[red] = 77, weight[1] = 150, weight[blue] = 29;
  // Channels not set in Channels are zero in the value passed to CombineArea.
  uint32_t keep = 0;
  if (Channels & chBlue) keep |= 0xFFu << (8 * blue);
  if (Channels & chGreen) keep |= 0xFF00u;
  if (Channels & chRed) keep |= 0xFFu << (8 * red);

  const int32_t w = x2 - x1 + 1, h = y2 - y1 + 1;
  std::vector<uint32_t> out(size_t(w) * size_t(h));
  TProgress progress(Interrupt, h);
  for (int32_t y = 0; y < h; ++y) {
    // New pixels go to out and reach the bitmap only at the end, so an interrupted call returns
    // false with the bitmap unchanged.
    if (!progress.Step()) return false;
    const uint32_t* r = Row(y1 + y) + x1;
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = r[x];
      uint32_t q = 0;
      if (BW) {
        const int l =
            (weight[0] * Byte(p, 0) + weight[1] * Byte(p, 1) + weight[2] * Byte(p, 2) + 128) >> 8;
        q = uint32_t(lut[l]) * 0x010101u;
      } else {
        for (int k = 0; k < 3; ++k) q |= uint32_t(lut[Byte(p, k)]) << (8 * k);
      }
      out[size_t(y) * size_t(w) + size_t(x)] = q & keep;
    }
  }
  CombineArea(x1, y1, w, h, out.data(), Effect);
  return true;
}

// Reads this bitmap's drawing window and writes the result through Target.CombineArea at the same
// coordinates, under Target's own clipping. The radius is capped at the longer side. True is
// returned when there is nothing to do; false only when interrupted, with Target unchanged.
bool TDBitmap::BlurInto(TDBitmap& Target, TBlurKind Kind, int32_t Radius, int32_t Angle,
                        TEffect Effect, const TInterruptProcedure& Interrupt) const {
  int32_t x1, y1, x2, y2;
  if (Radius < 1 || !CutArea(x1, y1, x2, y2)) return true;
  TPlane plane;
  plane.Load(*this, x1, y1, x2, y2);
  const int32_t radius = std::min(Radius, std::max(plane.W, plane.H));
  if (Kind == bkDirection) {
    const TDirection dir = DirectionOf(Angle);
    TProgress progress(Interrupt, PassLines(plane, dir));
    if (!LinePass(plane, dir, radius, progress)) return false;
  } else if (!BlurPlane(plane, Kind == bkBox ? std::vector<int32_t>{radius} : GaussRadii(radius),
                        Interrupt)) {
    return false;
  }
  Target.CombineArea(x1, y1, plane.W, plane.H, plane.Pixels().data(), Effect);
  return true;
}

bool TDBitmap::BoxBlur(int32_t Radius, TEffect Effect, const TInterruptProcedure& Interrupt) {
  return BlurInto(*this, bkBox, Radius, 0, Effect, Interrupt);
}

bool TDBitmap::GBlur(int32_t Radius, TEffect Effect, const TInterruptProcedure& Interrupt) {
  return BlurInto(*this, bkGauss, Radius, 0, Effect, Interrupt);
}

bool TDBitmap::GBlurTo(TDBitmap& Target, int32_t Radius, TEffect Effect,
                       const TInterruptProcedure& Interrupt) const {
  // An empty, separate Target first takes a full copy, so that it has the size and byte order to
  // receive the blurred window.
  if (&Target != this && Target.Empty()) {
    Target.FromBitmap(*this);
    Target.ChangeRB = ChangeRB;
    Target.SetFullRect();
  }
  return BlurInto(Target, bkGauss, Radius, 0, Effect, Interrupt);
}

bool TDBitmap::DirectionalBlur(int32_t Angle, int32_t Radius, TEffect Effect,
                               const TInterruptProcedure& Interrupt) {
  return BlurInto(*this, bkDirection, Radius, Angle, Effect, Interrupt);
}

// Bits 8 to 15 of a direction pixel scale Radius and bits 16 to 23 choose one of 256 angles four
// units apart. With Radius 10 and 128 in bits 8 to 15, r is 1280 / 255 = 5; 64 in bits 16 to 23
// gives angle 256, a quarter turn. Samples come from the unchanged bitmap, so results never feed
// each other.
bool TDBitmap::ApplyDirectionBitmap(const TDBitmap& Directions, int32_t Radius, TEffect Effect,
                                    const TInterruptProcedure& Interrupt) {
  int32_t x1, y1, x2, y2;
  if (Radius < 1 || !CutArea(x1, y1, x2, y2)) return true;
  const int32_t w = x2 - x1 + 1, h = y2 - y1 + 1;
  Radius = std::min(Radius, std::max(w, h));
  std::unique_ptr<TDBitmap> copy;
  const TDBitmap* dirs = Unaliased(Directions, copy);
  std::array<TDirection, 256> directions;
  for (int32_t i = 0; i < 256; ++i) directions[size_t(i)] = DirectionOf(4 * i);
  std::vector<uint32_t> out(size_t(w) * size_t(h));
  TProgress progress(Interrupt, h);
  for (int32_t y = y1; y <= y2; ++y) {
    if (!progress.Step()) return false;
    for (int32_t x = x1; x <= x2; ++x) {
      uint32_t& o = out[size_t(y - y1) * size_t(w) + size_t(x - x1)];
      o = Row(y)[x];
      // Pixels outside the direction bitmap keep their colour.
      if (x >= dirs->Width() || y >= dirs->Height()) continue;
      const TColor d = PixelToColor(dirs->Row(y)[x], dirs->ChangeRB);
      const int32_t r = int32_t(int64_t(Radius) * ((d >> 8) & 0xFF) / 255);
      if (r < 1) continue;
      const TDirection dir = directions[(d >> 16) & 0xFF];
      int64_t sum[3] = {0, 0, 0}, count = 0;
      // Samples outside the window are skipped; step 0 is the pixel itself, so count is at least
      // 1.
      for (int32_t k = -r; k <= r; ++k) {
        const int32_t m = MinorOffset(dir.Slope, k);
        const int64_t sx = x + int64_t(dir.MajorX ? k : m), sy = y + int64_t(dir.MajorX ? m : k);
        if (sx < x1 || sx > x2 || sy < y1 || sy > y2) continue;
        const uint32_t p = Row(int32_t(sy))[sx];
        for (int c = 0; c < 3; ++c) sum[c] += Byte(p, c);
        ++count;
      }
      o = 0;
      for (int c = 0; c < 3; ++c) o |= uint32_t((sum[c] + count / 2) / count) << (8 * c);
    }
  }
  CombineArea(x1, y1, w, h, out.data(), Effect);
  return true;
}

// The square around the centre is formed in int64 and clamped, so X plus or minus Radius cannot
// overflow. The source is a full copy, so writes never change what later pixels read.
void TDBitmap::Lens(int32_t X, int32_t Y, int32_t Radius, int32_t Zoom, TEffect Effect) {
  int32_t x1 = int32_t(std::max<int64_t>(int64_t(X) - Radius, INT32_MIN));
  int32_t y1 = int32_t(std::max<int64_t>(int64_t(Y) - Radius, INT32_MIN));
  int32_t x2 = int32_t(std::min<int64_t>(int64_t(X) + Radius, INT32_MAX));
  int32_t y2 = int32_t(std::min<int64_t>(int64_t(Y) + Radius, INT32_MAX));
  if (Radius < 1 || Zoom < 1 || !ClipRect(x1, y1, x2, y2)) return;
  const std::unique_ptr<TDBitmap> source = GetBitmap(GetFullRect());
  const double r2 = double(Radius) * Radius, gain = Zoom / 100.0 - 1;
  WithOp(Effect, false, [&](auto op) {
    for (int32_t y = y1; y <= y2; ++y) {
      uint32_t* d = Row(y);
      for (int32_t x = x1; x <= x2; ++x) {
        const double dx = double(x) - X, dy = double(y) - Y, q = (dx * dx + dy * dy) / r2;
        if (q > 1) continue;
        // The magnification is Zoom / 100 at the centre and falls to 1 at the rim, which keeps the
        // edge seamless. With Zoom 200, a pixel at half the radius has q = 0.25 and m = 1.75, so
        // it shows the point at dx / 1.75; a Zoom below 100 shrinks.
        const double m = 1 + gain * (1 - q);
        const uint32_t s = Bilinear(*source, X + dx / m, Y + dy / m);
        d[x] = op(d[x], (d[x] & 0xFF000000u) | (s & 0xFFFFFF));
      }
    }
  });
}

// The tip is at X2, Y2; b points back along the shaft, and each head stroke is that direction
// turned by 30 degrees either way, HeadSize long. For (0, 0) to (10, 0) with HeadSize 4 the
// offsets are -3.46 and plus or minus 2, so the strokes end at (7, -2) and (7, 2).
void TDBitmap::Arrow(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t HeadSize, TColor C,
                     TEffect Effect) {
  if (C == clNone || Empty()) return;
  const TRect inside = CutWindow();
  std::vector<TPoint> points;
  AppendLine(points, X1, Y1, X2, Y2, inside);
  const double bx = double(X1) - X2, by = double(Y1) - Y2, len = std::hypot(bx, by);
  if (HeadSize > 0 && len > 0) {
    const double ux = bx / len * HeadSize, uy = by / len * HeadSize;
    // cos and sin of 30 degrees; the exact half keeps rounding of the ends symmetric.
    const double cs = std::numbers::sqrt3 / 2, sn = 0.5;
    for (double side : {1.0, -1.0}) {
      // Offsets round away from the tip, so that both strokes mirror each other.
      const double ox = ux * cs - side * uy * sn, oy = side * ux * sn + uy * cs;
      AppendLine(points, X2, Y2, X2 + RoundAway(ox), Y2 + RoundAway(oy), inside);
    }
  }
  PlotOnce(points, C, Effect);
}

// Angle 0 points up and, with y down, growing angles turn clockwise: 256 points right. The kite
// has its tip at Length along the hand and its other corners at HalfWidth to the left, behind and
// to the right of the centre.
void TDBitmap::DrawHand(int32_t X, int32_t Y, int32_t Angle, int32_t Length, int32_t HalfWidth,
                        TColor C, TEffect Effect) {
  if (C == clNone || Empty()) return;
  const double a = double(Angle % 1024) * (2 * std::numbers::pi / 1024.0);
  const double ux = std::sin(a), uy = -std::cos(a); // along the hand
  const double hw = std::max(HalfWidth, 0);
  const TFloPoint kite[4] = {{X + ux * Length, Y + uy * Length},
                             {X - uy * hw, Y + ux * hw},
                             {X - ux * hw, Y - uy * hw},
                             {X + uy * hw, Y - ux * hw}};
  const TRect inside = CutWindow();
  std::vector<TPoint> points;
  // The centre line is always drawn, so a hand with HalfWidth 0 still shows.
  AppendLine(points, X, Y, X + RoundAway(ux * Length), Y + RoundAway(uy * Length), inside);
  double top = kite[0].Y, bottom = kite[0].Y;
  for (const TFloPoint& p : kite) top = std::min(top, p.Y), bottom = std::max(bottom, p.Y);
  // Pixel centres lie on whole coordinates, so only the rows from ceil(top) to floor(bottom) can
  // hold any.
  const int64_t ya = std::max<int64_t>(RoundPos(std::ceil(top)), inside.Top);
  const int64_t yb = std::min<int64_t>(RoundPos(std::floor(bottom)), inside.Bottom);
  for (int64_t y = ya; y <= yb; ++y) {
    // The kite is convex: its pixel centres on a row form one span.
    double left = 1e300, right = -1e300;
    for (int i = 0; i < 4; ++i) {
      const TFloPoint p = kite[i], q = kite[(i + 1) % 4];
      // Edges that do not reach this row are skipped; a level edge lying on the row adds both its
      // ends.
      if ((y < p.Y && y < q.Y) || (y > p.Y && y > q.Y)) continue;
      const double x = p.Y == q.Y ? p.X : p.X + (q.X - p.X) * (double(y) - p.Y) / (q.Y - p.Y);
      const double x2 = p.Y == q.Y ? q.X : x;
      left = std::min({left, x, x2});
      right = std::max({right, x, x2});
    }
    // The tolerance of 1e-9 counts centres that lie exactly on an edge even after rounding errors
    // in the division.
    const int64_t xa = std::max<int64_t>(RoundPos(std::ceil(left - 1e-9)), inside.Left);
    const int64_t xb = std::min<int64_t>(RoundPos(std::floor(right + 1e-9)), inside.Right);
    for (int64_t x = xa; x <= xb; ++x) points.push_back(TPoint{int32_t(x), int32_t(y)});
  }
  PlotOnce(points, C, Effect);
}

// The steps run in order: fill for Kind 0 to 16, then the texture over it, unless the texture is
// this bitmap, then the border on top.
void TDBitmap::DrawStyle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, const TDrawStyle& Style) {
  if (Style.Kind >= 0 && Style.Kind <= 16)
    GenerateRGBEx(X1, Y1, X2, Y2, Style.Kind, Style.Colors, nullptr, Style.Effect);
  if (Style.Texture && Style.Texture != this)
    Texture(*Style.Texture, TRect{X1, Y1, X2, Y2}, Style.TextureEffect);
  if (Style.BorderLines > 0)
    Border(X1, Y1, X2, Y2, Style.BorderLight, Style.BorderDark, Style.BorderLines,
           Style.BorderEffect);
}

namespace {

// The glyphs of one raster font: ink as one byte per pixel of the 16 x 16 cells.
struct TRasterFont {
  // Compared with the current graphics folder, so that a changed folder loads the font again.
  std::u16string Dir; // the folder it was looked up in
  // Set once a load has been tried, even a failed one, so a missing picture is not searched for
  // again until the folder changes.
  bool Looked = false;
  int32_t CellW = 0, CellH = 0;
  // The 16 by 16 cells as one image whose rows are 16 * CellW bytes long.
  std::vector<uint8_t> Ink; // empty when the picture is missing
};

// One cached font per style, indexed by Style, so Style must be 0 to 2; FTextOut rejects larger
// values first. Only fs6x8 is 6 wide and only fs8x16 is 16 tall; the rest use 8.
TRasterFont& RasterFont(TRasterFontStyle Style) {
  static TRasterFont fonts[3];
  TRasterFont& f = fonts[Style];
  if (f.Looked && f.Dir == Folders.GraphicsDir) return f;
  f = TRasterFont{};
  f.Dir = Folders.GraphicsDir;
  f.Looked = true;
  f.CellW = Style == fs6x8 ? 6 : 8;
  f.CellH = Style == fs8x16 ? 16 : 8;
  const std::u16string name = u"Font" + std::u16string(RasterFontStyleNames[Style] + 2);
  // Five fixed extensions are tried first, then each registered format not already listed; the
  // first file that loads a non-empty picture wins.
  std::vector<std::u16string> exts = {u"png", u"bmp", u"gif", u"ppm", u"tga"};
  for (const TFileFormat& format : RegisteredFileFormats())
    if (std::find(exts.begin(), exts.end(), format.Extension) == exts.end())
      exts.push_back(format.Extension);
  TDBitmap picture;
  for (const std::u16string& ext : exts) {
    const std::u16string file = Folders.GraphicsDir + name + u"." + ext;
    if (FileExistsEx(file) && picture.LoadFromFileEx(file) && !picture.Empty()) break;
  }
  if (picture.Empty()) {
    LogAdd(u"Raster font picture \"" + name + u"\" not found in " + Folders.GraphicsDir, mlWarning);
    return f;
  }
  // A pixel is ink when its lightness, the mean of its highest and lowest byte, reaches 128: (200,
  // 60, 60) gives 130. Any part of the grid the picture does not cover stays blank.
  const int32_t w = 16 * f.CellW, h = 16 * f.CellH;
  f.Ink.assign(size_t(w) * size_t(h), 0);
  for (int32_t y = 0; y < std::min(h, picture.Height()); ++y)
    for (int32_t x = 0; x < std::min(w, picture.Width()); ++x) {
      const uint32_t p = PixelAt(picture, x, y);
      const int hi = std::max({Byte(p, 0), Byte(p, 1), Byte(p, 2)});
      const int lo = std::min({Byte(p, 0), Byte(p, 1), Byte(p, 2)});
      f.Ink[size_t(y) * size_t(w) + size_t(x)] = (hi + lo) / 2 >= 128;
    }
  return f;
}

} // namespace

// A newline starts the next line at column 0, and characters above 255 are drawn as '?'. Character
// code sits in row code / 16 and column code % 16 of the grid, so 'A' (65) is row 4, column 1.
// Each cell pixel gets FontColor or BackColor; cell pixels beyond int32 are skipped.
int32_t TDBitmap::FTextOut(int32_t X, int32_t Y, TRasterFontStyle Font, TColor FontColor,
                           TColor BackColor, const std::u16string& Text, TEffect Effect) {
  if (Font > fs8x16) return 0;
  const TRasterFont& f = RasterFont(Font);
  const int32_t cw = f.CellW, ch = f.CellH, stride = 16 * cw;
  int64_t col = 0, line = 0, widest = 0;
  for (char16_t c : Text) {
    if (c == u'\n') {
      ++line;
      col = 0;
      continue;
    }
    const uint32_t code = c > 255 ? u'?' : c;
    if (!f.Ink.empty()) {
      const int64_t left = X + col * cw, top = Y + line * ch;
      const uint8_t* cell =
          &f.Ink[size_t(code / 16) * size_t(ch) * size_t(stride) + (code % 16) * size_t(cw)];
      for (int32_t gy = 0; gy < ch; ++gy)
        for (int32_t gx = 0; gx < cw; ++gx) {
          const int64_t px = left + gx, py = top + gy;
          if (px < INT32_MIN || px > INT32_MAX || py < INT32_MIN || py > INT32_MAX) continue;
          Pixel(int32_t(px), int32_t(py),
                cell[size_t(gy) * size_t(stride) + size_t(gx)] ? FontColor : BackColor, Effect);
        }
    }
    // The width is counted even without a font picture; "ab\ncde" with 8-pixel cells returns 24.
    widest = std::max(widest, ++col * cw);
  }
  return int32_t(std::min<int64_t>(widest, INT32_MAX));
}

// Mixes the four pixels around a fractional position, with positions beyond the edges taking the
// edge; clNone for an empty bitmap.
TColor TDBitmap::GetMixedColor(double X, double Y) const {
  if (Empty()) return clNone;
  return PixelToColor(Bilinear(*this, X, Y), ChangeRB);
}

// Paints C wherever the source pixel, moved by XD, YD, does not have the key in its low 24 bits.
// Without Transparent the key is 0, so pixels whose low 24 bits are 0 are left out.
void TDBitmap::BmpColorIn(int32_t XD, int32_t YD, const TDBitmap& BmpS, TColor C, TEffect Effect) {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (C == clNone || BmpS.Empty() || !BmpS.CutArea(x1, y1, x2, y2)) return;
  // The source window moved to the target, then cut to the target's window.
  int64_t tx1 = int64_t(XD) + x1, ty1 = int64_t(YD) + y1, tx2 = int64_t(XD) + x2,
          ty2 = int64_t(YD) + y2;
  // The target range is derived from the source window, so x - XD and y - YD always stay inside
  // it.
  tx1 = std::max<int64_t>(tx1, std::max(GraphMinX, 0));
  ty1 = std::max<int64_t>(ty1, std::max(GraphMinY, 0));
  tx2 = std::min<int64_t>(tx2, std::min(GraphMaxX, Width() - 1));
  ty2 = std::min<int64_t>(ty2, std::min(GraphMaxY, Height() - 1));
  if (tx1 > tx2 || ty1 > ty2) return;
  const uint32_t key = BmpS.Transparent ? BmpS.TransparentPixel() : 0;
  // The mask is read completely before any writing, so BmpS may be this bitmap.
  std::vector<uint32_t> mask;
  const int64_t w = tx2 - tx1 + 1;
  for (int64_t y = ty1; y <= ty2; ++y)
    for (int64_t x = tx1; x <= tx2; ++x)
      mask.push_back((BmpS.Row(int32_t(y - YD))[x - XD] & 0xFFFFFF) != key);
  const uint32_t s = PixelOf(C);
  WithOp(Effect, true, [&](auto op) {
    for (int64_t y = ty1; y <= ty2; ++y) {
      uint32_t* d = Row(int32_t(y));
      for (int64_t x = tx1; x <= tx2; ++x)
        if (mask[size_t((y - ty1) * w + (x - tx1))]) d[x] = op(d[x], s);
    }
  });
}

// True only inside both the bitmap and the drawing window.
bool TDBitmap::PixelOnBitmap(int32_t X, int32_t Y) const {
  return X >= 0 && Y >= 0 && X < Width() && Y < Height() && X >= GraphMinX && X <= GraphMaxX &&
         Y >= GraphMinY && Y <= GraphMaxY;
}

// Stretches the whole source over the rectangle by nearest pixel. The scale comes from the
// unclipped rectangle, so clipping does not change it: a rectangle 4 wide over a source 2 wide
// takes columns 0, 0, 1, 1.
void TDBitmap::Sample(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, const TDBitmap& BmpS,
                      TEffect Effect) {
  if (BmpS.Empty()) return;
  if (X1 > X2) std::swap(X1, X2);
  if (Y1 > Y2) std::swap(Y1, Y2);
  const int64_t w = int64_t(X2) - X1 + 1, h = int64_t(Y2) - Y1 + 1;
  const int32_t ox = X1, oy = Y1;
  if (!ClipRect(X1, Y1, X2, Y2)) return;
  std::unique_ptr<TDBitmap> copy;
  const TDBitmap* src = Unaliased(BmpS, copy);
  const bool transparent = src->Transparent;
  const uint32_t key = src->TransparentPixel();
  std::vector<int32_t> columns(size_t(X2 - X1 + 1));
  for (int32_t x = X1; x <= X2; ++x)
    columns[size_t(x - X1)] = int32_t((int64_t(x) - ox) * src->Width() / w);
  WithOp(Effect, false, [&](auto op) {
    for (int32_t y = Y1; y <= Y2; ++y) {
      const uint32_t* s = src->Row(int32_t((int64_t(y) - oy) * src->Height() / h));
      uint32_t* d = Row(y);
      for (int32_t x = X1; x <= X2; ++x) {
        const uint32_t p = s[columns[size_t(x - X1)]];
        // Source pixels with the transparent key are skipped; others are passed whole, top byte
        // included, to the effect.
        if (!transparent || (p & 0xFFFFFF) != key) d[x] = op(d[x], p);
      }
    }
  });
}

// Sets the top byte of every pixel in the window to Alpha, but to 0 for pixels with the
// transparent key.
void TDBitmap::SetAlpha(uint8_t Alpha) {
  int32_t x1, y1, x2, y2;
  if (!CutArea(x1, y1, x2, y2)) return;
  const uint32_t key = TransparentPixel(), a = uint32_t(Alpha) << 24;
  for (int32_t y = y1; y <= y2; ++y) {
    uint32_t* r = Row(y);
    for (int32_t x = x1; x <= x2; ++x) {
      const uint32_t rgb = r[x] & 0xFFFFFF;
      r[x] = rgb | (Transparent && rgb == key ? 0 : a);
    }
  }
}

// Only when all four corners share the same low 24 bits does that colour become the transparent
// colour; otherwise nothing changes and false is returned.
bool TDBitmap::TryTransparent() {
  if (Empty()) return false;
  const uint32_t c = Row(0)[0] & 0xFFFFFF;
  const int32_t r = Width() - 1, b = Height() - 1;
  if ((Row(0)[r] & 0xFFFFFF) != c || (Row(b)[0] & 0xFFFFFF) != c || (Row(b)[r] & 0xFFFFFF) != c)
    return false;
  TransparentColor = PixelToColor(c, ChangeRB);
  Transparent = true;
  return true;
}

// limit is the largest power of two not above MaxSize, at least 1: MaxSize 1000 gives 512. Each
// side rises to the next power of two without exceeding limit, so 300 by 700 becomes 512 by 512.
// False means the sizes already fit.
bool TDBitmap::GLSetSize(int32_t MaxSize) {
  if (Empty()) return false;
  int32_t limit = 1;
  while (limit <= MaxSize / 2) limit *= 2;
  auto fit = [limit](int32_t v) {
    int32_t p = 1;
    while (p < v && p < limit) p *= 2;
    return p;
  };
  const int32_t w = fit(Width()), h = fit(Height());
  if (w == Width() && h == Height()) return false;
  Resize(w, h);
  SetFullRect();
  return true;
}

// An empty Range (right below left) means nothing changed. A size change returns the whole
// picture, or an empty bitmap when this one is empty.
std::unique_ptr<TDBitmap> TDBitmap::GetDirtyImage(const TDBitmap& Previous, TRect& Range) const {
  Range = TRect{0, 0, -1, -1};
  if (Width() != Previous.Width() || Height() != Previous.Height()) {
    if (Empty()) return std::make_unique<TDBitmap>();
    Range = GetFullRect();
    return GetBitmap(Range);
  }
  const size_t rowBytes = size_t(Width()) * 4;
  int32_t top = -1, bottom = -1;
  for (int32_t y = 0; y < Height(); ++y)
    if (std::memcmp(Row(y), Previous.Row(y), rowBytes) != 0) {
      if (top < 0) top = y;
      bottom = y;
    }
  if (top < 0) return std::make_unique<TDBitmap>();
  int32_t left = Width(), right = -1;
  // Each row only looks left of the current left edge and right of the current right edge, so the
  // columns already inside the range are not compared again. Whole 32-bit pixels are compared, top
  // byte included.
  for (int32_t y = top; y <= bottom; ++y) {
    const uint32_t *a = Row(y), *b = Previous.Row(y);
    for (int32_t x = 0; x < left; ++x)
      if (a[x] != b[x]) left = x;
    for (int32_t x = Width() - 1; x > right; --x)
      if (a[x] != b[x]) right = x;
  }
  Range = TRect{left, top, right, bottom};
  return GetBitmap(Range);
}

} // namespace lentiva
