#pragma once
// Helpers for the bitmap and picture tests: pixel access, a picture drawn as
// a character map, and the shared log capture.
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/uDBitmap.h"
#include "support/LogCapture.h"

namespace lentiva::test {

inline uint32_t Px(const TDBitmap& B, int32_t X, int32_t Y) {
  return *reinterpret_cast<const uint32_t*>(B.GetPixelAddr(X, Y));
}
inline void SetPx(TDBitmap& B, int32_t X, int32_t Y, uint32_t V) {
  *reinterpret_cast<uint32_t*>(B.GetPixelAddr(X, Y)) = V;
}

// The bitmap as rows of characters: each pixel's value looked up in Legend
// (pairs of character and pixel), '?' for values not listed.
inline std::vector<std::string> Map(const TDBitmap& B,
                                    const std::vector<std::pair<char, uint32_t>>& Legend) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < B.Height(); ++y) {
    std::string row;
    for (int32_t x = 0; x < B.Width(); ++x) {
      char c = '?';
      for (const auto& [ch, v] : Legend)
        if (Px(B, x, y) == v) c = ch;
      row += c;
    }
    rows.push_back(row);
  }
  return rows;
}

} // namespace lentiva::test
