/*
 * A fixed-size, always-on-top dialog that shows heap figures as a grid. Each row has a caption,
 * and each THeapHistory column has a right-aligned value label. While Run is down and the window
 * is visible, each timer tick adds ReadStatus() to LabelV and redraws every value. Values that
 * LabelV reports as changed are highlighted. Showing the window enables the timer according to
 * Run, hiding stops it, and OK closes.
 */
#include "windows/ufMemStatus.h"

#include "expr/uOutputFormat.h"
#include "toolkit/uQtPicture.h"
#include "toolkit/uQtText.h"

namespace lentiva {

namespace {

// A label's position is x = 144 + 80 * col and y = 8 + 24 * row; for example, row 2, column 1 sits
// at (224, 56).
constexpr int RowTop = 8, RowStep = 24, ValueLeft = 144, ValueStep = 80;

QFrame* NewBevel(QWidget* Parent, const char* Name, int X, int Y, int W, int H) {
  auto* b = new QFrame(Parent);
  b->setObjectName(Name);
  b->setFrameShape(QFrame::Box);
  b->setFrameShadow(QFrame::Sunken);
  b->setGeometry(X, Y, W, H);
  return b;
}

void SetTextColor(QWidget* W, TColor Color) {
  QPalette p = W->palette();
  p.setColor(QPalette::WindowText, ToQColor(Color));
  W->setPalette(p);
}

} // namespace

TfMemStatus::TfMemStatus(QWidget* Owner) : TDForm(u"fMemStatus", Owner) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  SetCaption(u"Memory Status");
  setFixedSize(384, 329);
  // Allocation figures of the program, then the heap manager's status.
  Bevel1 = NewBevel(this, "Bevel1", 4, 4, 376, 2 * RowStep);
  // The first bevel spans two rows (48 px). The second spans ten rows (240 px) and starts right
  // below it at y = 52.
  Bevel2 = NewBevel(this, "Bevel2", 4, 4 + 2 * RowStep, 376, 10 * RowStep);
  for (int row = 0; row < HeapRowCount; ++row) {
    auto* c = new TDLabel(this);
    c->setObjectName(ToQString(HeapRows[row].LabelName));
    c->SetCaption(HeapRows[row].Caption);
    c->setToolTip(ToQString(HeapRows[row].Hint));
    c->SetBevelOuter(bvNone);
    c->SetBorderStyle(bsSingle);
    c->SetFontShadow(1);
    c->setGeometry(8, RowTop + RowStep * row, 128, 16);
    Captions[row] = c;
    for (int col = 0; col < THeapHistory::ColumnCount; ++col) {
      auto* v = new TDLabel(this);
      v->setObjectName(QStringLiteral("LabelX%1_%2").arg(col).arg(row));
      v->SetBevelOuter(bvNone);
      v->SetAlignment(taRightJustify);
      v->setGeometry(ValueLeft + ValueStep * col, RowTop + RowStep * row, 72, 16);
      LabelX[col][row] = v;
    }
  }
  ButtonStart = new TDButton(u"ButtonStart", u"&Run", this);
  ButtonStart->setGeometry(8, 300, 81, 23);
  ButtonStart->SetAutoChange(true);
  // Run starts down, so the timer runs as soon as the window is shown.
  ButtonStart->SetDown(true);
  ButtonStart->OnClick = [this](TDButton&) { ButtonStartClick(); };
  ButtonOk = new TDButton(u"ButtonOk", u"&OK", this);
  // The right edge ends up 8 px from the window's right edge, at x = 295.
  ButtonOk->setGeometry(384 - 8 - 81, 300, 81, 23);
  ButtonOk->setDefault(true);
  ButtonOk->SetCancel(true);
  ButtonOk->OnClick = [this](TDButton&) { ButtonOkClick(); };

  FTimer = std::make_unique<TDTimer>(true);
  Timer1 = FTimer.get();
  // The timer stays off until FormShow, so no reading happens before the window is visible.
  Timer1->SetEnabled(false);
  Timer1->OnTimer = [this](TDTimer&) { Timer1Timer(); };
  Timer1->Loaded();
  SetBackground(baGradient);
  // Fills the labels from the current history before the first tick.
  ShowValues();
}

TfMemStatus::~TfMemStatus() = default;

void TfMemStatus::Timer1Timer() {
  LabelV.Add(ReadStatus());
  ShowValues();
}

void TfMemStatus::ShowValues() {
  for (int row = 0; row < HeapRowCount; ++row)
    for (int col = 0; col < THeapHistory::ColumnCount; ++col) {
      TDLabel* l = LabelX[col][row];
      const bool changed = LabelV.Changed(row, col);
      l->SetCaption(Int64ToText(LabelV.Value(row, col), ofDisplay));
      // Every call recolours each label, so a highlight lasts only until the next tick finds the
      // value unchanged.
      l->SetColor(changed ? clHighlight : clBtnFace);
      SetTextColor(l, changed ? clHighlightText : clWindowText);
      l->Invalidate();
    }
}

void TfMemStatus::ButtonStartClick() {
  // The timer needs both the button down and a visible window, so pressing Run while hidden starts
  // nothing.
  Timer1->SetEnabled(ButtonStart->Down() && isVisible());
}

void TfMemStatus::ButtonStopClick() {
  Timer1->SetEnabled(false);
}

void TfMemStatus::ButtonOkClick() {
  close();
}

void TfMemStatus::FormShow() {
  Timer1->SetEnabled(ButtonStart->Down());
}

void TfMemStatus::FormHide() {
  Timer1->SetEnabled(false);
}

void TfMemStatus::showEvent(QShowEvent* Event) {
  TDForm::showEvent(Event);
  // The timer is enabled after the base show and disabled before the base hide, so it only runs
  // while the window is shown.
  FormShow();
}

void TfMemStatus::hideEvent(QHideEvent* Event) {
  FormHide();
  TDForm::hideEvent(Event);
}

} // namespace lentiva
