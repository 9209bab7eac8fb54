/*
 * Declares TDLabel and the bevel and border enums with their name tables. Most setters go through
 * Set, which stores the value and invalidates only when it changes, so the next paint calls
 * FillBitmap again. SetTransparent and SetFocusControl store the value without a repaint.
 */
#pragma once
// TDLabel: a drawn label with bevels, a gradient face, a stepped text shadow,
// rotated or blended text and an optional digital display for its caption.
#include <QShortcut>

#include <memory>
#include <string>

#include "controls/uDWinControl.h"
#include "controls/uDrawText.h"
#include "graphics/uDispl.h"

namespace lentiva {

// The order must match BevelCutNames.
enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
extern const char16_t* const BevelCutNames[4];
enum TBorderStyle : uint8_t { bsNone, bsSingle };
extern const char16_t* const BorderStyleNames[2];

class TDLabel : public TDWinControl {
public:
  explicit TDLabel(QWidget* Parent = nullptr);
  ~TDLabel() override;

  const std::u16string& Caption() const { return FCaption; }
  void SetCaption(const std::u16string& Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value) { Set(FAlignment, Value); }
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value) { Set(FBevelInner, Value); }
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value) { Set(FBevelOuter, Value); }
  int32_t BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int32_t Value) { Set(FBevelWidth, Value); }
  int32_t BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int32_t Value) { Set(FBorderWidth, Value); }
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value) { Set(FBorderStyle, Value); }
  TEffect FontEffect() const { return FFontEffect; }
  void SetFontEffect(TEffect Value) { Set(FFontEffect, Value); }
  // 1024 units per full turn.
  int16_t FontAngle() const { return FFontAngle; }
  void SetFontAngle(int16_t Value) { Set(FFontAngle, Value); }
  int32_t FontShadow() const { return FFontShadow; }
  void SetFontShadow(int32_t Value) { Set(FFontShadow, Value); }
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout Value) { Set(FLayout, Value); }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value) { Set(FWordWrap, Value); }
  bool Transparent() const { return FTransparent; }
  // Unlike the other setters, this one does not invalidate.
  void SetTransparent(bool Value) { FTransparent = Value; }
  // The control the caption's accelerator focuses.
  QWidget* FocusControl() const { return FFocusControl; }
  void SetFocusControl(QWidget* Control) { FFocusControl = Control; }
  TDispl& Displ() { return FDispl; }
  void SetDispl(const TDispl& Value) { FDispl.Assign(Value); }

  void FillBitmap() override;

private:
  // The scratch bitmap for rotated or blended text, created on the first fill that needs it.
  std::unique_ptr<TDBitmap> FBmpText;
  TAlignment FAlignment = taLeftJustify;
  TBevelCut FBevelInner = bvNone;
  // A new label shows a raised outer bevel.
  TBevelCut FBevelOuter = bvRaised;
  int32_t FBevelWidth = 1;
  int32_t FBorderWidth = 0;
  TBorderStyle FBorderStyle = bsNone;
  QWidget* FFocusControl = nullptr;
  std::u16string FCaption;
  TEffect FFontEffect = ef16;
  int16_t FFontAngle = 0;
  int32_t FFontShadow = 0;
  TDispl FDispl;
  TTextLayout FLayout = tlCenter;
  bool FTransparent = false;
  bool FWordWrap = false;
  // Owned by the label as its Qt parent and replaced on every caption change.
  QShortcut* FShortcut = nullptr;

  // Comparing first avoids a repaint when the value is unchanged.
  template <typename T> void Set(T& Field, T Value) {
    if (Field == Value) return;
    Field = Value;
    Invalidate();
  }
  // Frames and bevels take the logical rectangle and shrink it.
  void DrawFrame(TColor TopLeft, TColor BottomRight, int32_t Lines, int32_t& X1, int32_t& Y1,
                 int32_t& X2, int32_t& Y2);
  void DrawBevel(TBevelCut Cut, int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2);
  void DrawDispl(TDBitmap& Target, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void AcceleratorPressed();
};

} // namespace lentiva
