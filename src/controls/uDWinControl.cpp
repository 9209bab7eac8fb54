/*
 * Implements the bitmap-backed painting. Invalidate marks the bitmap stale and schedules a
 * repaint. paintEvent refills it through the virtual FillBitmap when it is stale or the device
 * pixel ratio changed, then copies it to the screen. Resizes, focus changes and font, enabled or
 * palette changes all mark it stale.
 */
#include "controls/uDWinControl.h"

#include <QPaintEvent>
#include <QPainter>

#include "toolkit/uQtBitmap.h"

namespace lentiva {

void DiagonalGradient(TDBitmap& Bitmap, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor From,
                      TColor To, TEffect Effect) {
  const TColor colors[4] = {From, To, From, To};
  Bitmap.GenerateRGBEx(X1, Y1, X2, Y2, 12, colors, nullptr, Effect);
}

TDWinControl::TDWinControl(QWidget* Parent) : QWidget(Parent) {
  // The bitmap covers the whole control: nothing needs erasing first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
}

void TDWinControl::SetColor(TColor Value) {
  // An equal color returns early, so no refill or repaint follows.
  if (FColor == Value) return;
  FColor = Value;
  Invalidate();
}

void TDWinControl::Invalidate() {
  FNeedFill = true;
  update();
}

void TDWinControl::FillBitmap() {
  FNeedFill = false;
  // The size is in device pixels from FScale, so a change of ratio needs a refill.
  FBitmap.SetSize(FScale.Edge(width()), FScale.Edge(height()), clNone);
  FBitmap.SetFullRect();
  FBitmap.Bar(FColor, ef16);
}

void TDWinControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const double ratio = PaintRatio(p);
  // A different ratio, as on another screen, forces a refill at the new device size.
  if (ratio != FScale.Ratio) {
    FScale.Ratio = ratio;
    FNeedFill = true;
  }
  if (FNeedFill) FillBitmap();
  // An opaque paint leaves no background, so an empty bitmap still gets a plain fill.
  if (FBitmap.Empty())
    p.fillRect(rect(), ToQColor(clAppWorkSpace));
  else
    DrawToDC(p, FBitmap, 0, 0, ratio);
}

void TDWinControl::resizeEvent(QResizeEvent* Event) {
  // This only sets the flag; the repaint after the resize does the refill.
  FNeedFill = true;
  QWidget::resizeEvent(Event);
}

void TDWinControl::focusInEvent(QFocusEvent* Event) {
  FFocused = true;
  Invalidate();
  QWidget::focusInEvent(Event);
}

void TDWinControl::focusOutEvent(QFocusEvent* Event) {
  FFocused = false;
  Invalidate();
  QWidget::focusOutEvent(Event);
}

void TDWinControl::changeEvent(QEvent* Event) {
  if (Event->type() == QEvent::FontChange || Event->type() == QEvent::EnabledChange ||
      Event->type() == QEvent::PaletteChange)
    Invalidate();
  QWidget::changeEvent(Event);
}

} // namespace lentiva
