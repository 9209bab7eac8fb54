/*
 * Renders the segment display. Draw walks the format one character at a time and pairs each with a
 * character of the text aligned to the format's right end. Each pair becomes a digit position, a
 * dot, a colon or a comma, painted through TSegmentPainter into a TDBitmap, or only measured when
 * the bitmap is null. LitSegments turns a character into a mask of lit segments, using its
 * DisplFontRow row and one bit of the table. The setters store only a changed value and then call
 * Changed: Enabled, Format and Assign always notify, the look settings only while enabled.
 */
#include "graphics/uDispl.h"

#include <algorithm>
#include <cstdlib>

#include "expr/uOutputFormat.h"
#include "graphics/uDBitmap.h"

namespace lentiva {

namespace {

// Bit 0: lit in a seven-segment position, bit 1: in a fifteen-segment one.
const uint8_t FontTable[38][SegmentCount] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, // blank
    {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2}, // -
    {3, 3, 3, 0, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0}, // 0
    {0, 0, 3, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, // 1
    {3, 0, 3, 1, 3, 0, 3, 0, 0, 0, 0, 0, 0, 2, 2}, // 2
    {3, 0, 3, 1, 0, 3, 3, 0, 0, 0, 0, 0, 0, 2, 2}, // 3
    {0, 3, 3, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 2, 2}, // 4
    {3, 3, 0, 1, 0, 3, 3, 0, 0, 0, 0, 0, 0, 2, 2}, // 5
    {3, 3, 0, 1, 3, 3, 3, 0, 0, 0, 0, 0, 0, 2, 2}, // 6
    {3, 0, 3, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, // 7
    {3, 3, 3, 1, 3, 3, 3, 0, 0, 0, 0, 0, 0, 2, 2}, // 8
    {3, 3, 3, 1, 0, 3, 3, 0, 0, 0, 0, 0, 0, 2, 2}, // 9
    {3, 3, 3, 1, 3, 3, 0, 0, 0, 0, 0, 0, 0, 2, 2}, // A
    {2, 1, 2, 1, 1, 3, 3, 0, 2, 0, 0, 2, 0, 0, 2}, // B
    {3, 3, 0, 0, 3, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0}, // C
    {2, 0, 3, 1, 1, 3, 3, 0, 2, 0, 0, 2, 0, 0, 0}, // D
    {3, 3, 0, 1, 3, 0, 3, 0, 0, 0, 0, 0, 0, 2, 0}, // E
    {3, 3, 0, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0}, // F
    {3, 3, 0, 0, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 2}, // G
    {0, 3, 2, 1, 3, 3, 0, 0, 0, 0, 0, 0, 0, 2, 2}, // H
    {2, 0, 1, 0, 0, 1, 2, 0, 2, 0, 0, 2, 0, 0, 0}, // I
    {0, 0, 3, 0, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0}, // J
    {0, 1, 1, 1, 1, 1, 0, 0, 2, 2, 0, 2, 2, 0, 0}, // K
    {0, 3, 0, 0, 3, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0}, // L
    {1, 3, 3, 0, 3, 3, 0, 2, 0, 2, 0, 0, 0, 0, 0}, // M
    {0, 2, 2, 1, 3, 3, 0, 2, 0, 0, 0, 0, 2, 0, 0}, // N
    {0, 0, 0, 1, 3, 3, 3, 0, 0, 0, 0, 0, 0, 2, 2}, // O
    {3, 3, 3, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2}, // P
    {3, 3, 3, 1, 2, 3, 2, 0, 0, 0, 0, 0, 2, 0, 0}, // Q
    {2, 2, 2, 1, 3, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2}, // R
    {3, 3, 0, 1, 0, 3, 3, 0, 0, 0, 0, 0, 0, 2, 2}, // S
    {2, 1, 0, 1, 1, 0, 1, 0, 2, 0, 0, 2, 0, 0, 0}, // T
    {0, 3, 3, 0, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0}, // U
    {0, 2, 0, 0, 3, 1, 1, 0, 0, 2, 2, 0, 0, 0, 0}, // V
    {0, 3, 3, 1, 3, 3, 3, 0, 0, 0, 0, 2, 0, 0, 0}, // W
    {0, 1, 1, 1, 1, 1, 0, 2, 0, 2, 2, 0, 2, 0, 0}, // X
    {0, 1, 1, 1, 0, 1, 1, 2, 0, 2, 0, 2, 0, 0, 0}, // Y
    {3, 0, 1, 1, 1, 0, 3, 0, 0, 2, 2, 0, 0, 0, 0}, // Z
};

// Segment numbers.
enum : int {
  sgTop,
  sgUpperLeft,
  sgUpperRight,
  sgMiddle,
  sgLowerLeft,
  sgLowerRight,
  sgBottom,
  sgUpperLeftDiag,
  sgUpperCentre,
  sgUpperRightDiag,
  sgLowerLeftDiag,
  sgLowerCentre,
  sgLowerRightDiag,
  sgMiddleLeft,
  sgMiddleRight
};

// Draws (or only measures) the pieces of the display, keeping the lowest row.
class TSegmentPainter {
public:
  TSegmentPainter(TDBitmap* Bitmap, int32_t Thickness) : FBitmap(Bitmap), FT(Thickness) {}
  // Stays -1 while nothing is drawn or measured, which Draw reports as height 0 for a non-negative
  // Y.
  int32_t MaxY = -1;

  // Thickness parallel lines along (X1, Y1)-(X2, Y2), horizontal when
  // Horizontal; each line is shortened at both ends by its distance from the
  // middle line, so that neighbouring segments meet without overlapping.
  void Segment(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Horizontal, TColor C) {
    // With FT 3 the offsets are -1, 0 and 1. The middle line keeps its full length and the outer
    // two lose one pixel at each end, so the segment ends taper. With an even FT the offsets run
    // one further to the negative side.
    for (int32_t k = 0; k < FT; ++k) {
      const int32_t o = k - FT / 2;
      const int32_t b = std::abs(o);
      if (Horizontal)
        Line(X1 + b, Y1 + o, X2 - b, Y2 + o, C);
      else
        Line(X1 + o, Y1 + b, X2 + o, Y2 - b, C);
    }
  }
  // A slanted segment: parallel lines shifted sideways.
  void Diagonal(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor C) {
    // Diagonals are only shifted sideways, not shortened, because their ends already sit inside
    // the corners.
    for (int32_t k = 0; k < FT; ++k) {
      const int32_t o = k - FT / 2;
      Line(X1 + o, Y1, X2 + o, Y2, C);
    }
  }
  void Box(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor C) {
    // MaxY grows even without a bitmap or with clNone, so measuring reports the same height as
    // drawing.
    MaxY = std::max(MaxY, std::max(Y1, Y2));
    if (FBitmap && C != clNone) FBitmap->Bar(X1, Y1, X2, Y2, C, ef16);
  }

private:
  TDBitmap* FBitmap;
  int32_t FT;
  void Line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor C) {
    // When the shortening has turned a horizontal or vertical line around, the segment is too
    // short for the thickness and that line is dropped without counting toward MaxY.
    if ((X2 < X1 && Y1 == Y2) || (Y2 < Y1 && X1 == X2)) return;
    MaxY = std::max(MaxY, std::max(Y1, Y2));
    if (FBitmap && C != clNone) FBitmap->LineFast(X1, Y1, X2, Y2, C, ef16);
  }
};

} // namespace

// Lower-case letters share the upper-case rows, so 'b' and 'B' both give 12 + 1 = 13.
int DisplFontRow(char16_t C) {
  if (C == u'-') return 1;
  if (C >= u'0' && C <= u'9') return 2 + (C - u'0');
  if (C >= u'A' && C <= u'Z') return 12 + (C - u'A');
  if (C >= u'a' && C <= u'z') return 12 + (C - u'a');
  return 0;
}

uint16_t TDispl::LitSegments(char16_t C, bool FifteenSegments) {
  const int row = DisplFontRow(C);
  // The low bit of a table entry lights a seven-segment position and the next bit a
  // fifteen-segment one.
  const uint8_t bit = FifteenSegments ? 2 : 1;
  uint16_t lit = 0;
  for (int k = 0; k < SegmentCount; ++k)
    if (FontTable[row][k] & bit) lit |= uint16_t(1u << k);
  return lit;
}

// OnChange stays with this object. Changed(true) notifies even when the copied display is
// disabled.
void TDispl::Assign(const TDispl& S) {
  FEnabled = S.FEnabled;
  FFormat = S.FFormat;
  FSizeX = S.FSizeX;
  FSizeY = S.FSizeY;
  FSpaceSX = S.FSpaceSX;
  FSpaceSY = S.FSpaceSY;
  FSizeT = S.FSizeT;
  FSpacing = S.FSpacing;
  FColorA = S.FColorA;
  FColorD = S.FColorD;
  FSize = S.FSize;
  Changed(true);
}

void TDispl::Changed(bool Always) {
  if ((Always || FEnabled) && OnChange) OnChange();
}

void TDispl::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Changed(true);
}

void TDispl::SetFormat(const std::u16string& Value) {
  if (FFormat == Value) return;
  FFormat = Value;
  Changed(true);
}

// Shared by the six byte settings, which notify only while enabled.
void TDispl::SetByte(uint8_t& Field, uint8_t Value) {
  if (Field == Value) return;
  Field = Value;
  Changed(false);
}

void TDispl::SetColorA(TColor Value) {
  if (FColorA == Value) return;
  FColorA = Value;
  Changed(false);
}

void TDispl::SetColorD(TColor Value) {
  if (FColorD == Value) return;
  FColorD = Value;
  Changed(false);
}

void TDispl::SetSize(uint8_t Value) {
  // Returns before touching the preset fields, so setting the same preset again keeps any sizes
  // changed one by one since.
  if (FSize == Value) return;
  // Thickness and spacing / segment lengths / gaps.
  static const uint8_t Presets[5][3] = {{0, 0, 0}, {1, 3, 1}, {2, 5, 1}, {3, 6, 2}, {4, 10, 3}};
  FSize = Value;
  // Values from 5 up only store FSize and leave the individual sizes as they are. Below 5, one
  // preset row sets thickness and spacing together, both segment lengths, and both gaps.
  if (Value < 5) {
    FSizeT = FSpacing = Presets[Value][0];
    FSizeX = FSizeY = Presets[Value][1];
    FSpaceSX = FSpaceSY = Presets[Value][2];
  }
  Changed(false);
}

void TDispl::Draw(TDBitmap* Bitmap, int32_t X, int32_t Y, const std::u16string& Text,
                  int32_t& Width, int32_t& Height) const {
  // Segment lengths are at least 1, and the thickness is held to at most half the shorter length,
  // rounded up. With both lengths at 4 the limit is 2, so FSizeT 3 draws as 2.
  const int32_t sx = std::max<int32_t>(FSizeX, 1), sy = std::max<int32_t>(FSizeY, 1);
  const int32_t t = std::clamp<int32_t>(FSizeT, 1, std::min((sx + 1) / 2, (sy + 1) / 2));
  // With the default lengths 4 and gaps 2 a position is 8 wide and 14 high, and it advances 8 plus
  // FSpacing.
  const int32_t w = sx + 2 * FSpaceSX, h = 2 * sy + 3 * FSpaceSY;
  const int32_t advance = w + FSpacing;
  // The locale's decimal separator counts as a dot, in the format as well as in the text.
  const std::u16string& sep = NumberFormat.LocaleDecimalSeparator;
  TSegmentPainter p(Bitmap, t);
  // The skeleton of a position: the middle lines of its segments.
  const int32_t yt = Y + FSpaceSY / 2, yb = Y + h - 1 - FSpaceSY / 2;
  const int32_t ym = (yt + yb + 1) / 2;
  int32_t x = X;
  // Text position (0-based) at the first format position: the text is
  // aligned to the right end of the format.
  int64_t tp = int64_t(Text.size()) - int64_t(FFormat.size());
  auto textAt = [&](int64_t i) -> char16_t {
    return i >= 0 && i < int64_t(Text.size()) ? Text[size_t(i)] : u' ';
  };
  for (char16_t f : FFormat) {
    const char16_t c = textAt(tp);
    // A space in the format uses up a text character without showing it and leaves an empty
    // position.
    if (f == u' ') {
      ++tp;
      x += advance;
    } else if (f == u'.' || (!sep.empty() && f == sep[0])) {
      const bool lit = c == u'.' || (!sep.empty() && c == sep[0]);
      // A dot uses up a text character only when the text has one there; otherwise it is drawn in
      // the dark colour and the same character goes to the next position.
      if (lit) ++tp;
      p.Box(x + 1, yb - t / 2, x + t, yb - t / 2 + t - 1, lit ? FColorA : FColorD);
      x += t + 2;
    } else if (f == u':') {
      const TColor col = c == u':' ? FColorA : FColorD;
      ++tp;
      const int32_t y1 = (yt + ym) / 2 - t / 2, y2 = (ym + yb) / 2 - t / 2;
      p.Box(x + 1, y1, x + t, y1 + t - 1, col);
      p.Box(x + 1, y2, x + t, y2 + t - 1, col);
      x += t + 2;
    } else if (f == u',') {
      const TColor col = c == u',' ? FColorA : FColorD;
      ++tp;
      // The comma hangs below the bottom line, twice the thickness tall. Its advance is reduced by
      // FSpacing, down to no less than 0, so it tucks under the preceding position.
      p.Box(x + 1, yb + 1, x + t, yb + 2 * t, col);
      x += std::max<int32_t>(0, t + 2 - FSpacing);
    } else {
      // An '8' in the format gives a seven-segment position, and any other character a
      // fifteen-segment one. The middle bar is a single segment in the first and two halves in the
      // second.
      const bool fifteen = f != u'8';
      const uint16_t lit = LitSegments(c, fifteen);
      ++tp;
      const int32_t xl = x + FSpaceSX / 2, xr = x + w - 1 - FSpaceSX / 2;
      const int32_t xc = (xl + xr) / 2;
      auto col = [&](int k) { return (lit >> k) & 1 ? FColorA : FColorD; };
      // Horizontal segments are inset by one pixel and vertical ones start one below the middle
      // line, so the pieces meet at the corners without overlapping.
      p.Segment(xl + 1, yt, xr - 1, yt, true, col(sgTop));
      p.Segment(xl, yt + 1, xl, ym - 1, false, col(sgUpperLeft));
      p.Segment(xr, yt + 1, xr, ym - 1, false, col(sgUpperRight));
      if (!fifteen) p.Segment(xl + 1, ym, xr - 1, ym, true, col(sgMiddle));
      p.Segment(xl, ym + 1, xl, yb - 1, false, col(sgLowerLeft));
      p.Segment(xr, ym + 1, xr, yb - 1, false, col(sgLowerRight));
      p.Segment(xl + 1, yb, xr - 1, yb, true, col(sgBottom));
      if (fifteen) {
        // Diagonals start t/2 + 1 inside the corners and the centre, which keeps them clear of the
        // thick outer segments.
        const int32_t d = t / 2 + 1;
        p.Diagonal(xl + d, yt + d, xc - d, ym - d, col(sgUpperLeftDiag));
        p.Segment(xc, yt + 1, xc, ym - 1, false, col(sgUpperCentre));
        p.Diagonal(xr - d, yt + d, xc + d, ym - d, col(sgUpperRightDiag));
        p.Diagonal(xc - d, ym + d, xl + d, yb - d, col(sgLowerLeftDiag));
        p.Segment(xc, ym + 1, xc, yb - 1, false, col(sgLowerCentre));
        p.Diagonal(xc + d, ym + d, xr - d, yb - d, col(sgLowerRightDiag));
        p.Segment(xl + 1, ym, xc - 1, ym, true, col(sgMiddleLeft));
        p.Segment(xc + 1, ym, xr - 1, ym, true, col(sgMiddleRight));
      }
      x += advance;
    }
  }
  // The width includes the FSpacing advance after the last position.
  Width = x - X;
  Height = p.MaxY < Y ? 0 : p.MaxY + 1 - Y;
}

} // namespace lentiva
