/*
 * Implements a scrollable, zoomable picture view that paints through an off-screen bitmap held in
 * device pixels. FillBitmap rebuilds that bitmap when FNeedFill is set. It recomputes the layout
 * (FLayout arranges view, scroll bars and sliders from the control size, bar extents and zoomed
 * user size) and applies any fit mode. It then draws the user bitmap at the current offset and
 * zoom, through a cached scaled copy where that pays, lets OnFill draw, and adds the scroll bars
 * and the optional frame rate. PaintTo copies the bitmap to an opaque QImage for the painter.
 * Mouse, wheel, key and menu handlers change FOfsX, FOfsY and the zoom through ScrollTo and
 * ZoomTo, which clamp to the layout's limits and invalidate.
 */
#include "controls/uDImage.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "controls/uDrawText.h"
#include "controls/uGColor.h"
#include "controls/uMenus.h"
#include "engine/uMath.h"
#include "expr/uOutputFormat.h"
#include "framework/uDIniFile.h"
#include "framework/uDictionary.h"
#include "toolkit/uQtBitmap.h"
#include "toolkit/uQtText.h"
#include "util/uMessages.h"

namespace lentiva {

namespace {

// Lets the ini file read and write the display mode under the four names of DisplayModeNames.
const TEnumTypeInfo DisplayModeTypeInfo = {u"TDisplayMode", DisplayModeNames, 4};

// The zoom menu: captions, shortcuts, and the zoom each of 1:2, 1:1, 2:1 sets.
struct TZoomEntry {
  const char16_t* Caption;
  const char* ShortCut;
};
// Indexed by the zi constants below, so both lists must keep the same order and ZoomItemCount
// entries.
constexpr TZoomEntry ZoomEntries[TDImage::ZoomItemCount] = {
    {u"Zoom In", "Ctrl+I"},  {u"Zoom Out", "Ctrl+U"},  {u"1:2", nullptr},
    {u"1:1", "Ctrl+Q"},      {u"2:1", nullptr},        {u"Fit Image", nullptr},
    {u"Fit Width", nullptr}, {u"Fit Height", nullptr}, {u"Zoom To...", nullptr},
    {u"Center", nullptr},    {u"Grate", nullptr},      {u"Grate Color...", nullptr},
    {u"Copy", nullptr}};
enum : int {
  ziIn,
  ziOut,
  zi12,
  zi11,
  zi21,
  ziFitImage,
  ziFitWidth,
  ziFitHeight,
  ziZoomTo,
  ziCenter,
  ziGrate,
  ziGrateColor,
  ziCopy
};
constexpr double FixedZooms[3] = {0.5, 1, 2};

// An item's name: its caption without blanks and marks ("Fit Image" gives
// FitImage); the first two are InZoom and OutZoom.
std::u16string ZoomItemName(int I) {
  if (I == ziIn) return u"InZoom";
  if (I == ziOut) return u"OutZoom";
  std::u16string name;
  // Keeps ASCII letters and digits only: 1:2 gives 12, and Zoom To... gives ZoomTo.
  for (const char16_t* c = ZoomEntries[I].Caption; *c; ++c)
    if ((*c >= u'A' && *c <= u'Z') || (*c >= u'a' && *c <= u'z') || (*c >= u'0' && *c <= u'9'))
      name += *c;
  return name;
}

bool IsHorizontalPart(TMouseAction A) {
  // Relies on the horizontal parts lying in one enum range, from mwScrollH to mwScrollHU2.
  return A >= mwScrollH && A <= mwScrollHU2;
}
bool IsSlider(TMouseAction A) {
  return A == mwScrollH || A == mwScrollV;
}
bool IsRepeatPart(TMouseAction A) {
  // Buttons and page areas repeat; the picture area, no part and the two sliders do not.
  return A != mwNone && A != mwScroll && !IsSlider(A);
}

// One row made opaque. The rows are written with streaming stores where the
// processor has them: the picture is far larger than the caches, and
// ordinary stores would first read every target line in.
void OpaqueRow(const uint32_t* __restrict S, uint32_t* __restrict D, int32_t W) {
  int32_t x = 0;
#if defined(__SSE2__)
  const __m128i opaque = _mm_set1_epi32(int32_t(0xFF000000u));
  // Plain stores run until D is 16-byte aligned, as the streaming store needs; D at an address
  // ending in 8 takes two pixels first.
  for (; x < W && (reinterpret_cast<uintptr_t>(D + x) & 15) != 0; ++x) D[x] = 0xFF000000u | S[x];
  // Four pixels at a time: the source load may be unaligned, and each pixel gets its top byte set
  // to 0xFF.
  for (; x + 4 <= W; x += 4)
    _mm_stream_si128(
        reinterpret_cast<__m128i*>(D + x),
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(S + x)), opaque));
#endif
  // The remaining 0 to 3 pixels, or every pixel without SSE2.
  for (; x < W; ++x) D[x] = 0xFF000000u | S[x];
}

// The bitmap turned the right way up with opaque pixels, into a picture
// kept between paints.
void CopyToScreen(const TDBitmap& Bitmap, QImage& Screen) {
  const int32_t w = Bitmap.Width(), h = Bitmap.Height();
  // The picture is reallocated only when the size changes and is reused between paints otherwise.
  if (Screen.size() != QSize(w, h)) Screen = QImage(w, h, QImage::Format_RGB32);
  uchar* bits = Screen.bits();
  const qsizetype stride = Screen.bytesPerLine();
  // Bottom row first: the bitmap's rows lie bottom-up, and reading memory in
  // its own order keeps the prefetcher ahead.
  for (int32_t y = h - 1; y >= 0; --y) {
    const uint32_t* s = reinterpret_cast<const uint32_t*>(Bitmap.GetPixelAddr(0, y));
    uint32_t* d = reinterpret_cast<uint32_t*>(bits + y * stride);
    // ChangeRB bitmaps hold red and blue swapped and take the scalar path, which swaps them back.
    if (Bitmap.ChangeRB)
      for (int32_t x = 0; x < w; ++x) d[x] = 0xFF000000u | SwapRB(s[x]);
    else
      OpaqueRow(s, d, w);
  }
#if defined(__SSE2__)
  // Orders the streaming stores before the painter reads the image.
  _mm_sfence();
#endif
}

} // namespace

TDImage::TDImage(QWidget* Parent) : TDWinControl(Parent) {
  SetColor(clAppWorkSpace);
  // Takes keyboard focus for the scroll keys and tracks the mouse with no button held, for hot
  // tracking and the cursor.
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  // At least 8 pixels even if the style reports a thinner bar; UpdateLayout later recomputes this
  // in device pixels.
  ScrollBarVWidth = ScrollBarHHeight = std::max(extent, 8);
  FRepeat = new QTimer(this);
  // Single-shot: RepeatStep restarts the timer after each step.
  FRepeat->setSingleShot(true);
  connect(FRepeat, &QTimer::timeout, this, [this] { RepeatStep(); });
  // Starts the first frame-rate interval.
  FIntervalStartTime = PerformanceCounter();
}

TDImage::~TDImage() = default;

double TDImage::PixelRatio() const {
  return devicePixelRatioF();
}

bool TDImage::AreaDraggable(Qt::KeyboardModifiers Modifiers) const {
  // Dragging the picture needs the hand-scroll flag or Shift held.
  return FHandScroll || (Modifiers & Qt::ShiftModifier);
}

TPoint TDImage::DevicePoint(const QPointF& P) const {
  const double r = PixelRatio();
  // Logical to device pixels, rounded down: 10.7 at ratio 1.5 gives 16.
  return TPoint{int32_t(std::floor(P.x() * r)), int32_t(std::floor(P.y() * r))};
}

void TDImage::SetAreaCursor(const QCursor& Value) {
  FAreaCursor = Value;
  UpdateCursor();
}

void TDImage::SetDisplayMode(TDisplayMode Value) {
  FDisplayMode = Value;
  ApplyDisplayMode();
  UpdateMenu();
  Invalidate();
}

void TDImage::SetHotTrack(bool Value) {
  if (FHotTrack == Value) return;
  FHotTrack = Value;
  Invalidate();
}

void TDImage::SetDrawFPS(bool Value) {
  if (FDrawFPS == Value) return;
  FDrawFPS = Value;
  Invalidate();
}

void TDImage::SetZoom(double Value) {
  // Zero means 1 and other values go through ClampZoom; target and actual zoom are set together,
  // and the offsets are clamped to the new limits.
  TargetZoom = ActualZoom = Value == 0 ? 1 : ClampZoom(Value);
  UpdateLayout();
  OffsetRange();
  UpdateMenu();
  Invalidate();
}

void TDImage::ZoomTo(double Value) {
  Value = Value == 0 ? 1 : ClampZoom(Value);
  // The offsets are rescaled before SetZoom, so this UpdateLayout gives them the old view size;
  // OnZoomChange fires only when the zoom really changed.
  if (Value != TargetZoom) {
    UpdateLayout();
    FOfsX = RescaleOffset(FOfsX, FNowMaxWidth, TargetZoom, Value);
    FOfsY = RescaleOffset(FOfsY, FNowMaxHeight, TargetZoom, Value);
    SetZoom(Value);
    if (OnZoomChange) OnZoomChange(*this);
  }
  Invalidate();
}

void TDImage::SetUserArea(const TRect& Value) {
  FUserArea = Value;
  UpdateLayout();
  Invalidate();
}

void TDImage::SetUserBitmap(TDBitmap* Value) {
  FUserBitmap = Value;
  // A new bitmap's whole extent becomes the user area; a null bitmap keeps the previous area.
  if (Value) FUserArea = TRect{0, 0, Value->Width(), Value->Height()};
  // The scaled copy belongs to the old picture and is dropped.
  DropCache();
  UpdateLayout();
  Invalidate();
}

void TDImage::UserBitmapChanged() {
  // The area follows the bitmap's current size, and the cache is dropped so the next fill rescales
  // from the new pixels.
  if (FUserBitmap) FUserArea = TRect{0, 0, FUserBitmap->Width(), FUserBitmap->Height()};
  DropCache();
  Invalidate();
}

void TDImage::DropCache() {
  BmpSourceS.reset();
  // A BmpSourceZoom of 0 marks the cache as empty.
  BmpSourceZoom = 0;
  BmpS = nullptr;
}

void TDImage::UpdateLayout() {
  const double r = PixelRatio();
  const int extent = std::max(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this), 8);
  // Bar extents are converted to device pixels, the same unit as the control size below and the
  // bitmap.
  ScrollBarVWidth = ScrollBarHHeight = int32_t(std::lround(extent * r));
  FLayout.ControlWidth = int32_t(std::lround(width() * r));
  FLayout.ControlHeight = int32_t(std::lround(height() * r));
  FLayout.BarVWidth = ScrollBarVWidth;
  FLayout.BarHHeight = ScrollBarHHeight;
  UserWidth2 = std::max(FUserArea.Right - FUserArea.Left, 0);
  UserHeight2 = std::max(FUserArea.Bottom - FUserArea.Top, 0);
  // With UserAreaZoomed the user area already counts view pixels; otherwise it is scaled by
  // ActualZoom.
  UserWidth = UserAreaZoomed ? UserWidth2 : ZoomedSize(UserWidth2, ActualZoom);
  UserHeight = UserAreaZoomed ? UserHeight2 : ZoomedSize(UserHeight2, ActualZoom);
  FLayout.UserWidth = UserWidth;
  FLayout.UserHeight = UserHeight;
  // Arrange computes the fields copied below from the sizes just set.
  FLayout.Arrange();
  HType = FLayout.HType;
  VType = FLayout.VType;
  FNowMaxWidth = FLayout.NowMaxWidth;
  FNowMaxHeight = FLayout.NowMaxHeight;
  MaxOfsX = FLayout.MaxOfsX;
  MaxOfsY = FLayout.MaxOfsY;
  ScrollBarHWidth = FLayout.ScrollBarHWidth;
  ScrollBarVHeight = FLayout.ScrollBarVHeight;
  // Sliders are placed for offsets clamped to the new limits, without changing FOfsX or FOfsY
  // themselves.
  FLayout.PlaceSliders(std::clamp(FOfsX, 0, MaxOfsX), std::clamp(FOfsY, 0, MaxOfsY));
  SliderHX1 = FLayout.SliderHX1;
  SliderHX2 = FLayout.SliderHX2;
  SliderVY1 = FLayout.SliderVY1;
  SliderVY2 = FLayout.SliderVY2;
  // With Center set, a picture narrower than the view goes in the middle: view 800 and picture 500
  // give an offset of 150.
  CenterOffset.X = Center && UserWidth < FNowMaxWidth ? (FNowMaxWidth - UserWidth) / 2 : 0;
  CenterOffset.Y = Center && UserHeight < FNowMaxHeight ? (FNowMaxHeight - UserHeight) / 2 : 0;
}

void TDImage::OffsetRange() {
  FOfsX = std::clamp(FOfsX, 0, MaxOfsX);
  FOfsY = std::clamp(FOfsY, 0, MaxOfsY);
}

void TDImage::ScrollTo(int32_t X, int32_t Y) {
  UpdateLayout();
  X = std::clamp(X, 0, MaxOfsX);
  Y = std::clamp(Y, 0, MaxOfsY);
  // Nothing happens when the clamped offsets are unchanged, so repeated steps at an edge cause no
  // repaint.
  if (X == FOfsX && Y == FOfsY) return;
  FOfsX = X;
  FOfsY = Y;
  // Run again so the sliders follow the new offsets.
  UpdateLayout();
  Invalidate();
}

void TDImage::OffsetOnRect(const TRect& R) {
  UpdateLayout();
  // For one axis: keep the offset if Lo..Hi is already in view, and otherwise scroll just enough;
  // with a view of 100 at offset 0, the span 150..180 gives 81, making 180 the last visible pixel.
  const auto axis = [](int32_t Lo, int32_t Hi, int32_t Ofs, int32_t View) {
    if (Lo > Hi) std::swap(Lo, Hi);
    if (Lo >= Ofs && Hi < Ofs + View) return Ofs;
    // A span wider than the view lines up with whichever of its ends lies nearer the matching view
    // edge.
    if (Hi - Lo + 1 > View)
      return std::abs(Lo - Ofs) <= std::abs(Hi - (Ofs + View - 1)) ? Lo : Hi - View + 1;
    return Lo < Ofs ? Lo : Hi - View + 1;
  };
  ScrollTo(axis(R.Left, R.Right, FOfsX, FNowMaxWidth), axis(R.Top, R.Bottom, FOfsY, FNowMaxHeight));
}

TFloPoint TDImage::SToL(TPoint P) const {
  // View pixel to user coordinates: add OfsX(), divide by the zoom and add the area's origin;
  // point 10 with OfsX() 90, zoom 2 and area left 0 gives 50.
  return TFloPoint{(P.X + OfsX()) / ActualZoom + FUserArea.Left,
                   (P.Y + OfsY()) / ActualZoom + FUserArea.Top};
}

TFloPoint TDImage::GetFloPoint(double X, double Y) const {
  // The inverse of SToL, unrounded.
  return TFloPoint{(X - FUserArea.Left) * ActualZoom - OfsX(),
                   (Y - FUserArea.Top) * ActualZoom - OfsY()};
}

TPoint TDImage::GetPoint(int32_t X, int32_t Y) const {
  const TFloPoint p = GetFloPoint(X, Y);
  // Rounds to nearest, halves away from zero: 2.5 gives 3.
  return TPoint{int32_t(std::lround(p.X)), int32_t(std::lround(p.Y))};
}

void TDImage::PageUpDown(int32_t N) {
  UpdateLayout();
  // A page is the visible height; ScrollTo clamps a step past either end.
  ScrollTo(FOfsX, FOfsY + N * FNowMaxHeight);
}

void TDImage::PageLeftRight(int32_t N) {
  UpdateLayout();
  ScrollTo(FOfsX + N * FNowMaxWidth, FOfsY);
}

void TDImage::LineUpDown(int32_t N) {
  // A line is LineStep logical pixels in device pixels: a LineStep of 20 at ratio 1.25 gives 25.
  ScrollTo(FOfsX, FOfsY + N * int32_t(std::lround(LineStep * PixelRatio())));
}

void TDImage::LineLeftRight(int32_t N) {
  ScrollTo(FOfsX + N * int32_t(std::lround(LineStep * PixelRatio())), FOfsY);
}

void TDImage::CursorDownUp(int32_t N) {
  LineUpDown(N);
}

void TDImage::ScrollHome() {
  // Home goes to the top and keeps the horizontal offset.
  ScrollTo(FOfsX, 0);
}

void TDImage::ScrollEnd() {
  UpdateLayout();
  ScrollTo(FOfsX, MaxOfsY);
}

std::u16string TDImage::SettingsSection() const {
  // The section is parent.name when the parent has a name, else the widget's own name, so views of
  // the same name in different windows keep separate settings.
  const QWidget* parent = parentWidget();
  std::u16string section = FromQString(objectName());
  if (parent && !parent->objectName().isEmpty())
    section = FromQString(parent->objectName()) + u"." + section;
  return section;
}

void TDImage::Serialize(TDIniFile& IniFile, bool Save) {
  const std::u16string section = SettingsSection();
  // The view's place is stored once it differs from where a view starts;
  // reading is range-checked, text that is no number giving the default.
  double zoom = TargetZoom;
  // Loading always reads the key; saving asks Storing, passing whether the value is still the
  // default.
  if (!Save || IniFile.Storing(section, u"Zoom", zoom == 1)) {
    // A stored text that is no number throws, and the zoom then falls back to 1.
    try {
      IniFile.RWNum(section, u"Zoom", zoom, Save);
    } catch (const std::exception&) {
      zoom = 1;
    }
  }
  // A non-finite zoom from the file becomes 1 before SetZoom clamps it.
  if (!Save) SetZoom(std::isfinite(zoom) ? zoom : 1);
  // Offsets are read within 0..INT32_MAX; FillBitmap later clamps them to the current limits
  // through OffsetRange.
  for (auto [key, offset] : {std::pair{u"OffsetX", &FOfsX}, std::pair{u"OffsetY", &FOfsY}})
    if (!Save || IniFile.Storing(section, key, *offset == 0))
      IniFile.RWNum(section, key, *offset, 0, std::numeric_limits<int32_t>::max(), Save);
  // The mode is read into a local and applied, along with the menu update, only when loading.
  TDisplayMode mode = FDisplayMode;
  IniFile.RWEnum(section, DisplayModeTypeInfo, mode, Save);
  IniFile.RWBool(section, u"Center", Center, Save);
  IniFile.RWBool(section, u"Grate", Grate, Save);
  IniFile.RWNum(section, u"GrateColor", GrateColor, Save);
  if (!Save) {
    FDisplayMode = mode;
    UpdateMenu();
    Invalidate();
  }
}

void TDImage::ToClipboard() {
  // An out-of-date bitmap is refilled first, so the copy matches what the view shows.
  if (FNeedFill) FillBitmap();
  FBitmap.SaveToClipboard();
}

void TDImage::CreateZoom(QMenu* Zoom1) {
  // Built once; later calls do nothing.
  if (FPopup) return;
  FPopup = new QMenu(this);
  FPopup->setObjectName(objectName() + QStringLiteral("Zoom"));
  for (int i = 0; i < ZoomItemCount; ++i) {
    // Separators go before 1:2 and before Center, splitting the zoom steps, the fixed and fit
    // zooms, and the view options.
    if (i == zi12 || i == ziCenter) FPopup->addSeparator();
    QAction* a = FPopup->addAction(ToQString(TranslateText(ZoomEntries[i].Caption)));
    a->setObjectName(ToQString(ZoomItemName(i)));
    if (ZoomEntries[i].ShortCut) {
      a->setShortcut(QKeySequence(QString::fromLatin1(ZoomEntries[i].ShortCut)));
      a->setShortcutVisibleInContextMenu(true);
    }
    // The fixed and fit zooms, Center and Grate show a check; the rest are plain commands.
    a->setCheckable((i >= zi12 && i <= ziFitHeight) || i == ziCenter || i == ziGrate);
    connect(a, &QAction::triggered, this, [this, i] { ZoomAction(i); });
    M[i] = a;
  }
  FEnableZoom = true;
  // With a window menu, UpdateMenu keeps that menu's copies in step through ZoomMenu.
  if (Zoom1) {
    // The copies carry the shortcuts in the window's menu; two actions with
    // one shortcut would block each other.
    CopyMenuItems(FPopup, Zoom1);
    ZoomMenu = Zoom1;
  } else {
    // Without one, the actions with shortcuts are added to the view itself and fire while the
    // focus is in it or its children.
    for (QAction* a : M)
      if (!a->shortcut().isEmpty()) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
      }
  }
  OwnerDrawMenu(FPopup);
  UpdateMenu();
}

void TDImage::UpdateMenu() {
  if (!FPopup) return;
  const double z = TargetZoom;
  // MinZoom and MaxZoom disable the zoom steps at either end.
  M[ziIn]->setEnabled(z < MaxZoom);
  M[ziOut]->setEnabled(z > MinZoom);
  for (int i = 0; i < 3; ++i) {
    // A fixed zoom already in effect is both checked and disabled.
    M[zi12 + i]->setChecked(z == FixedZooms[i]);
    M[zi12 + i]->setEnabled(z != FixedZooms[i]);
  }
  M[ziFitImage]->setChecked(FDisplayMode == dmFitImage);
  M[ziFitWidth]->setChecked(FDisplayMode == dmFitWidth);
  M[ziFitHeight]->setChecked(FDisplayMode == dmFitHeight);
  M[ziCenter]->setChecked(Center);
  M[ziGrate]->setChecked(Grate);
  // Copies checks and enabled states to the window menu's items.
  if (ZoomMenu) SyncMenuItems(FPopup, ZoomMenu);
}

void TDImage::ZoomAction(int I) {
  switch (I) {
  case ziIn:
  case ziOut:
    FDisplayMode = dmCustom;
    // Doubles or halves the target zoom and leaves any fit mode, since an explicit zoom is chosen.
    ZoomTo(I == ziIn ? TargetZoom * 2 : TargetZoom / 2);
    break;
  case zi12:
  case zi11:
  case zi21:
    FDisplayMode = dmCustom;
    ZoomTo(FixedZooms[I - zi12]);
    break;
  case ziFitImage:
  case ziFitWidth:
  case ziFitHeight:
    // Relies on dmFitImage, dmFitWidth and dmFitHeight following each other in the order of their
    // items.
    SetDisplayMode(TDisplayMode(dmFitImage + (I - ziFitImage)));
    break;
  case ziZoomTo:
    if (Controls.GetNumberHook) {
      // The dialog edits the zoom times 1000: zoom 1.5 shows 1500, and a chosen 250 sets zoom
      // 0.25.
      int64_t value = std::llround(TargetZoom * 1000);
      Controls.GetNumberHook(
          TranslateText(u"Zoom To (\u00D71000)"), value,
          [this](int64_t V) {
            FDisplayMode = dmCustom;
            ZoomTo(double(V) / 1000);
          },
          1, 1000, 256000);
    }
    break;
  case ziCenter:
    Center = !Center;
    break;
  case ziGrate:
    Grate = !Grate;
    break;
  case ziGrateColor: {
    TColor color = GrateColor;
    // The colour dialog answers through a callback; the guarded pointer skips it if the view was
    // destroyed meanwhile.
    QPointer<TDImage> self(this);
    GetColor(u"Grate Color", color, clWhite, [self](TColor C) {
      if (!self) return;
      self->GrateColor = C;
      self->Invalidate();
    });
    break;
  }
  case ziCopy:
    ToClipboard();
    break;
  }
  // Every action, including those whose result arrives later, refreshes the menu and repaints now.
  UpdateMenu();
  Invalidate();
}

void TDImage::ApplyDisplayMode() {
  // Custom keeps its zoom; the fit modes recompute it from the view size each time this runs.
  if (FDisplayMode == dmCustom) return;
  UpdateLayout();
  const double z = FitZoom(FDisplayMode, FLayout, UserWidth2, UserHeight2);
  // A result of zero or less leaves the zoom unchanged.
  if (z > 0) ZoomTo(z);
}

void TDImage::FillBitmap() {
  FNeedFill = false;
  // The bitmap holds device pixels: what OnFill draws scales by this.
  FScale.Ratio = PixelRatio();
  // Layout, fit zoom, clamping and layout again: the fit can change the zoom, which changes the
  // limits the offsets are clamped to.
  UpdateLayout();
  ApplyDisplayMode();
  OffsetRange();
  UpdateLayout();
  // The bitmap covers the whole control in device pixels, scroll-bar strips included.
  FBitmap.SetSize(FLayout.ControlWidth, FLayout.ControlHeight, clNone);
  FBitmap.SetFullRect();
  Grating = false;
  // Without a usable picture the view is a single colour fill.
  if (FUserBitmap && !FUserBitmap->Empty() && UserWidth > 0 && UserHeight > 0)
    DrawUserBitmap();
  else
    FBitmap.Bar(FColor, ef16);
  if (OnFill) {
    // A failing OnFill is logged, and the frame is still finished with scroll bars.
    try {
      OnFill(*this);
    } catch (const std::exception& E) {
      LogException(E);
    }
    // Reset to the full rectangle after OnFill, so the bars below draw over the whole bitmap.
    FBitmap.SetFullRect();
  }
  // Laid out again after OnFill, before the bars are drawn from FLayout.
  UpdateLayout();
  TScrollBarState state;
  state.Hot = FHotTrack ? MouseWhere : mwNone;
  // A part shows as repeating only while the timer runs for a button or page part, and as dragged
  // only while a slider is the current action.
  state.Repeating = FRepeat->isActive() && IsRepeatPart(MouseAction) ? MouseAction : mwNone;
  state.Dragged = IsSlider(MouseAction) ? MouseAction : mwNone;
  state.LeftDown = MouseL;
  DrawScrollBars(FBitmap, FLayout, state);
  // Counted for the frame-rate interval.
  ++FIntervalFillCount;
  if (FDrawFPS) DrawFPSText();
}

void TDImage::DrawUserBitmap() {
  const TDBitmap& src = *FUserBitmap;
  const double z = ActualZoom;
  DX = CenterOffset.X;
  DY = CenterOffset.Y;
  // The drawn width is what remains of the picture after the offset, limited by the view after
  // centring: picture 1000, offset 700 and view 800 give 300.
  DW = std::min(UserWidth - FOfsX, FNowMaxWidth - DX);
  DH = std::min(UserHeight - FOfsY, FNowMaxHeight - DY);
  if (DW <= 0 || DH <= 0) {
    FBitmap.Bar(FColor, ef16);
    return;
  }
  // Only what the picture leaves free needs the background, unless the
  // picture lets it show through.
  if (src.Transparent) {
    FBitmap.Bar(FColor, ef16);
  } else {
    const int32_t w = FBitmap.Width(), h = FBitmap.Height();
    // Four bands around the picture: above it, below it, then to its left and right.
    FBitmap.Bar(0, 0, w - 1, DY - 1, FColor, ef16);
    FBitmap.Bar(0, DY + DH, w - 1, h - 1, FColor, ef16);
    FBitmap.Bar(0, DY, DX - 1, DY + DH - 1, FColor, ef16);
    FBitmap.Bar(DX + DW, DY, w - 1, DY + DH - 1, FColor, ef16);
  }
  // The source start in the zoomed picture: the scroll offset plus the zoomed origin of the area.
  const int32_t sx = FOfsX + ZoomedSize(FUserArea.Left, z);
  const int32_t sy = FOfsY + ZoomedSize(FUserArea.Top, z);
  const int32_t zw = ZoomedSize(src.Width(), z), zh = ZoomedSize(src.Height(), z);
  // A scaled copy of the whole picture is kept when it is smaller than the
  // picture or no larger than the view; a larger enlargement is stretched
  // part by part, as far as it shows.
  const bool cached = z < 1 || int64_t(zw) * zh <= int64_t(FBitmap.Width()) * FBitmap.Height();
  // At zoom 1 the picture itself is the source.
  if (z == 1) {
    BmpS = &src;
  } else if (cached && zw > 0 && zh > 0) {
    // The copy is rebuilt only when the zoom differs; picture changes drop it through DropCache.
    if (!BmpSourceS || BmpSourceZoom != z) {
      BmpSourceS = std::make_unique<TDBitmap>();
      BmpSourceS->Transparent = src.Transparent;
      BmpSourceS->TransparentColor = src.TransparentColor;
      if (z < 1) {
        // Shrinking goes through Resize; enlarging draws the full zoomed size through DrawZoomed.
        BmpSourceS->Resize(zw, zh, nullptr, &src);
      } else {
        BmpSourceS->SetSize(zw, zh, clNone);
        DrawZoomed(*BmpSourceS, 0, 0, zw, zh, src, z, 0, 0);
      }
      BmpSourceZoom = z;
    }
    BmpS = BmpSourceS.get();
  } else {
    BmpS = nullptr;
  }
  // A source at view scale has its visible part copied; otherwise only the visible part is
  // enlarged straight into the view. Zoom 4 on a 1000x1000 picture gives 4000x4000, more than an
  // 800x600 view, so no copy is kept.
  if (BmpS)
    FBitmap.Bmp(DX, DY, *BmpS, sx, sy, sx + DW - 1, sy + DH - 1, ef16);
  else
    DrawZoomed(FBitmap, DX, DY, DW, DH, src, z, sx, sy);
  // The visible part in picture pixels, rounded outwards: sx 10 and DW 25 at zoom 4 give SX 2 and
  // SW 7.
  SX = int32_t(std::floor(sx / z));
  SY = int32_t(std::floor(sy / z));
  SW = int32_t(std::ceil((sx + DW) / z)) - SX;
  SH = int32_t(std::ceil((sy + DH) / z)) - SY;
  // The grid is drawn only at zoom 3 or more; Grating records whether this fill drew it.
  if (Grate && z >= 3) {
    DrawGrate(FBitmap, DX, DY, DW, DH, z, sx, sy, GrateColor, ef12);
    Grating = true;
  }
}

void TDImage::DrawFPSText() {
  const int64_t elapsed = TimeSince(FIntervalStartTime);
  const int64_t freq = Timing.PerformanceFrequency.load();
  // The rate is recomputed once a second's worth of counter ticks has passed, as fills times
  // frequency over elapsed: 45 fills in 1.5 seconds give 30.
  if (elapsed >= freq) {
    FFPS = double(FIntervalFillCount) * double(freq) / double(elapsed);
    FIntervalFillCount = 0;
    FIntervalStartTime = PerformanceCounter();
  }
  const int32_t w = FBitmap.Width(), h = FBitmap.Height();
  TBitmapPainter canvas(FBitmap);
  QFont f = font();
  // A quarter of the smaller side, held between 8 and 11 pixels.
  f.setPixelSize(std::clamp(std::min(w, h) / 4, 8, 11));
  canvas.setFont(f);
  canvas.setPen(ToQColor(clWindowText));
  // Drawn at the bottom right, 2 pixels in from the edges, with the rate passed times 1000.
  DrawWrappedText(canvas, QRect(QPoint(2, 2), QPoint(w - 3, h - 3)), taRightJustify, 0, true,
                  NumToText(std::llround(FFPS * 1000), 3, ofDisplay), tlBottom);
}

void TDImage::PaintTo(QPainter& Painter) {
  // Filled lazily: the bitmap is rebuilt at paint time, only when marked out of date.
  if (FNeedFill) FillBitmap();
  if (FBitmap.Empty()) {
    // Without a bitmap the area is filled with the workspace colour.
    Painter.fillRect(rect(), ToQColor(clAppWorkSpace));
    return;
  }
  CopyToScreen(FBitmap, FScreen);
  // Marks the image as device pixels, so the painter draws it at logical size.
  FScreen.setDevicePixelRatio(PixelRatio());
  Painter.drawImage(QPointF(0, 0), FScreen);
}

void TDImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintTo(p);
  if (OnPaint) OnPaint(*this);
}

void TDImage::resizeEvent(QResizeEvent* Event) {
  TDWinControl::resizeEvent(Event);
  // Only the layout is updated here.
  UpdateLayout();
}

void TDImage::StepPart(TMouseAction Part) {
  switch (Part) {
  case mwScrollHD:
    LineLeftRight(-1);
    break;
  case mwScrollHU:
    LineLeftRight(1);
    break;
  case mwScrollHD2:
    PageLeftRight(-1);
    break;
  case mwScrollHU2:
    PageLeftRight(1);
    break;
  case mwScrollVD:
    LineUpDown(-1);
    break;
  case mwScrollVU:
    LineUpDown(1);
    break;
  case mwScrollVD2:
    PageUpDown(-1);
    break;
  case mwScrollVU2:
    PageUpDown(1);
    break;
  default:
    break;
  }
  // The slider may have moved under the pointer.
  UpdateLayout();
  // The hit part is recomputed, so the repeat stops once the slider passes under the pointer.
  MouseWhere = FLayout.HitTest(MouseX, MouseY);
  Invalidate();
}

void TDImage::RepeatStep() {
  if (!MouseL || !IsRepeatPart(MouseAction)) return;
  // Steps only while the pointer is over the pressed part, but the timer keeps running, so moving
  // back resumes stepping.
  if (MouseWhere == MouseAction) StepPart(MouseAction);
  // 40 ms between repeats; the first one waits 400 ms, set in mousePressEvent.
  FRepeat->start(40);
}

void TDImage::mousePressEvent(QMouseEvent* Event) {
  setFocus(Qt::MouseFocusReason);
  const TPoint p = DevicePoint(Event->position());
  FShiftState = Event->modifiers();
  LMouseX = MouseX = p.X;
  LMouseY = MouseY = p.Y;
  SmallMovement = true;
  MouseL = Event->buttons() & Qt::LeftButton;
  MouseM = Event->buttons() & Qt::MiddleButton;
  MouseR = Event->buttons() & Qt::RightButton;
  // Only the left button acts on bars and dragging; the others go to the base class once the
  // button state is recorded.
  if (Event->button() != Qt::LeftButton) {
    TDWinControl::mousePressEvent(Event);
    return;
  }
  UpdateLayout();
  const TMouseAction where = FLayout.HitTest(p.X, p.Y);
  MouseWhere = where;
  const bool shift = FShiftState & Qt::ShiftModifier;
  // Shift on a horizontal bar jumps there and starts a slider drag, mapping linearly between the
  // two buttons: with FNowMaxWidth 800, ScrollBarVWidth 16, MaxOfsX 1200 and a click at 400, the
  // offset is 384 times 1200 over 768, which is 600.
  if (shift && (where == mwScrollH || where == mwScrollHD2 || where == mwScrollHU2)) {
    ScrollTo(RoundDiv((p.X - ScrollBarVWidth) * MaxOfsX,
                      std::max(FNowMaxWidth - 2 * ScrollBarVWidth, 1)),
             FOfsY);
    MouseAction = mwScrollH;
  } else if (shift && (where == mwScrollV || where == mwScrollVD2 || where == mwScrollVU2)) {
    ScrollTo(FOfsX, RoundDiv((p.Y - ScrollBarHHeight) * MaxOfsY,
                             std::max(FNowMaxHeight - 2 * ScrollBarHHeight, 1)));
    MouseAction = mwScrollV;
  } else if (where == mwScroll) {
    // Dragging starts only when there is something to scroll and dragging is allowed. MouseX and
    // MouseY then hold the pointer plus the offset, so the new offset is that point minus the
    // current pointer.
    if ((MaxOfsX > 0 || MaxOfsY > 0) && AreaDraggable(FShiftState)) {
      MouseAction = mwScroll;
      MouseX = p.X + FOfsX;
      MouseY = p.Y + FOfsY;
    }
  } else if (IsSlider(where)) {
    MouseAction = where;
  } else if (IsRepeatPart(where)) {
    MouseAction = where;
    StepPart(where);
    // The first step happens now and the next after 400 ms.
    FRepeat->start(400);
  }
  // Offsets at press time, from which slider drags are measured.
  BOfsX = FOfsX;
  BOfsY = FOfsY;
  UpdateCursor();
  Invalidate();
}

void TDImage::mouseDoubleClickEvent(QMouseEvent* Event) {
  // A double click on a scroll button steps again, as a second press.
  mousePressEvent(Event);
}

void TDImage::mouseMoveEvent(QMouseEvent* Event) {
  const TPoint p = DevicePoint(Event->position());
  FShiftState = Event->modifiers();
  UpdateLayout();
  const TMouseAction where = FLayout.HitTest(p.X, p.Y);
  if (where != MouseWhere) {
    MouseWhere = where;
    if (FHotTrack) Invalidate();
  }
  // Until the pointer moves SmallMovementLimit in either direction, a picture drag does not
  // scroll, so a plain click leaves the view still.
  if (SmallMovement && (std::abs(p.X - LMouseX) >= SmallMovementLimit ||
                        std::abs(p.Y - LMouseY) >= SmallMovementLimit))
    SmallMovement = false;
  if (MouseL) switch (MouseAction) {
    case mwScroll:
      // Pressed at 100 with offset 50 (stored 150), a move to 80 gives offset 70.
      if (!SmallMovement) ScrollTo(MouseX - p.X, MouseY - p.Y);
      break;
    case mwScrollH:
      // Slider movement scales by the user size over the track length: width 2000, track 768 and a
      // 96-pixel move add 250 to the offset.
      ScrollTo(BOfsX + RoundDiv(UserWidth * (p.X - MouseX),
                                std::max(FNowMaxWidth - 2 * ScrollBarVWidth, 1)),
               FOfsY);
      break;
    case mwScrollV:
      ScrollTo(FOfsX, BOfsY + RoundDiv(UserHeight * (p.Y - MouseY),
                                       std::max(FNowMaxHeight - 2 * ScrollBarHHeight, 1)));
      break;
    default:
      break;
    }
  if (IsRepeatPart(MouseAction)) {
    // The repeat follows the pointer; it runs only over its own part.
    MouseX = p.X;
    MouseY = p.Y;
  }
  UpdateMouse(p);
  UpdateCursor();
  TDWinControl::mouseMoveEvent(Event);
}

void TDImage::mouseReleaseEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton) {
    MouseL = false;
    MouseAction = mwNone;
    FRepeat->stop();
    Invalidate();
  }
  MouseM = Event->buttons() & Qt::MiddleButton;
  MouseR = Event->buttons() & Qt::RightButton;
  UpdateCursor();
  TDWinControl::mouseReleaseEvent(Event);
}

void TDImage::UpdateMouse(TPoint P) {
  // The user-coordinate pointer is not updated while a slider is dragged, or before CreateZoom
  // enables zooming.
  if (!FEnableZoom || IsSlider(MouseAction)) return;
  UserMouseFlo = SToL(P);
  UserMouse = TPoint{int32_t(std::lround(UserMouseFlo.X)), int32_t(std::lround(UserMouseFlo.Y))};
}

void TDImage::UpdateCursor() {
  // Over bars and buttons the arrow always shows.
  if (MouseWhere != mwScroll && MouseWhere != mwNone) {
    setCursor(Qt::ArrowCursor);
    return;
  }
  const bool canDrag =
      (MaxOfsX > 0 || MaxOfsY > 0) && AreaDraggable(QGuiApplication::keyboardModifiers());
  if (MouseAction == mwScroll)
    setCursor(Qt::ClosedHandCursor);
  else if (canDrag)
    setCursor(Qt::OpenHandCursor);
  else
    setCursor(FAreaCursor);
}

void TDImage::wheelEvent(QWheelEvent* Event) {
  const Qt::KeyboardModifiers mods = Event->modifiers();
  Event->accept();
  // Alt with the wheel is swallowed without effect.
  if (mods & Qt::AltModifier) return;
  const QPoint angle = Event->angleDelta();
  // A horizontal wheel counts when there is no vertical delta.
  const int delta = angle.y() != 0 ? angle.y() : angle.x();
  if (delta == 0) return;
  if (mods & Qt::ControlModifier) {
    // Ctrl zooms by WheelZoomStep once per event, whatever the delta's size, and switches to
    // custom mode.
    if (!FEnableZoom || LockZoom) return;
    FDisplayMode = dmCustom;
    ZoomTo(delta > 0 ? TargetZoom * WheelZoomStep : TargetZoom / WheelZoomStep);
    return;
  }
  UpdateLayout();
  const TPoint p = DevicePoint(Event->position());
  if (mods & Qt::ShiftModifier) {
    // Shift pages: deltas build up in FWheelRest until a full notch of 120, so two deltas of 60
    // make one page; the remainder carries over to the next event.
    FWheelRest += delta;
    const int pages = FWheelRest / 120;
    FWheelRest -= pages * 120;
    // Over the horizontal bar, Shift pages left and right.
    if (IsHorizontalPart(FLayout.HitTest(p.X, p.Y)))
      PageLeftRight(-pages);
    else
      PageUpDown(-pages);
    return;
  }
  // Each notch scrolls wheelScrollLines lines: a delta of 120 with 3 lines gives 3 line steps, and
  // a delta of 40 gives one.
  FWheelRest += delta * QApplication::wheelScrollLines();
  const int lines = FWheelRest / 120;
  FWheelRest -= lines * 120;
  // Turning the wheel forward (a positive delta) scrolls up or left.
  if (angle.y() == 0)
    LineLeftRight(-lines);
  else
    LineUpDown(-lines);
}

void TDImage::keyPressEvent(QKeyEvent* Event) {
  // The keypad flag is ignored, so the keypad arrows and page keys act like the main ones.
  const Qt::KeyboardModifiers mods = Event->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::ControlModifier && Event->key() == Qt::Key_C) {
    ToClipboard();
    return;
  }
  if (mods == Qt::NoModifier) switch (Event->key()) {
    case Qt::Key_PageUp:
      PageUpDown(-1);
      return;
    case Qt::Key_PageDown:
      PageUpDown(1);
      return;
    case Qt::Key_Home:
      ScrollHome();
      return;
    case Qt::Key_End:
      ScrollEnd();
      return;
    case Qt::Key_Up:
      CursorDownUp(-1);
      return;
    case Qt::Key_Down:
      CursorDownUp(1);
      return;
    case Qt::Key_Left:
      LineLeftRight(-1);
      return;
    case Qt::Key_Right:
      LineLeftRight(1);
      return;
    default:
      break;
    }
  // Pressing Shift may turn the cursor into the hand.
  if (Event->key() == Qt::Key_Shift) UpdateCursor();
  TDWinControl::keyPressEvent(Event);
}

bool TDImage::event(QEvent* Event) {
  // The arrow keys belong to the view: they scroll instead of moving the focus.
  if (Event->type() == QEvent::ShortcutOverride || Event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(Event);
    const int k = key->key();
    if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        (k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Left || k == Qt::Key_Right)) {
      // Accepting the override makes Qt deliver the arrow as a key press rather than a shortcut,
      // and keyPressEvent then scrolls.
      if (Event->type() == QEvent::ShortcutOverride) {
        Event->accept();
        return true;
      }
    }
  }
  // Releasing Shift may end the hand cursor.
  if (Event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Shift)
    UpdateCursor();
  return TDWinControl::event(Event);
}

void TDImage::enterEvent(QEnterEvent* Event) {
  MouseOn = true;
  if (OnMouseEnter) OnMouseEnter(*this);
  TDWinControl::enterEvent(Event);
}

void TDImage::leaveEvent(QEvent* Event) {
  MouseOn = false;
  // While the button is held the part keeps its state, so leaving during a press keeps the pressed
  // part highlighted.
  if (MouseWhere != mwNone && !MouseL) {
    MouseWhere = mwNone;
    if (FHotTrack) Invalidate();
  }
  if (OnMouseLeave) OnMouseLeave(*this);
  TDWinControl::leaveEvent(Event);
}

void TDImage::contextMenuEvent(QContextMenuEvent* Event) {
  // Without a zoom menu, the base class handles the context menu.
  if (!FPopup) {
    TDWinControl::contextMenuEvent(Event);
    return;
  }
  // States are refreshed before showing, since they may have changed outside the menu's actions.
  UpdateMenu();
  FPopup->popup(Event->globalPos());
}

} // namespace lentiva
