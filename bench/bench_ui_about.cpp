// The About window's animation: the cost of one frame of its 320 x 180
// picture (pattern, blended picture, particles, title and borders), against
// a QLinearGradient fill of the same size measured in the same run; and the
// processor time the program spends with the window open, at 25 frames per
// second, over a stretch of wall-clock time (10 seconds, or the seconds
// given as the first argument).
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "BenchMeasure.h"
#include "app/uToolkit.h"
#include "graphics/uDTimer.h"
#include "windows/uAbout.h"

using namespace lentiva;
using lentiva::bench::Measure;

namespace {

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  QApplication app(argc, argv);
  InstallToolkit();

  QImage target(320, 180, QImage::Format_RGB32);
  const double peer = Measure([&] {
    QPainter p(&target);
    QLinearGradient g(0, 0, 320, 180);
    g.setColorAt(0, Qt::darkBlue);
    g.setColorAt(1, Qt::cyan);
    p.fillRect(target.rect(), g);
  });

  auto* about = new TfAbout;
  about->LoadFile(AboutFileName());
  about->show();
  ApplicationActivated(true); // the offscreen platform may never activate it
  TDImage& image = *about->ImageAbout;
  // Particles at the mouse, as when the user moves over the picture.
  for (int i = 0; i < 30; ++i) about->Particles.push_back({160, 20 + 2 * i, 270, 0x40C0FF});
  const double frame = Measure([&] {
    about->Timer1->Clock += about->Timer1->StepLength();
    if (about->Particles.size() < 30) about->Particles.push_back({160, 20, 270, 0x40C0FF});
    image.Invalidate();
    QPainter p(&target);
    image.PaintTo(p);
  });
  std::printf("%-34s %12s %10s  %s\n", "About animation (320x180)", "ms/frame", "vs peer", "peer");
  std::printf("%-34s %12.3f %9.2fx  QPainter gradient fill\n", "gradient fill (peer)", peer * 1e3,
              1.0);
  std::printf("%-34s %12.3f %9.2fx  QPainter gradient fill\n", "About frame", frame * 1e3,
              peer / frame);
  std::printf("%-34s %11.1f%%  (target: under 10 %%, 4 ms a frame)\n",
              "one processor at 25 frames/s", frame * 25 * 100);

  // The whole program's share of one processor with the window open.
  about->Particles.clear();
  QElapsedTimer wall;
  wall.start();
  const double cpu0 = ProcessSeconds();
  const uint32_t events0 = about->Timer1->TimerCount;
  QEventLoop loop;
  QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
  loop.exec();
  const double cpu = ProcessSeconds() - cpu0, elapsed = wall.elapsed() / 1000.0;
  std::printf("%-34s %11.1f%%  over %.1f s, %.1f frames/s\n", "processor use, About open",
              100 * cpu / elapsed, elapsed, (about->Timer1->TimerCount - events0) / elapsed);
  delete about;
  RemoveToolkit();
  return 0;
}
