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
// only (a "Burn" is read once the whole line has been, since a "Pid" or
// "Exec" anywhere on it makes it a program's quota): the settings keep what
// the fields held before (what the user last set in the window, or what was
// stored), until the user edits those fields. A
// value the reader rejects or clamps is reported naming the parameter as
// typed, and the line's run is not started, so that a bad value never starts
// another run than the one asked for (or one without end). "Duration"
// without "run" on the same line is such a problem too.
//
// A run starts no more burn threads than the machine can bear (the pool's
// ThreadLimit), whatever the thread count says; the user is told when that
// cap applies and when the system refuses a thread. A stored value the
// reader cannot use at all is reported once when the window is created.
//
// The time fields start at 0.05 seconds each, inside their own range of 0
// to 1 second and at the share the track bar starts at, so that a first
// start shows no field in error.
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

#include "controls/uDButton.h"
#include "controls/uDEdit.h"
#include "controls/uDForm.h"
#include "engine/uBurnControl.h"
#include "engine/uProcess.h"
#include "engine/uRunRecord.h"
#include "engine/uTargetLimit.h"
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
class TRunGraph;

// What the main window's run keeps beyond the window's own life.
struct TMainState {
  // Thread count read from ComboBoxThreads, 1..1048576.
  int32_t ThreadCount = 1;
  // Burn workers queued by the last Run.
  int32_t StartedThreads = 0;
  // Burn time per cycle in milliseconds as last read from cbBurnTime.
  int32_t BurnTime = 0;
  // The Real Time warning has been shown in this run of the program.
  bool RealTimeWarned = false;
};
extern TMainState MainState;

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
  // in a row below the buttons; a live graph of the last five minutes below
  // that; a record of every second in a CSV file; the total load held at the
  // burn share; the processors the burn threads run on. Settings keys "Show
  // Speed", "Show Graph", "Hold Total Load" and "CPUs" in section "Options";
  // parameters "CPUs", "Speed", "HoldLoad", "Record" and "Priority" apply to
  // their command line only.
  //
  // The speed shown during a run is what a program that keeps computing gets
  // (SpeedLeft): measured from the burn threads' clocks (also where other
  // work holds them back) and the probe's samples, never capped by what the scheduler's weights
  // predict. It is shown in whole per cent, "measuring…" until the run's first seconds have been
  // measured. Holding the total load moves the burn share the workers use, never the user's fields:
  // they keep the target, and the share held shows in the information row.
  QAction* ShowSpeed1 = nullptr;
  QAction* ShowGraph1 = nullptr;
  QAction* Record1 = nullptr;
  QAction* HoldTotalLoad1 = nullptr;
  QAction* Processors1 = nullptr;
  QWidget* SpeedPanel = nullptr;
  QLabel* lblSpeed = nullptr;
  TDEdit* edSpeed = nullptr;
  QLabel* lblAchieved = nullptr;
  TDEdit* edAchieved = nullptr;
  QWidget* GraphPanel = nullptr;
  TRunGraph* RunGraph = nullptr;
  QLabel* lblInfo = nullptr;
  void ShowSpeed1Click();
  void ShowGraph1Click();
  void Record1Click();
  void HoldTotalLoad1Click();
  void Processors1Click();
  // Chooses the burn threads' processors from a list ("0,2-3"; empty: all);
  // false, with the reason reported, when the list cannot be used.
  bool ChooseProcessors(const std::u16string& Text);
  // Sets the priority class named by a command line ("Normal", "High",
  // "RealTime"); false, with the reason in Error, when the name is unknown
  // or the system refuses. The window's showing then keeps it.
  bool PriorityFromParam(const std::u16string& Name, std::u16string& Error);
  // Starts writing the figures of every second to FileName (replaced when it
  // exists); false with the reason reported, or put in Error when given.
  bool StartRecord(const std::u16string& FileName, std::u16string* Error = nullptr);
  void StopRecord();
  bool Recording() const { return FRecord.Active(); }
  // " | Achieved ... | Speed ..." for the status line: the parts that are on.
  std::u16string ExtraStatus() const;
  // The speed figure (hundredths of a per cent, -1: none) and the achieved
  // burn share (per mille, -1: none) as last shown.
  int32_t SpeedFigure() const { return FSpeedFigure; }
  int32_t AchievedShare() const { return FAchieved; }
  // The share the hold controller aims at (per mille; -1 while not holding).
  int32_t HoldTarget() const { return FHoldTarget; }
  TSpeedProbe* SpeedProbe() { return FProbe.get(); }
  const TRunHistory& History() const { return FHistory; }

  // Slowing one program instead of the whole machine (uMainTarget.cpp). The
  // Target choice beside the thread count is "Whole machine" (the burn, as
  // without it) or one program, chosen with "Program..." (uTargetDialog) or
  // on a command line ("Pid", "Exec", which also start the run). With a
  // program, the burn share field is the program's quota in per cent of one
  // processor, systemd's meaning of CPUQuota (150 is one and a half
  // processors), up to 100 for each processor the program may use; the
  // idle and time fields and the thread count do not apply; Run, Pause and
  // Stop drive the limit (TTargetLimit), Pause lifting it until the run goes
  // on; the program's achieved share shows in the Achieved field (the speed
  // panel shows while a program is the target) and the mechanism in the
  // information row. A program that ends ends the run, with a message. The
  // target and its quota are never stored: the fields keep the machine's
  // values for the settings and get them back with "Whole machine". The last
  // command started is kept ("Target Command" in section "Options").
  QLabel* LabelTarget = nullptr;
  QComboBox* ComboBoxTarget = nullptr;
  void ComboBoxTargetChange(int Index);
  bool TargetMode() const { return FTargetPid > 0 || !FTargetCommand.empty(); }
  // Makes a running process or a command the target (stopping a run that is
  // going); false with the reason, the target unchanged.
  bool SetTargetProcess(pid_t Pid, std::u16string& Error);
  bool SetTargetCommand(const std::u16string& Command, std::u16string& Error);
  void SetWholeMachine();
  // The program's limit is in force or paused.
  bool TargetRunning() const { return FLimit && FLimit->Active(); }
  const TTargetLimit* TargetLimit() const { return FLimit.get(); }
  // The quota, per mille of one processor, and its largest value.
  int32_t TargetQuota() const { return FTargetQuota; }
  int32_t TargetMaxQuota() const { return 1000 * FTargetProcessors; }
  // "firefox (1234)", or the command.
  std::u16string TargetName() const;
  // " | Target ... | Quota ... | Achieved ..." for the status line.
  std::u16string TargetStatus() const;
  // Called after a program's run ended by itself, or could not start.
  std::function<void()> OnTargetEnded;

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
  void CheckLine();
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

  void CreateTarget(QWidget* Area);
  void TargetCreate();
  void TargetClose();
  void TargetRun();
  void TargetPause();
  void TargetStop();
  void TargetTimer();
  void TargetBurnChange();
  void TargetTrackBarChange();
  void ApplyTargetMode(bool On);
  void ShowTarget();
  void SetTargetQuota(int32_t PerMille);
  void PidFromParam(const std::u16string& Value);
  void ExecFromParam(const std::u16string& Value);
  void ApplyLineTarget();
  const std::u16string* TargetStoredText(QComboBox* Field) const;

  void CreateExtras();
  void ExtrasCreate();
  // Seen: the window is on screen (its fields are refreshed).
  void ExtrasTimer(int32_t Usage, bool Seen);
  void ExtrasRunStarts();
  void ExtrasRunEnds();
  void ExtrasClose();
  void SetSpeedOn(bool On);
  void SetGraphOn(bool On);
  // Runs the probe while a figure that needs it is wanted.
  void UpdateProbe();
  int32_t MeasureSpeed(bool Burning);
  TRunFigures CurrentFigures(int32_t Usage) const;
  void ShowInfo();
  void ReleaseHold();
  void HoldShare(int32_t Share);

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
  // The line being read: its "Duration" as typed, and whether it has "run".
  std::u16string FDurationParam;
  bool FLineRuns = false;
  bool FLineEndPending = false;
  TStoredTexts FBurnTexts, FThreadsTexts;
  bool FTypingParam = false;
  bool FLoading = false;
  bool FRefusalReported = false;
  QTimer* FDurationTimer = nullptr;
  bool FDestroyed = false;
  // Additions' state (uMainExtras.cpp).
  std::unique_ptr<TSpeedProbe> FProbe;
  TBurnMeter FBurnMeter;
  TRunHistory FHistory;
  TRunRecord FRecord;
  int64_t FFiguresStart = -1;
  THoldController FHold;
  int32_t FSpeedFigure = -1, FAchieved = -1;
  int32_t FHoldTarget = -1, FHoldWritten = -1;
  TSpeedStats FRunSpeed;
  // What the settings keep; a command line's choice is not kept.
  bool FStoredSpeed = false, FStoredGraph = false, FStoredHold = false;
  bool FParamPriority = false;
  std::u16string FStoredProcessors, FProcessorsText;
  // The target (uMainTarget.cpp).
  pid_t FTargetPid = 0;
  std::u16string FTargetCommand, FTargetProcessName;
  int32_t FTargetProcessors = 1;
  int32_t FTargetQuota = 500;
  int32_t FTargetAchieved = -1;
  // The command's process while it runs on after its run.
  TProcessId FCommandProcess;
  std::unique_ptr<TTargetLimit> FLimit;
  std::vector<std::u16string> FMachineTexts;
  std::u16string FLastCommand;
  // What the command line being read asks for: its burn share (applied once
  // the line says whether it is a program's) and its target.
  bool FLineHasBurn = false;
  std::u16string FLineBurn, FLineBurnParam;
  pid_t FLineTargetPid = 0;
  std::u16string FLineTargetCommand;
};

// The application's main window while it exists.
extern TfMain* fMain;

} // namespace lentiva
