/*
 * Builds the integer dialog on TValueDialog and keeps its views of one value, NowVal, in step.
 * ReadEdit turns the typed text into NowVal. UpdateEdit, UpdateButtons and UpdateTrackBars write
 * NowVal back to the edit, the value panel and the track bar. A track-bar move or an up-down click
 * changes NowVal directly. A track-bar move then refreshes the edit and buttons and calls DoApply.
 * GetNumber opens the one instance held in Instance, and the 32-bit overload widens its value to
 * reach the 64-bit one.
 */
#include "app/uGetInt.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>

#include <limits>

#include "expr/uInputFormat.h"
#include "expr/uOutputFormat.h"
#include "expr/uParserMsg.h"
#include "toolkit/uQtText.h"

namespace lentiva {

namespace {

// A QPointer turns null once its dialog is destroyed, so GetIntDialog then returns null.
QPointer<TfGetInt> Instance;

// QSlider holds only int, so 64-bit values are clamped to the int32 range. For example, 5000000000
// becomes 2147483647: the bar stops at its end while the edit and panels still show the full
// value.
int ToSliderInt(int64_t Value) {
  return int(std::max<int64_t>(std::numeric_limits<int32_t>::min(),
                               std::min<int64_t>(Value, std::numeric_limits<int32_t>::max())));
}

} // namespace

TfGetInt::TfGetInt(QWidget* Parent) : TValueDialog(u"fGetInt", Parent, 335, 193) {
  LabelValue = NewLabel("LabelValue", u"&Value", 8, 4, 100, 14);
  LabelValue->setBuddy(EditInput);
  EditInput->setGeometry(8, 20, 140, 21);
  UpDown = new TUpDown(this, "UpDown", 1);
  UpDown->setGeometry(149, 20, 17, 21);
  UpDown->OnClick = [this](bool Up) {
    // Nothing happens at the bounds.
    if (Up ? NowVal < TMaxVal : NowVal > TMinVal) JumpTo(NowVal + (Up ? 1 : -1));
  };
  LabelNow = NewPanel("LabelNow", 176, 20, 151, 21, taCenter);
  ButtonMin->setGeometry(8, 48, 76, 23);
  ButtonCur->setGeometry(89, 48, 76, 23);
  ButtonDef->setGeometry(170, 48, 76, 23);
  ButtonMax->setGeometry(251, 48, 76, 23);
  EditError->setGeometry(8, 77, 319, 34);
  // The track bar and its bounds lie inside the bevel.
  Bevel1 = new QFrame(this);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setFrameShape(QFrame::Box);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setGeometry(8, 115, 319, 42);
  TrackBar = new QSlider(Qt::Horizontal, this);
  TrackBar->setObjectName("TrackBar");
  TrackBar->setTickPosition(QSlider::TicksBelow);
  TrackBar->setFocusPolicy(Qt::StrongFocus);
  TrackBar->setGeometry(12, 117, 311, 22);
  LabelMin = NewPanel("LabelMin", 12, 139, 120, 16, taLeftJustify);
  LabelMax = NewPanel("LabelMax", 203, 139, 120, 16, taRightJustify);
  // Writes made by the dialog itself are signal-blocked, so only a user's move reaches
  // TrackBarChange.
  connect(TrackBar, &QSlider::valueChanged, this, [this] { TrackBarChange(); });
  CreateButtons();
}

void TfGetInt::SetupControls() {
  // The span is capped at 2^30-1 so the rounded-up division fits an int and gives about 20 ticks.
  // For example, bounds 0..100 give (100+19)/20 = 5.
  const int64_t span = std::min<int64_t>(TMaxVal - TMinVal, 1073741823);
  const int step = int((span + 19) / 20);
  // Without the blocker, setRange could clamp the bar's position and emit valueChanged,
  // overwriting NowVal through TrackBarChange.
  const QSignalBlocker block(TrackBar);
  TrackBar->setTickInterval(step);
  TrackBar->setPageStep(step);
  TrackBar->setRange(ToSliderInt(TMinVal), ToSliderInt(TMaxVal));
  LabelMin->SetCaption(Int64ToText(TMinVal, ofIO));
  LabelMax->SetCaption(Int64ToText(TMaxVal, ofIO));
}

void TfGetInt::UpdateTrackBars() {
  // Moving the bar to NowVal must not loop back into TrackBarChange and DoApply.
  const QSignalBlocker block(TrackBar);
  TrackBar->setValue(ToSliderInt(NowVal));
}

void TfGetInt::UpdateButtons() {
  TValueDialog::UpdateButtons();
  LabelNow->SetCaption(Int64ToText(NowVal, ofIO));
}

void TfGetInt::UpdateEdit() {
  SetText(EditInput, Int64ToText(NowVal, ofIO));
}

void TfGetInt::ReadEdit() {
  // The text is parsed within TMinVal..TMaxVal, and its problems are collected in Messages.
  NowVal = TextToInt64(FromQString(EditInput->text()), ifDisplay, Messages.get(), TMinVal, NowVal,
                       TMaxVal, 1);
}

// Runs the edit's change handler once, so the text the dialog opens with is read and checked like
// typed text.
void TfGetInt::AfterOpen() {
  EditInputChange();
}

void TfGetInt::TrackBarChange() {
  // NowVal is set first, so that the edit, the buttons and the DoApply callback all see the new
  // position.
  NowVal = TrackBar->value();
  UpdateEdit();
  UpdateButtons();
  DoApply();
}

TfGetInt* GetIntDialog() {
  return Instance;
}

bool GetNumber(const std::u16string& Caption, int64_t& Value, TOnApplyInt OnApply, int64_t MinVal,
               int64_t DefVal, int64_t MaxVal) {
  return DialogInstance<TfGetInt>(Instance).Open(Caption, Value, std::move(OnApply), MinVal, DefVal,
                                                 MaxVal);
}

bool GetNumber(const std::u16string& Caption, int32_t& Value, int32_t MinVal, int32_t DefVal,
               int32_t MaxVal, TOnApplyInt OnApply) {
  // The 32-bit bounds convert implicitly to the 64-bit parameters.
  return WithWidened(Value, [&](int64_t& Wide) {
    return GetNumber(Caption, Wide, std::move(OnApply), MinVal, DefVal, MaxVal);
  });
}

} // namespace lentiva
