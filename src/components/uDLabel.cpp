/*
 * Implements a label that paints into its own bitmap: an optional single border, an outer bevel,
 * frames in its colour, an inner bevel, then a diagonal gradient and the caption. Each step
 * shrinks the rectangle the next one uses. The caption is drawn straight onto the bitmap when it
 * is neither rotated nor blended; otherwise it goes onto a second bitmap first. A mnemonic in the
 * caption becomes a window shortcut that moves focus to FFocusControl.
 */
#include "components/uDLabel.h"

#include <QKeySequence>

#include "toolkit/uQtBitmap.h"
#include "toolkit/uQtText.h"
#include "util/uStrings.h"

namespace lentiva {

const char16_t* const BevelCutNames[4] = {u"bvNone", u"bvLowered", u"bvRaised", u"bvSpace"};
const char16_t* const BorderStyleNames[2] = {u"bsNone", u"bsSingle"};

TDLabel::TDLabel(QWidget* Parent) : TDWinControl(Parent) {
  resize(64, 64);
  // Any change to the text display settings repaints the label.
  FDispl.OnChange = [this] { Invalidate(); };
}

TDLabel::~TDLabel() = default;

void TDLabel::SetCaption(const std::u16string& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  // The old shortcut is dropped on every caption change; a new one is made only when the caption
  // holds a mnemonic.
  delete FShortcut;
  FShortcut = nullptr;
  const QKeySequence key = QKeySequence::mnemonic(ToQString(Value));
  if (!key.isEmpty()) {
    FShortcut = new QShortcut(key, this);
    FShortcut->setContext(Qt::WindowShortcut);
    QObject::connect(FShortcut, &QShortcut::activated, [this] { AcceleratorPressed(); });
  }
  Invalidate();
}

void TDLabel::AcceleratorPressed() {
  if (isEnabled() && FFocusControl && FFocusControl->isEnabled() &&
      FFocusControl->focusPolicy() != Qt::NoFocus)
    FFocusControl->setFocus(Qt::ShortcutFocusReason);
}

void TDLabel::DrawBevel(TBevelCut Cut, int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2) {
  if (Cut == bvNone) return;
  const bool lowered = Cut == bvLowered;
  FBitmap.Border(X1, Y1, X2, Y2, lowered ? clBtnShadow : clBtnHighlight,
                 lowered ? clBtnHighlight : clBtnShadow, FBevelWidth, ef16);
  // Later steps draw inside the bevel just painted.
  X1 += FBevelWidth;
  Y1 += FBevelWidth;
  X2 -= FBevelWidth;
  Y2 -= FBevelWidth;
}

void TDLabel::FillBitmap() {
  TDWinControl::FillBitmap();
  if (FBitmap.Empty()) return;
  int32_t x1 = 0, y1 = 0, x2 = FBitmap.Width() - 1, y2 = FBitmap.Height() - 1;
  // A single border is two one-pixel frames, which take two pixels from each side.
  if (FBorderStyle == bsSingle) {
    FBitmap.Border(x1, y1, x2, y2, clBtnShadow, clBtnHighlight, 1, ef16);
    FBitmap.Border(x1 + 1, y1 + 1, x2 - 1, y2 - 1, cl3DDkShadow, cl3DLight, 1, ef16);
    x1 += 2;
    y1 += 2;
    x2 -= 2;
    y2 -= 2;
  }
  DrawBevel(FBevelOuter, x1, y1, x2, y2);
  if (FColor != clNone) {
    // Draws FBorderWidth nested one-pixel frames in the label's colour.
    for (int32_t i = 0; i < FBorderWidth; ++i) {
      FBitmap.Rec(x1, y1, x2, y2, FColor, ef16);
      ++x1;
      ++y1;
      --x2;
      --y2;
    }
  }
  DrawBevel(FBevelInner, x1, y1, x2, y2);
  if (FColor != clNone)
    DiagonalGradient(FBitmap, x1, y1, x2, y2, LighterColor(FColor), DarkerColor(FColor));
  // An empty caption or the ef00 effect leaves the label without text.
  if (FCaption.empty() || FFontEffect == ef00) return;

  if (!FBmpText) FBmpText = std::make_unique<TDBitmap>();
  // The text bitmap is filled with the label's colour and made transparent in it, so only the text
  // pixels count when it is blended.
  FBmpText->SetSize(FBitmap.Width(), FBitmap.Height(), clNone);
  FBmpText->SetFullRect();
  FBmpText->Bar(FColor, ef16);
  FBmpText->TransparentColor = FColor;
  FBmpText->Transparent = FColor != clNone;
  ++x1;
  ++y1;
  --x2;
  --y2;
  const QRect r(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
  // Unrotated ef16 text goes straight onto FBitmap, and FBmpText is left unused.
  const bool direct = FFontAngle == 0 && FFontEffect == ef16;
  if (FDispl.Enabled()) {
    const std::u16string text = DelChars(FCaption, u'&');
    int32_t w = 0, h = 0;
    // A call with a null target only measures the text into w and h.
    FDispl.Draw(nullptr, 0, 0, text, w, h);
    // Centres vertically: with y1 4, y2 43 and h 10, the text starts at 4 + (40 - 10) / 2 = 19.
    const int32_t y = FLayout == tlTop      ? y1 + 2
                      : FLayout == tlBottom ? y2 - h - 2
                                            : y1 + (y2 - y1 + 1 - h) / 2;
    const int32_t x = FAlignment == taLeftJustify    ? x1 + 2
                      : FAlignment == taRightJustify ? x2 - w - 2
                                                     : x1 + (x2 - x1 + 1 - w) / 2;
    FDispl.Draw(direct ? &FBitmap : FBmpText.get(), x, y, text, w, h);
  } else {
    TBitmapPainter canvas(direct ? FBitmap : *FBmpText);
    canvas.setFont(font());
    canvas.setPen(palette().color(QPalette::WindowText));
    DrawWrappedText(canvas, r, FAlignment, FFontShadow, FWordWrap, FCaption, FLayout);
    canvas.end(); // before the painter's own image goes
  }
  // Rotated text is drawn about the centre through BmpRotate; other effects blend the whole text
  // bitmap at the origin.
  if (FFontAngle != 0)
    FBitmap.BmpRotate(*FBmpText, FFontAngle, FFontEffect);
  else if (FFontEffect != ef16)
    FBitmap.Bmp(0, 0, *FBmpText, FFontEffect);
}

} // namespace lentiva
