#pragma once
// The state of one long-running user operation (idle, running, paused,
// aborted), shown in a window's caption, with the helpers a long computation
// in the user-interface thread needs: a stop test that waits out a pause, a
// coarse "time to handle messages" test and a run timer without paused time.
// Everything here runs in the user-interface thread.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/uBurn.h"
#include "util/uTypes.h"

namespace lentiva {

enum TProcessStatus : uint8_t { psIdle, psRun, psPaused, psAborted };
constexpr int ProcessStatusCount = 4;
extern const char16_t* const ProcessStatusNames[ProcessStatusCount];

// The system's sound at the end of a run is BurnState.ProcessDoneSoundHook.

// The window whose caption shows the status; the main window implements it.
class TCaptionPort {
public:
  virtual ~TCaptionPort() = default;
  virtual void SetCaption(const std::u16string& Caption) = 0;
};

class TProcess : public TObject {
public:
  // Form may be null (no window); it is not owned.
  explicit TProcess(TCaptionPort* Form);

  TProcessStatus ProcessStatus() const { return FProcessStatus; }
  // A different value is stored, shown in the caption and made visible at
  // once by handling pending messages; the current value changes nothing.
  void SetProcessStatus(TProcessStatus Value);

  // Running or paused.
  bool Run() const;
  // From idle: busy cursor, running, true. From paused: running, false.
  // Otherwise false and nothing changes.
  bool NotRun();
  // Sound, default cursor, idle.
  void Done();
  // Running and paused swap; other states stay.
  void Pause();
  // Running or paused become aborted.
  void Abort();
  // The stop test between steps of a long operation: handles messages, waits
  // out a pause (leaving it out of GetTime) and returns true unless running.
  bool Aborted();
  // Counter ticks since the start, without the paused spans.
  int64_t GetTime() const;
  // True at most once per 1/25 second.
  bool Interrupt();
  void ResetTime();

  std::u16string CaptionText() const;

private:
  std::u16string StatusTag() const;

  TProcessStatus FProcessStatus = psIdle;
  TCaptionPort* FForm;
  int64_t FOneTick;
  int64_t StartTime = 0;
  int64_t PauseTime = 0;
  int64_t LastInterruptTime = 0;
};

} // namespace lentiva
