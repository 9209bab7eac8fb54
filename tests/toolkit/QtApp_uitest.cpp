// The one QApplication of the UI test program, on the offscreen platform,
// with the toolkit's services installed.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#include "app/uToolkit.h"

namespace {

class TQtAppEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "lentiva_ui_tests";
    static char* argv[] = {name, nullptr};
    FApp = new QApplication(argc, argv);
    lentiva::InstallToolkit();
  }
  void TearDown() override {
    lentiva::RemoveToolkit();
    delete FApp;
    FApp = nullptr;
  }

private:
  QApplication* FApp = nullptr;
};

const auto* const Registered = ::testing::AddGlobalTestEnvironment(new TQtAppEnvironment);

} // namespace
