#pragma once
// The live graph of the main window's lower part: over the last five
// minutes, the machine's total processor usage, the share the burn threads
// achieved and the speed left for other programs, with the burn share asked
// for as a dashed line. It shows what a user wants to see to trust the
// slowdown: the speed left following the share asked for.
//
// Drawn with the program's bitmap drawing into the control's bitmap at the
// screen's device pixel ratio, so lines and text stay sharp at any scale
// factor. The figures come from the owner's history (one entry a second);
// the owner invalidates the graph when it adds one.
#include <string>

#include "controls/uDWinControl.h"
#include "engine/uRunRecord.h"

namespace lentiva {

class TRunGraph : public TDWinControl {
public:
  // The colours of the series and of the asked-for line.
  static constexpr TColor UsageColor = 0xC07000;
  static constexpr TColor AchievedColor = 0x0000C8;
  static constexpr TColor SpeedColor = 0x00A000;
  static constexpr TColor RequestedColor = 0x0080FF;

  explicit TRunGraph(QWidget* Parent = nullptr);
  // The figures drawn; not owned, may be null (an empty graph).
  void SetHistory(const TRunHistory* History);
  void FillBitmap() override;

private:
  const TRunHistory* FHistory = nullptr;
};

} // namespace lentiva
