#pragma once
// Where the logical pixels of something drawn at a device pixel ratio lie in
// a bitmap of device pixels: on a scaled screen the drawn controls and menus
// fill their bitmaps at the screen's resolution, so that what they draw is as
// sharp as the text the toolkit draws beside it.
#include <cmath>
#include <cstdint>

#include "graphics/uGraphics.h"

namespace lentiva {

// Logical pixel x covers the device pixels Edge(x) to Edge(x + 1) - 1, so
// that neighbouring areas tile without gaps or overlaps.
struct TPixelScale {
  double Ratio = 1;
  int32_t Edge(int32_t X) const { return Ratio == 1 ? X : int32_t(std::lround(X * Ratio)); }
  // The logical size of Device device pixels.
  int32_t Logical(int32_t Device) const {
    return Ratio == 1 ? Device : int32_t(std::lround(Device / Ratio));
  }
  // The device pixels one logical pixel at X is thick.
  int32_t Thickness(int32_t X = 0) const { return Edge(X + 1) - Edge(X); }
  // The inclusive logical rectangle X1..X2 by Y1..Y2 as the inclusive device
  // rectangle covering it.
  TRect Rect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) const {
    return TRect{Edge(X1), Edge(Y1), Edge(X2 + 1) - 1, Edge(Y2 + 1) - 1};
  }
};

} // namespace lentiva
