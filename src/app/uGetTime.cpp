/*
 * Builds the duration dialog on TValueDialog, with NowVal a count of milliseconds. Four rows
 * (hours, minutes, seconds, milliseconds) each have a label, a slider, a value panel and an
 * up-down that calls Step. UpdateTrackBars and UpdateButtons split NowVal with MsToParts.
 * TrackBarHMSDChange rebuilds NowVal from all four bars, clamps it to the bounds, and then
 * refreshes the edit and buttons and calls DoApply. ReadEdit parses the text with TextToMs.
 * SetupControls gives each bar its range from the bounds, and GetTime's 32-bit overload widens to
 * the 64-bit one.
 */
#include "app/uGetTime.h"

#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>

#include "expr/uInputFormat.h"
#include "expr/uOutputFormat.h"
#include "expr/uParserMsg.h"
#include "toolkit/uQtText.h"

namespace lentiva {

namespace {

// Milliseconds per unit; they combine the bars and split ranges.
constexpr int64_t MsPerHour = 3600000;
constexpr int64_t MsPerMinute = 60000;
constexpr int64_t MsPerSecond = 1000;

QPointer<TfGetTime> Instance;

} // namespace

TfGetTime::TfGetTime(QWidget* Parent) : TValueDialog(u"fGetTime", Parent, 362, 283) {
  EditInput->setGeometry(8, 8, 166, 21);
  ButtonMin->setGeometry(180, 8, 42, 21);
  ButtonCur->setGeometry(224, 8, 42, 21);
  ButtonDef->setGeometry(268, 8, 42, 21);
  ButtonMax->setGeometry(312, 8, 42, 21);
  EditError->setGeometry(8, 37, 346, 52);
  // Four parallel arrays indexed by row: 0 hours, 1 minutes, 2 seconds, 3 milliseconds. These
  // ranges hold only until SetupControls sets the real ones.
  const char names[4] = {'H', 'M', 'S', 'D'};
  const char16_t* captions[4] = {u"H", u"M", u"S", u"D"};
  const int64_t steps[4] = {MsPerHour, MsPerMinute, MsPerSecond, 100};
  const int ranges[4] = {23, 59, 59, 1000};
  QLabel** labels[4] = {&Label1, &Label2, &Label3, &Label4};
  QSlider** bars[4] = {&TrackBarH, &TrackBarM, &TrackBarS, &TrackBarD};
  TDLabel** values[4] = {&LabelH, &LabelM, &LabelS, &LabelD};
  TUpDown** spins[4] = {&SpinButtonH, &SpinButtonM, &SpinButtonS, &SpinButtonD};
  for (int i = 0; i < 4; ++i) {
    // The rows are 36 pixels apart from y 97, so the seconds row (i = 2) sits at y 169.
    const int y = 97 + i * 36;
    const QString name(QChar::fromLatin1(names[i]));
    *labels[i] = NewLabel(("Label" + QString::number(i + 1)).toLatin1().constData(), captions[i], 8,
                          y + 6, 14, 16);
    *bars[i] = new QSlider(Qt::Horizontal, this);
    (*bars[i])->setObjectName("TrackBar" + name);
    (*bars[i])->setRange(0, ranges[i]);
    (*bars[i])->setFocusPolicy(Qt::StrongFocus);
    (*bars[i])->setGeometry(24, y, 250, 28);
    // Any bar's change recomputes the whole value from all four bars.
    connect(*bars[i], &QSlider::valueChanged, this, [this] { TrackBarHMSDChange(); });
    *values[i] =
        NewPanel(("Label" + name).toLatin1().constData(), 280, y + 4, 48, 20, taRightJustify);
    *spins[i] = new TUpDown(this, ("SpinButton" + name).toLatin1().constData(), steps[i]);
    (*spins[i])->setGeometry(334, y + 2, 17, 24);
    // The lambda captures the spin pointer itself, because the spins array is local to the
    // constructor.
    TUpDown* spin = *spins[i];
    spin->OnClick = [this, spin](bool Up) { Step(Up ? spin->Tag : -spin->Tag); };
  }
  CreateButtons();
}

void TfGetTime::SetupControls() {
  const auto range = [](QSlider* Bar, int64_t Min, int64_t Max) {
    const QSignalBlocker block(Bar);
    Bar->setRange(int(Min), int(Max));
  };
  // The hours bar covers the bounds in whole hours. For example, 0..90000000 ms gives 0..25.
  range(TrackBarH, TMinVal / MsPerHour, TMaxVal / MsPerHour);
  // Hour ticks are drawn only when the bounds span fewer than 113 hours.
  const bool fewHours = TMaxVal / MsPerHour - TMinVal / MsPerHour < 113;
  TrackBarH->setTickPosition(fewHours ? QSlider::TicksBelow : QSlider::NoTicks);
  TrackBarH->setTickInterval(1);
  // Below an hour, the minutes bar spans the whole range in minutes; for example, a maximum of
  // 1800000 ms gives 0..30. Otherwise it is the minute part, 0..59. The seconds and milliseconds
  // bars follow the same rule below.
  if (TMaxVal < MsPerHour)
    range(TrackBarM, TMinVal / MsPerMinute, TMaxVal / MsPerMinute);
  else
    range(TrackBarM, 0, 59);
  if (TMaxVal < MsPerMinute)
    range(TrackBarS, TMinVal / MsPerSecond, TMaxVal / MsPerSecond);
  else
    range(TrackBarS, 0, 59);
  if (TMaxVal < MsPerSecond)
    range(TrackBarD, TMinVal, TMaxVal);
  else
    range(TrackBarD, 0, 1000);
}

void TfGetTime::UpdateTrackBars() {
  uint32_t h, m, s, d;
  MsToParts(NowVal, h, m, s, d);
  const uint32_t parts[4] = {h, m, s, d};
  QSlider* bars[4] = {TrackBarH, TrackBarM, TrackBarS, TrackBarD};
  for (int i = 0; i < 4; ++i) {
    // Each bar is blocked while set, so writing one part does not fire TrackBarHMSDChange while
    // the other bars still hold old parts.
    const QSignalBlocker block(bars[i]);
    bars[i]->setValue(int(parts[i]));
  }
}

void TfGetTime::UpdateButtons() {
  TValueDialog::UpdateButtons();
  uint32_t h, m, s, d;
  MsToParts(NowVal, h, m, s, d);
  LabelH->SetCaption(Int64ToText(h, ofIO));
  LabelM->SetCaption(Int64ToText(m, ofIO));
  LabelS->SetCaption(Int64ToText(s, ofIO));
  LabelD->SetCaption(Int64ToText(d, ofIO));
}

void TfGetTime::UpdateEdit() {
  // The text layout is chosen by the maximum: tdHours when the maximum is under an hour, otherwise
  // tdOptionalHours.
  const TTimeDisplay layout = TMaxVal < MsPerHour ? tdHours : tdOptionalHours;
  SetText(EditInput, MsToText(NowVal, layout, -3, false, ofDisplay));
}

void TfGetTime::ReadEdit() {
  NowVal = TextToMs(FromQString(EditInput->text()), uint32_t(TMinVal), uint32_t(TDefVal),
                    uint32_t(TMaxVal), ifDisplay, Messages.get());
}

void TfGetTime::TrackBarHMSDChange() {
  // For example, bars at 1, 30, 15 and 250 give 3600000 + 1800000 + 15000 + 250 = 5415250 ms.
  const int64_t v = TrackBarH->value() * MsPerHour + TrackBarM->value() * MsPerMinute +
                    TrackBarS->value() * MsPerSecond + TrackBarD->value();
  // The bars move independently, so their sum can leave the bounds. For example, with a maximum of
  // 90 minutes, 1 h and 59 min clamp to 5400000.
  NowVal = std::max(TMinVal, std::min(v, TMaxVal));
  UpdateEdit();
  UpdateButtons();
  DoApply();
}

TfGetTime* GetTimeDialog() {
  return Instance;
}

bool GetTime(const std::u16string& Caption, int64_t& Value, TOnApplyTime OnApply, int64_t MinVal,
             int64_t DefVal, int64_t MaxVal) {
  return DialogInstance<TfGetTime>(Instance).Open(Caption, Value, std::move(OnApply), MinVal,
                                                  DefVal, MaxVal);
}

bool GetTime(const std::u16string& Caption, int32_t& Value, int32_t MinVal, int32_t DefVal,
             int32_t MaxVal, TOnApplyTime OnApply) {
  return WithWidened(Value, [&](int64_t& Wide) {
    return GetTime(Caption, Wide, std::move(OnApply), MinVal, DefVal, MaxVal);
  });
}

} // namespace lentiva
