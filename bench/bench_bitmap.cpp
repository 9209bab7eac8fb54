// Fills and copies of a full-HD bitmap in pixels per second, each against a
// plain memset or memcpy of the same bytes measured in the same run.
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
  TDBitmap target, source;
  target.SetSize(W, H, 0x336699);
  source.SetSize(W, H, 0x996633);
  std::vector<uint8_t> a(target.DataSize()), b(target.DataSize());
  // Each timed lambda reads one byte back into this volatile sink, so the fill or copy has an
  // observable effect; the memset value is also taken from it.
  volatile uint8_t sink = 0;
  const double pixels = double(W) * H;

  const double memsetTime = Measure([&] {
    std::memset(a.data(), int(sink) + 1, a.size());
    sink = a[12345];
  });
  const double memcpyTime = Measure([&] {
    std::memcpy(b.data(), a.data(), a.size());
    sink = b[12345];
  });

  std::printf("%-22s %14s %12s %s\n", "operation (1920x1080)", "Mpixels/s", "vs peer", "peer");
  auto row = [&](const char* name, double t, double peer, const char* peerName) {
    // Throughput is pixels / t / 1e6, and peer / t above 1 means faster than the peer. For
    // example, t = 2 ms gives 2,073,600 / 0.002 / 1e6 = 1036.8 Mpixels/s.
    std::printf("%-22s %14.1f %11.2fx %s\n", name, pixels / t / 1e6, peer / t, peerName);
  };
  // These rows are their own peers, so their ratio column always reads 1.00x.
  row("memset", memsetTime, memsetTime, "memset");
  row("memcpy", memcpyTime, memcpyTime, "memcpy");
  const struct {
    const char* Name;
    TEffect Effect;
  } fills[] = {{"Bar ef16", ef16},  {"Bar ef08", ef08},   {"Bar ef04", ef04},
               {"Bar ef12", ef12},  {"Bar efAdd", efAdd}, {"Bar efSub127", efSub127},
               {"Bar efXor", efXor}};
  for (const auto& f : fills)
    row(f.Name, Measure([&] { target.Bar(0x123456, f.Effect); }), memsetTime, "memset");
  const struct {
    const char* Name;
    TEffect Effect;
  } copies[] = {{"Bmp ef16", ef16}, {"Bmp ef08", ef08}, {"Bmp efAdd", efAdd}};
  for (const auto& c : copies)
    row(c.Name, Measure([&] { target.Bmp(0, 0, source, c.Effect); }), memcpyTime, "memcpy");
  // The transparent colour is the one passed to SetSize for the source, so this row times the
  // transparent path of Bmp.
  source.Transparent = true;
  source.TransparentColor = 0x996633;
  row("Bmp ef16 transparent", Measure([&] { target.Bmp(0, 0, source, ef16); }), memcpyTime,
      "memcpy");
  // The exit status depends on sink, so its stores stay in use.
  return sink == 255 ? 1 : 0;
}
