#pragma once
// TfSysInfo: the "System Info" window. It shows the system-information
// record in readable form (operating system, processor, usage, clock,
// memory-write figure, counter frequency, physical memory and commit space)
// and its block-size list decides the memory block of every later clock
// measurement.
//
// The labels' column is as wide as its widest caption in the chosen
// language, so no caption runs into its field; the window grows with it.
// The commit space's row shows only where there is more of it than physical
// memory (there is swap): without, it would repeat the memory's figures.
// Read-only fields are skipped by Tab: their text can still be selected
// with the mouse and copied.
//
// The window belongs to the owner of its first display. When that owner goes
// (the About window that opened it is freed on closing), the window goes with
// it and the next display makes a new one, instead of keeping a reference to
// a window that no longer exists.
#include <QComboBox>
#include <QFrame>
#include <QLabel>

#include "controls/uDButton.h"
#include "controls/uDEdit.h"
#include "controls/uDForm.h"
#include "sysinfo/uSysInfo.h"

namespace lentiva {

class TfSysInfo : public TDForm {
public:
  explicit TfSysInfo(QWidget* Owner = nullptr);
  ~TfSysInfo() override;

  // Puts the record's contents into the fields.
  void FillComp(const TSysInfo* Info);

  QLabel* LabelTOperatingSystem;
  TDEdit* EditOS;
  QLabel* DLabel3;
  TDEdit* EditCPU;
  QLabel* DLabelCPUUsage;
  TDEdit* EditCPUUsage;
  QLabel* DLabelCPUFrequency;
  TDEdit* EditCPUFrequency;
  QLabel* LabelAMDDuronCmp;
  TDEdit* EditDuron;
  QComboBox* ComboBoxSize;
  QLabel* LabelMBoardCounter;
  TDEdit* EditCounter;
  QLabel* LabelUsed;
  QLabel* LabelFree;
  QLabel* LabelTotal;
  QLabel* LabelTPhysicalMemory;
  TDEdit *edMU, *edMF, *edMT;
  QLabel* LabelTPageFile;
  TDEdit *edFU, *edFF, *edFT;
  QFrame *Bevel1, *Bevel2, *Bevel3, *Bevel4, *Bevel5;
  TDButton* ButtonOk;

protected:
  void showEvent(QShowEvent* Event) override;

private:
  void FormCreate();
  // Places the controls for the captions as they read now.
  void LayoutControls();
  bool FCommitRow = true;
};

// Creates the window on first use (owned by Owner), fills it from Info and
// shows it modally.
void DisplaySysInfo(const TSysInfo& Info, QWidget* Owner);
// Refills the window from Info when it exists and is visible.
void UpdateSysInfo(const TSysInfo& Info);
// The window, or null while there is none.
TfSysInfo* SysInfoWindow();

} // namespace lentiva
