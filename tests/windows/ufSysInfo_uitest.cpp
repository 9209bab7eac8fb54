#include "windows/ufSysInfo.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "expr/uOutputFormat.h"
#include "support/UiTestApp.h"
#include "support/WindowChecks.h"
#include "sysinfo/uSysInfoText.h"
#include "toolkit/uQtText.h"

namespace lentiva {
namespace {

// Runs F on the System Info window once it shows (inside its modal loop).
void OnSysInfo(std::function<void(TfSysInfo&)> F) {
  auto* t = new QTimer;
  t->setInterval(5);
  QObject::connect(t, &QTimer::timeout, [t, F] {
    TfSysInfo* w = SysInfoWindow();
    if (!w || !w->isVisible()) return;
    t->stop();
    t->deleteLater();
    F(*w);
  });
  t->start();
}

TEST(SysInfoWindow, ShowsTheRecordAndItsBlockSizeDrivesTheMeasurement) {
  test::UiApp();
  // Before the first display there is nothing to update.
  ASSERT_EQ(SysInfoWindow(), nullptr);
  UpdateSysInfo(SysInfo);
  EXPECT_EQ(SysInfoWindow(), nullptr);

  TSysInfo info;
  info.CPUStr = "AuthenticAMD";
  info.CPU = 0x0633;
  info.LogicalProcessorCount = 2;
  info.CPUUsage = 5000;
  info.CPUFrequency = 1000000000;
  info.MS.TotalPhys = 4096;
  info.MS.AvailPhys = 1024;
  QWidget owner;
  bool shown = false;
  OnSysInfo([&](TfSysInfo& w) {
    shown = true;
    EXPECT_EQ(w.windowTitle(), "System Info");
    // Every caption fits beside its field; without swap there is no
    // commit space row repeating the memory's figures.
    test::ExpectNothingCut(&w, "system info");
    EXPECT_FALSE(w.LabelTPageFile->isVisible());
    EXPECT_FALSE(w.edFT->isVisible());
    // Read-only fields are not tab stops.
    EXPECT_EQ(w.EditOS->focusPolicy(), Qt::ClickFocus);
    EXPECT_TRUE(w.EditCPU->text().startsWith("AMD Duron")) << w.EditCPU->text().toStdString();
    EXPECT_EQ(FromQString(w.EditCPUUsage->text()), IntToText(5000, 2, ofDisplay) + u"%");
    EXPECT_EQ(FromQString(w.edMU->text()), BytesToText(3072, ofDisplay));
    EXPECT_TRUE(w.EditOS->isReadOnly());
    // Refreshing while visible takes the new figures.
    info.CPUUsage = 2500;
    info.MS.TotalPageFile = 8192;
    info.MS.AvailPageFile = 4096;
    UpdateSysInfo(info);
    EXPECT_TRUE(w.LabelTPageFile->isVisible());
    EXPECT_EQ(FromQString(w.edFU->text()), BytesToText(4096, ofDisplay));
    test::ExpectNothingCut(&w, "system info with swap");
    EXPECT_EQ(FromQString(w.EditCPUUsage->text()), IntToText(2500, 2, ofDisplay) + u"%");
    // The default block is 64 KiB, item 14; another choice reaches the
    // clock measurement.
    ASSERT_GT(w.ComboBoxSize->count(), DefaultBlockSizeItem);
    EXPECT_EQ(w.ComboBoxSize->currentIndex(), DefaultBlockSizeItem);
    ASSERT_TRUE(SysInfo.MeasureBlockSizeIndex);
    EXPECT_EQ(SysInfo.MeasureBlockSizeIndex(), DefaultBlockSizeItem);
    w.ComboBoxSize->setCurrentIndex(3);
    EXPECT_EQ(SysInfo.MeasureBlockSizeIndex(), 3);
    test::SaveScreenshot(test::Grab(w), "system-info");
    QTest::keyClick(&w, Qt::Key_Escape);
  });
  DisplaySysInfo(info, &owner);
  EXPECT_TRUE(shown);
  ASSERT_NE(SysInfoWindow(), nullptr);
  EXPECT_FALSE(SysInfoWindow()->isVisible());
  // Hidden: no refresh.
  info.CPUUsage = 100;
  UpdateSysInfo(info);
  EXPECT_EQ(FromQString(SysInfoWindow()->EditCPUUsage->text()),
            IntToText(2500, 2, ofDisplay) + u"%");
  EXPECT_EQ(SysInfo.MeasureBlockSizeIndex(), 3); // kept while the window exists
}

TEST(SysInfoWindow, GoesWithItsOwner) {
  test::UiApp();
  auto* owner = new QWidget;
  OnSysInfo([](TfSysInfo& w) { w.ButtonOk->click(); });
  DisplaySysInfo(SysInfo, owner);
  ASSERT_NE(SysInfoWindow(), nullptr);
  delete owner;
  EXPECT_EQ(SysInfoWindow(), nullptr);
  UpdateSysInfo(SysInfo); // nothing to refresh, nothing touched
  EXPECT_EQ(SysInfo.MeasureBlockSizeIndex(), DefaultBlockSizeItem);
}

} // namespace
} // namespace lentiva
