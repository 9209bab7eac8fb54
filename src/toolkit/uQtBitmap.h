#pragma once
// The program's bitmap on Qt: a painter drawing straight onto its pixels,
// conversions to and from QImage, the platform services the bitmap asks for
// (antialiased shapes, picture formats, clipboard, save dialog) and the
// system colours of the current palette.
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>

#include <functional>
#include <string>

#include "graphics/uDBitmap.h"
#include "toolkit/uQtPicture.h"

namespace lentiva {

// A QImage over the bitmap's own pixel block (no copy). The block runs
// bottom-up, so image row r is bitmap row height - 1 - r; use TBitmapPainter
// to draw in bitmap coordinates. Valid until the bitmap's next SetSize.
QImage WrapBitmap(TDBitmap& Bitmap);

// A painter on the bitmap's pixels in the bitmap's coordinates (y downwards),
// clipped to its cut window. Qt sets the fourth byte of the pixels it paints.
// With a Ratio other than 1 the bitmap holds device pixels of a control drawn
// at that device pixel ratio: the painter then takes logical coordinates, so
// text and shapes come out at the full resolution of the bitmap.
class TBitmapPainter : public QPainter {
public:
  explicit TBitmapPainter(TDBitmap& Bitmap, qreal Ratio = 1);
  // Ends painting before the image over the pixels goes.
  ~TBitmapPainter();

private:
  QImage FImage;
};

// Top-down copies.
QImage BitmapToImage(const TDBitmap& Bitmap);
void ImageToBitmap(const QImage& Image, TDBitmap& Bitmap);

// Copies all pixels to a painter's device at (Left, Top). A bitmap of device
// pixels drawn at Ratio covers its size divided by Ratio in the painter's
// logical coordinates, one bitmap pixel on each device pixel.
void DrawToDC(QPainter& Painter, const TDBitmap& Bitmap, int Left, int Top, qreal Ratio = 1);
// Only the pixels of Part (in the bitmap's and the painter's coordinates) are
// converted and drawn: a small repaint of a large window stays cheap.
void DrawPartToDC(QPainter& Painter, const TDBitmap& Bitmap, const QRect& Part);
// The device pixel ratio of what a painter paints on: the screen's for a
// widget's paint event, the target's when a widget is grabbed or rendered.
qreal PaintRatio(const QPainter& Painter);
// An icon of that size made from the resized bitmap, transparent where the
// bitmap is; and a bitmap from an icon, drawn on 0x818283, which becomes its
// transparent colour.
QIcon CreateIcon(const TDBitmap& Bitmap, int Width, int Height);
void LoadFromIcon(TDBitmap& Bitmap, const QIcon& Icon, int Size = 32);

// The colour scheme's entry from the application palette.
TColor QtSystemColor(int Index);

// The questions saving a picture asks: its name (the picture save dialog)
// and a JPEG's quality (1..100). The windows that ask them sit above this
// layer, so the application hands them in; a missing one answers Cancel.
struct TBitmapDialogs {
  std::function<bool(std::u16string& FileName)> SaveName;
  std::function<bool(int& Quality)> JpegQuality;
};

// Installs the Qt services of the bitmap and the palette's system colours.
void InstallQtBitmapPlatform(TBitmapDialogs Dialogs = {});

} // namespace lentiva
