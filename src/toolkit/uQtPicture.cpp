#include "toolkit/uQtPicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include "toolkit/uQtText.h"

namespace lentiva {

QColor ToQColor(TColor Color) {
  const TColor c = ColorToRGB(Color);
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TColor FromQColor(const QColor& Color) {
  return TColor(Color.red()) | TColor(Color.green()) << 8 | TColor(Color.blue()) << 16;
}

void CopyImage(const QImage& Image, TDBitmap& Bitmap, TColor Key) {
  const QImage argb = Image.convertToFormat(QImage::Format_ARGB32);
  Bitmap.SetSize(0, 0, clNone);
  Bitmap.SetSize(argb.width(), argb.height(), clNone);
  if (Bitmap.Width() != argb.width() || Bitmap.Height() != argb.height())
    throw EInvalidGraphic(u"Picture is too large.");
  const uint32_t key = ColorToPixel(Key);
  for (int y = 0; y < argb.height(); ++y) {
    const uint32_t* s = reinterpret_cast<const uint32_t*>(argb.constScanLine(y));
    uint32_t* d = reinterpret_cast<uint32_t*>(Bitmap.ScanLine(y));
    for (int x = 0; x < argb.width(); ++x)
      d[x] = Key != clNone && (s[x] >> 24) < 128 ? key : s[x] & 0xFFFFFF;
  }
  Bitmap.Transparent = Key != clNone;
  Bitmap.TransparentColor = Key != clNone ? Key : clNone;
}

QByteArray QtFormat(const std::u16string& Ext) {
  if (Ext == u"jpg" || Ext == u"jpeg" || Ext == u"jfif") return "jpeg";
  if (Ext == u"tif" || Ext == u"tiff") return "tiff";
  return QByteArray::fromStdString(std::string(Ext.begin(), Ext.end()));
}

void LoadQtPicture(const std::u16string& Ext, TMemoryStream& Stream, TDBitmap& Bitmap) {
  QByteArray bytes(reinterpret_cast<const char*>(Stream.Memory() + Stream.Position()),
                   qsizetype(Stream.Remaining()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, QtFormat(Ext));
  // Told a format that Qt reads itself (PNG, BMP), the reader would still
  // load every image format plugin, with its libraries, to ask whether it
  // reads that format too; only a picture that its named format cannot read
  // goes through them.
  reader.setAutoDetectImageFormat(false);
  if (!reader.canRead()) {
    buffer.seek(0);
    reader.setDevice(&buffer);
    reader.setAutoDetectImageFormat(true);
  }
  // Refuse what would exceed the program's picture limit before decoding.
  const QSize size = reader.size();
  if (size.isValid() && int64_t(size.width()) * size.height() > GraphicsState.PictureSizeLimit)
    throw EInvalidGraphic(u"Picture is too large.");
  QImage image;
  if (!reader.read(&image)) throw EInvalidGraphic(FromQString(reader.errorString()));
  if (Ext == u"ico") {
    QImage canvas(image.size(), QImage::Format_RGB32);
    canvas.fill(ToQColor(IconBackground));
    QPainter(&canvas).drawImage(0, 0, image);
    CopyImage(canvas, Bitmap, clNone);
    Bitmap.Transparent = true;
    Bitmap.TransparentColor = IconBackground;
    return;
  }
  CopyImage(image, Bitmap, image.hasAlphaChannel() ? IconBackground : clNone);
}

} // namespace lentiva
