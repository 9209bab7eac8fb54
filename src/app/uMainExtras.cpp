// The main window's additions beyond its designed controls: the speed left
// for other programs with the share the burn threads achieved, the live
// graph, the record of every second, holding the machine's total load, and
// choosing the burn threads' processors. Each is off unless the user turns it
// on; while off, the window, its settings and the runs are as without them.
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

#include "app/uGetProcessors.h"
#include "app/uMain.h"
#include "app/uRunGraph.h"
#include "controls/uFileDialogs.h"
#include "engine/uBurn.h"
#include "engine/uMath.h"
#include "engine/uThreadPool.h"
#include "expr/uOutputFormat.h"
#include "framework/uDIniFile.h"
#include "framework/uDictionary.h"
#include "framework/uFiles.h"
#include "framework/uLog.h"
#include "framework/uMsg.h"
#include "framework/uParams.h"
#include "platform/uAffinity.h"
#include "platform/uClock.h"
#include "platform/uPriority.h"
#include "platform/uUnicode.h"
#include "sysinfo/uSysInfo.h"
#include "toolkit/uQtText.h"

#include <unistd.h>

namespace lentiva {

namespace {
const std::u16string OptionsSection = u"Options";
// A run's speed is shown once its burn threads have been measured this long.
constexpr int64_t SettleTime = 2000000000;
// How far back the speed figure looks at what the burn threads got.
constexpr int64_t SpeedSpan = 2000000000;

QLabel* PanelLabel(QWidget* Parent, const char* Name, const char* Caption, int X) {
  auto* l = new QLabel(Caption, Parent);
  l->setObjectName(Name);
  l->setAttribute(Qt::WA_TranslucentBackground);
  l->move(X, 8);
  l->adjustSize();
  return l;
}

TDEdit* PanelEdit(QWidget* Parent, const char* Name, int X, int W) {
  auto* e = new TDEdit(Parent);
  e->setObjectName(Name);
  e->setReadOnly(true);
  e->setGeometry(X, 4, W, 21);
  QPalette pal = e->palette();
  pal.setColor(QPalette::Base, pal.color(QPalette::Button));
  e->setPalette(pal);
  return e;
}

// Whole per cent from hundredths.
std::u16string WholePercent(int32_t Hundredths) {
  return IntToText(RoundDiv(Hundredths, 100), ofDisplay);
}

// A file name from the command line: relative to the folder the program was
// started in, as a terminal user means it.
std::u16string CommandLineFile(const std::u16string& Name) {
  if (Name.empty() || Name[0] == u'/') return Name;
  char dir[4096];
  if (!getcwd(dir, sizeof dir)) return Name;
  std::u16string base = FromUtf8(dir);
  if (base.empty() || base.back() != u'/') base += u'/';
  return base + Name;
}
} // namespace

void TfMain::CreateExtras() {
  // A row below the buttons, shown only while the speed is shown.
  // Laid out by their captions' widths, which translations change.
  SpeedPanel = new QWidget(this);
  SpeedPanel->setObjectName("SpeedPanel");
  SpeedPanel->setFixedSize(272, 30);
  lblSpeed = PanelLabel(SpeedPanel, "lblSpeed", "Speed", 8);
  edSpeed = PanelEdit(SpeedPanel, "edSpeed", 56, 90);
  lblAchieved = PanelLabel(SpeedPanel, "lblAchieved", "Achieved", 152);
  edAchieved = PanelEdit(SpeedPanel, "edAchieved", 216, 49);
  auto* row = new QHBoxLayout(SpeedPanel);
  row->setContentsMargins(8, 4, 7, 5);
  row->setSpacing(6);
  row->addWidget(lblSpeed);
  row->addWidget(edSpeed, 1);
  row->addSpacing(4);
  row->addWidget(lblAchieved);
  row->addWidget(edAchieved);
  edSpeed->setMinimumWidth(64);
  edAchieved->setFixedWidth(49);
  edSpeed->setToolTip("The speed left for a program that keeps computing, in per cent");
  edAchieved->setToolTip(
      "The burn share the burn threads achieved in the last second, in per cent");
  layout()->addWidget(SpeedPanel);
  SpeedPanel->hide();

  // The graph sits on the form's background like the other controls, with
  // their margins.
  GraphPanel = new QWidget(this);
  GraphPanel->setObjectName("GraphPanel");
  GraphPanel->setFixedSize(272, 144);
  RunGraph = new TRunGraph(GraphPanel);
  RunGraph->setGeometry(8, 4, 256, 132);
  RunGraph->SetHistory(&FHistory);
  layout()->addWidget(GraphPanel);
  GraphPanel->hide();

  // What restricts or moves the burn beyond the fields: the chosen
  // processors, the share held for the total load. Hidden while nothing does.
  lblInfo = new QLabel(this);
  lblInfo->setObjectName("lblInfo");
  lblInfo->setAttribute(Qt::WA_TranslucentBackground);
  lblInfo->setContentsMargins(8, 0, 8, 6);
  lblInfo->setWordWrap(true);
  lblInfo->setFixedWidth(272);
  layout()->addWidget(lblInfo);
  lblInfo->hide();

  Options1->addSeparator();
  const auto item = [this](const char* Name, const char* Caption, bool Checkable) {
    QAction* a = Options1->addAction(Caption);
    a->setObjectName(Name);
    a->setCheckable(Checkable);
    return a;
  };
  ShowSpeed1 = item("ShowSpeed1", "Show &Speed", true);
  ShowGraph1 = item("ShowGraph1", "Show &Graph", true);
  Record1 = item("Record1", "Re&cord...", false);
  HoldTotalLoad1 = item("HoldTotalLoad1", "Hold &Total Load", true);
  Processors1 = item("Processors1", "Pr&ocessors...", false);
  connect(ShowSpeed1, &QAction::triggered, this, [this] { ShowSpeed1Click(); });
  connect(ShowGraph1, &QAction::triggered, this, [this] { ShowGraph1Click(); });
  connect(Record1, &QAction::triggered, this, [this] { Record1Click(); });
  connect(HoldTotalLoad1, &QAction::triggered, this, [this] { HoldTotalLoad1Click(); });
  connect(Processors1, &QAction::triggered, this, [this] { Processors1Click(); });
}

void TfMain::ExtrasCreate() {
  if (AppSettings) {
    AppSettings->RWBool(OptionsSection, u"Show Speed", FStoredSpeed, false);
    AppSettings->RWBool(OptionsSection, u"Show Graph", FStoredGraph, false);
    AppSettings->RWBool(OptionsSection, u"Hold Total Load", FStoredHold, false);
    AppSettings->RWString(OptionsSection, u"CPUs", FStoredProcessors, false);
  }
  HoldTotalLoad1->setChecked(FStoredHold);
  // A stored list that does not fit this machine is reported and kept for
  // the machine it was made for.
  if (!FStoredProcessors.empty()) ChooseProcessors(FStoredProcessors);
  if (FStoredSpeed) SetSpeedOn(true);
  if (FStoredGraph) SetGraphOn(true);
  ShowInfo();

  AddParam(u"CPUs", u"Processors the burn threads run on: CPUs=0,2-3", [](const std::u16string& V) {
    if (!fMain) return;
    // A run on other processors than asked would not be the run asked for.
    std::vector<int32_t> cpus;
    std::u16string error;
    if (!ParseProcessorList(V, AvailableProcessors(), cpus, error)) {
      ParamError(error);
      fMain->FDurationRejected = true;
    } else if (!fMain->ChooseProcessors(V)) {
      fMain->FDurationRejected = true;
    }
    fMain->ScheduleLineEnd();
  });
  AddParam(u"Speed", u"Show the speed left for other programs", [](const std::u16string&) {
    if (fMain) fMain->SetSpeedOn(true);
  });
  AddParam(u"HoldLoad", u"Hold the total load at the burn share", [](const std::u16string&) {
    if (fMain) fMain->HoldTotalLoad1->setChecked(true);
  });
  AddParam(u"Priority", u"Priority class: Priority=Normal, High or RealTime",
           [](const std::u16string& V) {
             if (!fMain) return;
             // A run at another class than asked would not be the run asked for.
             std::u16string error;
             if (!fMain->PriorityFromParam(V, error)) {
               ParamError(error);
               fMain->FDurationRejected = true;
             }
             fMain->ScheduleLineEnd();
           });
  AddParam(u"Record", u"Write the figures of every second to a CSV file: Record=run.csv",
           [](const std::u16string& V) {
             if (!fMain) return;
             // A run asked to be recorded does not start unrecorded.
             std::u16string error;
             if (!fMain->StartRecord(CommandLineFile(V), &error)) {
               ParamError(error);
               fMain->FDurationRejected = true;
             }
             fMain->ScheduleLineEnd();
           });
}

void TfMain::ExtrasClose() {
  ReleaseHold();
  StopRecord();
  if (FProbe) FProbe->Stop();
  if (!AppSettings) return;
  // A settings file gets these keys only once the user has used them.
  const auto used = [](const std::u16string& Key, bool Set) {
    return Set || AppSettings->ValueExists(OptionsSection, Key);
  };
  if (used(u"Show Speed", FStoredSpeed))
    AppSettings->RWBool(OptionsSection, u"Show Speed", FStoredSpeed, true);
  if (used(u"Show Graph", FStoredGraph))
    AppSettings->RWBool(OptionsSection, u"Show Graph", FStoredGraph, true);
  if (used(u"Hold Total Load", FStoredHold))
    AppSettings->RWBool(OptionsSection, u"Hold Total Load", FStoredHold, true);
  if (used(u"CPUs", !FStoredProcessors.empty()))
    AppSettings->RWString(OptionsSection, u"CPUs", FStoredProcessors, true);
}

// ---- Speed, achieved share, graph and record ------------------------------------

void TfMain::ShowSpeed1Click() {
  FStoredSpeed = ShowSpeed1->isChecked();
  SetSpeedOn(FStoredSpeed);
}

void TfMain::ShowGraph1Click() {
  FStoredGraph = ShowGraph1->isChecked();
  SetGraphOn(FStoredGraph);
}

void TfMain::SetSpeedOn(bool On) {
  ShowSpeed1->setChecked(On);
  // A program's achieved share shows whenever a program is the target.
  SpeedPanel->setVisible(On || TargetMode());
  lblSpeed->setVisible(On);
  edSpeed->setVisible(On);
  if (!On) {
    edSpeed->setText(QString());
    edAchieved->setText(QString());
  } else {
    edSpeed->setText(ToQString(TranslateText(u"measuring\u2026")));
  }
  UpdateProbe();
}

void TfMain::SetGraphOn(bool On) {
  ShowGraph1->setChecked(On);
  GraphPanel->setVisible(On);
  UpdateProbe();
}

void TfMain::UpdateProbe() {
  const bool wanted = ShowSpeed1->isChecked() || ShowGraph1->isChecked() || FRecord.Active();
  if (!wanted) {
    if (FProbe) FProbe->Stop();
    FSpeedFigure = -1;
    return;
  }
  if (!FProbe) FProbe = std::make_unique<TSpeedProbe>();
  FProbe->Start();
}

void TfMain::Record1Click() {
  if (FRecord.Active()) {
    StopRecord();
    return;
  }
  std::u16string name = u"run.csv";
  if (!SelectFile(name, TranslateText(u"Record"), u"CSV files (*.csv)|*.csv", true)) return;
  StartRecord(ExpandDir(name));
}

bool TfMain::StartRecord(const std::u16string& FileName, std::u16string* Error) {
  StopRecord();
  std::u16string error;
  if (!FRecord.Open(FileName, error)) {
    if (Error)
      *Error = error;
    else
      ErrorMsg(error);
    return false;
  }
  FFiguresStart = -1;
  LogAdd(u"Recording the figures of every second to " + FileName, mlInformation);
  Record1->setText(ToQString(TranslateText(u"Stop Re&cording")));
  UpdateProbe();
  ShowInfo();
  return true;
}

void TfMain::StopRecord() {
  if (!FRecord.Active()) return;
  LogAdd(u"Recording to " + FRecord.FileName() + u" ended", mlInformation);
  FRecord.Close();
  Record1->setText(ToQString(TranslateText(u"Re&cord...")));
  UpdateProbe();
  ShowInfo();
}

std::u16string TfMain::ExtraStatus() const {
  std::u16string text;
  if (FHoldTarget >= 0)
    text += u" | Total load held at " + IntToText(FHoldTarget, 1, ofDisplay) + u" %";
  if (!ShowSpeed1->isChecked()) return text;
  if (FAchieved >= 0 && !TargetMode())
    text += u" | Achieved " + IntToText(FAchieved, 1, ofDisplay) + u" %";
  text += FSpeedFigure >= 0 ? u" | Speed " + WholePercent(FSpeedFigure) + u" %"
                            : u" | Speed " + TranslateText(u"measuring\u2026");
  return text;
}

void TfMain::ExtrasRunStarts() {
  // What the probe met before the run says nothing about the burn.
  if (FProbe) FProbe->ForgetSamples();
  FBurnMeter.Reset();
  FRunSpeed.Reset();
  FAchieved = -1;
  FSpeedFigure = -1;
}

void TfMain::ExtrasRunEnds() {
  if (FProbe) FProbe->ForgetSamples();
  ReleaseHold();
  FAchieved = -1;
  FBurnMeter.Reset();
  if (ShowSpeed1->isChecked() || TargetMode()) edAchieved->setText(QString());
  if (FRunSpeed.Count() > 0)
    LogAdd(u"Speed left for other programs during the run: average " +
               IntToText(FRunSpeed.Average(), 2, ofDisplay) + u" %, minimum " +
               IntToText(FRunSpeed.Minimum(), 2, ofDisplay) + u" %",
           mlInformation);
  FRunSpeed.Reset();
  ShowInfo();
}

int32_t TfMain::MeasureSpeed(bool Burning) {
  if (!Burning) return FProbe && FProbe->Active() ? FProbe->Speed() : -1;
  // The first seconds of a run are its start, not its steady state.
  if (FBurnMeter.Covered() < SettleTime) return -1;
  // What the burn threads asked of each processor: the share each works to,
  // as many times as there are burn threads on it.
  std::map<int32_t, int32_t> asked = FBurnMeter.ProcessorThreads();
  const int32_t share = BurnState.BurnShare.load();
  for (auto& [cpu, threads] : asked) threads = std::min(1000, share * threads);
  // Over the last two seconds: soon after another program starts or ends,
  // the figure follows.
  return SpeedLeft(ProcessProcessorsNow(), FBurnMeter.ProcessorShares(SpeedSpan), asked,
                   FProbe && FProbe->Active() ? FProbe->ContendedSpeed() : -1);
}

TRunFigures TfMain::CurrentFigures(int32_t Usage) const {
  TRunFigures f;
  const int64_t now = MonotonicNanoseconds() / 1000000;
  f.Time = FFiguresStart < 0 ? 0 : now - FFiguresStart;
  // A program's run asks for its quota.
  f.Requested = TargetRunning() ? (FProcess->ProcessStatus() == psPaused ? -1 : FTargetQuota)
                : BurnState.Running.load() ? BurnState.BurnShare.load()
                                           : -1;
  f.Achieved = FAchieved;
  f.Usage = Usage;
  f.Speed = FSpeedFigure;
  f.Threads = BurnState.ActiveBurners.load();
  f.Priority = GetProcessPriorityClass();
  return f;
}

void TfMain::ExtrasTimer(int32_t Usage, bool Seen) {
  const bool burning = BurnState.Running.load() && FProcess->ProcessStatus() == psRun;
  FBurnMeter.Sample(BurnThreadTimes(), MonotonicNanoseconds());
  FAchieved = TargetMode() ? FTargetAchieved : burning ? FBurnMeter.Achieved() : -1;
  const bool figures = ShowSpeed1->isChecked() || ShowGraph1->isChecked() || FRecord.Active();
  FSpeedFigure = figures ? MeasureSpeed(burning) : -1;
  if (burning) FRunSpeed.Add(FSpeedFigure);

  if ((ShowSpeed1->isChecked() || TargetMode()) && Seen) {
    const QString achieved =
        FAchieved >= 0 ? ToQString(IntToText(FAchieved, 1, ofDisplay)) : QString();
    if (edAchieved->text() != achieved) edAchieved->setText(achieved);
  }
  if (ShowSpeed1->isChecked() && Seen) {
    const QString speed = FSpeedFigure >= 0 ? ToQString(WholePercent(FSpeedFigure))
                                            : ToQString(TranslateText(u"measuring\u2026"));
    if (edSpeed->text() != speed) edSpeed->setText(speed);
  }
  if (figures) {
    if (FFiguresStart < 0) FFiguresStart = MonotonicNanoseconds() / 1000000;
    const TRunFigures f = CurrentFigures(Usage);
    FHistory.Add(f);
    if (Seen && RunGraph->isVisible()) RunGraph->Invalidate();
    std::u16string error;
    if (FRecord.Active() && !FRecord.Add(f, error)) {
      StopRecord();
      Warning(error);
    }
  }

  if (!HoldTotalLoad1->isChecked() || !burning) return;
  // A share the controller did not write is the user's: the new target.
  if (FHoldTarget < 0 || BurnState.BurnShare.load() != FHoldWritten) {
    FHoldTarget = BurnState.BurnShare.load();
    FHoldWritten = FHoldTarget;
    ShowInfo();
    return;
  }
  const std::vector<int32_t> allowed =
      BurnAllowedProcessors(ProcessProcessorsNow(), BurnProcessors());
  const int32_t processors = std::max(int32_t(ProcessProcessorsNow().size()), 1);
  const int32_t burners = std::min(BurnState.ActiveBurners.load(), int32_t(allowed.size()));
  HoldShare(FHold.Step(FHoldTarget, Usage, BurnState.BurnShare.load(), burners, processors));
}

// ---- Holding the total load ---------------------------------------------------

void TfMain::HoldTotalLoad1Click() {
  FStoredHold = HoldTotalLoad1->isChecked();
  if (!FStoredHold) ReleaseHold();
}

void TfMain::HoldShare(int32_t Share) {
  // The fields keep the user's target; only the workers' share moves.
  BurnState.BurnShare = Share;
  BurnState.IdleTime = IdleTimeFromShare(Share);
  FHoldWritten = Share;
  ShowInfo();
}

void TfMain::ReleaseHold() {
  const int32_t target = FHoldTarget;
  const bool moved =
      target >= 0 && BurnState.BurnShare.load() == FHoldWritten && FHoldWritten != target;
  FHoldTarget = FHoldWritten = -1;
  // Back to what the fields say.
  if (moved) UpdateFromTimes();
  ShowInfo();
}

// ---- Processors ----------------------------------------------------------------

void TfMain::Processors1Click() {
  std::u16string text = FProcessorsText;
  if (!GetProcessors(text)) return;
  if (ChooseProcessors(text)) FStoredProcessors = FProcessorsText;
}

bool TfMain::ChooseProcessors(const std::u16string& Text) {
  std::vector<int32_t> cpus;
  std::u16string error;
  if (!ParseProcessorList(Text, AvailableProcessors(), cpus, error)) {
    Warning(u"The processor list %1 cannot be used: %2", {Text.substr(0, 100), error});
    return false;
  }
  SetBurnProcessors(cpus);
  FProcessorsText = ProcessorListText(cpus);
  if (BurnState.Running.load())
    LogAdd(u"The burn threads move to the chosen processors at their next cycle", mlInformation);
  ShowInfo();
  return true;
}

bool TfMain::PriorityFromParam(const std::u16string& Name, std::u16string& Error) {
  std::u16string key;
  for (char16_t c : Name)
    if (c != u' ') key += c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
  struct TChoice {
    const char16_t* Key;
    TPriorityClass Class;
    QAction* Item;
  };
  for (const TChoice& c : {TChoice{u"normal", pcNormal, Normal1}, TChoice{u"high", pcHigh, High1},
                           TChoice{u"realtime", pcRealTime, RealTime1}}) {
    if (key != c.Key) continue;
    if (c.Class == pcRealTime)
      LogAdd(u"The command line asks for the Real Time class; the freeze limit (" +
                 MsToText(BurnState.FreezeLimit.load(), tdOptionalHours, 0, false, ofDisplay) +
                 u") ends a run whose window stops responding",
             mlWarning);
    c.Item->setChecked(true);
    const bool set = SetProcessPriorityClass(c.Class, Error);
    ShowPriority();
    FParamPriority = set && !isVisible();
    return set;
  }
  Error = u"the priority class is Normal, High or RealTime";
  return false;
}

void TfMain::ShowInfo() {
  std::vector<std::u16string> parts;
  if (TargetMode())
    parts.push_back(TranslateText(u"Slowing only") + u" " + TargetName() +
                    (FLimit ? u" (" + FLimit->MechanismName() + u")" : u""));
  if (!FProcessorsText.empty())
    parts.push_back(TranslateText(u"Burn threads on processors") + u" " + FProcessorsText);
  if (FHoldTarget >= 0)
    parts.push_back(TranslateText(u"Total load held at") + u" " +
                    IntToText(FHoldTarget, 1, ofDisplay) + u" %: " + TranslateText(u"burn") + u" " +
                    IntToText(BurnState.BurnShare.load(), 1, ofDisplay) + u" %");
  if (FRecord.Active()) parts.push_back(TranslateText(u"Recording to") + u" " + FRecord.FileName());
  std::u16string text;
  for (const std::u16string& p : parts) text += (text.empty() ? u"" : u"\n") + p;
  const QString shown = ToQString(text);
  if (lblInfo->text() != shown) lblInfo->setText(shown);
  lblInfo->setVisible(!text.empty());
}

} // namespace lentiva
