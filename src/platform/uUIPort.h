#pragma once
// The core's port into the user interface: running a procedure in the
// user-interface thread, letting the application handle its pending messages,
// and the screen cursor.
//
// The Qt layer installs its own port at start-up (SetUIPort). Until then the
// default port serves tests and headless use: the user-interface thread is the
// thread that called InitUIPort, or the process's main thread when nobody did.
// Synchronize from that thread runs the procedure at once; from any other
// thread it posts the procedure and waits until the user-interface thread runs
// it in ProcessMessages or PumpMessagesUntil.
//
// Shutdown: a worker must never wait for a user-interface thread that has
// stopped pumping. ShutdownUIPort, called by the user-interface thread when it
// leaves its message loop, releases every waiting caller (its procedure does
// not run and Synchronize returns false) and makes every later Synchronize
// from another thread return false at once. Callers treat false as "the
// program is ending" and wind down. An installed port must keep this contract.
#include <cstdint>
#include <functional>

namespace lentiva {

using TProcedure = std::function<void()>;

enum TScreenCursor : uint8_t { crDefault, crAppStart, crHourGlass };
constexpr int ScreenCursorCount = 3;
extern const char16_t* const ScreenCursorNames[ScreenCursorCount];

class TUIPort {
public:
  virtual ~TUIPort() = default;
  // Runs Proc in the user-interface thread and waits for it. An exception
  // Proc raises is raised again in the caller. False when the procedure could
  // not run because the port has shut down.
  virtual bool Synchronize(const TProcedure& Proc) = 0;
  // Handles the pending messages (posted procedures among them); only in the
  // user-interface thread, elsewhere nothing.
  virtual void ProcessMessages() = 0;
  virtual void SetScreenCursor(TScreenCursor Cursor) = 0;
  virtual TScreenCursor ScreenCursor() const = 0;
  // The user-interface thread stops pumping; see the contract above.
  virtual void Shutdown() = 0;
  virtual bool IsUIThread() const = 0;
};

// Installs Port (not owned; it must outlive every use); null restores the
// default port.
void SetUIPort(TUIPort* Port);
TUIPort& UIPort();

// Makes the calling thread the default port's user-interface thread and opens
// the port again after a shutdown.
void InitUIPort();

bool IsUIThread();
bool Synchronize(const TProcedure& Proc);
void ProcessMessages();
void SetScreenCursor(TScreenCursor Cursor);
TScreenCursor ScreenCursor();
void ShutdownUIPort();

// The default port's blocking pump, for tests and headless waiting in the
// user-interface thread: runs posted procedures as they arrive until Done
// returns true (true) or TimeoutMs milliseconds have passed (false). With an
// installed port it calls its ProcessMessages about every millisecond.
bool PumpMessagesUntil(const std::function<bool()>& Done, int64_t TimeoutMs);
// Procedures posted to the default port and not yet run.
int32_t PendingMessageCount();

} // namespace lentiva
