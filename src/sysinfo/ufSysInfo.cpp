/*
 * Builds the System Info dialog as a single shared window. DisplaySysInfo creates it on first use,
 * fills it from a TSysInfo through SysInfoTexts and runs it modally. UpdateSysInfo refreshes it
 * only while it is visible. A QPointer tracks the window, so its deletion clears the shared
 * pointer. The block-size combo box it owns answers MeasureBlockSizeIndex for the clock
 * measurement. Every control has fixed pixel geometry inside a 304 by 297 frame.
 */
#include "sysinfo/ufSysInfo.h"

#include <QPointer>

#include "sysinfo/uSysInfoText.h"
#include "toolkit/uQtText.h"

namespace lentiva {

namespace {

// QPointer becomes null when the window is deleted, so DisplaySysInfo, UpdateSysInfo and the index
// callback all treat a deleted window as absent.
QPointer<TfSysInfo> Window;

QLabel* NewLabel(QWidget* Parent, const char* Name, const char16_t* Caption, int X, int Y, int W) {
  auto* l = new QLabel(ToQString(Caption), Parent);
  l->setObjectName(Name);
  l->setGeometry(X, Y, W, 21);
  l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return l;
}

TDEdit* NewEdit(QWidget* Parent, const char* Name, int X, int Y, int W) {
  auto* e = new TDEdit(Parent);
  e->setObjectName(Name);
  e->setGeometry(X, Y, W, 21);
  e->setReadOnly(true);
  return e;
}

QFrame* NewBevel(QWidget* Parent, const char* Name, int X, int Y, int W, int H) {
  auto* b = new QFrame(Parent);
  b->setObjectName(Name);
  // A height of 2 or less draws a horizontal separator, and anything taller draws a sunken box.
  // lower() puts the frame beneath its sibling controls so it stays behind them.
  b->setFrameShape(H <= 2 ? QFrame::HLine : QFrame::Box);
  b->setFrameShadow(QFrame::Sunken);
  b->setGeometry(X, Y, W, H);
  b->lower();
  return b;
}

void SetText(TDEdit* Edit, const std::u16string& Text) {
  const QString t = ToQString(Text);
  // Only a changed text is set, so periodic refreshes leave unchanged fields alone. A new text
  // moves the cursor to 0 so that the start of a long value shows.
  if (Edit->text() != t) {
    Edit->setText(t);
    Edit->setCursorPosition(0);
  }
}

} // namespace

TfSysInfo::TfSysInfo(QWidget* Owner) : TDForm(u"fSysInfo", Owner) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  SetCaption(u"System Info");
  setFixedSize(304, 297);

  // E is the edit column's left edge, and W = 188 reaches to 12 px short of the right side.
  constexpr int L = 8, E = 104, W = 304 - E - 12;
  Bevel1 = NewBevel(this, "Bevel1", 4, 4, 296, 54);
  LabelTOperatingSystem = NewLabel(this, "LabelTOperatingSystem", u"OS Id", L + 4, 8, 92);
  EditOS = NewEdit(this, "EditOS", E, 8, W);
  DLabel3 = NewLabel(this, "DLabel3", u"CPU Id", L + 4, 32, 92);
  EditCPU = NewEdit(this, "EditCPU", E, 32, W);

  Bevel2 = NewBevel(this, "Bevel2", 4, 62, 296, 54);
  DLabelCPUUsage = NewLabel(this, "DLabelCPUUsage", u"CPU Usage", L + 4, 66, 92);
  EditCPUUsage = NewEdit(this, "EditCPUUsage", E, 66, W);
  DLabelCPUFrequency = NewLabel(this, "DLabelCPUFrequency", u"CPU Frequency", L + 4, 90, 92);
  EditCPUFrequency = NewEdit(this, "EditCPUFrequency", E, 90, W);

  Bevel3 = NewBevel(this, "Bevel3", 4, 120, 296, 54);
  LabelAMDDuronCmp = NewLabel(this, "LabelAMDDuronCmp", u"AMD Duron Cmp", L + 4, 124, 92);
  EditDuron = NewEdit(this, "EditDuron", E, 124, 112);
  ComboBoxSize = new QComboBox(this);
  ComboBoxSize->setObjectName("ComboBoxSize");
  // The combo box takes the space after the 112 px Duron edit and a 4 px gap: 188 − 116 = 72 px.
  ComboBoxSize->setGeometry(E + 116, 124, W - 116, 21);
  LabelMBoardCounter = NewLabel(this, "LabelMBoardCounter", u"M-Board Counter", L + 4, 148, 92);
  EditCounter = NewEdit(this, "EditCounter", E, 148, W);

  Bevel4 = NewBevel(this, "Bevel4", 4, 178, 296, 74);
  // Three 60 px memory columns with 4 px gaps, starting at x = 104, 168 and 232.
  constexpr int CW = 60, C1 = E, C2 = E + CW + 4, C3 = E + 2 * (CW + 4);
  LabelUsed = NewLabel(this, "LabelUsed", u"Used", C1, 180, CW);
  LabelFree = NewLabel(this, "LabelFree", u"Free", C2, 180, CW);
  LabelTotal = NewLabel(this, "LabelTotal", u"Total", C3, 180, CW);
  for (QLabel* head : {LabelUsed, LabelFree, LabelTotal}) head->setAlignment(Qt::AlignCenter);
  LabelTPhysicalMemory = NewLabel(this, "LabelTPhysicalMemory", u"Physical Memory", L + 4, 202, 92);
  edMU = NewEdit(this, "edMU", C1, 202, CW);
  edMF = NewEdit(this, "edMF", C2, 202, CW);
  edMT = NewEdit(this, "edMT", C3, 202, CW);
  LabelTPageFile = NewLabel(this, "LabelTPageFile", u"Commit Charge", L + 4, 226, 92);
  edFU = NewEdit(this, "edFU", C1, 226, CW);
  edFF = NewEdit(this, "edFF", C2, 226, CW);
  edFT = NewEdit(this, "edFT", C3, 226, CW);
  for (TDEdit* e : {edMU, edMF, edMT, edFU, edFF, edFT}) e->setAlignment(Qt::AlignRight);

  Bevel5 = NewBevel(this, "Bevel5", 4, 258, 296, 2);
  ButtonOk = new TDButton(u"ButtonOk", u"&OK", this);
  // Centred: (304 − 76) / 2 = 114.
  ButtonOk->setGeometry((304 - 76) / 2, 266, 76, 24);
  ButtonOk->setDefault(true);
  // As both the default and the cancel button, OK closes the window through accept() on Enter and
  // on Escape.
  ButtonOk->SetCancel(true);
  ButtonOk->OnClick = [this](TDButton&) { accept(); };
  FormCreate();
}

TfSysInfo::~TfSysInfo() = default;

void TfSysInfo::FormCreate() {
  SetBackground(baGradient);
  TMemoryStatus ms;
  // Memory is read fresh, and the stored status is used when reading fails, so the list matches
  // the memory available now.
  if (!ReadMemoryStatus(ms)) ms = SysInfo.MS;
  for (const std::u16string& item : BlockSizeTexts(ms.AvailPhys))
    ComboBoxSize->addItem(ToQString(item));
  // With fewer than 15 items the index is -1, which leaves nothing selected, and the measurement
  // callback then returns -1.
  ComboBoxSize->setCurrentIndex(InitialBlockSizeItem(size_t(ComboBoxSize->count())));
}

void TfSysInfo::FillComp(const TSysInfo* Info) {
  // A null record leaves every field as it was.
  if (!Info) return;
  const TSysInfoTexts t = SysInfoTexts(*Info);
  SetText(EditOS, t.OS);
  SetText(EditCPU, t.CPU);
  SetText(EditCPUUsage, t.CPUUsage);
  SetText(EditCPUFrequency, t.CPUFrequency);
  SetText(EditDuron, t.Duron);
  SetText(EditCounter, t.Counter);
  SetText(edMU, t.MU);
  SetText(edMF, t.MF);
  SetText(edMT, t.MT);
  SetText(edFU, t.FU);
  SetText(edFF, t.FF);
  SetText(edFT, t.FT);
}

void DisplaySysInfo(const TSysInfo& Info, QWidget* Owner) {
  if (!Window) {
    Window = new TfSysInfo(Owner);
    // The clock measurement writes to the block chosen here while the
    // window exists.
    MeasureBlockSizeIndex = [] {
      // Set once, when the window is created. After the window is deleted it reports the default
      // item 14.
      return Window ? int32_t(Window->ComboBoxSize->currentIndex()) : DefaultBlockSizeItem;
    };
  }
  Window->FillComp(&Info);
  Window->Center();
  // exec() runs the window modally and returns only once it closes.
  Window->exec();
}

void UpdateSysInfo(const TSysInfo& Info) {
  // A hidden window is not refreshed; the next DisplaySysInfo fills it before showing.
  if (Window && Window->isVisible()) Window->FillComp(&Info);
}

TfSysInfo* SysInfoWindow() {
  return Window;
}

} // namespace lentiva
