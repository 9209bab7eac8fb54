#pragma once
// TfMemStatus: the "Memory Status" window, a diagnostic view of the
// program's own heap: twelve figures in three columns (the newest reading
// and the two before it), every figure that changed since the reading before
// it highlighted. It reads once a second on an event timer while it is
// visible and its Run toggle is down. Nothing in the program's menus opens it.
#include <QFrame>

#include <memory>

#include "controls/uDButton.h"
#include "controls/uDForm.h"
#include "controls/uDLabel.h"
#include "graphics/uDTimer.h"
#include "sysinfo/uMemStatus.h"

namespace lentiva {

class TfMemStatus : public TDForm {
public:
  explicit TfMemStatus(QWidget* Owner = nullptr);
  ~TfMemStatus() override;

  void Timer1Timer();
  void ButtonStartClick();
  void ButtonStopClick();
  void ButtonOkClick();

  // Where the figures come from; tests replace it.
  std::function<THeapReading()> ReadStatus = ReadHeapStatus;

  TDLabel* Captions[HeapRowCount];
  // LabelX[column][row], right-aligned, at 144 + 80 column, 8 + 24 row.
  TDLabel* LabelX[THeapHistory::ColumnCount][HeapRowCount];
  THeapHistory LabelV;
  QFrame *Bevel1, *Bevel2;
  TDButton* ButtonStart;
  TDButton* ButtonOk;
  TDTimer* Timer1;

protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

private:
  std::unique_ptr<TDTimer> FTimer;
  void FormShow();
  void FormHide();
  void ShowValues();
};

} // namespace lentiva
