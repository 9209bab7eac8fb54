#pragma once
// Pictures that Qt decodes (PNG, JPEG, GIF, icons and the BMP kinds the
// program's own reader leaves to Qt) into the program's bitmap, and the colour
// conversions they share with the rest of the toolkit. Kept apart from the
// bitmap's other Qt services so that the picture readers can be fuzzed with
// Qt's image readers alone.
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <string>

#include "graphics/uDBitmap.h"

namespace lentiva {

// The colour behind transparent icon pixels, which becomes the bitmap's
// transparent colour.
constexpr TColor IconBackground = 0x818283;

QColor ToQColor(TColor Color);
TColor FromQColor(const QColor& Color);

// Qt's format name of a file extension (lower case, without the dot).
QByteArray QtFormat(const std::u16string& Ext);
// Copies an image; pixels that are mostly transparent become Key (when it is
// not clNone), the others keep their colour.
void CopyImage(const QImage& Image, TDBitmap& Bitmap, TColor Key);
// Decodes the rest of Stream as a picture of that extension. A picture above
// PictureSizeLimit is refused before it is decoded; anything Qt cannot read
// raises EInvalidGraphic.
void LoadQtPicture(const std::u16string& Ext, TMemoryStream& Stream, TDBitmap& Bitmap);

} // namespace lentiva
