#pragma once
// The main window: the burn share as a track bar, percentages or times per
// cycle, the thread count, the priority and the freeze limit; Run, Pause and
// Stop; and the measured processor usage. It owns the run's status (shown in
// the caption) and the pool of burn workers, and writes the shared burn state
// the workers read.
//
// Run control never shows a state the workers are not in: Pause does nothing
// unless a run is going, Run always releases held workers, and Stop releases
// them too, so that a paused run ends at once and shows its end as a running
// one does. Stop also drops the burn items no worker has taken yet (they
// would only leave at once) and shows the end itself when no worker is left
// to report it.
//
// "Burn", "Threads" and "Duration" on a command line apply to that line's run
// only: the settings keep what the fields held before (what the user last set
// in the window, or what was stored), until the user edits those fields. A
// "Duration" the reader rejects or clamps is reported and the line's run is
// not started, so that a bad duration never starts a run without end.
//
// A run starts no more burn threads than the machine can bear (the pool's
// ThreadLimit), whatever the thread count says; the user is told when that
// cap applies and when the system refuses a thread. A stored value the
// reader cannot use at all is reported once when the window is created.
//
// An idle time and a burn time of zero leave the workers no time to sleep:
// that is a share of 100 %, shown and stored so, not empty percentages and a
// share of 0. The freeze limit is read from the settings as the Freeze Limit
// dialog takes it (0 to 2147483647 ms, 5000 for text that is no number), so
// that no stored value wraps into a limit that never comes.
//
// The one-second tick refreshes only the usage field, and only when its text
// changes; a hidden or minimised window reads and refreshes nothing (the tick
// still stamps the watchdog's time).
//
// The priority menu shows the class the process really runs at: a refused
// choice leaves the class the process had checked. The Real Time warning
// speaks of the program and the system in general words, naming no
// particular operating system.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/uDButton.h"
#include "components/uDEdit.h"
#include "components/uDForm.h"
#include "engine/uBurnControl.h"
#include "engine/uProcess.h"
#include "platform/uPriority.h"
#include "sysinfo/uSpeedProbe.h"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QSlider;
class QTimer;

namespace lentiva {

class TParserMessages;
class TThreadPool;

// Thread count read from ComboBoxThreads, 1..1048576.
extern int32_t ThreadCount;
// Burn workers queued by the last Run.
extern int32_t StartedThreads;
// Burn time per cycle in milliseconds as last read from cbBurnTime.
extern int32_t BurnTime;
// The Real Time warning has been shown in this run of the program.
extern bool RealTimeWarned;

// Where the problems found in a field's text go besides the field's hint
// (the program without a display writes them to the terminal).
extern std::function<void(const std::u16string& Field, const std::u16string& Text)>
    FieldMessagesHook;

class TfMain : public TDForm, public TCaptionPort {
public:
  explicit TfMain(QWidget* Parent = nullptr);
  ~TfMain() override;

  // The status object's captions go to the form's Caption.
  void SetCaption(const std::u16string& Caption) override;

  // Controls, named as the window's components.
  QSlider* TrackBarUsed;
  QLabel* LabelIdle;
  QLabel* LabelUsed;
  QLabel* lblCPUUsage;
  QComboBox* cbIdlePercent;
  QComboBox* cbBurnPercent;
  QLabel* Label1;
  TDEdit* edCPUUsage;
  QComboBox* cbIdleTime;
  QComboBox* cbBurnTime;
  QLabel* Label3;
  QLabel* Label2;
  QComboBox* ComboBoxThreads;
  QFrame* Bevel1;
  TDButton* ButtonRun;
  TDButton* ButtonPause;
  TDButton* ButtonStop;
  QTimer* tmr1;
  QMenuBar* MainMenu1;
  QMenu* File1;
  QMenu* Options1;
  QMenu* Prioroty1;
  QAction* Normal1;
  QAction* High1;
  QAction* RealTime1;
  QAction* FreezeLimit1;
  QMenu* Help1;

  // Additions, each off unless the user turns it on (uMainExtras.cpp): the
  // speed left for other programs and the share the burn threads achieved,
  // in a row below the buttons; the total load held at the burn share; the
  // processors the burn threads run on. Settings keys "Show Speed", "Hold
  // Total Load" and "CPUs" in section "Options"; parameters "CPUs", "Speed"
  // and "HoldLoad" apply to their command line only.
  QAction* ShowSpeed1 = nullptr;
  QAction* HoldTotalLoad1 = nullptr;
  QAction* Processors1 = nullptr;
  QWidget* SpeedPanel = nullptr;
  QLabel* lblSpeed = nullptr;
  TDEdit* edSpeed = nullptr;
  QLabel* lblAchieved = nullptr;
  TDEdit* edAchieved = nullptr;
  void ShowSpeed1Click();
  void HoldTotalLoad1Click();
  void Processors1Click();
  // Chooses the burn threads' processors from a list ("0,2-3"; empty: all);
  // false, with the reason reported, when the list cannot be used.
  bool ChooseProcessors(const std::u16string& Text);
  // " | Achieved ... | Speed ..." for the status line: the parts that are on.
  std::u16string ExtraStatus() const;
  // The speed figure's ceiling during a run (TSpeedProbe::SetCeiling).
  int32_t SpeedCeiling() const;
  // The speed figure (hundredths of a per cent, -1: none) and the achieved
  // burn share (per mille, -1: none) as last shown.
  int32_t SpeedFigure() const { return FSpeedFigure; }
  int32_t AchievedShare() const { return FAchieved; }
  // The share the hold controller aims at (per mille; -1 while not holding).
  int32_t HoldTarget() const { return FHoldTarget; }
  TSpeedProbe* SpeedProbe() { return FProbe.get(); }

  TProcess& Process() { return *FProcess; }
  TThreadPool& ThreadPool() { return *FThreadPool; }
  // The run started by "run" stops by itself after this many milliseconds
  // (0: no limit); set by "Duration".
  int64_t RunDuration() const { return FRunDuration; }
  // The command line being read gave a "Duration" that cannot be used.
  bool DurationRejected() const { return FDurationRejected; }
  // The burn threads a run has: those started (the machine's cap can make
  // them fewer than asked, a refusal of the system fewer still); outside a
  // run, the number the next run asks for.
  int32_t BurnThreads() const;
  // False: closing does not store the window's position (the window of the
  // program without a display has no place of its own).
  bool StorePosition = true;
  // Called when a run limited by "Duration" has stopped by itself.
  std::function<void()> OnDurationElapsed;

  // Handlers, named after the control and the event.
  void TrackBarUsedChange();
  void cbBurnPercentChange();
  void cbIdlePercentChange();
  void cbIdleTimeChange();
  void cbBurnTimeChange();
  void ComboBoxThreadsChange();
  void ButtonRunClick();
  void ButtonPauseClick();
  void ButtonStopClick();
  void Normal1Click();
  void High1Click();
  void RealTime1Click();
  void FreezeLimit1Click();
  void tmr1Timer();
  void RunFromParam();

protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  // Escape does not close the main window; closing goes through closeEvent.
  void reject() override {}

private:
  void FormCreate();
  void FormShow();
  bool FormCloseQuery();
  void FormDestroy();
  void CreateControls();
  void CreateMenu();
  void RegisterParams();

  // The texts a group of fields held before a command line typed into them;
  // empty while no command-line value is in them.
  struct TStoredTexts {
    std::vector<QComboBox*> Fields;
    std::vector<std::u16string> Texts;
  };
  void TypeParam(TStoredTexts& Texts, QComboBox* Field, const std::u16string& Value);
  // The user changed one of the fields: what the window shows is theirs now.
  void Edited(TStoredTexts& Texts);
  const std::u16string* StoredText(QComboBox* Field) const;
  void DurationFromParam(const std::u16string& Value);
  void ScheduleLineEnd();
  void LineRead();
  void ReportUnusableSettings();
  void ReportRefusedThreads();
  void ShowPriority();

  void SetBurnShare(int32_t Value);
  void UpdateFromTimes();
  void RWMainOptions(bool Save);
  void AbortRun();
  // Quiet: a refusal is only logged (every showing tries High, which an
  // ordinary user may not get); otherwise the user is warned.
  void SetPriority(TPriorityClass Class, QAction* Item, bool Quiet);
  uint32_t ReadField(QComboBox* Field, uint32_t Min, uint32_t Def, uint32_t Max, uint32_t Scale,
                     TParserMessages& List);
  void MarkField(QComboBox* Field, const TParserMessages& List);
  // Writes Text without running the field's change handler; Unmark also
  // clears its error marking.
  void WriteField(QComboBox* Field, const std::u16string& Text, bool Unmark = true);
  void SetTrackBar(int32_t Position);
  void StartDurationTimer();
  void WaitForWorkersThenReport();

  void CreateExtras();
  void ExtrasCreate();
  void ExtrasTimer(int32_t Usage);
  void ExtrasRunStarts();
  void ExtrasRunEnds();
  void ExtrasClose();
  void SetSpeedOn(bool On);
  void ReleaseHold();
  void ShowHeldShare(int32_t Share);

  bool DisableCPUEvent = false;
  std::unique_ptr<TParserMessages> Messages;
  std::unique_ptr<TProcess> FProcess;
  std::unique_ptr<TThreadPool> FThreadPool;
  int32_t FMessageHook = -1;
  int64_t FRunDuration = 0;
  // What the command line being read asks for.
  bool FRunRequested = false;
  bool FDurationRejected = false;
  int64_t FLineDuration = 0;
  bool FLineEndPending = false;
  TStoredTexts FBurnTexts, FThreadsTexts;
  bool FTypingParam = false;
  bool FLoading = false;
  bool FRefusalReported = false;
  QTimer* FDurationTimer = nullptr;
  bool FDestroyed = false;
  // Additions' state (uMainExtras.cpp).
  std::unique_ptr<TSpeedProbe> FProbe;
  TShareMeter FShareMeter;
  THoldController FHold;
  int32_t FSpeedFigure = -1, FAchieved = -1;
  int32_t FHoldTarget = -1, FHoldWritten = -1;
  TSpeedStats FRunSpeed;
  // What the settings keep; a command line's choice is not kept.
  bool FStoredSpeed = false, FStoredHold = false;
  std::u16string FStoredProcessors, FProcessorsText;
};

// The application's main window while it exists.
extern TfMain* fMain;

} // namespace lentiva
