#include "app/uGetInt.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <limits>

#include "expr/uInputFormat.h"
#include "expr/uOutputFormat.h"
#include "expr/uParserMsg.h"
#include "toolkit/uQtText.h"

namespace lentiva {

namespace {

QPointer<TfGetInt> Instance;

int ToSliderInt(int64_t Value) {
  return int(std::max<int64_t>(std::numeric_limits<int32_t>::min(),
                               std::min<int64_t>(Value, std::numeric_limits<int32_t>::max())));
}

} // namespace

TfGetInt::TfGetInt(QWidget* Parent) : TValueDialog(Parent) {
  setObjectName("fGetInt");
  ButtonCur->setText("C&ur");
  ButtonMax->setText("M&ax");
  LabelValue = new QLabel("&Value", this);
  LabelValue->setBuddy(EditInput);
  LabelValue->setGeometry(8, 4, 100, 14);
  EditInput->setGeometry(8, 20, 140, 21);
  UpDown = new TUpDown(this, "UpDown", 1);
  UpDown->setGeometry(150, 20, 17, 22);
  UpDown->OnClick = [this](bool Up) {
    // Nothing happens at the bounds.
    if (Up ? NowVal < TMaxVal : NowVal > TMinVal) JumpTo(NowVal + (Up ? 1 : -1));
  };
  LabelNow = new QLabel(this);
  LabelNow->setObjectName("LabelNow");
  LabelNow->setGeometry(176, 24, 150, 14);
  ButtonMin->setGeometry(8, 48, 76, 22);
  ButtonCur->setGeometry(90, 48, 76, 22);
  ButtonDef->setGeometry(172, 48, 76, 22);
  ButtonMax->setGeometry(254, 48, 76, 22);
  EditError->setGeometry(8, 76, 319, 36);
  Bevel1 = new QFrame(this);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setFrameShape(QFrame::Box);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setGeometry(8, 116, 319, 42);
  TrackBar = new QSlider(Qt::Horizontal, Bevel1);
  TrackBar->setObjectName("TrackBar");
  TrackBar->setTickPosition(QSlider::TicksBelow);
  TrackBar->setGeometry(4, 2, 311, 24);
  LabelMin = new QLabel(Bevel1);
  LabelMin->setObjectName("LabelMin");
  LabelMin->setGeometry(6, 26, 140, 14);
  LabelMax = new QLabel(Bevel1);
  LabelMax->setObjectName("LabelMax");
  LabelMax->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  LabelMax->setGeometry(172, 26, 140, 14);
  connect(TrackBar, &QSlider::valueChanged, this, [this] { TrackBarChange(); });
  CreateButtons(335, 193);
}

void TfGetInt::SetupControls() {
  const int64_t span = std::min<int64_t>(TMaxVal - TMinVal, 1073741823);
  const int step = int((span + 19) / 20);
  const QSignalBlocker block(TrackBar);
  TrackBar->setTickInterval(step);
  TrackBar->setPageStep(step);
  TrackBar->setRange(ToSliderInt(TMinVal), ToSliderInt(TMaxVal));
  LabelMin->setText(ToQString(Int64ToText(TMinVal, ofIO)));
  LabelMax->setText(ToQString(Int64ToText(TMaxVal, ofIO)));
}

void TfGetInt::UpdateTrackBars() {
  const QSignalBlocker block(TrackBar);
  TrackBar->setValue(ToSliderInt(NowVal));
}

void TfGetInt::UpdateButtons() {
  TValueDialog::UpdateButtons();
  LabelNow->setText(ToQString(Int64ToText(NowVal, ofIO)));
}

void TfGetInt::UpdateEdit() {
  SetText(EditInput, Int64ToText(NowVal, ofIO));
}

void TfGetInt::ReadEdit() {
  NowVal = TextToInt64(FromQString(EditInput->text()), ifDisplay, Messages.get(), TMinVal, NowVal,
                       TMaxVal, 1);
}

void TfGetInt::AfterOpen() {
  EditInputChange();
}

void TfGetInt::TrackBarChange() {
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
  return WithWidened(Value, [&](int64_t& Wide) {
    return GetNumber(Caption, Wide, std::move(OnApply), MinVal, DefVal, MaxVal);
  });
}

} // namespace lentiva
