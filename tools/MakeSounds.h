#pragma once
// The program's own button sounds, data/Sounds/BDown.wav and BUp.wav:
// synthesised clicks (a burst of smoothed noise and a triangle tone under a
// quadratic decay), 22050 Hz mono 16-bit. Integer arithmetic only, so every
// machine writes the same bytes; a test holds the committed files to that.
#include <cstdint>
#include <memory>
#include <string>

#include "sound/uWave.h"

namespace lentiva::tools {

struct TClick {
  const char16_t* Name;
  uint32_t Seed;
  int32_t Frames;
  int32_t NoisePeak; // of 32767
  int32_t TonePeak;
  int32_t TonePeriod; // samples
  int32_t Smoothing;  // the noise's low-pass: 1 bright .. 4 dull
};

inline constexpr int32_t ClickRate = 22050;

// Pressing sounds lower and fuller than releasing.
inline constexpr TClick DefaultClicks[] = {
    {u"BDown", 0x5eed0001u, 660, 9000, 7000, 18, 3},
    {u"BUp", 0x5eed0002u, 440, 6000, 5000, 12, 2},
};

inline std::unique_ptr<TWave> MakeClick(const TClick& C) {
  auto wave = std::make_unique<TWave>(1, 16, ClickRate);
  wave->SetSampleCount(uint32_t(C.Frames));
  uint8_t* p = wave->Data();
  uint32_t x = C.Seed;
  int32_t smooth = 0;
  const int64_t span = int64_t(C.Frames) * C.Frames;
  for (int32_t i = 0; i < C.Frames; ++i) {
    x = x * 1664525u + 1013904223u;
    const int32_t noise = int32_t(x >> 16) - 32768;
    smooth += (noise - smooth) / (1 << C.Smoothing);
    const int32_t phase = i % C.TonePeriod;
    const int32_t half = C.TonePeriod / 2;
    const int32_t triangle =
        (phase < half ? phase : C.TonePeriod - phase) * 4 * 32767 / C.TonePeriod - 32767;
    const int64_t mix =
        int64_t(smooth) * C.NoisePeak / 32768 + int64_t(triangle) * C.TonePeak / 32768;
    const int64_t left = int64_t(C.Frames - i) * (C.Frames - i);
    // A two-sample attack keeps the click from starting on a jump.
    const int64_t attack = i < 2 ? i + 1 : 3;
    TWave::AddSample(p, int16_t(mix * left / span * attack / 3));
  }
  return wave;
}

// Writes every default sound into Folder (ends with "/"); false on failure.
inline bool WriteDefaultSounds(const std::u16string& Folder) {
  for (const TClick& c : DefaultClicks)
    if (!MakeClick(c)->WriteToFile(Folder + c.Name + u".wav")) return false;
  return true;
}

} // namespace lentiva::tools
