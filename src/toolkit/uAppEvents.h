#pragma once
// Application-wide services the windows expect of the toolkit: the message
// hook (every event of the application passes it first) and the idle step
// that runs whenever the event loop is about to wait.
#include <QEvent>
#include <QObject>

#include <cstdint>
#include <functional>

namespace lentiva {

// Returns true when it handled the event, which then goes no further.
using TMessageHook = std::function<bool(QObject* Receiver, QEvent* Event)>;
// Done starts true; a handler that wants to run again at once sets it false.
using TIdleHandler = std::function<void(bool& Done)>;

// Registration returns an id for removal. Needs a QApplication; call in its thread.
int32_t AddMessageHook(TMessageHook Hook);
void RemoveMessageHook(int32_t Id);
int32_t AddIdleHandler(TIdleHandler Handler);
void RemoveIdleHandler(int32_t Id);

} // namespace lentiva
