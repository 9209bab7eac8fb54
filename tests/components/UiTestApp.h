#pragma once
// The application the UI tests of the controls run in: the test program's one
// QApplication on the offscreen platform with the toolkit installed, created
// here on first use where the program has not made it yet.
#include <QApplication>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "toolkit/uToolkit.h"

namespace lentiva::test {

inline QApplication& UiApp() {
  // Never a second application object: the test program's own comes first.
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "lentiva_ui_tests";
    static char* argv[] = {name, nullptr};
    auto* a = new QApplication(argc, argv);
    InstallToolkit();
    return a;
  }();
  return *app;
}

// The widget as it shows on screen.
inline QImage Grab(QWidget& W) {
  return W.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Saves a picture for a person to look at under the build folder.
inline void SaveScreenshot(const QImage& Image, const std::string& Name) {
  const std::filesystem::path dir = std::filesystem::path(LENTIVA_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  Image.save(QString::fromStdString((dir / (Name + ".png")).string()));
}

// Compares a rendering with the stored reference picture at Path (with
// LENTIVA_WRITE_REFERENCE set, stores it first): the number of pixels whose
// colour differs, or -1 when the reference is missing or of another size.
inline int DifferingFromReference(const QImage& Rendered, const QString& Path) {
  if (std::getenv("LENTIVA_WRITE_REFERENCE") && !Rendered.save(Path)) return -1;
  const QImage expected = QImage(Path).convertToFormat(QImage::Format_RGB32);
  if (expected.isNull() || expected.size() != Rendered.size()) return -1;
  int differing = 0;
  for (int y = 0; y < Rendered.height(); ++y)
    for (int x = 0; x < Rendered.width(); ++x)
      if ((Rendered.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF)) ++differing;
  return differing;
}

} // namespace lentiva::test
