// The windows on a 1280 x 1024 screen at scale factor 2 (640 x 512 logical
// pixels): each fits the screen whole.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cstdlib>
#include <memory>

#include "app/uCommonForm.h"
#include "app/uMain.h"
#include "framework/uCommon.h"
#include "framework/uParams.h"
#include "support/UiTestApp.h"
#include "support/WindowChecks.h"
#include "windows/uAbout.h"
#include "windows/ufOptions.h"

namespace lentiva {
namespace {

// Starts a private X server with one 1280 x 1024 screen and runs the child test below under it at
// scale factor 2; skipped when Xvfb is not on the PATH.
TEST(ScaledScreen, WindowsFitAScreenOf1280By1024AtScaleTwo) {
  const QString xvfb = QStandardPaths::findExecutable("Xvfb");
  if (xvfb.isEmpty()) GTEST_SKIP() << "no Xvfb here for a screen of that size";
  QProcess server;
  // With -displayfd 1 the server writes the display number it chose to its standard output, which
  // the loop below reads up to the newline; "5\n" becomes DISPLAY ":5".
  server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
  ASSERT_TRUE(server.waitForStarted(30000));
  QByteArray display;
  while (!display.contains('\n') && server.waitForReadyRead(60000))
    display += server.readAllStandardOutput();
  ASSERT_TRUE(display.contains('\n')) << "the X server named no display";
  // LENTIVA_SCALED_CHILD is what lets the child test run instead of skipping.
  test::ExpectChildPasses("ScaledScreenChild.*",
                          {{"DISPLAY", ":" + QString::fromLatin1(display.trimmed())},
                           {"QT_QPA_PLATFORM", "xcb"},
                           {"QT_SCALE_FACTOR", "2"},
                           {"LENTIVA_SCALED_CHILD", "1"}});
  server.terminate();
  server.waitForFinished(30000);
}

TEST(ScaledScreenChild, EachWindowFits) {
  // Runs only in the child process started above, which already has DISPLAY, xcb and
  // QT_SCALE_FACTOR set.
  if (!std::getenv("LENTIVA_SCALED_CHILD")) GTEST_SKIP() << "run by the test above";
  test::UiApp();
  const auto check = [](QWidget* W, const char* Name) {
    W->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(W)) << Name;
    QTest::qWait(50);
    test::ExpectInsideWorkArea(W, Name);
  };
  {
    auto form = std::make_unique<TfMain>();
    CreateCommonMenu(form->MainMenu1);
    check(form.get(), "main window");
    form->close();
    ClearParams();
  }
  // The options window below is built from Framework.GlobalOptions, so those options are set up
  // first.
  InitGlobalOptions();
  {
    TfOptions options(nullptr, u"Global Options", Framework.GlobalOptions, GlobalOptionCount, 0,
                      nullptr, nullptr, Framework.GlobalParams);
    check(&options, "global options");
  }
  {
    TfAbout about;
    check(&about, "about");
  }
}

} // namespace
} // namespace lentiva
