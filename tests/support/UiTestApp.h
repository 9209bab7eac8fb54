#pragma once
// The application the UI tests of the controls run in: the test program's one
// QApplication on the offscreen platform with the toolkit installed, created
// here on first use where the program has not made it yet.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QProcess>
#include <QWidget>
#include <QtMath>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/uToolkit.h"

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

// The family of the font the tests ship (tests/data/fonts): DejaVu Sans under
// a name of its own, so that no font installed on a machine is taken for it.
// Loaded through the application's font database at the first call.
inline QString ReferenceFontFamily() {
  static const QString family = [] {
    const int id = QFontDatabase::addApplicationFont(
        QStringLiteral(LENTIVA_SOURCE_DIR "/tests/data/fonts/LentivaTestSans.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.front();
  }();
  return family;
}

// How reference pictures draw text, whatever the machine's font
// configuration says: no hinting, grey antialiasing only.
inline void FixRendering(QFont& Font) {
  Font.setHintingPreference(QFont::PreferNoHinting);
  Font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
}

// The shipped font at PixelSize, drawn the same on every machine.
inline QFont ReferenceFont(int PixelSize) {
  QFont font(ReferenceFontFamily());
  font.setPixelSize(PixelSize);
  FixRendering(font);
  return font;
}

// While it lives, a font the drawing code makes without saying how to render
// it takes that from the application font, which draws as ReferenceFont does.
class TReferenceRendering {
public:
  TReferenceRendering() : FOld(QApplication::font()) {
    QFont font = FOld;
    FixRendering(font);
    QApplication::setFont(font);
  }
  ~TReferenceRendering() { QApplication::setFont(FOld); }
  TReferenceRendering(const TReferenceRendering&) = delete;
  TReferenceRendering& operator=(const TReferenceRendering&) = delete;

private:
  QFont FOld;
};

// The widget as it shows on screen.
inline QImage Grab(QWidget& W) {
  return W.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The widget drawn at a device pixel ratio, as a scaled screen shows it,
// over a background of Fill; one picture pixel a device pixel.
inline QImage RenderAt(QWidget& W, qreal Ratio, QColor Fill = Qt::magenta) {
  QImage image(qCeil(W.width() * Ratio), qCeil(W.height() * Ratio), QImage::Format_RGB32);
  image.setDevicePixelRatio(Ratio);
  image.fill(Fill);
  W.render(&image);
  image.setDevicePixelRatio(1);
  return image;
}

// How many of the aligned 2 x 2 blocks of pixels hold more than one colour:
// none in a picture drawn at ratio 1 and doubled, many where edges were drawn
// at ratio 2.
inline int MixedBlocks(const QImage& Image) {
  int n = 0;
  for (int y = 0; y + 1 < Image.height(); y += 2)
    for (int x = 0; x + 1 < Image.width(); x += 2) {
      const QRgb p = Image.pixel(x, y);
      n += Image.pixel(x + 1, y) != p || Image.pixel(x, y + 1) != p ||
           Image.pixel(x + 1, y + 1) != p;
    }
  return n;
}

// Runs the tests named by Filter in a copy of this test program, with the
// variables Env added to its environment, and expects them to pass: for what
// only a fresh application can have (another platform or scale factor).
inline void ExpectChildPasses(const QString& Filter,
                              std::initializer_list<std::pair<QString, QString>> Env) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : Env) env.insert(name, value);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + Filter});
  const bool finished = child.waitForFinished(180000);
  const QByteArray out = child.readAll();
  if (!finished) child.kill();
  ASSERT_TRUE(finished) << out.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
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
