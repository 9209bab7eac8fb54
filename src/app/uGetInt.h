#pragma once
// The integer dialog: a number typed as text (an expression), dragged on a
// track bar or stepped by one.
#include <cstdint>
#include <string>

#include "app/uValueDialog.h"

class QFrame;
class QLabel;
class QSlider;

namespace lentiva {

class TfGetInt : public TValueDialog {
public:
  explicit TfGetInt(QWidget* Parent);

  QLabel* LabelValue;
  TDLabel* LabelNow;
  QFrame* Bevel1;
  QSlider* TrackBar;
  TDLabel* LabelMin;
  TDLabel* LabelMax;
  TUpDown* UpDown;

  void TrackBarChange();

protected:
  void SetupControls() override;
  void UpdateButtons() override;
  void UpdateEdit() override;
  void UpdateTrackBars() override;
  void ReadEdit() override;
  void AfterOpen() override;
};

TfGetInt* GetIntDialog();

bool GetNumber(const std::u16string& Caption, int64_t& Value, TOnApplyInt OnApply, int64_t MinVal,
               int64_t DefVal, int64_t MaxVal);
bool GetNumber(const std::u16string& Caption, int32_t& Value, int32_t MinVal, int32_t DefVal,
               int32_t MaxVal, TOnApplyInt OnApply);

} // namespace lentiva
