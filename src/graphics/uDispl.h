#pragma once
// TDispl: the settings and the renderer of the digital display a label can
// show its caption in: seven- and fifteen-segment positions, dots, colons and
// commas, drawn into the program's bitmap from a built-in 38-character font.
#include <cstdint>
#include <functional>
#include <string>

#include "graphics/uDrawStyle.h"
#include "util/uTypes.h"

namespace lentiva {

class TDBitmap;

// Segments of one position, in font-table order.
constexpr int SegmentCount = 15;
// The font row of a character: 0 blank (every character not listed), 1 "-",
// 2..11 the digits, 12..37 the letters of either case.
int DisplFontRow(char16_t C);

class TDispl : public TObject {
public:
  TDispl() = default;
  TDispl(const TDispl&) = delete;
  TDispl& operator=(const TDispl&) = delete;
  // Copies the settings (not the change notification).
  void Assign(const TDispl& Source);

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  const std::u16string& Format() const { return FFormat; }
  void SetFormat(const std::u16string& Value);
  uint8_t SizeX() const { return FSizeX; }
  void SetSizeX(uint8_t Value) { SetByte(FSizeX, Value); }
  uint8_t SizeY() const { return FSizeY; }
  void SetSizeY(uint8_t Value) { SetByte(FSizeY, Value); }
  uint8_t SpaceSX() const { return FSpaceSX; }
  void SetSpaceSX(uint8_t Value) { SetByte(FSpaceSX, Value); }
  uint8_t SpaceSY() const { return FSpaceSY; }
  void SetSpaceSY(uint8_t Value) { SetByte(FSpaceSY, Value); }
  uint8_t SizeT() const { return FSizeT; }
  void SetSizeT(uint8_t Value) { SetByte(FSizeT, Value); }
  uint8_t Spacing() const { return FSpacing; }
  void SetSpacing(uint8_t Value) { SetByte(FSpacing, Value); }
  TColor ColorA() const { return FColorA; }
  void SetColorA(TColor Value);
  TColor ColorD() const { return FColorD; }
  void SetColorD(TColor Value);
  uint8_t Size() const { return FSize; }
  // A preset of thickness and spacing, segment lengths and gaps.
  void SetSize(uint8_t Value);

  // Raised by Enabled and Format always, by the others while enabled.
  std::function<void()> OnChange;

  // Draws Text at (X, Y) into Bitmap, or only measures it when Bitmap is null.
  // Width is the final horizontal advance, Height one more than the lowest
  // pixel row drawn (both relative to X and Y).
  void Draw(TDBitmap* Bitmap, int32_t X, int32_t Y, const std::u16string& Text, int32_t& Width,
            int32_t& Height) const;
  // The segments a position lights for a character: bit k for segment k.
  static uint16_t LitSegments(char16_t C, bool FifteenSegments);

private:
  bool FEnabled = false;
  std::u16string FFormat;
  uint8_t FSizeX = 4, FSizeY = 4, FSpaceSX = 2, FSpaceSY = 2, FSizeT = 1, FSpacing = 0;
  TColor FColorA = 255, FColorD = 128;
  uint8_t FSize = 0;

  void SetByte(uint8_t& Field, uint8_t Value);
  void Changed(bool Always);
};

} // namespace lentiva
