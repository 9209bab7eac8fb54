#pragma once
// TDWinControl: a windowed control that paints only through its own
// off-screen bitmap, redrawn after Invalidate or a resize and copied to the
// screen in one piece, so that repainting never flickers. On a scaled screen
// the bitmap holds the control's device pixels (its size times the device
// pixel ratio), so that what the control draws is as sharp as the text the
// toolkit draws beside it.
#include <QWidget>

#include "controls/uControlsState.h"
#include "graphics/uDBitmap.h"
#include "graphics/uPixelScale.h"

namespace lentiva {

// The window options the drawn controls and the forms follow are
// Controls.WindowOptions (controls/uControlsState).

// The diagonal gradient of labels, buttons and forms: every pixel the average
// of a left-to-right and a top-to-bottom blend from From to To.
void DiagonalGradient(TDBitmap& Bitmap, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor From,
                      TColor To, TEffect Effect = ef16);

class TDWinControl : public QWidget {
public:
  explicit TDWinControl(QWidget* Parent = nullptr);

  // Width x Ratio by Height x Ratio device pixels, Ratio being PixelScale's.
  TDBitmap& Bitmap() { return FBitmap; }
  // The device pixel ratio the bitmap is drawn at: the one of the screen or
  // the picture the control was last painted on.
  const TPixelScale& PixelScale() const { return FScale; }
  bool IsFocused() const { return FFocused; }
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  // The bitmap must be redrawn; repaints.
  void Invalidate();
  // Redraws the control into Bitmap.
  virtual void FillBitmap();

protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void changeEvent(QEvent* Event) override;

  TDBitmap FBitmap;
  TPixelScale FScale;
  bool FNeedFill = true;
  bool FFocused = false;
  TColor FColor = clBtnFace;
};

} // namespace lentiva
