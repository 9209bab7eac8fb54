// The main window's additions beyond its designed controls: the speed left
// for other programs with the share the burn threads achieved, holding the
// machine's total load, and choosing the burn threads' processors. Each is
// off unless the user turns it on; while off, the window, its settings and
// the runs are exactly as without them.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

#include "app/uGetStr.h"
#include "app/uMain.h"
#include "engine/uBurn.h"
#include "engine/uMath.h"
#include "engine/uThreadPool.h"
#include "expr/uOutputFormat.h"
#include "framework/uDIniFile.h"
#include "framework/uLog.h"
#include "framework/uMsg.h"
#include "framework/uParams.h"
#include "platform/uAffinity.h"
#include "platform/uClock.h"
#include "platform/uPriority.h"
#include "sysinfo/uSysInfo.h"
#include "toolkit/uQtText.h"

namespace lentiva {

namespace {
const std::u16string OptionsSection = u"Options";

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
} // namespace

void TfMain::CreateExtras() {
  // A row below the buttons, shown only while the speed is shown.
  SpeedPanel = new QWidget(this);
  SpeedPanel->setObjectName("SpeedPanel");
  SpeedPanel->setFixedSize(272, 30);
  lblSpeed = PanelLabel(SpeedPanel, "lblSpeed", "Speed", 8);
  edSpeed = PanelEdit(SpeedPanel, "edSpeed", 56, 57);
  lblAchieved = PanelLabel(SpeedPanel, "lblAchieved", "Achieved", 128);
  edAchieved = PanelEdit(SpeedPanel, "edAchieved", 216, 49);
  edSpeed->setToolTip("The speed left for an ordinary program, in per cent");
  edAchieved->setToolTip(
      "The burn share the burn threads achieved in the last second, in per cent");
  layout()->addWidget(SpeedPanel);
  SpeedPanel->hide();

  Options1->addSeparator();
  ShowSpeed1 = Options1->addAction("Show &Speed");
  ShowSpeed1->setObjectName("ShowSpeed1");
  ShowSpeed1->setCheckable(true);
  HoldTotalLoad1 = Options1->addAction("Hold &Total Load");
  HoldTotalLoad1->setObjectName("HoldTotalLoad1");
  HoldTotalLoad1->setCheckable(true);
  Processors1 = Options1->addAction("Pr&ocessors...");
  Processors1->setObjectName("Processors1");
  connect(ShowSpeed1, &QAction::triggered, this, [this] { ShowSpeed1Click(); });
  connect(HoldTotalLoad1, &QAction::triggered, this, [this] { HoldTotalLoad1Click(); });
  connect(Processors1, &QAction::triggered, this, [this] { Processors1Click(); });
}

void TfMain::ExtrasCreate() {
  if (AppSettings) {
    AppSettings->RWBool(OptionsSection, u"Show Speed", FStoredSpeed, false);
    AppSettings->RWBool(OptionsSection, u"Hold Total Load", FStoredHold, false);
    AppSettings->RWString(OptionsSection, u"CPUs", FStoredProcessors, false);
  }
  HoldTotalLoad1->setChecked(FStoredHold);
  // A stored list that does not fit this machine is reported and kept for
  // the machine it was made for.
  if (!FStoredProcessors.empty()) ChooseProcessors(FStoredProcessors);
  if (FStoredSpeed) SetSpeedOn(true);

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
}

void TfMain::ExtrasClose() {
  ReleaseHold();
  if (FProbe) FProbe->Stop();
  if (!AppSettings) return;
  // A settings file gets these keys only once the user has used them.
  const auto used = [](const std::u16string& Key, bool Set) {
    return Set || AppSettings->ValueExists(OptionsSection, Key);
  };
  if (used(u"Show Speed", FStoredSpeed))
    AppSettings->RWBool(OptionsSection, u"Show Speed", FStoredSpeed, true);
  if (used(u"Hold Total Load", FStoredHold))
    AppSettings->RWBool(OptionsSection, u"Hold Total Load", FStoredHold, true);
  if (used(u"CPUs", !FStoredProcessors.empty()))
    AppSettings->RWString(OptionsSection, u"CPUs", FStoredProcessors, true);
}

// ---- Speed and achieved share -------------------------------------------------

void TfMain::ShowSpeed1Click() {
  FStoredSpeed = ShowSpeed1->isChecked();
  SetSpeedOn(FStoredSpeed);
}

void TfMain::SetSpeedOn(bool On) {
  ShowSpeed1->setChecked(On);
  SpeedPanel->setVisible(On);
  if (!On) {
    if (FProbe) FProbe->Stop();
    FSpeedFigure = -1;
    edSpeed->setText(QString());
    edAchieved->setText(QString());
    return;
  }
  if (!FProbe) FProbe = std::make_unique<TSpeedProbe>();
  // The calibration needs a machine without a run; turned on during one,
  // the probe starts when it ends.
  if (!Running || FProbe->Calibrated()) FProbe->Start();
}

std::u16string TfMain::ExtraStatus() const {
  if (!ShowSpeed1->isChecked()) return {};
  std::u16string text;
  if (FAchieved >= 0) text += u" | Achieved " + IntToText(FAchieved, 1, ofDisplay) + u" %";
  if (FSpeedFigure >= 0) text += u" | Speed " + IntToText(FSpeedFigure, 2, ofDisplay) + u" %";
  return text;
}

void TfMain::ExtrasRunStarts() {
  FShareMeter.Reset();
  FRunSpeed.Reset();
  FAchieved = -1;
  if (FProbe && ShowSpeed1->isChecked()) {
    FProbe->Calibrate();
    FProbe->Start();
  }
}

void TfMain::ExtrasRunEnds() {
  ReleaseHold();
  FAchieved = -1;
  FShareMeter.Reset();
  if (ShowSpeed1->isChecked()) {
    edAchieved->setText(QString());
    if (FProbe && !FProbe->Active()) FProbe->Start();
  }
  if (FRunSpeed.Count() > 0)
    LogAdd(u"Speed left for other programs during the run: average " +
               IntToText(FRunSpeed.Average(), 2, ofDisplay) + u" %, minimum " +
               IntToText(FRunSpeed.Minimum(), 2, ofDisplay) + u" %",
           mlInformation);
  FRunSpeed.Reset();
}

void TfMain::ExtrasTimer(int32_t Usage) {
  const bool burning = Running.load() && FProcess->ProcessStatus() == psRun;
  if (ShowSpeed1->isChecked()) {
    FAchieved = -1;
    if (Running.load()) {
      const int32_t achieved = FShareMeter.Sample(FThreadPool->WorkerCPUTimes(),
                                                  MonotonicNanoseconds(), ActiveBurners.load());
      if (burning) FAchieved = achieved;
    }
    edAchieved->setText(FAchieved >= 0 ? ToQString(IntToText(FAchieved, 1, ofDisplay)) : QString());
    if (FProbe) FProbe->SetCeiling(burning ? SpeedCeiling() : -1);
    FSpeedFigure = FProbe && FProbe->Active() ? FProbe->Speed() : -1;
    edSpeed->setText(FSpeedFigure >= 0 ? ToQString(IntToText(FSpeedFigure, 2, ofDisplay))
                                       : QString());
    if (burning) FRunSpeed.Add(FSpeedFigure);
  }

  if (!HoldTotalLoad1->isChecked() || !burning) return;
  // A share the controller did not write is the user's: the new target.
  if (FHoldTarget < 0 || BurnShare.load() != FHoldWritten) {
    FHoldTarget = BurnShare.load();
    FHoldWritten = FHoldTarget;
    return;
  }
  const std::vector<int32_t> cpus = BurnProcessors();
  const int32_t processors = std::max(SysInfo.LogicalProcessorCount, 1);
  int32_t burners = ActiveBurners.load();
  if (!cpus.empty()) burners = std::min(burners, int32_t(cpus.size()));
  ShowHeldShare(FHold.Step(FHoldTarget, Usage, BurnShare.load(), burners, processors));
}

int32_t TfMain::SpeedCeiling() const {
  // Only where every processor has a burn thread; elsewhere a program that
  // keeps computing runs on one without.
  const int32_t processors = int32_t(AvailableProcessors().size());
  const std::vector<int32_t> cpus = BurnProcessors();
  if (ActiveBurners.load() < processors || (!cpus.empty() && int32_t(cpus.size()) < processors))
    return -1;
  return ShareBesideBurn(BurnShare.load(), LowerThreadNice(),
                         GetProcessPriorityClass() == pcRealTime);
}

// ---- Holding the total load ---------------------------------------------------

void TfMain::HoldTotalLoad1Click() {
  FStoredHold = HoldTotalLoad1->isChecked();
  if (!FStoredHold) ReleaseHold();
}

void TfMain::ShowHeldShare(int32_t Share) {
  // The user's own texts are what the settings keep.
  if (FBurnTexts.Texts.empty())
    for (QComboBox* f : FBurnTexts.Fields)
      FBurnTexts.Texts.push_back(FromQString(f->currentText()));
  SetBurnShare(Share);
  WriteField(cbIdlePercent, IntToText(1000 - Share, 1, ofDisplay));
  WriteField(cbBurnPercent, IntToText(Share, 1, ofDisplay));
  FHoldWritten = Share;
}

void TfMain::ReleaseHold() {
  const int32_t target = FHoldTarget;
  const bool moved = target >= 0 && BurnShare.load() == FHoldWritten && FHoldWritten != target;
  FHoldTarget = FHoldWritten = -1;
  if (moved) {
    SetBurnShare(target);
    WriteField(cbIdlePercent, IntToText(1000 - target, 1, ofDisplay));
    WriteField(cbBurnPercent, IntToText(target, 1, ofDisplay));
  }
}

// ---- Processors ----------------------------------------------------------------

void TfMain::Processors1Click() {
  std::u16string text = FProcessorsText;
  if (!GetStr(u"Processors", text, u"", 0, false)) return;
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
  if (Running.load())
    LogAdd(u"The burn threads run on the chosen processors from the next run on", mlInformation);
  return true;
}

} // namespace lentiva
