/*
 * Builds the System Info window in code, lays it out from the widths its captions and figures
 * need, and fills its read-only fields from a system-information record. The constructor creates
 * the controls, fills the block-size list and does a first layout. Showing the window translates
 * it and lays it out again. Each fill relays out only when the commit row appears or goes, or a
 * memory figure outgrows its column. One window at a time is reached through a guarded pointer:
 * DisplaySysInfo makes it on first use and shows it modally, and UpdateSysInfo refills it only
 * while it is visible.
 */
#include "windows/ufSysInfo.h"

#include <QPointer>

#include <algorithm>

#include "controls/uTranslateForm.h"

#include "sysinfo/uSysInfoText.h"
#include "toolkit/uQtText.h"

namespace lentiva {

namespace {

// Becomes null by itself once the window is destroyed, for instance with its owner, so
// DisplaySysInfo then builds a new one.
QPointer<TfSysInfo> Window;

QLabel* NewLabel(QWidget* Parent, const char* Name, const char16_t* Caption) {
  auto* l = new QLabel(ToQString(Caption), Parent);
  l->setObjectName(Name);
  l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return l;
}

TDEdit* NewEdit(QWidget* Parent, const char* Name) {
  auto* e = new TDEdit(Parent);
  e->setObjectName(Name);
  e->setReadOnly(true);
  // Selectable with the mouse, skipped by Tab.
  e->setFocusPolicy(Qt::ClickFocus);
  return e;
}

QFrame* NewBevel(QWidget* Parent, const char* Name) {
  auto* b = new QFrame(Parent);
  b->setObjectName(Name);
  b->setFrameShape(QFrame::Box);
  b->setFrameShadow(QFrame::Sunken);
  return b;
}

void SetText(TDEdit* Edit, const std::u16string& Text) {
  const QString t = ToQString(Text);
  // Comparing first keeps an unchanged field's cursor and selection when the same record is filled
  // again.
  if (Edit->text() != t) {
    Edit->setText(t);
    Edit->setCursorPosition(0);
    // A text longer than its field shows whole as the hint.
    Edit->setToolTip(Edit->fontMetrics().horizontalAdvance(t) + 8 > Edit->width() ? t : QString());
  }
}

} // namespace

TfSysInfo::TfSysInfo(QWidget* Owner) : TDForm(u"fSysInfo", Owner) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  SetCaption(u"System Info");

  Bevel1 = NewBevel(this, "Bevel1");
  LabelTOperatingSystem = NewLabel(this, "LabelTOperatingSystem", u"OS Id");
  EditOS = NewEdit(this, "EditOS");
  DLabel3 = NewLabel(this, "DLabel3", u"CPU Id");
  EditCPU = NewEdit(this, "EditCPU");
  Bevel2 = NewBevel(this, "Bevel2");
  DLabelCPUUsage = NewLabel(this, "DLabelCPUUsage", u"CPU Usage");
  EditCPUUsage = NewEdit(this, "EditCPUUsage");
  DLabelCPUFrequency = NewLabel(this, "DLabelCPUFrequency", u"CPU Frequency");
  EditCPUFrequency = NewEdit(this, "EditCPUFrequency");
  Bevel3 = NewBevel(this, "Bevel3");
  LabelAMDDuronCmp = NewLabel(this, "LabelAMDDuronCmp", u"AMD Duron Cmp");
  LabelAMDDuronCmp->setToolTip("Memory written per second while the clock was measured, "
                               "into a block of the size chosen beside it");
  EditDuron = NewEdit(this, "EditDuron");
  ComboBoxSize = new QComboBox(this);
  ComboBoxSize->setObjectName("ComboBoxSize");
  LabelMBoardCounter = NewLabel(this, "LabelMBoardCounter", u"M-Board Counter");
  EditCounter = NewEdit(this, "EditCounter");
  Bevel4 = NewBevel(this, "Bevel4");
  LabelUsed = NewLabel(this, "LabelUsed", u"Used");
  LabelFree = NewLabel(this, "LabelFree", u"Free");
  LabelTotal = NewLabel(this, "LabelTotal", u"Total");
  for (QLabel* head : {LabelUsed, LabelFree, LabelTotal}) head->setAlignment(Qt::AlignCenter);
  LabelTPhysicalMemory = NewLabel(this, "LabelTPhysicalMemory", u"Physical Memory");
  edMU = NewEdit(this, "edMU");
  edMF = NewEdit(this, "edMF");
  edMT = NewEdit(this, "edMT");
  LabelTPageFile = NewLabel(this, "LabelTPageFile", u"Commit Charge");
  edFU = NewEdit(this, "edFU");
  edFF = NewEdit(this, "edFF");
  edFT = NewEdit(this, "edFT");
  for (TDEdit* e : {edMU, edMF, edMT, edFU, edFF, edFT}) e->setAlignment(Qt::AlignRight);
  // Created before the fields, the frames are sent below all their siblings so they never cover
  // the fields drawn inside them.
  for (QFrame* b : {Bevel1, Bevel2, Bevel3, Bevel4}) b->lower();

  Bevel5 = NewBevel(this, "Bevel5");
  Bevel5->setFrameShape(QFrame::HLine);
  ButtonOk = new TDButton(u"ButtonOk", u"&OK", this);
  ButtonOk->setDefault(true);
  ButtonOk->SetCancel(true);
  ButtonOk->OnClick = [this](TDButton&) { accept(); };
  FormCreate();
  LayoutControls();
}

// Example with narrow captions: labelWidth 88 gives e = 12 + 88 + 8 = 108, and column 60 gives
// fieldWidth = max(188, 188) = 188, so w = 308.
void TfSysInfo::LayoutControls() {
  constexpr int Row = 24, L = 12, Gap = 8, FieldMin = 188;
  // The labels' column fits the widest caption.
  int labelWidth = 88;
  for (QLabel* l : {LabelTOperatingSystem, DLabel3, DLabelCPUUsage, DLabelCPUFrequency,
                    LabelAMDDuronCmp, LabelMBoardCounter, LabelTPhysicalMemory, LabelTPageFile})
    labelWidth = std::max(labelWidth, l->sizeHint().width());
  const int e = L + labelWidth + Gap;
  // The memory columns fit their heads and figures.
  int column = 60;
  for (QWidget* w : std::initializer_list<QWidget*>{LabelUsed, LabelFree, LabelTotal, edMU, edMF,
                                                    edMT, edFU, edFF, edFT})
    column = std::max(
        column, qobject_cast<QLabel*>(w)
                    ? w->sizeHint().width()
                    : w->fontMetrics().horizontalAdvance(static_cast<TDEdit*>(w)->text()) + 12);
  const int fieldWidth = std::max(FieldMin, 3 * column + 8);
  const int w = e + fieldWidth + 12;
  // Spreads three columns and their two 4-px gaps over the whole field width; a column of 50 still
  // gives fieldWidth 188 and so a column of (188 - 8) / 3 = 60.
  column = (fieldWidth - 8) / 3;

  int y = 8;
  const auto row = [&](QLabel* Label, QWidget* Field) {
    Label->setGeometry(L, y, labelWidth, 21);
    if (Field) Field->setGeometry(e, y, fieldWidth, 21);
    y += Row;
  };
  // Called after the group's rows, so y is already below the last row; the frame starts 4 px above
  // Top.
  const auto group = [&](QFrame* Bevel, int Top) {
    Bevel->setGeometry(4, Top - 4, w - 8, y - Top + 2);
  };
  int top = y;
  row(LabelTOperatingSystem, EditOS);
  row(DLabel3, EditCPU);
  group(Bevel1, top);
  y += 6;
  top = y;
  row(DLabelCPUUsage, EditCPUUsage);
  row(DLabelCPUFrequency, EditCPUFrequency);
  group(Bevel2, top);
  y += 6;
  top = y;
  // Splits the field between the figure and the size list with a 4-px gap: fieldWidth 188 gives
  // two parts of 92.
  const int duron = (fieldWidth - 4) / 2;
  EditDuron->setGeometry(e, y, duron, 21);
  ComboBoxSize->setGeometry(e + duron + 4, y, fieldWidth - duron - 4, 21);
  // A null field only places the label and moves y down one row, since its fields are already
  // placed.
  row(LabelAMDDuronCmp, nullptr);
  row(LabelMBoardCounter, EditCounter);
  group(Bevel3, top);
  y += 6;
  top = y;
  const auto columns = [&](QWidget* A, QWidget* B, QWidget* C) {
    int x = e;
    for (QWidget* c : {A, B, C}) {
      c->setGeometry(x, y, column, 21);
      x += column + 4;
    }
  };
  columns(LabelUsed, LabelFree, LabelTotal);
  // The heads' row is 2 px shorter than a field row.
  y += Row - 2;
  columns(edMU, edMF, edMT);
  row(LabelTPhysicalMemory, nullptr);
  // Without the commit row none of its controls is placed, so the group, the button and the window
  // end one row higher.
  for (QWidget* c : std::initializer_list<QWidget*>{LabelTPageFile, edFU, edFF, edFT})
    c->setVisible(FCommitRow);
  if (FCommitRow) {
    columns(edFU, edFF, edFT);
    row(LabelTPageFile, nullptr);
  }
  group(Bevel4, top);
  y += 4;
  Bevel5->setGeometry(4, y, w - 8, 2);
  y += 8;
  ButtonOk->setGeometry((w - 76) / 2, y, 76, 24);
  // Fixed height: the button's top, its 24 px and a 7-px margin.
  setFixedSize(w, y + 24 + 7);
}

void TfSysInfo::showEvent(QShowEvent* Event) {
  // The captions in the chosen language decide the layout.
  TranslateForm(this);
  LayoutControls();
  TDForm::showEvent(Event);
}

TfSysInfo::~TfSysInfo() = default;

void TfSysInfo::FormCreate() {
  SetBackground(baGradient);
  TMemoryStatus ms;
  // Falls back to the memory status held in the record when a fresh reading fails.
  if (!ReadMemoryStatus(ms)) ms = SysInfo.MS;
  for (const std::u16string& item : BlockSizeTexts(ms.AvailPhys))
    ComboBoxSize->addItem(ToQString(item));
  ComboBoxSize->setCurrentIndex(InitialBlockSizeItem(size_t(ComboBoxSize->count())));
}

void TfSysInfo::FillComp(const TSysInfo* Info) {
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
  // Uses the same 12-px margin as LayoutControls, so a relayout follows exactly when a figure no
  // longer fits.
  bool relayout = FCommitRow != t.HasCommitSpace;
  FCommitRow = t.HasCommitSpace;
  for (TDEdit* e : {edMU, edMF, edMT, edFU, edFF, edFT})
    relayout = relayout || e->fontMetrics().horizontalAdvance(e->text()) + 12 > e->width();
  if (relayout) LayoutControls();
}

void DisplaySysInfo(const TSysInfo& Info, QWidget* Owner) {
  if (!Window) {
    Window = new TfSysInfo(Owner);
    // The clock measurement writes to the block chosen here while the
    // window exists.
    SysInfo.MeasureBlockSizeIndex = [] {
      return Window ? int32_t(Window->ComboBoxSize->currentIndex()) : DefaultBlockSizeItem;
    };
  }
  Window->FillComp(&Info);
  Window->Center();
  // The window is kept after closing and reused by the next display while its owner lives.
  Window->exec();
}

void UpdateSysInfo(const TSysInfo& Info) {
  // A hidden or missing window is left alone; it is filled on its next display.
  if (Window && Window->isVisible()) Window->FillComp(&Info);
}

TfSysInfo* SysInfoWindow() {
  return Window;
}

} // namespace lentiva
