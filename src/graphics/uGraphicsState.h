#pragma once
// What the drawing folder keeps for the whole process, in one record: the
// ports the user interface installs (the platform's bitmap services, the
// desktop's colour scheme), the clock reading of the last timer step and the
// picture size limit.
#include <cstdint>

namespace lentiva {

// 0x00BBGGRR, or a system colour index with the top byte 0xFF.
using TColor = uint32_t;

class TBitmapPlatform;

// The largest picture any reader creates or any bitmap holds: 2^28 pixels
// (1 GiB at 32 bits), so that a hostile header cannot ask for unbounded memory.
constexpr int64_t MaxPicturePixels = int64_t(1) << 28;

// The colour scheme behind the system colours.
using TSystemColorHook = TColor (*)(int Index);

struct TGraphicsState {
  // What only the platform can do for a bitmap; installed by the user
  // interface.
  TBitmapPlatform* BitmapPlatform = nullptr;
  // The user interface installs one that follows the desktop's palette;
  // without it a fixed default scheme holds.
  TSystemColorHook SystemColorHook = nullptr;
  // The counter value read by the most recent timer step: a cheap reading of
  // the current time for timer handlers.
  int64_t TimerNow = 0;
  // The largest picture in force; lowered by the fuzz targets so that
  // hostile headers stay cheap.
  int64_t PictureSizeLimit = MaxPicturePixels;
};
extern TGraphicsState GraphicsState;

} // namespace lentiva
