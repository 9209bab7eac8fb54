#pragma once
// The main window opened on a settings file of its own, as the window tests
// of the main window and of its target choice use it: opened again on the
// same file, it reads what the previous window stored.
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/uMain.h"
#include "engine/uBurn.h"
#include "framework/uDIniFile.h"
#include "framework/uParams.h"
#include "platform/uUnicode.h"

namespace lentiva::test {

// Handles events until Done holds; false after Seconds.
inline bool WaitFor(const std::function<bool()>& Done, int Seconds = 30) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qWait(5);
  }
  return true;
}

class TMainWindowSession {
public:
  std::string IniPath;
  std::unique_ptr<TfMain> Form;

  void OpenWindow() {
    AppSettings = new TDIniFile(FromUtf8(IniPath));
    Form = std::make_unique<TfMain>();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  }
  void CloseWindow() {
    if (!Form) return;
    BurnState.Running = false;
    Form->close();
    Form.reset();
    ClearParams();
    delete AppSettings;
    AppSettings = nullptr;
  }
  // Replaces the field's text by typing, as a user does.
  static void Type(QComboBox* Field, const QString& Keys) {
    Field->lineEdit()->selectAll();
    QTest::keyClick(Field->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(Field->lineEdit(), Keys);
  }
};

} // namespace lentiva::test
