// The yardstick for the program's memory, idle cost and start-up: the
// smallest Qt Widgets program with one window, started the same way (the
// offscreen platform when there is no display) and left idle until it is told
// to end.
//
// --refresh: the window holds one read-only field whose text changes once a
// second, as the program's usage field does. Without a display the field's
// text also goes to standard output, at once when the window shows and then
// with every refresh, as the program's status line does.
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTimer>
#include <QVBoxLayout>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const bool refresh = argc > 1 && std::strcmp(argv[1], "--refresh") == 0;
  QApplication app(argc, argv);
  std::signal(SIGTERM, [](int) { std::_Exit(0); });
  QMainWindow window;
  window.setWindowTitle("Minimal");
  if (!refresh) {
    window.setCentralWidget(new QLabel("Minimal"));
    window.show();
    return app.exec();
  }
  auto* area = new QWidget;
  auto* field = new QLineEdit(area);
  field->setReadOnly(true);
  (new QVBoxLayout(area))->addWidget(field);
  window.setCentralWidget(area);
  const bool print = QGuiApplication::platformName() == QLatin1String("offscreen");
  int count = 0;
  const auto tick = [&] {
    field->setText(QString::number(count++));
    if (print) {
      std::printf("%s\n", field->text().toUtf8().constData());
      std::fflush(stdout);
    }
  };
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, tick);
  timer.start(1000);
  window.show();
  QTimer::singleShot(0, tick);
  return app.exec();
}
