#include "graphics/uDImageLayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/uMath.h"

namespace lentiva {

const char16_t* const DisplayModeNames[4] = {u"dmCustom", u"dmFitImage", u"dmFitWidth",
                                             u"dmFitHeight"};
const char16_t* const MouseActionNames[12] = {
    u"mwNone",      u"mwScroll",  u"mwScrollH",  u"mwScrollHD", u"mwScrollHU",  u"mwScrollHD2",
    u"mwScrollHU2", u"mwScrollV", u"mwScrollVD", u"mwScrollVU", u"mwScrollVD2", u"mwScrollVU2"};

double ClampZoom(double Zoom) {
  if (!(Zoom > 0)) return 1;
  return std::clamp(Zoom, SmallestZoom, MaxZoom);
}

int32_t ZoomedSize(int32_t Size, double Zoom) {
  return int32_t(std::lround(double(Size) * Zoom));
}

namespace {

// 0 not needed, 1 needed, 2 needed only beside the other bar. Content that
// fills the view less the other bar exactly counts as undecided, so such a
// view gets both bars or neither.
int BarType(int32_t Content, int32_t Control, int32_t OtherBar) {
  if (Content <= 0) return 0;
  if (Content > Control) return 1;
  return Content >= Control - OtherBar ? 2 : 0;
}

} // namespace

void TScrollLayout::Arrange() {
  HType = BarType(UserWidth, ControlWidth, BarVWidth);
  VType = BarType(UserHeight, ControlHeight, BarHHeight);
  HShown = HType == 1 || (HType == 2 && VType == 1);
  VShown = VType == 1 || (VType == 2 && HType == 1);
  NowMaxWidth = std::max(0, ControlWidth - (VShown ? BarVWidth : 0));
  NowMaxHeight = std::max(0, ControlHeight - (HShown ? BarHHeight : 0));
  MaxOfsX = std::max(0, UserWidth - NowMaxWidth);
  MaxOfsY = std::max(0, UserHeight - NowMaxHeight);
  ScrollBarHWidth = HShown && UserWidth > 0 && 2 * BarHHeight < NowMaxWidth ? NowMaxWidth : 0;
  ScrollBarVHeight = VShown && UserHeight > 0 && 2 * BarVWidth < NowMaxHeight ? NowMaxHeight : 0;
}

namespace {

// A slider's extent along a bar: Visible of User shown, Button the length of
// each button, Thick the bar's thickness; the start is rounded or truncated.
void Slider(int32_t Visible, int32_t User, int32_t Button, int32_t Thick, int32_t Ofs, bool Round,
            int32_t& From, int32_t& To) {
  const int32_t track = std::max(Visible - 2 * Button, 0);
  const int32_t len = std::max(int32_t(int64_t(Visible) * track / User), int32_t(Thick / 2));
  const int32_t range = User - Visible;
  const double at = range > 0 ? double(track - len) * Ofs / range : 0;
  From = Button + int32_t(Round ? std::lround(at) : std::trunc(at));
  To = From + len - 1;
}

} // namespace

void TScrollLayout::PlaceSliders(int32_t OfsX, int32_t OfsY) {
  SliderHX1 = 0, SliderHX2 = -1, SliderVY1 = 0, SliderVY2 = -1;
  if (ScrollBarHWidth > 0)
    Slider(NowMaxWidth, UserWidth, BarVWidth, BarHHeight, OfsX, true, SliderHX1, SliderHX2);
  if (ScrollBarVHeight > 0)
    Slider(NowMaxHeight, UserHeight, BarHHeight, BarVWidth, OfsY, false, SliderVY1, SliderVY2);
}

TMouseAction TScrollLayout::HitTest(int32_t X, int32_t Y) const {
  if (X < 0 || Y < 0 || X >= ControlWidth || Y >= ControlHeight) return mwNone;
  if (X >= NowMaxWidth) {
    if (Y >= NowMaxHeight || ScrollBarVHeight <= 0) return mwNone;
    if (Y < BarHHeight) return mwScrollVD;
    if (Y >= NowMaxHeight - BarHHeight) return mwScrollVU;
    if (Y < SliderVY1) return mwScrollVD2;
    if (Y <= SliderVY2) return mwScrollV;
    return mwScrollVU2;
  }
  if (Y >= NowMaxHeight) {
    if (ScrollBarHWidth <= 0) return mwNone;
    if (X < BarVWidth) return mwScrollHD;
    if (X >= NowMaxWidth - BarVWidth) return mwScrollHU;
    if (X < SliderHX1) return mwScrollHD2;
    if (X <= SliderHX2) return mwScrollH;
    return mwScrollHU2;
  }
  return mwScroll;
}

namespace {

constexpr TColor SliderFrom = 0xFFE6D6, SliderTo = 0xF1C3AE;
constexpr TColor SliderHotFrom = 0xFFFFFD, SliderHotTo = 0xFBDAB9;
constexpr TColor GripColor = 0xFEF4EE;

void Gradient(TDBitmap& B, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor From, TColor To,
              TEffect Effect) {
  if (X2 < X1 || Y2 < Y1) return;
  const TColor colors[4] = {From, To, From, To};
  B.GenerateRGBEx(X1, Y1, X2, Y2, 12, colors, nullptr, Effect);
}

// One bar drawn along its length; Along/Across map bar coordinates (a along
// the bar, c across it) to the bitmap, so both bars share one routine.
struct TBarDraw {
  TDBitmap& B;
  bool Horizontal;
  int32_t C0, C1; // across the bar: C0 faces the content, C1 the outer edge
  int32_t Length; // the bar's length (its visible length)
  int32_t Button; // a button's length along the bar
  int32_t Thick;  // the bar's thickness
  int32_t S1, S2; // slider extent
  TMouseAction Slider, Dec, Inc, Dec2, Inc2;

  void Bar(int32_t A1, int32_t Ca, int32_t A2, int32_t Cb, TColor C, TEffect E) const {
    if (Horizontal)
      B.Bar(A1, Ca, A2, Cb, C, E);
    else
      B.Bar(Ca, A1, Cb, A2, C, E);
  }
  void Line(int32_t A1, int32_t A2, int32_t C, TColor Color, TEffect E) const {
    Bar(A1, C, A2, C, Color, E);
  }

  void Draw(const TScrollBarState& St) const {
    const int32_t lo = std::min(C0, C1), hi = std::max(C0, C1);
    // Buttons: left and right, or up and down.
    const int decOrient = Horizontal ? 1 : 0, incOrient = Horizontal ? 3 : 2;
    auto button = [&](int32_t A1, int32_t A2, TMouseAction Part, int Orient) {
      const bool hot = St.Hot == Part, down = St.Repeating == Part;
      if (Horizontal)
        B.DrawArrow(A1, lo, A2, hi, down, hot, Orient, ef14);
      else
        B.DrawArrow(lo, A1, hi, A2, down, hot, Orient, ef14);
    };
    button(0, Button - 1, Dec, decOrient);
    button(Length - Button, Length - 1, Inc, incOrient);

    // Tracks beside the slider.
    auto track = [&](int32_t A1, int32_t A2, TMouseAction Part) {
      if (A2 < A1) return;
      Line(A1, A2, C0, DarkerColor(clScrollBar), ef12);
      Line(A1, A2, C1, LighterColor(clScrollBar), ef12);
      Bar(A1, lo + 1, A2, hi - 1, St.Repeating == Part ? clHighlight : clScrollBar, ef12);
    };
    track(Button, S1 - 1, Dec2);
    track(S2 + 1, Length - Button - 1, Inc2);

    // The slider: a frame one pixel inside the bar, a gradient face.
    const bool dragged = St.Dragged == Slider;
    const TColor light = DepthColors[3], dark = DepthColors[0];
    if (Horizontal)
      B.Border(S1, lo + 1, S2, hi - 1, dragged ? dark : light, dragged ? light : dark, 1, ef14);
    else
      B.Border(lo + 1, S1, hi - 1, S2, dragged ? dark : light, dragged ? light : dark, 1, ef14);
    const bool hot = St.Hot == Slider && !St.LeftDown;
    if (Horizontal)
      Gradient(B, S1 + 1, lo + 2, S2 - 1, hi - 2, hot ? SliderHotFrom : SliderFrom,
               hot ? SliderHotTo : SliderTo, ef14);
    else
      Gradient(B, lo + 2, S1 + 1, hi - 2, S2 - 1, hot ? SliderHotFrom : SliderFrom,
               hot ? SliderHotTo : SliderTo, ef14);

    // Three grip marks across the middle of the slider.
    for (int s = -1; s <= 1; ++s) {
      const int32_t a =
          RoundDiv(Thick, int32_t(6)) * s + (S1 + S2) / 2 - RoundDiv(Thick, int32_t(24));
      const int32_t a2 = a + RoundDiv(Thick, int32_t(12));
      if (Horizontal)
        B.BarBorder(a, lo + 4, a2, hi - 4, GripColor, ef16);
      else
        B.BarBorder(lo + 4, a, hi - 4, a2, GripColor, ef16);
    }
  }
};

} // namespace

void DrawScrollBars(TDBitmap& Bitmap, const TScrollLayout& L, const TScrollBarState& State) {
  if (L.ScrollBarHWidth > 0) {
    const int32_t y0 = L.NowMaxHeight, y1 = L.NowMaxHeight + L.BarHHeight - 1;
    TBarDraw{Bitmap,      true,         y0,          y1,          L.NowMaxWidth,
             L.BarVWidth, L.BarHHeight, L.SliderHX1, L.SliderHX2, mwScrollH,
             mwScrollHD,  mwScrollHU,   mwScrollHD2, mwScrollHU2}
        .Draw(State);
  }
  if (L.ScrollBarVHeight > 0 && L.NowMaxWidth < Bitmap.Width()) {
    const int32_t x0 = L.NowMaxWidth, x1 = L.NowMaxWidth + L.BarVWidth - 1;
    TBarDraw{Bitmap,       false,       x0,          x1,          L.NowMaxHeight,
             L.BarHHeight, L.BarVWidth, L.SliderVY1, L.SliderVY2, mwScrollV,
             mwScrollVD,   mwScrollVU,  mwScrollVD2, mwScrollVU2}
        .Draw(State);
  }
}

int32_t RescaleOffset(int32_t Offset, int32_t Visible, double OldZoom, double NewZoom) {
  if (!(OldZoom > 0)) return Offset;
  return int32_t(std::lround(NewZoom * (Offset + Visible / 2.0) / OldZoom - Visible / 2.0));
}

double FitZoom(TDisplayMode Mode, const TScrollLayout& L, int32_t W2, int32_t H2) {
  if (W2 <= 0 || H2 <= 0) return 0;
  switch (Mode) {
  case dmFitImage:
    return std::min(double(L.ControlHeight) / H2, double(L.ControlWidth) / W2);
  case dmFitWidth: {
    const double z = double(L.ControlWidth) / W2;
    if (ZoomedSize(H2, z) > L.ControlHeight) return double(L.ControlWidth - L.BarVWidth) / W2;
    return z;
  }
  case dmFitHeight: {
    const double z = double(L.ControlHeight) / H2;
    if (ZoomedSize(W2, z) > L.ControlWidth) return double(L.ControlHeight - L.BarHHeight) / H2;
    return z;
  }
  default:
    return 0;
  }
}

namespace {

// The source index of every target position along one axis.
std::vector<int32_t> SourceIndexes(int32_t Count, int32_t Ofs, double Zoom, int32_t SourceSize) {
  std::vector<int32_t> index(size_t(std::max(Count, 0)));
  for (int32_t i = 0; i < Count; ++i)
    index[size_t(i)] = std::clamp(int32_t(std::floor((double(Ofs) + i) / Zoom)), 0, SourceSize - 1);
  return index;
}

} // namespace

void DrawZoomed(TDBitmap& Target, int32_t DX, int32_t DY, int32_t DW, int32_t DH,
                const TDBitmap& Source, double Zoom, int32_t OfsX, int32_t OfsY) {
  if (Source.Empty() || Target.Empty() || !(Zoom > 0)) return;
  // Cut the target rectangle to the bitmap's window, moving the offsets along.
  const int32_t minX = std::max(Target.GraphMinX, 0), minY = std::max(Target.GraphMinY, 0);
  const int32_t maxX = std::min(Target.GraphMaxX, Target.Width() - 1);
  const int32_t maxY = std::min(Target.GraphMaxY, Target.Height() - 1);
  if (DX < minX) DW -= minX - DX, OfsX += minX - DX, DX = minX;
  if (DY < minY) DH -= minY - DY, OfsY += minY - DY, DY = minY;
  DW = std::min(DW, maxX - DX + 1);
  DH = std::min(DH, maxY - DY + 1);
  if (DW <= 0 || DH <= 0) return;
  const std::vector<int32_t> xs = SourceIndexes(DW, OfsX, Zoom, Source.Width());
  const std::vector<int32_t> ys = SourceIndexes(DH, OfsY, Zoom, Source.Height());
  const bool swap = Source.ChangeRB != Target.ChangeRB;
  const bool transparent = Source.Transparent;
  const uint32_t key = ColorToPixel(Source.TransparentColor, Source.ChangeRB) & 0xFFFFFF;
  // Bottom row first, the order of the rows in memory; a row showing the
  // same source row as the one below it is a copy of that finished row.
  for (int32_t j = DH - 1; j >= 0; --j) {
    uint32_t* d = reinterpret_cast<uint32_t*>(Target.GetPixelAddr(DX, DY + j));
    if (j + 1 < DH && ys[size_t(j)] == ys[size_t(j) + 1] && !transparent) {
      const uint32_t* below =
          reinterpret_cast<const uint32_t*>(Target.GetPixelAddr(DX, DY + j + 1));
      std::copy(below, below + DW, d);
      continue;
    }
    const uint32_t* s = reinterpret_cast<const uint32_t*>(Source.GetPixelAddr(0, ys[size_t(j)]));
    for (int32_t i = 0; i < DW; ++i) {
      const uint32_t p = s[xs[size_t(i)]];
      if (transparent && (p & 0xFFFFFF) == key) continue;
      d[i] = swap ? SwapRB(p) : p;
    }
  }
}

void DrawGrate(TDBitmap& Target, int32_t DX, int32_t DY, int32_t DW, int32_t DH, double Zoom,
               int32_t OfsX, int32_t OfsY, TColor Color, TEffect Effect) {
  if (!(Zoom > 0) || Target.Empty() || Color == clNone || Effect == ef00) return;
  const int32_t x1 = std::max({DX, Target.GraphMinX, 0}), y1 = std::max({DY, Target.GraphMinY, 0});
  const int32_t x2 = std::min({DX + DW - 1, Target.GraphMaxX, Target.Width() - 1});
  const int32_t y2 = std::min({DY + DH - 1, Target.GraphMaxY, Target.Height() - 1});
  if (x2 < x1 || y2 < y1) return;
  // A target position starts a new source pixel where the source index changes.
  const auto edges = [Zoom](int32_t From, int32_t To, int32_t Ofs) {
    std::vector<char> e(size_t(To - From + 1));
    for (int32_t i = From; i <= To; ++i)
      e[size_t(i - From)] =
          std::floor((double(Ofs) + i) / Zoom) != std::floor((double(Ofs) + i - 1) / Zoom);
    return e;
  };
  const std::vector<char> cols = edges(x1 - DX, x2 - DX, OfsX);
  const std::vector<char> rows = edges(y1 - DY, y2 - DY, OfsY);
  const uint32_t s = ColorToPixel(Color, Target.ChangeRB);
  // Every grid pixel is combined once, also where the lines cross.
  for (int32_t y = y1; y <= y2; ++y) {
    uint32_t* d = reinterpret_cast<uint32_t*>(Target.GetPixelAddr(0, y));
    const bool row = rows[size_t(y - y1)];
    for (int32_t x = x1; x <= x2; ++x)
      if (row || cols[size_t(x - x1)]) d[x] = CombinePixelTrunc(d[x], s, Effect);
  }
}

} // namespace lentiva
