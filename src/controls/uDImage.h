#pragma once
// TDImage: a large virtual area shown through a scrollable, zoomable view
// with scroll bars, buttons and hot tracking drawn by the control itself.
// The area is a picture handed in by the caller (UserBitmap), shown zoomed,
// or whatever OnFill draws into the control's bitmap for the current offset.
// The data view builds its grid on it.
//
// The control works in the pixels of its bitmap, which are device pixels:
// the bitmap is the widget's size times its device pixel ratio and is shown
// at that ratio, so pictures, bars and text stay sharp on HiDPI screens.
// Every position of the interface below (offsets, mouse positions, sizes,
// rectangles) is in these pixels; zoom 1 shows one picture pixel per device
// pixel.
//
// Positions on the control and in the user area: a control point P shows
// user point (P + OfsX) / ActualZoom + UserArea.Left (likewise vertically),
// where OfsX is the scroll offset less the shift that centres small content.
//
// The zoom stays within 1/256 .. 256, the range the zoom menu offers, so
// that zoomed sizes cannot overflow however far the wheel turns. The
// repeating scroll buttons run on a timer instead of a loop that waits.
// The settings keep a view's zoom and offsets only once they differ from
// where a view starts, and read them range-checked (a zoom that is no number
// is 1, an offset is never negative).
#include <QCursor>
#include <QImage>

#include <functional>
#include <memory>

#include "controls/uDWinControl.h"
#include "graphics/uDImageLayout.h"

class QAction;
class QMenu;
class QTimer;

namespace lentiva {

class TDIniFile;

// "Zoom To..." asks through Controls.GetNumberHook.

class TDImage : public TDWinControl {
public:
  explicit TDImage(QWidget* Parent = nullptr);
  ~TDImage() override;

  // Pixels scrolled by one line (a button, an arrow key, a wheel line).
  static constexpr int32_t LineStep = 24;
  // The pointer has to move this far from the press before a drag scrolls.
  static constexpr int32_t SmallMovementLimit = 8;

  const QCursor& AreaCursor() const { return FAreaCursor; }
  void SetAreaCursor(const QCursor& Value);
  TDisplayMode DisplayMode() const { return FDisplayMode; }
  void SetDisplayMode(TDisplayMode Value);
  bool HandScroll() const { return FHandScroll; }
  void SetHandScroll(bool Value) { FHandScroll = Value; }
  bool HotTrack() const { return FHotTrack; }
  void SetHotTrack(bool Value);
  bool DrawFPS() const { return FDrawFPS; }
  void SetDrawFPS(bool Value);
  bool EnableZoom() const { return FEnableZoom; }
  void SetEnableZoom(bool Value) { FEnableZoom = Value; }
  // Paints per second, measured over at least a second.
  double FPS() const { return FFPS; }

  // The Zoom property: sets the zoom as it is (0 is taken as 1), without
  // moving the offsets or raising OnZoomChange.
  double Zoom() const { return TargetZoom; }
  virtual void SetZoom(double Value);
  // Zooming as the menu, the wheel and the fit modes do: the centre of the
  // view stays on the same content point and OnZoomChange is raised.
  void ZoomTo(double Value);

  // The part of the user coordinates shown (Right and Bottom exclusive).
  const TRect& UserArea() const { return FUserArea; }
  void SetUserArea(const TRect& Value);
  // The picture shown (not owned); its size becomes the user area.
  TDBitmap* UserBitmap() const { return FUserBitmap; }
  void SetUserBitmap(TDBitmap* Value);
  // The picture's pixels changed.
  void UserBitmapChanged();
  // The scaled copy of the picture in use (the picture itself at zoom 1).
  const TDBitmap* SmallerBitmap() const { return BmpS; }

  int32_t NowMaxWidth() const { return FNowMaxWidth; }
  int32_t NowMaxHeight() const { return FNowMaxHeight; }
  int32_t OffsetX() const { return FOfsX; }
  int32_t OffsetY() const { return FOfsY; }
  // The offsets with the centring shift taken off.
  int32_t OfsX() const { return FOfsX - CenterOffset.X; }
  int32_t OfsY() const { return FOfsY - CenterOffset.Y; }
  int32_t GetPosX() const { return OfsX(); }
  int32_t GetPosY() const { return OfsY(); }
  TPoint GetOffset() const { return TPoint{FOfsX, FOfsY}; }
  // Where the picture's top left shows on the control.
  TPoint GetImageOffset() const { return TPoint{-OfsX(), -OfsY()}; }
  // The picture's rectangle copied last (inclusive).
  TRect GetDisplayedArea() const { return TRect{SX, SY, SX + SW - 1, SY + SH - 1}; }

  // A control point in user coordinates, and a user point on the control.
  TFloPoint SToL(TPoint P) const;
  TPoint GetPoint(int32_t X, int32_t Y) const;
  TFloPoint GetFloPoint(double X, double Y) const;

  // Scrolls to the offsets (clamped); repaints when they changed.
  void ScrollTo(int32_t X, int32_t Y);
  // Clamps the offsets without repainting.
  void OffsetRange();
  // Scrolls the least that brings the rectangle (zoomed pixels, inclusive)
  // into view; a rectangle larger than the view is aligned to its nearer edge.
  void OffsetOnRect(const TRect& R);

  // Scrolling steps, in this order of the virtual table: pages vertically,
  // pages horizontally, lines vertically, lines horizontally.
  virtual void PageUpDown(int32_t N);
  virtual void PageLeftRight(int32_t N);
  virtual void LineUpDown(int32_t N);
  virtual void LineLeftRight(int32_t N);
  // The Up and Down keys; the image view scrolls by lines, a grid moves its cursor.
  virtual void CursorDownUp(int32_t N);
  virtual void ScrollHome();
  virtual void ScrollEnd();

  // Section: parent name + "." + control name (the control name alone
  // without a parent).
  void Serialize(TDIniFile& IniFile, bool Save);
  std::u16string SettingsSection() const;
  // The control's bitmap to the clipboard (also Ctrl+C).
  void ToClipboard();

  // Gives the control its zoom popup menu; with Zoom1 its items are also
  // copied there and kept in step.
  void CreateZoom(QMenu* Zoom1 = nullptr);
  QMenu* PopupMenu() const { return FPopup; }
  // The 13 items of the zoom menu, in menu order (separators left out).
  QAction* ZoomItem(int I) const { return M[I]; }
  static constexpr int ZoomItemCount = 13;

  void FillBitmap() override;
  // The control as it shows, in the widget's pixels.
  void PaintTo(QPainter& Painter);

  std::function<void(TDImage& Sender)> OnFill;
  std::function<void(TDImage& Sender)> OnPaint;
  std::function<void(TDImage& Sender)> OnMouseEnter;
  std::function<void(TDImage& Sender)> OnMouseLeave;
  std::function<void(TDImage& Sender)> OnZoomChange;

  // Mouse state.
  bool SmallMovement = false;
  int32_t LMouseX = 0, LMouseY = 0; // the last press
  double ActualZoom = 1;
  bool MouseL = false, MouseM = false, MouseR = false;
  TMouseAction MouseAction = mwNone; // what a held button does
  TMouseAction MouseWhere = mwNone;  // what the pointer is over
  bool MouseOn = false;
  TPoint UserMouse{0, 0};
  TFloPoint UserMouseFlo{0, 0};
  // Source and destination rectangles of the last picture copy.
  int32_t SX = 0, SY = 0, SW = 0, SH = 0, DX = 0, DY = 0, DW = 0, DH = 0;
  // Centre small content; draw the pixel grid (from zoom 3 on) in GrateColor.
  bool Center = true;
  bool Grate = false;
  bool Grating = false; // the last paint drew the grid
  TColor GrateColor = clWhite;
  int32_t MaxOfsX = 0, MaxOfsY = 0;
  bool LockZoom = false; // the wheel does not zoom
  int32_t ScrollBarHWidth = 0, ScrollBarHHeight = 16;
  int32_t ScrollBarVWidth = 16, ScrollBarVHeight = 0;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  bool event(QEvent* Event) override;

  // Device pixels per widget pixel.
  virtual double PixelRatio() const;
  // A widget position in the bitmap's pixels.
  TPoint DevicePoint(const QPointF& P) const;
  // Decides the bars, the visible area and the centring for the control's size.
  void UpdateLayout();
  // Whether a left press on the area drags it with these modifiers: with
  // HandScroll, or with Shift.
  virtual bool AreaDraggable(Qt::KeyboardModifiers Modifiers) const;

  TScrollLayout FLayout;
  // The user area is given in zoomed pixels already (a grid that draws
  // itself at the zoom), so it is not multiplied by the zoom again.
  bool UserAreaZoomed = false;

private:
  QCursor FAreaCursor;
  TDisplayMode FDisplayMode = dmCustom;
  Qt::KeyboardModifiers FShiftState;
  bool FHandScroll = false;
  int32_t FIntervalFillCount = 0;
  int64_t FIntervalStartTime = 0;
  double FFPS = 0;
  int32_t MouseX = 0, MouseY = 0;
  bool FHotTrack = true;
  bool FDrawFPS = false;
  int32_t BOfsX = 0, BOfsY = 0;
  int HType = 0, VType = 0;
  int32_t FNowMaxWidth = 0, FNowMaxHeight = 0;
  int32_t SliderHX1 = 0, SliderHX2 = -1, SliderVY1 = 0, SliderVY2 = -1;
  TRect FUserArea{0, 0, 0, 0};
  double TargetZoom = 1;
  bool FEnableZoom = false;
  QMenu* ZoomMenu = nullptr;
  QAction* M[ZoomItemCount] = {};
  const TDBitmap* BmpS = nullptr;
  std::unique_ptr<TDBitmap> BmpSourceS;
  double BmpSourceZoom = 0;
  int32_t FOfsX = 0, FOfsY = 0;
  TPoint CenterOffset{0, 0};
  TDBitmap* FUserBitmap = nullptr;
  int32_t UserWidth = 0, UserHeight = 0, UserWidth2 = 0, UserHeight2 = 0;

  QMenu* FPopup = nullptr;
  QTimer* FRepeat = nullptr;
  int FWheelRest = 0;
  QImage FScreen;

  void ApplyDisplayMode();
  void DrawUserBitmap();
  void DrawFPSText();
  void UpdateMenu();
  void ZoomAction(int I);
  void RepeatStep();
  void StepPart(TMouseAction Part);
  void UpdateCursor();
  void UpdateMouse(TPoint P);
  void DropCache();
};

} // namespace lentiva
