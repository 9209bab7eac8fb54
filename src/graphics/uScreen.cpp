/*
 * Keeps the display's modes in file-wide state: ReadScreenModes rebuilds the mode and depth lists
 * from what the display reports, and the lookups, NearestScreenMode and SetScreenMode all read
 * those lists. SetScreenMode picks the nearest mode and warns when it differs from the request. It
 * succeeds only when that mode already is the current one; otherwise it reports an error and the
 * display keeps its mode. The start mode is captured by the first ReadScreenModes call and kept
 * through later calls.
 */
#include "graphics/uScreen.h"

#include <algorithm>
#include <cstdlib>

#include "expr/uOutputFormat.h"
#include "util/uMessages.h"

namespace lentiva {

namespace {

// Ascending by pixel count; modes with equal pixel counts keep the order in which they arrived.
std::vector<TScreenModeEx> Modes;
// Depths in the order they were first seen, not sorted.
std::vector<uint32_t> Depths;
TScreenMode Start, Current;
// Set once, so that later reads of the modes leave the start mode as it was.
bool StartKnown = false;
// The smallest size a request may ask for.
constexpr uint32_t MinWidth = 208, MinHeight = 156, MaxWidth = 4096, MaxHeight = 3072;

// Modes of 4 bits or fewer are dropped. A mode with the width, height and depth of a listed one
// only adds its refresh rate, and only when that rate lies in 30..200 Hz and is not yet listed.
void AddMode(const TScreenMode& M) {
  if (M.Bits <= 4) return;
  for (auto& e : Modes)
    if (e.Width == M.Width && e.Height == M.Height && e.Bits == M.Bits) {
      if (M.RefreshRate >= 30 && M.RefreshRate <= 200 &&
          std::find(e.RefreshRateList.begin(), e.RefreshRateList.end(), M.RefreshRate) ==
              e.RefreshRateList.end()) {
        e.RefreshRateList.push_back(M.RefreshRate);
        std::sort(e.RefreshRateList.begin(), e.RefreshRateList.end());
        e.RefreshRateListCount = int32_t(e.RefreshRateList.size());
      }
      return;
    }
  TScreenModeEx e;
  e.Width = M.Width;
  e.Height = M.Height;
  e.Bits = M.Bits;
  if (M.RefreshRate >= 30 && M.RefreshRate <= 200) e.RefreshRateList.push_back(M.RefreshRate);
  e.RefreshRateListCount = int32_t(e.RefreshRateList.size());
  // A new mode's rate is its lowest listed rate, or 60 when the reported rate was outside 30..200.
  e.RefreshRate = e.RefreshRateList.empty() ? 60 : e.RefreshRateList.front();
  const uint64_t pixels = uint64_t(M.Width) * M.Height;
  // Inserting before the first mode with more pixels keeps the list ascending: 800×600 goes after
  // 640×480 and before 1024×768.
  auto at = std::find_if(Modes.begin(), Modes.end(), [&](const TScreenModeEx& x) {
    return uint64_t(x.Width) * x.Height > pixels;
  });
  Modes.insert(at, e);
  if (std::find(Depths.begin(), Depths.end(), M.Bits) == Depths.end()) Depths.push_back(M.Bits);
}

std::u16string Num(uint32_t V) {
  return NumToText(int64_t(V), 0, ofDisplay);
}

} // namespace

void ReadScreenModes(const std::vector<TScreenMode>& Reported, const TScreenMode& Cur) {
  Modes.clear();
  Depths.clear();
  for (const auto& m : Reported) AddMode(m);
  AddMode(Cur);
  Current = Cur;
  if (!StartKnown) {
    Start = Cur;
    StartKnown = true;
  }
}

const std::vector<TScreenModeEx>& ScreenModes() {
  return Modes;
}
const std::vector<uint32_t>& ScreenDepths() {
  return Depths;
}
const TScreenMode& StartMode() {
  return Start;
}
const TScreenMode& CurrentMode() {
  return Current;
}

std::u16string ScreenModeText(const TScreenMode& M) {
  std::u16string s = Num(M.Width) + u"×" + Num(M.Height);
  if (M.Bits) s += u"×" + Num(M.Bits) + u" bit";
  if (M.RefreshRate) s += u"/" + Num(M.RefreshRate) + u" Hz";
  return s;
}

bool NearestScreenMode(const TScreenMode& Request, TScreenMode& Chosen) {
  if (Modes.empty()) return false;
  // The width is rounded down to a multiple of 8 before bounding: 1030 becomes 1024, and 100
  // becomes 96 and is then raised to 208.
  const uint32_t w = std::clamp<uint32_t>(Request.Width / 8 * 8, MinWidth, MaxWidth);
  const uint32_t h = std::clamp<uint32_t>(Request.Height, MinHeight, MaxHeight);
  // Without a requested depth, the depth seen last is used.
  uint32_t bits = Depths.back();
  if (Request.Bits) {
    int64_t best = -1;
    for (uint32_t d : Depths) {
      const int64_t diff = int64_t(d) - Request.Bits;
      // A shortfall costs four times an excess: with depths 16 and 32, a request for 24 costs 32
      // for 16 and 8 for 32, so 32 wins.
      const int64_t cost = diff < 0 ? -4 * diff : diff;
      if (best < 0 || cost < best) {
        best = cost;
        bits = d;
      }
    }
  }
  const TScreenModeEx* chosen = nullptr;
  int64_t best = -1;
  for (const auto& m : Modes) {
    // The distance is the sum of the absolute differences; on a tie the earlier mode, the one with
    // fewer pixels, stays.
    const int64_t cost = std::llabs(int64_t(m.Width) - w) + std::llabs(int64_t(m.Height) - h) +
                         std::llabs(int64_t(m.Bits) - bits);
    if (best < 0 || cost < best) {
      best = cost;
      chosen = &m;
    }
  }
  Chosen = TScreenMode{chosen->Width, chosen->Height, chosen->Bits,
                       Request.RefreshRate ? Request.RefreshRate : chosen->RefreshRate};
  // The requested rate wins when it is given; either way the rate is at least 30.
  Chosen.RefreshRate = std::max<uint32_t>(Chosen.RefreshRate, 30);
  return true;
}

bool SetScreenMode(const TScreenMode& Request, bool) {
  TScreenMode chosen;
  // With no modes at all, the request itself is compared with the current mode.
  if (!NearestScreenMode(Request, chosen)) chosen = Request;
  // Only the fields the request sets (non-zero) can raise the warning.
  auto differs = [](uint32_t Req, uint32_t Got) { return Req != 0 && Req != Got; };
  if (differs(Request.Width, chosen.Width) || differs(Request.Height, chosen.Height) ||
      differs(Request.Bits, chosen.Bits))
    Warning(u"Screen mode " + ScreenModeText(Request) + u" can not be set, using " +
            ScreenModeText(chosen) + u".");
  // The comparison covers all four fields, so the refresh rate must match as well.
  if (chosen == Current) return true;
  // The display's mode belongs to the desktop session here; it is never
  // switched by the program.
  ErrorMsg(u"Can not change screen mode to %1.", {ScreenModeText(chosen)});
  return false;
}

void RestoreStartMode() {
  // Goes through SetScreenMode, so the same warning and error messages apply.
  if (StartKnown && !(Current == Start)) SetScreenMode(Start, false);
}

} // namespace lentiva
