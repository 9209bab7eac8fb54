#pragma once
// The arithmetic of the combine modes as small function objects, so that the
// drawing loops are instantiated once per mode and run without a per-pixel
// switch. Pixels are 0xAARRGGBB; the fourth byte stays unless a mode copies or
// xors the whole pixel.
#include <cstdint>

#include "graphics/uDrawStyle.h"

namespace lentiva::pixelops {

// ((16 - n) * D + n * S + Bias) / 16 per channel, two channels per multiply.
struct OpMix {
  uint32_t N, M, SRB, SG, BiasRB, BiasG;
  OpMix(uint32_t n, uint32_t bias)
      : N(n), M(16 - n), SRB(0), SG(0), BiasRB(bias * 0x10001u), BiasG(bias << 8) {}
  // Precomputes the colour's share once for a fill with one colour.
  void SetSource(uint32_t S) {
    SRB = (S & 0xFF00FFu) * N + BiasRB;
    SG = (S & 0xFF00u) * N + BiasG;
  }
  uint32_t Fixed(uint32_t D) const {
    const uint32_t rb = (((D & 0xFF00FFu) * M + SRB) >> 4) & 0xFF00FFu;
    const uint32_t g = (((D & 0xFF00u) * M + SG) >> 4) & 0xFF00u;
    return (D & 0xFF000000u) | rb | g;
  }
  uint32_t operator()(uint32_t D, uint32_t S) const {
    const uint32_t rb = (((D & 0xFF00FFu) * M + (S & 0xFF00FFu) * N + BiasRB) >> 4) & 0xFF00FFu;
    const uint32_t g = (((D & 0xFF00u) * M + (S & 0xFF00u) * N + BiasG) >> 4) & 0xFF00u;
    return (D & 0xFF000000u) | rb | g;
  }
};

template <class F> inline uint32_t PerChannel(uint32_t D, uint32_t S, F f) {
  return (D & 0xFF000000u) | uint32_t(f(int(D & 0xFF), int(S & 0xFF))) |
         uint32_t(f(int((D >> 8) & 0xFF), int((S >> 8) & 0xFF))) << 8 |
         uint32_t(f(int((D >> 16) & 0xFF), int((S >> 16) & 0xFF))) << 16;
}

inline int Clamp255(int V) {
  return V < 0 ? 0 : (V > 255 ? 255 : V);
}

struct OpCopy {
  uint32_t operator()(uint32_t, uint32_t S) const { return S; }
};
struct OpAdd {
  uint32_t operator()(uint32_t D, uint32_t S) const {
    return PerChannel(D, S, [](int d, int s) { return d + s > 255 ? 255 : d + s; });
  }
};
struct OpSub {
  uint32_t operator()(uint32_t D, uint32_t S) const {
    return PerChannel(D, S, [](int d, int s) { return d - s < 0 ? 0 : d - s; });
  }
};
struct OpAdd127 {
  uint32_t operator()(uint32_t D, uint32_t S) const {
    return PerChannel(D, S, [](int d, int s) { return Clamp255(d + s - 127); });
  }
};
struct OpSub127 {
  uint32_t operator()(uint32_t D, uint32_t S) const {
    return PerChannel(D, S, [](int d, int s) { return Clamp255(d - s + 127); });
  }
};
struct OpXor {
  uint32_t operator()(uint32_t D, uint32_t S) const { return D ^ S; }
};
struct OpNeg {
  uint32_t operator()(uint32_t D, uint32_t) const {
    return PerChannel(D, 0, [](int d, int) { return d < 127 ? 255 : 0; });
  }
};

// Calls Fn with the function object of the mode; modes that draw nothing
// (ef00, efDif) do not call it. Round selects half-up rounding of the weighted
// modes (single pixels and gradients) over truncation (fills and copies).
template <class Fn> inline bool WithOp(TEffect Effect, bool Round, Fn&& fn) {
  switch (Effect) {
  case ef00:
  case efDif:
    return false;
  case ef16:
    fn(OpCopy{});
    return true;
  case efAdd:
    fn(OpAdd{});
    return true;
  case efSub:
    fn(OpSub{});
    return true;
  case efAdd127:
    fn(OpAdd127{});
    return true;
  case efSub127:
    fn(OpSub127{});
    return true;
  case efXor:
    fn(OpXor{});
    return true;
  case efNeg:
    fn(OpNeg{});
    return true;
  default:
    if (Effect > ef16) return false;
    fn(OpMix(uint32_t(Effect), Round && Effect != ef08 ? 8u : 0u));
    return true;
  }
}

} // namespace lentiva::pixelops
