#include "toolkit/uAppEvents.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

#include <map>

namespace lentiva {

namespace {

class TAppEvents : public QObject {
public:
  TAppEvents() {
    qApp->installEventFilter(this);
    // The dispatcher of the user-interface thread calls back before it blocks.
    connect(QAbstractEventDispatcher::instance(qApp->thread()),
            &QAbstractEventDispatcher::aboutToBlock, this, &TAppEvents::Idle);
    // A handler that is not done keeps the loop awake through a zero timer.
    FWake.setSingleShot(true);
    FWake.setInterval(0);
  }

  std::map<int32_t, TMessageHook> Hooks;
  std::map<int32_t, TIdleHandler> Idlers;
  int32_t NextId = 1;

protected:
  bool eventFilter(QObject* Receiver, QEvent* Event) override {
    // Copies, so that a hook may remove itself.
    const auto hooks = Hooks;
    for (const auto& [id, hook] : hooks)
      if (hook(Receiver, Event)) return true;
    return false;
  }

private:
  void Idle() {
    if (FInIdle || Idlers.empty()) return;
    FInIdle = true;
    bool done = true;
    const auto idlers = Idlers;
    for (const auto& [id, handler] : idlers) {
      bool d = true;
      handler(d);
      done = done && d;
    }
    FInIdle = false;
    if (!done && !FWake.isActive()) FWake.start();
  }

  QTimer FWake;
  bool FInIdle = false;
};

TAppEvents& Events() {
  // Parented to the application, so it goes with it.
  static TAppEvents* events = nullptr;
  if (!events) {
    events = new TAppEvents;
    events->setParent(qApp);
    QObject::connect(qApp, &QObject::destroyed, qApp, [] { events = nullptr; });
  }
  return *events;
}

} // namespace

int32_t AddMessageHook(TMessageHook Hook) {
  TAppEvents& e = Events();
  e.Hooks[e.NextId] = std::move(Hook);
  return e.NextId++;
}

void RemoveMessageHook(int32_t Id) {
  Events().Hooks.erase(Id);
}

int32_t AddIdleHandler(TIdleHandler Handler) {
  TAppEvents& e = Events();
  e.Idlers[e.NextId] = std::move(Handler);
  return e.NextId++;
}

void RemoveIdleHandler(int32_t Id) {
  Events().Idlers.erase(Id);
}

} // namespace lentiva
