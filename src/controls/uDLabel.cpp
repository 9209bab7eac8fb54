/*
 * TDLabel paints itself into FBitmap in FillBitmap. It starts with the whole logical rectangle and
 * lets each frame and bevel shrink it from the outside in. Then it draws a gradient face and
 * finally the caption. The caption goes straight into FBitmap, or into the scratch FBmpText when
 * it is rotated or blended. Setting the caption rebuilds a window-wide QShortcut from its
 * mnemonic, which focuses FFocusControl. Any change to the digital display invalidates the label
 * through FDispl.OnChange.
 */
#include "controls/uDLabel.h"

#include <QKeySequence>

#include <algorithm>

#include "toolkit/uQtBitmap.h"
#include "toolkit/uQtText.h"
#include "util/uStrings.h"

namespace lentiva {

// Indexed by the enum values, so the order must follow TBevelCut and TBorderStyle.
const char16_t* const BevelCutNames[4] = {u"bvNone", u"bvLowered", u"bvRaised", u"bvSpace"};
const char16_t* const BorderStyleNames[2] = {u"bsNone", u"bsSingle"};

TDLabel::TDLabel(QWidget* Parent) : TDWinControl(Parent) {
  resize(64, 64);
  FDispl.OnChange = [this] { Invalidate(); };
}

TDLabel::~TDLabel() = default;

void TDLabel::SetCaption(const std::u16string& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  // The old shortcut is deleted on every change, so at most one shortcut exists at a time.
  delete FShortcut;
  FShortcut = nullptr;
  // A caption without a mnemonic gives an empty key sequence, and then no shortcut is created.
  const QKeySequence key = QKeySequence::mnemonic(ToQString(Value));
  if (!key.isEmpty()) {
    FShortcut = new QShortcut(key, this);
    // WindowShortcut lets the accelerator fire whenever the label's window is active, not only
    // when the label has focus.
    FShortcut->setContext(Qt::WindowShortcut);
    QObject::connect(FShortcut, &QShortcut::activated, this, [this] { AcceleratorPressed(); });
  }
  Invalidate();
}

void TDLabel::AcceleratorPressed() {
  // Nothing happens when there is no focus control, or when either widget is disabled, or when the
  // target takes no focus.
  if (isEnabled() && FFocusControl && FFocusControl->isEnabled() &&
      FFocusControl->focusPolicy() != Qt::NoFocus)
    FFocusControl->setFocus(Qt::ShortcutFocusReason);
}

void TDLabel::DrawFrame(TColor TopLeft, TColor BottomRight, int32_t Lines, int32_t& X1, int32_t& Y1,
                        int32_t& X2, int32_t& Y2) {
  // A non-positive line count draws nothing and leaves the rectangle unchanged.
  if (Lines <= 0) return;
  // The logical lines become the device pixels between the outer and the
  // inner rectangle.
  const TRect outer = FScale.Rect(X1, Y1, X2, Y2);
  X1 += Lines;
  Y1 += Lines;
  X2 -= Lines;
  Y2 -= Lines;
  // The line width in device pixels is the distance from the outer left edge to the scaled inner
  // X1, but at least 1.
  const int32_t lines = std::max(1, FScale.Edge(X1) - outer.Left);
  FBitmap.Border(outer.Left, outer.Top, outer.Right, outer.Bottom, TopLeft, BottomRight, lines,
                 ef16);
}

void TDLabel::DrawBevel(TBevelCut Cut, int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2) {
  if (Cut == bvNone) return;
  // Every cut other than bvNone and bvLowered draws with the raised colours.
  const bool lowered = Cut == bvLowered;
  DrawFrame(lowered ? clBtnShadow : clBtnHighlight, lowered ? clBtnHighlight : clBtnShadow,
            FBevelWidth, X1, Y1, X2, Y2);
}

void TDLabel::FillBitmap() {
  TDWinControl::FillBitmap();
  // A bitmap of zero size gets no drawing.
  if (FBitmap.Empty()) return;
  // Logical pixels, drawn at the device pixels they cover.
  int32_t x1 = 0, y1 = 0, x2 = width() - 1, y2 = height() - 1;
  // Order of drawing: the single border, the outer bevel, the colour band, the inner bevel, then
  // the face. Each step draws inside the rectangle left by the one before.
  if (FBorderStyle == bsSingle) {
    DrawFrame(clBtnShadow, clBtnHighlight, 1, x1, y1, x2, y2);
    DrawFrame(cl3DDkShadow, cl3DLight, 1, x1, y1, x2, y2);
  }
  DrawBevel(FBevelOuter, x1, y1, x2, y2);
  // With clNone the colour band is not drawn, so BorderWidth takes no room.
  if (FColor != clNone) DrawFrame(FColor, FColor, FBorderWidth, x1, y1, x2, y2);
  DrawBevel(FBevelInner, x1, y1, x2, y2);
  if (FColor != clNone) {
    const TRect face = FScale.Rect(x1, y1, x2, y2);
    DiagonalGradient(FBitmap, face.Left, face.Top, face.Right, face.Bottom, LighterColor(FColor),
                     DarkerColor(FColor));
  }
  // No caption, or the ef00 effect, leaves the bitmap without text.
  if (FCaption.empty() || FFontEffect == ef00) return;

  // The scratch bitmap is created on first need and kept for later fills.
  if (!FBmpText) FBmpText = std::make_unique<TDBitmap>();
  // The scratch bitmap is filled with FColor and made transparent in that colour. Only the text
  // pixels then reach FBitmap when it is rotated or blended. With clNone it is not transparent.
  FBmpText->SetSize(FBitmap.Width(), FBitmap.Height(), clNone);
  FBmpText->SetFullRect();
  FBmpText->Bar(FColor, ef16);
  FBmpText->TransparentColor = FColor;
  FBmpText->Transparent = FColor != clNone;
  // The text rectangle lies one logical pixel inside the face.
  ++x1;
  ++y1;
  --x2;
  --y2;
  // With no rotation and the ef16 effect, the text is drawn straight into FBitmap and the scratch
  // copy is skipped.
  const bool direct = FFontAngle == 0 && FFontEffect == ef16;
  if (FDispl.Enabled()) {
    DrawDispl(direct ? FBitmap : *FBmpText, x1, y1, x2, y2);
  } else {
    TBitmapPainter canvas(direct ? FBitmap : *FBmpText, FScale.Ratio);
    canvas.setFont(font());
    canvas.setPen(palette().color(QPalette::WindowText));
    DrawWrappedText(canvas, QRect(x1, y1, x2 - x1 + 1, y2 - y1 + 1), FAlignment, FFontShadow,
                    FWordWrap, FCaption, FLayout);
    canvas.end(); // before the painter's own image goes
  }
  // A rotation uses the effect as well. Without rotation, any effect other than ef16 blends the
  // scratch bitmap at the origin.
  if (FFontAngle != 0)
    FBitmap.BmpRotate(*FBmpText, FFontAngle, FFontEffect);
  else if (FFontEffect != ef16)
    FBitmap.Bmp(0, 0, *FBmpText, FFontEffect);
}

void TDLabel::DrawDispl(TDBitmap& Target, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  // Every '&' is removed, because the display shows no mnemonic.
  const std::u16string text = DelChars(FCaption, u'&');
  // On a scaled screen the segments keep their size in logical pixels and
  // are drawn with as many device pixels.
  const TDispl* displ = &FDispl;
  TDispl scaled;
  // A copy is made only on a scaled screen. The scaled values are capped at 255 because the
  // setters take a byte.
  if (FScale.Ratio != 1) {
    scaled.Assign(FDispl);
    const auto scale = [&](uint8_t V) { return uint8_t(std::min(255, FScale.Edge(V))); };
    scaled.SetSizeX(scale(FDispl.SizeX()));
    scaled.SetSizeY(scale(FDispl.SizeY()));
    scaled.SetSpaceSX(scale(FDispl.SpaceSX()));
    scaled.SetSpaceSY(scale(FDispl.SpaceSY()));
    scaled.SetSizeT(scale(FDispl.SizeT()));
    scaled.SetSpacing(scale(FDispl.Spacing()));
    displ = &scaled;
  }
  const TRect r = FScale.Rect(X1, Y1, X2, Y2);
  const int32_t margin = FScale.Edge(2);
  int32_t w = 0, h = 0;
  // The first Draw, with a null target, only measures the text into w and h.
  displ->Draw(nullptr, 0, 0, text, w, h);
  // Example: with r.Top 0, r.Bottom 99 and h 40, centred text starts at y = 0 + (100-40)/2 = 30.
  // Top and bottom layouts keep a margin of 2 logical pixels, scaled.
  const int32_t y = FLayout == tlTop      ? r.Top + margin
                    : FLayout == tlBottom ? r.Bottom - h - margin
                                          : r.Top + (r.Bottom - r.Top + 1 - h) / 2;
  const int32_t x = FAlignment == taLeftJustify    ? r.Left + margin
                    : FAlignment == taRightJustify ? r.Right - w - margin
                                                   : r.Left + (r.Right - r.Left + 1 - w) / 2;
  displ->Draw(&Target, x, y, text, w, h);
}

} // namespace lentiva
