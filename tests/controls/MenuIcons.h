#pragma once
// The generator of the menu pictures in data/Graphics/Images: each a drawing
// on a grid of 16 x 16 cells made with the program's own bitmap primitives,
// written as a PNG whose unpainted pixels are transparent, once at 16 x 16
// pixels and once drawn at twice the resolution (the "@2x" file scaled
// screens show). The test beside it checks that the committed files are
// still what this draws; set LENTIVA_WRITE_ICONS to write them anew.
#include <QImage>
#include <QString>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "graphics/uDBitmap.h"
#include "toolkit/uQtBitmap.h"

namespace lentiva::icons {

// Pixels of this colour stay transparent in the PNG.
constexpr TColor Clear = 0xFF00FF;

constexpr TColor Ink = 0x303030;
constexpr TColor Paper = 0xFFFFFF;
constexpr TColor PaperLine = 0xB0B0B0;
constexpr TColor Blue = 0xD07830;
constexpr TColor DarkBlue = 0x804010;
constexpr TColor Green = 0x30A040;
constexpr TColor Red = 0x3030D0;
constexpr TColor Yellow = 0x30D0F0;
constexpr TColor Brown = 0x205080;
constexpr TColor Grey = 0x909090;

// Draws on the 16 x 16 grid the icons are designed on with Scale device
// pixels a cell: cell (x, y) covers the pixels Scale * x .. Scale * x +
// Scale - 1. Lines keep a cell's thickness; their course, and the outlines of
// ovals, follow the finer pixels. At Scale 1 each call is the bitmap's own.
class TIconCanvas {
public:
  TIconCanvas(TDBitmap& Bitmap, int Scale) : B(Bitmap), S(Scale) {}

  void Bar(int X1, int Y1, int X2, int Y2, TColor C, TEffect E) {
    B.Bar(S * std::min(X1, X2), S * std::min(Y1, Y2), S * std::max(X1, X2) + S - 1,
          S * std::max(Y1, Y2) + S - 1, C, E);
  }
  void Pixel(int X, int Y, TColor C, TEffect E) { Bar(X, Y, X, Y, C, E); }
  void Rec(int X1, int Y1, int X2, int Y2, TColor C, TEffect E) {
    if (S == 1) return B.Rec(X1, Y1, X2, Y2, C, E);
    Bar(X1, Y1, X2, Y1, C, E);
    Bar(X1, Y2, X2, Y2, C, E);
    Bar(X1, Y1, X1, Y2, C, E);
    Bar(X2, Y1, X2, Y2, C, E);
  }
  // A line a cell thick: the line through the first pixels of the cells,
  // stamped with a square of a cell's pixels.
  void LineFast(int X1, int Y1, int X2, int Y2, TColor C, TEffect E) {
    for (int dy = 0; dy < S; ++dy)
      for (int dx = 0; dx < S; ++dx)
        B.LineFast(S * X1 + dx, S * Y1 + dy, S * X2 + dx, S * Y2 + dy, C, E);
  }
  void Arrow(int X1, int Y1, int X2, int Y2, int HeadSize, TColor C, TEffect E) {
    for (int dy = 0; dy < S; ++dy)
      for (int dx = 0; dx < S; ++dx)
        B.Arrow(S * X1 + dx, S * Y1 + dy, S * X2 + dx, S * Y2 + dy, S * HeadSize, C, E);
  }
  // An ellipse with crisp edges (no smoothing, which would blend with the
  // transparent colour) centred on cell (CX, CY): filled in Fill (clNone:
  // not), outlined a cell thick in Line.
  void Oval(double CX, double CY, double RX, double RY, TColor Line, TColor Fill) {
    const double cx = S * CX + (S - 1) / 2.0, cy = S * CY + (S - 1) / 2.0;
    const auto inside = [&](int X, int Y) {
      const double dx = (X - cx) / (S * RX), dy = (Y - cy) / (S * RY);
      return dx * dx + dy * dy <= 1.0;
    };
    for (int y = 0; y < B.Height(); ++y)
      for (int x = 0; x < B.Width(); ++x) {
        if (!inside(x, y)) continue;
        bool edge = false;
        for (int k = 1; k <= S && !edge; ++k)
          edge = !inside(x - k, y) || !inside(x + k, y) || !inside(x, y - k) || !inside(x, y + k);
        if (edge)
          B.Pixel(x, y, Line, ef16);
        else if (Fill != clNone)
          B.Pixel(x, y, Fill, ef16);
      }
  }

private:
  TDBitmap& B;
  int S;
};

struct TIcon {
  const char* Name;
  std::function<void(TIconCanvas&)> Draw;
};

// A sheet of paper with a folded corner, from (X1, Y1) to (X2, Y2).
inline void Page(TIconCanvas& B, int X1, int Y1, int X2, int Y2) {
  B.Bar(X1, Y1, X2, Y2, Paper, ef16);
  B.Rec(X1, Y1, X2, Y2, Ink, ef16);
  B.Bar(X2 - 2, Y1, X2, Y1 + 2, Clear, ef16);
  B.LineFast(X2 - 3, Y1, X2, Y1 + 3, Ink, ef16);
  B.LineFast(X2 - 3, Y1, X2 - 3, Y1 + 3, Ink, ef16);
  B.LineFast(X2 - 3, Y1 + 3, X2, Y1 + 3, Ink, ef16);
}

inline void TextLines(TIconCanvas& B, int X1, int X2, int Y1, int Y2, TColor C) {
  for (int y = Y1; y <= Y2; y += 2) B.LineFast(X1, y, X2, y, C, ef16);
}

inline void Oval(TIconCanvas& B, double CX, double CY, double RX, double RY, TColor Line,
                 TColor Fill) {
  B.Oval(CX, CY, RX, RY, Line, Fill);
}

// A magnifying glass whose lens is centred at (X, Y).
inline void Magnifier(TIconCanvas& B, int X, int Y, int R) {
  Oval(B, X, Y, R, R, Ink, 0xFFF0E0);
  for (int i = 0; i < 3; ++i)
    B.LineFast(X + R - 1 + i, Y + R + i, X + R + 1 + i, Y + R + i, Brown, ef16);
  B.LineFast(X + R + 1, Y + R + 1, X + R + 4, Y + R + 4, Brown, ef16);
  B.LineFast(X + R + 2, Y + R + 1, X + R + 5, Y + R + 4, Brown, ef16);
}

inline void Arrow(TIconCanvas& B, int X1, int Y1, int X2, int Y2, TColor C) {
  B.Arrow(X1, Y1, X2, Y2, 3, C, ef16);
}

inline std::vector<TIcon> MenuIcons() {
  return {
      {"Exit",
       [](TIconCanvas& B) {
         B.Bar(2, 1, 9, 14, Brown, ef16); // the door
         B.Rec(2, 1, 9, 14, Ink, ef16);
         B.Bar(7, 7, 8, 8, Yellow, ef16);
         B.Bar(9, 7, 13, 8, Green, ef16);
         Arrow(B, 9, 8, 14, 8, Green);
       }},
      {"GlobalOptions",
       [](TIconCanvas& B) {
         for (int a = 0; a < 4; ++a) {
           B.Bar(7 - (a % 2 ? 6 : 1), 7 - (a % 2 ? 1 : 6), 8 + (a % 2 ? 6 : 1), 8 + (a % 2 ? 1 : 6),
                 Grey, ef16);
         }
         Oval(B, 7.5, 7.5, 5, 5, Ink, Grey);
         Oval(B, 7.5, 7.5, 2, 2, Ink, Paper);
       }},
      {"Sounds",
       [](TIconCanvas& B) {
         Oval(B, 8, 7.5, 3.5, 3.5, Blue, clNone);
         Oval(B, 8, 7.5, 6.5, 6.5, Blue, clNone);
         B.Bar(0, 0, 8, 15, Clear, ef16);
         B.Bar(1, 6, 3, 9, Ink, ef16);
         for (int i = 0; i < 4; ++i) B.LineFast(4 + i, 5 - i, 4 + i, 10 + i, Ink, ef16);
       }},
      {"ViewIniFile",
       [](TIconCanvas& B) {
         Page(B, 2, 0, 13, 15);
         for (int y = 5; y <= 12; y += 3) {
           B.LineFast(4, y, 6, y, Blue, ef16);
           B.LineFast(7, y, 8, y, Ink, ef16);
           B.LineFast(9, y, 11, y, Red, ef16);
         }
       }},
      {"ViewLogFile",
       [](TIconCanvas& B) {
         Page(B, 1, 0, 11, 14);
         TextLines(B, 3, 8, 4, 12, PaperLine);
         Magnifier(B, 9, 9, 3);
       }},
      {"ViewAllLogFiles",
       [](TIconCanvas& B) {
         B.Bar(1, 3, 6, 5, Yellow, ef16);
         B.Bar(1, 5, 14, 13, Yellow, ef16);
         B.Rec(1, 5, 14, 13, Brown, ef16);
         B.LineFast(1, 3, 6, 3, Brown, ef16);
         B.LineFast(1, 3, 1, 5, Brown, ef16);
         B.LineFast(6, 3, 7, 5, Brown, ef16);
         TextLines(B, 4, 11, 8, 11, Brown);
       }},
      {"Log",
       [](TIconCanvas& B) {
         B.Bar(3, 1, 13, 14, 0xC8E8F8, ef16);
         B.Rec(3, 1, 13, 14, Ink, ef16);
         B.Bar(1, 1, 3, 14, DarkBlue, ef16);
         for (int y = 3; y <= 12; y += 3) B.Bar(1, y, 4, y, Paper, ef16);
         TextLines(B, 6, 11, 4, 11, Grey);
       }},
      {"LoggingLevel",
       [](TIconCanvas& B) {
         for (int i = 0; i < 4; ++i) {
           const TColor c = i < 2 ? Green : i == 2 ? Yellow : Red;
           B.Bar(1 + 4 * i, 12 - 3 * i, 3 + 4 * i, 14, c, ef16);
           B.Rec(1 + 4 * i, 12 - 3 * i, 3 + 4 * i, 14, Ink, ef16);
         }
       }},
      {"WebHomepage",
       [](TIconCanvas& B) {
         Oval(B, 7.5, 7.5, 7, 7, DarkBlue, 0xF0C070);
         Oval(B, 7.5, 7.5, 3, 7, DarkBlue, clNone);
         B.LineFast(1, 7, 14, 7, DarkBlue, ef16);
         B.LineFast(2, 4, 13, 4, DarkBlue, ef16);
         B.LineFast(2, 11, 13, 11, DarkBlue, ef16);
       }},
      {"LocalHomepage",
       [](TIconCanvas& B) {
         for (int i = 0; i < 7; ++i) B.LineFast(7 - i, 1 + i, 8 + i, 1 + i, Red, ef16);
         B.Bar(3, 8, 12, 14, 0xA0D0F0, ef16);
         B.Rec(3, 8, 12, 14, Ink, ef16);
         B.Bar(6, 10, 8, 14, Brown, ef16);
         B.Bar(10, 10, 11, 11, Blue, ef16);
       }},
      {"Messages",
       [](TIconCanvas& B) {
         B.Bar(1, 2, 14, 10, Paper, ef16);
         B.Rec(1, 2, 14, 10, DarkBlue, ef16);
         for (int i = 0; i < 3; ++i) B.LineFast(4, 11 + i, 6 - i, 11 + i, DarkBlue, ef16);
         TextLines(B, 3, 12, 4, 8, Blue);
       }},
      {"Parameters",
       [](TIconCanvas& B) {
         B.Bar(0, 2, 15, 13, Ink, ef16);
         B.Bar(0, 2, 15, 3, Blue, ef16);
         B.LineFast(2, 6, 4, 8, Paper, ef16);
         B.LineFast(2, 10, 4, 8, Paper, ef16);
         B.LineFast(6, 11, 10, 11, Paper, ef16);
       }},
      {"CheckForUpdate",
       [](TIconCanvas& B) {
         B.Bar(1, 11, 14, 14, Grey, ef16);
         B.Rec(1, 11, 14, 14, Ink, ef16);
         B.Bar(6, 1, 9, 6, Green, ef16);
         for (int i = 0; i < 4; ++i) B.LineFast(4 + i, 7 + i, 11 - i, 7 + i, Green, ef16);
       }},
      {"About",
       [](TIconCanvas& B) {
         Oval(B, 7.5, 7.5, 7.5, 7.5, DarkBlue, Blue);
         B.Bar(7, 3, 8, 4, Paper, ef16);
         B.Bar(7, 6, 8, 12, Paper, ef16);
         B.Bar(6, 6, 6, 6, Paper, ef16);
         B.Bar(6, 12, 9, 12, Paper, ef16);
       }},
      {"Language",
       [](TIconCanvas& B) {
         B.Bar(2, 1, 2, 15, Ink, ef16);
         B.Bar(3, 1, 14, 4, Red, ef16);
         B.Bar(3, 5, 14, 8, Paper, ef16);
         B.Bar(3, 9, 14, 9, Blue, ef16);
         B.Rec(2, 1, 14, 9, Ink, ef16);
       }},
      {"FreezeLimit",
       [](TIconCanvas& B) {
         B.Bar(6, 0, 9, 1, Ink, ef16);
         Oval(B, 7.5, 9, 6, 6, Ink, Paper);
         B.LineFast(8, 9, 8, 5, Red, ef16);
         B.LineFast(8, 9, 11, 9, Ink, ef16);
       }},
      {"InZoom",
       [](TIconCanvas& B) {
         Magnifier(B, 6, 6, 5);
         B.Bar(4, 6, 8, 6, Green, ef16);
         B.Bar(6, 4, 6, 8, Green, ef16);
       }},
      {"OutZoom",
       [](TIconCanvas& B) {
         Magnifier(B, 6, 6, 5);
         B.Bar(4, 6, 8, 6, Red, ef16);
       }},
      {"ZoomTo",
       [](TIconCanvas& B) {
         Magnifier(B, 6, 6, 5);
         B.Bar(4, 5, 8, 5, Blue, ef16);
         B.Bar(4, 7, 8, 7, Blue, ef16);
       }},
      {"FitImage",
       [](TIconCanvas& B) {
         B.Rec(0, 0, 15, 15, Ink, ef16);
         Arrow(B, 6, 6, 2, 2, Blue);
         Arrow(B, 9, 9, 13, 13, Blue);
       }},
      {"FitWidth",
       [](TIconCanvas& B) {
         B.Bar(0, 2, 0, 13, Ink, ef16);
         B.Bar(15, 2, 15, 13, Ink, ef16);
         Arrow(B, 7, 8, 2, 8, Blue);
         Arrow(B, 8, 8, 13, 8, Blue);
       }},
      {"FitHeight",
       [](TIconCanvas& B) {
         B.Bar(2, 0, 13, 0, Ink, ef16);
         B.Bar(2, 15, 13, 15, Ink, ef16);
         Arrow(B, 8, 7, 8, 2, Blue);
         Arrow(B, 8, 8, 8, 13, Blue);
       }},
      {"GrateColor",
       [](TIconCanvas& B) {
         const TColor colors[4] = {Red, Green, Blue, Yellow};
         for (int i = 0; i < 4; ++i)
           B.Bar(1 + (i % 2) * 7, 1 + (i / 2) * 7, 7 + (i % 2) * 7, 7 + (i / 2) * 7, colors[i],
                 ef16);
         for (int k = 0; k < 3; ++k) {
           B.Bar(0, k * 7, 15, k * 7, Ink, ef16);
           B.Bar(k * 7, 0, k * 7, 14, Ink, ef16);
         }
       }},
      {"Copy",
       [](TIconCanvas& B) {
         Page(B, 1, 0, 9, 10);
         TextLines(B, 3, 6, 3, 8, PaperLine);
         Page(B, 6, 5, 14, 15);
         TextLines(B, 8, 11, 8, 13, PaperLine);
       }},
  };
}

// The icon's PNG: the drawing with Scale pixels a cell, Clear made
// transparent.
inline QImage IconImage(const TIcon& Icon, int Scale = 1) {
  TDBitmap b;
  b.SetSize(16 * Scale, 16 * Scale, Clear);
  TIconCanvas canvas(b, Scale);
  Icon.Draw(canvas);
  QImage image = BitmapToImage(b).convertToFormat(QImage::Format_ARGB32);
  const QRgb key = ToQColor(Clear).rgb();
  for (int y = 0; y < image.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (row[x] == key) row[x] = 0;
  }
  return image;
}

// The files of an icon: at 16 x 16 pixels, and drawn at twice the resolution.
inline std::vector<std::pair<std::string, int>> IconFiles(const TIcon& Icon) {
  return {{std::string(Icon.Name) + ".png", 1}, {std::string(Icon.Name) + "@2x.png", 2}};
}

// Writes every icon's files into Folder (ending with "/"); false when one fails.
inline bool WriteMenuIcons(const QString& Folder) {
  for (const TIcon& icon : MenuIcons())
    for (const auto& [name, scale] : IconFiles(icon))
      if (!IconImage(icon, scale).save(Folder + QString::fromStdString(name), "PNG")) return false;
  return true;
}

} // namespace lentiva::icons
