/*
 * Draws the run graph into the control's bitmap: the plot area, its grid and frame, one polyline
 * per series from the history, the requested share as a dashed step line, and finally the text
 * (scale, legend, time axis) through a painter laid over the same bitmap. Plot coordinates are
 * bitmap pixels, so the text positions, which are logical, are derived from them by dividing by
 * the ratio. SetHistory only stores the pointer and invalidates; all drawing happens in FillBitmap
 * when the control asks for its bitmap.
 */
#include "app/uRunGraph.h"

#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>

#include "framework/uDictionary.h"
#include "toolkit/uQtBitmap.h"
#include "toolkit/uQtPicture.h"
#include "toolkit/uQtText.h"

namespace lentiva {

namespace {
constexpr TColor BackColor = 0xFFFFFF;
constexpr TColor GridColor = 0xE0E0E0;
constexpr TColor FrameColor = 0xA0A0A0;
constexpr TColor TextColor = 0x404040;
} // namespace

TRunGraph::TRunGraph(QWidget* Parent) : TDWinControl(Parent) {
  setObjectName("RunGraph");
  setToolTip("The last five minutes: total processor usage, the burn share the burn threads "
             "achieved and the speed left for other programs; the dashed line is the burn "
             "share asked for");
}

// Invalidating makes the next repaint call FillBitmap again with the new figures.
void TRunGraph::SetHistory(const TRunHistory* History) {
  FHistory = History;
  Invalidate();
}

void TRunGraph::FillBitmap() {
  TDWinControl::FillBitmap();
  if (FBitmap.Empty()) return;
  const double r = FScale.Ratio;
  QFont small = font();
  // One pixel smaller than the control's font, never below 8; a font sized in points has no pixel
  // size (0 or less), so 10 is used instead.
  small.setPixelSize(std::max(8, font().pixelSize() > 0 ? font().pixelSize() - 1 : 10));
  const QFontMetrics metrics(small);
  const int line = metrics.height();

  // Logical layout: the legend on top, the scale on the left, the time below.
  const int left = metrics.horizontalAdvance(QStringLiteral("100 %")) + 6;
  // Room is kept above the plot for the legend line and below it for the time labels, each one
  // text line plus 4 pixels.
  const int top = line + 4, right = width() - 8, bottom = height() - line - 4;
  FBitmap.Bar(BackColor, ef16);
  // Too small a control gets only the white background, with no grid, series or text.
  if (right - left < 20 || bottom - top < 20) return;
  const TRect plot = FScale.Rect(left, top, right, bottom);
  // Values are hundredths of a percent, clamped to 0..10000, so 5000 lands halfway between bottom
  // and top and negative or over-full figures stay on the frame.
  const auto yOf = [&](double Hundredths) {
    return plot.Bottom - (plot.Bottom - plot.Top) * std::clamp(Hundredths, 0.0, 10000.0) / 10000.0;
  };
  // Five grid lines at 0, 25, 50, 75 and 100 %.
  for (int q = 0; q <= 4; ++q) {
    const int32_t y = int32_t(std::lround(yOf(q * 2500.0)));
    FBitmap.Line(plot.Left, y, plot.Right, y, GridColor, ef16);
  }
  FBitmap.Border(plot.Left - 1, plot.Top - 1, plot.Right + 1, plot.Bottom + 1, FrameColor,
                 FrameColor, 1, ef16);

  // One entry a second; the newest at the right edge.
  const double step = double(plot.Right - plot.Left) / double(TRunHistory::Capacity - 1);
  // The line width follows the pixel ratio but is never under one pixel.
  const double width = std::max(1.0, 1.5 * r);
  if (FHistory && !FHistory->Items().empty()) {
    const auto& items = FHistory->Items();
    const size_t n = items.size();
    // The newest entry (I = n - 1) sits on the right edge; with n = 3, entry 0 is two steps to its
    // left, so a history not yet full fills only the right part.
    const auto xOf = [&](size_t I) { return plot.Right - double(n - 1 - I) * step; };
    struct TSeries {
      int32_t TRunFigures::*Value;
      double Scale; // to hundredths
      TColor Color;
    };
    // Achieved is kept in tenths of a percent, so it is scaled by 10 to reach the hundredths yOf
    // expects; Usage and Speed are already in hundredths.
    const TSeries series[] = {{&TRunFigures::Usage, 1, UsageColor},
                              {&TRunFigures::Achieved, 10, AchievedColor},
                              {&TRunFigures::Speed, 1, SpeedColor}};
    for (const TSeries& s : series)
      for (size_t i = 1; i < n; ++i) {
        const int32_t a = items[i - 1].*s.Value, b = items[i].*s.Value;
        // A negative figure marks a missing value: the segments on both sides of it are left out,
        // leaving a gap.
        if (a < 0 || b < 0) continue;
        FBitmap.Line(TFloPoint{xOf(i - 1), yOf(a * s.Scale)}, TFloPoint{xOf(i), yOf(b * s.Scale)},
                     s.Color, width);
      }
    // The share asked for: a dashed step line while a run goes on.
    const int32_t dash = std::max(1, int32_t(std::lround(3 * r)));
    // Each entry draws a horizontal piece from the previous entry's x to its own at its requested
    // level, so a change of request shows as a step; entry 0 draws only at its own x.
    for (size_t i = 0; i < n; ++i) {
      if (items[i].Requested < 0) continue;
      const int32_t y = int32_t(std::lround(yOf(items[i].Requested * 10.0)));
      const int32_t x1 = int32_t(std::lround(i == 0 ? xOf(0) : xOf(i - 1)));
      const int32_t x2 = int32_t(std::lround(xOf(i)));
      // Pixels alternate in runs of dash pixels (about 3 logical pixels), and each dash is as many
      // rows thick as the rounded ratio, at least one.
      for (int32_t x = x1; x <= x2; ++x)
        if ((x / dash) % 2 == 0)
          for (int32_t t = 0; t < std::max(1, int32_t(std::lround(r))); ++t)
            FBitmap.Pixel(x, y + t, RequestedColor, ef16);
    }
  }

  // The painter works in logical coordinates over the already drawn bitmap, so text comes on top
  // of the lines.
  TBitmapPainter canvas(FBitmap, r);
  canvas.setFont(small);
  const auto text = [&](int X, int Y, const QString& Text, TColor Color, Qt::Alignment Align) {
    canvas.setPen(ToQColor(Color));
    const int w = metrics.horizontalAdvance(Text);
    const int x = Align & Qt::AlignRight ? X - w : X;
    // Y is the top of the text; adding the ascent gives the baseline drawText needs.
    canvas.drawText(x, Y + metrics.ascent(), Text);
    return w;
  };
  for (int q = 0; q <= 4; q += 2) {
    // Labels at 0, 50 and 100 % only, centred vertically on their grid lines and right-aligned
    // against the plot's left edge.
    const double y = yOf(q * 2500.0) / r - metrics.height() / 2.0;
    text(left - 4, int(std::lround(y)), QString::number(q * 25) + QStringLiteral(" %"), TextColor,
         Qt::AlignRight);
  }
  int x = left;
  const auto translated = [](const char16_t* Text) { return ToQString(TranslateText(Text)); };
  struct TLegend {
    const char16_t* Caption;
    TColor Color;
  };
  // The legend runs along the top from the plot's left edge, each caption in its series colour and
  // 10 pixels after the previous one.
  for (const TLegend& l : {TLegend{u"Total", UsageColor}, TLegend{u"Burn", AchievedColor},
                           TLegend{u"Speed", SpeedColor}, TLegend{u"Asked", RequestedColor}})
    x += text(x, 2, translated(l.Caption), l.Color, Qt::AlignLeft) + 10;
  text(left, bottom + 3, translated(u"5 min ago"), TextColor, Qt::AlignLeft);
  text(right, bottom + 3, translated(u"now"), TextColor, Qt::AlignRight);
}

} // namespace lentiva
