/*
 * Draws single-line and wrapped text onto a QPainter with optional stepped shadows, "..." cutting
 * and outlining. Widths are always measured with every "&" removed, because drawing treats "&" as
 * an accelerator marker and does not show it. DrawWrappedText splits the text with WrapTextLines
 * and then draws each line through DrawTextLine. DrawTextLine cuts the line with CutText and draws
 * with TextOut. StoreFont and RestoreFont share one saved font and colour slot.
 */
#include "controls/uDrawText.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/uMath.h"
#include "toolkit/uQtBitmap.h"
#include "toolkit/uQtText.h"

namespace lentiva {

// Indexed by TTextLayout, so the order must stay tlTop, tlCenter, tlBottom.
const char16_t* const TextLayoutNames[3] = {u"tlTop", u"tlCenter", u"tlBottom"};

namespace {

struct TSavedFont {
  QFont Font;
  QColor Color;
};

// A function-local static built on first use, so there is only one slot. A second StoreFont
// overwrites the first, and RestoreFont brings back whichever was stored last.
TSavedFont& SavedFont() {
  static TSavedFont saved;
  return saved;
}

// Every "&" is dropped, whatever follows it.
std::u16string WithoutAmpersands(const std::u16string& Text) {
  std::u16string s;
  for (char16_t c : Text)
    if (c != u'&') s += c;
  return s;
}

int Width(const QPainter& Canvas, const std::u16string& Text) {
  return QFontMetrics(Canvas.font()).horizontalAdvance(ToQString(Text));
}

// Single-line, unclipped, "&" marking the accelerator, top-left at (X, Y).
void TextOut(QPainter& Canvas, int X, int Y, const std::u16string& Text) {
  // The 1x1 rectangle is only an anchor. TextDontClip lets the text run past it, and AlignTop
  // makes Y the top of the text rather than its baseline.
  Canvas.drawText(QRect(X, Y, 1, 1),
                  Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::TextDontClip | Qt::AlignLeft |
                      Qt::AlignTop,
                  ToQString(Text));
}

} // namespace

void StoreFont(const QPainter& Canvas) {
  SavedFont().Font = Canvas.font();
  SavedFont().Color = Canvas.pen().color();
}

void RestoreFont(QPainter& Canvas) {
  Canvas.setFont(SavedFont().Font);
  // A pen set from a colour alone is a solid pen of width 1, so any other pen width or style the
  // canvas had is not restored.
  Canvas.setPen(SavedFont().Color);
}

int FontHeight(const QFont& Font) {
  // Without a pixel size, points are converted at 96 pixels per inch: 12 pt gives 12 * 96 / 72 =
  // 16 px.
  return Font.pixelSize() > 0 ? Font.pixelSize() : int(std::lround(Font.pointSizeF() * 96 / 72));
}

int FontSize(const QFont& Font) {
  // The inverse of FontHeight for pixel-sized fonts: 16 px gives 16 * 72 / 96 = 12 pt.
  return Font.pointSizeF() > 0 ? int(std::lround(Font.pointSizeF()))
                               : int(std::lround(Font.pixelSize() * 72.0 / 96));
}

int ShadowDepth(const QPainter& Canvas) {
  // One twentieth of the font height, made non-negative.
  return std::abs(RoundDiv(int32_t(FontHeight(Canvas.font())), int32_t(20)));
}

int TextWidthWithoutAmpersands(const QPainter& Canvas, const std::u16string& Text) {
  return Width(Canvas, WithoutAmpersands(Text));
}

std::u16string CutText(const QPainter& Canvas, const std::u16string& Text, int MaxWidth) {
  // Text that already fits is returned unchanged, so callers can compare the result with the input
  // to tell whether it was cut.
  if (TextWidthWithoutAmpersands(Canvas, Text) <= MaxWidth) return Text;
  // The longest prefix that still fits with "..." after it.
  size_t lo = 0, hi = Text.size();
  while (lo < hi) {
    // Taking the upper middle means lo = mid always moves forward, so the search ends. lo becomes
    // the largest prefix length whose prefix plus "..." fits.
    const size_t mid = (lo + hi + 1) / 2;
    if (TextWidthWithoutAmpersands(Canvas, Text.substr(0, mid) + u"...") <= MaxWidth)
      lo = mid;
    else
      hi = mid - 1;
  }
  std::u16string dots = u"...";
  // When not even one character fits with the dots, the dots are trimmed until they fit. With
  // MaxWidth below one dot's width, the result is empty.
  if (lo > 0 || Width(Canvas, dots) <= MaxWidth) return Text.substr(0, lo) + dots;
  while (!dots.empty() && Width(Canvas, dots) > MaxWidth) dots.pop_back();
  return dots;
}

bool DrawTextLine(QPainter& Canvas, const QRect& Rect, const std::u16string& Text,
                  TAlignment Alignment, int Depth) {
  const std::u16string line = CutText(Canvas, Text, Rect.width());
  const int width = TextWidthWithoutAmpersands(Canvas, line);
  int x = Rect.left();
  // Depth is reserved on the right so the shadow stays inside the inclusive rectangle. With left
  // 0, right 99, Depth 2 and width 40: right-justified x = 99 - 2 - 40 + 1 = 58, and centred x =
  // (99 - 2 - 40 + 1) / 2 = 29.
  if (Alignment == taRightJustify) x = Rect.right() - Depth - width + 1;
  if (Alignment == taCenter) x = Rect.left() + (Rect.right() - Rect.left() - Depth - width + 1) / 2;
  const QPen pen = Canvas.pen();
  const Qt::BGMode mode = Canvas.backgroundMode();
  // The shadow is drawn in gray from the farthest copy inward, one copy per pixel of Depth. A
  // negative Depth steps up and left. The caller's pen and background mode are put back before the
  // main text is drawn on top.
  if (Depth != 0) {
    Canvas.setBackgroundMode(Qt::TransparentMode);
    Canvas.setPen(ToQColor(clGray));
    for (int d = Depth; d != 0; d += Depth > 0 ? -1 : 1)
      TextOut(Canvas, x + d, Rect.top() + d, line);
    Canvas.setPen(pen);
    Canvas.setBackgroundMode(mode);
  }
  TextOut(Canvas, x, Rect.top(), line);
  // True when CutText shortened the line.
  return line != Text;
}

std::vector<std::u16string> WrapTextLines(const QPainter& Canvas, const QRect& Rect, bool Wrap,
                                          const std::u16string& Text) {
  const int lineHeight = std::max(QFontMetrics(Canvas.font()).height(), 1);
  // room is how many whole lines fit. Height 50 with 16-pixel lines gives room 3.
  const int room = Rect.height() / lineHeight;
  std::vector<std::u16string> lines;
  std::u16string rest = Text;
  for (;;) {
    bool broke = false;
    size_t lastSpace = std::u16string::npos;
    for (size_t i = 0; i < rest.size(); ++i) {
      const char16_t c = rest[i];
      if (c == u'\r' || c == u'\n') {
        lines.push_back(rest.substr(0, i));
        // A "\r\n" pair counts as a single break.
        const size_t skip = c == u'\r' && i + 1 < rest.size() && rest[i + 1] == u'\n' ? 2 : 1;
        rest.erase(0, i + skip);
        broke = true;
        break;
      }
      // Soft breaks stop once room - 1 lines are taken, so the last line that fits keeps the whole
      // remainder, and DrawTextLine later cuts it with "...". Requiring i >= 1 keeps at least one
      // character per line even when one character is wider than the rectangle.
      if (Wrap && int(lines.size()) < room - 1 && i >= 1 &&
          TextWidthWithoutAmpersands(Canvas, rest.substr(0, i + 1)) > Rect.width()) {
        if (lastSpace != std::u16string::npos) {
          // The blank at the break is dropped, not carried to the next line.
          lines.push_back(rest.substr(0, lastSpace));
          rest.erase(0, lastSpace + 1);
        } else {
          lines.push_back(rest.substr(0, i));
          rest.erase(0, i);
        }
        broke = true;
        break;
      }
      if (c == u' ') lastSpace = i;
    }
    if (!broke) {
      // The remainder always becomes a line, so empty text gives one empty line and a trailing
      // newline gives a trailing empty line.
      lines.push_back(rest);
      break;
    }
  }
  return lines;
}

bool DrawWrappedText(QPainter& Canvas, const QRect& Rect, TAlignment Alignment, int Depth,
                     bool Wrap, const std::u16string& Text, TTextLayout Layout) {
  const int lineHeight = std::max(QFontMetrics(Canvas.font()).height(), 1);
  const std::vector<std::u16string> lines = WrapTextLines(Canvas, Rect, Wrap, Text);
  const int total = int(lines.size()) * lineHeight;
  int y = Rect.top();
  // With top 0, bottom 49 (height 50) and two 16-pixel lines (total 32): tlBottom starts at 49 -
  // 32 + 1 = 18, and tlCenter at (50 - 32 + 1) / 2 = 9.
  if (Layout == tlBottom) y = Rect.bottom() - total + 1;
  if (Layout == tlCenter) y = Rect.top() + (Rect.height() - total + 1) / 2;
  bool cut = false;
  for (const std::u16string& line : lines) {
    // DrawTextLine is called before "|| cut", so every line is still drawn after one has been cut.
    cut = DrawTextLine(Canvas, QRect(Rect.left(), y, Rect.width(), lineHeight), line, Alignment,
                       Depth) ||
          cut;
    y += lineHeight;
  }
  return cut;
}

void DrawShadowText(QPainter& Canvas, int X, int Y, const std::u16string& Text, TColor TextColor,
                    TColor BackColor) {
  TColor shadow;
  // With no background, the shadow is the text colour shifted by 64: darker when the byte at bits
  // 16 to 23 of its packed HLS value is 128 or more, lighter otherwise. With a background, the
  // shadow is a mix of text and background, drawn opaque.
  if (BackColor == clNone) {
    Canvas.setBackgroundMode(Qt::TransparentMode);
    const int l = int((ColorToHLS(ColorToRGB(TextColor)) >> 16) & 0xFF);
    shadow = ShiftLightness(TextColor, l >= 128 ? -64 : 64);
  } else {
    Canvas.setBackgroundMode(Qt::OpaqueMode);
    Canvas.setBackground(ToQColor(BackColor));
    shadow = MixColors(TextColor, BackColor);
  }
  // The shadow offset grows with the point size: 12 pt gives 1 pixel, 16 pt gives 2.
  const int s = FontSize(Canvas.font()) / 16 + 1;
  Canvas.setPen(ToQColor(shadow));
  TextOut(Canvas, X + s, Y + s, Text);
  // The painter is left with a transparent background and a TextColor pen, not the state it came
  // with.
  Canvas.setBackgroundMode(Qt::TransparentMode);
  Canvas.setPen(ToQColor(TextColor));
  TextOut(Canvas, X, Y, Text);
}

void DrawOutlinedText(QPainter& Canvas, const QRect& Rect, const std::u16string& Text, TColor C3,
                      TColor C2, TColor Main, TAlignment Alignment, TTextLayout Layout) {
  const struct {
    int DX, DY;
    TColor Color;
  } passes[] = {{1, -1, MixColors(C3, C2)},
                {-1, 1, MixColors(C3, C2)},
                {1, 1, C3},
                {-1, -1, C2},
                {0, 0, Main}};
  // Four one-pixel diagonal copies are drawn first: C3 down-right, C2 up-left, and their mix on
  // the other two diagonals. Main is drawn last at the true position so it sits on top. Every pass
  // wraps the text and has no stepped shadow.
  for (const auto& p : passes) {
    Canvas.setPen(ToQColor(p.Color));
    DrawWrappedText(Canvas, Rect.translated(p.DX, p.DY), Alignment, 0, true, Text, Layout);
  }
}

} // namespace lentiva
