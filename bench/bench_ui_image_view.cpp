// Painting a full-HD image view, in frames per second, against a plain
// QPainter::drawImage of the same picture measured in the same run. A frame
// after a change redraws the control's bitmap (picture, bars) and shows it;
// an expose only shows the bitmap drawn before.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>

#include "BenchMeasure.h"
#include "app/uToolkit.h"
#include "controls/uDImage.h"
#include "toolkit/uQtBitmap.h"

using namespace lentiva;
using lentiva::bench::Measure;

namespace {

constexpr int W = 1920, H = 1080;

} // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  InstallToolkit();

  TDBitmap picture;
  picture.SetSize(W, H, clNone);
  const TColor corners[4] = {0xFF8040, 0x40C0FF, 0x80FF40, 0xC040C0};
  picture.GenerateRGB(15, corners, nullptr, ef16);
  const QImage image = BitmapToImage(picture);
  QImage target(W, H, QImage::Format_RGB32);

  const double peer = Measure([&] {
    QPainter p(&target);
    p.drawImage(0, 0, image);
  });

  TDImage view;
  view.resize(W, H);
  view.SetUserBitmap(&picture);
  std::printf("%-28s %10s %10s  %s\n", "frame (1920x1080)", "fps", "vs peer", "peer");
  const auto row = [&](const char* Name, double T) {
    std::printf("%-28s %10.1f %9.2fx  QPainter::drawImage\n", Name, 1 / T, peer / T);
  };
  row("drawImage (peer)", peer);
  for (double zoom : {1.0, 0.5, 2.0}) {
    view.SetZoom(zoom);
    char name[64];
    std::snprintf(name, sizeof name, "image view, zoom %g", zoom);
    row(name, Measure([&] {
          view.Invalidate();
          QPainter p(&target);
          view.PaintTo(p);
        }));
  }
  view.SetZoom(1);
  row("image view, expose only", Measure([&] {
        QPainter p(&target);
        view.PaintTo(p);
      }));
  RemoveToolkit();
  return 0;
}
