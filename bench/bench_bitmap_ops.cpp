// Blurs of a full-HD bitmap in pixels per second at small and large radii,
// against a plain memcpy of the same bytes measured in the same run. The
// running sums should keep the large radii about as fast as the small ones.
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "BenchMeasure.h"
#include "graphics/uDBitmap.h"

using namespace lentiva;
using lentiva::bench::Measure;

namespace {

constexpr int W = 1920, H = 1080;

} // namespace

int main() {
  TDBitmap bitmap;
  bitmap.SetSize(W, H, clNone);
  const TColor colors[4] = {clRed, clBlue, clLime, clWhite};
  bitmap.GenerateRGB(12, colors, nullptr, ef16);
  std::vector<uint8_t> a(bitmap.DataSize()), b(bitmap.DataSize());
  volatile uint8_t sink = 0;
  const double pixels = double(W) * H;
  const double memcpyTime = Measure([&] {
    std::memcpy(b.data(), a.data(), a.size());
    sink = b[12345];
  });

  std::printf("%-28s %12s %14s\n", "operation (1920x1080)", "Mpixels/s", "memcpy / op");
  auto row = [&](const char* name, const std::function<void()>& op) {
    const double t = Measure(op);
    std::printf("%-28s %12.1f %13.1fx\n", name, pixels / t / 1e6, t / memcpyTime);
  };
  row("memcpy", [&] {
    std::memcpy(b.data(), a.data(), a.size());
    sink = b[12345];
  });
  for (int radius : {1, 10, 100}) {
    char name[64];
    std::snprintf(name, sizeof name, "BoxBlur r=%d", radius);
    row(name, [&] { bitmap.BoxBlur(radius); });
    std::snprintf(name, sizeof name, "GBlur r=%d", radius);
    row(name, [&] { bitmap.GBlur(radius); });
    std::snprintf(name, sizeof name, "DirectionalBlur 100 r=%d", radius);
    row(name, [&] { bitmap.DirectionalBlur(100, radius); });
  }
  (void)sink;
  return 0;
}
