// The main window's target: the whole machine (the burn) or one program
// limited by the kernel's quota or by signals (TTargetLimit). See uMain.h.
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

#include "app/uMain.h"
#include "app/uTargetDialog.h"
#include "engine/uBurn.h"
#include "engine/uMath.h"
#include "expr/uInputFormat.h"
#include "expr/uOutputFormat.h"
#include "expr/uParserMsg.h"
#include "framework/uDIniFile.h"
#include "framework/uDictionary.h"
#include "framework/uLog.h"
#include "framework/uMsg.h"
#include "framework/uParams.h"
#include "platform/uAffinity.h"
#include "platform/uProcInfo.h"
#include "platform/uSpawn.h"
#include "platform/uUnicode.h"
#include "toolkit/uQtText.h"

namespace lentiva {

namespace {

// Settings section and key under which the last started command is kept: read in TargetCreate and
// written back in TargetClose.
const std::u16string OptionsSection = u"Options";
const std::u16string CommandKey = u"Target Command";
// Positions in ComboBoxTarget: 0 and 1 are the fixed items from CreateTarget, and 2 is the one
// item ShowTarget adds for the current target.
enum TTargetItem { tiWholeMachine, tiProgram, tiChosen };

// Turns a per-mille value into the text the per-cent fields and messages show with " %", so a
// quota of 250 is shown as a quarter of one processor.
std::u16string PerMilleText(int32_t Value) {
  return IntToText(Value, 1, ofDisplay);
}

// Outside text in a caption or message: long commands are cut.
std::u16string Shortened(const std::u16string& Text, size_t Length = 60) {
  // With the default length of 60, a 75-character command becomes its first 60 characters plus
  // "...", 63 characters in all.
  return Text.size() <= Length ? Text : Text.substr(0, Length) + u"...";
}

// Splits the way SplitCommandLine does, then converts each argument to UTF-8 for StartCommand and
// for the PATH lookup.
std::vector<std::string> CommandArguments(const std::u16string& Command) {
  std::vector<std::string> args;
  for (const std::u16string& a : SplitCommandLine(Command)) args.push_back(ToUtf8(a));
  return args;
}

// Why a command cannot be started; empty when it can.
std::u16string CommandProblem(const std::u16string& Command) {
  // Only the first argument is checked, by looking it up on PATH (an unset PATH is searched as
  // empty). A program that goes away later fails in TargetRun instead.
  const std::vector<std::string> args = CommandArguments(Command);
  if (args.empty()) return u"no command is given";
  std::string file;
  std::u16string error;
  const char* path = std::getenv("PATH");
  if (!ResolveProgram(args[0], path ? path : "", file, error)) return error;
  return {};
}

// A pid above 0 gives the processors that process may use; 0 gives this program's own. The result
// is at least 1 even when the count comes back as 0.
int32_t ProcessorsOf(pid_t Pid) {
  const int32_t n = Pid > 0 ? ProcessProcessorCount(Pid) : int32_t(ProcessProcessorsNow().size());
  return std::max(n, 1);
}

} // namespace

void TfMain::CreateTarget(QWidget* Area) {
  ComboBoxTarget = new QComboBox(Area);
  ComboBoxTarget->setObjectName("ComboBoxTarget");
  ComboBoxTarget->addItems({"Whole machine", "Program..."});
  ComboBoxTarget->setMaxVisibleItems(16);
  ComboBoxTarget->setGeometry(172, 120, 93, 21);
  ComboBoxTarget->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  LabelTarget = new QLabel("T&arget", Area);
  LabelTarget->setObjectName("LabelTarget");
  LabelTarget->setAttribute(Qt::WA_TranslucentBackground);
  LabelTarget->setBuddy(ComboBoxTarget);
  LabelTarget->move(128, 124);
  LabelTarget->adjustSize();
  // Only what the user picks runs the handler.
  connect(ComboBoxTarget, &QComboBox::activated, this,
          [this](int Index) { ComboBoxTargetChange(Index); });
}

void TfMain::TargetCreate() {
  // Only reads the stored command here; the last argument is false, as in the other create-time
  // reads.
  if (AppSettings) AppSettings->RWString(OptionsSection, CommandKey, FLastCommand, false);
  AddParam(u"Pid", u"Slow only this process and its children, -Burn its share of one processor",
           [](const std::u16string& Value) {
             if (fMain) fMain->PidFromParam(Value);
           });
  AddParam(u"Exec",
           u"Start this command slowed, -Burn its share of one processor: Exec=\"make -j4\"",
           [](const std::u16string& Value) {
             if (fMain) fMain->ExecFromParam(Value);
           });
}

void TfMain::TargetClose() {
  FLimit.reset();
  if (!AppSettings) return;
  // As in ExtrasClose, the key is written only once a command was used or the key already exists.
  if (!FLastCommand.empty() || AppSettings->ValueExists(OptionsSection, CommandKey))
    AppSettings->RWString(OptionsSection, CommandKey, FLastCommand, true);
}

std::u16string TfMain::TargetName() const {
  // A process target reads as "name (pid)". A command target is its command cut to 40 characters.
  if (FTargetPid > 0)
    return FTargetProcessName + u" (" + IntToText(int64_t(FTargetPid), ofIO) + u")";
  return Shortened(FTargetCommand, 40);
}

// ---- Choosing the target ------------------------------------------------------------

void TfMain::ComboBoxTargetChange(int Index) {
  // Only user picks arrive here. Picking the current target (tiChosen) changes nothing.
  if (Index == tiWholeMachine) {
    SetWholeMachine();
    return;
  }
  if (Index != tiProgram) return;
  TTargetChoice choice;
  choice.Pid = FTargetPid;
  // The dialog opens on the current command, or else on the last one started.
  choice.Command = FTargetCommand.empty() ? FLastCommand : FTargetCommand;
  std::u16string error;
  if (ChooseTarget(choice)) {
    const bool set = choice.Pid > 0 ? SetTargetProcess(choice.Pid, error)
                                    : SetTargetCommand(choice.Command, error);
    if (!set) Warning(u"The program cannot be slowed: %1", {error});
  }
  // What is chosen now, also after Cancel.
  ShowTarget();
}

// Every check comes before anything is stopped, so a refused pid leaves a running burn or target
// as it was.
bool TfMain::SetTargetProcess(pid_t Pid, std::u16string& Error) {
  Error = TargetProblem(Pid);
  if (!Error.empty()) return false;
  TProcStat stat;
  ReadProcStat(Pid, stat);
  if (TargetRunning()) TargetStop();
  if (BurnState.Running) ButtonStopClick();
  FTargetPid = Pid;
  FTargetProcessName = FromUtf8(stat.Name);
  FTargetCommand.clear();
  FCommandProcess = {};
  // Taken now, from the process's own allowed processors, for the quota range in ApplyTargetMode.
  FTargetProcessors = ProcessorsOf(Pid);
  ApplyTargetMode(true);
  return true;
}

bool TfMain::SetTargetCommand(const std::u16string& Command, std::u16string& Error) {
  Error = CommandProblem(Command);
  if (!Error.empty()) return false;
  if (TargetRunning()) TargetStop();
  if (BurnState.Running) ButtonStopClick();
  FTargetPid = 0;
  FTargetProcessName.clear();
  // As it is split: the form a terminal user would type.
  FTargetCommand = QuoteCommandLine(SplitCommandLine(Command));
  FCommandProcess = {};
  // The command has not started yet, so this program's processors stand in for its range.
  FTargetProcessors = ProcessorsOf(0);
  ApplyTargetMode(true);
  return true;
}

void TfMain::SetWholeMachine() {
  // Already on the whole machine: only the combo box is reset to match.
  if (!TargetMode()) return ShowTarget();
  if (TargetRunning()) TargetStop();
  FTargetPid = 0;
  FTargetCommand.clear();
  FTargetProcessName.clear();
  FCommandProcess = {};
  ApplyTargetMode(false);
}

void TfMain::ShowTarget() {
  // Blocked so that rebuilding and reselecting items reach no handler.
  const QSignalBlocker block(ComboBoxTarget);
  while (ComboBoxTarget->count() > tiChosen) ComboBoxTarget->removeItem(tiChosen);
  if (!TargetMode()) {
    ComboBoxTarget->setCurrentIndex(tiWholeMachine);
    ComboBoxTarget->setToolTip(QString());
    return;
  }
  ComboBoxTarget->addItem(ToQString(TargetName()));
  ComboBoxTarget->setCurrentIndex(tiChosen);
  ComboBoxTarget->setToolTip(
      ToQString(FTargetPid > 0 ? TargetName() : Shortened(FTargetCommand, 500)));
}

void TfMain::ApplyTargetMode(bool On) {
  // FMachineTexts is non-empty exactly while a target is set. The texts are saved only on entry,
  // so going from one program to another keeps the machine's values.
  QComboBox* const machineFields[] = {cbIdlePercent, cbBurnPercent, cbIdleTime, cbBurnTime};
  const bool was = !FMachineTexts.empty();
  if (On && !was) {
    // The machine's values wait in the fields' stead, for the settings and
    // for the way back.
    for (QComboBox* f : machineFields) FMachineTexts.push_back(FromQString(f->currentText()));
    // The first quota is the burn share in per mille, clamped to the program's range just below.
    FTargetQuota = BurnState.BurnShare.load();
  }
  if (On) {
    FTargetQuota = std::clamp(FTargetQuota, 0, TargetMaxQuota());
    {
      const QSignalBlocker block(TrackBarUsed);
      // The slider runs in per cent of one processor. For example, TargetMaxQuota 4000 gives
      // 0..400 with a page step of 50; up to 1000, the step is 10.
      TrackBarUsed->setRange(0, TargetMaxQuota() / 10);
      TrackBarUsed->setPageStep(TargetMaxQuota() > 1000 ? 50 : 10);
    }
    SetTargetQuota(FTargetQuota);
    cbBurnPercent->setToolTip(
        ToQString(TranslateText(u"The program's share in per cent of one processor, up to") + u" " +
                  IntToText(TargetMaxQuota() / 10, ofDisplay)));
    edAchieved->setToolTip(ToQString(
        TranslateText(u"The share of one processor the program used in the last second, in per "
                      u"cent")));
  } else if (was) {
    {
      const QSignalBlocker block(TrackBarUsed);
      TrackBarUsed->setRange(0, 100);
      TrackBarUsed->setPageStep(10);
    }
    // Restored in the order they were saved, then UpdateFromTimes sets the burn from the fields
    // again.
    for (size_t i = 0; i < std::size(machineFields); ++i)
      WriteField(machineFields[i], FMachineTexts[i]);
    FMachineTexts.clear();
    cbBurnPercent->setToolTip(QString());
    edAchieved->setToolTip(ToQString(TranslateText(
        u"The burn share the burn threads achieved in the last second, in per cent")));
    UpdateFromTimes();
  }
  // These fields have no meaning for a program. cbBurnPercent stays enabled and carries the quota.
  for (QWidget* w : std::initializer_list<QWidget*>{cbIdlePercent, cbIdleTime, cbBurnTime,
                                                    ComboBoxThreads, LabelIdle, Label3, Label2})
    w->setEnabled(!On);
  // Called again because target mode changes whether the speed panel shows the achieved share.
  SetSpeedOn(ShowSpeed1->isChecked());
  ShowTarget();
  ShowInfo();
}

// Lets the settings see the machine's value behind a field while a target is set. Returns null
// outside target mode and for any other field.
const std::u16string* TfMain::TargetStoredText(QComboBox* Field) const {
  const QComboBox* const machineFields[] = {cbIdlePercent, cbBurnPercent, cbIdleTime, cbBurnTime};
  for (size_t i = 0; i < FMachineTexts.size() && i < std::size(machineFields); ++i)
    if (machineFields[i] == Field) return &FMachineTexts[i];
  return nullptr;
}

// ---- The quota --------------------------------------------------------------------

void TfMain::SetTargetQuota(int32_t PerMille) {
  FTargetQuota = PerMille;
  SetTrackBar(RoundDiv(PerMille, 10));
  // While paused the limit is held off at -1. TargetRun sends FTargetQuota when the run goes on.
  if (FLimit && FProcess->ProcessStatus() != psPaused) FLimit->SetQuota(PerMille);
  ShowInfo();
}

void TfMain::TargetBurnChange() {
  // Read and bounded up to TargetMaxQuota; problems go to Messages and are marked on the field.
  const int32_t quota = int32_t(ReadField(cbBurnPercent, 0, std::min(500, TargetMaxQuota()),
                                          uint32_t(TargetMaxQuota()), 10, *Messages));
  MarkField(cbBurnPercent, *Messages);
  SetTargetQuota(quota);
}

void TfMain::TargetTrackBarChange() {
  // Slider per cent to per mille: 37 becomes 370, which is written to the field and set as the
  // quota.
  const int32_t quota = TrackBarUsed->value() * 10;
  WriteField(cbBurnPercent, PerMilleText(quota));
  SetTargetQuota(quota);
}

// ---- Running ----------------------------------------------------------------------

void TfMain::TargetRun() {
  // With a limit already in place, this only resumes a paused run at the current quota.
  if (TargetRunning()) {
    // A paused run goes on.
    FLimit->SetQuota(FTargetQuota);
    FProcess->SetProcessStatus(psRun);
    return;
  }
  // A fresh limit for each run, with its watchdog on.
  FLimit = std::make_unique<TTargetLimit>();
  // The freeze limit counts from now, as for the burn's first cycle.
  StampMessageTime();
  FLimit->Watchdog = true;
  std::u16string error;
  bool started;
  if (FTargetPid > 0) {
    started = FLimit->StartProcess(FTargetPid, FTargetQuota, error);
  } else if (FCommandProcess.Pid > 0 && ProcessAlive(FCommandProcess)) {
    // The command of the last run still runs: it is slowed again, not
    // started a second time.
    started = FLimit->StartProcess(FCommandProcess.Pid, FTargetQuota, error);
  } else {
    started = FLimit->StartCommand(CommandArguments(FTargetCommand), FTargetQuota, error);
    if (started) {
      // Kept only once a start succeeds; this is the command the settings store.
      FLastCommand = FTargetCommand;
      FCommandProcess = ProcessIdOf(FLimit->Pid());
    }
  }
  // A failed start is reported, and the caller learns of it through OnTargetEnded as for an ended
  // run.
  if (!started) {
    FLimit.reset();
    Warning(u"The program %1 cannot be slowed: %2", {TargetName(), error});
    if (OnTargetEnded) OnTargetEnded();
    return;
  }
  LogAdd(u"Slowing " + TargetName() + u" (process " + IntToText(int64_t(FLimit->Pid()), ofIO) +
             u") to " + PerMilleText(FTargetQuota) + u" % of one processor by " +
             FLimit->MechanismName(),
         mlInformation);
  if (!FLimit->Notes().empty()) LogAdd(u"Mechanisms not used: " + FLimit->Notes(), mlInformation);
  // The meters are reset before the status turns to running, so the first timer tick measures only
  // this run.
  FTargetAchieved = -1;
  ExtrasRunStarts();
  FProcess->SetProcessStatus(psRun);
  ShowInfo();
}

void TfMain::TargetPause() {
  if (!TargetRunning() || !FProcess->Run()) return;
  // Paused, the program runs at full speed until the run goes on.
  FLimit->SetQuota(FProcess->ProcessStatus() == psPaused ? FTargetQuota : -1);
  FProcess->Pause();
}

// Stops the limit, ends the process state, then lets ExtrasRunEnds release the hold and log the
// run's speed.
void TfMain::TargetStop() {
  if (!FLimit) return;
  FLimit->Stop();
  FLimit.reset();
  FTargetAchieved = -1;
  FProcess->Abort();
  ExtrasRunEnds();
}

void TfMain::TargetTimer() {
  if (!FLimit) {
    FTargetAchieved = -1;
    return;
  }
  if (!FLimit->Ended()) {
    // No figure while paused, so the status and panel show no stale share.
    FTargetAchieved = FProcess->ProcessStatus() == psPaused ? -1 : FLimit->Achieved();
    return;
  }
  // Reason and name are taken before TargetStop and the possible switch to the whole machine.
  const std::u16string reason = FLimit->EndReason();
  // An end caused by the freeze watchdog is shown as a warning; any other end is shown as
  // information.
  const bool watchdog = reason.find(u"freeze") != std::u16string::npos;
  const std::u16string name = TargetName();
  TargetStop();
  // The reason is composed, not a parameter: it reads as part of the sentence.
  if (watchdog)
    ShowMsg(mlWarning, TranslateText(u"The limit of the program is lifted") + u" (" + name +
                           u"): " + reason + u".");
  else
    Information(TranslateText(u"The run ends") + u" (" + name + u"): " + reason + u".");
  // A process that ended cannot be slowed again.
  if (FTargetPid > 0 && !ProcessAlive(FTargetPid)) SetWholeMachine();
  // Called after every end, whether the watchdog lifted the limit or the program ended.
  if (OnTargetEnded) OnTargetEnded();
}

std::u16string TfMain::TargetStatus() const {
  std::u16string text =
      u" | Target " + TargetName() + u" | Quota " + PerMilleText(FTargetQuota) + u" %";
  // The mechanism is named only while a limit exists.
  if (FLimit) text += u" by " + FLimit->MechanismName();
  if (FTargetAchieved >= 0) text += u" | Achieved " + PerMilleText(FTargetAchieved) + u" %";
  return text;
}

// ---- The command line -----------------------------------------------------------------

void TfMain::PidFromParam(const std::u16string& Value) {
  // Set before checking, so a bad value still counts as a requested run and the line end still
  // comes; FDurationRejected then stops it.
  FRunRequested = FLineRuns = true;
  ScheduleLineEnd();
  // At most 9 digits, so atol stays within pid_t. "12a" or "0" both reach the message.
  const bool digits =
      !Value.empty() && Value.size() <= 9 &&
      std::all_of(Value.begin(), Value.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
  const pid_t pid = digits ? pid_t(std::atol(ToUtf8(Value).c_str())) : 0;
  const std::u16string problem =
      pid <= 0 ? std::u16string(u"a process id is a whole number above 0") : TargetProblem(pid);
  if (!problem.empty()) {
    ParamError(problem);
    FDurationRejected = true;
    return;
  }
  // Only noted here and applied by ApplyLineTarget. A later -Pid or -Exec replaces it, since each
  // clears the other.
  FLineTargetPid = pid;
  FLineTargetCommand.clear();
}

void TfMain::ExecFromParam(const std::u16string& Value) {
  FRunRequested = FLineRuns = true;
  ScheduleLineEnd();
  const std::u16string problem = CommandProblem(Value);
  if (!problem.empty()) {
    ParamError(problem);
    FDurationRejected = true;
    return;
  }
  FLineTargetCommand = Value;
  FLineTargetPid = 0;
}

void TfMain::ApplyLineTarget() {
  // Taken and cleared first, so a second call applies nothing. Each failure is reported under its
  // own parameter name.
  const pid_t pid = FLineTargetPid;
  const std::u16string command = FLineTargetCommand;
  FLineTargetPid = 0;
  FLineTargetCommand.clear();
  std::u16string error;
  if (pid > 0 && !SetTargetProcess(pid, error)) ParamError(u"-Pid", error);
  if (!command.empty() && !SetTargetCommand(command, error)) ParamError(u"-Exec", error);
}

} // namespace lentiva
