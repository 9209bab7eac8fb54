// The yardstick for the program's memory: the smallest Qt Widgets program
// with one window, started the same way (the offscreen platform when there is
// no display) and left idle until it is told to end.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <csignal>
#include <cstdlib>

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QMainWindow window;
  window.setCentralWidget(new QLabel("Minimal"));
  window.show();
  std::signal(SIGTERM, [](int) { std::_Exit(0); });
  return app.exec();
}
