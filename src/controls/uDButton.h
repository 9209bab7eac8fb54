#pragma once
// TDButton: the program's drawn push button: rounded shape, gradient face,
// glyph from the graphics folder, automatic accelerator, toggle behaviour,
// hover light and the press and release sound events. The face is drawn at
// the device pixel ratio of the screen, sharp at any scale factor. A small
// button captioned "<<" or "..." draws that as a symbol (two chevrons, three
// dots): its room would cut the text to a dot. A button that is down (a
// toggle, or the chosen one of a pair) shows a sunk face, its gradient
// reversed; a toggle that is up shows its caption plain rather than struck
// out, which would read as withdrawn.
#include <QPushButton>

class QShortcut;

#include <functional>
#include <memory>
#include <string>

#include "controls/uDWinControl.h"
#include "graphics/uDBitmap.h"

namespace lentiva {

enum THighlight : uint8_t { hlNone, hlRect, hlBar, hlRectMov, hlBarHorz, hlBarVert, hlUnderlight };
extern const char16_t* const HighlightNames[7];
enum TButtonLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
extern const char16_t* const ButtonLayoutNames[4];

// The caption a button shows: "/" becomes its name as words, and a caption
// without "&" in front gets one, so that its first letter is the accelerator.
std::u16string ButtonCaption(const std::u16string& Name, const std::u16string& Caption);

// The two sound events of the buttons, in registration order; disabled by
// default. Playing them is left to the sound events, which install the hook:
// Event is the new pressed state (0 or 1), Position the button's centre
// across the monitor's work area of width Width + 1.
extern const char16_t* const ButtonSoundEvents[2];
// What each of them sounds for, as the sounds dialog describes it.
extern const char16_t* const ButtonSoundDescriptions[2];
// The hook is Controls.ButtonSoundHook.

// Presses the first visible and enabled cancel button of the window, as
// Escape does; false when it has none.
bool PressCancelButton(QWidget& Window);

class TDButton : public QPushButton {
public:
  // The name is needed first: the caption "/" and the glyph come from it.
  TDButton(const std::u16string& Name, const std::u16string& Caption, QWidget* Parent = nullptr);
  ~TDButton() override;

  std::u16string Caption() const;
  void SetCaption(const std::u16string& Value);
  bool Down() const { return FDown; }
  void SetDown(bool Value);
  bool AutoChange() const { return FAutoChange; }
  void SetAutoChange(bool Value) { Set(FAutoChange, Value); }
  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { Set(FColor, Value); }
  // The caption's colour while enabled (clBtnText unless set): a button
  // that shows a colour as its face draws its text in the contrasting one.
  TColor TextColor() const { return FTextColor; }
  void SetTextColor(TColor Value) { Set(FTextColor, Value); }
  // A caption shown as it is, without a keyboard accelerator: for buttons
  // whose caption is a value (a colour's name), which a label beside them
  // gives the key.
  bool PlainCaption() const { return FPlainCaption; }
  void SetPlainCaption(bool Value);
  THighlight Highlight() const { return FHighlight; }
  void SetHighlight(THighlight Value) { Set(FHighlight, Value); }
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value) { Set(FLayout, Value); }
  int32_t Spacing() const { return FSpacing; }
  void SetSpacing(int32_t Value) { Set(FSpacing, Value); }
  int32_t Margin() const { return FMargin; }
  // Values below -1 are refused.
  void SetMargin(int32_t Value);
  // Escape in the button's window presses a cancel button; with several, the
  // first one that is visible and enabled.
  bool Cancel() const { return FCancel; }
  void SetCancel(bool Value);
  // A dialog holding the button closes with this result when it is clicked.
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int Value) { FModalResult = Value; }
  bool IsSmall() const { return FSmall; }
  bool IsHighlighted() const { return FHighNow; }
  bool IsFocused() const { return FIsFocused; }
  // The glyph; loaded on the first paint unless set before.
  TDBitmap* Glyph() const { return FGlyph.get(); }
  void SetGlyph(std::unique_ptr<TDBitmap> Glyph);
  // The face as drawn last, in the device pixels of PixelScale.
  const TDBitmap& Bitmap() const { return FBitmap; }
  const TPixelScale& PixelScale() const { return FScale; }

  std::function<void(TDButton& Sender)> OnClick;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void changeEvent(QEvent* Event) override;

private:
  TDBitmap FBitmap;
  TPixelScale FScale;
  bool FSmall = false;
  THighlight FHighlight = hlUnderlight;
  bool FHighNow = false;
  bool FDown = false;
  bool FLastDown = false;
  bool FAutoChange = false;
  TColor FColor = clBtnFace;
  TColor FTextColor = clBtnText;
  bool FPlainCaption = false;
  TButtonLayout FLayout = blGlyphLeft;
  int32_t FSpacing = 4;
  int32_t FMargin = -1;
  bool FIsFocused = false;
  bool FCancel = false;
  QShortcut* FCancelKey = nullptr;
  int FModalResult = 0;
  int32_t FEllipseSize = 0;
  std::unique_ptr<TDBitmap> FGlyph;
  // The glyph at the device pixel ratio the face is drawn at.
  std::unique_ptr<TDBitmap> FDeviceGlyph;
  bool FGlyphLooked = false;
  std::u16string FCaption;
  // The tooltip shows the caption because it was cut; a hint set from outside
  // is left alone.
  bool FHintFromCut = false;

  template <typename T> void Set(T& Field, T Value) {
    if (Field == Value) return;
    Field = Value;
    update();
  }
  void Clicked();
  void LoadGlyph();
  void PlayButtonSound(bool Pressed);
  // The face is drawn in layers: background, content, then the rings and
  // lights that show the button's state.
  void DrawFace(bool Pressed);
  void DrawBackground(bool Pressed, const QRect& Face);
  // Glyph and caption inside Face; false when the caption is an arrow.
  bool DrawContent(const QRect& Face);
  // Where the glyph goes inside Face; TextRect loses the glyph's room.
  QPoint PlaceGlyph(const QRect& Face, QRect& TextRect);
  void DrawCaption(const QRect& TextRect);
  // The captions "<<" and "..." of a small button, as a symbol.
  void DrawSymbol(const QRect& Face, bool Back);
  void DrawStateMarks(bool Pressed, bool Arrow);
  const TDBitmap* DeviceGlyph();
};

} // namespace lentiva
