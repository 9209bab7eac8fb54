/*
 * Implements the drawn push button. Events only update flags (hover, focus, down) and call
 * update(); each paint rebuilds FBitmap in device pixels, layer by layer, and copies it to the
 * screen. DrawFace first fills the face, loads the glyph and plays the press sound when the
 * pressed state changed. It then calls DrawBackground, then DrawContent (arrow, symbol, or glyph
 * and caption), and last DrawStateMarks for rings, hover light and focus. Captions go through
 * ButtonCaption. The Escape shortcut of cancel buttons goes through PressCancelButton.
 */
#include "controls/uDButton.h"

#include <QDialog>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QShortcut>

#include <algorithm>

#include "controls/uDWinControl.h"
#include "controls/uDrawText.h"
#include "framework/uDIniFile.h"
#include "framework/uFiles.h"
#include "toolkit/uQtBitmap.h"
#include "toolkit/uQtText.h"
#include "util/uStrings.h"

namespace lentiva {

// These tables are indexed by the enum values in their declared order.
const char16_t* const HighlightNames[7] = {u"hlNone",    u"hlRect",    u"hlBar",       u"hlRectMov",
                                           u"hlBarHorz", u"hlBarVert", u"hlUnderlight"};
const char16_t* const ButtonLayoutNames[4] = {u"blGlyphLeft", u"blGlyphRight", u"blGlyphTop",
                                              u"blGlyphBottom"};
const char16_t* const ButtonSoundEvents[2] = {u"BDown", u"BUp"};
const char16_t* const ButtonSoundDescriptions[2] = {u"A button is pressed",
                                                    u"A button is released"};

namespace {

// 16.16 fixed-point factors of ScaleColor.
constexpr uint32_t Scale125 = 81920, Scale075 = 49152, ScaleHover = 21504;

// These are the ring colours for a default button, a cancel button and a button that is both.
struct TFrameColors {
  TColor Default, Cancel, Both;
};

// Fixed once: distinct border colours where the scheme has them, otherwise
// colours that stand out.
const TFrameColors& FrameColors() {
  // The static is computed on the first call, so later changes to the colour scheme are not picked
  // up.
  static const TFrameColors colors = [] {
    const TColor face = ColorToRGB(clBtnFace), active = ColorToRGB(clActiveBorder),
                 inactive = ColorToRGB(clInactiveBorder);
    // When any two of the three scheme colours coincide, the rings could not be told apart, so
    // fixed colours are used instead.
    if (face == active || face == inactive || active == inactive)
      return TFrameColors{clLime, clRed, clYellow};
    return TFrameColors{active, inactive, MixColors(active, inactive)};
  }();
  return colors;
}

// The match is exact and case-sensitive. Orient is 0 for Up, 1 for Left, 2 for Down and 3 for
// Right, and DrawContent hands it to DrawArrow.
bool IsArrowCaption(const std::u16string& C, int& Orient) {
  static const char16_t* const names[4] = {u"Up", u"Left", u"Down", u"Right"};
  for (int i = 0; i < 4; ++i)
    if (C == names[i]) {
      Orient = i;
      return true;
    }
  return false;
}

bool IsLower(char16_t C) {
  return C >= u'a' && C <= u'z';
}
bool IsUpper(char16_t C) {
  return C >= u'A' && C <= u'Z';
}

} // namespace

// Example: if ControlNameToText gives "SaveAs" and the caption is "/...", a space goes in at the
// lower-to-upper boundary, giving "Save As...", and then "&Save As...".
std::u16string ButtonCaption(const std::u16string& Name, const std::u16string& Caption) {
  std::u16string c = Caption;
  if (!c.empty() && c[0] == u'/') {
    const std::u16string text = ControlNameToText(Name);
    std::u16string words;
    for (size_t i = 0; i < text.size(); ++i) {
      if (i > 0 && IsUpper(text[i]) && IsLower(text[i - 1])) words += u' ';
      words += text[i];
    }
    c = words + c.substr(1);
  }
  // Only the first character is checked, so "Sa&ve" becomes "&Sa&ve". An empty caption stays
  // empty.
  if (!c.empty() && c[0] != u'&') c = u"&" + c;
  return c;
}

TDButton::TDButton(const std::u16string& Name, const std::u16string& Caption, QWidget* Parent)
    : QPushButton(Parent) {
  setObjectName(ToQString(Name));
  // The bitmap covers every pixel, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
  resize(75, 25);
  SetCaption(Caption);
  // Clicks go through Clicked so that toggling, OnClick and the modal result happen in that order.
  QObject::connect(this, &QAbstractButton::clicked, this, [this] { Clicked(); });
}

TDButton::~TDButton() = default;

std::u16string TDButton::Caption() const {
  return FCaption;
}

void TDButton::SetPlainCaption(bool Value) {
  if (FPlainCaption == Value) return;
  // The caption is rebuilt from text without "&". Clearing FCaption keeps SetCaption's
  // unchanged-caption shortcut from skipping the rebuild.
  const std::u16string caption = DelChars(FCaption, u'&');
  FPlainCaption = Value;
  FCaption.clear();
  SetCaption(caption);
}

void TDButton::SetCaption(const std::u16string& Value) {
  std::u16string c = ButtonCaption(FromQString(objectName()), Value);
  if (FPlainCaption) {
    // Every "&" shows as itself: none marks a key.
    c.clear();
    // A doubled "&" is shown by Qt as one literal "&".
    for (char16_t ch : Value) {
      if (ch == u'&') c += u'&';
      c += ch;
    }
  }
  // An empty FCaption always passes, so a first caption is set even when it equals the empty
  // string.
  if (c == FCaption && !FCaption.empty()) return;
  FCaption = c;
  int orient;
  // The text carries the accelerator; Qt takes the letter after "&".
  setText(ToQString(IsArrowCaption(Value, orient) ? Value : c));
  update();
}

void TDButton::SetDown(bool Value) {
  if (FDown == Value) return;
  FDown = Value;
  // FLastDown follows too, so DrawFace sees no change of pressed state and plays no sound for a
  // change made in code.
  FLastDown = Value;
  update();
}

void TDButton::SetMargin(int32_t Value) {
  if (Value < -1) return;
  Set(FMargin, Value);
}

void TDButton::SetCancel(bool Value) {
  if (FCancel == Value) return;
  Set(FCancel, Value);
  // Any earlier shortcut is removed, so switching Cancel off leaves no Escape key behind.
  delete FCancelKey;
  FCancelKey = nullptr;
  if (!Value) return;
  FCancelKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  FCancelKey->setContext(Qt::WindowShortcut);
  // Several cancel buttons in one window make the key ambiguous; each press
  // then still presses one of them.
  QObject::connect(FCancelKey, &QShortcut::activated, this,
                   [this] { PressCancelButton(*window()); });
  QObject::connect(FCancelKey, &QShortcut::activatedAmbiguously, this,
                   [this] { PressCancelButton(*window()); });
}

bool PressCancelButton(QWidget& Window) {
  QList<TDButton*> buttons = Window.findChildren<TDButton*>();
  // When the window is itself a button, it is tried before its children.
  if (auto* self = dynamic_cast<TDButton*>(&Window)) buttons.prepend(self);
  for (TDButton* b : buttons)
    if (b->Cancel() && b->isVisible() && b->isEnabled()) {
      b->click();
      return true;
    }
  return false;
}

void TDButton::SetGlyph(std::unique_ptr<TDBitmap> Glyph) {
  FGlyph = std::move(Glyph);
  // The cached device copy is dropped so DeviceGlyph rescales the new glyph. FGlyphLooked stops
  // LoadGlyph from replacing it from disk.
  FDeviceGlyph.reset();
  FGlyphLooked = true;
  update();
}

void TDButton::Clicked() {
  if (!isEnabled()) return;
  if (FAutoChange) {
    // The state flips before OnClick runs, so the handler sees the new Down value.
    FDown = !FDown;
    update();
  }
  if (OnClick) OnClick(*this);
  // The result applies only when the top-level window is a QDialog, and 0 means none.
  if (FModalResult != 0)
    if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->done(FModalResult);
}

void TDButton::resizeEvent(QResizeEvent* Event) {
  // Small buttons get no mask, so their corners stay square.
  FSmall = width() <= 22 && height() <= 22;
  // Example: 75 x 25 gives 12 here, and the mask corners use a radius of 6.
  FEllipseSize = std::min(width(), height()) / 2;
  if (FSmall) {
    clearMask();
  } else {
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width() + 1, height() + 1), FEllipseSize / 2.0,
                        FEllipseSize / 2.0);
    // The path is one pixel larger so that the right and bottom edge pixels fall inside the mask.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
  }
  QPushButton::resizeEvent(Event);
}

void TDButton::enterEvent(QEnterEvent* Event) {
  FHighNow = true;
  update();
  QPushButton::enterEvent(Event);
}

void TDButton::leaveEvent(QEvent* Event) {
  FHighNow = false;
  update();
  QPushButton::leaveEvent(Event);
}

void TDButton::focusInEvent(QFocusEvent* Event) {
  FIsFocused = true;
  update();
  QPushButton::focusInEvent(Event);
}

void TDButton::focusOutEvent(QFocusEvent* Event) {
  FIsFocused = false;
  update();
  QPushButton::focusOutEvent(Event);
}

void TDButton::changeEvent(QEvent* Event) {
  if (Event->type() == QEvent::FontChange || Event->type() == QEvent::EnabledChange) update();
  QPushButton::changeEvent(Event);
}

void TDButton::LoadGlyph() {
  if (FGlyphLooked) return;
  FGlyphLooked = true;
  const std::u16string file =
      Folders.GraphicsDir + u"Images/" + ControlNameToText(FromQString(objectName())) + u".png";
  if (!FileExistsEx(file)) return;
  auto glyph = std::make_unique<TDBitmap>();
  if (!glyph->LoadFromFile(file) || glyph->Empty()) return;
  const int32_t maxH = height() - 6;
  // Tall glyphs are shrunk to 6 less than the button's height, keeping their aspect. Example: 32 x
  // 32 in a 25-high button gives maxH 19 and a width of 32 * 19 / 32 = 19.
  if (maxH > 0 && glyph->Height() > maxH) {
    const int32_t w = std::max<int32_t>(1, glyph->Width() * maxH / glyph->Height());
    auto scaled = std::make_unique<TDBitmap>();
    scaled->Transparent = glyph->Transparent;
    scaled->TransparentColor = glyph->TransparentColor;
    scaled->Resize(w, maxH, nullptr, glyph.get());
    glyph = std::move(scaled);
  }
  FGlyph = std::move(glyph);
}

void TDButton::PlayButtonSound(bool Pressed) {
  if (!Controls.ButtonSoundHook) return;
  QScreen* s = screen();
  if (!s) return;
  const QRect work = s->availableGeometry();
  // x() is relative to the parent, so the parent's global left is added before the work area's
  // left is taken away. Example: parent at 200, x 100, width 75, work area from 0 and 1920 wide
  // give 337 and 1919.
  const int32_t parentLeft = parentWidget() ? parentWidget()->mapToGlobal(QPoint(0, 0)).x() : 0;
  Controls.ButtonSoundHook(Pressed ? 1 : 0, x() + width() / 2 + parentLeft - work.left(),
                           work.width() - 1);
}

void TDButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const double ratio = PaintRatio(p);
  // A toggle that is down shows as up while the mouse holds it, and the other way round.
  const bool pressed = isDown() != FDown;
  // In the middle of a toggle the face would flicker through a third state.
  const bool skip = FAutoChange && pressed != FDown && pressed != FLastDown && !FBitmap.Empty() &&
                    ratio == FScale.Ratio;
  FScale.Ratio = ratio;
  if (!skip) DrawFace(pressed);
  DrawToDC(p, FBitmap, 0, 0, ratio);
}

const TDBitmap* TDButton::DeviceGlyph() {
  if (!FGlyph || FGlyph->Empty()) return nullptr;
  // At ratio 1 the glyph is used as it is, with no copy.
  if (FScale.Ratio == 1) return FGlyph.get();
  const int32_t w = FScale.Edge(FGlyph->Width()), h = FScale.Edge(FGlyph->Height());
  // The scaled copy is reused until the edge sizes it needs change.
  if (!FDeviceGlyph || FDeviceGlyph->Width() != w || FDeviceGlyph->Height() != h) {
    FDeviceGlyph = std::make_unique<TDBitmap>();
    FDeviceGlyph->Transparent = FGlyph->Transparent;
    FDeviceGlyph->TransparentColor = FGlyph->TransparentColor;
    FDeviceGlyph->Resize(w, h, nullptr, FGlyph.get());
  }
  return FDeviceGlyph.get();
}

void TDButton::DrawFace(bool Pressed) {
  // Positions are logical pixels; the bitmap holds the device pixels.
  const TPixelScale& s = FScale;
  // The bitmap is sized in device pixels, while all later positions are logical and pass through
  // FScale.
  FBitmap.SetSize(s.Edge(width()), s.Edge(height()), clNone);
  FBitmap.SetFullRect();
  FBitmap.Bar(clBtnFace, ef16);
  // The sound fires from drawing, once for each change of the pressed state shown.
  if (Pressed != FLastDown) {
    PlayButtonSound(Pressed);
    FLastDown = Pressed;
  }
  LoadGlyph();
  // The 2-pixel inset leaves room for the two outline rings.
  QRect face(2, 2, width() - 4, height() - 4); // inclusive edges 2 .. w - 3
  DrawBackground(Pressed, face);
  // Pressed content moves one pixel right and down; the background does not.
  if (Pressed) face.translate(1, 1);
  const bool arrow = !DrawContent(face);
  DrawStateMarks(Pressed, arrow);
}

void TDButton::DrawBackground(bool Pressed, const QRect& Face) {
  // In 16.16 fixed point, 81920 is 1.25 and 49152 is 0.75. Small buttons and an untextured window
  // get a flat bar, lighter when pressed.
  const TRect r = FScale.Rect(Face.left(), Face.top(), Face.right(), Face.bottom());
  // Pressed (or down), the gradient runs the other way: the face looks sunk.
  if (!FSmall && Controls.WindowOptions.BackgroundTexture)
    DiagonalGradient(FBitmap, r.Left, r.Top, r.Right, r.Bottom,
                     ScaleColor(FColor, Pressed ? Scale075 : Scale125),
                     ScaleColor(FColor, Pressed ? Scale125 : Scale075));
  else
    FBitmap.Bar(r.Left, r.Top, r.Right, r.Bottom, Pressed ? LighterColor(FColor) : FColor, ef16);
}

bool TDButton::DrawContent(const QRect& Face) {
  int orient;
  if (IsArrowCaption(FromQString(text()), orient)) {
    // The arrow area starts at 1, 1, not at the face's corner.
    const TRect r = FScale.Rect(1, 1, Face.right(), Face.bottom());
    FBitmap.DrawArrow(r.Left, r.Top, r.Right, r.Bottom, FDown, FHighNow && isEnabled(), orient,
                      ef16);
    return false;
  }
  const std::u16string plain = DelChars(FCaption, u'&');
  // Only small buttons whose caption, without "&", is exactly "<<" or "..." get a symbol.
  if (FSmall && (plain == u"<<" || plain == u"...")) {
    DrawSymbol(Face, plain == u"<<");
    return true;
  }
  QRect textRect = Face;
  if (const TDBitmap* glyph = DeviceGlyph()) {
    const QPoint at = PlaceGlyph(Face, textRect);
    FBitmap.Bmp(FScale.Edge(at.x()), FScale.Edge(at.y()), *glyph, isEnabled() ? ef16 : ef04);
  }
  DrawCaption(textRect);
  return true;
}

void TDButton::DrawSymbol(const QRect& Face, bool Back) {
  // Drawn, not written: a small button's text would be cut to a dot, and
  // lines drawn at the screen's pixel ratio stay sharp at any scale.
  TBitmapPainter canvas(FBitmap, FScale.Ratio);
  canvas.setRenderHint(QPainter::Antialiasing);
  const QColor colour = ToQColor(isEnabled() ? FTextColor : clBtnShadow);
  // unit is a sixteenth of the face's shorter side, so the symbol scales with it; a 14 x 14 face
  // gives 0.875.
  const QPointF c = QRectF(Face).center() + QPointF(0.5, 0.5);
  const qreal unit = std::min(Face.width(), Face.height()) / 16.0;
  if (Back) {
    canvas.setPen(QPen(colour, 1.6 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    canvas.setBrush(Qt::NoBrush);
    // Each chevron has its tip 2 units left of dx and its arms 2 units right of it, 4 units up and
    // down.
    for (const qreal dx : {-2.5, 2.0}) {
      const QPointF chevron[] = {c + QPointF((dx + 2) * unit, -4 * unit),
                                 c + QPointF((dx - 2) * unit, 0),
                                 c + QPointF((dx + 2) * unit, 4 * unit)};
      canvas.drawPolyline(chevron, 3);
    }
  } else {
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(colour);
    // The three dots are 4 units apart, 2.5 units below the centre, with a radius of 1.7 units.
    for (const qreal dx : {-4.0, 0.0, 4.0})
      canvas.drawEllipse(c + QPointF(dx * unit, 2.5 * unit), 1.7 * unit, 1.7 * unit);
  }
  canvas.end();
}

QPoint TDButton::PlaceGlyph(const QRect& Face, QRect& TextRect) {
  FMargin = 6;
  FSpacing = 2;
  // Placement uses the logical glyph size; DrawContent converts the result to device pixels.
  const int32_t gw = FGlyph->Width(), gh = FGlyph->Height();
  // Example: a 16 x 16 glyph on a 71 x 21 face at 2, 2 lands at 29, 4.
  QPoint at(Face.left() + (Face.width() - gw) / 2, Face.top() + (Face.height() - gh) / 2);
  if (FCaption.empty()) return at; // a glyph alone sits in the middle
  switch (FLayout) {
  case blGlyphLeft:
    // Example: with the face's left at 2 and a 16-wide glyph, the glyph sits at x 8 and the text
    // starts at 2 + 6 + 16 + 2 = 26.
    at.setX(Face.left() + FMargin);
    TextRect.setLeft(TextRect.left() + FMargin + gw + FSpacing);
    break;
  case blGlyphRight:
    at.setX(width() - FMargin - gw);
    TextRect.setRight(TextRect.right() - gw - FSpacing);
    break;
  case blGlyphTop:
    at.setY(Face.top() + FMargin);
    TextRect.setTop(TextRect.top() + FMargin + gh + FSpacing);
    break;
  case blGlyphBottom:
    at.setY(height() - FMargin - gh);
    TextRect.setBottom(TextRect.bottom() - gh - FSpacing);
    break;
  }
  return at;
}

void TDButton::DrawCaption(const QRect& TextRect) {
  bool cut = false;
  if (!FCaption.empty()) {
    QFont f = font();
    // A toggle that is up reads as plain text: struck-out words read as
    // withdrawn. Down, it is underlined and its face sunk.
    f.setUnderline(FAutoChange && FDown);
    TBitmapPainter canvas(FBitmap, FScale.Ratio);
    canvas.setFont(f);
    canvas.setPen(ToQColor(isEnabled() ? FTextColor : clBtnShadow));
    // The result says whether the caption had to be cut, and it decides the tooltip below.
    cut =
        DrawWrappedText(canvas, TextRect, taCenter, ShadowDepth(canvas), true, FCaption, tlCenter);
    canvas.end();
  }
  // A cut caption shows whole as the tooltip.
  if (cut) {
    // A hint set from outside (the default an options row names) stays.
    if (toolTip().isEmpty() || FHintFromCut) {
      setToolTip(ToQString(DelChars(FCaption, u'&')));
      FHintFromCut = true;
    }
  } else if (FHintFromCut) {
    setToolTip(QString());
    FHintFromCut = false;
  }
}

void TDButton::DrawStateMarks(bool Pressed, bool Arrow) {
  const TPixelScale& s = FScale;
  const int32_t w = width(), h = height();
  const bool enabled = isEnabled();
  // Outlines along the logical pixels Inset .. w - 1 - Inset, drawn through
  // their centres, so that a line one logical pixel wide covers whole device
  // pixels.
  const auto ring = [&](TBitmapPainter& Canvas, int32_t Inset, TColor C, double Diameter) {
    Canvas.setPen(QPen(ToQColor(C), 1));
    Canvas.drawRoundedRect(QRectF(Inset + 0.5, Inset + 0.5, w - 1 - 2 * Inset, h - 1 - 2 * Inset),
                           Diameter / 2, Diameter / 2);
  };
  if (isDefault() || FCancel) {
    const TFrameColors& fc = FrameColors();
    // A button that is both default and cancel gets the mixed colour.
    const TColor c = isDefault() && FCancel ? fc.Both : isDefault() ? fc.Default : fc.Cancel;
    TBitmapPainter canvas(FBitmap, s.Ratio);
    canvas.setBrush(Qt::NoBrush);
    ring(canvas, 2, c, FEllipseSize);
    canvas.end();
  }
  // The hover light is added over the whole bitmap, but never on arrow buttons or when disabled.
  if (!Arrow && FHighNow && enabled) {
    const TColor light = ScaleColor(FColor, ScaleHover);
    if (Controls.WindowOptions.BackgroundTexture)
      DiagonalGradient(FBitmap, 0, 0, FBitmap.Width() - 1, FBitmap.Height() - 1, light, clBlack,
                       efAdd);
    else
      FBitmap.Bar(light, efAdd);
  }
  // Both the flag and hasFocus must hold before the focus tint is drawn.
  if (FIsFocused && hasFocus()) {
    const TRect r = s.Rect(2, 2, w - 3, h - 3);
    FBitmap.Bar(r.Left, r.Top, r.Right, r.Bottom, clHighlight, ef08);
  }

  // Pressed swaps highlight and shadow, so the edge looks sunk. Small buttons use the face colour
  // for both rings.
  const TColor outer = FSmall ? FColor : Pressed ? clBtnShadow : clBtnHighlight;
  const TColor inner = FSmall ? FColor : Pressed ? clBtnHighlight : clBtnShadow;
  if (FSmall) {
    for (int32_t i = 0; i < 2; ++i) {
      const TRect r = s.Rect(i, i, w - 1 - i, h - 1 - i);
      const TColor c = i == 0 ? outer : inner;
      // The width is measured in device pixels, from this ring's edge to the next logical pixel's,
      // and is at least 1.
      FBitmap.Border(r.Left, r.Top, r.Right, r.Bottom, c, c, std::max(1, s.Edge(i + 1) - r.Left),
                     ef16);
    }
  } else {
    TBitmapPainter canvas(FBitmap, s.Ratio);
    canvas.setBrush(Qt::NoBrush);
    // The outer ring's diameter is 2 larger, so the two rings stay concentric one pixel apart.
    ring(canvas, 0, outer, FEllipseSize + 2);
    ring(canvas, 1, inner, FEllipseSize);
    canvas.end();
  }
}

} // namespace lentiva
