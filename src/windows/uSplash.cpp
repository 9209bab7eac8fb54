/*
 * Shows a start-up splash picture and fades it out. ShowSplash builds the picture, centres the
 * window on the primary screen's work area, paints it once and starts a 40 ms timer. Timer1Timer
 * drives two states: stWait lasts two seconds, then stClosing lowers the opacity from 240 to 0
 * over 1.5 s and closes the window. A click, a 16 pixel mouse move or a close request starts the
 * fade early. HideSplash either closes at once or starts the fade once the wait is over. TheSplash
 * tracks the single instance, and closing clears it.
 */
#include "windows/uSplash.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "controls/uDrawText.h"
#include "expr/uInputFormat.h"
#include "expr/uOutputFormat.h"
#include "framework/uFiles.h"
#include "platform/uClock.h"
#include "toolkit/uQtBitmap.h"
#include "toolkit/uQtText.h"
#include "util/uVersionInfo.h"

namespace lentiva {

namespace {

// Closing deletes the splash (WA_DeleteOnClose), which clears this.
QPointer<TfSplash> TheSplash;
// Keeps the override cursor pushed at most once, so that one EndBusy always undoes it; Qt stacks
// override cursors.
bool BusyCursorSet = false;

constexpr uint32_t WaitMs = 2000, FadeMs = 1500;
constexpr int32_t Opacity = 240;

// The application-wide cursor that shows work in the background.
void BeginBusy() {
  if (BusyCursorSet) return;
  BusyCursorSet = true;
  QApplication::setOverrideCursor(Qt::BusyCursor);
}

void EndBusy() {
  if (!BusyCursorSet) return;
  BusyCursorSet = false;
  QApplication::restoreOverrideCursor();
}

// Tries the extensions in the listed order and returns the first existing file, or an empty string
// when none exists.
std::u16string LogoFile() {
  static const char16_t* const Extensions[] = {u"tiff", u"tif",  u"tga",  u"ppm", u"png",
                                               u"gif",  u"jfif", u"jpeg", u"jpg", u"bmp"};
  for (const char16_t* ext : Extensions) {
    std::u16string file = Folders.GraphicsDir + u"Logo." + ext;
    if (FileExistsEx(file)) return file;
  }
  return {};
}

// This is the fallback picture, always 512 x 384 before any fitting.
void GeneratePicture(TDBitmap& Bmp) {
  Bmp.SetSize(512, 384, clBlack);
  Bmp.SetFullRect();
  const TColor first[4] = {clRed, clGreen, clBlue, clSilver};
  Bmp.GenerateRGB(2, first, nullptr, ef16);
  const TColor second[4] = {clWhite, clBlack, clWhite, clBlack};
  Bmp.GenerateRGB(12, second, nullptr, ef08);
}

QFont Font(const char* Family, int Pixels) {
  QFont f(QString::fromLatin1(Family));
  f.setPixelSize(Pixels);
  f.setBold(true);
  return f;
}

// Draws the title centred in a rectangle inset 16 px. The release date goes at the bottom left and
// "by" plus the author at the bottom right. Both sit 9 px above the bottom edge, and the author
// line is only drawn when it is non-empty.
void DrawTexts(TDBitmap& Layer) {
  const int w = Layer.Width(), h = Layer.Height();
  TBitmapPainter canvas(Layer);
  canvas.setFont(Font("Times New Roman", 38));
  const std::u16string title =
      GetProjectInfo(piProductName) + u" " + GetProjectInfo(piProductVersion);
  DrawOutlinedText(canvas, QRect(16, 16, w - 32, h - 32), title, clWhite, clBlack, clSilver,
                   taCenter, tlCenter);
  canvas.setFont(Font("Tahoma", 16));
  const QFontMetrics fm(canvas.font());
  const int top = h - 9 - fm.height();
  // The release text is parsed in the IO format and shown in the display format.
  const TDateTime release = TextToDateTime(GetProjectInfo(piRelease), ifIO);
  DrawShadowText(canvas, 9, top, DateToText(release, ofDisplay), clWhite, clNone);
  const std::u16string author = GetProjectInfo(piAuthor);
  if (!author.empty()) {
    const std::u16string by = u"by " + author;
    DrawShadowText(canvas, w - 10 - fm.horizontalAdvance(ToQString(by)), top, by, clWhite, clNone);
  }
}

} // namespace

// Pictures are only ever shrunk, never enlarged. Example: a 1024 x 768 picture on a 1024 x 768
// area has limits 768 and 576, so scale = 0.75 and the result is 768 x 576. A zero or negative
// size is left unchanged.
void FitSplashSize(int32_t& W, int32_t& H, int32_t AreaW, int32_t AreaH) {
  if (W <= 0 || H <= 0) return;
  const double maxW = AreaW * 0.75, maxH = AreaH * 0.75;
  if (W <= maxW && H <= maxH) return;
  const double scale = std::min(maxW / W, maxH / H);
  // The floor can give 0 for a tiny scaled side, so std::max keeps each side at least 1 pixel.
  W = std::max(1, int32_t(std::floor(W * scale)));
  H = std::max(1, int32_t(std::floor(H * scale)));
}

std::unique_ptr<TDBitmap> BuildSplashPicture(int32_t AreaW, int32_t AreaH) {
  auto pic = std::make_unique<TDBitmap>();
  const std::u16string logo = LogoFile();
  // The generated picture is used when no logo exists, when loading fails, or when the loaded
  // bitmap is empty.
  if (logo.empty() || !pic->LoadFromFile(logo) || pic->Empty()) GeneratePicture(*pic);
  int32_t w = pic->Width(), h = pic->Height();
  FitSplashSize(w, h, AreaW, AreaH);
  // The picture is resized only when the fit actually changed its size.
  if (w != pic->Width() || h != pic->Height()) pic->Resize(w, h);
  pic->Transparent = false;
  pic->SetFullRect();
  // The texts are drawn on a copy, whose text pixels then blend into the
  // picture: elsewhere the copy equals the picture, so nothing else changes.
  TDBitmap layer;
  layer.SetSize(w, h, clBlack);
  layer.SetFullRect();
  layer.Bmp(0, 0, *pic, ef16);
  DrawTexts(layer);
  pic->Bmp(0, 0, layer, ef12);
  pic->Border(clWhite, clWhite, 7, ef08);
  return pic;
}

TfSplash::TfSplash(std::unique_ptr<TDBitmap> Picture)
    : TDForm(u"fSplash"), FPicture(BitmapToImage(*Picture)) {
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // Deletion on close also nulls the QPointer TheSplash.
  setAttribute(Qt::WA_DeleteOnClose);
  // Closing the main window ends the program whether the splash still fades.
  setAttribute(Qt::WA_QuitOnClose, false);
  setCursor(Qt::WaitCursor);
  // Mouse tracking delivers move events without a pressed button, which mouseMoveEvent needs.
  setMouseTracking(true);
  // The picture covers the whole window and is painted as it is, once
  // converted for the screen: no background bitmap and no conversion per
  // paint, which would double the splash's memory while the program starts.
  SetBackground(baNone);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedSize(FPicture.width(), FPicture.height());
  OnPaint = [this](TDForm&, QPainter& Painter) {
    // A repaint after the picture was released rebuilds it from Rebuild.
    if (FPicture.isNull() && Rebuild) FPicture = BitmapToImage(*Rebuild());
    Painter.drawImage(0, 0, FPicture);
    // Once painted, the picture lives in the window's backing store, which
    // the system shows again when the window is uncovered; a later repaint
    // builds it anew.
    if (Rebuild) FPicture = QImage();
  };
  // The timer is started only by ShowSplash, after the first processEvents.
  Timer1 = new QTimer(this);
  Timer1->setInterval(40);
  QObject::connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  StartTime = WindowsState.SplashTickCount();
}

TfSplash::~TfSplash() {
  if (TheSplash == this) TheSplash = nullptr;
}

uint32_t TfSplash::Elapsed() const {
  // Unsigned subtraction stays correct when the tick count wraps around.
  return WindowsState.SplashTickCount() - StartTime; // modulo 2^32
}

int32_t TfSplash::FadeOpacity(uint32_t Elapsed) {
  const int64_t v = 360000 - int64_t(Elapsed) * 240;
  // The opacity falls linearly from 240 at 0 ms to 0 at 1500 ms. Adding half the divisor with v's
  // sign makes the division round to nearest. Example: 750 ms gives v = 180000, then 180750 / 1500
  // = 120. Past 1500 ms, v is negative and is clamped to 0.
  return int32_t(std::clamp<int64_t>((v + (v >= 0 ? 750 : -750)) / 1500, 0, Opacity));
}

void TfSplash::StartClosing() {
  if (State == stClosing) return;
  State = stClosing;
  // Restarting the clock makes the fade's Elapsed count from 0.
  StartTime = WindowsState.SplashTickCount();
}

void TfSplash::Timer1Timer() {
  const uint32_t elapsed = Elapsed();
  if (State == stWait) {
    if (elapsed >= WaitMs) StartClosing();
    return;
  }
  setWindowOpacity(FadeOpacity(elapsed) / 255.0);
  if (elapsed >= FadeMs) CloseNow();
}

void TfSplash::CloseNow() {
  FCloseNow = true;
  close();
}

void TfSplash::closeEvent(QCloseEvent* Event) {
  if (!FCloseNow) {
    // Asked to close (Alt+F4): fade out instead.
    StartClosing();
    Event->ignore();
    return;
  }
  // This cleanup runs only for a real close: it restores the cursor, stops the timer, frees the
  // picture and unregisters the splash.
  EndBusy();
  Timer1->stop();
  FPicture = QImage();
  if (TheSplash == this) TheSplash = nullptr;
  TDForm::closeEvent(Event);
}

void TfSplash::mousePressEvent(QMouseEvent* Event) {
  StartClosing();
  Event->accept();
}

void TfSplash::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  ++MoveCount;
  if (FirstX < 0) {
    FirstX = p.x();
    FirstY = p.y();
    return;
  }
  const int dx = p.x() - FirstX, dy = p.y() - FirstY;
  // Compares squared distances, so a move of 16 pixels or more from the first seen position starts
  // the fade; for example, (16, 0) gives 256.
  if (dx * dx + dy * dy >= 256) StartClosing();
}

void ShowSplash(bool Busy) {
  // Nothing happens while a splash exists or when the display check is missing or fails.
  if (TheSplash || !WindowsState.SplashDisplayCheck || !WindowsState.SplashDisplayCheck()) return;
  if (Busy) BeginBusy();
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen, a 1024 x 768 area is assumed.
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const int32_t areaW = area.width(), areaH = area.height();
  auto* splash = new TfSplash(BuildSplashPicture(areaW, areaH));
  splash->Rebuild = [areaW, areaH] { return BuildSplashPicture(areaW, areaH); };
  TheSplash = splash;
  splash->move(area.center() - QPoint(splash->width() / 2, splash->height() / 2));
  splash->setWindowOpacity(Opacity / 255.0);
  splash->show();
  // The repaint paints synchronously, so the picture is on screen before the event pass below.
  splash->repaint();
  // Once, so that the splash shows before the rest of the start-up.
  QCoreApplication::processEvents();
  // Closing during processEvents clears TheSplash, and the window may then be deleted, so it must
  // not be touched.
  if (TheSplash != splash) return; // closed meanwhile
  splash->State = TfSplash::stWait;
  // The two-second wait counts from here, not from construction.
  splash->StartTime = WindowsState.SplashTickCount();
  splash->Timer1->start();
}

void HideSplash(bool AtOnce) {
  if (!TheSplash || !TheSplash->isVisible()) return;
  EndBusy();
  // Without AtOnce and before two seconds have passed, nothing is done here; the timer starts the
  // fade when the wait ends.
  if (AtOnce)
    TheSplash->CloseNow();
  else if (TheSplash->Elapsed() >= WaitMs)
    TheSplash->StartClosing();
}

TfSplash* Splash() {
  return TheSplash;
}

} // namespace lentiva
