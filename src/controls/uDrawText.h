#pragma once
// Text on a painter the way the program's controls draw it: a stepped
// shadow, text cut with "..." to a width, wrapping into a rectangle, shadowed
// and outlined text. The painter's font and pen colour are the canvas's font;
// its background mode and brush are the canvas's brush (opaque = solid).
#include <QFont>
#include <QPainter>
#include <QRect>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/uDrawStyle.h"

namespace lentiva {

enum TTextLayout : uint8_t { tlTop, tlCenter, tlBottom };
extern const char16_t* const TextLayoutNames[3];

// One shared saved font: family, size, style and the colour.
void StoreFont(const QPainter& Canvas);
void RestoreFont(QPainter& Canvas);

// The font's height in pixels and its size in points.
int FontHeight(const QFont& Font);
int FontSize(const QFont& Font);

int ShadowDepth(const QPainter& Canvas);
// The width of a text as drawn, "&" characters left out.
int TextWidthWithoutAmpersands(const QPainter& Canvas, const std::u16string& Text);
std::u16string CutText(const QPainter& Canvas, const std::u16string& Text, int Width);
// Rectangles are inclusive (Right and Bottom are pixels of it).
bool DrawTextLine(QPainter& Canvas, const QRect& Rect, const std::u16string& Text,
                  TAlignment Alignment, int Depth);
// The lines DrawWrappedText draws: hard breaks always, soft ones at blanks
// (or inside a word without one) while Wrap is set and room is left.
std::vector<std::u16string> WrapTextLines(const QPainter& Canvas, const QRect& Rect, bool Wrap,
                                          const std::u16string& Text);
bool DrawWrappedText(QPainter& Canvas, const QRect& Rect, TAlignment Alignment, int Depth,
                     bool Wrap, const std::u16string& Text, TTextLayout Layout);
void DrawShadowText(QPainter& Canvas, int X, int Y, const std::u16string& Text, TColor TextColor,
                    TColor BackColor);
void DrawOutlinedText(QPainter& Canvas, const QRect& Rect, const std::u16string& Text, TColor C3,
                      TColor C2, TColor Main, TAlignment Alignment, TTextLayout Layout);

} // namespace lentiva
