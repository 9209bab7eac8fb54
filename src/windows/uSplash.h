#pragma once
// The splash window: a borderless picture with the product's name, version
// and release date, shown at start-up until the main window is ready and at
// least two seconds have passed, then faded out over one and a half seconds.
// A click on it, moving the mouse 16 pixels over it, or a request to close
// it starts the fade at once. There is one splash at a time, and none
// without a display.
//
// The window has no background bitmap (mode baNone instead of baUser): the
// picture is converted for the screen once and painted as it is, which looks
// the same and keeps two more copies of a 512 x 384 picture out of the
// program's memory while it starts. Once painted, the picture is kept only
// by the window's backing store; the rare repaint builds it again.
#include <QImage>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

#include "controls/uDForm.h"
#include "graphics/uDBitmap.h"
#include "windows/uWindowsState.h"

namespace lentiva {

class TfSplash : public TDForm {
public:
  enum TState : uint8_t { stWait, stClosing };
  // Picture: the splash as built by BuildSplashPicture.
  explicit TfSplash(std::unique_ptr<TDBitmap> Picture);
  ~TfSplash() override;

  // One step of the window timer (every 40 ms).
  void Timer1Timer();
  // Starts the fade (once).
  void StartClosing();
  // Closes at once, without fading.
  void CloseNow();
  // Milliseconds since the current state began.
  uint32_t Elapsed() const;
  // The opacity of the fade, 0..240 (of 255), after Elapsed milliseconds.
  static int32_t FadeOpacity(uint32_t Elapsed);

  // Builds the picture again for a repaint; without it the window keeps
  // its picture, otherwise it lets it go once painted.
  std::function<std::unique_ptr<TDBitmap>()> Rebuild;
  QTimer* Timer1;
  int32_t FirstX = -1, FirstY = -1; // first mouse position seen over it
  int32_t MoveCount = 0;
  TState State = stWait;
  uint32_t StartTime = 0;

protected:
  void closeEvent(QCloseEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;

private:
  QImage FPicture;
  bool FCloseNow = false;
};

// Shows the splash (Busy: with the application-wide busy cursor) unless one
// is showing or there is no display: the first existing "Logo." picture of
// the graphics folder (tiff, tif, tga, ppm, png, gif, jfif, jpeg, jpg, bmp),
// or a generated one.
void ShowSplash(bool Busy);
// Nothing unless the splash is visible. Restores the cursor; AtOnce closes
// the splash at once, otherwise it starts fading when it has been shown for
// two seconds (else its timer starts the fade when they are over).
void HideSplash(bool AtOnce);
// The splash, or null.
TfSplash* Splash();

// The splash's clock and display check are WindowsState.SplashTickCount and
// WindowsState.SplashDisplayCheck; tests replace them.

// The splash picture's size for a picture of W x H on a work area of
// AreaW x AreaH: reduced proportionally to fit three quarters of the area.
void FitSplashSize(int32_t& W, int32_t& H, int32_t AreaW, int32_t AreaH);
// The splash picture: the logo file when it loads, else the generated one;
// fitted to the work area, with the name, version, release date and author
// drawn on it and a white border.
std::unique_ptr<TDBitmap> BuildSplashPicture(int32_t AreaW, int32_t AreaH);

} // namespace lentiva
