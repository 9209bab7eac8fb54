#pragma once
// Messages by level: each is logged, kept in the run's history and shown
// through the message dialog, which returns the user's answer. Until a dialog
// is plugged in (and in headless use) a message is only logged and kept, and a
// question gets no answer, exactly as a dialog closed by its countdown.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "util/uMessages.h"

namespace lentiva {

enum TIgnoreAll : uint8_t { iaNone, iaSame, iaAll };
extern const char16_t* const IgnoreAllNames[3];

// One message of the run's history.
struct TIgnore {
  TMessageLevel MsgType = mlInformation;
  bool Retry = false; // asks whether to retry a file operation
  TIgnoreAll Ignore = iaNone;
  std::u16string Text; // with the parameter marks "%1", "%2", ...
  std::vector<std::u16string> Param;
  int32_t Res = -1; // index of the chosen answer in Buttons; -1 while unanswered
  std::vector<std::u16string> Buttons;
  double DateTime = 0;   // local time of creation
  uint16_t TimeLeft = 0; // countdown in seconds while shown; 0 for none
};

// The message dialog plugs in here. Show and Visible are called on the
// user-interface thread only; messages raised on other threads are handed over
// with RunInUIThread, which runs the procedure there and waits for it.
class TMessagePresenter {
public:
  virtual ~TMessagePresenter() = default;
  virtual bool IsUIThread() const = 0;
  virtual void RunInUIThread(const std::function<void()>& Proc) = 0;
  // The dialog is open (a message raised meanwhile waits in the history).
  virtual bool Visible() const = 0;
  // Shows the dialog modally on history message Index and returns when it
  // closes. The dialog plays MessageSoundName of the level and records every
  // answer with AnswerMessage.
  virtual void Show(size_t Index) = 0;
};
// Installs the dialog (null removes it).
void SetMessagePresenter(TMessagePresenter* Presenter);

// The system sound of a level ("SystemQuestion", ...; empty for mlNone).
std::u16string MessageSoundName(TMessageLevel Level);

// Every "%i" replaced by the i-th parameter in single quotes.
std::u16string ReplaceParams(const std::u16string& Text, const TParams& Params);

// The run's history, safe to use from any thread.
size_t MessageCount();
// A copy of message Index; false when there is none.
bool GetMessage(size_t Index, TIgnore& Message);
// Records the answer to message Index (UseForAll: the "Use Answer for All"
// button is down; NeverShow: Shift held with it). Returns the first message
// still unanswered from message From on, or -1 when the dialog may close.
// The dialog passes the message it was opened on: older unanswered ones
// were closed by their countdown (their callers took that as no answer) and
// do not come back.
int64_t AnswerMessage(size_t Index, int32_t Res, bool UseForAll, bool NeverShow, size_t From = 0);
// Switches the countdown of message Index off or on.
void SetMessageTimeLeft(size_t Index, uint16_t TimeLeft);
TIgnoreAll IgnoreState();
// Frees the history and resets the answer-for-all state (program end).
void ClearMessageHistory();

} // namespace lentiva
