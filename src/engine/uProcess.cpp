/*
 * Tracks one operation's status and shows each change in the window caption, handling pending
 * messages so the new caption appears at once. The timer keeps a start reading and shifts it
 * forward by each paused span, so elapsed time leaves pauses out. The interrupt test compares
 * against the last accepted reading, which lets callers act at most once per twenty-fifth of a
 * second.
 */
#include "engine/uProcess.h"

#include "engine/uMath.h"
#include "platform/uClock.h"
#include "platform/uUIPort.h"
#include "util/uTranslate.h"
#include "util/uVersionInfo.h"

namespace lentiva {

const char16_t* const ProcessStatusNames[ProcessStatusCount] = {u"Idle", u"Run", u"Paused",
                                                                u"Aborted"};

TProcess::TProcess(TCaptionPort* Form)
    : FForm(Form), FOneTick(RoundDiv(Timing.PerformanceFrequency.load(), int64_t(25))) {
  if (FForm) FForm->SetCaption(CaptionText());
}

void TProcess::SetProcessStatus(TProcessStatus Value) {
  if (Value == FProcessStatus) return;
  FProcessStatus = Value;
  if (!FForm) return;
  FForm->SetCaption(CaptionText());
  ProcessMessages();
}

bool TProcess::Run() const {
  return FProcessStatus == psRun || FProcessStatus == psPaused;
}

bool TProcess::NotRun() {
  switch (FProcessStatus) {
  case psIdle:
    SetScreenCursor(crAppStart);
    SetProcessStatus(psRun);
    return true;
  case psPaused:
    SetProcessStatus(psRun);
    return false;
  default:
    return false;
  }
}

void TProcess::Done() {
  if (BurnState.ProcessDoneSoundHook) BurnState.ProcessDoneSoundHook();
  SetScreenCursor(crDefault);
  SetProcessStatus(psIdle);
}

void TProcess::Pause() {
  if (FProcessStatus == psRun)
    SetProcessStatus(psPaused);
  else if (FProcessStatus == psPaused)
    SetProcessStatus(psRun);
}

void TProcess::Abort() {
  if (Run()) SetProcessStatus(psAborted);
}

bool TProcess::Aborted() {
  if (FProcessStatus == psAborted) return true;
  ProcessMessages();
  // Taken even when the run is not paused, in which case the shift below is only the few ticks
  // between the two readings.
  PauseTime = PerformanceCounter();
  while (FProcessStatus == psPaused) {
    Sleep(40);
    ProcessMessages();
  }
  StartTime += PerformanceCounter() - PauseTime;
  // True when the status, after messages were handled, is aborted or idle.
  return FProcessStatus != psRun;
}

int64_t TProcess::GetTime() const {
  return PerformanceCounter() - StartTime;
}

bool TProcess::Interrupt() {
  const int64_t now = PerformanceCounter();
  // LastInterruptTime starts at 0, so the first call passes once the counter exceeds FOneTick.
  // Each later call must come strictly more than FOneTick after the last accepted one.
  if (LastInterruptTime + FOneTick >= now) return false;
  LastInterruptTime = now;
  return true;
}

void TProcess::ResetTime() {
  StartTime = PerformanceCounter();
}

std::u16string TProcess::StatusTag() const {
  switch (FProcessStatus) {
  case psRun:
    return TranslateText(u"[Running]");
  case psPaused:
    return TranslateText(u"[Paused]");
  case psAborted:
    return TranslateText(u"[Aborted]");
  default:
    return u"";
  }
}

std::u16string TProcess::CaptionText() const {
  return GetProjectInfo(piProductName) + u" " + StatusTag();
}

} // namespace lentiva
