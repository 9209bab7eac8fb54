#pragma once
// TDWinControl: a windowed control that paints only through its own
// off-screen bitmap, redrawn after Invalidate or a resize and copied to the
// screen in one piece, so that repainting never flickers.
#include <QWidget>

#include "components/uDBitmap.h"

namespace lentiva {

// The two global options the drawn controls and the forms follow. The global
// options keep them current; until then they hold the options' defaults.
struct TWindowOptions {
  bool BackgroundTexture = true;
  TColor BackgroundColor = clBtnFace;
};
extern TWindowOptions WindowOptions;

// The diagonal gradient of labels, buttons and forms: every pixel the average
// of a left-to-right and a top-to-bottom blend from From to To.
void DiagonalGradient(TDBitmap& Bitmap, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor From,
                      TColor To, TEffect Effect = ef16);

class TDWinControl : public QWidget {
public:
  explicit TDWinControl(QWidget* Parent = nullptr);

  TDBitmap& Bitmap() { return FBitmap; }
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
  bool FNeedFill = true;
  bool FFocused = false;
  TColor FColor = clBtnFace;
};

} // namespace lentiva
