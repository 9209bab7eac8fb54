#pragma once
// The geometry and pixels of the image view without any window: where its
// scroll bars go and what part of them a point hits, the zoom arithmetic
// (the fit modes, the offset that keeps the view's centre in place), the
// zoomed copy of a picture with its pixel grid, and the drawn scroll bars.
// All sizes are in the bitmap's pixels.
#include <cstdint>

#include "graphics/uDBitmap.h"

namespace lentiva {

enum TDisplayMode : uint8_t { dmCustom, dmFitImage, dmFitWidth, dmFitHeight };
extern const char16_t* const DisplayModeNames[4];

// What the mouse is over or doing. D is towards the start (left, top), U
// towards the end; the "2" parts are the tracks beside the slider.
enum TMouseAction : uint8_t {
  mwNone,
  mwScroll,
  mwScrollH,
  mwScrollHD,
  mwScrollHU,
  mwScrollHD2,
  mwScrollHU2,
  mwScrollV,
  mwScrollVD,
  mwScrollVU,
  mwScrollVD2,
  mwScrollVU2
};
extern const char16_t* const MouseActionNames[12];

// One zoom step of the wheel: the fourth root of 2.
constexpr double WheelZoomStep = 1.189207115002721066;
// Zoom In and Zoom Out stop at MaxZoom and MinZoom. Any zoom stays within
// SmallestZoom .. MaxZoom: the upper bound keeps zoomed sizes within 32 bits,
// the lower one is the smallest zoom "Zoom To..." offers (1 thousandth).
constexpr double MinZoom = 1.0 / 256, MaxZoom = 256, SmallestZoom = 0.001;
double ClampZoom(double Zoom);
int32_t ZoomedSize(int32_t Size, double Zoom);

// The scroll bars of a view ControlWidth x ControlHeight showing content
// UserWidth x UserHeight (zoomed), bars BarVWidth wide (vertical) and
// BarHHeight high (horizontal); the buttons are BarVWidth x BarHHeight.
struct TScrollLayout {
  int32_t ControlWidth = 0, ControlHeight = 0;
  int32_t UserWidth = 0, UserHeight = 0;
  int32_t BarVWidth = 16, BarHHeight = 16;

  // 0 not needed, 1 needed, 2 needed only when the other bar is shown.
  int HType = 0, VType = 0;
  bool HShown = false, VShown = false;
  // The visible area without the bars, and the largest offsets.
  int32_t NowMaxWidth = 0, NowMaxHeight = 0;
  int32_t MaxOfsX = 0, MaxOfsY = 0;
  // The drawn length of each bar; 0 when it is not drawn (too short).
  int32_t ScrollBarHWidth = 0, ScrollBarVHeight = 0;
  // Slider extents along each bar, inclusive.
  int32_t SliderHX1 = 0, SliderHX2 = -1, SliderVY1 = 0, SliderVY2 = -1;

  // Decides the bars and the visible area from the sizes above.
  void Arrange();
  // Places the sliders for the offsets (call after Arrange).
  void PlaceSliders(int32_t OfsX, int32_t OfsY);
  // The part of the view at (X, Y).
  TMouseAction HitTest(int32_t X, int32_t Y) const;
};

// How the bars look at the moment.
struct TScrollBarState {
  TMouseAction Hot = mwNone;       // under the pointer, with hot tracking on
  TMouseAction Repeating = mwNone; // a button or track whose repeat runs
  TMouseAction Dragged = mwNone;   // mwScrollH or mwScrollV while a slider is dragged
  bool LeftDown = false;
};
void DrawScrollBars(TDBitmap& Bitmap, const TScrollLayout& Layout, const TScrollBarState& State);

// The offset after a zoom change that keeps the centre of the visible
// length on the same content point.
int32_t RescaleOffset(int32_t Offset, int32_t Visible, double OldZoom, double NewZoom);
// The zoom of a fit mode for content W2 x H2 (unzoomed); 0 when there is no
// content or the mode is dmCustom. A fit to width or height leaves room for
// the other bar when the fitted content needs it.
double FitZoom(TDisplayMode Mode, const TScrollLayout& Layout, int32_t W2, int32_t H2);

// Source drawn at Zoom into the target rectangle (DX, DY, DW x DH): target
// pixel (DX + i, DY + j) shows source pixel ((OfsX + i) / Zoom, (OfsY + j) /
// Zoom), rounded down (nearest-neighbour stretching). Pixels of a
// transparent source's transparent colour are left out.
void DrawZoomed(TDBitmap& Target, int32_t DX, int32_t DY, int32_t DW, int32_t DH,
                const TDBitmap& Source, double Zoom, int32_t OfsX, int32_t OfsY);
// The pixel grid over such a copy: a line along the top and left edge of
// every source pixel, combined by Effect.
void DrawGrate(TDBitmap& Target, int32_t DX, int32_t DY, int32_t DW, int32_t DH, double Zoom,
               int32_t OfsX, int32_t OfsY, TColor Color, TEffect Effect);

} // namespace lentiva
