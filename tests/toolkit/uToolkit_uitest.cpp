#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QPalette>
#include <QTimer>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "graphics/uDrawStyle.h"
#include "platform/uUIPort.h"
#include "toolkit/uAppEvents.h"
#include "toolkit/uEnumNames.h"
#include "toolkit/uQtBitmap.h"
#include "toolkit/uQtUIPort.h"
#include "toolkit/uTimer.h"

using namespace lentiva;

namespace {

// Runs a real event loop (which waits between events) until Done or a
// generous time-out.
bool Pump(const std::function<bool()>& Done) {
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (Done()) loop.quit();
  });
  check.start(2);
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  loop.exec();
  return Done();
}

} // namespace

TEST(QtUIPort, SynchronizeRunsInTheUserInterfaceThread) {
  EXPECT_TRUE(IsUIThread());
  std::atomic<bool> ranInUI{false}, finished{false}, rethrown{false};
  std::thread worker([&] {
    Synchronize([&] { ranInUI = IsUIThread(); });
    try {
      Synchronize([] { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error&) {
      rethrown = true;
    }
    finished = true;
  });
  EXPECT_TRUE(Pump([&] { return finished.load(); }));
  worker.join();
  EXPECT_TRUE(ranInUI);
  EXPECT_TRUE(rethrown);
  // In the user-interface thread it runs at once.
  bool direct = false;
  EXPECT_TRUE(Synchronize([&] { direct = true; }));
  EXPECT_TRUE(direct);
}

TEST(QtUIPort, ShutdownReleasesWaitingCallers) {
  std::atomic<int> result{-1};
  std::atomic<bool> ran{false};
  std::thread worker([&] { result = Synchronize([&] { ran = true; }) ? 1 : 0; });
  // Let the call arrive without pumping, then shut down.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ShutdownUIPort();
  worker.join();
  EXPECT_EQ(result, 0);
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
  std::thread late([&] { result = Synchronize([] {}) ? 1 : 0; });
  late.join();
  EXPECT_EQ(result, 0);
  InstallQtUIPort(); // opens the port again for the other tests
}

TEST(AppEvents, MessageHookSeesAndCanSwallowEvents) {
  QObject target;
  int seen = 0;
  const int32_t id = AddMessageHook([&](QObject* Receiver, QEvent* Event) {
    if (Receiver != &target || Event->type() != QEvent::User) return false;
    ++seen;
    return true;
  });
  QEvent e(QEvent::User);
  QCoreApplication::sendEvent(&target, &e);
  EXPECT_EQ(seen, 1);
  RemoveMessageHook(id);
  QCoreApplication::sendEvent(&target, &e);
  EXPECT_EQ(seen, 1);
}

TEST(AppEvents, IdleHandlersRunWhenTheLoopWaits) {
  int calls = 0;
  const int32_t id = AddIdleHandler([&](bool& Done) {
    ++calls;
    Done = calls >= 5; // asks to run again until the fifth call
  });
  QTimer::singleShot(0, [] {}); // something to wake the loop
  EXPECT_TRUE(Pump([&] { return calls >= 5; }));
  RemoveIdleHandler(id);
}

TEST(TTimer, FiresAndStops) {
  TTimer t;
  int ticks = 0;
  t.OnTimer = [&] { ++ticks; };
  t.SetInterval(5);
  EXPECT_TRUE(Pump([&] { return ticks >= 2; }));
  t.SetEnabled(false);
  const int stopped = ticks;
  QCoreApplication::processEvents();
  EXPECT_EQ(ticks, stopped);
}

TEST(Toolkit, SystemColoursFollowThePalette) {
  // The palette goes back however the test ends: the drawn controls of the
  // other tests take their colours from it.
  const struct TRestorePalette {
    QPalette Old = QGuiApplication::palette();
    ~TRestorePalette() { QGuiApplication::setPalette(Old); }
  } restore;
  QPalette p = QGuiApplication::palette();
  p.setColor(QPalette::Button, QColor(1, 2, 3));
  QGuiApplication::setPalette(p);
  EXPECT_EQ(ColorToRGB(clBtnFace), 0x030201u);
  EXPECT_EQ(ColorToPixel(clBtnFace), 0x010203u);
  EXPECT_EQ(EnumName(EffectNames, efXor), u"efXor");
  EXPECT_EQ(EnumValue(EffectNames, u"ef08", ef00), ef08);
  EXPECT_EQ(EnumValue(EffectNames, u"bogus", ef16), ef16);
}
