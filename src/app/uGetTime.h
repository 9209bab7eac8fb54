#pragma once
// The duration dialog: a time typed as text (an expression), dragged on the
// hour, minute, second and millisecond bars, or stepped with up-down buttons.
#include <cstdint>
#include <string>

#include "app/uValueDialog.h"

class QLabel;
class QSlider;

namespace lentiva {

class TfGetTime : public TValueDialog {
public:
  explicit TfGetTime(QWidget* Parent);

  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QSlider* TrackBarH;
  QSlider* TrackBarM;
  QSlider* TrackBarS;
  QSlider* TrackBarD;
  TDLabel* LabelH;
  TDLabel* LabelM;
  TDLabel* LabelS;
  TDLabel* LabelD;
  TUpDown* SpinButtonH;
  TUpDown* SpinButtonM;
  TUpDown* SpinButtonS;
  TUpDown* SpinButtonD;

  void TrackBarHMSDChange();

protected:
  void SetupControls() override;
  void UpdateButtons() override;
  void UpdateEdit() override;
  void UpdateTrackBars() override;
  void ReadEdit() override;
};

// The dialog once it has been used (it is kept for reuse), else null.
TfGetTime* GetTimeDialog();

// Value in milliseconds. Modal without OnApply: true on OK with the new
// Value. With OnApply: shown on top without blocking, true at once; changes
// reach the caller only through OnApply.
bool GetTime(const std::u16string& Caption, int64_t& Value, TOnApplyTime OnApply, int64_t MinVal,
             int64_t DefVal, int64_t MaxVal);
bool GetTime(const std::u16string& Caption, int32_t& Value, int32_t MinVal, int32_t DefVal,
             int32_t MaxVal, TOnApplyTime OnApply);

} // namespace lentiva
