/*
 * Connects TDBitmap to Qt. It provides images over or copied from the bitmap's pixels, a painter
 * that draws in bitmap coordinates, drawing onto widget painters, icons, the clipboard, picture
 * saving (GIF through giflib, other formats through QImageWriter) and palette-based system
 * colours. InstallQtBitmapPlatform registers one static TQtBitmapPlatform and the colour hook in
 * GraphicsState. WrapBitmap views the bitmap's own memory, whereas BitmapToImage copies it with
 * opaque alpha and applies the red-blue swap when ChangeRB is set.
 */
#include "toolkit/uQtBitmap.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImageWriter>
#include <QPaintEngine>
#include <QPalette>

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "toolkit/uQtText.h"

namespace lentiva {

// The image points into the bitmap's buffer without copying, so painting on it changes the bitmap,
// and it must not be used once that buffer is freed or resized. An empty bitmap gives a null
// image.
QImage WrapBitmap(TDBitmap& Bitmap) {
  if (Bitmap.Empty()) return QImage();
  return QImage(reinterpret_cast<uchar*>(Bitmap.GLData()), Bitmap.Width(), Bitmap.Height(),
                Bitmap.ByteX(), QImage::Format_RGB32);
}

TBitmapPainter::TBitmapPainter(TDBitmap& Bitmap, qreal Ratio) : FImage(WrapBitmap(Bitmap)) {
  // For an empty bitmap the painter is never begun; the destructor checks isActive() for this
  // case.
  if (FImage.isNull()) return;
  begin(&FImage);
  // Bitmap row y is image row height - 1 - y: mirror the y axis, so that a
  // pixel's area [y, y + 1] lands on its image row.
  setTransform(QTransform(1, 0, 0, -1, 0, Bitmap.Height()));
  // The cut window is in bitmap pixels: clip before scaling.
  setClipRect(QRect(Bitmap.GraphMinX, Bitmap.GraphMinY, Bitmap.GraphMaxX - Bitmap.GraphMinX + 1,
                    Bitmap.GraphMaxY - Bitmap.GraphMinY + 1));
  // Scaling after clipping lets callers draw in logical units on a bitmap that has Ratio pixels
  // per unit.
  if (Ratio != 1) scale(Ratio, Ratio);
}

TBitmapPainter::~TBitmapPainter() {
  if (isActive()) end();
}

namespace {

// The pixels of Part (inside the bitmap) as an image of Part's size.
QImage PartToImage(const TDBitmap& Bitmap, const QRect& Part) {
  // Part must lie inside the bitmap, because rows are read straight from ScanLine from Part.left()
  // onward; DrawPartToDC clips first.
  QImage image(Part.width(), Part.height(), QImage::Format_RGB32);
  for (int y = 0; y < Part.height(); ++y) {
    const uint32_t* s =
        reinterpret_cast<const uint32_t*>(Bitmap.ScanLine(Part.top() + y)) + Part.left();
    uint32_t* d = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int x = 0; x < Part.width(); ++x) {
      const uint32_t p = Bitmap.ChangeRB ? SwapRB(s[x]) : s[x];
      // Alpha is forced to 0xFF, so whatever the bitmap holds in its top byte never shows as
      // transparency.
      d[x] = 0xFF000000u | p;
    }
  }
  return image;
}

} // namespace

QImage BitmapToImage(const TDBitmap& Bitmap) {
  if (Bitmap.Empty()) return QImage();
  return PartToImage(Bitmap, QRect(0, 0, Bitmap.Width(), Bitmap.Height()));
}

namespace {

// GIF through giflib, which Qt cannot write: the colours reduced to a
// palette of at most 256 with Floyd-Steinberg error diffusion.
int WriteToBuffer(GifFileType* Gif, const GifByteType* Data, int Count) {
  // giflib's output callback appends to the stream given as user data to EGifOpen and reports
  // every byte as written.
  static_cast<TMemoryStream*>(Gif->UserData)->Write(Data, size_t(Count));
  return Count;
}

void WriteGif(const TDBitmap& Bitmap, TMemoryStream& Stream) {
  QImage rgb = BitmapToImage(Bitmap);
  const QImage indexed =
      rgb.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither | Qt::ThresholdAlphaDither);
  const QList<QRgb> table = indexed.colorTable();
  // A GIF colour map needs a power-of-two size of at least 2. For example, 200 colours give 8 bits
  // (256 entries) and 3 colours give 2 bits (4 entries), with the spare entries black.
  int bits = 1;
  while ((1 << bits) < table.size()) ++bits;
  std::vector<GifColorType> colors(size_t(1) << bits, GifColorType{0, 0, 0});
  for (qsizetype i = 0; i < table.size(); ++i)
    colors[size_t(i)] = GifColorType{GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])),
                                     GifByteType(qBlue(table[i]))};
  int error = 0;
  GifFileType* gif = EGifOpen(&Stream, WriteToBuffer, &error);
  if (!gif) throw EInvalidGraphic(u"GIF writer failed.");
  ColorMapObject* map = GifMakeMapObject(1 << bits, colors.data());
  bool ok =
      map && EGifPutScreenDesc(gif, indexed.width(), indexed.height(), bits, 0, map) == GIF_OK;
  // Transparency is written only when the exact transparent colour survived dithering into the
  // palette; otherwise the GIF is saved opaque.
  if (ok && Bitmap.Transparent) {
    // The transparent colour's palette entry, when the picture has it.
    const qsizetype index = table.indexOf(ToQColor(Bitmap.TransparentColor).rgb());
    if (index >= 0) {
      // Disposal mode 0, no user input, no delay, and the transparent palette index.
      GraphicsControlBlock gcb{0, false, 0, int(index)};
      GifByteType ext[4];
      EGifGCBToExtension(&gcb, ext);
      ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
    }
  }
  // Each step runs only while ok holds. The map is freed and the file closed in every case before
  // any throw.
  ok = ok &&
       EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < indexed.height(); ++y)
    ok = EGifPutLine(gif, const_cast<GifByteType*>(indexed.constScanLine(y)), indexed.width()) ==
         GIF_OK;
  GifFreeMapObject(map);
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  if (!ok) throw EInvalidGraphic(u"GIF writer failed.");
}

class TQtBitmapPlatform final : public TBitmapPlatform {
public:
  TBitmapDialogs Dialogs;

  void DrawLine(TDBitmap& Bitmap, TFloPoint A, TFloPoint B, TColor Color, double Width) override {
    TBitmapPainter p(Bitmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ToQColor(Color), Width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(A.X, A.Y), QPointF(B.X, B.Y));
  }

  void DrawEllipse(TDBitmap& Bitmap, TFloPoint Centre, double RadiusX, double RadiusY,
                   TColor PenColor, TColor FillColor, double Width) override {
    TBitmapPainter p(Bitmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(PenColor == clNone ? QPen(Qt::NoPen) : QPen(ToQColor(PenColor), Width));
    p.setBrush(FillColor == clNone ? QBrush(Qt::NoBrush) : QBrush(ToQColor(FillColor)));
    p.drawEllipse(QPointF(Centre.X, Centre.Y), RadiusX, RadiusY);
  }

  void LoadPicture(const std::u16string& Ext, TMemoryStream& Stream, TDBitmap& Bitmap) override {
    LoadQtPicture(Ext, Stream, Bitmap);
  }

  void SavePicture(const std::u16string& Ext, const TDBitmap& Bitmap, int Quality,
                   TMemoryStream& Stream) override {
    if (Ext == u"gif") {
      WriteGif(Bitmap, Stream);
      return;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, QtFormat(Ext));
    QImage image = BitmapToImage(Bitmap);
    // PNG gets maximum compression. Every other format gets the quality setting and a 24-bit RGB
    // image without alpha.
    if (Ext == u"png") {
      writer.setCompression(9);
    } else {
      writer.setQuality(Quality);
      image = image.convertToFormat(QImage::Format_RGB888);
    }
    if (!writer.write(image)) throw EInvalidGraphic(FromQString(writer.errorString()));
    Stream.Write(bytes.constData(), size_t(bytes.size()));
  }

  bool SaveToClipboard(const TDBitmap& Bitmap) override {
    // Without an application, or with an empty bitmap, nothing is copied and false is returned.
    if (!qApp || Bitmap.Empty()) return false;
    QGuiApplication::clipboard()->setImage(BitmapToImage(Bitmap));
    return true;
  }

  bool SaveDialog(std::u16string& FileName) override {
    // The dialog callbacks are optional, and an unset one counts as cancelled.
    return Dialogs.SaveName && Dialogs.SaveName(FileName);
  }

  bool AskJpegQuality(int& Quality) override {
    return Dialogs.JpegQuality && Dialogs.JpegQuality(Quality);
  }
};

} // namespace

void DrawToDC(QPainter& Painter, const TDBitmap& Bitmap, int Left, int Top, qreal Ratio) {
  if (Bitmap.Empty()) return;
  QImage image = BitmapToImage(Bitmap);
  // Setting the ratio on the image makes it draw at width / Ratio logical units, placed at Left,
  // Top in the painter's coordinates.
  image.setDevicePixelRatio(Ratio);
  Painter.drawImage(QPointF(Left, Top), image);
}

void DrawPartToDC(QPainter& Painter, const TDBitmap& Bitmap, const QRect& Part) {
  // Part is clipped to the bitmap first, so PartToImage reads only existing rows; an empty overlap
  // draws nothing.
  const QRect part = Part & QRect(0, 0, Bitmap.Width(), Bitmap.Height());
  if (Bitmap.Empty() || part.isEmpty()) return;
  Painter.drawImage(part.topLeft(), PartToImage(Bitmap, part));
}

qreal PaintRatio(const QPainter& Painter) {
  const QPaintEngine* engine = Painter.paintEngine();
  // The engine's paint device is preferred when there is one, falling back on the painter's
  // device; the ratio is never below 1.
  const QPaintDevice* device =
      engine && engine->paintDevice() ? engine->paintDevice() : Painter.device();
  return device ? std::max<qreal>(1, device->devicePixelRatio()) : 1;
}

QIcon CreateIcon(const TDBitmap& Bitmap, int Width, int Height) {
  TDBitmap sized;
  sized.Resize(Width, Height, nullptr, &Bitmap);
  QImage image = BitmapToImage(sized).convertToFormat(QImage::Format_ARGB32);
  // Only pixels exactly equal to the transparent colour become fully transparent; BitmapToImage
  // sets alpha to 0xFF, which matches the key's opaque rgb().
  if (sized.Transparent) {
    const QRgb key = ToQColor(sized.TransparentColor).rgb();
    for (int y = 0; y < image.height(); ++y) {
      QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x)
        if (row[x] == key) row[x] = 0;
    }
  }
  return QIcon(QPixmap::fromImage(image));
}

void LoadFromIcon(TDBitmap& Bitmap, const QIcon& Icon, int Size) {
  // The icon is painted over an IconBackground fill, and that colour is then marked transparent so
  // the icon's see-through areas stay see-through.
  QImage canvas(Size, Size, QImage::Format_RGB32);
  canvas.fill(ToQColor(IconBackground));
  {
    QPainter p(&canvas);
    Icon.paint(&p, 0, 0, Size, Size);
  }
  CopyImage(canvas, Bitmap, clNone);
  Bitmap.Transparent = true;
  Bitmap.TransparentColor = IconBackground;
}

TColor QtSystemColor(int Index) {
  // Without an application there is no palette, so the default colours are used.
  if (!qApp) return DefaultSystemColor(Index);
  const QPalette pal = QGuiApplication::palette();
  auto c = [&](QPalette::ColorRole Role, QPalette::ColorGroup Group = QPalette::Active) {
    return FromQColor(pal.color(Group, Role));
  };
  // Caption colours use the Highlight roles, inactive captions take the Inactive group, and
  // indices without a row fall back to DefaultSystemColor.
  switch (Index) {
  case scWindow:
    return c(QPalette::Base);
  case scWindowText:
    return c(QPalette::Text);
  case scMenu:
  case scMenuBar:
  case scBtnFace:
  case scScrollBar:
    return c(QPalette::Button);
  case scMenuText:
  case scBtnText:
    return c(QPalette::ButtonText);
  case scHighlight:
  case scMenuHighlight:
    return c(QPalette::Highlight);
  case scHighlightText:
    return c(QPalette::HighlightedText);
  case scBtnShadow:
    return c(QPalette::Dark);
  case scBtnHighlight:
    return c(QPalette::Light);
  case sc3DDkShadow:
    return c(QPalette::Shadow);
  case sc3DLight:
    return c(QPalette::Midlight);
  case scGrayText:
    return c(QPalette::Text, QPalette::Disabled);
  case scInfoText:
    return c(QPalette::ToolTipText);
  case scInfoBk:
    return c(QPalette::ToolTipBase);
  case scHotLight:
    return c(QPalette::Link);
  case scAppWorkSpace:
    return c(QPalette::Mid);
  case scActiveCaption:
  case scGradientActiveCaption:
    return c(QPalette::Highlight);
  case scCaptionText:
    return c(QPalette::HighlightedText);
  case scInactiveCaption:
  case scGradientInactiveCaption:
    return c(QPalette::Highlight, QPalette::Inactive);
  case scInactiveCaptionText:
    return c(QPalette::HighlightedText, QPalette::Inactive);
  default:
    return DefaultSystemColor(Index);
  }
}

void InstallQtBitmapPlatform(TBitmapDialogs Dialogs) {
  // There is one static platform; a repeated call only replaces its dialogs and re-registers the
  // same object.
  static TQtBitmapPlatform platform;
  platform.Dialogs = std::move(Dialogs);
  GraphicsState.BitmapPlatform = &platform;
  GraphicsState.SystemColorHook = &QtSystemColor;
}

} // namespace lentiva
